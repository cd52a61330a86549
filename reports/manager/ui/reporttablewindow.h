#pragma once

#include "platform/ui/columnfit.h"
#include "shell/gridlayout.h"
#include "shell/printservice.h"
#include "shell/ui/captionedtoolbar.h"
#include "shell/ui/clschangetbr.h"

#include <QList>
#include <QStyle>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QHBoxLayout;
class QLabel;
class QToolBar;

namespace wj::db {
class SuiteDatabase;
}
namespace wj::shell {
class MDIMain;
class ModuleRun;
struct PeriodCalendar;
struct PrintRun;
struct RunState;
struct Session;
} // namespace wj::shell
namespace wj::ui {
class FlexGrid;
class GridPrinter;
} // namespace wj::ui

namespace wj::reports {

struct WjbRun;

// What every payroll-table and result window works with; a window's own
// services add to it.
struct ReportWindowServices
{
    db::SuiteDatabase* db = nullptr;
    const shell::Session* session = nullptr;
    const shell::RunState* state = nullptr;
    WjbRun* run = nullptr;
    const shell::PeriodCalendar* calendar = nullptr;
    shell::PrintRun* print = nullptr; // print service, margins and layouts; absent in some tests
    shell::MDIMain* main = nullptr;   // pop-up menus and toolbar captions; absent in tests
    // TaskEnd("WA04011"), SetReportMenus(false) and gbReportTask cleared.
    std::function<void()> endReportTask;
    // The row-height dialog; frmSetRowCol when absent.
    shell::RowColDialog rowColDialog;
};

// TaskEnd(task) of the run's task gate ("WA04011" the payroll tables', "WA04012"
// the analysis') and the main window's report menus and task off.
void endReportTask(shell::ModuleRun& moduleRun, const QString& task = QStringLiteral("WA04011"));

// The services of a module run for a window of the run's payroll tables.
ReportWindowServices reportWindowServices(shell::ModuleRun& moduleRun, WjbRun* run);
template <typename Services>
Services reportWindowServices(shell::ModuleRun& moduleRun, WjbRun* run)
{
    Services s;
    static_cast<ReportWindowServices&>(s) = reportWindowServices(moduleRun, run);
    return s;
}

class ReportTableWindow;
// A loaded window as a maximised child of the main window; it goes when it closes.
void showReportWindow(shell::MDIMain& main, ReportTableWindow* window);

// What the payroll-table windows and the condition results have alike: the
// captioned toolbar whose print, preview, export, help and exit keys (and F1)
// are wired here, the title band over the grid and the strip below it, their
// own print control over the grid, the caption tick and pop-up through the main
// window, the row-height key, the layout store's widths, and closing steps that
// run once. A window builds its parts in order: toolbar, band, grid, frame.
class ReportTableWindow : public QWidget, public shell::TbrWindow, public shell::PrintableWindow
{
    Q_OBJECT

public:
    ~ReportTableWindow() override;

    // The loading steps of the window.
    virtual void load() = 0;
    // A toolbar key's print (1), preview (2) or export (3).
    virtual void print(int mode) = 0;
    virtual int helpContext() const = 0;
    // The layout store's number of the grid and the print margins' table.
    virtual int layoutNumber() const = 0;
    virtual int marginTable() const = 0;

    QToolBar* Toolbar1() const { return m_toolbar; }
    QLabel* monthNotice() const { return m_monthNotice; }
    QAction* button(const QString& key) const;
    int iSetCount() const { return m_iSetCount; }
    // The key "Set": the row-height dialog, its heights saved.
    void setRowHeights();

    // shell::TbrWindow
    void LoadTbrCap() override;
    QWidget* Picture1() override { return m_picture1; }
    // shell::PrintableWindow
    QString windowName() const override { return objectName(); }
    QString caption() const override { return windowTitle(); }
    bool isMdiChild() const override;
    QObject* previewOwner() override;
    print::PrintControl& RTPrn1() override;
    print::GridAccess* printGrid() override;

    using Key = shell::ToolbarKey;
    // 打印, 预览, 输出, the window's own keys between separators, 帮助 and 退出.
    static QList<Key> toolbarKeys(const QList<Key>& own);

protected:
    explicit ReportTableWindow(QWidget* parent);

    virtual const ReportWindowServices& reportServices() const = 0;
    // The closing steps of the window, run once.
    virtual void closeSteps() = 0;
    // After the row-height dialog set the grid's heights, before they are saved.
    virtual void rowHeightsSet() {}
    // After the layout store has set the grid's widths.
    virtual void afterLayout() {}
    // The rows of a grid read a page at a time that are not read yet, with what
    // stands for them (ui::widenFigureColumns); none by default.
    virtual ui::UnreadRows unreadRows() const { return {}; }
    // Every figure column as wide as its widest figure: after every fill and
    // every layout that set the widths, so that no stored width cuts a total.
    void fitFigures();

    // The toolbar with its keys, captioned; Print, Preview, Export, Help and
    // Exit (in any case), Set and F1 are wired here.
    void buildToolbar(QList<Key> keys);
    // The title label of a band: 宋体 14.25, bold, underlined, dark blue, centred.
    static QLabel* bandTitle(const QString& name, const QString& text, QWidget* band);
    // Picture1 with the title and the date line, centred; returns its bottom
    // line for the window's own lists.
    QHBoxLayout* buildBand(const QString& titleName, const QString& dateName);
    // The grid, read-only, its selection not shown.
    void buildGrid(const QString& name);
    // A right click in the grid brings the main window's report sort (popper10).
    void sortOnRightClick();
    // The window's layout (toolbar, band, grid, Picture2) and print parts.
    void buildFrame(std::unique_ptr<ui::GridPrinter> printer, std::unique_ptr<print::GridAccess> access);
    // A window of a month's summary: the band's last line says, above the
    // figures, when the month's gate refuses the month on show.
    void showSummaryNotice(int month);
    // That line (hidden), for a band built by the window itself.
    QLabel* makeMonthNotice(QWidget* band);

    QString category() const;
    // The layout store's widths and heights, with the widths kept before a refill or the stored ones.
    void applyLayout(bool keptWidths);
    void keepWidths();
    // The toolbar's captions as the main window's tick says.
    void applyToolbarCaptions();
    void readMargins();
    // The caption with "-(工资类别：<category name>)".
    void appendCategoryName();
    // Column widths from (toGrid) or into the table's column rows.
    void syncColWidths(int table, bool toGrid);
    void endReportTask();
    // The grid's layout and the print margins saved (at closing).
    void saveLayout();

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QToolBar* m_toolbar = nullptr;
    QWidget* m_picture1 = nullptr;
    QWidget* m_picture2 = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_date = nullptr;
    // lblMonthNotice: hidden unless the month on show is refused.
    QLabel* m_monthNotice = nullptr;
    ui::FlexGrid* m_grid = nullptr;
    std::unique_ptr<ui::GridPrinter> m_printer;
    std::unique_ptr<print::GridAccess> m_access;
    int m_iSetCount = 0;
    // The grid takes the focus when the window shows.
    bool m_focusGridOnShow = true;

private:
    void showHelp();

    QList<Key> m_keys;
    bool m_closed = false;
};

} // namespace wj::reports
