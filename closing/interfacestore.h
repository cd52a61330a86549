#pragma once

#include "closing/interfacedef.h"
#include "platform/core/result.h"
#include "platform/db/condition.h"
#include "platform/db/schema.h"
#include "shell/authlist.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::closing {

// A column of an interface's data table and of the working table: cPsn_Num,
// cPsn_Name, then F_<id> per item column in definition order.
struct DataColumn
{
    QString name;
    QString caption; // 人员编号, 人员姓名 or the item's name
    bool number = false;
    int length = 0;  // text: the item's length in bytes
    int decimals = 0; // number: the item's decimals
    int itemId = 0;
};

// A row of the working or data table, one value per DataColumn: text as
// QString, numbers as their exact decimal text, Null as an invalid QVariant.
using DataRow = QVariantList;

// Numbers of the working and data tables keep six decimals, so that an
// imported 3-decimal value reaches the transfer unrounded.
inline constexpr int kDataDecimals = 6;

// The fixed name of the working table, a TEMP table of the run's connection.
inline const QString& workingTableName()
{
    static const QString n = QStringLiteral("TempWA_JKData");
    return n;
}

// The SQL of the data interface: definitions, their ids, the data tables, the
// working table and what the transfer reads and writes of the payroll rows.
// Table names come only from checked ids, column names only from item ids.
class InterfaceStore
{
public:
    explicit InterfaceStore(db::SuiteDatabase& db)
        : m_db(db)
    {}
    virtual ~InterfaceStore() = default;

    db::SuiteDatabase& database() const { return m_db; }

    // "WA_JKData" + id for an id that is a whole number from 1; empty otherwise.
    static QString dataTable(const QString& id);

    // The interfaces of a category in the order of their ids, with their columns.
    Result<QList<InterfaceDef>> list(const QString& grade);
    Result<InterfaceDef> find(const QString& id);
    // The smallest whole number from 1 that no interface of the account uses.
    Result<QString> nextId();
    // Whether another interface of the category bears the name (letter case ignored).
    Result<bool> nameTaken(const QString& grade, const QString& name, const QString& exceptId);

    // Writes a definition and creates its empty data table, all in one
    // transaction: a new one (empty id) under the next id, computed again when
    // another workstation took it meanwhile; an existing one under its id, its
    // old rows and data table removed first. Answers the id.
    Result<QString> save(const InterfaceDef& def);
    // The columns, the definition and the data table, in one transaction.
    Status remove(const QString& id);
    Status setDataIn(const QString& id, const QDateTime& when);
    Status setDataOut(const QString& id, const QDateTime& when);

    // The category's items but 上月扣零 in display order; keyOnly: the key
    // list's (text items, and number items without decimals).
    Result<QList<InterfaceItem>> categoryItems(const QString& grade, bool keyOnly);
    // The account's items by id.
    Result<QHash<int, InterfaceItem>> accountItems();
    // The data table's columns of a definition.
    static QList<DataColumn> dataColumns(const InterfaceDef& def, const QHash<int, InterfaceItem>& items);
    Result<QList<DataColumn>> dataColumns(const InterfaceDef& def);
    // The data column of the definition's key: 0 人员编号, 1 人员姓名 or the
    // key item's (0 when the item has no column).
    static int keyIndex(const InterfaceDef& def, const QList<DataColumn>& columns);

    // The working table made anew, empty, with the definition's columns.
    Status makeWorkingTable(const QList<DataColumn>& columns);
    // The working table made anew as a copy of the stored data (empty when the
    // data table is missing).
    Status copyStoredToWorking(const QString& id, const QList<DataColumn>& columns);
    // Rows into the working table.
    Status insertWorking(const QList<DataColumn>& columns, const QList<DataRow>& rows);
    // The working table's rows under a condition (empty: all), ordered by the key.
    Result<QList<DataRow>> workingRows(const QList<DataColumn>& columns, const db::BoundSql& where,
                                       const QString& keyColumn);
    // Deletes the working table's rows under a condition.
    Status deleteWorking(const db::BoundSql& where);
    // Sets one column of the working rows under a condition; answers the rows changed.
    Result<qint64> updateWorking(const DataColumn& column, const QVariant& value, const db::BoundSql& where);
    // The data table replaced by the working table's rows.
    Status storeWorking(const QString& id, const QList<DataColumn>& columns);
    // The data table's rows under a condition, ordered by person number.
    Result<QList<DataRow>> storedRows(const QString& id, const QList<DataColumn>& columns,
                                      const db::BoundSql& where);
    // How many of the data table's rows meet a condition.
    Result<qint64> countStored(const QString& id, const db::BoundSql& where);

    // What the join of an import needs of the month's payroll rows: number,
    // name, department and, for an item key, its value; every row of the month.
    struct PayrollKeyRow
    {
        QString number;
        QString name;
        QString dept;
        QVariant key;
    };
    Result<QList<PayrollKeyRow>> payrollKeys(const QString& grade, int month, int keyItemId);
    // The month's active rows (neither stopped nor transferred out) within the
    // departments, with the values of the items given, in person-number order.
    struct PayrollRow
    {
        QString number;
        QString name;
        QString dept;
        QVariantList values; // per item id given
    };
    Result<QList<PayrollRow>> activePayrollRows(const QString& grade, int month, const QList<int>& itemIds,
                                                const shell::AuthList& departments = shell::AuthList::all());
    // Writes items of active payroll rows, found by their exact person number;
    // answers the rows changed.
    struct PayrollWrite
    {
        QString number;
        QVariantList values; // per item column given; Null empties the item
    };
    Result<qint64> writePayroll(const QString& grade, int month, const QList<DataColumn>& items,
                                const QList<PayrollWrite>& rows);

    // The departments' condition of a table's rows (the working table or a
    // data table): the person's row of the month lies in one of them. Nothing
    // for All, no row for None.
    static db::BoundSql rightsCondition(const QString& table, const QString& grade, int month,
                                        const shell::AuthList& departments);
    // The contrary for the transfer: the person has an active row of the month
    // and no row in the departments. Nothing for All.
    static db::BoundSql outsideRightsCondition(const QString& table, const QString& grade, int month,
                                               const shell::AuthList& departments);

protected:
    // Creates a definition's data table; a seam for tests that make it fail.
    virtual Status createDataTable(const QString& table, const QList<DataColumn>& columns);

private:
    Result<QList<InterfaceColumn>> readColumns(const QString& id);
    Status writeDefinition(const InterfaceDef& def, const QString& id);
    Status removeRows(const QString& id);
    // Whether a data table's amount columns are the working table's.
    bool sameAmountColumns(const QString& table, const QList<DataColumn>& columns);
    Result<qint64> writePayrollByRow(const QString& grade, int month, const QList<DataColumn>& items,
                                     const QList<PayrollWrite>& rows);
    Result<QList<DataRow>> readRows(const QString& sql, const QVariantList& params,
                                    const QList<DataColumn>& columns);

    db::SuiteDatabase& m_db;
};

// A cell value of a number column as exact decimal text, Null kept.
QVariant numberValue(const QVariant& stored);

} // namespace wj::closing
