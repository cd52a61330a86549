#pragma once

#include "reports/analysis/analysistable.h"

namespace wj::reports {

// Kind 0, 工资项目分析（按部门）: the chosen items month by month for one chosen
// department with its sub-departments, with the monthly average and the year total.
class ItemDeptAnalysis
{
public:
    static constexpr int kPrintTable = 22;
    static Status ShowItemDeptHead(AnalysisBuild& b);
    // The department at index of the chosen ones (cmb's list index).
    static Status FillItemDept(AnalysisBuild& b, int index);
};

// Kind 1, 员工工资汇总表（按部门）: one item for every person of the chosen
// departments month by month, with department subtotals and a total row.
class PsnSumAnalysis
{
public:
    static constexpr int kPrintTable = 23;
    static Status ShowPsnSumHead(AnalysisBuild& b);
    static Status FillPsnSum(AnalysisBuild& b);
};

} // namespace wj::reports
