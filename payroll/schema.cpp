/*
 * Describes the tables of the payroll-change window and puts their creation into the account
 * schema. payrollTables() is the single description: the migration step calls
 * createPayrollTables(), which passes that list to the set-up module's table creation.
 * registerSchema() has no database at hand, so the tables are created when the step is called with
 * one.
 */
#include "payroll/schema.h"

#include "setup/schema.h"
#include "shell/moduleregistries.h"

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;
using db::ColumnDef;
using db::ColumnType;
using db::TableDef;

QList<TableDef> payrollTables()
{
    // The sort order is keyed by cWjGradeNum and cName, so a name occurs once per category. The
    // filter tables have only an index, led by the category and ending in iSeq; rows written
    // without an iSeq get 0 and tie.
    return {
        TableDef(u"WA_WjBOrderBy"_s)
            .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
            .col(ColumnDef::text(u"cName"_s, 20).required())
            .col(ColumnDef::text(u"cCaption"_s, 40))
            .col(ColumnDef::text(u"cValue"_s, 254))
            .key({u"cWjGradeNum"_s, u"cName"_s}),
        TableDef(u"WA_FilterName"_s)
            .col(ColumnDef::of(u"iUsualName_id"_s, ColumnType::Identity))
            .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
            .col(ColumnDef::text(u"cUsualName"_s, 20))
            .col(ColumnDef::of(u"iSeq"_s, ColumnType::Int).withDefault(0))
            .index(u"ix_wa_filtername_grade"_s, {u"cWjGradeNum"_s, u"iSeq"_s}),
        TableDef(u"WA_FilterExpList"_s)
            .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
            .col(ColumnDef::of(u"iFilter_id"_s, ColumnType::Int))
            .col(ColumnDef::text(u"cFilterExpList"_s, 20))
            .col(ColumnDef::of(u"iSeq"_s, ColumnType::Int).withDefault(0))
            .index(u"ix_wa_filterexplist_filter"_s, {u"cWjGradeNum"_s, u"iFilter_id"_s, u"iSeq"_s}),
    };
}

Status createPayrollTables(db::SuiteDatabase& db)
{
    return setup::createTables(db, payrollTables());
}

void registerSchema(shell::ModuleRegistries& registries)
{
    registries.accountMigrator(u"payroll"_s)
        .step(1, u"sort order and item filters of the payroll-change window"_s,
              [](db::SuiteDatabase& db) { return createPayrollTables(db); });
}

} // namespace wj::payroll
