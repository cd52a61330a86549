#pragma once

#include "reports/manager/tableeditor.h"

#include <QList>

#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::reports {

class TableUse;

// Asks the in-use register for each table before anything writes: the first
// table another live run holds gives "工资表'…'正在使用，请稍后再试！"; a failed
// lookup refuses too, with the database's reason logged.
std::optional<EditorMessage> refuseTablesInUse(db::SuiteDatabase& db, TableUse& use, const QString& category,
                                               const QList<int>& tableIds);

// What the category's grade says about its items (gGrade.bMinus_tax, gGrade.bInteger).
struct RegenerationGrade
{
    QString category;
    bool withheldTax = false;
    bool smallChange = false;
};

enum class RegenerationOutcome
{
    Done,    // every ticked table rebuilt (also when none was ticked)
    InUse,   // another run holds a ticked table: nothing written
    Failed,  // a table failed: those before it stay rebuilt, it and the rest untouched
};

struct RegenerationResult
{
    RegenerationOutcome outcome = RegenerationOutcome::Done;
    EditorMessage message;
    QList<int> rebuilt;
};

// frmReGenTbl_c's 确认: each ticked table (1 to 8, in order) registered as
// being modified, its columns replaced by the defaults of today's items and
// every operator's stored widths of its layout reset, in one transaction per
// table, and released. Name, kind and choices stay.
RegenerationResult regenerateTables(db::SuiteDatabase& db, TableUse& use, const RegenerationGrade& grade,
                                    QList<int> tableIds);

} // namespace wj::reports
