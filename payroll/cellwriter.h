#pragma once

#include "payroll/changewindowdata.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace wj::payroll {

// Writes and reads one item of one person's active row of the business month
// (SaveNumberValue, SaveTextValue, SavedNumberValue): one transaction that
// tests the month, the person's rows and the rights as the database holds them
// and writes, tried again while the lock decider says so.
class CellWriter
{
public:
    // Asked when a statement failed: true to try again. The window hands in the
    // module's RetryOnLock, which asks the operator once the lock wait is over.
    using RetryDecider = std::function<bool(db::ErrorClass, const QString& reason)>;

    enum class Outcome {
        Saved,      // written
        NotAnItem,  // the name is no item of the category: nothing happens
        Refused,    // not allowed, not storable, or nothing to write; message() says why when it has a text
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
    // The person has no active row this month any more (pay stopped or transferred out).
    static QString notInPayrollMessage();
    // The person is gone from the month: another workstation deleted him.
    static QString deletedMessage();

private:
    Result check(const ChangeItem*& item, const QString& itemName, bool number) const;
    Result write(int itemId, const QString& person, const QVariant& value);
    // One try: the outcome, or nothing when the database failed (failure says why).
    std::optional<Result> writeOnce(int itemId, const QString& person, const QVariant& value, Error& failure) const;

    const ChangeWindowData& m_data;
    RetryDecider m_retry;
};

} // namespace wj::payroll
