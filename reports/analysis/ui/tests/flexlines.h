#pragma once

#include "platform/ui/flexgrid.h"

#include <QStringList>

namespace wj::reports::test {

// Every row of a grid as shown, its cells joined by "|".
inline QStringList flexLines(const ui::FlexGrid* g)
{
    QStringList out;
    for (int r = 0; r < g->rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < g->cols(); ++c)
            cells << g->textMatrix(r, c);
        out << cells.join(u'|');
    }
    return out;
}

} // namespace wj::reports::test
