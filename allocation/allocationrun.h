#pragma once

#include "allocation/allocationgrid.h"
#include "allocation/allocationstore.h"
#include "platform/core/result.h"
#include "platform/money/decimal.h"
#include "shell/authlist.h"

#include <QString>

#include <optional>

namespace wj::allocation {

// What one allocation run computes: a type for an accrual month, to departments
// (style 0) or persons (1), at the type's ratio, with or without a group per
// item. A link id asks for the source-document mode instead: the stored rows
// of one voucher.
struct AllocationRequest
{
    int typeId = 0;
    int month = 0;
    int style = 0;
    money::Decimal ratio;
    bool detail = true;
    QString linkId;
    // The month computed again as a voucher of it was made: only its
    // departments, nothing marked made.
    std::optional<QString> bookedLink;

    bool sourceDocument() const { return !linkId.isEmpty(); }
};

// What the run reads of the login and the open category.
struct RunContext
{
    QString grade;
    // gGrade.iLastYear: the year of the rows read.
    int year = 0;
    // giMonth: the month whose exchange rate converts foreign amounts.
    int businessMonth = 0;
    // gGrade.cMoney, and the login's local currency name.
    QString money;
    QString localCurrency;
    shell::AuthList departments = shell::AuthList::all();
    shell::AuthList items = shell::AuthList::all();
};

// LoadingDataToGrid: computes one type's allocation and fills the grid model.
//
// In order: the type's items (none: the grid stays as it was and bWjItset
// turns false); the operator's item rights (a source document leaves the
// items outside them out, unless that leaves none); the layout; the currency (a
// foreign one converts every base at the business month's rate,
// AllocationStore::monthRate); the rows of
// the results query, each item's subjects found through a hash on (department,
// person category, item), a row only when one of its groups has cells; the
// marks of departments already made, from one grouped query. Without detail
// the groups are collapsed in the same pass. The grid is stamped with the
// month's generation before its rows are read, and with the digest of its
// type's composition before the items are; the rows of vouchers whose
// figures the month no longer gives are marked changed.
class AllocationRun
{
public:
    enum class Outcome
    {
        Done,
        NoComposition,  // "此计提类型无分摊构成设置!"
        ItemRefused,    // an item outside the operator's rights: refusedItem()
        CurrencyMissing, // the category's currency has no foreigncurrency row: currency()
        Failed,         // the database's reason: error()
    };

    AllocationRun(AllocationStore& store, RunContext context);

    Outcome run(const AllocationRequest& request, AllocationGridModel& model);

    // False once a run has found no item for its type.
    bool bWjItset() const { return m_bWjItset; }
    const QString& refusedItem() const { return m_refusedItem; }
    const QString& currency() const { return m_currency; }
    const Error& error() const { return m_error; }

    // The currency name of gGrade.cMoney: the text before its first blank.
    static QString currencyName(const QString& money);

private:
    Outcome fail(const Error& error);
    // The factor converting a category value into local currency; nothing when
    // local. An Outcome other than Done stops the run.
    Outcome conversion(std::optional<money::Decimal>& rate, bool& multiply);
    Outcome allocate(const AllocationRequest& request, const QList<AllocationItem>& items, AllocationGrid& grid);
    Outcome sourceDocument(const AllocationRequest& request, const QList<AllocationItem>& items, AllocationGrid& grid);

    AllocationStore& m_store;
    RunContext m_context;
    bool m_bWjItset = true;
    QString m_refusedItem;
    QString m_currency;
    Error m_error;
};

} // namespace wj::allocation
