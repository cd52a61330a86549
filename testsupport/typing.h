#pragma once

#include <QModelIndex>
#include <QString>

class QAbstractItemView;
class QPoint;
class QWidget;

namespace wj::test {

// Types text as the keyboard would, starting with the focus on `widget`: each
// character goes to the widget that has the focus in its window when it is
// typed, so that the key opening a cell editor sends the rest into the editor.
// ASCII characters are their keys ('\b' Backspace); the others arrive as key
// events that carry only their text, as an input method delivers them.
void typeKeys(QWidget* widget, const QString& text);

// Clicks a cell of a shown view, types the text there and ends with Enter,
// letting the view write what its editor took.
void typeIntoCell(QAbstractItemView* view, const QModelIndex& cell, const QString& text);

// A double click as a mouse delivers it: a click, then a press with the
// double click. QTest's double click alone lacks the second press, which the
// item views need to take it as one.
void doubleClick(QWidget* widget, const QPoint& pos);

// A top-level window made the active one, as the clerk's click on it (in
// another program too) makes it, the events of the change delivered.
void activate(QWidget& window);

} // namespace wj::test
