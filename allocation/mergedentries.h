#pragma once

#include "platform/db/condition.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace wj::db {
class Dialect;
}

namespace wj::allocation {

// Which allocation rows become voucher entries: the live rows (cRedFlag Null,
// an amount not zero) of a category, year and month, of some types and some
// link ids.
struct EntryFilter
{
    QString grade;
    int year = 0;
    int month = 0;
    QList<int> types;
    QStringList links;
};

// BuildMergedFTSql: the entries of merged voucher making. Each side of each row
// lands in exactly one of seven selects by its subject's auxiliary accounting
// in Code (flags read as COALESCE(flag, 0)): a subject kept by department only
// is summed per department, one without auxiliary accounting over all
// departments, one kept by person, customer, supplier or item never merged.
// A side whose code has no Code row yields no entry.
//
// Every select answers cDept_Num, cPsn_Num, yWj_sum, yJT_money, cD_codeName,
// cC_codeName, iJT_id, cPZid, nPart (the select's number) and nKey (its first
// row's key), and groups by iJT_id and cPZid as well, so that an entry never
// spans two types or two vouchers. Single voucher making is the filter with
// one type and one link id. Values are bound; an empty type or link list
// yields no row.
class MergedEntryBuilder
{
public:
    static db::BoundSql merged(const EntryFilter& filter);
    // The rows as they are ("未选择合并"), one entry per row, with the same columns.
    static db::BoundSql plain(const EntryFilter& filter);
    // merged over the merged types, then plain over the plain ones.
    static db::BoundSql batch(const EntryFilter& merged, const EntryFilter& plain);

    // Entry order: by type, then the selects in turn, each by department code,
    // subject and row key; a text-ordering suffix from the dialect.
    static QString order(const QString& alias, const QString& codePointOrder);
};

} // namespace wj::allocation
