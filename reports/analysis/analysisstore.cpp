#include "reports/analysis/analysisstore.h"

#include "platform/db/condition.h"
#include "platform/db/identifiers.h"
#include "platform/db/statement.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"

#include <QHash>

#include <algorithm>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

namespace {

// column begins with code; column is one of the fixed names of the callers.
// An empty code is the whole unit: a bound empty text may reach the server as Null.
Result<db::BoundSql> codePrefix(const QString& column, const QString& code)
{
    if (code.isEmpty())
        return db::BoundSql{u"1 = 1"_s, {}};
    return db::resolveCondition(db::Condition::startsWith(u"dept"_s, code), [&column](const QString&) {
        return std::optional<db::ConditionColumn>{{column, db::ConditionColumn::Type::Text}};
    });
}

// While it lives, SQLite's page cache of the connection is the library's
// small default. A pass over a whole year reads every page once: in the
// connection's large cache each page it reads is a fresh allocation until
// the cache is full, and then a page recycled from far out of the processor's
// caches, for no page that is read again.
class PassCache
{
public:
    explicit PassCache(db::SuiteDatabase& db)
        : m_db(db)
    {
        if (!db.isSqlite())
            return;
        m_size = db.scalar(u"PRAGMA cache_size"_s).valueOr();
        if (m_size.isValid())
            db.execute(u"PRAGMA cache_size = -2000"_s);
    }
    ~PassCache()
    {
        if (m_size.isValid())
            m_db.execute(u"PRAGMA cache_size = "_s + QString::number(m_size.toLongLong()));
    }
    PassCache(const PassCache&) = delete;
    PassCache& operator=(const PassCache&) = delete;

private:
    db::SuiteDatabase& m_db;
    QVariant m_size;
};

// Persons mostly come from the file and the rows in number order already: a
// pass that finds them so spares the sort.
template <class Range, class Less>
void sortUnlessSorted(Range& range, Less less)
{
    if (!std::is_sorted(range.begin(), range.end(), less))
        std::sort(range.begin(), range.end(), less);
}

// The lines of a read, each found by its key and numbered in order of
// appearance. The rows of a month mostly come in the order of the month
// before, so the line at the same place a month earlier is tried before the table.
class LineIndex
{
public:
    // The key's line, and whether it is new.
    std::pair<size_t, bool> find(int month, const std::string& key)
    {
        if (month != m_month) {
            m_before.swap(m_current);
            m_current.clear();
            m_month = month;
        }
        const size_t place = m_current.size();
        if (place < m_before.size() && *m_keys[m_before[place]] == key) {
            m_current.push_back(m_before[place]);
            return {m_before[place], false};
        }
        const auto [at, added] = m_lines.try_emplace(key, m_keys.size());
        if (added)
            m_keys.push_back(&at->first);
        m_current.push_back(at->second);
        return {at->second, added};
    }

    // Room for about n lines a month.
    void reserve(size_t n)
    {
        m_lines.reserve(n);
        m_keys.reserve(n);
        m_before.reserve(n);
        m_current.reserve(n);
    }

private:
    std::unordered_map<std::string, size_t> m_lines;
    std::vector<const std::string*> m_keys;
    std::vector<size_t> m_before;
    std::vector<size_t> m_current;
    int m_month = 0;
};

} // namespace

Result<QList<SummaryMonth>> AnalysisStore::departmentMonths(const QString& category, int lastMonth,
                                                            const QString& deptCode, const QList<int>& itemIds,
                                                            const shell::AuthList& depts)
{
    // The department's figures are those of every department of Department
    // whose code begins with its code; the whole unit's are every row, a
    // department Department no longer lists included.
    QString departments;
    QVariantList params{category, lastMonth};
    if (!deptCode.isEmpty()) {
        const Result<db::BoundSql> prefix = codePrefix(u"Department.cDepCode"_s, deptCode);
        if (!prefix.ok())
            return prefix.error();
        departments = u" AND WA_WjHZB.cDept_Num IN (SELECT Department.cDepCode FROM Department WHERE "_s
                      + prefix->sql + u')';
        params += prefix->values;
    }
    QString select = u"SELECT iMonth, SUM(iPsnAmt)"_s;
    for (const int id : itemIds) {
        const QString column = db::ident::itemGroupColumn(id);
        if (column.isEmpty())
            return Error::invalid(u"no such item"_s, QString::number(id));
        select += u", SUM("_s + column + u')';
    }
    const shell::BoundCondition rights = depts.condition(shell::AuthColumn::SummaryDept);
    params += rights.values;
    const Result<db::Rows> rows = m_db.rows(
        select
            + u" FROM WA_WjHZB WHERE WA_WjHZB.cWjGradeNum = ? AND WA_WjHZB.iMonth >= 1 AND WA_WjHZB.iMonth <= ?"_s
            + departments + rights.andClause() + u" GROUP BY iMonth ORDER BY iMonth"_s,
        params);
    if (!rows.ok())
        return rows.error();
    QList<SummaryMonth> months;
    months.reserve(rows->size());
    for (const QList<QVariant>& r : *rows) {
        SummaryMonth m;
        m.month = r[0].toInt();
        m.persons = r[1].toLongLong();
        for (qsizetype i = 0; i < itemIds.size(); ++i)
            m.sums << Decimal::fromVariant(r[i + 2]).value_or(Decimal());
        months << std::move(m);
    }
    return months;
}

Result<QList<PersonMonths>> AnalysisStore::personMonths(const QString& category, int itemId,
                                                        const shell::AuthList& depts)
{
    const QString column = db::ident::itemColumn(itemId);
    if (column.isEmpty())
        return Error::invalid(u"no such item"_s, QString::number(itemId));
    // The rows as they are stored, one per person and month, pivoted here: a
    // grouped pivot on the server sorts every row of the year first. The
    // departments are matched here too, once per line rather than per row.
    const Result<db::Rows> known = m_db.rows(u"SELECT cDepCode FROM Department"_s);
    if (!known.ok())
        return known.error();
    QSet<QString> departments;
    for (const QList<QVariant>& r : *known)
        departments.insert(r[0].toString());
    const shell::BoundCondition rights = depts.condition(shell::AuthColumn::WjDataDept);
    QVariantList params{category};
    params += rights.values;
    const QString sql = u"SELECT WA_WjData.cDept_Num, WA_WjData.cPsn_Num, WA_WjData.cPsn_Name, WA_WjData.iMonth, "
                        "WA_WjData."_s
                        + column + u" FROM WA_WjData WHERE WA_WjData.cWjGradeNum = ?"_s + rights.andClause();
    db::RowReader reader(m_db, sql, params);
    if (!reader.isValid())
        return reader.failure();
    // A person's rows in one department under one name add up to one line,
    // found by the row's texts as stored, so that a row makes no string.
    std::deque<PersonMonths> lines; // never moved while they grow
    std::vector<bool> counted;
    LineIndex lineOf;
    std::string key;
    while (reader.next()) {
        if (reader.isNull(0))
            continue;
        const int month = reader.value(3).toInt();
        if (month < 1 || month > 12)
            continue;
        // A Null number is the empty one; a Null name is a line of its own.
        key.clear();
        reader.appendUtf8(0, key);
        key += '\0';
        reader.appendUtf8(1, key);
        key += '\0';
        if (!reader.isNull(2)) {
            key += '\1';
            reader.appendUtf8(2, key);
        }
        const auto [at, added] = lineOf.find(month, key);
        if (added) {
            PersonMonths p;
            p.dept = reader.value(0).toString();
            p.psn = reader.value(1).toString();
            if (!reader.isNull(2))
                p.name = reader.value(2).toString();
            counted.push_back(departments.contains(p.dept));
            lines.push_back(std::move(p));
        }
        if (!counted[at])
            continue;
        PersonMonths& p = lines[at];
        // Each row's value as a cast to two places gives it; the rows of a month add up.
        const db::RowReader::Amount a = reader.amount(4, 2);
        if (a.state == db::RowReader::Amount::State::Value) {
            qint64& cents = p.cents[size_t(month - 1)];
            if (__builtin_add_overflow(cents, a.units, &cents))
                return Error::invalid(u"an amount out of range"_s, p.psn);
            p.present |= quint16(1u << (month - 1));
        } else if (a.state == db::RowReader::Amount::State::Unreadable) {
            return Error::invalid(u"an amount out of range"_s, p.psn);
        }
    }
    if (!reader.error().isEmpty())
        return reader.failure();
    // Ordered here, so that the order is the same on both backends whatever their
    // collations; the lines are large, so their positions are sorted.
    std::vector<qsizetype> order;
    order.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        if (counted[i])
            order.push_back(qsizetype(i));
    std::sort(order.begin(), order.end(), [&lines](qsizetype x, qsizetype y) {
        const PersonMonths& a = lines[size_t(x)];
        const PersonMonths& b = lines[size_t(y)];
        if (const int c = a.dept.compare(b.dept); c != 0)
            return c < 0;
        if (const int c = a.psn.compare(b.psn); c != 0)
            return c < 0;
        return a.name.value_or(QString()) < b.name.value_or(QString());
    });
    QList<PersonMonths> out;
    out.reserve(qsizetype(order.size()));
    for (const qsizetype i : order)
        out.append(std::move(lines[size_t(i)]));
    return out;
}

Result<QList<SummaryGroup>> AnalysisStore::summaryGroups(const QString& category, int first, int last,
                                                         const QList<int>& itemIds, const shell::AuthList& depts,
                                                         SummaryGrouping grouping)
{
    const bool byDept = grouping == SummaryGrouping::DeptMonth;
    const QString key = byDept ? u"WA_WjHZB.cDept_Num"_s : u"WA_WjHZB.iPsnGrd_id"_s;
    QString select = u"SELECT "_s + key + u", WA_WjHZB.iMonth, SUM(WA_WjHZB.iPsnAmt)"_s;
    for (const int id : itemIds) {
        const QString column = db::ident::itemGroupColumn(id);
        if (column.isEmpty())
            return Error::invalid(u"no such item"_s, QString::number(id));
        select += u", SUM(WA_WjHZB."_s + column + u')';
    }
    const shell::BoundCondition rights = depts.condition(shell::AuthColumn::SummaryDept);
    QVariantList params{category, first, last};
    params += rights.values;
    // A department's figures come only from rows whose department the suite knows.
    const QString known =
        byDept ? u" AND WA_WjHZB.cDept_Num IN (SELECT Department.cDepCode FROM Department)"_s
               : u" AND WA_WjHZB.iPsnGrd_id IS NOT NULL"_s;
    const Result<db::Rows> rows =
        m_db.rows(select
                      + u" FROM WA_WjHZB WHERE WA_WjHZB.cWjGradeNum = ? AND WA_WjHZB.iMonth >= ? "
                        "AND WA_WjHZB.iMonth <= ?"_s
                      + known + rights.andClause() + u" GROUP BY "_s + key + u", WA_WjHZB.iMonth"_s,
                  params);
    if (!rows.ok())
        return rows.error();
    QList<SummaryGroup> groups;
    groups.reserve(rows->size());
    for (const QList<QVariant>& r : *rows) {
        SummaryGroup g;
        if (byDept)
            g.dept = r[0].toString();
        else
            g.grade = r[0].toInt();
        g.month = r[1].toInt();
        g.persons = r[2].toLongLong();
        g.sums.reserve(itemIds.size());
        for (qsizetype i = 0; i < itemIds.size(); ++i)
            g.sums << Decimal::fromVariant(r[i + 3]).value_or(Decimal());
        groups << std::move(g);
    }
    // Ordered here, so that a department's sub-departments follow it on both backends.
    std::sort(groups.begin(), groups.end(), [](const SummaryGroup& a, const SummaryGroup& b) {
        if (a.dept != b.dept)
            return a.dept < b.dept;
        if (a.grade != b.grade)
            return a.grade < b.grade;
        return a.month < b.month;
    });
    return groups;
}

Result<QList<PersonItemSums>> AnalysisStore::personItemSums(const QString& category, int first, int last,
                                                            const QString& deptCode, const QList<int>& itemIds,
                                                            const shell::AuthList& depts)
{
    const Result<db::BoundSql> within = codePrefix(u"WA_WjData.cDept_Num"_s, deptCode);
    if (!within.ok())
        return within.error();
    // The file's persons first: their count sizes what the rows fill.
    struct Filed
    {
        QString psn;
        std::optional<QString> name;
        QString folded;
    };
    std::vector<Filed> file;
    {
        db::RowReader read(m_db, u"SELECT cPsn_Num, cPsn_Name FROM WA_psn WHERE cWjGradeNum = ?"_s, {category});
        if (!read.isValid())
            return read.failure();
        while (read.next()) {
            Filed f{read.value(0).toString(), std::nullopt, {}};
            if (!read.isNull(1))
                f.name = read.value(1).toString();
            f.folded = f.psn.toLower();
            file.push_back(std::move(f));
        }
        if (!read.error().isEmpty())
            return read.failure();
    }

    // SQLite groups by sorting every row of the range, which costs several
    // times a pass that adds the rows up here; PostgreSQL adds them up itself
    // and sends a line per number and name. A row's values count only when it
    // is not flagged and its department is in Department.
    const bool grouped = !m_db.isSqlite();
    QHash<QString, int> scales;
    for (const db::ColumnInfo& c : m_db.columns(u"WA_WjData"_s))
        scales.insert(c.name.toLower(), c.scale);
    const QString counts = u"CASE WHEN COALESCE(WA_WjData.bTFBZ, 0) <> 0 OR COALESCE(WA_WjData.bDCBZ, 0) <> 0 THEN 0 "
                           "WHEN WA_WjData.cDept_Num IN (SELECT Department.cDepCode FROM Department) THEN 1 "
                           "ELSE 0 END"_s;
    // Grouped: the sums of the rows that count. A row at a time: its month,
    // whether it is clear of the flags and its department, then its values;
    // the department is looked for in Department here, not once per row by
    // the server.
    const QString unflagged =
        u"CASE WHEN COALESCE(WA_WjData.bTFBZ, 0) <> 0 OR COALESCE(WA_WjData.bDCBZ, 0) <> 0 THEN 0 ELSE 1 END"_s;
    QString columns = grouped ? u", 0, 1, NULL"_s
                              : QString(u", WA_WjData.iMonth, "_s + unflagged + u", WA_WjData.cDept_Num"_s);
    QList<int> itemScales;
    for (const int id : itemIds) {
        const QString column = db::ident::itemColumn(id);
        if (column.isEmpty())
            return Error::invalid(u"no such item"_s, QString::number(id));
        columns += grouped ? QString(u", SUM(CASE WHEN "_s + counts + u" = 1 THEN WA_WjData."_s + column + u" ELSE 0 END)"_s)
                           : QString(u", WA_WjData."_s + column);
        itemScales << scales.value(column.toLower(), -1);
    }
    std::unordered_set<std::string> departments; // '\1' and the code
    if (!grouped) {
        db::RowReader read(m_db, u"SELECT cDepCode FROM Department WHERE cDepCode IS NOT NULL"_s);
        if (!read.isValid())
            return read.failure();
        while (read.next()) {
            std::string code(1, '\1');
            read.appendUtf8(0, code);
            departments.insert(std::move(code));
        }
        if (!read.error().isEmpty())
            return read.failure();
    }
    const shell::BoundCondition rights = depts.condition(shell::AuthColumn::WjDataDept);
    QVariantList params{category, first, last};
    params += within->values;
    params += rights.values;
    // On SQLite the month range is a pass over the table: through the month's
    // index every row of a year is a lookup of its own.
    const PassCache pass(m_db);
    const QString month = grouped ? u"WA_WjData.iMonth"_s : u"+WA_WjData.iMonth"_s;
    db::RowReader reader(m_db,
                         u"SELECT WA_WjData.cPsn_Num, WA_WjData.cPsn_Name"_s + columns
                             + u" FROM WA_WjData WHERE WA_WjData.cWjGradeNum = ? AND "_s + month + u" >= ? AND "_s
                             + month + u" <= ? AND "_s + within->sql + rights.andClause()
                             + (grouped ? u" GROUP BY WA_WjData.cPsn_Num, WA_WjData.cPsn_Name"_s : QString()),
                         params);
    if (!reader.isValid())
        return reader.failure();
    // Each number and name as stored (Null apart from empty); its sums are
    // the line's stretch of one array, so that a new line allocates no list.
    // A line's rows mostly keep one department: the last one it met is kept
    // with whether Department has it.
    struct Line
    {
        QString psn;
        std::optional<QString> name;
        std::string dept; // '\0' for Null, else '\1' and the code
        bool known = false;
    };
    // A line's sum of an item: whole units of the column's decimals added as
    // they come; what does not fit them, or 64 bits, added exactly beside.
    struct Sum
    {
        qint64 units = 0;
        Decimal rest;
    };
    const size_t k = size_t(itemIds.size());
    std::vector<Line> lines;
    std::vector<Sum> sums;
    LineIndex lineOf;
    lines.reserve(file.size());
    sums.reserve(file.size() * k);
    lineOf.reserve(file.size());
    std::string key;
    std::string dept;
    while (reader.next()) {
        key.clear();
        for (int c = 0; c < 2; ++c) {
            key += reader.isNull(c) ? '\0' : '\1';
            reader.appendUtf8(c, key);
            key += '\0';
        }
        // Month and flag as whole numbers straight from the row, without a QVariant each.
        const auto [at, added] = lineOf.find(int(reader.amount(2, 0).units), key);
        if (added) {
            Line line{reader.value(0).toString(), std::nullopt};
            if (!reader.isNull(1))
                line.name = reader.value(1).toString();
            lines.push_back(std::move(line));
            sums.resize(sums.size() + k);
        }
        if (reader.amount(3, 0).units == 0)
            continue;
        if (!grouped) {
            dept.assign(1, reader.isNull(4) ? '\0' : '\1');
            reader.appendUtf8(4, dept);
            Line& l = lines[at];
            if (l.dept != dept) {
                l.known = departments.contains(dept);
                l.dept = dept;
            }
            if (!l.known)
                continue;
        }
        Sum* line = sums.data() + at * k;
        for (size_t i = 0; i < k; ++i) {
            const int c = int(i) + 5;
            const int scale = itemScales[qsizetype(i)];
            const db::RowReader::Amount a =
                scale >= 0 ? reader.amount(c, scale) : db::RowReader::Amount{db::RowReader::Amount::State::Unreadable, 0};
            if (a.state == db::RowReader::Amount::State::Value) {
                if (qint64 units = 0; __builtin_add_overflow(line[i].units, a.units, &units))
                    line[i].rest += Decimal::fromUnscaled(a.units, scale);
                else
                    line[i].units = units;
            } else if (a.state == db::RowReader::Amount::State::Unreadable) {
                line[i].rest += Decimal::fromVariant(reader.value(c)).value_or(Decimal());
            }
        }
    }
    if (!reader.error().isEmpty())
        return reader.failure();

    // Numbers and names match as the old server compared them, without regard
    // to letter case: both sides folded once and met in one walk in folded
    // number order. A person of the file is listed when a line carries the
    // number, and takes the sums of the lines that also carry the name.
    struct FoldedLine
    {
        QString psn;
        std::optional<QString> name;
        size_t at;
    };
    std::vector<FoldedLine> folded;
    folded.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        folded.push_back({lines[i].psn.toLower(),
                          lines[i].name ? std::optional<QString>(lines[i].name->toLower()) : std::nullopt, i});
    sortUnlessSorted(folded, [](const FoldedLine& a, const FoldedLine& b) { return a.psn < b.psn; });
    std::vector<size_t> byFolded(file.size());
    for (size_t i = 0; i < file.size(); ++i)
        byFolded[i] = i;
    sortUnlessSorted(byFolded, [&file](size_t a, size_t b) { return file[a].folded < file[b].folded; });

    struct Listed
    {
        size_t filed;
        QList<Decimal> sums;
    };
    std::vector<Listed> listed;
    listed.reserve(std::min(file.size(), lines.size()));
    auto from = folded.cbegin();
    for (const size_t i : byFolded) {
        const Filed& f = file[i];
        while (from != folded.cend() && from->psn < f.folded)
            ++from;
        if (from == folded.cend() || from->psn != f.folded)
            continue;
        Listed person{i, QList<Decimal>(qsizetype(k))};
        if (f.name) {
            const QString name = f.name->toLower();
            for (auto l = from; l != folded.cend() && l->psn == f.folded; ++l) {
                if (!l->name || *l->name != name)
                    continue;
                const Sum* line = sums.data() + l->at * k;
                for (size_t j = 0; j < k; ++j) {
                    const int scale = itemScales[qsizetype(j)];
                    person.sums[qsizetype(j)] +=
                        (scale >= 0 ? Decimal::fromUnscaled(line[j].units, scale) : Decimal()) + line[j].rest;
                }
            }
        }
        listed.push_back(std::move(person));
    }
    // Number order the same on both backends, whatever their collations; the
    // file's order among equal numbers.
    sortUnlessSorted(listed, [&file](const Listed& a, const Listed& b) {
        if (const int c = file[a.filed].psn.compare(file[b.filed].psn); c != 0)
            return c < 0;
        return a.filed < b.filed;
    });
    QList<PersonItemSums> persons;
    persons.reserve(qsizetype(listed.size()));
    for (Listed& l : listed) {
        Filed& f = file[l.filed];
        persons.append({std::move(f.psn), f.name.value_or(QString()), std::move(l.sums)});
    }
    return persons;
}

Result<QSet<QString>> AnalysisStore::endDepartments()
{
    const Result<db::Rows> rows = m_db.rows(u"SELECT cDepCode FROM Department WHERE bDepEnd <> 0"_s);
    if (!rows.ok())
        return rows.error();
    QSet<QString> codes;
    for (const QList<QVariant>& r : *rows)
        codes.insert(r[0].toString());
    return codes;
}

Result<QList<std::pair<QString, int>>> AnalysisStore::columnWidths(const QString& category, int kind)
{
    const Result<db::Rows> rows = m_db.rows(u"SELECT cWjItemTitle, iColWidth FROM WA_WjFXBItemTitle "
                                            "WHERE cWjGradeNum = ? AND iWjBName_id = ? ORDER BY iKey"_s,
                                            {category, kind});
    if (!rows.ok())
        return rows.error();
    QList<std::pair<QString, int>> out;
    for (const QList<QVariant>& r : *rows)
        out.append({r[0].toString(), r[1].toInt()});
    return out;
}

Status AnalysisStore::saveColumnWidths(const QString& category, int kind,
                                       const QList<std::pair<QString, int>>& widths)
{
    return db::withTransaction(m_db, [&]() -> Status {
        if (const db::ExecResult r = m_db.execute(
                u"DELETE FROM WA_WjFXBItemTitle WHERE cWjGradeNum = ? AND iWjBName_id = ?"_s, {category, kind});
            !r)
            return r.failure();
        for (const auto& [caption, width] : widths) {
            const QString title = caption.trimmed();
            if (const db::ExecResult r =
                    m_db.execute(u"INSERT INTO WA_WjFXBItemTitle (cWjGradeNum, iWjBName_id, cWjItemTitle, "
                                 "cExpression, iWjItemWidth, iColWidth) VALUES (?, ?, ?, ?, NULL, ?)"_s,
                                 {category, kind, title, title, width});
                !r)
                return r.failure();
        }
        return {};
    });
}

} // namespace wj::reports
