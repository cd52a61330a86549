#pragma once

#include "payroll/calcscenario.h"

#include "platform/db/schema.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace wj::db {
class SuiteDatabase;
}
namespace wj::shell {
class ModuleRegistries;
}

namespace wj::closing {

// A closing scenario for wjclose: a wjcalc scenario (its month the business
// month) and what a closing needs around it: the closed month, other months'
// rows and tax rows, vouchers, the remembered clear-to-zero choice, the
// ledger's closing flags and further categories.
struct ClosingScenario
{
    struct Row
    {
        int month = 0;
        payroll::CalcScenario::Person person;
    };
    struct TaxRow
    {
        int month = 0;
        QString number;
        QString tax;
    };
    struct Voucher
    {
        int month = 0;
        bool reversed = false;
    };
    struct Remembered
    {
        QStringList items;
        bool save = true;
    };
    struct Ledger
    {
        QList<int> closedPeriods; // bflag_WA
        QList<int> glClosed;      // bflag
        QList<int> costClosed;    // bflag_CA
        QDate glSince;
        QDate costSince;
    };

    // Next year's account of a year-end: none, or one holding these rows
    // already; without the key wjclose makes an empty one when it needs it.
    struct NextYear
    {
        bool exists = true;
        QList<Row> rows;
    };

    payroll::CalcScenario calc;
    QString name;
    int lastClosed = 0;
    QDate startDate;
    bool singleCategory = true;
    bool calculated = true;
    bool summed = true;
    bool summaryTick = false; // bHZGrade: chosen in the last category summary
    QList<Row> rows;
    QList<TaxRow> taxRows;
    QList<Voucher> vouchers;
    std::optional<Remembered> remembered;
    std::optional<Ledger> ledger;
    std::optional<int> portalPeriod;
    std::optional<NextYear> nextYear;
    // Further categories of the account, each listing some of its items.
    QList<ClosingScenario> categories;
    QStringList itemNames; // of a further category: the account's items it lists

    // Nothing, with the reason, for text that is no scenario or has a value of
    // the wrong type.
    static std::optional<ClosingScenario> fromJson(const QByteArray& json, QString* error);
};

// Loads the scenario into the account database (made through registries) and
// the system database's subsystem dates of account accId. An unknown item,
// person or category is an invalid input (ErrorKind::Invalid).
Status loadClosingScenario(db::SuiteDatabase& db, db::SuiteDatabase& systemDb, const QString& accId,
                           const shell::ModuleRegistries& registries, const ClosingScenario& scenario);

// Next year's payroll rows of the scenario, into a database brought up to the
// module's schema; an unknown item is an invalid input.
Status loadNextYearRows(db::SuiteDatabase& next, int year, const QList<ClosingScenario::Row>& rows);

// The columns of these tables as declared, keyed "table.column" in lower case:
// PostgreSQL answers names in lower case. The caller names the tables, since
// some come from the subsystems beside this one.
QHash<QString, QString> declaredColumnNames(const QList<db::TableDef>& tables);
// One table of the account as CSV for wjclose: "# " + label (the table's
// name when empty), a header and the rows in key order; plain columns named
// as declared, item columns headed by item names in id order with their
// decimals (a column of no item left out), Null empty, flags 0/1. The reason
// when the table cannot be read.
Result<QString> closingTableCsv(db::SuiteDatabase& db, const QString& table, const QHash<QString, QString>& declared,
                                const QString& label = {});
// The tables wjclose prints unless told others, in their order.
QStringList closingTables();
// Every table closingTableCsv can print.
QStringList printableClosingTables();

} // namespace wj::closing
