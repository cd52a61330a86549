/*
 * Builds the SQL conditions and item rules that payroll statements on a month share. The month
 * condition embeds the active-row condition, so the two cannot drift apart, and both item
 * functions apply the same two category flags to items 4, 5 and 6.
 */
#include "payroll/monthrows.h"

#include <QStringList>

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;

QString activeRowCondition()
{
    return u"COALESCE(WA_WjData.bTFBZ, 0) = 0 AND COALESCE(WA_WjData.bDCBZ, 0) = 0"_s;
}

QString activeMonthCondition()
{
    return u"WA_WjData.cWjGradeNum = ? AND WA_WjData.iMonth = ? AND "_s + activeRowCondition();
}

QString personTaxFlags()
{
    // A person with a taxed domestic entry and an untaxed foreign one gives 1 + 2 * 0 = 1: the
    // second CASE wants both flags on the same row.
    return u"max(CASE WHEN bTaxBz <> 0 THEN 1 ELSE 0 END) + "
           "2 * max(CASE WHEN bTaxBz <> 0 AND bForeign <> 0 THEN 1 ELSE 0 END)"_s;
}

bool categoryListsItem(int itemId, bool withholdsTax, bool carriesSmallChange)
{
    if (itemId == WithheldTax)
        return withholdsTax;
    if (itemId == ChangeKept || itemId == ChangeCarried)
        return carriesSmallChange;
    return true;
}

QList<int> itemsLeftOut(bool withholdsTax, bool carriesSmallChange)
{
    QList<int> out;
    if (!carriesSmallChange)
        out << ChangeKept << ChangeCarried;
    if (!withholdsTax)
        out << WithheldTax;
    return out;
}

bool IsFixedColumn(const QString& caption)
{
    static const QStringList fixed = {u"人员编号"_s, u"姓名"_s,     u"部门"_s,     u"人员类别"_s, u"实发合计"_s,
                                      u"应发合计"_s, u"扣款合计"_s, u"本月扣零"_s, u"上月扣零"_s, u"代扣税"_s};
    return fixed.contains(caption);
}

} // namespace wj::payroll
