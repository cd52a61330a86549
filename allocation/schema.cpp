#include "allocation/schema.h"

#include "platform/db/suitedatabase.h"
#include "setup/schema.h"
#include "setup/seeding.h"
#include "shell/accountschema.h"

#include <utility>

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;
using db::ColumnDef;
using db::ColumnType;
using db::TableDef;

namespace {

constexpr int kSeededFundTypes = 4;
constexpr int kNetPayItem = 3;

} // namespace

QList<TableDef> allocationTables()
{
    // No key: the composition window rewrites a category's rows as a whole.
    return {
        TableDef(u"WA_FT_Sum"_s)
            .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
            .col(ColumnDef::of(u"iJT_ID"_s, ColumnType::Int))
            .col(ColumnDef::of(u"iPlusMinus"_s, ColumnType::Int))
            .col(ColumnDef::of(u"iWjItem_id"_s, ColumnType::Int))
            .index(u"ix_wa_ft_sum_grade"_s, {u"cWjGradeNum"_s, u"iJT_ID"_s}),
    };
}

bool seedCategoryFunds(db::SuiteDatabase& db, const QString& grade, const setup::SeedOptions& /*options*/,
                       QString* error)
{
    if (!setup::ensureTables(db, allocationTables(), error))
        return false;
    QList<QVariantList> rows;
    for (int type = 1; type <= kSeededFundTypes; ++type)
        rows.append({grade, type, 1, kNetPayItem});
    return setup::insertMissingRows(db, u"WA_FT_Sum"_s,
                                    {u"cWjGradeNum"_s, u"iJT_ID"_s, u"iPlusMinus"_s, u"iWjItem_id"_s}, 4,
                                    rows, error);
}

void registerSchema()
{
    static bool done = false;
    if (std::exchange(done, true))
        return;
    shell::accountMigrator(u"allocation"_s).tables(1, u"fund composition"_s, allocationTables());
}

void registerSeeders()
{
    setup::registerCategorySeeder(u"allocation"_s, seedCategoryFunds);
}

} // namespace wj::allocation
