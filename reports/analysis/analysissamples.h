#pragma once

#include "reports/analysis/analysistable.h"

namespace wj::reports {

// The nine list texts of the analysis list, in kind order.
QStringList analysisListTexts();

// What the analysis list shows for the highlighted kind: the sample (表样) of
// its table under its captions, and its description (说 明).
struct AnalysisSample
{
    AnalysisGrid grid;
    AnalysisHeads heads;
    QString Text1;
    // The growth analysis' two-level header over the grid (kind 3 only).
    bool headerShown = false;
    bool gbHeadModOn = false;
    // The grid at giAnaGridTop; kind 3's header moves it.
    bool gridAtTop = true;
};

// ShowSampleHead: the sample of a kind. What the kind does not set keeps its
// previous state (kind 1 leaves the description, the label texts of a kind
// that only hides them stay).
void ShowSampleHead(int kind, AnalysisSample& sample, int giAccYear, int giMonth, const QString& gSelItemName);

} // namespace wj::reports
