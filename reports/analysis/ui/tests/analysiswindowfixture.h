#pragma once

#include "reports/manager/analysis.h"
#include "reports/manager/tests/reportsfixture.h"
#include "shell/session.h"
#include "shell/windowregistry.h"
#include "testsupport/scriptedmessageservice.h"

namespace wj::reports::test {

// 实发合计's item id.
constexpr int kNetPay = 3;

// An analysis window's run over the reports account: category 001 工资类别一 of
// 2005 (the test sets the month and the selection), the window registry, and how
// often the window ended the report task and hid the analysis list.
class AnalysisWindowTest : public ReportsTest
{
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        session.giAccYear = 2005;
        state.gGrade.cWjGradeNum = QStringLiteral("001");
        state.gGrade.cWjGradeName = QStringLiteral("工资类别一");
    }

    // What an analysis window takes from the run.
    template <class Services>
    void wire(Services& s, shell::PrintRun* print)
    {
        s.db = &db();
        s.session = &session;
        s.state = &state;
        s.sel = &sel;
        s.print = print;
        s.windows = &registry;
        s.endReportTask = [this] { ++ended; };
        s.hideAnalysisList = [this] { ++listHidden; };
    }

    shell::Session session;
    shell::RunState state;
    AnalysisSelection sel;
    shell::WindowRegistry registry;
    int ended = 0;
    int listHidden = 0;
    wj::test::ScriptedMessageService messages;
};

} // namespace wj::reports::test
