#pragma once

#include "shell/authlist.h"
#include "shell/popuptargets.h"
#include "tax/taxmonth.h"
#include "tax/taxstore.h"
#include "tax/ui/taxreportwindow.h"
#include "tax/withholdingreport.h"

#include <QDate>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QTimer;

namespace wj::tax {

struct RateTableEnv;

// What a withholding report window works with; its task is "WA0304".
struct WithholdingEnv : TaxReportEnv
{
    // The report's parameters of the window's currency, kept for the run.
    TaxReportParams* params = nullptr;
    // The operator's departments, taken when the window opens.
    shell::AuthList rights = shell::AuthList::all();
    std::function<void()> askRate; // the rate dialog, shown modally
    // The tax export (导出); nothing until it is there.
    std::function<void()> openExport;
    // The rate table, shown modally with its recompute.
    std::function<void(RateTableEnv&)> openRateTable;
    std::function<QDate()> today = [] {
        return QDate::currentDate();
    };
};

// "个人所得税" / "扣缴个人所得税——外币": the business month's withholding report
// of the open category in a grid, with three columns typed into the stored report.
class WithholdingWindow : public TaxReportWindow, public shell::TaxReportTarget
{
    Q_OBJECT

public:
    WithholdingWindow(WithholdingEnv env, bool foreign, QWidget* parent = nullptr);
    ~WithholdingWindow() override;

    // Wj_SDS / Wj_SDSWB: prepares and fills the window.
    void Wj_SDS() override;
    // Sds_Calc / Sds_CalcWB: true only when a filter or the taxable-only option found nothing.
    bool Sds_Calc(std::optional<QString> dept = std::nullopt,
                  std::optional<money::Decimal> rate = std::nullopt);
    // The filter dialog's call: no rate dialog while it is open.
    bool Sds_CalcFiltered(std::optional<QString> dept, std::optional<money::Decimal> rate);
    // The rate table's recompute: the month's rows deleted, the grid emptied, built anew.
    void recompute();

    QList<int> gLocateRows; // grid rows found by the locate

    // shell::TaxReportTarget
    void mnLM_Click() override;
    void mnSLB_Click() override;

    // Commands of the toolbar and the window.
    void locate();
    void filter();
    void TimerSD_Timer();
    void CheckOnly_Click();

    bool isForeign() const { return m_foreign; }
    TaxReportParams* params() const { return m_env.params; }
    WithholdingReport& report() { return *m_report; }
    QTimer* TimerSD() const { return m_timer; }
    const QList<ReportColumn>& columns() const { return m_columns; }
    // The grid's data rows (the totals row not among them).
    int dataRows() const { return static_cast<int>(m_rows.size()); }
    QStringList gridNumbers() const { return m_rows.numbers(); }
    QStringList gridNames() const { return m_rows.names(); }
    // The column choice's rebuild: every row of the month with the chosen columns. Each
    // step reports its progress: the columns 0, 50, 100; the rows 0, 100 (the grid takes
    // them at once); the totals column by column after the first.
    void rebuildColumns(const std::function<void(int)>& progress = {});
    // Moves a column by grid index, as a header drag does; column 0 and 1 stay.
    bool moveColumn(int from, int to) override;

protected:
    const TaxReportEnv& reportEnv() const override { return m_env; }
    bool editable(int row, int col) const override;
    bool acceptTyped(int col, QString& text) override;
    void storeTyped(int row, int col, const QString& text) override;
    bool gridDoubleClicked(const QMouseEvent& event) override;
    void completePrintHead(shell::PrnHead& head) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void buildWindow();
    void applyResult(const CalcResult& result);
    void showRows(ReportRows rows);
    void resetGrid();
    void refill();
    void setCount(int n);
    void showMessage(const ReportMessage& m);
    CalcRequest request() const;

    // A press on the toolbar or one of its buttons: the caption tick and, on the right
    // button, its pop-up menu; then the toolbar takes the chosen form.
    void toolbarPressed(Qt::MouseButton button, const QPoint& globalPos);
    bool isToolbarPart(QObject* watched) const;
    // A left press on the header at x away from a column's edge starts a column drag
    // (the cell editor has committed a pending edit by then).
    void headerPressed(int x);

    WithholdingEnv m_env;
    bool m_foreign = false;
    std::unique_ptr<TaxStore> m_taxStore;
    std::unique_ptr<WithholdingReport> m_report;
    bool m_filterOpen = false;

    QList<ReportColumn> m_columns;
    ReportRows m_rows;
    QStringList m_totals; // the totals row as shown, by column

    QCheckBox* m_checkOnly = nullptr;
    QLabel* m_lblWBm = nullptr;
    QTimer* m_timer = nullptr;

    bool m_dragging = false; // a header press started a column drag
    int m_locatePos = 0;
};

// The local-currency window.
class frmSDSDS_f : public WithholdingWindow
{
    Q_OBJECT

public:
    explicit frmSDSDS_f(WithholdingEnv env, QWidget* parent = nullptr)
        : WithholdingWindow(std::move(env), false, parent)
    {}
};

// The foreign-currency window.
class frmSDSDSWB_f : public WithholdingWindow
{
    Q_OBJECT

public:
    explicit frmSDSDSWB_f(WithholdingEnv env, QWidget* parent = nullptr)
        : WithholdingWindow(std::move(env), true, parent)
    {}
    void Wj_SDSWB() { Wj_SDS(); }
    bool Sds_CalcWB(std::optional<QString> dept = std::nullopt,
                    std::optional<money::Decimal> rate = std::nullopt)
    {
        return Sds_Calc(std::move(dept), std::move(rate));
    }
};

} // namespace wj::tax
