#include "closing/categorysummarystore.h"

#include "platform/db/bulkinsert.h"
#include "platform/db/identifiers.h"
#include "platform/db/statement.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace wj::closing {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kAccountRow = u"000"_s;
const QString kSummary = u"998"_s;
const QString kSmallChangeOfMonth = u"本月扣零"_s;
const QString kSmallChangeCarried = u"上月扣零"_s;

constexpr int kGrossPay = 1;
constexpr int kDeductions = 2;
constexpr int kNetPay = 3;
constexpr int kSmallChange = 4;
constexpr int kTax = 6;

QString marks(qsizetype n)
{
    return QStringList(n, u"?"_s).join(u", "_s);
}

QVariantList values(const QStringList& list)
{
    QVariantList out;
    for (const QString& s : list)
        out << s;
    return out;
}

// The month's active rows (neither stopped nor transferred) of the ticked
// categories, the table named as given.
QString activeRows(const QString& table, const SummarySelection& s, QVariantList& params)
{
    params << s.month;
    params += values(s.categories);
    return table + u".iMonth = ? AND COALESCE("_s + table + u".bTFBZ, 0) = 0 AND COALESCE("_s + table
           + u".bDCBZ, 0) = 0 AND "_s + table + u".cWjGradeNum IN ("_s + marks(s.categories.size()) + u')';
}

// The payroll table's columns in lower case: an item of the list may lack its
// column in an account set up elsewhere, and is then left out.
QSet<QString> payrollColumns(db::SuiteDatabase& db)
{
    QSet<QString> out;
    for (const db::ColumnInfo& c : db.columns(u"WA_WjData"_s))
        out.insert(c.name.toLower());
    return out;
}

// A column's part of a group's key: Null apart from every text, as GROUP BY
// and PARTITION BY keep it.
void appendKey(const db::RowReader& rows, int column, std::string& out)
{
    if (rows.isNull(column)) {
        out += '\1';
    } else {
        out += '\2';
        rows.appendUtf8(column, out);
    }
    out += '\0';
}

// A number item's sum in units of its decimals; Null until a value comes.
struct Sum
{
    qint64 units = 0;
    bool any = false;

    void add(qint64 v)
    {
        // Past 64 bits the value cannot fit any item: kept at the limit, the
        // overflow check reports it.
        if (__builtin_add_overflow(units, v, &units))
            units = v < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        any = true;
    }
};

constexpr qint64 kPowers[] = {1,          10,          100,          1000,          10000,         100000,
                              1000000,    10000000,    100000000,    1000000000,    10000000000LL};

// Units of `from` decimals as units of `to`, rounded half away from zero as ROUND does.
qint64 rescaled(qint64 units, int from, int to)
{
    if (to >= from) {
        qint64 out = 0;
        if (__builtin_mul_overflow(units, kPowers[to - from], &out))
            return units < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        return out;
    }
    const qint64 d = kPowers[from - to];
    const qint64 q = units / d;
    const qint64 r = units % d;
    if (2 * (r < 0 ? -r : r) >= d)
        return q + (units < 0 ? -1 : 1);
    return q;
}

qint64 added(qint64 a, qint64 b)
{
    qint64 out = 0;
    if (__builtin_add_overflow(a, b, &out))
        return b < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return out;
}

// A person's summed row: the first row's (lowest category's) fixed and text
// values, every number item's sum and the tax the taxed categories withheld.
struct SummedPerson
{
    std::string category;
    QVariantList first;
    std::vector<Sum> sums;
    Sum tax;
    // For the groups: where the number ends in the person's key, and the
    // departments of the person's rows.
    size_t numberEnd = 0;
    std::string department;
    std::vector<std::string> otherDepartments;
};

bool sameSelection(const SummarySelection& a, const SummarySelection& b)
{
    return a.month == b.month && a.categories == b.categories && a.taxed == b.taxed;
}

bool sameItems(const QList<SummaryItem>& a, const QList<SummaryItem>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const SummaryItem& x, const SummaryItem& y) {
        return x.id == y.id && x.number == y.number && x.decimals == y.decimals;
    });
}

int places(const SummaryItem& i)
{
    return std::clamp(i.decimals, 0, 9);
}

// The payroll row's fixed columns a summed row takes from its first row,
// integer or text; cPsn_Num, cPsn_Name and cDept_Num come first.
struct FixedColumn
{
    QString name;
    bool integer;
};

const QList<FixedColumn>& fixedColumns()
{
    static const QList<FixedColumn> fixed = {
        {u"cPsn_Num"_s, false}, {u"cPsn_Name"_s, false}, {u"cDept_Num"_s, false}, {u"iPsnGrd_id"_s, true},
        {u"iYear"_s, true},     {u"iMonth"_s, true},      {u"iAccMonth"_s, true},  {u"bDCBZ"_s, true},
        {u"bTFBZ"_s, true},     {u"cPreDeptNum"_s, false}};
    return fixed;
}

// Below 10^15 units a written amount reads back as exactly itself: SQLite
// keeps the double nearest to it, read back by its 15 significant digits.
constexpr qint64 kExactUnits = 1000000000000000LL;

// An item's total over the month, past any 64-bit sum of 64-bit units.
__extension__ using Total = __int128;

} // namespace

// The selection's active rows as one read: each person's first row and sums,
// and what hasData and groups answer.
struct CategorySummaryStore::MonthRead
{
    SummarySelection selection;
    QList<SummaryItem> items; // as asked for
    bool withGroups = false;
    QVariantList stamp; // the file's before the read; empty when unknown
    // The items with a column, in list order: the texts go with the first row.
    QList<SummaryItem> numbers, texts;
    std::vector<SummedPerson> persons;
    std::vector<size_t> order; // the persons in the order of their numbers and names
    bool hasData = false;
    SummaryGroups groups;
};

CategorySummaryStore::CategorySummaryStore(db::SuiteDatabase& db)
    : m_db(db)
{
}

CategorySummaryStore::~CategorySummaryStore() = default;

Result<QList<SummaryCategory>> CategorySummaryStore::categories()
{
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT cWjGradeNum, cWjGradeName, bHZGrade, bMinus_tax FROM WA_account "
                  "WHERE cWjGradeNum <> ? AND cWjGradeNum < ? ORDER BY cWjGradeNum"_s,
                  {kAccountRow, kSummary});
    if (!rows.ok())
        return rows.error();
    QList<SummaryCategory> out;
    for (const QList<QVariant>& r : rows.value())
        out.append({r[0].toString(), r[1].toString(), r[2].toInt() != 0, r[3].toInt() != 0});
    return out;
}

Result<bool> CategorySummaryStore::hasMonthRows(int month)
{
    return m_db.exists(m_db.dialect().limit(u"SELECT 1 FROM WA_WjData WHERE cWjGradeNum = ? AND iMonth = ?"_s, 1),
                       {kSummary, month});
}

Result<std::optional<int>> CategorySummaryStore::summaryOpenMonth()
{
    const Result<QVariant> v = m_db.scalar(u"SELECT iLastMonth FROM WA_account WHERE cWjGradeNum = ?"_s, {kSummary});
    if (v.is(ErrorKind::NoRow))
        return std::optional<int>();
    if (!v.ok())
        return v.error();
    return std::optional<int>(v.value().toInt() + 1);
}

Result<QList<std::pair<QString, int>>> CategorySummaryStore::currencies(const QStringList& categories)
{
    const Result<db::Rows> rows = m_db.rows(u"SELECT cMoney, iPsn_len FROM WA_account WHERE cWjGradeNum IN ("_s
                                                + marks(categories.size()) + u") GROUP BY cMoney, iPsn_len"_s,
                                            values(categories));
    if (!rows.ok())
        return rows.error();
    QList<std::pair<QString, int>> out;
    for (const QList<QVariant>& r : rows.value())
        out.append({r[0].toString(), r[1].toInt()});
    return out;
}

Result<QList<SummaryItem>> CategorySummaryStore::items()
{
    const Result<db::Rows> rows = m_db.rows(u"SELECT iWjItem_id, cSetWjItemName, iSetWjItemStyle, iDecimal, "
                                            "iSetWjItemProp FROM WA_WjtblSet ORDER BY iWjItem_id"_s);
    if (!rows.ok())
        return rows.error();
    QList<SummaryItem> out;
    for (const QList<QVariant>& r : rows.value())
        out.append({r[0].toInt(), r[1].toString(), r[2].toInt() == 0, r[3].toInt(), r[4].toInt()});
    return out;
}

Result<bool> CategorySummaryStore::hasData(const SummarySelection& s, const QList<SummaryItem>& items)
{
    const QSet<QString> present = payrollColumns(m_db);
    QStringList sums;
    for (const SummaryItem& i : items)
        if (i.number && present.contains(db::ident::itemColumn(i.id).toLower()))
            sums << u"SUM(WA_WjData."_s + db::ident::itemColumn(i.id) + u')';
    if (sums.isEmpty())
        return false;
    if (m_db.isSqlite()) {
        // The read the sums and the groups are taken from as well: the month
        // is read once instead of three times.
        const Result<MonthRead*> read = keptRead(s, items, true);
        if (!read.ok())
            return read.error();
        return read.value()->hasData;
    }
    QVariantList params;
    const QString where = activeRows(u"WA_WjData"_s, s, params);
    // Without compiling, as the summary's other statements.
    const Result<db::Rows> rows = db::withTransaction(m_db, [&]() -> Result<db::Rows> {
        if (Status plain = withoutJit(); !plain.ok())
            return plain.error();
        return m_db.rows(u"SELECT "_s + sums.join(u", "_s) + u" FROM WA_WjData WHERE "_s + where, params);
    });
    if (!rows.ok())
        return rows.error();
    for (const QList<QVariant>& r : rows.value())
        for (const QVariant& v : r)
            if (!v.isNull() && v.toDouble() != 0)
                return true;
    return false;
}

Result<SummaryGroups> CategorySummaryStore::groupsInStatement(const SummarySelection& s)
{
    // The month's rows grouped once by number, name and department; the
    // numbers and the names are counted from those groups, not from further
    // passes over the rows. The bank groups read only the persons with a bank.
    QVariantList params;
    const QString persons = u"SELECT WA_WjData.cPsn_Num AS n, WA_WjData.cPsn_Name AS m FROM WA_WjData WHERE "_s
                            + activeRows(u"WA_WjData"_s, s, params)
                            + u" GROUP BY WA_WjData.cPsn_Num, WA_WjData.cPsn_Name, WA_WjData.cDept_Num"_s;
    const QString banked = u"SELECT WA_psn.i_id AS b, WA_psn.cAccount AS a FROM WA_WjData INNER JOIN WA_psn "
                           "ON WA_WjData.cPsn_Num = WA_psn.cPsn_Num AND WA_WjData.cWjGradeNum = WA_psn.cWjGradeNum "
                           "WHERE "_s
                           + activeRows(u"WA_WjData"_s, s, params)
                           + u" AND WA_psn.i_id <> 0 GROUP BY WA_WjData.cPsn_Num, WA_psn.i_id, WA_psn.cAccount"_s;
    const QString sql =
        u"WITH p AS MATERIALIZED ("_s + persons + u"), a AS MATERIALIZED ("_s + banked
        + u") SELECT (SELECT COUNT(*) FROM (SELECT n FROM p GROUP BY n) g), "
          "(SELECT COUNT(*) FROM (SELECT n, m FROM p GROUP BY n, m) g), (SELECT COUNT(*) FROM p), "
          "(SELECT COUNT(*) FROM (SELECT b, a FROM a GROUP BY b, a) g), (SELECT COUNT(*) FROM a)"_s;
    const Result<db::Rows> r = db::withTransaction(m_db, [&]() -> Result<db::Rows> {
        if (Status plain = withoutJit(); !plain.ok())
            return plain.error();
        return m_db.rows(sql, params);
    });
    if (!r.ok())
        return r.error();
    if (r->size() != 1 || r->first().size() != 5)
        return Error::database(u"no group counts"_s);
    const QList<QVariant>& c = r->first();
    return SummaryGroups{c[0].toLongLong(), c[1].toLongLong(), c[2].toLongLong(), c[3].toLongLong(),
                         c[4].toLongLong()};
}

Result<SummaryGroups> CategorySummaryStore::groups(const SummarySelection& s)
{
    // As the sums: SQLite sorts the month for each GROUP BY, PostgreSQL counts
    // faster than the rows could travel to the program.
    if (!m_db.isSqlite())
        return groupsInStatement(s);
    if (m_read && m_read->withGroups && sameSelection(m_read->selection, s))
        return m_read->groups;
    const Result<std::unique_ptr<MonthRead>> read = readMonth(s, {}, true);
    if (!read.ok())
        return read.error();
    return read.value()->groups;
}

Status CategorySummaryStore::storeTick(const QString& category, bool ticked)
{
    return m_db.execute(u"UPDATE WA_account SET bHZGrade = ? WHERE cWjGradeNum = ?"_s, {ticked ? 1 : 0, category});
}

Status CategorySummaryStore::replaceFormulas(const QString& additions, const QString& deductions, bool write)
{
    if (const db::ExecResult r = m_db.execute(u"DELETE FROM WA_Formula WHERE cWjGradeNum = ?"_s, {kSummary}); !r)
        return r;
    if (!write)
        return {};
    const QString insert =
        u"INSERT INTO WA_Formula (cWjGradeNum, iWjItem_id, cWjItemFormula, iFormulaNum) VALUES (?, ?, ?, ?)"_s;
    if (!additions.isEmpty())
        if (const db::ExecResult r = m_db.execute(insert, {kSummary, kGrossPay, additions, 0}); !r)
            return r;
    if (!deductions.isEmpty())
        if (const db::ExecResult r = m_db.execute(insert, {kSummary, kDeductions, deductions, 1}); !r)
            return r;
    return m_db.execute(insert, {kSummary, kNetPay, u"应发合计-扣款合计"_s, 2});
}

Status CategorySummaryStore::writeAccount(const SummaryAccount& a)
{
    if (const db::ExecResult r = m_db.execute(u"DELETE FROM WA_account WHERE cWjGradeNum = ?"_s, {kSummary}); !r)
        return r;
    return m_db.execute(u"INSERT INTO WA_account (cWjGradeNum, cWjGradeName, cMoney, bBank, bMinus_tax, dStart_time, "
                        "bInteger, iInteger_DW, iPsn_len, iLastMonth, iLastYear, bHZGrade) "
                        "VALUES (?, ?, ?, 1, 1, ?, 0, 0, ?, ?, ?, 0)"_s,
                        {kSummary, u"汇总工资类别"_s, a.currency, a.start, a.personLength, a.lastMonth, a.lastYear});
}

Status CategorySummaryStore::deleteOld(int month)
{
    // Tables of subsystems an account may lack hold no rows of '998' either.
    static const QStringList whole = {u"WA_FT_KM"_s, u"WA_FT_Sum"_s, u"WA_SDS_SL"_s, u"WA_SelectMoney"_s,
                                      u"WA_Dept"_s,  u"WA_WjItem"_s};
    // The months' marks start clear, their generations go on: a row deleted
    // and seeded again would count from 0 to a generation a view of the old
    // '998' was read at.
    if (m_db.tableExists(u"WA_State"_s))
        if (const db::ExecResult r = m_db.execute(u"UPDATE WA_State SET bCalBZ = 0, bSumBZ = 0, cCalRecord = NULL,"
                                                  " iGeneration = COALESCE(iGeneration, 0) + 1"
                                                  " WHERE cWjGradeNum = ?"_s,
                                                  {kSummary});
            !r)
            return r.failure().withMessage(u"WA_State"_s);
    static const QStringList ofMonth = {u"WA_WjData"_s, u"WA_WjHZB"_s};
    for (const QString& table : whole)
        if (m_db.tableExists(table))
            if (const db::ExecResult r =
                    m_db.execute(u"DELETE FROM "_s + table + u" WHERE cWjGradeNum = ?"_s, {kSummary});
                !r)
                return r.failure().withMessage(table);
    for (const QString& table : ofMonth)
        if (const db::ExecResult r =
                m_db.execute(u"DELETE FROM "_s + table + u" WHERE cWjGradeNum = ? AND iMonth = ?"_s, {kSummary, month});
            !r)
            return r.failure().withMessage(table);
    return m_db.execute(u"DELETE FROM WA_psn WHERE cWjGradeNum = ?"_s, {kSummary});
}

Status CategorySummaryStore::copyDepartments()
{
    if (!m_db.tableExists(u"Department"_s))
        return {};
    return m_db.execute(u"INSERT INTO WA_Dept (cWjGradeNum, cDept_Num) SELECT ?, cDepCode FROM Department"_s,
                        {kSummary});
}

Status CategorySummaryStore::writeItems()
{
    return m_db.execute(u"INSERT INTO WA_WjItem (cWjGradeNum, iWjItem_id, iOrder) "
                        "SELECT ?, iWjItem_id, ROW_NUMBER() OVER (ORDER BY iWjItem_id) FROM WA_WjtblSet "
                        "WHERE cSetWjItemName <> ? AND cSetWjItemName <> ?"_s,
                        {kSummary, kSmallChangeCarried, kSmallChangeOfMonth});
}

Status CategorySummaryStore::copyPersons(const SummarySelection& s)
{
    QStringList targets, sources;
    for (const db::ColumnInfo& c : m_db.columns(u"WA_psn"_s)) {
        if (c.identity)
            continue;
        if (!db::ident::isPlainIdentifier(c.name))
            return Error::invalid(u"WA_psn column "_s + c.name);
        targets << c.name;
        sources << (c.name.compare(u"cWjGradeNum"_s, Qt::CaseInsensitive) == 0 ? u"?"_s : u"x."_s + c.name);
    }
    if (targets.isEmpty())
        return m_db.lastFailure().withMessage(u"WA_psn"_s);
    QVariantList params{kSummary};
    params += values(s.categories);
    const QString first = u"ROW_NUMBER() OVER (PARTITION BY p.cPsn_Num, p.cPsn_Name ORDER BY p.cWjGradeNum) AS wj_first "
                          "FROM WA_psn p WHERE p.cWjGradeNum IN ("_s
                          + marks(s.categories.size()) + u')';
    const QString insert = u"INSERT INTO WA_psn ("_s + targets.join(u", "_s) + u") SELECT "_s + sources.join(u", "_s);
    if (m_db.isSqlite())
        // The persons' rows are wide (a hundred extra fields): SQLite sorts only
        // their keys and row ids, then reads the chosen rows.
        return m_db.execute(insert + u" FROM WA_psn x WHERE x.rowid IN (SELECT wj_row FROM (SELECT p.rowid AS wj_row, "_s
                                + first + u") WHERE wj_first = 1)"_s,
                            params);
    return m_db.execute(insert + u" FROM (SELECT p.*, "_s + first + u") x WHERE x.wj_first = 1"_s, params);
}

QVariantList CategorySummaryStore::changeStamp()
{
    // A commit of another connection moves data_version, a row written here
    // total_changes, a change of a table's columns schema_version.
    const Result<db::Rows> r =
        m_db.rows(u"SELECT total_changes(), (SELECT data_version FROM pragma_data_version), "
                  "(SELECT schema_version FROM pragma_schema_version)"_s);
    if (!r.ok() || r->size() != 1)
        return {};
    return r->first();
}

void CategorySummaryStore::keepReadIfUnchanged()
{
    if (m_read && (m_read->stamp.isEmpty() || changeStamp() != m_read->stamp))
        m_read.reset();
}

Result<CategorySummaryStore::MonthRead*> CategorySummaryStore::keptRead(const SummarySelection& s,
                                                                        const QList<SummaryItem>& items,
                                                                        bool withGroups)
{
    if (!m_read || !sameSelection(m_read->selection, s) || !sameItems(m_read->items, items)
        || (withGroups && !m_read->withGroups)) {
        m_read.reset();
        Result<std::unique_ptr<MonthRead>> read = readMonth(s, items, withGroups);
        if (!read.ok())
            return read.error();
        m_read = std::move(read).value();
    }
    return m_read.get();
}

Result<std::unique_ptr<CategorySummaryStore::MonthRead>>
CategorySummaryStore::readMonth(const SummarySelection& s, const QList<SummaryItem>& items, bool withGroups)
{
    auto read = std::make_unique<MonthRead>();
    read->selection = s;
    read->items = items;
    read->withGroups = withGroups;
    // Before the read: a commit between the two only makes the read look stale.
    read->stamp = changeStamp();
    const QSet<QString> present = payrollColumns(m_db);
    if (present.isEmpty())
        return m_db.lastFailure().withMessage(u"WA_WjData"_s);
    for (const SummaryItem& i : items)
        if (present.contains(db::ident::itemColumn(i.id).toLower()))
            (i.number ? read->numbers : read->texts) << i;
    const QList<SummaryItem>& numbers = read->numbers;
    qsizetype taxAt = -1;
    for (qsizetype k = 0; k < numbers.size(); ++k)
        if (numbers[k].id == kTax)
            taxAt = k;
    const bool withheld = !s.taxed.isEmpty() && taxAt >= 0;
    std::vector<std::string> taxed;
    for (const QString& c : s.taxed)
        taxed.push_back(c.toStdString());

    // The banks of the groups: a person row whose i_id is set and not 0, by
    // the row's number and category, as the rows meet their persons.
    std::unordered_multimap<std::string, std::string> banks;
    if (withGroups) {
        db::RowReader rows(m_db,
                           u"SELECT cPsn_Num, cWjGradeNum, i_id, cAccount FROM WA_psn WHERE cWjGradeNum IN ("_s
                               + marks(s.categories.size()) + u") AND i_id <> 0"_s,
                           values(s.categories));
        if (!rows.isValid())
            return rows.failure().withMessage(u"WA_psn"_s);
        std::string person, bank;
        while (rows.next()) {
            if (rows.isNull(0) || rows.isNull(2) || rows.value(2).toLongLong() == 0)
                continue;
            person.clear();
            rows.appendUtf8(0, person);
            person += '\0';
            rows.appendUtf8(1, person);
            bank.clear();
            appendKey(rows, 2, bank);
            appendKey(rows, 3, bank);
            banks.emplace(person, bank);
        }
        if (!rows.error().isEmpty())
            return rows.failure().withMessage(u"WA_psn"_s);
    }

    const QList<FixedColumn>& fixed = fixedColumns();
    QStringList columns{u"cWjGradeNum"_s};
    for (const FixedColumn& f : fixed)
        columns << f.name;
    for (const SummaryItem& i : read->texts)
        columns << db::ident::itemColumn(i.id);
    for (const SummaryItem& i : numbers)
        columns << db::ident::itemColumn(i.id);
    const int firstNumber = 1 + int(fixed.size() + read->texts.size());
    constexpr int number = 1, name = 2, department = 3;

    // One read of the month's active rows, summed per number and name in
    // exact units: no sort of the wide rows, which cost more than the sums.
    std::vector<SummedPerson>& persons = read->persons;
    std::unordered_map<std::string, size_t> byKey;
    std::vector<Total> totals(size_t(numbers.size()), 0);
    std::unordered_set<std::string> accounts, accountPersons;
    {
        QVariantList params;
        const QString where = activeRows(u"WA_WjData"_s, s, params);
        db::RowReader rows(m_db, u"SELECT "_s + columns.join(u", "_s) + u" FROM WA_WjData WHERE "_s + where, params);
        if (!rows.isValid())
            return rows.failure().withMessage(u"WA_WjData"_s);
        std::string key, category, deptKey, person;
        while (rows.next()) {
            key.clear();
            appendKey(rows, number, key);
            const size_t numberEnd = key.size();
            appendKey(rows, name, key);
            category.clear();
            rows.appendUtf8(0, category);
            const auto [at, isNew] = byKey.try_emplace(key, persons.size());
            if (isNew)
                persons.push_back({{}, {}, std::vector<Sum>(size_t(numbers.size())), {}, numberEnd, {}, {}});
            SummedPerson& p = persons[at->second];
            if (isNew || category < p.category) {
                p.category = category;
                p.first.clear();
                for (int c = 1; c < firstNumber; ++c)
                    p.first << rows.value(c);
            }
            if (withGroups) {
                deptKey.clear();
                appendKey(rows, department, deptKey);
                if (isNew)
                    p.department = deptKey;
                else if (deptKey != p.department
                         && std::find(p.otherDepartments.begin(), p.otherDepartments.end(), deptKey)
                                == p.otherDepartments.end())
                    p.otherDepartments.push_back(deptKey);
                if (!banks.empty() && !rows.isNull(number)) {
                    person.clear();
                    rows.appendUtf8(number, person);
                    person += '\0';
                    person += category;
                    for (auto [b, end] = banks.equal_range(person); b != end; ++b) {
                        accounts.insert(b->second);
                        accountPersons.insert(key.substr(0, numberEnd) + b->second);
                    }
                }
            }
            const bool taxedRow =
                withheld && std::find(taxed.begin(), taxed.end(), category) != taxed.end();
            for (qsizetype k = 0; k < numbers.size(); ++k) {
                const db::RowReader::Amount a = rows.amount(firstNumber + int(k), places(numbers[k]));
                if (a.state == db::RowReader::Amount::State::Unreadable)
                    return Error::database(u"not a number"_s, u"WA_WjData."_s + db::ident::itemColumn(numbers[k].id));
                if (a.state == db::RowReader::Amount::State::Value) {
                    p.sums[size_t(k)].add(a.units);
                    totals[size_t(k)] += a.units;
                    if (taxedRow && k == taxAt)
                        p.tax.add(a.units);
                }
            }
        }
        if (!rows.error().isEmpty())
            return rows.failure().withMessage(u"WA_WjData"_s);
    }

    // In the order of the keys, so the rows go in as '998' lists them.
    std::vector<std::pair<const std::string*, size_t>> sorted;
    sorted.reserve(byKey.size());
    for (const auto& [key, at] : byKey)
        sorted.emplace_back(&key, at);
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    read->order.reserve(sorted.size());
    qint64 distinctNumbers = 0;
    const std::string* previous = nullptr;
    size_t previousEnd = 0;
    for (const auto& [key, at] : sorted) {
        read->order.push_back(at);
        // The keys of one number stand together: they share its part.
        const size_t end = persons[at].numberEnd;
        if (!previous || end != previousEnd || key->compare(0, end, *previous, 0, end) != 0)
            ++distinctNumbers;
        previous = key;
        previousEnd = end;
    }
    read->hasData = std::any_of(totals.begin(), totals.end(), [](Total t) { return t != 0; });
    if (withGroups) {
        qint64 departments = 0;
        for (const SummedPerson& p : persons)
            departments += 1 + qint64(p.otherDepartments.size());
        read->groups = {distinctNumbers, qint64(persons.size()), departments, qint64(accounts.size()),
                        qint64(accountPersons.size())};
    }
    return read;
}

Result<qint64> CategorySummaryStore::sumInProgram(const SummarySelection& s, const QList<SummaryItem>& items)
{
    m_extremes.clear();
    const Result<MonthRead*> kept = keptRead(s, items, false);
    if (!kept.ok())
        return kept.error();
    const MonthRead& read = *kept.value();
    const QList<SummaryItem>& numbers = read.numbers;
    qsizetype taxAt = -1, netAt = -1, deductionsAt = -1, smallChangeAt = -1;
    for (qsizetype k = 0; k < numbers.size(); ++k) {
        const int id = numbers[k].id;
        if (id == kTax)
            taxAt = k;
        else if (id == kNetPay)
            netAt = k;
        else if (id == kDeductions)
            deductionsAt = k;
        else if (id == kSmallChange)
            smallChangeAt = k;
    }
    const bool withheld = !s.taxed.isEmpty() && taxAt >= 0;

    const QList<FixedColumn>& fixed = fixedColumns();
    QList<db::BulkColumn> columns{{u"cWjGradeNum"_s, db::BulkColumn::Kind::Text, QVariant(kSummary)}};
    for (const FixedColumn& f : fixed)
        columns.append({f.name, f.integer ? db::BulkColumn::Kind::Number : db::BulkColumn::Kind::Text});
    for (const SummaryItem& i : read.texts)
        columns.append({db::ident::itemColumn(i.id), db::BulkColumn::Kind::Text});
    for (const SummaryItem& i : numbers)
        columns.append({db::ident::itemColumn(i.id), db::BulkColumn::Kind::Number});

    // Each number item's largest and smallest amount written, for the overflow check.
    std::vector<Sum> largest(size_t(numbers.size())), smallest(size_t(numbers.size()));

    // Every amount is written rounded to its item's decimals: the rounding triggers would change nothing.
    db::RoundedWrites rounded(m_db, u"WA_WjData"_s);
    db::BulkInsert insert(m_db, u"WA_WjData"_s, columns);
    if (!insert.isValid())
        return insert.failure().withMessage(u"WA_WjData"_s);
    const int taxPlaces = taxAt >= 0 ? places(numbers[taxAt]) : 0;
    for (const size_t at : read.order) {
        const SummedPerson& p = read.persons[at];
        int c = 1; // after the category, the same for every row
        for (const QVariant& v : p.first) {
            const bool integer = c <= fixed.size() && fixed[c - 1].integer;
            if (v.isNull() || !v.isValid())
                insert.setNull(c);
            else if (integer)
                insert.setInt(c, v.toLongLong());
            else
                insert.setText(c, v.toString());
            ++c;
        }
        // T: the tax the taxed categories withheld; '998' withholds it anew.
        const qint64 tax = withheld && p.tax.any ? p.tax.units : 0;
        for (qsizetype k = 0; k < numbers.size(); ++k, ++c) {
            const Sum& sum = p.sums[size_t(k)];
            const int to = places(numbers[k]);
            if (k == taxAt || !sum.any) {
                insert.setNull(c);
                continue;
            }
            qint64 units = sum.units;
            if (k == netAt || (k == deductionsAt && withheld)) {
                // Added at the finest of the decimals involved, then rounded to the item's.
                const int smallPlaces = smallChangeAt >= 0 ? places(numbers[smallChangeAt]) : 0;
                int fine = std::max(to, withheld ? taxPlaces : 0);
                if (k == netAt && smallChangeAt >= 0)
                    fine = std::max(fine, smallPlaces);
                units = rescaled(units, to, fine);
                if (withheld)
                    units = k == netAt ? added(units, rescaled(tax, taxPlaces, fine))
                                       : added(units, -rescaled(tax, taxPlaces, fine));
                if (k == netAt && smallChangeAt >= 0 && p.sums[size_t(smallChangeAt)].any)
                    units = added(units, rescaled(p.sums[size_t(smallChangeAt)].units, smallPlaces, fine));
                units = rescaled(units, fine, to);
            }
            insert.setAmount(c, units, to);
            Sum& high = largest[size_t(k)];
            Sum& low = smallest[size_t(k)];
            if (!high.any || units > high.units)
                high = {units, true};
            if (!low.any || units < low.units)
                low = {units, true};
        }
        if (const db::ExecResult r = insert.addRow(); !r)
            return r.failure();
    }
    if (const db::ExecResult r = insert.finish(); !r)
        return r.failure();
    const qint64 written = qint64(read.order.size());

    // An item of other decimals than it is written with, or past the exact
    // range, is left to the check's own read.
    for (qsizetype k = 0; k < numbers.size(); ++k) {
        const SummaryItem& i = numbers[k];
        const Sum& high = largest[size_t(k)];
        const Sum& low = smallest[size_t(k)];
        if (places(i) != i.decimals || high.units >= kExactUnits || low.units <= -kExactUnits)
            continue;
        m_extremes.insert(i.id, high.any ? std::pair{money::Decimal::fromUnscaled(high.units, i.decimals),
                                                      money::Decimal::fromUnscaled(low.units, i.decimals)}
                                         : std::pair{money::Decimal(), money::Decimal()});
    }
    m_read.reset();
    return written;
}

Result<qint64> CategorySummaryStore::sumInStatement(const SummarySelection& s, const QList<SummaryItem>& items)
{
    static const QStringList fixed = {u"cPsn_Num"_s, u"cPsn_Name"_s, u"cDept_Num"_s, u"iPsnGrd_id"_s,
                                      u"iYear"_s,    u"iMonth"_s,    u"iAccMonth"_s, u"bDCBZ"_s,
                                      u"bTFBZ"_s,    u"cPreDeptNum"_s};
    const QSet<QString> present = payrollColumns(m_db);
    if (present.isEmpty())
        return m_db.lastFailure().withMessage(u"WA_WjData"_s);

    // The rows sorted once by number, name and category: ROW_NUMBER marks each
    // person's first row, whose values MAX ... FILTER keeps, and the sums are a
    // GROUP BY over the same order. Window sums over each person cost about
    // twice as much: every row carried all the sums before most were dropped.
    const QString first = u" FILTER (WHERE x.wj_first = 1)"_s;
    QStringList targets{u"cWjGradeNum"_s}, sources{u"?"_s}, grouped, read{u"d.cWjGradeNum"_s};
    QVariantList params{kSummary};
    for (const QString& c : fixed) {
        targets << c;
        sources << u"y."_s + c;
        read << u"d."_s + c;
        const bool key = c == u"cPsn_Num"_s || c == u"cPsn_Name"_s;
        grouped << (key ? QString(u"x."_s + c) : QString(u"MAX(x."_s + c + u')' + first + u" AS "_s + c));
    }
    QSet<int> summed;
    for (const SummaryItem& i : items) {
        const QString column = db::ident::itemColumn(i.id);
        if (!present.contains(column.toLower()))
            continue;
        read << u"d."_s + column;
        if (i.number) {
            grouped << u"SUM(x."_s + column + u") AS s_"_s + QString::number(i.id);
            summed.insert(i.id);
        } else {
            grouped << u"MAX(x."_s + column + u')' + first + u" AS t_"_s + QString::number(i.id);
        }
    }
    const bool withheld = !s.taxed.isEmpty() && summed.contains(kTax);
    if (withheld) {
        grouped << u"SUM(CASE WHEN x.cWjGradeNum IN ("_s + marks(s.taxed.size()) + u") THEN x."_s
                       + db::ident::itemColumn(kTax) + u" END) AS wj_tax"_s;
        params += values(s.taxed);
    }
    // T: the tax the taxed categories withheld; '998' withholds it anew.
    const QString tax = withheld ? u"COALESCE(y.wj_tax, 0)"_s : QString();
    for (const SummaryItem& i : items) {
        const QString column = db::ident::itemColumn(i.id);
        if (!present.contains(column.toLower()))
            continue;
        const QString id = QString::number(i.id);
        QString value = i.number ? u"y.s_"_s + id : u"y.t_"_s + id;
        if (i.id == kTax) {
            value = u"NULL"_s;
        } else if (i.number && i.id == kNetPay) {
            if (!tax.isEmpty())
                value += u" + "_s + tax;
            if (summed.contains(kSmallChange))
                value += u" + COALESCE(y.s_"_s + QString::number(kSmallChange) + u", 0)"_s;
        } else if (i.number && i.id == kDeductions && !tax.isEmpty()) {
            value += u" - "_s + tax;
        }
        // The item's decimals, which its column's may not be.
        if (i.number && i.id != kTax)
            value = u"ROUND("_s + value + u", "_s + QString::number(std::clamp(i.decimals, 0, 10)) + u')';
        targets << column;
        sources << value;
    }
    read << u"ROW_NUMBER() OVER (PARTITION BY d.cPsn_Num, d.cPsn_Name ORDER BY d.cWjGradeNum) AS wj_first"_s;
    const QString where = activeRows(u"d"_s, s, params);
    const db::ExecResult r =
        m_db.execute(u"INSERT INTO WA_WjData ("_s + targets.join(u", "_s) + u") SELECT "_s + sources.join(u", "_s)
                         + u" FROM (SELECT "_s + grouped.join(u", "_s) + u" FROM (SELECT "_s + read.join(u", "_s)
                         + u" FROM WA_WjData d WHERE "_s + where + u") x GROUP BY x.cPsn_Num, x.cPsn_Name) y"_s,
                     params);
    if (!r)
        return r.failure();
    return r.rowsAffected;
}

Result<qint64> CategorySummaryStore::sumRows(const SummarySelection& s, const QList<SummaryItem>& items)
{
    // SQLite sorts the wide rows for the window functions, which costs several
    // times the sums themselves; PostgreSQL sums in the server faster than the
    // rows could travel to the program and back.
    return m_db.isSqlite() ? sumInProgram(s, items) : sumInStatement(s, items);
}

Status CategorySummaryStore::withoutJit()
{
    // PostgreSQL compiles a statement whose estimate passes jit_above_cost; for
    // the summary's wide rows the compiling took about a second a statement,
    // at 10,000 persons as at 100,000, longer than most of the statements ran.
    // The setting ends with the transaction.
    if (m_db.isSqlite())
        return {};
    return m_db.execute(u"SET LOCAL jit = off"_s);
}

} // namespace wj::closing
