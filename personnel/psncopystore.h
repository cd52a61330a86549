#pragma once

#include "platform/core/result.h"
#include "platform/db/condition.h"
#include "shell/authlist.h"
#include "shell/monthwrite.h"

#include <QHash>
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

// The open category's person of the same number.
struct CopyExisting
{
    bool found = false;
    QString name;
    QString deptName; // of his month row, or of his WA_psn row without one
    bool hasMonthRow = false;
    // The departments of every entry of the number (WA_psn.cDept_num) and of every
    // month row of it: a write over him may touch any of them.
    QStringList deptCodes;
    QStringList monthDeptCodes;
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

    // Another person of the category with this bank and account.
    Result<bool> accountTaken(const QString& category, const CopyPerson& p);
    // A row of this person in the category marked transferred out, any month.
    Result<bool> transferredOut(const QString& category, const CopyPerson& p);
    Result<bool> hasPayrollData(const QString& category, const CopyPerson& p);
    Result<CopyExisting> existing(const QString& category, const QString& number, int month);
    // The person's two rows in one transaction: added, or overwritten (WA_psn) with his
    // month row overwritten or, where he has none, added; nothing once the month is
    // closed. stillDecided, asked inside the transaction once the month's marks are
    // held, says whether the copy would still write him so; when it says no, or an
    // overwrite finds no entry of his to write, nothing is written and the failure
    // is ErrorKind::RowConflict: he changed since the copy looked at him.
    Result<shell::MonthWritten> write(const shell::MonthScope& scope, const CopyPerson& p, bool overwrite,
                                      const std::function<Result<bool>()>& stillDecided = {});
    // After a copy: the persons it wrote are planned on by the statements that follow.
    void analyse(int copied);

private:
    Result<QList<QPair<int, QString>>> idNames(const QString& sql, const QString& what);

    db::SuiteDatabase& m_db;
};

} // namespace wj::personnel
