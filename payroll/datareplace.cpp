#include "payroll/datareplace.h"

#include "items/exprbridge.h"
#include "items/replaceword.h"
#include "payroll/changewindowdata.h"
#include "payroll/datareplacestore.h"
#include "payroll/monthrows.h"
#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "platform/formula/numberrules.h"
#include "platform/money/decimal.h"
#include "shell/monthstatistics.h"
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

// The item's width in its smallest unit: 10^(length - decimals - 1) for an
// item longer than 1, else 1, times 10^decimals. A stored value must stay
// below it.
qint64 widthUnits(const ChangeItem& item)
{
    const int digits = item.length <= 1 ? item.decimals : item.length - 1;
    qint64 v = 1;
    for (int i = 0; i < std::clamp(digits, 0, 18); ++i)
        v *= 10;
    return v;
}

// The evaluator answers numbers as formula::Number.
std::optional<formula::Number> numberOf(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<formula::Number>())
        return value.value<formula::Number>();
    const std::optional<Decimal> d = Decimal::fromVariant(value);
    return d ? std::optional(formula::Number::fromDecimal(*d)) : std::nullopt;
}

// What the item stores of a number, in its smallest unit: rounded once, half
// away from zero, from the exact value; nothing when that reaches the
// item's width, the same judgement as the calculation's.
std::optional<qint64> storedUnits(const ChangeItem& target, const formula::Number& value)
{
    const std::optional<qint64> units = formula::numbers::storedUnits(value, target.decimals);
    const qint64 limit = widthUnits(target);
    if (!units || *units >= limit || *units <= -limit)
        return std::nullopt;
    return units;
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

DataReplace::Stored DataReplace::stored(const ChangeItem& target, const QVariant& value)
{
    Stored out;
    if (target.isNumber()) {
        const std::optional<formula::Number> number = value.isNull() ? formula::Number() : numberOf(value);
        if (!number) {
            out.refusal = Outcome{};
            out.refusal->message = kTypeMismatch;
            return out;
        }
        const std::optional<qint64> units = storedUnits(target, *number);
        if (!units) {
            out.refusal = Outcome{};
            out.refusal->message = kOverflow;
            out.refusal->SelState = 3;
            out.refusal->hide = true;
            return out;
        }
        out.cell = {CalcCell::Kind::Number, *units, {}};
        return out;
    }
    QString text = value.isNull() ? QString() : value.toString();
    if (value.metaType() == QMetaType::fromType<formula::Number>())
        text = value.value<formula::Number>().toString();
    text = shell::AnsiLeft(text, target.length);
    bool whole = false;
    const qlonglong n = text.toLongLong(&whole);
    if (!(whole && n > 0)) {
        // "##0.00" leaves a text that is no number as it is.
        if (const std::optional<Decimal> d = Decimal::fromText(text); d && !text.trimmed().isEmpty())
            text = d->round(2).toString(2);
    }
    out.cell = {CalcCell::Kind::Text, 0, text};
    return out;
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

    // Checked once, against the names the expression server offers; every row
    // is evaluated with it. Released when the replace ends, whatever way it ends.
    items::HistoryOnDemand history(m_openHistory);
    items::ExprBridge bridge(m_db, m_grade, m_login);
    bridge.CreateExprObjects();
    if (const Status opened = bridge.OpenFormulaData(); !opened.ok()) {
        out.message = shell::failureText(lcPayroll(), opened.error(), u"opening the formula data"_s);
        return out;
    }
    const formula::Formula checked = bridge.checkedFormula(expression);
    if (bridge.gbFormulaErr()) {
        out.message = kInvalid;
        out.errorIcon = false;
        return out;
    }
    bridge.closeFormulaData();
    QList<int> read;
    for (int id : checked.itemsUsed())
        if (id > 0)
            read << id;

    QList<DepartmentRow> departments;
    for (const DepartmentRow& d : m_data.departments())
        if (rights.seesDepartment(d.code))
            departments << d;
    const shell::CondSql filter =
        BuildDataFilter(request.conditions, departments, m_data.gridItems(), m_db.dialect());
    if (!filter.error.isEmpty()) {
        out.message = filter.error;
        return out;
    }
    const ChangeWindowContext& context = m_data.context();
    // The window's own data filter does not apply; the operator's departments do.
    const DataReplaceStore store(m_db, context.category, context.month, m_data.gridQuery(filter));

    // The value of one row as the expression server gives it, or why not in
    // `refusal`.
    const QDate today = QDate::currentDate();
    const auto evaluate = [&](const formula::PayrollRow& row, Outcome& refusal) -> std::optional<QVariant> {
        const formula::Evaluation e = formula::evaluate(checked, row, today, &history);
        if (e)
            return e.value->type() == formula::ValueType::Text ? QVariant(e.value->text())
                                                               : QVariant::fromValue(e.value->number());
        if (!history.failure().isEmpty()) {
            refusal.message = history.failure();
        } else {
            refusal.message = kInvalid;
            refusal.errorIcon = false;
        }
        return std::nullopt;
    };

    // The question comes for an expression the item can take, as the first
    // row shows it; what is written is decided after it, below.
    std::optional<formula::PayrollRow> first;
    if (const Status selected =
            store.readRows(read, 1, [&](ReplaceRowKey&&, formula::PayrollRow&& row) { first = std::move(row); });
        !selected.ok()) {
        out.message = shell::failureText(lcPayroll(), selected.error(), u"selecting the rows to replace"_s);
        return out;
    }
    if (!first) {
        out.message = kNoRows;
        out.SelState = 2;
        return out;
    }
    {
        const std::optional<QVariant> value = evaluate(*first, out);
        if (!value)
            return out;
        if (target->isNumber()) {
            const std::optional<formula::Number> number =
                value->isNull() ? formula::Number() : numberOf(*value);
            if (!number || (expression.contains(u'"') && !request.wizardLocked)) {
                out.message = kTypeMismatch;
                return out;
            }
            if (leadingDecimals(expression) > target->decimals) {
                out.message = u"小数位数超长或数据溢出 ! "_s;
                return out;
            }
            if (!storedUnits(*target, *number)) {
                out.message = kOverflow;
                return out;
            }
        }
    }
    if (!confirm(confirmQuestion()))
        return out;
    // The clerk sees the long replace start as the question goes, before the
    // month is held and the rows are selected again.
    const bool shown = m_data.numofwj() > kProgressRows;
    if (shown)
        progress(0);
    // Planned on what the month holds now: rows written since the window
    // opened (an import, a month-end elsewhere) and never analysed make
    // PostgreSQL read the person file again for every row of the month.
    shell::freshenMonthStatistics(m_db, context.category, context.month);

    const CalcItem item{target->id, target->name, target->isNumber(), target->length, target->decimals};
    // Every row evaluated in person order as the read brings it, the first
    // refusal stopping the replace before anything is written; the figures
    // go back in one statement.
    std::optional<Outcome> stopped;
    const auto setEvaluated = [&]() -> Result<qint64> {
        QList<ReplaceRowKey> keys;
        std::vector<CalcCell> cells;
        // Evaluated as the read brings the rows: it runs no statement on this
        // connection (LSSJ reads the other year through its own).
        const auto take = [&](ReplaceRowKey&& key, formula::PayrollRow&& row) {
            if (stopped)
                return;
            Outcome refusal;
            const std::optional<QVariant> value = evaluate(row, refusal);
            Stored s = value ? stored(*target, *value) : Stored{{}, refusal};
            if (s.refusal) {
                stopped = s.refusal;
                return;
            }
            keys << std::move(key);
            cells.push_back(std::move(s.cell));
        };
        // Read where the month is held, to the commit: a save another
        // workstation makes meanwhile waits for the replace, or is told the
        // data is in use.
        if (const Status selected = store.readRows(read, std::nullopt, take);
            !selected.ok())
            return selected.error();
        if (stopped || keys.isEmpty())
            return qint64(0);
        const qsizetype n = keys.size();
        if (shown)
            progress(40);
        const Result<qint64> written = store.setValues(item, keys, cells, [&](qsizetype done) {
            if (shown && done % (16 * 1024) == 0)
                progress(40 + int(50 * done / n));
        });
        if (shown && written.ok())
            progress(100);
        return written;
    };

    // Selected and computed again inside the write, once the month's marks
    // are held: a save another workstation made while the question was open is
    // what the expression reads, never overwritten by a value computed before it.
    qint64 replaced = 0;
    const Result<shell::MonthWritten> written = shell::writeIntoMonth(
        m_db, {context.category, context.month, context.accYear}, [&](shell::MonthWrite& month) -> Status {
            const Result<qint64> set = setEvaluated();
            if (!set.ok())
                return set.error();
            replaced = *set;
            if (stopped)
                return {};
            if (replaced == 0) {
                stopped = Outcome{};
                stopped->message = kNoRows;
                stopped->SelState = 2;
                return {};
            }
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
