#pragma once

#include "platform/core/result.h"
#include "shell/authlist.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::tax {

// One exportable field: what the mapping's drop-down shows and the field it names.
struct TaxFieldEntry
{
    QString caption;
    QString field;
    friend bool operator==(const TaxFieldEntry&, const TaxFieldEntry&) = default;
};

// One stored mapping row, in export order.
struct TaxMappingRow
{
    QString item;  // cTaxitem: the attribute / column name
    QString field; // cWjitem; empty when the row names no field
    friend bool operator==(const TaxMappingRow&, const TaxMappingRow&) = default;
};

// The persons and fields an export reads.
struct TaxExportQuery
{
    QString grade;
    int month = 0;
    // Field names of the field list; each becomes a checked column.
    QStringList fields;
    // The operator's departments; persons of others are never read.
    shell::AuthList departments = shell::AuthList::all();
    // The spreadsheet's filter on the month's withheld tax (item 6):
    // true keeps 0 and more, false only more than 0; unset: no filter.
    std::optional<bool> withZeroTax;
    // Only these persons when set.
    std::optional<QStringList> persons;
};

// One person of an export: the number and the fields' values in query order.
struct TaxExportRecord
{
    QString person;
    QVariantList values;
};

// The tables behind the tax exports: the mapping wa_PersonTaxSet, the tick
// 'bTaxIn' and the export query over persons, payroll and tax rows.
class PersonTaxStore
{
public:
    explicit PersonTaxStore(db::SuiteDatabase& db) : m_db(db) {}
    virtual ~PersonTaxStore() = default;

    // The additional personnel fields ("M" + iNum) and the account's payroll
    // items ("F_" + id) the operator may see, in stored order.
    Result<QList<TaxFieldEntry>> extraFields(const shell::AuthList& items);

    Result<QList<TaxMappingRow>> loadMapping();
    // Replaces the whole mapping in one transaction; rows are numbered from 1.
    virtual Status saveMapping(const QList<TaxMappingRow>& rows);

    // The stored tick; NoRow when the option row is missing.
    Result<bool> checkTax();
    Status storeCheckTax(bool ticked);

    // One record per person of the category, ordered by number.
    Result<QList<TaxExportRecord>> exportRecords(const TaxExportQuery& query);

    // The column a field of the field list reads, or empty for a name it does not know.
    static QString fieldColumn(const QString& field);

protected:
    db::SuiteDatabase& m_db;
};

} // namespace wj::tax
