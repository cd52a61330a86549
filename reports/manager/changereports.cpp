/*
 * Keeps the column choice of the change reports without a screen and runs the steps that open a
 * change report's window. The choice holds the full candidate list beside the available and the
 * chosen lists: single moves shift marked lines between those two, whole moves refill them from
 * the full list. The opener checks the months and the item rights, asks for columns through the
 * window registry, and only then hides other windows and begins the task. Once the task is
 * granted, a refusal gives back both task and menus before returning.
 */
#include "reports/manager/changereports.h"

#include "reports/manager/reporthooks.h"
#include "reports/manager/wjbrun.h"
#include "setup/datarights.h"
#include "shell/calcstate.h"
#include "shell/grade.h"
#include "shell/notifier.h"
#include "shell/portalports.h"
#include "shell/session.h"

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using Icon = shell::Notifier::Icon;

Result<QList<ColumnLine>> ColumnChoice::candidates(db::SuiteDatabase& db, const QString& category,
                                                   const shell::AuthList& strField)
{
    const Result<QList<ItemListRow>> rows = ItemListSql(db, category, strField);
    if (!rows.ok())
        return rows.error();
    QList<ColumnLine> out;
    for (const ItemListRow& r : *rows)
        if (r.ch3 == 0 && r.ch2 != u"部门"_s && r.ch2 != u"人员类别"_s)
            out << ColumnLine{r.ch1, r.ch2};
    return out;
}

ColumnChoice::ColumnChoice(QList<ColumnLine> candidates, int giWjbId)
    : m_all(std::move(candidates))
    , m_available(m_all)
    , m_giWjbId(giWjbId)
{
}

QString ColumnChoice::instruction(int iWjB_id)
{
    return iWjB_id == 9 ? u"请从下列栏目中选定栏目进行对比："_s : u"请从下列栏目中选定若干栏目"_s;
}

void ColumnChoice::click(bool inChosen, int row)
{
    // A row outside the list, such as -1, changes nothing.
    QList<ColumnLine>& list = inChosen ? m_chosen : m_available;
    if (row >= 0 && row < list.size())
        list[row].selected = !list[row].selected;
}

namespace {

// The selected lines of from, in order, appended to to.
void moveSelected(QList<ColumnLine>& from, QList<ColumnLine>& to)
{
    // The index advances only past a line that stays, because takeAt pulls the next line into
    // place i. With A and B marked in A, B, C, i stays 0 for two turns and then passes C;
    // advancing every turn would skip B.
    for (qsizetype i = 0; i < from.size();) {
        if (from[i].selected) {
            ColumnLine line = from.takeAt(i);
            // The line arrives unmarked, so the move back needs a new click.
            line.selected = false;
            to << line;
        } else {
            ++i;
        }
    }
}

bool anySelected(const QList<ColumnLine>& list)
{
    return std::any_of(list.cbegin(), list.cend(), [](const ColumnLine& l) { return l.selected; });
}

} // namespace

void ColumnChoice::cmdLToRAll()
{
    m_available.clear();
    // Copying the full list puts the chosen lines back into candidate order, whatever order
    // earlier single moves gave them.
    m_chosen = m_all;
}

void ColumnChoice::cmdRToLAll()
{
    m_chosen.clear();
    m_available = m_all;
}

void ColumnChoice::cmdLToRSel()
{
    // Moved lines go to the end, so the order of the moves becomes the order of the ids and names
    // in the answer.
    moveSelected(m_available, m_chosen);
}

void ColumnChoice::cmdRTolSel()
{
    moveSelected(m_chosen, m_available);
}

ColumnChoice::Buttons ColumnChoice::UpdateMoveButtons() const
{
    Buttons b;
    if (m_chosen.isEmpty()) {
        // For tables 9 and 10 the button stays on with nothing chosen; confirm() then answers
        // false and the dialog can show noneChosenText().
        b.cmdOK = m_giWjbId == 9 || m_giWjbId == 10;
    } else {
        b.cmdRTolSel = anySelected(m_chosen);
        b.cmdRToLAll = true;
        b.cmdOK = true;
    }
    if (!m_available.isEmpty()) {
        b.cmdLToRSel = anySelected(m_available);
        b.cmdLToRAll = true;
    }
    return b;
}

bool ColumnChoice::confirm()
{
    if (m_chosen.isEmpty())
        return false;
    // Replacing the whole answer empties the ids and names of an earlier confirmation before the
    // loop appends.
    m_answer = {1, {}, {}};
    for (const ColumnLine& l : m_chosen) {
        m_answer.ids << l.id;
        m_answer.names << l.name;
    }
    return true;
}

void ColumnChoice::cancel()
{
    m_answer = {2, {}, {}};
}

ChangeOutcome ShowChangeReport(const ChangeReportEnv& env, int tableId)
{
    const shell::Session& s = *env.session;
    const auto say = [&](const QString& text, Icon icon) {
        if (env.notifier)
            env.notifier->notify(text, icon, u"工资管理"_s);
    };
    const auto menus = [&](bool open) {
        if (env.reportMenus)
            env.reportMenus(open);
    };

    // The category's first month has no month before it; a later year's does.
    const QDate start = shell::GetGradeStartDate(*env.db, env.state->gGrade.cWjGradeNum);
    // With a start date in period 3 of the current account year, month 3 is refused and month 4
    // passes. An invalid start date or an absent calendar skips this check.
    if (start.isValid() && start.year() == s.giAccYear && env.calendar
        && env.calendar->periodOfDate(start) == s.giMonth) {
        say(u"无上月数据！"_s, Icon::None);
        return ChangeOutcome::NoLastMonth;
    }
    if (s.giMonth == 1 && !LastYearAccExists(env.parameter10, s.gcAccId, s.giAccYear))
        return ChangeOutcome::NoLastYear;

    const std::shared_ptr<setup::DataRights> rights = env.rights ? env.rights() : nullptr;
    const shell::AuthList items = rights ? rights->GetAuthList(false) : shell::AuthList::all();
    if (items.isNone()) {
        say(u"没有访问任何工资项目的权限！"_s, Icon::Warning);
        menus(false);
        return ChangeOutcome::NoItemRights;
    }
    const std::optional<ColumnChoiceAnswer> chosen =
        env.windows ? env.windows->call(hooks::ColumnChoice, ColumnChoiceRequest{tableId, items}) : std::nullopt;
    // A missing answer, as when there is no window registry, counts like a cancelled choice.
    // Nothing has been hidden or begun yet, so there is nothing to undo.
    if (!chosen || chosen->iSelState != 1)
        return ChangeOutcome::NotChosen;

    // A named local, so that it lasts through every return below.
    const SelTableLook look(*env.run);
    if (env.windows) {
        env.windows->call(hooks::HideTableManager);
        env.windows->call(shell::hooks::UnloadTableList);
    }
    if (env.tasks && !env.tasks->TaskBegin(u"WA04011"_s))
        return ChangeOutcome::TaskRefused;
    menus(true);
    const shell::AuthList depts = rights ? rights->GetAuthList(true) : shell::AuthList::all();
    const auto endTask = [&] {
        if (env.tasks)
            env.tasks->TaskEnd(u"WA04011"_s);
        menus(false);
    };
    if (depts.isNone()) {
        say(u"没有访问任何部门的权限！"_s, Icon::Warning);
        endTask();
        return ChangeOutcome::NoDeptRights;
    }
    // Set after the last rights check and before the window is called, so a refusal for rights
    // leaves the run's table number as it was.
    env.run->giWjbId = tableId;
    const ChangeWindowRequest request{tableId, start, depts, chosen->ids, chosen->names, chosen->gcTJField()};
    if (!env.windows || !env.windows->call(hooks::ChangeWindow, request)) {
        endTask();
        return ChangeOutcome::NoWindow;
    }
    // Task and menus stay on here, since the modeless window ends them when it closes.
    return ChangeOutcome::Shown;
}

} // namespace wj::reports
