#pragma once

#include <QString>
#include <QStringView>

namespace wj::db {

class Dialect;

// The formula language's number arithmetic in SQL, exact decimals as the
// evaluator computes them on either backend: PostgreSQL's numeric is exact by
// itself, SQLite's arithmetic is binary floating point (300 * 0.57 is
// 170.99999999999997 there, and floor() of it 170), so there every operation
// goes through the connection's decimal functions (db/sqlitedecimal.h).
// Division, roots, exponentials and str() are the dialect's own functions.
class FormulaNumbers
{
public:
    explicit FormulaNumbers(const Dialect& dialect);

    QString add(const QString& a, const QString& b) const;
    QString subtract(const QString& a, const QString& b) const;
    QString multiply(const QString& a, const QString& b) const;
    QString negate(const QString& x) const;
    // a op b, op one of = <> < > <= >=, as a condition.
    QString compare(const QString& a, QStringView op, const QString& b) const;
    // int(): the largest whole number not above x.
    QString floor(const QString& x) const;
    QString absolute(const QString& x) const;
    // Half away from zero to `places` decimals, an integer expression from 0 to 18.
    QString round(const QString& x, const QString& places) const;

private:
    QString call(const char16_t* function, const QString& a, const QString& b = {}) const;
    QString infix(const QString& a, QStringView op, const QString& b) const;

    bool m_decimalFunctions;
};

} // namespace wj::db
