#pragma once

#include <QHash>
#include <QIcon>
#include <QString>
#include <span>

class QAction;
class QKeyEvent;
class QLineEdit;
class QStyle;
class QToolBar;
class QWidget;

namespace wj::tax {

// A toolbar picture of the tax windows by its resource number; a plain file icon
// when the resources lack it.
QIcon taxPicture(const QString& number, QStyle* style);

// A toolbar button of the tax windows, by position.
struct ReportButton
{
    const char16_t* key; // the action's objectName; nullptr: a separator
    const char16_t* caption;
    const char16_t* picture; // the resource picture's number
};

// The captioned toolbar (Toolbar1) of a tax window with its buttons in order; each
// button's action goes into actions under its key.
QToolBar* addButtonBar(QWidget* owner, std::span<const ReportButton> buttons,
                       QHash<QString, QAction*>& actions);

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
