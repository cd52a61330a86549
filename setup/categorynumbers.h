#pragma once

#include <QString>
#include <QStringList>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::setup {

// The number a new category gets and the row it copies its settings from.
struct NextNumber
{
    QString number;         // three digits; empty when none is left
    QString templateNumber; // the highest real number in use, or "000"
    QString refusal;        // the notice when none is left

    bool ok() const { return !number.isEmpty(); }
};

// The highest number in use below "997" plus one. The summary "998" and the
// demonstration "999" never count, so neither stops a new category; "997" is
// refused. Texts that are not numbers are passed over.
NextNumber NextGradeNum(const QStringList& numbersInUse);
// The same over the rows of WA_account.
NextNumber NextGradeNum(db::SuiteDatabase& db);

// Title of the refusal notice.
QString nextNumberTitle();

} // namespace wj::setup
