/*
 * Turns the user's choices for the growth analysis into the shared AnalysisSelection. A choice is
 * held apart from the selection until confirm() resolves it to one item and one department, asking
 * the callback for a definition if the total has none. TotalDefinition instead edits the
 * selection's plus and minus lists in place and keeps copies to go back to. The free functions
 * split the candidates into available and chosen for one side and turn the edited list back into
 * records.
 */
#include "reports/analysis/increaseoptions.h"

#include "reports/analysis/growthanalysis.h"

#include <algorithm>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

namespace {
const QString kGrossPay = u"应发合计"_s;
}

IncreaseChoice::IncreaseChoice(const AnalysisSelection& sel)
    : m_items(sel.gAllItems)
    , m_deptName(sel.gSelDept.name)
    , m_deptCode(sel.gSelDept.code)
{
}

void IncreaseChoice::chooseItem(int index)
{
    // The mode changes even when the index is out of range; only the remembered item then stays as
    // it was.
    m_byTotal = false;
    if (index >= 0 && index < m_items.size())
        m_itemIndex = index;
}

void IncreaseChoice::clickNode(const QString& code, const QString& name)
{
    m_allDepts = false;
    m_deptCode = code;
    m_deptName = name;
}

IncreaseChoice::Confirmation IncreaseChoice::confirm(AnalysisSelection& sel, db::SuiteDatabase& db,
                                                     const std::function<bool()>& defineTotal) const
{
    ItemRec item{GrowthAnalysis::kTotalName, 0};
    if (m_byTotal) {
        if (!sel.gbTotalItemsSet) {
            if (!defineTotal())
                return {Outcome::Undefined, std::nullopt};
            sel.gbTotalItemsSet = true;
        }
    } else {
        // value() gives a default ItemRec when the list is empty, so this cannot index past the
        // end.
        item = m_items.value(m_itemIndex);
    }
    // The tree's root has no code: it stands for every department, as 全部部门 does.
    shell::SelDept dept{GrowthAnalysis::kAllDepts, 0, {}};
    if (!m_allDepts && !m_deptCode.isEmpty()) {
        // Only the code is used here: the record is read again, and the name remembered from the
        // tree does not reach the selection.
        Result<shell::SelDept> read = LoadDeptRec(db, m_deptCode, sel.depts);
        if (!read.ok())
            return {Outcome::Failed, read.error()};
        dept = *read;
    }
    // Item and department are written together after the last early return, so a failed read or a
    // cancelled definition leaves both as they were.
    sel.gSelItem = item;
    sel.gSelDept = dept;
    return {};
}

TotalDefinition::TotalDefinition(AnalysisSelection& sel)
    : m_sel(sel)
{
    if (!sel.gbTotalItemsSet && sel.gTotalAddItems.isEmpty() && sel.gTotalSubItems.isEmpty()) {
        const auto gross = std::find_if(sel.gAllItems.cbegin(), sel.gAllItems.cend(),
                                        [](const ItemRec& i) { return i.name == kGrossPay; });
        if (gross != sel.gAllItems.cend())
            sel.gTotalAddItems = {*gross};
    }
    // Copied after the default was put in, so cancel() goes back to a plus side that already holds
    // it.
    m_plusAtLoad = sel.gTotalAddItems;
    m_minusAtLoad = sel.gTotalSubItems;
}

const QList<ItemRec>& TotalDefinition::side(bool plus) const
{
    return plus ? m_sel.gTotalAddItems : m_sel.gTotalSubItems;
}

void TotalDefinition::setSide(bool plus, const QList<ItemRec>& items)
{
    (plus ? m_sel.gTotalAddItems : m_sel.gTotalSubItems) = items;
}

void TotalDefinition::confirm()
{
    m_sel.gbTotalItemsSet = true;
}

void TotalDefinition::cancel()
{
    m_sel.gTotalAddItems = m_plusAtLoad;
    m_sel.gTotalSubItems = m_minusAtLoad;
}

ItemLists totalSideLists(const QList<ItemRec>& candidates, const QList<ItemRec>& side, bool plus)
{
    QList<ItemRec> available;
    QList<ItemRec> chosen;
    for (const ItemRec& c : candidates) {
        // Sides match candidates by id, so a renamed item is still found. A stored entry whose id
        // is not among the candidates appears in neither list.
        const auto on = std::find_if(side.cbegin(), side.cend(),
                                     [&c](const ItemRec& s) { return s.iWjItem_id == c.iWjItem_id; });
        if (on == side.cend())
            available << c;
        else
            chosen << ItemRec{plus ? c.name : on->name, c.iWjItem_id};
    }
    return ItemLists(std::move(available), std::move(chosen));
}

QString totalSideTitle(bool plus)
{
    return plus ? u"请从左边项目中选择若干相加项"_s : u"请从左边项目中选择若干相减项"_s;
}

QList<ItemRec> totalSideChosen(const QList<ItemRec>& candidates, const ItemLists& lists)
{
    QList<ItemRec> out;
    for (const ItemRec& entry : lists.chosen()) {
        const auto byName = std::find_if(candidates.cbegin(), candidates.cend(),
                                         [&entry](const ItemRec& c) { return c.name == entry.name; });
        out << ItemRec{entry.name, byName != candidates.cend() ? byName->iWjItem_id : entry.iWjItem_id};
    }
    return out;
}

} // namespace wj::reports
