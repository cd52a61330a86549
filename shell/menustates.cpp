/*
 * Moves the menus from one state to another by enabling and disabling named items in the model and
 * passing the same change to the portal's mirror where the name has a function id. The state
 * routines are ordered lists of steps: a later step overrides an earlier one for the same item, so
 * moving a line can change the outcome. LockExclusiveMenus sets m_funcLocked, SetGradeMenus clears
 * it, and SetReportMenus(false) reads it to decide how much it may give back. The flags m_jkOpen
 * and m_reportTask come from outside and must be set before the routine that depends on them runs.
 */
#include "shell/menustates.h"

#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/menumodel.h"
#include "shell/notifier.h"
#include "shell/portalports.h"
#include "shell/stringtable.h"
#include "shell/yearendmenu.h"

#include <QHash>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

namespace {

// Eight of these names have no item in the main window; only mnuLKXset is
// ever mirrored, by the no-category state.
const QHash<QString, QString>& portalIds()
{
    // Names not listed here, such as mnuPrint or mnuExit, yield an empty id and change in the
    // model alone.
    static const QHash<QString, QString> ids = {
        {u"mnuPageSetup"_s, u"WA0202"_s},     {u"mnuNew"_s, u"WA01011"_s},
        {u"mnuOpen"_s, u"WA01012"_s},         {u"mnuClose"_s, u"WA01014"_s},
        {u"mnuRelease"_s, u"WA01013"_s},      {u"mnuAppendSet"_s, u"WA0102"_s},
        {u"mnuGradeSet"_s, u"WA0103"_s},      {u"mnuItemSet"_s, u"WA0104"_s},
        {u"mnuBNameSet"_s, u"WA0105"_s},      {u"mnuDeptSel"_s, u"WA0201"_s},
        {u"mnuLKXset"_s, u"WA501"_s},         {u"mnuPsn"_s, u"WA0301"_s},
        {u"mnuPRStandardSet"_s, u"WA0115"_s}, {u"mnuPRSchemeSet"_s, u"WA0116"_s},
        {u"mnuMainTain"_s, u"WA011201"_s},    {u"mnuPRSum"_s, u"WA0117"_s},
        {u"mnuGather"_s, u"WA0108"_s},        {u"mnuConstBankJK"_s, u"WA0602"_s},
        {u"mnuDataChange"_s, u"WA0302"_s},    {u"mnuMoney"_s, u"WA0303"_s},
        {u"mnuSDS"_s, u"WA0304"_s},           {u"mnuBankSend"_s, u"WA0305"_s},
        {u"mnuFT"_s, u"WA0306"_s},            {u"mnuMonthHandle"_s, u"WA0111"_s},
        {u"mnuReSettle"_s, u"WA0113"_s},      {u"mnuTableManager"_s, u"WA04018"_s},
        {u"mnuReport"_s, u"WA04011"_s},       {u"MWjFxb"_s, u"WA04012"_s},
        {u"mnuPay"_s, u"WA04013"_s},          {u"mnuPZFind"_s, u"WA05"_s},
        {u"mnuDataExport"_s, u"WA502"_s},     {u"mnuDataImport"_s, u"WA503"_s},
        {u"mnuPsnTrans"_s, u"WA0118"_s},      {u"mnuPsnCopy"_s, u"WA0107"_s},
        {u"mnuDataReceive"_s, u"WA0307"_s},
    };
    return ids;
}

} // namespace

MenuStates::MenuStates(MenuModel& model, const Session& session, const RunState& state, const Grade& grade,
                       Notifier& notifier)
    : m_model(model), m_session(session), m_state(state), m_grade(grade), m_notifier(notifier)
{
}

QString MenuStates::portalFunctionId(const QString& menuName)
{
    return portalIds().value(menuName);
}

void MenuStates::SyncPortalMenu(const QString& menuName, bool enabled)
{
    const QString id = portalFunctionId(menuName);
    if (!id.isEmpty())
        SetPortalMenuVisible(id, enabled);
}

void MenuStates::DisablePortalMenus()
{
    // A hash gives its values in no fixed order; sorting makes the sequence of portal calls the
    // same on each run. The model is not touched here.
    QStringList ids = portalIds().values();
    ids.sort();
    for (const QString& id : std::as_const(ids))
        SetPortalMenuVisible(id, false);
}

void MenuStates::SetPortalMenuVisible(const QString& functionId, bool enabled)
{
    if (!m_mirror)
        return;
    // The portal's menu is a mirror: its failure must not undo the module's state.
    try {
        m_mirror->SetMenuVisible(functionId, enabled);
    } catch (...) {
    }
}

void MenuStates::set(const QString& name, bool enabled)
{
    // The model is changed first and does not wait on the portal, so the window's item is right
    // with no mirror set or with one that throws.
    m_model.setEnabled(name, enabled);
    SyncPortalMenu(name, enabled);
}

void MenuStates::enable(std::initializer_list<const char16_t*> names)
{
    // No length is passed to fromUtf16, so each name must be a zero-terminated literal.
    for (const char16_t* n : names)
        set(QString::fromUtf16(n), true);
}

void MenuStates::disable(std::initializer_list<const char16_t*> names)
{
    for (const char16_t* n : names)
        set(QString::fromUtf16(n), false);
}

void MenuStates::remirror(const QString& name)
{
    // Sends the portal what the model already holds, without changing the model. A name the model
    // lacks is sent as enabled, the default of MenuItemState.
    SyncPortalMenu(name, m_model.isEnabled(name));
}

void MenuStates::setText(const QString& name, int number)
{
    m_model.setText(name, resString(number));
}

bool MenuStates::monthOpen() const
{
    // The comparison is strict: with month 3 closed last, month 4 is open, while month 3 itself is
    // not.
    return m_grade.iLastMonth < m_session.giMonth;
}

bool MenuStates::summaryCategory() const
{
    return m_grade.cWjGradeNum == u"998"_s;
}

void MenuStates::SetNoGradeMenus()
{
    enable({u"mnuNew", u"mnuOpen"});
    disable({u"mnuClose"});
    enable({u"mnuRelease", u"mnuReLogin", u"mnuExit", u"mnuChangeTime"});

    disable({u"mnuPageSetup", u"mnuPrint", u"mnuPreview", u"mnuTrans", u"mnuLocate", u"mnuFilter", u"mnuReplace"});

    // The department item has two captions: text 86 here and text 18 from SetGradeMenus when
    // several categories are in use.
    setText(u"mnuDeptSel"_s, 86);
    AfterMenuChange();
    enable({u"mnuDeptSel"});
    SyncPortalMenu(u"mnuLKXset"_s, true);

    enable({u"mnuGradeSet", u"mnuItemSet", u"mnuAppendSet", u"mnuBNameSet"});
    disable({u"mnuPsn", u"mnuDataChange", u"mnuMoney", u"mnuSDS", u"mnuBankSend", u"mnuFT"});

    // Also gives mnuMonthHandle its year-end caption, which SetGradeMenus replaces with text 53
    // once a category is open.
    showYearEndCommand(*this, m_session);

    disable({u"mnuReport", u"MWjFxb", u"mnuPay", u"mnuTableManager", u"mnuUserTable", u"mnuPZFind",
             u"mnuDataReceive", u"mnuPsnCopy"});
    enable({u"mnuGather"});

    // Without gbHasGrade the item keeps whatever state it had before; it is not enabled here.
    if (m_state.gbHasGrade)
        disable({u"mnuMainTain"});

    disable({u"mnuTileHorizontal", u"mnuTileVertical", u"mnuCascade", u"mnuArrangeIcon"});
    // The last of the two calls for this name stands, so the portal ends with the entry off.
    SyncPortalMenu(u"mnuLKXset"_s, false);
}

void MenuStates::SetGradeMenus()
{
    const bool single = m_state.gbOnlyGrade;

    // With the data-interface windows open these items keep their present state, and the later
    // steps for mnuDataReceive and mnuChangeTime are held back in the same way.
    if (!m_jkOpen) {
        enable({u"mnuOpen", u"mnuClose"});
        disable({u"mnuRelease"});
        enable({u"mnuChangeTime", u"mnuReLogin", u"mnuExit"});
    }

    enable({u"mnuReSettle", u"mnuPageSetup", u"mnuPrint", u"mnuPreview", u"mnuTrans", u"mnuLocate", u"mnuFilter",
            u"mnuReplace"});

    // The set-up items follow the month: with iLastMonth 3 they are enabled in month 4 and
    // disabled in month 3. The steps below narrow this further.
    if (monthOpen()) {
        enable({u"mnuDeptSel", u"mnuGradeSet", u"mnuItemSet", u"mnuAppendSet", u"mnuBNameSet"});
        if (!m_jkOpen)
            enable({u"mnuDataReceive"});
        enable({u"mnuPsnCopy", u"mnuMainTain"});
    } else {
        disable({u"mnuDeptSel", u"mnuGradeSet", u"mnuItemSet", u"mnuAppendSet", u"mnuBNameSet", u"mnuDataReceive",
                 u"mnuPsnCopy", u"mnuMainTain"});
    }

    // Must come after the month test, which may just have enabled mnuPsnCopy: a single category
    // has no other one to copy persons from.
    if (single) {
        disable({u"mnuPsnCopy"});
    } else {
        remirror(u"mnuPsnCopy"_s);
        setText(u"mnuDeptSel"_s, 18);
        AfterMenuChange();
    }

    enable({u"mnuPsn", u"mnuDataChange", u"mnuMoney", u"mnuSDS", u"mnuBankSend", u"mnuFT"});

    // Only shows the command again; whether it can run is settled by the category test further
    // down.
    m_model.setVisible(u"mnuMonthHandle"_s, true);
    SyncPortalMenu(u"mnuMonthHandle"_s, true);
    setText(u"mnuMonthHandle"_s, 53);
    m_model.setVisible(u"Line16"_s, true);

    enable({u"mnuReport", u"MWjFxb", u"mnuPay", u"mnuTableManager", u"mnuUserTable", u"mnuPZFind"});
    disable({u"mnuGather"});

    // Takes back the open and close items enabled at the top. mnuNew is switched off in the portal
    // alone, and its state in the model stays.
    if (single) {
        disable({u"mnuOpen", u"mnuClose", u"mnuRelease"});
        SyncPortalMenu(u"mnuNew"_s, false);
    }

    enable({u"mnuTileHorizontal", u"mnuTileVertical", u"mnuCascade", u"mnuArrangeIcon"});

    // Has the last word on these items: category 998 loses all four even when the open month
    // enabled mnuPsnCopy and mnuDeptSel above. For other categories the two remirror calls repeat
    // the state already reached.
    if (!summaryCategory()) {
        if (!m_jkOpen)
            enable({u"mnuChangeTime"});
        remirror(u"mnuPsnCopy"_s);
        enable({u"mnuMonthHandle"});
        remirror(u"mnuDeptSel"_s);
    } else {
        disable({u"mnuChangeTime", u"mnuPsnCopy", u"mnuMonthHandle", u"mnuDeptSel"});
    }

    // The items have just been set afresh for an open category, so the hold of a business window
    // ends here.
    m_funcLocked = false;
    // The steps above enabled items that a running report must keep disabled, mnuReport among
    // them, so its restrictions are laid on again last.
    if (m_reportTask)
        SetReportMenus(true);
}

void MenuStates::LockExclusiveMenus(const QString& kind)
{
    disable({u"mnuOpen", u"mnuClose", u"mnuRelease", u"mnuNew", u"mnuChangeTime", u"mnuReLogin"});
    disable({u"mnuPsn", u"mnuDataChange", u"mnuMoney", u"mnuSDS", u"mnuBankSend", u"mnuFT", u"mnuMonthHandle",
             u"mnuReSettle", u"mnuDeptSel", u"mnuGradeSet", u"mnuAppendSet", u"mnuBNameSet", u"mnuItemSet",
             u"mnuMainTain", u"mnuPsnCopy"});
    // The personnel list edits persons, not their categories or fields.
    if (kind == u"Person"_s)
        enable({u"mnuGradeSet", u"mnuAppendSet", u"mnuBNameSet"});
    // Makes SetReportMenus(false) leave the exclusive items disabled when a report closes over a
    // business window. The report items are not locked above, so that order of events can occur.
    m_funcLocked = true;
}

void MenuStates::SetReportMenus(bool open)
{
    // The earlier states are not saved; closing works them out again from the flags, the month and
    // the category. Business items such as mnuPsn are left as they are.
    if (open) {
        disable({u"mnuTableManager", u"mnuReport", u"MWjFxb", u"mnuPay", u"mnuPZFind"});
        disable({u"mnuNew", u"mnuOpen", u"mnuClose", u"mnuRelease", u"mnuChangeTime", u"mnuReLogin", u"mnuExit"});
        disable({u"mnuDeptSel", u"mnuGradeSet", u"mnuItemSet", u"mnuAppendSet", u"mnuBNameSet", u"mnuMainTain",
                 u"mnuMonthHandle", u"mnuPsnCopy"});
        return;
    }

    enable({u"mnuTableManager", u"mnuReport", u"MWjFxb", u"mnuPay", u"mnuPZFind"});
    // The report items come back regardless, but the rest belongs to the business window or the
    // data-interface windows while one of them holds it.
    if (!m_funcLocked && !m_jkOpen) {
        const bool single = m_state.gbOnlyGrade;
        if (!single) {
            disable({u"mnuNew"});
            enable({u"mnuOpen", u"mnuClose"});
            disable({u"mnuRelease"});
        }
        enable({u"mnuChangeTime", u"mnuReLogin", u"mnuExit"});
        // In a closed month nothing is done, so the set-up items stay disabled as the opening of
        // the report left them.
        if (monthOpen()) {
            enable({u"mnuDeptSel", u"mnuGradeSet", u"mnuItemSet", u"mnuAppendSet", u"mnuBNameSet", u"mnuMainTain"});
            if (!summaryCategory()) {
                enable({u"mnuMonthHandle"});
                set(u"mnuPsnCopy"_s, !single);
            } else {
                disable({u"mnuMonthHandle", u"mnuPsnCopy"});
            }
        }
    }
    // Stands outside the lock test on purpose: the personnel list sets the lock yet keeps these
    // three items, which opening the report disabled.
    if (personnelListShown())
        enable({u"mnuGradeSet", u"mnuAppendSet", u"mnuBNameSet"});
}

bool MenuStates::CanRunMenu(const QString& menuName)
{
    // Asks the model, not the portal. A name the model does not know counts as enabled and passes
    // without a notice.
    if (m_model.isEnabled(menuName))
        return true;
    m_notifier.notify(u"由于互斥功能正在运行或者系统相关设置步骤未完成，此功能暂时不可用。"_s, Notifier::Icon::Information,
                      u"企业门户"_s);
    return false;
}

void MenuStates::AfterMenuChange()
{
    // Kept as the hook that a text change of the department item calls; the
    // portal's menu carries its own captions, so nothing follows from it.
}

void MenuStates::ShowCategoryCommands(bool show)
{
    // Sets visibility only; the enabled flags in the model stay, and the state routines decide
    // whether a shown item can run.
    for (const QString& name : {u"mnuNew"_s, u"mnuOpen"_s, u"mnuClose"_s, u"mnuRelease"_s}) {
        m_model.setVisible(name, show);
        SyncPortalMenu(name, show);
    }
    m_model.setVisible(u"line0"_s, show);
    m_model.setVisible(u"line1"_s, show);
}

void showYearEndCommand(MenuStates& menus, const Session& session)
{
    // The year-end runs in the month-end dialog with no category open; hidden,
    // as it once was, several categories had no way to it but a scenario program.
    MenuModel& model = menus.model();
    const QString name = u"mnuMonthHandle"_s;
    model.setText(name, resString(87));
    model.setVisible(name, true);
    model.setVisible(u"Line16"_s, true);
    // In period 12 the command can run; in period 11 it is shown but greyed, in the window and in
    // the portal alike.
    const bool december = session.giPeriod == 12;
    model.setEnabled(name, december);
    menus.SyncPortalMenu(name, december);
}

} // namespace wj::shell
