#pragma once

#include "platform/core/result.h"
#include "reports/manager/itemlist.h"
#include "shell/authlist.h"
#include "shell/windowregistry.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace wj::db {
class SuiteDatabase;
}
namespace wj::setup {
class DataRights;
}
namespace wj::shell {
class Notifier;
class PeriodCalendar;
class TaskGate;
struct RunState;
struct Session;
} // namespace wj::shell

namespace wj::reports {

struct WjbRun;

// What the column choice (frmXZLM) is shown with: the change report (9 the
// detail, 10 the summary: iWjB_id) and the operator's item rights (strField).
struct ColumnChoiceRequest
{
    int iWjB_id = 9;
    shell::AuthList strField;
};

// What it answers: iSelState (0 not ended, 1 confirmed, 2 cancelled, the close
// box included) and the chosen items in the chosen list's order.
struct ColumnChoiceAnswer
{
    int iSelState = 0;
    QList<int> ids;
    QStringList names;
    // gcTJField: the names joined by ",".
    QString gcTJField() const { return names.join(u','); }
};

// What the change window (frmBDMX) is opened with: the table (giWjbId 9 the
// detail, 10 the summary), the category's start date (gdWjbStart), the
// department rights (FieldDept) and the chosen items, in order.
struct ChangeWindowRequest
{
    int giWjbId = 9;
    QDate gdWjbStart;
    shell::AuthList FieldDept;
    QList<int> itemIds;
    QStringList itemNames;
    QString gcTJField;
};

namespace hooks {

// The column choice of the change reports, modal.
inline constexpr shell::Hook<ColumnChoiceAnswer(const ColumnChoiceRequest&)> ColumnChoice{u"frmXZLM"};
// The change detail and summary window, modeless; it ends "WA04011", the
// report menus and gbReportTask when it closes.
inline constexpr shell::Hook<void(const ChangeWindowRequest&)> ChangeWindow{u"frmBDMX"};

} // namespace hooks

// One candidate of the column choice.
struct ColumnLine
{
    int id = 0;
    QString name;
    bool selected = false;
    friend bool operator==(const ColumnLine&, const ColumnLine&) = default;
};

// The column choice's two lists without a screen: the available items (List1)
// and the chosen ones (List2), the moves between them and the buttons' states.
class ColumnChoice
{
public:
    // FillColumnList: the category's number items within the rights, other than
    // 部门 and 人员类别, in the category's item order.
    static Result<QList<ColumnLine>> candidates(db::SuiteDatabase& db, const QString& category,
                                                const shell::AuthList& strField);

    ColumnChoice(QList<ColumnLine> candidates, int giWjbId);

    const QList<ColumnLine>& available() const { return m_available; }
    const QList<ColumnLine>& chosen() const { return m_chosen; }

    // A click on a line selects it or takes the selection away.
    void click(bool inChosen, int row);
    // >>, >, <, <<.
    void cmdLToRAll();
    void cmdLToRSel();
    void cmdRTolSel();
    void cmdRToLAll();

    struct Buttons
    {
        bool cmdLToRAll = false;
        bool cmdLToRSel = false;
        bool cmdRTolSel = false;
        bool cmdRToLAll = false;
        bool cmdOK = false;
        friend bool operator==(const Buttons&, const Buttons&) = default;
    };
    Buttons UpdateMoveButtons() const;

    // 确 认: false while nothing is chosen ("请至少选择一个栏目").
    bool confirm();
    void cancel();
    const ColumnChoiceAnswer& answer() const { return m_answer; }

    static QString instruction(int iWjB_id);
    static QString noneChosenText() { return QStringLiteral("请至少选择一个栏目"); }

private:
    QList<ColumnLine> m_all;
    QList<ColumnLine> m_available;
    QList<ColumnLine> m_chosen;
    int m_giWjbId = 9;
    ColumnChoiceAnswer m_answer;
};

// What the change reports' openers work with. Members left empty are passed over.
struct ChangeReportEnv
{
    db::SuiteDatabase* db = nullptr;
    const shell::Session* session = nullptr;
    const shell::RunState* state = nullptr;
    WjbRun* run = nullptr;
    shell::Notifier* notifier = nullptr;
    shell::TaskGate* tasks = nullptr;
    // SetReportMenus with gbReportTask.
    std::function<void(bool open)> reportMenus;
    std::function<std::shared_ptr<setup::DataRights>()> rights;
    // The accounting period of a date (GetPeriodOfDate).
    const shell::PeriodCalendar* calendar = nullptr;
    // PortalLogin.Parameter 10, for LastYearAccExists.
    AccountParameter parameter10;
    // The column choice, the change window, the report manager and the table list.
    const shell::WindowRegistry* windows = nullptr;
};

enum class ChangeOutcome
{
    Shown,        // the change window opened
    NoLastMonth,  // "无上月数据！"
    NoLastYear,   // January without last year's account: nothing said
    NoItemRights, // "没有访问任何工资项目的权限！"
    NotChosen,    // the column choice was not confirmed
    TaskRefused,  // "WA04011" refused (the task gate said why)
    NoDeptRights, // "没有访问任何部门的权限！"; the task ended, the menus restored
    NoWindow,     // nobody registered the change window; the task ended
};

// ShowBDMXB (table 9) and ShowBDHZB (table 10): the category's start month has
// no month before it; January needs last year's account; the column choice
// within the item rights; then, with the table list's progress look on, the
// report manager hidden and the table list closed, the report task and the
// change window with the department rights.
ChangeOutcome ShowChangeReport(const ChangeReportEnv& env, int tableId);
inline ChangeOutcome ShowBDMXB(const ChangeReportEnv& env)
{
    return ShowChangeReport(env, 9);
}
inline ChangeOutcome ShowBDHZB(const ChangeReportEnv& env)
{
    return ShowChangeReport(env, 10);
}

} // namespace wj::reports
