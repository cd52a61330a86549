#pragma once

#include "platform/core/pagedrows.h"
#include "reports/manager/reporthooks.h"
#include "reports/manager/wjbrun.h"
#include "reports/manager/ui/reporttablewindow.h"
#include "shell/printservice.h"
#include "shell/ui/gridprintwindow.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QToolBar;

namespace wj::db {
class SuiteDatabase;
}
namespace wj::shell {
struct PrintRun;
struct RunState;
struct Session;
} // namespace wj::shell
namespace wj::ui {
class FlexGrid;
class FlexGridAccess;
class GridPrinter;
} // namespace wj::ui

namespace wj::reports {

// The window of a payroll table of id 11 and above: the business month's rows
// of the work table under the column titles, a totals row for the number
// columns, and print, preview and export through the print service as print
// table 10. It holds the report task it was opened under and ends it, with the
// report menus, when it closes.
class WjbTableWindow : public QWidget, public shell::GridPrintWindow
{
    Q_OBJECT

public:
    using Services = ReportWindowServices;
    static constexpr int kPrintTable = 10;

    WjbTableWindow(Services services, TableWindowRequest request, QWidget* parent = nullptr);
    ~WjbTableWindow() override;

    // Reads the month's rows; false (said) when the work table cannot be read.
    bool load();

    ui::FlexGrid* dbgd() const { return m_grid; }
    QLabel* lblTable() const { return m_title; }
    QLabel* lblDate() const { return m_date; }
    QLabel* lblPsnAmt() const { return m_count; }
    QAction* button(const QString& key) const;
    void print(int mode);
    void fillPrintHead(shell::PrnHead& head) const;

    // shell::PrintableWindow
    QString windowName() const override { return objectName(); }
    QString caption() const override { return windowTitle(); }
    bool isMdiChild() const override { return true; }
    QObject* previewOwner() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Services m_services;
    TableWindowRequest m_request;
    QToolBar* m_toolbar = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_date = nullptr;
    QLabel* m_count = nullptr;
    ui::FlexGrid* m_grid = nullptr;
    PagedRows<QVariantList> m_rows;
    QList<int> m_shown; // the build's column of each grid column
    bool m_taskHeld = true;
};

} // namespace wj::reports
