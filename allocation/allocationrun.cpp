/*
 * Computes the allocation of one type for a month, or reads back the stored rows of one voucher,
 * and hands the resulting grid to the model. run settles items, layout and the operator's rights,
 * then lets allocate or sourceDocument fill a local grid, which replaces the model's at the end.
 * Both find a group by its item's position, so the item list that built the grid must also be the
 * one passed to them. Trouble ends a run as an Outcome, and the refused item, currency or error
 * stays in a member until the next run clears it.
 */
#include "allocation/allocationrun.h"

#include "allocation/bookedallocation.h"
#include "platform/core/log.h"

#include <QHash>

#include <algorithm>

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

namespace {

// Divisor for ratios in percent, and the ratio at which the layouts without base are chosen.
const Decimal kHundred = Decimal::fromInt(100);

struct SubjectKey
{
    QString department;
    int personGrade = 0;
    int item = 0;
    friend bool operator==(const SubjectKey&, const SubjectKey&) = default;
};

// QHash finds this through argument-dependent lookup. It must hash no field that operator==
// ignores, or equal keys could miss each other.
size_t qHash(const SubjectKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.department, k.personGrade, k.item);
}

// Style 1 means persons; any other value is taken as departments.
GridLayout layoutOf(int style, bool withBase)
{
    if (style == 1)
        return withBase ? GridLayout::B : GridLayout::D;
    return withBase ? GridLayout::A : GridLayout::C;
}

// Keeps the order of the items, so that group j of the grid belongs to items[j].
QList<std::pair<int, QString>> namesOf(const QList<AllocationItem>& items)
{
    QList<std::pair<int, QString>> out;
    for (const AllocationItem& i : items)
        out.append({i.id, i.name});
    return out;
}

bool anyPresent(const GridRow& row)
{
    for (const GroupCells& g : row.groups)
        if (g.present)
            return true;
    return false;
}

} // namespace

// The store is held by reference and must outlive this object.
AllocationRun::AllocationRun(AllocationStore& store, RunContext context)
    : m_store(store)
    , m_context(std::move(context))
{
}

// "美元 USD" gives "美元". Trimming comes first, as a leading blank would otherwise make the first
// section empty.
QString AllocationRun::currencyName(const QString& money)
{
    return money.trimmed().section(u' ', 0, 0);
}

AllocationRun::Outcome AllocationRun::fail(const Error& error)
{
    m_error = logged(lcAllocation(), error, u"allocation run"_s);
    return Outcome::Failed;
}

// What the model shows after a stop depends on how far the run came: an error before the layout is
// chosen leaves its former grid in place, a later one replaces it with a header without rows.
AllocationRun::Outcome AllocationRun::run(const AllocationRequest& request, AllocationGridModel& model)
{
    m_refusedItem.clear();
    m_currency.clear();
    m_error = {};

    bool withoutItems = false;
    Result<QList<AllocationItem>> items = QList<AllocationItem>();
    QString composition;
    if (request.sourceDocument()) {
        const Result<bool> without = m_store.voucherWithoutItems(request.linkId);
        if (!without.ok())
            return fail(without.error());
        withoutItems = without.value();
        if (!withoutItems)
            items = m_store.voucherItems(request.linkId);
    } else {
        // Before anything of the composition is read (its items are the
        // first): a change between the digest and the rows shows as one when
        // a voucher is made of them. A voucher computed again is never booked.
        if (!request.bookedLink) {
            const Result<QString> digest = m_store.typeComposition(m_context.grade, request.typeId);
            if (!digest.ok())
                return fail(digest.error());
            composition = digest.value();
        }
        items = m_store.typeItems(m_context.grade, request.typeId);
    }
    if (!items.ok())
        return fail(items.error());
    if (!withoutItems && items->isEmpty()) {
        m_bWjItset = false;
        return Outcome::NoComposition;
    }
    // A source document shows the items the operator may see and leaves out
    // the others' columns and amounts; only one with none of them is refused.
    if (request.sourceDocument()) {
        QList<AllocationItem> visible;
        for (const AllocationItem& item : items.value())
            if (m_context.items.contains(item.id))
                visible << item;
        // With nothing visible the list stays whole, and the rights loop further down then refuses
        // its first item.
        if (!visible.isEmpty())
            items = std::move(visible);
    }

    // Rows without item stand for the items their voucher was made over (or,
    // made before those were recorded, every item their type is composed of):
    // shown only to an operator who may see each, and to none but one who may
    // see everything once there is nothing left to judge them by.
    QList<AllocationItem> composed;
    if (withoutItems && !m_context.items.isAll()) {
        Result<QList<AllocationItem>> ofType = m_store.itemlessRowItems(request.linkId);
        if (!ofType.ok())
            return fail(ofType.error());
        if (ofType->isEmpty()) {
            // Replaces whatever an earlier run left in the model, since nothing here can tell
            // whether the operator may see the voucher's rows.
            model.setGrid(AllocationGrid(GridLayout::E, {}));
            return Outcome::NoComposition;
        }
        composed = std::move(ofType.value());
    }

    // At a ratio of 100 the amount equals the base, so the layout without base and ratio columns
    // is enough.
    const bool withBase = request.ratio != kHundred;
    const GridLayout layout = withoutItems ? GridLayout::E : layoutOf(request.style, withBase);
    AllocationGrid grid(layout, namesOf(items.value()));
    grid.setComposition(composition);
    // Whatever stops the run from here shows the header without rows.
    const auto stop = [&](Outcome o) {
        model.setGrid(request.detail ? grid : grid.collapsed(request.ratio));
        return o;
    };
    // The composed items are there to judge rights by, not to be shown: layout E has no group for
    // them.
    for (const AllocationItem& item : items.value() + composed)
        if (!m_context.items.contains(item.id)) {
            m_refusedItem = item.name;
            return stop(Outcome::ItemRefused);
        }

    const Outcome built = request.sourceDocument() ? sourceDocument(request, items.value(), grid)
                                                   : allocate(request, items.value(), grid);
    if (built != Outcome::Done) {
        // The read may have failed after some rows were appended, and a partial result must not be
        // shown.
        grid.clearRows();
        return stop(built);
    }
    AllocationGrid shown = request.detail ? std::move(grid) : grid.collapsed(request.ratio);
    const bool anyMade = std::any_of(shown.rows().cbegin(), shown.rows().cend(), [](const GridRow& r) { return r.made; });
    // The comparison is skipped when no row is marked made. It works on the shown grid, after any
    // collapsing, so the marks land on the rows the model receives.
    if (anyMade && !request.sourceDocument() && !request.bookedLink) {
        const Result<QList<ChangedBooking>> changed =
            BookedAllocation(m_store, m_context).changed(request.month, request.typeId, shown.stamp());
        if (!changed.ok()) {
            // Without the comparison, rows that no longer agree with their voucher would look
            // unchanged, so none are shown.
            shown.clearRows();
            model.setGrid(std::move(shown));
            return fail(changed.error());
        }
        BookedAllocation::markChanged(shown, changed.value());
    }
    model.setGrid(std::move(shown));
    return Outcome::Done;
}

// An empty rate tells allocate to take the values as they are; otherwise multiply says whether the
// rate is a factor or a divisor.
AllocationRun::Outcome AllocationRun::conversion(std::optional<Decimal>& rate, bool& multiply)
{
    rate.reset();
    multiply = true;
    // Matches the local currency's name anywhere in the text and in any case, so "人民币 RMB" counts
    // as local for "rmb".
    if (m_context.money.contains(m_context.localCurrency, Qt::CaseInsensitive))
        return Outcome::Done;
    const QString name = currencyName(m_context.money);
    const Result<std::optional<Decimal>> found = m_store.monthRate(m_context.grade, m_context.businessMonth, name);
    if (!found.ok())
        return fail(found.error());
    rate = found->value_or(Decimal());
    const Result<std::optional<bool>> how = m_store.currencyMultiplies(name);
    if (!how.ok())
        return fail(how.error());
    if (!how.value()) {
        m_currency = name;
        return Outcome::CurrencyMissing;
    }
    multiply = *how.value();
    // allocate would divide by this rate. A month without a rate has become zero above and is
    // therefore refused here too.
    if (!multiply && rate->isZero())
        return fail(Error::invalid(u"当前币种["_s + name + u"]的汇率为零，不能折算。"_s));
    return Outcome::Done;
}

// Looks up subjects and departments already made before reading the results, so that each result
// row can be completed in a single pass through the callback.
AllocationRun::Outcome AllocationRun::allocate(const AllocationRequest& request, const QList<AllocationItem>& items,
                                               AllocationGrid& grid)
{
    // Before anything of the month is read: a change between the stamp and
    // the rows shows as one when a voucher is made of them.
    const Result<payroll::MonthStamp> stamp =
        payroll::monthStamp(m_store.database(), {m_context.grade, request.month, m_context.year});
    if (!stamp.ok())
        return fail(stamp.error());
    grid.setStamp(*stamp);
    std::optional<Decimal> rate;
    bool multiply = true;
    if (const Outcome o = conversion(rate, multiply); o != Outcome::Done)
        return o;

    const Result<QList<CompositionSubject>> subjects = m_store.compositionSubjects(m_context.grade, request.typeId);
    if (!subjects.ok())
        return fail(subjects.error());
    // Holds pointers into subjects, which must stay alive and unchanged while the results are
    // read. If a key occurs twice, the later entry replaces the earlier one.
    QHash<SubjectKey, const CompositionSubject*> byKey;
    byKey.reserve(subjects->size());
    for (const CompositionSubject& s : subjects.value())
        byKey.insert({s.department, s.personGrade, s.item}, &s);

    // A month computed again for its voucher gets an empty set, so none of its rows is marked
    // made.
    const Result<QSet<QString>> made = !request.bookedLink
                                           ? m_store.madeDepartments(m_context.grade, request.typeId,
                                                                     m_context.year, request.month)
                                           : Result<QSet<QString>>(QSet<QString>());
    if (!made.ok())
        return fail(made.error());

    ResultQuery query;
    query.grade = m_context.grade;
    query.year = m_context.year;
    query.month = request.month;
    query.style = request.style;
    query.linkId = request.bookedLink.value_or(QString());
    query.items = items;
    query.departments = m_context.departments;
    const bool withBase = grid.withBase();
    const Status read = m_store.readResults(query, [&](const ResultRow& r) {
        GridRow row{r.department, r.personGrade, r.person, r.departmentName, r.personGradeName, r.personName,
                    false, false, {}};
        row.groups.resize(items.size());
        // The values of a result row are matched to the items by position, as is the group that
        // receives them.
        for (qsizetype j = 0; j < items.size(); ++j) {
            const std::optional<Decimal>& value = r.values[j];
            if (!value || value->isZero())
                continue;
            // A value whose department, category and item have no entry in the composition is left
            // out, and its group stays without cells.
            const CompositionSubject* s = byKey.value({r.department, r.personGrade, items[j].id});
            if (!s)
                continue;
            // A value of 100 becomes 720 at a factor of 7.2, or 800 at a divisor of 0.125.
            const Decimal converted = !rate ? *value : (multiply ? *value * *rate : *value / *rate);
            GroupCells& g = row.groups[j];
            g.present = true;
            g.debit = s->debit;
            g.credit = s->credit;
            // The amount is computed from the unrounded value, not from the base shown: 1.006 at
            // 60 percent shows a base of 1.01 and an amount of 0.60, where the rounded base would
            // give 0.61.
            if (withBase) {
                g.base = converted.round(2);
                g.ratio = request.ratio;
                g.amount = (converted * request.ratio / kHundred).round(2);
            } else {
                g.amount = converted.round(2);
            }
        }
        // Leaves the callback for this row; the read goes on with the next one.
        if (!anyPresent(row))
            return;
        row.made = made->contains(r.department);
        grid.appendRow(std::move(row));
    });
    if (!read.ok())
        return fail(read.error());
    return Outcome::Done;
}

// A stored row that is kept becomes a grid row of its own with one group filled, so a person with
// two items in the voucher appears in two rows.
AllocationRun::Outcome AllocationRun::sourceDocument(const AllocationRequest& request,
                                                     const QList<AllocationItem>& items, AllocationGrid& grid)
{
    const bool withBase = grid.withBase();
    const bool oneGroup = grid.layout() == GridLayout::E;
    const Status read = m_store.readVoucherRows(request.linkId, m_context.departments, [&](const VoucherRow& v) {
        GridRow row{v.department, v.personGrade, v.person, v.departmentName, v.personGradeName, v.personName,
                    false, false, {}};
        row.groups.resize(grid.groups().size());
        const Decimal amount = v.amount.value_or(Decimal());
        // A missing amount counts as zero, and such rows are dropped whatever their item.
        if (amount.isZero())
            return;
        qsizetype j = 0;
        // Layout E comes with an empty item list, so the search is skipped and its single group 0
        // is used.
        if (!oneGroup) {
            for (j = 0; j < items.size(); ++j)
                if (v.item && items[j].id == *v.item)
                    break;
            // The row has no item or one outside the list, such as an item run removed because the
            // operator may not see it; its amount stays out of the grid.
            if (j == items.size())
                return;
        }
        // The stored amount is what the voucher booked: shown as stored, unconverted.
        GroupCells& g = row.groups[j];
        g.present = true;
        g.amount = amount;
        g.debit = v.debit;
        g.credit = v.credit;
        if (withBase && !oneGroup) {
            g.base = v.base.value_or(Decimal());
            // The rate is stored as a fraction and shown in percent: 0.08 becomes 8.
            g.ratio = v.rate.value_or(Decimal()) * kHundred;
        }
        grid.appendRow(std::move(row));
    });
    if (!read.ok())
        return fail(read.error());
    return Outcome::Done;
}

} // namespace wj::allocation
