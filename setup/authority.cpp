/*
 * Keeps the working state for editing one operator's department and item rights in one category.
 * load fills the operator and category lists and shows the first pair; show replaces the working
 * sets with the stored rights. update opens editing, the click and tick methods then change only
 * the working sets, and save writes them through the store. Both show and a successful save end
 * editing, so switching operator or category drops unsaved changes.
 */
#include "setup/authority.h"

#include "platform/core/log.h"
#include "platform/portal/portalservices.h"
#include "shell/grade.h"
#include "shell/lookups.h"

#include <algorithm>

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

namespace {

// What the window lists; a list it could not read shows empty, as an account
// without any does, and the reason goes to the log.
template<typename T> T listed(const Result<T>& read, const QString& doing)
{
    if (!read.ok())
        logged(lcSetup(), read.error(), doing);
    return read.valueOr();
}

} // namespace

bool PortalOperatorDirectory::isAccManager(const QString& userId)
{
    return m_services.IsAccManager(userId);
}

QList<OperatorDirectory::Operator> PortalOperatorDirectory::payrollOperators()
{
    QList<Operator> out;
    for (const portal::PortalOperator& o : m_services.OperatorsWithRights(u"WA"_s))
        out.append({o.userId, o.userName, o.iAdmin, o.isAccountMaster});
    return out;
}

bool PortalOperatorDirectory::hasRunningTask(const QString& userId)
{
    return m_services.HasRunningTask(userId);
}

AuthorityEditor::AuthorityEditor(RightsStore& store, OperatorDirectory& directory, QString loginUserId)
    : m_store(store)
    , m_directory(directory)
    , m_loginUser(std::move(loginUserId))
{}

void AuthorityEditor::load()
{
    // Must be read before show runs, which derives each department's parent from this rule.
    m_codingRule = shell::readDepLevel(m_store.database());
    const bool loginIsManager = m_directory.isAccManager(m_loginUser);
    m_operators.clear();
    for (const OperatorDirectory::Operator& o : m_directory.payrollOperators()) {
        // Account masters and administrators are left out of the list.
        if (o.isAccountMaster || o.iAdmin != 0)
            continue;
        // An operator who is not an account manager does not see their own entry and so cannot
        // pick it to change their own rights. Case is ignored: "Zw01" and "zw01" are the same
        // user.
        if (!loginIsManager && o.userId.compare(m_loginUser, Qt::CaseInsensitive) == 0)
            continue;
        m_operators.append(o);
    }
    m_categories = listed(m_store.categories(), u"categories for the data rights"_s);
    // Runs with empty ids too, so that whatever was shown before is replaced.
    show(m_operators.isEmpty() ? QString() : m_operators.first().userId,
         m_categories.isEmpty() ? QString() : m_categories.first().number);
}

QString AuthorityEditor::categoryEntry(const AuthGrade& grade)
{
    return grade.number + u'(' + grade.name + u')';
}

void AuthorityEditor::show(const QString& userId, const QString& grade)
{
    m_user = userId;
    m_grade = grade;
    m_stored = listed(m_store.storedRights(grade, userId), u"an operator's data rights"_s);
    m_admin = m_stored.gradeAdmin;

    // A category without departments or items shows none: a tree left from
    // another category would be saved as this one's rights.
    const QList<AuthDept> depts = listed(m_store.gradeDepartments(grade), u"departments of a category"_s);
    // All codes are gathered before any parent is looked up, because a child may be listed ahead
    // of its parent.
    QSet<QString> codes;
    for (const AuthDept& d : depts)
        codes.insert(d.code);
    m_nodes.clear();
    for (const AuthDept& d : depts) {
        QString parent = shell::GetParentDeptCode(d.code, d.grade, m_codingRule);
        // A department whose parent is not among the category's hangs under the root.
        if (!codes.contains(parent) || parent == d.code)
            parent.clear();
        m_nodes.append({d.code, d.name, parent});
    }
    m_items = listed(m_store.gradeItems(grade), u"items of a category"_s);

    m_granted.clear();
    // Stored codes that are no longer among the category's departments are dropped here, and the
    // next save does not write them back.
    for (const QString& code : m_stored.deptCodes)
        if (codes.contains(code))
            m_granted.insert(code);
    m_ticked.clear();
    for (const AuthItem& item : m_items)
        if (m_stored.itemIds.contains(item.id))
            m_ticked.insert(item.id);
    m_edit = false;
}

AuthorityEditor::UpdateOutcome AuthorityEditor::update()
{
    if (!canEdit())
        return UpdateOutcome::NoOperator;
    // A refusal leaves m_edit false, so the working sets stay locked.
    if (m_directory.hasRunningTask(m_user))
        return UpdateOutcome::InUse;
    m_edit = true;
    return UpdateOutcome::Editing;
}

QString AuthorityEditor::inUseText()
{
    return u"此用户正在使用，请稍后再对其进行修改！"_s;
}

// Ticking leaves the two sets alone but locks them, since clickDept and setItemTicked refuse while
// it is on. Unticking goes back to the stored rights, not to the edits made before: with 01 stored
// and 02 added, ticking and unticking leaves only 01.
void AuthorityEditor::setAdmin(bool checked)
{
    if (!m_edit)
        return;
    m_admin = checked;
    if (checked)
        return;
    m_granted.clear();
    for (const AuthTreeNode& n : m_nodes)
        if (m_stored.deptCodes.contains(n.code))
            m_granted.insert(n.code);
    m_ticked.clear();
    for (const AuthItem& item : m_items)
        if (m_stored.itemIds.contains(item.id))
            m_ticked.insert(item.id);
}

// Direct children only, in list order. An empty code yields the departments under the root.
QStringList AuthorityEditor::childrenOf(const QString& code) const
{
    QStringList out;
    for (const AuthTreeNode& n : m_nodes)
        if (n.parentCode == code)
            out << n.code;
    return out;
}

void AuthorityEditor::grantDown(const QString& code)
{
    m_granted.insert(code);
    for (const QString& child : childrenOf(code))
        grantDown(child);
}

// Returns true only when the grants changed. Granting covers the whole subtree and every ancestor,
// but no siblings. In a tree 1 > 11 > 111, a click on 111 grants all three; 1 can then be
// withdrawn only after 111 and 11, in that order.
bool AuthorityEditor::clickDept(const QString& code)
{
    if (!m_edit || m_admin)
        return false;
    const auto node =
        std::find_if(m_nodes.cbegin(), m_nodes.cend(), [&](const AuthTreeNode& n) { return n.code == code; });
    if (node == m_nodes.cend())
        return false;
    if (m_granted.contains(code)) {
        // Withdrawing a department above a granted child would leave that child without its
        // parent, so the click is refused.
        for (const QString& child : childrenOf(code))
            if (m_granted.contains(child))
                return false;
        m_granted.remove(code);
        return true;
    }
    grantDown(code);
    // Climbs until a department has no parent; an unknown parent code ends the loop as well.
    for (QString parent = node->parentCode; !parent.isEmpty();) {
        m_granted.insert(parent);
        const auto up = std::find_if(m_nodes.cbegin(), m_nodes.cend(),
                                     [&](const AuthTreeNode& n) { return n.code == parent; });
        parent = up == m_nodes.cend() ? QString() : up->parentCode;
    }
    return true;
}

// The id is not compared with the category's items; shown leaves out ids that are not in the list.
bool AuthorityEditor::setItemTicked(int itemId, bool ticked)
{
    if (!m_edit || m_admin)
        return false;
    if (ticked)
        m_ticked.insert(itemId);
    else
        m_ticked.remove(itemId);
    return true;
}

StoredRights AuthorityEditor::shown() const
{
    // Walking the lists instead of the sets gives a stable order, as QSet has none, and limits the
    // result to this category's departments and items.
    StoredRights s;
    s.gradeAdmin = m_admin;
    for (const AuthTreeNode& n : m_nodes)
        if (isGranted(n.code))
            s.deptCodes << n.code;
    for (const AuthItem& item : m_items)
        if (isTicked(item.id))
            s.itemIds << item.id;
    return s;
}

bool AuthorityEditor::save()
{
    // Only what Update opened: never rights of an empty operator id or category.
    if (!m_edit)
        return false;
    const StoredRights s = shown();
    // On failure m_edit and the working sets stay as they are, so the operator can try again
    // without redoing the changes. The error text is kept for saveFailureText.
    if (const Status saved = m_store.saveRights(m_grade, m_user, s); !saved.ok()) {
        m_error = logged(lcSetup(), saved.error(), u"saving an operator's data rights"_s).text();
        return false;
    }
    m_error.clear();
    // The saved rights become the state that unticking the administrator box returns to.
    m_stored = s;
    m_edit = false;
    return true;
}

QString AuthorityEditor::savedText()
{
    return u"已成功保存部门和项目权限！"_s;
}

QString AuthorityEditor::saveFailureText() const
{
    return u"保存部门和项目权限没有成功，请稍后再试！"_s + u'\n' + m_error;
}

QString AuthorityEditor::saveQuestion()
{
    return u"保存操作员的部门和项目权限吗？"_s;
}

} // namespace wj::setup
