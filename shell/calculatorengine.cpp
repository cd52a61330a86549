/*
 * Works as a four-function calculator fed one key at a time, reckoning from left to right without
 * precedence: 2 + 3 * 4 = gives 20. Digits edit m_display, and an operation key folds it into
 * m_accumulator through apply, then waits in m_pending for the next operand. m_startNew marks a
 * display that the next digit replaces. After an error, operations and equals are ignored until a
 * digit, a point or C clears it.
 */
#include "shell/calculatorengine.h"

#include <cmath>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

void CalculatorEngine::press(const QString& keys)
{
    for (QChar k : keys)
        press(k);
}

void CalculatorEngine::press(QChar key)
{
    if (key.isDigit() || key == u'.') {
        digit(key);
    } else if (key == u'+' || key == u'-' || key == u'*' || key == u'/') {
        if (!m_error)
            operation(key);
    } else if (key == u'=') {
        if (!m_error)
            equals();
    } else if (key == u'C' || key == u'c') {
        clear();
    } else if (key == u'B' || key == u'b') {
        // Only a number being typed can be shortened, not a result or an error text.
        if (m_error || m_startNew)
            return;
        m_display.chop(1);
        if (m_display.isEmpty() || m_display == u"-"_s)
            m_display = u"0"_s;
    }
}

void CalculatorEngine::digit(QChar key)
{
    if (m_error)
        clear();
    if (m_startNew) {
        m_display = key == u'.' ? u"0."_s : QString(key);
        m_startNew = false;
        return;
    }
    if (key == u'.' && m_display.contains(u'.'))
        return;
    // A lone zero is replaced, so 0 then 5 shows 5 and not 05.
    if (m_display == u"0"_s && key != u'.')
        m_display = QString(key);
    else if (m_display.size() < 20)
        m_display += key;
}

void CalculatorEngine::operation(QChar op)
{
    // Two operation keys in a row: the second one replaces the first.
    if (!m_startNew || m_pending.isNull()) {
        // In 2 + 3 * the sum is worked out first, giving 5, before * becomes pending. With nothing
        // pending, apply just loads the display, which lets a result shown by equals be carried
        // on.
        if (!apply())
            return;
    }
    m_pending = op;
    m_startNew = true;
}

void CalculatorEngine::equals()
{
    if (m_pending.isNull())
        return;
    if (!apply())
        return;
    m_pending = QChar();
    m_startNew = true;
}

bool CalculatorEngine::apply()
{
    const double operand = m_display.toDouble();
    if (m_pending.isNull()) {
        m_accumulator = operand;
    } else if (m_pending == u'+') {
        m_accumulator += operand;
    } else if (m_pending == u'-') {
        m_accumulator -= operand;
    } else if (m_pending == u'*') {
        m_accumulator *= operand;
    } else if (m_pending == u'/') {
        // Tested before dividing, because a floating-point division by zero gives no finite number
        // and would be reported as an overflow below.
        if (operand == 0) {
            m_error = true;
            m_display = u"除数不能为零"_s;
            m_pending = QChar();
            m_accumulator = 0;
            m_startNew = true;
            return false;
        }
        m_accumulator /= operand;
    }
    if (!std::isfinite(m_accumulator)) {
        m_error = true;
        m_display = u"溢出"_s;
        m_pending = QChar();
        m_accumulator = 0;
        m_startNew = true;
        return false;
    }
    // The accumulator keeps its full value while a chain runs; after equals, the next operation
    // starts again from this rounded text.
    m_display = format(m_accumulator);
    return true;
}

void CalculatorEngine::clear()
{
    m_display = u"0"_s;
    m_accumulator = 0;
    m_pending = QChar();
    m_startNew = true;
    m_error = false;
}

QString CalculatorEngine::format(double value)
{
    // Fifteen significant digits hide the binary noise of sums like 0.1 + 0.2.
    QString text = QString::number(value, 'g', 15);
    // Zero times a negative number gives negative zero, which would otherwise show its sign.
    if (text == u"-0"_s)
        text = u"0"_s;
    return text;
}

} // namespace wj::shell
