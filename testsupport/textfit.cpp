#include "testsupport/textfit.h"

#include <QFontMetrics>
#include <QListWidget>
#include <QStyle>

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

} // namespace wj::test
