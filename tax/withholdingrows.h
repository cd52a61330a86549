#pragma once

#include "platform/core/pagedrows.h"
#include "tax/withholdingstore.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

namespace wj::tax {

// The sums of a report's amount columns over its rows.
struct RowTotals
{
    money::Decimal income;
    money::Decimal outlay;
    money::Decimal taxable;
    money::Decimal tax;
    money::Decimal incomeWB;
    money::Decimal taxWB;
};

// The rows a withholding report shows, in its order. Opened from the database
// it holds only each row's person (number and name) and the sums of the
// amounts; a row's stored values are read with its page when it is first
// asked for, so a month of many persons costs its first screen, not every
// row. Copies share the rows read and the values typed into them.
class ReportRows : public PagedRows<WithholdingRow>
{
public:
    // Reads the stored rows of these persons, in any order; a person without
    // one is left out (his row shows the person only).
    using Reader = std::function<QList<WithholdingRow>(const QStringList& numbers)>;
    static constexpr qsizetype kPage = kDefaultPage;

    ReportRows() = default;
    // Rows already in memory.
    ReportRows(const QList<WithholdingRow>& rows);
    // Rows read when asked for: the persons in order, the sums, and how to read them.
    ReportRows(QStringList numbers, QStringList names, RowTotals totals, Reader reader);

    // Each row's person number and name, in order, without reading the rows.
    const QStringList& numbers() const { return m_keys->numbers; }
    const QStringList& names() const { return m_keys->names; }
    const RowTotals& totals() const { return m_keys->totals; }

private:
    struct Keys
    {
        QStringList numbers;
        QStringList names;
        RowTotals totals;
    };
    std::shared_ptr<const Keys> m_keys = std::make_shared<Keys>();
};

} // namespace wj::tax
