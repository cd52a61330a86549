#pragma once

#include "setup/rightsstore.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace wj::portal {
class PortalServices;
}

namespace wj::setup {

// What the rights window asks the portal about operators.
class OperatorDirectory
{
public:
    struct Operator
    {
        QString userId;
        QString userName;
        int iAdmin = 0;
        bool isAccountMaster = false;
    };
    virtual ~OperatorDirectory() = default;
    virtual bool isAccManager(const QString& userId) = 0;
    // Operators holding a payroll right ("WA…") in the login's account, any year, by id.
    virtual QList<Operator> payrollOperators() = 0;
    // A run of the operator is open in any account.
    virtual bool hasRunningTask(const QString& userId) = 0;
};

// The directory over the portal's business object of the run.
class PortalOperatorDirectory : public OperatorDirectory
{
public:
    explicit PortalOperatorDirectory(portal::PortalServices& services)
        : m_services(services)
    {}
    bool isAccManager(const QString& userId) override;
    QList<Operator> payrollOperators() override;
    bool hasRunningTask(const QString& userId) override;

private:
    portal::PortalServices& m_services;
};

// One department of the rights tree; parentCode empty means under the root.
struct AuthTreeNode
{
    QString code;
    QString name;
    QString parentCode;
};

// The logic of the rights window: which operators and categories it offers, the
// rights it shows for one operator in one category, the editing rules and the
// save. The window draws what this holds and says what it answers.
class AuthorityEditor
{
public:
    // loginUserId: the operator who is logged in; he is listed only when he is
    // an account manager himself, so nobody grants himself category rights.
    AuthorityEditor(RightsStore& store, OperatorDirectory& directory, QString loginUserId);

    // Reads the coding rule, the operators and the categories; the first of each
    // becomes current and is shown in query mode.
    void load();

    const QList<OperatorDirectory::Operator>& operators() const { return m_operators; }
    const QList<AuthGrade>& categories() const { return m_categories; }
    // "001(name)".
    static QString categoryEntry(const AuthGrade& grade);
    QString currentUser() const { return m_user; }
    QString currentGrade() const { return m_grade; }

    // Shows the stored rights of the operator in the category, in query mode.
    // A category without departments (or items) keeps the tree (or list) as it was.
    void show(const QString& userId, const QString& grade);

    const QList<AuthTreeNode>& nodes() const { return m_nodes; }
    const QList<AuthItem>& items() const { return m_items; }
    bool isGranted(const QString& code) const { return m_admin || m_granted.contains(code); }
    bool isTicked(int itemId) const { return m_admin || m_ticked.contains(itemId); }
    bool adminChecked() const { return m_admin; }
    bool editMode() const { return m_edit; }

    enum class UpdateOutcome
    {
        Editing,
        InUse,
        NoOperator // no operator or no category is shown: there is nobody's rights to edit
    };
    // An operator and a category are shown: there are rights to edit.
    bool canEdit() const { return !m_user.isEmpty() && !m_grade.isEmpty(); }
    // Enters edit mode unless there is nobody to edit or the operator has a run open somewhere.
    UpdateOutcome update();
    static QString inUseText();

    // Edit mode only: checked shows everything granted, cleared the stored marks.
    void setAdmin(bool checked);
    // Edit mode without the administrator box: grants the department with its
    // descendants and its ancestors below the root, or takes it back when no direct
    // child is granted. False when nothing changed.
    bool clickDept(const QString& code);
    // Edit mode without the administrator box; false when refused (the tick is undone).
    bool setItemTicked(int itemId, bool ticked);

    // Writes the shown rights of the current operator and category in one
    // transaction and returns to query mode; on failure nothing is written, edit
    // mode stays and saveFailureText() tells why. Outside edit mode nothing is written.
    bool save();
    static QString savedText();
    QString saveFailureText() const;
    static QString saveQuestion();

    // The departments granted and items ticked, as save writes them.
    StoredRights shown() const;

private:
    QStringList childrenOf(const QString& code) const;
    void grantDown(const QString& code);

    RightsStore& m_store;
    OperatorDirectory& m_directory;
    QString m_loginUser;
    QString m_codingRule;
    QList<OperatorDirectory::Operator> m_operators;
    QList<AuthGrade> m_categories;
    QString m_user;
    QString m_grade;
    QList<AuthTreeNode> m_nodes;
    QList<AuthItem> m_items;
    StoredRights m_stored;
    QSet<QString> m_granted;
    QSet<int> m_ticked;
    bool m_admin = false;
    bool m_edit = false;
    QString m_error;
};

} // namespace wj::setup
