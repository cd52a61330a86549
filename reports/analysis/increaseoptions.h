#pragma once

#include "platform/core/result.h"
#include "reports/analysis/analysispickers.h"
#include "reports/manager/analysis.h"

#include <functional>

namespace wj::reports {

// frmIncrease_Z's choices: what the growth analysis compares (工资总额 or one
// item of the list) and over which departments (全部 or one department with
// its sub-departments). The dialog is kept between uses, and so is this.
class IncreaseChoice
{
public:
    // At load: 工资总额 and 全部部门, the first item, the selection's department remembered.
    explicit IncreaseChoice(const AnalysisSelection& sel);

    bool byTotal() const { return m_byTotal; }
    void setByTotal(bool byTotal) { m_byTotal = byTotal; }
    int itemIndex() const { return m_itemIndex; }
    // cmb1's entry; picking or focusing the list chooses 任选分析项目.
    void chooseItem(int index);
    bool allDepts() const { return m_allDepts; }
    void setAllDepts(bool all) { m_allDepts = all; }
    const QString& deptName() const { return m_deptName; }
    const QString& deptCode() const { return m_deptCode; }
    // A node of the tree, the root (no code) included; it chooses 任选分析部门.
    void clickNode(const QString& code, const QString& name);

    enum class Outcome
    {
        Confirmed,
        Undefined, // 工资总额 without a definition, and its dialog left: nothing set
        Failed,    // the department could not be read again: nothing set
    };
    struct Confirmation
    {
        Outcome outcome = Outcome::Confirmed;
        std::optional<Error> failure;
    };
    // 确 认: defineTotal shows frmWjZESet_Z when 工资总额 has no definition yet
    // and says whether it was confirmed. The root of the tree, like 全部部门,
    // gives 全部: every permitted department.
    Confirmation confirm(AnalysisSelection& sel, db::SuiteDatabase& db, const std::function<bool()>& defineTotal) const;

private:
    QList<ItemRec> m_items;
    bool m_byTotal = true;
    int m_itemIndex = 0;
    bool m_allDepts = true;
    QString m_deptName;
    QString m_deptCode;
};

// frmWjZESet_Z's work on the selection's 工资总额 definition: when nothing is
// defined yet the plus side starts as 应发合计 (when it is among the permitted
// items); both sides as they stood at load come back on 退 出.
class TotalDefinition
{
public:
    explicit TotalDefinition(AnalysisSelection& sel);

    const QList<ItemRec>& side(bool plus) const;
    // A side confirmed in frmItemsZE_Z.
    void setSide(bool plus, const QList<ItemRec>& items);
    // 确 认: the definition stands.
    void confirm();
    // 退 出: both sides as at load, changes confirmed meanwhile included.
    void cancel();

private:
    AnalysisSelection& m_sel;
    QList<ItemRec> m_plusAtLoad;
    QList<ItemRec> m_minusAtLoad;
};

// frmItemsZE_Z over one side of the definition. The candidates are the
// category's permitted number items in item order; the side's entries are
// listed in that order, the minus side under the names it stored.
ItemLists totalSideLists(const QList<ItemRec>& candidates, const QList<ItemRec>& side, bool plus);
QString totalSideTitle(bool plus);
// 确 认: each chosen entry in list order with the id of the first candidate of
// its name (its own id when no candidate carries the name any more).
QList<ItemRec> totalSideChosen(const QList<ItemRec>& candidates, const ItemLists& lists);

} // namespace wj::reports
