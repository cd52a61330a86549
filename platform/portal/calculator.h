#pragma once

#include <QChar>
#include <QString>

namespace wj::portal {

// The arithmetic of the desk calculator, key by key, as a pocket calculator
// works: operators apply left to right, "=" again repeats the last operation,
// "%" takes a percentage of the running value for + and -.
class CalculatorEngine
{
public:
    // Keys: '0'..'9', '.', '+', '-', '*', '/', '=', '%', 'C' clear all, 'E' clear
    // the entry, 'B' remove the last digit, 'N' change the sign. Others are ignored.
    void press(QChar key);
    void press(const QString& keys);

    QString display() const;
    bool hasError() const { return m_error; }

private:
    double entryValue() const;
    void setEntry(double value);
    void digit(char16_t key);
    void binary(QChar op);
    void equals();
    void percent();
    void fail();

    QString m_entry = QStringLiteral("0");
    double m_accumulator = 0;
    QChar m_pending;
    // For "=" pressed again.
    QChar m_lastOp;
    double m_lastOperand = 0;
    // The next digit starts a new number instead of extending the one shown.
    bool m_startNew = true;
    // The number shown is an operand given since the last operator.
    bool m_hasOperand = false;
    bool m_afterEquals = false;
    bool m_error = false;
};

// A number as the calculator shows it: at most 15 significant digits, no exponent
// for everyday sizes, no trailing zeros.
QString calculatorText(double value);

} // namespace wj::portal
