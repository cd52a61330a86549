/*
 * Puts buttons and a read-only display over a CalculatorEngine. Clicks and keystrokes meet in
 * CalculatorDialog::press, which passes one character to the engine and copies its display text
 * back, so the window does no arithmetic itself. SuiteCalculator remembers caption and position
 * and keeps track of one window, which Show creates or brings to the front.
 */
#include "platform/portal/ui/suitecalculator.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace wj::portal {

using namespace Qt::Literals::StringLiterals;

namespace {

// One button: the character sent to the engine, the label shown and the grid cell. Character and
// label may differ, as '*' is shown as ×.
struct Key
{
    QChar key;
    const char16_t* label;
    int row, column;
};

// Button names follow the key so that tests can find them: cmdKey0 … cmdKeyPlus.
QString buttonName(QChar key)
{
    // Signs get a word in place of the character; digits and letters are appended as they are, so
    // 7 gives cmdKey7 and C gives cmdKeyC.
    switch (key.unicode()) {
    case u'+': return u"cmdKeyPlus"_s;
    case u'-': return u"cmdKeyMinus"_s;
    case u'*': return u"cmdKeyTimes"_s;
    case u'/': return u"cmdKeyDivide"_s;
    case u'=': return u"cmdKeyEquals"_s;
    case u'%': return u"cmdKeyPercent"_s;
    case u'.': return u"cmdKeyPoint"_s;
    default: return u"cmdKey"_s + key;
    }
}

} // namespace

CalculatorDialog::CalculatorDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"CalculatorDialog"_s);
    m_display = new QLineEdit(this);
    m_display->setObjectName(u"txtDisplay"_s);
    m_display->setReadOnly(true);
    m_display->setAlignment(Qt::AlignRight);
    m_display->setText(m_engine.display());

    static const Key keys[] = {
        {u'C', u"C", 0, 0}, {u'E', u"CE", 0, 1}, {u'B', u"←", 0, 2}, {u'/', u"÷", 0, 3},
        {u'7', u"7", 1, 0}, {u'8', u"8", 1, 1}, {u'9', u"9", 1, 2}, {u'*', u"×", 1, 3},
        {u'4', u"4", 2, 0}, {u'5', u"5", 2, 1}, {u'6', u"6", 2, 2}, {u'-', u"−", 2, 3},
        {u'1', u"1", 3, 0}, {u'2', u"2", 3, 1}, {u'3', u"3", 3, 2}, {u'+', u"+", 3, 3},
        {u'N', u"±", 4, 0}, {u'0', u"0", 4, 1}, {u'.', u".", 4, 2}, {u'=', u"=", 4, 3},
        {u'%', u"%", 5, 3},
    };
    auto* grid = new QGridLayout;
    for (const Key& k : keys) {
        auto* b = new QPushButton(QString::fromUtf16(k.label), this);
        b->setObjectName(buttonName(k.key));
        // Together with the missing focus this keeps Enter and Space from clicking a button, so
        // that Enter can mean '='.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        const QChar key = k.key;
        connect(b, &QPushButton::clicked, this, [this, key] { press(key); });
        grid->addWidget(b, k.row, k.column);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_display);
    layout->addLayout(grid);
}

QString CalculatorDialog::displayText() const
{
    return m_display->text();
}

void CalculatorDialog::press(QChar key)
{
    m_engine.press(key);
    m_display->setText(m_engine.display());
}

void CalculatorDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape is handled here and does not reach QDialog, which would close the window; it sends
    // 'C', as the C button does.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return press(u'=');
    case Qt::Key_Backspace:
        return press(u'B');
    case Qt::Key_Delete:
        return press(u'E');
    case Qt::Key_Escape:
        return press(u'C');
    default:
        break;
    }
    // Goes by the typed text, so the number pad and any keyboard layout work. The size test comes
    // first because keys such as Shift give no text, and front() needs a character.
    const QString text = event->text();
    if (text.size() == 1 && u"0123456789.+-*/=%"_s.contains(text.front()))
        return press(text.front());
    QDialog::keyPressEvent(event);
}

// Only stores the position; a window already open moves at the next Show.
void SuiteCalculator::setSettings(int left, int top, int /*reserved*/)
{
    m_left = left;
    m_top = top;
}

CalculatorDialog* SuiteCalculator::Show(QWidget* owner)
{
    // The pointer turns null once the window is destroyed, by closing it or along with its owner,
    // and the next Show builds a new one. While a window exists, a different owner is ignored.
    CalculatorDialog* window = m_window.data();
    if (!window) {
        window = new CalculatorDialog(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        m_window = window;
    }
    window->setWindowTitle(m_caption);
    // One positive value is enough for both to apply: left 0 and top 1440 at 96 dots per inch give
    // x 0 and y 96. Otherwise the window is not moved here.
    if (m_left > 0 || m_top > 0) {
        // Twips at 1440 per logical inch.
        const qreal perTwip = window->logicalDpiX() / 1440.0;
        window->move(qRound(m_left * perTwip), qRound(m_top * perTwip));
    }
    window->show();
    window->raise();
    // The caller must not keep this as a plain pointer beyond the window's closing, which deletes
    // it.
    return window;
}

} // namespace wj::portal
