#include "testsupport/textfit.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTextLayout>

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

} // namespace wj::test
