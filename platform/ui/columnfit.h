#pragma once

class QLineEdit;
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
