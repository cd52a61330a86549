/*
 * Lets the user edit the report's column list in a table and then refills the report from it. The
 * rows belong to m_logic, and the table holds only copies of their texts, so a command changes
 * m_logic first and then redraws the rows concerned. Typing arrives through cellChanged in
 * cellEdited, which passes the text to m_logic and redraws what came of it. m_filling and the
 * signal blockers keep such a redraw from starting cellEdited again. OK goes through only while
 * IsSave is set; it hands the rows to the report and closes.
 */
#include "tax/ui/frmratepayitems.h"

#include "platform/ui/messageservice.h"
#include "tax/ui/frmratepaying.h"
#include "tax/ui/reportparts.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

// Takes a pixel as 15 twips. Integer division drops the remainder: 1500 gives 100 and 600 gives
// 40.
constexpr int twips(int t)
{
    return t / 15;
}

// The header labels, the widths in the constructor and the texts in fillRow follow this order, so
// a new column needs an entry in each of them.
enum Column
{
    ColNumber,
    ColName,
    ColSum,
    ColShow,
    ColField,
    ColAlign,
    ColSource,
    ColCount
};

constexpr ReportButton kButtons[] = {{u"Add", u"增加", u"323"},
                                     {u"Delete", u"删除", u"326"},
                                     {u"Save", u"保存", u"1145"},
                                     {u"Exit", u"退出", u"1118"}};

// The 栏目 cell: a drop-down of the field list's titles that also takes typing.
class NameDelegate : public QStyledItemDelegate
{
public:
    NameDelegate(RatePayColumns& logic, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_logic(logic)
    {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        // The choices are asked for anew each time an editor opens. A row without any gets the
        // plain editor, and the two methods below tell the two kinds apart by the cast.
        const QStringList choices = m_logic.choices(index.row());
        if (choices.isEmpty())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* box = new QComboBox(parent);
        box->setObjectName(u"cboName"_s);
        box->setEditable(true);
        box->addItems(choices);
        box->lineEdit()->setMaxLength(60);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor))
            box->setCurrentText(index.data().toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // currentText gives typed text as well as a picked title, so a name outside the list also
        // reaches typeName by way of cellChanged.
        if (auto* box = qobject_cast<QComboBox*>(editor))
            model->setData(index, box->currentText());
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    RatePayColumns& m_logic;
};

// SuperGrid1: a move waits while a cell is being edited.
class ColumnsGrid : public QTableWidget
{
public:
    using QTableWidget::QTableWidget;
    // state() is protected in QAbstractItemView, which is why the grid needs a class of its own.
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
};

} // namespace

frmRatePayItems::frmRatePayItems(frmRatePaying& report, QWidget* parent)
    : QDialog(parent)
    , m_report(report)
    , m_logic(std::make_unique<RatePayColumns>(report.store(), report.env().items))
{
    setObjectName(u"frmRatePayItems"_s);
    setWindowTitle(u"栏目设置"_s);
    setModal(true);

    m_toolbar = addButtonBar(this, kButtons, m_buttons);
    connect(m_buttons.value(u"Add"_s), &QAction::triggered, this, &frmRatePayItems::addRow);
    connect(m_buttons.value(u"Delete"_s), &QAction::triggered, this, &frmRatePayItems::deleteRow);
    connect(m_buttons.value(u"Save"_s), &QAction::triggered, this, &frmRatePayItems::SaveItemRows);
    connect(m_buttons.value(u"Exit"_s), &QAction::triggered, this, &QDialog::reject);

    m_grid = new ColumnsGrid(0, ColCount, this);
    m_grid->setObjectName(u"SuperGrid1"_s);
    m_grid->setHorizontalHeaderLabels(
        {u"序号"_s, u"栏目"_s, u"汇总"_s, u"显示"_s, u"字段"_s, u"字段"_s, u"汇总"_s});
    m_grid->verticalHeader()->hide();
    // Twips; a width of 0 hides the column. The last three are kept in the table but not shown.
    const int widths[ColCount] = {600, 1500, 1000, 600, 0, 0, 0};
    for (int c = 0; c < ColCount; ++c) {
        if (widths[c] == 0)
            m_grid->setColumnHidden(c, true);
        else
            m_grid->setColumnWidth(c, twips(widths[c]));
    }
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setItemDelegateForColumn(ColName, new NameDelegate(*m_logic, m_grid));
    // Connected before the first fill, which is why fillGrid and fillRow block the grid's signals.
    connect(m_grid, &QTableWidget::cellChanged, this, &frmRatePayItems::cellEdited);
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // 显示 is switched by a click; text typed into it is discarded by cellEdited.
        if (column != ColShow)
            return;
        m_logic->toggleShow(row);
        fillRow(row);
    });

    auto* up = new QPushButton(u"∧"_s, this);
    up->setObjectName(u"cmdUp"_s);
    auto* down = new QPushButton(u"∨"_s, this);
    down->setObjectName(u"cmdDown"_s);
    connect(up, &QPushButton::clicked, this, [this] { moveRow(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveRow(1); });
    auto* ok = new QPushButton(u"确认"_s, this);
    ok->setObjectName(u"cmdOk"_s);
    auto* cancel = new QPushButton(u"取消"_s, this);
    cancel->setObjectName(u"cmdCancel"_s);
    connect(ok, &QPushButton::clicked, this, &frmRatePayItems::cmdOk_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* arrows = new QVBoxLayout;
    arrows->addStretch();
    arrows->addWidget(up);
    arrows->addWidget(down);
    arrows->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_grid, 1);
    middle->addLayout(arrows);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(m_toolbar);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);
    // The visible columns add up to 3700 twips, which makes 246 pixels; 110 more leave room for
    // the arrows and margins, 356 in all.
    resize(twips(600 + 1500 + 1000 + 600) + 110, 380);

    // A failed load is reported but does not keep the dialog from opening; the grid then shows
    // whatever rows m_logic holds.
    if (const Status s = m_logic->load(); !s.ok())
        MessageService::current().message(u"数据加载有误！"_s, MessageService::Icon::Information,
                                          windowTitle());
    fillGrid();
}

frmRatePayItems::~frmRatePayItems() = default;

void frmRatePayItems::say(const QString& text)
{
    // An empty text means there is nothing to tell, so callers may pass on a result without
    // testing it.
    if (!text.isEmpty())
        MessageService::current().message(text, MessageService::Icon::None);
}

void frmRatePayItems::fillGrid()
{
    const QSignalBlocker block(m_grid);
    m_grid->setRowCount(int(m_logic->rows().size()));
    for (int r = 0; r < m_grid->rowCount(); ++r)
        fillRow(r);
}

void frmRatePayItems::fillRow(int row)
{
    // A blocker restores the state it found, so when fillGrid is the caller its own block stays in
    // force after this one ends.
    const QSignalBlocker block(m_grid);
    m_filling = true;
    const ItemsGridRow& r = m_logic->rows().at(row);
    const QStringList cells = {r.number, r.name, r.isSum, r.show, r.field, r.align, r.source};
    for (int c = 0; c < ColCount; ++c) {
        // setItem takes ownership and deletes the cell's former item, so a pointer to an item must
        // not be kept across fillRow.
        auto* item = new QTableWidgetItem(cells[c]);
        item->setTextAlignment(Qt::AlignCenter);
        // A default column's title is not typed over.
        if (c == ColName && RatePayColumns::isDefault(r.name))
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        m_grid->setItem(row, c, item);
    }
    m_filling = false;
}

void frmRatePayItems::cellEdited(int row, int column)
{
    // The row is checked against m_logic because the code below indexes its rows directly.
    if (m_filling || row < 0 || row >= m_logic->rows().size())
        return;
    const QString text = m_grid->item(row, column) ? m_grid->item(row, column)->text() : QString();
    QString message;
    switch (column) {
    case ColName:
        message = m_logic->typeName(row, text);
        break;
    case ColNumber:
        message = m_logic->typeNumber(row, text);
        break;
    case ColSum:
    case ColShow:
        // Whatever is typed there goes; the cell is left empty.
        if (!text.isEmpty()) {
            // typeGenerated only supplies the message; the field is cleared here. Typing x into 汇总
            // therefore empties isSum, and the redraw shows the empty cell. Deleting the text
            // instead skips this block, and the redraw brings the stored value back.
            message = RatePayColumns::typeGenerated();
            if (column == ColSum)
                m_logic->rows()[row].isSum.clear();
            else
                m_logic->rows()[row].show.clear();
        }
        break;
    default:
        break;
    }
    // The redraw comes before the message, so the cell already shows what m_logic kept when the
    // message box opens.
    fillRow(row);
    say(message);
}

void frmRatePayItems::addRow()
{
    m_logic->add();
    m_grid->setRowCount(int(m_logic->rows().size()));
    // Only the last row is filled, which relies on add putting the new row at the end.
    fillRow(m_grid->rowCount() - 1);
}

void frmRatePayItems::deleteRow()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    // An empty answer means the row is gone from m_logic. Only then does the table drop it, so
    // that the row indexes of both still match.
    if (const QString refusal = m_logic->remove(row); !refusal.isEmpty()) {
        MessageService::current().inform(refusal, kColumnsTitle);
        return;
    }
    m_grid->removeRow(row);
}

void frmRatePayItems::moveRow(int by)
{
    // by is -1 for up and 1 for down. Without a current row, on a fixed row or with exactly three
    // rows nothing moves.
    const int row = m_grid->currentRow();
    if (row < 0 || row >= m_logic->rows().size() || RatePayColumns::isFixed(m_logic->rows()[row].name) ||
        m_logic->rows().size() == 3)
        return;
    // During an edit move is not asked at all, and the missing target sends the focus back to the
    // grid. The cast holds because the constructor makes m_grid a ColumnsGrid.
    const std::optional<int> to =
        static_cast<ColumnsGrid*>(m_grid)->isEditing() ? std::nullopt : m_logic->move(row, by);
    if (!to) {
        m_grid->setFocus();
        return;
    }
    m_logic->swap(row, *to);
    fillRow(row);
    fillRow(*to);
    // The current cell goes along with the moved row, so a further click on the arrow moves the
    // same row again.
    m_grid->setCurrentCell(*to, ColNumber);
    m_grid->selectRow(*to);
}

void frmRatePayItems::SaveItemRows()
{
    // Messages that come up during the save go through the callback; the final one is in the
    // outcome.
    const RatePayColumns::SaveOutcome out = m_logic->save([this](const QString& m) { say(m); });
    // Duplicates are gone even when the save stops; a failed save leaves the rest as it was.
    fillGrid();
    // Failure is recognised by how the message begins, so a change to that wording has to be made
    // here as well.
    if (out.message.startsWith(u"保存失败！"_s))
        MessageService::current().error(out.message);
    else
        say(out.message);
}

void frmRatePayItems::cmdOk_Click()
{
    // With unsaved rows the dialog stays open and the report is left as it was.
    if (!m_logic->IsSave) {
        MessageService::current().inform(kSaveFirstText, kColumnsTitle);
        return;
    }
    // showRefill does not touch this box, unlike Sds_Calc, which fills in the preparer itself.
    m_report.txtZD()->setText(m_report.env().userName);
    InitHeaderPayRate();
    accept();
}

void frmRatePayItems::InitHeaderPayRate()
{
    // The build is made from the rows m_logic holds now, and showRefill displays it only if its
    // outcome is Shown.
    m_report.showRefill(m_report.report().InitHeaderPayRate(m_logic->rows()));
}

} // namespace wj::tax
