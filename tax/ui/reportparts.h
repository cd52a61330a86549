#pragma once

#include <QIcon>
#include <QString>

class QKeyEvent;
class QLineEdit;
class QStyle;
class QWidget;

namespace wj::tax {

// A toolbar picture of the tax windows by its resource number; a plain file icon
// when the resources lack it.
QIcon taxPicture(const QString& number, QStyle* style);

// The 制单 box of the tax reports (txtZD) at the end of a strip: at most 8 bytes,
// without the characters no text box there takes. The filter gets its keys.
QLineEdit* addPreparerBox(QWidget* strip, QObject* filter);
// A printable key typed into the full box: it beeps, the text is cut to 8 bytes and
// the key is dropped (true). Enter, Tab, Esc and Backspace pass.
bool preparerKeyDropped(QLineEdit* box, QKeyEvent* key);

// Keeps gcOperator as the preparer for one print and gives it back on every path.
class PreparerSwap
{
public:
    PreparerSwap(QString& slot, const QString& preparer)
        : m_slot(slot)
        , m_kept(slot)
    {
        m_slot = preparer;
    }
    ~PreparerSwap() { m_slot = m_kept; }
    PreparerSwap(const PreparerSwap&) = delete;
    PreparerSwap& operator=(const PreparerSwap&) = delete;

private:
    QString& m_slot;
    QString m_kept;
};

} // namespace wj::tax
