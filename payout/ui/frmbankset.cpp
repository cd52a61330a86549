/*
 * Edits one bank's payout file layout in a modal dialog: an upper grid with the data columns and a
 * lower grid with the contents of an optional marker line. build() creates the widgets and
 * connections once, then load() fills the bank list and shows either the stored layout or a
 * default template. Cell edits go through a per-column delegate, which hands each finished edit to
 * a rule method that may adjust the rest of the row or refuse the value. Three flags tie the
 * handlers together: one silences signals during loading, one suspends the check on leaving a row,
 * and one remembers a refused edit until the next action reads it. confirm() finishes open edits,
 * checks both grids and writes the layout to the store in a single call.
 */
#include "payout/ui/frmbankset.h"

#include "payout/ui/frmrefsj_q.h"

#include "platform/ui/messageservice.h"
#include "shell/statustexts.h"
#include "shell/ui/windowhelpers.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace wj::payout {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

const QString kTitle = u"银行代发"_s;

// An editor per column: a drop-down list, digits only, or text of limited length.
class CellDelegate : public QStyledItemDelegate
{
public:
    // Rules are looked up by column number. A non-empty entries list wins over the other fields;
    // digits and maxLength of 0 set no limit.
    struct Rule
    {
        QStringList entries; // a drop-down list
        int digits = 0;      // digits only, at most this many
        int maxLength = 0;   // characters
        std::function<void(int row)> button; // a cell button opening a picker on the row
    };
    CellDelegate(QList<Rule> rules, QObject* parent)
        : QStyledItemDelegate(parent), m_rules(std::move(rules))
    {
    }
    // Columns past the end of the rule list get a default Rule, which means a plain unrestricted
    // text field. A column with a button gets a container holding the text field and the tool
    // button, so the other methods must look inside the editor for the text field.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const Rule rule = m_rules.value(index.column());
        if (!rule.entries.isEmpty()) {
            auto* combo = new QComboBox(parent);
            combo->addItems(rule.entries);
            return combo;
        }
        QWidget* editor = nullptr;
        auto* edit = new QLineEdit(parent);
        if (rule.button) {
            // The picker writes the row itself: the editor closes without committing its text.
            editor = new QWidget(parent);
            editor->setAutoFillBackground(true);
            auto* box = new QHBoxLayout(editor);
            box->setContentsMargins(0, 0, 0, 0);
            box->setSpacing(0);
            edit->setParent(editor);
            box->addWidget(edit, 1);
            auto* more = new QToolButton(editor);
            more->setObjectName(u"cmdRef"_s);
            more->setText(u"…"_s);
            box->addWidget(more);
            editor->setFocusProxy(edit);
            // This method is const, but emitting closeEditor needs a non-const delegate. The row
            // is copied when the editor opens, because the button handler gets no index of its
            // own.
            auto* self = const_cast<CellDelegate*>(this);
            connect(more, &QToolButton::clicked, self, [self, editor, button = rule.button, row = index.row()] {
                // Closing comes first so that no editor is left open over the row while the picker
                // is running and rewriting it.
                Q_EMIT self->closeEditor(editor, QAbstractItemDelegate::NoHint);
                button(row);
            });
        }
        // With 2 digits the pattern becomes \d{0,2}: "12" is accepted and a third digit is
        // blocked. The lower bound of 0 lets the user clear the cell.
        if (rule.digits > 0)
            edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(u"\\d{0,%1}"_s.arg(rule.digits)), edit));
        if (rule.maxLength > 0)
            edit->setMaxLength(rule.maxLength);
        (void)option;
        return editor ? editor : edit;
    }
    // A combo that is not editable ignores a text missing from its list, so an empty cell opens on
    // the first entry, and committing it stores that entry.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setCurrentText(index.data().toString());
        else if (auto* edit = lineEdit(editor))
            edit->setText(index.data().toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // Must be read before the write below, because the index returns the model's current text
        // and the old value would be lost.
        const QString old = index.data().toString();
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            model->setData(index, combo->currentText());
        else if (auto* edit = lineEdit(editor))
            model->setData(index, edit->text());
        else
            QStyledItemDelegate::setModelData(editor, model, index);
        // Called after the model has the new text, so the hook can read the complete row and
        // correct it. It also runs when the text did not change.
        if (m_committed)
            m_committed(index, old);
    }
    // Runs after an edit completes, with the cell's text before it: the grid's own rules.
    void onCommitted(std::function<void(const QModelIndex&, const QString&)> f) { m_committed = std::move(f); }

private:
    // The editor is either the text field itself or the container built for a button column; this
    // finds the field in both cases and returns null if there is none.
    static QLineEdit* lineEdit(QWidget* editor)
    {
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            return edit;
        return editor->findChild<QLineEdit*>();
    }

    QList<Rule> m_rules;
    std::function<void(const QModelIndex&, const QString&)> m_committed;
};

// The picked mark of a detail row: its content came from the picker.
constexpr int kPickedRole = Qt::UserRole + 1;

// Rows made by setRowCount or insertRow have no items yet, so a missing item reads as an empty
// text.
QString cell(const QStandardItemModel* m, int r, int c)
{
    const QStandardItem* item = m->item(r, c);
    return item ? item->text() : QString();
}

// The model owns the new items and deletes those they replace, together with any picked mark
// stored on them.
void setRow(QStandardItemModel* m, int r, const QStringList& cells)
{
    for (int c = 0; c < cells.size(); ++c)
        m->setItem(r, c, new QStandardItem(cells[c]));
}

// A grid as wide as its visible columns, so that the dialog opens with none cut.
void fitColumns(QTableView* grid)
{
    // Starts with the row header, the frame on both sides and room for a vertical scroll bar. The
    // detail grid then adds 4 * 80 + 120 = 440 for its visible columns, the line grid 4 * 80 =
    // 320.
    int width = grid->verticalHeader()->sizeHint().width() + 2 * grid->frameWidth() +
                grid->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            width += grid->columnWidth(c);
    grid->setMinimumWidth(width);
}

} // namespace

frmbankset::frmbankset(Services services, QWidget* parent)
    : QDialog(parent), m_services(std::move(services))
{
    setObjectName(u"frmbankset"_s);
    setWindowTitle(u"银行文件格式设置"_s);
    // 帮助 sends F1, which opens the page of this context.
    setProperty("helpContextId", u"frmbankset"_s);
    build();
}

// Reads nothing from the store. The signal handlers are connected here, before the bank list is
// filled, which is why load() has to raise m_loading while it fills the list.
void frmbankset::build()
{
    auto* main = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(u"银行模板："_s, this));
    m_banks = new QComboBox(this);
    m_banks->setObjectName(u"cboBank"_s);
    top->addWidget(m_banks, 1);
    main->addLayout(top);

    main->addWidget(new QLabel(u"请设置代发银行所要求的数据内容："_s, this));
    // Nine columns in the order of the DetailRow fields: the five labelled ones are shown, while 5
    // to 8 carry table, record, reference type and width. Code addresses them by number, so a
    // change of order must be made in every reader and writer.
    m_model1 = new QStandardItemModel(0, 9, this);
    m_model1->setHorizontalHeaderLabels({u"栏目名称"_s, u"数据类型"_s, u"总长度"_s, u"小数位数"_s, u"数据来源"_s});
    m_grid1 = new QTableView(this);
    m_grid1->setObjectName(u"sgrid1"_s);
    m_grid1->setModel(m_model1);
    // One rule per visible column: a name of up to 10 characters, the type list, a length of up to
    // 2 digits (at most 99), 1 digit of decimals, and a source text of up to 20 characters with a
    // picker button.
    auto* delegate1 = new CellDelegate({{{}, 0, 10, {}},
                                        {{bankformat::numeric(), bankformat::character()}, 0, 0, {}},
                                        {{}, 2, 0, {}},
                                        {{}, 1, 0, {}},
                                        {{}, 0, 20, [this](int row) { pickSource(row); }}},
                                       m_grid1);
    delegate1->onCommitted([this](const QModelIndex& index, const QString& old) { detailEdited(index, old); });
    m_grid1->setItemDelegate(delegate1);
    // An edit given up with Esc leaves nothing refused behind.
    connect(delegate1, &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                if (hint == QAbstractItemDelegate::RevertModelCache)
                    m_detailRefused = false;
            });
    // Connected after setModel, because setting a model gives the view a new selection model and a
    // connection to the earlier one would not see these changes.
    connect(m_grid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                // An incomplete row may not be left: back to its last empty cell.
                if (m_filling || !previous.isValid() || current.row() == previous.row() ||
                    previous.row() >= m_model1->rowCount())
                    return;
                // Negative when the row has no missing cell; otherwise the column to return to.
                const int missing = bankformat::missingCell(detailRow(previous.row()));
                if (missing < 0)
                    return;
                // Moving the cursor back fires this handler again, now with the other row as the
                // one being left. Without the flag, two incomplete rows would send the cursor back
                // and forth.
                m_filling = true;
                m_grid1->setCurrentIndex(m_model1->index(previous.row(), missing));
                m_filling = false;
            });
    m_grid1->setDragDropMode(QAbstractItemView::InternalMove);
    // Dragging a row header changes only the visual order, and the model rows stay where they are.
    // detailRows() translates between the two.
    m_grid1->verticalHeader()->setSectionsMovable(true);
    for (int c = 5; c < 9; ++c)
        m_grid1->setColumnHidden(c, true);
    for (int c = 0; c < 5; ++c)
        m_grid1->setColumnWidth(c, c == 4 ? 120 : 80);
    fitColumns(m_grid1);
    main->addWidget(m_grid1, 2);
    auto* rowButtons = new QHBoxLayout;
    auto* insertRow = new QPushButton(u"插入行"_s, this);
    insertRow->setObjectName(u"cmdInsertRow"_s);
    auto* deleteRow = new QPushButton(u"删除行"_s, this);
    deleteRow->setObjectName(u"cmdDeleteRow"_s);
    // The explicit this-> is needed: the local button variables insertRow and deleteRow hide the
    // methods of the same names.
    connect(insertRow, &QPushButton::clicked, this, [this] { this->insertRow(m_grid1); });
    connect(deleteRow, &QPushButton::clicked, this, [this] { this->deleteRow(m_grid1); });
    rowButtons->addStretch(1);
    rowButtons->addWidget(insertRow);
    rowButtons->addWidget(deleteRow);
    main->addLayout(rowButtons);

    main->addWidget(new QLabel(u"请选择银行代发数据标志行所在位置、设置输出项内容"_s, this));
    auto* options = new QHBoxLayout;
    // The group ids equal the index in m_options and the marker option used throughout: 0 for no
    // marker line, 1 for the first line, 2 for the last.
    auto* group = new QButtonGroup(this);
    const QString captions[] = {u"(无)"_s, u"首行"_s, u"末行"_s};
    for (int i = 0; i < 3; ++i) {
        m_options[i] = new QRadioButton(captions[i], this);
        m_options[i]->setObjectName(u"optop_%1"_s.arg(i));
        group->addButton(m_options[i], i);
        options->addWidget(m_options[i]);
    }
    options->addStretch(1);
    main->addLayout(options);
    // idClicked comes from user clicks and not from setChecked, so setMarkerOption() has to call
    // loadLines() itself.
    connect(group, &QButtonGroup::idClicked, this, [this](int) {
        if (!m_loading)
            loadLines();
    });
    // Six columns in the order of the LineRow fields; 4 and 5 hold table and record and are hidden
    // below.
    m_model2 = new QStandardItemModel(0, 6, this);
    m_model2->setHorizontalHeaderLabels({u"栏目名称"_s, u"数据位数"_s, u"补位方向"_s, u"补位字符"_s});
    m_grid2 = new QTableView(this);
    m_grid2->setObjectName(u"sgrid2"_s);
    m_grid2->setModel(m_model2);
    auto* delegate2 = new CellDelegate({{{}, 0, 20, [this](int row) { pickLineContent(row); }},
                                               {{}, 2, 0, {}},
                                               {{u"不补位"_s, u"左补位"_s, u"右补位"_s}, 0, 0, {}},
                                               {{u"无补位符"_s, u"0"_s, u"空格"_s}, 0, 0, {}}},
                                              m_grid2);
    delegate2->onCommitted([this](const QModelIndex& index, const QString&) { lineEdited(index); });
    m_grid2->setItemDelegate(delegate2);
    m_grid2->setColumnHidden(4, true);
    m_grid2->setColumnHidden(5, true);
    // Lets eventFilter() see focus arriving at the line grid and send it back after a refused
    // detail edit.
    m_grid2->installEventFilter(this);
    for (int c = 0; c < 4; ++c)
        m_grid2->setColumnWidth(c, 80);
    fitColumns(m_grid2);
    main->addWidget(m_grid2, 1);
    auto* colButtons = new QHBoxLayout;
    m_insertCol = new QPushButton(u"插入列"_s, this);
    m_insertCol->setObjectName(u"cmdInsertCol"_s);
    m_deleteCol = new QPushButton(u"删除列"_s, this);
    m_deleteCol->setObjectName(u"cmdDeleteCol"_s);
    connect(m_insertCol, &QPushButton::clicked, this, [this] { this->insertRow(m_grid2); });
    connect(m_deleteCol, &QPushButton::clicked, this, [this] { this->deleteRow(m_grid2); });
    colButtons->addStretch(1);
    colButtons->addWidget(m_insertCol);
    colButtons->addWidget(m_deleteCol);
    main->addLayout(colButtons);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(u"确认"_s, this);
    ok->setObjectName(u"cmdOK"_s);
    auto* cancel = new QPushButton(u"取消"_s, this);
    cancel->setObjectName(u"cmdCancel"_s);
    auto* help = new QPushButton(u"帮助"_s, this);
    help->setObjectName(u"cmdHelp"_s);
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The key event can live on the stack because sendEvent delivers it before returning and does
    // not take ownership.
    connect(help, &QPushButton::clicked, this, [this] {
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(this, &f1);
    });
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    main->addLayout(buttons);

    connect(m_banks, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_loading)
            return;
        // While the template is shown the combo only chooses the bank to save under.
        if (m_services.noBankFormat) {
            m_current = index;
            return;
        }
        // A detail edit that cannot be completed keeps the bank it belongs to.
        if (!completeEdit(m_grid1)) {
            // Putting the combo back fires this same handler; the raised flag makes it return at
            // once, so the grids keep their contents.
            const QScopedValueRollback loading(m_loading, true);
            m_banks->setCurrentIndex(m_current);
            return;
        }
        loadBank(index);
    });
}

// Call once after construction. The combo gets its entries in the order of m_names, so a combo
// index is also an index into that list. A failed read leaves its list empty, and the dialog still
// opens.
void frmbankset::load()
{
    shell::CenterForm(this);
    m_loading = true;
    if (const Result<QList<BankName>> names = m_services.store->bankNames(); names.ok())
        m_names = names.value();
    if (const Result<QList<BankRow>> banks = m_services.store->banks(m_services.grade); banks.ok())
        m_banksStored = banks.value();
    for (const BankName& n : m_names)
        m_banks->addItem(n.name, n.id);
    int index = 0;
    // With several banks marked in use, the last one wins. For combo ids 3, 5, 8 a stored id 8
    // gives index 2; an id not in the combo gives -1, which max raises to 0.
    if (!m_services.noBankFormat)
        for (const BankRow& b : m_banksStored)
            if (b.inUse)
                index = std::max(0, int(m_banks->findData(b.id)));
    m_banks->setCurrentIndex(index);
    m_current = index;
    // Lowered before the first layout is shown, so that layout is loaded by the explicit call
    // below and exactly once.
    m_loading = false;
    if (m_services.noBankFormat) {
        showTemplate();
        return;
    }
    loadBank(index);
}

// Follows the combo, so the result changes with the selected bank. With nothing selected the index
// is -1 and a default BankName supplies the value.
int frmbankset::accountLength() const
{
    return m_names.value(m_banks->currentIndex()).numLen;
}

// The size of the net pay item falls back to a default ItemSize when no lookup was supplied or the
// lookup finds nothing. Selecting option 0 also empties the line grid.
void frmbankset::showTemplate()
{
    const ItemSize net = m_services.itemSize ? m_services.itemSize(u"实发合计"_s).value_or(ItemSize{}) : ItemSize{};
    setDetailRows(bankformat::defaultTemplate(m_services.psnLen, accountLength(), net, m_services.today));
    setMarkerOption(0);
}

// A failed read of the columns is handled like a bank without a layout: the user may take the
// template, and otherwise gets one blank row to type into.
void frmbankset::loadBank(int index)
{
    m_current = index;
    const int id = m_names.value(index).id;
    const Result<QList<BankColumn>> cols = m_services.store->columns(m_services.grade, id);
    const QList<BankColumn> columns = cols.ok() ? cols.value() : QList<BankColumn>{};
    if (columns.isEmpty()) {
        if (MessageService::current().message(u"没有银行格式，调用系统设置吗？   "_s, MessageService::Icon::Question,
                                              kTitle, MessageService::Buttons::YesNo) == MessageService::Answer::Yes)
            showTemplate();
        else
            setDetailRows({DetailRow{}});
        setMarkerOption(0);
        return;
    }
    setDetailRows(bankformat::rowsOf(columns));
    const Result<QList<MarkerItem>> items = m_services.store->marker(m_services.grade, id);
    int option = 0;
    // The first item's position speaks for the whole marker line: 1 selects the first line, any
    // other value the last. No items means no marker line.
    if (items.ok() && !items->isEmpty())
        option = items->first().locate == 1 ? 1 : 2;
    setMarkerOption(option);
}

// Replaces the line grid from the store, so lines typed but not saved are dropped when the option
// changes. If the stored marker is at position 1, option 2 shows one blank row, and going back to
// option 1 shows the stored lines again.
void frmbankset::loadLines()
{
    const int option = markerOption();
    const bool on = option != 0;
    m_grid2->setEditTriggers(on ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
    m_insertCol->setEnabled(on);
    m_deleteCol->setEnabled(on);
    if (!on) {
        setLineRows({});
        return;
    }
    const Result<QList<MarkerItem>> items =
        m_services.store->marker(m_services.grade, m_names.value(m_banks->currentIndex()).id);
    if (items.ok() && !items->isEmpty() && items->first().locate == option)
        setLineRows(bankformat::rowsOf(items.value()));
    else
        setLineRows({LineRow{{}, {}, {}, {}, {}, {}}});
}

// Also 0 when no button is checked, as before load() has run.
int frmbankset::markerOption() const
{
    for (int i = 0; i < 3; ++i)
        if (m_options[i]->isChecked())
            return i;
    return 0;
}

// Out-of-range options are clamped: -1 becomes 0 and 5 becomes 2. m_loading is false afterwards
// whatever it was before, so a caller that still needs it raised must set it again.
void frmbankset::setMarkerOption(int option)
{
    m_loading = true;
    m_options[std::clamp(option, 0, 2)]->setChecked(true);
    m_loading = false;
    loadLines();
}

// Returns the rows as the user sees them. If the third row of three was dragged to the top, visual
// positions 0, 1, 2 read model rows 2, 0, 1. An index into this list is therefore not a model row
// once rows were moved.
QList<DetailRow> frmbankset::detailRows() const
{
    QList<DetailRow> rows;
    for (int v = 0; v < m_model1->rowCount(); ++v) {
        // The grid order is the visual order: rows may have been dragged.
        const int r = m_grid1->verticalHeader()->logicalIndex(v);
        rows.append({cell(m_model1, r, 0), cell(m_model1, r, 1), cell(m_model1, r, 2), cell(m_model1, r, 3),
                     cell(m_model1, r, 4), cell(m_model1, r, 5), cell(m_model1, r, 6), cell(m_model1, r, 7),
                     cell(m_model1, r, 8)});
    }
    return rows;
}

// Rows of this grid cannot be dragged, so positions in the list equal model rows; lineEdited() and
// confirm() depend on that.
QList<LineRow> frmbankset::lineRows() const
{
    QList<LineRow> rows;
    for (int r = 0; r < m_model2->rowCount(); ++r)
        rows.append({cell(m_model2, r, 0), cell(m_model2, r, 1), cell(m_model2, r, 2), cell(m_model2, r, 3),
                     cell(m_model2, r, 4), cell(m_model2, r, 5)});
    return rows;
}

// m_filling stays raised until return, because clearing the model moves the current cell and would
// otherwise trigger the check for leaving an incomplete row. Decimals of a character column are
// shown blank whatever the caller passed.
void frmbankset::setDetailRows(const QList<DetailRow>& rows)
{
    const QScopedValueRollback filling(m_filling, true);
    m_model1->setRowCount(0);
    m_model1->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const DetailRow& d = rows[r];
        const bool text = d.type == bankformat::character();
        setRow(m_model1, r,
               {d.name, d.type, d.length, text ? QString() : d.dot, d.content, d.table, d.record, d.refType, d.width});
    }
}

// Needs no m_filling, since the check for incomplete rows is connected to the detail grid only.
void frmbankset::setLineRows(const QList<LineRow>& rows)
{
    m_model2->setRowCount(0);
    m_model2->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const LineRow& l = rows[r];
        setRow(m_model2, r, {l.content, l.width, l.side, l.fill, l.table, l.record});
    }
}

// Inserts below the current row, or at the end when no cell is current: with row 2 current, the
// new row is 3. Serves both grids.
void frmbankset::insertRow(QTableView* grid)
{
    auto* model = static_cast<QStandardItemModel*>(grid->model());
    const int at = grid->currentIndex().isValid() ? grid->currentIndex().row() + 1 : model->rowCount();
    // A new row is not the way out of an incomplete one.
    if (grid == m_grid1 && grid->currentIndex().isValid()) {
        const int missing = bankformat::missingCell(detailRow(grid->currentIndex().row()));
        if (missing >= 0) {
            grid->setCurrentIndex(model->index(grid->currentIndex().row(), missing));
            return;
        }
    }
    model->insertRow(at);
    grid->setCurrentIndex(model->index(at, 0));
}

// The grid keeps at least one row: when a single row is left its cells are blanked instead.
// Without a current cell the last row is taken, so in a grid of four that is row 3.
void frmbankset::deleteRow(QTableView* grid)
{
    auto* model = static_cast<QStandardItemModel*>(grid->model());
    if (model->rowCount() == 0)
        return;
    if (MessageService::current().message(u"   是否删除当前行？   "_s, MessageService::Icon::Question, kTitle,
                                          MessageService::Buttons::YesNo) != MessageService::Answer::Yes)
        return;
    const int row = grid->currentIndex().isValid() ? grid->currentIndex().row() : model->rowCount() - 1;
    if (model->rowCount() == 1) {
        for (int c = 0; c < model->columnCount(); ++c)
            model->setItem(0, c, new QStandardItem());
        return;
    }
    // Removing the current row moves the cursor. The flag keeps the incomplete-row check from
    // pulling it back into the row being deleted.
    const QScopedValueRollback filling(m_filling, true);
    model->removeRow(row);
}

shell::AuthList frmbankset::visibleItems() const
{
    return m_services.items;
}

// Categories and the ID card field are read again on each opening; a failed read passes an empty
// list or 0 to the picker. Cancelling leaves the row unchanged.
void frmbankset::pickSource(int row)
{
    const Result<QHash<int, BankItem>> items = m_services.store->categoryItems(m_services.grade);
    const Result<int> idCard = m_services.store->idCardField();
    bankref::DetailContext context;
    context.items = items.ok() ? items.value() : QHash<int, BankItem>{};
    context.psnLen = m_services.psnLen;
    context.accountLen = accountLength();
    context.idCardField = idCard.ok() ? idCard.value() : 0;
    frmrefsj_q picker(bankref::detailEntries(context.items, visibleItems()), context, cell(m_model1, row, 1), this);
    if (MessageService::current().exec(picker) == QDialog::Accepted && picker.choice())
        applyDetailPick(row, *picker.choice());
}

// Writes items straight into the model, which bypasses the delegate, so the rules for a finished
// edit have to be called by hand at the end. When the pick has no decimals, a numeric row keeps
// its own value, or gets "0" if that cell was blank.
void frmbankset::applyDetailPick(int row, const DetailPick& pick)
{
    if (row < 0 || row >= m_model1->rowCount())
        return;
    m_model1->setItem(row, 1, new QStandardItem(pick.type));
    if (pick.type == bankformat::character())
        m_model1->setItem(row, 3, new QStandardItem());
    m_model1->setItem(row, 2, new QStandardItem(pick.length));
    if (pick.dot)
        m_model1->setItem(row, 3, new QStandardItem(*pick.dot));
    m_model1->setItem(row, 5, new QStandardItem(pick.table));
    m_model1->setItem(row, 6, new QStandardItem(pick.record));
    m_model1->setItem(row, 7, new QStandardItem(pick.type));
    auto* content = new QStandardItem(pick.content);
    // Must be set before sourceEdited() runs. Without the mark the picked content would count as
    // typed text, and its table, record and type would be wiped.
    content->setData(true, kPickedRole);
    m_model1->setItem(row, 4, content);
    m_grid1->setFocus();
    m_grid1->setCurrentIndex(m_model1->index(row, 4));
    sourceEdited(row);
}

// The picked mark works once: it is read and then cleared. Typing into the cell later reuses the
// same item, so a mark left behind would make the typed constant pass as a picked reference.
void frmbankset::sourceEdited(int row)
{
    QStandardItem* content = m_model1->item(row, 4);
    const bool picked = content && content->data(kPickedRole).toBool();
    if (content)
        content->setData(QVariant(), kPickedRole);
    if (!picked) {
        // A typed text is a constant.
        for (int c : {5, 6, 7})
            m_model1->setItem(row, c, new QStandardItem());
        m_model1->setItem(row, 1, new QStandardItem(bankformat::character()));
    }
    // A character column's decimals are 0, shown blank.
    if (cell(m_model1, row, 1) == bankformat::character())
        m_model1->setItem(row, 3, new QStandardItem());
    else if (cell(m_model1, row, 3).isEmpty())
        m_model1->setItem(row, 3, new QStandardItem(u"0"_s));
}

// Takes a model row, as given by index.row(), and not the visual position that detailRows() counts
// by.
DetailRow frmbankset::detailRow(int r) const
{
    return {cell(m_model1, r, 0), cell(m_model1, r, 1), cell(m_model1, r, 2), cell(m_model1, r, 3),
            cell(m_model1, r, 4), cell(m_model1, r, 5), cell(m_model1, r, 6), cell(m_model1, r, 7),
            cell(m_model1, r, 8)};
}

// Changes the existing items in place. setData on the model does not pass through the delegate, so
// writing a corrected row does not start the edit rules again.
void frmbankset::writeDetailRow(int r, const DetailRow& d)
{
    const bool text = d.type == bankformat::character();
    const QStringList cells = {d.name, d.type, d.length, text ? QString() : d.dot, d.content,
                               d.table, d.record, d.refType, d.width};
    for (int c = 0; c < cells.size(); ++c)
        m_model1->setData(m_model1->index(r, c), cells[c]);
}

// An open editor is found through the current index. Committing runs detailEdited() or
// lineEdited() before the emit returns, so the refusal flag is already up to date when it is read
// below.
bool frmbankset::completeEdit(QTableView* grid)
{
    const QModelIndex at = grid->currentIndex();
    if (QWidget* editor = at.isValid() ? grid->indexWidget(at) : nullptr) {
        QAbstractItemDelegate* delegate = grid->itemDelegate();
        // Commit has to precede close, because closing releases the editor and its text. NoHint
        // keeps the view from opening a neighbouring cell and, unlike the Esc hint, leaves the
        // refusal flag alone.
        Q_EMIT delegate->commitData(editor);
        Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    // Only the detail grid's rules refuse a value.
    return grid != m_grid1 || !std::exchange(m_detailRefused, false);
}

bool frmbankset::eventFilter(QObject* watched, QEvent* event)
{
    // The line grid is not entered while the detail edit just left was refused.
    if (watched == m_grid2 && event->type() == QEvent::FocusIn && std::exchange(m_detailRefused, false)) {
        if (m_services.beep)
            m_services.beep();
        else
            QApplication::beep();
        m_grid1->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Clears the flag first, so that it reflects this edit alone. The row is copied, adjusted by the
// rule for its column and written back whole, since a rule may change other cells too; the name
// column has no rule.
void frmbankset::detailEdited(const QModelIndex& index, const QString& old)
{
    m_detailRefused = false;
    const int r = index.row();
    if (index.column() == 4) {
        sourceEdited(r);
        return;
    }
    MessageService& ms = MessageService::current();
    DetailRow row = detailRow(r);
    bankformat::CellEdit edit;
    if (index.column() == 1)
        bankformat::typeEdited(row, old, [&](const QString& q) {
            return ms.message(q, MessageService::Icon::Question, windowTitle(), MessageService::Buttons::YesNo) ==
                   MessageService::Answer::Yes;
        });
    else if (index.column() == 2)
        edit = bankformat::lengthEdited(row);
    else if (index.column() == 3)
        edit = bankformat::decimalsEdited(row);
    else
        return;
    // Written before the message appears, so the grid behind the box already shows the adjusted
    // row.
    writeDetailRow(r, row);
    if (!edit.message.isEmpty())
        ms.message(edit.message, MessageService::Icon::Critical, kTitle);
    // The cursor returns to the refused cell, and the flag tells completeEdit() or the event
    // filter that the user may not move on yet.
    if (edit.keepCursor) {
        m_detailRefused = true;
        m_grid1->setCurrentIndex(index);
    }
}

// Only the text and the padding direction have rules; edits of width and fill character return
// without touching the row. All six cells are written back, hidden ones included.
void frmbankset::lineEdited(const QModelIndex& index)
{
    const int r = index.row();
    MessageService& ms = MessageService::current();
    LineRow row = lineRows().value(r);
    bankformat::CellEdit edit;
    if (index.column() == 0)
        bankformat::lineTextEdited(row, [&](const QString& q) {
            return ms.message(q, MessageService::Icon::Question, windowTitle(), MessageService::Buttons::YesNo) ==
                   MessageService::Answer::Yes;
        });
    else if (index.column() == 2)
        edit = bankformat::lineSideEdited(row);
    else
        return;
    const QStringList cells = {row.content, row.width, row.side, row.fill, row.table, row.record};
    for (int c = 0; c < cells.size(); ++c)
        m_model2->setData(m_model2->index(r, c), cells[c]);
    if (!edit.message.isEmpty())
        ms.message(edit.message, MessageService::Icon::None, windowTitle(), MessageService::Buttons::YesNo);
}

void frmbankset::pickLineContent(int row)
{
    const Result<QHash<int, BankItem>> items = m_services.store->categoryItems(m_services.grade);
    frmrefsj_qt picker(bankref::lineEntries(items.ok() ? items.value() : QHash<int, BankItem>{}, visibleItems()),
                       this);
    if (MessageService::current().exec(picker) == QDialog::Accepted && picker.choice())
        applyLinePick(row, *picker.choice());
}

// Sets the text together with its table and record so that the three agree, and keeps width,
// padding side and fill character. No picked mark is needed, because these writes do not reach
// lineEdited().
void frmbankset::applyLinePick(int row, const LinePick& pick)
{
    if (row < 0 || row >= m_model2->rowCount())
        return;
    m_model2->setItem(row, 0, new QStandardItem(pick.content));
    m_model2->setItem(row, 4, new QStandardItem(pick.table));
    m_model2->setItem(row, 5, new QStandardItem(pick.record));
    m_grid2->setFocus();
    m_grid2->setCurrentIndex(m_model2->index(row, 0));
}

// Every check that fails returns false with the dialog still open and nothing stored. The store is
// written only after all checks and the user's confirmation.
bool frmbankset::confirm()
{
    MessageService& ms = MessageService::current();
    // The checks below read the models, so text still in an open editor has to be committed first
    // or it would be missing from the saved layout.
    for (QTableView* grid : {m_grid1, m_grid2})
        if (!completeEdit(grid)) {
            grid->setFocus();
            return false;
        }
    const QList<DetailRow> rows = detailRows();
    if (rows.isEmpty() || !bankformat::complete(rows)) {
        ms.message(u" 请输入银行格式表格中信息  ！"_s, MessageService::Icon::Critical, kTitle);
        m_grid1->setFocus();
        return false;
    }
    // The length check needs a callable lookup, so a missing one is replaced by a function that
    // reports every item as unknown.
    const auto sizes = m_services.itemSize ? m_services.itemSize
                                           : std::function<std::optional<ItemSize>(const QString&)>(
                                                 [](const QString&) { return std::nullopt; });
    // Each warning gets its own box. Ok accepts it and goes on to the next; any other answer stops
    // the save and moves the cursor to the length or decimals column.
    for (const bankformat::LengthWarning& w :
         bankformat::lengthWarnings(rows, m_services.psnLen, accountLength(), sizes)) {
        if (ms.message(bankformat::warningText(w), MessageService::Icon::Warning, windowTitle(),
                       MessageService::Buttons::OkCancel, 1) != MessageService::Answer::Ok) {
            m_grid1->setCurrentIndex(m_model1->index(w.row, w.decimals ? 3 : 2));
            m_grid1->setFocus();
            return false;
        }
    }
    if (ms.message(u"   确认设置的银行文件格式？   "_s, MessageService::Icon::Question, kTitle,
                   MessageService::Buttons::YesNo) != MessageService::Answer::Yes)
        return false;
    const QList<LineRow> lines = lineRows();
    // The result is an index into the unfiltered list and so also a model row. Dropping blank rows
    // before this check would make it point at the wrong line.
    if (const int bad = bankformat::badBlankItem(lines); bad >= 0) {
        ms.message(u"应按“空格[1-9]”的格式确定"_s, MessageService::Icon::Critical, kTitle);
        // Replaces the rejected text with a sample in the required form, which the user can adjust
        // before confirming again.
        m_model2->setItem(bad, 0, new QStandardItem(u"空格[1]"_s));
        m_grid2->setFocus();
        return false;
    }
    // Empty trailing line rows carry nothing.
    QList<LineRow> items;
    // Drops rows without content wherever they stand: contents "A", "", "B" are saved as A and B,
    // even if the middle row has a width or padding set.
    for (const LineRow& l : lines)
        if (!l.content.isEmpty())
            items.append(l);
    const BankName bank = m_names.value(m_banks->currentIndex());
    // The columns go in the visual order read above, so dragged rows are saved where the user put
    // them. Columns and marker items are passed in one call, under the bank now selected in the
    // combo.
    const Status saved = m_services.store->saveLayout(m_services.grade, bank, bankformat::columnsOf(rows),
                                                      bankformat::itemsOf(items, markerOption()));
    // On failure the dialog stays open with both grids intact, so the user can confirm again
    // without retyping.
    if (!saved.ok()) {
        ms.message(shell::heldElsewhereOr(saved.error(), u"银行格式保存失败："_s + saved.error().detail),
                   MessageService::Icon::Critical, kTitle);
        return false;
    }
    accept();
    return true;
}

} // namespace wj::payout
