#pragma once

#include "platform/core/result.h"
#include "setup/deptpicker.h"
#include "shell/authlist.h"
#include "shell/gridtreehelpers.h"

#include <QList>
#include <QString>

#include <array>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::reports {

class SummaryStore;

// Where the department summary's choice is kept: per table, category and workstation.
struct SummaryChoiceContext
{
    QString category;
    int tableId = 0;    // giWjbId
    QString machine;    // gcMachine
    QString codingRule; // cDepLevel
};

// The department chooser of the department summary (frmSelectDepartment):
// the category's departments within the department rights, this
// workstation's stored choice ticked with its superiors, the tick rules of
// the tree and the confirmation, which replaces the stored choice in one
// transaction and hands the ticked departments back in tree order.
//
// A click on an unticked department ticks it, everything below it and every
// superior; on a ticked one with a ticked direct sub-department unticks it and
// everything below it; on a ticked one without unticks it and every superior.
class SummaryDeptChoice
{
public:
    SummaryDeptChoice(db::SuiteDatabase& db, SummaryChoiceContext context, shell::AuthList rights);

    // The tree and the stored ticks. Without a department right the tree stays empty.
    Status load();
    bool noRights() const { return m_rights.isNone(); }
    static QString noRightsText() { return QStringLiteral("你没有任何部门的访问权限！"); }

    const setup::DeptForest& forest() const { return m_picker.forest(); }
    bool isChecked(const QString& code) const { return m_picker.isSelected(code); }
    // iCheckedCount: 确 认 is enabled exactly when it is not 0.
    int iCheckedCount() const { return int(m_picker.selected().size()); }

    // A click on a department; the root's (an empty code) changes nothing.
    void click(const QString& code);

    struct Confirmation
    {
        enum class Outcome
        {
            Done,
            NoneChosen, // "请选择汇总部门！" (information icon)
            Failed,     // "保存汇总部门失败：" and the reason (error icon): the stored choice is as it was
        };
        Outcome outcome = Outcome::Failed;
        QString message;
        // gSumDepts: the ticked departments in tree order, each with name, level and code.
        shell::DeptChoice choice;
    };
    Confirmation confirm();

    static QString noneChosenText() { return QStringLiteral("请选择汇总部门！"); }
    static QString saveFailedText(const QString& reason);

private:
    db::SuiteDatabase& m_db;
    SummaryChoiceContext m_context;
    shell::AuthList m_rights;
    setup::DeptPicker m_picker;
};

// The level chooser of the department summary (frmBMWjHZB): five boxes,
// 一级部门 to 五级部门, of which those below the category's highest department
// level can be ticked.
class SummaryLevelChoice
{
public:
    using Checks = std::array<int, 5>; // gDeptLevelChecks: entry j for level j + 1

    // Every level up to maxLevel ticked, the others not: how each summary window starts.
    static Checks initialChecks(int maxLevel);

    SummaryLevelChoice(SummaryStore& store, QString category, int maxLevel, Checks checks);

    int MaxLevel() const { return m_maxLevel; }
    bool isEnabled(int box) const { return box >= 0 && box < m_maxLevel; }
    bool isChecked(int box) const { return box >= 0 && box < 5 && m_checks[box] != 0; }
    void setChecked(int box, bool on);
    // UpdateOkButton: a box that can be ticked is ticked.
    bool okEnabled() const;
    // The ticked levels that can be ticked, ascending (gcDeptLevelList).
    QList<int> levels() const;

    struct Confirmation
    {
        enum class Outcome
        {
            Done,
            NoDepartments, // "相应级别的部门不存在。" (information icon, "工资表")
            Failed,
        };
        Outcome outcome = Outcome::Failed;
        QString message;
        QList<int> levels;
        Checks checks{};
    };
    Confirmation confirm();

    static QString noDepartmentsText() { return QStringLiteral("相应级别的部门不存在。"); }

private:
    SummaryStore& m_store;
    QString m_category;
    int m_maxLevel = 0;
    Checks m_checks{};
};

} // namespace wj::reports
