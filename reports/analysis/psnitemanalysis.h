#pragma once

#include "reports/analysis/analysistable.h"

namespace wj::reports {

// Kind 5, 员工工资项目统计表: the chosen items over the analysed months for each
// person with payroll rows in the chosen department or below it, and a total.
class PsnItemAnalysis
{
public:
    static constexpr int kPrintTable = 26;
    static Status ShowPsnItemHead(AnalysisBuild& b);
    static Status FillPsnItem(AnalysisBuild& b);
};

// Kind 6, 分类统计表（按项目）: the chosen items over the analysed months for
// every person category of the unit, with average persons, each category's
// share of the last item (比重%) and that item per person (人均实发).
class GrdItemAnalysis
{
public:
    static constexpr int kPrintTable = 27;
    static Status ShowGrdItemHead(AnalysisBuild& b);
    static Status FillGrdItem(AnalysisBuild& b);
};

// Kind 6's columns: the permitted chosen items with the first 实发合计 swapped
// with the last entry, so that it is the last column of items.
QList<ItemRec> grdItemColumns(const AnalysisSelection& sel);

} // namespace wj::reports
