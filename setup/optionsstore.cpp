#include "setup/optionsstore.h"

#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

QStringList OptionsStore::scope(const QString& openCategory)
{
    if (!openCategory.isEmpty())
        return {openCategory};
    QStringList out;
    for (const QString& n : accountRows())
        if (n != u"999"_s)
            out << n;
    return out;
}

QStringList OptionsStore::accountRows()
{
    QStringList out;
    const db::SuiteRecordset rs =
        m_db.openRecordset(u"SELECT cWjGradeNum FROM WA_account ORDER BY cWjGradeNum"_s);
    for (const QVariantList& row : rs.rows())
        out << row.value(0).toString().trimmed();
    return out;
}

bool OptionsStore::hasPersons(const QStringList& categories)
{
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

QMap<QString, QVariant> OptionsStore::rates(const QString& category)
{
    QMap<QString, QVariant> out;
    const db::SuiteRecordset rs =
        m_db.openRecordset(u"SELECT cHLDate, iFlat FROM WA_currency WHERE cWjGradeNum = ?"_s, {category});
    for (const QVariantList& row : rs.rows())
        out.insert(row.value(0).toString().trimmed(), row.value(1));
    return out;
}

bool OptionsStore::writeFlags(const QString& category, const CategoryFlags& flags)
{
    QString sql = u"UPDATE WA_account SET bInteger = ?, iInteger_DW = ?, bMinus_tax = ?"_s;
    QVariantList params = {flags.smallChange ? 1 : 0, flags.smallChange ? flags.unit : 0,
                           flags.withholdTax ? 1 : 0};
    if (flags.psnLen > 0) {
        sql += u", iPsn_len = ?"_s;
        params << flags.psnLen;
    }
    params << category;
    return bool(m_db.execute(sql + u" WHERE cWjGradeNum = ?"_s, params));
}

bool OptionsStore::appendTaxToDeductions(const QString& category)
{
    const QString tax = u"代扣税"_s;
    const QString sql = u"UPDATE WA_Formula SET cWjItemFormula = cWjItemFormula || ?"
                        " WHERE cWjGradeNum = ? AND iWjItem_id = 2 AND cWjItemFormula NOT LIKE ?"_s;
    return bool(m_db.execute(sql, {QString(u"+"_s + tax), category, QString(u"%"_s + tax + u"%"_s)}));
}

bool OptionsStore::writeSingleMode(bool single)
{
    return bool(m_db.execute(u"UPDATE WA_account SET bOnlyWjGrade = ? WHERE cWjGradeNum = '000'"_s,
                             {single ? 1 : 0}));
}

bool OptionsStore::writeRates(const QString& category, const QList<std::pair<QString, double>>& rates)
{
    if (!m_db.execute(u"DELETE FROM WA_currency WHERE cWjGradeNum = ?"_s, {category}))
        return false;
    for (const auto& [month, rate] : rates)
        if (!m_db.execute(u"INSERT INTO WA_currency (cWjGradeNum, cHLDate, iFlat) VALUES (?, ?, ?)"_s,
                          {category, month, rate}))
            return false;
    return true;
}

bool OptionsStore::writeCurrency(const QString& category, const QString& currency)
{
    return bool(
        m_db.execute(u"UPDATE WA_account SET cMoney = ? WHERE cWjGradeNum = ?"_s, {currency, category}));
}

QString OptionsStore::lastError() const
{
    return m_db.lastError();
}

} // namespace wj::setup
