#pragma once

#include "platform/core/result.h"
#include "platform/db/columnfigures.h"
#include "platform/db/suiterecordset.h"
#include "reports/manager/tabledefinitions.h"
#include "shell/authlist.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>

namespace wj::db {
class SuiteDatabase;
class ConditionKeys;
} // namespace wj::db

namespace wj::reports {

// What rows of the work table a signature sheet or a pay-slip grid shows.
struct SheetRowsRequest
{
    QString workTable;
    int month = 0;
    // The codes of the departments shown, each with its sub-departments (the
    // code's prefix); nothing: every department.
    std::optional<QStringList> prefixes;
    // The operator's department rights (FieldDept).
    shell::AuthList departments = shell::AuthList::all();
    // C_n that must not be 0 (实发合计为0不显示); -1: none.
    int netPayColumn = -1;
    // The work-table columns read, C_n in grid order, and which of them are summed.
    QList<int> columns;
    QList<bool> sums;
};

// One month's rows of the work table within an entry: their count, totals and
// extremes, read with one statement when it opens, and its pages in the order of C_0.
// The department condition (and its key table, for many departments) lives
// as long as the object.
class SheetRows
{
public:
    SheetRows(db::SuiteDatabase& db, SheetRowsRequest request);
    ~SheetRows();
    SheetRows(const SheetRows&) = delete;
    SheetRows& operator=(const SheetRows&) = delete;

    // The count and the totals; the database's failure otherwise.
    Status open();
    qsizetype count() const { return m_count; }
    // Per read column: its SUM when summed, else Null.
    const QVariantList& totals() const { return m_figures.sums; }
    // The sums and the least and greatest value of each summed column.
    const db::ColumnFigures& figures() const { return m_figures; }
    // Rows first … first + n − 1, each the read columns' values.
    Result<QList<QVariantList>> page(qsizetype first, qsizetype n);

private:
    db::SuiteDatabase& m_db;
    SheetRowsRequest m_request;
    std::unique_ptr<db::ConditionKeys> m_keys;
    QString m_where;
    QVariantList m_params;
    qsizetype m_count = 0;
    db::ColumnFigures m_figures;
};

// An item of the account's item list (WA_WjtblSet), as the column dialog offers it.
struct SheetItem
{
    int id = 0;
    QString name;
    int length = 0;
};

// A column row of the signature sheet as the column dialog writes it.
struct SheetTitleRow
{
    QString title;
    QVariant expression; // Null for 签名
    int width = 6;
    int colWidth = kDefaultColWidth;
};

// Every statement of the signature sheet, the pay slips, their continuous
// printing and the sheet's column dialog. Values are bound; the only names
// put into SQL are the work table's (a plain identifier) and C_<n> of its columns.
class SheetStore
{
public:
    explicit SheetStore(db::SuiteDatabase& db);
    virtual ~SheetStore();

    // The table's columns in key order that the operator's items allow: a
    // caption that names an item only with the right to that item; any other
    // caption (人员编号, 姓名, 签名 …) always.
    Result<QList<WjbColumn>> columns(const QString& category, int tableId, const shell::AuthList& items);

    // A month's rows of the work table within the entry, opened.
    virtual Result<std::shared_ptr<SheetRows>> rows(const SheetRowsRequest& request);

    // The category's departments within the rights, in code order (cDepCode, cDepName, iDepGrade).
    db::SuiteRecordset categoryDepartments(const QString& category, const shell::AuthList& rights);

    // The account's items, in stored order.
    Result<QList<SheetItem>> items();
    // The signature sheet's columns (table 1) replaced by these, in order, in one
    // transaction: a failure leaves the previous ones.
    Status replaceSignatureColumns(const QString& category, const QList<SheetTitleRow>& rows);

protected:
    // One row of replaceSignatureColumns, inside its transaction.
    virtual Status insertSignatureColumn(const QString& category, const SheetTitleRow& row);

    db::SuiteDatabase& m_db;
};

} // namespace wj::reports
