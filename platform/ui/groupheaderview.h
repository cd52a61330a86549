#pragma once

#include "platform/print/printcontrol.h"

#include <QHeaderView>
#include <QList>
#include <QString>

namespace wj::ui {

// A horizontal header of two lines: group captions above runs of columns and
// each column's own caption below; a column outside every group shows its
// caption over both lines. Sections keep the model's captions; the groups are
// set by the window. It moves and resizes with the grid like any header, or
// stands over a grid of its own (the growth analysis' header), where it tells
// the window what the operator does with its columns.
class GroupHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    struct Group
    {
        int first = 0;
        int count = 0;
        QString text;
    };

    explicit GroupHeaderView(QWidget* parent = nullptr);

    void setGroups(QList<Group> groups);
    const QList<Group>& groups() const { return m_groups; }
    // The group a column belongs to; nullptr for none.
    const Group* groupOf(int logical) const;

    // The header as the print service prints it above the grid ("工资H标志"):
    // two levels, the groups over their columns, other captions over both.
    print::HeaderBlock headerBlock() const;

    QSize sizeHint() const override;

    // A column dropped onto another exchanges places with it, captions and
    // widths, instead of pushing the columns between aside.
    void setSwapsSections(bool on);
    bool swapsSections() const { return m_swaps; }

Q_SIGNALS:
    // While a column border is dragged: the column and its right border's x in
    // the header's own coordinates.
    void borderTracked(int logical, int x);
    // The drag has ended with the column at this width in pixels.
    void resizeFinished(int logical, int size);
    // Two columns exchanged places (0-based).
    void sectionsSwapped(int first, int second);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintCell(QPainter* painter, const QRect& cell, const QString& text) const;

    void swapMoved(int logical, int from, int to);

    QList<Group> m_groups;
    bool m_swaps = false;
    bool m_undoing = false;
    bool m_pressed = false;
    int m_resizing = -1;
};

} // namespace wj::ui
