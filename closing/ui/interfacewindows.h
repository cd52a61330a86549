#pragma once

#include "closing/interfacedata.h"
#include "closing/interfacetransfer.h"
#include "closing/sourceprogram.h"
#include "shell/popuptargets.h"
#include "shell/printservice.h"
#include "shell/ui/gridprintwindow.h"
#include "shell/ui/clschangetbr.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QToolBar;
class QTreeWidget;

namespace wj::db {
class SuiteDatabase;
}
namespace wj::ui {
class FlexGridAccess;
class GridPrinter;
class SuiteGrid;
} // namespace wj::ui
namespace wj::shell {
class MDIMain;
class MenuStates;
class ModuleRun;
class TaskGate;
struct PrintRun;
} // namespace wj::shell

namespace wj::closing {

class frmdatajk;
class frmJkReading;

// What the data interface's windows need of the run, taken when the list
// window opens (the operator's rights with it) and kept for its life.
struct InterfaceSite
{
    db::SuiteDatabase* db = nullptr;
    QString grade;
    int month = 0; // giMonth
    int accYear = 0; // giAccYear
    int bizYear = 0;
    int bizMonth = 0;
    QString operatorName;
    bool onlyGrade = false;
    // The departments the operator may see.
    shell::AuthList departments = shell::AuthList::all();
    InterfaceTransfer::MayEdit mayEdit;
    // Whether the operator may see an item; unset: every item.
    std::function<bool(const QString& itemName)> mayViewItem;
    shell::MenuStates* menus = nullptr;
    shell::TaskGate* tasks = nullptr;
    shell::PrintRun* print = nullptr;
    shell::MDIMain* main = nullptr;
    // The reader program; empty: WA_JKREAD or the one beside the program.
    QString readerProgram;
    // The definition wizard (modal); answers the id saved, nothing when cancelled.
    // Unset: 新建 and 修改 stay disabled.
    std::function<std::optional<QString>(const QString& id, QWidget* parent)> wizard;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

// The rows of InterfaceData as the grid shows them: column 0 the row number,
// then the data columns; cells are read when drawn, so a hundred thousand rows
// open at once.
class InterfaceDataModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit InterfaceDataModel(InterfaceData& data, QObject* parent = nullptr)
        : QAbstractTableModel(parent)
        , m_data(data)
    {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    void reload()
    {
        beginResetModel();
        endResetModel();
    }
    // The data column of a grid column (-1 for 序号), and the grid column of a
    // data column (-1 when not shown).
    int dataColumn(int section) const;
    int gridColumn(int dataColumn) const;

private:
    InterfaceData& m_data;
};

// "数据接口管理": the data of the interfaces chosen in the list window, one at
// a time in the box, with import, edit, filter, replace, check, print and the
// transfer into the month's payroll rows.
class frmjkmain : public QWidget,
                  public shell::InterfaceDataTarget,
                  public shell::GridPrintWindow,
                  public shell::TbrWindow
{
    Q_OBJECT

public:
    // view: the stored data are shown (查看), else each file is imported.
    // transferRun: the holder of the list window's 数据传递, never shown.
    frmjkmain(InterfaceSite& site, QList<InterfaceDef> interfaces, bool view, bool transferRun = false,
              QWidget* parent = nullptr);
    ~frmjkmain() override;

    InterfaceData& data() { return m_data; }
    ui::SuiteGrid* SgrdMain() const { return m_grid; }
    QComboBox* Combo1() const { return m_combo; }
    QLabel* label(int n) const;
    // Beside the count of a delimited file's rows: its first line was not imported.
    static QString headerLineNote();
    QAction* button(int index) const { return m_buttons.value(index); }
    // The busy indicator while a source file is read.
    frmJkReading* reading() const { return m_reading; }
    void setListWindow(frmdatajk* list) { m_list = list; }

    // findjk_id and the stored data or the import; the interface box's selection.
    void showInterface(int boxIndex);
    // LoadData: the source file into the working table; a missing file or a
    // failed import leaves the stored data on show and answers false.
    bool LoadData();
    // SgrdMainlist: the working table shown again, the filter cleared.
    void SgrdMainlist();
    // temptojkdata: false when the save failed.
    bool temptojkdata();
    // judge: true when no two rows share a key or every run was passed with OK.
    bool judge();
    // TransJKData: true when the totals were confirmed and written.
    bool TransJKData();
    void check();
    void filter();
    void replace();
    void locate();
    void addRow();
    void print(int mode);

    // shell::InterfaceDataTarget
    void BAddpsn() override;
    void BDelpsn() override;
    void BDatain() override;
    void BDataout() override;

    // shell::TbrWindow
    void LoadTbrCap() override;
    QWidget* Picture1() override { return m_picture1; }

    // shell::PrintableWindow
    QString windowName() const override { return objectName(); }
    QString caption() const override { return windowTitle(); }
    bool isMdiChild() const override { return true; }
    QObject* previewOwner() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildWindow();
    void refresh();
    // Label4: "人数:" and the number, with the header line's note for a delimited file.
    void showCount(const QString& number);
    bool endEdit();
    int currentRow() const;
    void showMessages(const QStringList& messages) const;

    InterfaceSite& m_site;
    InterfaceStore m_store;
    InterfaceData m_data;
    SourceProgram m_program;
    QList<InterfaceDef> m_interfaces;
    bool m_view = true;
    bool m_transferRun = false;
    bool m_filling = false;
    int m_shown = -1;
    QPointer<frmdatajk> m_list;
    frmJkReading* m_reading = nullptr;

    QToolBar* m_toolbar = nullptr;
    QHash<int, QAction*> m_buttons;
    QWidget* m_picture1 = nullptr;
    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
    QLabel* m_label3 = nullptr;
    QLabel* m_label4 = nullptr;
    QString m_count;
    QComboBox* m_combo = nullptr;
    ui::SuiteGrid* m_grid = nullptr;
    InterfaceDataModel* m_model = nullptr;
};

// "数据接口管理": the interfaces of the open category, and the commands that
// define, view, import, transfer and delete them.
class frmdatajk : public QWidget
{
    Q_OBJECT

public:
    explicit frmdatajk(InterfaceSite site, QWidget* parent = nullptr);
    ~frmdatajk() override;

    QTreeWidget* lvw() const { return m_list; }
    QPushButton* button(const QString& name) const;
    const QList<InterfaceDef>& interfaces() const { return m_defs; }
    InterfaceSite& site() { return m_site; }

    // The list read again; the interface of that id selected (the first when none).
    void reload(const QString& select = {});
    QStringList selectedIds() const;

    void cmdAdd_Click();
    void CmdEdit_Click();
    void cmdDel_Click();
    void cmdlook_Click();
    void cmdIn_Click();
    void cmdout_Click();

    // The data window of this list, while it is open.
    frmjkmain* dataWindow() const { return m_data; }

    // LockJKMenus.
    void LockJKMenus();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void selectionChanged();
    // Names, dates, operators and headers whole.
    void fitList();
    QList<InterfaceDef> selectedDefs() const;
    void openData(QList<InterfaceDef> defs, bool view);
    void editWith(const QString& id);

    InterfaceSite m_site;
    InterfaceStore m_store;
    QList<InterfaceDef> m_defs;
    QTreeWidget* m_list = nullptr;
    QHash<QString, QPushButton*> m_buttons;
    QPointer<frmjkmain> m_data;
    bool m_closed = false;
};

// Registers the list window under the data interface's hook of the main window.
void registerInterfaceWindows(shell::ModuleRun& run);

} // namespace wj::closing
