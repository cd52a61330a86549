/*
 * Reads and writes the database rows behind the payroll options: the flags, length, currency and
 * mode in WA_account, the monthly rates in WA_currency, and the tax term in WA_Formula. Options
 * first asks scope which categories a change covers and then calls the other methods for each of
 * them. No method opens a transaction of its own, so a caller that needs several writes to hold
 * together must wrap them, as the options' save does. Reads used only to enable a field turn a
 * failed query into a cautious yes, while the others return the error.
 */
#include "setup/optionsstore.h"

#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"

#include <QHash>

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

// An open category is the whole scope. Otherwise it is every row of WA_account except '999', so
// the account row '000' and the summary '998' are included.
Result<QStringList> OptionsStore::scope(const QString& openCategory)
{
    if (!openCategory.isEmpty())
        return QStringList{openCategory};
    const Result<QStringList> rows = accountRows();
    if (!rows.ok())
        return rows.error();
    QStringList out;
    for (const QString& n : *rows)
        if (n != u"999"_s)
            out << n;
    return out;
}

// Sorted by number, which the check for a lone '001' in Options::load depends on.
Result<QStringList> OptionsStore::accountRows()
{
    const Result<db::Rows> rows = m_db.rows(u"SELECT cWjGradeNum FROM WA_account ORDER BY cWjGradeNum"_s);
    if (!rows.ok())
        return rows.error();
    QStringList out;
    for (const QVariantList& row : *rows)
        out << row.value(0).toString().trimmed();
    return out;
}

// A month is open when it lies after the category's last closed month. With iLastMonth 3 and marks
// in months 3, 4 and 5, the result is 4 and 5.
Result<QList<int>> OptionsStore::markedOpenMonths(const QString& category)
{
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT iMonth FROM WA_State WHERE cWjGradeNum = ? AND (bCalBZ <> 0 OR bSumBZ <> 0) "
                  "AND iMonth > (SELECT iLastMonth FROM WA_account WHERE cWjGradeNum = ?) ORDER BY iMonth"_s,
                  {category, category});
    if (!rows.ok())
        return rows.error().withMessage(u"WA_State"_s);
    QList<int> out;
    for (const QVariantList& row : *rows)
        out << row.value(0).toInt();
    return out;
}

bool OptionsStore::hasPersons(const QStringList& categories)
{
    // A query that fails counts as having persons, which keeps the person-number length locked. An
    // empty list of categories gives false.
    for (const QString& c : categories)
        if (answerOr(m_db.exists(u"SELECT 1 WHERE EXISTS (SELECT 1 FROM WA_psn WHERE cWjGradeNum = ?)"_s, {c}),
                     true, lcSetup(), u"persons of a category"_s))
            return true;
    return false;
}

bool OptionsStore::hasDepartments()
{
    return answerOr(m_db.exists(u"SELECT 1 WHERE EXISTS (SELECT 1 FROM Department)"_s), true, lcSetup(),
                    u"departments"_s);
}

Result<QMap<QString, QVariant>> OptionsStore::rates(const QString& category)
{
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT cHLDate, iFlat FROM WA_currency WHERE cWjGradeNum = ?"_s, {category});
    if (!rows.ok())
        return rows.error();
    QMap<QString, QVariant> out;
    for (const QVariantList& row : *rows)
        out.insert(row.value(0).toString().trimmed(), row.value(1));
    return out;
}

// The length is returned as 0, so passing the result on to writeFlags would leave iPsn_len
// untouched. A category without a row is an error, not a set of defaults.
Result<CategoryFlags> OptionsStore::flags(const QString& category)
{
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT bInteger, iInteger_DW, bMinus_tax FROM WA_account WHERE cWjGradeNum = ?"_s, {category});
    if (!rows.ok())
        return rows.error().withMessage(u"WA_account"_s);
    if (rows->isEmpty())
        return Error::noRow(u"WA_account "_s + category);
    const QVariantList& row = rows->first();
    return CategoryFlags{row.value(0).toInt() != 0, row.value(1).toInt(), row.value(2).toInt() != 0, 0};
}

Status OptionsStore::writeFlags(const QString& category, const CategoryFlags& flags)
{
    QString sql = u"UPDATE WA_account SET bInteger = ?, iInteger_DW = ?, bMinus_tax = ?"_s;
    // The unit is stored as 0 when small change is off, whatever flags.unit holds.
    QVariantList params = {flags.smallChange ? 1 : 0, flags.smallChange ? flags.unit : 0,
                           flags.withholdTax ? 1 : 0};
    if (flags.psnLen > 0) {
        sql += u", iPsn_len = ?"_s;
        params << flags.psnLen;
    }
    params << category;
    return m_db.execute(sql + u" WHERE cWjGradeNum = ?"_s, params);
}

// The NOT LIKE condition keeps the term from being added twice when the options are saved again:
// "A+B" becomes "A+B+代扣税" once and is then passed over.
Status OptionsStore::appendTaxToDeductions(const QString& category)
{
    const QString tax = u"代扣税"_s;
    const QString sql = u"UPDATE WA_Formula SET cWjItemFormula = cWjItemFormula || ?"
                        " WHERE cWjGradeNum = ? AND iWjItem_id = 2 AND cWjItemFormula NOT LIKE ?"_s;
    return m_db.execute(sql, {QString(u"+"_s + tax), category, QString(u"%"_s + tax + u"%"_s)});
}

// The mode belongs to the whole account, so it is kept on row '000' only.
Status OptionsStore::writeSingleMode(bool single)
{
    return m_db.execute(u"UPDATE WA_account SET bOnlyWjGrade = ? WHERE cWjGradeNum = '000'"_s,
                         {single ? 1 : 0});
}

// Touches only months whose rate differs from the stored one. Months are matched by their last two
// digits, so "2024.03" finds every stored row ending in "03", whatever its year.
Status OptionsStore::writeRates(const QString& category, const QList<std::pair<QString, double>>& rates)
{
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT cHLDate, iFlat FROM WA_currency WHERE cWjGradeNum = ?"_s, {category});
    if (!rows.ok())
        return rows.error();
    QHash<QString, QList<double>> stored; // by the month's two digits
    for (const QVariantList& row : *rows)
        stored[row.value(0).toString().trimmed().right(2)] << row.value(1).toDouble();
    // The column keeps six decimals.
    const auto same = [](double a, double b) { return qRound64(a * 1e6) == qRound64(b * 1e6); };
    for (const auto& [month, rate] : rates) {
        const QString suffix = month.right(2);
        const QList<double> found = stored.value(suffix);
        // A month is skipped when it has no row and no rate, or exactly one row with this rate.
        // Two rows for one month are always replaced by one.
        if ((found.isEmpty() && same(rate, 0)) || (found.size() == 1 && same(found.first(), rate)))
            continue;
        if (const db::ExecResult r = m_db.execute(
                u"DELETE FROM WA_currency WHERE cWjGradeNum = ? AND substr(cHLDate, length(cHLDate) - 1, 2) = ?"_s,
                {category, suffix});
            !r)
            return r;
        // A rate that was cleared is stored as 0, which rateText shows as an empty cell again.
        if (const db::ExecResult r = m_db.execute(
                u"INSERT INTO WA_currency (cWjGradeNum, cHLDate, iFlat) VALUES (?, ?, ?)"_s, {category, month, rate});
            !r)
            return r;
    }
    return {};
}

Status OptionsStore::writeCurrency(const QString& category, const QString& currency)
{
    return m_db.execute(u"UPDATE WA_account SET cMoney = ? WHERE cWjGradeNum = ?"_s, {currency, category});
}

} // namespace wj::setup
