/*
 * Builds and runs the payroll change window: a toolbar, a title band with the filter list, a grid
 * of people by pay items, and one floating line editor for all cells. The constructor makes the
 * data object, the cell writer, the grid model and the controls; load() then opens the data and
 * must succeed before the window is of use. Keys, double clicks and focus changes arrive through
 * eventFilter, which starts an edit with startEdit and ends it through saveEdit, where the value
 * goes to the model and then to the database. m_edit carries the cell being edited between those
 * steps, and m_suppress decides whether a change of row reaches the m_rowChange callback. Model
 * rows count from 0, grid rows from 1, because grid row 0 is the header.
 */
#include "payroll/ui/frmmainwjbd_c.h"

#include "payroll/cellinput.h"
#include "payroll/monthrows.h"
#include "platform/ui/columnfit.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgridaccess.h"
#include "platform/ui/gridprinter.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/windowmessages.h"
#include "shell/grade.h"
#include "platform/core/log.h"
#include "shell/loginstate.h"
#include "shell/portalports.h"
#include "shell/texthelpers.h"
#include "shell/ui/captionedtoolbar.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/windowhelpers.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

// The sixteen buttons; separators at 4, 12 and 14.
const shell::ToolbarKey kButtons[] = {
    {u"print", u"打印", QStyle::SP_FileDialogDetailedView},
    {u"preview", u"预览", QStyle::SP_FileDialogContentsView},
    {u"export", u"输出", QStyle::SP_DialogSaveButton},
    {nullptr, nullptr, QStyle::SP_CustomBase},
    {u"itemset", u"设置", QStyle::SP_FileDialogListView},
    {u"replace", u"替换", QStyle::SP_BrowserReload},
    {u"locate", u"定位", QStyle::SP_FileDialogToParent},
    {u"datafilter", u"筛选", QStyle::SP_FileDialogInfoView},
    {u"calculate", u"计算", QStyle::SP_MediaPlay},
    {u"DoSum", u"汇总", QStyle::SP_DirIcon},
    {u"DataInput", u"编辑", QStyle::SP_FileIcon},
    {nullptr, nullptr, QStyle::SP_CustomBase},
    {u"check", u"检查", QStyle::SP_DialogApplyButton},
    {nullptr, nullptr, QStyle::SP_CustomBase},
    {u"help", u"帮助", QStyle::SP_DialogHelpButton},
    {u"exit", u"退出", QStyle::SP_DialogCloseButton},
};

// Commands that are built and may be enabled; the others arrive with the
// commands and calculation work and stay disabled until then.
const QStringList& availableCommands()
{
    // A name missing here stays disabled even when commandStates() turns it on, because
    // applyCommandStates and setToolbarButtonsEnabled both check this list. Toolbar keys and main
    // menu names stand side by side, such as DoSum for the button and mnuDoSum for the menu, so a
    // command offered in both places needs both entries.
    static const QStringList names = {u"calculate"_s,  u"check"_s,      u"mnuCount"_s,      u"mnuDynCal"_s,
                                      u"help"_s,       u"exit"_s,       u"DoSum"_s,         u"mnuDoSum"_s,
                                      u"datafilter"_s, u"mnuRefresh"_s, u"mnuItemFilter"_s, u"DataInput"_s,
                                      u"mnuPageEdit"_s, u"replace"_s,       u"mnuReplace"_s, u"locate"_s,
                                      u"print"_s,      u"preview"_s,    u"export"_s,        u"itemset"_s,
                                      u"mnuItemSet1"_s};
    return names;
}

// The person columns come first in the model, so their number is also the index of the first item
// column. Navigation and editing use it as their left limit.
constexpr int kFirstItemColumn = kPersonColumns;

} // namespace

// The order matters: the writer works on *m_data, and buildWindow hands m_model to the grid. The
// db, grade and login services are dereferenced here without a check and must be set; main and
// tasks may be null and are tested where they are used.
frmMainWjBD_c::frmMainWjBD_c(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setObjectName(u"frmMainWjBD_c"_s);
    m_data = std::make_unique<ChangeWindowData>(
        *m_services.db, ChangeWindowContext::of(*m_services.grade, *m_services.login), m_services.rights);
    m_writer = std::make_unique<CellWriter>(*m_data, m_services.retry);
    m_model = new PayrollGridModel(*m_services.db, this);
    buildWindow();
}

frmMainWjBD_c::~frmMainWjBD_c() = default;

void frmMainWjBD_c::buildWindow()
{
    setWindowTitle(u"工资变动"_s);

    m_toolbar = shell::captionedToolbar(this, kButtons);
    // From here on a button is found by its object name, which must match the key in kButtons.
    // Entries without an action are left out.
    for (QAction* a : shell::toolbarKeyActions(m_toolbar, kButtons))
        if (a)
            m_buttons.insert(a->objectName(), a);
    connect(m_buttons.value(u"exit"_s), &QAction::triggered, this, [this] { shell::closeWindow(this); });
    connect(m_buttons.value(u"calculate"_s), &QAction::triggered, this, [this] { ReCalculate(); });
    connect(m_buttons.value(u"check"_s), &QAction::triggered, this, &frmMainWjBD_c::checkCommand);
    connect(m_buttons.value(u"DoSum"_s), &QAction::triggered, this, &frmMainWjBD_c::sumCommand);
    // Opens the page editor at the current grid row when there is no main window to go through.
    connect(m_buttons.value(u"DataInput"_s), &QAction::triggered, this, [this] {
        beforeCommand();
        // The main window's command checks the rights.
        if (m_services.main) {
            if (QAction* pageEdit = m_services.main->menuAction(u"mnuPageEdit"_s))
                pageEdit->trigger();
        } else {
            ShowPageEdit(m_grid->row());
        }
    });
    connect(m_buttons.value(u"itemset"_s), &QAction::triggered, this, [this] {
        beforeCommand();
        // If the window is destroyed while DoItemSetFunc runs, self turns null and the refresh is
        // skipped instead of touching a dead object. The replace and data filter commands below
        // need the same guard.
        const QPointer<frmMainWjBD_c> self(this);
        DoItemSetFunc();
        if (self)
            SetColRowHidden();
    });
    // The three output commands share printCommand and differ in the number passed: 1 prints, 2
    // previews, 3 exports.
    connect(m_buttons.value(u"print"_s), &QAction::triggered, this, [this] { printCommand(1); });
    connect(m_buttons.value(u"preview"_s), &QAction::triggered, this, [this] { printCommand(2); });
    connect(m_buttons.value(u"export"_s), &QAction::triggered, this, [this] { printCommand(3); });
    connect(m_buttons.value(u"locate"_s), &QAction::triggered, this, [this] {
        beforeCommand();
        DoLocate();
    });
    connect(m_buttons.value(u"replace"_s), &QAction::triggered, this, [this] {
        beforeCommand();
        const QPointer<frmMainWjBD_c> self(this);
        DoReplace();
        if (self)
            SetColRowHidden();
    });
    connect(m_buttons.value(u"datafilter"_s), &QAction::triggered, this, [this] {
        beforeCommand();
        const QPointer<frmMainWjBD_c> self(this);
        DoDataFilter();
        if (self)
            SetColRowHidden();
    });
    connect(m_buttons.value(u"help"_s), &QAction::triggered, this, [this] {
        if (m_services.main)
            m_services.main->showHelpOf(this);
    });

    m_picture1 = new QWidget(this);
    m_picture1->setObjectName(u"Picture1"_s);
    auto* band = new QHBoxLayout(m_picture1);
    band->setContentsMargins(6, 2, 6, 2);
    auto* filterLabel = new QLabel(u"过滤器："_s, m_picture1);
    filterLabel->setObjectName(u"Label2"_s);
    m_filters = new QComboBox(m_picture1);
    m_filters->setObjectName(u"Combo1"_s);
    m_filters->setEditable(false);
    m_filters->setMinimumWidth(140);
    // activated fires when the operator picks an entry, not when code sets the index, so filling
    // the list does not apply a filter.
    connect(m_filters, &QComboBox::activated, this, &frmMainWjBD_c::filterChosen);
    m_title = new QLabel(u"工 资 变 动"_s, m_picture1);
    m_title->setObjectName(u"Label1"_s);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(14.25);
    titleFont.setBold(true);
    titleFont.setUnderline(true);
    m_title->setFont(titleFont);
    m_title->setStyleSheet(u"color: blue;"_s);
    band->addStretch(1);
    band->addWidget(m_title);
    band->addStretch(1);
    band->addWidget(filterLabel);
    band->addWidget(m_filters);

    m_grid = new ui::FlexGrid(this);
    m_grid->setObjectName(u"wjbFlex"_s);
    m_grid->setDataModel(m_model);
    m_grid->setFrozenCols(kPersonColumns);
    m_grid->verticalHeader()->setDefaultSectionSize(
        ui::FlexGrid::twipsToPixels(m_services.login->gLayout.iRowHeight, logicalDpiY()));
    // The filters on the grid, its viewport, the toolbar and the editor all end in eventFilter
    // below, which tells them apart by the watched object.
    m_grid->installEventFilter(this);
    m_toolbar->installEventFilter(this);
    // Item columns move by dragging their headers; the person columns stay in front.
    QHeaderView* header = m_grid->horizontalHeader();
    header->setSectionsMovable(true);
    // A move is undone when a person column was dragged or an item column was dropped among them.
    // Signals are blocked during the undo because moving a person column back would emit
    // sectionMoved again with the same logical index, and the handler would reverse its own
    // correction without end.
    connect(header, &QHeaderView::sectionMoved, this, [header](int logical, int from, int to) {
        if (logical < kFirstItemColumn || to < kFirstItemColumn) {
            const QSignalBlocker quiet(header);
            header->moveSection(to, from);
        }
    });
    m_grid->viewport()->installEventFilter(this);
    // The editor is a child of the window, not of the viewport, so it does not travel with the
    // cells. Scrolling therefore ends the edit, or the editor would lie over a different cell.
    connect(m_grid->horizontalScrollBar(), &QAbstractSlider::valueChanged, this, &frmMainWjBD_c::cancelEditOnScroll);
    connect(m_grid->verticalScrollBar(), &QAbstractSlider::valueChanged, this, &frmMainWjBD_c::cancelEditOnScroll);
    // A Qt view gets a new selection model with its model, so this connection has to come after
    // setDataModel. The callback receives grid rows: going from model row 2 to 3 reports 3 and 4,
    // and coming from no row reports 0 as the old one.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) {
                if (now.row() == before.row())
                    return;
                RowColChange();
                if (!m_suppress && m_rowChange)
                    m_rowChange(before.row() + 1, now.row() + 1);
            });

    m_editor = new QLineEdit(this);
    m_editor->setObjectName(u"Text1"_s);
    m_editor->setFrame(false);
    m_editor->hide();
    m_editor->installEventFilter(this);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(u"StatusBar1"_s);
    // The panels are addressed by position: 0 month, 1 total people, 2 current people, 3 state, 4
    // view or edit mode. setCounts, setState and showMode depend on this order.
    for (int i = 0; i < 5; ++i) {
        auto* panel = new QLabel(m_statusBar);
        m_statusBar->addWidget(panel, 1);
        m_panels << panel;
    }
    m_statusBar->hide();

    m_picture2 = new QWidget(this);
    m_picture2->setObjectName(u"Picture2"_s);
    auto* strip = new QHBoxLayout(m_picture2);
    strip->setContentsMargins(0, 0, 0, 0);
    m_lblMonth = new QLabel(m_picture2);
    m_lblMonth->setObjectName(u"lblMonth"_s);
    m_lblPrnNum = new QLabel(m_picture2);
    m_lblPrnNum->setObjectName(u"lblPrnNum"_s);
    m_lblCurNum = new QLabel(m_picture2);
    m_lblCurNum->setObjectName(u"lblCurNum"_s);
    m_lblStatus = new QLabel(m_picture2);
    m_lblStatus->setObjectName(u"lblStatus"_s);
    for (QLabel* l : {m_lblMonth, m_lblPrnNum, m_lblCurNum, m_lblStatus})
        strip->addWidget(l);
    m_picture2->hide();
}

void frmMainWjBD_c::LoadTbrCap()
{
    shell::loadToolbarCaptions(m_toolbar, kButtons);
}

// For errors after which the window stays open: the error is logged and shown, and no state
// changes.
void frmMainWjBD_c::showFailure(const Error& error)
{
    qCWarning(lcPayroll).noquote() << "payroll change window:" << error.text();
    MessageService::current().message(error.text(), MessageService::Icon::Critical);
}

bool frmMainWjBD_c::fail(const Error& error)
{
    qCWarning(lcPayroll).noquote() << "payroll change window not opened:" << error.text();
    return fail(error.text());
}

// Common end of a failed load. It gives back the task if this window holds it and clears the flag,
// so a second failure cannot end the task twice. It returns false so that load() can leave with
// "return fail(...)".
bool frmMainWjBD_c::fail(const QString& reason)
{
    ui::WindowMessages(this).message(reason, MessageService::Icon::Critical);
    if (m_taskHeld && m_services.tasks)
        m_services.tasks->TaskEnd(u"WA0302"_s);
    m_taskHeld = false;
    return false;
}

// Opens the data, completes the month's rows, runs the grid query and only then lays out the grid,
// as the columns come from the opened model. Any failing step shows its message, gives back the
// task and returns false before m_loaded is set.
bool frmMainWjBD_c::load()
{
    LoadTbrCap();
    // DisableTabStops: Tab moves between cells, never between controls.
    for (QWidget* w : findChildren<QWidget*>())
        if (w->focusPolicy() & Qt::TabFocus)
            w->setFocusPolicy(Qt::ClickFocus);

    if (const Status opened = m_data->OpenWindowData(); !opened.ok())
        return fail(opened.error());
    shell::CenterForm(this);
    setCounts();
    setState(u"当前状态：查询"_s);
    showMode();
    // A month opened for viewing is not written to. Otherwise the rows are completed before the
    // grid query runs, so that the query finds them, and the counts are shown again because the
    // number of people may have changed.
    if (!IsViewData()) {
        if (const Status completed = m_data->CompleteMonthRows(); !completed.ok())
            return fail(completed.error());
        setCounts();
    }

    m_query = m_data->gridQuery(tmpStr);
    if (m_data->emptyClosedMonth())
        ui::WindowMessages(this).message(ChangeWindowData::emptyMonthMessage(), MessageService::Icon::Information);
    if (const Status opened = m_model->open(m_query); !opened.ok())
        return fail(opened.error());

    FillFilterCombo();
    LayoutGrid(1);
    SetColRowHidden();

    // Grid row 1 is the first person. The cursor starts in the first item column, or in column 0
    // when the model has no item columns; an empty grid gets no cursor and no focus frame.
    if (m_model->rowCount() > 0) {
        m_grid->setFocusRect(true);
        m_grid->setRow(1);
        m_grid->setCol(kFirstItemColumn < m_model->columnCount() ? kFirstItemColumn : 0);
    } else {
        m_grid->setFocusRect(false);
    }
    m_changed = m_calculated = m_summed = m_closing = false;
    m_editedRow = -1;
    m_pending = false;
    // Row changes made outside moveTo stay unreported until something clears this flag, as
    // editorGotFocus does when the first edit starts.
    m_suppress = true;
    hideProgress();

    applyCommandStates();
    if (m_services.main)
        m_services.main->toolbarCaptions().ChangTbr(*this, m_toolbar, m_grid);
    setWindowTitle(u"工资变动-(工资类别："_s + m_services.grade->cWjGradeName + u')');
    m_loaded = true;
    return true;
}

// Writes the same three texts to the status bar and to the strip. Until m_loaded is set the
// current number is taken from the data object, not from the model: with numofwj() at 120 and 30
// rows in the model, load shows 120 and 120, later calls 120 and 30.
void frmMainWjBD_c::setCounts()
{
    const QString month = u"当前月份："_s + QString::number(m_services.login->giBizMonth) + u" 月"_s;
    const QString total = u"总人数："_s + QString::number(m_data->numofwj());
    const QString current = u"当前人数："_s + QString::number(m_loaded ? m_model->rowCount() : m_data->numofwj());
    m_panels[0]->setText(month);
    m_panels[1]->setText(total);
    m_panels[2]->setText(current);
    m_lblMonth->setText(month);
    m_lblPrnNum->setText(total);
    m_lblCurNum->setText(current);
}

// The label must be kept up to date even while its strip is hidden, because stateText() reads the
// state back from it.
void frmMainWjBD_c::setState(const QString& state)
{
    m_panels[3]->setText(state);
    m_lblStatus->setText(state);
}

QString frmMainWjBD_c::stateText() const
{
    return m_lblStatus->text();
}

// Each command goes to the toolbar button of that name, or, if there is none, to the main window's
// menu and the portal menu. A command needs both its state and an entry in availableCommands().
void frmMainWjBD_c::applyCommandStates()
{
    for (const auto& [name, on] : m_data->commandStates()) {
        const bool enabled = on && availableCommands().contains(name);
        if (QAction* button = m_buttons.value(name)) {
            button->setEnabled(enabled);
        } else if (m_services.main) {
            m_services.main->menuModel().setEnabled(name, enabled);
            m_services.main->menus().SyncPortalMenu(name, enabled);
        }
    }
    if (m_services.main)
        m_services.main->menuModel().setChecked(u"mnuDynCal"_s, false);
    // Comes after the loop on purpose: these five buttons go by availableCommands() alone and
    // override whatever state the loop gave them, so they also work while a month is merely
    // viewed.
    for (const QString& key : {u"print"_s, u"preview"_s, u"export"_s, u"locate"_s, u"datafilter"_s})
        m_buttons.value(key)->setEnabled(availableCommands().contains(key));
}

// Switches the toolbar as a whole, leaving help and exit as they are. Passing true enables the
// available buttons without asking commandStates(), so applyCommandStates is what restores the
// states that depend on the month and the rights.
void frmMainWjBD_c::setToolbarButtonsEnabled(bool enabled)
{
    for (const shell::ToolbarKey& b : kButtons) {
        if (!b.key)
            continue;
        const QString key = QString::fromUtf16(b.key);
        if (key == u"help"_s || key == u"exit"_s)
            continue;
        m_buttons.value(key)->setEnabled(enabled && availableCommands().contains(key));
    }
}

// Modes 0, 1 and 3 restore the column order and set the widths anew; other values leave both alone
// and go straight to the steps at the end.
void frmMainWjBD_c::LayoutGrid(int mode)
{
    const int columns = m_model->columnCount();
    if (mode == 0 || mode == 1 || mode == 3) {
        // Moved columns last until the grid is laid out again.
        QHeaderView* header = m_grid->horizontalHeader();
        // Working from left to right, positions below c already hold their own columns, so each
        // move leaves them in place. Blocking the signals keeps the sectionMoved handler out of
        // it.
        const QSignalBlocker quiet(header);
        for (int c = 0; c < columns; ++c)
            if (header->visualIndex(c) != c)
                header->moveSection(header->visualIndex(c), c);
        for (int c = 0; c < columns; ++c) {
            // The width is 120 per character of the longest of field length, caption and a minimum
            // of 10. A length of 8 with a 6-byte caption gives 10 and so 1200; a length of 12
            // gives 1440. Columns without an item take the same 1200 minimum.
            if (const ChangeItem* item = m_model->itemAt(c))
                m_grid->setColWidth(c, 120 * std::max({item->length, shell::AnsiLen(item->name), 10}));
            else
                m_grid->setColWidth(c, 1200);
        }
        // A long person number is shown whole: the column gives way to it.
        ui::widenToContents(*m_grid, 0);
    }
    // Column 4, the department code, is for the program only.
    if (columns > 4)
        m_grid->setColWidth(4, 0);
    m_grid->setFrozenCols(kPersonColumns);
    m_grid->setFocusRect(m_model->rowCount() > 0);
    m_grid->viewport()->update();
}

// A negative col means a plain repaint with no dataChanged. With an empty model the bottom index
// would be row -1, which is invalid, so nothing is emitted then either.
void frmMainWjBD_c::FormatGridData(int col)
{
    // Cells format themselves when drawn: a repaint shows the values anew.
    if (col >= 0) {
        const QModelIndex top = m_model->index(0, col);
        const QModelIndex bottom = m_model->index(m_model->rowCount() - 1, col);
        if (top.isValid() && bottom.isValid())
            Q_EMIT m_model->dataChanged(top, bottom, {Qt::DisplayRole});
    }
    m_grid->viewport()->update();
}

// Sets the header height and refreshes the counts. It runs after the commands that can change
// which rows are shown.
void frmMainWjBD_c::SetColRowHidden()
{
    // The operator's rights took columns and rows out of the model already.
    m_grid->setRowHeight(0, m_services.login->gLayout.iTitleRowHeight);
    setCounts();
}

// Counted from 1; subtract 1 for the model's row.
int frmMainWjBD_c::currentRow() const
{
    return m_grid->row();
}

QString frmMainWjBD_c::currentColumnHeader() const
{
    return m_model->caption(m_grid->col());
}

// Returns nullopt when no item bears this caption, so callers must test the result before using
// the id.
std::optional<shell::PayrollChangeTarget::ItemColumn> frmMainWjBD_c::itemByCaption(const QString& caption) const
{
    const ChangeItem* item = m_data->itemByName(caption);
    if (!item)
        return std::nullopt;
    return ItemColumn{QString::number(item->id), item->style};
}

// --- editing ------------------------------------------------------------------

bool frmMainWjBD_c::editableCell(int row, int col) const
{
    return m_model->rowCount() > 0 && row >= 0 && row < m_model->rowCount() && col >= kFirstItemColumn
        && col < m_model->columnCount() && !IsFixedColumn(m_model->caption(col)) && m_data->editable();
}

// The text argument is what the editor opens with; m_edit.startText is what the cell showed,
// needed for Escape and for telling whether anything changed. The cell and person are copied now
// because the grid cursor may have moved on by the time saveEdit writes. m_edit.item is used
// without a null check, which holds because editableCell refuses person columns.
void frmMainWjBD_c::startEdit(const QString& text, bool selectAll)
{
    const int row = m_grid->row() - 1;
    const int col = m_grid->col();
    if (!editableCell(row, col)) {
        m_editor->clear();
        return;
    }
    m_edit = Edit{};
    m_edit.row = row;
    m_edit.col = col;
    m_edit.item = m_model->itemAt(col);
    m_edit.startText = m_model->text(row, col);
    m_edit.startValue = m_model->value(row, col);
    m_edit.person = m_model->person(row);
    m_edit.savedOnce = false;
    placeEditor();
    // Set before the text, or the limit left over from the previously edited item would cut the
    // new text.
    m_editor->setMaxLength(std::max(1, m_edit.item->length));
    m_editor->setText(text);
    if (selectAll)
        m_editor->selectAll();
    else
        m_editor->setCursorPosition(static_cast<int>(text.size()));
    // Called directly, before focus arrives, so that the state text and both flags are already set
    // for this edit.
    editorGotFocus();
    m_editor->setFocus();
}

// The cell is scrolled into view before its rectangle is read, since scrolling changes the
// rectangle. The position is then mapped from the viewport to this window, the editor's parent.
void frmMainWjBD_c::placeEditor()
{
    const QModelIndex cell = m_model->index(m_edit.row, m_edit.col);
    m_grid->scrollTo(cell);
    const QRect r = m_grid->visualRect(cell);
    m_editor->setGeometry(QRect(m_grid->viewport()->mapTo(this, r.topLeft()), r.size()));
    m_editor->show();
    m_editor->raise();
}

void frmMainWjBD_c::editorGotFocus()
{
    QPalette p = m_editor->palette();
    p.setColor(QPalette::Base, palette().color(QPalette::Window));
    m_editor->setPalette(p);
    setState(u"当前状态：修改"_s);
    m_suppress = false;
    m_edit.escaped = false;
}

// The test for visibility lets scrolls pass that happen while startEdit is still placing the
// hidden editor; the test of savedOnce does the same once the value is saved.
void frmMainWjBD_c::cancelEditOnScroll()
{
    if (!m_editor->isVisible() || m_edit.savedOnce)
        return;
    m_editor->hide();
    m_grid->setFocus();
    saveEdit();
}

// A width of 0 means hidden, as with the department code column. Returns -1 when no visible column
// follows, and callers then stay put or wrap.
int frmMainWjBD_c::NextVisibleColumn(int col) const
{
    for (int c = col + 1; c < m_model->columnCount(); ++c)
        if (m_grid->colWidth(c) > 0)
            return c;
    return -1;
}

// Stops at the first item column, so going back does not enter the person columns; -1 means there
// is none.
int frmMainWjBD_c::PrevVisibleColumn(int col) const
{
    for (int c = col - 1; c >= kFirstItemColumn; --c)
        if (m_grid->colWidth(c) > 0)
            return c;
    return -1;
}

// row counts from 1, hence row - 1 for the model index. rowChange says whether m_rowChange may be
// told of this move; the previous m_suppress is put back afterwards, so the choice holds for this
// move alone.
void frmMainWjBD_c::moveTo(int row, int col, bool rowChange)
{
    const bool keep = m_suppress;
    m_suppress = !rowChange;
    m_grid->setRow(row);
    m_grid->setCol(col);
    m_grid->scrollTo(m_model->index(row - 1, col));
    m_suppress = keep;
}

// Goes to the next visible column or, after the last one, to the next row at the first visible
// item column that is not fixed. From the last visible column of row 3 of 10 it goes to row 4; on
// row 10 it returns to the start of row 10. If no column qualifies, it falls back to the first
// item column.
void frmMainWjBD_c::moveAfterEnter()
{
    const int col = m_grid->col();
    const int next = NextVisibleColumn(col);
    if (next >= 0) {
        moveTo(m_grid->row(), next, false);
        return;
    }
    int row = m_grid->row();
    if (row < m_model->rowCount())
        ++row;
    int target = kFirstItemColumn;
    while (target >= 0 && target < m_model->columnCount()
           && (IsFixedColumn(m_model->caption(target)) || m_grid->colWidth(target) <= 0))
        target = NextVisibleColumn(target);
    if (target < 0)
        target = kFirstItemColumn;
    // On the last row the row stays the same, so no row change is reported.
    moveTo(row, target, row != m_grid->row());
    m_grid->horizontalScrollBar()->setValue(0);
}

// The cursor moves first and the value is saved last. That works because saveEdit writes to the
// cell and person kept in m_edit, not to the grid's current cell. If the move scrolls the grid,
// cancelEditOnScroll has already saved, and the call at the end returns at once.
void frmMainWjBD_c::endEdit(int key, bool shift)
{
    Q_UNUSED(shift);
    const int row = m_grid->row();
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (const int next = NextVisibleColumn(m_grid->col()); next >= 0)
            moveTo(row, next, false);
        break;
    case Qt::Key_Up:
        if (row > 1)
            moveTo(row - 1, m_grid->col(), true);
        break;
    case Qt::Key_Down:
        if (row < m_model->rowCount())
            moveTo(row + 1, m_grid->col(), true);
        break;
    default:
        moveAfterEnter();
        break;
    }
    m_editor->hide();
    m_suppress = false;
    m_grid->setFocus();
    saveEdit();
}

// Keys, scrolling and loss of focus can all lead here for one edit, and savedOnce lets the first
// call through. The value is put into the model first and then written to the database; if the
// write is turned down, the model gets its old value back.
void frmMainWjBD_c::saveEdit()
{
    if (m_edit.savedOnce)
        return;
    m_edit.savedOnce = true;
    m_editor->hide();
    const bool keep = m_suppress;
    m_suppress = true;
    const ChangeItem* item = m_edit.item;
    const QString typed = m_editor->text();
    const ui::WindowMessages msg(this);
    bool abandoned = false;
    bool closedMeanwhile = false;
    if (!m_edit.escaped) {
        if (!item->isNumber()) {
            if (cellinput::hasIllegalCharacter(typed)) {
                msg.message(cellinput::illegalCharacterMessage(), MessageService::Icon::Critical);
                // Marking the edit as escaped skips the write below. The cell keeps its old value
                // because setValue was not reached.
                m_edit.escaped = true;
            } else {
                m_model->setValue(m_edit.row, m_edit.col, shell::AnsiLeft(typed, item->length));
            }
        } else {
            m_model->setValue(m_edit.row, m_edit.col, cellinput::leadingNumber(typed));
        }
    }
    m_suppress = keep;
    // Unchanged input is not written, so opening a cell and leaving it does not mark the month as
    // changed.
    if (!m_edit.escaped && !cellinput::sameValue(typed, m_edit.startText, item->isNumber())) {
        m_pending = true;
        m_editedRow = m_edit.row + 1;
        const CellWriter::Result r = item->isNumber()
            ? m_writer->SaveNumberValue(item->name, typed, m_edit.person)
            : m_writer->SaveTextValue(item->name, typed, m_edit.person);
        if (r.saved()) {
            m_suppress = false;
            noteSaved();
        } else if (r.outcome != CellWriter::Outcome::NotAnItem) {
            if (!r.message.isEmpty() && r.outcome == CellWriter::Outcome::Refused)
                msg.message(r.message, MessageService::Icon::Critical);
            abandoned = true;
            // A closed month is recognised by the message text itself, so the writer must return
            // exactly monthAlreadyClosedText() for the window to switch to viewing.
            closedMeanwhile = r.message == shell::monthAlreadyClosedText();
        }
    }
    // Undoes the setValue made before the write, using the value kept when the edit began, so the
    // grid does not show something the database refused.
    if (abandoned) {
        QApplication::beep();
        QApplication::beep();
        m_editor->setText(m_edit.startText.trimmed());
        m_model->setValue(m_edit.row, m_edit.col, m_edit.startValue);
    }
    m_edit.escaped = false;
    setState(u"当前状态：查询"_s);
    m_suppress = false;
    // Another workstation closed the month: the window goes on as a view of it.
    if (closedMeanwhile)
        showClosedMonth();
}

// The grid is read again first; the mode text and the commands are then worked out anew from the
// data object.
void frmMainWjBD_c::showClosedMonth()
{
    reloadGrid();
    showMode();
    applyCommandStates();
}

void frmMainWjBD_c::showMode()
{
    m_panels[4]->setText(u"状态"_s + (IsViewData() ? u"[ 浏览 ]"_s : u"[ 修改 ]"_s));
}

// A saved cell makes earlier results stale, so the calculated and summed marks are dropped along
// with setting the changed mark.
void frmMainWjBD_c::noteSaved()
{
    m_changed = true;
    m_calculated = false;
    m_summed = false;
}

// The text an existing value is opened with. A stored 0 also opens as an empty editor, just like a
// null.
QString frmMainWjBD_c::editingText(int row, int col) const
{
    const ChangeItem* item = m_model->itemAt(col);
    const QVariant v = m_model->value(row, col);
    if (!item || !item->isNumber())
        return v.toString();
    // Numbers are edited without thousands separators; an empty cell stays empty.
    if (v.isNull() || v.toDouble() == 0)
        return {};
    return shell::FormatDecimal(v.toDouble(), item->decimals).toString();
}

// Returns true when the key is used up here and false when the line edit should handle it.
bool frmMainWjBD_c::editorKey(QKeyEvent* event)
{
    m_edit.escaped = false;
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
        endEdit(event->key(), event->modifiers() & Qt::ShiftModifier);
        return true;
    case Qt::Key_Escape:
        m_editor->setText(m_edit.startText);
        // Set before the editor is hidden and focus moves, since either could lead to saveEdit,
        // which must already see that nothing is to be saved.
        m_edit.escaped = true;
        m_editor->hide();
        m_grid->setFocus();
        saveEdit();
        return true;
    case Qt::Key_Backspace:
        return false;
    default:
        break;
    }
    const QString text = event->text();
    // Keys without a single printable character, such as arrows, Delete or Ctrl combinations, go
    // to the line edit unchecked.
    if (text.size() != 1 || !text[0].isPrint())
        return false;
    // Describes the editor before the key takes effect, including the selection the character
    // would replace, so the check can judge the text that would result.
    cellinput::EditorState state;
    state.text = m_editor->text();
    state.caret = m_editor->cursorPosition();
    state.selStart = m_editor->hasSelectedText() ? m_editor->selectionStart() : state.caret;
    state.selLength = static_cast<int>(m_editor->selectedText().size());
    const bool passes = m_edit.item->isNumber()
        ? cellinput::acceptNumberKey(text[0], state, m_edit.item->length, m_edit.item->decimals)
        : cellinput::acceptTextKey(text[0], state, m_edit.item->length);
    return !passes; // a refused key is swallowed
}

// Returns false to leave the key to the grid, as it does for an empty grid or a cursor in the
// person columns. Space opens the present value with everything selected, while a typed character
// that may start an edit replaces the value and puts the caret behind it.
bool frmMainWjBD_c::gridKey(QKeyEvent* event)
{
    if (m_model->rowCount() == 0 || m_grid->col() < kFirstItemColumn)
        return false;
    const int row = m_grid->row();
    switch (event->key()) {
    case Qt::Key_Tab:
        if (const int next = NextVisibleColumn(m_grid->col()); next >= 0)
            moveTo(row, next, false);
        return true;
    case Qt::Key_Backtab:
        if (const int prev = PrevVisibleColumn(m_grid->col()); prev >= 0)
            moveTo(row, prev, false);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        moveAfterEnter();
        return true;
    case Qt::Key_Space:
        if (editableCell(row - 1, m_grid->col()))
            startEdit(editingText(row - 1, m_grid->col()), true);
        return true;
    default:
        break;
    }
    const QString text = event->text();
    if (text.size() != 1 || !text[0].isPrint())
        return false;
    // No search-as-you-type in this grid: a typed character edits or does nothing.
    if (!editableCell(row - 1, m_grid->col()))
        return true;
    const ChangeItem* item = m_model->itemAt(m_grid->col());
    const bool starts = item->isNumber() ? cellinput::startsNumberEdit(text[0]) : cellinput::startsTextEdit(text[0]);
    if (starts)
        startEdit(text, false);
    return true;
}

bool frmMainWjBD_c::eventFilter(QObject* watched, QEvent* event)
{
    // Captions switched on or off (文本标识) change the toolbar's height: what
    // lies below moves with it.
    if (shell::toolbarWantsOtherHeight(watched, event, m_toolbar))
        layoutControls();
    if (watched == m_editor) {
        if (event->type() == QEvent::KeyPress)
            return editorKey(static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::FocusOut && m_editor->isVisible()) {
            // A message box of the save itself takes the focus too: only a real move away ends the edit.
            if (QApplication::activeModalWidget() == nullptr) {
                m_editor->hide();
                // Left for another program: the main window, active again,
                // gives the focus back to the widget that had it last. The
                // editor, hidden, would hand it to the next one, the
                // desktop's frame, which then covers this window.
                if (static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason)
                    m_grid->setFocus(Qt::ActiveWindowFocusReason);
                saveEdit();
            }
        }
        return false;
    }
    if (watched == m_grid && event->type() == QEvent::KeyPress)
        return gridKey(static_cast<QKeyEvent*>(event));
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // indexAt gives model rows from 0, so setRow gets one more. Double clicks are used up even
        // on cells that cannot be edited, which keeps the grid's own reaction out.
        const QModelIndex cell = m_grid->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (cell.isValid() && m_grid->columnWidth(cell.column()) > 0 && editableCell(cell.row(), cell.column())) {
            m_grid->setRow(cell.row() + 1);
            m_grid->setCol(cell.column());
            startEdit(editingText(cell.row(), cell.column()), true);
        }
        return true;
    }
    if (watched == m_toolbar && event->type() == QEvent::ContextMenu) {
        if (m_services.main) {
            m_services.main->showToolbarPopup(*this, this, m_toolbar, m_grid, nullptr,
                                              static_cast<QContextMenuEvent*>(event)->globalPos());
        }
        // Used up with or without a main window, so the click does not also open the popup of
        // contextMenuEvent.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// --- frame ----------------------------------------------------------------------

void frmMainWjBD_c::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

// Stacks toolbar, title band, grid and strip by hand from the window's size; the strip takes no
// height while hidden.
void frmMainWjBD_c::layoutControls()
{
    const int margin = ui::FlexGrid::twipsToPixels(m_services.login->gLayout.iMargin, logicalDpiX());
    const int toolbarHeight = m_toolbar->sizeHint().height();
    m_toolbar->setGeometry(0, 0, width(), toolbarHeight);
    const int bandHeight = m_picture1->sizeHint().height();
    m_picture1->setGeometry(0, toolbarHeight, width(), bandHeight);
    const int top = toolbarHeight + bandHeight;
    const int stripHeight = m_picture2->isVisible() ? m_picture2->sizeHint().height() : 0;
    const int minWidth = ui::FlexGrid::twipsToPixels(m_services.login->gLayout.iMinWidth, logicalDpiX());
    const int minHeight = ui::FlexGrid::twipsToPixels(m_services.login->gLayout.iMinHeight, logicalDpiY());
    // The grid follows the window but does not shrink below the minimum. With a margin of 10 and a
    // minimum of 300, a window 800 wide gives 780; at 200 wide, max(180, min(300, 780)) keeps 300
    // and the window cuts it off. A grid already narrower than the minimum is not forced up to it.
    const int gridWidth = std::max(width() - 2 * margin, std::min(minWidth, m_grid->width()));
    const int gridHeight = std::max(height() - top - margin - stripHeight, std::min(minHeight, m_grid->height()));
    m_grid->setGeometry(margin, top, gridWidth, gridHeight);
    m_picture2->setGeometry(margin, top + gridHeight, gridWidth, stripHeight);
    if (m_editor->isVisible() && !m_edit.savedOnce)
        placeEditor();
}

void frmMainWjBD_c::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_services.main)
        m_services.main->showPopup(u"popper1"_s, this, event->globalPos());
}

// closing() can refuse, and the ignored event then keeps the window open.
void frmMainWjBD_c::closeEvent(QCloseEvent* event)
{
    if (!closing()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

} // namespace wj::payroll
