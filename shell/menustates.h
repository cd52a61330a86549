#pragma once

#include <QString>

#include <functional>

namespace wj::shell {

class MenuModel;
class MenuMirror;
class Notifier;
struct RunState;
struct Session;
struct Grade;

// The four menu states of the module (no category, category open, business
// window open, report window open) over the menu model, each change of an
// item with a portal function id mirrored into the portal's menu at once.
class MenuStates
{
public:
    MenuStates(MenuModel& model, const Session& session, const RunState& state, const Grade& grade, Notifier& notifier);

    // Without a mirror (or with one that throws) the items still change.
    void setMirror(MenuMirror* mirror) { m_mirror = mirror; }
    MenuModel& model() { return m_model; }

    // The portal's function id of a menu name; empty for names the portal does not know.
    static QString portalFunctionId(const QString& menuName);

    void SyncPortalMenu(const QString& menuName, bool enabled);
    void SetPortalMenuVisible(const QString& functionId, bool enabled);

    // The module has ended: every command of the portal's payroll menu is
    // greyed, so that none reaches a run whose database is closed.
    void DisablePortalMenus();

    void SetNoGradeMenus();
    void SetGradeMenus();
    // kind: "Person", "Data", "Money", "SDS", "Bank" or "FT".
    void LockExclusiveMenus(const QString& kind);
    void SetReportMenus(bool open);
    // False, after the notice titled "企业门户", when the item is disabled.
    bool CanRunMenu(const QString& menuName);
    void AfterMenuChange();

    // Single-category mode hides the category commands and their separators
    // and greys them in the portal; multiple-category mode shows them again.
    void ShowCategoryCommands(bool show);

    // A business window holds the exclusive menus (set by LockExclusiveMenus).
    bool funcLocked() const { return m_funcLocked; }
    // A report window's task is running; the report windows set and clear it.
    bool reportTask() const { return m_reportTask; }
    void setReportTask(bool running) { m_reportTask = running; }
    // The data-interface windows are open: the category items stay as they are.
    bool jkOpen() const { return m_jkOpen; }
    void setJkOpen(bool open) { m_jkOpen = open; }
    // Whether the personnel list is shown; unset means it is not.
    void setPersonnelListShown(std::function<bool()> shown) { m_personnelListShown = std::move(shown); }

private:
    void set(const QString& name, bool enabled);
    void enable(std::initializer_list<const char16_t*> names);
    void disable(std::initializer_list<const char16_t*> names);
    void remirror(const QString& name);
    void setText(const QString& name, int number);
    bool monthOpen() const;
    bool summaryCategory() const;
    bool personnelListShown() const { return m_personnelListShown && m_personnelListShown(); }

    MenuModel& m_model;
    const Session& m_session;
    const RunState& m_state;
    const Grade& m_grade;
    Notifier& m_notifier;
    MenuMirror* m_mirror = nullptr;
    bool m_funcLocked = false;
    bool m_reportTask = false;
    bool m_jkOpen = false;
    std::function<bool()> m_personnelListShown;
};

} // namespace wj::shell
