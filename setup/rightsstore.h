#pragma once

#include "platform/core/result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::setup {

// Kinds of rows in WA_Authority.
enum class AuthKind : int
{
    Department = 0,
    Item = 1
};

struct AuthGrade
{
    QString number;
    QString name;
};

struct AuthDept
{
    QString code;
    QString name;
    int grade = 0;
};

struct AuthItem
{
    int id = 0;
    QString name;
};

// What an operator was last saved with in a category.
struct StoredRights
{
    bool gradeAdmin = false;
    QStringList deptCodes;
    QList<int> itemIds;
};

// The operators' data rights in the account database: WA_Auth, WA_Authority and
// what the rights window lists beside them. Failures keep the driver's reason
// in the Error; user ids, codes and names are always bound.
class RightsStore
{
public:
    explicit RightsStore(db::SuiteDatabase& db)
        : m_db(db)
    {}
    virtual ~RightsStore() = default;
    RightsStore(const RightsStore&) = delete;
    RightsStore& operator=(const RightsStore&) = delete;

    db::SuiteDatabase& database() { return m_db; }

    // BgrdAdmin of the operator's WA_Auth row in the category; nothing without a row.
    Result<std::optional<bool>> gradeAdmin(const QString& grade, const QString& userId);
    // The operator's codes of one kind in the category, in code order.
    Result<QStringList> authCodes(const QString& grade, const QString& userId, AuthKind kind);
    // The id of the account's item of that name, compared without regard to case; 0 when none.
    Result<int> itemIdByName(const QString& itemName);

    // The categories the rights window offers: every one but '000' and '998', by number.
    Result<QList<AuthGrade>> categories();
    // The category's departments (Department rows listed in WA_Dept), by code.
    Result<QList<AuthDept>> gradeDepartments(const QString& grade);
    // The category's items with their names, by id.
    Result<QList<AuthItem>> gradeItems(const QString& grade);
    // The stored rights of an operator in a category (codes that are no whole
    // number are skipped for items); none without a WA_Auth row.
    Result<StoredRights> storedRights(const QString& grade, const QString& userId);

    // Replaces the operator's rights in the category in one transaction: the
    // failure (and nothing changed) when any statement fails.
    Status saveRights(const QString& grade, const QString& userId, const StoredRights& rights);

protected:
    // One WA_Authority row; a seam for tests that make a write fail.
    virtual Status insertRight(const QString& grade, const QString& userId, AuthKind kind, const QString& code);

private:
    db::SuiteDatabase& m_db;
};

// Item codes as ids; codes that are no whole number are skipped.
QList<int> itemIdsOfCodes(const QStringList& codes);

} // namespace wj::setup
