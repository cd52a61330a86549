/*
 * Shows one person's items in a two-column table and passes the edited texts to PageEdit for
 * saving. PageEdit holds the page: fill() copies it into the widgets, the itemChanged handler
 * checks number entries as they arrive, and okClicked() collects the cells again in the same line
 * order. step() loads another person through the Walk callbacks, and the load has to come before
 * fill(), which reads the page. The PageEdit is held by reference and must outlive the dialog.
 */
#include "payroll/ui/frmdatainput.h"

#include "platform/ui/messageservice.h"
#include "shell/texthelpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

frmDataInput::frmDataInput(PageEdit& edit, QString categoryName, PageEdit::Lock lock, Walk walk, int currentRow,
                           QWidget* parent)
    : QDialog(parent)
    , m_edit(edit)
    , m_categoryName(std::move(categoryName))
    , m_lock(std::move(lock))
    , m_walk(std::move(walk))
    , m_currentRow(currentRow)
{
    setObjectName(u"frmDataInput"_s);
    setWindowTitle(u"工资数据录入---页编辑"_s);
    auto* head = new QGridLayout;
    const QString captions[5] = {u"类别名称："_s, u"部门："_s, u"人员类别："_s, u"人员编号："_s, u"人员姓名："_s};
    const QString names[5] = {u"lblGrade"_s, u"lblDept"_s, u"lblPsnGrd"_s, u"lblPsnNum"_s, u"lblPsnName"_s};
    for (int i = 0; i < 5; ++i) {
        // Two caption and value pairs share a grid row: i = 3 gives row 1 with the caption in
        // column 2 and the value in column 3, and i = 4 starts row 2 at column 0.
        head->addWidget(new QLabel(captions[i], this), i / 2, (i % 2) * 2);
        m_header[i] = new QLabel(this);
        m_header[i]->setObjectName(names[i]);
        head->addWidget(m_header[i], i / 2, (i % 2) * 2 + 1);
    }
    m_grid = new QTableWidget(0, 2, this);
    m_grid->setObjectName(u"SgrdInput"_s);
    m_grid->setHorizontalHeaderLabels({u"项目名"_s, u"内容"_s});
    // Integer division gives 133 and 120 pixels; the second column is then stretched to fill the
    // table.
    m_grid->setColumnWidth(0, 2000 / 15);
    m_grid->setColumnWidth(1, 1800 / 15);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    auto* totals = new QHBoxLayout;
    const QString totalNames[3] = {u"应发合计"_s, u"扣款合计"_s, u"实发合计"_s};
    for (int i = 0; i < 3; ++i) {
        m_totalCaption[i] = new QLabel(totalNames[i] + u"："_s, this);
        m_totalCaption[i]->setObjectName(u"lblTotalCaption"_s + QString::number(i + 1));
        m_total[i] = new QLabel(this);
        m_total[i]->setObjectName(u"lblTotal"_s + QString::number(i + 1));
        totals->addWidget(m_totalCaption[i]);
        totals->addWidget(m_total[i]);
        m_totalCaption[i]->hide();
        m_total[i]->hide();
    }
    totals->addStretch();
    m_state = new QLabel(u"状态："_s + m_edit.stateText(), this);
    m_state->setObjectName(u"lblState"_s);
    m_previous = new QPushButton(u"<上一人"_s, this);
    m_previous->setObjectName(u"cmdPrevious"_s);
    m_next = new QPushButton(u"下一人>"_s, this);
    m_next->setObjectName(u"cmdNext"_s);
    m_ok = new QPushButton(u"确认"_s, this);
    m_ok->setObjectName(u"cmdOK"_s);
    auto* cancel = new QPushButton(u"取消"_s, this);
    cancel->setObjectName(u"cmdCancel"_s);
    // With no auto-default button left, Return pressed in the table does not set off one of these.
    for (QPushButton* b : {m_previous, m_next, m_ok, cancel})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_state);
    buttons->addStretch();
    for (QPushButton* b : {m_previous, m_next, m_ok, cancel})
        buttons->addWidget(b);
    auto* top = new QVBoxLayout(this);
    top->addLayout(head);
    top->addWidget(m_grid, 1);
    top->addLayout(totals);
    top->addLayout(buttons);

    connect(m_previous, &QPushButton::clicked, this, [this] { step(-1); });
    connect(m_next, &QPushButton::clicked, this, [this] { step(1); });
    connect(m_ok, &QPushButton::clicked, this, &frmDataInput::okClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() != 1 || item->row() >= m_edit.page().lines.size() || m_grid->signalsBlocked())
            return;
        const ChangeItem& it = m_edit.page().lines[item->row()].item;
        if (!it.isNumber())
            return;
        // A number entry is shown formatted; one that does not begin with a digit goes back.
        const std::optional<QString> text = PageEdit::numberEntry(item->text(), it.decimals);
        // The writes below would raise itemChanged again, so the table is silenced for them.
        // Qt::UserRole keeps the last accepted text, which is what a refused entry falls back to.
        const QSignalBlocker quiet(m_grid);
        item->setText(text ? *text : item->data(Qt::UserRole).toString());
        if (text)
            item->setData(Qt::UserRole, *text);
    });

    enableSteps();
    fill();
    if (!m_edit.okEnabled())
        m_ok->setEnabled(false);
    resize(420, 460);
}

// Rows count from 1: with 5 rows, row 1 allows only the next person and row 5 only the previous.
// An empty walk has 0 rows and leaves both buttons off.
void frmDataInput::enableSteps()
{
    m_previous->setEnabled(m_walk.rows > 1 && m_currentRow > 1);
    m_next->setEnabled(m_walk.rows > 1 && m_currentRow < m_walk.rows);
}

void frmDataInput::fill()
{
    const PersonPage& page = m_edit.page();
    m_header[0]->setText(m_categoryName);
    m_header[1]->setText(page.department);
    m_header[2]->setText(page.personCategory);
    m_header[3]->setText(page.number);
    m_header[4]->setText(page.name);
    for (int i = 0; i < 3; ++i) {
        m_total[i]->setText(page.totals[i]);
        m_totalCaption[i]->setVisible(page.totalShown[i]);
        m_total[i]->setVisible(page.totalShown[i]);
    }
    // No signal leaves the table while it is rebuilt, so the itemChanged handler sees only later
    // edits. The block lasts to the end of the method.
    const QSignalBlocker quiet(m_grid);
    m_grid->setRowCount(0);
    m_grid->setRowCount(int(page.lines.size()));
    for (int r = 0; r < page.lines.size(); ++r) {
        const PersonPage::Line& line = page.lines[r];
        auto* name = new QTableWidgetItem(line.item.name);
        name->setFlags(Qt::ItemIsEnabled);
        name->setBackground(Qt::white);
        auto* value = new QTableWidgetItem(line.text);
        // The loaded text counts as the first accepted value, so a bad number typed before any
        // good one brings it back.
        value->setData(Qt::UserRole, line.text);
        value->setBackground(Qt::white);
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (!m_edit.readOnly())
            flags |= Qt::ItemIsEditable;
        value->setFlags(flags);
        if (line.item.isNumber())
            value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->setItem(r, 0, name);
        m_grid->setItem(r, 1, value);
    }
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentCell(0, 1);
    m_grid->setFocus();
}

// setText runs the itemChanged handler before it returns, so a number is already formatted or put
// back when the checks below start; for numbers they only decide the answer. Text items are not
// touched by the handler, so an overlong one is put back here. A line outside the table has no
// item and is refused at the start.
bool frmDataInput::enterValue(int line, const QString& text)
{
    QTableWidgetItem* item = m_grid->item(line, 1);
    if (!item || !(item->flags() & Qt::ItemIsEditable))
        return false;
    const QString before = item->text();
    item->setText(text);
    const ChangeItem& it = m_edit.page().lines[line].item;
    if (it.isNumber() && !PageEdit::numberEntry(text, it.decimals))
        return false;
    if (!it.isNumber() && shell::AnsiLen(text) > it.length) {
        item->setText(before);
        return false;
    }
    return true;
}

// The texts go to save() by position, one for each table row, so the rows must stay in the order
// of the page's lines. Only Written and Unchanged go on to the next person; the other results
// return and keep this one on screen.
void frmDataInput::okClicked()
{
    QStringList texts;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        texts << m_grid->item(r, 1)->text();
    switch (m_edit.save(texts, m_lock)) {
    case PageEdit::Saved::LockRefused:
    case PageEdit::Saved::Failed:
        // The typed values stay for another try.
        MessageService::current().message(PageEdit::saveFailedMessage(), MessageService::Icon::Warning);
        return;
    case PageEdit::Saved::InUse:
        MessageService::current().message(m_edit.error(), MessageService::Icon::Warning);
        return;
    case PageEdit::Saved::Refused:
        return;
    case PageEdit::Saved::NoRight:
        MessageService::current().message(PageEdit::noRightMessage(), MessageService::Icon::Critical);
        return;
    // A closed month cannot be saved again, so OK goes off, and fill() replaces the typed values
    // with those of the page.
    case PageEdit::Saved::MonthClosed:
        MessageService::current().message(m_edit.error(), MessageService::Icon::Information);
        m_state->setText(u"状态："_s + m_edit.stateText());
        m_ok->setEnabled(false);
        fill();
        return;
    case PageEdit::Saved::Written:
        m_wrote = true;
        break;
    case PageEdit::Saved::Unchanged:
        break;
    }
    // On the last row, or with no walk, there is nobody to go on to, and the cells are refreshed
    // from the page instead.
    if (m_next->isEnabled())
        step(1);
    else
        fill();
}

void frmDataInput::step(int delta)
{
    // An empty walk has to leave here, as std::clamp below needs an upper bound of at least 1.
    if (m_walk.rows <= 0 || !m_walk.personAt)
        return;
    // At either end the clamp gives the same row back: with 5 rows, a step of 1 from row 5 stays
    // at 5 and nothing is reloaded.
    const int row = std::clamp(m_currentRow + delta, 1, m_walk.rows);
    if (row == m_currentRow)
        return;
    // Values typed since the last save are dropped.
    m_currentRow = row;
    m_edit.load(m_walk.personAt(row));
    if (m_walk.moveTo)
        m_walk.moveTo(row);
    enableSteps();
    fill();
}

} // namespace wj::payroll
