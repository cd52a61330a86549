#pragma once

#include "personnel/personlist.h"
#include "personnel/ui/frmpersonitem.h"
#include "shell/popuptargets.h"
#include "shell/printservice.h"
#include "shell/ui/clschangetbr.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QToolBar;

namespace wj::ui {
class FlexGrid;
class FlexGridAccess;
class GridPrinter;
}

namespace wj::shell {
class MDIMain;
class TaskGate;
struct Grade;
struct LoginContext;
struct PeriodCalendar;
struct PrintRun;
}

namespace wj::personnel {

struct BuilderSources;

// "人员档案": the open category's persons of the business month, added, changed,
// viewed, deleted, printed and located. The hub of the personnel file: the card and
// the bulk dialogs read its RS_Psn and queries.
class frmPsnrecord : public QWidget,
                     public shell::PersonnelListTarget,
                     public shell::TbrWindow,
                     public shell::PrintableWindow,
                     public CardHost
{
    Q_OBJECT

public:
    struct Services
    {
        db::SuiteDatabase* db = nullptr;
        const shell::Grade* grade = nullptr;
        shell::LoginContext* login = nullptr;
        shell::MDIMain* main = nullptr;   // menus, pop-up menus, toolbar captions; absent in some tests
        shell::TaskGate* tasks = nullptr; // holds "WA0301" for the window
        shell::PrintRun* print = nullptr; // print, margins and locate; absent in some tests
        SaveLock* lock = nullptr;
        std::function<shell::AuthList(bool)> authList;
        std::function<void(const shell::PersonPageEditRequest&)> pageEdit;
        // Shows the card modally; tests replace it to drive the card.
        std::function<int(frmpersonitem&)> showCard;
        // The accounting period of a date, for the text file's import; absent, the calendar month.
        const shell::PeriodCalendar* calendar = nullptr;
    };

    explicit frmPsnrecord(Services services, QWidget* parent = nullptr);
    ~frmPsnrecord() override;

    // The load, steps 1 to 9. On a database failure it shows the reason, gives up
    // "WA0301" and returns false; the caller then drops the window.
    bool load();

    // Public state of the window.
    bool FrmVisible = false;
    bool Psnaddmode = false;
    bool PsnEditmode = false;
    PersonList& RS_Psn() { return *m_list; }
    PersonListModel& model() { return *m_model; }
    ui::FlexGrid* MFPsnGrid() const { return m_grid; }
    QLabel* Label2() const { return m_count; }
    QToolBar* Toolbar1() const { return m_toolbar; }
    QAction* button(const QString& key) const { return m_buttons.value(key); }

    // shell::PersonnelListTarget
    void Addpsn() override;
    void Delpsn() override;
    void Editpsn() override;
    void RefreshPsnGrid() override;

    // Reads RS_Psn again and fills the grid; the load, which has just opened it, only fills.
    void MFPsnGridlist(bool requery = true);
    // Batch addition of the suite's employees through "人员批量增加".
    void BathchAddpsn();
    // The personnel text file: export of the month's persons and their import.
    void DataOut();
    void DataIn();
    void locate();
    // 筛选: "数据筛选" over the list.
    void filterList();
    // 替换: "数据替换" under "WA03013"; after a replace the list shows everyone.
    void replaceData();
    // Print (1), preview (2) or export (3) of the grid.
    void printList(int mode);

    // shell::TbrWindow
    void LoadTbrCap() override;
    QWidget* Picture1() override { return m_picture1; }

    // shell::PrintableWindow
    QString windowName() const override { return objectName(); }
    QString caption() const override { return windowTitle(); }
    bool isMdiChild() const override { return true; }
    QObject* previewOwner() override;
    print::PrintControl& RTPrn1() override;
    print::GridAccess* printGrid() override;
    bool printFromMain(int mode) override
    {
        printList(mode);
        return true;
    }

    // CardHost
    PersonList& personList() override { return *m_list; }
    bool addEnabled() const override;
    void showNewPerson(const PersonRow& row) override;
    // RS_Psn as it stands in the grid and the count, without reading it again.
    void showList() override;

    static constexpr int kPrintTable = 1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void layoutGrid();
    // The toolbar as high as its buttons, the band and the grids below it.
    void layoutControls();
    void setCount(int count, bool halfWidth = false);
    int runCard(CardMode mode);
    frmpersonitem::Services cardServices() const;
    bool fail(const QString& reason);
    // The builders' fields and value lists; false after showing a database failure.
    bool builderSources(BuilderSources* sources);

    Services m_services;

    std::unique_ptr<PersonStore> m_store;
    std::unique_ptr<PersonList> m_list;
    PersonListModel* m_model = nullptr;
    QToolBar* m_toolbar = nullptr;
    QHash<QString, QAction*> m_buttons;
    QWidget* m_picture1 = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_count = nullptr;
    ui::FlexGrid* m_grid = nullptr;
    QWidget* m_picture2 = nullptr;
    std::unique_ptr<ui::FlexGridAccess> m_access;
    ui::GridPrinter* m_printer = nullptr;
    bool m_taskHeld = true;
};

} // namespace wj::personnel
