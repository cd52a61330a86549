#include "payroll/datareplace.h"

#include "items/exprbridge.h"
#include "items/replaceword.h"
#include "payroll/changewindowdata.h"
#include "payroll/monthrows.h"
#include "platform/core/log.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "platform/money/decimal.h"
#include "shell/monthwrite.h"
#include "shell/texthelpers.h"

#include <QRegularExpression>

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

namespace {

const QString kInvalid = u"    非法的公式定义！    "_s;
const QString kTypeMismatch = u"类型不匹配 ! "_s;
const QString kOverflow = u"数据溢出 ! "_s;
const QString kNoRows = u"  无满足条件的数据 ! "_s;
const QString kNoRight = u"没有该部门或项目的数据权限，不能修改！"_s;

// The decimals of the number the expression starts with, counted on at most seven.
int leadingDecimals(const QString& expression)
{
    static const QRegularExpression number(u"^\\s*[+-]?\\d*\\.(\\d+)"_s);
    const QRegularExpressionMatch m = number.match(expression);
    return m.hasMatch() ? int(std::min<qsizetype>(m.captured(1).size(), 7)) : 0;
}

// v: 1 for an item of length 1, else 10^(length - decimals - 1).
Decimal widthLimit(const ChangeItem& item)
{
    if (item.length <= 1)
        return Decimal::fromInt(1);
    Decimal v = Decimal::fromInt(1);
    for (int i = 0; i < item.length - item.decimals - 1; ++i)
        v = v * Decimal::fromInt(10);
    return v;
}

// The evaluator answers numbers as Decimal.
std::optional<Decimal> numberOf(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>();
    return Decimal::fromVariant(value);
}

// A number as text the way the old conversion wrote it: no trailing zeros.
QString plainNumber(const Decimal& d)
{
    QString text = d.toString();
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

bool beyond(const Decimal& value, const Decimal& limit)
{
    return value >= limit || value <= Decimal::fromInt(0) - limit;
}

} // namespace

DataReplace::DataReplace(db::SuiteDatabase& db, const shell::Grade& grade, const shell::LoginContext& login,
                         const ChangeWindowData& data)
    : m_db(db)
    , m_grade(grade)
    , m_login(login)
    , m_data(data)
{
}

QString DataReplace::confirmQuestion()
{
    return u"数据替换后将不可恢复。   "_s + u'\r' + u"是否继续？"_s;
}

QStringList DataReplace::targets() const
{
    QStringList out;
    for (const ChangeItem& item : m_data.gridItems())
        if (!isFixedItemId(item.id))
            out << item.name;
    return out;
}

DataReplace::Outcome DataReplace::replace(const Request& request, const std::function<bool(const QString&)>& confirm)
{
    Outcome out;
    const QString expression = request.expression.trimmed();
    if (request.target.isEmpty() || expression.isEmpty())
        return out;
    if (expression.count(u"LSSJ("_s, Qt::CaseInsensitive) > 1) {
        out.message = kInvalid;
        out.errorIcon = false;
        return out;
    }
    const ChangeItem* target = m_data.itemByName(request.target);
    if (!target || isFixedItemId(target->id)) {
        out.message = u"无此替换项目 ! "_s;
        return out;
    }
    // Nothing the operator may not see: the target, a condition's item, an
    // item the expression names (in an LSSJ call too).
    const ChangeWindowRights& rights = m_data.rights();
    bool forbidden = !rights.seesItem(target->id);
    for (const ChangeItem& item : m_data.items()) {
        if (rights.seesItem(item.id))
            continue;
        if (items::containsWord(expression, item.name) || expression.contains(u'"' + item.name + u'"'))
            forbidden = true;
        for (const FilterRow& row : request.conditions)
            if (row.complete() && row.field == item.name)
                forbidden = true;
    }
    if (forbidden) {
        out.message = kNoRight;
        return out;
    }

    // Released when the replace ends, whatever way it ends.
    items::HistoryOnDemand history(m_openHistory);
    items::ExprBridge bridge(m_db, m_grade, m_login);
    bridge.setHistorySource(&history);
    bridge.CreateExprObjects();
    if (const Status opened = bridge.OpenFormulaData(); !opened.ok()) {
        out.message = logged(lcPayroll(), opened.error(), u"opening the formula data"_s).text();
        return out;
    }
    bridge.EvalFormula(expression, false);
    if (bridge.gbFormulaErr()) {
        out.message = kInvalid;
        out.errorIcon = false;
        return out;
    }
    bridge.closeFormulaData();

    QList<DepartmentRow> departments;
    for (const DepartmentRow& d : m_data.departments())
        if (rights.seesDepartment(d.code))
            departments << d;
    const shell::CondSql filter = BuildDataFilter(request.conditions, departments, m_data.gridItems());
    if (!filter.error.isEmpty()) {
        out.message = filter.error;
        return out;
    }
    // The window's own data filter does not apply; the operator's departments do.
    GridQuery query = m_data.gridQuery(filter);
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT WA_WjData.cPsn_Num, WA_WjData.cPsn_Name "_s + query.fromClause() + u' '
                      + query.whereClause() + u" ORDER BY WA_WjData.cPsn_Num"_s,
                  query.whereParams());
    if (!rows.ok()) {
        out.message = rows.error().text();
        return out;
    }
    if (rows.value().isEmpty()) {
        out.message = kNoRows;
        out.SelState = 2;
        return out;
    }

    // Every row evaluated before anything is written.
    QList<QVariant> values;
    values.reserve(rows.value().size());
    const Decimal limit = widthLimit(*target);
    for (qsizetype i = 0; i < rows.value().size(); ++i) {
        const QString person = rows.value()[i][0].toString();
        if (const Status opened = bridge.OpenPsnFormulaData(person); !opened.ok()) {
            out.message = logged(lcPayroll(), opened.error(), u"opening the formula data of a person"_s).text();
            return out;
        }
        const QVariant value = bridge.EvalFormula(expression, true);
        bridge.goExprServer()->EndCalc();
        if (bridge.gbFormulaErr() && !history.failure().isEmpty()) {
            out.message = history.failure();
            return out;
        }
        if (bridge.gbFormulaErr()) {
            out.message = kInvalid;
            out.errorIcon = false;
            return out;
        }
        if (target->isNumber()) {
            const std::optional<Decimal> number =
                value.isNull() ? std::optional<Decimal>(Decimal::fromInt(0)) : numberOf(value);
            if (!number) {
                out.message = kTypeMismatch;
                return out;
            }
            if (i == 0) {
                if (expression.contains(u'"') && !request.wizardLocked) {
                    out.message = kTypeMismatch;
                    return out;
                }
                if (leadingDecimals(expression) > target->decimals) {
                    out.message = u"小数位数超长或数据溢出 ! "_s;
                    return out;
                }
                if (beyond(*number, limit)) {
                    out.message = kOverflow;
                    return out;
                }
                if (!confirm(confirmQuestion()))
                    return out;
            } else if (beyond(*number, limit)) {
                out.message = kOverflow;
                out.SelState = 3;
                out.hide = true;
                return out;
            }
            values << number->round(target->decimals).toString(target->decimals);
        } else {
            if (i == 0 && !confirm(confirmQuestion()))
                return out;
            QString text = value.isNull() ? QString() : value.toString();
            if (value.metaType() == QMetaType::fromType<Decimal>())
                text = plainNumber(value.value<Decimal>());
            text = shell::AnsiLeft(text, target->length);
            bool whole = false;
            const qlonglong n = text.toLongLong(&whole);
            if (!(whole && n > 0)) {
                // "##0.00" leaves a text that is no number as it is.
                if (const std::optional<Decimal> d = Decimal::fromText(text); d && !text.trimmed().isEmpty())
                    text = d->round(2).toString(2);
            }
            values << text;
        }
    }

    const QString column = db::ident::itemColumn(target->id);
    const ChangeWindowContext& context = m_data.context();
    const Result<shell::MonthWritten> written = shell::writeIntoMonth(
        m_db, {context.category, context.month, context.accYear}, [&](shell::MonthWrite& month) -> Status {
            for (qsizetype i = 0; i < values.size(); ++i) {
                if (const db::ExecResult r = m_db.execute(
                        u"UPDATE WA_WjData SET "_s + column + u" = ? WHERE "_s + activeMonthCondition()
                            + u" AND cPsn_Num = ? AND cPsn_Name = ?"_s,
                        {values[i], context.category, context.month, rows.value()[i][0], rows.value()[i][1]});
                    !r)
                    return r;
            }
            if (!values.isEmpty())
                month.changed();
            return {};
        });
    if (!written.ok()) {
        out.message = written.error().text();
        return out;
    }
    // Another workstation closed the month while the question was open.
    if (written->monthClosed) {
        out.message = shell::monthAlreadyClosedText();
        out.hide = true;
        return out;
    }
    out.SelState = 1;
    out.iReplCount = int(values.size());
    out.hide = true;
    return out;
}

} // namespace wj::payroll
