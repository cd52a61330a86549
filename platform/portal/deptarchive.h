#pragma once

#include "platform/core/result.h"
#include "platform/portal/deptarchivestore.h"
#include "platform/suite/deptcoding.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::portal {

class PortalLogin;

// Another year of the account: its year and its database's connection.
struct ArchiveYear
{
    int year = 0;
    QString connection;
};

// The suite's department archive (部门档案) of one account year: the tree of
// the departments by the account's coding scheme, and its three changes.
//
// A code is letters and digits, as long as a level of the scheme, and a
// department below the first level needs its superior. Names are unique among
// the departments of one superior. A department is deleted only without
// departments below it and while no year of the account names it in its
// payroll (a category's departments, a person, a month's rows), its ledger
// vouchers or the suite's staff archive; a department so named gets no first
// sub-department either, which would leave it no longer a lowest-level one
// (once it is a superior, more may follow). Each change reads the table afresh and is one
// transaction: another workstation's changes are never overwritten, and a
// refused or failed change leaves the table as it was. Refusals come back as
// ErrorKind::Refused with the operator's text; failures keep the driver's
// reason.
class DeptArchive
{
public:
    // otherYears: the account's other years, asked before a deletion or a
    // first sub-department; unset, the login's year is the only one.
    DeptArchive(db::SuiteDatabase& db, int year, std::function<Result<QList<ArchiveYear>>()> otherYears = {});

    static QString title();

    // What the account's writers of persons and payroll rows hold first,
    // taken first by 增加 and 删除, so that no use of a department slips in
    // between their check and their write. Unset, nothing is held.
    void holdWritersWith(std::function<Status(db::SuiteDatabase&)> hold) { m_holdWriters = std::move(hold); }

    // Reads the scheme and the departments for the tree.
    Status load();
    const suite::DeptCodingRule& rule() const { return m_rule; }
    const QList<DeptRecord>& departments() const { return m_depts; }
    const DeptRecord* find(const QString& code) const;
    // The superior in the tree; empty for a department at the top, and for
    // one whose superior is missing (it hangs at the top, so nothing is lost).
    QString parentOf(const QString& code) const;

    Status add(const QString& code, const QString& name);
    Status rename(const QString& code, const QString& name);
    Status remove(const QString& code);
    // Asked before a deletion.
    static QString deleteQuestion(const DeptRecord& dept);

private:
    Status refuse(const QString& text) const;
    Status holdWriters();
    Status checkName(const QList<DeptRecord>& depts, const suite::DeptCodingRule& rule, const QString& parent,
                     const QString& name, const QString& self) const;
    Result<QString> useInOtherYears(const QString& code);
    // What first names the department, this year inside the caller's
    // transaction, then the other years: "2024年度的…"; empty when nothing does.
    Result<QString> firstUseAnyYear(const QString& code);
    Status fail(const Error& error, const QString& doing) const;

    db::SuiteDatabase& m_db;
    int m_year = 0;
    std::function<Result<QList<ArchiveYear>>()> m_otherYears;
    std::function<Status(db::SuiteDatabase&)> m_holdWriters;
    suite::DeptCodingRule m_rule;
    QList<DeptRecord> m_depts;
};

// Every year of the login's account with its database's connection; a year
// whose SQLite file was never made is left out, as it holds nothing.
Result<QList<ArchiveYear>> accountYearsOf(PortalLogin& login);

} // namespace wj::portal
