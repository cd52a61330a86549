#pragma once

#include "closing/interfacestore.h"
#include "platform/db/condition.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace wj::closing {

// What the transfer would write, and the totals the operator confirms.
struct TransferPlan
{
    QList<DataColumn> items; // the payroll items written, in definition order
    QList<InterfaceStore::PayrollWrite> rows;
    // Per number item, in definition order: its name and total as plain text.
    QList<std::pair<QString, QString>> totals;

    bool operator==(const TransferPlan& other) const;
};

// The transfer of an interface's stored data into the business month's
// payroll rows: a read-only dry run builds the plan and the totals, 完成
// writes it in one transaction after building it again and finding it unchanged.
class InterfaceTransfer
{
public:
    // Whether the operator may write these items of a person of that department.
    using MayEdit = std::function<bool(const QString& dept, const QList<int>& itemIds)>;

    enum class Outcome
    {
        Ready,     // dry run: the plan stands (Write: written and committed)
        Refused,   // a message says why; nothing written
        Changed,   // the month changed since the dry run; nothing written
        Failed,    // the database failed; nothing written
    };
    struct Run
    {
        Outcome outcome = Outcome::Failed;
        TransferPlan plan;
        QString message; // error icon
        QString title;   // "数据接口", or "数据导出" for an overflow
        Error error;
        qint64 written = 0; // payroll rows written (Write only)
    };

    // departments: those the operator may see, as the data window shows them.
    // accYear: the account year, whose month the write refuses once it is closed.
    InterfaceTransfer(InterfaceStore& store, QString grade, int month, int accYear, MayEdit mayEdit = {},
                      shell::AuthList departments = shell::AuthList::all())
        : m_store(store)
        , m_grade(std::move(grade))
        , m_month(month)
        , m_accYear(accYear)
        , m_mayEdit(std::move(mayEdit))
        , m_departments(std::move(departments))
    {}

    // The rows the data window shows: within the operator's departments and
    // the filter (empty: none), checked: no row of an active person outside
    // the departments, data there, keys unique, matched to active payroll
    // rows, values within their items' limits and rounded, the operator's
    // rights over every row and item written.
    Run dryRun(const InterfaceDef& def, const db::Condition& filter);
    // The same plan again inside one transaction, written when it equals the
    // one shown and the month is still open, with dDataOut; rows written clear
    // the month's calculated and summed marks in that transaction.
    Run write(const InterfaceDef& def, const db::Condition& filter, const TransferPlan& shown,
                 const QDateTime& now);

    static QString changedMessage();
    // The status bar's word after a write that reached payroll rows.
    static QString recalculateNotice();
    static QString rightsMessage();

private:
    InterfaceStore& m_store;
    QString m_grade;
    int m_month = 0;
    int m_accYear = 0;
    MayEdit m_mayEdit;
    shell::AuthList m_departments;
};

// The condition's SQL over the interface's own columns (nothing else
// resolves), ANDed with the rights' condition when there is one.
wj::Result<db::BoundSql> resolveOver(const db::Condition& condition, const QList<DataColumn>& columns,
                                     const db::BoundSql& rights = {});

} // namespace wj::closing
