#pragma once

#include "reports/manager/reporthooks.h"
#include "reports/tables/summarychoice.h"

#include <QDialog>

#include <array>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace wj::db {
class SuiteDatabase;
}

namespace wj::reports {

// The department chooser of the department summary (部门工资汇总表): the
// category's permitted departments as a tree under the account's name, this
// workstation's stored choice ticked, 确 认 and 取 消. Confirmed, it has
// stored the choice and holds it (gSumDepts) in choice(); otherwise choice()
// still says gbOptCancel.
class frmSelectDepartment : public QDialog
{
    Q_OBJECT

public:
    frmSelectDepartment(db::SuiteDatabase& db, SummaryChoiceContext context, shell::AuthList rights,
                        QString rootText, QWidget* parent = nullptr);

    // LoadDeptTree; says so when the operator may see no department.
    void load();
    // A click on a node by its department code (the root's is empty), as the user makes it.
    void clickDept(const QString& code);
    void cmdOK_Click();

    const SummaryDeptChoice& logic() const { return m_logic; }
    const shell::DeptChoice& choice() const { return m_choice; }
    QTreeWidget* trvDepartment() const { return m_tree; }
    QPushButton* cmdOK() const { return m_ok; }
    QPushButton* cmdCancel() const { return m_cancel; }

private:
    void showTicks();

    SummaryDeptChoice m_logic;
    QString m_rootText;
    shell::DeptChoice m_choice;
    QTreeWidget* m_tree = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The level chooser of the department summary (frmBMWjHZB): 一级部门 to
// 五级部门, those below MaxLevel enabled, 确 认 with at least one ticked.
// Confirmed, confirmed() holds the levels and the boxes' values.
class frmBMWjHZB : public QDialog
{
    Q_OBJECT

public:
    frmBMWjHZB(SummaryStore& store, QString category, int maxLevel, SummaryLevelChoice::Checks checks,
               QString appPath = {}, QWidget* parent = nullptr);

    QCheckBox* Check1(int i) const { return m_boxes.at(std::size_t(i)); }
    QPushButton* cmdOK() const { return m_ok; }
    QPushButton* cmdExit() const { return m_exit; }
    void cmdOK_Click();
    // gbOptCancel is false exactly when this holds a value.
    const std::optional<SummaryLevelChoice::Confirmation>& confirmed() const { return m_result; }

    // Shows the dialog modally; the confirmed choice, or nothing.
    static std::optional<SummaryLevelChoice::Confirmation> choose(SummaryStore& store, const QString& category,
                                                                   int maxLevel, SummaryLevelChoice::Checks checks,
                                                                   const QString& appPath, QWidget* parent);

private:
    SummaryLevelChoice m_logic;
    QString m_appPath;
    std::array<QCheckBox*, 5> m_boxes{};
    QPushButton* m_ok = nullptr;
    QPushButton* m_exit = nullptr;
    std::optional<SummaryLevelChoice::Confirmation> m_result;
};

} // namespace wj::reports
