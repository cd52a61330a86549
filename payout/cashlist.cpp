/*
 * Splits the net pay of a category's persons into notes and coins and lays the result out as
 * tables for the grids. LoadStr_Grid() picks the denominations into m_moneys, Wj_Calculte() splits
 * each amount by them into a CashWork, and the list methods sum and format those rows. Headers are
 * built from m_moneys while counts come from the last computation, so after a new choice of
 * denominations the computation must run again before a list is built.
 */
#include "payout/cashlist.h"

#include "shell/statustexts.h"

#include <QPair>
#include <QSet>

namespace wj::payout {

using namespace Qt::Literals::StringLiterals;
using money::Currency;

namespace {

constexpr int kDenominationWidth = 1200;
constexpr int kAmountWidth = 1200;

// The first row decides the length of counts; later rows are added position by position, up to the
// shorter of the two lists.
void addInto(CashSum& sum, const CashRow& row)
{
    if (sum.empty) {
        sum.empty = false;
        sum.counts.fill(0, row.counts.size());
    }
    for (qsizetype i = 0; i < row.counts.size() && i < sum.counts.size(); ++i)
        sum.counts[i] += row.counts[i];
    sum.amount += row.M_Sum;
}

void addInto(CashSum& sum, const CashSum& part)
{
    // An empty part is skipped so that a sum made only of empty parts stays empty itself, which
    // callers test to leave out a row.
    if (part.empty)
        return;
    if (sum.empty) {
        sum.empty = false;
        sum.counts.fill(0, part.counts.size());
    }
    for (qsizetype i = 0; i < part.counts.size() && i < sum.counts.size(); ++i)
        sum.counts[i] += part.counts[i];
    sum.amount += part.amount;
}

// A zero count becomes a blank cell.
QString countText(qint64 count)
{
    return count == 0 ? QString() : QString::number(count);
}

} // namespace

// --- work rows ---------------------------------------------------------------

CashWork::CashWork(QList<int> moneys, QList<CashRow> rows)
    : m_moneys(std::move(moneys))
    , m_rows(std::move(rows))
{
    // Reads m_rows, not the parameter, which has already been moved from. The map keeps its keys
    // sorted, and subtree() depends on that.
    for (const CashRow& row : m_rows) {
        CashSum& sum = m_byNumber[row.D_Num];
        sum.D_Num = row.D_Num;
        addInto(sum, row);
    }
}

CashSum CashWork::whole() const
{
    CashSum sum;
    for (const CashSum& part : m_byNumber)
        addInto(sum, part);
    return sum;
}

QList<CashSum> CashWork::byDepartment() const
{
    // The key holds number and name, so one number under two names gives two sums. QMap returns
    // them sorted by number, then name.
    QMap<QPair<QString, QString>, CashSum> groups;
    for (const CashRow& row : m_rows) {
        CashSum& sum = groups[{row.D_Num, row.D_Name}];
        sum.D_Num = row.D_Num;
        sum.D_Name = row.D_Name;
        addInto(sum, row);
    }
    return groups.values();
}

CashSum CashWork::subtree(const QString& deptPrefix) const
{
    CashSum sum;
    sum.D_Num = deptPrefix;
    // Codes with a common prefix stand next to each other in the sorted map, so the walk can stop
    // at the first mismatch. With keys 01, 0101, 0102 and 02, the prefix 01 sums the first three.
    for (auto it = m_byNumber.lowerBound(deptPrefix); it != m_byNumber.cend() && it.key().startsWith(deptPrefix);
         ++it)
        addInto(sum, it.value());
    return sum;
}

QList<CashRow> CashWork::personRows(const QString& deptPrefix) const
{
    QList<CashRow> rows;
    for (const CashRow& row : m_rows)
        if (row.D_Num.startsWith(deptPrefix))
            rows.append(row);
    return rows;
}

QList<CashRow> CashWork::personRowsOf(const QStringList& condition) const
{
    // The result follows the order of m_rows, not of the condition, and repeated numbers count
    // once. An empty condition gives no rows here, whereas Wj_Calculte() takes it as everybody.
    const QSet<QString> wanted(condition.cbegin(), condition.cend());
    QList<CashRow> rows;
    for (const CashRow& row : m_rows)
        if (wanted.contains(row.P_Num))
            rows.append(row);
    return rows;
}

// --- levels ------------------------------------------------------------------

QString levelText(int level)
{
    return QString::number(level) + u" 级"_s;
}

QString wholeText()
{
    return u"全 体"_s;
}

int levelOf(const QString& text)
{
    // "3 级" is cut to "3 " and gives 3; "全 体" does not convert, and toInt() answers 0.
    return text.trimmed().left(2).trimmed().toInt();
}

// Counting stops at the first zero: "22200" gives 3 levels, and "22022" gives 2.
int deptMaxLevel(const QString& codingRule)
{
    int levels = 0;
    for (QChar c : codingRule.left(5)) {
        if (!c.isDigit() || c == u'0')
            break;
        ++levels;
    }
    return levels;
}

// The arrows run through a ring. With three levels, down goes from "全 体" to 1, 2, 3 and back to "全
// 体"; up goes the other way round.
QString nextLevel(const QString& current, int maxLevel, bool down)
{
    if (current.trimmed() == wholeText())
        return down ? levelText(1) : levelText(maxLevel);
    const int k = levelOf(current);
    // Tested before the lowest level: with a single level, k is 1 and also the maximum, and down
    // must lead to "全 体" rather than to a level 2 that does not exist.
    if (k >= maxLevel)
        return down ? wholeText() : (k <= 1 ? wholeText() : levelText(k - 1));
    if (k <= 1)
        return down ? levelText(2) : wholeText();
    return down ? levelText(k + 1) : levelText(k - 1);
}

// --- the list ----------------------------------------------------------------

CashList::CashList(CashStore& store, CashState& state, CashContext context)
    : m_store(store)
    , m_state(state)
    , m_context(std::move(context))
{
}

bool CashList::load()
{
    m_state.g_Month = 0;
    m_error.clear();
    const Result<QList<bool>> applied = m_store.Change_KL(m_context.grade, m_context.iInteger_DW);
    if (!applied.ok())
        m_error = shell::heldElsewhereOr(applied.error(), applied.error().text());
    return applied.ok();
}

// A false answer with an empty lastError() means that no denomination takes part; after a failed
// read the error text is set.
bool CashList::LoadStr_Grid()
{
    m_error.clear();
    const Result<QList<int>> moneys = m_store.takingPart(m_context.grade, m_context.monthClosed());
    if (!moneys.ok()) {
        m_error = moneys.error().text();
        m_moneys.clear();
        return false;
    }
    m_moneys = moneys.value();
    return !m_moneys.isEmpty();
}

CashList::Outcome CashList::Wj_Calculte(const QStringList& condition)
{
    // Cleared before the first read, so a failure cannot leave rows of an earlier computation on
    // show.
    clear();
    m_error.clear();
    const Result<QList<CashPerson>> persons =
        m_store.persons(m_context.grade, m_state.month(m_context.giMonth), m_context.rights);
    if (!persons.ok()) {
        m_error = persons.error().text();
        return Outcome::Failed;
    }
    Result<QList<CashDept>> depts = m_store.departments(m_context.grade);
    if (!depts.ok()) {
        m_error = depts.error().text();
        return Outcome::Failed;
    }
    const QSet<QString> wanted(condition.cbegin(), condition.cend());
    QList<CashRow> rows;
    rows.reserve(persons->size());
    for (const CashPerson& p : persons.value()) {
        if (!wanted.isEmpty() && !wanted.contains(p.num))
            continue;
        // The persons arrive sorted by department and number, and the rows keep that order. M_Sum
        // is the net pay itself, not a total worked back from the counts.
        rows.append({p.num, p.name, p.deptNum, p.deptName, splitAmount(p.netPay, m_moneys), p.netPay});
    }
    // The members are filled only after both reads have succeeded. depts is not const so that its
    // list can be moved out.
    m_departments = std::move(depts).value();
    m_work = CashWork(m_moneys, std::move(rows));
    m_found = !m_work.isEmpty();
    return m_found ? Outcome::Found : Outcome::NoPersons;
}

// The chosen denominations and the last error stay, so headers can still be built afterwards.
void CashList::clear()
{
    m_work = CashWork();
    m_departments.clear();
    m_found = false;
}

ListTable CashList::departmentHeader() const
{
    ListTable t;
    t.fixedCols = 1;
    t.columns << ListColumn{u"部门"_s, 2500, false};
    for (int m : m_moneys)
        t.columns << ListColumn{denomination(m).caption, kDenominationWidth, true};
    t.columns << ListColumn{u"金额合计"_s, kAmountWidth, true};
    return t;
}

ListTable CashList::personHeader() const
{
    ListTable t;
    t.fixedCols = 2;
    t.columns << ListColumn{u"人员编号"_s, 1100, false} << ListColumn{u"人员姓名"_s, 1200, false};
    for (int m : m_moneys)
        t.columns << ListColumn{denomination(m).caption, kDenominationWidth, true};
    t.columns << ListColumn{u"金额合计"_s, kAmountWidth, true};
    return t;
}

// The amount stands before the denominations here, unlike in the other two headers; sheet() fills
// its cells by these positions.
ListTable CashList::sheetHeader() const
{
    ListTable t;
    t.fixedCols = 1;
    t.columns << ListColumn{u"单位"_s, 2500, false} << ListColumn{u"金额合计"_s, kAmountWidth, true};
    for (int m : m_moneys)
        t.columns << ListColumn{denomination(m).caption, kDenominationWidth, true};
    return t;
}

ListTable CashList::emptyList(const ListTable& header) const
{
    ListTable t = header;
    t.rows = {ListRow{QStringList(t.columns.size(), QString()), ListRow::Colour::None}};
    return t;
}

void CashList::addRow(ListTable& table, const QString& head, const QList<qint64>& counts, Currency amount) const
{
    ListRow row;
    row.cells << head;
    for (qint64 c : counts)
        row.cells << countText(c);
    row.cells << NumberToString(amount);
    table.rows << row;
}

void CashList::addTotals(ListTable& table, const ListTotals& totals, bool personColumns) const
{
    const QString dashes = u"------"_s;
    ListRow counts;
    counts.cells << u"票面合计数"_s;
    if (personColumns)
        counts.cells << dashes;
    // The dashes fill columns without a figure: the person's name in both lines, and the amount
    // column in the line of counts.
    counts.cells << totals.countTexts() << dashes;
    ListRow amounts;
    amounts.cells << u"金额合计数"_s;
    if (personColumns)
        amounts.cells << dashes;
    amounts.cells << totals.amountTexts();
    table.rows << counts << amounts;
}

ListTable CashList::sheet() const
{
    ListTable t = sheetHeader();
    ListRow row;
    row.cells = QStringList(t.columns.size(), QString());
    row.cells[0] = m_context.gradeName;
    const CashSum sum = m_work.whole();
    // Without rows or denominations the line shows the category's name only. The cells are written
    // by index, so the counts must not outnumber the denominations in the header.
    if (!sum.empty && !m_moneys.isEmpty()) {
        row.cells[1] = NumberToString(sum.amount);
        for (qsizetype i = 0; i < sum.counts.size(); ++i)
            row.cells[2 + i] = countText(sum.counts[i]);
    }
    t.rows << row;
    return t;
}

ListTable CashList::personList() const
{
    ListTable t = personHeader();
    ListTotals totals(m_moneys);
    for (const CashRow& r : m_work.rows()) {
        ListRow row;
        row.cells << r.P_Num << r.P_Name;
        for (qint64 c : r.counts)
            row.cells << countText(c);
        row.cells << NumberToString(r.M_Sum);
        t.rows << row;
        totals.add(r.counts, r.M_Sum);
    }
    addTotals(t, totals, true);
    return t;
}

// Pass countsToward as false for a row whose persons are already part of another counted row, or
// the totals would include them twice.
void CashList::addDeptSum(ListTable& table, const CashSum& sum, ListTotals& totals, bool countsToward,
                          ListRow::Colour colour) const
{
    addRow(table, sum.D_Name, sum.counts, sum.amount);
    table.rows.last().colour = colour;
    if (countsToward)
        totals.add(sum.counts, sum.amount);
}

ListTable CashList::departmentList(int level) const
{
    ListTable t = departmentHeader();
    ListTotals totals(m_moneys);
    const auto deepest = [&] {
        for (const CashSum& sum : m_work.byDepartment())
            addDeptSum(t, sum, totals, true, ListRow::Colour::None);
    };
    QList<CashDept> listed;
    for (const CashDept& d : m_departments)
        if (d.grade == level)
            listed << d;
    // At the deepest level, or when no department has the level asked for, each payroll department
    // gets a row with its own persons only, not a subtree sum.
    if (level >= iDeptMaxLevel() || listed.isEmpty()) {
        deepest();
    } else {
        // Departments above the level without sub-departments join its list, so
        // that their persons appear in a row.
        QList<CashDept> upTo;
        for (const CashDept& d : m_departments)
            if (d.grade <= level)
                upTo << d;
        for (qsizetype i = 0; i < upTo.size(); ++i) {
            if (upTo[i].grade >= level)
                continue;
            // In code order a department's sub-departments follow it directly with longer codes.
            // For 01, 0101, 02 at level 2, 01 is no leaf because 0101 follows, while 02 is last
            // and joins the list after 0101.
            const bool leaf = i + 1 == upTo.size() || upTo[i + 1].code.size() <= upTo[i].code.size();
            if (leaf)
                listed << upTo[i];
        }
        for (const CashDept& d : listed) {
            CashSum sum = m_work.subtree(d.code);
            if (sum.empty)
                continue;
            // subtree() fills in the number only; the name comes from the department list.
            sum.D_Name = d.name;
            addDeptSum(t, sum, totals, true, ListRow::Colour::None);
        }
    }
    addTotals(t, totals, false);
    return t;
}

ListTable CashList::departmentTree() const
{
    ListTable t = departmentHeader();
    ListTotals totals(m_moneys);
    for (const CashDept& top : m_departments) {
        if (top.grade != 1)
            continue;
        // The top department matches its own code as well, and code order puts it ahead of its
        // sub-departments.
        for (const CashDept& d : m_departments) {
            if (!d.code.startsWith(top.code))
                continue;
            CashSum sum = m_work.subtree(d.code);
            if (sum.empty)
                continue;
            sum.D_Name = d.name;
            const bool isTop = d.code == top.code;
            // Only the top row counts toward the totals, as its sum already holds the whole
            // subtree. If 01 shows 300, made up of 0101 with 100 and 0102 with 200, the total is
            // 300, not 600.
            addDeptSum(t, sum, totals, isTop, isTop ? ListRow::Colour::Level1 : ListRow::Colour::WhiteFirst);
        }
    }
    addTotals(t, totals, false);
    return t;
}

} // namespace wj::payout
