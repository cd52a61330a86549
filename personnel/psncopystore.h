#pragma once

#include "platform/core/result.h"
#include "platform/db/condition.h"
#include "shell/authlist.h"
#include "shell/monthwrite.h"

#include <QHash>
#include <QSet>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::personnel {

// A field of the copy's condition rows: kind 1 department, 2 person category, 0 an
// additional field (its number names the column M<n>).
struct CopyField
{
    QString caption;
    int kind = 0;
    int extraNo = 0;
};

// One of the four condition rows; field is an index into the field list, -1 for none.
struct CopyRow
{
    bool orConnector = false; // "或"; the first row's connector is always "且"
    int field = -1;
    QString op;    // "=" or "<>"
    QString value; // the name for a department or person category
    bool complete() const { return field >= 0 && !op.isEmpty() && !value.isEmpty(); }
};

// Which source persons the copy takes: the source category and the rows' terms
// over the columns "WA_psn.cDept_num", "WA_psn.iPsnGrd_id" and "WA_psn.M<n>".
struct CopyCondition
{
    QString source;
    db::Condition where;
    bool matchesNone = false; // a chosen name is gone
};

struct CopySource
{
    QString number;
    QString name;
    QString entry() const { return number + u' ' + name; }
};

// A person of the source category as the copy writes him.
struct CopyPerson
{
    QStringList psnColumns; // WA_psn's column names, the category's first
    QVariantList psn;
    QVariantList month; // cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, iYear, iMonth, iAccMonth, bDCBZ, bTFBZ, cPreDeptNum
    QString deptName;   // of the month row's department
    QString number() const { return month.value(0).toString(); }
    QString name() const { return month.value(1).toString(); }
    QString deptCode() const { return month.value(2).toString(); }
};

// The open category as the copy decides against it, read in a few statements
// for the numbers it copies.
struct CopyTarget
{
    // A WA_psn row of a number.
    struct Entry
    {
        QString name;
        QString dept; // cDept_num
        QVariant bank;
        QVariant account;
        bool operator==(const Entry&) const = default;
    };
    // A row of the business month.
    struct MonthRow
    {
        QString name;
        QString dept;
        bool operator==(const MonthRow&) const = default;
    };
    // By number, in the order of name and department.
    QHash<QString, QList<Entry>> entries;
    QHash<QString, QList<MonthRow>> monthRows;
    QHash<QString, QString> deptNames; // every department's name by code
    // copyKey(number, name): a row marked transferred out, in any month.
    QSet<QString> transferred;
    // copyKey(number, name): a row holding an item that is neither 0 nor empty, in any month.
    QSet<QString> withPayrollData;
    // The category's bank accounts (bank not 0, account not Null): the number of each entry holding one.
    QHash<QPair<int, QString>, QStringList> accounts;
};

QString copyKey(const QString& number, const QString& name);

// One person the copy writes: persons[person] added, or written over the open
// category's person of his number and name, his month row written over too
// (monthRow) or added.
struct CopyWrite
{
    qsizetype person = 0;
    bool overwrite = false;
    bool monthRow = false;
    bool operator==(const CopyWrite&) const = default;
};

// The SQL of the copy.
class PsnCopyStore
{
public:
    explicit PsnCopyStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    // Other categories than '000' and the open one whose business month is still open.
    Result<QList<CopySource>> sources(const QString& open, int month);
    // The category's leaf departments: code → name, in code order.
    Result<QList<QPair<QString, QString>>> leafDepartments(const QString& category);
    Result<QList<QPair<int, QString>>> grades();
    Result<QList<QPair<int, QString>>> extraFields();
    // Whether both categories have the same person-number length.
    Result<bool> sameNumberLength(const QString& open, const QString& source);
    Result<QList<CopyPerson>> persons(const CopyCondition& condition, int month, const shell::AuthList& rights);

    // The open category's rows of these numbers, and its bank accounts.
    Result<CopyTarget> target(const QString& category, int month, const QStringList& numbers);
    // The persons of the plan in one transaction, set-wise: the added ones in
    // batches, those written over through a stage and one UPDATE per table (a
    // Null source value is not written: a new row keeps its default, an
    // overwritten one its value); nothing once the month is closed.
    // stillDecided, asked inside the transaction once the month's marks are
    // held, says whether the copy would still write the plan; when it says no,
    // or an overwrite finds no row of his to write, nothing is written and the
    // failure is ErrorKind::RowConflict: a person changed since the copy
    // looked at him. progress(done, total) runs once per chunk of persons.
    Result<shell::MonthWritten> write(const shell::MonthScope& scope, const QList<CopyPerson>& persons,
                                      const QList<CopyWrite>& plan, const std::function<void(int, int)>& progress,
                                      const std::function<Result<bool>()>& stillDecided = {});

private:
    Result<QList<QPair<int, QString>>> idNames(const QString& sql, const QString& what);

    db::SuiteDatabase& m_db;
};

} // namespace wj::personnel
