#pragma once

#include "payroll/changecontext.h"
#include "platform/core/result.h"
#include "platform/db/suitedatabase.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace wj::payroll {

struct FormulaRow
{
    int itemId = 0;
    QString formula;
    int order = 0;
};

struct DepartmentRow
{
    QString code;
    QString name;
    bool leaf = false;
    int level = 0;
};

struct PersonCategoryRow
{
    int id = 0;
    QString name;
};

// The SQL of the payroll-change window: what it reads when it opens and the
// one-cell reads and writes of the month's active rows. Failures come back as
// an Error whose detail is the database's reason.
class ChangeWindowStore
{
public:
    ChangeWindowStore(db::SuiteDatabase& db, ChangeWindowContext context);

    db::SuiteDatabase& database() const { return m_db; }
    const ChangeWindowContext& context() const { return m_context; }

    // tblitem: the category's items in iOrder, without 6 when tax is not
    // withheld and without 4 and 5 when small change is not carried.
    Result<QList<ChangeItem>> items() const;
    // tblformula: the category's formulas in calculation order.
    Result<QList<FormulaRow>> formulas() const;
    // tbldept: the category's departments.
    Result<QList<DepartmentRow>> departments() const;
    // tblgrd: every person category.
    Result<QList<PersonCategoryRow>> personCategories() const;
    // numofwj: the month's active rows.
    Result<int> activeRowCount() const;
    // NumOfPsn: person-file entries joined to those rows.
    Result<int> personRowCount() const;
    // The item the category's tax parameters name as tax base; none without a row.
    std::optional<int> taxBaseItemId() const;
    // cValue of the remembered order, empty when there is none.
    QString storedOrder() const;
    // Remembers the grid's order: the row is inserted the first time, updated after.
    Status storeOrder(const QString& stored) const;
    // cUsualName of the category's named item filters, in stored order.
    QStringList filterNames() const;
    // bTaxBz of a person of the month's rows.
    bool isTaxedPerson(const QString& person) const;

    // The department codes of the person's active rows, every one that writeItem
    // writes, in code order; empty when the person has no active row this month.
    // A failure's kind says whether it was busy. With hold the rows stay locked
    // (PostgreSQL) until the caller's transaction ends, so that a department or
    // a stop another workstation gives the person meanwhile is either seen here
    // or waits for the write.
    Result<QStringList> activeRowDepartments(const QString& person, bool hold = false) const;
    // Whether the month still has a row of the number, active or not: none once
    // the person is deleted.
    Result<bool> hasMonthRow(const QString& person) const;
    // One item of the person's active rows.
    db::ExecResult writeItem(int itemId, const QString& person, const QVariant& value) const;
    // The stored value; an invalid QVariant when the row is missing.
    Result<QVariant> readItem(int itemId, const QString& person) const;

private:
    Result<int> count(const QString& sql) const;

    db::SuiteDatabase& m_db;
    ChangeWindowContext m_context;
};

} // namespace wj::payroll
