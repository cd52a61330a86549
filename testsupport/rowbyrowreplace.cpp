/*
 * Stores the value of one expression in one payroll item, person by person, for the rows a request
 * selects. The target is looked up first, then the query is built from the conditions and the
 * departments the rights allow, and the callback given to writeIntoMonth reads, evaluates and
 * updates. Evaluation finishes for the whole selection before the first UPDATE, so a refused value
 * or a bad formula stops the run with no row written. Such refusals leave through stopped,
 * database errors through the returned status.
 */
#include "testsupport/rowbyrowreplace.h"

#include "items/exprbridge.h"
#include "payroll/changewindowdata.h"
#include "payroll/monthrows.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "platform/money/decimal.h"
#include "shell/monthwrite.h"

namespace wj::test {

using namespace Qt::Literals::StringLiterals;
using payroll::DataReplace;

DataReplace::Outcome replaceRowByRow(db::SuiteDatabase& db, const shell::Grade& grade,
                                     const shell::LoginContext& login, const payroll::ChangeWindowData& data,
                                     const DataReplace::Request& request, items::HistoryOpener history)
{
    DataReplace::Outcome out;
    const QString expression = request.expression.trimmed();
    const payroll::ChangeItem* target = data.itemByName(request.target);
    if (!target) {
        out.message = u"no such target"_s;
        return out;
    }
    QList<payroll::DepartmentRow> departments;
    for (const payroll::DepartmentRow& d : data.departments())
        if (data.rights().seesDepartment(d.code))
            departments << d;
    const payroll::GridQuery query = data.gridQuery(
        payroll::BuildDataFilter(request.conditions, departments, data.gridItems(), db.dialect()));
    // The column order matters: value(0) is the number that opens the formula data, and value(0)
    // and value(1) are bound again in the UPDATE's WHERE.
    const QString select = u"SELECT WA_WjData.cPsn_Num, WA_WjData.cPsn_Name "_s + query.fromClause() + u' ' +
                           query.whereClause() + u" ORDER BY WA_WjData.cPsn_Num"_s;

    // Declared before the bridge, which is given its address, so that it is destroyed after the
    // bridge.
    items::HistoryOnDemand lssj(std::move(history));
    items::ExprBridge bridge(db, grade, login);
    bridge.setHistorySource(&lssj);
    bridge.CreateExprObjects();
    const payroll::ChangeWindowContext& context = data.context();
    // Set when the run ends without a database error but with nothing to store. The callback then
    // returns an ok status without calling month.changed().
    std::optional<DataReplace::Outcome> stopped;
    qsizetype replaced = 0;
    const Result<shell::MonthWritten> written = shell::writeIntoMonth(
        db, {context.category, context.month, context.accYear}, [&](shell::MonthWrite& month) -> Status {
            const Result<db::Rows> rows = db.rows(select, query.whereParams());
            if (!rows.ok())
                return rows.error();
            if (rows->isEmpty()) {
                stopped = DataReplace::Outcome{};
                stopped->message = u"  无满足条件的数据 ! "_s;
                stopped->SelState = 2;
                return {};
            }
            // Gets one value per row in row order, so values[i] belongs to rows->at(i) below.
            QVariantList values;
            for (const QList<QVariant>& row : *rows) {
                if (const Status opened = bridge.OpenPsnFormulaData(row.value(0).toString()); !opened.ok())
                    return opened;
                const QVariant value = bridge.EvalFormula(expression, true);
                // Comes before the error check, so it also runs for an expression that failed.
                bridge.goExprServer()->EndCalc();
                if (bridge.gbFormulaErr()) {
                    stopped = DataReplace::Outcome{};
                    // A failure to reach the history takes precedence over the formula message,
                    // and it alone sets the error icon.
                    stopped->message =
                        lssj.failure().isEmpty() ? u"    非法的公式定义！    "_s : lssj.failure();
                    stopped->errorIcon = !lssj.failure().isEmpty();
                    return {};
                }
                const DataReplace::Stored s = DataReplace::stored(*target, value);
                if (s.refusal) {
                    stopped = s.refusal;
                    return {};
                }
                // Units count the item's last decimal place: 12345 with 2 decimals is bound as
                // 123.45.
                values << (s.cell.kind == payroll::CalcCell::Kind::Number
                               ? QVariant(money::Decimal::fromUnscaled(s.cell.units, target->decimals)
                                              .toString(target->decimals))
                               : QVariant(s.cell.text));
            }
            for (qsizetype i = 0; i < values.size(); ++i)
                if (const db::ExecResult r = db.execute(
                        u"UPDATE WA_WjData SET "_s + db::ident::itemColumn(target->id) + u" = ? WHERE "_s +
                            payroll::activeMonthCondition() + u" AND cPsn_Num = ? AND cPsn_Name = ?"_s,
                        {values[i], context.category, context.month, rows->at(i).value(0),
                         rows->at(i).value(1)});
                    !r)
                    return r;
            replaced = values.size();
            month.changed();
            return {};
        });
    if (!written.ok()) {
        out.message = written.error().text();
        return out;
    }
    if (stopped)
        return *stopped;
    out.SelState = 1;
    out.iReplCount = int(replaced);
    out.hide = true;
    return out;
}

} // namespace wj::test
