/*
 * Shows the report tree and turns a node's selection into enabled buttons and its opening into one
 * of three paths: a payroll table, an analysis or a user report. The button commands go to
 * m_commands, which gets a snapshot from currentNode() where it needs a node and, for deleting and
 * creating, callbacks into this window. load() has to run before use, since it gives the tree its
 * database. m_loading silences selection handling while the tree fills, and m_busy blocks closing
 * while an analysis runs.
 */
#include "reports/manager/ui/frmtablemanager.h"

#include "platform/ui/reporttreewidget.h"
#include "reports/manager/reporthooks.h"
#include "reports/manager/reporttree.h"
#include "reports/manager/ui/frmuseredit.h"
#include "reports/manager/ui/reportgrid.h"
#include "reports/manager/wjbopener.h"
#include "shell/session.h"
#include "shell/ui/windowhelpers.h"
#include "shell/windowregistry.h"

#include <QCloseEvent>
#include <QPushButton>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

// The manager as the opener's caller: the hourglass, hidden before the table
// window shows.
class ManagerCaller final : public OpenerCaller
{
public:
    explicit ManagerCaller(QDialog* window)
        : m_window(window)
    {
    }
    void waitBegin() override
    {
        if (m_window)
            shell::WaitBegin(m_window);
    }
    void waitEnd() override { shell::WaitEnd(); }
    void hideWindow() override
    {
        if (m_window)
            m_window->hide();
    }
    void showWindow() override
    {
        if (m_window)
            m_window->show();
    }
    // The manager deletes itself when it closes.
    bool isOpen() const override { return !m_window.isNull(); }

private:
    // Becomes null when the dialog is destroyed, so later calls touch no dead window and isOpen()
    // turns false.
    QPointer<QDialog> m_window;
};

} // namespace

frmTableManager::frmTableManager(TableManagerServices services, QWidget* parent)
    : QDialog(parent)
    , m_services(std::move(services))
    , m_commands(m_services.env)
{
    setObjectName(u"frmTableManager"_s);
    setWindowTitle(u"账表管理"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    shell::resizeTwips(this, 6450, 6345);
    setFixedSize(size());
    m_tree = new ui::ReportTreeWidget(this);
    m_tree->setObjectName(u"SuiteReportTree"_s);
    placeTwips(m_tree, 210, 210, 5985, 5265);
    const auto button = [this](const QString& text, const QString& name, int left) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        placeTwips(b, left, 5790, 1305, 375);
        return b;
    };
    m_modify = button(u"修改表"_s, u"cmdModify"_s, 180);
    m_regen = button(u"重建表"_s, u"cmdReGen"_s, 1740);
    m_new = button(u"新建表"_s, u"cmdNew"_s, 3300);
    m_del = button(u"删除表"_s, u"cmdDel"_s, 4890);
    connect(m_tree, &ui::ReportTreeWidget::nodeSelected, this, &frmTableManager::nodeSelected);
    connect(m_tree, &ui::ReportTreeWidget::nodeOpened, this, &frmTableManager::nodeOpened);
    connect(m_tree, &ui::ReportTreeWidget::deleteRequested, this, &frmTableManager::reportDeleted);
    connect(m_modify, &QPushButton::clicked, this, &frmTableManager::cmdModify_Click);
    connect(m_regen, &QPushButton::clicked, this, &frmTableManager::cmdReGen_Click);
    connect(m_new, &QPushButton::clicked, this, &frmTableManager::cmdNew_Click);
    connect(m_del, &QPushButton::clicked, this, &frmTableManager::cmdDel_Click);
}

void frmTableManager::load()
{
    m_commands.load();
    shell::CenterForm(this);
    m_busy = false;
    // Any nodeSelected emitted while the tree fills is dropped, so the default button state set
    // below is what stays after loading.
    m_loading = true;
    m_tree->setDatabase(m_services.env.db);
    m_tree->setSystemId(kSystemId);
    m_tree->Refresh();
    setButtons({});
    m_loading = false;
}

void frmTableManager::refreshTree()
{
    m_tree->Refresh();
    // Called directly so that the buttons match the tree even if the refresh emitted no selection
    // signal.
    nodeSelected();
}

void frmTableManager::setButtons(const ManagerButtons& b)
{
    m_modify->setEnabled(b.cmdModify);
    m_regen->setEnabled(b.cmdReGen);
    m_new->setEnabled(b.cmdNew);
    m_del->setEnabled(b.cmdDel);
}

TreeNode frmTableManager::currentNode() const
{
    TreeNode n;
    n.nodeId = m_tree->NodeId();
    n.nodeName = m_tree->NodeName();
    n.folderName = m_tree->FolderName();
    n.folderId = m_tree->FolderId();
    n.nodeType = m_tree->NodeType();
    if (QTreeWidgetItem* item = m_tree->SelectedNode())
        n.text = item->text(0);
    return n;
}

void frmTableManager::nodeSelected()
{
    if (m_loading)
        return;
    // Without a session the base falls back to 0. nodeOpened works out the same base, and the two
    // must agree for buttons and opening to read a node id alike.
    const qint64 base = m_services.env.session ? m_services.env.session->giSignTblId : 0;
    setButtons(m_tree->SelectedNode() ? buttonsFor(currentNode(), base) : ManagerButtons{});
}

void frmTableManager::nodeOpened()
{
    const TreeNode node = currentNode();
    const qint64 base = m_services.env.session ? m_services.env.session->giSignTblId : 0;
    const NodeTarget target = nodeTarget(node.id(), base);
    const shell::WindowRegistry* windows = m_services.env.windows;
    switch (target.kind) {
    case NodeTarget::Table: {
        // Lives on the stack for this call only, so the opener must not keep the pointer after it
        // returns.
        ManagerCaller caller(this);
        if (windows)
            windows->call(hooks::ShowWjB, target.offset, node.nodeName, static_cast<OpenerCaller*>(&caller));
        return;
    }
    case NodeTarget::Analysis: {
        if (!windows || !windows->has(shell::hooks::ShowAnalysis))
            return;
        // An empty answer counts as yes, so only an explicit false from InitAnalysis stops here.
        if (!windows->call(shell::hooks::InitAnalysis).value_or(true))
            return;
        shell::WaitBegin(this);
        // closeEvent refuses to close while this is set, so it must be reset before the close()
        // below, or that would be refused too.
        m_busy = true;
        const bool confirmed =
            windows->call(shell::hooks::ShowAnalysis, shell::AnalysisRequest{target.offset, node.text}).value_or(false);
        m_busy = false;
        shell::WaitEnd();
        if (confirmed)
            close();
        else
            show();
        return;
    }
    case NodeTarget::UserReport:
        // Only a node of the report type is opened; anything else that lands in this case does
        // nothing. The manager hides only if openExisting runs the callback.
        if (node.nodeType == kReportNodeType && m_services.userReports)
            m_services.userReports->openExisting(node.id(), [this] { hide(); });
        return;
    }
}

bool frmTableManager::deleteCurrent()
{
    return m_tree->DeleteNode();
}

void frmTableManager::reportDeleted()
{
    // Both the tree's delete request and the delete button end here. m_commands receives the node
    // as it was before removal, with deleteCurrent as the step that removes it; the tree is reread
    // only on Deleted.
    if (m_commands.deleteReport(currentNode(), [this] { return deleteCurrent(); }) == CommandOutcome::Deleted)
        refreshTree();
}

void frmTableManager::cmdModify_Click()
{
    (void)m_commands.cmdModify(currentNode());
}

void frmTableManager::cmdReGen_Click()
{
    (void)m_commands.cmdReGen();
}

void frmTableManager::cmdNew_Click()
{
    const TreeNode node = currentNode();
    (void)m_commands.cmdNew(node, [this, &node] {
        // Without a user-report service this yields false. node is captured by reference, so the
        // callback has to run before cmdNew_Click returns.
        return m_services.userReports && m_services.userReports->openNew(node.folderId, [this] { hide(); });
    });
}

void frmTableManager::cmdDel_Click()
{
    reportDeleted();
}

void frmTableManager::closeEvent(QCloseEvent* event)
{
    // The analysis's option dialogs run over this window.
    if (m_busy) {
        event->ignore();
        return;
    }
    // Reached only when the close was not refused above, so a refused one leaves the user reports
    // open.
    if (m_services.userReports)
        m_services.userReports->close();
    QDialog::closeEvent(event);
}

} // namespace wj::reports
