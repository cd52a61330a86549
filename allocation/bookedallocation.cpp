/*
 * Tells whether the vouchers made for a month still match what the allocation would write today.
 * changed() does the comparing: it goes through the month's voucher links, checks the kept
 * composition, and where needed repeats the allocation in memory and compares it by department
 * with the booked rows. Its result feeds markChanged(), which puts the booked amounts beside the
 * current ones in a grid, and refusalText(), which words the refusal. closable() runs the same
 * comparison with a context it reads from the database, and registerBookedCheck() hands it to the
 * payroll month gate.
 */
#include "allocation/bookedallocation.h"

#include "payroll/monthgate.h"
#include "shell/accountstore.h"

#include <QHash>

#include <algorithm>

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

namespace {

// One row a voucher holds or would hold, within its department.
struct Entry
{
    int grade = 0;
    QString person;
    // -1 stands for "no item", on the booked side as well as the computed one.
    int item = -1;
    // Kept as text from toString(2) on both sides, so amounts are compared as formatted and not at
    // full precision.
    QString amount;
    friend bool operator==(const Entry&, const Entry&) = default;
    friend bool operator<(const Entry& a, const Entry& b)
    {
        // The order covers the same four fields as operator==, so two lists with equal contents
        // are equal once sorted. The amount sorts as text, which is enough because only a
        // consistent order is needed.
        return std::tie(a.grade, a.person, a.item, a.amount) < std::tie(b.grade, b.person, b.item, b.amount);
    }
};

using ByDepartment = QHash<QString, QList<Entry>>;

// What SaveFTRows writes of the grid: a row per group with an amount, the
// person only to persons by item, the item only by item.
ByDepartment wouldWrite(const AllocationGrid& grid, bool detail)
{
    ByDepartment out;
    const bool persons = detail && grid.toPersons();
    for (const GridRow& row : grid.rows())
        for (qsizetype j = 0; j < row.groups.size(); ++j) {
            const GroupCells& g = row.groups[j];
            // Zero amounts are left out here and in booked(), so a zero on one side and a missing
            // row on the other do not count as a difference.
            if (!g.present || g.amount.isZero())
                continue;
            const std::optional<int> item = grid.groups()[j].item;
            out[row.department].append(
                {row.personGrade, persons ? row.person : QString(), detail && item ? *item : -1, g.amount.toString(2)});
        }
    return out;
}

ByDepartment booked(const QList<VoucherRow>& rows)
{
    ByDepartment out;
    for (const VoucherRow& v : rows) {
        if (!v.amount || v.amount->isZero())
            continue;
        // A row without an item becomes -1, as in wouldWrite(); any other default would make
        // unchanged rows look different.
        out[v.department].append({v.personGrade, v.person, v.item.value_or(-1), v.amount->toString(2)});
    }
    return out;
}

QString cellKey(const QString& department, int grade, const QString& person)
{
    // The separator keeps the parts apart: department "1" with grade 12 and department "11" with
    // grade 2 would otherwise both begin with "112".
    return department + QChar(0x1f) + QString::number(grade) + QChar(0x1f) + person;
}

} // namespace

BookedAllocation::BookedAllocation(AllocationStore& store, RunContext context)
    : m_store(store)
    , m_context(std::move(context))
{
    // Full rights replace the caller's. With an operator's narrower view the repeated run could
    // leave out booked rows and report a change that never happened.
    m_context.departments = shell::AuthList::all();
    m_context.items = shell::AuthList::all();
}

// Any read error ends the whole call, so the caller gets either the complete list or no list at
// all.
Result<QList<ChangedBooking>> BookedAllocation::changed(int month, std::optional<int> typeId,
                                                         const payroll::MonthStamp& now)
{
    QList<ChangedBooking> out;
    const Result<QList<BookedLink>> links = m_store.bookedLinks(m_context.grade, m_context.year, month, typeId);
    if (!links.ok())
        return links.error();
    // Filled by named() when the first changed voucher turns up, then reused; a month without
    // changes never reads the types. A type id that is not found leaves typeName empty.
    QList<FtType> types;
    const auto named = [&](ChangedBooking& c) -> Status {
        if (types.isEmpty()) {
            const Result<QList<FtType>> read = m_store.types(m_context.grade);
            if (!read.ok())
                return read.error();
            types = read.value();
        }
        for (const FtType& t : types)
            if (t.id == c.made.typeId)
                c.typeName = t.name;
        return {};
    };
    const auto readRows = [&](ChangedBooking& c) {
        return m_store.readVoucherRows(c.made.link, shell::AuthList::all(),
                                       [&](const VoucherRow& v) { c.rows.append(v); });
    };
    for (const BookedLink& made : links.value()) {
        if (made.composition) {
            const Result<QString> composition = m_store.voucherComposition(m_context.grade, made.typeId, made.link);
            if (!composition.ok())
                return composition.error();
            if (composition.value() != *made.composition) {
                // A changed composition condemns the voucher as a whole: every department on its
                // rows is entered and no figures are worked out. The continue below keeps it from
                // being listed a second time for its figures.
                ChangedBooking c{made, {}, {}, {}, ChangedBooking::What::Composition};
                if (const Status read = readRows(c); !read.ok())
                    return read.error();
                for (const VoucherRow& v : c.rows)
                    c.departments.insert(v.department);
                if (const Status s = named(c); !s.ok())
                    return s.error();
                out.append(std::move(c));
                continue;
            }
        }
        // This shortcut must stay after the composition check, since a composition can change
        // while the month's generation stays the same. A link without a generation is never
        // skipped.
        if (made.generation && made.generation == now.generation)
            continue;
        AllocationRequest request;
        request.typeId = made.typeId;
        request.month = month;
        request.style = made.toPersons ? 1 : 0;
        request.ratio = made.ratio;
        request.detail = made.detail;
        request.bookedLink = made.link;
        AllocationGridModel model;
        AllocationRun run(m_store, m_context);
        // A type without composition or currency now would make no row at all.
        const AllocationRun::Outcome outcome = run.run(request, model);
        if (outcome == AllocationRun::Outcome::Failed)
            return run.error();
        // From here to the end of the pass, now means these entries and hides the MonthStamp
        // parameter of the same name. An outcome that is neither Done nor Failed gives no entries,
        // so every department booked with an amount differs.
        const ByDepartment now =
            outcome == AllocationRun::Outcome::Done ? wouldWrite(model.grid(), made.detail) : ByDepartment();
        ChangedBooking c{made, {}, {}, {}, ChangedBooking::What::Figures};
        if (const Status read = readRows(c); !read.ok())
            return read.error();
        ByDepartment was = booked(c.rows);
        for (auto it = was.begin(); it != was.end(); ++it) {
            // value() gives an empty list for a department that would no longer be written, which
            // then counts as changed. Sorting makes row order irrelevant but keeps duplicates: two
            // rows of 5.00 do not equal one.
            QList<Entry> would = now.value(it.key());
            std::sort(it->begin(), it->end());
            std::sort(would.begin(), would.end());
            if (*it != would)
                c.departments.insert(it.key());
        }
        if (c.departments.isEmpty())
            continue;
        if (const Status s = named(c); !s.ok())
            return s.error();
        out.append(std::move(c));
    }
    return out;
}

void BookedAllocation::markChanged(AllocationGrid& grid, const QList<ChangedBooking>& changed)
{
    if (changed.isEmpty())
        return;
    // Holds pointers into the caller's list, which stays untouched while they are used. If two
    // changed vouchers share a department, the later one in the list takes it.
    QHash<QString, const ChangedBooking*> byDepartment;
    for (const ChangedBooking& c : changed)
        for (const QString& d : c.departments)
            byDepartment.insert(d, &c);
    // Each voucher's amounts by department, category and (to persons) person:
    // per item, and in all under -1.
    QHash<const ChangedBooking*, QHash<QString, QHash<int, Decimal>>> amounts;
    // Must loop by reference: the address of c is the key, and it has to be the same address
    // byDepartment holds.
    for (const ChangedBooking& c : changed) {
        QHash<QString, QHash<int, Decimal>>& byCell = amounts[&c];
        for (const VoucherRow& v : c.rows) {
            if (!c.departments.contains(v.department) || !v.amount)
                continue;
            // In a grid by department the person is dropped from the key, so the rows of all
            // persons of a category add up in one cell.
            QHash<int, Decimal>& cell = byCell[cellKey(v.department, v.personGrade, grid.toPersons() ? v.person : QString())];
            if (v.item)
                cell[*v.item] += *v.amount;
            // Rows of 100.00 for item 3 and 40.00 for item 5 give 100.00 under 3, 40.00 under 5
            // and 140.00 under -1. A row without an item adds to -1 alone.
            cell[-1] += *v.amount;
        }
    }
    for (int r = 0; r < grid.rowCount(); ++r) {
        GridRow& row = grid.row(r);
        const ChangedBooking* c = byDepartment.value(row.department);
        if (!c)
            continue;
        // Set before the test below, so a row is marked even when its amounts cannot be compared.
        row.made = true;
        row.changed = true;
        // A voucher made by department, or by person without a person on its
        // rows, cannot be told person by person.
        if (grid.toPersons() && !(c->made.toPersons && c->made.detail))
            continue;
        const QHash<int, Decimal> cell = amounts[c].value(cellKey(row.department, row.personGrade, row.person));
        for (qsizetype j = 0; j < row.groups.size(); ++j) {
            GroupCells& g = row.groups[j];
            const std::optional<int> item = grid.groups()[j].item;
            // A voucher made without item detail has only totals, so a group for a single item has
            // nothing to be compared with.
            if (!g.present || (item && !c->made.detail))
                continue;
            // A group without an item reads the total under -1. With 100.00 booked and 120.00 in
            // the grid, booked becomes 100.00; equal amounts leave it unset.
            const Decimal was = cell.value(item.value_or(-1));
            if (was != g.amount)
                g.booked = was;
        }
    }
}

Status BookedAllocation::closable(db::SuiteDatabase& db, const shell::MonthScope& month, const payroll::MonthStamp& now,
                                  bool named)
{
    AllocationStore store(db);
    // Most months are closed without a voucher: nothing more to read then.
    const Result<bool> any = store.monthHasVouchers(month.category, month.accYear, month.month);
    if (!any.ok())
        return any.error();
    if (!any.value())
        return {};
    // A missing account row does not stop the check; the currency is then simply empty.
    const std::optional<shell::AccountRow> row = shell::readAccountRow(db, month.category);
    RunContext context;
    context.grade = month.category;
    context.year = month.accYear;
    context.businessMonth = month.month;
    context.money = row ? row->grade.cMoney : QString();
    context.localCurrency = shell::AccountStore(db).localCurrency().value_or(shell::AccountStore::Currency{}).name;
    const Result<QList<ChangedBooking>> changed = BookedAllocation(store, context).changed(month.month, std::nullopt, now);
    if (!changed.ok())
        return changed.error();
    if (changed->isEmpty())
        return {};
    // Only the first changed voucher is named, so others may remain after that one has been made
    // again.
    return Error{ErrorKind::Refused, refusalText(changed->first(), named ? month.category : QString()), {}};
}

QString BookedAllocation::refusalText(const ChangedBooking& changed, const QString& category)
{
    // For category "001", type "A" and changed figures the text begins
    // 工资类别[001]分摊类型[A]制单后本月工资数据已改变. An empty category drops the first bracket.
    const QString named = category.isEmpty() ? QString() : u"工资类别["_s + category + u']';
    const QString moved = changed.what == ChangedBooking::What::Composition ? u"分摊构成"_s : u"本月工资数据"_s;
    return named + u"分摊类型["_s + changed.typeName + u"]制单后"_s + moved
           + u"已改变，请先删除（或冲销）原凭证，再重新制单。"_s;
}

void registerBookedCheck()
{
    // Must have run before a month is closed, or the gate has no closable() to ask.
    payroll::setBookedCheck(&BookedAllocation::closable);
}

} // namespace wj::allocation
