#pragma once

#include "payroll/changewindowdata.h"

#include <QString>
#include <QVariant>

#include <functional>

namespace wj::payroll {

// Writes and reads one item of one person's active row of the business month
// (SaveNumberValue, SaveTextValue, SavedNumberValue): one bound statement,
// tried again while the lock decider says so.
class CellWriter
{
public:
    // Asked when a statement failed: true to try again. The window hands in the
    // module's RetryOnLock, which waits on a lock and asks the operator.
    using RetryDecider = std::function<bool(db::ErrorClass, const QString& reason)>;

    enum class Outcome {
        Saved,      // written (or the person has no active row this month: nothing to write)
        NotAnItem,  // the name is no item of the category: nothing happens
        Refused,    // not allowed or not storable; message() says why when it has a text
        Abandoned,  // the database refused and the operator gave up
    };
    struct Result
    {
        Outcome outcome = Outcome::Saved;
        QString message;
        bool saved() const { return outcome == Outcome::Saved; }
    };

    CellWriter(const ChangeWindowData& data, RetryDecider retry = {});

    // The value as the editor holds it (thousands separators allowed); written
    // with the item's decimals, half away from zero; 0 for an empty text.
    Result SaveNumberValue(const QString& itemName, const QString& value, const QString& person);
    // A computed value (the one-person calculation): rounded to the item's
    // decimals, half away from zero, with no length check.
    Result SaveNumberValue(const QString& itemName, double value, const QString& person);
    // At most 20 bytes are stored.
    Result SaveTextValue(const QString& itemName, const QString& text, const QString& person);
    // The stored number; 0 when the item is unknown, the row missing or the value Null.
    double SavedNumberValue(const QString& itemName, const QString& person) const;

    static QString rightsMessage();

private:
    Result check(const ChangeItem*& item, const QString& itemName, const QString& person, bool number);
    Result write(int itemId, const QString& person, const QVariant& value);

    const ChangeWindowData& m_data;
    RetryDecider m_retry;
};

} // namespace wj::payroll
