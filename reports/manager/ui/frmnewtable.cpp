/*
 * Lets the user edit the columns of one report table: their titles, widths and the items each one
 * adds or subtracts. The table data lives in m_editor; the grid, the lists and the caption are
 * copies that have to be refreshed after each change to it. The constructor builds the widgets,
 * and load() must then succeed before there is anything to edit. Text fields laid over the grid
 * cells pass their input through writeTitle and writeWidth, which update grid and m_editor
 * together. The pickers change the same editor object and runPicker copies the result back, while
 * save() is called from the confirm button.
 */
#include "reports/manager/ui/frmnewtable.h"

#include "reports/manager/ui/confirmbuttons.h"

#include "payroll/cellinput.h"
#include "platform/text/gbktext.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageservice.h"
#include "shell/ui/messagenotifier.h"
#include "shell/ui/windowhelpers.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

// Grid columns. The expression column is filled along with the others but stays hidden.
constexpr int kTitleCol = 0;
constexpr int kWidthCol = 1;
constexpr int kExpressionCol = 2;
constexpr int kRowTwips = 300;
// QBColor 13, light magenta: the current column's title and width.
const QColor kCurrentFore(0xFF, 0x00, 0xFF);

// A letter or a double-byte character opens the title editor.
bool opensTitleEditor(const QString& typed)
{
    // Keys without text, such as the arrows, stop here, so front() has a character to return. "A"
    // and "表" go on to open the editor; "7" is one byte and no letter, so it does not.
    if (typed.size() != 1)
        return false;
    const QChar c = typed.front();
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || text::ansiLen(typed) == 2;
}

// The editors take the colours of an active title bar.
void titleBarColours(QWidget* editor)
{
    QPalette p = editor->palette();
    const QPalette system = QApplication::palette();
    p.setColor(QPalette::Base, system.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Text, system.color(QPalette::Active, QPalette::HighlightedText));
    editor->setPalette(p);
}

} // namespace

// Two stacked arrow buttons around a number from 0 to 20. The number is not displayed here; the
// owner listens to arrowed and shows it.
UpDownControl::UpDownControl(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"UpDown1"_s);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    m_up = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {m_up, m_down}) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Clicking an arrow leaves the keyboard focus in the width field beside it.
        b->setFocusPolicy(Qt::NoFocus);
        box->addWidget(b);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { stepBy(-1); });
}

// Clamps without emitting arrowed, so BeginCellEdit can set the starting value without causing a
// write to the cell.
void UpDownControl::setValue(int value)
{
    m_value = std::clamp(value, 0, 20);
}

// Emits even when the clamp leaves the number unchanged: a step up from 20 asks for 21, stays at
// 20 and reports 20 again.
void UpDownControl::stepBy(int steps)
{
    setValue(m_value + steps);
    Q_EMIT arrowed(m_value);
}

// Builds and connects the widgets but reads no table; load() does that. The hidden m_text3 carries
// the stored name: load() looks the table up by it, and cmdOK_Click puts the saved name back into
// it.
frmNewTable::frmNewTable(db::SuiteDatabase& db, const QString& category, int tableId, const QString& storedName,
                         const QString& nodeText, QWidget* parent)
    : QDialog(parent)
    , m_editor(db, category, tableId)
    , m_nodeText(nodeText)
{
    setObjectName(u"frmNewTable"_s);
    setWindowTitle(u"修改表"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);

    auto* head = new QGridLayout;
    head->addWidget(new QLabel(u"表名："_s, this), 0, 0);
    m_lblTableName = new QLabel(this);
    m_lblTableName->setObjectName(u"lblTableName"_s);
    head->addWidget(m_lblTableName, 0, 1);
    m_text3 = new QLineEdit(storedName, this);
    m_text3->setObjectName(u"Text3"_s);
    m_text3->setMaxLength(20);
    m_text3->hide();
    head->addWidget(new QLabel(u"数据源："_s, this), 0, 2);
    m_lblData = new QLabel(this);
    m_lblData->setObjectName(u"lblData"_s);
    head->addWidget(m_lblData, 0, 3);
    head->setColumnStretch(1, 1);
    head->setColumnStretch(3, 1);

    auto* columnsFrame = new QGroupBox(u"表栏"_s, this);
    m_grid = new ui::FlexGrid(columnsFrame);
    m_grid->setObjectName(u"flex3"_s);
    m_grid->setCols(3);
    m_grid->setFixedCols(0);
    // The header counts as grid row 0, so one row means no columns yet. The model behind the grid
    // counts without the header: column 2 is model row 2 but grid row 3.
    m_grid->setRows(1);
    m_grid->gridModel().setHeaderLabels({u"栏名"_s, u"宽度"_s, u"表达式"_s});
    m_grid->setColWidth(kTitleCol, 1500);
    m_grid->setColWidth(kWidthCol, 600);
    m_grid->setColWidth(kExpressionCol, 0);
    m_grid->setColumnHidden(kExpressionCol, true);
    m_grid->gridModel().setColumnAlignment(kTitleCol, Qt::AlignLeft | Qt::AlignVCenter);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Sends the grid's key presses to gridKey through eventFilter; the two text fields below are
    // hooked up the same way.
    m_grid->installEventFilter(this);
    auto* add = new QPushButton(u"增 加"_s, columnsFrame);
    add->setObjectName(u"cmdAdd"_s);
    auto* del = new QPushButton(u"删 除"_s, columnsFrame);
    del->setObjectName(u"cmdDel"_s);
    auto* columnsBox = new QVBoxLayout(columnsFrame);
    columnsBox->addWidget(m_grid);
    auto* columnButtons = new QHBoxLayout;
    columnButtons->addWidget(add);
    columnButtons->addWidget(del);
    columnsBox->addLayout(columnButtons);

    // The editors are children of the viewport because placeOver positions them with visualRect,
    // which gives viewport coordinates.
    m_text1 = new QLineEdit(m_grid->viewport());
    m_text1->setObjectName(u"Text1"_s);
    // This limit counts characters. The limit in bytes is kept by titleKey and writeTitle, since a
    // Chinese character takes two.
    m_text1->setMaxLength(kTitleChars);
    m_text1->setFrame(false);
    m_text1->hide();
    m_text1->installEventFilter(this);
    titleBarColours(m_text1);
    m_text2 = new QLineEdit(m_grid->viewport());
    m_text2->setObjectName(u"Text2"_s);
    m_text2->setFrame(false);
    m_text2->hide();
    m_text2->installEventFilter(this);
    titleBarColours(m_text2);
    m_upDown = new UpDownControl(m_grid->viewport());
    m_upDown->hide();

    m_content = new QGroupBox(u"栏目内容"_s, this);
    m_content->setObjectName(u"Frame2"_s);
    m_list1 = new QListWidget(m_content);
    m_list1->setObjectName(u"List1"_s);
    m_list2 = new QListWidget(m_content);
    m_list2->setObjectName(u"List2"_s);
    auto* itemAdd = new QPushButton(u"选择相加项"_s, m_content);
    itemAdd->setObjectName(u"cmdItemAdd"_s);
    auto* itemDel = new QPushButton(u"选择相减项"_s, m_content);
    itemDel->setObjectName(u"cmdItemDel"_s);
    auto* contentBox = new QGridLayout(m_content);
    contentBox->addWidget(new QLabel(u"等于下列项目相加："_s, m_content), 0, 0);
    contentBox->addWidget(m_list1, 1, 0);
    contentBox->addWidget(itemAdd, 2, 0);
    contentBox->addWidget(new QLabel(u"并减去下列项目："_s, m_content), 0, 1);
    contentBox->addWidget(m_list2, 1, 1);
    contentBox->addWidget(itemDel, 2, 1);

    const ConfirmButtons buttons = confirmButtons(this, u"cmdOK"_s, u"cmdExit"_s);

    auto* middle = new QHBoxLayout;
    middle->addWidget(columnsFrame, 1);
    middle->addWidget(m_content, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(head);
    all->addLayout(middle, 1);
    all->addLayout(buttons.row);
    shell::resizeTwips(this, 7800, 5200);

    connect(add, &QPushButton::clicked, this, &frmNewTable::cmdAdd_Click);
    connect(del, &QPushButton::clicked, this, &frmNewTable::cmdDel_Click);
    connect(itemAdd, &QPushButton::clicked, this, &frmNewTable::cmdItemAdd_Click);
    connect(itemDel, &QPushButton::clicked, this, &frmNewTable::cmdItemDel_Click);
    connect(buttons.ok, &QPushButton::clicked, this, &frmNewTable::cmdOK_Click);
    connect(buttons.cancel, &QPushButton::clicked, this, &frmNewTable::cmdExit_Click);

    // A click, a change of the current cell or a scroll closes an open editor;
    // every key release has already written its text into the cell.
    connect(m_grid, &QAbstractItemView::pressed, this, [this] { closeEditors(); });
    // Moving between cells of the same row closes the editor but keeps the column. The comparison
    // with current() also stops a reload when fillGrid itself moves the grid to the column that is
    // already current.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                closeEditors();
                if (current.isValid() && current.row() != m_editor.current())
                    selectColumn(current.row());
            });
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { closeEditors(); });
    connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { closeEditors(); });
    // The cell is edited in the column m_editor holds as current, which currentChanged has set by
    // the time of the double click.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            BeginCellEdit(index.column());
    });
    // textEdited reports user edits and not setText, so the corrections made inside writeTitle and
    // writeWidth do not call them again.
    connect(m_text1, &QLineEdit::textEdited, this, [this](const QString& text) { writeTitle(text); });
    connect(m_text2, &QLineEdit::textEdited, this, [this](const QString& text) { writeWidth(text); });
    connect(m_upDown, &UpDownControl::arrowed, this, [this](int value) {
        // setText does not raise textEdited, so the arrow's value has to be written to the cell
        // explicitly.
        m_text2->setText(widthText(value));
        writeWidth(m_text2->text());
    });
}

// Returns false after showing the error; labels and grid are then still unfilled, so the caller
// should not go on to use the dialog.
bool frmNewTable::load()
{
    shell::CenterForm(this);
    if (const Status loaded = m_editor.load(m_text3->text()); !loaded.ok()) {
        MessageService::current().message(loaded.error().text(), MessageService::Icon::Critical, u"工资表"_s);
        return false;
    }
    m_lblTableName->setText(m_nodeText);
    m_lblData->setText(m_editor.kindText());
    fillGrid();
    return true;
}

// Rebuilds the grid from m_editor. With three columns it has four rows, the header and grid rows 1
// to 3.
void frmNewTable::fillGrid()
{
    const QList<EditorColumn>& columns = m_editor.columns();
    m_grid->setRows(int(columns.size()) + 1);
    for (int c = 0; c < columns.size(); ++c) {
        m_grid->setTextMatrix(gridRow(c), kTitleCol, columns[c].title);
        m_grid->setTextMatrix(gridRow(c), kWidthCol, columns[c].width);
        m_grid->setTextMatrix(gridRow(c), kExpressionCol, columns[c].expression);
        m_grid->setRowHeight(gridRow(c), kRowTwips);
    }
    // m_highlighted is a grid row, not a column index, and -1 means none. It is reset so that
    // showColumnContent does not treat a row of the earlier content as highlighted.
    m_highlighted = -1;
    if (m_editor.current() >= 0) {
        m_grid->setRow(gridRow(m_editor.current()));
        m_grid->setCol(kTitleCol);
    }
    showColumnContent();
}

// Makes a column current in m_editor first, then brings the grid and the content pane into line
// with it.
void frmNewTable::selectColumn(int column)
{
    m_editor.setCurrent(column);
    if (m_editor.current() >= 0 && m_grid->row() != gridRow(column)) {
        // Without the blocker, setRow would raise currentChanged and run the handler that called
        // this method once more.
        const QSignalBlocker quiet(m_grid->selectionModel());
        m_grid->setRow(gridRow(column));
    }
    showColumnContent();
}

// Refreshes the lists, the caption and the highlight from the current column. Callers change
// m_editor first and call this afterwards.
void frmNewTable::showColumnContent()
{
    m_list1->clear();
    m_list2->clear();
    m_list1->addItems(m_editor.List1());
    m_list2->addItems(m_editor.List2());
    m_content->setTitle(m_editor.contentCaption());
    const int row = m_editor.current() < 0 ? -1 : gridRow(m_editor.current());
    // Skips -1 and the header, a row that stays highlighted, and a row number past the end after a
    // deletion. Going from column 0 to column 2 clears grid row 1 and then marks grid row 3.
    if (m_highlighted > 0 && m_highlighted != row && m_highlighted < m_grid->rows())
        setHighlight(m_highlighted, false);
    if (row > 0)
        setHighlight(row, true);
    m_highlighted = row;
}

// Takes a grid row and subtracts the header for the model, so grid row 3 colours model row 2.
// Switching off passes an invalid QColor in place of the magenta.
void frmNewTable::setHighlight(int gridRowNumber, bool on)
{
    ui::GridModel& model = m_grid->gridModel();
    for (int col : {kTitleCol, kWidthCol}) {
        model.setBackColor(gridRowNumber - 1, col, QColor());
        model.setForeColor(gridRowNumber - 1, col, on ? kCurrentFore : QColor());
    }
}

// Puts an editor over a cell and gives it the focus. The narrower argument, in pixels, leaves room
// at the right for the arrows: a 40 pixel cell less 13 gives 27, and a cell smaller than the
// arrows still gives a width of 1.
void frmNewTable::placeOver(QWidget* editor, int gridRowNumber, int gridCol, int narrower)
{
    const QRect cell = m_grid->visualRect(m_grid->gridModel().index(gridRowNumber - 1, gridCol));
    editor->setGeometry(cell.x(), cell.y(), std::max(cell.width() - narrower, 1), cell.height());
    editor->show();
    editor->raise();
    editor->setFocus();
}

// Opens the width editor for kWidthCol and the title editor for any other grid column. The row is
// that of the current column; without one, nothing opens.
void frmNewTable::BeginCellEdit(int gridCol)
{
    const int column = m_editor.current();
    if (column < 0)
        return;
    // Has to come before m_editRow is set, because closeEditors resets it to -1 and writeTitle and
    // writeWidth would then ignore the input.
    closeEditors();
    const int row = gridRow(column);
    m_editRow = column;
    if (gridCol == kWidthCol) {
        // A stored width above the arrows' range is replaced in both the grid and m_editor before
        // editing starts: 24 is reset to the text for 0, while 20 is kept.
        if (payroll::cellinput::leadingNumber(m_grid->textMatrix(row, kWidthCol)) > 20) {
            m_grid->setTextMatrix(row, kWidthCol, widthText(0));
            m_editor.setWidth(column, widthText(0));
        }
        const int dpi = logicalDpiX();
        // A twip is 1/1440 inch, so 200 twips at 96 dpi come to about 13 pixels.
        const int arrows = ui::FlexGrid::twipsToPixels(200, dpi);
        m_text2->setText(m_grid->textMatrix(row, kWidthCol));
        // The arrows start from the cell's own value, so with a width of 8 the first step up gives
        // 9.
        m_upDown->setValue(widthValue(m_text2->text()));
        // Switched off before placeOver measures the cell; closeEditors switches it on again.
        m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        placeOver(m_text2, row, kWidthCol, arrows);
        const QRect cell = m_text2->geometry();
        // QRect::right() is x + width - 1, so the extra 1 puts the arrows directly beside the
        // field: x 100 and width 47 give right 146 and arrows from 147. They start 20 twips above
        // the field and are 40 taller, so they overlap the cell evenly at top and bottom.
        m_upDown->setGeometry(cell.right() + 1, cell.y() - ui::FlexGrid::twipsToPixels(20, dpi), arrows,
                              cell.height() + ui::FlexGrid::twipsToPixels(40, dpi));
        m_upDown->show();
        m_upDown->raise();
        m_text2->setFocus();
        return;
    }
    m_text1->setText(m_grid->textMatrix(row, kTitleCol));
    placeOver(m_text1, row, kTitleCol, 0);
    // Puts the caret at the end without selecting, so typing appends instead of replacing the
    // title.
    m_text1->end(false);
}

// Hides the editors without writing their text. Calling it with none open is harmless, and many
// handlers do so before they change the grid.
void frmNewTable::closeEditors()
{
    // Must be read before the hide() calls, after which it would be false and the scroll bar would
    // stay off.
    const bool widthOpen = m_text2->isVisible();
    m_text1->hide();
    m_text2->hide();
    m_upDown->hide();
    m_editRow = -1;
    if (widthOpen)
        m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void frmNewTable::writeTitle(const QString& text)
{
    // A pasted or typed "'" or "|" never stays, and the title keeps to 20 bytes.
    const QString clean = cleanTitle(text);
    if (clean != text) {
        // setText moves the caret to the end, so its place is saved first. It is cut to the new
        // length: a caret at 5 in a text cleaned down to 3 characters goes to 3.
        const int caret = std::min<int>(m_text1->cursorPosition(), int(clean.size()));
        m_text1->setText(clean);
        m_text1->setCursorPosition(caret);
    }
    // No cell is being edited, so there is no row to write to.
    if (m_editRow < 0)
        return;
    m_grid->setTextMatrix(gridRow(m_editRow), kTitleCol, clean);
    m_editor.setTitle(m_editRow, clean);
    // Set again once m_editor has the new title, so that the caption follows the typing.
    m_content->setTitle(m_editor.contentCaption());
}

// Common path for typed text, the arrows and Enter. limitWidth decides what may stay, and field,
// grid and m_editor all end up with the same text.
void frmNewTable::writeWidth(const QString& text)
{
    const QString limited = limitWidth(text);
    if (limited != text)
        m_text2->setText(limited);
    if (m_editRow < 0)
        return;
    m_grid->setTextMatrix(gridRow(m_editRow), kWidthCol, limited);
    // The model takes the column index itself, whereas setTextMatrix above needs the grid row with
    // the header counted.
    m_grid->gridModel().setAlignment(m_editRow, kWidthCol, Qt::AlignLeft | Qt::AlignVCenter);
    m_editor.setWidth(m_editRow, limited);
}

// Returning true swallows the key, false lets the field handle it. Enter is swallowed so that it
// ends the edit and does not reach the dialog's default button.
bool frmNewTable::titleKey(QKeyEvent* key)
{
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        closeEditors();
        m_grid->setFocus();
        return true;
    }
    if (key->key() == Qt::Key_Backspace)
        return false;
    const QString typed = key->text();
    // Arrows, Delete and similar keys carry no printable text and pass, so the caret can still be
    // moved in a full title.
    if (!typed.isEmpty() && typed.front().isPrint()) {
        if (titleRefuses(typed.front()))
            return true;
        // Checks the title before the key is added. With one byte left, a double-byte character
        // still passes here and is dealt with by cleanTitle in writeTitle.
        if (text::ansiLen(m_text1->text()) >= kTitleBytes)
            return true;
    }
    return false;
}

// Returning true swallows the key. Enter writes the text before closing, because closeEditors
// drops the row that writeWidth needs.
bool frmNewTable::widthKey(QKeyEvent* key)
{
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        writeWidth(m_text2->text());
        closeEditors();
        m_grid->setFocus();
        return true;
    }
    const QString typed = key->text();
    // The character is judged together with the text already in the field, so the same key may be
    // accepted once and refused later.
    if (typed.size() == 1 && widthAccepts(typed.front(), m_text2->text()))
        return false;
    // Every other key, Backspace and the arrows included, is refused.
    return true;
}

// Needs a current column. Keys that do not open the editor go on to the grid, so its navigation
// keeps working.
bool frmNewTable::gridKey(QKeyEvent* key)
{
    if (m_editor.current() < 0 || !opensTitleEditor(key->text()))
        return false;
    // The editor opens with the cell's text, the caret at its end; the key itself is not entered.
    BeginCellEdit(kTitleCol);
    return true;
}

// Filters key presses alone. Pasted text and input method commits arrive by other events and are
// checked through textEdited in writeTitle and writeWidth.
bool frmNewTable::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == m_text1)
            return titleKey(key);
        if (watched == m_text2)
            return widthKey(key);
        if (watched == m_grid)
            return gridKey(key);
    }
    return QDialog::eventFilter(watched, event);
}

void frmNewTable::showRefusal(const EditorMessage& message)
{
    shell::MessageServiceNotifier().notify(message.text, message.icon, message.title);
}

// Adds the column to m_editor first and uses the index it returns for the grid; a negative index
// means none was added, and the grid is left alone.
void frmNewTable::cmdAdd_Click()
{
    m_grid->setFocus();
    closeEditors();
    const int column = m_editor.addColumn();
    if (column < 0)
        return;
    const int row = gridRow(column);
    {
        // Keeps currentChanged quiet while the row is inserted and selected, since its handler
        // would react to a half-built row. The block ends before the new title is opened for
        // editing.
        const QSignalBlocker quiet(m_grid->selectionModel());
        m_grid->gridModel().insertRows(column, 1);
        m_grid->setTextMatrix(row, kWidthCol, m_editor.columns()[column].width);
        m_grid->setRowHeight(row, kRowTwips);
        m_grid->setRow(row);
        m_grid->setCol(kTitleCol);
    }
    showColumnContent();
    BeginCellEdit(kTitleCol);
}

// A refusal is shown before any question is asked, and neither m_editor nor the grid loses the
// column until the user answers yes.
void frmNewTable::cmdDel_Click()
{
    const DeleteCheck check = m_editor.checkDelete();
    if (check.refusal) {
        showRefusal(*check.refusal);
        return;
    }
    closeEditors();
    if (MessageService::current().message(check.question, MessageService::Icon::Information, u"工资管理"_s,
                                          MessageService::Buttons::YesNo)
        != MessageService::Answer::Yes)
        return;
    // Read before deleteCurrent, which can change the current column; the grid row to remove is
    // the old one.
    const int column = m_editor.current();
    m_editor.deleteCurrent();
    {
        const QSignalBlocker quiet(m_grid->selectionModel());
        m_grid->gridModel().removeRows(column, 1);
        // After the last column is deleted there is no current one, and the grid has no row to
        // select.
        if (m_editor.current() >= 0)
            m_grid->setRow(gridRow(m_editor.current()));
    }
    // The highlight went with the removed row. If column 2 is deleted, grid row 3 now belongs to
    // its successor, or to nothing, and must not count as already highlighted.
    if (m_highlighted == gridRow(column))
        m_highlighted = -1;
    showColumnContent();
}

// Runs a picker and copies its result into the window. The picker has changed m_editor by the time
// exec returns Accepted. A current column is required, which both callers check.
void frmNewTable::runPicker(ItemPickerDialog& picker)
{
    if (MessageService::current().exec(picker) != QDialog::Accepted)
        return;
    // Only the lists and the expression cell change; caption and highlight stay.
    m_grid->setTextMatrix(gridRow(m_editor.current()), kExpressionCol,
                          m_editor.columns()[m_editor.current()].expression);
    m_list1->clear();
    m_list1->addItems(m_editor.List1());
    m_list2->clear();
    m_list2->addItems(m_editor.List2());
}

void frmNewTable::cmdItemAdd_Click()
{
    if (m_editor.current() < 0)
        return;
    frmItemAdd picker(m_editor, this);
    runPicker(picker);
}

void frmNewTable::cmdItemDel_Click()
{
    if (m_editor.current() < 0)
        return;
    // Subtracting has a further condition that adding lacks; when it is not met, the reason is
    // shown and no picker opens.
    if (const std::optional<EditorMessage> refused = m_editor.checkSubtractPick()) {
        showRefusal(*refused);
        return;
    }
    frmItemDelete picker(m_editor, this);
    runPicker(picker);
}

// Tries to save and closes the dialog on success. A refusal and a failure are handled alike: the
// titles are copied back from m_editor, the message is shown and the user can go on editing.
void frmNewTable::cmdOK_Click()
{
    closeEditors();
    switch (m_editor.save()) {
    case SaveOutcome::Saved:
        m_saved = true;
        // The name comes from m_editor after saving, so the hidden field holds the name the table
        // now has.
        m_text3->setText(m_editor.name());
        accept();
        return;
    case SaveOutcome::Refused:
    case SaveOutcome::Failed:
        // A cut title is back in the grid; the dialog stays with its content.
        for (int c = 0; c < m_editor.columns().size(); ++c)
            m_grid->setTextMatrix(gridRow(c), kTitleCol, m_editor.columns()[c].title);
        showRefusal(m_editor.message());
        return;
    }
}

// Leaves without calling save(); the edits made so far exist in m_editor.
void frmNewTable::cmdExit_Click()
{
    reject();
}

// Shared base of the two pickers. Moving entries changes the two list widgets alone; the editor
// passed in is changed on confirmation, so it must outlive the dialog.
ItemPickerDialog::ItemPickerDialog(PickerKind kind, TableEditor& editor, QWidget* parent)
    : QDialog(parent)
    , m_kind(kind)
    , m_editor(editor)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    m_available = new QListWidget(this);
    m_available->setObjectName(u"List1"_s);
    m_chosen = new QListWidget(this);
    m_chosen->setObjectName(u"List2"_s);
    for (QListWidget* list : {m_available, m_chosen})
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);

    const auto button = [this](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        return b;
    };
    QPushButton* one = button(u"Command2"_s, u">"_s);
    QPushButton* back = button(u"Command3"_s, u"<"_s);
    QPushButton* every = button(u"Command1"_s, u">>"_s);
    QPushButton* none = button(u"Command4"_s, u"<<"_s);
    const ConfirmButtons buttons = confirmButtons(this, u"Command5"_s, u"Command6"_s);

    auto* moves = new QVBoxLayout;
    moves->addStretch();
    for (QPushButton* b : {one, back, every, none})
        moves->addWidget(b);
    moves->addStretch();
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(u"可选项："_s, this), 0, 0);
    grid->addWidget(new QLabel(u"已选项："_s, this), 0, 2);
    grid->addWidget(m_available, 1, 0);
    grid->addLayout(moves, 1, 1);
    grid->addWidget(m_chosen, 1, 2);
    grid->addLayout(buttons.row, 2, 0, 1, 3);
    shell::resizeTwips(this, 5400, 4200);

    connect(one, &QPushButton::clicked, this, &ItemPickerDialog::Command2_Click);
    connect(back, &QPushButton::clicked, this, &ItemPickerDialog::Command3_Click);
    connect(every, &QPushButton::clicked, this, &ItemPickerDialog::Command1_Click);
    connect(none, &QPushButton::clicked, this, &ItemPickerDialog::Command4_Click);
    connect(buttons.ok, &QPushButton::clicked, this, &ItemPickerDialog::Command5_Click);
    connect(buttons.cancel, &QPushButton::clicked, this, &ItemPickerDialog::Command6_Click);

    // Comes after resizeTwips so that centring works with the dialog's intended size.
    shell::CenterForm(this);
    fill(pickerLists(kind, editor));
}

void ItemPickerDialog::fill(const PickerLists& lists)
{
    m_available->clear();
    m_chosen->clear();
    m_available->addItems(lists.available);
    m_chosen->addItems(lists.chosen);
}

QStringList ItemPickerDialog::availableItems() const
{
    QStringList out;
    for (int i = 0; i < m_available->count(); ++i)
        out << m_available->item(i)->text();
    return out;
}

// Returns the entries from top to bottom, the order in which the editor receives them on
// confirmation.
QStringList ItemPickerDialog::chosenItems() const
{
    QStringList out;
    for (int i = 0; i < m_chosen->count(); ++i)
        out << m_chosen->item(i)->text();
    return out;
}

// Copies both lists into strings, lets moveEntries transfer the chosen rows, then rebuilds both
// widgets, which clears the selection. With A, B, C and B selected, rows is {1}; with all set it
// is {0, 1, 2}. Within this class the name hides QWidget::move.
void ItemPickerDialog::move(QListWidget* from, QListWidget* to, bool all)
{
    QStringList source;
    QList<int> rows;
    for (int i = 0; i < from->count(); ++i) {
        source << from->item(i)->text();
        if (all || from->item(i)->isSelected())
            rows << i;
    }
    QStringList target;
    for (int i = 0; i < to->count(); ++i)
        target << to->item(i)->text();
    moveEntries(source, target, rows);
    from->clear();
    from->addItems(source);
    to->clear();
    to->addItems(target);
}

void ItemPickerDialog::Command2_Click()
{
    move(m_available, m_chosen, false);
}

void ItemPickerDialog::Command3_Click()
{
    move(m_chosen, m_available, false);
}

// Moves the whole list, whatever is selected.
void ItemPickerDialog::Command1_Click()
{
    move(m_available, m_chosen, true);
}

void ItemPickerDialog::Command4_Click()
{
    move(m_chosen, m_available, true);
}

// Hands the chosen entries to the editor before accept(), because runPicker reads the new
// expression and lists as soon as exec returns. The kind decides whether they become the added or
// the subtracted items.
void ItemPickerDialog::Command5_Click()
{
    if (m_kind == PickerKind::Add)
        m_editor.applyAddPick(chosenItems());
    else
        m_editor.applySubtractPick(chosenItems());
    accept();
}

// Closes without applying, so runPicker returns early and the column keeps its items.
void ItemPickerDialog::Command6_Click()
{
    reject();
}

// Differs from frmItemDelete in name, title and the kind, which selects both the lists offered and
// the way the choice is applied.
frmItemAdd::frmItemAdd(TableEditor& editor, QWidget* parent)
    : ItemPickerDialog(PickerKind::Add, editor, parent)
{
    setObjectName(u"frmItemAdd"_s);
    setWindowTitle(u"选择相加项"_s);
}

frmItemDelete::frmItemDelete(TableEditor& editor, QWidget* parent)
    : ItemPickerDialog(PickerKind::Subtract, editor, parent)
{
    setObjectName(u"frmItemDelete"_s);
    setWindowTitle(u"选择相减项"_s);
}

} // namespace wj::reports
