#include "payroll/cellwriter.h"

#include "payroll/cellinput.h"
#include "payroll/monthrows.h"
#include "platform/money/numberformat.h"
#include "platform/text/gbktext.h"

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;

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
        QString error;
        db::ErrorClass errorClass = db::ErrorClass::None;
        const std::optional<QString> dept = m_data.store().activeRowDepartment(person, &error, &errorClass);
        if (!error.isEmpty()) {
            if (m_retry && m_retry(errorClass, error))
                continue;
            return {Outcome::Abandoned, error};
        }
        if (!dept)
            return {Outcome::Saved, {}};
        if (!m_data.rights().mayEdit(*dept, item->id))
            return {Outcome::Refused, rightsMessage()};
        return {Outcome::Saved, {}};
    }
}

CellWriter::Result CellWriter::write(int itemId, const QString& person, const QVariant& value)
{
    for (;;) {
        const db::ExecResult r = m_data.store().writeItem(itemId, person, value);
        if (r.ok)
            return {Outcome::Saved, {}};
        if (m_retry && m_retry(r.errorClass, r.error))
            continue;
        return {Outcome::Abandoned, r.error};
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
    QString error;
    return m_data.store().readItem(item->id, person, &error).toDouble();
}

} // namespace wj::payroll
