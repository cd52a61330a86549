#pragma once

#include <QString>
#include <QStringView>

namespace wj::db {

class Dialect;

// Conditions on stored amounts, compared as the formula language compares
// them. On SQLite, whose own comparison is of binary floating point
// (170.99999999999997 written by another program is not 171 there), through
// the connection's decimal comparison (db/sqlitedecimal.h); PostgreSQL's
// numeric compares exactly as it is.
class FormulaNumbers
{
public:
    explicit FormulaNumbers(const Dialect& dialect);

    // a op b, op one of = <> < > <= >=, as a condition.
    QString compare(const QString& a, QStringView op, const QString& b) const;

private:
    bool m_decimalFunctions;
};

} // namespace wj::db
