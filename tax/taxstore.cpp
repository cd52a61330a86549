/*
 * Reads what the income-tax rule needs from the account's tables and hands it over as typed
 * values. A missing row or a Null becomes a default or an empty optional, while a failed query
 * comes back as an error, so TaxRule can tell what is not set from what could not be read. Nothing
 * is kept between calls: a rate entered after one load is seen by the next, which Sds_CalcPsn
 * relies on when it asks for the rate and loads again.
 */
#include "tax/taxstore.h"

#include "platform/db/suitedatabase.h"
#include "shell/grade.h"

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

namespace {

// A value that does not convert becomes the default Decimal instead of an error, so one such
// column does not make the whole row unreadable.
Decimal decimalOf(const QVariant& v)
{
    return Decimal::fromVariant(v).value_or(Decimal());
}

} // namespace

// The leading zero matters because monthRate compares two characters: 5 gives "05", 12 gives "12".
QString monthSuffix(int month)
{
    return u"%1"_s.arg(month, 2, 10, QLatin1Char('0'));
}

Result<std::optional<TaxParameters>> TaxStore::parameters(const QString& grade)
{
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT cSD_article, iWjItem_id, yOutlay, yOutPluslay, cUser_num FROM WA_SDS_p WHERE cWjGradeNum = ?"_s,
        {grade});
    if (!rows.ok())
        return rows.error();
    if (rows->isEmpty())
        return std::optional<TaxParameters>();
    const QVariantList& r = rows->first();
    TaxParameters p;
    p.article = r.value(0).toString().trimmed();
    p.itemId = r.value(1).toInt();
    p.outlay = decimalOf(r.value(2));
    p.outPluslay = decimalOf(r.value(3));
    p.userNum = r.value(4).toString();
    return std::optional<TaxParameters>(std::move(p));
}

Result<QList<Bracket>> TaxStore::brackets(const QString& grade)
{
    // The order carries meaning. TaxRule::compute takes the first range that holds the amount and
    // falls back on the last element, so the top bracket has to come last: with an upper limit of
    // 0 its own range test cannot succeed.
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT yMin_level, yMax_level, iSL, ySSKCS FROM WA_SDS_SL WHERE cWjGradeNum = ? "
                  "ORDER BY iSL_id"_s,
                  {grade});
    if (!rows.ok())
        return rows.error();
    QList<Bracket> out;
    for (const QVariantList& r : *rows)
        out.append({decimalOf(r[0]), decimalOf(r[1]), decimalOf(r[2]), decimalOf(r[3])});
    return out;
}

Result<int> TaxStore::withholdingDecimals()
{
    const Result<QVariant> found =
        m_db.scalar(u"SELECT iDecimal FROM WA_WjtblSet WHERE cSetWjItemName = ?"_s, {u"代扣税"_s});
    // NoRow is let through on purpose: valueOr then gives a Null variant, which ends in the
    // default of 2.
    if (!found.ok() && !found.is(ErrorKind::NoRow))
        return found.error();
    const QVariant v = found.valueOr();
    return v.isNull() ? 2 : v.toInt();
}

Result<bool> TaxStore::foreignFlag(const QString& grade, int month, const QString& person)
{
    // The join compares the name as well as the number, so an entry with the same number under
    // another name lends no flag. COALESCE counts a Null mark as not set; a bare comparison with 0
    // would drop the row.
    const Result<QVariant> found = m_db.scalar(
        u"SELECT p.bForeign FROM WA_WjData d JOIN WA_psn p ON p.cWjGradeNum = d.cWjGradeNum "
        "AND p.cPsn_Num = d.cPsn_Num AND p.cPsn_Name = d.cPsn_Name "
        "WHERE d.cWjGradeNum = ? AND d.iMonth = ? AND COALESCE(d.bDCBZ, 0) = 0 AND COALESCE(d.bTFBZ, 0) = 0 "
        "AND d.cPsn_Num = ?"_s,
        {grade, month, person});
    if (!found.ok() && !found.is(ErrorKind::NoRow))
        return found.error();
    const QVariant v = found.valueOr();
    return !v.isNull() && v.toInt() != 0;
}

Result<std::optional<QVariant>> TaxStore::monthRate(const QString& grade, int month)
{
    // For a text of seven characters substr starts at the sixth and takes the last two, so month 5
    // matches a cHLDate ending in "05", whatever stands before it.
    const Result<QVariant> found = m_db.scalar(
        u"SELECT iFlat FROM WA_currency WHERE cWjGradeNum = ? AND substr(cHLDate, length(cHLDate) - 1, 2) = ?"_s,
        {grade, monthSuffix(month)});
    if (!found.ok() && !found.is(ErrorKind::NoRow))
        return found.error();
    const QVariant v = found.valueOr();
    if (!v.isValid() || v.isNull())
        return std::optional<QVariant>();
    return std::optional<QVariant>(v);
}

Result<TaxRuleInput> TaxStore::monthRuleInput(const QString& grade, int month)
{
    // Multiplying is the starting assumption here, unlike the struct's own default, and it stands
    // when the table or the currency's row is missing.
    TaxRuleInput input{grade, month, {}, {}, true};
    const Result<db::Rows> money = m_db.rows(u"SELECT cMoney FROM WA_account WHERE cWjGradeNum = ?"_s, {grade});
    if (!money.ok())
        return money.error();
    if (!money->isEmpty())
        input.currencyText = money->first().value(0).toString();
    // An account without the suite's currencies has no local one to tell.
    if (!m_db.tableExists(u"foreigncurrency"_s))
        return input;
    // The ordering makes the choice repeatable should several rows carry iotherused -1.
    const Result<db::Rows> local =
        m_db.rows(m_db.dialect().limit(u"SELECT cexch_name FROM foreigncurrency WHERE iotherused = -1 "
                                       "ORDER BY cexch_name"_s,
                                       1));
    if (!local.ok())
        return local.error();
    // Without such a row the name stays empty. TaxRule::isLocalCurrency then holds for every
    // currency text, since a text contains the empty one, and no rate is asked for.
    if (!local->isEmpty())
        input.localCurName = local->first().value(0).toString().trimmed();
    // The name is the text before the first blank, as the category stores it.
    shell::Grade category;
    category.cMoney = input.currencyText;
    const Result<db::Rows> how = m_db.rows(
        m_db.dialect().limit(u"SELECT bcal FROM foreigncurrency WHERE lower(trim(cexch_name)) = lower(?)"_s, 1),
        {category.currencyName().trimmed()});
    if (!how.ok())
        return how.error();
    if (!how->isEmpty()) {
        const QVariant bcal = how->first().value(0);
        // With bcal 1 and a rate of 7, 100 becomes 700 in local currency; with bcal 0 the amount
        // is divided, so 100 at a rate of 0.125 becomes 800.
        input.rateMultiply = bcal.isNull() || bcal.toInt() != 0;
    }
    return input;
}

} // namespace wj::tax
