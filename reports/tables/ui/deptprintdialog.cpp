/*
 * Prints a payroll table department by department: a modal tree takes the ticks, then a loop has
 * the owner window refill its grid and hands that grid to the print service. Control runs through
 * showRun(), which loads, blocks in exec() and clears up however the dialog closed.
 * DeptPrintChoice holds the ticks, and the tree's images merely mirror them. The run state
 * (m_bPPrn, m_iStopPrn, m_levels) is readable from outside through getters, so it has to be set
 * before a signal or print call goes out. The two subclasses differ in their Twin values and their
 * hooks around the prints.
 */
#include "reports/tables/ui/deptprintdialog.h"

#include "platform/ui/flexgrid.h"
#include "platform/ui/gridprinter.h"
#include "platform/ui/messageservice.h"
#include "reports/tables/ui/payrolltablewindow.h"
#include "shell/printrun.h"
#include "shell/session.h"
#include "shell/ui/windowhelpers.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

// context() is called in this body, so m_owner and m_services must already be bound. The services
// are kept by reference and have to outlive the dialog, whose destructor still uses them.
DeptPrintDialog::DeptPrintDialog(PayrollTableWindow& owner, const PayrollTableServices& services, Twin twin)
    : QDialog(&owner)
    , m_owner(owner)
    , m_services(services)
    , m_ownerName(owner.windowName())
    , m_twin(twin)
    , m_definitions(*services.db)
{
    setObjectName(QString::fromUtf16(twin.name));
    setWindowTitle(QString::fromUtf16(twin.caption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_choice = std::make_unique<DeptPrintChoice>(*m_services.store, m_definitions, context());

    auto* label = new QLabel(u"请选择要打印的部门:"_s, this);
    label->setObjectName(u"Label1"_s);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(u"TvwDep"_s);
    m_tree->setHeaderHidden(true);
    shell::setTreeImages(m_tree, shell::deptTreeImages());
    // A click toggles the choice, not the item. The root carries a key but stands for no
    // department, so it is filtered out here together with items that have no key.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const QString key = shell::nodeKey(item);
        if (!key.isEmpty() && key != QString::fromUtf16(shell::kDeptRootKey))
            clickNode(shell::codeOfDeptKey(key));
    });

    m_frame = new QGroupBox(u"连续打印选项"_s, this);
    m_frame->setObjectName(u"Frame1"_s);
    m_chkPageSum = new QCheckBox(u"需要页小计"_s, m_frame);
    m_chkPageSum->setObjectName(u"ChkPageSum"_s);
    m_edtProws = new QLineEdit(m_frame);
    m_edtProws->setObjectName(u"EdtProws"_s);
    m_edtProws->installEventFilter(this);
    auto* rowsLabel = new QLabel(u"每页打印行数"_s, m_frame);
    rowsLabel->setObjectName(u"Label2"_s);
    auto* options = new QHBoxLayout(m_frame);
    options->addWidget(m_chkPageSum);
    options->addStretch(1);
    options->addWidget(rowsLabel);
    options->addWidget(m_edtProws);
    // Hiding the frame does not clear its controls: load() still writes 30 and a tick into them.
    // pageSubtotals() and rowsPerPage() therefore test the twin before they read a control.
    m_frame->setVisible(twin.rowsPerPage);

    m_cmdPrn = new QPushButton(u"打 印"_s, this);
    m_cmdPrn->setObjectName(u"Cmdprn"_s);
    m_cmdCancel = new QPushButton(u"取 消"_s, this);
    m_cmdCancel->setObjectName(u"Cmdcancel"_s);
    connect(m_cmdPrn, &QPushButton::clicked, this, &DeptPrintDialog::Cmdprn_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &DeptPrintDialog::Cmdcancel_Click);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdPrn);
    buttons->addWidget(m_cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_frame);
    layout->addLayout(buttons);
    resize(420, 460);
}

// The print service may still hold this dialog's pointer when the owner destroys it, so the entry
// is taken back first.
DeptPrintDialog::~DeptPrintDialog()
{
    withdraw();
}

void DeptPrintDialog::showRun()
{
    load();
    MessageService::current().exec(*this);
    // However it ended, nothing runs once it is gone.
    m_bPPrn = false;
    m_bFormexist = false;
    withdraw();
}

// Resets what an earlier showing left behind: flags, buttons, ticks and tree. The print button
// stays off until followCount() has seen a ticked department.
void DeptPrintDialog::load()
{
    shell::CenterForm(this);
    m_bPPrn = true;
    m_bFormexist = true;
    m_iStopPrn = 0;
    if (m_services.print)
        m_services.print->service.setContinuousPrint(m_ownerName, this);
    m_cmdPrn->setEnabled(false);
    m_cmdCancel->setEnabled(true);
    m_edtProws->setText(u"30"_s);
    m_chkPageSum->setChecked(true);

    // This workstation's last choice for the table starts ticked.
    m_choice = std::make_unique<DeptPrintChoice>(*m_services.store, m_definitions, context());
    if (const Status loaded = m_choice->load(); !loaded.ok())
        MessageService::current().message(loaded.error().text(), MessageService::Icon::Critical, u"工资表"_s);

    m_tree->clear();
    auto* root = new QTreeWidgetItem(m_tree, {m_services.state->gcAccName});
    root->setData(0, shell::NodeKeyRole, QString::fromUtf16(shell::kDeptRootKey));
    shell::setNodeImage(root, QString::fromUtf16(shell::kImageOpen));
    // Maps node keys to items already made, so that a node finds its parent in one pass. This
    // needs parents to come before their children in nodes(); a node whose parent key is not yet
    // known hangs under the root.
    QHash<QString, QTreeWidgetItem*> byKey{{shell::nodeKey(root), root}};
    for (const shell::DeptTreeNode& n : m_choice->forest().nodes()) {
        auto* node = new QTreeWidgetItem(byKey.value(n.parentKey, root), {n.name});
        node->setData(0, shell::NodeKeyRole, n.key);
        byKey.insert(n.key, node);
    }
    root->setExpanded(true);
    showTicks();
    followCount();
}

DeptPrintContext DeptPrintDialog::context() const
{
    return {m_services.state->gGrade.cWjGradeNum, m_owner.tableId(), m_services.session->gcMachine,
            m_services.state->gGrade.cDepLevel, m_owner.FieldDept()};
}

// Repaints the whole tree rather than the clicked node, so that other ticks changed by the same
// click show as well.
void DeptPrintDialog::showTicks()
{
    for (QTreeWidgetItem* node : shell::deptNodes(m_tree)) {
        const bool ticked = m_choice->isTicked(shell::codeOfDeptKey(shell::nodeKey(node)));
        shell::setNodeImage(node, QString::fromUtf16(ticked ? shell::kImageChecked : shell::kImageClosed));
    }
}

// With nothing ticked the print button is neither enabled nor the default, so Enter cannot start
// an empty run.
void DeptPrintDialog::followCount()
{
    const bool any = m_choice->count() != 0;
    m_cmdPrn->setEnabled(any);
    m_cmdPrn->setDefault(any);
}

void DeptPrintDialog::clickNode(const QString& code)
{
    m_choice->click(code);
    showTicks();
    followCount();
}

bool DeptPrintDialog::pageSubtotals() const
{
    return m_twin.rowsPerPage && m_chkPageSum->isChecked();
}

// 0 stands for no rows-per-page setting, as for the pay slips; otherwise the box's text is parsed
// by DeptPrintChoice.
int DeptPrintDialog::rowsPerPage() const
{
    return m_twin.rowsPerPage ? DeptPrintChoice::rowsPerPage(m_edtProws->text()) : 0;
}

void DeptPrintDialog::Cmdprn_Click()
{
    // Cancel is off while the run lasts; each way out of this method has to switch it on again.
    m_cmdCancel->setEnabled(false);
    // Filled before the first Preparedata(i), since i is an index into this list and its receiver
    // can fetch it through gSelDeptLevels().
    m_levels = m_choice->gSelDeptLevels();
    if (const DeptPrintChoice::Refusal refusal = m_choice->check(m_edtProws->text(), m_twin.rowsPerPage);
        refusal != DeptPrintChoice::Refusal::None) {
        MessageService::current().message(DeptPrintChoice::refusalText(refusal), MessageService::Icon::Information,
                                          u"工资表"_s);
        m_cmdCancel->setEnabled(true);
        return;
    }
    // Hidden while the departments pass through it, and shown again once the window's own
    // department is back.
    m_owner.dbgd()->hide();
    for (int i = 0; i < m_levels.size(); ++i) {
        // The page setup comes once, before the first department.
        m_owner.setBPPrn(i == 0);
        // The lines below read the owner's labels and grid, so the refill must be finished when
        // this returns. That holds for a direct connection, not for a queued one.
        Q_EMIT Preparedata(i);
        // The month's work table serves every department: built for the first only.
        m_owner.setRebuild(false);
        if (m_services.print) {
            // Filled anew on every pass, because the refill may have changed the head count, the
            // department and the title.
            shell::PrnHead& head = m_services.print->service.gPrnHead;
            head.cPsnAmt = m_owner.lblPsnAmt()->text();
            head.cMonth = m_owner.cmbMonth()->currentText();
            head.cDate = m_owner.lblDate()->text();
            head.cFlag = QString::fromUtf16(m_twin.flag);
            head.cDept = m_owner.deptOfLabel();
            head.cTitle = m_owner.lblTable()->text();
            beforeEachPrint(i);
            m_services.print->service.PrintGrid(m_owner, *m_owner.printGrid(), m_twin.printTable,
                                                shell::PrintService::Print);
        }
        // Tested after the print, so a stop ends the run behind the current department. With three
        // departments and the flag set during the second, i = 0 and 1 are printed and 2 is
        // skipped.
        if (m_iStopPrn == 1)
            break;
    }
    // The hook comes before the closing refill, so the control's settings are restored on a full
    // and on a stopped run alike.
    afterPrints();
    m_iStopPrn = 0;
    m_owner.setBPPrn(false);
    // Lowered before the signal below, so that a receiver asking bPPrn() no longer sees a run.
    // Rebuilding is switched on again after that signal, which lets the last refill use the
    // existing work table too.
    m_bPPrn = false;
    // The window shows its own department again, without page subtotals.
    Q_EMIT Preparedata(-1);
    m_owner.setRebuild(true);
    m_bFormexist = false;
    m_owner.dbgd()->show();
    m_cmdCancel->setEnabled(true);
    withdraw();
    accept();
}

void DeptPrintDialog::Cmdcancel_Click()
{
    m_bPPrn = false;
    m_bFormexist = false;
    withdraw();
    reject();
}

// Clears the entry only if it is this dialog's own, so another dialog announced under the same
// owner name is left alone. It can be called repeatedly: a button, showRun() and the destructor
// may each do so for one showing.
void DeptPrintDialog::withdraw()
{
    if (m_services.print && m_services.print->service.continuousPrint(m_ownerName) == this)
        m_services.print->service.setContinuousPrint(m_ownerName, nullptr);
}

// Serves the title bar's close box. Esc goes straight to reject() without a close event, which is
// why showRun() repeats these steps.
void DeptPrintDialog::closeEvent(QCloseEvent* event)
{
    m_bPPrn = false;
    m_bFormexist = false;
    withdraw();
    QDialog::closeEvent(event);
}

// The selection waits for the next turn of the event loop: this filter runs before the box handles
// its focus event, and the mouse press that follows would set the cursor and drop a selection made
// now. The event itself is passed on.
bool DeptPrintDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The box's whole text is selected as it takes the focus, so that a number typed replaces it.
    if (watched == m_edtProws && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, m_edtProws, &QLineEdit::selectAll);
    return QDialog::eventFilter(watched, event);
}

frmWjFFBLD::frmWjFFBLD(PayrollTableWindow& owner, const PayrollTableServices& services)
    : DeptPrintDialog(owner, services, {u"frmWjFFBLD", u"工资发放表连续打印", u"工资打印标志", 10, true})
{
}

frmWjFFTLD::frmWjFFTLD(PayrollTableWindow& owner, const PayrollTableServices& services)
    : DeptPrintDialog(owner, services, {u"frmWjFFTLD", u"工资发放条连续打印", u"工资条标志", 11, false})
{
}

void frmWjFFTLD::beforeEachPrint(int i)
{
    // The job is named by the department and numbered by the portal; a failure leaves it unnamed.
    QString text = u" 工资发放条"_s + m_owner.deptOfLabel();
    // A missing numbering service counts as a failed one. Both clear the name, or the previous
    // department's name and number would stay on this job.
    const std::optional<int> number = m_services.printJobNo ? m_services.printJobNo(text) : std::nullopt;
    if (number)
        m_owner.printer().setJobName(text, *number);
    else
        m_owner.printer().setJobName({}, 0);
    m_owner.printer().property1 = i == 0;
    // The print service leaves the slips' print dialog to the control: the run
    // asks it before its first department only, as the signature sheet's does.
    ui::GridPrinter& printer = m_owner.printer();
    // Saved on the first pass only; from i = 1 on the control holds the run's own value. Starting
    // from true, the run saves true, sets true for i = 0 and false for i = 1, and afterPrints()
    // puts true back.
    if (i == 0)
        m_dialogBefore = printer.brtpUseSetupDialog;
    printer.brtpUseSetupDialog = i == 0;
}

void frmWjFFTLD::afterPrints()
{
    // Empty when no department reached the print step, for instance without a print service; the
    // control's setting is then left as it is. The reset makes the next run save afresh.
    if (m_dialogBefore)
        m_owner.printer().brtpUseSetupDialog = *m_dialogBefore;
    m_dialogBefore.reset();
}

} // namespace wj::reports
