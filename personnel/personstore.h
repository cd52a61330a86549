#pragma once

#include "personnel/personrecord.h"
#include "platform/core/pagedrows.h"
#include "platform/core/result.h"
#include "shell/authlist.h"
#include "shell/monthwrite.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::personnel {

// What the card's save writes: the person's WA_psn row and the business month's
// WA_WjData row, and, when the name changed, the name in every row of the person.
struct PersonSave
{
    bool add = false;
    QString category;
    int month = 0;   // giMonth
    int accYear = 0; // giAccYear
    int period = 0;  // giPeriod
    // Edit mode: the number and name the person is stored under.
    QString storedNumber;
    QString storedName;
    PersonRecord person;
    // Every additional field of the list, in list order: a field without a value is written Null.
    QList<int> extraFields;
    // The operator's departments: an edited person's stored department is
    // checked against them again under the lock.
    shell::AuthList depts = shell::AuthList::all();
};

struct SaveOutcome
{
    enum class Kind
    {
        Saved,
        // Another workstation saved the number between the card's check and the save.
        Duplicate,
        // Another workstation gave the person's bank account, or his new name under
        // his number, to someone else since the card's check: nothing written.
        AccountShared,
        NameTaken,
        // Edit: another workstation moved the person to a department the operator may not see.
        OutsideRights,
        // Another workstation closed the month: nothing written.
        MonthClosed,
        // Edit: another workstation deleted the person: nothing written.
        Deleted,
        Failed,
    };
    Kind kind = Kind::Failed;
    Error failure; // for Failed, the database's reason and class kept
};

// The SQL of the personnel file: the list, one person, the card's lookups, the
// save and the deletion. Every value is bound; column names come only from
// checked numbers (M<n>, F_<id>).
class PersonStore
{
public:
    explicit PersonStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    db::SuiteDatabase& database() { return m_db; }

    // The persons the query describes, ordered by number, then (unfiltered) by the
    // file's department, then by name: their numbers are read at once, each line's columns with its
    // page when first asked for. progress(done, total) runs once per chunk of
    // rows read.
    Result<PagedRows<PersonRow>> list(const ListQuery& query,
                                      const std::function<void(int done, int total)>& progress = {});
    // Lines read a page at a time.
    static constexpr qsizetype kListPage = 500;

    // One person's whole record by key: category, business month, number and
    // name; NoRow when there is none.
    Result<PersonRecord> read(const QString& category, int month, const QString& number, const QString& name);

    // The category's leaf departments that the operator may see, by code (RS_Dept).
    Result<QList<Department>> departments(const QString& category, const shell::AuthList& rights);
    // Their codes: the departments a write may put a person in.
    Result<QSet<QString>> departmentCodes(const QString& category, const shell::AuthList& rights);

    // Step 4 of the checks: persons of the category with this account and bank (other
    // than exceptNumber, when given) whose latest payroll row is not transferred out.
    Result<bool> accountShared(const QString& category, const QString& account, int bankId,
                               const QString& exceptNumber);
    // A payroll row of the category, in any month, has this number (in any letter case).
    Result<bool> numberUsed(const QString& category, const QString& number);
    // A payroll row of the category has this number and exactly this name.
    Result<bool> numberNameUsed(const QString& category, const QString& number, const QString& name);
    // A row of the month with this number that is not transferred out.
    Result<bool> activeNumberInMonth(const QString& category, const QString& number, int month);
    // Any row of the category with this number that is not transferred out.
    Result<bool> activeNumber(const QString& category, const QString& number);

    // Writes the person in one transaction (see PersonSave); nothing stays on failure.
    SaveOutcome save(const PersonSave& save);

    // A payroll row of the person (any month, by number) holds a value in one of the
    // category's items: a number not 0 or a text not empty. One EXISTS, nothing read.
    Result<bool> hasPayrollData(const QString& category, const QString& number);
    // Deletes the person and every payroll row of his, in one transaction, unless
    // the business month was closed meanwhile, or he holds payroll data as that
    // transaction finds it (ErrorKind::Refused, hasPayrollDataText()).
    Result<shell::MonthWritten> remove(const shell::MonthScope& scope, const QString& number, const QString& name);
    static QString hasPayrollDataText();

    // The suite's employee list.
    Result<QList<Employee>> employees();
    bool hasEmployees();

    // The columns the filter and the replace name: "cDepName" (the month row's
    // department), "WA_Psn.cpsn_num", "WA_Psn.cpsn_name", "cPsnGrd" and
    // "WA_Psn.M<n>", in any letter case; nothing else.
    static std::optional<db::ConditionColumn> filterColumn(const QString& column);

    // The FROM and WHERE of the month's listed persons as the query describes them
    // (category, month, the operator's departments, the filter), with their values.
    struct MonthSelection
    {
        QString from;
        QVariantList values;
    };
    // The replace's selection leaves out the persons transferred out and, like a
    // filtered list, takes the person category from the month row. A column the
    // filter names that is not one of filterColumn's is refused.
    Result<MonthSelection> monthSelection(const ListQuery& query, bool forReplace);

private:
    // Lines first … first + count − 1 of a list whose numbers are known.
    static QList<PersonRow> listPage(db::SuiteDatabase& db, const QString& select, const QString& order,
                                     const QVariantList& params,
                                     const QStringList& numbers, qsizetype first, qsizetype count, int extraCount);
    QString itemColumnsOf(const QString& category, bool* ok);
    // The connection's last failure, logged.
    Error fail();

    db::SuiteDatabase& m_db;
};

} // namespace wj::personnel
