#pragma once

#include "platform/db/dialect.h"
#include "platform/formula/formula.h"

#include <QDate>
#include <QVariantList>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::formula {

struct SqlOptions
{
    // day(), month() and year() become this date's parts, as plain numbers.
    QDate today = QDate::currentDate();

    // The options for a connection.
    static SqlOptions forDatabase(db::SuiteDatabase& db, const QDate& today = QDate::currentDate());
};

// An expression over one WA_WjData row, with its string literals as values bound
// to the '?' placeholders in order.
struct SqlExpression
{
    QString sql;
    QVariantList params;
};

struct Emission
{
    SqlExpression expression;
    FormulaError error;

    explicit operator bool() const { return !error; }
};

// The expression of "UPDATE WA_WjData SET F_<target> = <expression> WHERE …" that
// computes the formula for every row at once: Null items count 0 (or ""), a
// division by zero, sqr of a negative number, a negative substr length or a
// text that is no date fails the statement on both databases, text comparisons
// ignore ASCII letter case, and numbers are decimals on both (db::FormulaNumbers;
// never SQLite's binary floating point, where int(300*0.57) is 170). On SQLite
// the numbers follow the evaluator's rules to the last digit; on PostgreSQL
// quotients, roots and exponentials are numeric's own, so that what must be
// stored as the evaluator computes it is computed in process there
// (db::FormulaNumbers::computesAsEvaluator). Rounding to the target's decimals
// is left to the statement that stores it (db::FormulaNumbers::stored). Every
// difference between the backends is platform/db's; the SQL grows linearly
// with the formula, as every argument is written once.
Emission emitSql(const Formula& formula, const db::Dialect& dialect, const SqlOptions& options);

} // namespace wj::formula
