#pragma once

#include <QList>
#include <QVariantList>

class QLineEdit;
class QModelIndex;
class QListWidget;
class QPushButton;
class QString;
class QTableView;
class QTreeView;

namespace wj::ui {

// Widens a column to the widest text it shows, its header's included, and
// never narrows it: a designed width that cuts a long person number short
// gives way, one with room to spare stays. Reads the first `sample` rows, the
// ones on screen when a list opens; a column of a fixed-length code has no
// wider text further down.
void widenToContents(QTableView& view, int column, int sample = 200);
// The same for a list of top-level rows.
void widenToContents(QTreeView& view, int column, int sample = 200);
// Rows of a lazily read list that have not been read, and rows of raw values
// standing for them: their least and their greatest figure per column, which
// the grid's own model shows as it would show the rows. The width a figure
// needs grows with its digits and its sign, so those two hold the widest.
struct UnreadRows
{
    int first = 0;
    int count = 0;
    QList<QVariantList> standIns;
};

// Whether a cell holds a figure: it is right-aligned, as a model may answer its
// alignment either as an int or as Qt::Alignment.
bool isFigureCell(const QModelIndex& index);

// Widens each figure column of a grid, a column whose cells are right-aligned,
// to its widest figure, its header's title included, and never narrows one:
// the totals at the foot of a list are its widest figures, and a designed or
// stored width cuts them. Reads every row but the unread ones, whose stand-ins
// are measured instead (on a grid's own model; another model reads every row).
// Call it after every fill and every width the layout store set.
void widenFigureColumns(QTableView& view, const UnreadRows& unread = {});

// The width a list box needs for its widest entry, its frame and the scroll
// bar it may show included.
int contentsWidth(const QListWidget& list);
// Widens a list box to contentsWidth; a designed width with room to spare
// stays. A fixed width stays fixed, only wider.
void widenToContents(QListWidget& list);

// The width a push button needs to show its caption whole: the text, the
// style's margin and its frame (without the least width a style gives a
// captioned button).
int captionWidth(const QPushButton& button);
// The width a line edit needs to show a text (its hint, say) whole, its
// margins and frame included.
int textWidth(const QLineEdit& edit, const QString& text);

} // namespace wj::ui
