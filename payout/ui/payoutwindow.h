#pragma once

#include "shell/printservice.h"
#include "shell/ui/captionedtoolbar.h"
#include "shell/ui/clschangetbr.h"
#include "shell/ui/gridprintwindow.h"

#include <QHash>
#include <QStyle>
#include <QWidget>

#include <span>

class QAction;
class QLabel;
class QToolBar;

namespace wj::shell {
class MDIMain;
class TaskGate;
struct PrintRun;
struct PrnHead;
} // namespace wj::shell

namespace wj::payout {

// What the cash list and the bank pay-out windows have alike: an MDI child with
// a captioned toolbar (打印, 预览, 输出, 帮助 and 退出 wired here), a navy title,
// one grid printed on the window's print table under the head it fills, and the
// same closing (the category's menus, the window's task, the print margins).
class PayoutWindow : public QWidget, public shell::TbrWindow, public shell::GridPrintWindow
{
    Q_OBJECT

public:
    // A window's keys in order; button(n) is the n-th, from 1.
    using Button = shell::ToolbarKey;

    ~PayoutWindow() override;

    QAction* button(int index) const { return m_buttons.value(index); }
    // The print header of what the window shows.
    virtual void fillPrintHead(shell::PrnHead& head) const = 0;

    // shell::TbrWindow
    void LoadTbrCap() override;
    QWidget* Picture1() override { return m_picture1; }

    // shell::PrintableWindow
    QString windowName() const override { return objectName(); }
    QString caption() const override { return windowTitle(); }
    bool isMdiChild() const override { return true; }
    QObject* previewOwner() override;
    bool printFromMain(int mode) override
    {
        print(mode);
        return true;
    }

protected:
    // main and print may be absent (tests); tasks releases task when the window goes.
    PayoutWindow(shell::MDIMain* main, shell::TaskGate* tasks, shell::PrintRun* print, QString task, int printTable,
                 QWidget* parent);

    // The toolbar and its buttons, not yet wired.
    void buildToolbar(const QString& name, std::span<const Button> buttons);
    // 打印, 预览 and 输出 (buttons 1 to 3), and the buttons keyed "help" and "exit".
    void wireCommonButtons();
    // 帮助: the page F1 opens in the window.
    virtual void help();
    void print(int mode);

    // The title's font and colour.
    static void setTitleLook(QLabel* title);
    // The print margins of the window's table, and the table for the main window.
    void readMargins();
    // The end of closing: the category's menus, the task once, the print margins.
    void releaseWindow();

    shell::MDIMain* m_main = nullptr;
    QToolBar* m_toolbar = nullptr;
    QHash<int, QAction*> m_buttons;
    QWidget* m_picture1 = nullptr;

private:
    shell::TaskGate* m_tasks = nullptr;
    shell::PrintRun* m_print = nullptr;
    QString m_task;
    int m_printTable = 0;
    bool m_taskHeld = true;
    std::span<const Button> m_toolButtons;
};

} // namespace wj::payout
