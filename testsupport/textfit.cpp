/*
 * Judges whether texts fit the widgets that show them, in two ways. Most functions calculate: they
 * ask the widget's own style for the room it leaves to a text and compare that with the text's
 * width in the font's metrics, reading sizes as they stand, so the caller lays the widget out
 * first. The last two paint the widget with and without its text and compare pixels, which changes
 * the widget for a moment before the text is put back. Where a function lists cut texts, an empty
 * list means that none was found.
 */
#include "testsupport/textfit.h"

#include "platform/ui/columnfit.h"
#include "platform/ui/flexgrid.h"

#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QRadioButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTextLayout>

#include <algorithm>
#include <functional>

namespace wj::test {

QStringList cutEntries(const QListWidget& list)
{
    // Item views keep the focus frame margin and one more pixel on each side of a text: a margin
    // of 2 gives 2 * (2 + 1) = 6 pixels.
    const int margins = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
    QStringList cut;
    for (int i = 0; i < list.count(); ++i) {
        QListWidgetItem* item = list.item(i);
        // An item may carry its own font; without one the variant is empty, does not convert, and
        // the list's font is measured.
        const QVariant font = item->data(Qt::FontRole);
        const QFontMetrics metrics(font.canConvert<QFont>() ? font.value<QFont>() : list.font());
        // The viewport's width already leaves out the frame and a scroll bar beside the rows. A
        // text that fills it exactly still fits.
        if (metrics.horizontalAdvance(item->text()) + margins > list.viewport()->width())
            cut << item->text();
    }
    return cut;
}

bool shownWhole(const QWidget& widget)
{
    // A window has no parent's edge to cut it. Returning here also keeps the parent below from
    // being null, since a widget without a parent is a window.
    if (widget.isWindow())
        return true;
    // No sibling laid over it...
    const QWidget* parent = widget.parentWidget();
    // Both geometries are in the parent's coordinates. Overlap alone decides: a visible sibling
    // counts whichever of the two is stacked on top.
    for (const QObject* o : parent->children()) {
        const auto* sibling = qobject_cast<const QWidget*>(o);
        if (sibling && sibling != &widget && sibling->isVisible() && !sibling->isWindow()
            && sibling->geometry().intersects(widget.geometry()))
            return false;
    }
    // ... and wholly inside each parent up to its window.
    for (const QWidget* w = parent; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (!w->rect().contains(QRect(widget.mapTo(w, QPoint(0, 0)), widget.size())))
            return false;
    return true;
}

QStringList entriesNotShownWhole(const QListWidget& list)
{
    // Starts from the entries too wide for their row and adds those whose place is not wholly in
    // the viewport.
    QStringList cut = cutEntries(list);
    for (int i = 0; i < list.count(); ++i) {
        QListWidgetItem* item = list.item(i);
        // The item's rectangle depends on how far the list is scrolled, so entries scrolled off
        // the top count as well. The check by text keeps an entry already found from being listed
        // twice.
        if (!list.viewport()->rect().contains(list.visualItemRect(item)) && !cut.contains(item->text()))
            cut << item->text();
    }
    return cut;
}

namespace {

// Describes the button to its style as it would be painted, then compares the caption and the
// style's margin with the contents rectangle. A caption of 60 with a margin of 6 needs 66 pixels
// and is cut in a room of 65.
bool captionCut(const QPushButton& b)
{
    QStyleOptionButton option;
    option.initFrom(&b);
    option.text = b.text();
    // Styles may set room aside for the default indicator of such buttons; without the flag the
    // contents rectangle could come out too wide.
    if (b.autoDefault() || b.isDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    const QRect room = b.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &b);
    const int margin = b.style()->pixelMetric(QStyle::PM_ButtonMargin, &option, &b);
    return QFontMetricsF(b.font()).horizontalAdvance(b.text()) + margin > room.width();
}

} // namespace

// Hidden buttons are measured too, at the size they have, whereas cutTexts passes over them.
QStringList cutCaptions(const QWidget& widget)
{
    QStringList cut;
    for (const QPushButton* b : widget.findChildren<QPushButton*>())
        if (captionCut(*b))
            cut << b->text();
    return cut;
}

bool holdsWhole(const QLineEdit& edit, const QString& text)
{
    // A line edit keeps two pixels beside its text on either side.
    constexpr int kSideMargin = 2;
    QStyleOptionFrame option;
    option.initFrom(&edit);
    // A line width of 0 for a frameless edit keeps the style from taking off a frame that is not
    // drawn.
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    const QRect area =
        edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit).marginsRemoved(edit.textMargins());
    // An area 100 pixels wide holds a text of up to 96.
    return QFontMetricsF(edit.font()).horizontalAdvance(text) <= area.width() - 2 * kSideMargin;
}

// Lays the text out anew as plain text instead of asking the label, which does not tell where it
// breaks its lines.
QStringList shownLines(const QLabel& label)
{
    const QString text = label.text();
    QTextLayout layout(text, label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    // The contents rectangle leaves out the label's frame but not its margin, which is taken off
    // both sides here.
    const int width = label.contentsRect().width() - 2 * label.margin();
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width settles where this line ends: its text length is read after this, and the next
        // line starts from there.
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QStringList cutCells(const QTableView& view)
{
    // The view must have a model. Cells are read from it, so rows scrolled out of sight are
    // checked like the others.
    const QAbstractItemModel* model = view.model();
    // The item's text margins on both sides, and the grid line a cell gives up.
    const int margins = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
    const int line = view.showGrid() ? 1 : 0;
    QStringList cut;
    for (int r = 0; r < model->rowCount(); ++r) {
        if (view.isRowHidden(r))
            continue;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (view.isColumnHidden(c) || view.columnWidth(c) <= 0)
                continue;
            const QModelIndex index = model->index(r, c);
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            const QVariant font = index.data(Qt::FontRole);
            const QFontMetrics metrics(font.canConvert<QFont>() ? font.value<QFont>() : view.font());
            int room = 0;
            // A cell that spans columns has the width of them together, hidden ones adding
            // nothing. Two columns of 40 and 60 give 100, which leaves 93 for the text after a
            // grid line of 1 and margins of 6.
            for (int spanned = c; spanned < c + std::max(1, view.columnSpan(r, c)); ++spanned)
                room += view.isColumnHidden(spanned) ? 0 : view.columnWidth(spanned);
            // Eliding gives the text back unchanged when it fits, so a difference means the view
            // would shorten it.
            if (metrics.elidedText(text, view.textElideMode(), room - line - margins) != text)
                cut << text;
        }
    }
    return cut;
}

void narrowFigureColumns(QTableView& view, int twips)
{
    // A twip is 1/1440 inch: 500 of them at 96 dots per inch come to about 33 pixels.
    const QAbstractItemModel* model = view.model();
    for (int c = 0; c < model->columnCount(); ++c)
        if (ui::isFigureCell(model->index(0, c)))
            view.setColumnWidth(c, ui::FlexGrid::twipsToPixels(twips, view.logicalDpiX()));
}

namespace {

// Whether the edges of the widgets around a widget, up to its window, leave it whole.
bool insideParents(const QWidget& widget)
{
    // The rectangle is mapped into each ancestor in turn, because a parent that holds the widget
    // whole may itself be cut further out. Siblings are not looked at, unlike in shownWhole.
    for (const QWidget* w = widget.parentWidget(); w && !widget.isWindow(); w = w->isWindow() ? nullptr : w->parentWidget())
        if (!w->rect().contains(QRect(widget.mapTo(w, QPoint(0, 0)), widget.size())))
            return false;
    return true;
}

// Gives, for example, QLabel "Total", so that a failing test tells which kind of control is meant.
QString named(const QWidget& widget, const QString& text)
{
    return QString::fromLatin1(widget.metaObject()->className()) + QStringLiteral(" \"") + text + u'"';
}

bool groupTitleCut(const QGroupBox& box)
{
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.lineWidth = 1;
    option.textAlignment = box.alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    // The check box stands before the title and shifts it, so the style has to know of it to place
    // the label.
    if (box.isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (box.isFlat())
        option.features |= QStyleOptionFrame::Flat;
    // right() is the last pixel inside: a label from 8 with a width of 92 ends at 99, which fits a
    // box of 100 and is cut in one of 99.
    const QRect label = box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
    // The style sizes the title's place to the title: a box narrower than that cuts it.
    return label.right() >= box.width();
}

} // namespace

// Goes through the window one kind of control at a time, each measured by the room its style gives
// it, so the result is grouped by kind and not by place.
QStringList cutTexts(const QWidget& window)
{
    QStringList cut;
    // A widget counts as visible only when its ancestors are too: controls on a tab page that is
    // not open are skipped, and a caller has to open each page to check it.
    const auto shown = [](const QWidget* w) { return w->isVisible() && w->width() > 0; };
    for (const QPushButton* b : window.findChildren<QPushButton*>()) {
        if (!shown(b) || b->text().isEmpty())
            continue;
        if (captionCut(*b) || !insideParents(*b))
            cut << named(*b, b->text());
    }
    for (const QLabel* l : window.findChildren<QLabel*>()) {
        const QString text = l->text();
        // Rich text is passed over, since font metrics would measure its tags as if they were
        // shown.
        if (!shown(l) || text.isEmpty() || Qt::mightBeRichText(text) || l->textFormat() == Qt::RichText)
            continue;
        const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        const QFontMetrics metrics(l->font());
        // The mnemonic flag keeps the ampersand of a shortcut out of the width. With word wrap the
        // text grows downwards, so its width goes beyond the room when a single word is too long.
        const int flags = int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0) | Qt::TextShowMnemonic;
        const QRect needs = metrics.boundingRect(room, flags, text);
        // A label placed at its designed height may be a little lower than its
        // lines and still show its text: only its width counts.
        if (needs.width() > room.width() || !insideParents(*l))
            cut << named(*l, text);
    }
    // Check boxes and radio buttons share this base class; push buttons, which have it too, were
    // dealt with above.
    for (const QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
        if (!shown(b) || b->text().isEmpty() || !(qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b)))
            continue;
        QStyleOptionButton option;
        option.initFrom(b);
        option.text = b->text();
        const bool box = qobject_cast<const QCheckBox*>(b);
        // The contents rectangle is what remains beside the indicator, which differs between the
        // two kinds.
        const QRect room = b->style()->subElementRect(box ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents,
                                                      &option, b);
        if (QFontMetrics(b->font()).horizontalAdvance(b->text()) > room.width() || !insideParents(*b))
            cut << named(*b, b->text());
    }
    for (const QGroupBox* g : window.findChildren<QGroupBox*>()) {
        if (!shown(g) || g->title().isEmpty())
            continue;
        if (groupTitleCut(*g) || !insideParents(*g))
            cut << named(*g, g->title());
    }
    for (const QTabBar* bar : window.findChildren<QTabBar*>()) {
        if (!shown(bar))
            continue;
        // A tab asks its text's width and the style's room beside it.
        const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
        // With a text of 50 and a space of 24 a tab needs 74 pixels, so one of 70 is listed.
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isTabVisible(i)
                && bar->tabRect(i).width() < QFontMetrics(bar->font()).horizontalAdvance(bar->tabText(i)) + space)
                cut << named(*bar, bar->tabText(i));
    }
    for (const QHeaderView* header : window.findChildren<QHeaderView*>()) {
        // A header without a model has no titles to ask for.
        if (!shown(header) || !header->model())
            continue;
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const QFontMetrics metrics(header->font());
        for (int i = 0; i < header->count(); ++i) {
            if (header->isSectionHidden(i) || header->sectionSize(i) <= 0)
                continue;
            const QString text = header->model()->headerData(i, header->orientation(), Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            // The widest line of a title that breaks into lines.
            int width = 0;
            for (const QString& line : text.split(u'\n'))
                width = std::max(width, metrics.horizontalAdvance(line));
            // In a vertical header the section size is a height, so widths are compared for
            // horizontal ones alone. A title of 40 with a margin of 4 needs 48.
            if (header->orientation() == Qt::Horizontal && width + 2 * margin > header->sectionSize(i))
                cut << named(*header, text);
        }
    }
    return cut;
}

namespace {

// The bounding box of what a change of the widget paints: the pixels that
// differ between the widget as it is and as `blank` leaves it.
QRect paintedBy(QWidget& widget, const std::function<void()>& blank, const std::function<void()>& restore)
{
    // Both pictures get the same format without alpha, so that their pixels compare directly.
    // Grabbing paints at once, without waiting for the event loop.
    const QImage with = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    blank();
    const QImage without = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    restore();
    QRect ink;
    // Pictures are in device pixels, widget rectangles in logical ones: at a ratio of 2, picture
    // column 7 becomes column 3.
    const qreal ratio = with.devicePixelRatio();
    // The smaller size bounds the loops, so no pixel is read outside either picture.
    for (int y = 0; y < std::min(with.height(), without.height()); ++y)
        for (int x = 0; x < std::min(with.width(), without.width()); ++x)
            if (with.pixel(x, y) != without.pixel(x, y))
                ink |= QRect(int(x / ratio), int(y / ratio), 1, 1);
    return ink;
}

} // namespace

QStringList captionsPaintedToTheEdge(QWidget& widget)
{
    QStringList touching;
    for (QPushButton* b : widget.findChildren<QPushButton*>()) {
        if (!b->isVisible() || b->text().isEmpty())
            continue;
        QStyleOptionButton option;
        option.initFrom(b);
        option.text = b->text();
        const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b);
        // Copied before the button is blanked, as restoring needs it.
        const QString text = b->text();
        const QRect ink = paintedBy(*b, [b] { b->setText(QString()); }, [b, text] { b->setText(text); });
        // No ink means that nothing of the caption was painted, which counts as a failure. In a
        // room from 10 to 89, ink from 11 to 88 passes, while ink at 10 or 89 is listed.
        if (ink.isEmpty() || ink.left() <= room.left() || ink.right() >= room.right())
            touching << text;
    }
    return touching;
}

bool hintPaintedClear(QLineEdit& edit)
{
    // A line edit keeps two pixels beside its text on either side: the hint
    // keeps them from the frame as it is painted.
    constexpr int kSideMargin = 2;
    const QString hint = edit.placeholderText();
    const QRect ink =
        paintedBy(edit, [&edit] { edit.setPlaceholderText(QString()); }, [&edit, hint] { edit.setPlaceholderText(hint); });
    // Nothing differs when the edit has no hint, or holds a text that hides it.
    if (ink.isEmpty())
        return false;
    // paintedBy returns just a box, so the edit is blanked once more to find the frame in the
    // picture itself.
    edit.setPlaceholderText(QString());
    const QImage blank = edit.grab().toImage().convertToFormat(QImage::Format_RGB32);
    edit.setPlaceholderText(hint);
    const qreal ratio = blank.devicePixelRatio();
    const int y = int(ink.center().y() * ratio);
    // With the hint gone, the middle of its place shows the plain background, against which the
    // frame stands out.
    const QRgb base = blank.pixel(int(ink.center().x() * ratio), y);
    // Where the painted frame begins on either side of the text's row.
    int left = int(ink.left() * ratio);
    // Walks outwards until the colour changes, or to the picture's edge when it does not.
    while (left > 0 && blank.pixel(left, y) == base)
        --left;
    int right = int(ink.right() * ratio);
    while (right < blank.width() - 1 && blank.pixel(right, y) == base)
        ++right;
    // The difference counts the frame's own pixel, hence the strict comparison: a frame at 1 and
    // ink from 4 give 3, which leaves the two pixels 2 and 3 clear.
    return ink.left() - int(left / ratio) > kSideMargin && int(right / ratio) - ink.right() > kSideMargin;
}

} // namespace wj::test
