#pragma once

#include "platform/core/result.h"
#include "shell/authlist.h"
#include "shell/monthwrite.h"
#include "shell/texthelpers.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::personnel {

using shell::ConvertPsnCode;

// One line of the batch dialog's employee grid (MSGrid2).
struct BatchRow
{
    bool ticked = false;
    QString deptName; // column 1
    QString code;     // column 2
    QString name;     // column 3
    QString grade;    // column 4: the person category's name
    QString deptCode; // column 5, hidden
    QString phone;    // column 6
};

struct BatchContext
{
    QString category;
    int accYear = 0; // giAccYear
    int month = 0;   // giMonth
    int psnLen = 0;  // gGrade.iPsn_len
    shell::AuthList depts = shell::AuthList::all();
};

// The SQL of the batch addition: the suite's employees and the two rows of each person.
class BatchStore
{
public:
    explicit BatchStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    // CellPhone: "M<n>" of the additional field "手机号", empty without one.
    Result<QString> cellPhoneColumn();
    // The names of WA_grade by iPsnGrd_id.
    Result<QStringList> gradeNames();
    // GetPsnGrdId: 0 when no row has the name.
    Result<int> gradeId(const QString& name);
    // The suite's employees of the departments of that name, codes as stored.
    Result<QList<BatchRow>> employeesOf(const QString& deptName);
    // The numbers of the category's persons (WA_psn).
    Result<QSet<QString>> numbers(const QString& category);
    // The codes of the category's leaf departments within the rights.
    Result<QSet<QString>> departments(const QString& category, const shell::AuthList& rights);
    // The person's WA_psn and WA_WjData rows in one transaction, unless the month was closed meanwhile.
    Result<shell::MonthWritten> insert(const BatchContext& context, const BatchRow& row, int gradeId,
                                       const QString& phoneColumn);
    // The persons' statistics after `added` of them were inserted one by one.
    void inserted(qint64 added);

private:
    db::SuiteDatabase& m_db;
};

// "人员批量增加" without its window: the grid's lines from ticked departments, the
// checks of "确定" and the insertion of the ticked lines.
class BatchAdd
{
public:
    BatchAdd(BatchStore& store, BatchContext context);

    // AddDeptEmployees: the department's employees, ticked, codes converted, the
    // person category the one of the lowest id.
    Result<QList<BatchRow>> employees(const QString& deptName);
    // RemoveDeptEmployees.
    static void removeDepartment(QList<BatchRow>& rows, const QString& deptName);
    // The first refusal of "确定" for the ticked lines from the top, or empty when all pass.
    // Numbers are compared without regard to letter case, as the card and the import do.
    Result<QString> check(const QList<BatchRow>& rows);

    struct Outcome
    {
        enum class Kind
        {
            Added,
            Refused,   // a line's department outside the rights or the category: nothing written
            Duplicate, // " 人员编号不允许重复,请选择其他人员"
            Failed,    // "导入人员有误，请检查数据是否有误，再进行导入！"
            MonthClosed, // another workstation closed the month: the persons before stay
            Busy,        // a row another workstation holds: the persons before stay
        };
        Kind kind = Kind::Added;
        int added = 0;
        QString reason;
        QString message() const;
    };
    // AddChosenPersons: every ticked line with a person category, person by person;
    // the first failure stops, the persons written before stay. Every line's department
    // is tested before the first is written.
    Outcome addChosen(const QList<BatchRow>& rows, const QString& phoneColumn);

private:
    BatchStore& m_store;
    BatchContext m_context;
};

} // namespace wj::personnel
