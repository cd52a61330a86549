/*
 * Builds one analysis table at a time into a grid and its heads, picking the header, fill and
 * choose functions from a registry by kind number. FillAnalysisTable records the kind and
 * selection, starts a fresh grid and runs the header before the fill; chooseDept relies on that
 * recorded state to rebuild the grid for another department. Both pass an AnalysisBuild that
 * points into the table, so results land in m_grid and m_heads, which fillPrintHead reads. The
 * selection is kept by pointer and must outlive later chooseDept calls.
 */
#include "reports/analysis/analysistable.h"

#include "reports/analysis/deptcompositionanalysis.h"
#include "reports/analysis/gradeanalysis.h"
#include "reports/analysis/itemdeptanalysis.h"
#include "reports/analysis/psnitemanalysis.h"
#include "shell/lookups.h"
#include "shell/printservice.h"

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

// Begin and end are tied to the object's lifetime, so an early return from a fill still ends the
// progress. A null progress makes the row do nothing.
ProgressRow::ProgressRow(AnalysisProgress* progress)
    : m_progress(progress)
{
    if (m_progress)
        m_progress->AnaProgressBegin();
}

ProgressRow::~ProgressRow()
{
    if (m_progress)
        m_progress->AnaProgressEnd();
}

void ProgressRow::set(int value)
{
    // Caps only the upper end: 130 is passed on as 100, a negative value unchanged.
    if (m_progress)
        m_progress->AnaProgressSet(std::min(value, 100));
}

AnalysisKinds standardAnalysisKinds()
{
    // Kind 3 has no entry, so FillAnalysisTable returns for it without touching the grid.
    AnalysisKinds kinds;
    // Only this kind has a choose function; its plain fill is the choice of index 0.
    kinds.add(0, {ItemDeptAnalysis::kPrintTable, &ItemDeptAnalysis::ShowItemDeptHead,
                  [](AnalysisBuild& b) { return ItemDeptAnalysis::FillItemDept(b, 0); },
                  &ItemDeptAnalysis::FillItemDept});
    kinds.add(1, {PsnSumAnalysis::kPrintTable, &PsnSumAnalysis::ShowPsnSumHead, &PsnSumAnalysis::FillPsnSum, {}});
    kinds.add(2, {DeptMonthAnalysis::kPrintTable, &DeptMonthAnalysis::ShowDeptMonthHead,
                  &DeptMonthAnalysis::FillDeptMonth, {}});
    kinds.add(4, {DeptItemAnalysis::kPrintTable, &DeptItemAnalysis::ShowDeptItemHead, &DeptItemAnalysis::FillDeptItem,
                  {}});
    kinds.add(5, {PsnItemAnalysis::kPrintTable, &PsnItemAnalysis::ShowPsnItemHead, &PsnItemAnalysis::FillPsnItem, {}});
    kinds.add(6, {GrdItemAnalysis::kPrintTable, &GrdItemAnalysis::ShowGrdItemHead, &GrdItemAnalysis::FillGrdItem, {}});
    kinds.add(7, {GrdDeptAnalysis::kPrintTable, &GrdDeptAnalysis::ShowGrdDeptHead, &GrdDeptAnalysis::fill, {}});
    kinds.add(8, {GrdMonthAnalysis::kPrintTable, &GrdMonthAnalysis::ShowGrdMonthHead, &GrdMonthAnalysis::FillGrdMonth, {}});
    return kinds;
}

// Asks the kind's dialogs in order and returns whether the table must be rebuilt.
bool reselectChain(int kind, const std::function<bool(AnalysisDialog)>& ask)
{
    const QList<AnalysisDialog> dialogs = analysisChain(kind).dialogs;
    if (dialogs.isEmpty())
        return false;
    bool deptsConfirmed = false;
    for (const AnalysisDialog dialog : dialogs) {
        // A refused dialog ends the chain. For kind 0, departments confirmed before the items were
        // refused still call for a rebuild.
        if (!ask(dialog))
            return kind == 0 && dialog == AnalysisDialog::Items && deptsConfirmed;
        deptsConfirmed = deptsConfirmed || dialog == AnalysisDialog::Depts;
    }
    // The growth analysis has no table here to rebuild.
    return kind != 3;
}

// Keeps the order of gSelItems; the result is empty when none of them is permitted.
QList<ItemRec> permittedSelItems(const AnalysisSelection& sel)
{
    QList<ItemRec> items;
    for (const ItemRec& i : sel.gSelItems)
        if (sel.items.contains(i.iWjItem_id))
            items << i;
    return items;
}

QList<int> itemIdsOf(const QList<ItemRec>& items)
{
    QList<int> ids;
    ids.reserve(items.size());
    for (const ItemRec& i : items)
        ids << i.iWjItem_id;
    return ids;
}

AnalysisGrid::ItemDecimals itemDecimalsOf(db::SuiteDatabase& db)
{
    // The lookup holds the database by reference and must not outlive it.
    return [&db](const QString& caption) -> std::optional<int> {
        const shell::ItemInfo info = shell::GetItemInfo(db, caption);
        if (info.iItemId == 0)
            return std::nullopt;
        return info.iDecimal;
    };
}

AnalysisTable::AnalysisTable(Env env, AnalysisKinds kinds)
    : m_env(std::move(env))
    , m_kinds(std::move(kinds))
{
    // The title label's own text, which kind 2 leaves standing.
    m_heads.title = u"分部门各月工资构成分析"_s;
}

AnalysisBuild AnalysisTable::build(AnalysisProgress* progress)
{
    AnalysisBuild b;
    b.db = m_env.db;
    b.category = m_env.category;
    b.giMonth = m_env.giMonth;
    b.giAccYear = m_env.giAccYear;
    b.sel = m_sel;
    b.IsCheck = m_isCheck;
    b.grid = &m_grid;
    b.heads = &m_heads;
    b.progress = progress;
    return b;
}

Status AnalysisTable::FillAnalysisTable(int kind, const AnalysisSelection& sel, bool isCheck,
                                        AnalysisProgress* progress)
{
    const AnalysisKind* def = m_kinds.find(kind);
    // An unknown kind leaves the former table and its recorded state standing.
    if (!def)
        return {};
    m_kind = kind;
    m_sel = &sel;
    m_isCheck = isCheck;
    m_printTable = def->printTable;
    // Item decimals are looked up once per caption and build.
    m_grid = AnalysisGrid(m_env.db ? itemDecimalsOf(*m_env.db) : AnalysisGrid::ItemDecimals());
    m_grid.setColAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    AnalysisBuild b = build(progress);
    // A failing header skips the fill, but the former grid is already gone.
    if (def->header)
        if (Status s = def->header(b); !s.ok())
            return s;
    if (!def->fill)
        return {};
    return def->fill(b);
}

Status AnalysisTable::chooseDept(int index)
{
    const AnalysisKind* def = m_kinds.find(m_kind);
    if (!def || !def->choose || !m_sel)
        return {};
    m_heads.cmbIndex = index;
    AnalysisBuild b = build(nullptr);
    const AnalysisGrid::ItemDecimals decimals = m_env.db ? itemDecimalsOf(*m_env.db) : AnalysisGrid::ItemDecimals();
    // Assigned in place, so the grid pointer already stored in b stays valid.
    m_grid = AnalysisGrid(decimals);
    m_grid.setColAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    return def->choose(b, index);
}

void AnalysisTable::fillPrintHead(shell::PrnHead& head) const
{
    head.cFlag = u"工资打印标志"_s;
    head.cTitle = m_heads.title;
    head.cPsnAmt = m_heads.head2.text;
    // With the date hidden, the accounting year stands in: 2024 gives "2024 年".
    head.cDate = m_heads.thisDate.visible ? m_heads.thisDate.text : QString::number(m_env.giAccYear) + u" 年"_s;
    head.cStr2 = m_heads.head1.visible ? m_heads.head1.text + m_heads.cmbText() : QString();
}

} // namespace wj::reports
