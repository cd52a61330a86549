#pragma once

#include "platform/core/result.h"

#include <QList>
#include <QString>

#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::closing {

// An item that the clear-to-zero dialog lists.
struct ClearItem
{
    int id = 0;
    QString name;
    bool number = true;

    bool operator==(const ClearItem&) const = default;
};

// The clear-to-zero choice a category remembers in WA_FTInfo: one row "WI" +
// item id per item, and one "SEY" or "SEN" row.
struct RememberedChoice
{
    QList<int> items;
    // The "SE" row: ticked, not ticked, or none stored.
    std::optional<bool> keep;
};

// How the new month's rows come from the closed month's.
struct CopyPlan
{
    QString category;
    int month = 0; // the month closed; rows go to month + 1
    // 本月扣零 and 上月扣零 when the category lists them (0: it does not).
    int smallChangeOfMonth = 0;
    int smallChangeCarried = 0;
    bool carrySmallChange = false;
    // Items the category lists that begin the new month cleared.
    QList<ClearItem> cleared;
};

// "iMonth = ?" where one month of a category's year is read or dropped. A
// month is about a twelfth of the year's rows: SQLite is told so, since
// statistics taken while the table held one month (after a large import, or
// before the months since were written) would have it scan the whole year
// rather than seek the (category, month) index.
QString oneMonthOfYear(const db::SuiteDatabase& db);

// The SQL of the month-end and of its reversal. Every value bound; column
// names only from the catalog, checked, or from item ids.
class ClosingStore
{
public:
    explicit ClosingStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    // The category's items in their order (WA_WjItem with WA_WjtblSet), or the
    // account's whole item list.
    Result<QList<ClearItem>> categoryItems(const QString& category);
    Result<QList<ClearItem>> accountItems();

    Result<RememberedChoice> remembered(const QString& category);
    // Ticked with items: the "WI" rows replaced by items; ticked without:
    // kept; not ticked: removed. Then the one "SE" row.
    Status remember(const QString& category, const QList<int>& items, bool keep);

    // The next month's payroll and summary rows of the category.
    Status deleteNextMonth(const QString& category, int month);
    // Copies the month's rows but the transferred ones into month + 1 in one
    // statement; answers how many rows it wrote.
    Result<qint64> copyMonth(const CopyPlan& plan);
    Status markClosed(const QString& category, int month, int year);

    // GL_mend: the highest period whose payroll flag is set, 0 when none.
    Result<int> lastClosedPeriod();

    // Categories (not '000', not '998') whose last closed month is lastMonth,
    // as number and name, in number order.
    Result<QList<std::pair<QString, QString>>> categoriesClosedAt(int lastMonth);
    // Allocation rows of the month whose voucher was made and not reversed.
    Result<bool> hasVoucherRows(const QString& category, int month);
    // The reversal's statements, in order: the persons added in period (no
    // payroll row of the category before it), the tax rows of the month, the
    // payroll and summary rows of lastMonth + 1 of year, the category's last
    // closed month back by one, and the payroll flag of lastMonth and later.
    Status deleteAddedPersons(const QString& category, int period);
    Status deleteTaxRows(const QString& category, int month);
    Status deleteMonthRows(const QString& category, int month, int year);
    Status reopen(const QString& category, int lastMonth);

private:
    db::SuiteDatabase& m_db;
};

} // namespace wj::closing
