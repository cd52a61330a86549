/*
 * Saves one payroll item for one person and reads it back. Each save passes check, turns the input
 * into a storable value and hands it to write, which repeats writeOnce until it yields a decision
 * or the retry decider declines. Check judges by what the window has loaded; writeOnce judges
 * again inside the month transaction by what the database holds, and the second verdict counts.
 * Refusals and database failures travel separately: only failures reach the decider.
 */
#include "payroll/cellwriter.h"

#include "payroll/cellinput.h"
#include "payroll/monthrows.h"
#include "platform/core/log.h"
#include "platform/money/numberformat.h"
#include "platform/text/gbktext.h"
#include "shell/monthwrite.h"

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;

namespace {

// The lock decider speaks the kit's classes of failure.
db::ErrorClass errorClassOf(ErrorKind kind)
{
    // Three kinds keep their identity; the rest reach the decider as Other, told apart only by the
    // failure text passed beside the class.
    switch (kind) {
    case ErrorKind::Busy:
        return db::ErrorClass::Busy;
    case ErrorKind::UniqueViolation:
        return db::ErrorClass::UniqueViolation;
    case ErrorKind::RowConflict:
        return db::ErrorClass::RowConflict;
    default:
        return db::ErrorClass::Other;
    }
}

} // namespace

// The data is held by reference and must outlive the writer. With an empty decider a failed
// statement is tried once and then abandoned.
CellWriter::CellWriter(const ChangeWindowData& data, RetryDecider retry)
    : m_data(data)
    , m_retry(std::move(retry))
{
}

QString CellWriter::rightsMessage()
{
    return u"没有该部门或项目的数据权限，不能修改！"_s;
}

QString CellWriter::notInPayrollMessage()
{
    return u"该人员本月已停发或调出，不能修改！"_s;
}

QString CellWriter::deletedMessage()
{
    return u"该人员已被删除，不能修改！"_s;
}

// Saved here only means that the save may go on; nothing is written yet. On that result item is
// set and points into the window data's list, so it must not be kept across another
// OpenWindowData.
CellWriter::Result CellWriter::check(const ChangeItem*& item, const QString& itemName, bool number) const
{
    // View mode and the summary category change nothing.
    if (!m_data.editable())
        return {Outcome::Refused, {}};
    item = m_data.itemByName(itemName);
    if (!item)
        return {Outcome::NotAnItem, {}};
    // The fixed items are results of the calculation.
    if (isFixedItemId(item->id) || item->isNumber() != number)
        return {Outcome::Refused, {}};
    return {Outcome::Saved, {}};
}

// Runs one complete transaction. A decision, including a refusal, comes back as a Result; nullopt
// means the database failed, and only then is failure filled.
std::optional<CellWriter::Result> CellWriter::writeOnce(int itemId, const QString& person, const QVariant& value,
                                                        Error& failure) const
{
    const ChangeWindowStore& store = m_data.store();
    const ChangeWindowContext& context = m_data.context();
    // The month, the rows and the rights are tested where they are written:
    // another workstation may have closed the month, stopped the person's pay,
    // deleted him or moved him to another department since the window read them.
    std::optional<Result> refused;
    const shell::MonthScope scope{context.category, context.month, context.accYear};
    const wj::Result<shell::MonthWritten> written =
        shell::writeIntoMonth(store.database(), scope, [&](shell::MonthWrite& month) -> Status {
            // Passing true holds the person's rows for update, so their departments cannot change
            // between the rights test and the write.
            const wj::Result<QStringList> found = store.activeRowDepartments(person, true);
            if (!found.ok())
                return found.error();
            // No active row has two causes. A row that exists but is inactive gives the
            // stopped-or-transferred message; no row at all gives the deleted message.
            if (found->isEmpty()) {
                const wj::Result<bool> there = store.hasMonthRow(person);
                if (!there.ok())
                    return there.error();
                // A refusal returns an empty Status because it is no database error. It leaves the
                // lambda through refused, and month.changed() stays uncalled.
                refused = Result{Outcome::Refused, there.value() ? notInPayrollMessage() : deletedMessage()};
                return {};
            }
            // The write reaches every active row of the number, so each one's department must be granted.
            for (const QString& dept : found.value())
                if (!m_data.rights().mayEdit(dept, itemId)) {
                    refused = Result{Outcome::Refused, rightsMessage()};
                    return {};
                }
            const db::ExecResult row = store.writeItem(itemId, person, value);
            if (!row.ok)
                return row.failure();
            if (row.rowsAffected == 0) {
                refused = Result{Outcome::Refused, notInPayrollMessage()};
                return {};
            }
            // Reported only after the update has hit at least one row.
            month.changed();
            return {};
        });
    // The error must be tested first, since written holds a value only on success. A closed month
    // then takes precedence over a refusal noted by the lambda.
    if (!written.ok()) {
        failure = written.error();
        return std::nullopt;
    }
    if (written->monthClosed)
        return Result{Outcome::Refused, shell::monthAlreadyClosedText()};
    if (refused)
        return refused;
    return Result{Outcome::Saved, {}};
}

CellWriter::Result CellWriter::write(int itemId, const QString& person, const QVariant& value)
{
    // Every turn starts a new transaction and repeats all its tests, so a month closed during the
    // wait is noticed. The loop has no limit of its own; the decider ends it.
    for (;;) {
        Error failure;
        if (std::optional<Result> decided = writeOnce(itemId, person, value, failure))
            return *decided;
        if (m_retry && m_retry(errorClassOf(failure.kind), failure.text()))
            continue;
        return {Outcome::Abandoned, failure.text()};
    }
}

CellWriter::Result CellWriter::SaveNumberValue(const QString& itemName, const QString& value, const QString& person)
{
    const ChangeItem* item = nullptr;
    if (Result r = check(item, itemName, true); !r.saved())
        return r;
    // The number stays decimal text up to the statement and never passes through a double here.
    // With length 8 and 2 decimals, a seventh digit before the point yields nothing and the save
    // is refused without a message.
    const std::optional<QString> stored = cellinput::storedNumber(value, item->length, item->decimals);
    if (!stored)
        return {Outcome::Refused, {}};
    return write(item->id, person, *stored);
}

CellWriter::Result CellWriter::SaveNumberValue(const QString& itemName, double value, const QString& person)
{
    const ChangeItem* item = nullptr;
    if (Result r = check(item, itemName, true); !r.saved())
        return r;
    // Zero skips the formatter and is stored as "0"; negative zero compares equal and takes the
    // same path. An empty result for other values counts as not storable.
    const QString stored = value == 0 ? u"0"_s : money::formatDecimalText(value, item->decimals, false);
    if (stored.isEmpty())
        return {Outcome::Refused, {}};
    return write(item->id, person, stored);
}

CellWriter::Result CellWriter::SaveTextValue(const QString& itemName, const QString& text, const QString& person)
{
    const ChangeItem* item = nullptr;
    if (Result r = check(item, itemName, false); !r.saved())
        return r;
    // The whole text is tested before it is cut, so a forbidden character beyond the twentieth
    // byte still refuses the save.
    if (cellinput::hasIllegalCharacter(text))
        return {Outcome::Refused, cellinput::illegalCharacterMessage()};
    // A text item's column holds 20 bytes.
    return write(item->id, person, text::ansiLeft(text, 20));
}

// Reading skips check, so it also works in view mode and for the calculated items.
double CellWriter::SavedNumberValue(const QString& itemName, const QString& person) const
{
    const ChangeItem* item = m_data.itemByName(itemName);
    if (!item)
        return 0;
    const wj::Result<QVariant> stored = m_data.store().readItem(item->id, person);
    // The cell then shows 0, as for a missing row; the reason goes to the log.
    if (!stored.ok())
        qCWarning(lcPayroll).noquote() << "stored value of" << itemName << "not read:" << stored.error().text();
    return stored.valueOr().toDouble();
}

} // namespace wj::payroll
