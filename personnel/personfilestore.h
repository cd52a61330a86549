#pragma once

#include "platform/core/result.h"
#include "shell/authlist.h"
#include "shell/monthwrite.h"

#include <QDate>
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

// A person as the text file carries him: the WA_psn row, his category's name, his
// bank's name and the month row's two flags. Null values are empty texts or
// invalid dates; psnMove stays a variant so that Null and 0 differ.
struct FilePerson
{
    bool transferred = false; // WA_WjData.bDCBZ
    bool stopped = false;     // WA_WjData.bTFBZ
    QString category;
    QString number;
    QString name;
    QString deptCode;      // WA_psn.cDept_num
    QString monthDeptCode; // WA_WjData.cDept_Num: what the operator's rights judge
    QString gradeName;
    QString account;
    QDate inTime;
    QDate outTime;
    QString memo;
    bool foreign = false;
    bool taxed = false;
    QString bankName;
    QVariant psnMove;
    QStringList extras; // in the file's order of the additional fields
};

struct FileBank
{
    int id = 0;
    bool fixedLength = false; // bAccLen
    int length = 0;           // iNum_len
};

// What the import judges every line against, read once.
struct FileReference
{
    // The category's persons with a row in the business month, in the export's layout.
    QList<FilePerson> monthPersons;
    // WA_psn of the category: (number, name).
    QList<QPair<QString, QString>> persons;
    QStringList leafDepartments;
    QHash<QString, int> grades;        // cPsnGrd → iPsnGrd_id; the first row of a name wins
    QHash<QString, FileBank> banks;    // cBank_Name → the bank
    int bankRows = 0;
};

// One accepted line as written: an added person (with his month row) or the
// overwritten columns of an existing one.
struct FileWrite
{
    bool add = false;
    QString number;
    QString name;
    QString deptCode;
    int gradeId = 0;
    QString account;    // empty writes Null
    QVariant bankId;    // Null without account
    QDate inTime;
    QDate outTime;
    QString memo;
    bool foreign = false;
    bool taxed = false;
    QVariant psnMove;
    QStringList extras; // empty writes Null
    bool transferred = false;
    bool stopped = false;
    bool operator==(const FileWrite&) const = default;
};

struct FileScope
{
    QString category;
    int accYear = 0;
    int month = 0;
    int period = 0;
    QList<int> extraFields; // M<n> in the file's order
};

// The SQL of the personnel text file. Every value is bound; the additional-field
// and item columns come from checked numbers.
class PersonFileStore
{
public:
    explicit PersonFileStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    // The persons of the month in the operator's departments, ordered by number.
    Result<QList<FilePerson>> monthPersons(const FileScope& scope, const shell::AuthList& depts);
    Result<FileReference> reference(const FileScope& scope);
    // Writes every line in one transaction, set-wise: the added persons in
    // batches, the updated ones through a stage and one UPDATE per table; a
    // person named on several lines is written as the last of them says.
    // Nothing stays on failure, nor when the month was closed meanwhile, nor
    // when an update finds no row of its person (ErrorKind::RowConflict).
    // progress(done, persons) runs once per chunk of persons. stillDecided, asked first inside the transaction
    // once the month's marks are held, says whether the lines are still what the
    // import would write; when it says no, nothing is written and the failure is
    // ErrorKind::RowConflict.
    Result<shell::MonthWritten> write(const FileScope& scope, const QList<FileWrite>& lines,
                                      const std::function<void(int, int)>& progress = {},
                                      const std::function<Result<bool>()>& stillDecided = {});

private:
    db::SuiteDatabase& m_db;
};

} // namespace wj::personnel
