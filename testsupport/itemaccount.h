#pragma once

#include "items/itemrules.h"
#include "testsupport/dbfixture.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <utility>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::test {

// Builds small payroll accounts for tests in a few lines: items with their
// columns, categories with their item lists and formulas, person categories,
// persons and their payroll rows.
class ItemAccount
{
public:
    // Creates the item tables (and WA_account) in an empty database.
    explicit ItemAccount(db::SuiteDatabase& db);

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }

    // A stored item with its columns; returns its id.
    int number(const QString& name, int decimals = 2, int prop = 0, int length = 10);
    int text(const QString& name);

    // The category's item list in this order.
    ItemAccount& category(const QString& num, const QList<int>& itemIds);
    ItemAccount& formula(const QString& category, int itemId, const QString& text, int order);
    ItemAccount& grade(int id, const QString& name);
    ItemAccount& person(const QString& category, const QString& num, const QString& name, int grade = 1);
    // A payroll row of the person for the month, item values by id.
    ItemAccount& data(const QString& category, const QString& psnNum, int month,
                      const QList<std::pair<int, QVariant>>& values);

    // A department of the suite's archive, used by the category.
    ItemAccount& department(const QString& category, const QString& code, const QString& name, bool leaf = true);
    // Moves the person's payroll rows in the category to a department and a person category.
    ItemAccount& place(const QString& category, const QString& psnNum, const QString& dept, int grade);

    // Report columns of a payroll table and the other users of items (minimal
    // stand-ins for the tables of the later subsystems).
    ItemAccount& reportColumn(const QString& category, const QString& title, const QString& expression);
    ItemAccount& taxItem(const QString& category, int itemId);
    ItemAccount& fundItem(const QString& category, int itemId);
    ItemAccount& allocationItem(const QString& category, int itemId);
    ItemAccount& bankField(const QString& category, const QString& record);

    // The rows an item grid shows for these ids, as the set-up loads them.
    QList<items::ItemRow> rowsOf(const QList<int>& ids);

private:
    bool run(const QString& sql, const QVariantList& params = {});

    db::SuiteDatabase& m_db;
    bool m_ok = true;
    QString m_error;
};

// A fresh database of one backend holding the item tables, with the builder
// over it; derived fixtures add their items after calling SetUp.
class ItemAccountTest : public DbTest
{
protected:
    void SetUp() override;
    ItemAccount& account() { return *m_account; }

    std::unique_ptr<ItemAccount> m_account;
};

} // namespace wj::test
