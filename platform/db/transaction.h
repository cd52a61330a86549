#pragma once

#include <QString>

namespace wj::db {

class SuiteDatabase;

// Begins on construction (a savepoint when one is already open) and rolls
// back on destruction unless committed.
class Transaction
{
public:
    explicit Transaction(SuiteDatabase& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool active() const { return m_active; }
    bool commit();
    void rollback();

private:
    SuiteDatabase& m_db;
    bool m_active = false;
};

} // namespace wj::db
