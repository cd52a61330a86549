#pragma once

#include "platform/core/result.h"
#include "platform/money/currency.h"
#include "shell/authlist.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::reports {

// An item of the change tables: its id names the columns (F_, FG_, sFG_), its
// name titles the display column, its decimals format it.
struct ChangeItem
{
    int id = 0;
    QString name;
    int decimals = 2;
    friend bool operator==(const ChangeItem&, const ChangeItem&) = default;
};

using ChangeValues = QList<std::optional<money::Currency>>;

// One person's payroll row, or one department's sums, of a month.
struct ChangeSource
{
    QString key;  // cPsn_Num, or cDept_Num of the summary
    QString name; // cPsn_Name (detail)
    QString dept; // cDept_Num (detail)
    int year = 0;
    int month = 0; // the row's iMonth (detail); the summary has none
    ChangeValues values;
};

// A row of the change tables' work table, in its column order.
struct ChangeWorkRow
{
    QString key;
    QString name;
    QString dept;
    int year = 0;
    int month = 0;
    ChangeValues values;
};

} // namespace wj::reports

// A hundred thousand of them are read or made at once: growing a list moves their bytes.
Q_DECLARE_TYPEINFO(wj::reports::ChangeSource, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(wj::reports::ChangeWorkRow, Q_RELOCATABLE_TYPE);

namespace wj::reports {

// The change tables' statements. Every list of pay data reads within the
// department rights; the flags read Null as clear.
class ChangeTableStore
{
public:
    explicit ChangeTableStore(db::SuiteDatabase& db)
        : m_db(db)
    {
    }

    // The chosen items in the order given, as the category lists them; an id the
    // category no longer lists is left out.
    Result<QList<ChangeItem>> items(const QString& category, const QList<int>& ids);

    // The month's rows of persons neither transferred out nor stopped, by number
    // in code-point order, then name.
    Result<QList<ChangeSource>> personRows(const QString& category, int month, const QList<ChangeItem>& items,
                                           const shell::AuthList& depts);
    // The month's summary summed over person categories, a row per department and
    // year, by code in code-point order.
    Result<QList<ChangeSource>> departmentSums(const QString& category, int month, const QList<ChangeItem>& items,
                                               const shell::AuthList& depts);

    // The person file's names of the category, by number.
    Result<QHash<QString, QString>> personNames(const QString& category);
    // The names of the departments within the rights, by code.
    Result<QHash<QString, QString>> departmentNames(const shell::AuthList& depts);

    // Drops the TEMP work table and writes it anew, in one transaction: the
    // detail's layout (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iYear,
    // iMonth, F_<id> …) or the summary's (cWjGradeNum, cDept_Num, iYear,
    // iMonth, sFG_<id> …). A failure leaves the table as it was.
    Status writeWorkTable(const QString& table, bool detail, const QString& category, const QList<ChangeItem>& items,
                          const QList<ChangeWorkRow>& rows);

private:
    Result<QList<ChangeSource>> read(const QString& sql, const QVariantList& params, bool detail, int itemCount);

    db::SuiteDatabase& m_db;
};

} // namespace wj::reports
