#pragma once

#include "shell/payrolldata.h"
#include "shell/personlocate.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace wj::ui {
class FlexGrid;
}

namespace wj::shell {

// Where the locate dialog reads its lists: the account database (none: no lists),
// the open category and month, and the operator's department rights (the caller's,
// nothing meaning all). The lists are the payroll-data answers of the subsystem that
// owns the persons.
struct LocateSource
{
    db::SuiteDatabase* db = nullptr;
    QString category;
    int month = 0;
    DeptRights rights;
};

// The modeless locate dialog ("部门/人员定位") over a window's grid. It searches the
// grid's model, all of its rows, and makes the first match the current row; with
// several matches it steps through them.
class frmPersonLocate_c : public QDialog
{
    Q_OBJECT

public:
    frmPersonLocate_c(ui::FlexGrid& grid, LocateColumns columns, bool allPersons, LocateSource source,
                      QWidget* parent = nullptr);
    frmPersonLocate_c(ui::FlexGrid& grid, const QString& option, bool allPersons, LocateSource source,
                      QWidget* parent = nullptr);
    ~frmPersonLocate_c() override;

    void Form_Load();
    void cmdOK_Click();
    void cmdFirst_Click();
    void cmdPrevious_Click();
    void cmdNext_Click();
    void cmdLast_Click();
    // Refills the person lists from the department chosen in the exact person panel.
    void refillPersons(int deptIndex);

    const PersonLocate& locate() const { return m_locate; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Closing by any means ends gbLocateOpen.
    void closeEvent(QCloseEvent* event) override;

private:
    void showPanel();
    void stepTo(int row);
    void enterStepping();
    void missingColumn(QWidget* field);

    ui::FlexGrid& m_grid;
    LocateColumns m_columns;
    bool m_allPersons;
    LocateSource m_source;
    PersonLocate m_locate;
    QList<LocateDept> m_depts;

    QRadioButton* m_byPerson;
    QRadioButton* m_byDept;
    QCheckBox* m_fuzzy;
    QStackedWidget* m_panels;
    // Exact person panel.
    QComboBox* m_psnDept;
    QComboBox* m_psnName;
    QComboBox* m_psnNum;
    // Fuzzy person panel.
    QComboBox* m_fuzzyDept;
    QLineEdit* m_txtName;
    QLineEdit* m_txtNum;
    QLabel* m_lblFuzzyDept;
    QLabel* m_lblName;
    QLabel* m_lblNum;
    // Exact department panel.
    QComboBox* m_deptCode;
    QComboBox* m_deptName;
    QComboBox* m_deptGrade;
    // Fuzzy department panel.
    QLineEdit* m_txtDeptCode;
    QLabel* m_lblDeptCode;
    QLineEdit* m_txtDeptName;
    QLineEdit* m_txtDeptGrade;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_first;
    QPushButton* m_previous;
    QPushButton* m_next;
    QPushButton* m_last;
};

// Opens the locate dialog over a grid, replacing one that is open. option: four digits,
// the grid columns (counted from 1, 0 none) of department name, person name, person
// number and person category. allPersons includes persons transferred out or with
// stopped pay in the person lists (the personnel list).
frmPersonLocate_c* ShowPsnLocate(ui::FlexGrid& grid, const QString& option, LocateSource source,
                                 bool allPersons = false, QWidget* parent = nullptr);
// The same with the columns as numbers (0-based, -1 none), for grids wider than nine columns.
frmPersonLocate_c* ShowPsnLocate(ui::FlexGrid& grid, LocateColumns columns, LocateSource source,
                                 bool allPersons = false, QWidget* parent = nullptr);
// Closes the locate dialog, if open. Windows call it before a new locate and when they close.
void UnloadPsnLocate();
// True while the locate dialog is open.
bool gbLocateOpen();
frmPersonLocate_c* openPsnLocate();

} // namespace wj::shell
