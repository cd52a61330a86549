/*
 * Builds the dialogs that filter, replace and total the interface data. The filter and replace
 * dialogs share one condition box, whose fields come from the shown columns; on confirmation they
 * pass its condition to InterfaceData and stay open when that reports a problem, so the entry can
 * be corrected. The totals dialog displays a finished TransferPlan and tells its caller through
 * the dialog result whether the operator confirmed; it transfers nothing itself. Given a PrintRun,
 * it also reads the print margins on opening and saves them on closing.
 */
#include "closing/ui/jkdialogs.h"

#include "platform/core/log.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgridaccess.h"
#include "platform/ui/gridprinter.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/suitequerybuilder.h"
#include "shell/printrun.h"
#include "shell/ui/printkeys.h"
#include "shell/ui/windowhelpers.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace wj::closing {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

// Hands back two things: the frame as the result, for the caller's layout, and the builder through
// the out parameter, for reading the condition later. Qt's parent chain owns both (owner, frame,
// builder), so the caller must not delete them, and the builder pointer is good only while the
// frame lives.
QGroupBox* conditionFrame(QWidget* owner, const InterfaceData& data, ui::SuiteQueryBuilder** builder)
{
    auto* frame = new QGroupBox(u"条件"_s, owner);
    frame->setObjectName(u"Frame1"_s);
    auto* b = new ui::SuiteQueryBuilder(frame);
    b->setObjectName(u"Query1"_s);
    // One field per grid column from 人员编号 on, under the working table's own names.
    for (int at : data.shownColumns()) {
        // shownColumns() yields positions in columns(), not positions on the grid, so each one is
        // looked up there.
        const DataColumn& c = data.columns()[at];
        b->registerField(c.caption, true, ui::SuiteQueryBuilder::Typed, c.name);
    }
    b->setColumnLabels(u"项目："_s, u"值："_s);
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(b);
    *builder = b;
    return frame;
}

QPushButton* button(QDialog* owner, const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, owner);
    b->setObjectName(name);
    return b;
}

// Replaces the whole set of window flags, so any extra flag has to be added after this call or it
// is lost.
void fixedDialog(QDialog* dialog)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint);
}

} // namespace

Frmjkfilter::Frmjkfilter(InterfaceData& rows, QWidget* parent)
    : QDialog(parent)
    , m_data(rows)
{
    setObjectName(u"Frmjkfilter"_s);
    setWindowTitle(u"数据筛选"_s);
    setProperty("helpContextId", 36000100);
    fixedDialog(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(conditionFrame(this, rows, &m_builder));
    auto* note = new QLabel(u"说明：所有选项为空为选择全部人员"_s, this);
    note->setObjectName(u"Label1"_s);
    auto* ok = button(this, u"Command1"_s, u"确认"_s);
    ok->setDefault(true);
    auto* cancel = button(this, u"Command2"_s, u"取消"_s);
    auto* row = new QHBoxLayout;
    row->addWidget(note, 1);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &Frmjkfilter::Command1_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    shell::CenterForm(this);
}

// Closes with accept only once the rows have been filtered; after an error the dialog and the
// entered condition stay as they are.
void Frmjkfilter::Command1_Click()
{
    const db::Condition condition = m_builder->condition();
    // An empty condition means everybody, as the note in the dialog says, so it goes to show()
    // instead of being applied as a filter.
    const Status applied = condition.isEmpty() ? m_data.show() : m_data.applyFilter(condition);
    if (!applied.ok()) {
        logged(lcClosing(), applied.error(), u"filtering the interface data"_s);
        MessageService::current().message(u"输入的筛选条件非法，请修改！"_s, MessageService::Icon::Critical,
                                          windowTitle(), MessageService::Buttons::Ok, 0, true);
        return;
    }
    accept();
}

frmjkreplace::frmjkreplace(InterfaceData& rows, QWidget* parent)
    : QDialog(parent)
    , m_data(rows)
{
    setObjectName(u"frmjkreplace"_s);
    setWindowTitle(u"数据替换"_s);
    setProperty("helpContextId", 36000200);
    fixedDialog(this);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* l1 = new QLabel(u"将项目："_s, this);
    l1->setObjectName(u"Label1"_s);
    m_columns = new QComboBox(this);
    m_columns->setObjectName(u"Combo1"_s);
    // Each entry carries its column number as item data, because the place in the box differs from
    // it. If the replaceable columns were 3 and 5, choosing the second entry gives index 1 but
    // data 5, and 5 is what the replacement needs.
    for (int c : rows.replaceableColumns())
        m_columns->addItem(rows.columns()[c].caption, c);
    auto* l2 = new QLabel(u"替换成："_s, this);
    l2->setObjectName(u"Label2"_s);
    m_value = new QPlainTextEdit(this);
    m_value->setObjectName(u"Text1"_s);
    m_value->setFixedHeight(m_value->fontMetrics().height() * 3);
    top->addWidget(l1);
    top->addWidget(m_columns, 1);
    top->addWidget(l2);
    top->addWidget(m_value, 1);
    layout->addLayout(top);
    layout->addWidget(conditionFrame(this, rows, &m_builder));
    auto* notes = new QGroupBox(u"说明"_s, this);
    notes->setObjectName(u"Frame2"_s);
    auto* noteLayout = new QVBoxLayout(notes);
    auto* note = new QLabel(u"用户可在“替换成”框中直接输入表达式。                    如：将“满勤天数”替换成天数“20”"_s, notes);
    note->setWordWrap(true);
    noteLayout->addWidget(note);
    auto* ok = button(this, u"Command1"_s, u"确认"_s);
    // Enter presses this button from the combo box, but inside the value box it is taken as a line
    // break, since a QPlainTextEdit handles the key itself.
    ok->setDefault(true);
    auto* cancel = button(this, u"Command2"_s, u"取消"_s);
    auto* row = new QHBoxLayout;
    row->addWidget(notes, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    row->addLayout(buttons);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &frmjkreplace::Command1_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (m_columns->count() > 0)
        m_columns->setCurrentIndex(0);
    shell::CenterForm(this);
}

// Asks for confirmation, then lets InterfaceData do the replacement and turns its outcome into a
// message. Only Done closes the dialog; the other outcomes leave the entries in place for another
// try.
void frmjkreplace::Command1_Click()
{
    MessageService& ms = MessageService::current();
    // The column test runs only after OK. It is needed because an empty box has no current data,
    // and toInt() would turn that into 0, a real column number.
    if (ms.message(u"数据替换后不可恢复，确认吗！"_s, MessageService::Icon::Question, u"数据接口"_s,
                   MessageService::Buttons::OkCancel) != MessageService::Answer::Ok ||
        m_columns->currentIndex() < 0)
        return;
    Error why;
    switch (m_data.replace(m_columns->currentData().toInt(), m_value->toPlainText(), m_builder->condition(), &why)) {
    case InterfaceData::Replaced::Done:
        // The replacement has already happened here, so a failure to show the rows again is only
        // logged and the dialog still closes as accepted.
        if (const Status shown = m_data.show(); !shown.ok())
            logged(lcClosing(), shown.error(), u"showing the interface data"_s);
        accept();
        return;
    case InterfaceData::Replaced::NothingFound:
        ms.message(u"查找不到指定记录"_s, MessageService::Icon::Information, windowTitle());
        return;
    case InterfaceData::Replaced::BadCondition:
        logged(lcClosing(), why, u"the replace's condition"_s);
        ms.message(u"输入的替换条件非法，请修改！"_s, MessageService::Icon::Critical, windowTitle(),
                   MessageService::Buttons::Ok, 0, true);
        return;
    // Failed and BadValue give the operator the same message; only Failed also leaves its error in
    // the log.
    case InterfaceData::Replaced::Failed:
        logged(lcClosing(), why, u"replacing interface data"_s);
        [[fallthrough]];
    case InterfaceData::Replaced::BadValue:
        ms.message(u"输入替换数据不正确"_s, MessageService::Icon::Critical, u"数据接口"_s);
        return;
    }
}

// The totals are put into the grid here and the plan is not kept. Without a PrintRun the dialog
// still works, but no margins are read or saved and the print button does nothing.
frmDataXH::frmDataXH(const TransferPlan& plan, shell::PrintRun* print, QWidget* parent)
    : QDialog(parent)
    , m_print(print)
{
    setObjectName(u"frmDataXH"_s);
    setWindowTitle(u"数据接口管理"_s);
    fixedDialog(this);
    // Must follow fixedDialog, which would otherwise wipe this flag out.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(u"数据文件审核表"_s, this);
    title->setObjectName(u"Label1"_s);
    QFont f = title->font();
    f.setPointSizeF(14);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    m_grid = new ui::FlexGrid(this);
    m_grid->setObjectName(u"msGrid"_s);
    m_grid->setCols(2);
    // One row more than there are totals, for the headings in row 0. With three totals the grid
    // has four rows, and totals[0] lands in row 1.
    m_grid->setRows(int(plan.totals.size()) + 1);
    m_grid->setFixedCols(0);
    m_grid->setTextMatrix(0, 0, u"项目名"_s);
    m_grid->setTextMatrix(0, 1, u"统计数"_s);
    for (int i = 0; i < plan.totals.size(); ++i) {
        m_grid->setTextMatrix(i + 1, 0, plan.totals[i].first);
        m_grid->setTextMatrix(i + 1, 1, plan.totals[i].second);
    }
    m_grid->gridModel().setColumnAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    m_grid->gridModel().setColumnAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    for (int c = 0; c < 2; ++c)
        m_grid->setColWidth(c, 1500);
    for (int r = 0; r < m_grid->rows(); ++r)
        m_grid->setRowHeight(r, 300);
    layout->addWidget(m_grid, 1);
    auto* printButton = button(this, u"Command1"_s, u"打印"_s);
    auto* done = button(this, u"Command2"_s, u"完成"_s);
    done->setDefault(true);
    auto* cancel = button(this, u"Command3"_s, u"取消"_s);
    auto* row = new QHBoxLayout;
    row->addWidget(printButton);
    row->addStretch(1);
    row->addWidget(done);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(printButton, &QPushButton::clicked, this, &frmDataXH::Command1_Click);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    shell::resizeTwips(this, 4200, 4200);
    shell::CenterForm(this);
    setPrintGrid(*m_grid);
    // Margins that cannot be read are logged and do not keep the totals from being shown.
    if (m_print)
        if (const Status margins = m_print->margins.MarginInit(RTPrn1(), kPrintTable); !margins.ok())
            logged(lcClosing(), margins.error(), u"reading the print margins of the transfer totals"_s);
}

frmDataXH::~frmDataXH() = default;

void frmDataXH::Command1_Click()
{
    if (!m_print)
        return;
    // Previewed (mode 2), under the flag of the payroll transactions' prints.
    shell::runPrintKey(m_print->service, *this, kPrintTable, 2, [](shell::PrnHead& head) {
        head.cFlag = u"工资事务打印标志"_s;
        return true;
    });
}

// QDialog's accept and reject both end here, so the margins are saved whether the operator
// confirms or cancels.
void frmDataXH::done(int result)
{
    if (m_print && !m_marginsSaved) {
        // Set before the attempt, so a save that fails is logged once and not repeated if done
        // runs again.
        m_marginsSaved = true;
        if (const Status margins = m_print->margins.MarginSave(RTPrn1(), kPrintTable); !margins.ok())
            logged(lcClosing(), margins.error(), u"saving the print margins of the transfer totals"_s);
    }
    // The base call hides the dialog and sets its result; without it neither button would close
    // the window.
    QDialog::done(result);
}

} // namespace wj::closing
