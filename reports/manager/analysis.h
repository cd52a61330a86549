#pragma once

#include "platform/core/result.h"
#include "reports/manager/itemlist.h"
#include "shell/authlist.h"
#include "shell/gridtreehelpers.h"
#include "shell/windowregistry.h"

#include <QList>
#include <QString>

#include <functional>

namespace wj::db {
class SuiteDatabase;
}
namespace wj::shell {
class Notifier;
class TaskGate;
struct Session;
} // namespace wj::shell

namespace wj::reports {

class OpenerCaller;

// A payroll item of the analyses: its name and iWjItem_id.
struct ItemRec
{
    QString name;
    int iWjItem_id = 0;
    friend bool operator==(const ItemRec&, const ItemRec&) = default;
};

// A person category: iPsnGrd_id and cPsnGrd.
struct PsnGrdRec
{
    int id = 0;
    QString name;
    friend bool operator==(const PsnGrdRec&, const PsnGrdRec&) = default;
};

// What the analyses' option dialogs and output windows share: one per module
// run, owned by the run, filled by InitAnalysis and the dialogs. A dialog
// answers whether it was confirmed; nothing here stands for gbOptCancel.
struct AnalysisSelection
{
    int giAnaKind = 0;
    // The tree node's text when the report tree opened the analysis; the item chooser shows it.
    QString nodeText;

    // The rights taken when the lists were loaded; every read of the analysis keeps to them.
    shell::AuthList depts = shell::AuthList::all();
    shell::AuthList items = shell::AuthList::all();

    QList<ItemRec> gAllItems; // the category's permitted number items, in item order
    QList<ItemRec> gSelItems; // chosen items, in column order
    ItemRec gSelItem;         // the one chosen item
    QList<PsnGrdRec> gPsnGrds; // every person category, by iPsnGrd_id
    QList<shell::SelDept> gSelDepts; // chosen departments, in tree order
    shell::SelDept gSelDept;         // the one chosen department; at load the first permitted top department
    bool gbSelSubDepts = false;
    int giAnaBeginMonth = 1;
    int giAnaEndMonth = 1;

    // 工资总额 of the growth analysis.
    QList<ItemRec> gTotalAddItems;
    QList<ItemRec> gTotalSubItems;
    bool gbTotalItemsSet = false;

    // frmDepts_Z's 按分类部门统计表 when it was confirmed (kind 7's IsCheck).
    bool Checkclass = false;

    int giAllItemCount() const { return static_cast<int>(gAllItems.size()); }
    int giSelItemCount() const { return static_cast<int>(gSelItems.size()); }
    int giPsnGrdCount() const { return static_cast<int>(gPsnGrds.size()); }
    int giSelDeptCount() const { return static_cast<int>(gSelDepts.size()); }
};

enum class AnalysisReady
{
    Ready,
    NoMonthData,  // giBizYear " 年 " giBizMonth " 月的工资尚未录入！" (information, "工资表")
    NotSummed,    // "工资数据尚未汇总" (information, "工资分析表")
    NoItemRights, // "没有访问任何工资项目的权限！" (warning, "工资管理")
    NoDepartment, // "无部门可选。" (information, "工资分析表")
    Failed,       // a read failed: "工资分析数据读取失败：" + the database's reason
};

struct AnalysisLoadEnv
{
    db::SuiteDatabase* db = nullptr;
    QString category;
    int giMonth = 1;
    shell::AuthList depts = shell::AuthList::all();
    shell::AuthList items = shell::AuthList::all();
};

// InitAnalysis: the category is ready for the analyses (data in the business
// month, a summary of any month) and the selection's lists are loaded anew
// within the rights: the 工资总额 definition emptied, months 1 to giMonth, the
// permitted number items, every person category and the first permitted
// top-level department of the category. On a refusal the selection keeps
// nothing of a previous load. The reason of a failure is in *reason.
AnalysisReady InitAnalysis(const AnalysisLoadEnv& env, AnalysisSelection& sel, QString* reason = nullptr);

// The refusal's message, title and icon as the notifier takes them; empty text for Ready.
struct AnalysisMessage
{
    QString text;
    QString title;
    int icon = 0; // shell::Notifier::Icon
};
AnalysisMessage analysisReadyMessage(AnalysisReady ready, int bizYear, int bizMonth, const QString& reason = {});

// The option dialogs of the analyses. Depts is frmDepts_Z with 按分类部门统计表
// hidden, DeptsByClass with it shown; DeptsWithSubs is frmDepts_Z2 with
// 选定下级部门 ticked and hidden.
enum class AnalysisDialog
{
    Depts,
    DeptsByClass,
    DeptsWithSubs,
    Items,      // frmItemsSel_Z
    OneItem,    // frmOneItemSel_Z
    Months,     // frmBEMonth_Z
    DeptMonths, // frmDeptBEMonth_Z
    Increase,   // frmIncrease_Z
};

// A kind's option dialogs in order and the help context id of its output window (0: none).
struct AnalysisChain
{
    QList<AnalysisDialog> dialogs;
    int helpContext = 0;
};
AnalysisChain analysisChain(int kind);

// The output window of kinds other than 3 (frmTable_Z), opened after the task was granted.
struct AnalysisTableRequest
{
    int kind = 0;
    bool IsCheck = false; // kind 7: departments under person categories or the reverse
    int helpContext = 0;
};

namespace hooks {
// The analysis state of the run.
inline constexpr shell::Hook<AnalysisSelection*()> Analysis{u"AnalysisSelection"};
// A modal option dialog over the selection; true when it was confirmed.
inline constexpr shell::Hook<bool(AnalysisDialog, AnalysisSelection&)> AnalysisOptions{u"AnalysisOptions"};
inline constexpr shell::Hook<void(const AnalysisTableRequest&)> AnalysisTable{u"frmTable_Z"};
// The growth window's preparation (dbHeaderForm_Load): false when it refused,
// having said why; then the window it prepared (frmDHeader_Z).
inline constexpr shell::Hook<bool()> GrowthPrepare{u"frmDHeader_Z.dbHeaderForm_Load"};
inline constexpr shell::Hook<void()> GrowthWindow{u"frmDHeader_Z"};
} // namespace hooks

struct AnalysisEnv
{
    const shell::WindowRegistry* windows = nullptr;
    shell::TaskGate* tasks = nullptr;
    shell::Notifier* notifier = nullptr;
    // SetReportMenus with gbReportTask.
    std::function<void(bool open)> reportMenus;
    // Kind 3: whether last year's account can be reached.
    std::function<bool()> lastYearExists;
};

enum class AnalysisOutcome
{
    Cancelled,   // a dialog was left without confirming (or nobody registered it): nothing begun
    Shown,       // the task was granted and the output window opened
    TaskRefused, // the task gate refused and said why
    NoLastYear,  // kind 3: "不能成功打开去年工资数据库!"
    NotPrepared, // kind 3: the growth window refused and said why
    NoWindow,    // nobody registered the output window: task and menus given back
};

// AnalysisDispatch: the kind's dialogs in order, stopping silently at a
// cancel; then the report manager hidden, task "WA04012" and the output
// window. The caller's hourglass, if any, is ended on every path. Every way
// into the analyses (the list, the function ids, the report tree) runs it.
AnalysisOutcome AnalysisDispatch(const AnalysisEnv& env, AnalysisSelection& sel, int kind,
                                 OpenerCaller* caller = nullptr);

// gbOptCancel after the dispatch: the dialogs were not all confirmed.
inline bool optionsCancelled(AnalysisOutcome outcome)
{
    return outcome == AnalysisOutcome::Cancelled;
}

} // namespace wj::reports
