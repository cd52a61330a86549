#pragma once

#include "reports/analysis/conditionreport.h"
#include "reports/analysis/conditionreportstore.h"
#include "reports/manager/reporthooks.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace wj::shell {
class TaskGate;
struct Session;
} // namespace wj::shell

namespace wj::reports {

// Step 1 of a condition report (frmTJHZB, frmTJTJB, frmTJMXB): the offered
// columns in List1, the chosen ones in List2, the four moves and 确 认.
class ConditionStep1 : public QDialog
{
    Q_OBJECT

public:
    ConditionStep1(ConditionSource source, QWidget* parent = nullptr);

    QListWidget* List1() const { return m_list1; }
    QListWidget* List2() const { return m_list2; }
    QPushButton* button(const QString& name) const;
    const ConditionColumnChoice& choice() const { return m_choice; }
    // 确 认's choice, once pressed.
    const std::optional<ConditionColumns>& confirmed() const { return m_confirmed; }
    // The next opening shows the lists as left and asks again.
    void reset() { m_confirmed.reset(); }

private:
    void refill();
    void updateButtons();
    QList<int> selected(QListWidget* list) const;

    ConditionColumnChoice m_choice;
    QListWidget* m_list1 = nullptr;
    QListWidget* m_list2 = nullptr;
    std::optional<ConditionColumns> m_confirmed;
};

// Step 2 (frmTJHZB1, frmTJTJB1, frmTJMXB2): five rows of connector, field,
// operator, value and the department and person-category lists laid over the
// value, then 确认 through ConditionReport.
class ConditionStep2 : public QDialog
{
    Q_OBJECT

public:
    ConditionStep2(ConditionReport& report, ConditionColumns columns, QList<ConditionDept> departments,
                   QStringList grades, ConditionReport::Context context, QString appPath = {},
                   QWidget* parent = nullptr);

    // Row i's controls.
    QLineEdit* Text1(int i) const { return m_rows[i].connector; }
    QComboBox* Combo1(int i) const { return m_rows[i].field; }
    QLineEdit* Text2(int i) const { return m_rows[i].op; }
    QLineEdit* Text3(int i) const { return m_rows[i].value; }
    QComboBox* Combo2(int i) const { return m_rows[i].depts; }
    QComboBox* Combo3(int i) const { return m_rows[i].grades; }
    QListWidget* List1(int i) const { return m_rows[i].ops; }
    QPushButton* Command1() const { return m_ok; }
    QPushButton* Command2() const { return m_cancel; }

    // The clicks and choices of a row, as the controls make them.
    void toggleConnector(int row);
    void chooseField(int row, int index);
    void openOperators(int row);
    void chooseOperator(int row, int index);
    void chooseDept(int row, int index);
    void chooseGrade(int row, int index);
    // Types one key into the value box as the keyboard would; false when refused.
    bool typeKey(int row, QChar key);

    ConditionRows conditionRows() const;
    // 确认: the outcome said where it has a message.
    ConditionReport::Outcome confirm();
    const std::optional<ConditionReport::Confirmed>& confirmed() const { return m_confirmed; }
    // Closed with the window's close box, not with 确认 or 取消.
    bool closedByBox() const { return m_closedByBox; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Row
    {
        QLineEdit* connector = nullptr;
        QComboBox* field = nullptr;
        QLineEdit* op = nullptr;
        QLineEdit* value = nullptr;
        QComboBox* depts = nullptr;
        QComboBox* grades = nullptr;
        QListWidget* ops = nullptr;
        std::optional<ConditionField> kind; // set when the operator box is clicked
        QString deptCode;
    };
    void hideOperatorLists();
    const ConditionField* fieldOf(int row) const;

    ConditionReport& m_report;
    ConditionColumns m_columns;
    QList<ConditionField> m_fields;
    QList<ConditionDept> m_departments;
    ConditionReport::Context m_context;
    QString m_appPath;
    std::array<Row, 5> m_rows;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    std::optional<ConditionReport::Confirmed> m_confirmed;
    bool m_closedByBox = false;
    bool m_finishing = false;
};

struct ConditionResultRequest;

// What the wizard works with besides the report's table.
struct ConditionWizardEnv
{
    db::SuiteDatabase* db = nullptr;
    const shell::Session* session = nullptr;
    QString category;
    WjbRun* run = nullptr;
    // The operator's department rights, taken when step 1 is confirmed.
    std::function<shell::AuthList()> deptRights;
    shell::TaskGate* tasks = nullptr;
    // SetReportMenus with gbReportTask.
    std::function<void(bool open)> reportMenus;
    // Hides the report manager before the result shows.
    std::function<void()> hideManager;
    std::function<void(ConditionReportKind, ConditionResultRequest)> showResult;
    QWidget* parent = nullptr;
};

// The three steps of one report from the opener's call: step 1 modal, the
// department rights, step 2 modal, then the report task and the result. Each
// report's step 1 stays loaded while it is hidden (after its step 2 was closed
// with the close box, or after the department-rights refusal) and shows again
// with its lists as left; the detail's step 2 closed so unloads it.
class ConditionWizard
{
public:
    explicit ConditionWizard(ConditionWizardEnv env);
    ~ConditionWizard();

    void run(ConditionReportKind kind, const WizardRequest& request);
    void setOpening(const QString& category, WjbRun* run, shell::TaskGate* tasks)
    {
        m_env.category = category;
        m_env.run = run;
        m_env.tasks = tasks;
    }
    // The report's step 1 while it is loaded.
    ConditionStep1* step1(ConditionReportKind kind) const { return m_step1[std::size_t(kind)]; }

private:
    ConditionWizardEnv m_env;
    std::array<QPointer<ConditionStep1>, 3> m_step1;
};

} // namespace wj::reports
