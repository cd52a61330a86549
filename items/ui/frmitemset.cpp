/*
 * Shows the item set-up as two pages, a grid of items and a list of formulas, and passes user
 * actions on to an ItemSet and a FormulaPage built on it. These answer with a prompt, a cleaned
 * value or a row, which the dialog then displays. The window must be built before its signals are
 * connected, and load must fill it before use. The floating cell editors share m_editItem,
 * m_editCol, m_min and m_max, set by beginCellEdit and read by the key handlers. Confirming leaves
 * bItemChange and bGsChange for the caller.
 */
#include "items/ui/frmitemset.h"

#include "items/totals.h"

#include "items/referencestore.h"
#include "items/ui/frmhsxd.h"
#include "shell/loginstate.h"
#include "items/exprbridge.h"
#include "items/ui/frmrename_c.h"
#include "platform/core/log.h"
#include "platform/ui/columnfit.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageservice.h"
#include "shell/ui/frmchangetime_q.h"
#include "shell/ui/windowhelpers.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace wj::items {

using namespace Qt::Literals::StringLiterals;
using Message = ui::MessageService;

namespace {

// Twips count 1440 to the inch, so 1800 twips are 120 pixels at 96 dpi. Heights are converted with
// the horizontal resolution as well.
int px(const QWidget* w, int twips)
{
    return ui::FlexGrid::twipsToPixels(twips, w->logicalDpiX());
}

Message::Icon iconOf(Prompt::Icon icon)
{
    switch (icon) {
    case Prompt::Icon::Information: return Message::Icon::Information;
    case Prompt::Icon::Warning: return Message::Icon::Warning;
    case Prompt::Icon::Question: return Message::Icon::Question;
    case Prompt::Icon::Error: return Message::Icon::Critical;
    // None leaves the switch and gets the value after it, which also serves a number outside the
    // enumeration.
    case Prompt::Icon::None: break;
    }
    return Message::Icon::None;
}

void setUpItemGrid(ui::FlexGrid& grid, ItemTableModel& rows)
{
    grid.setDataModel(&rows);
    QFont cells = grid.font();
    cells.setPointSizeF(10.5);
    grid.setFont(cells);
    QFont head = cells;
    head.setPointSizeF(9);
    grid.horizontalHeader()->setFont(head);
    // One width for each column from 0 to ColId, as the loop includes ColId. A column added before
    // it needs an entry here too, or the loop reads past the array.
    const int widths[] = {2100, 700, 500, 500, 900, 0};
    for (int c = 0; c <= ColId; ++c)
        grid.setColWidth(c, widths[c]);
    grid.setColumnHidden(ColId, true);
    grid.setSelectionMode(QAbstractItemView::SingleSelection);
    // With the view's own Tab navigation off, gridKey alone decides where Tab goes in the master
    // grid.
    grid.setTabKeyNavigation(false);
}

QPushButton* namedButton(const QString& caption, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// The colours of an active title bar, for an editor at work.
void markActive(QWidget* editor, bool active)
{
    QPalette p = editor->palette();
    // A default palette takes its colours from the application, so passing false brings back the
    // ordinary look without the earlier colours having been stored.
    const QPalette plain = QPalette();
    p.setColor(QPalette::Base, active ? plain.color(QPalette::Highlight) : plain.color(QPalette::Base));
    p.setColor(QPalette::Text, active ? plain.color(QPalette::HighlightedText) : plain.color(QPalette::Text));
    editor->setPalette(p);
}

// A key of the formula pad: as wide as its caption needs, with the fonts it
// has once shown, and at least the designed key; its height is the designed one.
class PadKey final : public QPushButton
{
public:
    PadKey(const QString& caption, QSize least, QWidget* parent)
        : QPushButton(caption, parent)
        , m_least(least)
    {
        // Preferred width lets the pad's columns share spare room; the fixed height holds a key at
        // its designed height.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // Worked out at each call, so the width follows the font in force when the layout asks. With a
    // designed width of 23, a caption that needs 40 gives 40 and one that needs 10 gives 23.
    QSize sizeHint() const override { return {std::max(m_least.width(), ui::captionWidth(*this)), m_least.height()}; }
    // The same as the hint, so that a layout short of room does not squeeze a key below its
    // caption.
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    QSize m_least;
};

} // namespace

frmItemSet::frmItemSet(db::SuiteDatabase& db, const shell::Grade& grade, const shell::LoginContext& login,
                       QWidget* parent)
    : QDialog(parent)
    , m_db(db)
    , m_appPath(login.gcAppPath)
    , m_set(std::make_unique<ItemSet>(db, grade, login))
    , m_page(std::make_unique<FormulaPage>(*m_set))
{
    // Prompts raised in the bridge are shown like the dialog's own. The sink returns nothing, so
    // the answer that tell gives is not handed back.
    m_set->bridge().setPromptSink([this](const Prompt& p) { tell(p); });
    // The connect methods use the widgets and the grids' selection models, so the window has to
    // exist first.
    buildWindow();
    connectItemPage();
    connectFormulaPage();
}

frmItemSet::~frmItemSet() = default;

// Code that serves both modes reaches the grid through here. Direct use of m_flex belongs to cell
// editing and renaming, which the category grid does not offer.
ui::FlexGrid& frmItemSet::itemGrid() const
{
    return m_set->mode() == ItemSetMode::Category ? *m_selItems : *m_flex;
}

void frmItemSet::buildWindow()
{
    setObjectName(u"frmItemSet"_s);
    setWindowTitle(u"工资项目设置"_s);
    // The title bar gets no close button, as the hint for it is not listed.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    m_tab = new QTabWidget(this);
    m_tab->setObjectName(u"SSTab1"_s);
    auto* itemPage = new QWidget(m_tab);
    auto* formulaPage = new QWidget(m_tab);
    // The order of the tabs counts: load, onPageChanged and Command1_Click use 0 for the item page
    // and 1 for the formula page.
    m_tab->addTab(itemPage, u"工资项目设置"_s);
    m_tab->addTab(formulaPage, u"公式设置"_s);

    // Page 0.
    auto* frame = new QGroupBox(u"工资项目"_s, itemPage);
    m_flex = new ui::FlexGrid(frame);
    m_flex->setObjectName(u"Flex"_s);
    m_selItems = new ui::FlexGrid(frame);
    m_selItems->setObjectName(u"grdSelItem"_s);
    // Both grids show the same row model, but hidden rows and the current cell belong to each
    // view. hideOptionRows and setCurrentItem therefore work on the grid in use.
    for (ui::FlexGrid* grid : {m_flex, m_selItems}) {
        setUpItemGrid(*grid, m_set->rowModel());
        grid->setFixedSize(px(this, 5088), px(this, 3792));
        grid->installEventFilter(this);
    }
    m_reference = new QComboBox(frame);
    m_reference->setObjectName(u"Combo3"_s);
    m_add = namedButton(u"增 加"_s, u"chyadditem"_s, frame);
    m_delete = namedButton(u"删 除"_s, u"chydelete"_s, frame);
    m_rename = namedButton(u"重命名"_s, u"rename"_s, frame);
    m_rename->setEnabled(false);
    m_up = namedButton(u"▲"_s, u"Command3"_s, frame);
    m_down = namedButton(u"▼"_s, u"Command4"_s, frame);
    auto* moveLabel = new QLabel(u"移动"_s, frame);
    QFont moveFont = moveLabel->font();
    moveFont.setPointSizeF(10.5);
    moveLabel->setFont(moveFont);
    moveLabel->setAlignment(Qt::AlignCenter);

    for (QWidget* w : std::initializer_list<QWidget*>{m_reference, m_add, m_delete, m_rename})
        w->setFixedWidth(px(this, 1800));
    for (QWidget* w : std::initializer_list<QWidget*>{m_up, m_down})
        w->setFixedWidth(px(this, 480));
    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(u"名称参照："_s, frame));
    side->addWidget(m_reference);
    side->addSpacing(12);
    side->addWidget(m_add);
    side->addWidget(m_delete);
    side->addWidget(m_rename);
    side->addSpacing(12);
    auto* arrows = new QHBoxLayout;
    arrows->setSpacing(2);
    arrows->addWidget(m_up);
    arrows->addWidget(moveLabel);
    arrows->addWidget(m_down);
    side->addLayout(arrows);
    side->addStretch();
    auto* grids = new QVBoxLayout;
    grids->addWidget(m_flex);
    grids->addWidget(m_selItems);
    auto* frameLayout = new QHBoxLayout(frame);
    frameLayout->setContentsMargins(6, 6, 6, 6);
    frameLayout->addLayout(grids);
    frameLayout->addLayout(side);
    auto* itemLayout = new QVBoxLayout(itemPage);
    itemLayout->setContentsMargins(4, 4, 4, 4);
    itemLayout->addWidget(frame);

    // The cell editors float over the master grid.
    QWidget* over = m_flex->viewport();
    // As a child of the viewport the editor shares its coordinates, so placeEditor can use a
    // cell's rectangle without converting it.
    m_nameBox = new QLineEdit(over);
    m_nameBox->setObjectName(u"Text2"_s);
    m_nameBox->setFrame(false);
    m_nameBox->setMaxLength(20);
    QFont song(u"宋体"_s);
    song.setPointSizeF(10.5);
    m_nameBox->setFont(song);
    m_typeList = new QComboBox(over);
    m_typeList->setObjectName(u"Combo1"_s);
    m_typeList->addItems({u"数字"_s, u"字符"_s});
    m_numberBox = new QLineEdit(over);
    m_numberBox->setObjectName(u"Text3"_s);
    m_numberBox->setMaxLength(2);
    // Arrows only: the box beside them shows the number, once.
    m_upDown = new shell::UpDown(over);
    m_upDown->setObjectName(u"UpDown1"_s);
    m_propList = new QComboBox(over);
    m_propList->setObjectName(u"Combo2"_s);
    for (QWidget* editor : std::initializer_list<QWidget*>{m_nameBox, m_typeList, m_numberBox, m_upDown, m_propList}) {
        editor->hide();
        editor->installEventFilter(this);
    }
    // Runs after the number box is made, because the width needed is measured with that box's
    // font.
    fitNumberColumns();

    buildFormulaPage(formulaPage);

    m_ok = namedButton(u"确 认"_s, u"Command1"_s, this);
    m_ok->setDefault(true);
    m_cancel = namedButton(u"取 消"_s, u"Command2"_s, this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_tab);
    layout->addLayout(buttons);
    // The dialog is never smaller than its layout needs, whatever size a
    // window manager gives it or the designed size says: the layout's least
    // size, taken anew whenever it changes (the pad's keys measured with the
    // fonts they are shown with, the reference lists widened to their names),
    // is the window's least size, which the window manager keeps to. A size
    // fixed before the page's layouts had caught up squeezed the pad's keys.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    resize(px(this, 8265), px(this, 6105));
}

void frmItemSet::connectItemPage()
{
    connect(m_ok, &QPushButton::clicked, this, &frmItemSet::Command1_Click);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_add, &QPushButton::clicked, this, &frmItemSet::onAdd);
    connect(m_delete, &QPushButton::clicked, this, &frmItemSet::onDelete);
    connect(m_rename, &QPushButton::clicked, this, &frmItemSet::onRename);
    connect(m_up, &QPushButton::clicked, this, [this] { onMove(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { onMove(1); });
    // activated comes from a choice by the user only. Filling and clearing the list in load
    // therefore writes no name into a row.
    connect(m_reference, &QComboBox::activated, this, &frmItemSet::onReferenceChosen);
    connect(m_tab, &QTabWidget::currentChanged, this, &frmItemSet::onPageChanged);
    connect(m_flex, &QAbstractItemView::doubleClicked, this, &frmItemSet::beginCellEdit);
    // The view makes a new selection model whenever setModel is called, so this holds only for the
    // model set in buildWindow. A model set later would need the connection again.
    connect(m_flex->selectionModel(), &QItemSelectionModel::currentChanged, this, &frmItemSet::onCurrentCellChanged);
    connect(m_flex->horizontalScrollBar(), &QScrollBar::valueChanged, this, &frmItemSet::hideEditors);
    connect(m_flex->verticalScrollBar(), &QScrollBar::valueChanged, this, &frmItemSet::hideEditors);
    connect(m_nameBox, &QLineEdit::textEdited, this, &frmItemSet::onNameKeyed);
    connect(m_typeList, &QComboBox::activated, this,
            [this] { m_set->typeChosen(m_editItem, typeOfText(m_typeList->currentText()), false); });
    connect(m_propList, &QComboBox::activated, this,
            [this] { m_set->propChosen(m_editItem, propOfText(m_propList->currentText())); });
    // Rows hidden by the category's options follow every change of the rows.
    ItemTableModel& rows = m_set->rowModel();
    connect(&rows, &QAbstractItemModel::dataChanged, this, &frmItemSet::hideOptionRows);
    connect(&rows, &QAbstractItemModel::rowsInserted, this, &frmItemSet::hideOptionRows);
    connect(&rows, &QAbstractItemModel::rowsRemoved, this, &frmItemSet::hideOptionRows);
    connect(m_upDown, &shell::UpDown::stepped, this, [this](int step) {
        // An empty box counts as 0. A step that leaves the bounds is dropped, not clamped: with
        // m_max 8, stepping up from 8 gives 9 and nothing is written.
        const int value = m_numberBox->text().toInt() + step;
        if (m_upDown->isVisible() && value >= m_min && value <= m_max)
            writeNumber(value);
    });
}

bool frmItemSet::load()
{
    // On failure the widgets stay as buildWindow left them and the caller gets false; the message
    // has been shown by then.
    if (const Status loaded = m_set->load(); !loaded.ok()) {
        Message::current().message(
            u"工资项目读取失败。\n"_s + logged(lcItems(), loaded.error(), u"reading the items"_s).text(),
            Message::Icon::Warning, u"工资项目设置"_s);
        return false;
    }
    const bool category = m_set->mode() == ItemSetMode::Category;
    m_flex->setVisible(!category);
    m_selItems->setVisible(category);
    m_reference->clear();
    m_reference->addItems(m_set->referenceNames());
    // Adding names makes the first one current; -1 leaves the box blank, so it does not look as if
    // a name had been picked.
    m_reference->setCurrentIndex(-1);
    m_rename->setVisible(isMasterMode(m_set->mode()));
    m_tab->setTabVisible(1, m_set->formulaPageVisible());
    m_tab->setTabEnabled(1, m_set->formulaPageEnabled());
    hideOptionRows();
    // The last item becomes current. The test is needed because an empty set would give item -1.
    if (!m_set->rows().isEmpty())
        setCurrentItem(int(m_set->rows().size()) - 1, ColName);
    itemGrid().setFocus();
    return true;
}

// Sets the flag of each row both ways, so a row that is no longer hidden comes back, and rows that
// moved up or down after an insertion or removal get the flag that belongs to them.
void frmItemSet::hideOptionRows()
{
    ui::FlexGrid& grid = itemGrid();
    for (int row = 0; row < m_set->rows().size(); ++row)
        grid.setRowHidden(row, m_set->isHidden(row));
}

int frmItemSet::currentItem() const
{
    // The header is row 0 of the grid, so item 2 is grid row 3. The header itself, no current row
    // and a row beyond the items give -1, which callers test before they index the rows.
    const int r = itemGrid().row() - 1;
    return r >= 0 && r < m_set->rows().size() ? r : -1;
}

// In the master grid a change of cell reaches onCurrentCellChanged, which hides the editors. An
// editor must therefore be placed after this call, as onAdd does.
void frmItemSet::setCurrentItem(int item, int col)
{
    ui::FlexGrid& grid = itemGrid();
    grid.setRow(item + 1);
    grid.setCol(col);
    grid.scrollTo(grid.currentIndex());
}

// Writes nothing to the row. Names have already gone there with each keystroke, numbers through
// writeNumber and list choices on activation, so a close by scrolling or by a change of cell does
// not lose them.
void frmItemSet::hideEditors()
{
    for (QWidget* editor : std::initializer_list<QWidget*>{m_nameBox, m_typeList, m_numberBox, m_upDown, m_propList})
        editor->hide();
}

bool frmItemSet::tell(const Prompt& prompt)
{
    // Callers may pass on a prompt unchecked: an empty one shows nothing and gives false. True
    // means Yes or OK was pressed, so onDelete reads it as consent, while onFormulaAdd reads it as
    // a refusal that was shown.
    if (prompt.isEmpty())
        return false;
    const auto buttons = prompt.buttons == Prompt::Buttons::YesNo ? Message::Buttons::YesNo : Message::Buttons::Ok;
    const auto answer = Message::current().message(
        prompt.text, iconOf(prompt.icon), prompt.title.isEmpty() ? Message::defaultTitle() : prompt.title, buttons, 0,
        prompt.systemModal);
    return answer == Message::Answer::Yes || answer == Message::Answer::Ok;
}

void frmItemSet::onCurrentCellChanged()
{
    hideEditors();
    const int item = currentItem();
    // item is tested first, since -1 must not index the rows. A name for which CheckFixItem holds
    // cannot be renamed.
    m_rename->setEnabled(item >= 0 && !items::CheckFixItem(m_set->rows()[item].name));
}

void frmItemSet::placeEditor(QWidget* editor, int item, int col, int widen)
{
    const QModelIndex cell = m_flex->model()->index(item, col);
    // widen is given in twips, so the 50 used for the type list adds about 3 pixels at 96 dpi.
    QRect rect = m_flex->visualRect(cell);
    rect.setWidth(rect.width() + px(this, widen));
    editor->setGeometry(rect);
    editor->show();
    editor->raise();
}

void frmItemSet::atLeastItsHint(QWidget* editor)
{
    // A list narrower than its texts and arrow shows neither.
    if (editor->width() < editor->sizeHint().width())
        editor->resize(editor->sizeHint().width(), editor->height());
}

void frmItemSet::beginCellEdit()
{
    // The editors belong to the master grid, which is hidden in this mode.
    if (m_set->mode() == ItemSetMode::Category)
        return;
    const int item = currentItem();
    const int col = m_flex->col();
    if (item < 0)
        return;
    // ItemSet decides whether the cell may be edited, with which editor, and within which bounds;
    // the switch below only places the widgets.
    const CellEdit edit = m_set->beginCellEdit(item, col);
    if (!edit.refusal.isEmpty()) {
        tell(edit.refusal);
        return;
    }
    // The previous editor closes while m_editItem and m_editCol still name its cell, so handlers
    // set off by the closing do not write to the new one.
    hideEditors();
    m_editItem = item;
    m_editCol = col;
    switch (edit.editor) {
    case CellEdit::Editor::None:
        return;
    case CellEdit::Editor::NameBox:
        m_nameBox->setText(edit.text);
        markActive(m_nameBox, true);
        placeEditor(m_nameBox, item, col, 0);
        m_nameBox->setFocus();
        return;
    case CellEdit::Editor::TypeList:
        m_typeList->setCurrentText(edit.text);
        placeEditor(m_typeList, item, col, 50);
        atLeastItsHint(m_typeList);
        m_typeList->setFocus();
        return;
    case CellEdit::Editor::PropList:
        // The choices come with the cell, so the list is filled afresh. A text that is not among
        // them gives index -1 and a blank box, and Enter then writes nothing.
        m_propList->clear();
        m_propList->addItems(edit.choices);
        m_propList->setCurrentIndex(m_propList->findText(edit.text));
        placeEditor(m_propList, item, col, 0);
        atLeastItsHint(m_propList);
        m_propList->setFocus();
        return;
    case CellEdit::Editor::NumberBox: {
        m_min = edit.minimum;
        m_max = edit.maximum;
        bool ok = false;
        const int value = edit.text.trimmed().toInt(&ok);
        // A text that is no number or is out of bounds is replaced by the minimum on show. With
        // bounds 1 to 8, " 5 " gives 5, while "12" and an empty text give 1. The row itself is not
        // written here.
        const bool inBounds = ok && value >= m_min && value <= m_max;
        m_numberBox->setText(QString::number(inBounds ? value : m_min));
        markActive(m_numberBox, true);
        // The box and its arrows share the cell, which fitNumberColumns made
        // wide enough for two digits and the arrows.
        placeEditor(m_numberBox, item, col, 0);
        QRect box = m_numberBox->geometry();
        // The box gives up the arrows' width but stays wide enough for two digits.
        box.setWidth(std::max(numberBoxWidth(), box.width() - arrowsWidth()));
        m_numberBox->setGeometry(box);
        for (QToolButton* arrow : {m_upDown->upButton(), m_upDown->downButton()})
            arrow->setFixedSize(arrowsWidth(), box.height() / 2);
        // right() is the last pixel inside a QRect: for x 100 and width 30 it is 129, so the
        // arrows start at 130 and touch the box without overlapping it.
        m_upDown->setGeometry(box.right() + 1, box.top(), arrowsWidth(), box.height());
        m_upDown->show();
        m_upDown->raise();
        m_numberBox->setFocus();
        m_numberBox->selectAll();
        return;
    }
    }
}

int frmItemSet::numberBoxWidth() const
{
    return m_numberBox->fontMetrics().horizontalAdvance(u"00"_s) + 12;
}

int frmItemSet::arrowsWidth() const
{
    return px(this, 240);
}

void frmItemSet::fitNumberColumns()
{
    // The length and decimals editors keep to their own cells: the columns
    // take the box and its arrows, and the name column gives the room back so
    // that the grid still needs no sideways scrolling.
    const int need = numberBoxWidth() + arrowsWidth();
    // With 42 pixels needed and both columns 33 wide, each grows by 9 and the name column gives
    // back 18. A column that is wide enough is left alone.
    int added = 0;
    for (int col : {int(ColLength), int(ColDecimals)}) {
        const int width = m_flex->columnWidth(col);
        if (width < need) {
            added += need - width;
            m_flex->setColumnWidth(col, need);
        }
    }
    if (added > 0)
        m_flex->setColumnWidth(ColName, m_flex->columnWidth(ColName) - added);
}

// Takes the value from the editor that belongs to col, writes it to the row being edited and moves
// on. The row number is checked again, as it was stored when the editor opened.
void frmItemSet::commitCellEdit(int col)
{
    const int item = m_editItem;
    if (item < 0 || item >= m_set->rows().size())
        return;
    switch (col) {
    case ColName: m_set->nameTyped(item, m_nameBox->text()); break;
    case ColType: m_set->typeChosen(item, typeOfText(m_typeList->currentText()), false); break;
    case ColLength:
    // m_min and m_max are still those of the cell opened last, so col has to be the column being
    // edited.
    case ColDecimals: m_set->numberSet(item, col, m_numberBox->text().toInt(), m_min, m_max); break;
    case ColProp: m_set->propChosen(item, propOfText(m_propList->currentText())); break;
    default: break;
    }
    hideEditors();
    // From the last editable column the next stop is the name in the row below, and on the last
    // row the cell stays where it is. Otherwise it moves one column to the right. No new editor
    // opens.
    if (col == ColProp) {
        if (item + 1 < m_set->rows().size())
            setCurrentItem(item + 1, ColName);
    } else {
        setCurrentItem(item, col + 1);
    }
    m_flex->setFocus();
}

void frmItemSet::onNameKeyed()
{
    const QString text = m_nameBox->text();
    const QString cleaned = m_set->nameTyped(m_editItem, text);
    // setText puts the caret at the end, so the box is rewritten only if something was removed. It
    // does not emit textEdited, so this handler is not called again.
    if (cleaned != text)
        m_nameBox->setText(cleaned);
}

void frmItemSet::onNameEntered()
{
    const Prompt refusal = m_set->nameEntered(m_editItem, m_nameBox->text());
    if (!refusal.isEmpty()) {
        // Emptied before the message opens. Should the message take the focus, eventFilter passes
        // the box's text to nameLeft, and that should not be the name just refused.
        m_nameBox->clear();
        tell(refusal);
    }
    markActive(m_nameBox, false);
    hideEditors();
    // The cell that was edited becomes current again, whether the name was taken or refused.
    setCurrentItem(m_editItem, m_editCol);
    m_flex->setFocus();
}

void frmItemSet::writeNumber(int value)
{
    // The box shows what numberSet reports as held, which can differ from the value asked for.
    const int held = m_set->numberSet(m_editItem, m_editCol, value, m_min, m_max);
    m_numberBox->setText(QString::number(held));
}

void frmItemSet::onNumberKey(int key, const QString& digit)
{
    const int value = m_numberBox->text().toInt();
    switch (key) {
    case Qt::Key_Up:
        if (value < m_max)
            writeNumber(value + 1);
        return;
    case Qt::Key_Down:
        if (value > m_min)
            writeNumber(value - 1);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Left and Right leave the editor without writing; a changed number has already been
        // written by the key that changed it.
        hideEditors();
        setCurrentItem(m_editItem, m_editCol + (key == Qt::Key_Left ? -1 : 1));
        m_flex->setFocus();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        // A box showing 35 is emptied here. Both ways on then read the empty text as 0 and hand
        // that to numberSet with the bounds.
        if (value > 20)
            m_numberBox->clear();
        // Tab writes and goes on to the next column; Enter writes and stays on the cell.
        if (key == Qt::Key_Tab) {
            commitCellEdit(m_editCol);
            return;
        }
        writeNumber(m_numberBox->text().toInt());
        hideEditors();
        m_flex->setFocus();
        return;
    default:
        break;
    }
    // With 12 on show, typing 5 gives 5 and not 125. Keys not named above have no effect, as
    // eventFilter does not let them reach the box.
    if (digit.size() == 1 && digit.front() >= u'0' && digit.front() <= u'9')
        writeNumber(digit.toInt()); // each digit stands for the whole value, held within the bounds
}

void frmItemSet::gridKey(int key)
{
    const int item = currentItem();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        beginCellEdit();
        return;
    }
    if (key != Qt::Key_Tab || item < 0)
        return;
    const int col = m_flex->col();
    // From the decimals column on, Tab goes to the name in the row below, and on the last row it
    // stays put. This differs from Tab in an editor, where commitCellEdit goes from decimals to
    // the column after it.
    if (col >= ColDecimals) {
        if (item + 1 < m_set->rows().size())
            setCurrentItem(item + 1, ColName);
    } else {
        setCurrentItem(item, col + 1);
    }
}

bool frmItemSet::eventFilter(QObject* watched, QEvent* event)
{
    const bool keyPress = event->type() == QEvent::KeyPress;
    // Null for events other than key presses, so each use of key below stands behind a test of
    // keyPress. Returning true keeps the event from the watched widget.
    const auto* key = keyPress ? static_cast<QKeyEvent*>(event) : nullptr;
    if (watched == m_formulaList) {
        if (keyPress && formulaListKey(key->key()))
            return true;
        // When focus returns to the list, the text box is filled again from the page, and text
        // typed but not accepted is replaced. While the picker is open this is left out, since its
        // row is still being named.
        if (event->type() == QEvent::FocusIn && !m_picker->isVisible()) {
            m_formulaList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            showFormulaRow();
        }
        return QDialog::eventFilter(watched, event);
    }
    if (watched == m_formulaText && keyPress && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        // Enter accepts the formula and does not add a line to it.
        acceptFormula(false);
        return true;
    }
    if (watched == m_picker && keyPress && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        onPickerChosen(m_picker->currentText());
        return true;
    }
    if (watched == m_flex) {
        if (keyPress) {
            const int k = key->key();
            // These keys are consumed, so Enter does not travel on to the dialog and press its
            // default button, which would confirm the whole set-up.
            if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space || k == Qt::Key_Tab) {
                gridKey(k);
                return true;
            }
        } else if (event->type() == QEvent::FocusIn) {
            // onPageChanged disables the rename button on return to the item page; the call below
            // works its state out again once the grid has the focus.
            hideEditors();
            onCurrentCellChanged();
        }
        return QDialog::eventFilter(watched, event);
    }
    if (watched == m_nameBox) {
        if (keyPress) {
            // Tests the text as it was before this key. A fixed item's name is dropped at the next
            // key press, whichever key it is, and the key then acts on the empty box.
            if (items::CheckFixItem(m_nameBox->text()))
                m_nameBox->clear();
            switch (key->key()) {
            case Qt::Key_Tab: commitCellEdit(ColName); return true;
            case Qt::Key_Return:
            case Qt::Key_Enter: onNameEntered(); return true;
            default: break;
            }
            const QString text = key->text();
            // True when the character would become the first of the name, where isRefusedNameChar
            // may judge it differently.
            const bool first = m_nameBox->cursorPosition() == 0 && !m_nameBox->hasSelectedText();
            // Only a single printable character is tested. Backspace, whose text is a control
            // character, passes through to the box.
            if (text.size() == 1 && text.front().isPrint() && isRefusedNameChar(text.front(), first))
                return true;
        } else if (event->type() == QEvent::FocusOut && m_nameBox->isVisible()) {
            // Covers leaving by mouse or by a change of window, when no key handler has run. A box
            // already hidden is not checked, and an empty prompt shows nothing.
            tell(m_set->nameLeft(m_editItem, m_nameBox->text()));
        }
        return QDialog::eventFilter(watched, event);
    }
    if ((watched == m_typeList || watched == m_propList) && keyPress) {
        if (key->key() == Qt::Key_Tab) {
            commitCellEdit(m_editCol);
            return true;
        }
        // Enter takes the choice on show, as Tab does, and stays on the cell:
        // a row without a type shows the list's first entry, which the clerk
        // accepts by Enter.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const int item = m_editItem;
            // The property list can stand at -1, when the cell's text was not among the choices;
            // nothing is written in that case.
            if (watched == m_typeList)
                m_set->typeChosen(item, typeOfText(m_typeList->currentText()), false);
            else if (m_propList->currentIndex() >= 0)
                m_set->propChosen(item, propOfText(m_propList->currentText()));
            hideEditors();
            if (item >= 0 && item < m_set->rows().size())
                setCurrentItem(item, m_editCol);
            m_flex->setFocus();
            return true;
        }
    }
    if (watched == m_numberBox && keyPress) {
        // Escape goes through unhandled. Other keys are consumed even if onNumberKey ignores them,
        // so typing changes the number only by way of writeNumber or clear.
        if (key->key() != Qt::Key_Escape)
            onNumberKey(key->key(), key->text());
        return key->key() != Qt::Key_Escape;
    }
    return QDialog::eventFilter(watched, event);
}

void frmItemSet::onReferenceChosen(int index)
{
    const int item = currentItem();
    if (item < 0 || index < 0)
        return;
    const Prompt refusal = m_set->referencePicked(item, m_reference->itemText(index));
    // An open name box would still hold the earlier text, and a later commit would write that over
    // the name just picked. It is therefore set to what the row holds now, after a refusal too.
    if (m_nameBox->isVisible())
        m_nameBox->setText(m_set->rows()[item].name);
    tell(refusal);
}

void frmItemSet::onAdd()
{
    Prompt message;
    // A row that is not filled in has to be completed before another is added. It is made current
    // in the same column, and its message says what it lacks; -1 means there is none.
    const int incomplete = m_set->incompleteRow(&message);
    if (incomplete >= 0) {
        setCurrentItem(incomplete, itemGrid().col());
        tell(message);
        itemGrid().setFocus();
        return;
    }
    hideEditors();
    // addRow is given the current item, -1 if there is none, and returns the place of the new row,
    // which need not be the last.
    const int row = m_set->addRow(currentItem());
    setCurrentItem(row, ColName);
    // A category takes its new items from the reference list only.
    if (m_set->mode() == ItemSetMode::Category) {
        m_reference->setFocus();
        return;
    }
    m_flex->setFocus();
    beginCellEdit();
}

void frmItemSet::onDelete()
{
    const int item = currentItem();
    if (item < 0)
        return;
    hideEditors();
    // The prompt has two roles: with refused set it gives the reason, otherwise it is the
    // question, and the row is deleted only if tell returns true.
    const DeleteCheck check = m_set->checkDelete(item);
    if (check.refused) {
        tell(check.prompt);
    } else if (tell(check.prompt)) {
        formulaListChange([&] { m_set->deleteRow(item); });
        // The row that moved up into the place becomes current. After item 4 of five is deleted,
        // counting from 0, four rows remain and min(4, 3) picks the new last one.
        if (!m_set->rows().isEmpty())
            setCurrentItem(std::min(item, int(m_set->rows().size()) - 1), ColName);
    }
    itemGrid().setFocus();
}

void frmItemSet::onMove(int delta)
{
    const int item = currentItem();
    if (item < 0)
        return;
    hideEditors();
    const int col = itemGrid().col();
    // moveRow returns where the row ended up, so the current cell follows it, and stays if it
    // could not move.
    const int to = m_set->moveRow(item, delta);
    setCurrentItem(to, col);
}

void frmItemSet::onRename()
{
    const int item = currentItem();
    // m_flex is used directly because load shows the rename button in master modes only.
    const int col = m_flex->col();
    if (const Prompt refusal = m_set->renameRefusal(item); !refusal.isEmpty()) {
        tell(refusal);
        return;
    }
    frmRename_c dialog(m_db, m_set->rows(), item, this);
    Message::current().exec(dialog);
    // An empty new name means there is no rename to carry into the set.
    if (!dialog.newName().isEmpty())
        formulaListChange([&] { m_set->renamed(item, dialog.oldName(), dialog.newName()); });
    setCurrentItem(item, col);
    m_flex->setFocus();
}

void frmItemSet::buildFormulaPage(QWidget* page)
{
    // The list in calculation order, with the picker that names a new row.
    auto* listFrame = new QGroupBox(u"工资项目："_s, page);
    m_formulaList = new ui::FlexGrid(listFrame);
    m_formulaList->setObjectName(u"Flex1"_s);
    m_formulaList->setDataModel(&m_set->formulaModel());
    // Without a header row, the list's row numbers are the formula indexes themselves. The shift
    // by one that the item grids need does not apply here.
    m_formulaList->setFixedRows(0);
    m_formulaList->setColWidth(ColFormulaName, 1520);
    m_formulaList->setColumnHidden(ColFormula, true);
    m_formulaList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_formulaList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_formulaList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_formulaList->setTabKeyNavigation(false);
    m_formulaList->setFixedWidth(px(this, 1520) + 20);
    QFont listFont = m_formulaList->font();
    listFont.setPointSizeF(10.5);
    m_formulaList->setFont(listFont);
    m_formulaList->installEventFilter(this);
    m_picker = new QComboBox(m_formulaList->viewport());
    m_picker->setObjectName(u"Combo4"_s);
    QFont pickerFont = m_picker->font();
    pickerFont.setPointSizeF(9);
    m_picker->setFont(pickerFont);
    m_picker->hide();
    m_picker->installEventFilter(this);
    m_formulaAdd = namedButton(u"增 加"_s, u"FormulaAdd"_s, listFrame);
    m_formulaDelete = namedButton(u"删 除"_s, u"FormulaDel"_s, listFrame);
    m_formulaUp = namedButton(u"▲"_s, u"Command5"_s, listFrame);
    m_formulaDown = namedButton(u"▼"_s, u"Command7"_s, listFrame);
    for (QPushButton* b : {m_formulaAdd, m_formulaDelete})
        b->setFixedWidth(px(this, 780));
    for (QPushButton* b : {m_formulaUp, m_formulaDown})
        b->setFixedWidth(px(this, 400));
    auto* moveLabel = new QLabel(u"移动"_s, listFrame);
    moveLabel->setAlignment(Qt::AlignCenter);
    auto* editButtons = new QHBoxLayout;
    editButtons->setSpacing(2);
    editButtons->addWidget(m_formulaAdd);
    editButtons->addWidget(m_formulaDelete);
    auto* arrows = new QHBoxLayout;
    arrows->setSpacing(2);
    arrows->addWidget(m_formulaUp);
    arrows->addWidget(moveLabel);
    arrows->addWidget(m_formulaDown);
    auto* listLayout = new QVBoxLayout(listFrame);
    listLayout->setContentsMargins(4, 4, 4, 4);
    listLayout->addWidget(m_formulaList, 1);
    listLayout->addLayout(editButtons);
    listLayout->addLayout(arrows);

    // The formula of the current row.
    m_definition = new QGroupBox(u"公式定义："_s, page);
    m_definition->setObjectName(u"formulaDefinition"_s);
    m_formulaText = new QPlainTextEdit(m_definition);
    m_formulaText->setObjectName(u"Text1"_s);
    m_formulaText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the box and does not put a tab character into the formula.
    m_formulaText->setTabChangesFocus(true);
    m_formulaText->installEventFilter(this);
    m_wizard = namedButton(u"函数公式向导输入..."_s, u"cmdIn"_s, m_definition);
    m_formulaAccept = namedButton(u"公式确认"_s, u"FormulaAccept"_s, m_definition);
    m_wizard->setMinimumWidth(m_wizard->sizeHint().width());
    auto* definitionButtons = new QVBoxLayout;
    definitionButtons->addWidget(m_wizard);
    definitionButtons->addWidget(m_formulaAccept);
    definitionButtons->addStretch();
    auto* definitionLayout = new QHBoxLayout(m_definition);
    definitionLayout->setContentsMargins(4, 4, 4, 4);
    definitionLayout->addWidget(m_formulaText, 1);
    definitionLayout->addLayout(definitionButtons);

    // What can be put into the formula: operators or digits, names and functions.
    auto* reference = new QGroupBox(u"公式输入参照："_s, page);
    const auto makePad = [&](const QString& name, const QStringList& keys, const QString& swapCaption) {
        auto* pad = new QGroupBox(u"运算符："_s, reference);
        pad->setObjectName(name);
        QFont keys9 = pad->font();
        keys9.setPointSizeF(9);
        pad->setFont(keys9);
        auto* grid = new QGridLayout(pad);
        grid->setContentsMargins(3, 3, 3, 3);
        grid->setSpacing(2);
        // The keys take the room their captions need with the fonts the
        // platform gives them, never less than the designed key.
        const QSize least(px(this, 345), px(this, 330));
        const int columns = 4;
        int i = 0;
        for (const QString& key : keys) {
            // The key shows its trimmed caption, but a click inserts the key as listed, including
            // blanks at its ends.
            auto* b = new PadKey(key.trimmed(), least, pad);
            // Without focus of its own, a pad key does not pull the focus out of the formula text
            // when clicked.
            b->setFocusPolicy(Qt::NoFocus);
            connect(b, &QPushButton::clicked, this, [this, key] { insertIntoFormula(key); });
            // Keys fill four columns row by row: key 5, counted from 0, goes to row 1, column 1.
            grid->addWidget(b, i / columns, i % columns);
            ++i;
        }
        auto* swap = new PadKey(swapCaption, least, pad);
        swap->setObjectName(name + u"Swap"_s);
        swap->setFocusPolicy(Qt::NoFocus);
        // The swap key takes the next cell and spans three columns. After 13 keys it fills columns
        // 1 to 3 of row 3. It stays within four columns only if the number of keys leaves 0 or 1
        // when divided by 4.
        grid->addWidget(swap, i / columns, i % columns, 1, columns - 1);
        // Room to spare goes to the columns alike.
        for (int c = 0; c < columns; ++c)
            grid->setColumnStretch(c, 1);
        return std::pair{pad, swap};
    };
    std::tie(m_operatorPad, m_toDigits) = makePad(u"operatorPad"_s, FormulaPage::operatorPad(), u"数字"_s);
    std::tie(m_digitPad, m_toOperators) = makePad(u"digitPad"_s, FormulaPage::digitPad(), u"运算符"_s);
    // Only one pad is on show at a time; the swap keys connected in connectFormulaPage exchange
    // them.
    m_digitPad->hide();
    const auto makeList = [&](const QString& name, const QString& caption, QBoxLayout* into, int width) {
        auto* list = new QListWidget(reference);
        list->setObjectName(name);
        list->setFixedWidth(px(this, width));
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QFont small = list->font();
        small.setPointSizeF(9);
        list->setFont(small);
        list->setFocusPolicy(Qt::ClickFocus);
        auto* column = new QVBoxLayout;
        column->setSpacing(1);
        column->addWidget(new QLabel(caption, reference));
        column->addWidget(list, 1);
        into->addLayout(column);
        return list;
    };
    auto* referenceLayout = new QHBoxLayout(reference);
    referenceLayout->setContentsMargins(4, 4, 4, 4);
    referenceLayout->setSpacing(4);
    auto* pads = new QVBoxLayout;
    pads->addWidget(m_operatorPad);
    pads->addWidget(m_digitPad);
    pads->addStretch();
    referenceLayout->addLayout(pads);
    m_itemRef = makeList(u"List2"_s, u"工资项目："_s, referenceLayout, 860);
    m_deptRef = makeList(u"List3"_s, u"部门："_s, referenceLayout, 870);
    m_gradeRef = makeList(u"List1"_s, u"人员类别："_s, referenceLayout, 870);
    m_functionRef = makeList(u"HSName"_s, u"函数参照："_s, referenceLayout, 940);
    // Rows are in the order of FormulaPage::functions(), because the click handler finds the text
    // to insert by the row number.
    for (const FunctionTemplate& f : FormulaPage::functions())
        m_functionRef->addItem(f.name);
    ui::widenToContents(*m_functionRef);
    m_functionRef->setCurrentRow(0);

    auto* right = new QVBoxLayout;
    right->addWidget(m_definition, 2);
    right->addWidget(reference, 3);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(listFrame);
    layout->addLayout(right, 1);
}

void frmItemSet::connectFormulaPage()
{
    connect(m_wizard, &QPushButton::clicked, this, &frmItemSet::cmdIn_Click);
    connect(m_toDigits, &QPushButton::clicked, this, [this] {
        m_operatorPad->hide();
        m_digitPad->show();
    });
    connect(m_toOperators, &QPushButton::clicked, this, [this] {
        m_digitPad->hide();
        m_operatorPad->show();
    });
    connect(m_formulaList->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        // showFormulaCurrent moves the list's row itself. Without this test that move would come
        // back here and hide a picker.
        if (m_syncingList)
            return;
        // Set before showFormulaRow, which reads the caption and the formula of the page's current
        // row.
        m_page->setCurrent(m_formulaList->row());
        hidePicker();
        showFormulaRow();
    });
    connect(m_formulaList, &QAbstractItemView::doubleClicked, this, [this] {
        m_page->doubleClicked();
        if (m_page->pickerVisible())
            showPicker();
    });
    connect(m_picker, &QComboBox::activated, this, [this](int index) { onPickerChosen(m_picker->itemText(index)); });
    connect(m_formulaAdd, &QPushButton::clicked, this, &frmItemSet::onFormulaAdd);
    connect(m_formulaDelete, &QPushButton::clicked, this, &frmItemSet::onFormulaDelete);
    connect(m_formulaUp, &QPushButton::clicked, this, [this] { onFormulaMove(-1); });
    connect(m_formulaDown, &QPushButton::clicked, this, [this] { onFormulaMove(1); });
    connect(m_formulaAccept, &QPushButton::clicked, this, [this] { acceptFormula(true); });
    connect(m_itemRef, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        insertIntoFormula(item->text());
    });
    // Departments and person categories are put into the form a formula needs by FormulaPage,
    // while item names go in as they stand.
    connect(m_deptRef, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        insertIntoFormula(FormulaPage::departmentText(item->text()));
    });
    connect(m_gradeRef, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        insertIntoFormula(FormulaPage::categoryText(item->text()));
    });
    connect(m_functionRef, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int i = m_functionRef->row(item);
        if (i >= 0 && i < FormulaPage::functions().size())
            insertIntoFormula(FormulaPage::functions()[i].text);
    });
}

void frmItemSet::showFormulaCurrent()
{
    // The page's current row is the one that counts, and the list is made to follow it. With no
    // current row the list is left alone, but the caption and text are still refreshed.
    m_syncingList = true;
    if (m_page->current() >= 0) {
        m_formulaList->setRow(m_page->current());
        m_formulaList->setCol(0);
        m_formulaList->scrollTo(m_formulaList->currentIndex());
    }
    m_syncingList = false;
    // Called directly, because the flag kept the handler of the row change from doing it.
    showFormulaRow();
}

void frmItemSet::showFormulaRow()
{
    m_definition->setTitle(m_page->caption());
    m_formulaText->setPlainText(m_page->formula());
}

void frmItemSet::showPicker()
{
    m_picker->clear();
    m_picker->addItems(m_page->pickerNames());
    const int row = m_page->current();
    // value(row) gives an empty row for an index out of range, so no current row leads to a search
    // for an empty name and not to a bad access.
    m_picker->setCurrentIndex(m_picker->findText(m_page->rows().value(row).name));
    QRect cell = m_formulaList->visualRect(m_formulaList->model()->index(row, ColFormulaName));
    // The picker may be taller than the row: a cell of 20 with a hint of 24 gives 24, so its text
    // is not cut.
    cell.setHeight(std::max(cell.height(), m_picker->sizeHint().height()));
    m_picker->setGeometry(cell);
    m_formulaList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_picker->show();
    m_picker->raise();
    m_picker->setFocus();
}

void frmItemSet::hidePicker()
{
    // The open state is held twice, by the page and by the widget, and both are cleared together.
    // The scroll bar that showPicker switched off comes back as well.
    m_page->hidePicker();
    m_picker->hide();
    m_formulaList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void frmItemSet::cmdIn_Click()
{
    // Called by the wizard each time its reference list opens, not here. Capturing this is enough,
    // because the wizard has finished before this method returns.
    const auto references = [this] {
        ReferenceStore store(m_db);
        // The names on show in the item list are passed along with the stored ones, so items in
        // the window that are not yet saved can be offered.
        QStringList inWindow;
        for (int i = 0; i < m_itemRef->count(); ++i)
            inWindow << m_itemRef->item(i)->text();
        const QString category = m_set->category();
        return ReferenceLists{referenceItemNames(store.categoryItems(category), inWindow),
                              store.leafDepartments(category), store.personCategories()};
    };
    if (const std::optional<QString> call = runFunctionWizard(references, m_appPath, this))
        insertIntoFormula(*call);
}

void frmItemSet::insertIntoFormula(const QString& text)
{
    // textCursor returns a copy, yet inserting through it changes the document at the caret and
    // replaces a selection. The focus then goes to the text, so typing can go on there.
    m_formulaText->textCursor().insertText(text);
    m_formulaText->setFocus();
}

void frmItemSet::onFormulaAdd()
{
    // add returns an empty prompt on success, for which tell gives false. A refusal is shown and
    // ends the method with the list as it stands.
    if (tell(formulaListChange([this] { return m_page->add(); })))
        return;
    m_formulaText->clear();
    showFormulaCurrent();
    // Comes after showFormulaCurrent, because the picker is laid over the current row's cell,
    // which has to be scrolled into view first.
    showPicker();
}

void frmItemSet::onFormulaDelete()
{
    // The picker lies over a row that is about to go, so it is closed first.
    hidePicker();
    formulaListChange([this] { m_page->remove(); });
    showFormulaCurrent();
    m_formulaList->setFocus();
}

void frmItemSet::onFormulaMove(int delta)
{
    hidePicker();
    formulaListChange([&] { m_page->move(delta); });
    showFormulaCurrent();
}

void frmItemSet::onPickerChosen(const QString& name)
{
    // The choice is handed over while the page still counts the picker as open; hidePicker ends
    // that state afterwards.
    formulaListChange([&] { m_page->pickerChosen(name); });
    hidePicker();
    showFormulaCurrent();
    m_formulaList->setFocus();
}

void frmItemSet::acceptFormula(bool button)
{
    const Prompt refusal = m_page->accept(m_formulaText->toPlainText());
    if (!refusal.isEmpty()) {
        tell(refusal);
        // A total made from the items shows again what it keeps.
        if (m_page->current() >= 0 && isRebuiltTotal(m_page->rows()[m_page->current()].name))
            showFormulaRow();
        // After Enter the focus is in the text already; only the button has taken it away.
        if (button)
            m_formulaText->setFocus();
    }
}

bool frmItemSet::formulaListKey(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // The page decides whether the current row may be renamed, so the picker is shown only if
        // the page then reports it as open.
        m_page->openPicker();
        if (m_page->pickerVisible())
            showPicker();
        return true;
    case Qt::Key_Delete:
        formulaListChange([this] { m_page->deleteKey(); });
        showFormulaCurrent();
        return true;
    default:
        return false;
    }
}

void frmItemSet::onPageChanged(int page)
{
    // Set while a refused switch is being taken back, so that the return to page 0 is not handled
    // as a change made by the user.
    if (m_switchingPage)
        return;
    hideEditors();
    if (page == 0) {
        m_rename->setEnabled(false);
        return;
    }
    Prompt message;
    // prepare returns the item that keeps the formula page from opening, or -1. On a refusal the
    // dialog goes back to page 0 and makes that item current.
    const int refused = formulaListChange([&] { return m_page->prepare(&message); });
    if (refused >= 0) {
        tell(message);
        m_switchingPage = true;
        m_tab->setCurrentIndex(0);
        m_switchingPage = false;
        setCurrentItem(refused, ColName);
        return;
    }
    hidePicker();
    // The lists are refilled at each visit, as items may have been added, renamed or deleted on
    // the other page since.
    m_itemRef->clear();
    m_itemRef->addItems(m_page->itemNames());
    m_deptRef->clear();
    m_deptRef->addItems(m_page->departmentNames());
    m_gradeRef->clear();
    m_gradeRef->addItems(m_page->categoryNames());
    // An item's name is up to 20 bytes: no name shows cut, and the window
    // grows to the lists rather than cut them (its least size is its layout's).
    for (QListWidget* list : {m_itemRef, m_deptRef, m_gradeRef})
        ui::widenToContents(*list);
    showFormulaCurrent();
    m_formulaList->setFocus();
}

void frmItemSet::Command1_Click()
{
    hideEditors();
    const ConfirmResult result = formulaListChange([&] { return m_set->confirm(); });
    switch (result.status) {
    case ConfirmResult::Status::Unchanged:
    case ConfirmResult::Status::Saved:
        tell(result.notice);
        // Both flags are true only after a save that changed the part in question. With status
        // Unchanged they become false, so the caller need not look at the status.
        bItemChange = result.status == ConfirmResult::Status::Saved && result.itemChange;
        bGsChange = result.status == ConfirmResult::Status::Saved && result.formulaChange;
        // Shown before accept closes the dialog, so the messages still appear over it.
        for (const Prompt& p : result.totalsLeftOut)
            tell(p);
        accept();
        return;
    case ConfirmResult::Status::Refused:
        tell(result.refusal);
        if (result.refusalFormulaRow >= 0 && m_set->formulaPageEnabled()) {
            // Coming from the item page, this runs onPageChanged, which prepares the page and
            // shows its own current row. The refused formula is therefore selected only
            // afterwards.
            m_tab->setCurrentIndex(1);
            m_page->setCurrent(result.refusalFormulaRow);
            showFormulaCurrent();
            m_formulaList->setFocus();
            return;
        }
        m_tab->setCurrentIndex(0);
        // A refusal that names no row still returns to the item page but leaves the current cell
        // as it was.
        if (result.refusalRow >= 0)
            setCurrentItem(result.refusalRow, ColName);
        itemGrid().setFocus();
        return;
    case ConfirmResult::Status::Failed:
        // The dialog stays open after a failed save, so the entries can be changed and confirmed
        // again.
        Message::current().message(u"工资项目未能保存，已恢复为确认前的设置。\n"_s + result.error,
                                   Message::Icon::Warning, u"工资项目设置"_s);
        itemGrid().setFocus();
        return;
    }
}

} // namespace wj::items
