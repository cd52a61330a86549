#include "closing/categorysummarystore.h"

#include "platform/db/identifiers.h"
#include "platform/db/statement.h"
#include "platform/db/suitedatabase.h"

#include <QSet>

#include <algorithm>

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

} // namespace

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
    QVariantList params;
    const QString where = activeRows(u"WA_WjData"_s, s, params);
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT "_s + sums.join(u", "_s) + u" FROM WA_WjData WHERE "_s + where, params);
    if (!rows.ok())
        return rows.error();
    for (const QList<QVariant>& r : rows.value())
        for (const QVariant& v : r)
            if (!v.isNull() && v.toDouble() != 0)
                return true;
    return false;
}

Result<SummaryGroups> CategorySummaryStore::groups(const SummarySelection& s)
{
    QVariantList params;
    QStringList counts;
    const auto grouped = [&](const QString& from, const QString& by, const QString& extra) {
        counts << u"(SELECT COUNT(*) FROM (SELECT "_s + by + u" FROM "_s + from + u" WHERE "_s
                      + activeRows(u"WA_WjData"_s, s, params) + extra + u" GROUP BY "_s + by + u") g)"_s;
    };
    const QString rows = u"WA_WjData"_s;
    const QString banked = u"WA_WjData INNER JOIN WA_psn ON WA_WjData.cPsn_Num = WA_psn.cPsn_Num "
                           "AND WA_WjData.cWjGradeNum = WA_psn.cWjGradeNum"_s;
    const QString withBank = u" AND WA_psn.i_id <> 0"_s;
    grouped(rows, u"WA_WjData.cPsn_Num"_s, {});
    grouped(rows, u"WA_WjData.cPsn_Num, WA_WjData.cPsn_Name"_s, {});
    grouped(rows, u"WA_WjData.cPsn_Num, WA_WjData.cPsn_Name, WA_WjData.cDept_Num"_s, {});
    grouped(banked, u"WA_psn.i_id, WA_psn.cAccount"_s, withBank);
    grouped(banked, u"WA_WjData.cPsn_Num, WA_psn.i_id, WA_psn.cAccount"_s, withBank);
    const Result<db::Rows> r = m_db.rows(u"SELECT "_s + counts.join(u", "_s), params);
    if (!r.ok())
        return r.error();
    if (r->size() != 1 || r->first().size() != 5)
        return Error::database(u"no group counts"_s);
    const QList<QVariant>& c = r->first();
    return SummaryGroups{c[0].toLongLong(), c[1].toLongLong(), c[2].toLongLong(), c[3].toLongLong(),
                         c[4].toLongLong()};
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
    static const QStringList whole = {u"WA_FT_KM"_s,  u"WA_FT_Sum"_s,  u"WA_SDS_SL"_s, u"WA_SelectMoney"_s,
                                      u"WA_State"_s,  u"WA_Dept"_s,    u"WA_WjItem"_s};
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
        return Error::database(m_db.lastError(), u"WA_psn"_s);
    QVariantList params{kSummary};
    params += values(s.categories);
    return m_db.execute(u"INSERT INTO WA_psn ("_s + targets.join(u", "_s) + u") SELECT "_s + sources.join(u", "_s)
                            + u" FROM (SELECT p.*, ROW_NUMBER() OVER (PARTITION BY p.cPsn_Num, p.cPsn_Name "
                              "ORDER BY p.cWjGradeNum) AS wj_first FROM WA_psn p WHERE p.cWjGradeNum IN ("_s
                            + marks(s.categories.size()) + u")) x WHERE x.wj_first = 1"_s,
                        params);
}

Result<qint64> CategorySummaryStore::sumRows(const SummarySelection& s, const QList<SummaryItem>& items)
{
    static const QStringList fixed = {u"cPsn_Num"_s, u"cPsn_Name"_s, u"cDept_Num"_s, u"iPsnGrd_id"_s,
                                      u"iYear"_s,    u"iMonth"_s,    u"iAccMonth"_s, u"bDCBZ"_s,
                                      u"bTFBZ"_s,    u"cPreDeptNum"_s};
    const QSet<QString> present = payrollColumns(m_db);
    if (present.isEmpty())
        return Error::database(m_db.lastError(), u"WA_WjData"_s);

    const QString person = u" OVER (PARTITION BY d.cPsn_Num, d.cPsn_Name)"_s;
    QStringList targets{u"cWjGradeNum"_s}, sources{u"?"_s}, inner;
    QVariantList params{kSummary};
    for (const QString& c : fixed) {
        targets << c;
        sources << u"x."_s + c;
        inner << u"d."_s + c;
    }
    QSet<int> summed;
    for (const SummaryItem& i : items) {
        const QString column = db::ident::itemColumn(i.id);
        if (!present.contains(column.toLower()))
            continue;
        if (i.number) {
            inner << u"SUM(d."_s + column + u')' + person + u" AS s_"_s + QString::number(i.id);
            summed.insert(i.id);
        } else {
            inner << u"d."_s + column + u" AS t_"_s + QString::number(i.id);
        }
    }
    const bool withheld = !s.taxed.isEmpty() && summed.contains(kTax);
    if (withheld) {
        inner << u"SUM(CASE WHEN d.cWjGradeNum IN ("_s + marks(s.taxed.size()) + u") THEN d."_s
                     + db::ident::itemColumn(kTax) + u" END)"_s + person + u" AS wj_tax"_s;
        params += values(s.taxed);
    }
    // T: the tax the taxed categories withheld; '998' withholds it anew.
    const QString tax = withheld ? u"COALESCE(x.wj_tax, 0)"_s : QString();
    for (const SummaryItem& i : items) {
        const QString column = db::ident::itemColumn(i.id);
        if (!present.contains(column.toLower()))
            continue;
        const QString id = QString::number(i.id);
        QString value = i.number ? u"x.s_"_s + id : u"x.t_"_s + id;
        if (i.id == kTax) {
            value = u"NULL"_s;
        } else if (i.number && i.id == kNetPay) {
            if (!tax.isEmpty())
                value += u" + "_s + tax;
            if (summed.contains(kSmallChange))
                value += u" + COALESCE(x.s_"_s + QString::number(kSmallChange) + u", 0)"_s;
        } else if (i.number && i.id == kDeductions && !tax.isEmpty()) {
            value += u" - "_s + tax;
        }
        // Rounded here to the item's decimals, the writes skip SQLite's rounding triggers.
        if (i.number && i.id != kTax)
            value = u"ROUND("_s + value + u", "_s + QString::number(std::clamp(i.decimals, 0, 10)) + u')';
        targets << column;
        sources << value;
    }
    inner << u"ROW_NUMBER() OVER (PARTITION BY d.cPsn_Num, d.cPsn_Name ORDER BY d.cWjGradeNum) AS wj_first"_s;
    const QString where = activeRows(u"d"_s, s, params);
    db::RoundedWrites rounded(m_db, u"WA_WjData"_s);
    const db::ExecResult r = m_db.execute(u"INSERT INTO WA_WjData ("_s + targets.join(u", "_s) + u") SELECT "_s
                                              + sources.join(u", "_s) + u" FROM (SELECT "_s + inner.join(u", "_s)
                                              + u" FROM WA_WjData d WHERE "_s + where + u") x WHERE x.wj_first = 1"_s,
                                          params);
    if (!r)
        return r.failure();
    return r.rowsAffected;
}

} // namespace wj::closing
