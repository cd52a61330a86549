/*
 * Drives reselectChain with scripted answers in place of real dialogs, and checks which dialogs it
 * asks, in what order, and whether it calls for a rebuild. A false answer ends the chain. For kind
 * 0 a false at the items still returns true, because the departments were already confirmed; kind
 * 9 asks nothing and returns false.
 */
#include "reports/analysis/analysistable.h"

#include <gtest/gtest.h>

namespace wj::reports::test {
namespace {

using D = AnalysisDialog;

TEST(ReselectChainTest, ACancelStopsTheChainAndKindZeroKeepsItsDepartments)
{
    struct Case
    {
        int kind;
        QList<bool> answers;    // the dialogs' answers in turn
        QList<D> asked;         // the dialogs asked
        bool rebuild;
    };
    const QList<Case> cases{
        {0, {false}, {D::Depts}, false},
        {0, {true, false}, {D::Depts, D::Items}, true}, // the earlier items
        {0, {true, true}, {D::Depts, D::Items}, true},
        {1, {true, false}, {D::DeptsWithSubs, D::OneItem}, false},
        {1, {true, true}, {D::DeptsWithSubs, D::OneItem}, true},
        {7, {true, false}, {D::Months, D::DeptsByClass}, false},
        {7, {true, true, true}, {D::Months, D::DeptsByClass, D::Items}, true},
        {4, {true, true, false}, {D::Months, D::Depts, D::Items}, false},
        {3, {true}, {D::Increase}, false},
        {9, {}, {}, false},
    };
    for (const Case& c : cases) {
        QList<D> asked;
        qsizetype next = 0;
        const bool rebuild = reselectChain(c.kind, [&](D d) {
            asked << d;
            // An answer list that runs out yields false, so an unexpected extra dialog counts as
            // cancelled and shows up in asked.
            return c.answers.value(next++, false);
        });
        EXPECT_EQ(rebuild, c.rebuild) << "kind " << c.kind << ", " << c.answers.size() << " answers";
        EXPECT_EQ(asked, c.asked) << "kind " << c.kind;
    }
}

} // namespace
} // namespace wj::reports::test
