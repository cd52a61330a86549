#pragma once

#include "platform/core/result.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace wj::db {
class SuiteDatabase;
}
namespace wj::shell {
class Notifier;
class TaskGate;
class WindowRegistry;
struct RunState;
struct Session;
} // namespace wj::shell

namespace wj::reports {

struct WjbRun;

// The report tree's current node as the report manager reads it: NodeId (a
// number as text), NodeName, FolderName, FolderId, NodeType (2 a report) and
// the text of SelectedNode.
struct TreeNode
{
    QString nodeId;
    QString nodeName;
    QString folderName;
    qint64 folderId = 0;
    int nodeType = 0;
    QString text;

    qint64 id() const { return nodeId.trimmed().toLongLong(); }
};

inline constexpr int kReportNodeType = 2;

// Which of 修改表, 重建表, 新建表 and 删除表 a selected node enables.
struct ManagerButtons
{
    bool cmdModify = false;
    bool cmdReGen = false;
    bool cmdNew = false;
    bool cmdDel = false;
    friend bool operator==(const ManagerButtons&, const ManagerButtons&) = default;
};
// In the folders 工资表 and 工资分析表 only 修改表 and 重建表, and only on
// tables 1 to 8 (base + 0 … 7) whose text is none of the folder texts;
// anywhere else 新建表 and 删除表.
ManagerButtons buttonsFor(const TreeNode& node, qint64 base);

// What opening a node of that id runs: base + 0 … 9 a payroll table (its
// index), base + 10 … 18 an analysis (its kind), any other id a user report.
struct NodeTarget
{
    enum Kind
    {
        Table,
        Analysis,
        UserReport,
    };
    Kind kind = UserReport;
    int offset = 0; // table index or analysis kind
    friend bool operator==(const NodeTarget&, const NodeTarget&) = default;
};
NodeTarget nodeTarget(qint64 id, qint64 base);

// What the manager's definition commands work with. Members left empty are
// passed over; an absent supervisor question says no.
struct ManagerEnv
{
    db::SuiteDatabase* db = nullptr;
    const shell::Session* session = nullptr;
    const shell::RunState* state = nullptr;
    WjbRun* run = nullptr;
    shell::Notifier* notifier = nullptr;
    // A Yes/No question (information icon); true on Yes.
    std::function<bool(const QString& text, const QString& title)> ask;
    shell::TaskGate* tasks = nullptr;
    // PortalLogin.IsAccMaster.
    std::function<bool()> isAccMaster;
    // InitWjbDefs of the engine, the editor and the regeneration.
    const shell::WindowRegistry* windows = nullptr;
};

enum class CommandOutcome
{
    Done,          // the command ran (the editor or the regeneration shown, the report window opened)
    Nothing,       // nothing to do for this node
    NotSupervisor, // "非账套主管无此功能权限。"
    NotATable,     // "请选择一个工资表。"
    Gone,          // the table was deleted elsewhere: said, definitions reloaded
    Declined,      // No to the rename question; definitions reloaded
    TaskRefused,   // the task was refused (the task gate said why)
    NoWindow,      // nobody registered the window
    Deleted,       // a user report was deleted
    Failed,        // the database failed: said
};

// The report manager's load and definition commands, without a screen. Every
// definition command (修改表, 重建表, 新建表, 删除表 and the tree's delete)
// requires the account supervisor before its task; 新建表 in a folder of the
// module's own does nothing at all, not even that test.
class TableManagerCommands
{
public:
    explicit TableManagerCommands(ManagerEnv env);

    // The engine's shared initialisation (InitWjbDefs): the category's tables,
    // seeded where missing, become the run's id list.
    void load();
    // The number of the category's tables (WjBNum).
    int WjBNum() const;
    // Reads the category's tables again into the id list, without seeding.
    Status ReloadTableDefs();

    // 修改表: the fixed table of the node (tables 1 to 8; any other node is
    // "请选择一个工资表。"), its definition looked up again
    // (gone, or renamed and declined: said, reloaded), the editor under
    // "WA04014"; the definitions reloaded afterwards.
    CommandOutcome cmdModify(const TreeNode& node);
    // 重建表: the regeneration under "WA04015".
    CommandOutcome cmdReGen();
    // 新建表 in a user folder: "WA04013" around open, which makes the report's
    // data sources and opens the report window; true when it opened.
    CommandOutcome cmdNew(const TreeNode& node, const std::function<bool()>& open);
    // 删除表 and the tree's delete: under "WA04013", remove deletes the node's
    // report when the node is a user report (a report whose id lies outside
    // the module's nineteen); true when it did.
    CommandOutcome deleteReport(const TreeNode& node, const std::function<bool()>& remove);

    static QString notSupervisorText() { return QStringLiteral("非账套主管无此功能权限。"); }
    static QString notATableText() { return QStringLiteral("请选择一个工资表。"); }

private:
    bool supervisor();
    bool taskBegin(const QString& id);
    void taskEnd(const QString& id);
    void say(const QString& text, const QString& title);
    qint64 base() const;

    ManagerEnv m_env;
};

} // namespace wj::reports
