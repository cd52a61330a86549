#pragma once

#include <QString>
#include <QVariantList>

#include <functional>

namespace wj::db {

class SuiteDatabase;

// While it lives, shows each statement that the connection's execute(),
// rows(), scalar(), recordsets and row readers run, and each run of a
// prepared statement on PostgreSQL, with its values, to a watch before it
// runs: a test that reads the plans of a step's statements. The statements
// the watch itself runs are not shown to it. One watch per connection.
class StatementWatch
{
public:
    using Watch = std::function<void(const QString& sql, const QVariantList& params)>;
    StatementWatch(const SuiteDatabase& db, Watch watch);
    ~StatementWatch();
    StatementWatch(const StatementWatch&) = delete;
    StatementWatch& operator=(const StatementWatch&) = delete;

    // The connection's statement, to its watch if it has one.
    static void show(const SuiteDatabase& db, const QString& sql, const QVariantList& params);

private:
    const SuiteDatabase& m_db;
    Watch m_watch;
    bool m_busy = false;
};

} // namespace wj::db
