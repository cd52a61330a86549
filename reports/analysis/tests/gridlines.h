#pragma once

#include "reports/analysis/analysistable.h"

#include <QStringList>

namespace wj::reports::test {

// Every row of an analysis grid, its cells joined by "|".
inline QStringList gridLines(const AnalysisGrid& g)
{
    QStringList out;
    for (int r = 0; r < g.rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < g.cols(); ++c)
            cells << g.text(c, r);
        out << cells.join(u'|');
    }
    return out;
}

// The progress row's calls as "begin", the values and "end".
class RecordingProgress : public AnalysisProgress
{
public:
    void AnaProgressBegin() override { log << QStringLiteral("begin"); }
    void AnaProgressSet(int v) override { log << QString::number(v); }
    void AnaProgressEnd() override { log << QStringLiteral("end"); }
    QStringList log;
};

} // namespace wj::reports::test
