#pragma once

#include <QList>
#include <QString>

// What every statement on a month's payroll rows agrees on: which rows take
// part, which items are fixed, and which items a category lists.
namespace wj::payroll {

// The condition that keeps a row in the month's payroll: neither pay stopped nor
// transferred out. A Null flag counts as clear, as in the table engine and the
// category summary: a row is in or out of every statement alike.
// The columns are qualified with WA_WjData, so it fits joins as well.
QString activeRowCondition();

// "WA_WjData.cWjGradeNum = ? AND WA_WjData.iMonth = ? AND <active>", binding
// category then month.
QString activeMonthCondition();

// Over a person's entries in the person file (WA_psn rows of one category,
// number and name): 1 when one of them is taxed, plus 2 when a taxed one is a
// foreigner. An aggregate, so that a person entered twice counts once.
QString personTaxFlags();

// The six items every account holds; ids above 6 are the categories' own.
enum FixedItemId : int {
    GrossPay = 1,      // 应发合计
    Deductions = 2,    // 扣款合计
    NetPay = 3,        // 实发合计
    ChangeKept = 4,    // 本月扣零
    ChangeCarried = 5, // 上月扣零
    WithheldTax = 6,   // 代扣税
};
constexpr int kLastFixedItemId = 6;
inline bool isFixedItemId(int id)
{
    return id >= 1 && id <= kLastFixedItemId;
}

// Whether a category that withholds tax or carries small change (or not) lists
// the item: 6 only with tax withheld, 4 and 5 only with small change, even
// where their columns exist from an earlier setting.
bool categoryListsItem(int itemId, bool withholdsTax, bool carriesSmallChange);

// Ids a category's item list leaves out, for a NOT IN of bound values.
QList<int> itemsLeftOut(bool withholdsTax, bool carriesSmallChange);

// The captions of the grid no cell edit may touch: the person columns and the
// fixed items.
bool IsFixedColumn(const QString& caption);

// The five person columns in front of the items.
inline constexpr int kPersonColumns = 5;

} // namespace wj::payroll
