#pragma once

#include "platform/db/condition.h"
#include "shell/authlist.h"
#include "shell/gridtreehelpers.h"
#include "shell/windowregistry.h"

#include <QString>
#include <QStringList>

// What the payroll-table opener hands the windows that show a table, and the
// hooks those windows register with the main window's registry. The windows
// live in the subsystems above (reports/tables, reports/analysis) and register
// when the main window is made; a hook nobody registered is absent, and the
// opener then ends what it began (task, menus) itself.
namespace wj::reports {

class OpenerCaller;
struct WjbRun;

// What a table window is opened with: the table and the operator's rights taken
// as it opens. No window reads another window's list or tree: the choice of the
// picker travels here.
struct TableWindowRequest
{
    int index = 0; // position in the category's id list
    int id = 0;    // iWjBName_id (giWjbId)
    QString name;  // cWjBName (gcWjbName)
    bool detail = true;
    shell::AuthList FieldItem;
    shell::AuthList FieldDept;
    // frmBMWjHZB3: 3 the department summary, 4 the person-category summary; 0
    // when the report tree or the table list opened it.
    int lngQueryId = 0;
    // The department picker's choice (frmWjBDepts_Z, frmWjBDeptsDetail, frmSelectDepartment).
    shell::DeptChoice departments;
    // The pay slips' chosen persons, as stored numbers (strCondition); empty: everybody.
    QStringList persons;
    // The payroll card's person or department (frmWjK).
    db::Condition cardCondition;
};

// The first step of a condition report, shown modally, with the item rights (strField).
struct WizardRequest
{
    int index = 0;
    int id = 0;
    QString name;
    shell::AuthList strField;
};

// A picker the opener shows: which table it chooses for, where it was opened
// from, and the help context of the list position (4002 … 4006).
struct PickerRequest
{
    int index = 0;
    int id = 0;
    QString name;
    // The table list opened it: the card's picker is shown only with department rights.
    bool fromTableList = false;
    // Help context id from the table list's position, 0 to keep the dialog's own.
    int helpContext = 0;
};
// 4002 … 4006 for positions 0 … 4 of the table list, else 0.
int pickerHelpContext(int listPosition);

// The department picker of the signature sheet and of further tables (frmWjBDepts_Z).
struct DeptPickAnswer
{
    shell::DeptChoice choice; // choice.gbOptCancel: left without confirming
};
// The department and person picker of the pay slips (frmWjBDeptsDetail).
struct PersonPickAnswer
{
    shell::DeptChoice choice;
    QStringList persons; // strCondition as stored numbers; empty: everybody
};
// The payroll card's person picker (frmWjK): HasDeptAuth is false when the
// operator has no department right (the picker said so); the condition names
// the chosen person (cPsn_Num) or department (cDept_Num) over the detail build's fields.
struct CardPickAnswer
{
    bool HasDeptAuth = true;
    bool gbOptCancel = true;
    db::Condition condition;
};
// The department range of the department summary (frmSelectDepartment); it
// remembers the choice itself.
struct DeptRangeAnswer
{
    bool gbOptCancel = true;
    shell::DeptChoice choice;
};
// The change reports' openers (ShowBDMXB, ShowBDHZB) make their own checks.
struct ChangeReportRequest
{
    int index = 0;
    int id = 0;
    QString name;
};

namespace hooks {

// Table windows, shown modelessly; each ends "WA04011", the report menus and
// gbReportTask when it closes.
inline constexpr shell::Hook<void(const TableWindowRequest&)> SignatureSheet{u"frmWjFFB3"};
inline constexpr shell::Hook<void(const TableWindowRequest&)> PaySlips{u"frmWjFFT3"};
inline constexpr shell::Hook<void(const TableWindowRequest&)> PayrollCard{u"frmWjK3"};
inline constexpr shell::Hook<void(const TableWindowRequest&)> DeptSummary{u"frmBMWjHZB3"};
// Tables of id 11 and above.
inline constexpr shell::Hook<void(const TableWindowRequest&)> FurtherTable{u"WjbTableWindow"};

// The condition reports' first steps, modal.
inline constexpr shell::Hook<void(const WizardRequest&)> ConditionSummary{u"frmTJHZB"};
inline constexpr shell::Hook<void(const WizardRequest&)> ConditionStatistics{u"frmTJTJB"};
inline constexpr shell::Hook<void(const WizardRequest&)> ConditionDetail{u"frmTJMXB"};

// Pickers, modal.
inline constexpr shell::Hook<DeptPickAnswer(const PickerRequest&)> DeptPicker{u"frmWjBDepts_Z"};
inline constexpr shell::Hook<PersonPickAnswer(const PickerRequest&)> PersonPicker{u"frmWjBDeptsDetail"};
inline constexpr shell::Hook<CardPickAnswer(const PickerRequest&)> CardPicker{u"frmWjK"};
inline constexpr shell::Hook<DeptRangeAnswer(const PickerRequest&)> DeptRangePicker{u"frmSelectDepartment"};

// The change reports (tables 9 and 10).
inline constexpr shell::Hook<void(const ChangeReportRequest&)> ShowBDMXB{u"ShowBDMXB"};
inline constexpr shell::Hook<void(const ChangeReportRequest&)> ShowBDHZB{u"ShowBDHZB"};

// The run's payroll-table engine state: the work table, the last build's facts
// and rights, the column types of the views.
inline constexpr shell::Hook<WjbRun*()> Run{u"WjbRun"};

// Closes the report manager (frmTableManager) when it is open.
inline constexpr shell::Hook<void()> CloseTableManager{u"frmTableManager.Close"};
// Hides the report manager when it is open, leaving it loaded: what opens an
// analysis's output window, a condition report's result or a change report
// calls it first.
inline constexpr shell::Hook<void()> HideTableManager{u"frmTableManager.Hide"};

// Closes the user-report window (frmUserEdit) when it is open; the analysis
// output window calls it when it closes.
inline constexpr shell::Hook<void()> CloseUserEdit{u"frmUserEdit.Close"};

// The opener from the report tree (frmTableManager.ShowWjB) and from the table
// list's 查 看, with the window it was called from; registered by this subsystem.
inline constexpr shell::Hook<void(int, const QString&, OpenerCaller*)> ShowWjB{u"frmTableManager.ShowWjB"};
inline constexpr shell::Hook<void(int, const QString&, OpenerCaller*)> OpenFromTableList{u"frmSelectTable.cmdOK"};

} // namespace hooks

} // namespace wj::reports
