/*
 * Shows the rows held by a PersonTaxExport in a grid and exports by them, either through an
 * outside program or into a spreadsheet. Edits go to m_logic first; the touched row is then
 * redrawn from its rows, and a refusal text is shown if there is one. Grid row r must therefore
 * stay row r of m_logic->rows(). The check box for zero-rate persons is backed by the store, which
 * is written on a click, before a sheet export and on closing. A small separate dialog offers
 * three radio choices and reports the picked index.
 */
#include "tax/ui/frmpersontax.h"

#include "platform/ui/messageservice.h"
#include "tax/ui/reportparts.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

// A twip is 1/1440 inch; the window's measures assume 96 pixels per inch.
constexpr int twips(int t)
{
    // 1440 / 96 gives 15 twips per pixel. The division drops the remainder, so 2800 twips become
    // 186 pixels.
    return t / 15;
}

// The first text of each entry is the key the constructor uses to find the action in m_buttons. A
// key changed only here would make value() return null there.
constexpr ReportButton kButtons[] = {
    {u"Add", u"增加", u"323"},    {u"Delete", u"删除", u"326"}, {u"Save", u"保存", u"1145"},
    {u"Export", u"导出", u"365"}, {u"out", u"输出", u"307"},    {u"Exit", u"退出", u"1118"},
};

// The declaration item: typed in, at most 60 characters.
class ItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The base class picks the editor by the type of the cell's value, so the limit is set
        // only when that is a line edit. Text set by code does not pass through here.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setMaxLength(60);
        return editor;
    }
};

// GridTax: the moves wait while a cell is being edited.
class TaxGrid : public QTableWidget
{
public:
    using QTableWidget::QTableWidget;
    // state() is protected in Qt's item views, so it takes a subclass to ask for it.
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
};

} // namespace

// m_env is declared before m_logic and so is ready when m_logic is built from it; swapping the two
// members would break this. The store is dereferenced here and must not be null.
frmPersonTax::frmPersonTax(PersonTaxEnv env, QWidget* parent)
    : QDialog(parent), m_env(std::move(env)), m_logic(std::make_unique<PersonTaxExport>(*m_env.store, m_env.context))
{
    setObjectName(u"frmPersonTax"_s);
    setWindowTitle(u"个人所得税申报项目导出"_s);
    setModal(true);

    m_toolbar = addButtonBar(this, kButtons, m_buttons);
    connect(m_buttons.value(u"Add"_s), &QAction::triggered, this, &frmPersonTax::addRow);
    connect(m_buttons.value(u"Delete"_s), &QAction::triggered, this, &frmPersonTax::deleteRow);
    connect(m_buttons.value(u"Save"_s), &QAction::triggered, this, &frmPersonTax::save);
    connect(m_buttons.value(u"Export"_s), &QAction::triggered, this, &frmPersonTax::exportXml);
    connect(m_buttons.value(u"out"_s), &QAction::triggered, this, &frmPersonTax::exportSheet);
    // Leaving through close() runs closeEvent, which stores the tick.
    connect(m_buttons.value(u"Exit"_s), &QAction::triggered, this, &QDialog::close);
    // With no outside program allowed there is nothing to hand over to.
    m_buttons.value(u"Export"_s)->setVisible(!m_env.programs.isEmpty());

    m_grid = new TaxGrid(0, 2, this);
    m_grid->setObjectName(u"GridTax"_s);
    m_grid->setHorizontalHeaderLabels({u"申报税项目"_s, u"工资项目名称及对应字段"_s});
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setFixedHeight(twips(300));
    m_grid->setColumnWidth(0, twips(1800));
    m_grid->setColumnWidth(1, twips(2800));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view does not take ownership of a delegate, so the grid is given as its parent.
    m_grid->setItemDelegateForColumn(0, new ItemDelegate(m_grid));
    connect(m_grid, &QTableWidget::cellChanged, this, &frmPersonTax::itemEdited);

    m_up = new QPushButton(taxPicture(u"1219"_s, style()), QString(), this);
    m_up->setObjectName(u"cmdUp"_s);
    m_down = new QPushButton(taxPicture(u"1221"_s, style()), QString(), this);
    m_down->setObjectName(u"cmdDown"_s);
    connect(m_up, &QPushButton::clicked, this, [this] { moveRow(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { moveRow(1); });

    auto* note = new QLabel(u"说明：工资项目可参照汉字即可， 逗号后为对应字段"_s, this);
    note->setObjectName(u"Label1"_s);
    m_check = new QCheckBox(u"导出时，包含税率为0的人员工资"_s, this);
    m_check->setObjectName(u"CheckTax"_s);
    // clicked comes only from the operator, so setting the box from the value read back does not
    // store it again.
    connect(m_check, &QCheckBox::clicked, this, [this] {
        UpdateCheckTax();
        const QSignalBlocker block(m_check);
        m_check->setChecked(GetCheckTax());
    });

    auto* arrows = new QVBoxLayout;
    arrows->addStretch();
    arrows->addWidget(m_up);
    arrows->addWidget(m_down);
    arrows->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_grid, 1);
    middle->addLayout(arrows);
    auto* layout = new QVBoxLayout(this);
    // A layout's menu bar slot puts the toolbar along the top edge, outside the margins.
    layout->setMenuBar(m_toolbar);
    layout->addLayout(middle, 1);
    layout->addWidget(note);
    layout->addWidget(m_check);
    // 4600 twips are 306 pixels for the two columns; with the extra 90 the window is 396 wide.
    resize(twips(1800 + 2800) + 90, 380);

    // Must come before fillGrid, which reads rows() and fields(). A failed load is reported, but
    // the window still opens with whatever rows the logic holds.
    if (const Status s = m_logic->load(); !s.ok())
        tell(s.error().text());
    fillGrid();
    m_check->setChecked(GetCheckTax());
}

frmPersonTax::~frmPersonTax() = default;

bool frmPersonTax::GetCheckTax()
{
    return m_env.store->checkTax().valueOr(true);
}

void frmPersonTax::UpdateCheckTax(bool /*unused*/)
{
    // A failed store leaves the stored tick, which the read-back then shows.
    (void)m_env.store->storeCheckTax(m_check->isChecked());
}

void frmPersonTax::tell(const QString& text)
{
    // An empty text means there is nothing to report, so callers pass a refusal on without testing
    // it.
    if (!text.isEmpty())
        MessageService::current().message(text, MessageService::Icon::Information);
}

void frmPersonTax::fillGrid()
{
    // Filling cells would raise cellChanged and send the shown text back through itemEdited as if
    // it had been typed.
    const QSignalBlocker block(m_grid);
    m_filling = true;
    m_grid->setRowCount(int(m_logic->rows().size()));
    for (int r = 0; r < m_grid->rowCount(); ++r)
        fillRow(r);
    m_filling = false;
}

void frmPersonTax::fillRow(int row)
{
    const QSignalBlocker block(m_grid);
    const TaxGridRow& shown = m_logic->rows().at(row);
    // The table owns its items and deletes the one replaced, so no pointer to the old item may be
    // kept across this call.
    m_grid->setItem(row, 0, new QTableWidgetItem(shown.item));
    auto* box = qobject_cast<QComboBox*>(m_grid->cellWidget(row, 1));
    if (!box) {
        box = new QComboBox(m_grid);
        box->setObjectName(u"cboField"_s);
        // The blank entry carries -1 and the others their index in fields(), so entry 2 stands at
        // box position 3. Use the data, not the position, when talking to the logic.
        box->addItem(QString(), -1);
        for (qsizetype i = 0; i < m_logic->fields().size(); ++i)
            box->addItem(PersonTaxExport::entryText(m_logic->fields()[i]), int(i));
        m_grid->setCellWidget(row, 1, box);
        connect(box, &QComboBox::activated, this, [this, box](int index) {
            int r = 0;
            // The row is looked up at the time of use because deletions shift it: a box made for
            // row 3 serves row 2 once row 1 is gone.
            while (r < m_grid->rowCount() && m_grid->cellWidget(r, 1) != box)
                ++r;
            if (r == m_grid->rowCount())
                return;
            const QString refusal = m_logic->chooseEntry(r, box->itemData(index).toInt());
            // Redrawing after a refusal puts the box back to the entry the logic still holds.
            fillRow(r);
            tell(refusal);
        });
    }
    const QSignalBlocker blockBox(box);
    box->setCurrentIndex(box->findData(shown.entry));
}

void frmPersonTax::itemEdited(int row, int column)
{
    if (m_filling || column != 0)
        return;
    // The text is read before fillRow replaces the item; a missing item counts as empty text.
    const QString refusal = m_logic->setItem(row, m_grid->item(row, 0) ? m_grid->item(row, 0)->text() : QString());
    fillRow(row);
    tell(refusal);
}

void frmPersonTax::addRow()
{
    m_logic->addRow();
    m_grid->setRowCount(int(m_logic->rows().size()));
    // Only the last row is drawn, which relies on the logic adding new rows at the end.
    fillRow(m_grid->rowCount() - 1);
}

void frmPersonTax::deleteRow()
{
    if (m_logic->rows().isEmpty()) {
        MessageService::current().message(u"没有可删除的记录！"_s, MessageService::Icon::Information, u"提示信息"_s);
        return;
    }
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    (void)m_logic->deleteRow(row);
    // Removed from the grid as well as from the logic, so that row numbers keep matching.
    m_grid->removeRow(row);
}

void frmPersonTax::moveRow(int by)
{
    if (m_logic->rows().isEmpty())
        return;
    const int row = m_grid->currentRow();
    // The editing test comes first, so the logic is not touched while a cell is open; otherwise
    // the typed text could land in the row that moved into its place. The cast holds because the
    // constructor creates a TaxGrid.
    if (static_cast<TaxGrid*>(m_grid)->isEditing() || !m_logic->moveRow(row, by)) {
        m_grid->setFocus();
        return;
    }
    fillRow(row);
    fillRow(row + by);
    // The selection follows the moved row, so repeated clicks carry the same row on: from 2 to 3,
    // then to 4.
    m_grid->setCurrentCell(row + by, 0);
    m_grid->selectRow(row + by);
}

void frmPersonTax::save()
{
    const QString answer = m_logic->save();
    // Failure is recognised only by this opening text, so it must match the wording that the
    // logic's save() returns.
    if (answer.startsWith(u"保存失败！"_s))
        MessageService::current().message(answer, MessageService::Icon::Critical);
    else
        tell(answer);
}

void frmPersonTax::exportXml()
{
    if (const QString refusal = m_logic->checkHandOver(); !refusal.isEmpty()) {
        tell(refusal);
        return;
    }
    const auto programs = PersonTaxExport::handOverPrograms(m_env.programs);
    // The result holds either a refusal text or the list of programs, the list being the first
    // alternative.
    if (const QString* refusal = std::get_if<QString>(&programs)) {
        tell(*refusal);
        return;
    }
    const QList<wj::AllowedProgram>& list = std::get<0>(programs);
    QMenu menu(u"个税申报单位"_s, this);
    menu.setObjectName(u"PopMnu1"_s);
    for (qsizetype i = 0; i < list.size(); ++i)
        menu.addAction(list[i].caption)->setData(int(i));
    // The menu opens 113 pixels right of and 46 below the corner of the window frame.
    const QPoint at = frameGeometry().topLeft() + QPoint(twips(1700), twips(700));
    int chosen = -1;
    if (m_env.popMenu) {
        chosen = m_env.popMenu(menu, at);
    } else if (QAction* a = menu.exec(at)) {
        chosen = a->data().toInt();
    }
    // Covers a dismissed menu, which leaves -1, as well as an index from popMenu that is outside
    // the list.
    if (chosen >= 0 && chosen < list.size())
        runProgram(list[chosen]);
}

void frmPersonTax::runProgram(const wj::AllowedProgram& program)
{
    tell(m_logic->handOver(program) == HandOverOutcome::Done ? u"导出完毕！"_s
                                                               : u"由于第三方软件提供服务出错， 导致导出失败！"_s);
}

void frmPersonTax::exportSheet()
{
    if (const QString refusal = m_logic->checkSheet(); !refusal.isEmpty()) {
        tell(refusal);
        return;
    }
    UpdateCheckTax();
    // Taken from the box and not from the store, so a failed write does not change what this
    // export contains.
    const bool withZero = m_check->isChecked();
    const Result<QList<TaxExportRecord>> records = m_logic->records(withZero, m_env.reportPersons);
    if (!records.ok()) {
        MessageService::current().message(records.error().text(), MessageService::Icon::Critical);
        return;
    }
    if (records->isEmpty()) {
        tell(u"无数据导出！"_s);
        return;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString chosen = MessageService::current().saveFileName(
        u"另存为"_s, QDir(documents).filePath(PersonTaxExport::proposedSheetName(withZero)),
        u"Excel 文件 (*.xlsx)"_s);
    if (chosen.isEmpty())
        return;
    if (const QString refusal = PersonTaxExport::checkSheetName(chosen); !refusal.isEmpty()) {
        tell(refusal);
        return;
    }
    // The file is written under the target name, which may differ from the chosen one, so
    // mayReplace gets both. Declining ends the export before anything is written.
    const QString target = PersonTaxExport::sheetTarget(chosen);
    if (!MessageService::current().mayReplace(chosen, target))
        return;
    QList<QStringList> rows;
    rows.reserve(records->size());
    for (const TaxExportRecord& r : *records)
        rows.append(m_logic->sheetRow(r));
    QString reason;
    // reason is shown only on failure; a written sheet brings no message.
    if (!PersonTaxExport::writeSheet(target, m_logic->sheetHeader(), rows, &reason))
        MessageService::current().message(reason, MessageService::Icon::Critical);
}

void frmPersonTax::closeEvent(QCloseEvent* event)
{
    UpdateCheckTax();
    QDialog::closeEvent(event);
}

frmPersonTaxExportSelect::frmPersonTaxExportSelect(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"frmPersonTaxExportSelect"_s);
    setWindowTitle(u"导出选择"_s);
    auto* layout = new QVBoxLayout(this);
    // The order of these texts defines the numbers choice() returns, so a new option belongs at
    // the end.
    for (const QString& text : {u"全部人员信息"_s, u"有代扣税人员信息"_s, u"本月工资在发人员信息"_s}) {
        auto* option = new QRadioButton(text, this);
        layout->addWidget(option);
        m_options.append(option);
    }
    // Radio buttons under one parent exclude each other, so starting with one checked keeps
    // exactly one checked.
    m_options.first()->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"确定"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"取消"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

int frmPersonTaxExportSelect::choice() const
{
    for (qsizetype i = 0; i < m_options.size(); ++i)
        if (m_options[i]->isChecked())
            return int(i);
    // Reached only with no button checked; the answer is then the same as for the first option.
    return 0;
}

} // namespace wj::tax
