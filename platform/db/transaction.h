#pragma once

#include "platform/core/result.h"

#include <QString>
#include <type_traits>

namespace wj::db {

class SuiteDatabase;

// Begins on construction (a savepoint when one is already open) and rolls
// back on destruction unless committed. When BEGIN fails, active() is false
// and beginError() says why: the caller must not write, or the statements would
// run one by one outside any transaction.
class [[nodiscard]] Transaction
{
public:
    explicit Transaction(SuiteDatabase& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool active() const { return m_active; }
    // The connection it runs on: a step handed the transaction works in it.
    SuiteDatabase& database() const { return m_db; }
    const Error& beginError() const { return m_beginError; }
    Status commit();
    void rollback();

private:
    SuiteDatabase& m_db;
    bool m_active = false;
    Error m_beginError;
};

// Runs fn inside one transaction: not at all when BEGIN fails, committed only
// when fn answers ok(), rolled back otherwise. fn returns a Status or a
// Result<T>; withTransaction returns it (or the BEGIN / COMMIT failure).
template<typename Fn> auto withTransaction(SuiteDatabase& db, Fn&& fn) -> std::invoke_result_t<Fn&>
{
    using R = std::invoke_result_t<Fn&>;
    Transaction tx(db);
    if (!tx.active())
        return R(tx.beginError());
    R result = fn();
    if (!result.ok())
        return result;
    if (Status committed = tx.commit(); !committed.ok())
        return R(committed.error());
    return result;
}

} // namespace wj::db
