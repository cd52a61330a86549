/*
 * Builds scratch databases on first request and keeps them in one static map keyed by backend,
 * name and size. Both benchMonth overloads end in benchDatabase under the name "month", so another
 * database of the same backend and size needs a different name. A reference handed out holds until
 * releaseBenchMonths clears the map; a later request builds anew.
 */
#include "testsupport/benchmonth.h"

#include "testsupport/tablestatistics.h"

#include <map>
#include <tuple>

namespace wj::test {

using namespace Qt::Literals::StringLiterals;

namespace {

std::map<std::tuple<db::Backend, QString, int>, std::unique_ptr<BenchMonth>>& databases()
{
    static std::map<std::tuple<db::Backend, QString, int>, std::unique_ptr<BenchMonth>> all;
    return all;
}

} // namespace

BenchMonth& benchMonth(db::Backend backend, const std::function<QString(PayrollMonthBuilder&)>& fill)
{
    return benchMonth(backend, 0, fill);
}

BenchMonth& benchMonth(db::Backend backend, int size, const std::function<QString(PayrollMonthBuilder&)>& fill)
{
    return benchDatabase(backend, u"month"_s, size, [&fill](db::SuiteDatabase& db) {
        PayrollMonthBuilder b(db);
        b.category(u"001"_s).month(2024, 3).lastClosed(2024, 2);
        const QString failed = fill(b);
        // The builder's own failure comes first: what fill did after it cannot have worked.
        return b.ok() ? failed : b.error();
    });
}

BenchMonth& benchDatabase(db::Backend backend, const QString& name, int size,
                          const std::function<QString(db::SuiteDatabase&)>& fill)
{
    auto& m = databases()[{backend, name, size}];
    if (m)
        return *m;
    // The entry is stored before the build is tried, so a failed one is kept with its error and a
    // later call returns it without running fill again.
    m = std::make_unique<BenchMonth>();
    m->scratch = std::make_unique<ScratchDatabase>(backend);
    if (!m->scratch->unavailable().isEmpty() || !m->scratch->open(m->db)) {
        m->error = m->scratch->unavailable().isEmpty() ? m->db.lastError() : m->scratch->unavailable();
        return *m;
    }
    m->error = fill(m->db);
    return *m;
}

void releaseBenchMonths()
{
    databases().clear();
}

QString putInForm(db::SuiteDatabase& db, StatisticsForm form)
{
    const bool done = form == StatisticsForm::Bare ? forgetStatistics(db, db.tables()) : analyseOwnTables(db);
    return done ? QString() : db.lastError();
}

QString copyToTheYear(db::SuiteDatabase& db, int builtMonth)
{
    QStringList columns;
    QStringList select;
    for (const auto& c : db.columns(u"WA_WjData"_s)) {
        columns << c.name;
        // The two month columns take their number from m; the others come unchanged from the
        // source row d.
        const QString lower = c.name.toLower();
        select << (lower == u"imonth"_s || lower == u"iaccmonth"_s ? u"m.n"_s : u"d."_s + c.name);
    }
    QStringList others;
    // For builtMonth 3 the list holds 1, 2 and 4 to 12, so the cross join writes 11 copies of each
    // March row.
    for (int m = 1; m <= 12; ++m)
        if (m != builtMonth)
            others << u"SELECT %1 AS n"_s.arg(m);
    const QString copy = u"INSERT INTO WA_WjData ("_s + columns.join(u", "_s) + u") SELECT "_s +
                         select.join(u", "_s) + u" FROM WA_WjData d CROSS JOIN ("_s + others.join(u" UNION ALL "_s) +
                         u") m WHERE d.iMonth = "_s + QString::number(builtMonth);
    return db.execute(copy) ? QString() : db.lastError();
}

PayrollMonthBuilder& numberedDepartments(PayrollMonthBuilder& b, int n)
{
    // d = 7 gives code "07"; from 100 on the code is longer than two digits.
    for (int d = 1; d <= n; ++d)
        b.department(QString::number(d).rightJustified(2, u'0'), u"部门"_s + QString::number(d));
    return b;
}

} // namespace wj::test
