#pragma once

#include "payout/cashstore.h"
#include "shell/texthelpers.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace wj::shell {
struct PayrollTableFilter;
}

namespace wj::payout {

struct PersonFilterContext
{
    QString grade;
    int giMonth = 0;
    int iPsn_len = 0;  // person-number length in bytes
    QString cDepLevel; // the department coding rule
    QString unitName;  // gcAccName: the root's text
    shell::AuthList rights = shell::AuthList::all();
    bool selSubDepts = false; // gbSelSubDepts: where 选定下级部门 starts
    // Gets the rights when the tree loads (the payroll tables' FieldDept); may be null.
    shell::PayrollTableFilter* tableFilter = nullptr;
};

// A department of the tree; the root ("d") is not among them.
struct FilterNode
{
    QString key;       // "d" + code
    QString parentKey; // "d" for the root
    QString code;
    QString name;
    bool ticked = false;
};

// A row of the person list.
struct FilterRow
{
    bool marked = true;
    QString deptName;
    QString shownNum; // ConvertPsnCode of the stored number
    QString name;
    QString category;
    QString deptCode;
    QString account;
    QString storedNum;
};

using shell::ConvertPsnCode;

// The person filter of the cash list without a window: the operator's
// departments as a tree with ticks, the business month's persons of the ticked
// subtrees, and their marks.
class PersonFilter
{
public:
    enum class Outcome
    {
        Loaded,
        NoRights, // "你没有任何部门的访问权限！"
        Failed
    };

    PersonFilter(CashStore& store, PersonFilterContext context);

    Outcome load();
    QString lastError() const { return m_error; }

    const PersonFilterContext& context() const { return m_context; }
    const QList<FilterNode>& nodes() const { return m_nodes; }
    const QList<FilterRow>& rows() const { return m_rows; }
    int nodeIndex(const QString& key) const;

    bool selSubDepts() const { return m_context.selSubDepts; }
    void setSelSubDepts(bool on) { m_context.selSubDepts = on; }

    // A click on a node; the root ("d") does nothing.
    void clickNode(const QString& key);
    // 全选 ticked or cleared.
    void setAllDepartments(bool on);

    void toggleMark(int row);
    void markAll(bool on);
    // Of the marked persons only those without a bank account stay marked.
    void onlyWithoutAccount();
    // The stored numbers of the marked rows, in grid order; empty when none is marked.
    QStringList condition() const;

private:
    void tick(int node);
    void removePersons(const QString& code);
    void addPersons(const QString& code);
    QList<int> children(int node) const;
    QList<int> descendants(int node) const;
    QList<int> ancestors(int node) const;

    CashStore& m_store;
    PersonFilterContext m_context;
    QList<FilterNode> m_nodes;
    QList<FilterPerson> m_persons;
    QList<FilterRow> m_rows;
    QString m_error;
};

} // namespace wj::payout
