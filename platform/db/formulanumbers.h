#pragma once

#include <QString>
#include <QStringView>

namespace wj::db {

class Dialect;

// The formula language's number arithmetic in SQL. On SQLite, whose own
// arithmetic is binary floating point (300 * 0.57 is 170.99999999999997 there,
// and floor() of it 170), every operation goes through the connection's
// decimal functions (db/sqlitedecimal.h), which follow the evaluator's rules
// to the last digit, the mark of a value that is not exact included: that
// backend computes a formula as the evaluator does (computesAsEvaluator).
// PostgreSQL's numeric is exact in sums and products but divides, takes roots
// and exponentials at its own precision, with nothing to carry the mark: a
// formula whose stored value must be the evaluator's is computed in process
// there. Division, roots, exponentials and str() are the dialect's own functions.
class FormulaNumbers
{
public:
    explicit FormulaNumbers(const Dialect& dialect);

    // Whether a formula's SQL on this backend gives what the evaluator gives.
    static bool computesAsEvaluator(const Dialect& dialect);

    QString add(const QString& a, const QString& b) const;
    QString subtract(const QString& a, const QString& b) const;
    QString multiply(const QString& a, const QString& b) const;
    QString negate(const QString& x) const;
    // a op b, op one of = <> < > <= >=, as a condition.
    QString compare(const QString& a, QStringView op, const QString& b) const;
    // int(): the largest whole number not above x.
    QString floor(const QString& x) const;
    QString absolute(const QString& x) const;
    // round(x, places): half away from zero to `places` decimals, an integer
    // expression from 0 to 18.
    QString round(const QString& x, const QString& places) const;
    // The value an item of `places` decimals stores, half away from zero;
    // with a limit, a value of that or more, or of minus that or less, fails
    // the statement ("data overflow").
    QString stored(const QString& x, int places, const QString& limit = {}) const;
    // x toward zero as a whole number, for Dialect::wholeWithin.
    QString whole(const QString& x) const;
    // val() of a text.
    QString leadingNumber(const QString& text) const;

private:
    QString call(const char16_t* function, const QString& a, const QString& b = {}) const;
    QString infix(const QString& a, QStringView op, const QString& b) const;

    const Dialect& m_dialect;
    bool m_decimalFunctions;
};

} // namespace wj::db
