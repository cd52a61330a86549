/*
 * Edits the tax rate table of one grade, together with its base and extra deduction. The grid's
 * text is the working copy: each change reads the rows into a list, lets RateTableLogic work on it
 * and draws the list again through showRows. Nothing reaches the store before cmdOK_Click, which
 * validates, saves, updates the report parameters and may then have the month's report deleted and
 * computed anew. Key filters keep non-numeric typing out, and commitCell and leaveDeduction check
 * the length of finished entries.
 */
#include "tax/ui/frmsdslb_f.h"

#include "platform/ui/gridprinter.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/tablewidgetaccess.h"
#include "shell/texthelpers.h"
#include "shell/ui/frmchangetime_q.h"
#include "shell/ui/windowhelpers.h"
#include "tax/monthrate.h"

#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;
using ui::MessageService;

namespace {

// Sizes are given in twips, 1440 to the inch, which makes 15 per pixel at 96 dpi. The heights
// become 311 and 341 pixels, so the progress bar gains 30.
constexpr int kTwipsPerPixel = 15;
constexpr int kHeight = 4665 / kTwipsPerPixel;
constexpr int kBusyHeight = 5115 / kTwipsPerPixel;

// Digits, Backspace and one point, not as the first character: typed or pasted.
bool acceptsNumberKey(const QString& text, QChar key)
{
    if (key == u'\b' || (key.unicode() >= u'0' && key.unicode() <= u'9'))
        return true;
    return key == u'.' && !text.isEmpty() && !text.contains(u'.');
}

// Replays the text key by key, so a paste obeys the same rules as typing: "12.5" passes, ".5"
// fails at its first character and "1.2.3" at its second point.
bool acceptsNumberText(const QString& text)
{
    QString built;
    for (const QChar c : text) {
        if (!acceptsNumberKey(built, c))
            return false;
        built += c;
    }
    return true;
}

// Event filter for number boxes: returning true swallows the key, returning false lets the box
// handle it. One instance, owned by the dialog, serves the cell editors and both deduction boxes.
class NumberKeys : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QLineEdit*>(watched);
        if (!box || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste)) {
            // Judges the text as it would read after the paste, not the clipboard alone: "5"
            // pasted after the 1 of "12" is checked as "152".
            QString after = box->text();
            after.insert(box->cursorPosition(), QGuiApplication::clipboard()->text());
            return !acceptsNumberText(after);
        }
        if (key->key() == Qt::Key_Backspace)
            return false;
        const QString t = key->text();
        // Keys without printable text, such as the arrows, Delete or Ctrl combinations, pass
        // through.
        if (t.isEmpty() || !t[0].isPrint())
            return false;
        return !acceptsNumberKey(box->text(), t[0]);
    }
};

// The floating editor of a cell: a borderless box with the number keys; its
// text goes back through the dialog's commit.
class CellDelegate : public QStyledItemDelegate
{
public:
    CellDelegate(frmSDSLB_f* dialog, NumberKeys* keys)
        : QStyledItemDelegate(dialog)
        , m_dialog(dialog)
        , m_keys(keys)
    {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QLineEdit(parent);
        box->setObjectName(u"txtSL"_s);
        box->setFrame(false);
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box->installEventFilter(m_keys);
        return box;
    }
    // Ignores the model argument: commitCell validates the text and redraws the rows itself, so a
    // refused entry never gets into the grid.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        m_dialog->commitCell(index.row(), index.column(), static_cast<QLineEdit*>(editor)->text());
    }

private:
    frmSDSLB_f* m_dialog;
    NumberKeys* m_keys;
};

} // namespace

// Takes over the environment and builds the widgets. The store must be set, since it is used
// unchecked from Form_Load on, whereas params, print and recompute are tested before use and may
// be empty.
frmSDSLB_f::frmSDSLB_f(RateTableEnv env, QWidget* parent)
    : QDialog(parent)
    , m_env(std::move(env))
{
    setObjectName(u"frmSDSLB_f"_s);
    setWindowTitle(u"个人所得税申报表——税率表"_s);
    auto* keys = new NumberKeys(this);

    m_grid = new QTableWidget(0, 5, this);
    m_grid->setObjectName(u"grdSL"_s);
    m_grid->setHorizontalHeaderLabels(
        {u"级次"_s, u"应纳税所得额下限"_s, u"应纳税所得额上限"_s, u"税率(%)"_s, u"速算扣除数"_s});
    const int widths[] = {500, 1700, 1700, 800, 1200};
    for (int c = 0; c < 5; ++c)
        m_grid->setColumnWidth(c, widths[c] / kTwipsPerPixel);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                            | QAbstractItemView::EditKeyPressed);
    // The view does not own its delegate; the dialog does, as its parent.
    m_grid->setItemDelegate(new CellDelegate(this, keys));
    m_grid->installEventFilter(this);
    m_access = std::make_unique<ui::TableWidgetAccess>(*m_grid);
    m_printer = std::make_unique<ui::GridPrinter>();
    m_printer->setObjectName(u"RTPrn1"_s);

    auto* frame = new QGroupBox(u"计算公式"_s, this);
    auto* cmdAdd = new QPushButton(u"增加"_s, frame);
    cmdAdd->setObjectName(u"cmdAdd"_s);
    m_delete = new QPushButton(u"删除"_s, frame);
    m_delete->setObjectName(u"cmdDel"_s);
    auto* frameButtons = new QHBoxLayout;
    frameButtons->addStretch();
    frameButtons->addWidget(cmdAdd);
    frameButtons->addWidget(m_delete);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(m_grid);
    frameLayout->addLayout(frameButtons);

    // Builds one labelled box with its arrows and stores both pointers in the members passed by
    // reference. The members must therefore be filled before the connect loop further down reads
    // them.
    const auto deduction = [&](const QString& label, const QString& box, const QString& upDown, QLineEdit*& edit,
                               shell::UpDown*& arrows) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(label, this));
        edit = new QLineEdit(this);
        edit->setObjectName(box);
        edit->installEventFilter(keys);
        // The filter installed last runs first, so the dialog sees an event before the number keys
        // do; it acts on the loss of focus here.
        edit->installEventFilter(this);
        arrows = new shell::UpDown(this);
        arrows->setObjectName(upDown);
        row->addWidget(edit);
        row->addWidget(arrows);
        return row;
    };
    auto* deductions = new QHBoxLayout;
    deductions->addLayout(deduction(u"基数："_s, u"txtJS"_s, u"UpDownJS"_s, m_base, m_baseUpDown));
    deductions->addLayout(deduction(u"附加费用："_s, u"txtFJ"_s, u"UpDownFJ"_s, m_extra, m_extraUpDown));

    auto* cmdPrt = new QPushButton(u"打印"_s, this);
    cmdPrt->setObjectName(u"cmdPrt"_s);
    auto* cmdOK = new QPushButton(u"确认"_s, this);
    cmdOK->setObjectName(u"cmdOK"_s);
    cmdOK->setDefault(true);
    auto* cmdCancel = new QPushButton(u"取消"_s, this);
    cmdCancel->setObjectName(u"cmdCancel"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdPrt);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"pbSLB"_s);
    m_progress->setRange(0, 100);
    m_progress->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(deductions);
    layout->addWidget(frame, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_progress);
    setFixedSize(7200 / kTwipsPerPixel, kHeight);

    connect(cmdAdd, &QPushButton::clicked, this, &frmSDSLB_f::cmdAdd_Click);
    connect(m_delete, &QPushButton::clicked, this, &frmSDSLB_f::cmdDel_Click);
    connect(cmdPrt, &QPushButton::clicked, this, &frmSDSLB_f::cmdPrt_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmSDSLB_f::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    for (auto [box, arrows] : {std::pair{m_base, m_baseUpDown}, std::pair{m_extra, m_extraUpDown}}) {
        // Steps from the text now in the box, so a typed value is the starting point. Focus goes
        // to the box so that leaving it runs leaveDeduction.
        connect(arrows, &shell::UpDown::stepped, this, [box](int step) {
            box->setText(RateTableLogic::stepDeduction(box->text(), step));
            box->setFocus();
        });
    }
    // Comes last because it fills the grid, both boxes and the state of the delete button, which
    // must all exist.
    Form_Load();
}

void frmSDSLB_f::Form_Load()
{
    const RateTable table = m_env.store->load(m_env.grade);
    // An empty table gives row -1, which showRows takes as "leave the current cell alone".
    showRows(table.rows, static_cast<int>(table.rows.size()) - 1, 2);
    m_base->setText(table.base);
    m_extra->setText(table.extra);
}

// Reads the brackets back from the grid as text. Column 0 is left out, as showRows numbers the
// rows anew; a cell without an item counts as empty.
QList<BracketRow> frmSDSLB_f::rows() const
{
    QList<BracketRow> out;
    const auto text = [this](int r, int c) {
        const QTableWidgetItem* item = m_grid->item(r, c);
        return item ? item->text() : QString();
    };
    for (int r = 0; r < m_grid->rowCount(); ++r)
        out.append({text(r, 1), text(r, 2), text(r, 3), text(r, 4)});
    return out;
}

// Draws the whole list anew, replacing every item, so numbering and edit flags always fit the
// current row count. A bracket that stops being the last one thus gets an editable upper limit
// again.
void frmSDSLB_f::showRows(const QList<BracketRow>& rows, int currentRow, int currentColumn)
{
    m_grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const QString cells[] = {QString::number(r + 1), rows[r].lower, rows[r].upper, rows[r].rate, rows[r].quick};
        for (int c = 0; c < 5; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The level and the lower limit are not typed in; commitCell refuses these columns
            // too.
            if (c < 2)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            m_grid->setItem(r, c, item);
        }
    }
    // The top bracket has no upper limit.
    if (!rows.isEmpty())
        m_grid->item(static_cast<int>(rows.size()) - 1, 2)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // At least one bracket has to remain.
    m_delete->setEnabled(rows.size() > 1);
    if (currentRow >= 0)
        m_grid->setCurrentCell(currentRow, currentColumn);
}

// Takes a finished cell edit into the table. A refused number leaves the grid untouched, so the
// old value stays; one that is too long is shortened with a notice and then used.
void frmSDSLB_f::commitCell(int row, int column, const QString& typed)
{
    if (column < 2 || row < 0 || row >= m_grid->rowCount())
        return;
    const shell::NumLen cut = shell::CheckNumLen(typed.trimmed());
    if (cut.refused) {
        MessageService::current().inform(shell::kNumLenRefusedText, shell::kNumLenTitle);
        return;
    }
    if (cut.cut)
        MessageService::current().inform(shell::kNumLenCutText, shell::kNumLenTitle);
    QList<BracketRow> all = rows();
    // A reference into the list, so the assignment below changes the row that upperEdited and
    // showRows then get.
    BracketRow& r = all[row];
    (column == 2 ? r.upper : column == 3 ? r.rate : r.quick) = cut.text;
    if (column == 2) {
        // An upper limit concerns the neighbouring brackets as well, so the check gets the full
        // list. A message does not stop the redraw.
        if (const std::optional<QString> message = RateTableLogic::upperEdited(all, row))
            MessageService::current().inform(*message, kTaxTitle);
    }
    showRows(all, row, column);
}

bool frmSDSLB_f::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Swallowed here, as Escape would otherwise reach the dialog and close it.
        if (key->key() == Qt::Key_Escape)
            return true;
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            const bool back = key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier);
            // Tab stays within columns 1 to 4 of the row: from column 4 it remains at 4, and
            // Shift+Tab from column 1 remains at 1.
            const int column = std::clamp(m_grid->currentColumn() + (back ? -1 : 1), 1, 4);
            m_grid->setCurrentCell(m_grid->currentRow(), column, QItemSelectionModel::NoUpdate);
            return true;
        }
        if (m_grid->currentColumn() < 2 && !key->text().isEmpty()) {
            MessageService::current().inform(u"数据不可修改！"_s, kTaxTitle);
            return true;
        }
        // A typed key opens the editor, so it is tested as a first character: digits pass, while
        // letters and a leading point are stopped. A space is handed on to the grid.
        if (!key->text().isEmpty() && key->text()[0].isPrint() && key->text() != u" "_s
            && !acceptsNumberKey(QString(), key->text()[0]))
            return true;
    }
    if ((watched == m_base || watched == m_extra) && event->type() == QEvent::FocusOut) {
        leaveDeduction(static_cast<QLineEdit*>(watched),
                       watched == m_base ? u"基数不可为空！"_s : u"附加费用不可为空！"_s);
    }
    return QDialog::eventFilter(watched, event);
}

// Checks a deduction box when it loses focus. An empty or refused entry gets a message and the
// focus back, and returns false; otherwise the box ends up with the trimmed, possibly shortened
// number.
bool frmSDSLB_f::leaveDeduction(QLineEdit* box, const QString& emptyMessage)
{
    if (box->text().trimmed().isEmpty()) {
        MessageService::current().inform(emptyMessage, kTaxTitle);
        box->setFocus();
        return false;
    }
    const shell::NumLen cut = shell::CheckNumLen(box->text().trimmed());
    if (cut.refused) {
        MessageService::current().inform(shell::kNumLenRefusedText, shell::kNumLenTitle);
        box->setFocus();
        return false;
    }
    if (cut.cut)
        MessageService::current().inform(shell::kNumLenCutText, shell::kNumLenTitle);
    box->setText(cut.text);
    return true;
}

void frmSDSLB_f::cmdAdd_Click()
{
    QList<BracketRow> all = rows();
    RateTableLogic::addBracket(all);
    // Moves to the new last bracket, column 1.
    showRows(all, static_cast<int>(all.size()) - 1, 1);
}

void frmSDSLB_f::cmdDel_Click()
{
    if (!MessageService::current().ask(u"是否删除最末级税率级次？"_s, kTaxTitle))
        return;
    QList<BracketRow> all = rows();
    // If the logic refuses the deletion, the grid stays as it is.
    if (RateTableLogic::deleteLast(all))
        showRows(all, static_cast<int>(all.size()) - 1, 2);
}

// Defined here because the unique_ptr members need the complete types of the printer and the grid
// access to delete them.
frmSDSLB_f::~frmSDSLB_f() = default;

print::PrintControl& frmSDSLB_f::RTPrn1()
{
    return *m_printer;
}

print::GridAccess* frmSDSLB_f::printGrid()
{
    return m_access.get();
}

void frmSDSLB_f::cmdPrt_Click()
{
    if (!m_env.print)
        return;
    // A reference to the print service's own head. It is reset first so that no lines of an
    // earlier printout remain.
    shell::PrnHead& head = m_env.print->gPrnHead;
    head = shell::PrnHead{};
    head.cTitle = u"个人所得税扣缴申报表——税率表"_s;
    head.cStr2 = u"附加费用："_s + m_extra->text() + u" 元"_s;
    head.cStr3 = u"基数："_s + m_base->text() + u" 元"_s;
    head.cFlag = u"工资打印标志"_s;
    m_env.print->PrintGrid(*this, *m_access, 18, shell::PrintService::Preview);
}

// Shows the progress bar and makes room for it, or hides it and restores the height. The bar
// restarts at 0 either way.
void frmSDSLB_f::setBusy(bool busy)
{
    m_progress->setVisible(busy);
    m_progress->setValue(0);
    setFixedHeight(busy ? kBusyHeight : kHeight);
}

// Saves the table in a fixed order: validate, store, update the parameters, then offer the
// recompute. A validation or save error ends the busy state and keeps the dialog open with the
// entries intact.
void frmSDSLB_f::cmdOK_Click()
{
    setBusy(true);
    const QList<BracketRow> all = rows();
    if (const std::optional<RateTableProblem> problem = RateTableLogic::validate(all)) {
        MessageService::current().inform(problem->message, kTaxTitle);
        m_grid->setFocus();
        // Opens the editor right on the cell that validate named.
        m_grid->setCurrentCell(problem->row, problem->column);
        m_grid->editItem(m_grid->item(problem->row, problem->column));
        setBusy(false);
        return;
    }
    m_progress->setValue(50);
    // Both deductions are rounded to two decimals before saving, and the same rounded values go
    // into the parameters.
    const Decimal base = RateTableLogic::valueOf(m_base->text()).round(2);
    const Decimal extra = RateTableLogic::valueOf(m_extra->text()).round(2);
    const QString error = m_env.store->save(m_env.grade, all, base, extra);
    // An empty string from save means success.
    if (!error.isEmpty()) {
        MessageService::current().error(u"税率表保存失败："_s + error, kTaxTitle);
        setBusy(false);
        return;
    }
    // Updated only after the save succeeded, so the running report's parameters do not get ahead
    // of the store.
    if (m_env.params) {
        m_env.params->myOutlay = base;
        m_env.params->myOutPluslay = extra;
    }
    // A recompute is offered only while the last month lies before the current one; if they are
    // equal, the user is told that payroll is carried over. The new rates are already stored in
    // both cases.
    if (m_env.lastMonth < m_env.month) {
        if (MessageService::current().ask(u"调整税率表后，个人所得税需重新计算。\n是否重新计算个人所得税？"_s,
                                          kTaxTitle)) {
            const QString failed = m_env.store->deleteReport(m_env.grade, m_env.month);
            // The recompute runs only once the old rows are deleted; a failed deletion is reported
            // instead.
            if (!failed.isEmpty())
                MessageService::current().error(failed, kTaxTitle);
            else if (m_env.recompute)
                m_env.recompute();
        }
    } else {
        MessageService::current().inform(u"工资数据已结转，个人所得税不允许重新计算！"_s, kTaxTitle);
    }
    m_progress->setValue(100);
    // Closes the dialog whatever the answer about the recompute, as the table itself has been
    // saved.
    accept();
}

} // namespace wj::tax
