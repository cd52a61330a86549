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
#include "shell/statustexts.h"
#include "shell/texthelpers.h"

#include <QRegularExpression>

#include <optional>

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
        out.message = shell::failureText(lcPayroll(), opened.error(), u"opening the formula data"_s);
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
    const GridQuery query = m_data.gridQuery(filter);
    const QString select = u"SELECT WA_WjData.cPsn_Num, WA_WjData.cPsn_Name "_s + query.fromClause() + u' '
                           + query.whereClause() + u" ORDER BY WA_WjData.cPsn_Num"_s;

    // The value of one person's row as the formula data hold it now, or why
    // not in `refusal`.
    const auto evaluate = [&](const QString& person, Outcome& refusal) -> std::optional<QVariant> {
        if (const Status opened = bridge.OpenPsnFormulaData(person); !opened.ok()) {
            refusal.message = shell::failureText(lcPayroll(), opened.error(), u"opening the formula data of a person"_s);
            return std::nullopt;
        }
        const QVariant value = bridge.EvalFormula(expression, true);
        bridge.goExprServer()->EndCalc();
        if (bridge.gbFormulaErr() && !history.failure().isEmpty()) {
            refusal.message = history.failure();
            return std::nullopt;
        }
        if (bridge.gbFormulaErr()) {
            refusal.message = kInvalid;
            refusal.errorIcon = false;
            return std::nullopt;
        }
        return value;
    };
    const auto numberOfValue = [](const QVariant& value) {
        return value.isNull() ? std::optional<Decimal>(Decimal::fromInt(0)) : numberOf(value);
    };
    const Decimal limit = widthLimit(*target);

    // The question comes for an expression the item can take, as the first
    // row shows it; what is written is decided after it, below.
    const Result<db::Rows> preview = m_db.rows(m_db.dialect().limit(select, 1), query.whereParams());
    if (!preview.ok()) {
        out.message = shell::failureText(lcPayroll(), preview.error(), u"selecting the rows to replace"_s);
        return out;
    }
    if (preview->isEmpty()) {
        out.message = kNoRows;
        out.SelState = 2;
        return out;
    }
    {
        const std::optional<QVariant> first = evaluate(preview->front().value(0).toString(), out);
        if (!first)
            return out;
        if (target->isNumber()) {
            const std::optional<Decimal> number = numberOfValue(*first);
            if (!number || (expression.contains(u'"') && !request.wizardLocked)) {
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
        }
    }
    if (!confirm(confirmQuestion()))
        return out;

    // Selected and evaluated again inside the write, once the month's marks
    // are held: a save another workstation made while the question was open is
    // what the expression reads, never overwritten by a value computed before
    // it. Every row is evaluated before any is written, so a stop writes nothing.
    const QString column = db::ident::itemColumn(target->id);
    const ChangeWindowContext& context = m_data.context();
    std::optional<Outcome> stopped;
    qsizetype replaced = 0;
    const Result<shell::MonthWritten> written = shell::writeIntoMonth(
        m_db, {context.category, context.month, context.accYear}, [&](shell::MonthWrite& month) -> Status {
            const Result<db::Rows> rows = m_db.rows(select, query.whereParams());
            if (!rows.ok())
                return rows.error();
            if (rows->isEmpty()) {
                stopped = Outcome{};
                stopped->message = kNoRows;
                stopped->SelState = 2;
                return {};
            }
            QVariantList values;
            values.reserve(rows->size());
            for (const QList<QVariant>& row : *rows) {
                Outcome refusal;
                const std::optional<QVariant> value = evaluate(row.value(0).toString(), refusal);
                if (!value) {
                    stopped = refusal;
                    return {};
                }
                if (target->isNumber()) {
                    const std::optional<Decimal> number = numberOfValue(*value);
                    if (!number) {
                        refusal.message = kTypeMismatch;
                        stopped = refusal;
                        return {};
                    }
                    if (beyond(*number, limit)) {
                        refusal.message = kOverflow;
                        refusal.SelState = 3;
                        refusal.hide = true;
                        stopped = refusal;
                        return {};
                    }
                    values << number->round(target->decimals).toString(target->decimals);
                    continue;
                }
                QString text = value->isNull() ? QString() : value->toString();
                if (value->metaType() == QMetaType::fromType<Decimal>())
                    text = plainNumber(value->value<Decimal>());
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
            for (qsizetype i = 0; i < values.size(); ++i) {
                if (const db::ExecResult r = m_db.execute(
                        u"UPDATE WA_WjData SET "_s + column + u" = ? WHERE "_s + activeMonthCondition()
                            + u" AND cPsn_Num = ? AND cPsn_Name = ?"_s,
                        {values[i], context.category, context.month, rows->at(i).value(0), rows->at(i).value(1)});
                    !r)
                    return r;
            }
            replaced = values.size();
            month.changed();
            return {};
        });
    if (!written.ok()) {
        out.message = shell::failureText(lcPayroll(), written.error(), u"data replace"_s);
        return out;
    }
    // Another workstation closed the month while the question was open.
    if (written->monthClosed) {
        out.message = shell::monthAlreadyClosedText();
        out.hide = true;
        return out;
    }
    if (stopped)
        return *stopped;
    out.SelState = 1;
    out.iReplCount = int(replaced);
    out.hide = true;
    return out;
}

} // namespace wj::payroll
