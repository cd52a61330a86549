/*
 * Keeps the payroll tables in step while a month is closed or reopened, with SQL that works on one
 * category at a time for most steps. For a closing, the next month's rows are removed, the current
 * month's are copied forward with chosen items cleared, and the category's last month is set;
 * reopening deletes rows and steps that month back. The clear-to-zero choice is stored as coded
 * text rows and parsed on reading. Steps with several statements stop at the first failure and
 * open no transaction here, so earlier statements may already have taken effect.
 */
#include "closing/closingstore.h"

#include "platform/db/identifiers.h"
#include "platform/db/statement.h"
#include "platform/db/statistics.h"
#include "platform/db/suitedatabase.h"

#include <QHash>
#include <QSet>

namespace wj::closing {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kAccountRow = u"000"_s;
const QString kSummary = u"998"_s;

Result<QList<ClearItem>> itemsOf(db::SuiteDatabase& db, const QString& sql, const QVariantList& params)
{
    const Result<db::Rows> rows = db.rows(sql, params);
    if (!rows.ok())
        return rows.error();
    QList<ClearItem> items;
    // A style of 0 sets the last field to true; a null style also reads as 0 through toInt.
    for (const QList<QVariant>& r : rows.value())
        items.append({r[0].toInt(), r[1].toString(), r[2].toInt() == 0});
    return items;
}

// "WI" followed by digits only: other "WI…" texts are not a remembered item.
std::optional<int> rememberedItem(const QString& coded)
{
    // The length test rejects a bare "WI", which has no digits to read: "WI12" gives 12, "WI"
    // gives nothing.
    if (!coded.startsWith(u"WI"_s) || coded.size() < 3)
        return std::nullopt;
    bool ok = false;
    const QStringView digits = QStringView(coded).mid(2);
    // isDigit also accepts decimal digits of other scripts, hence the ASCII bound. The loop also
    // keeps out a sign, which toInt would take, as in "WI-5".
    for (QChar c : digits)
        if (!c.isDigit() || c.unicode() > 0x7f)
            return std::nullopt;
    // Digits too large for an int leave ok false, so the text counts as no item.
    const int id = digits.toInt(&ok);
    return ok ? std::optional<int>(id) : std::nullopt;
}

} // namespace

// likelihood is SQLite's planner hint, here about one month in twelve; other databases get the
// plain comparison. Both forms hold exactly one placeholder, so callers bind the same parameters
// either way.
QString oneMonthOfYear(const db::SuiteDatabase& db)
{
    return db.isSqlite() ? u"likelihood(iMonth = ?, 0.08)"_s : u"iMonth = ?"_s;
}

// The inner join drops items of the category that have no definition in WA_WjtblSet; the id
// settles ties in iOrder.
Result<QList<ClearItem>> ClosingStore::categoryItems(const QString& category)
{
    return itemsOf(m_db,
                   u"SELECT s.iWjItem_id, s.cSetWjItemName, s.iSetWjItemStyle FROM WA_WjItem i "
                   "INNER JOIN WA_WjtblSet s ON i.iWjItem_id = s.iWjItem_id WHERE i.cWjGradeNum = ? "
                   "ORDER BY i.iOrder, s.iWjItem_id"_s,
                   {category});
}

Result<QList<ClearItem>> ClosingStore::accountItems()
{
    return itemsOf(m_db,
                   u"SELECT iWjItem_id, cSetWjItemName, iSetWjItemStyle FROM WA_WjtblSet ORDER BY iWjItem_id"_s,
                   {});
}

// Rows are read in iId order, so the last "SE" row decides keep, while a repeated item keeps its
// first place. WI3, WI5, WI3, SEN gives items 3 and 5 with keep false. Without an "SE" row, keep
// stays at its default.
Result<RememberedChoice> ClosingStore::remembered(const QString& category)
{
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT cFTInfo FROM WA_FTInfo WHERE cWjGradeNum = ? AND cFTInfo IS NOT NULL ORDER BY iId"_s,
        {category});
    if (!rows.ok())
        return rows.error();
    RememberedChoice choice;
    for (const QList<QVariant>& r : rows.value()) {
        const QString coded = r[0].toString();
        if (const std::optional<int> id = rememberedItem(coded)) {
            if (!choice.items.contains(*id))
                choice.items << *id;
        } else if (coded.startsWith(u"SE"_s)) {
            choice.keep = coded.right(1) == u"Y"_s;
        }
    }
    return choice;
}

Status ClosingStore::remember(const QString& category, const QList<int>& items, bool keep)
{
    // Only keep false with an empty list leaves the stored items alone. Keep false with items
    // deletes the old ones and writes none in their place.
    if (!keep || !items.isEmpty())
        if (const db::ExecResult r =
                m_db.execute(u"DELETE FROM WA_FTInfo WHERE cWjGradeNum = ? AND cFTInfo LIKE 'WI%'"_s, {category});
            !r)
            return r;
    if (keep) {
        QSet<int> written;
        for (int id : items) {
            if (written.contains(id))
                continue;
            written.insert(id);
            if (const db::ExecResult r = m_db.execute(
                    u"INSERT INTO WA_FTInfo (cWjGradeNum, cFTInfo) VALUES (?, ?)"_s, {category, QString(u"WI"_s + QString::number(id))});
                !r)
                return r;
        }
    }
    // The old flag rows go first, so that one "SE" row remains for the category.
    if (const db::ExecResult r =
            m_db.execute(u"DELETE FROM WA_FTInfo WHERE cWjGradeNum = ? AND cFTInfo LIKE 'SE%'"_s, {category});
        !r)
        return r;
    return m_db.execute(u"INSERT INTO WA_FTInfo (cWjGradeNum, cFTInfo) VALUES (?, ?)"_s,
                        {category, keep ? u"SEY"_s : u"SEN"_s});
}

// Clears the month that copyMonth fills, so it has to run before the copy: for month 3 the rows of
// month 4 go from both tables.
Status ClosingStore::deleteNextMonth(const QString& category, int month)
{
    if (const db::ExecResult r =
            m_db.execute(u"DELETE FROM WA_WjData WHERE cWjGradeNum = ? AND iMonth = ?"_s, {category, month + 1});
        !r)
        return r;
    return m_db.execute(u"DELETE FROM WA_WjHZB WHERE cWjGradeNum = ? AND iMonth = ?"_s, {category, month + 1});
}

// Builds one INSERT … SELECT with a source expression per column, so rows are copied inside the
// database. Returns the number of rows inserted.
Result<qint64> ClosingStore::copyMonth(const CopyPlan& plan)
{
    QStringList targets, sources;
    QVariantList params;
    QHash<QString, const ClearItem*> cleared;
    // Keys are in lower case because the database may report column names in another case. The
    // pointers refer into plan.cleared, which outlives the map.
    for (const ClearItem& item : plan.cleared)
        cleared.insert(db::ident::itemColumn(item.id).toLower(), &item);
    const QString ofMonth = plan.smallChangeOfMonth ? db::ident::itemColumn(plan.smallChangeOfMonth).toLower()
                                                    : QString();
    const QString carried = plan.smallChangeCarried ? db::ident::itemColumn(plan.smallChangeCarried).toLower()
                                                    : QString();
    for (const db::ColumnInfo& c : m_db.columns(u"WA_WjData"_s)) {
        // An identity value is left for the database to assign to the new row.
        if (c.identity)
            continue;
        // Column names are joined into the SQL text and cannot be bound, so anything but a plain
        // identifier stops the copy.
        if (!db::ident::isPlainIdentifier(c.name))
            return Error::invalid(u"WA_WjData column "_s + c.name);
        const QString name = c.name.toLower();
        QString source = c.name;
        // The first matching branch wins, so the small-change columns follow their own rule even
        // when they are also listed as cleared.
        if (name == u"imonth"_s || name == u"iaccmonth"_s) {
            source = c.name + u" + 1"_s;
        } else if (!ofMonth.isEmpty() && name == ofMonth) {
            source = u"0"_s;
        } else if (!carried.isEmpty() && name == carried) {
            // The SELECT reads the old row, so the amount is still there although its own column
            // becomes 0 in the new one. With item 7 of the month and item 8 carried, 7.30 in item
            // 7 arrives as 0 in item 7 and 7.30 in item 8.
            source = plan.carrySmallChange && !ofMonth.isEmpty() ? db::ident::itemColumn(plan.smallChangeOfMonth)
                                                                 : u"0"_s;
        } else if (const ClearItem* item = cleared.value(name)) {
            source = item->number ? u"0"_s : u"NULL"_s;
        }
        targets << c.name;
        sources << source;
    }
    if (targets.isEmpty())
        return m_db.lastFailure().withMessage(u"WA_WjData"_s);
    // The order follows the WHERE clause; the column expressions contain no placeholders.
    params << plan.category << plan.month;
    // The copied amounts are already rounded to their columns.
    db::RoundedWrites rounded(m_db, u"WA_WjData"_s);
    // Rows with a nonzero bDCBZ are not carried forward; a null flag counts as 0.
    const db::ExecResult r = m_db.execute(u"INSERT INTO WA_WjData ("_s + targets.join(u", "_s) + u") SELECT "_s
                                              + sources.join(u", "_s)
                                              + u" FROM WA_WjData WHERE cWjGradeNum = ? AND "_s
                                              + oneMonthOfYear(m_db) + u" AND COALESCE(bDCBZ, 0) = 0"_s,
                                          params);
    if (!r)
        return r.failure();
    // The new month's statistics are the calculation's to gather (db::analyseBeforeRead):
    // an analysis of the year's rows here would double the operator's wait.
    return r.rowsAffected;
}

Status ClosingStore::markClosed(const QString& category, int month, int year)
{
    return m_db.execute(u"UPDATE WA_account SET iLastMonth = ?, iLastYear = ? WHERE cWjGradeNum = ?"_s,
                        {month, year, category});
}

// MAX over no rows is null, so COALESCE turns "no period closed" into 0.
Result<int> ClosingStore::lastClosedPeriod()
{
    const Result<QVariant> v =
        m_db.scalar(u"SELECT COALESCE(MAX(iperiod), 0) FROM GL_mend WHERE COALESCE(bflag_WA, 0) <> 0"_s);
    if (!v.ok())
        return v.error();
    return v.value().toInt();
}

Result<QList<std::pair<QString, QString>>> ClosingStore::categoriesClosedAt(int lastMonth)
{
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT cWjGradeNum, cWjGradeName FROM WA_account WHERE cWjGradeNum <> ? AND cWjGradeNum <> ? "
                  "AND iLastMonth = ? ORDER BY cWjGradeNum"_s,
                  {kAccountRow, kSummary, lastMonth});
    if (!rows.ok())
        return rows.error();
    QList<std::pair<QString, QString>> out;
    for (const QList<QVariant>& r : rows.value())
        out.append({r[0].toString(), r[1].toString()});
    return out;
}

// Rows with cRedFlag set do not count, and one match is enough.
Result<bool> ClosingStore::hasVoucherRows(const QString& category, int month)
{
    return m_db.exists(m_db.dialect().limit(
                           u"SELECT 1 FROM WA_WjFT WHERE cWjGradeNum = ? AND iMonth = ? AND cRedFlag IS NULL"_s, 1),
                       {category, month});
}

// Deletes persons who have payroll rows in the period but in no earlier month. For period 3,
// someone with rows only in month 3 goes, while someone also paid in month 1 stays. It must run
// before the period's payroll rows are deleted, since it finds the persons through them.
Status ClosingStore::deleteAddedPersons(const QString& category, int period)
{
    // The earlier months are named one by one: each is a seek on the payroll
    // index (category, month, person), where "iMonth < p" would walk every
    // earlier row of the category for each person if the planner chose a loop.
    QVariantList params{category, category, period};
    QString earlier;
    if (period > 1) {
        // Parameters follow the placeholders: period 3 binds category, category, 3, category, 1,
        // 2. For period 1 the whole condition is left out, which also avoids an empty IN list.
        params << category;
        QStringList months;
        for (int m = 1; m < period; ++m) {
            months << u"?"_s;
            params << m;
        }
        earlier = u" AND NOT EXISTS (SELECT 1 FROM WA_WjData d WHERE d.cWjGradeNum = ? AND d.iMonth IN ("_s
                  + months.join(u", "_s) + u") AND d.cPsn_Num = WA_psn.cPsn_Num)"_s;
    }
    return m_db.execute(u"DELETE FROM WA_psn WHERE cWjGradeNum = ? "
                        "AND EXISTS (SELECT 1 FROM WA_WjData d WHERE d.cWjGradeNum = ? AND d.iMonth = ? "
                        "AND d.cPsn_Num = WA_psn.cPsn_Num)"_s
                            + earlier,
                        params);
}

Status ClosingStore::deleteTaxRows(const QString& category, int month)
{
    return m_db.execute(u"DELETE FROM WA_SDS WHERE cWjGradeNum = ? AND iSD_month = ?"_s, {category, month});
}

// Matches the year as well as the month, so rows of the same month under another year stay.
Status ClosingStore::deleteMonthRows(const QString& category, int month, int year)
{
    if (const db::ExecResult r = m_db.execute(u"DELETE FROM WA_WjData WHERE cWjGradeNum = ? AND "_s
                                                  + oneMonthOfYear(m_db) + u" AND iYear = ?"_s,
                                              {category, month, year});
        !r)
        return r;
    return m_db.execute(u"DELETE FROM WA_WjHZB WHERE cWjGradeNum = ? AND iMonth = ? AND iYear = ?"_s,
                        {category, month, year});
}

// The month is lowered relative to its stored value, so a second call steps back once more. The
// GL_mend flags have no category: with lastMonth 5, periods 5 and later are opened for the whole
// account, and lastClosedPeriod then gives at most 4.
Status ClosingStore::reopen(const QString& category, int lastMonth)
{
    if (const db::ExecResult r =
            m_db.execute(u"UPDATE WA_account SET iLastMonth = iLastMonth - 1 WHERE cWjGradeNum = ?"_s, {category});
        !r)
        return r;
    return m_db.execute(u"UPDATE GL_mend SET bflag_WA = 0 WHERE iperiod >= ?"_s, {lastMonth});
}

} // namespace wj::closing
