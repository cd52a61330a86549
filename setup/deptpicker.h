#pragma once

#include "shell/gridtreehelpers.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::setup {

// The departments of the suite as the department trees show them.
class DeptForest
{
public:
    DeptForest() = default;
    explicit DeptForest(const QList<shell::DeptTreeNode>& nodes);
    // Department rows in code order, hung by the coding rule.
    static DeptForest read(db::SuiteDatabase& db, const QString& codingRule);

    bool isEmpty() const { return m_nodes.isEmpty(); }
    bool contains(const QString& code) const { return m_index.contains(code); }
    QString name(const QString& code) const;
    int grade(const QString& code) const;
    // The superior's code; empty for a top-level department.
    QString parent(const QString& code) const;
    // Direct sub-departments; those of the root for an empty code.
    QStringList children(const QString& code) const { return m_children.value(code); }
    // Every department below, parents before their children.
    QStringList descendants(const QString& code) const;
    // Every department, walked from the root.
    QStringList codes() const { return descendants({}); }
    const QList<shell::DeptTreeNode>& nodes() const { return m_nodes; }

private:
    QList<shell::DeptTreeNode> m_nodes;
    QHash<QString, qsizetype> m_index;
    QHash<QString, QStringList> m_children;
};

// The ticks of a department tree and what a click on a department does.
//
// NewGrade (the new-category wizard): ticking ticks the department, everything
// below it and every superior; unticking unticks it and everything below, and
// a superior left without a ticked sub-department loses its tick too.
//
// GradeDepts (the departments of the open category): ticking as above; a
// department used in the category's payroll data keeps its tick, and so does
// one with a ticked sub-department (said only when the user clicked it); a
// superior below the top level that is left without ticked sub-departments is
// re-examined the same way, while a top-level one keeps its tick.
//
// SignatureSheet (the payroll tables' department picker): a ticked department
// with a ticked direct sub-department is unticked with everything below it; one
// without is unticked with every superior; an unticked one is ticked alone, or,
// with 选定下级部门, with everything below it and every superior.
//
// Analysis (the analyses' department picker frmDepts_Z): a ticked department
// is unticked alone; an unticked one is ticked, with 选定下级部门 with
// everything below it. (frmDepts_Z2 follows SignatureSheet with 选定下级部门.)
//
// PaySlips (the pay slips' department and person picker): an unticked
// department is ticked with its superiors and its direct sub-departments, and
// with 选定下级部门 with everything below it; unticking is as SignatureSheet's.
class DeptPicker
{
public:
    enum class Rules
    {
        NewGrade,
        GradeDepts,
        SignatureSheet,
        PaySlips,
        Analysis,
    };

    DeptPicker() = default;
    DeptPicker(DeptForest forest, Rules rules, QSet<QString> usedDepts = {});

    const DeptForest& forest() const { return m_forest; }
    bool isSelected(const QString& code) const { return m_selected.contains(code); }
    // Ticks without the click rules: the marks a tree starts with.
    void mark(const QStringList& codes);
    // Departments found in use since the tree was read (GradeDepts): each
    // keeps its tick from now on, ticked again with its superiors.
    void keepUsed(const QSet<QString>& used);
    // The ticked departments, walked from the root.
    QStringList selected() const;

    // A click on a department; what to say, in order (error notices titled "工资管理").
    QStringList click(const QString& code);
    // 选定下级部门, which the payroll-table rules follow.
    void setSubDepts(bool on) { m_subDepts = on; }
    bool subDepts() const { return m_subDepts; }
    // 全选 of the pay slips' picker: every unticked department, walked from the
    // root, is ticked (with 选定下级部门 with everything below it). The
    // departments it ticked, in that order.
    QStringList tickAll();
    // Every ticked department unticked; those it unticked, walked from the root.
    QStringList untickAll();

    // The codes confirmed: every ticked department; with sub-departments, a
    // ticked department brings everything below it, ticked or not, each once.
    QStringList collect(bool withSubDepts) const;
    // The same as the pickers' department choice.
    QList<shell::SelDept> collectChoice(bool withSubDepts) const;

private:
    void selectClick(const QString& code);
    void unselectSubtree(const QString& code);
    void unselectClick(const QString& code, bool userClick, QStringList& notices);
    bool anyBelowSelected(const QString& code) const;
    bool anyChildSelected(const QString& code) const;
    void tableClick(const QString& code);
    void collectFrom(const QString& code, bool withSubDepts, QStringList& out) const;

    DeptForest m_forest;
    Rules m_rules = Rules::NewGrade;
    QSet<QString> m_used;
    QSet<QString> m_selected;
    bool m_subDepts = false;
};

} // namespace wj::setup
