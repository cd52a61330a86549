#include "payout/schema.h"

#include "platform/db/suitedatabase.h"
#include "setup/schema.h"
#include "setup/seeding.h"
#include "shell/accountschema.h"

#include <utility>

namespace wj::payout {

using namespace Qt::Literals::StringLiterals;
using db::ColumnDef;
using db::ColumnType;
using db::TableDef;

namespace {

constexpr int kDenominations = 13;

} // namespace

QList<TableDef> payoutTables()
{
    return {
        TableDef(u"WA_SelectMoney"_s)
            .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
            .col(ColumnDef::of(u"iMoney"_s, ColumnType::Int).required())
            .col(ColumnDef::of(u"bSave"_s, ColumnType::Int).withDefault(1))
            .key({u"cWjGradeNum"_s, u"iMoney"_s}),
    };
}

bool seedCategoryDenominations(db::SuiteDatabase& db, const QString& grade,
                               const setup::SeedOptions& /*options*/, QString* error)
{
    if (!setup::ensureTables(db, payoutTables(), error))
        return false;
    QList<QVariantList> rows;
    for (int money = 1; money <= kDenominations; ++money)
        rows.append({grade, money, 1});
    return setup::insertMissingRows(db, u"WA_SelectMoney"_s, {u"cWjGradeNum"_s, u"iMoney"_s, u"bSave"_s}, 2,
                                    rows, error);
}

void registerSchema()
{
    static bool done = false;
    if (std::exchange(done, true))
        return;
    shell::accountMigrator(u"payout"_s).tables(1, u"cash denominations"_s, payoutTables());
}

void registerSeeders()
{
    setup::registerCategorySeeder(u"payout"_s, seedCategoryDenominations);
}

} // namespace wj::payout
