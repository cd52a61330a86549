#include "payroll/cellwriter.h"

#include "payroll/cellinput.h"
#include "payroll/monthrows.h"
#include "platform/core/log.h"
#include "platform/db/transaction.h"
#include "platform/money/numberformat.h"
#include "platform/text/gbktext.h"
#include "shell/calcstate.h"

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;

namespace {

// The lock decider speaks the kit's classes of failure.
db::ErrorClass errorClassOf(ErrorKind kind)
{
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

CellWriter::CellWriter(const ChangeWindowData& data, RetryDecider retry)
    : m_data(data)
    , m_retry(std::move(retry))
{
}

QString CellWriter::rightsMessage()
{
    return u"没有该部门或项目的数据权限，不能修改！"_s;
}

CellWriter::Result CellWriter::check(const ChangeItem*& item, const QString& itemName, const QString& person,
                                     bool number)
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
    for (;;) {
        const wj::Result<QStringList> found = m_data.store().activeRowDepartments(person);
        if (!found.ok()) {
            const QString& reason = found.error().detail;
            if (m_retry && m_retry(errorClassOf(found.error().kind), reason))
                continue;
            return {Outcome::Abandoned, reason};
        }
        // The write reaches every active row of the number, so each one's department must be granted.
        for (const QString& dept : found.value())
            if (!m_data.rights().mayEdit(dept, item->id))
                return {Outcome::Refused, rightsMessage()};
        return {Outcome::Saved, {}};
    }
}

CellWriter::Result CellWriter::write(int itemId, const QString& person, const QVariant& value)
{
    for (;;) {
        // The cell and the month's cleared marks go together: a month still
        // marked calculated and summed must not hold a cell changed since.
        const Status written = db::withTransaction(m_data.store().database(), [&]() -> Status {
            const db::ExecResult r = m_data.store().writeItem(itemId, person, value);
            if (!r || r.rowsAffected == 0)
                return r;
            return shell::ClearMonthMarks(m_data.store().database(), m_data.context().category,
                                          m_data.context().month);
        });
        if (written.ok())
            return {Outcome::Saved, {}};
        const Error& e = written.error();
        if (m_retry && m_retry(errorClassOf(e.kind), e.detail))
            continue;
        return {Outcome::Abandoned, e.detail};
    }
}

CellWriter::Result CellWriter::SaveNumberValue(const QString& itemName, const QString& value, const QString& person)
{
    const ChangeItem* item = nullptr;
    if (Result r = check(item, itemName, person, true); !r.saved())
        return r;
    const std::optional<QString> stored = cellinput::storedNumber(value, item->length, item->decimals);
    if (!stored)
        return {Outcome::Refused, {}};
    return write(item->id, person, *stored);
}

CellWriter::Result CellWriter::SaveNumberValue(const QString& itemName, double value, const QString& person)
{
    const ChangeItem* item = nullptr;
    if (Result r = check(item, itemName, person, true); !r.saved())
        return r;
    const QString stored = value == 0 ? u"0"_s : money::formatDecimalText(value, item->decimals, false);
    if (stored.isEmpty())
        return {Outcome::Refused, {}};
    return write(item->id, person, stored);
}

CellWriter::Result CellWriter::SaveTextValue(const QString& itemName, const QString& text, const QString& person)
{
    const ChangeItem* item = nullptr;
    if (Result r = check(item, itemName, person, false); !r.saved())
        return r;
    if (cellinput::hasIllegalCharacter(text))
        return {Outcome::Refused, cellinput::illegalCharacterMessage()};
    // A text item's column holds 20 bytes.
    return write(item->id, person, text::ansiLeft(text, 20));
}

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
