/*
 * Compares a payroll month with the month before it, per person (detail) or per department
 * (summary), and serves the result as a grid model with texts, amounts and re-sorting. Both public
 * builds run through build(): it reads two key-ordered lists, merges them into triples of work
 * rows, writes these to the work table, and then makes display rows from those whose names can be
 * looked up. Row kinds rest on the triple order previous, month, difference. Problems with the
 * prior year come back as a refusal inside a successful result; other failures are errors. Totals
 * stay behind the listed rows, which sortEntries relies on.
 */
#include "reports/tables/changetable.h"

#include "platform/core/log.h"
#include "reports/manager/otheryeardatabase.h"
#include "reports/manager/wjbrun.h"

#include <QCollator>
#include <QHash>

#include <algorithm>
#include <numeric>
#include <variant>
#include <map>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using money::Currency;

namespace {

// UTF-16 compared as code points, the order both databases sort keys in with
// their binary collations: surrogates go above the rest of the basic plane.
int codePointCompare(QStringView a, QStringView b)
{
    // Surrogates D800–DFFF move up to F800–FFFF and E000–FFFF move down to D800–F7FF, so the two
    // ranges swap without overlapping. For example FF5E weighs F75E and sorts before the lead
    // surrogate D840, which weighs F840.
    const auto weight = [](char16_t u) -> int {
        if (u >= 0xD800 && u <= 0xDFFF)
            return u + 0x2000;
        if (u >= 0xE000)
            return u - 0x800;
        return u;
    };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int wa = weight(a[i].unicode());
        const int wb = weight(b[i].unicode());
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    // With an equal common part the shorter string comes first, so 0 is returned only for
    // identical strings.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

Currency orZero(const std::optional<Currency>& v)
{
    return v.value_or(Currency());
}

// An amount in hundredths, half away from zero as its "0.00" text rounds.
qint64 hundredths(Currency c)
{
    // The raw value counts ten-thousandths, and both quotient and remainder keep its sign. 1.2350
    // is raw 12350, giving 123 and remainder 50, hence 124; -1.2350 gives -123 and -50, hence
    // -124.
    const qint64 q = c.raw() / 100;
    const qint64 r = c.raw() % 100;
    return q + (r >= 50 ? 1 : r <= -50 ? -1 : 0);
}

// The table's rows by name, departments then by code, then by 月份 as text,
// stably. The periods are few: each is ranked once by its text.
void sortRows(QList<ChangeRow>& rows, bool detail)
{
    std::map<std::pair<int, int>, int> periods;
    for (const ChangeRow& r : rows)
        periods.emplace(std::pair{r.year, r.month}, 0);
    // The pointers lead into the map's nodes, which stay in place, so ranks can be written back
    // after the texts have been sorted.
    std::vector<std::pair<QString, int*>> texts;
    for (auto& [period, rank] : periods) {
        ChangeRow probe;
        probe.year = period.first;
        probe.month = period.second;
        texts.emplace_back(probe.monthSortText(), &rank);
    }
    std::sort(texts.begin(), texts.end(),
              [](const auto& a, const auto& b) { return codePointCompare(a.first, b.first) < 0; });
    // Equal texts must share a rank, otherwise the stable sort would separate periods that the
    // text order treats as the same. Gaps in the numbering do no harm, since ranks are only
    // compared.
    for (size_t k = 0; k < texts.size(); ++k)
        *texts[k].second = k > 0 && codePointCompare(texts[k - 1].first, texts[k].first) == 0
                               ? *texts[k - 1].second
                               : int(k);
    std::vector<int> rank(size_t(rows.size()));
    for (qsizetype r = 0; r < rows.size(); ++r)
        rank[size_t(r)] = periods[{rows[r].year, rows[r].month}];

    // Compares by row index, so the rows themselves stay put until the final order is known.
    const auto less = [&](qsizetype a, qsizetype b) {
        const ChangeRow& x = rows[a];
        const ChangeRow& y = rows[b];
        // Rows of one entry usually hold the same string buffer, and a shared buffer means equal
        // names, which spares the character comparison.
        if (!x.name.isSharedWith(y.name))
            if (const int c = codePointCompare(x.name, y.name); c != 0)
                return c < 0;
        // The detail's name already begins with the person number; a department name can belong to
        // several codes, so the summary needs the code as a second key.
        if (!detail)
            if (const int c = codePointCompare(x.key, y.key); c != 0)
                return c < 0;
        return rank[size_t(a)] < rank[size_t(b)];
    };
    std::vector<qsizetype> order(size_t(rows.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    // Rows already in order are left untouched, without being moved to a new list.
    if (std::is_sorted(order.begin(), order.end(), less))
        return;
    std::stable_sort(order.begin(), order.end(), less);
    QList<ChangeRow> sorted;
    sorted.reserve(rows.size());
    for (const qsizetype r : order)
        sorted.append(std::move(rows[r]));
    rows = std::move(sorted);
}

} // namespace

QString ChangeRow::monthText() const
{
    if (month == kDifferenceMonth)
        return u"差额"_s;
    return QString::number(year) + u'.' + QString::number(month);
}

QString ChangeRow::monthSortText() const
{
    // Padding keeps texts of one year comparable by position: "2024.8 ", "2024.9 ", "2024.93", the
    // last being the difference. In October the order is "2024.10", "2024.9 ", "2024.93", so the
    // month row stands before the previous one.
    return QString::number(year).leftJustified(4, u' ', true) + u'.'
           + QString::number(month).leftJustified(2, u' ', true);
}

QStringList ChangeTable::headers() const
{
    QStringList out = detail ? QStringList{u"人员"_s, u"部门"_s, u"月份"_s} : QStringList{u"部门"_s, u"月份"_s};
    for (const ChangeItem& item : items)
        out << item.name;
    return out;
}

std::optional<Currency> ChangeTable::amount(int row, int column) const
{
    // Item columns start right after the month column: in the detail column 3 is item 0, in the
    // summary column 2 is. The columns before it give a negative index and therefore nothing.
    const int item = column - monthColumn() - 1;
    if (row < 0 || row >= rows.size() || item < 0 || item >= items.size())
        return std::nullopt;
    return rows[row].values.value(item);
}

QString ChangeTable::text(int row, int column) const
{
    if (row < 0 || row >= rows.size())
        return {};
    const ChangeRow& r = rows[row];
    if (column == 0)
        return r.name;
    if (detail && column == 1)
        return r.dept;
    if (column == monthColumn())
        return r.monthText();
    const std::optional<Currency> value = amount(row, column);
    if (!value || *value == Currency())
        return {};
    // amount() returned a value, so the column is a valid item index here. The decimals are
    // limited to the four places a Currency holds.
    return value->toString(std::clamp(items[column - monthColumn() - 1].decimals, 0, 4), true);
}

// Works on whole entries: it finds the runs of equal key, builds one list of sort keys for each
// run, sorts run indexes and then copies the runs over in the new order. Rows of one key must be
// adjacent on entry, as build() leaves them.
void ChangeTable::sortEntries(const QList<int>& columns, bool ascending, ChangeRowKind keyRow)
{
    // Entries are the runs of rows of one key; the totals follow them.
    struct Entry
    {
        int first = 0;
        int count = 0;
        int keyRow = -1;
    };
    std::vector<Entry> entries;
    int end = 0;
    // Stops at the first total row; end then marks where the untouched tail begins.
    for (; end < rows.size() && !rows[end].total; ++end) {
        if (entries.empty() || rows[end].key != rows[entries.back().first].key)
            entries.push_back({end, 0, -1});
        Entry& e = entries.back();
        ++e.count;
        // Should a run hold several rows of the wanted kind, the last one supplies the keys.
        if (rows[end].kind == keyRow)
            e.keyRow = end;
    }
    // With fewer than two entries or no key columns there is nothing to reorder.
    if (entries.size() < 2 || columns.isEmpty())
        return;

    using Key = std::variant<Currency, QCollatorSortKey>;
    QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
    std::vector<std::vector<Key>> keys(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        for (const int c : columns) {
            // An entry can lack the wanted kind, because build() drops single rows whose
            // department is not found; its first row then stands in.
            const int row = entries[i].keyRow >= 0 ? entries[i].keyRow : entries[i].first;
            // The choice depends on the column alone, so the k-th keys of any two entries hold the
            // same alternative and std::get in compare matches. The month column uses its padded
            // sort text, not the text shown.
            if (c > monthColumn())
                keys[i].emplace_back(amount(row, c).value_or(Currency()));
            else
                keys[i].emplace_back(collator.sortKey(c == monthColumn() ? rows[row].monthSortText() : text(row, c)));
        }
    const auto compare = [](const Key& a, const Key& b) {
        if (const auto* x = std::get_if<Currency>(&a))
            return *x < std::get<Currency>(b) ? -1 : (std::get<Currency>(b) < *x ? 1 : 0);
        return std::get<QCollatorSortKey>(a).compare(std::get<QCollatorSortKey>(b));
    };
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Descending order flips the comparison instead of reversing the result, so entries with equal
    // keys keep their present order in both directions. Later columns count only when the earlier
    // ones tie.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (size_t k = 0; k < keys[a].size(); ++k)
            if (const int c = compare(keys[a][k], keys[b][k]); c != 0)
                return ascending ? c < 0 : c > 0;
        return false;
    });
    QList<ChangeRow> sorted;
    sorted.reserve(rows.size());
    for (const size_t i : order)
        sorted.append(rows.mid(entries[i].first, entries[i].count));
    sorted.append(rows.mid(end));
    rows = std::move(sorted);
}

QString ChangeTable::Label1() const
{
    return (detail ? u"人数："_s : u"部门数："_s) + QString::number(listed);
}

QString ChangeTable::emptyText() const
{
    return detail ? u"所选项目没有变动数据"_s : u"所选项目没有数据"_s;
}

QString ChangeBuild::refusalText() const
{
    if (!refusal)
        return {};
    return *refusal == ChangeRefusal::NoPriorYear ? kNoPriorYearText : kPriorYearColumnsText;
}

ChangeTableBuilder::ChangeTableBuilder(ChangeBuildEnv env, QList<ChangeItem> items)
    : m_env(std::move(env))
    , m_items(std::move(items))
{
}

Result<QList<ChangeItem>> ChangeTableBuilder::resolveItems(db::SuiteDatabase& db, const QString& category,
                                                           const QList<int>& ids)
{
    return ChangeTableStore(db).items(category, ids);
}

bool ChangeTableBuilder::sameAmount(const std::optional<Currency>& a, const std::optional<Currency>& b)
{
    // Rounds each side before comparing: 1.2349 and 1.2300 both give 123 and count as equal, while
    // 1.2350 gives 124 and differs.
    return hundredths(orZero(a)) == hundredths(orZero(b));
}

void ChangeTableBuilder::progress(int list, int bar)
{
    // The list's progress and the bar are independent: without a run the list is skipped, and a
    // negative bar value leaves the bar as it is.
    if (m_env.run)
        SetSelTableProgress(*m_env.run, list);
    if (bar >= 0 && m_env.progress)
        m_env.progress(bar);
}

Result<ChangeBuild> ChangeTableBuilder::BuildChangeDetail(int month)
{
    return build(month, true);
}

Result<ChangeBuild> ChangeTableBuilder::BuildChangeSummary(int month)
{
    return build(month, false);
}

// The reads select by month and category; the year is taken from the rows they return. The order
// of steps matters: both months are in memory before the work table is rewritten, and names are
// looked up only after that.
Result<ChangeBuild> ChangeTableBuilder::build(int m, bool detail)
{
    progress(10, -1);
    ChangeTableStore store(*m_env.db);
    // The store is a parameter because December may come from another database than the month
    // itself, with the same items, category and rights.
    const auto readMonth = [&](ChangeTableStore& from, int month) {
        return detail ? from.personRows(m_env.category, month, m_items, m_env.depts)
                      : from.departmentSums(m_env.category, month, m_items, m_env.depts);
    };

    // The previous month, January's from the prior year's own database, is read
    // before anything is written: a refusal leaves the work table as it was.
    Result<QList<ChangeSource>> previous = QList<ChangeSource>();
    if (m == 1) {
        // The prior database lives only inside this block, so its December rows must be read
        // completely into previous before the block ends.
        OtherYearDatabase prior(m_env.parameter10);
        if (const Status opened = prior.open(m_env.accId, m_env.accYear - 1); !opened.ok()) {
            logged(lcReports(), opened.error(), u"opening the prior year's database"_s);
            return ChangeBuild{ChangeRefusal::NoPriorYear, {}};
        }
        ChangeTableStore priorStore(prior.database());
        // Any failure of this read becomes the PriorYearColumns refusal; the underlying error is
        // found only in the log. In the other months a failed read of the previous month is
        // returned as an error.
        previous = readMonth(priorStore, 12);
        if (!previous.ok()) {
            logged(lcReports(), previous.error(), u"reading the prior year's December"_s);
            return ChangeBuild{ChangeRefusal::PriorYearColumns, {}};
        }
    } else {
        previous = readMonth(store, m - 1);
        if (!previous.ok())
            return logged(lcReports(), previous.error(), u"reading the previous month"_s);
    }
    const Result<QList<ChangeSource>> current = readMonth(store, m);
    if (!current.ok())
        return logged(lcReports(), current.error(), u"reading the month"_s);

    // The work rows: three for each listed person or department. An empty
    // side's values are one list shared by every such row.
    const int prevMonth = m == 1 ? 12 : m - 1;
    // Added to or taken from a row's year when the opposite side has no row. For January, a person
    // with only a row of 2024 gets an empty previous row dated 2023.12.
    const int yearShift = m == 1 ? 1 : 0;
    const int n = int(m_items.size());
    const ChangeValues none(n);
    QList<ChangeWorkRow> work;
    // Room for three rows per entry of the longer list; this is a starting capacity, and one-sided
    // entries on both sides can take the list beyond it.
    work.reserve(3 * std::max(previous->size(), current->size()));
    // Sums by department carry no month of their own, so the summary uses the month that was asked
    // for.
    const auto copied = [&](const ChangeSource& s, int standsFor) {
        return ChangeWorkRow{s.key, s.name, s.dept, s.year, detail ? s.month : standsFor, s.values};
    };
    const auto empty = [&](const ChangeSource& s, int year, int month) {
        return ChangeWorkRow{s.key, s.name, s.dept, year, month, none};
    };
    // Takes person and department from the given source; value(i) supplies the amount of item i.
    const auto difference = [&](const ChangeSource& s, int year, auto value) {
        ChangeValues values(n);
        for (int i = 0; i < n; ++i)
            values[i] = value(i);
        return ChangeWorkRow{s.key, s.name, s.dept, year, kDifferenceMonth, std::move(values)};
    };
    const auto both = [&](const ChangeSource& p, const ChangeSource& c) {
        bool changed = false;
        // One item that differs at two places is enough to list the entry, and then all of its
        // items are written.
        for (int i = 0; i < n && !changed; ++i)
            changed = !sameAmount(p.values.value(i), c.values.value(i));
        if (!changed)
            return;
        work.append(copied(p, prevMonth));
        work.append(copied(c, m));
        // The difference is taken from the unrounded amounts, with Null as 0. Going from 100.00 to
        // 120.00 gives 20.00, and Null on both sides gives 0, not Null.
        work.append(difference(c, c.year,
                               [&](int i) { return orZero(c.values.value(i)) - orZero(p.values.value(i)); }));
    };
    // The missing previous side counts as 0, so the difference equals the month's amounts.
    const auto monthOnly = [&](const ChangeSource& c) {
        work.append(empty(c, c.year - yearShift, prevMonth));
        work.append(copied(c, m));
        work.append(difference(c, c.year, [&](int i) { return orZero(c.values.value(i)); }));
    };
    // Here the month's side is missing: 100.00 before gives a difference of -100.00. Both added
    // rows carry the year of the month being built, so December 2023 leads to rows of 2024.
    const auto previousOnly = [&](const ChangeSource& p) {
        work.append(copied(p, prevMonth));
        work.append(empty(p, p.year + yearShift, m));
        work.append(difference(p, p.year + yearShift, [&](int i) { return -orZero(p.values.value(i)); }));
    };
    const QList<ChangeSource>& before = *previous;
    const QList<ChangeSource>& now = *current;
    qsizetype i = 0;
    qsizetype j = 0;
    // Takes the smaller key first, and an exhausted list yields to the other. With A, B before and
    // B, C now, A is previous only, B is compared and C is month only. Both lists must follow
    // codePointCompare; in any other order a key present in both could be listed twice, one-sided
    // each time.
    while (i < before.size() || j < now.size()) {
        const int order = i == before.size() ? 1
                          : j == now.size()  ? -1
                                             : codePointCompare(before[i].key, now[j].key);
        if (order == 0)
            both(before[i++], now[j++]);
        else if (order < 0)
            previousOnly(before[i++]);
        else
            monthOnly(now[j++]);
    }

    // The work table receives every merged entry, including those that the lookups below keep out
    // of the display.
    if (const Status written = store.writeWorkTable(m_env.workTable, detail, m_env.category, m_items, work);
        !written.ok())
        return logged(lcReports(), written.error(), u"writing the change table"_s);
    progress(40, 60);

    // The display: persons by the file's name, departments within the rights.
    QHash<QString, QString> persons;
    if (detail) {
        Result<QHash<QString, QString>> names = store.personNames(m_env.category);
        if (!names.ok())
            return logged(lcReports(), names.error(), u"reading the person file"_s);
        persons = std::move(*names);
    }
    const Result<QHash<QString, QString>> depts = store.departmentNames(m_env.depts);
    if (!depts.ok())
        return logged(lcReports(), depts.error(), u"reading the departments"_s);

    ChangeBuild out;
    ChangeTable& table = out.table;
    table.detail = detail;
    table.month = m;
    table.items = m_items;
    // The rows of an entry follow each other in the work rows, so the person,
    // department and listed count are looked up once for each run of a key.
    table.rows.reserve(work.size());
    QString lastKey;
    QString lastName;
    bool lastFound = false;
    QString lastDept;
    std::optional<QString> lastDeptName;
    QString lastListed;
    bool anyListed = false;
    for (qsizetype r = 0; r < work.size(); ++r) {
        const ChangeWorkRow& w = work[r];
        // The test on r makes the first row run the lookup even when its key is empty and so
        // equals the initial lastKey.
        const bool sameKey = r > 0 && w.key == lastKey;
        if (!sameKey) {
            lastKey = w.key;
            if (detail) {
                const auto person = persons.constFind(w.key);
                lastFound = person != persons.cend();
                lastName = lastFound ? w.key + u' ' + *person : QString();
            }
        }
        // In the detail the department belongs to the row, not the entry: the previous row can
        // name another one than the month and difference rows.
        const QString& deptCode = detail ? w.dept : w.key;
        if (r == 0 || deptCode != lastDept) {
            lastDept = deptCode;
            const auto dept = depts->constFind(deptCode);
            lastDeptName = dept == depts->cend() ? std::nullopt : std::optional(*dept);
        }
        // A person missing from the person file loses all rows. A department that is not found
        // drops only the rows that name it, so a detail entry can show fewer than three.
        if ((detail && !lastFound) || !lastDeptName)
            continue;
        ChangeRow row;
        // r runs over the work rows, skipped ones included, so the remainder still gives the place
        // in the triple: 0 previous, 1 month, 2 difference.
        row.kind = static_cast<ChangeRowKind>(r % 3);
        row.key = w.key;
        row.year = w.year;
        row.month = w.month;
        row.values = w.values;
        if (detail) {
            row.name = lastName;
            row.dept = *lastDeptName;
        } else {
            row.name = *lastDeptName;
        }
        // Counts an entry at its first row that is shown, so entries dropped entirely do not enter
        // the count.
        if (!anyListed || w.key != lastListed) {
            ++table.listed;
            lastListed = w.key;
            anyListed = true;
        }
        table.rows.append(std::move(row));
    }
    // Persons by their text; departments by name, then code, so that two of one
    // name keep their rows together; then 月份 as text. Rows come mostly in
    // order already: the sort runs only when they do not.
    sortRows(table.rows, detail);
    progress(80, 80);

    // The summary's 部门合计: the sums by period of the rows listed above
    // them. The work table also holds departments the list does not name.
    if (!detail && !table.rows.isEmpty()) {
        // The map orders the totals by year and month as numbers; for January 2024 that is
        // 2023.12, 2024.1 and then the difference at 2024.93.
        std::map<std::pair<int, int>, ChangeValues> sums;
        for (const ChangeRow& w : std::as_const(table.rows)) {
            ChangeValues& s = sums[{w.year, w.month}];
            // A new period starts with n Nulls and adds only amounts that are present, so an item
            // that is Null in all its rows keeps a Null total.
            s.resize(n);
            for (int k = 0; k < n; ++k)
                if (w.values.value(k))
                    s[k] = orZero(s[k]) + *w.values[k];
        }
        for (const auto& [period, values] : sums) {
            ChangeRow row;
            // Total rows have an empty key, so this flag is what tells them from listed rows.
            row.total = true;
            row.kind = period.second == kDifferenceMonth ? ChangeRowKind::Difference
                       : period.second == m              ? ChangeRowKind::Month
                                                         : ChangeRowKind::Previous;
            row.name = u"部门合计"_s;
            row.year = period.first;
            row.month = period.second;
            row.values = values;
            table.rows.append(std::move(row));
        }
    }
    progress(100, 100);
    return out;
}

} // namespace wj::reports
