#pragma once

#include <QStringList>

class QListWidget;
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

} // namespace wj::test
