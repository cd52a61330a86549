#pragma once

#include "closing/closingprompts.h"
#include "closing/nextyeardatabase.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace wj::db {
class SuiteDatabase;
}
namespace wj::shell {
class MenuStates;
class ModuleRegistries;
class TaskGate;
class WindowRegistry;
struct LoginContext;
struct PeriodCalendar;
} // namespace wj::shell

namespace wj::closing {

class ClearZeroLists;
class PortalPeriod;
struct ClearChoice;

// What the closing windows need of the run.
struct ClosingSite
{
    db::SuiteDatabase* db = nullptr;
    shell::LoginContext* login = nullptr;
    const shell::PeriodCalendar* calendar = nullptr;
    PortalPeriod* portal = nullptr;
    // SetGradeMenus after a month-end; none in tests that do not look.
    shell::MenuStates* menus = nullptr;
    // Ends the reversal's task "WA0113" when its windows unload.
    shell::TaskGate* tasks = nullptr;
    const shell::WindowRegistry* registry = nullptr;
    // The year-end's way to next year's account and its migrators.
    AccountYearParameter parameter10;
    std::function<Status(db::SuiteDatabase&)> migrate;
    // The category seeders that write the summary category's default rows.
    const shell::ModuleRegistries* registries = nullptr;
};

// The closing's messages through the message service.
class MessagePrompts final : public ClosingPrompts
{
public:
    bool ask(const QString& text) override;
    void tell(const Message& message) override;
};

// "月末处理": the month-end (Option1) and, while no category is open (with a
// single category: in period 12), the year-end (Option2).
class frmEndOfMonthProcess : public QDialog
{
    Q_OBJECT

public:
    frmEndOfMonthProcess(ClosingSite site, QWidget* parent = nullptr);

    void Option1_Click();
    void Option2_Click();
    void Command1_Click();

private:
    // frmClearZero_c over the lists: the choice, or nothing when cancelled.
    std::optional<ClearChoice> chooseClear(ClearZeroLists& lists);
    void yearEnd();

    ClosingSite m_site;
    QRadioButton* m_option1 = nullptr;
    QRadioButton* m_option2 = nullptr;
    QGroupBox* m_frame1 = nullptr;
    QGroupBox* m_frame2 = nullptr;
    QPushButton* m_confirm = nullptr;
};

// "选择清零项目": chooses the items the new period begins with cleared. It
// writes nothing: its lists are its answer, and Accepted means 确认.
class frmClearZero_c : public QDialog
{
    Q_OBJECT

public:
    explicit frmClearZero_c(ClearZeroLists& lists, QWidget* parent = nullptr);

    void Command1_Click(); // >>
    void Command2_Click(); // >
    void Command3_Click(); // <
    void Command4_Click(); // <<
    void Command5_Click(); // 确认

private:
    void refill();

    ClearZeroLists& m_lists;
    QListWidget* m_list1 = nullptr;
    QListWidget* m_list2 = nullptr;
    QCheckBox* m_keep = nullptr;
};

// "反结账" of several categories: the category to reverse. Confirmed, it hands
// the category over to frmReSettle; otherwise it ends "WA0113" itself.
class frmSelGrd : public QDialog
{
    Q_OBJECT

public:
    frmSelGrd(ClosingSite site, QWidget* parent = nullptr);

    void cmdOK_Click();
    // The chosen category (sGrds) once handed over.
    QString sGrds() const { return m_chosen; }
    bool handedOver() const { return m_handedOver; }
    void done(int result) override;

private:
    ClosingSite m_site;
    QListWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QString m_chosen;
    bool m_handedOver = false;
};

// "反结账": confirms and runs the reversal of one category; ends "WA0113".
class frmReSettle : public QDialog
{
    Q_OBJECT

public:
    frmReSettle(ClosingSite site, const QString& cWjGrade, QWidget* parent = nullptr);

    void cmdOK_Click();
    void done(int result) override;

private:
    ClosingSite m_site;
    QString m_category;
};

// "工资类别汇总": the categories to add up into the summary category '998'.
// Its task "WA0108" ends when it unloads.
class frmHZwj : public QDialog
{
    Q_OBJECT

public:
    frmHZwj(ClosingSite site, QWidget* parent = nullptr);

    void Command1_Click();
    void done(int result) override;

private:
    ClosingSite m_site;
    QLabel* m_label = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_cancel = nullptr;
    QProgressBar* m_busy = nullptr;
};

// The windows under the category commands' hooks and the category summary, and the portal's
// period set again whenever a login opens the account.
void registerClosingWindows(shell::WindowRegistry& registry, const ClosingSite& site);
void installClosingWindows(shell::ModuleRegistries& registries);

} // namespace wj::closing
