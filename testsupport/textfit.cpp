#include "testsupport/textfit.h"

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
#include <QTextLayout>

#include <algorithm>
#include <functional>

namespace wj::test {

QStringList cutEntries(const QListWidget& list)
{
    const int margins = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
    QStringList cut;
    for (int i = 0; i < list.count(); ++i) {
        QListWidgetItem* item = list.item(i);
        const QVariant font = item->data(Qt::FontRole);
        const QFontMetrics metrics(font.canConvert<QFont>() ? font.value<QFont>() : list.font());
        if (metrics.horizontalAdvance(item->text()) + margins > list.viewport()->width())
            cut << item->text();
    }
    return cut;
}

bool shownWhole(const QWidget& widget)
{
    if (widget.isWindow())
        return true;
    // No sibling laid over it...
    const QWidget* parent = widget.parentWidget();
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
    QStringList cut = cutEntries(list);
    for (int i = 0; i < list.count(); ++i) {
        QListWidgetItem* item = list.item(i);
        if (!list.viewport()->rect().contains(list.visualItemRect(item)) && !cut.contains(item->text()))
            cut << item->text();
    }
    return cut;
}

QStringList cutCaptions(const QWidget& widget)
{
    QStringList cut;
    for (const QPushButton* b : widget.findChildren<QPushButton*>()) {
        QStyleOptionButton option;
        option.initFrom(b);
        option.text = b->text();
        if (b->autoDefault() || b->isDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b);
        const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, b);
        if (QFontMetricsF(b->font()).horizontalAdvance(b->text()) + margin > room.width())
            cut << b->text();
    }
    return cut;
}

bool holdsWhole(const QLineEdit& edit, const QString& text)
{
    // A line edit keeps two pixels beside its text on either side.
    constexpr int kSideMargin = 2;
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    const QRect area =
        edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit).marginsRemoved(edit.textMargins());
    return QFontMetricsF(edit.font()).horizontalAdvance(text) <= area.width() - 2 * kSideMargin;
}

QStringList shownLines(const QLabel& label)
{
    const QString text = label.text();
    QTextLayout layout(text, label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const int width = label.contentsRect().width() - 2 * label.margin();
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

namespace {

// The bounding box of what a change of the widget paints: the pixels that
// differ between the widget as it is and as `blank` leaves it.
QRect paintedBy(QWidget& widget, const std::function<void()>& blank, const std::function<void()>& restore)
{
    const QImage with = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    blank();
    const QImage without = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    restore();
    QRect ink;
    const qreal ratio = with.devicePixelRatio();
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
        const QString text = b->text();
        const QRect ink = paintedBy(*b, [b] { b->setText(QString()); }, [b, text] { b->setText(text); });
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
    if (ink.isEmpty())
        return false;
    edit.setPlaceholderText(QString());
    const QImage blank = edit.grab().toImage().convertToFormat(QImage::Format_RGB32);
    edit.setPlaceholderText(hint);
    const qreal ratio = blank.devicePixelRatio();
    const int y = int(ink.center().y() * ratio);
    const QRgb base = blank.pixel(int(ink.center().x() * ratio), y);
    // Where the painted frame begins on either side of the text's row.
    int left = int(ink.left() * ratio);
    while (left > 0 && blank.pixel(left, y) == base)
        --left;
    int right = int(ink.right() * ratio);
    while (right < blank.width() - 1 && blank.pixel(right, y) == base)
        ++right;
    return ink.left() - int(left / ratio) > kSideMargin && int(right / ratio) - ink.right() > kSideMargin;
}

} // namespace wj::test
