#pragma once

#include "platform/print/printcontrol.h"

#include <QHeaderView>
#include <QList>
#include <QString>

namespace wj::ui {

// A horizontal header of two lines: group captions above runs of columns and
// each column's own caption below; a column outside every group shows its
// caption over both lines. Sections keep the model's captions; the groups are
// set by the window. It moves and resizes with the grid like any header.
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

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    void paintCell(QPainter* painter, const QRect& cell, const QString& text) const;

    QList<Group> m_groups;
};

} // namespace wj::ui
