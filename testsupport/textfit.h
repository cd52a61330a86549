#pragma once

#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QString;
class QTableView;
class QWidget;

namespace wj::test {

// The entries of a list box that its width cuts: those whose text, with the
// margins the item draws beside it, is wider than the row the list shows.
QStringList cutEntries(const QListWidget& list);
// Whether nothing of a shown widget is cut away by the widgets around it:
// its parents' edges, or siblings laid over it.
bool shownWhole(const QWidget& widget);
// The entries a list meant to show all of them does not show whole: cut at
// its side, or at its foot, or beyond it.
QStringList entriesNotShownWhole(const QListWidget& list);
// The captions of the push buttons in a widget that the room inside their
// frame, less the style's margin, does not hold.
QStringList cutCaptions(const QWidget& widget);
// Whether a line edit's text area holds a text (its hint, say) whole.
bool holdsWhole(const QLineEdit& edit, const QString& text);
// The lines a word-wrapped label breaks its text into at its width, trimmed.
QStringList shownLines(const QLabel& label);

// The texts of a table's shown cells that the view paints cut (elided): wider,
// with the margins the item draws beside them, than their cell. Reads every
// row, the totals at the foot of a long list included.
QStringList cutCells(const QTableView& view);

// Narrows each figure column of a table (its first row's cell right-aligned)
// to `twips`, as a clerk may have left it last time.
void narrowFigureColumns(QTableView& view, int twips = 500);

// Every text of a window's shown controls that is not shown whole, each as
// "Class «text»": push buttons' captions (cutCaptions), labels, check boxes
// and radio buttons narrower than their text, group box titles and tabs
// squeezed, table and tree headers narrower than their titles, and any of
// them cut away by the edges of the widgets around it.
QStringList cutTexts(const QWidget& window);

// What the metrics above promise, checked on the pixels the platform paints:
// the captions of the shown push buttons in a widget whose painted text
// reaches the edge of the room inside their frame (cut there, or touching it).
QStringList captionsPaintedToTheEdge(QWidget& widget);
// Whether a shown line edit paints its hint clear of its frame, with the
// margin the edit keeps beside its text.
bool hintPaintedClear(QLineEdit& edit);

} // namespace wj::test
