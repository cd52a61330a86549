// The calculation commands of the payroll-change window: recalculation of the
// month, the data check, one person and the dynamic calculation of an edited row.
#include "payroll/ui/frmmainwjbd_c.h"

#include "payroll/calcstore.h"
#include "payroll/datareplace.h"
#include "payroll/monthrows.h"
#include "platform/money/decimal.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/windowmessages.h"
#include "shell/grade.h"
#include "platform/core/log.h"
#include "shell/loginstate.h"
#include "shell/portalports.h"
#include "shell/ui/mdimain.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;
using ui::MessageService;

namespace {

const QColor kRed(255, 0, 0);

// The Information case leaves the switch and shares the final return, so a value outside the
// listed cases also gets the information icon.
MessageService::Icon iconOf(CalcMessage::Icon icon)
{
    switch (icon) {
    case CalcMessage::Icon::Error:
        return MessageService::Icon::Critical;
    case CalcMessage::Icon::Warning:
        return MessageService::Icon::Warning;
    case CalcMessage::Icon::Information:
        break;
    }
    return MessageService::Icon::Information;
}

// A value that Decimal cannot read gives no number and counts as not negative, so such a cell is
// passed over without a message.
bool negative(const QVariant& v)
{
    const std::optional<Decimal> d = Decimal::fromVariant(v);
    return d && d->isNegative();
}

// Holds the hourglass for the length of a run.
class WaitCursor
{
public:
    // Qt keeps override cursors on a stack, so each set needs one restore. Tying the pair to the
    // object's life covers the early returns, and the deleted copies prevent a second restore.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

// Built anew for each run, so category, month and date are those of the moment. The progress
// callback captures this window, which therefore has to outlive the run.
CalcEngine::Settings frmMainWjBD_c::calcSettings()
{
    CalcEngine::Settings s;
    s.category = m_data->context().category;
    s.month = m_data->context().month;
    s.today = QDate::currentDate();
    s.taxRule = m_services.taxRule;
    s.progress = [this](int value) { setProgress(value); };
    return s;
}

void frmMainWjBD_c::showCalcMessage(const CalcMessage& message)
{
    ui::WindowMessages(this).message(message.text, iconOf(message.icon), message.title);
}

// Does nothing when the category withholds no tax or its currency name contains the local
// currency's. Otherwise the rate dialog comes up at most once per call: on a Yes to the question,
// or because the month has no rate.
void frmMainWjBD_c::askRate(bool question)
{
    const shell::Grade& grade = *m_services.grade;
    if (!m_data->context().withholdsTax || grade.cMoney.contains(m_services.login->gcLocalCurName, Qt::CaseInsensitive))
        return;
    bool shown = false;
    if (question && ui::WindowMessages(this).ask(u"是否重新调整汇率 ？"_s) && m_services.showRateDialog) {
        m_services.showRateDialog();
        shown = true;
    }
    // Without a rate for the month the rule cannot convert: the dialog is the
    // place to enter one, whatever the answer was.
    if (!shown && m_services.showRateDialog && !CalcStore(*m_services.db, m_data->context().category,
                                                          m_data->context().month)
                                                    .hasMonthRate())
        m_services.showRateDialog();
}

void frmMainWjBD_c::showProgress(const QString& caption)
{
    // A wait window still up from an earlier step goes first. For a small month m_waitStep then
    // stays empty, which turns setProgress into a no-op.
    hideProgress();
    if (m_data->numofwj() <= DataReplace::kProgressRows)
        return;
    m_wait = std::make_unique<shell::WaitRun>(this, caption);
    m_waitStep = m_wait->progress();
    m_waitStep(0, 100);
}

void frmMainWjBD_c::setProgress(int percent)
{
    if (m_waitStep)
        m_waitStep(percent, 100);
}

void frmMainWjBD_c::hideProgress()
{
    // The step function came from the wait window, so it is dropped before that window is
    // destroyed.
    m_waitStep = {};
    m_wait.reset();
}

// Tells the operator itself when the widths do not fit, so callers just return before they start
// the engine.
bool frmMainWjBD_c::widthsAllowCalculation()
{
    if (m_data->CheckItemWidths())
        return true;
    ui::WindowMessages(this).message(ChangeWindowData::widthMessage(), MessageService::Icon::Critical);
    return false;
}

void frmMainWjBD_c::ReCalculate()
{
    setToolbarButtonsEnabled(false);
    // The month's flag is set by the run itself, and only when it succeeded.
    if (DoRecalculateFunc())
        m_calculated = true;
    setToolbarButtonsEnabled(true);
}

bool frmMainWjBD_c::DoRecalculateFunc(bool checkMode)
{
    // These refusals come before the task is taken and the window is held, so there is nothing to
    // undo.
    if (IsViewData() || m_data->numofdept() == 0 || m_data->numofwj() == 0)
        return false;
    // The task object lives to the end of the function, so it covers the rate question, the run
    // and the reading of the grid afterwards.
    const shell::StepTask step(m_services.tasks, u"WA0109"_s);
    if (!step.held()) {
        m_toolbar->setEnabled(true);
        return false;
    }
    // From here on there is no return before endOfStep: a failed run also has to pass through it,
    // or the window would stay disabled.
    holdForStep();
    setState(u"当前状态：计算"_s);
    repaint();

    askRate(true);
    // While closing, closing() has already switched the grid's updates off and switches them on
    // again itself, so this step leaves them alone.
    if (!m_closing)
        m_grid->setUpdatesEnabled(false);
    const bool ok = checkMode ? DoCheckCalculate() : NewDoCalculate();
    // What was saved stays to be summed: only both settle it.
    if (ok)
        m_calculated = true;
    if (!m_closing) {
        m_grid->setUpdatesEnabled(true);
        m_grid->viewport()->update();
    }
    setState(u"当前状态：查询"_s);
    endOfStep();
    return ok;
}

void frmMainWjBD_c::reloadGrid()
{
    // Counted before anything can fail: ShowPageEdit compares this number to learn whether a
    // calculation it started has already come through here.
    ++m_gridReads;
    // On failure the grid, its query and the head counts all stay as they were.
    if (const Status opened = m_data->OpenWindowData(); !opened.ok()) {
        showFailure(opened.error());
        return;
    }
    const QString current = u"当前人数："_s + QString::number(m_data->numofwj());
    m_panels[2]->setText(current);
    m_lblCurNum->setText(current);
    // The window's filter and order stay.
    const GridOrder order = m_query.order();
    m_query = m_data->gridQuery(tmpStr);
    m_query.setOrder(order);
    const int row = m_grid->row();
    const int col = m_grid->col();
    if (const Status opened = m_model->open(m_query); !opened.ok())
        showFailure(opened.error());
    // std::clamp needs an upper bound of at least 1, hence the test for rows. With 9 rows left, a
    // former row 12 becomes 9 and row 0 becomes 1.
    if (m_model->rowCount() > 0) {
        // The former value is put back instead of false, so a call made from an already suppressed
        // step stays suppressed afterwards.
        const bool keep = m_suppress;
        m_suppress = true;
        m_grid->setRow(std::clamp(row, 1, m_model->rowCount()));
        m_grid->setCol(col);
        m_suppress = keep;
    }
}

void frmMainWjBD_c::checkNegatives()
{
    // Each row is read and coloured through the model: making every row the
    // grid's current one in turn ran the row-change handling for each.
    const int col = m_grid->col();
    const int dept = m_model->ColumnOfCaption(u"部门"_s);
    const int name = m_model->ColumnOfCaption(u"姓名"_s);
    const int tax = m_model->ColumnOfCaption(u"代扣税"_s);
    QList<int> totals;
    // The order sets which total is reported, since the loop below stops at the first negative
    // one: with 实发合计 at -5 and 扣款合计 at -2, just 实发合计 is told. A caption absent from the grid gives
    // a negative column and is skipped.
    for (const QString& caption : {u"实发合计"_s, u"应发合计"_s, u"扣款合计"_s})
        totals << m_model->ColumnOfCaption(caption);
    const bool withholds = m_data->context().withholdsTax;
    const ui::WindowMessages messages(this);
    const int rows = m_model->rowCount();
    for (int r = 0; r < rows; ++r) {
        const auto tell = [&](int c) {
            messages.message(u"["_s + m_model->text(r, dept) + u"] "_s + m_model->text(r, name) + u" ["_s
                                 + m_model->caption(c) + u"] 为负数 !"_s,
                             MessageService::Icon::Critical);
        };
        if (withholds && tax >= 0 && negative(m_model->value(r, tax))) {
            tell(tax);
            m_model->setCellForeColor(r, col, kRed);
        } else {
            m_model->setCellForeColor(r, col, QColor());
        }
        bool reported = false;
        for (const int c : totals) {
            if (c >= 0 && negative(m_model->value(r, c))) {
                tell(c);
                m_model->setCellForeColor(r, col, kRed);
                reported = true;
                break;
            }
        }
        if (!reported)
            m_model->setCellForeColor(r, col, QColor());
    }
    // The grid ends on the last row checked.
    if (rows > 0) {
        const bool keep = m_suppress;
        m_suppress = true;
        // Grid rows count from 1 and model rows from 0, so the row count itself is the grid's last
        // data row.
        m_grid->setRow(rows);
        m_suppress = keep;
    }
}

bool frmMainWjBD_c::NewDoCalculate()
{
    if (!widthsAllowCalculation())
        return false;
    const WaitCursor wait;
    showProgress(u"正在进行工资计算....请等待"_s);
    const CalcResult result = CalcEngine(*m_services.db, calcSettings()).CalculateByFormulas();
    // The wait window goes before any message box is shown.
    hideProgress();
    if (result.message)
        showCalcMessage(*result.message);
    // Read again after a failed run too, so the grid shows what the database now holds. Checking
    // for negatives needs these fresh values and comes after.
    reloadGrid();
    if (!m_closing) {
        if (result.ok)
            checkNegatives();
        SetColRowHidden();
        setState(u"当前状态：装载数据"_s);
        LayoutGrid(0);
        setState(u"当前状态：查询"_s);
    }
    return result.ok;
}

bool frmMainWjBD_c::DoCheckCalculate()
{
    if (!widthsAllowCalculation())
        return false;
    const WaitCursor wait;
    showProgress(u"正在进行数据审核....请等待"_s);
    // Every row of the grid's query under its filter, also those the
    // operator's department rights keep from the grid.
    ChangeWindowData all(*m_services.db, m_data->context(), ChangeWindowRights::everything());
    // The lambda joins two reads that can each fail into one Result, so a single test below
    // handles both.
    Result<QStringList> persons = [&]() -> Result<QStringList> {
        if (const Status opened = all.OpenWindowData(); !opened.ok())
            return opened.error();
        return CalcStore(*m_services.db, m_data->context().category, m_data->context().month)
            .gridPersons(all.gridQuery(tmpStr));
    }();
    CalcResult result;
    if (!persons.ok()) {
        qCWarning(lcPayroll).noquote() << "data check: rows not read:" << persons.error().text();
        // A failed read is dressed as an engine result, so it takes the same path as a failed run:
        // wait window closed, message shown, grid read again.
        result = {false,
                  CalcMessage{CalcMessage::Icon::Error, MessageService::defaultTitle(), persons.error().text()}};
    } else {
        // A person may hold several rows in the query, but is to be passed to the engine once.
        persons.value().removeDuplicates();
        result = CalcEngine(*m_services.db, calcSettings()).CalculateRows(*persons);
    }
    hideProgress();
    if (result.message)
        showCalcMessage(*result.message);
    else if (result.ok && !result.monthCalculated)
        showCalcMessage(CalcEngine::partialCheckNotice());
    reloadGrid();
    if (!m_closing)
        LayoutGrid(0);
    return result.ok;
}

void frmMainWjBD_c::refreshRow(const QString& person, int row)
{
    // The two lists grow together, so the value at index i belongs to the column at index i.
    // Columns without an item are left out of both.
    QList<int> ids;
    QList<int> columns;
    for (int c = kPersonColumns; c < m_model->columnCount(); ++c) {
        if (const ChangeItem* item = m_model->itemAt(c)) {
            ids << item->id;
            columns << c;
        }
    }
    const Result<QVariantList> values =
        CalcStore(*m_services.db, m_data->context().category, m_data->context().month).personValues(person, ids);
    // The row keeps what it showed; a read that failed is no reason to stop.
    if (!values.ok()) {
        // A person with no row in the month is an expected answer and is not logged.
        if (!values.is(ErrorKind::NoRow))
            qCWarning(lcPayroll).noquote() << "row of" << person << "not read again:" << values.error().text();
        return;
    }
    for (qsizetype i = 0; i < columns.size(); ++i)
        m_model->setValue(row - 1, columns[i], (*values)[i]);
}

bool frmMainWjBD_c::CalculateOnePerson(const QString& person, int row)
{
    // The position is kept because this run may be started by a cursor move, and the cursor has to
    // end where the operator put it.
    const int keepRow = m_grid->row();
    const int keepCol = m_grid->col();
    // The operator is not questioned for a single person, but a month without a rate still brings
    // up the dialog.
    askRate(false);
    const CalcResult result = CalcEngine(*m_services.db, calcSettings()).CalculateByFormulas(person);
    if (result.message)
        showCalcMessage(*result.message);
    refreshRow(person, row);
    // A negative withheld tax is stored, and told.
    if (result.ok && m_data->context().withholdsTax && m_data->IsTaxedPerson(person)) {
        const int tax = m_model->ColumnOfCaption(u"代扣税"_s);
        // Reads the value refreshRow has just put into the model, so it must follow that call. The
        // row parameter counts from 1, the model from 0.
        if (tax >= 0 && negative(m_model->value(row - 1, tax))) {
            ui::WindowMessages(this).message(u"'代扣税'不能为负值。   "_s, MessageService::Icon::Critical);
            m_model->setCellForeColor(m_grid->row() - 1, m_grid->col(), kRed);
        }
    }
    const bool keep = m_suppress;
    m_suppress = true;
    m_grid->setRow(keepRow);
    m_grid->setCol(keepCol);
    m_suppress = keep;
    return result.ok;
}

void frmMainWjBD_c::CalculateEditedRow()
{
    if (IsViewData() || m_data->numofdept() == 0 || m_data->numofwj() == 0 || !widthsAllowCalculation())
        return;
    // The edited row counts from 1. It is -1 when none is marked, and may lie past the end once
    // the grid was read again with fewer rows.
    if (m_editedRow < 1 || m_editedRow > m_model->rowCount())
        return;
    const QString person = m_model->person(m_editedRow - 1);
    const bool keep = m_suppress;
    // Row changes are ignored during the run; otherwise RowColChange could start the same
    // calculation again.
    m_suppress = true;
    CalculateOnePerson(person, m_editedRow);
    m_suppress = keep;
}

bool frmMainWjBD_c::dynamicTicked() const
{
    if (m_services.dynamicCalculation)
        return m_services.dynamicCalculation();
    // With neither the callback nor a main window the answer is no, and edited rows then wait for
    // a calculation of the month.
    return m_services.main && m_services.main->menuModel().isChecked(u"mnuDynCal"_s);
}

void frmMainWjBD_c::RowColChange()
{
    // The editor's text is saved before the cursor's new row counts.
    if (m_editor->isVisible() && !m_edit.savedOnce)
        saveEdit();
    if (m_suppress || m_editedRow == -1 || m_model->rowCount() == 0)
        return;
    // Moving between columns of the edited row does not calculate yet: with row 3 edited, a move
    // to row 4 does. In a one-row grid the cursor cannot leave the row, so any move counts.
    if (m_grid->row() == m_editedRow && m_model->rowCount() > 1)
        return;
    if (m_pending) {
        m_grid->setUpdatesEnabled(false);
        if (dynamicTicked())
            CalculateEditedRow();
        m_grid->setUpdatesEnabled(true);
        m_suppress = true;
    }
    // The row is forgotten even when 动态计算 is off, so an edit is considered for calculation just
    // once.
    m_editedRow = -1;
    m_pending = false;
}

} // namespace wj::payroll
