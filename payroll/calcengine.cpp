#include "payroll/calcengine.h"

#include "payroll/calcrecord.h"
#include "payroll/monthrows.h"
#include "platform/core/log.h"
#include "platform/db/transaction.h"
#include "platform/formula/evaluator.h"
#include "platform/formula/numberrules.h"
#include "platform/text/gbktext.h"
#include "shell/grade.h"
#include "shell/monthstatistics.h"
#include "shell/monthwrite.h"
#include "shell/statustexts.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

namespace {

const QString kModuleTitle = u"工资管理"_s;
const QString kChangeTitle = u"工资变动"_s;
// Text items are varchar(20): a longer result does not fit.
constexpr int kTextBytes = 20;
// A number column is numeric(18, d): less than 10^18 of its smallest unit.
constexpr qint64 kNumberUnits = 1'000'000'000'000'000'000;

CalcResult refused(CalcMessage::Icon icon, const QString& title, const QString& text)
{
    return {false, CalcMessage{icon, title, text}};
}

CalcResult failedFormula(int index, bool unknownFunction)
{
    return refused(CalcMessage::Icon::Error, kModuleTitle,
                   u"计算异常[第"_s + QString::number(index)
                       + (unknownFunction ? u"条公式中存在非法函数]"_s : u"条公式被终止]"_s));
}

CalcResult databaseFailure(const QString& reason)
{
    return refused(CalcMessage::Icon::Error, kModuleTitle, u"计算异常["_s + reason + u']');
}

CalcResult databaseFailure(const Error& error)
{
    // The lock wait is over: the operator hears why in the module's words.
    const QString text = shell::failureText(lcPayroll(), error, u"calculation stopped"_s);
    if (error.kind == ErrorKind::Busy)
        return refused(CalcMessage::Icon::Error, kModuleTitle, text);
    return databaseFailure(text);
}

CalcMessage overflowMessage(const QString& name, bool summary)
{
    return {CalcMessage::Icon::Error, kModuleTitle,
            u"工资项目["_s + name + u"]数据溢出。"_s + u'\r'
                + (summary ? u"工资类别汇总失败！"_s : u"请检查计算公式！"_s)};
}

// Where in the run's statement order a failure stands: formulas 1..n, then the
// tax pass, then the second run of items 2 and 3, then small change.
struct Failure
{
    int order = std::numeric_limits<int>::max();
    int shown = 0;
    bool unknownFunction = false;
    bool taxOverflow = false;

    explicit operator bool() const { return order != std::numeric_limits<int>::max(); }
    void keep(const Failure& f)
    {
        if (f.order < order)
            *this = f;
    }
};

// One formula of the run, checked and bound to the row layout.
struct RunFormula
{
    int itemId = 0;
    int slot = -1;
    bool empty = false;
    std::optional<formula::CompiledFormula> compiled;
    bool unknownFunction = false; // does not check: an unknown function (LSSJ too)
    bool invalid = false;         // does not check for another reason
};

// The names a formula may use: the category's items, person categories and
// leaf departments.
formula::FormulaContext contextOf(const QList<CalcItem>& items, const QList<std::pair<int, QString>>& grades,
                                  const QList<std::pair<QString, QString>>& departments)
{
    QList<formula::ItemDef> defs;
    for (const CalcItem& i : items)
        defs.append({i.id, i.name, i.number ? formula::ItemKind::Number : formula::ItemKind::Text, i.decimals});
    QList<formula::PersonCategory> cats;
    for (const auto& [id, name] : grades)
        cats.append({id, name});
    QList<formula::LeafDepartment> deps;
    for (const auto& [code, name] : departments)
        deps.append({code, name});
    return formula::FormulaContext(defs, cats, deps);
}

// The rows of a run held compactly: each number as its column stores it (a
// whole number of the item's smallest unit), each text as a string.
class RowTable
{
public:
    explicit RowTable(const QList<CalcItem>& items)
        : m_items(items)
        , m_width(int(items.size()))
    {
        for (const CalcItem& i : items) {
            m_scale.push_back(i.decimals);
            m_textAt.push_back(i.number ? -1 : m_textWidth++);
        }
    }

    int width() const { return m_width; }
    void reserve(qsizetype rows)
    {
        m_keys.reserve(rows);
        m_values.reserve(size_t(rows) * size_t(m_width));
        m_null.reserve(size_t(rows) * size_t(m_width));
        m_texts.reserve(size_t(rows) * size_t(m_textWidth));
    }
    qsizetype rowCount() const { return m_keys.size(); }
    // Empties the table for the next block of rows; its room stays.
    void clear()
    {
        m_keys.clear();
        m_values.clear();
        m_null.clear();
        m_texts.clear();
    }
    const CalcRowKey& key(qsizetype r) const { return m_keys[r]; }

    // False when a stored number does not fit its column (only SQLite can hold one).
    bool append(CalcRowKey&& key, const CalcRowCells& cells)
    {
        m_keys.append(std::move(key));
        const size_t base = m_values.size();
        m_values.resize(base + size_t(m_width));
        m_null.resize(base + size_t(m_width));
        qint64* values = m_values.data() + base;
        unsigned char* nulls = m_null.data() + base;
        bool ok = true;
        for (int s = 0; s < m_width; ++s) {
            if (m_textAt[size_t(s)] >= 0) {
                const bool null = cells.isNull(s);
                nulls[s] = null ? 1 : 0;
                m_texts.push_back(null ? QString(u""_s) : cells.text(s));
                continue;
            }
            const db::RowReader::Amount a = cells.amount(s, m_scale[size_t(s)]);
            nulls[s] = a.state == db::RowReader::Amount::State::Null ? 1 : 0;
            values[s] = a.units;
            ok = ok && a.state != db::RowReader::Amount::State::Unreadable;
        }
        return ok;
    }

    // The row's values laid out for the compiled formulas.
    void load(qsizetype r, std::vector<Decimal>& numbers, std::vector<QString>& texts) const
    {
        const size_t base = size_t(r) * size_t(m_width);
        for (int s = 0; s < m_width; ++s) {
            if (m_textAt[size_t(s)] < 0)
                numbers[size_t(s)] = Decimal::fromUnscaled(m_values[base + size_t(s)], m_scale[size_t(s)]);
            else
                texts[size_t(s)] = m_texts[textAt(r, s)];
        }
    }

    // Stores a number as the column would: rounded half away from zero to its
    // decimals, once, from the formula's exact value (one that is not exact
    // judged first, as the formula language stores it); false when it does
    // not fit numeric(18, d).
    bool storeNumber(qsizetype r, int s, const formula::Number& value, std::vector<Decimal>& numbers)
    {
        const int d = m_scale[size_t(s)];
        const std::optional<qint64> c = formula::numbers::storedUnits(value, d);
        if (!c || *c >= kNumberUnits || *c <= -kNumberUnits)
            return false;
        const size_t at = size_t(r) * size_t(m_width) + size_t(s);
        m_values[at] = *c;
        m_null[at] = 0;
        numbers[size_t(s)] = Decimal::fromUnscaled(*c, d);
        return true;
    }
    bool storeNumber(qsizetype r, int s, const Decimal& value, std::vector<Decimal>& numbers)
    {
        return storeNumber(r, s, formula::Number::fromDecimal(value), numbers);
    }

    bool storeText(qsizetype r, int s, const QString& value, std::vector<QString>& texts)
    {
        if (text::ansiLen(value) > kTextBytes)
            return false;
        m_texts[textAt(r, s)] = value;
        m_null[size_t(r) * size_t(m_width) + size_t(s)] = 0;
        texts[size_t(s)] = value;
        return true;
    }

    void storeNull(qsizetype r, int s, std::vector<Decimal>& numbers, std::vector<QString>& texts)
    {
        const size_t at = size_t(r) * size_t(m_width) + size_t(s);
        m_values[at] = 0;
        if (m_textAt[size_t(s)] >= 0)
            m_texts[textAt(r, s)] = QString(u""_s);
        m_null[at] = 1;
        numbers[size_t(s)] = Decimal();
        texts[size_t(s)] = QString(u""_s);
    }

    bool isNull(qsizetype r, int s) const { return m_null[size_t(r) * size_t(m_width) + size_t(s)] != 0; }
    Decimal number(qsizetype r, int s) const
    {
        return Decimal::fromUnscaled(m_values[size_t(r) * size_t(m_width) + size_t(s)], m_scale[size_t(s)]);
    }
    qint64 unscaled(qsizetype r, int s) const { return m_values[size_t(r) * size_t(m_width) + size_t(s)]; }

    // What the write-back stores.
    CalcCell stored(qsizetype r, int s) const
    {
        if (isNull(r, s))
            return {};
        if (m_textAt[size_t(s)] >= 0)
            return {CalcCell::Kind::Text, 0, m_texts[textAt(r, s)]};
        return {CalcCell::Kind::Number, unscaled(r, s), {}};
    }

private:
    // Only text items have a text cell.
    size_t textAt(qsizetype r, int s) const
    {
        return size_t(r) * size_t(m_textWidth) + size_t(m_textAt[size_t(s)]);
    }

    QList<CalcItem> m_items;
    int m_width = 0;
    int m_textWidth = 0;
    std::vector<int> m_scale;
    std::vector<int> m_textAt;
    QList<CalcRowKey> m_keys;
    std::vector<qint64> m_values;
    std::vector<QString> m_texts;
    std::vector<unsigned char> m_null;
};

TaxRuleFactory& registeredTaxRule()
{
    static TaxRuleFactory factory;
    return factory;
}

} // namespace

void setTaxRuleFactory(TaxRuleFactory factory)
{
    registeredTaxRule() = std::move(factory);
}

std::function<shell::MonthTaxRule()> taxRuleFor(db::SuiteDatabase& db, const TaxRuleRequest& request)
{
    if (!registeredTaxRule())
        return {};
    return [&db, request] { return registeredTaxRule()(db, request); };
}

std::optional<Decimal> itemLimit(int length, int decimals)
{
    constexpr int kMostDigits = 18;
    if (decimals < 0 || decimals > kMostDigits || length - 1 > kMostDigits)
        return std::nullopt;
    const int nines = std::max(0, length - 1 - decimals);
    qint64 whole = 1;
    for (int i = 0; i < nines; ++i)
        whole *= 10;
    return Decimal::fromInt(whole) - Decimal::fromUnscaled(1, decimals);
}

CalcEngine::CalcEngine(db::SuiteDatabase& db, Settings settings)
    : m_db(db)
    , m_settings(std::move(settings))
{
}

CalcResult CalcEngine::CalculateByFormulas(const QString& person)
{
    if (person.isEmpty())
        return run(CalcRowSet{CalcRowSet::Kind::Month, {}});
    return run(CalcRowSet{CalcRowSet::Kind::Person, {person}});
}

CalcResult CalcEngine::CalculateRows(const QStringList& persons)
{
    return run(CalcRowSet{CalcRowSet::Kind::Persons, persons});
}

CalcMessage CalcEngine::partialCheckNotice()
{
    return {CalcMessage::Icon::Information, kChangeTitle,
            u"本次数据检查未包括本月的全部人员，本月的计算标志保持不变。"_s};
}

Result<CalcEngine::Defaults> CalcEngine::MakeDefaultFormulas()
{
    CalcStore store(m_db, m_settings.category, m_settings.month);
    const Result<QList<CalcItem>> items = store.items();
    if (!items.ok())
        return items.error();
    static const QStringList totals = {u"上月扣零"_s, u"本月扣零"_s, u"应发合计"_s, u"扣款合计"_s, u"实发合计"_s};
    QStringList additions, deductions;
    for (const CalcItem& i : *items) {
        if (totals.contains(i.name))
            continue;
        if (i.prop == 0)
            additions << i.name;
        else if (i.prop == 1)
            deductions << i.name;
    }
    if (additions.isEmpty() && deductions.isEmpty())
        return Defaults::NoItems;
    const QString plus = additions.join(u'+');
    const QString minus = deductions.join(u'+');
    if (text::ansiLen(plus) >= 256 || text::ansiLen(minus) >= 256)
        return Defaults::TooLong;
    if (const Status added = store.addFormulas({{GrossPay, plus}, {Deductions, minus}, {NetPay, u"应发合计-扣款合计"_s}});
        !added.ok())
        return added.error();
    return Defaults::Stored;
}

std::optional<CalcMessage> CalcEngine::CheckItemOverflow(db::SuiteDatabase& db, const QString& category, int month,
                                                         const ItemExtremes& known)
{
    CalcStore store(db, category, month);
    const Result<QList<CalcItem>> items = store.items();
    if (!items.ok())
        return databaseFailure(items.error()).message;
    QList<int> ids;
    for (const CalcItem& i : *items)
        if (i.number)
            ids << i.id;
    const bool allKnown = std::all_of(ids.begin(), ids.end(), [&](int id) { return known.contains(id); });
    // One pass over the rows for all items; should it fail, item by item, so an
    // overflow found before the failing item is still the answer.
    QList<std::pair<Decimal, Decimal>> given;
    if (allKnown)
        for (const int id : ids)
            given.append(known.value(id));
    const auto all = allKnown ? Result<QList<std::pair<Decimal, Decimal>>>(given) : store.extremes(ids);
    qsizetype at = 0;
    for (const CalcItem& i : *items) {
        if (!i.number)
            continue;
        const auto extremes = all.ok() ? Result<std::pair<Decimal, Decimal>>(all->at(at++)) : store.extremes(i.id);
        if (!extremes.ok())
            return databaseFailure(extremes.error()).message;
        const std::optional<Decimal> limit = itemLimit(i.length, i.decimals);
        if (!limit || extremes->first > *limit || extremes->second < -*limit)
            return overflowMessage(i.name, category == u"998"_s);
    }
    return std::nullopt;
}

CalcResult CalcEngine::run(const CalcRowSet& rowSet)
{
    const QString& category = m_settings.category;
    const int month = m_settings.month;
    CalcStore store(m_db, category, month);
    auto progress = [&](int value) {
        if (m_settings.progress)
            m_settings.progress(std::clamp(value, 0, 100));
    };

    // Plans made on statistics that reckon a freshly written month at a row
    // join it row by row: gathered first where they would, outside the run's
    // transaction, whose marks other workstations wait on.
    if (rowSet.kind != CalcRowSet::Kind::Person)
        shell::freshenMonthStatistics(m_db, category, month);
    db::Transaction transaction(m_db);
    if (!transaction.active())
        return databaseFailure(transaction.beginError());
    // A month closed elsewhere since the window opened stays as it was closed;
    // a month-end elsewhere waits for this run.
    const Result<shell::ClosedMonth> closed = shell::readClosedMonth(m_db, category, shell::RowHold::Share);
    if (!closed.ok() && !closed.is(ErrorKind::NoRow))
        return databaseFailure(closed.error());
    if (closed.ok() && closed->month >= month)
        return refused(CalcMessage::Icon::Information, kModuleTitle, shell::monthAlreadyClosedText());
    // What the run calculates with, read before the run reads any of it: a
    // setting changed meanwhile leaves the record behind the settings, which
    // the month's gate then refuses, never ahead of them.
    // One person's value vouches for nothing: no record to keep.
    const bool vouches = rowSet.kind != CalcRowSet::Kind::Person;
    Result<QString> record = vouches ? calculationRecord(m_db, category, month) : Result<QString>(QString());
    if (!record.ok())
        return databaseFailure(record.error());
    const bool monthRun = rowSet.kind == CalcRowSet::Kind::Month;
    // The month, then its marks before the rows, in the order every writer takes them.
    if (const Status held = shell::holdMonth(m_db, category, month); !held.ok())
        return databaseFailure(held.error());
    if (const Status marked = store.markRun(monthRun ? std::optional<QString>(*record) : std::nullopt); !marked.ok())
        return databaseFailure(marked.error());

    const Result<CalcSwitches> switches = store.switches();
    if (!switches.ok())
        return databaseFailure(switches.error());
    const Result<QList<CalcItem>> items = store.items();
    if (!items.ok())
        return databaseFailure(items.error());
    if (items->isEmpty())
        return refused(CalcMessage::Icon::Warning, kChangeTitle, u"请确认设置的工资项目！"_s);

    Result<QList<CalcFormula>> formulas = store.formulas();
    if (!formulas.ok())
        return databaseFailure(formulas.error());
    if (formulas->isEmpty()) {
        const Result<Defaults> defaults = MakeDefaultFormulas();
        if (!defaults.ok())
            return databaseFailure(defaults.error());
        switch (*defaults) {
        case Defaults::Stored:
            break;
        case Defaults::NoItems:
            return refused(CalcMessage::Icon::Information, kModuleTitle, u"请先进行项目设置！"_s);
        case Defaults::TooLong:
            return refused(CalcMessage::Icon::Warning, kChangeTitle, u"计算异常[请确认计算公式] ！"_s);
        }
        // The formulas just made are part of what the run calculates with.
        if (vouches)
            record = calculationRecord(m_db, category, month);
        if (!record.ok())
            return databaseFailure(record.error());
        if (monthRun)
            if (const Status marked = store.markCalculated(*record); !marked.ok())
                return databaseFailure(marked.error());
        formulas = store.formulas();
        if (!formulas.ok())
            return databaseFailure(formulas.error());
    }

    // The fixed items' columns exist in every account; a category that does
    // not list one still has it zeroed and computed.
    QList<CalcItem> layout = *items;
    static const char16_t* const fixedNames[] = {u"应发合计", u"扣款合计", u"实发合计",
                                                 u"本月扣零", u"上月扣零", u"代扣税"};
    QHash<int, int> slotOf;
    for (qsizetype s = 0; s < layout.size(); ++s)
        slotOf.insert(layout[s].id, int(s));
    for (int id = 1; id <= kLastFixedItemId; ++id) {
        if (!slotOf.contains(id)) {
            slotOf.insert(id, int(layout.size()));
            layout.append({id, QString::fromUtf16(fixedNames[id - 1]), true, 10, 2, 2});
        }
    }
    const qsizetype listed = items->size();
    // A stored width the run cannot count in is that item's overflow, before anything is written.
    for (qsizetype s = 0; s < listed; ++s)
        if (layout[s].number && !itemLimit(layout[s].length, layout[s].decimals))
            return {false, overflowMessage(layout[s].name, category == u"998"_s)};

    // The tax rule first: a refusal leaves everything as it was.
    shell::MonthTaxRule taxRule;
    std::optional<int> taxBase;
    if (switches->withholdsTax) {
        if (!m_settings.taxRule)
            return refused(CalcMessage::Icon::Error, kModuleTitle, u"税率表未设置，不能计算个人所得税！"_s);
        taxRule = m_settings.taxRule();
        if (!taxRule.refusal.isEmpty() || !taxRule.tax)
            return refused(CalcMessage::Icon::Error, kModuleTitle,
                           taxRule.refusal.isEmpty() ? u"税率表未设置，不能计算个人所得税！"_s : taxRule.refusal);
        const Result<std::optional<int>> base = store.taxBaseItem();
        if (!base.ok())
            return databaseFailure(base.error());
        taxBase = *base;
    }

    QList<std::pair<int, QString>> grades;
    QList<std::pair<QString, QString>> departments;
    if (auto g = store.personCategories(); g.ok())
        grades = *g;
    else
        return databaseFailure(g.error());
    if (auto d = store.leafDepartments(); d.ok())
        departments = *d;
    else
        return databaseFailure(d.error());

    // Check and compile every formula once.
    const formula::FormulaContext context = contextOf(layout, grades, departments);
    std::vector<RunFormula> run;
    int lastOfDeductions = -1, lastOfNet = -1;
    for (const CalcFormula& f : *formulas) {
        RunFormula rf;
        rf.itemId = f.itemId;
        rf.slot = slotOf.value(f.itemId, -1);
        rf.empty = f.text.trimmed().isEmpty();
        if (rf.slot < 0) {
            rf.invalid = true;
        } else if (!rf.empty) {
            const formula::Formula checked = formula::Formula::check(f.text, context);
            formula::FormulaError e;
            rf.compiled = formula::CompiledFormula::compile(checked, [&](int id) { return slotOf.value(id, -1); }, &e);
            if (!rf.compiled) {
                rf.unknownFunction = e.kind == formula::ErrorKind::UnknownFunction;
                rf.invalid = true;
            }
        }
        const int index = int(run.size());
        if (f.itemId == Deductions)
            lastOfDeductions = index;
        if (f.itemId == NetPay)
            lastOfNet = index;
        run.push_back(std::move(rf));
    }
    const int formulaCount = int(run.size());

    // A formula that does not check fails whatever the rows.
    Failure failure;
    for (int i = 0; i < formulaCount; ++i) {
        if (run[size_t(i)].invalid) {
            failure.keep({i + 1, i + 1, run[size_t(i)].unknownFunction, false});
            break;
        }
    }

    // Written back is only what the run computes: the zeroed totals and the
    // formulas' items, never an input it merely read.
    const int gross = slotOf.value(GrossPay), deductions = slotOf.value(Deductions), net = slotOf.value(NetPay),
              kept = slotOf.value(ChangeKept), carried = slotOf.value(ChangeCarried), tax = slotOf.value(WithheldTax);
    QList<CalcItem> written;
    QList<int> writtenSlots;
    auto write = [&](int slot) {
        if (slot >= 0 && !writtenSlots.contains(slot)) {
            writtenSlots << slot;
            written << layout[slot];
        }
    };
    for (int s : {gross, deductions, net, kept, tax})
        write(s);
    for (const RunFormula& f : run)
        write(f.slot);

    // The rows: every item of the layout, with the tax flags when tax is withheld.
    QList<int> columns;
    for (const CalcItem& i : layout)
        columns << i.id;
    const qsizetype expected = std::max<qsizetype>(1, store.rowCount(rowSet).value_or(1));
    // SQLite's rows are computed and written back block by block while the
    // month is read: a block stays in the processor's cache, where a table of
    // the whole month (50 MB at 100,000 rows of 66 items) cost as much in
    // fresh pages as the formulas. PostgreSQL's driver holds its result
    // apart, so the month is read to its end first and written in the store's
    // batches: a statement run while the read is open would end the read there
    // (the rows after it lost, "Query results lost" on standard error), and the
    // count read before is no bound on the rows the read brings.
    const qsizetype blockRows = m_db.isSqlite() ? 1024 : std::numeric_limits<qsizetype>::max();
    RowTable table(layout);
    table.reserve(std::min(blockRows, expected));
    // On SQLite made before the month's read: its trigger switch, flipped
    // while the read runs, would end the read. On PostgreSQL made with the
    // first block to write, after the read: the statement that makes its
    // stage would end the read too.
    std::optional<CalcStore::RowWriter> writer;
    if (m_db.isSqlite()) {
        writer.emplace(store, written);
        if (!writer->isValid())
            return databaseFailure(writer->error());
    }

    const int width = table.width();
    std::vector<Decimal> numbers(static_cast<size_t>(width));
    std::vector<QString> texts(static_cast<size_t>(width));
    formula::SlotRow slotRow;
    slotRow.numbers = numbers.data();
    slotRow.texts = texts.data();
    const QDate today = m_settings.today;
    const bool carry = switches->carriesSmallChange;
    const int taxOrder = formulaCount + 1;
    const int unit = switches->smallChangeUnit;
    const bool smallChange = carry && unit >= 1 && unit <= 3;
    const int taxBaseSlot = taxBase ? slotOf.value(*taxBase, -1) : -1;
    // A stored number that does not fit its column fails the run as its first
    // formula, unless a formula that does not check already does.
    const bool formulaInvalid = bool(failure);
    bool unreadable = false;

    // One formula on one row; false when it cannot be computed or stored.
    auto apply = [&](qsizetype r, const RunFormula& f) {
        if (f.empty) {
            table.storeNull(r, f.slot, numbers, texts);
            return true;
        }
        const formula::Evaluation e = f.compiled->evaluate(slotRow, today);
        if (!e)
            return false;
        const bool targetNumber = layout[f.slot].number;
        if (targetNumber) {
            std::optional<formula::Number> v;
            if (e.value->type() == formula::ValueType::Number)
                v = e.value->number();
            else
                v = formula::Number::fromText(e.value->text());
            // Net pay takes last month's small change while it is not carried.
            if (v && f.itemId == NetPay && !carry)
                v = v->plus(formula::Number::fromDecimal(numbers[size_t(carried)]));
            return v && table.storeNumber(r, f.slot, *v, numbers);
        }
        const QString t = e.value->type() == formula::ValueType::Text ? e.value->text()
                                                                      : e.value->number().toString();
        return table.storeText(r, f.slot, t, texts);
    };

    // The run's steps on one row: the formulas in calculation order, then the
    // tax, the second run of items 2 and 3 and small change. A row's failure is
    // the step where it stopped; the run's is the first in the run's statement
    // order (formulas 1..n, the tax, items 2 and 3, small change), as the
    // statements met it: once a formula failed, the rows that follow are
    // computed only as far as the formulas before it, and none gets its tax.
    auto load = [&](qsizetype r) -> const CalcRowKey& {
        table.load(r, numbers, texts);
        const CalcRowKey& k = table.key(r);
        slotRow.personCategoryId = k.grade;
        slotRow.hasDepartment = !k.department.isNull();
        slotRow.departmentCode = k.department;
        return k;
    };
    auto formulasOf = [&](qsizetype r) {
        load(r);
        for (int z : {gross, deductions, net, kept, tax})
            table.storeNumber(r, z, Decimal(), numbers);
        const int stopAt = failure ? std::min(failure.order - 1, formulaCount) : formulaCount;
        for (int i = 0; i < stopAt; ++i) {
            if (!apply(r, run[size_t(i)])) {
                failure.keep({i + 1, i + 1, false, false});
                return;
            }
        }
    };
    auto taxOf = [&](qsizetype r) {
        if (failure && failure.order <= taxOrder)
            return;
        const CalcRowKey& k = load(r);
        if (switches->withholdsTax) {
            if (k.taxed) {
                const Decimal base =
                    taxBaseSlot >= 0 && layout[taxBaseSlot].number ? numbers[size_t(taxBaseSlot)] : Decimal();
                std::optional<Decimal> t;
                try {
                    t = taxRule.tax(base, k.foreign);
                } catch (const money::DecimalError&) {
                }
                if (!t || !table.storeNumber(r, tax, *t, numbers)) {
                    failure.keep({taxOrder, taxOrder, false, true});
                    return;
                }
            }
            int order = taxOrder;
            for (int i : {lastOfDeductions, lastOfNet}) {
                ++order;
                if (i >= 0 && !apply(r, run[size_t(i)])) {
                    failure.keep({order, i + 1, false, false});
                    return;
                }
            }
        }
        if (smallChange) {
            // x = net pay + last month's small change; the whole units of x stay
            // in net pay, cut toward zero, the rest is this month's small change.
            const std::optional<Decimal> x = numbers[size_t(net)].checkedAdd(numbers[size_t(carried)]);
            std::optional<Decimal> rest;
            if (x) {
                const Decimal whole = unit == 1 ? x->truncate(-1) : (unit == 2 ? x->truncate(0) : x->truncate(1));
                rest = x->checkedSub(whole);
            }
            bool ok = rest && table.storeNumber(r, kept, *rest, numbers);
            if (ok) {
                const std::optional<Decimal> paid = numbers[size_t(net)].checkedSub(numbers[size_t(kept)]);
                const std::optional<Decimal> withCarried =
                    paid ? paid->checkedAdd(numbers[size_t(carried)]) : std::nullopt;
                ok = withCarried && table.storeNumber(r, net, *withCarried, numbers);
            }
            if (!ok)
                failure.keep({taxOrder + 3, taxOrder, false, false});
        }
    };

    // Each number item the category lists, by its largest and smallest value
    // over the rows of the run.
    std::vector<qint64> highest(size_t(listed), 0), lowest(size_t(listed), 0);
    qsizetype done = 0;
    bool writeFailed = false;
    Error writeError;
    // Progress: the first half for the formulas, the second for the tax. The
    // blocks before the last take their formulas' share below the half; the
    // last block (the whole month on PostgreSQL) reaches it and gives the tax
    // its half.
    auto flush = [&](bool last) {
        const qsizetype rows = table.rowCount();
        for (qsizetype r = 0; r < rows; ++r) {
            formulasOf(r);
            if (r % 1024 == 0 || r + 1 == rows)
                progress(int(std::min<qsizetype>(49, 50 * (done + r + 1) / expected)));
        }
        if (last)
            progress(50);
        for (qsizetype r = 0; r < rows; ++r) {
            taxOf(r);
            if (last && (r % 1024 == 0 || r + 1 == rows))
                progress(50 + int(50 * (r + 1) / rows));
        }
        done += rows;
        for (qsizetype s = 0; s < listed; ++s) {
            if (!layout[s].number)
                continue;
            qint64& high = highest[size_t(s)];
            qint64& low = lowest[size_t(s)];
            for (qsizetype r = 0; r < rows; ++r) {
                const qint64 v = table.unscaled(r, int(s));
                high = std::max(high, v);
                low = std::min(low, v);
            }
        }
        // Once the run failed nothing more is written: it is rolled back.
        if (rows > 0 && !failure && !writeFailed) {
            const auto key = [&](qsizetype r) -> const CalcRowKey& { return table.key(r); };
            const auto cell = [&](qsizetype r, int c) { return table.stored(r, writtenSlots[c]); };
            if (!writer)
                writer.emplace(store, written);
            if (!writer->isValid()) {
                writeError = writer->error();
                writeFailed = true;
            } else if (Status w = writer->write(rows, key, cell); !w.ok()) {
                writeError = w.error();
                writeFailed = true;
            }
        }
        table.clear();
    };
    if (const Status read = store.readRows(rowSet, columns, switches->withholdsTax,
                                           [&](CalcRowKey&& key, const CalcRowCells& cells) {
                                               if (!table.append(std::move(key), cells) && !formulaInvalid
                                                   && !unreadable) {
                                                   unreadable = true;
                                                   failure.keep({1, 1, false, false});
                                               }
                                               if (table.rowCount() >= blockRows)
                                                   flush(false);
                                           });
        !read.ok())
        return databaseFailure(read.error());
    if (!writeFailed)
        flush(true);
    if (writer && !writeFailed && !failure)
        if (Status w = writer->finish(); !w.ok()) {
            writeError = w.error();
            writeFailed = true;
        }
    writer.reset();
    if (writeFailed)
        return databaseFailure(writeError);
    if (failure) {
        if (failure.taxOverflow)
            return refused(CalcMessage::Icon::Error, kModuleTitle,
                           u"[代扣税]数据溢出。"_s + u'\r' + u"请执行数据检查功能！"_s);
        return failedFormula(failure.shown, failure.unknownFunction);
    }

    // Overflow: every number item the category lists against its width.
    for (qsizetype s = 0; s < listed && done > 0; ++s) {
        const CalcItem& item = layout[s];
        if (!item.number)
            continue;
        const std::optional<qint64> limit = itemLimit(item.length, item.decimals)->unscaled(item.decimals);
        if (!limit || highest[size_t(s)] > *limit || lowest[size_t(s)] < -*limit)
            return {false, overflowMessage(item.name, category == u"998"_s)};
    }

    // The data check vouches for the month only where it reached every active
    // row: under a filter that left one out, the month's mark stays as it was.
    bool wholeMonth = monthRun;
    if (rowSet.kind == CalcRowSet::Kind::Persons) {
        const std::optional<qsizetype> active = store.rowCount(CalcRowSet{CalcRowSet::Kind::Month, {}});
        wholeMonth = active && *active == done;
        if (wholeMonth)
            if (const Status marked = store.markCalculated(*record); !marked.ok())
                return databaseFailure(marked.error());
    }

    if (const Status committed = transaction.commit(); !committed.ok())
        return databaseFailure(committed.error());
    progress(100);
    CalcResult out{true, std::nullopt};
    out.monthCalculated = wholeMonth;
    return out;
}

} // namespace wj::payroll
