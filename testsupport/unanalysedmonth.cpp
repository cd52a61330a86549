/*
 * Builds a payroll month whose two main tables have no statistics, and sifts query plans for joins
 * with the person file that read a table again for each row.
 */
#include "testsupport/unanalysedmonth.h"

#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/tablestatistics.h"

namespace wj::test {

using namespace Qt::Literals::StringLiterals;

QString buildUnanalysedMonth(db::SuiteDatabase& db, int persons)
{
    PayrollMonthBuilder b(db);
    b.category(u"001"_s).month(2024, 3).lastClosed(2024, 2);
    b.department(u"01"_s, u"办公室"_s).department(u"02"_s, u"销售部"_s).personCategory(1, u"工人"_s);
    b.numbers(3).persons(persons);
    if (!b.ok())
        return b.error();
    // Comes after the rows are written, as an analysis set off by the writing could bring the
    // figures back.
    if (!forgetStatistics(db, {u"WA_WjData"_s, u"WA_psn"_s}))
        return db.lastError();
    return {};
}

PersonFileJoins personFileJoins(const QList<StatementPlan>& plans)
{
    PersonFileJoins out;
    for (const StatementPlan& plan : plans) {
        if (!plan.sql.contains(u"JOIN WA_psn"_s))
            continue;
        // Counted before the scans are judged, so empty rereads can be told from no join at all.
        ++out.statements;
        const QString rereads = rowByRowScans(plan, {u"cpsn_num"_s}, {u"wa_psn"_s, u"wa_wjdata"_s});
        if (!rereads.isEmpty())
            out.rereads += rereads + u'\n' + plan.sql + u'\n' + plan.text + u'\n';
    }
    return out;
}

} // namespace wj::test
