#pragma once

#include "shell/authlist.h"
#include "shell/printservice.h"
#include "shell/ui/clschangetbr.h"
#include "tax/declarationreport.h"
#include "tax/declarationstore.h"
#include "tax/ui/reportcelleditor.h"
#include "tax/withholdingstore.h"

#include <QDate>
#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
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
} // namespace wj::shell

namespace wj::tax {

class frmRatePaying;

// What the declaration window works with.
struct DeclarationEnv
{
    db::SuiteDatabase* db = nullptr;
    shell::LoginContext* login = nullptr;
    const shell::Grade* grade = nullptr;
    // The operator's departments and items, taken when the window opens.
    shell::AuthList departments = shell::AuthList::all();
    shell::AuthList items = shell::AuthList::all();
    QString userName;                   // PortalLogin.UserName
    shell::MDIMain* main = nullptr;     // help and toolbar captions; absent in tests
    shell::PrintRun* print = nullptr;   // print service and margins; absent in tests
    std::function<void()> endTask;      // TaskCls.TaskEnd "WA04013"
    std::function<void()> restoreMenus; // SetGradeMenus
    std::function<void()> openHelp;
    std::function<QDate(const QString&)> parseDate; // PortalServices.ParseDate
    // 定位 (button 8): the person locate of the declaration documents.
    std::function<void(frmRatePaying&)> locate;
    // 申报 (button 9): the declaration documents; 0 单个申报 (the person of strFocus), 1 批量申报.
    std::function<void(frmRatePaying&, int mode)> declare;
};

// "纳税所得申报表": the persons of the open category whose taxable amount over the
// configured months reaches the threshold, with the configured columns and a totals row.
class frmRatePaying : public QWidget, public shell::TbrWindow, public shell::PrintableWindow
{
    Q_OBJECT

public:
    explicit frmRatePaying(DeclarationEnv env, QWidget* parent = nullptr);
    ~frmRatePaying() override;

    // The wait message's job 14: prepares the window and builds the report once.
    void Wj_SDS();
    // Builds the report from the stored columns (also the settings dialog's OK).
    void Sds_Calc();
    // Shows a refill made by the column settings from their own grid.
    void showRefill(const DeclarationBuild& build);

    void mnLM_Click();  // 栏目: the column settings
    void mnSLB_Click(); // 设置: the settings dialog
    void UnSelect();
    void print(int mode);
    bool commitEdit();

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

    DeclarationReport& report() { return *m_report; }
    DeclarationStore& store() { return *m_store; }
    const DeclarationEnv& env() const { return m_env; }
    ui::FlexGrid* grdSDS() const { return m_grid; }
    QLineEdit* txtZD() const { return m_preparer; }
    QLineEdit* TxtAct() const { return m_cellEditor->editor(); }
    QLabel* lblNum() const { return m_lblNum; }
    QAction* button(const QString& key) const { return m_buttons.value(key); }
    QMenu* declareMenu() const { return m_declareMenu; }
    bool isEditing() const { return m_cellEditor->isEditing(); }
    // The grid's header titles, 序号 first, in the order shown.
    QStringList headers() const { return m_headers; }
    // Moves a column as a header drag does; columns 1 and 2 stay.
    bool moveColumn(int from, int to);
    // One column of grdSDS: its title, width in twips and alignment code ("7", "1", "4";
    // column 0 keeps its own); the grid grows to hold it.
    void SetPayGridColumn(int col, const QString& title, int width, const QString& align);
    // A double click on a grid cell (flex-grid coordinates).
    void cellDoubleClicked(int row, int col);

    int BeginMonth = 0;
    int EndMonth = 0;
    int iSDMonth = 0;
    QString strFocus; // the text of the cell last double-clicked
    bool bFound = false;

    static QString refusedCharacters() { return ReportCellEditor::refusedCharacters(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void showBuild(const DeclarationBuild& build, int fixedCols, bool layout);
    void refill();
    void tell(const DeclarationMessage& m);

    bool editable(int row, int col) const;
    bool acceptTyped(int col, QString& text);
    void storeTyped(int row, int col, const QString& text);

    DeclarationEnv m_env;
    std::unique_ptr<DeclarationStore> m_store;
    std::unique_ptr<WithholdingStore> m_typed;
    std::unique_ptr<DeclarationReport> m_report;

    // What the grid shows: titles, alignments and rows of texts, 序号 first; the
    // totals row is the last row when there are persons.
    QStringList m_headers;
    QStringList m_aligns;
    QList<QStringList> m_cells;
    int m_persons = 0;
    int m_fixedCols = 2;

    QToolBar* m_toolbar = nullptr;
    QHash<QString, QAction*> m_buttons;
    QMenu* m_declareMenu = nullptr;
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
    std::unique_ptr<ui::GridPrinter> m_printer;
    std::unique_ptr<ui::FlexGridAccess> m_gridAccess;

    bool m_closing = false;
};

} // namespace wj::tax
