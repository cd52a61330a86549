/*
 * Turns an interface's stored rows into payroll values with totals, and later writes them.
 * dryRun() narrows the stored rows by filter and departments, matches them to active payroll rows
 * by person number and key, and stops at the first refusal or failure. write() needs the plan the
 * operator was shown: it runs dryRun() again inside the month's transaction and goes on only when
 * both plans are equal. resolveOver() makes the SQL conditions for these reads by joining the
 * filter with the rights.
 */
#include "closing/interfacetransfer.h"

#include "closing/interfaceimport.h"
#include "platform/db/suitedatabase.h"
#include "platform/money/decimal.h"
#include "setup/datarights.h"
#include "shell/monthwrite.h"

#include <QHash>
#include <QSet>

namespace wj::closing {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

namespace {

const QString kTitle = u"数据接口"_s;

// The largest value an item of length L and d decimals holds: L - d - 1
// nines, then d decimal nines.
Decimal limitOf(int length, int decimals)
{
    // One place of the length is held back even without decimals. Length 8 with 2 decimals leaves
    // 5 whole digits, so the limit is 100000 - 0.01 = 99999.99; length 5 with 0 decimals gives
    // 10000 - 1 = 9999.
    const int whole = std::max(0, length - decimals - 1);
    Decimal power = Decimal::fromInt(1);
    for (int i = 0; i < whole && i < 30; ++i)
        power = power * Decimal::fromInt(10);
    return power - Decimal::fromUnscaled(1, std::clamp(decimals, 0, 18));
}

// Key values as the old transfer compared them: empty counting as 0.
QString keyText(const QVariant& v, bool number)
{
    // A side whose match key is empty thus equals a side whose match key is 0. The duplicate check
    // in dryRun() calls matchKey() directly and does not make this substitution.
    const QString k = matchKey(v, number);
    return k.isEmpty() ? u"0"_s : k;
}

} // namespace

bool TransferPlan::operator==(const TransferPlan& other) const
{
    // Equal totals are not enough: one person up 10 and another down 10 leave the sum as it was,
    // so numbers and values are also compared row by row. The sizes are compared first because the
    // loops index both plans together.
    if (totals != other.totals || rows.size() != other.rows.size() || items.size() != other.items.size())
        return false;
    for (int i = 0; i < items.size(); ++i)
        if (items[i].name != other.items[i].name)
            return false;
    for (int r = 0; r < rows.size(); ++r)
        if (rows[r].number != other.rows[r].number || rows[r].values != other.rows[r].values)
            return false;
    return true;
}

QString InterfaceTransfer::changedMessage()
{
    return u"工资数据已被修改，请重新传递！"_s;
}

QString InterfaceTransfer::recalculateNotice()
{
    return u"工资数据已传递，本月须重新进行工资计算和汇总。"_s;
}

QString InterfaceTransfer::rightsMessage()
{
    return setup::DataRights::refusalText();
}

wj::Result<db::BoundSql> resolveOver(const db::Condition& condition, const QList<DataColumn>& columns,
                                     const db::BoundSql& rights)
{
    // Names are found in any letter case, but the column's own spelling goes into the condition.
    wj::Result<db::BoundSql> filter =
        db::resolveCondition(condition, [&](const QString& name) -> std::optional<db::ConditionColumn> {
            for (const DataColumn& c : columns)
                if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                    return db::ConditionColumn{c.name, c.number ? db::ConditionColumn::Type::Number
                                                                : db::ConditionColumn::Type::Text};
            return std::nullopt;
        });
    if (!filter.ok() || rights.isEmpty())
        return filter;
    if (filter->isEmpty())
        return rights;
    // The parentheses keep an OR inside the filter from escaping the rights: without them, a OR b
    // AND rights would let every row meeting a through. The values must follow the order of the
    // two SQL parts.
    return db::BoundSql{u"("_s + filter->sql + u") AND "_s + rights.sql, filter->values + rights.values};
}

InterfaceTransfer::Run InterfaceTransfer::dryRun(const InterfaceDef& def, const db::Condition& filter)
{
    Run run;
    run.title = kTitle;
    // Both helpers fill the shared run and return a copy of it. Its plan may already hold items
    // and rows gathered before the stop, so a caller must look at the outcome before using the
    // plan.
    const auto fail = [&](Error e) {
        run.outcome = Outcome::Failed;
        run.error = std::move(e);
        return run;
    };
    const auto refuse = [&](QString message, QString title = kTitle) {
        run.outcome = Outcome::Refused;
        run.message = std::move(message);
        run.title = std::move(title);
        return run;
    };
    const wj::Result<QList<DataColumn>> columns = m_store.dataColumns(def);
    if (!columns.ok())
        return fail(columns.error());
    // Rows of persons outside the operator's departments are never read: one
    // that the transfer would write refuses it whole.
    const QString table = InterfaceStore::dataTable(def.id);
    // For All the outside condition is empty, so counting with it would count every filtered row
    // and refuse the transfer; hence the test.
    if (!m_departments.isAll()) {
        const wj::Result<db::BoundSql> outside = resolveOver(
            filter, *columns, InterfaceStore::outsideRightsCondition(table, m_grade, m_month, m_departments));
        if (!outside.ok())
            return fail(outside.error());
        const wj::Result<qint64> foreign = m_store.countStored(def.id, *outside);
        if (!foreign.ok())
            return fail(foreign.error());
        if (*foreign > 0)
            return refuse(rightsMessage());
    }
    const wj::Result<db::BoundSql> where =
        resolveOver(filter, *columns, InterfaceStore::rightsCondition(table, m_grade, m_month, m_departments));
    if (!where.ok())
        return fail(where.error());
    const wj::Result<QList<DataRow>> rows = m_store.storedRows(def.id, *columns, *where);
    if (!rows.ok())
        return fail(rows.error());
    if (rows->isEmpty())
        return refuse(def.name + u"无导出数据，导出异常！"_s);

    const int keyAt = InterfaceStore::keyIndex(def, *columns);
    const bool numberKey = (*columns)[keyAt].number;
    // Null keys become the same empty string, so two rows without a key already count as a repeat.
    // Five rows with four distinct keys give 4 < 5 and are refused.
    QSet<QString> keys;
    for (const DataRow& r : *rows)
        keys.insert(r[keyAt].isNull() ? QString() : matchKey(r[keyAt], numberKey));
    if (keys.size() < rows->size())
        return refuse(def.name + u"关联项目重复    ！"_s);

    // The first two columns are person number and name, which identify the row and are not
    // written. Item i of the plan therefore sits at i + 2 in a stored row.
    run.plan.items = columns->mid(2);
    QList<int> itemIds;
    for (const DataColumn& c : run.plan.items)
        itemIds << c.itemId;
    // An item key is the definition's first column. For a person key this stays 0 and no item
    // value is loaded with the payroll rows.
    const int keyItem = def.itemKey() ? def.columns.value(0).itemId : 0;
    const wj::Result<QList<InterfaceStore::PayrollRow>> payroll =
        m_store.activePayrollRows(m_grade, m_month, keyItem > 0 ? QList<int>{keyItem} : QList<int>{}, m_departments);
    if (!payroll.ok())
        return fail(payroll.error());
    QHash<QString, int> byNumber;
    for (int p = 0; p < payroll->size(); ++p)
        byNumber.insert(matchKey((*payroll)[p].number, false), p);

    const bool databaseFile = readsThroughProgram(def.kind);
    QList<Decimal> totals(run.plan.items.size());
    QList<Decimal> limits;
    for (const DataColumn& c : run.plan.items)
        limits << limitOf(c.length, c.decimals);
    for (const DataRow& r : *rows) {
        // A stored row without an active payroll row is passed over, not refused, and adds nothing
        // to the totals.
        const auto found = byNumber.constFind(matchKey(r[0], false));
        if (found == byNumber.cend())
            continue;
        const InterfaceStore::PayrollRow& p = (*payroll)[*found];
        // The person number alone is not enough when the key is the name or an item: that value
        // must agree too, or the row is passed over.
        if (keyAt == 1 && keyText(p.name, false) != keyText(r[1], false))
            continue;
        if (keyAt >= 2 && keyText(p.values.value(0), numberKey) != keyText(r[keyAt], numberKey))
            continue;
        InterfaceStore::PayrollWrite w{p.number, {}};
        for (int i = 0; i < run.plan.items.size(); ++i) {
            const DataColumn& c = run.plan.items[i];
            QVariant v = r.value(i + 2);
            if (!c.number) {
                w.values << v;
                continue;
            }
            // Null from a database file is written as 0, while Null from the other kinds stays
            // Null and empties the payroll item.
            if (v.isNull() && databaseFile)
                v = u"0"_s;
            if (v.isNull()) {
                w.values << QVariant();
                continue;
            }
            const std::optional<Decimal> d = Decimal::fromText(v.toString());
            if (!d)
                return fail(Error::invalid(u"stored value"_s, v.toString()));
            // The limit is tested before rounding: with a limit of 99999.99, a value of 99999.994
            // is refused.
            if (d->abs() > limits[i])
                return refuse(u"数据溢出，不能正常导出！！！"_s, u"数据导出"_s);
            // The total adds the rounded value, the same one that is written, so the sum shown
            // equals the sum of the amounts in the plan.
            const Decimal rounded = d->round(std::clamp(c.decimals, 0, 6));
            totals[i] += rounded;
            w.values << rounded.toString();
        }
        // Asked only for rows that passed the matching, and with the ids of all items in the plan.
        if (m_mayEdit && !m_mayEdit(p.dept, itemIds))
            return refuse(rightsMessage());
        run.plan.rows << w;
    }
    for (int i = 0; i < run.plan.items.size(); ++i)
        if (run.plan.items[i].number)
            run.plan.totals << std::pair{run.plan.items[i].caption, totals[i].toString()};
    run.outcome = Outcome::Ready;
    return run;
}

InterfaceTransfer::Run InterfaceTransfer::write(const InterfaceDef& def, const db::Condition& filter,
                                                const TransferPlan& shown, const QDateTime& now)
{
    Run result;
    const wj::Result<shell::MonthWritten> done = shell::writeIntoMonth(
        m_store.database(), {m_grade, m_month, m_accYear}, [&](shell::MonthWrite& month) -> Status {
            // The plan is rebuilt inside the transaction, so the comparison and the write rest on
            // the same reading. Returning an Error from this callback ends the attempt with
            // nothing written.
            result = dryRun(def, filter);
            if (result.outcome != Outcome::Ready)
                return Error{ErrorKind::Refused, result.message, {}};
            if (!(result.plan == shown)) {
                result.outcome = Outcome::Changed;
                result.message = changedMessage();
                result.title = kTitle;
                return Error{ErrorKind::Refused, result.message, {}};
            }
            const wj::Result<qint64> written =
                m_store.writePayroll(m_grade, m_month, result.plan.items, result.plan.rows);
            if (!written.ok())
                return written.error();
            // A count that differs from the plan means some planned row was not written as
            // expected, so the whole transfer is given up as Changed.
            if (*written != result.plan.rows.size()) {
                result.outcome = Outcome::Changed;
                result.message = changedMessage();
                result.title = kTitle;
                return Error{ErrorKind::Refused, result.message, {}};
            }
            // Amounts written outside the calculation: the month is neither
            // calculated nor summed any longer, in the same transaction.
            result.written = *written;
            // With no row written the month's marks stay as they are, while setDataOut() still
            // stamps the interface.
            if (*written > 0)
                month.changed();
            return m_store.setDataOut(def.id, now);
        });
    if (!done.ok()) {
        // Refused, Changed and Failed were set in the callback with their own message or error and
        // are kept. Only a plan that was Ready when a later step failed is turned into Failed
        // here.
        if (result.outcome == Outcome::Ready) {
            result.outcome = Outcome::Failed;
            result.error = done.error();
        }
        return result;
    }
    // Another workstation closed the month since the totals were shown.
    if (done->monthClosed) {
        result.outcome = Outcome::Refused;
        result.message = shell::monthAlreadyClosedText();
        result.title = kTitle;
        result.written = 0;
        return result;
    }
    return result;
}

} // namespace wj::closing
