#include "setup/categorydepts.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"
#include "platform/db/transaction.h"
#include "platform/suite/deptcoding.h"
#include "setup/schema.h"
#include "shell/grade.h"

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
    return s.ok() || !s.error().message.isEmpty() ? s : Status(s.error().withMessage(u"WA_Dept"_s));
}

Status FillSingleGradeDepts(db::SuiteDatabase& db)
{
    const QString only = u"001"_s;
    const Status s = db::withTransaction(db, [&]() -> Status {
        if (Status made = ensureTables(db, {waDeptTable()}); !made.ok())
            return made;
        if (const db::ExecResult r = db.execute(u"DELETE FROM WA_Dept WHERE cWjGradeNum = ?"_s, {only}); !r)
            return r;
        return db.execute(
            u"INSERT INTO WA_Dept (cWjGradeNum, cDept_Num) SELECT CAST(? AS varchar(3)), cDepCode FROM Department"_s,
            {only});
    });
    return s.ok() || !s.error().message.isEmpty() ? s : Status(s.error().withMessage(u"WA_Dept"_s));
}

QSet<QString> usedCategoryDepts(db::SuiteDatabase& db, const QString& gradeNum)
{
    QSet<QString> used;
    if (!db.tableExists(u"WA_WjData"_s))
        return used;
    db::SuiteRecordset rs =
        db.openRecordset(u"SELECT DISTINCT cDept_Num FROM WA_WjData WHERE cWjGradeNum = ?"_s, {gradeNum});
    for (; rs.isOpen() && !rs.Eof(); rs.MoveNext())
        used.insert(rs.value(0).toString().trimmed());
    return used;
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
