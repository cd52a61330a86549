#pragma once

#include "setup/rightsstore.h"
#include "shell/authlist.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::setup {

struct CategoryEnv;

// Answers for any user id of the login's account and year whether it is the
// account master there or holds 'Admin' (the portal's PortalServices::IsAccManager).
using AccManagerQuestion = std::function<bool(const QString& userId)>;

// The data rights of one operator in one payroll category: which departments'
// persons and which payroll items he may see and change.
//
// A window takes one DataRights when it opens and keeps it for its life: rights
// saved meanwhile reach it when it is opened again. The lists are read once, at
// the first question, and every later answer of the object comes from them.
//
// How windows use it:
// - A window that lists persons, payroll rows, summary rows or item columns adds
//   GetAuthList(true).condition(<its department column>) to its query and shows
//   only the item columns that GetAuthList(false) contains (or HasItemRight).
//   With None of a kind it lists nothing of that kind.
// - A window that writes a cell, a page, a replace, an import row or a batch row
//   asks mayEdit(row's department, items it writes) for every row before it
//   writes anything; on false it shows refusalText() (error icon, the window's
//   title) and writes nothing.
// - No window builds its own rights query or reads WA_Auth or WA_Authority.
class DataRights
{
public:
    DataRights(db::SuiteDatabase& db, QString userId, QString gradeNum, AccManagerQuestion isAccManager);

    const QString& userId() const { return m_userId; }
    const QString& gradeNum() const { return m_grade; }

    // True: departments, false: payroll items. All for the account manager and the
    // category's administrator, None without a right of the kind (or when the
    // database failed: lastError() says why), otherwise the stored codes or ids.
    shell::AuthList GetAuthList(bool isDept);
    // Whether the operator may see the item of that name (any letter case).
    bool HasItemRight(const QString& itemName);

    // The checks of the change window and its item filter, for any user id.
    bool IsAccManager(const QString& userId) const;
    bool IsGradeAdmin(const QString& userId);
    // Whether an item of that name exists and its id is in the list.
    bool ItemInAuth(const QString& itemName, const shell::AuthList& list);

    // The check at save: the row's department and every item written are within
    // the operator's lists.
    bool mayEdit(const QString& deptCode, const QList<int>& itemIds);
    static QString refusalText();

    QString lastError() const { return m_error; }

private:
    void load();
    // The item's id, 0 when there is none or it could not be read.
    int itemId(const QString& itemName);

    RightsStore m_store;
    QString m_userId;
    QString m_grade;
    AccManagerQuestion m_isAccManager;
    bool m_loaded = false;
    shell::AuthList m_depts;
    shell::AuthList m_items;
    QString m_error;
};

// The rights of the logged-in operator in the open category; env.db must be set.
std::shared_ptr<DataRights> loginRights(const CategoryEnv& env);

} // namespace wj::setup
