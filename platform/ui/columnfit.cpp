#include "platform/ui/columnfit.h"

#include "platform/ui/flexgrid.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTreeView>

#include <algorithm>
#include <cmath>

namespace wj::ui {

namespace {

// The room a cell's text needs beside it: the item's text margins on both
// sides, and the grid line (with some to spare).
int cellMargins(const QAbstractItemView& view)
{
    return 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1) + 4;
}

// The width a column's header title needs; 0 without a header shown.
int titleWidth(const QAbstractItemView& view, const QHeaderView* header, int column)
{
    if (!header || header->isHidden())
        return 0;
    const QString title = view.model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    return QFontMetrics(header->font()).horizontalAdvance(title) + cellMargins(view) + 4;
}

// The widest text of the column's first rows and of its header, with the cell's margins.
int neededWidth(const QAbstractItemView& view, const QHeaderView* header, int column, int sample)
{
    const QAbstractItemModel* model = view.model();
    const int margins = cellMargins(view);
    int need = 0;
    const int rows = std::min(model->rowCount(), sample);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex index = model->index(r, column);
        const QVariant font = model->data(index, Qt::FontRole);
        const QFontMetrics metrics(font.canConvert<QFont>() ? font.value<QFont>() : view.font());
        need = std::max(need, metrics.horizontalAdvance(model->data(index, Qt::DisplayRole).toString()) + margins);
    }
    return std::max(need, titleWidth(view, header, column));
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

bool isFigureCell(const QModelIndex& index)
{
    const QVariant value = index.data(Qt::TextAlignmentRole);
    const Qt::Alignment alignment = value.metaType() == QMetaType::fromType<Qt::Alignment>()
                                        ? value.value<Qt::Alignment>()
                                        : Qt::Alignment(value.toInt());
    return alignment & Qt::AlignRight;
}

void widenFigureColumns(QTableView& view, const UnreadRows& unread)
{
    const QAbstractItemModel* model = view.model();
    if (!model)
        return;
    const int cols = model->columnCount();
    const int margins = cellMargins(view);
    // Per column the widest figure; -1 while the column shows none.
    QList<int> need(cols, -1);
    const QFontMetrics plain(view.font());
    // Figures that differ only in their digits are as wide as each other (the
    // premise of the stand-ins too): one of each shape is measured, a list of
    // many rows costs its shapes, not its cells.
    QList<QSet<QString>> measured(cols);
    const auto measure = [&](int row, int col) {
        const QModelIndex index = model->index(row, col);
        if (!isFigureCell(index))
            return;
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            return;
        const QVariant font = index.data(Qt::FontRole);
        if (font.canConvert<QFont>()) {
            need[col] = std::max(need[col], QFontMetrics(font.value<QFont>()).horizontalAdvance(text) + margins);
            return;
        }
        QString shape = text;
        for (QChar& ch : shape)
            if (ch.isDigit())
                ch = u'0';
        if (!measured[col].contains(shape)) {
            measured[col].insert(shape);
            need[col] = std::max(need[col], plain.horizontalAdvance(text) + margins);
        }
    };
    const auto* own = qobject_cast<const GridModel*>(model);
    const int unreadEnd = own ? unread.first + unread.count : unread.first;
    for (int r = 0; r < model->rowCount(); ++r) {
        if (r >= unread.first && r < unreadEnd)
            r = unreadEnd;
        if (r >= model->rowCount())
            break;
        for (int c = 0; c < cols; ++c)
            measure(r, c);
    }
    if (own && unread.count > 0 && unread.first < model->rowCount()) {
        // Where the unread rows show figures; asking a cell's alignment reads no row.
        for (const QVariantList& row : unread.standIns)
            for (int c = 0; c < cols && c < row.size(); ++c) {
                const QString text = own->format(c, row[c]);
                if (!text.isEmpty() && isFigureCell(model->index(unread.first, c)))
                    need[c] = std::max(need[c], plain.horizontalAdvance(text) + margins);
            }
    }
    const QHeaderView* header = view.horizontalHeader();
    for (int c = 0; c < cols; ++c) {
        if (need[c] < 0 || view.isColumnHidden(c) || view.columnWidth(c) <= 0)
            continue;
        const int wanted = std::max(need[c], titleWidth(view, header, c));
        if (wanted > view.columnWidth(c))
            view.setColumnWidth(c, wanted);
    }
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
