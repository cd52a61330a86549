#include "payroll/calcrecord.h"

#include "payroll/monthrows.h"
#include "platform/db/rowdigest.h"
#include "platform/db/suitedatabase.h"

#include <QCryptographicHash>
#include <QHash>

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;

namespace {

// A formula names a person category or a department by its name.
const QString kNamesCategory = u"EXISTS (SELECT 1 FROM WA_Formula WHERE WA_Formula.cWjGradeNum = ? "
                                "AND WA_Formula.cWjItemFormula LIKE ?)"_s;

} // namespace

Result<QString> calculationRecord(db::SuiteDatabase& db, const QString& category, int month)
{
    using Source = db::DigestSource;
    struct Part
    {
        QStringList tables; // all of them must exist
        Source source;
    };
    const QString monthSuffix = QString::number(month).rightJustified(2, u'0');
    const QList<Part> parts = {
        {{u"WA_account"_s},
         {u"WA_account"_s,
          {u"bMinus_tax"_s, u"bInteger"_s, u"iInteger_DW"_s, u"cMoney"_s},
          u"cWjGradeNum = ?"_s,
          {category}}},
        {{u"WA_WjItem"_s}, {u"WA_WjItem"_s, {u"iWjItem_id"_s}, u"cWjGradeNum = ?"_s, {category}}},
        // The fixed items stand in every category's run, listed or not.
        {{u"WA_WjtblSet"_s, u"WA_WjItem"_s},
         {u"WA_WjtblSet"_s,
          {u"iWjItem_id"_s, u"cSetWjItemName"_s, u"iSetWjItemStyle"_s, u"iSetWjItemLenth"_s, u"iDecimal"_s,
           u"iSetWjItemProp"_s},
          u"iWjItem_id <= ? OR cSetWjItemName = ? OR iWjItem_id IN "
          "(SELECT iWjItem_id FROM WA_WjItem WHERE cWjGradeNum = ?)"_s,
          {kLastFixedItemId, u"代扣税"_s, category}}},
        {{u"WA_Formula"_s},
         {u"WA_Formula"_s,
          {u"iFormulaNum"_s, u"iWjItem_id"_s, u"cWjItemFormula"_s},
          u"cWjGradeNum = ?"_s,
          {category}}},
        {{u"WA_SDS_p"_s},
         {u"WA_SDS_p"_s,
          {u"cSD_article"_s, u"iWjItem_id"_s, u"yOutlay"_s, u"yOutPluslay"_s},
          u"cWjGradeNum = ?"_s,
          {category}}},
        {{u"WA_SDS_SL"_s},
         {u"WA_SDS_SL"_s,
          {u"iSL_id"_s, u"yMin_level"_s, u"yMax_level"_s, u"iSL"_s, u"ySSKCS"_s},
          u"cWjGradeNum = ?"_s,
          {category}}},
        {{u"WA_currency"_s},
         {u"WA_currency"_s,
          {u"cHLDate"_s, u"iFlat"_s},
          u"cWjGradeNum = ? AND substr(cHLDate, length(cHLDate) - 1, 2) = ?"_s,
          {category, monthSuffix}}},
        // Which currency is the local one, and how each converts: the tax rule
        // reads both from here.
        {{u"foreigncurrency"_s},
         {u"foreigncurrency"_s, {u"cexch_name"_s, u"bcal"_s, u"iotherused"_s}, {}, {}}},
        {{u"WA_grade"_s, u"WA_Formula"_s},
         {u"WA_grade"_s, {u"iPsnGrd_id"_s, u"cPsnGrd"_s}, kNamesCategory, {category, u"%人员类别%"_s}}},
        {{u"Department"_s, u"WA_Dept"_s, u"WA_Formula"_s},
         {u"Department INNER JOIN WA_Dept ON Department.cDepCode = WA_Dept.cDept_Num"_s,
          {u"Department.cDepCode"_s, u"Department.cDepName"_s, u"Department.bDepEnd"_s},
          u"WA_Dept.cWjGradeNum = ? AND "_s + kNamesCategory,
          {category, category, u"%部门%"_s}}},
    };
    // A table the account lacks is a setting it does not have: the part says so.
    QList<Source> sources;
    QStringList shape;
    // Each table asked of the catalog once, however many parts read it.
    QHash<QString, bool> exists;
    const auto tableExists = [&](const QString& t) {
        auto it = exists.find(t);
        if (it == exists.end())
            it = exists.insert(t, db.tableExists(t));
        return *it;
    };
    for (const Part& p : parts) {
        const bool there = std::all_of(p.tables.cbegin(), p.tables.cend(), tableExists);
        if (there)
            sources << p.source;
        shape << (there ? u"+"_s : u"-"_s);
    }
    const Result<QList<db::TableDigest>> digests = db::rowsDigests(db, sources);
    if (!digests.ok())
        return digests.error().withMessage(u"the calculation's settings"_s);
    QStringList text{shape.join(QString())};
    for (const db::TableDigest& d : digests.value())
        text << QString::number(d.rows) + u':' + d.digest;
    return QString::fromLatin1(
        QCryptographicHash::hash(text.join(u'|').toUtf8(), QCryptographicHash::Sha1).toHex());
}

} // namespace wj::payroll
