#pragma once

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

// The login and the run: who works in which account, year and month. Written by
// start-up, re-login, the change of business date, the set-up wizard and the
// category operations; every other piece of logic gets it passed in.
struct LoginContext
{
    // Business date and periods. giMonth always equals giPeriod after a writer.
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
    QString gcAccName;
    QString gcMachine;
    QString gcLocalCurName;
    QString gcLocalCurCode;
    bool gbRateMultiply = false;

    QString gcAppPath;
    QString gcTempMdb;
    QString gcSessionTag;
    QString gcCommandLine;
    int giSignTblId = 0;
    int giResLang = 1;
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

    // Companions of the open category.
    int giGradeDlgMode = 1; // 1 open, 0 delete
    int giLastMonth = 0;
    int giLastYear = 0;
    bool gbLocalCur = false;

    // Never assigned during a run.
    QString gcAppDir;
    int giUserNum = 0;
    int giFuncMode = 0;

    QDate bizDate() const { return QDate(giBizYear, giBizMonth, giBizDay); }
};

// The run's one login record, owned by the shell. Windows read it; logic takes
// it as a parameter.
LoginContext& loginState();

// The computer's name up to its first NUL character, blanks trimmed.
QString computerName();
QString cutAtNulAndTrim(const QString& raw);

// The terminal-session number of this workstation (XDG_SESSION_ID), empty when there is none.
QString terminalSessionId();
// The run tag: the terminal-session number followed by a random number, made once per run.
QString makeSessionTag();

} // namespace wj::shell
