#pragma once

#include "shell/printservice.h"
#include "shell/ui/clschangetbr.h"
#include "shell/ui/gridprintwindow.h"
#include "tax/ui/reportcelleditor.h"
#include "tax/ui/reportparts.h"
#include "tax/withholdingstore.h"

#include <QDate>
#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QToolBar;

namespace wj::db {
class SuiteDatabase;
}
namespace wj::ui {
class FlexGrid;
class FlexGridAccess;
class GridPrinter;
} // namespace wj::ui
namespace wj::shell {
class MDIMain;
struct Grade;
struct LoginContext;
struct PrintRun;
struct PrnHead;
} // namespace wj::shell

namespace wj::tax {

// What both tax report windows work with.
struct TaxReportEnv
{
    db::SuiteDatabase* db = nullptr;
    shell::LoginContext* login = nullptr;
    const shell::Grade* grade = nullptr;
    shell::MDIMain* main = nullptr;     // pop-up menus, help and toolbar captions; absent in tests
    shell::PrintRun* print = nullptr;   // print service and margins; absent in tests
    std::function<void()> endTask;      // TaskCls.TaskEnd of the window's task
    std::function<void()> restoreMenus; // SetGradeMenus
    std::function<void(const QWidget* window)> openHelp;
    // PortalServices.ParseDate; unset: ISO dates only.
    std::function<QDate(const QString&)> parseDate;
};

// What the withholding report and the income declaration have alike: a captioned
// toolbar, a band with title, month, department and head count over a grid whose
// typed columns go through the shared cell editor, the 制单 box below, printing
// through one print table, and the same closing (preparer check, mark, task end).
// A window builds its parts in order: toolbar, band, grid, then the frame.
class TaxReportWindow : public QWidget, public shell::TbrWindow, public shell::GridPrintWindow
{
    Q_OBJECT

public:
    ~TaxReportWindow() override;

    int iSDMonth = 0;
    bool bFound = false;

    // Prepares and fills the window as it opens.
    virtual void Wj_SDS() = 0;

    // Ends a pending edit as Enter would; false when the typed text was refused.
    bool commitEdit();
    void UnSelect();
    void print(int mode);
    // Moves a column as a header drag does; the window keeps its leading columns.
    virtual bool moveColumn(int from, int to) = 0;

    // shell::TbrWindow
    void LoadTbrCap() override;
    QWidget* Picture1() override { return m_picture1; }
    // shell::GridPrintWindow
    QString windowName() const override { return objectName(); }
    QString caption() const override { return windowTitle(); }
    bool isMdiChild() const override;
    QObject* previewOwner() override;
    bool printFromMain(int mode) override
    {
        print(mode);
        return true;
    }

    ui::FlexGrid* grdSDS() const { return m_grid; }
    QLineEdit* TxtAct() const { return m_cellEditor->editor(); }
    QLineEdit* txtZD() const { return m_preparer; }
    QAction* button(const QString& key) const { return m_buttons.value(key); }
    bool isEditing() const { return m_cellEditor->isEditing(); }

    static QString refusedCharacters() { return ReportCellEditor::refusedCharacters(); }

protected:
    TaxReportWindow(db::SuiteDatabase& db, int printTable, QWidget* parent);

    virtual const TaxReportEnv& reportEnv() const = 0;
    // The cells that take a typed text, the check of a typed text and its storing.
    virtual bool editable(int row, int col) const = 0;
    virtual bool acceptTyped(int col, QString& text) = 0;
    virtual void storeTyped(int row, int col, const QString& text) = 0;
    // A double click on the grid; true when the window took it.
    virtual bool gridDoubleClicked(const QMouseEvent& event) = 0;
    // What the print head shows beyond the title, department, head count and month.
    virtual void completePrintHead(shell::PrnHead& head) const;

    // The toolbar with its buttons; 打印, 预览, 输出, 帮助 and 退出 are wired here.
    void buildToolbar(std::span<const ReportButton> buttons);
    // The band under the toolbar; returns its bottom line (department left, head
    // count right) for the window's own parts.
    QHBoxLayout* buildBand(const QString& title);
    void buildGrid();
    // The 制单 strip, the printer and the window's layout.
    void buildFrame();

    // The month shown in the band, the business month.
    void showBusinessMonth();
    // The end of opening: the toolbar's captions and the print margins.
    void finishOpening();
    // A date typed into the date column: empty is fallback; false (with a message)
    // when it is no date.
    bool acceptTypedDate(QString& text, const QDate& fallback) const;
    // Stores a typed text in a person's typed column of the month: the date column
    // the date the check left (yyyy-MM-dd), the others the trimmed text. The stored
    // value; nothing, the store's message shown, when the store refused it.
    std::optional<QVariant> storeTypedText(const QString& person, TypedColumn column, const QString& text);
    // Selects every data row from column 1, as a fresh build leaves the grid.
    void selectDataRows();
    void applyRowHeights();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    // Typed columns and the preparer mark of the report.
    WithholdingStore& typedStore() { return *m_typedStore; }

    QToolBar* m_toolbar = nullptr;
    QHash<QString, QAction*> m_buttons;
    QWidget* m_picture1 = nullptr;
    QWidget* m_picture2 = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_date = nullptr;
    QLabel* m_labDept = nullptr;
    QLabel* m_labName = nullptr;
    QLabel* m_lblNum = nullptr;
    ui::FlexGrid* m_grid = nullptr;
    std::unique_ptr<ReportCellEditor> m_cellEditor;
    QLineEdit* m_preparer = nullptr;

private:
    std::unique_ptr<WithholdingStore> m_typedStore;
    int m_printTable = 0;
    std::vector<ReportButton> m_toolButtons;
    bool m_closing = false;
};

} // namespace wj::tax
