#pragma once

#include "reports/analysis/analysistable.h"

namespace wj::reports {

// Kind 2, 分部门各月工资构成分析: one item month by month for each chosen
// department with its sub-departments, with average persons, the monthly and
// yearly per-capita amounts and the year total.
class DeptMonthAnalysis
{
public:
    static constexpr int kPrintTable = 24;
    static Status ShowDeptMonthHead(AnalysisBuild& b);
    static Status FillDeptMonth(AnalysisBuild& b);
};

// Kind 4, 部门工资项目构成分析表: the chosen items over the analysed months for
// each chosen department with its sub-departments, with average persons.
class DeptItemAnalysis
{
public:
    static constexpr int kPrintTable = 25;
    static Status ShowDeptItemHead(AnalysisBuild& b);
    static Status FillDeptItem(AnalysisBuild& b);
};

// The row caption's prefix for a department at a relative depth below the
// nearest chosen department above it (full-width blanks from depth 1).
QString deptDepthIndent(int depth);

} // namespace wj::reports
