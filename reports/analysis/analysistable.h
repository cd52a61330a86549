#pragma once

#include "platform/core/result.h"
#include "reports/analysis/analysisgrid.h"
#include "reports/manager/analysis.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace wj::db {
class SuiteDatabase;
}
namespace wj::shell {
struct PrnHead;
}

namespace wj::reports {

// A caption line of an analysis window: its text and whether it shows.
struct AnaLabel
{
    QString text;
    bool visible = true;
    friend bool operator==(const AnaLabel&, const AnaLabel&) = default;
};

// What the window shows above the grid. A kind's header changes only what it
// sets; the rest keeps its previous state.
struct AnalysisHeads
{
    QString title;
    AnaLabel head1;
    AnaLabel head2;
    AnaLabel thisDate;
    bool cmbVisible = false;
    QStringList cmb; // kind 0: the chosen departments' names, in selection order
    int cmbIndex = -1;

    QString cmbText() const { return cmb.value(cmbIndex); }
};

// The progress row of the analysis list window (AnaProgressBegin/Set/End).
class AnalysisProgress
{
public:
    virtual ~AnalysisProgress() = default;
    virtual void AnaProgressBegin() = 0;
    // 0 to 100; a larger value shows 100.
    virtual void AnaProgressSet(int value) = 0;
    virtual void AnaProgressEnd() = 0;
};

// Shows the progress row while it lives, so it goes away on every path.
class ProgressRow
{
public:
    explicit ProgressRow(AnalysisProgress* progress);
    ~ProgressRow();
    ProgressRow(const ProgressRow&) = delete;
    ProgressRow& operator=(const ProgressRow&) = delete;
    void set(int value);

private:
    AnalysisProgress* m_progress;
};

// What a kind's header and fill work on.
struct AnalysisBuild
{
    db::SuiteDatabase* db = nullptr;
    QString category;
    int giMonth = 1;
    int giAccYear = 0;
    const AnalysisSelection* sel = nullptr;
    bool IsCheck = false;
    AnalysisGrid* grid = nullptr;
    AnalysisHeads* heads = nullptr;
    AnalysisProgress* progress = nullptr; // may be absent
};

// One kind of the analysis table: its print table, its header and its fill.
// choose, where the kind has one, rebuilds for the entry chosen in cmb.
struct AnalysisKind
{
    int printTable = 0;
    std::function<Status(AnalysisBuild&)> header;
    std::function<Status(AnalysisBuild&)> fill;
    std::function<Status(AnalysisBuild&, int index)> choose;
};

class AnalysisKinds
{
public:
    void add(int kind, AnalysisKind def) { m_kinds.insert(kind, std::move(def)); }
    const AnalysisKind* find(int kind) const
    {
        const auto it = m_kinds.constFind(kind);
        return it == m_kinds.cend() ? nullptr : &*it;
    }

private:
    QHash<int, AnalysisKind> m_kinds;
};

// The kinds built so far: 0 (item analysis by department), 1 (employee summary),
// 7 and 8 (classified statistics by department and by month).
AnalysisKinds standardAnalysisKinds();

// The logic of the analysis table window: builds the kind's table into its
// grid and captions, rebuilds kind 0 for another department and fills the print
// header from what is shown.
class AnalysisTable
{
public:
    struct Env
    {
        db::SuiteDatabase* db = nullptr;
        QString category;
        int giMonth = 1;
        int giAccYear = 0;
    };

    AnalysisTable(Env env, AnalysisKinds kinds);

    // FillAnalysisTable: the kind's print table, header and fill; a kind not
    // registered builds nothing and keeps the print table.
    Status FillAnalysisTable(int kind, const AnalysisSelection& sel, bool isCheck,
                             AnalysisProgress* progress = nullptr);
    // A choice in cmb: kind 0 rebuilds for that department, other kinds do nothing.
    Status chooseDept(int index);

    int kind() const { return m_kind; }
    int giPrnTableNum() const { return m_printTable; }
    AnalysisGrid& grid() { return m_grid; }
    const AnalysisGrid& grid() const { return m_grid; }
    AnalysisHeads& heads() { return m_heads; }
    const AnalysisHeads& heads() const { return m_heads; }

    // gPrnHead as print, preview and export take it.
    void fillPrintHead(shell::PrnHead& head) const;

private:
    AnalysisBuild build(AnalysisProgress* progress);

    Env m_env;
    AnalysisKinds m_kinds;
    AnalysisGrid m_grid;
    AnalysisHeads m_heads;
    const AnalysisSelection* m_sel = nullptr;
    bool m_isCheck = false;
    int m_kind = -1;
    int m_printTable = 0;
};

// 查询's chain of the kind's dialogs, each asked in turn (true: confirmed);
// true when the table is to be rebuilt. A cancel stops the chain and rebuilds
// nothing, except kind 0's item picker after confirmed departments, which
// rebuilds with the items chosen before.
bool reselectChain(int kind, const std::function<bool(AnalysisDialog)>& ask);

// The decimals of the item a caption names, from the account's item list.
AnalysisGrid::ItemDecimals itemDecimalsOf(db::SuiteDatabase& db);

} // namespace wj::reports
