#pragma once

#include <QString>

#include <optional>

namespace wj::shell {

// The pocket calculator behind the portal's calculator window: digits, a
// decimal point, the four operations evaluated left to right as keyed, equals,
// clear. An error (division by zero) shows its text until the next clear or digit.
class CalculatorEngine
{
public:
    // One key: '0'-'9', '.', '+', '-', '*', '/', '=', 'C' (clear), 'B' (back).
    // Other keys are ignored.
    void press(QChar key);
    void press(const QString& keys);

    QString display() const { return m_display; }
    bool hasError() const { return m_error; }

private:
    void digit(QChar key);
    void operation(QChar op);
    void equals();
    void clear();
    bool apply();
    static QString format(double value);

    QString m_display = QStringLiteral("0");
    double m_accumulator = 0;
    QChar m_pending;
    bool m_startNew = true;
    bool m_error = false;
};

} // namespace wj::shell
