#pragma once

#include "reports/analysis/analysistable.h"

namespace wj::reports {

// Kind 7, 分类统计表（按部门）: the chosen departments crossed with every person
// category over the analysed months, average persons and the chosen items.
// IsCheck nests the departments under the person categories instead.
class GrdDeptAnalysis
{
public:
    static constexpr int kPrintTable = 28;
    static Status ShowGrdDeptHead(AnalysisBuild& b);
    // FillDeptGrd when IsCheck, else FillGrdDept.
    static Status fill(AnalysisBuild& b);
    static Status FillGrdDept(AnalysisBuild& b);
    static Status FillDeptGrd(AnalysisBuild& b);
};

// Kind 8, 分类统计表（按月）: one item for every person category month by month
// up to the business month, with per-capita columns and a total row.
class GrdMonthAnalysis
{
public:
    static constexpr int kPrintTable = 29;
    static Status ShowGrdMonthHead(AnalysisBuild& b);
    static Status FillGrdMonth(AnalysisBuild& b);
};

} // namespace wj::reports
