/*
 * Shows a month's withholding report in a grid, for a local or a foreign currency category.
 * WithholdingReport does the computing: Sds_Calc and recompute send it a CalcRequest, and
 * applyResult turns the CalcResult into messages, button states and rows. The grid draws on
 * m_columns, m_rows and m_totals when it needs a row, so a change of these must be followed by
 * refill() or by setting the cell. Commands that open a dialog or replace rows first commit the
 * open cell edit. The constructor builds the window, and Wj_SDS then loads the data.
 */
#include "tax/ui/frmsdsds_f.h"

#include "platform/ui/flexgrid.h"
#include "platform/ui/gridhelpers.h"
#include "platform/ui/messageservice.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/printrun.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/windowhelpers.h"
#include "tax/ratetable.h"
#include "tax/ui/frmsdlm_f.h"
#include "tax/ui/frmsdry_f.h"
#include "tax/ui/frmsdsgl_x.h"
#include "tax/ui/frmsdslb_f.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;
using ui::MessageService;

namespace {

constexpr int kLocalPrintTable = 15;
constexpr int kForeignPrintTable = 14;

struct Button
{
    ReportButton button;
    // Defaults to false, so a table entry without a fourth value appears in both windows.
    bool localOnly = false;
};

// By position; the foreign window has no 导出.
constexpr Button kButtons[] = {
    {u"Print", u"打印", u"314"},         {u"Preview", u"预览", u"312"}, {u"Export", u"输出", u"307"},
    {nullptr, nullptr, nullptr},         {u"Modify", u"栏目", u"108"},  {u"Rate", u"税率", u"106"},
    {nullptr, nullptr, nullptr},         {u"locate", u"定位", u"309"},  {u"filter", u"过滤", u"1120"},
    {u"Export1", u"导出", u"365", true}, {nullptr, nullptr, nullptr},   {u"help", u"帮助", u"396"},
    {u"exit", u"退出", u"1118"},
};

// A free function taking the flag, because the base class needs the number before m_foreign is
// initialised.
int printTable(bool foreign)
{
    return foreign ? kForeignPrintTable : kLocalPrintTable;
}

// The columns the user may type in; editable() and storeTyped() share this test so that they
// agree.
bool isTypedField(ReportField f)
{
    return f == ReportField::EndTaxNum || f == ReportField::DateTax || f == ReportField::Remark;
}

} // namespace

// The base class takes *env.db before env is moved from; after that, m_env must be used. The grade
// and login pointers are dereferenced here and must not be null.
WithholdingWindow::WithholdingWindow(WithholdingEnv env, bool foreign, QWidget* parent)
    : TaxReportWindow(*env.db, printTable(foreign), parent)
    , m_env(std::move(env))
    , m_foreign(foreign)
    , m_taxStore(std::make_unique<TaxStore>(*m_env.db))
{
    ReportContext c;
    c.grade = m_env.grade->cWjGradeNum;
    c.currencyText = m_env.grade->cMoney;
    c.localCurName = m_env.login->gcLocalCurName;
    c.rateMultiply = m_env.login->gbRateMultiply;
    c.accYear = m_env.login->giAccYear;
    c.month = m_env.login->giMonth;
    c.period = m_env.login->giPeriod;
    c.withholds = m_env.grade->bMinus_tax;
    c.smallChange = m_env.grade->bInteger;
    c.rights = m_env.rights;
    m_report = std::make_unique<WithholdingReport>(typedStore(), *m_taxStore, std::move(c), foreign);
    buildWindow();
}

WithholdingWindow::~WithholdingWindow() = default;

void WithholdingWindow::buildWindow()
{
    setObjectName(m_foreign ? u"frmSDSDSWB_f"_s : u"frmSDSDS_f"_s);
    setProperty("helpContextId", 36120003);
    setWindowTitle((m_foreign ? u"扣缴个人所得税——外币"_s : u"个人所得税"_s) + u"-(工资类别："_s +
                   m_env.grade->cWjGradeName + u')');

    std::vector<ReportButton> buttons;
    for (const Button& b : kButtons)
        if (!b.localOnly || !m_foreign)
            buttons.push_back(b.button);
    buildToolbar(buttons);
    connect(m_buttons.value(u"Modify"_s), &QAction::triggered, this, &WithholdingWindow::mnLM_Click);
    connect(m_buttons.value(u"Rate"_s), &QAction::triggered, this, &WithholdingWindow::mnSLB_Click);
    connect(m_buttons.value(u"locate"_s), &QAction::triggered, this, &WithholdingWindow::locate);
    connect(m_buttons.value(u"filter"_s), &QAction::triggered, this, &WithholdingWindow::filter);
    // The foreign window leaves this button out, so the lookup gives null and there is nothing to
    // connect.
    if (QAction* exp = m_buttons.value(u"Export1"_s))
        connect(exp, &QAction::triggered, this, [this] {
            commitEdit();
            if (m_env.openExport)
                m_env.openExport();
        });

    QHBoxLayout* line = buildBand(m_foreign ? u"外币个人所得税扣缴申报表"_s : u"个人所得税扣缴申报表"_s);
    m_picture1->setAutoFillBackground(true);
    m_checkOnly = new QCheckBox(u"只显示需要纳税人员"_s, m_picture1);
    m_checkOnly->setObjectName(u"CheckOnly"_s);
    line->insertWidget(0, m_checkOnly);
    line->insertSpacing(1, 20);
    if (m_foreign) {
        // The currency stands before the head count and its caption.
        int at = line->indexOf(m_lblNum) - 1;
        // The caption sits just before the count. If the count is at 5, the new label goes in at
        // 4, the currency name at 5 and the gap at 6, which pushes the old caption to 7 and the
        // count to 8.
        line->insertWidget(at++, new QLabel(u"外币名称："_s, m_picture1));
        m_lblWBm = new QLabel(m_picture1);
        m_lblWBm->setObjectName(u"lblWBm"_s);
        line->insertWidget(at++, m_lblWBm);
        line->insertSpacing(at, 20);
    }
    connect(m_checkOnly, &QCheckBox::clicked, this, &WithholdingWindow::CheckOnly_Click);

    buildGrid();
    m_grid->horizontalHeader()->viewport()->installEventFilter(this);
    if (!m_foreign) {
        QPalette gridPalette = m_grid->palette();
        gridPalette.setColor(QPalette::HighlightedText, palette().color(QPalette::Window));
        m_grid->setPalette(gridPalette);
    }

    m_timer = new QTimer(this);
    m_timer->setObjectName(u"TimerSD"_s);
    // Single shot: the timer must be started again for each further step of showing located rows.
    m_timer->setSingleShot(true);
    m_timer->setInterval(2);
    connect(m_timer, &QTimer::timeout, this, &WithholdingWindow::TimerSD_Timer);

    buildFrame();

    // A press anywhere on the toolbar, buttons included, refreshes the caption tick.
    m_toolbar->installEventFilter(this);
    // A press on a button goes to that button and not to the toolbar, so each one needs the filter
    // as well. Actions without a widget are skipped. By now the grid exists, which eventFilter
    // needs for events it does not finish in its toolbar part.
    for (QAction* a : m_toolbar->actions())
        if (QWidget* b = m_toolbar->widgetForAction(a))
            b->installEventFilter(this);
}

// Opens the report after construction. The found flag is cleared and the timer stopped before the
// calculation, so steps from an earlier search do not run on the new rows.
void WithholdingWindow::Wj_SDS()
{
    LoadTbrCap();
    QPalette band = m_picture1->palette();
    band.setBrush(QPalette::Window, QBrush(QPixmap(u":/tax/6666.png"_s)));
    m_picture1->setPalette(band);
    showBusinessMonth();
    bFound = false;
    m_timer->stop();
    m_preparer->setText(m_env.params ? m_env.params->mcUserName : QString());
    Sds_Calc();
    finishOpening();
}

// Gathers the window's current state for a calculation. Department and rate stay empty here;
// Sds_Calc adds them, while recompute sends the request as it is.
CalcRequest WithholdingWindow::request() const
{
    CalcRequest r;
    r.checkOnly = m_checkOnly->isChecked();
    r.askRate = m_env.askRate;
    r.filterOpen = m_filterOpen;
    return r;
}

// The department label is hidden first and comes back only if the result names a department, so an
// old name cannot stay beside new rows.
bool WithholdingWindow::Sds_Calc(std::optional<QString> dept, std::optional<Decimal> rate)
{
    m_labDept->hide();
    m_labName->clear();
    iSDMonth = m_env.login->giMonth;
    CalcRequest r = request();
    r.dept = std::move(dept);
    r.rate = std::move(rate);
    // Stands in when there are no parameters, so the report still gets an object to read.
    static const TaxReportParams none;
    const CalcResult result = m_report->calc(m_env.params ? *m_env.params : none, r);
    applyResult(result);
    return result.result;
}

// m_filterOpen is raised just for this one call. request() reads it, so if it stayed set, later
// calculations such as a click on the check box would also be sent as filtered ones.
bool WithholdingWindow::Sds_CalcFiltered(std::optional<QString> dept, std::optional<Decimal> rate)
{
    m_filterOpen = true;
    const bool answer = Sds_Calc(std::move(dept), std::move(rate));
    m_filterOpen = false;
    return answer;
}

// The grid is emptied before the report runs, so a result of Keep leaves an empty grid here,
// whereas after Sds_Calc it leaves the earlier rows standing.
void WithholdingWindow::recompute()
{
    iSDMonth = m_env.login->giMonth;
    resetGrid();
    static const TaxReportParams none;
    applyResult(m_report->recompute(m_env.params ? *m_env.params : none, request()));
}

void WithholdingWindow::showMessage(const ReportMessage& m)
{
    if (m.icon == ReportMessage::Icon::Error)
        MessageService::current().error(m.text, m.title);
    else
        MessageService::current().inform(m.text, m.title);
}

// The message comes before any change to the grid, so the user reads it with the former rows still
// in view after Sds_Calc.
void WithholdingWindow::applyResult(const CalcResult& result)
{
    if (result.message)
        showMessage(*result.message);
    // Locate and filter are switched off here but not back on by a later result.
    if (result.disableLocate) {
        m_buttons.value(u"locate"_s)->setEnabled(false);
        m_buttons.value(u"filter"_s)->setEnabled(false);
    }
    // The label exists in the foreign window only.
    if (m_lblWBm)
        m_lblWBm->setText(m_env.grade->cMoney);
    switch (result.grid) {
    case CalcResult::Grid::Keep:
        if (result.clearCount)
            m_lblNum->clear();
        return;
    case CalcResult::Grid::Reset:
        resetGrid();
        return;
    case CalcResult::Grid::Show:
        showRows(result.rows);
        if (result.deptName) {
            m_labDept->show();
            m_labName->setText(*result.deptName);
        }
        return;
    }
}

// Columns are still built, so the headers stay visible over an empty grid.
void WithholdingWindow::resetGrid()
{
    m_columns = m_report->columns(m_env.params ? m_env.params->mcTitleStr : QString());
    m_rows = ReportRows();
    m_totals.clear();
    refill();
    setCount(0);
}

// The order matters: the totals are worked out from the new rows and columns, and refill() needs
// all three.
void WithholdingWindow::showRows(ReportRows rows)
{
    m_columns = m_report->columns(m_env.params ? m_env.params->mcTitleStr : QString());
    m_rows = std::move(rows);
    m_totals = m_report->totals(m_rows, m_columns);
    refill();
    setCount(static_cast<int>(m_rows.size()));
    if (!m_rows.isEmpty())
        selectDataRows();
}

// Zero is shown as blank, not as 0.
void WithholdingWindow::setCount(int n)
{
    m_lblNum->setText(n > 0 ? QString::number(n) : QString());
}

// Rebuilds the grid model from m_columns, m_rows and m_totals. An empty report gets no totals row,
// so "no rows" and "rows plus one" are the two possible sizes.
void WithholdingWindow::refill()
{
    ui::GridModel& model = m_grid->gridModel();
    // A row's values are made when the grid first needs them: opening a month of
    // many persons costs its first screen, not every row.
    QVariantList totals;
    if (!m_rows.isEmpty())
        for (const QString& t : m_totals)
            totals << t;
    const int dataRows = static_cast<int>(m_rows.size());
    m_grid->setFixedCols(1);
    // The rows and columns are read when a row is made: every change of them
    // fills the grid again, and a typed value goes into both.
    model.setRows(dataRows + (m_rows.isEmpty() ? 0 : 1), static_cast<int>(m_columns.size()),
                  [this, totals](int row) {
                      // With 3 persons the model has 4 rows: 0 to 2 are data and 3 is the totals
                      // row. The totals were copied into the callback, while rows and columns are
                      // read through this at the time of the call.
                      return row < m_rows.size() ? m_report->values(m_rows.at(row), m_columns) : totals;
                  });
    model.setColumnCount(static_cast<int>(m_columns.size()));
    QStringList headers;
    for (const ReportColumn& c : m_columns)
        headers << c.header;
    model.setHeaderLabels(headers);
    const WithholdingReport* report = m_report.get();
    for (int i = 0; i < m_columns.size(); ++i) {
        const ReportField field = m_columns[i].field;
        // The report pointer and the field are captured by value because the formatter runs long
        // after this loop has ended.
        model.setColumnFormatter(i, [report, field](const QVariant& v) { return report->format(field, v); });
        model.setColumnAlignment(i, (m_columns[i].rightAligned ? Qt::AlignRight : Qt::AlignLeft) |
                                        Qt::AlignVCenter);
        m_grid->setColWidth(i, m_columns[i].width);
    }
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Centres the name cell of the totals row, whose model index equals the number of data rows.
    if (!m_rows.isEmpty())
        for (int i = 0; i < m_columns.size(); ++i)
            if (m_columns[i].field == ReportField::Name)
                model.setAlignment(static_cast<int>(m_rows.size()), i, Qt::AlignCenter);
    applyRowHeights();
}

// Applies a changed column choice, with rows from monthRows() and not through calc(). Progress
// runs from 0 to 100 three times: for columns, rows and totals. The callback may be empty.
void WithholdingWindow::rebuildColumns(const std::function<void(int)>& progress)
{
    const auto step = [&progress](int percent) {
        if (progress)
            progress(percent);
    };
    step(0);
    m_columns = m_report->columns({});
    step(50);
    m_columns = m_report->columns(m_env.params ? m_env.params->mcTitleStr : QString());
    step(100);
    step(0);
    m_rows = m_report->monthRows();
    step(100);
    m_totals.clear();
    if (!m_rows.isEmpty()) {
        const auto last = static_cast<int>(m_columns.size()) - 1;
        for (int i = 0; i <= last; ++i) {
            // Totals are taken one column at a time so that progress can be reported in between.
            // With 11 columns, last is 10 and column 5 reports 50. The test on i also avoids
            // dividing by zero when there is a single column.
            m_totals << m_report->totals(m_rows, {m_columns[i]}).value(0);
            if (i > 0)
                step(i * 100 / last);
        }
    }
    refill();
    setCount(static_cast<int>(m_rows.size()));
    if (!m_rows.isEmpty())
        selectDataRows();
}

// Columns 0 and 1 stay in place and cannot be a target. Moving 3 to 5 shifts the columns at 4 and
// 5 one place left. The new order lives in m_columns alone, so the next calculation, reset or
// column rebuild replaces it.
bool WithholdingWindow::moveColumn(int from, int to)
{
    if (from <= 1 || to <= 1 || from == to || from >= m_columns.size() || to >= m_columns.size())
        return false;
    // The open editor belongs to a column position, so its text must be stored before positions
    // change.
    commitEdit();
    m_columns.move(from, to);
    // Totals move with their columns; after a reset the list is empty and is left alone.
    if (from < m_totals.size() && to < m_totals.size())
        m_totals.move(from, to);
    m_grid->setUpdatesEnabled(false);
    refill();
    m_grid->setUpdatesEnabled(true);
    return true;
}

void WithholdingWindow::CheckOnly_Click()
{
    // The calculation may replace the rows, so an unfinished edit is stored first.
    commitEdit();
    Sds_Calc();
}

// --- commands ----------------------------------------------------------------

void WithholdingWindow::completePrintHead(shell::PrnHead& head) const
{
    // The department prints only while a filter shows one.
    if (!m_labDept->isVisible())
        head.cDept.clear();
    if (m_foreign)
        head.cStr3 = u"外币名称："_s + (m_lblWBm ? m_lblWBm->text() : QString());
}

void WithholdingWindow::mnLM_Click()
{
    commitEdit();
    // The dialog gets this window twice: as the source of columns and parameters, and as its
    // parent.
    frmSDLM_f dialog(*this, this);
    MessageService::current().exec(dialog);
}

// Opens the rate table, through the openRateTable callback if one is set and otherwise in the
// built-in dialog. Either way env.recompute lets it refresh this window.
void WithholdingWindow::mnSLB_Click()
{
    commitEdit();
    m_env.login->gbLocalCur = !m_foreign;
    RateTableStore store(*m_env.db);
    RateTableEnv env;
    // This points to a local object, so neither the callback nor the dialog may use it after this
    // function returns.
    env.store = &store;
    env.grade = m_env.grade->cWjGradeNum;
    env.month = m_env.login->giMonth;
    env.lastMonth = m_env.grade->iLastMonth;
    env.params = m_env.params;
    env.recompute = [this] {
        recompute();
    };
    env.print = m_env.print ? &m_env.print->service : nullptr;
    if (m_env.openRateTable) {
        m_env.openRateTable(env);
        return;
    }
    frmSDSLB_f dialog(std::move(env), this);
    MessageService::current().exec(dialog);
}

void WithholdingWindow::filter()
{
    commitEdit();
    frmSDSGL_x dialog(*this, this);
    MessageService::current().exec(dialog);
    // Turns painting back on, whatever state the filter dialog left it in.
    m_grid->setUpdatesEnabled(true);
}

void WithholdingWindow::locate()
{
    commitEdit();
    frmSDRY_f dialog(*this, this);
    MessageService::current().exec(dialog);
    // The dialog leaves its hits in gLocateRows. showLocated starts on them, and the timer goes on
    // from m_locatePos.
    if (bFound)
        showLocated(*m_grid, gLocateRows, 2, m_locatePos, *m_timer);
    // Cleared so that a later search ended without a hit does not show the old rows again.
    bFound = false;
}

void WithholdingWindow::TimerSD_Timer()
{
    stepLocated(*m_grid, gLocateRows, 2, m_locatePos, *m_timer);
}

// --- in-cell editing -----------------------------------------------------------

bool WithholdingWindow::editable(int row, int col) const
{
    // Grid row 0 is the header, so grid row 1 is data row 0. The totals row passes too; storeTyped
    // treats it separately.
    return row >= 1 && row < m_grid->rows() && col >= 0 && col < m_columns.size() &&
           isTypedField(m_columns[col].field);
}

// Only dates are checked; other text is accepted as typed.
bool WithholdingWindow::acceptTyped(int col, QString& text)
{
    if (m_columns.value(col).field != ReportField::DateTax)
        return true;
    // An empty date is the business date here, today in the foreign window.
    return acceptTypedDate(text, m_foreign ? m_env.today() : m_env.login->bizDate());
}

// A typed value goes to the store first, then into the row in memory, then into the cell. Grid row
// 3 is data row 2.
void WithholdingWindow::storeTyped(int row, int col, const QString& text)
{
    const ReportField field = m_columns.value(col).field;
    const int dataRow = row - 1;
    if (dataRow >= 0 && dataRow < m_rows.size() && isTypedField(field)) {
        WithholdingRow& w = m_rows.edit(dataRow);
        const TypedColumn column = field == ReportField::EndTaxNum ? TypedColumn::EndTaxNum
                                   : field == ReportField::DateTax ? TypedColumn::DateTax
                                                                   : TypedColumn::Remark;
        // No value means the store refused the text; the row then keeps its old value, which is
        // written back to the cell below.
        if (const std::optional<QVariant> stored = storeTypedText(w.person, column, text)) {
            if (field == ReportField::EndTaxNum)
                w.endTaxNum = stored->toString();
            else if (field == ReportField::Remark)
                w.remark = stored->toString();
            else
                w.dateTax = stored->toDate();
        }
        // A refused value leaves the cell showing what is stored.
        const QVariant shown = field == ReportField::DateTax     ? QVariant(w.dateTax)
                               : field == ReportField::EndTaxNum ? QVariant(w.endTaxNum)
                                                                 : QVariant(w.remark);
        m_grid->gridModel().setValue(dataRow, col, shown);
    } else if (dataRow == m_rows.size() && col < m_totals.size()) {
        // The totals row changes on the screen only.
        m_totals[col] = text;
        // With 5 persons this is data row 5. The text is also kept in m_totals, so it survives a
        // column move but not the next calculation.
        m_grid->gridModel().setValue(dataRow, col, text);
    }
}

// x is in the header viewport's coordinates. A press outside the columns gives section -1, which
// the test for the first two columns also turns away.
void WithholdingWindow::headerPressed(int x)
{
    const QHeaderView* header = m_grid->horizontalHeader();
    const int section = header->logicalIndexAt(x);
    // A press on a column's edge resizes it.
    const int grip = header->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, header);
    const int start = header->sectionViewportPosition(section);
    // With a grip of 4 and a column starting at 100 and 80 wide, presses from 104 to 175 start a
    // drag; those nearer an edge are left for resizing.
    if (section <= 1 || x - start < grip || start + header->sectionSize(section) - x <= grip)
        return;
    // The dragged column shows the grid's drag picture until the button is let go.
    m_dragging = true;
    m_grid->horizontalHeader()->viewport()->setCursor(QCursor(QPixmap(u":/tax/111.png"_s), 16, 16));
}

// Matches the toolbar and its direct child widgets, not its other child objects.
bool WithholdingWindow::isToolbarPart(QObject* watched) const
{
    return watched == m_toolbar || (watched && watched->parent() == m_toolbar && watched->isWidgetType());
}

void WithholdingWindow::toolbarPressed(Qt::MouseButton button, const QPoint& globalPos)
{
    if (!m_env.main)
        return;
    // The right button opens the toolbar's popup; any other button refreshes the captions.
    if (button == Qt::RightButton) {
        m_env.main->showToolbarPopup(*this, this, m_toolbar, m_grid, nullptr, globalPos);
    } else {
        shell::ClsChangeTbr& tbr = m_env.main->toolbarCaptions();
        tbr.MnuInit(m_toolbar);
        tbr.ChangTbr(*this, m_toolbar, m_grid, nullptr, true);
    }
    // The band and the grid follow the toolbar's new height at once.
    m_toolbar->updateGeometry();
    layout()->activate();
}

// Serves the toolbar, the grid's header and the grid's viewport; what is not finished here goes on
// to the base class.
bool WithholdingWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (isToolbarPart(watched)) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            toolbarPressed(mouse->button(), mouse->globalPosition().toPoint());
            // A right press is swallowed, while other presses go on so that the button still
            // clicks.
            return mouse->button() == Qt::RightButton;
        }
        // The toolbar's menu came with the press; the window's own is not for it.
        if (event->type() == QEvent::ContextMenu)
            return true;
    }
    if (watched == m_grid->horizontalHeader()->viewport()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The cast pointer is used only after the type test has shown a mouse event. The press
        // also goes on to the base class, so the header's own resizing still works.
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
            headerPressed(mouse->position().toPoint().x());
        // The release of any button ends the drag and gives the normal cursor back.
        if (event->type() == QEvent::MouseButtonRelease && m_dragging) {
            m_dragging = false;
            m_grid->horizontalHeader()->viewport()->unsetCursor();
        }
    }
    if (watched == m_grid->viewport() && event->type() == QEvent::ContextMenu) {
        contextMenuEvent(static_cast<QContextMenuEvent*>(event));
        return true;
    }
    return TaxReportWindow::eventFilter(watched, event);
}

// Returns true once the editor is open with the cell's present text, and false when the current
// cell cannot be typed in.
bool WithholdingWindow::gridDoubleClicked(const QMouseEvent&)
{
    if (!editable(m_grid->row(), m_grid->col()))
        return false;
    m_cellEditor->start(m_grid->textMatrix(m_grid->row(), m_grid->col()));
    return true;
}

void WithholdingWindow::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_env.main)
        m_env.main->showPopup(u"popper3"_s, this, event->globalPos());
}

} // namespace wj::tax
