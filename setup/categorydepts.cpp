/*
 * Keeps the departments of a category as rows of WA_Dept and builds the picker that edits them.
 * Writers replace the whole set: delete the category's rows, then insert the new ones within one
 * transaction. saveCategoryDepts puts a check against WA_WjData before that replacement, and the
 * picker reads the same usage through usedCategoryDepts, so the window and the save follow one
 * rule.
 */
#include "setup/categorydepts.h"

#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"
#include "platform/db/transaction.h"
#include "platform/suite/deptcoding.h"
#include "setup/schema.h"
#include "shell/grade.h"
#include "shell/monthwrite.h"

#include <utility>

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

QString readDeptCodingRule(db::SuiteDatabase& db)
{
    return suite::deptCodingRuleText(db);
}

Status replaceCategoryDepts(db::SuiteDatabase& db, const QString& gradeNum, const QStringList& codes)
{
    const Status s = db::withTransaction(db, [&]() -> Status {
        if (Status made = ensureTables(db, {waDeptTable()}); !made.ok())
            return made;
        if (const db::ExecResult r = db.execute(u"DELETE FROM WA_Dept WHERE cWjGradeNum = ?"_s, {gradeNum});
            !r)
            return r;
        for (const QString& code : codes)
            if (const db::ExecResult r = db.execute(
                    u"INSERT INTO WA_Dept (cWjGradeNum, cDept_Num) VALUES (?, ?)"_s, {gradeNum, code});
                !r)
                return r;
        return {};
    });
    // A failure that carries no message of its own gets the table name; one that has a message
    // passes unchanged.
    return s.ok() || !s.error().message.isEmpty() ? s : Status(s.error().withMessage(u"WA_Dept"_s));
}

namespace {

Result<QSet<QString>> readUsedDepts(db::SuiteDatabase& db, const QString& gradeNum)
{
    QSet<QString> used;
    // No payroll table yet means no department is in use, not a failure.
    if (!db.tableExists(u"WA_WjData"_s))
        return used;
    const Result<db::Rows> rows =
        db.rows(u"SELECT DISTINCT cDept_Num FROM WA_WjData WHERE cWjGradeNum = ?"_s, {gradeNum});
    if (!rows.ok())
        return rows.error();
    for (const QVariantList& r : *rows)
        used.insert(r.value(0).toString().trimmed());
    return used;
}

} // namespace

Status saveCategoryDepts(db::SuiteDatabase& db, const QString& gradeNum, const QStringList& codes)
{
    return db::withTransaction(db, [&]() -> Status {
        // Months are held before the usage is read; the other way round, a row could take a
        // department between the check and the write.
        if (Status held = shell::holdOpenMonths(db); !held.ok())
            return held;
        const Result<QSet<QString>> used = readUsedDepts(db, gradeNum);
        if (!used.ok())
            return used.error().withMessage(u"WA_WjData"_s);
        QStringList leftOut = QStringList(used->cbegin(), used->cend());
        // What stays is used but not chosen: with 01 and 02 in use and only 02 in codes, 01
        // remains and the save is refused. Blank codes, from rows without a department, do not
        // block.
        leftOut.removeIf([&](const QString& code) { return code.isEmpty() || codes.contains(code); });
        if (!leftOut.isEmpty()) {
            // A QSet has no fixed order; sorting makes the refusal name the lowest code each time.
            leftOut.sort();
            const Result<QVariant> name =
                db.scalar(u"SELECT cDepName FROM Department WHERE cDepCode = ?"_s, {leftOut.first()});
            const QString shown = name.ok() ? name->toString().trimmed() : leftOut.first();
            return Error{ErrorKind::Refused, u"'"_s + shown + u"'已经被使用，不能取消选择。"_s, {}};
        }
        return replaceCategoryDepts(db, gradeNum, codes);
    });
}

Status FillSingleGradeDepts(db::SuiteDatabase& db)
{
    const QString only = u"001"_s;
    const Status s = db::withTransaction(db, [&]() -> Status {
        if (Status made = ensureTables(db, {waDeptTable()}); !made.ok())
            return made;
        if (const db::ExecResult r = db.execute(u"DELETE FROM WA_Dept WHERE cWjGradeNum = ?"_s, {only}); !r)
            return r;
        // A bare parameter in a select list has no column to take its type from, so the CAST
        // supplies one.
        return db.execute(
            u"INSERT INTO WA_Dept (cWjGradeNum, cDept_Num) SELECT CAST(? AS varchar(3)), cDepCode FROM Department"_s,
            {only});
    });
    return s.ok() || !s.error().message.isEmpty() ? s : Status(s.error().withMessage(u"WA_Dept"_s));
}

QSet<QString> usedCategoryDepts(db::SuiteDatabase& db, const QString& gradeNum)
{
    Result<QSet<QString>> used = readUsedDepts(db, gradeNum);
    // An empty set here only loosens the picker; saveCategoryDepts reads the usage again and stops
    // on a failure.
    if (!used.ok())
        logged(lcSetup(), used.error(), u"departments in use"_s);
    return used.valueOr();
}

DeptPicker categoryDeptPicker(db::SuiteDatabase& db, const QString& gradeNum, const QString& codingRule)
{
    return categoryDeptPicker(db, gradeNum, DeptForest::read(db, codingRule));
}

DeptPicker categoryDeptPicker(db::SuiteDatabase& db, const QString& gradeNum, DeptForest forest)
{
    DeptPicker picker(std::move(forest), DeptPicker::Rules::GradeDepts, usedCategoryDepts(db, gradeNum));
    picker.mark(shell::gradeDeptCodes(db, gradeNum));
    return picker;
}

} // namespace wj::setup
