#pragma once

#include "platform/core/result.h"
#include "setup/deptpicker.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::setup {

// The department coding rule as the department trees need it: CodingRule of the
// suite's GradeDef row 'Department' where the suite keeps one, else the
// account's 'cDepLevel'; five characters, blank-padded.
QString readDeptCodingRule(db::SuiteDatabase& db);

// The category's departments become exactly these codes, in this order. One
// transaction: a failure keeps the departments the category had.
Status replaceCategoryDepts(db::SuiteDatabase& db, const QString& gradeNum, const QStringList& codes);

// "确认" of 部门设置: the same, once the open months are held, so that no
// writer elsewhere gives a person a department meanwhile, and only while the
// codes keep every department the category's payroll data use now. A
// department left out that a row received since the window opened refuses the
// whole save (ErrorKind::Refused, naming it in the window's words) and
// nothing is written.
Status saveCategoryDepts(db::SuiteDatabase& db, const QString& gradeNum, const QStringList& codes);

// Single-category mode: category '001' gets every department of the suite.
Status FillSingleGradeDepts(db::SuiteDatabase& db);

// The departments that the category's payroll data use in any month; a
// failure leaves the set empty and is logged.
QSet<QString> usedCategoryDepts(db::SuiteDatabase& db, const QString& gradeNum);

// The tree of the category's department dialog: every department, the
// category's own ticked, those in use kept.
DeptPicker categoryDeptPicker(db::SuiteDatabase& db, const QString& gradeNum, const QString& codingRule);
// The same over departments the caller has already read.
DeptPicker categoryDeptPicker(db::SuiteDatabase& db, const QString& gradeNum, DeptForest forest);

} // namespace wj::setup
