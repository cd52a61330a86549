#pragma once

#include "platform/core/result.h"
#include "shell/authlist.h"
#include "tax/declarationsettings.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::tax {

// What the export reads: the category, the report's range and threshold, the
// two amounts and the operator's departments.
struct RatePayExportQuery
{
    QString grade;
    int beginMonth = 1;
    int endMonth = 12;
    qint64 threshold = 0; // yuan; the taxable amount must reach it
    // A WA_SDS sum of the range (its highest value for the rate) or a payroll
    // item summed over the person's active rows of the range.
    DeclarationAmount taxable; // C1: compared with the threshold
    DeclarationAmount tax;     // C2
    shell::AuthList departments = shell::AuthList::all();
    QString person; // one person's number; empty for every person
};

// One person of the export (the columns of the export result).
struct RatePayRecord
{
    QString grade;
    QString person;
    QString name;
    QVariant year;
    QVariant incomeSum; // yIncom_sum
    QVariant taxable;   // C1 over the range
    QVariant tax;       // C2 over the range
    QVariant incomeForTax;
    QVariant yTax;
    QVariant outlay;
};

// The SQL of the declaration documents and of the declaration's person locate.
class RatePayExportStore
{
public:
    explicit RatePayExportStore(db::SuiteDatabase& db)
        : m_db(db)
    {}
    virtual ~RatePayExportStore() = default;

    // One row per taxed person with active payroll rows and tax rows in the range
    // whose taxable amount reaches the threshold, in person-number order. Name,
    // year and department are those of the person's latest active row of the
    // range; the departments' rights are checked on that row.
    Result<QList<RatePayRecord>> records(const RatePayExportQuery& query);

    // The database's current date.
    Result<QDate> serverDate();

    // The declaration locate's look-ups in a local-currency category: the person
    // of that number with an active payroll row of any month; the persons of the
    // month whose name contains name ("%", "_" and "\" taken literally).
    Result<QStringList> activeNumbersAnyMonth(const QString& grade, const QString& number);
    Result<QStringList> activeNumbersNameLike(const QString& grade, int month, const QString& name);

private:
    db::SuiteDatabase& m_db;
};

} // namespace wj::tax
