/*
 * Lets the operator browse, add, rename and delete departments in a tree, on top of a DeptArchive
 * that does the storing and checking. The dialog is always in one mode, Browse, Adding or Editing,
 * and setMode decides which controls work in it. After a deletion attempt or a successful save the
 * archive is loaded again and the tree rebuilt, so the tree follows what is stored.
 * SuiteDeptArchive creates the archive in SetDatabase, which must succeed before ShowEditor has
 * any effect.
 */
#include "platform/portal/ui/suitedeptarchive.h"

#include "platform/db/suitedatabase.h"
#include "platform/portal/portallogin.h"
#include "platform/ui/messageservice.h"

#include <QFormLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace wj::portal {

using namespace Qt::Literals::StringLiterals;
using Icon = ui::MessageService::Icon;

namespace {

// Holds the department code on a node; the root carries none, so currentCode gives an empty text
// for it.
constexpr int kCodeRole = Qt::UserRole;

} // namespace

DeptArchiveDialog::DeptArchiveDialog(DeptArchive& archive, const QString& accountName, QWidget* parent)
    : QDialog(parent)
    , m_archive(archive)
    , m_accountName(accountName)
{
    setObjectName(u"DeptArchiveDialog"_s);
    setWindowTitle(DeptArchive::title());

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(u"tvwDept"_s);
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumSize(260, 300);
    m_scheme = new QLabel(this);
    m_scheme->setObjectName(u"lblScheme"_s);
    m_code = new QLineEdit(this);
    m_code->setObjectName(u"txtCode"_s);
    m_code->setMaxLength(12);
    m_name = new QLineEdit(this);
    m_name->setObjectName(u"txtName"_s);
    m_name->setMaxLength(50);

    const auto button = [this](const QString& name, const QString& text, void (DeptArchiveDialog::*slot)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // Stops Enter from clicking whichever button has the focus; setMode makes Save the default
        // while something is being entered.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    m_add = button(u"cmdAdd"_s, u"增加"_s, &DeptArchiveDialog::cmdAdd_Click);
    m_edit = button(u"cmdEdit"_s, u"修改"_s, &DeptArchiveDialog::cmdEdit_Click);
    m_delete = button(u"cmdDelete"_s, u"删除"_s, &DeptArchiveDialog::cmdDelete_Click);
    m_save = button(u"cmdSave"_s, u"保存"_s, &DeptArchiveDialog::cmdSave_Click);
    m_cancel = button(u"cmdCancel"_s, u"放弃"_s, &DeptArchiveDialog::cmdCancel_Click);
    m_exit = new QPushButton(u"退出"_s, this);
    m_exit->setObjectName(u"cmdExit"_s);
    m_exit->setAutoDefault(false);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::accept);

    auto* fields = new QFormLayout;
    fields->addRow(u"部门编码："_s, m_code);
    fields->addRow(u"部门名称："_s, m_name);
    auto* right = new QVBoxLayout;
    right->addWidget(m_scheme);
    right->addLayout(fields);
    right->addStretch(1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_add, m_edit, m_delete, m_save, m_cancel, m_exit})
        buttons->addWidget(b);
    auto* top = new QHBoxLayout;
    top->addWidget(m_tree, 1);
    top->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    // Connected only after fields and buttons exist, because showCurrent writes to them.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { showCurrent(); });

    // Loading comes before fillTree, which draws from the archive's records. A failed load is
    // reported and the window is still built.
    say(m_archive.load());
    fillTree({});
    setMode(Mode::Browse);
}

QString DeptArchiveDialog::currentCode() const
{
    const QTreeWidgetItem* item = m_tree->currentItem();
    return item ? item->data(0, kCodeRole).toString() : QString();
}

// Leaves the current node as it is when no node has the code.
void DeptArchiveDialog::select(const QString& code)
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, kCodeRole).toString() == code) {
            m_tree->setCurrentItem(*it);
            return;
        }
}

// Rebuilds the whole tree from the archive and makes the given code current, or the root when that
// code is empty or not found. It reads only what was loaded, so after a change load has to run
// first.
void DeptArchiveDialog::fillTree(const QString& current)
{
    const suite::DeptCodingRule& rule = m_archive.rule();
    m_scheme->setText(u"编码方案："_s + (rule.isEmpty() ? u"未设置"_s : rule.display()));
    m_tree->clear();
    auto* root = new QTreeWidgetItem(m_tree, {m_accountName.isEmpty() ? DeptArchive::title() : m_accountName});
    QHash<QString, QTreeWidgetItem*> nodes;
    // In code order: a superior comes before the departments below it.
    for (const DeptRecord& d : m_archive.departments()) {
        // A department whose superior has no node goes directly under the root and is not lost
        // from view.
        QTreeWidgetItem* parent = nodes.value(m_archive.parentOf(d.code), root);
        auto* item = new QTreeWidgetItem(parent, {d.code + u' ' + d.name});
        item->setData(0, kCodeRole, d.code);
        nodes.insert(d.code, item);
    }
    m_tree->expandAll();
    m_tree->setCurrentItem(nodes.value(current, root));
    showCurrent();
}

// Does nothing outside Browse, so that a change of the current node cannot overwrite what is being
// typed. On the root the fields are emptied, and editing and deleting are switched off.
void DeptArchiveDialog::showCurrent()
{
    if (m_mode != Mode::Browse)
        return;
    const DeptRecord* d = m_archive.find(currentCode());
    m_code->setText(d ? d->code : QString());
    m_name->setText(d ? d->name : QString());
    m_edit->setEnabled(d);
    m_delete->setEnabled(d);
}

void DeptArchiveDialog::setMode(Mode mode)
{
    // Set before anything else, since showCurrent below tests it.
    m_mode = mode;
    const bool browsing = mode == Mode::Browse;
    // The tree is locked during entry: cmdSave_Click takes the code to rename from the current
    // node, which therefore must not change.
    m_tree->setEnabled(browsing);
    // The code can be typed only for a new department; editing changes the name alone, with the
    // code as its key.
    m_code->setReadOnly(mode != Mode::Adding);
    m_name->setReadOnly(browsing);
    m_add->setEnabled(browsing);
    m_save->setEnabled(!browsing);
    m_cancel->setEnabled(!browsing);
    m_save->setDefault(!browsing);
    if (browsing) {
        showCurrent();
        return;
    }
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
}

// Silent on success. A refusal shows as a warning, any other error as critical.
void DeptArchiveDialog::say(const Status& status)
{
    if (status.ok())
        return;
    const bool refused = status.error().kind == ErrorKind::Refused;
    ui::MessageService::current().message(status.error().text(), refused ? Icon::Warning : Icon::Critical,
                                          DeptArchive::title());
}

void DeptArchiveDialog::cmdAdd_Click()
{
    // A new department goes below the one chosen, when the scheme has a level below it.
    const DeptRecord* d = m_archive.find(currentCode());
    const suite::DeptCodingRule& rule = m_archive.rule();
    // In a scheme of three levels, a chosen department of level 2 has its code offered as the
    // start of the new one; one of level 3 has no level below it, so the field starts empty.
    const bool below = d && rule.levelOfCode(d->code) > 0 && rule.levelOfCode(d->code) < rule.levels();
    // The mode changes before the fields are filled; from here on showCurrent leaves them alone.
    setMode(Mode::Adding);
    m_code->setText(below ? d->code : QString());
    m_name->clear();
    m_code->setFocus();
    // Puts the cursor at the end without selecting, so that typing extends the superior's code and
    // does not replace it.
    m_code->end(false);
}

void DeptArchiveDialog::cmdEdit_Click()
{
    // The root is no department, so there is nothing to edit.
    if (!m_archive.find(currentCode()))
        return;
    setMode(Mode::Editing);
    m_name->setFocus();
    m_name->selectAll();
}

void DeptArchiveDialog::cmdDelete_Click()
{
    const DeptRecord* d = m_archive.find(currentCode());
    if (!d || !ui::MessageService::current().ask(DeptArchive::deleteQuestion(*d), DeptArchive::title()))
        return;
    // Code and superior are taken before the removal; d points to a record of the archive and is
    // not used after it.
    const QString code = d->code;
    const QString parent = m_archive.parentOf(code);
    const Status removed = m_archive.remove(code);
    say(removed);
    // Runs after a failed removal too, so that the tree shows what is really stored.
    say(m_archive.load());
    // The superior becomes current after a deletion; after a failure the department itself stays
    // current.
    fillTree(removed.ok() ? parent : code);
}

void DeptArchiveDialog::cmdSave_Click()
{
    // A new code comes from the field, trimmed; when editing, it comes from the current node.
    const QString code = m_mode == Mode::Adding ? m_code->text().trimmed() : currentCode();
    const Status saved =
        m_mode == Mode::Adding ? m_archive.add(code, m_name->text()) : m_archive.rename(code, m_name->text());
    if (!saved.ok()) {
        // The operator corrects what was typed; nothing was written.
        say(saved);
        (m_mode == Mode::Adding ? m_code : m_name)->setFocus();
        return;
    }
    say(m_archive.load());
    // Must precede fillTree, whose call to showCurrent does nothing in the other modes. setMode
    // afterwards sets the buttons and locks the fields.
    m_mode = Mode::Browse;
    fillTree(code);
    setMode(Mode::Browse);
}

// The tree was locked during entry, so the current node is still the one from before; going back
// to Browse puts its stored values over the typed text.
void DeptArchiveDialog::cmdCancel_Click()
{
    const QString code = currentCode();
    setMode(Mode::Browse);
    select(code);
    showCurrent();
}

SuiteDeptArchive::SuiteDeptArchive() = default;
SuiteDeptArchive::~SuiteDeptArchive() = default;

// Drops the previous archive first, so after a false return ShowEditor does nothing until a later
// call succeeds. The login may be null; the archive then gets year 0 and an empty years function.
bool SuiteDeptArchive::SetDatabase(db::SuiteDatabase& db, PortalLogin* login)
{
    m_archive.reset();
    if (!db.isOpen() || !db.tableExists(u"Department"_s))
        return false;
    std::function<Result<QList<ArchiveYear>>()> years;
    if (login && login->isLoggedIn()) {
        m_accountName = login->AccName();
        // Keeps the bare login pointer and reads the years only when called, so the login object
        // must live as long as the archive may call this.
        years = [login] { return accountYearsOf(*login); };
    }
    m_archive = std::make_unique<DeptArchive>(db, login ? login->AccYear().toInt() : 0, std::move(years));
    return true;
}

void SuiteDeptArchive::ShowEditor(QWidget* owner)
{
    if (!m_archive)
        return;
    // The dialog works on the archive by reference and lives only for this call, while the archive
    // stays for the next one.
    DeptArchiveDialog dialog(*m_archive, m_accountName, owner);
    ui::MessageService::current().exec(dialog);
}

} // namespace wj::portal
