#pragma once

#include "platform/ui/flexgrid.h"

#include <QStringList>

namespace wj::reports::test {

// Every row of a grid as shown, its cells (up to lastCol, -1: all) joined by "|".
inline QStringList flexLines(const ui::FlexGrid* g, int lastCol = -1)
{
    QStringList out;
    for (int r = 0; r < g->rows(); ++r) {
        QStringList cells;
        for (int c = 0; c <= (lastCol < 0 ? g->cols() - 1 : lastCol); ++c)
            cells << g->textMatrix(r, c);
        out << cells.join(u'|');
    }
    return out;
}

} // namespace wj::reports::test
