#include "platform/ui/groupheaderview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

#include <utility>

namespace wj::ui {

GroupHeaderView::GroupHeaderView(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    // The sections take the grid's column widths; Qt's own minimum follows the
    // font's widest glyph (a Chinese font's is wide) and would part them from the grid.
    setMinimumSectionSize(0);
    connect(this, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // Only the operator's drag is tracked, not widths set by the window.
        if (!m_pressed || m_undoing)
            return;
        m_resizing = logical;
        Q_EMIT borderTracked(logical, sectionViewportPosition(logical) + size);
    });
    connect(this, &QHeaderView::sectionMoved, this, &GroupHeaderView::swapMoved);
}

void GroupHeaderView::setSwapsSections(bool on)
{
    m_swaps = on;
    setSectionsMovable(on);
}

void GroupHeaderView::swapMoved(int, int from, int to)
{
    if (!m_swaps || m_undoing || from == to)
        return;
    // Put the moved column back, then exchange the two in place: visual and
    // logical order stay the same, so the print and the grid read the columns
    // where they are shown.
    m_undoing = true;
    moveSection(to, from);
    const int a = logicalIndex(from);
    const int b = logicalIndex(to);
    if (QAbstractItemModel* m = model()) {
        const QVariant first = m->headerData(a, Qt::Horizontal);
        m->setHeaderData(a, Qt::Horizontal, m->headerData(b, Qt::Horizontal));
        m->setHeaderData(b, Qt::Horizontal, first);
    }
    const int sizeA = sectionSize(a);
    resizeSection(a, sectionSize(b));
    resizeSection(b, sizeA);
    m_undoing = false;
    Q_EMIT sectionsSwapped(std::min(a, b), std::max(a, b));
}

void GroupHeaderView::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    m_resizing = -1;
    QHeaderView::mousePressEvent(event);
}

void GroupHeaderView::mouseReleaseEvent(QMouseEvent* event)
{
    QHeaderView::mouseReleaseEvent(event);
    m_pressed = false;
    const int resized = std::exchange(m_resizing, -1);
    if (resized >= 0)
        Q_EMIT resizeFinished(resized, sectionSize(resized));
}

void GroupHeaderView::setGroups(QList<Group> groups)
{
    m_groups = std::move(groups);
    updateGeometry();
    viewport()->update();
}

const GroupHeaderView::Group* GroupHeaderView::groupOf(int logical) const
{
    for (const Group& g : m_groups)
        if (logical >= g.first && logical < g.first + g.count)
            return &g;
    return nullptr;
}

print::HeaderBlock GroupHeaderView::headerBlock() const
{
    print::HeaderBlock block;
    const int columns = model() ? model()->columnCount() : 0;
    block.levels = 2;
    for (const Group& g : m_groups)
        block.cells.append({0, g.first, 1, g.count, g.text});
    for (int c = 0; c < columns; ++c) {
        const QString caption = model()->headerData(c, Qt::Horizontal).toString();
        if (groupOf(c))
            block.cells.append({1, c, 1, 1, caption});
        else
            block.cells.append({0, c, 2, 1, caption});
    }
    return block;
}

QSize GroupHeaderView::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    const int line = fontMetrics().height() + 8;
    size.setHeight(std::max(size.height(), 2 * line));
    return size;
}

void GroupHeaderView::paintCell(QPainter* painter, const QRect& cell, const QString& text) const
{
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = cell;
    option.text = text;
    option.textAlignment = Qt::AlignCenter;
    option.position = QStyleOptionHeader::Middle;
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
}

void GroupHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    const QString caption = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    const Group* group = groupOf(logicalIndex);
    if (!group) {
        paintCell(painter, rect, caption);
        return;
    }
    const int top = rect.height() / 2;
    // The group's cell spans its visible columns; each section paints its own
    // part of it, clipped, so the caption stays centred over the whole run.
    // Hidden sections have no size, so they take no room in the group's cell.
    int width = 0;
    for (int c = group->first; c < group->first + group->count; ++c)
        width += sectionSize(c);
    int left = rect.left();
    for (int c = logicalIndex - 1; c >= group->first; --c)
        left -= sectionSize(c);
    painter->save();
    painter->setClipRect(QRect(rect.left(), rect.top(), rect.width(), top));
    paintCell(painter, QRect(left, rect.top(), width, top), group->text);
    painter->restore();
    paintCell(painter, QRect(rect.left(), rect.top() + top, rect.width(), rect.height() - top), caption);
}

} // namespace wj::ui
