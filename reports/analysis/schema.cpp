/*
 * Describes the table that stores column widths and registers its creation as the first migration
 * step of the analysis module, to be run later against the account database.
 */
#include "reports/analysis/schema.h"

#include "platform/db/suitedatabase.h"
#include "shell/moduleregistries.h"

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using db::ColumnDef;
using db::ColumnType;

db::TableDef analysisWidthTable()
{
    return db::TableDef(u"WA_WjFXBItemTitle"_s)
        .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
        .col(ColumnDef::of(u"iWjBName_id"_s, ColumnType::Int).required())
        .col(ColumnDef::text(u"cWjItemTitle"_s, 50))
        .col(ColumnDef::text(u"cExpression"_s, 254))
        .col(ColumnDef::of(u"iWjItemWidth"_s, ColumnType::Int))
        .col(ColumnDef::of(u"iColWidth"_s, ColumnType::Int))
        .col(ColumnDef::of(u"iKey"_s, ColumnType::Identity))
        .index(u"ix_wa_wjfxbitemtitle_kind"_s, {u"cWjGradeNum"_s, u"iWjBName_id"_s, u"iKey"_s});
}

void registerAnalysisSchema(shell::ModuleRegistries& registries)
{
    registries.accountMigrator(u"analysis"_s)
        .step(1, u"the analysis tables' column widths"_s, [](db::SuiteDatabase& db) -> Status {
            // An account that already has the table keeps it and its rows untouched, and the step
            // still succeeds.
            if (db.tableExists(u"WA_WjFXBItemTitle"_s))
                return {};
            return db.createTable(analysisWidthTable(), true);
        });
}

} // namespace wj::reports
