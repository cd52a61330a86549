#include "payroll/calcstore.h"

#include "payroll/monthrows.h"
#include "platform/db/bulkinsert.h"
#include "platform/db/identifiers.h"
#include "platform/db/linearjoins.h"
#include "platform/db/statement.h"
#include "platform/db/suiterecordset.h"
#include "shell/calcstate.h"

#include <QSet>

#include <algorithm>
#include <atomic>
#include <optional>

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

namespace {

// A number of units of 10^-decimals as its exact text ("1234.50").
QString numberText(qint64 units, int decimals)
{
    return Decimal::fromUnscaled(units, decimals).toString(decimals);
}

constexpr qint64 kExactInDouble = qint64(1) << 53;

// As many persons as a run over a listed few reads by their numbers (readRows).
constexpr qsizetype kFewPersons = 500;

} // namespace

CalcStore::CalcStore(db::SuiteDatabase& db, QString category, int month)
    : m_db(db)
    , m_category(std::move(category))
    , m_month(month)
{
}

Result<CalcSwitches> CalcStore::switches() const
{
    const db::SuiteRecordset rs = m_db.openRecordset(
        u"SELECT bMinus_tax, bInteger, iInteger_DW, cMoney FROM WA_account WHERE cWjGradeNum = ?"_s, {m_category});
    if (!rs.isOpen())
        return rs.failure();
    if (rs.RecordCount() == 0)
        return Error::noRow(u"no category "_s + m_category);
    CalcSwitches s;
    s.withholdsTax = rs.valueAt(0, 0).toInt() != 0;
    s.carriesSmallChange = rs.valueAt(0, 1).toInt() != 0;
    s.smallChangeUnit = rs.valueAt(0, 2).toInt();
    s.currency = rs.valueAt(0, 3).toString();
    return s;
}

Result<QList<CalcItem>> CalcStore::items() const
{
    const db::SuiteRecordset rs = m_db.openRecordset(
        u"SELECT WA_WjtblSet.iWjItem_id, cSetWjItemName, iSetWjItemStyle, iSetWjItemLenth, iDecimal, "
        "iSetWjItemProp FROM WA_WjItem INNER JOIN WA_WjtblSet ON WA_WjItem.iWjItem_id = WA_WjtblSet.iWjItem_id "
        "WHERE WA_WjItem.cWjGradeNum = ? ORDER BY WA_WjItem.iOrder, WA_WjItem.iWjItem_id"_s,
        {m_category});
    if (!rs.isOpen())
        return rs.failure();
    QList<CalcItem> out;
    for (const QList<QVariant>& r : rs.rows()) {
        const bool number = r[2].toInt() == 0;
        out.append({r[0].toInt(), r[1].toString().trimmed(), number, r[3].toInt(), number ? r[4].toInt() : 0,
                    r[5].toInt()});
    }
    return out;
}

Result<QList<CalcFormula>> CalcStore::formulas() const
{
    const db::SuiteRecordset rs = m_db.openRecordset(
        u"SELECT iWjItem_id, cWjItemFormula FROM WA_Formula WHERE cWjGradeNum = ? ORDER BY iFormulaNum"_s,
        {m_category});
    if (!rs.isOpen())
        return rs.failure();
    QList<CalcFormula> out;
    for (const QList<QVariant>& r : rs.rows())
        out.append({r[0].toInt(), r[1].toString()});
    return out;
}

Result<QList<std::pair<int, QString>>> CalcStore::personCategories() const
{
    const db::SuiteRecordset rs = m_db.openRecordset(u"SELECT iPsnGrd_id, cPsnGrd FROM WA_grade ORDER BY iPsnGrd_id"_s);
    if (!rs.isOpen())
        return rs.failure();
    QList<std::pair<int, QString>> out;
    for (const QList<QVariant>& r : rs.rows())
        out.append({r[0].toInt(), r[1].toString()});
    return out;
}

Result<QList<std::pair<QString, QString>>> CalcStore::leafDepartments() const
{
    const db::SuiteRecordset rs = m_db.openRecordset(
        u"SELECT Department.cDepCode, Department.cDepName FROM Department INNER JOIN WA_Dept ON "
        "Department.cDepCode = WA_Dept.cDept_Num WHERE Department.bDepEnd = 1 AND WA_Dept.cWjGradeNum = ? "
        "ORDER BY Department.cDepCode"_s,
        {m_category});
    if (!rs.isOpen())
        return rs.failure();
    QList<std::pair<QString, QString>> out;
    for (const QList<QVariant>& r : rs.rows())
        out.append({r[0].toString(), r[1].toString()});
    return out;
}

Result<std::optional<int>> CalcStore::taxBaseItem() const
{
    if (!m_db.tableExists(u"WA_SDS_p"_s))
        return std::optional<int>();
    const db::SuiteRecordset rs =
        m_db.openRecordset(u"SELECT iWjItem_id FROM WA_SDS_p WHERE cWjGradeNum = ?"_s, {m_category});
    if (!rs.isOpen())
        return rs.failure();
    if (rs.RecordCount() == 0 || rs.valueAt(0, 0).isNull())
        return std::optional<int>();
    return std::optional<int>(rs.valueAt(0, 0).toInt());
}

Status CalcStore::addFormulas(const QList<CalcFormula>& formulas) const
{
    int order = 0;
    for (const CalcFormula& f : formulas) {
        const db::ExecResult r = m_db.execute(
            u"INSERT INTO WA_Formula (cWjGradeNum, iWjItem_id, cWjItemFormula, iFormulaNum) VALUES (?, ?, ?, ?)"_s,
            {m_category, f.itemId, f.text, order++});
        if (!r)
            return r.failure();
    }
    return {};
}

Status CalcStore::markRun(const std::optional<QString>& calculatedWith) const
{
    return shell::setMonthMarks(m_db, m_category, m_month, calculatedWith ? std::optional<bool>(true) : std::nullopt,
                                false, calculatedWith.value_or(QString()));
}

Status CalcStore::markCalculated(const QString& record) const
{
    return shell::setMonthMarks(m_db, m_category, m_month, true, std::nullopt, record);
}

std::optional<qsizetype> CalcStore::rowCount(const CalcRowSet& set) const
{
    if (set.kind != CalcRowSet::Kind::Month)
        return set.persons.size();
    db::RowReader reader(m_db, u"SELECT count(*) FROM WA_WjData WHERE "_s + activeMonthCondition(),
                         {m_category, m_month});
    if (!reader.isValid() || !reader.next())
        return std::nullopt;
    return qsizetype(reader.value(0).toLongLong());
}

Status CalcStore::readRows(const CalcRowSet& set, const QList<int>& itemIds, bool withTaxFlags,
                           const RowSink& sink) const
{
    QString sql = u"SELECT WA_WjData.cPsn_Num, WA_WjData.cPsn_Name, WA_WjData.iPsnGrd_id, WA_WjData.cDept_Num"_s;
    // A person taxed when a person-file entry of the category, number and name
    // says so; duplicates of an entry count once. The flags come as one
    // number: 1 taxed, 2 taxed as a foreigner. SQLite looks each row's entries
    // up through the person index (grouping the whole person file for a join
    // costs it more); PostgreSQL joins the grouped file.
    const bool lookUp = withTaxFlags && m_db.isSqlite();
    const QString flags = personTaxFlags();
    QVariantList params;
    if (lookUp) {
        sql += u", coalesce((SELECT "_s + flags
               + u" FROM WA_psn WHERE WA_psn.cWjGradeNum = ? AND WA_psn.cPsn_Num = WA_WjData.cPsn_Num AND "
                 "WA_psn.cPsn_Name = WA_WjData.cPsn_Name), 0)"_s;
        params << m_category;
    } else if (withTaxFlags) {
        sql += u", coalesce(p.flags, 0)"_s;
    }
    // SQLite's write-back finds each row again by its rowid, not through the
    // person index: the same row, as the run holds the database from its
    // first read to its commit.
    if (m_db.isSqlite())
        sql += u", WA_WjData.rowid"_s;
    for (int id : itemIds)
        sql += u", WA_WjData."_s + db::ident::itemColumn(id);
    sql += u" FROM WA_WjData"_s;
    // A long list is read as the whole month and picked here: the statement
    // would otherwise take one placeholder per person.
    QSet<QString> picked;
    const bool pick = set.kind != CalcRowSet::Kind::Month && set.persons.size() > kFewPersons;
    if (pick)
        picked = QSet<QString>(set.persons.cbegin(), set.persons.cend());
    const bool listed = set.kind != CalcRowSet::Kind::Month && !pick;
    if (listed && set.persons.isEmpty())
        return {};
    QString inList;
    if (listed) {
        QStringList marks;
        for (qsizetype i = 0; i < set.persons.size(); ++i)
            marks << u"?"_s;
        inList = u" IN ("_s + marks.join(u", "_s) + u')';
    }
    if (withTaxFlags && !lookUp) {
        // Only the listed persons' entries are grouped: one person's run must
        // not pass over the whole person file.
        sql += u" LEFT JOIN (SELECT cPsn_Num, cPsn_Name, "_s + flags + u" AS flags FROM WA_psn "
               "WHERE cWjGradeNum = ?"_s
               + (listed ? u" AND cPsn_Num"_s + inList : QString())
               + u" GROUP BY cPsn_Num, cPsn_Name) p ON p.cPsn_Num = WA_WjData.cPsn_Num "
                 "AND p.cPsn_Name = WA_WjData.cPsn_Name"_s;
        params << m_category;
        if (listed)
            for (const QString& p : set.persons)
                params << p;
    }
    sql += u" WHERE "_s + activeMonthCondition();
    params << m_category << m_month;
    if (listed) {
        for (const QString& p : set.persons)
            params << p;
        sql += u" AND WA_WjData.cPsn_Num"_s + inList;
    }
    sql += u" ORDER BY WA_WjData.cPsn_Num"_s;
    // PostgreSQL joins the whole month to the grouped person file; a listed
    // few are kept to their numbers on both sides instead.
    std::optional<db::LinearJoins> linear;
    if (!listed)
        linear.emplace(m_db);
    db::RowReader reader(m_db, sql, params);
    if (!reader.isValid())
        return reader.failure();
    const int rowIdAt = withTaxFlags ? 5 : 4;
    const int first = rowIdAt + (m_db.isSqlite() ? 1 : 0);
    const CalcRowCells cells(reader, first);
    while (reader.next()) {
        CalcRowKey key;
        key.person = reader.value(0).toString();
        if (pick && !picked.contains(key.person))
            continue;
        key.name = reader.value(1).toString();
        if (const QVariant g = reader.value(2); !g.isNull())
            key.grade = g.toInt();
        if (const QVariant d = reader.value(3); !d.isNull())
            key.department = d.toString();
        if (withTaxFlags) {
            const int f = reader.value(4).toInt();
            key.taxed = (f & 1) != 0;
            key.foreign = (f & 2) != 0;
        }
        if (first > rowIdAt)
            key.rowId = reader.value(rowIdAt).toLongLong();
        sink(std::move(key), cells);
    }
    // A read that stops on an error is no end of the rows.
    if (!reader.error().isEmpty())
        return reader.failure();
    return {};
}

CalcStore::RowWriter::RowWriter(const CalcStore& store, const QList<CalcItem>& columns)
    : m_store(store)
    , m_columns(columns)
{
    db::SuiteDatabase& db = store.m_db;
    if (columns.isEmpty())
        return;
    if (db.isSqlite()) {
        // Every number comes rounded to its column and checked against its
        // precision: the rounding triggers, fired per column and row, would
        // only cost (most of the write-back at 100,000 rows).
        m_rounded = std::make_unique<db::RoundedWrites>(db, u"WA_WjData"_s);
        QStringList sets;
        for (const CalcItem& c : columns)
            sets << db::ident::itemColumn(c.id) + u" = ?"_s;
        m_update = std::make_unique<db::PreparedStatement>(db, u"UPDATE WA_WjData SET "_s + sets.join(u", "_s)
                                                                   + u" WHERE WA_WjData.rowid = ? AND "_s
                                                                   + activeMonthCondition()
                                                                   + u" AND WA_WjData.cPsn_Num = ?"_s);
        if (!m_update->isValid()) {
            m_error = m_update->failure();
            return;
        }
        static constexpr double powers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9,
                                            1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
        for (const CalcItem& c : columns)
            m_scales.push_back(powers[std::clamp(c.decimals, 0, 18)]);
        const int n = int(columns.size());
        m_update->bind(n + 1, store.m_category);
        m_update->bind(n + 2, store.m_month);
        return;
    }
    // PostgreSQL: the run's values go into a stage of the connection (COPY,
    // in the columns' own types, a number as the exact text of its value),
    // and one UPDATE writes the whole stage over the month (finish). A batch
    // of keys joined to the month per statement costs a pass over the month
    // per batch once the month is hashed, and a pass per key where the
    // planner reckons the month at a row: either grows with the square of
    // the persons. Keyed by the person as the month's other writes are: a
    // person held twice in the month gets one of his rows' values in both.
    static std::atomic<int> sequence{0};
    const QString stage = u"wj_calc_"_s + QString::number(++sequence);
    QStringList staged{u"cPsn_Num AS k"_s};
    QList<db::BulkColumn> bulk{{u"k"_s, db::BulkColumn::Kind::Text}};
    QStringList sets;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const QString v = u"v"_s + QString::number(c);
        const QString column = db::ident::itemColumn(columns[c].id);
        staged << column + u" AS "_s + v;
        bulk << db::BulkColumn{v, columns[c].number ? db::BulkColumn::Kind::Number : db::BulkColumn::Kind::Text};
        sets << column + u" = s."_s + v;
    }
    if (const db::ExecResult made = db.execute(db.dialect().createTemporaryTable() + u' ' + stage + u" AS SELECT "_s
                                               + staged.join(u", "_s) + u" FROM WA_WjData WHERE 1 = 0"_s);
        !made) {
        m_error = made.failure();
        return;
    }
    m_stage = stage;
    m_staged = std::make_unique<db::BulkInsert>(db, stage, bulk);
    if (!m_staged->isValid()) {
        m_error = m_staged->failure();
        return;
    }
    m_stagedUpdate = u"UPDATE WA_WjData SET "_s + sets.join(u", "_s) + u" FROM "_s + stage + u" s WHERE "_s
                     + activeMonthCondition() + u" AND WA_WjData.cPsn_Num = s.k"_s;
}

CalcStore::RowWriter::~RowWriter()
{
    // The statement goes before the guard that it was prepared under.
    m_update.reset();
    m_rounded.reset();
    m_staged.reset();
    // A rolled-back run may have taken the stage with it already.
    if (!m_stage.isEmpty())
        m_store.m_db.executeIgnoringErrors(u"DROP TABLE IF EXISTS "_s + m_stage);
}

Status CalcStore::RowWriter::write(qsizetype rows, const RowKeyOf& key, const CellValue& value)
{
    if (!isValid())
        return m_error;
    if (m_columns.isEmpty() || rows == 0)
        return {};
    const int n = int(m_columns.size());
    if (m_store.m_db.isSqlite()) {
        db::PreparedStatement& update = *m_update;
        for (qsizetype r = 0; r < rows; ++r) {
            for (int c = 0; c < n; ++c) {
                const CalcCell cell = value(r, c);
                switch (cell.kind) {
                case CalcCell::Kind::Null:
                    update.bindNull(c);
                    break;
                case CalcCell::Kind::Text:
                    update.bindText(c, cell.text);
                    break;
                case CalcCell::Kind::Number:
                    // The double nearest to the decimal: a whole number below
                    // 2^53 divided by a power of ten is rounded once, correctly.
                    if (cell.units < kExactInDouble && cell.units > -kExactInDouble)
                        update.bindDouble(c, double(cell.units) / m_scales[size_t(c)]);
                    else
                        update.bindText(c, numberText(cell.units, m_columns[c].decimals));
                    break;
                }
            }
            const CalcRowKey& k = key(r);
            update.bindInt64(n, k.rowId);
            update.bindText(n + 3, k.person);
            if (const db::ExecResult res = update.exec(); !res)
                return res.failure();
        }
        return {};
    }
    db::BulkInsert& staged = *m_staged;
    for (qsizetype r = 0; r < rows; ++r) {
        staged.setText(0, key(r).person);
        for (int c = 0; c < n; ++c) {
            const CalcCell cell = value(r, c);
            const int decimals = m_columns[c].decimals;
            if (cell.kind == CalcCell::Kind::Number && decimals >= 0 && decimals <= 9)
                staged.setAmount(c + 1, cell.units, decimals);
            else if (cell.kind == CalcCell::Kind::Number)
                staged.setText(c + 1, numberText(cell.units, decimals));
            else if (cell.kind == CalcCell::Kind::Text)
                staged.setText(c + 1, cell.text);
            else
                staged.setNull(c + 1);
        }
        if (const db::ExecResult res = staged.addRow(); !res)
            return res.failure();
        if (m_stagedRows + r < kFewPersons)
            m_stagedPersons << key(r).person;
    }
    m_stagedRows += rows;
    return {};
}

Status CalcStore::RowWriter::finish()
{
    if (!isValid())
        return m_error;
    if (!m_staged || m_stagedRows == 0)
        return {};
    if (const db::ExecResult res = m_staged->finish(); !res)
        return res.failure();
    QString sql = m_stagedUpdate;
    QVariantList params{m_store.m_category, m_store.m_month};
    std::optional<db::LinearJoins> linear;
    if (m_stagedRows <= kFewPersons) {
        // One person's run, or a check of a few: the month is kept to them,
        // so that even a plan that reads it again for every staged row reads
        // only their rows.
        sql += u" AND WA_WjData.cPsn_Num IN (?"_s + u", ?"_s.repeated(m_stagedPersons.size() - 1) + u')';
        for (const QString& p : std::as_const(m_stagedPersons))
            params << p;
    } else {
        // The stage and the month both whole: hashed, each read once.
        linear.emplace(m_store.m_db);
    }
    m_stagedRows = 0;
    m_stagedPersons.clear();
    if (const db::ExecResult res = m_store.m_db.execute(sql, params); !res)
        return res.failure();
    if (const db::ExecResult res = m_store.m_db.execute(u"DELETE FROM "_s + m_stage); !res)
        return res.failure();
    return {};
}

Result<std::pair<Decimal, Decimal>> CalcStore::extremes(int itemId) const
{
    const Result<QList<std::pair<Decimal, Decimal>>> one = extremes(QList<int>{itemId});
    if (!one.ok())
        return one.error();
    return one->first();
}

Result<QList<std::pair<Decimal, Decimal>>> CalcStore::extremes(const QList<int>& itemIds) const
{
    if (itemIds.isEmpty())
        return QList<std::pair<Decimal, Decimal>>();
    QStringList columns;
    for (const int id : itemIds) {
        const QString column = u"WA_WjData."_s + db::ident::itemColumn(id);
        columns << u"max("_s + column + u"), min("_s + column + u')';
    }
    db::RowReader reader(m_db,
                         u"SELECT "_s + columns.join(u", "_s) + u" FROM WA_WjData WHERE "_s + activeMonthCondition(),
                         {m_category, m_month});
    if (!reader.isValid() || !reader.next())
        return reader.failure();
    QList<std::pair<Decimal, Decimal>> out;
    out.reserve(itemIds.size());
    for (int c = 0; c < itemIds.size(); ++c)
        out.append({Decimal::fromVariant(reader.value(2 * c)).value_or(Decimal()),
                    Decimal::fromVariant(reader.value(2 * c + 1)).value_or(Decimal())});
    return out;
}

bool CalcStore::hasMonthRate() const
{
    const QString suffix = QString::number(m_month).rightJustified(2, u'0');
    // A failed read counts as no rate: the rule then refuses with its own words.
    return m_db
        .exists(u"SELECT 1 FROM WA_currency WHERE cWjGradeNum = ? AND substr(cHLDate, length(cHLDate) - 1) = ? "
                "AND iFlat > 0"_s,
                {m_category, suffix})
        .valueOr(false);
}

Result<QStringList> CalcStore::gridPersons(const GridQuery& query) const
{
    const db::LinearJoins linear(m_db);
    db::RowReader reader(m_db, query.keysSql(), query.whereParams());
    if (!reader.isValid())
        return reader.failure();
    QStringList out;
    while (reader.next())
        out << reader.value(0).toString();
    return out;
}

Result<QVariantList> CalcStore::personValues(const QString& person, const QList<int>& itemIds) const
{
    QStringList columns;
    for (int id : itemIds)
        columns << u"WA_WjData."_s + db::ident::itemColumn(id);
    if (columns.isEmpty())
        return QVariantList();
    db::RowReader reader(m_db,
                         u"SELECT "_s + columns.join(u", "_s) + u" FROM WA_WjData WHERE "_s + activeMonthCondition()
                             + u" AND WA_WjData.cPsn_Num = ?"_s,
                         {m_category, m_month, person});
    if (!reader.isValid())
        return reader.failure();
    if (!reader.next())
        return reader.error().isEmpty() ? Error::noRow() : reader.failure();
    QVariantList out;
    for (int c = 0; c < columns.size(); ++c)
        out << reader.value(c);
    return out;
}

} // namespace wj::payroll
