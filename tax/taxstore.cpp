#include "tax/taxstore.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

namespace {

Decimal decimalOf(const QVariant& v)
{
    return Decimal::fromVariant(v).value_or(Decimal());
}

} // namespace

QString monthSuffix(int month)
{
    return u"%1"_s.arg(month, 2, 10, QLatin1Char('0'));
}

std::optional<TaxParameters> TaxStore::parameters(const QString& grade)
{
    const db::SuiteRecordset rs = m_db.openRecordset(
        u"SELECT cSD_article, iWjItem_id, yOutlay, yOutPluslay, cUser_num FROM WA_SDS_p WHERE cWjGradeNum = ?"_s,
        {grade});
    m_error = m_db.lastError();
    if (rs.RecordCount() == 0)
        return std::nullopt;
    TaxParameters p;
    p.article = rs.value(0).toString().trimmed();
    p.itemId = rs.value(1).toInt();
    p.outlay = decimalOf(rs.value(2));
    p.outPluslay = decimalOf(rs.value(3));
    p.userNum = rs.value(4).toString();
    return p;
}

QList<Bracket> TaxStore::brackets(const QString& grade)
{
    const db::SuiteRecordset rs =
        m_db.openRecordset(u"SELECT yMin_level, yMax_level, iSL, ySSKCS FROM WA_SDS_SL WHERE cWjGradeNum = ? "
                           "ORDER BY iSL_id"_s,
                           {grade});
    m_error = m_db.lastError();
    QList<Bracket> out;
    for (const QVariantList& r : rs.rows())
        out.append({decimalOf(r[0]), decimalOf(r[1]), decimalOf(r[2]), decimalOf(r[3])});
    return out;
}

int TaxStore::withholdingDecimals()
{
    const Result<QVariant> found =
        m_db.scalar(u"SELECT iDecimal FROM WA_WjtblSet WHERE cSetWjItemName = ?"_s, {u"代扣税"_s});
    if (!found.ok() && !found.is(ErrorKind::NoRow))
        m_error = found.error().detail;
    const QVariant v = found.valueOr();
    return v.isNull() ? 2 : v.toInt();
}

bool TaxStore::foreignFlag(const QString& grade, int month, const QString& person)
{
    const Result<QVariant> found = m_db.scalar(
        u"SELECT p.bForeign FROM WA_WjData d JOIN WA_psn p ON p.cWjGradeNum = d.cWjGradeNum "
        "AND p.cPsn_Num = d.cPsn_Num AND p.cPsn_Name = d.cPsn_Name "
        "WHERE d.cWjGradeNum = ? AND d.iMonth = ? AND d.bDCBZ = 0 AND d.bTFBZ = 0 AND d.cPsn_Num = ?"_s,
        {grade, month, person});
    if (!found.ok() && !found.is(ErrorKind::NoRow))
        m_error = found.error().detail;
    const QVariant v = found.valueOr();
    return !v.isNull() && v.toInt() != 0;
}

std::optional<QVariant> TaxStore::monthRate(const QString& grade, int month)
{
    const Result<QVariant> found = m_db.scalar(
        u"SELECT iFlat FROM WA_currency WHERE cWjGradeNum = ? AND substr(cHLDate, length(cHLDate) - 1, 2) = ?"_s,
        {grade, monthSuffix(month)});
    m_error = found.ok() || found.is(ErrorKind::NoRow) ? QString() : found.error().detail;
    const QVariant v = found.valueOr();
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v;
}

} // namespace wj::tax
