/*
 * Runs the window's toolbar and menu commands, from printing, sorting and filtering to replacing
 * data, setting up items, summing and closing. Several first call beforeCommand, which saves the
 * open editor and settles a pending edit, so that they work on stored values. Commands that write
 * mark the month through noteSaved or the calculation's markers, and closing reads those markers
 * to decide whether to ask for a calculation or summing. The grid's content follows from m_query
 * and tmpStr, which change together when a data filter succeeds. Cursor moves made by the code are
 * wrapped in m_suppress, and windows that could vanish under a dialog are watched by a QPointer.
 */
#include "payroll/ui/frmmainwjbd_c.h"

#include "payroll/itemfilterstore.h"
#include "items/ui/frmitemset.h"
#include "payroll/monthrows.h"
#include "payroll/monthsummary.h"
#include "payroll/pageedit.h"
#include "payroll/ui/frmdatafilter_c.h"
#include "payroll/ui/frmdatainput.h"
#include "payroll/ui/frmdatareplace_c.h"
#include "payroll/ui/frmitemfilter_c.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgridaccess.h"
#include "platform/ui/gridprinter.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/windowmessages.h"
#include "platform/ui/windowhold.h"
#include "shell/calcstate.h"
#include "shell/grade.h"
#include "platform/core/log.h"
#include "shell/loginstate.h"
#include "shell/portalports.h"
#include "shell/printrun.h"
#include "shell/ui/frmpersonlocate_c.h"
#include "shell/ui/mdimain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSignalBlocker>
#include <QToolBar>

#include <algorithm>

// The window's commands: summing, the data check, sorting and closing.
namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

// Saving comes before the test of m_pending, so an edit that the save marks as pending is
// calculated by this same call.
void frmMainWjBD_c::beforeCommand()
{
    // The grid taking the focus commits an open editor.
    if (m_editor->isVisible() && !m_edit.savedOnce)
        saveEdit();
    m_grid->setFocus();
    if (m_pending) {
        m_grid->setUpdatesEnabled(false);
        if (dynamicTicked())
            CalculateEditedRow();
        m_grid->setUpdatesEnabled(true);
        m_suppress = true;
    }
    // Cleared whether or not the row was calculated, so a later cursor move does not take it up
    // again.
    m_editedRow = -1;
    m_pending = false;
    shell::UnloadPsnLocate();
}

bool frmMainWjBD_c::isMdiChild() const
{
    // A window placed in the MDI area has a QMdiSubWindow as its parent; one shown on its own does
    // not.
    return qobject_cast<QMdiSubWindow*>(parentWidget()) != nullptr;
}

QObject* frmMainWjBD_c::previewOwner()
{
    // The cast gives both branches of the conditional the same pointer type, which the compiler
    // needs.
    return m_services.main ? static_cast<QObject*>(m_services.main) : this;
}

print::PrintControl& frmMainWjBD_c::RTPrn1()
{
    // Made on first use, and the margins are read just then. A failed read is logged and the
    // printer is handed out all the same. closing() saves margins under the same number, so the
    // two must change together.
    if (!m_printer) {
        m_printer = std::make_unique<ui::GridPrinter>();
        m_printer->setObjectName(u"RTPrn1"_s);
        if (m_services.print)
            if (const Status margins = m_services.print->margins.MarginInit(*m_printer, 3); !margins.ok())
                logged(lcPayroll(), margins.error(), u"reading the print margins"_s);
    }
    return *m_printer;
}

print::GridAccess* frmMainWjBD_c::printGrid()
{
    // One adapter is made on the first request and used again, always over the same grid.
    if (!m_gridAccess)
        m_gridAccess = std::make_unique<ui::FlexGridAccess>(*m_grid);
    return m_gridAccess.get();
}

void frmMainWjBD_c::printCommand(int mode)
{
    beforeCommand();
    if (!m_services.print)
        return;
    // The service is shared through the print run, so what is written here stays in its header
    // after this print.
    shell::PrintService& service = m_services.print->service;
    // An export leaves the date field as it is. Otherwise business year 2024 and month 5 give
    // "2024年5月".
    if (mode != shell::PrintService::Export)
        service.gPrnHead.cDate = QString::number(m_services.login->giBizYear) + u"年"_s
            + QString::number(m_services.login->giBizMonth) + u"月"_s;
    // The header names the month and the persons, not what the window printed
    // before left in the record.
    service.gPrnHead.cMonth = QString::number(m_services.login->giMonth) + u"月"_s;
    service.gPrnHead.cDept = QString();
    // Counts the rows in the grid, so under a data filter it is the number of persons printed and
    // not that of the whole month.
    service.gPrnHead.cPsnAmt = u"人数："_s + QString::number(m_model->rowCount());
    service.gPrnHead.cStr2 = service.gPrnHead.cStr3 = service.gPrnHead.cStr4 = QString();
    service.gPrnHead.cFlag = u"工资打印标志"_s;
    // The report's title, as the main window's 打印 gives it; never the previous report's.
    service.gPrnHead.cTitle = u"工资变动"_s;
    service.giPrnTableNum = 3;
    service.PrintGrid(*this, *printGrid(), 3, mode);
}

void frmMainWjBD_c::DoLocate()
{
    if (m_model->rowCount() == 0)
        return;
    setState(u"当前状态：人员定位"_s);
    // A dialog already open is brought to the front and keeps its own source; a second one is not
    // made.
    if (shell::gbLocateOpen()) {
        if (QWidget* open = shell::openPsnLocate())
            open->activateWindow();
    } else {
        shell::LocateSource source;
        source.db = m_services.db;
        source.category = m_data->context().category;
        source.month = m_data->context().month;
        // Rights are filled in just for an operator limited to certain departments. One with none
        // then passes an empty list, which differs from leaving the field untouched.
        if (!m_services.rights.allDepartments)
            source.rights = QStringList(m_services.rights.departments.begin(), m_services.rights.departments.end());
        shell::ShowPsnLocate(*m_grid, u"3214"_s, source, false, this);
    }
    setState(u"当前状态：查询"_s);
}

// Each call needs its endOfStep. The frame's state is kept in a single member, so steps cannot be
// nested.
void frmMainWjBD_c::holdForStep()
{
    const auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    // The active flag is taken out because it may have changed by the end of the step; what
    // matters is whether the frame was maximized or minimized.
    m_stepFrameState = frame ? frame->windowState() & ~Qt::WindowActive : Qt::WindowNoState;
    m_toolbar->setEnabled(false);
    setEnabled(false);
}

void frmMainWjBD_c::endOfStep()
{
    // A disabled widget cannot take the keyboard focus, so enabling has to come before setFocus at
    // the end.
    setEnabled(true);
    m_toolbar->setEnabled(true);
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        if (QMdiArea* area = frame->mdiArea(); area && area->currentSubWindow() != frame) {
            area->setActiveSubWindow(frame);
            // Activating the frame can change its state, so the one from the start of the step is
            // put back, joined with the active flag as it is now. A maximized frame thus ends
            // maximized and active.
            frame->setWindowState(m_stepFrameState | (frame->windowState() & Qt::WindowActive));
        }
    }
    m_grid->setFocus();
}

Status frmMainWjBD_c::takeLock(const QString& name)
{
    // A default Status stands for success, so without the callback every lock is granted.
    if (!m_services.takeLock)
        return {};
    return m_services.takeLock(name);
}

void frmMainWjBD_c::releaseLock(const QString& name)
{
    if (m_services.releaseLock)
        m_services.releaseLock(name);
}

bool frmMainWjBD_c::DoSum()
{
    MonthSummary summary(*m_services.db, m_data->context(), m_services.tasks);
    holdForStep();
    setState(u"当前状态：数据汇总"_s);
    showProgress(u"正在进行数据汇总....请等待"_s);
    // The hourglass spans just the summing, so the messages below appear with the normal cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const MonthSummary::Outcome outcome = summary.DoSum(m_data->items());
    QApplication::restoreOverrideCursor();
    // No percentages come back from the summing, so the wait window goes from 0 straight to 100.
    setProgress(100);
    hideProgress();
    setState(u"当前状态：查询"_s);
    // The window is released before the outcome is told, since the messages need an enabled window
    // behind them.
    endOfStep();
    switch (outcome) {
    case MonthSummary::Outcome::Summed:
        m_summed = true;
        return true;
    case MonthSummary::Outcome::NoRows:
        // Summed as the empty month it is: nothing is left to sum on leaving.
        m_summed = true;
        ui::WindowMessages(this).message(MonthSummary::noRowsMessage(), MessageService::Icon::Information);
        return false;
    case MonthSummary::Outcome::Failed:
        ui::WindowMessages(this).message(summary.error(), MessageService::Icon::Critical);
        return false;
    // A refusal is not told here, and m_summed keeps its former value.
    case MonthSummary::Outcome::Refused:
        break;
    }
    return false;
}

void frmMainWjBD_c::sumCommand()
{
    // A value still in the editor has to be stored first, or the totals would miss it.
    beforeCommand();
    setToolbarButtonsEnabled(false);
    DoSum();
    setToolbarButtonsEnabled(true);
}

void frmMainWjBD_c::checkCommand()
{
    // Runs before the question, so an open edit is saved even when the operator then answers No.
    beforeCommand();
    const auto answer = ui::WindowMessages(this).message(
        u"执行数据检查功能可能需要较长时间。  "_s + u'\r' + u"是否继续？"_s, MessageService::Icon::Warning,
        MessageService::defaultTitle(), MessageService::Buttons::YesNo, 1);
    if (answer != MessageService::Answer::Yes)
        return;
    setToolbarButtonsEnabled(false);
    // Only a check that went through vouches for the month, in its own transaction.
    DoRecalculateFunc(true);
    setToolbarButtonsEnabled(true);
}

void frmMainWjBD_c::DoSort(const QString& field, int mode)
{
    QString caption;
    // An unknown field leaves the caption empty, and the command then ends without a change. An
    // empty field stands for the current column.
    if (field == u"PSN")
        caption = u"人员编号"_s;
    else if (field == u"DEPT")
        caption = u"部门"_s;
    else if (field == u"NAME")
        caption = u"姓名"_s;
    else if (field.isEmpty())
        caption = currentColumnHeader();
    if (caption.isEmpty() || m_model->ColumnOfCaption(caption) < 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The second value means descending. Field "PSN" with mode 5 gives 人员编号 ascending, with mode 4
    // descending; modes other than 3 and 5 also sort descending.
    GridOrder order{caption, !(mode == 3 || mode == 5)};
    // The model orders the rows (Null as 0 or '', names by the Chinese
    // collation, ties by person number); the stored text is only ever parsed.
    m_query.setOrder(order);
    const int col = m_grid->col();
    if (const Status opened = m_model->open(m_query); !opened.ok())
        showFailure(opened.error());
    else if (const Status s = m_data->store().storeOrder(order.stored()); !s.ok())
        ui::WindowMessages(this).message(s.error().text(), MessageService::Icon::Critical);
    if (m_model->rowCount() > 0) {
        const bool keep = m_suppress;
        m_suppress = true;
        // The former row number would now point to another person, so the cursor goes to the top
        // and keeps its column.
        m_grid->setRow(1);
        m_grid->setCol(col);
        m_suppress = keep;
    }
    LayoutGrid(0);
    QApplication::restoreOverrideCursor();
}

void frmMainWjBD_c::FillFilterCombo()
{
    // Clearing and filling the combo changes its index, which would otherwise run filterChosen
    // halfway through.
    const QSignalBlocker quiet(m_filters);
    m_filters->clear();
    // filterChosen relies on these places: all items at index 0, the set-up last, the named
    // filters between. When the names cannot be read, just the two fixed entries remain.
    m_filters->addItem(u"所有项目"_s);
    m_filters->addItems(ItemFilterStore(*m_services.db, m_data->context().category).names().valueOr());
    m_filters->addItem(u"<过滤设置>"_s);
    m_filters->setCurrentIndex(0);
}

void frmMainWjBD_c::showOnlyItems(const QStringList& names)
{
    const int row = m_grid->row();
    m_grid->setUpdatesEnabled(false);
    // Starts behind the person columns, so those keep their widths whatever the filter says.
    for (int c = kPersonColumns; c < m_model->columnCount(); ++c) {
        const ChangeItem* item = m_model->itemAt(c);
        // The grid holds only the items the operator may see, so no filter shows another.
        m_grid->setColWidth(c, item && names.contains(item->name) ? 120 * std::max(item->length, 10) : 0);
    }
    if (row > 0)
        m_grid->setRow(row);
    m_grid->setUpdatesEnabled(true);
}

void frmMainWjBD_c::filterChosen(int index)
{
    // A combo without a selection reports -1, and an empty grid has no columns worth filtering.
    if (m_model->rowCount() == 0 || index < 0)
        return;
    const QString name = m_filters->itemText(index);
    m_grid->setEnabled(false);
    if (index == 0) {
        LayoutGrid(3);
        SetColRowHidden();
    } else if (index == m_filters->count() - 1 && name == u"<过滤设置>") {
        DoItemFilterFunc();
    } else {
        const Result<QStringList> items =
            ItemFilterStore(*m_services.db, m_data->context().category).items(name);
        if (!items.ok())
            ui::WindowMessages(this).message(items.error().text(), MessageService::Icon::Critical);
        else if (!items.value().isEmpty())
            showOnlyItems(items.value());
        SetColRowHidden();
    }
    m_grid->setEnabled(true);
    m_grid->viewport()->update();
    if (m_model->rowCount() > 0) {
        // The current column may just have been hidden, so the cursor goes to the first item
        // column still visible. With none visible it stays put.
        for (int c = kPersonColumns; c < m_model->columnCount(); ++c)
            if (m_grid->colWidth(c) > 0) {
                m_grid->setCol(c);
                break;
            }
    }
}

void frmMainWjBD_c::DoItemFilterFunc()
{
    if (m_model->rowCount() == 0)
        return;
    // The columns are unfrozen while the dialog works and the widths change, and frozen again on
    // accept and cancel alike.
    m_grid->setFrozenCols(0);
    setState(u"当前状态：项目过滤"_s);
    ItemFilterStore store(*m_services.db, m_data->context().category);
    frmItemFilter_c dialog(store, m_data->gridItems(), this);
    if (ui::WindowMessages(this).exec(dialog) == QDialog::Accepted)
        showOnlyItems(dialog.chosen());
    m_grid->setFrozenCols(kPersonColumns);
    // The dialog works on the store of named filters, so the list is read again even after a
    // cancel.
    FillFilterCombo();
    SetColRowHidden();
    setState(u"当前状态：查询"_s);
}

bool frmMainWjBD_c::applyDataFilter(const shell::CondSql& filter)
{
    // The new query is tried beside m_query, which stays untouched as the way back until rows are
    // found.
    GridQuery query = m_data->gridQuery(filter);
    query.setOrder(m_query.order());
    const auto reopen = [&] {
        // The grid falls back to the rows it showed; should they be gone too, it stays empty.
        if (const Status back = m_model->open(m_query); !back.ok())
            qCWarning(lcPayroll).noquote() << "payroll change window: rows not read again:" << back.error().text();
    };
    if (const Status opened = m_model->open(query); !opened.ok()) {
        showFailure(opened.error());
        reopen();
        return false;
    }
    // A filter without matches counts as a failure: the former rows are read again and the filter
    // dialog gets false.
    if (m_model->rowCount() == 0) {
        reopen();
        return false;
    }
    // Query and filter change together. reloadGrid builds its query from tmpStr, so a stale filter
    // there would bring back other rows on the next read.
    m_query = std::move(query);
    tmpStr = filter;
    return true;
}

void frmMainWjBD_c::DoDataFilter()
{
    m_grid->setFrozenCols(0);
    setState(u"当前状态：数据筛选"_s);
    // Reset first, so a cancelled dialog or missing rights read as no filter applied.
    FilterIsOk = false;
    if (m_data->gridItems().isEmpty()) {
        ui::WindowMessages(this).message(u"没有访问任何项目的权限！"_s, MessageService::Icon::Warning);
    } else {
        // The dialog applies the filter through this callback while it is still open, and so
        // learns at once whether any row matched.
        frmDataFilter_c dialog(*m_data, [this](const shell::CondSql& f) { return applyDataFilter(f); }, this);
        ui::WindowMessages(this).exec(dialog);
        FilterIsOk = dialog.FilterIsOk();
        if (FilterIsOk) {
            LayoutGrid(0);
            if (m_model->rowCount() > 0) {
                const bool keep = m_suppress;
                m_suppress = true;
                m_grid->setRow(1);
                m_suppress = keep;
            }
            // The layout was just redone for all items, so the combo has to say the same. Blocking
            // its signals keeps filterChosen from laying out the grid a second time.
            const QSignalBlocker quiet(m_filters);
            m_filters->setCurrentIndex(0);
        }
        setState(u"当前状态：查询"_s);
    }
    m_grid->setFrozenCols(kPersonColumns);
    setCounts();
}

void frmMainWjBD_c::DoDataRefresh()
{
    if (m_model->rowCount() == 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_grid->setFrozenCols(0);
    setState(u"当前状态：数据刷新"_s);
    // The rows are read before the layout, because the layout is applied to the columns that are
    // then in the model.
    reloadGrid();
    LayoutGrid(0);
    SetColRowHidden();
    QApplication::restoreOverrideCursor();
    setState(u"当前状态：查询"_s);
}

bool frmMainWjBD_c::ShowPageEdit(int currentRow)
{
    const int rows = m_model->rowCount();
    if (rows == 0)
        return false;
    // The caller's row is forced into the grid: of 25 rows, 0 becomes 1 and 40 becomes 25.
    const int row = std::clamp(currentRow, 1, rows);
    PageEdit edit(*m_services.db, m_data->context(), m_data->items(), m_services.rights, 2);
    if (!edit.load(m_model->person(row - 1)))
        return false;
    frmDataInput::Walk walk;
    walk.rows = rows;
    // The page counts rows from 1 like the grid, so both callbacks speak that count and the
    // model's index is one less. The page thereby walks the persons in the order shown.
    walk.personAt = [this](int r) { return m_model->person(r - 1); };
    walk.moveTo = [this](int r) {
        // The page leads the grid's cursor along; suppressed, these moves do not count as leaving
        // an edited row.
        const bool keep = m_suppress;
        m_suppress = true;
        m_grid->setRow(r);
        m_suppress = keep;
    };
    // The lock goes through the window's own functions, so it is granted when no lock service is
    // set.
    const PageEdit::Lock lock{[this] { return takeLock(u"SYSLOCK11"_s).ok(); }, [this] { releaseLock(u"SYSLOCK11"_s); }};
    // The window holds while the page is up; should it go all the same, the
    // page goes with it and nothing here is touched again.
    const QPointer<frmMainWjBD_c> self(this);
    const ui::StepDialog<frmDataInput> dialog(edit, m_services.grade->cWjGradeName, lock, std::move(walk), row,
                                              this);
    ui::WindowMessages(this).exec(*dialog);
    if (!self || !dialog)
        return false;
    // What was saved is calculated at once, and the calculation reads the grid
    // again; a page closed with nothing saved (取消 with nothing typed) leaves
    // the month and its marks as they were, and the grid is read here.
    const int reads = m_gridReads;
    if (dialog->wrote()) {
        // Marks the month as changed before the calculation; in the other order it could wipe out
        // the mark a successful run sets.
        noteSaved();
        ReCalculate();
    }
    // The calculation can end before it reads the grid, for example when its task is refused. The
    // unchanged count then shows that the read is still due. self is tested first because the
    // count lives in the window.
    if (self && m_gridReads == reads)
        reloadGrid();
    return true;
}

void frmMainWjBD_c::monthWrittenElsewhere(const QString& category, int month)
{
    if (category != m_data->context().category || month != m_data->context().month)
        return;
    // A cell being typed over is saved first, as leaving it would.
    cancelEditOnScroll();
    noteSaved();
    reloadGrid();
}

void frmMainWjBD_c::DoReplace()
{
    if (m_model->rowCount() == 0)
        return;
    // The window may be deleted while the dialog or the question is up: what
    // follows them looks first, and the month's lock goes back either way.
    const QPointer<frmMainWjBD_c> self(this);
    const ui::WindowMessages messages(this);
    // These checks come before the lock is taken, so their returns have nothing to give back.
    if (IsViewData()) {
        messages.message(u"  查询以前的工资数据时，不能数据替换  "_s, MessageService::Icon::Information);
        return;
    }
    if (m_data->numofwj() == 0) {
        messages.message(u"  无工资数据，不能数据替换  "_s, MessageService::Icon::Information);
        return;
    }
    // The portal says who holds the function; its own words where it gives none.
    if (const Status lock = takeLock(u"1301"_s); !lock.ok()) {
        const QString reason = lock.error().text();
        messages.message(reason.isEmpty() ? u"本功能需在退出其它功能后才可运行！  "_s : reason,
                         MessageService::Icon::Warning);
        return;
    }
    // A copy of the callback, since m_services goes with the window and the lock must still be
    // returned after that.
    const auto release = m_services.releaseLock;
    // The column is remembered because the cursor may stand elsewhere once the dialog and the new
    // read are over.
    const int left = m_grid->col();
    setState(u"当前状态：数据替换"_s);
    m_grid->setFrozenCols(0);
    if (m_data->gridItems().isEmpty()) {
        messages.message(u"没有访问任何项目的权限！"_s, MessageService::Icon::Warning);
        m_grid->setFrozenCols(kPersonColumns);
        setState(u"当前状态：查询"_s);
        releaseLock(u"1301"_s);
        return;
    }
    DataReplace replace(*m_services.db, *m_services.grade, *m_services.login, *m_data);
    replace.setHistory(m_services.openHistory);
    const ui::StepDialog<frmDataReplace_c> dialog(replace, *m_data, m_services.functionWizard, this);
    messages.exec(*dialog);
    if (!self || !dialog) {
        if (release)
            release(u"1301"_s);
        return;
    }
    // Taken from the dialog while it is known to exist; the question further down may outlive it.
    SelState = dialog->SelState;
    const int count = dialog->iReplCount;
    m_grid->setFrozenCols(kPersonColumns);
    bool again = false;
    // States 1 and 3 both read the grid again, but just state 1 leads to the question, and it
    // marks the month when rows were replaced. State 1 with 12 rows marks the month and asks about
    // 12 records; with 0 it asks without marking.
    if (SelState == 1 || SelState == 3) {
        reloadGrid();
        m_grid->setCol(left);
    }
    if (SelState == 1 && count > 0)
        noteSaved();
    if (SelState == 1)
        again = messages.message(QString::number(count) + u" 条记录被替换，是否重新计算？"_s,
                                 MessageService::Icon::Question, MessageService::defaultTitle(),
                                 MessageService::Buttons::YesNo)
            == MessageService::Answer::Yes;
    if (!self) {
        if (release)
            release(u"1301"_s);
        return;
    }
    m_grid->viewport()->update();
    setState(u"当前状态：查询"_s);
    // Returned before the calculation, which works under its own task and does not need the
    // replace lock.
    releaseLock(u"1301"_s);
    if (again) {
        setToolbarButtonsEnabled(false);
        DoRecalculateFunc();
        setToolbarButtonsEnabled(true);
    }
}

void frmMainWjBD_c::DoItemSetFunc()
{
    const QPointer<frmMainWjBD_c> self(this);
    const ui::WindowMessages messages(this);
    if (IsViewData()) {
        messages.message(u"  查询以前的工资数据时，不能修改工资项目  "_s, MessageService::Icon::Information);
        return;
    }
    bool again = false;
    {
        // The inner block ends this task before DoRecalculateFunc asks for "WA0109", so the two
        // are not held together.
        const shell::StepTask step(m_services.tasks, u"WA0202"_s);
        if (!step.held())
            return;
        again = setItems();
    }
    if (!self)
        return;
    if (again) {
        setToolbarButtonsEnabled(false);
        DoRecalculateFunc();
        setToolbarButtonsEnabled(true);
    }
    SetColRowHidden();
}

bool frmMainWjBD_c::setItems()
{
    const QPointer<frmMainWjBD_c> self(this);
    const ui::WindowMessages messages(this);
    setState(u"当前状态：项目设置"_s);
    const ui::StepDialog<items::frmItemSet> shown(*m_services.db, *m_services.grade, *m_services.login, this);
    items::frmItemSet& dialog = *shown;
    bool again = false;
    // A dialog that could not load is not shown, and the window just returns to its query state.
    if (dialog.load() && messages.exec(dialog) == QDialog::Accepted) {
        // The window, and the dialog with it, may be gone under the dialog.
        if (!self)
            return false;
        // Other code can see through SelState that the item set-up is being taken over; it returns
        // to 0 at the end.
        SelState = 1;
        // Items and counts are read again before the tests below, which rely on the new number of
        // persons.
        if (const Status opened = m_data->OpenWindowData(); !opened.ok())
            showFailure(opened.error());
        setCounts();
        if (dialog.bItemChange) {
            // Items came or went: the grid is built anew.
            setState(u"当前状态：装载数据"_s);
            // As in reloadGrid, the fresh query has the filter but needs the order copied over.
            const GridOrder order = m_query.order();
            m_query = m_data->gridQuery(tmpStr);
            m_query.setOrder(order);
            if (const Status opened = m_model->open(m_query); !opened.ok())
                showFailure(opened.error());
            LayoutGrid(1);
            const QSignalBlocker quiet(m_filters);
            m_filters->setCurrentIndex(0);
        }
        SetColRowHidden();
        // Without persons there is nothing to calculate, so a changed formula then raises no
        // question.
        if (m_data->numofwj() > 0 && (dialog.bGsChange || dialog.bItemChange)) {
            again = messages.message(u"工资项目或公式已经修改，是否按新的设置计算？"_s, MessageService::Icon::Question,
                                     MessageService::defaultTitle(), MessageService::Buttons::YesNo)
                == MessageService::Answer::Yes;
            if (!self)
                return false;
            // value() gives null for an unknown name, so the toolbar must hold a "DataInput"
            // button.
            m_buttons.value(u"DataInput"_s)->setEnabled(true);
            if (m_services.main)
                m_services.main->menuModel().setEnabled(u"mnuPageEdit"_s, true);
        }
    }
    SelState = 0;
    setState(u"当前状态：查询"_s);
    return again;
}

std::optional<shell::MonthMarks> frmMainWjBD_c::marksToSettle() const
{
    // A look writes nothing. What this window saved or calculated leaves the
    // month to be summed again (a calculation clears the summed mark).
    if (m_data->numofwj() == 0 || !(m_changed || m_calculated))
        return std::nullopt;
    // Another workstation may have calculated and summed the month since, or
    // cleared what this window did: the database has the last word.
    const Result<shell::MonthMarks> read =
        shell::ReadMonthMarks(*m_services.db, m_data->context().category, m_services.login->giMonth);
    // The window's own markers serve as the answer when the database cannot be read, so the
    // operator is then still asked. If m_summed is false here but the database holds both marks,
    // nothing is asked.
    shell::MonthMarks marks{m_calculated, m_summed, {}};
    if (read.ok())
        marks = read.value();
    else
        logged(lcPayroll(), read.error(), u"reading whether the month is calculated and summed"_s);
    if (marks.calculated && marks.summed)
        return std::nullopt;
    return marks;
}

bool frmMainWjBD_c::closing()
{
    if (m_editor->isVisible() && !m_edit.savedOnce)
        saveEdit();
    if (!IsViewData()) {
        // With the main window closing, this one refuses to go while in edit mode, and a minimized
        // one is brought up so the operator sees what holds the closing.
        if (m_services.mainClosing && m_services.mainClosing()) {
            if (isMinimized())
                showMaximized();
            return false;
        }
        if (const std::optional<shell::MonthMarks> marks = marksToSettle()) {
            // A month without its calculation is offered both steps; one that is calculated is
            // offered the summing alone.
            const QString question = !marks->calculated
                ? u"数据发生变动后请进行工资计算和汇总，否则工资"_s + u'\r' + u'\r'
                    + u"数据可能不正确！  是否进行工资计算和汇总 ？ "_s
                : u"数据发生变动后尚未进行汇总，是否进行汇总？ "_s;
            const bool yes = ui::WindowMessages(this).message(question, MessageService::Icon::Question,
                                                               MessageService::defaultTitle(),
                                                               MessageService::Buttons::YesNo)
                == MessageService::Answer::Yes;
            if (yes) {
                m_grid->setUpdatesEnabled(false);
                // Set before the calculation, which then skips the redrawing, layout and negative
                // check meant for a window that stays. Each path that keeps the window open has to
                // set it back.
                m_closing = true;
                if (!marks->calculated) {
                    // A failed or refused calculation keeps the window open, with updates, layout
                    // and the closing flag put back.
                    if (!DoRecalculateFunc()) {
                        m_grid->setUpdatesEnabled(true);
                        LayoutGrid(0);
                        m_closing = false;
                        return false;
                    }
                }
                // Summed in any case: the month lacks its summing, or the calculation just
                // run changed the totals an earlier summing holds.
                if (takeLock(u"1501"_s).ok()) {
                    // The result of the summing does not hold the window back; DoSum tells
                    // failures itself, and the lock is returned either way.
                    DoSum();
                    releaseLock(u"1501"_s);
                } else if (ui::WindowMessages(this).message(u"其他用户正在汇总，是否退出工资变动 ? "_s,
                                                             MessageService::Icon::Question,
                                                             MessageService::defaultTitle(),
                                                             MessageService::Buttons::YesNo)
                           != MessageService::Answer::Yes) {
                    m_filters->setCurrentIndex(0);
                    m_grid->setUpdatesEnabled(true);
                    m_closing = false;
                    return false;
                }
            }
            // No leaves the marks as they are: each save cleared them in its own transaction.
        }
    }
    // Answering Yes switched the updates off, and this line is reached after that as well as
    // without a question.
    m_grid->setUpdatesEnabled(true);
    shell::UnloadPsnLocate();
    setState(u"当前状态：系统卸载"_s);
    m_closing = true;
    // Given back only now that the window goes: under its question, or kept
    // open after it, the category must not change under it, nor a month be reversed.
    if (m_services.main) {
        if (m_services.login->gbOnlyGrade) {
            // With a single category there are no open and close menus to give back; mnuReSettle
            // is released just when bMnuState says so.
            if (bMnuState) {
                m_services.main->menuModel().setEnabled(u"mnuReSettle"_s, true);
                m_services.main->menus().SyncPortalMenu(u"mnuReSettle"_s, true);
            }
        } else {
            m_services.main->menus().SyncPortalMenu(u"mnuOpen"_s, true);
            m_services.main->menus().SyncPortalMenu(u"mnuClose"_s, true);
        }
        m_services.main->menus().SetGradeMenus();
    }
    // The flag makes sure the task is ended once, even if the closing steps run again.
    if (m_taskHeld && m_services.tasks)
        m_services.tasks->TaskEnd(u"WA0302"_s);
    m_taskHeld = false;
    // The printer exists just when something asked for it; without it no margins were read, and
    // there are none to save.
    if (m_services.print && m_printer)
        if (const Status margins = m_services.print->margins.MarginSave(*m_printer, 3); !margins.ok())
            logged(lcPayroll(), margins.error(), u"saving the print margins"_s);
    return true;
}

} // namespace wj::payroll
