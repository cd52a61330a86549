/*
 * Keeps the persons and sums of a report in one shared block, while the rows themselves come from
 * memory or, page by page, through a Reader. Both constructors fill the block before it becomes
 * const, so numbers, names and totals answer without reading a row.
 */
#include "tax/withholdingrows.h"

#include <QHash>

namespace wj::tax {

ReportRows::ReportRows(const QList<WithholdingRow>& rows)
    : PagedRows<WithholdingRow>(rows)
{
    auto keys = std::make_shared<Keys>();
    keys->numbers.reserve(rows.size());
    keys->names.reserve(rows.size());
    for (const WithholdingRow& w : rows) {
        keys->numbers << w.person;
        keys->names << w.name;
        keys->totals.income += w.income;
        keys->totals.outlay += w.outlay;
        keys->totals.taxable += w.taxable;
        keys->totals.tax += w.tax;
        keys->totals.incomeWB += w.incomeWB;
        keys->totals.taxWB += w.taxWB;
    }
    m_keys = std::move(keys);
}

ReportRows::ReportRows(QStringList numbers, QStringList names, RowTotals totals, Reader reader)
    : PagedRows<WithholdingRow>(
          numbers.size(),
          [numbers, names, reader = std::move(reader)](qsizetype first, qsizetype count) {
              const QStringList wanted = numbers.mid(first, count);
              const QList<WithholdingRow> read = reader(wanted);
              // The reader may answer in any order and leave persons out, so its rows are put back
              // in the places of the wanted numbers.
              QHash<QString, qsizetype> byNumber;
              byNumber.reserve(read.size());
              for (qsizetype k = 0; k < read.size(); ++k)
                  byNumber.insert(read[k].person, k);
              QList<WithholdingRow> out;
              out.reserve(count);
              for (qsizetype k = 0; k < count; ++k) {
                  if (const qsizetype at = byNumber.value(wanted[k], -1); at >= 0) {
                      out.append(read[at]);
                  } else {
                      // Gone from the database since the report was opened.
                      WithholdingRow gone;
                      gone.person = wanted[k];
                      // k counts within the page, names over the whole report: on a page starting
                      // at 100, k = 3 takes names[103].
                      gone.name = names[first + k];
                      out.append(std::move(gone));
                  }
              }
              return out;
          })
{
    auto keys = std::make_shared<Keys>();
    // The page lambda captured its own copies when the base was constructed, so moving from the
    // parameters here takes nothing away from it.
    keys->numbers = std::move(numbers);
    keys->names = std::move(names);
    keys->totals = totals;
    m_keys = std::move(keys);
}

} // namespace wj::tax
