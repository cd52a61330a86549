/*
 * Runs a pocket calculator as a state machine fed one key at a time. The number shown is kept as
 * text so that digits can be appended or removed, and becomes a double only for arithmetic. The
 * left side waits in the accumulator with its pending operator until another operator or "="
 * applies it. Two flags steer the input: whether the next digit starts a new number, and whether
 * the shown number counts as an operand. An error blocks all keys but "C".
 */
#include "platform/portal/calculator.h"

#include <cmath>

namespace wj::portal {

using namespace Qt::Literals::StringLiterals;

namespace {

// A double keeps any decimal number of 15 significant digits intact, so this limits both typing
// and display.
constexpr int kMaxDigits = 15;

// False for a division by zero or a result too large to show.
bool apply(QChar op, double left, double right, double* out)
{
    switch (op.unicode()) {
    case u'+':
        *out = left + right;
        break;
    case u'-':
        *out = left - right;
        break;
    case u'*':
        *out = left * right;
        break;
    case u'/':
        if (right == 0)
            return false;
        *out = left / right;
        break;
    default:
        *out = right;
        break;
    }
    // Overflow gives infinity, which is reported as failure like a division by zero.
    return std::isfinite(*out);
}

} // namespace

QString calculatorText(double value)
{
    // Negative zero compares equal to 0 too, so it shows without a sign.
    if (value == 0)
        return u"0"_s;
    QString text = QString::number(value, 'g', kMaxDigits);
    // The 'g' format turns to exponents below 0.0001. For 0.00001234 it gives "1.234e-05"; the
    // fixed form "0.000012340000000" then loses its trailing zeros.
    if (text.contains(u'e') && std::fabs(value) < 1e15 && std::fabs(value) >= 1e-6) {
        text = QString::number(value, 'f', kMaxDigits);
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

QString CalculatorEngine::display() const
{
    return m_error ? u"错误"_s : m_entry;
}

double CalculatorEngine::entryValue() const
{
    return m_entry.toDouble();
}

void CalculatorEngine::setEntry(double value)
{
    m_entry = calculatorText(value);
}

void CalculatorEngine::fail()
{
    m_error = true;
    m_pending = QChar();
    m_lastOp = QChar();
}

void CalculatorEngine::press(const QString& keys)
{
    for (const QChar k : keys)
        press(k);
}

void CalculatorEngine::press(QChar key)
{
    const char16_t k = key.toUpper().unicode();
    // Handled before the error test, since this is the only key that leaves the error state.
    if (k == u'C') {
        *this = CalculatorEngine();
        return;
    }
    if (m_error)
        return;
    switch (k) {
    case u'+':
    case u'-':
    case u'*':
    case u'/':
        binary(key);
        return;
    case u'=':
        equals();
        return;
    case u'%':
        percent();
        return;
    case u'E':
        m_entry = u"0"_s;
        m_startNew = true;
        // The zero counts as an operand: "5+E=" gives 5, where "5+=" gives 10.
        m_hasOperand = true;
        return;
    case u'B':
        // A result or an operand already taken by an operator cannot be edited digit by digit.
        if (m_startNew)
            return;
        m_entry.chop(1);
        // Removing the 7 of "-7" leaves a lone sign, which is no number.
        if (m_entry.isEmpty() || m_entry == u"-"_s)
            m_entry = u"0"_s;
        return;
    case u'N':
        if (m_entry.startsWith(u'-'))
            m_entry.remove(0, 1);
        else if (m_entry != u"0"_s)
            m_entry.prepend(u'-');
        m_hasOperand = true;
        return;
    default:
        if ((k >= u'0' && k <= u'9') || k == u'.')
            digit(k);
        return;
    }
}

void CalculatorEngine::digit(char16_t key)
{
    if (m_afterEquals) {
        // A number typed after a result begins a new calculation.
        m_lastOp = QChar();
        m_afterEquals = false;
    }
    if (m_startNew) {
        m_entry = u"0"_s;
        m_startNew = false;
    }
    m_hasOperand = true;
    if (key == u'.') {
        if (!m_entry.contains(u'.'))
            m_entry += u'.';
        return;
    }
    int digits = 0;
    for (const QChar c : std::as_const(m_entry))
        digits += c.isDigit() ? 1 : 0;
    if (digits >= kMaxDigits)
        return;
    // A lone zero is replaced, so "0" then "7" reads "7" and not "07". "-0" arises when the point
    // of "-0." is removed.
    if (m_entry == u"0"_s)
        m_entry = QChar(key);
    else if (m_entry == u"-0"_s)
        m_entry = u"-"_s + QChar(key);
    else
        m_entry += QChar(key);
}

void CalculatorEngine::binary(QChar op)
{
    // "2+3*4=" applies 2+3 at the "*" and ends at 20. A second operator with no number between
    // only replaces the first: "5+*2=" gives 10.
    if (!m_pending.isNull() && m_hasOperand) {
        double result = 0;
        if (!apply(m_pending, m_accumulator, entryValue(), &result))
            return fail();
        m_accumulator = result;
        setEntry(result);
    } else if (m_pending.isNull()) {
        m_accumulator = entryValue();
    }
    m_pending = op;
    m_startNew = true;
    m_hasOperand = false;
    m_afterEquals = false;
}

void CalculatorEngine::equals()
{
    double result = 0;
    if (!m_pending.isNull()) {
        // Without a second number the left one is used twice.
        const double right = m_hasOperand ? entryValue() : m_accumulator;
        if (!apply(m_pending, m_accumulator, right, &result))
            return fail();
        m_lastOp = m_pending;
        m_lastOperand = right;
        m_pending = QChar();
    } else if (!m_lastOp.isNull()) {
        // "5+3=" shows 8; another "=" adds the remembered 3 and shows 11.
        if (!apply(m_lastOp, entryValue(), m_lastOperand, &result))
            return fail();
    } else {
        result = entryValue();
    }
    m_accumulator = result;
    setEntry(result);
    m_startNew = true;
    m_hasOperand = false;
    m_afterEquals = true;
}

void CalculatorEngine::percent()
{
    const double x = entryValue();
    // "200+10%" shows 20, so "=" gives 220; after "*" or "/", or with no operator, 10% is 0.1.
    const bool ofRunningValue = m_pending == u'+' || m_pending == u'-';
    setEntry(ofRunningValue ? m_accumulator * x / 100 : x / 100);
    m_startNew = true;
    m_hasOperand = true;
}

} // namespace wj::portal
