#include "platform/ui/columnfit.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTreeView>

#include <algorithm>
#include <cmath>

namespace wj::ui {

namespace {

// The widest text of the column's first rows and of its header, with the cell's margins.
int neededWidth(const QAbstractItemView& view, const QHeaderView* header, int column, int sample)
{
    const QAbstractItemModel* model = view.model();
    // The cell's text margins on both sides, and the grid line.
    const int margins = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1) + 4;
    int need = 0;
    const int rows = std::min(model->rowCount(), sample);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex index = model->index(r, column);
        const QVariant font = model->data(index, Qt::FontRole);
        const QFontMetrics metrics(font.canConvert<QFont>() ? font.value<QFont>() : view.font());
        need = std::max(need, metrics.horizontalAdvance(model->data(index, Qt::DisplayRole).toString()) + margins);
    }
    if (header && !header->isHidden()) {
        const QString title = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        need = std::max(need, QFontMetrics(header->font()).horizontalAdvance(title) + margins + 4);
    }
    return need;
}

template <class View>
void widen(View& view, const QHeaderView* header, int column, int sample)
{
    const QAbstractItemModel* model = view.model();
    if (!model || column < 0 || column >= model->columnCount() || view.isColumnHidden(column)
        || view.columnWidth(column) <= 0)
        return;
    const int need = neededWidth(view, header, column, sample);
    if (need > view.columnWidth(column))
        view.setColumnWidth(column, need);
}

} // namespace

void widenToContents(QTableView& view, int column, int sample)
{
    widen(view, view.horizontalHeader(), column, sample);
}

void widenToContents(QTreeView& view, int column, int sample)
{
    widen(view, view.header(), column, sample);
}

int contentsWidth(const QListWidget& list)
{
    int text = 0;
    for (int i = 0; i < list.count(); ++i) {
        const QListWidgetItem* item = list.item(i);
        const QVariant font = item->data(Qt::FontRole);
        const QFontMetrics metrics(font.canConvert<QFont>() ? font.value<QFont>() : list.font());
        text = std::max(text, metrics.horizontalAdvance(item->text()));
    }
    // The item's text margins on both sides, the frame, and the scroll bar when one may show.
    const int margins = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1) + 4;
    const int bar = list.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                        ? 0
                        : list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list.verticalScrollBar());
    return text + margins + 2 * list.frameWidth() + bar;
}

void widenToContents(QListWidget& list)
{
    const int need = contentsWidth(list);
    const bool fixed = list.minimumWidth() == list.maximumWidth();
    if (need <= std::max(list.minimumWidth(), fixed ? 0 : list.width()))
        return;
    if (fixed)
        list.setFixedWidth(need);
    else
        list.setMinimumWidth(need);
}

int captionWidth(const QPushButton& button)
{
    const QStyle* style = button.style();
    QStyleOptionButton option;
    option.initFrom(&button);
    int width = int(std::ceil(QFontMetricsF(button.font()).horizontalAdvance(button.text())))
                + style->pixelMetric(QStyle::PM_ButtonMargin, &option, &button)
                + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &button);
    if (button.autoDefault() || button.isDefault())
        width += 2 * style->pixelMetric(QStyle::PM_ButtonDefaultIndicator, &option, &button);
    return width;
}

int textWidth(const QLineEdit& edit, const QString& text)
{
    // QLineEdit keeps two pixels beside its text on each side, and elides a
    // hint that is wider by a fraction of a pixel.
    constexpr int kSideMargin = 2;
    const QMargins margins = edit.textMargins();
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    const int frame =
        option.rect.width() - edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit).width();
    return int(std::ceil(QFontMetricsF(edit.font()).horizontalAdvance(text))) + 2 * kSideMargin + margins.left()
           + margins.right() + frame;
}

} // namespace wj::ui
