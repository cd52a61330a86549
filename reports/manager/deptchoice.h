#pragma once

#include "platform/core/result.h"
#include "setup/deptpicker.h"
#include "shell/authlist.h"
#include "shell/gridtreehelpers.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace wj::db {
class SuiteDatabase;
class SuiteRecordset;
} // namespace wj::db
namespace wj::reports {

// The category's departments within the rights, in code order (cDepCode, cDepName, iDepGrade).
db::SuiteRecordset permittedDepartments(db::SuiteDatabase& db, const QString& category, const shell::AuthList& rights);

// A person the pay slips' picker can list.
struct PickerPerson
{
    QString storedNum; // as the person file holds it
    QString shownNum;  // fitted to the category's person-number length
    QString name;
    QString category;
    QString deptCode;
    QString deptName;
};

// The person list of the pay slips' picker: the category's active persons of
// the month are read once; ticking and unticking departments then removes
// every person of a code prefix and lists the prefix's persons again, ticked.
class PersonChoiceList
{
public:
    struct Row
    {
        bool chosen = true;
        int person = 0; // index into persons()
    };

    void setPersons(QList<PickerPerson> persons);
    const QList<PickerPerson>& persons() const { return m_persons; }

    // RemoveDeptPersons: every listed person whose department code begins with the prefix.
    void removeDept(const QString& prefix);
    // AddDeptPersons: the persons of the prefix appended, ticked.
    void listDept(const QString& prefix);
    // 全 选, 全 消.
    void chooseAll(bool chosen);
    // A click in the 选择 column.
    void toggle(int row);

    const QList<Row>& rows() const { return m_rows; }
    const PickerPerson& person(int row) const { return m_persons[m_rows[row].person]; }
    // The ticked persons' stored numbers, in list order.
    QStringList chosen() const;

private:
    QList<PickerPerson> m_persons;
    QList<Row> m_rows;
};

// What a department picker of the payroll tables works from.
struct DeptChoiceContext
{
    QString category;
    int tableId = 0;
    QString machine;
    int month = 0;     // giMonth: the persons listed have a row in it
    int psnLen = 0;    // iPsn_len
    QString codingRule; // cDepLevel
};

// The logic of the two department pickers of the payroll tables: frmWjBDepts_Z
// (departments) and frmWjBDeptsDetail (departments and persons). It loads the
// category's departments within the operator's department rights, ticks this
// workstation's remembered choice, applies the dialog's click rules and
// confirms: the choice remembered in one transaction, the departments (and
// the persons) handed back.
class DeptChoiceLogic
{
public:
    enum class Dialog
    {
        Departments, // frmWjBDepts_Z
        Persons,     // frmWjBDeptsDetail
    };

    DeptChoiceLogic(db::SuiteDatabase& db, Dialog dialog, DeptChoiceContext context, shell::AuthList rights);

    // The tree, the remembered ticks and (person dialog) the persons. Without a
    // department right the tree stays empty: the dialog says so.
    Status load();
    bool noRights() const { return m_rights.isNone(); }
    static QString noRightsText() { return QStringLiteral("你没有任何部门的访问权限！"); }

    const setup::DeptForest& forest() const { return m_picker.forest(); }
    const setup::DeptPicker& picker() const { return m_picker; }
    PersonChoiceList& persons() { return m_persons; }
    const PersonChoiceList& persons() const { return m_persons; }

    void setSubDepts(bool on) { m_picker.setSubDepts(on); }
    // A click on a department with the dialog's rules; the person dialog lists
    // the department's persons again when it becomes ticked and removes them when not.
    void clickDept(const QString& code);
    // 全选 of the person dialog.
    void setAllDepts(bool on);

    struct Confirmation
    {
        enum class Outcome
        {
            Done,
            NoDepartments, // "无部门可选。" (person dialog with an empty tree)
            NoneChosen,    // "未选择部门。"
            NoPerson,      // "请至少选择一个人！"
            Failed,        // the choice could not be remembered
        };
        Outcome outcome = Outcome::Failed;
        QString message; // what to say (information icon)
        QString title;
        shell::DeptChoice choice;
        QStringList persons;
    };
    // 确 认: caption is the dialog's title for "请至少选择一个人！".
    Confirmation confirm(const QString& caption);

private:
    db::SuiteDatabase& m_db;
    Dialog m_dialog;
    DeptChoiceContext m_context;
    shell::AuthList m_rights;
    setup::DeptPicker m_picker;
    PersonChoiceList m_persons;
};

} // namespace wj::reports
