#pragma once

#include "platform/money/decimal.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::tax {

// The withholding report's parameters of one currency (the public members of
// frmSDMain_f / frmSDMainWB_f). They live for the run: the report, the rate
// table and the column choice read and write them after the dialog has closed.
struct TaxReportParams
{
    int miItemId = 0;
    QString mcSDarticle;
    money::Decimal myOutlay;
    money::Decimal myOutPluslay;
    QString mcTitleStr; // codes "0".."2" of the ticked optional columns
    QString mcUserName;
};

struct OfferedItem
{
    int id = 0;
    QString name;
};

// The SQL of the parameters dialog.
class TaxMonthStore
{
public:
    explicit TaxMonthStore(db::SuiteDatabase& db)
        : m_db(db)
    {}
    // The category's number items except 代扣税, in the category's item order.
    QList<OfferedItem> offeredItems(const QString& grade);
    // Empty on success, else the database's reason. A new tax base item takes
    // the calculated mark of the category's open months in the same transaction.
    QString storeParameters(const QString& grade, const QString& article, int itemId);
    bool hasReport(const QString& grade, int month);
    QString deleteReport(const QString& grade, int month);

private:
    db::SuiteDatabase& m_db;
};

// What the dialog shows when it opens.
struct TaxMonthView
{
    QList<OfferedItem> items;
    int current = 0; // the stored item, or the first entry
    QString article;
};

// The category and month the dialog works on, and the operator's item rights.
struct TaxMonthContext
{
    QString grade;
    int accYear = 0;
    int month = 0;
    int lastYear = 0;
    int lastMonth = 0;
    bool withholds = false; // gGrade.bMinus_tax
    QString operatorName;
    // DataRights::HasItemRight; unset: the operator sees every item.
    std::function<bool(const QString& itemName)> hasItemRight;
};

class TaxMonthLogic
{
public:
    // Fills the params' deductions and preparer; returns what the controls show.
    static TaxMonthView open(TaxMonthStore& store, db::SuiteDatabase& db, const TaxMonthContext& c,
                             TaxReportParams& params);

    struct Outcome
    {
        enum class Kind
        {
            Proceed,    // stored; the report opens
            Refused,    // nothing stored: rights (warning)
            MonthAhead, // stored, then refused (information): the dialog stays
            Failed      // a database error (error icon)
        };
        Kind kind = Kind::Proceed;
        QString message;
    };
    // ticked: positions 0..2 of the optional columns. askRecompute answers
    // "是否重算数据？" (Yes: true).
    static Outcome confirm(TaxMonthStore& store, const TaxMonthContext& c, const QList<int>& ticked,
                           const QString& article, const OfferedItem& item,
                           const std::function<bool()>& askRecompute, TaxReportParams& params);
};

inline const QString kNoItemRightText = QStringLiteral("此操作员没有访问此项目的权限！");
inline const QString kMonthAheadText = QStringLiteral("月份超前！当前月没有工资数据。");
inline const QString kRecomputeText = QStringLiteral("是否重算数据？");

} // namespace wj::tax
