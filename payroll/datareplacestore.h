#pragma once

#include "payroll/calcstore.h"
#include "payroll/gridquery.h"
#include "platform/core/result.h"
#include "platform/formula/evaluator.h"
#include "platform/money/decimal.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::payroll {

// One row a data replace writes: the person and the row's department. A
// person entered in two departments has a row in each, and the operator may
// see only one of them.
struct ReplaceRowKey
{
    QString person;
    QString name;
    QString department; // "" for none
};

// The SQL of 数据替换: the rows of the month that a grid query selects (the
// operator's departments and the replace's conditions are in its WHERE) and
// the writes of one item into them, inside the caller's transaction. Failures
// keep the database's reason.
class DataReplaceStore
{
public:
    // query: the category's month as the replace selects it.
    DataReplaceStore(db::SuiteDatabase& db, QString category, int month, GridQuery query);

    // The selected rows as the evaluator reads them: cPsn_Num, cPsn_Name,
    // iPsnGrd_id, cDept_Num and the given items, ascending by person; at most
    // `limit` rows when given. The read ends before the call returns. It holds
    // no row: a read that decides a write runs where the month is held
    // (shell::writeIntoMonth), which every writer of the month waits on.
    using RowSink = std::function<void(ReplaceRowKey&&, formula::PayrollRow&&)>;
    Status readRows(const QList<int>& itemIds, std::optional<int> limit, const RowSink& sink) const;

    // The item set to the values computed for the rows of `keys`, as stored
    // (numbers rounded to the item's decimals, texts cut to its length), in
    // one statement over a temporary table that holds them. `progress` hears
    // how many rows are on their way. The rows written.
    Result<qint64> setValues(const CalcItem& item, const QList<ReplaceRowKey>& keys,
                             const std::vector<CalcCell>& values,
                             const std::function<void(qsizetype)>& progress = {}) const;

private:
    db::SuiteDatabase& m_db;
    QString m_category;
    int m_month = 0;
    GridQuery m_query;
};

} // namespace wj::payroll
