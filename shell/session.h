#pragma once

#include "shell/grade.h"
#include "shell/payrolltablefilter.h"

#include <QDate>
#include <QString>

namespace wj::shell {

// Layout constants of business windows, in twips.
struct Layout
{
    int iTitleRowHeight = 480;
    int iRowHeight = 300;
    int iHeaderHeight = 675;
    int iMinWidth = 6000;
    int iMinHeight = 3000;
    int iMargin = 120;
    // Set by the toolbar-caption switch: 2300 with captions, 2105 without.
    int iTbrOffset = 0;
};

// What the login decided: who works in which account and year, at which business
// date, on which computer, under which run tag. Logic takes it as `const Session&`
// and never writes it.
//
// The business date and its period live here, not in the run state, because
// nearly every piece of logic reads them. Only the login (start-up, re-login),
// the change of business date and the account set-up wizard move them, through
// moveBusinessDate(), on the one session the run owns; logic keeps a reference to
// that session, so it sees the new date at once and never a copy of the old one.
struct Session
{
    // Business date and periods. giMonth always equals giPeriod.
    int giBizYear = 0;
    int giBizMonth = 0;
    int giBizDay = 0;
    int giAccYear = 0;
    int giPeriod = 0;
    int giMonth = 0;

    QString gcOperator;
    QString gcUserId;
    // Stays empty: the portal checks the password and the module never keeps it.
    QString gcUserPwd;
    QString gcAccId;
    // The account's name as the login gives it (PortalLogin.AccName). The run
    // state's gcAccName names the open category instead once one is open.
    QString gcAccountName;
    QString gcMachine;
    QString gcLocalCurName;
    QString gcLocalCurCode;

    QString gcAppPath;
    QString gcTempMdb;
    QString gcSessionTag;
    QString gcCommandLine;
    // The report id of the signature sheet in the suite's report list: the
    // report tree's payroll tables and analyses follow it (GetSignTableId).
    qint64 giSignTblId = 0;
    int giResLang = 1;

    // Never assigned during a run.
    QString gcAppDir;
    int giUserNum = 0;
    int giFuncMode = 0;

    QDate bizDate() const { return QDate(giBizYear, giBizMonth, giBizDay); }

    // The one writer of the business date: the date, its accounting period (which
    // is also the business month) and the account year.
    void moveBusinessDate(const QDate& date, int period, int accYear)
    {
        giBizYear = date.year();
        giBizMonth = date.month();
        giBizDay = date.day();
        giPeriod = period;
        giMonth = period;
        giAccYear = accYear;
    }
};

// What the shell keeps while the module runs: the start and unload flags, the
// window and menu flags, and the open category with its companions. Owned by the
// run; windows and the category commands change it, logic that needs a flag gets
// the flag's value.
struct RunState
{
    Layout gLayout;
    int giPageEditMode = 0;

    bool gbStartOk = false;
    bool gbUnloaded = false;
    bool gbDateBad = false;
    bool gbOnlyGrade = false;
    bool gbGradeOpen = false;
    bool gbHasGrade = false;
    bool gbGradeChosen = false;
    bool gbTbrText = true;
    // Where 选定下级部门 of the department pickers starts.
    bool gbSelSubDepts = false;

    // The open category ('000' while none is open) and its companions.
    Grade gGrade;
    // The category's name once one is open, the account's name before.
    QString gcAccName;
    bool gbRateMultiply = false;
    int giGradeDlgMode = 1; // 1 open, 0 delete
    int giLastMonth = 0;
    int giLastYear = 0;
    bool gbLocalCur = false;
    // The run's one department filter of the signature-sheet and pay-slip windows.
    PayrollTableFilter tableFilter;
};

// The session and the run state as one object, as the run owns them. Windows
// that are handed both still take this; logic takes `const Session&`.
struct LoginContext : Session, RunState
{
    Session& session() { return *this; }
    const Session& session() const { return *this; }
    RunState& state() { return *this; }
    const RunState& state() const { return *this; }
};

} // namespace wj::shell
