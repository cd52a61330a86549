/*
 * Decides which buttons a report tree node gets and carries out the commands behind them. A node's
 * id is read as an offset from base(), which places it among the tables, the analyses or the user
 * reports. The commands test for the supervisor, open a task, do their work through a window hook
 * or a passed-in callback, and close the task again. cmdModify also keeps the shared run in step:
 * it sets the table's id and name there and reloads the id list.
 */
#include "reports/manager/tablemanager.h"

#include "platform/core/log.h"
#include "reports/manager/reporttree.h"
#include "reports/manager/tabledefinitions.h"
#include "reports/manager/tablelist.h"
#include "reports/manager/wjbopener.h"
#include "reports/manager/wjbrun.h"
#include "shell/notifier.h"
#include "shell/portalports.h"
#include "shell/session.h"
#include "shell/tabledefinitionhooks.h"
#include "shell/windowregistry.h"

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using Icon = shell::Notifier::Icon;

namespace {

const QString kManagerTitle = u"报表管理"_s;
const QString kTableTitle = u"工资表"_s;

} // namespace

ManagerButtons buttonsFor(const TreeNode& node, qint64 base)
{
    ManagerButtons b;
    if (node.folderName == kTablesFolder || node.folderName == kAnalysesFolder) {
        // A folder node may carry an id in the tables' range: its text gives it away.
        static const QStringList folderTexts{kTablesFolder, kAnalysesFolder, u"Tabro报表账夹"_s, u"Tabro报表程序"_s};
        const qint64 d = node.id() - base;
        // Offsets 0 to 7 are tables 1 to 8, the same range cmdModify accepts.
        b.cmdModify = b.cmdReGen = d >= 0 && d <= 7 && !folderTexts.contains(node.text);
        return b;
    }
    b.cmdNew = b.cmdDel = true;
    return b;
}

// An id below base counts as a user report too, as does one past the module's range. The index
// restarts in each range: base + kTableNodes is analysis 0.
NodeTarget nodeTarget(qint64 id, qint64 base)
{
    const qint64 d = id - base;
    if (d >= 0 && d < kTableNodes)
        return {NodeTarget::Table, int(d)};
    if (d >= kTableNodes && d < kModuleNodes)
        return {NodeTarget::Analysis, int(d - kTableNodes)};
    return {NodeTarget::UserReport, 0};
}

TableManagerCommands::TableManagerCommands(ManagerEnv env)
    : m_env(std::move(env))
{
}

qint64 TableManagerCommands::base() const
{
    return m_env.session ? m_env.session->giSignTblId : 0;
}

void TableManagerCommands::say(const QString& text, const QString& title)
{
    if (m_env.notifier)
        m_env.notifier->notify(text, Icon::Information, title);
}

bool TableManagerCommands::supervisor()
{
    // Without an isAccMaster callback nobody passes.
    if (m_env.isAccMaster && m_env.isAccMaster())
        return true;
    say(notSupervisorText(), kManagerTitle);
    return false;
}

bool TableManagerCommands::taskBegin(const QString& id)
{
    // With no task port the task counts as granted. A granted task has to be closed by taskEnd
    // with the same id; the commands return or skip that call when it is refused.
    return !m_env.tasks || m_env.tasks->TaskBegin(id);
}

void TableManagerCommands::taskEnd(const QString& id)
{
    if (m_env.tasks)
        m_env.tasks->TaskEnd(id);
}

void TableManagerCommands::load()
{
    if (m_env.windows)
        m_env.windows->call(shell::hooks::InitWjbDefs);
}

int TableManagerCommands::WjBNum() const
{
    return m_env.run ? int(m_env.run->tableIds.size()) : 0;
}

Status TableManagerCommands::ReloadTableDefs()
{
    if (const Result<QList<WjbTable>> read = readTableIds(*m_env.db, m_env.state->gGrade.cWjGradeNum, *m_env.run);
        !read.ok())
        return read.error();
    return {};
}

// db, state and run must be set here; the notifier, tasks, windows and ask parts may be absent.
CommandOutcome TableManagerCommands::cmdModify(const TreeNode& node)
{
    if (!supervisor())
        return CommandOutcome::NotSupervisor;
    WjbRun& run = *m_env.run;
    const qint64 id = node.id() - base() + 1;
    run.gcWjbName = node.nodeName;
    // Tables 9 and 10 choose their columns as they open: there is nothing to edit.
    if (id < 1 || id > 8 || node.nodeName == u"账簿"_s) {
        say(notATableText(), kManagerTitle);
        return CommandOutcome::NotATable;
    }
    run.giWjbId = int(id);
    // The run's ids are read again on the way out, and a failure of that read does not alter the
    // outcome.
    const auto reloaded = [this](CommandOutcome outcome) {
        (void)ReloadTableDefs();
        return outcome;
    };
    const Result<std::optional<WjbTable>> stored =
        TableDefinitions(*m_env.db).table(m_env.state->gGrade.cWjGradeNum, run.giWjbId);
    if (!stored.ok()) {
        if (m_env.notifier)
            m_env.notifier->notify(stored.error().text(), Icon::Critical, kTableTitle);
        return CommandOutcome::Failed;
    }
    if (!stored->has_value()) {
        say(WjbOpener::deletedText(node.nodeName), kTableTitle);
        return reloaded(CommandOutcome::Gone);
    }
    const QString name = (*stored)->name;
    // A different stored name means the tree is out of date, so the operator is asked first; with
    // no ask callback the answer is no.
    if (name != node.nodeName && !(m_env.ask && m_env.ask(WjbOpener::renamedText(node.nodeName, name), kTableTitle)))
        return reloaded(CommandOutcome::Declined);
    run.gcWjbName = name;
    CommandOutcome outcome = CommandOutcome::TaskRefused;
    if (taskBegin(u"WA04014"_s)) {
        const std::optional<shell::TableEditAnswer> answer =
            m_env.windows ? m_env.windows->call(shell::hooks::EditTableDefinition,
                                                shell::TableEditRequest{run.giWjbId, run.gcWjbName, node.text})
                          : std::nullopt;
        // The task ends before the answer is looked at, so it is closed even when no window
        // replied.
        taskEnd(u"WA04014"_s);
        if (answer && answer->saved)
            run.gcWjbName = answer->name;
        // Done also covers an editor closed without saving; the run takes a new name only when
        // saved is set.
        outcome = answer ? CommandOutcome::Done : CommandOutcome::NoWindow;
    }
    return reloaded(outcome);
}

CommandOutcome TableManagerCommands::cmdReGen()
{
    if (!supervisor())
        return CommandOutcome::NotSupervisor;
    if (!taskBegin(u"WA04015"_s))
        return CommandOutcome::TaskRefused;
    const bool shown = m_env.windows && m_env.windows->call(shell::hooks::RegenerateTableDefinitions);
    taskEnd(u"WA04015"_s);
    return shown ? CommandOutcome::Done : CommandOutcome::NoWindow;
}

CommandOutcome TableManagerCommands::cmdNew(const TreeNode& node, const std::function<bool()>& open)
{
    const QString& folder = node.folderName;
    // Tested before the supervisor check, so these nodes bring no message.
    if (folder.isEmpty() || folder == kTablesFolder || folder == kAnalysesFolder || folder == u"账簿"_s)
        return CommandOutcome::Nothing;
    if (!supervisor())
        return CommandOutcome::NotSupervisor;
    if (!taskBegin(u"WA04013"_s))
        return CommandOutcome::TaskRefused;
    const bool opened = open && open();
    taskEnd(u"WA04013"_s);
    return opened ? CommandOutcome::Done : CommandOutcome::Nothing;
}

CommandOutcome TableManagerCommands::deleteReport(const TreeNode& node, const std::function<bool()>& remove)
{
    if (!supervisor())
        return CommandOutcome::NotSupervisor;
    if (!taskBegin(u"WA04013"_s))
        return CommandOutcome::TaskRefused;
    CommandOutcome outcome = CommandOutcome::Nothing;
    // Only a report node outside the module's id range may be removed; for others, or without a
    // callback, the outcome stays Nothing.
    if (node.nodeType == kReportNodeType && nodeTarget(node.id(), base()).kind == NodeTarget::UserReport && remove)
        outcome = remove() ? CommandOutcome::Deleted : CommandOutcome::Failed;
    taskEnd(u"WA04013"_s);
    return outcome;
}

} // namespace wj::reports
