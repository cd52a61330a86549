/*
 * Checks the choices made before a growth analysis: which item or payroll total, which department,
 * and which items the total adds and subtracts. IncreaseChoice holds the pending choice and writes
 * it to the selection in confirm(), which may first ask for a definition of the total.
 * TotalDefinition edits the two sides and either keeps or undoes them, and the side lists turn a
 * stored side into two lists to move items between. The selection is the shared state, so most
 * checks look at what it contains afterwards.
 */
#include "reports/analysis/increaseoptions.h"
#include "reports/manager/tests/reportsfixture.h"

#include <functional>

namespace wj::reports::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using shell::AuthList;

// Positions matter as well as ids: chooseItem() takes an index into this list, so 2 means 基本工资
// with id 7.
const QList<ItemRec> kItems{{u"应发合计"_s, 1}, {u"实发合计"_s, 3}, {u"基本工资"_s, 7}, {u"奖金"_s, 8}};

// A selection left from an earlier round. Item 99 is not among the candidates, so a result that
// still shows it proves that nothing was written.
AnalysisSelection loaded()
{
    AnalysisSelection sel;
    sel.gAllItems = kItems;
    sel.gSelDept = {u"总部"_s, 1, u"01"_s};
    sel.gSelItem = {u"之前"_s, 99};
    return sel;
}

// Puts item and department into one string, such as "实发合计#3 0101/财务科". 全部 has an empty code and
// therefore reads "/全部".
QString chosen(const AnalysisSelection& sel)
{
    return sel.gSelItem.name + u'#' + QString::number(sel.gSelItem.iWjItem_id) + u' ' + sel.gSelDept.code + u'/'
        + sel.gSelDept.name;
}

// 01 总部 (0101 财务科), 02 门市 of category 001.
class IncreaseChoiceTest : public ReportsTest
{
};

// Item and department are written together or not at all: in the last case the item was valid, yet
// the refused department leaves the old item in place too.
TEST_P(IncreaseChoiceTest, ConfirmSetsItemAndDepartmentOrNothing)
{
    using Outcome = IncreaseChoice::Outcome;
    struct Case
    {
        const char* name;
        std::function<void(IncreaseChoice&)> choose;
        bool defined;     // a definition confirmed before
        bool defineAnswer; // frmWjZESet_Z confirmed when asked
        AuthList rights;
        Outcome outcome;
        int asked;
        QString result; // the selection afterwards
    };
    const auto none = [](IncreaseChoice&) {};
    // Clicking the root passes an empty code, and confirming stores 全部 instead of the root's
    // caption. For a real department the name comes from the database, so 旧名称 turns into 财务科.
    const QList<Case> cases{
        {"first 工资总额, definition left", none, false, false, AuthList::all(), Outcome::Undefined, 1,
         u"之前#99 01/总部"_s},
        {"first 工资总额, definition confirmed", none, false, true, AuthList::all(), Outcome::Confirmed, 1,
         u"工资总额#0 /全部"_s},
        {"a confirmed definition is not asked for", none, true, false, AuthList::all(), Outcome::Confirmed, 0,
         u"工资总额#0 /全部"_s},
        {"an item and the tree's root",
         [](IncreaseChoice& c) {
             c.chooseItem(2);
             c.clickNode({}, u"演示单位"_s);
         },
         false, false, AuthList::all(), Outcome::Confirmed, 0, u"基本工资#7 /全部"_s},
        {"a department read again",
         [](IncreaseChoice& c) {
             c.chooseItem(1);
             c.clickNode(u"0101"_s, u"旧名称"_s);
         },
         false, false, AuthList::all(), Outcome::Confirmed, 0, u"实发合计#3 0101/财务科"_s},
        {"全部部门 after a node",
         [](IncreaseChoice& c) {
             c.clickNode(u"0101"_s, u"财务科"_s);
             c.setAllDepts(true);
         },
         true, false, AuthList::all(), Outcome::Confirmed, 0, u"工资总额#0 /全部"_s},
        {"a department outside the rights",
         [](IncreaseChoice& c) {
             c.chooseItem(1);
             c.clickNode(u"02"_s, u"门市"_s);
         },
         false, false, AuthList::departments({u"01"_s}), Outcome::Failed, 0, u"之前#99 01/总部"_s},
    };
    for (const Case& c : cases) {
        AnalysisSelection sel = loaded();
        sel.depts = c.rights;
        sel.gbTotalItemsSet = c.defined;
        IncreaseChoice choice(sel);
        c.choose(choice);
        int asked = 0;
        // The callback plays the part of the definition window: it counts how often it is asked
        // and gives the case's answer.
        const IncreaseChoice::Confirmation result = choice.confirm(sel, db(), [&] {
            ++asked;
            return c.defineAnswer;
        });
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(result.failure.has_value(), c.outcome == Outcome::Failed) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
        EXPECT_EQ(chosen(sel), c.result) << c.name;
        // The flag is raised by a confirmed answer and otherwise keeps its earlier value.
        EXPECT_EQ(sel.gbTotalItemsSet, c.defined || (asked > 0 && c.defineAnswer)) << c.name;
    }
}

// The old item 99 is not carried over, so the choice starts at the total. The old department is
// kept as code and name, but stays in the background while all departments are chosen.
TEST_P(IncreaseChoiceTest, StartsAtTheTotalAndAllDepartmentsAndPickingChoosesTheOtherOption)
{
    const AnalysisSelection sel = loaded();
    IncreaseChoice choice(sel);
    EXPECT_TRUE(choice.byTotal());
    EXPECT_TRUE(choice.allDepts());
    EXPECT_EQ(choice.itemIndex(), 0);
    EXPECT_EQ(choice.deptCode(), u"01"_s);
    EXPECT_EQ(choice.deptName(), u"总部"_s);
    choice.chooseItem(9); // not an entry: the option changes, the entry stays
    EXPECT_FALSE(choice.byTotal());
    EXPECT_EQ(choice.itemIndex(), 0);
    // Before confirming, the root keeps its own caption with an empty code.
    choice.clickNode({}, u"演示单位"_s);
    EXPECT_FALSE(choice.allDepts());
    EXPECT_EQ(choice.deptCode(), QString());
    EXPECT_EQ(choice.deptName(), u"演示单位"_s);
}

WJ_INSTANTIATE_DB_TEST(IncreaseChoiceTest);

QStringList names(const QList<ItemRec>& items)
{
    QStringList out;
    for (const ItemRec& i : items)
        out << i.name + u'#' + QString::number(i.iWjItem_id);
    return out;
}

TEST(TotalDefinitionTest, DefaultPlusSideOnlyWhenNothingIsDefined)
{
    struct Case
    {
        const char* name;
        QList<ItemRec> items;
        bool set;
        QList<ItemRec> plus, minus;
        QStringList plusAfter;
    };
    // 应发合计 is filled in when both sides are empty, no definition was confirmed and the item is
    // among the candidates. A lone minus side already counts as a definition and keeps the plus
    // side empty.
    const QList<Case> cases{
        {"nothing defined", kItems, false, {}, {}, {u"应发合计#1"_s}},
        {"应发合计 not permitted", kItems.mid(1), false, {}, {}, {}},
        {"an empty definition confirmed", kItems, true, {}, {}, {}},
        {"a minus side alone", kItems, false, {}, {kItems[3]}, {}},
        {"a plus side", kItems, false, {kItems[2]}, {}, {u"基本工资#7"_s}},
    };
    for (const Case& c : cases) {
        AnalysisSelection sel;
        sel.gAllItems = c.items;
        sel.gbTotalItemsSet = c.set;
        sel.gTotalAddItems = c.plus;
        sel.gTotalSubItems = c.minus;
        const TotalDefinition definition(sel);
        EXPECT_EQ(names(definition.side(true)), c.plusAfter) << c.name;
        EXPECT_EQ(definition.side(false), c.minus) << c.name;
    }
}

TEST(TotalDefinitionTest, ExitUndoesBothSidesAndConfirmKeepsThem)
{
    // Both passes make the same edits and differ in the last call alone, so the outcome can be put
    // down to confirm() or cancel().
    for (const bool confirm : {false, true}) {
        AnalysisSelection sel;
        sel.gAllItems = kItems;
        sel.gTotalAddItems = {kItems[0]};
        sel.gTotalSubItems = {kItems[3]};
        TotalDefinition definition(sel);
        definition.setSide(true, {kItems[1], kItems[2]});
        definition.setSide(false, {});
        if (confirm)
            definition.confirm();
        else
            definition.cancel();
        EXPECT_EQ(sel.gbTotalItemsSet, confirm);
        EXPECT_EQ(names(sel.gTotalAddItems),
                  (confirm ? QStringList{u"实发合计#3"_s, u"基本工资#7"_s} : QStringList{u"应发合计#1"_s}));
        EXPECT_EQ(names(sel.gTotalSubItems), (confirm ? QStringList{} : QStringList{u"奖金#8"_s}));
    }
}

TEST(TotalSideListsTest, SideInCandidateOrderMinusKeepsStoredNamesIdsByName)
{
    // Stored out of candidate order, the minus names as they were when chosen.
    const QList<ItemRec> side{{u"奖金(旧)"_s, 8}, {u"应发合计"_s, 1}};
    // The entry 奖金(旧) is matched by its id 8, so the plus side shows the candidate's present name
    // 奖金.
    const ItemLists plus = totalSideLists(kItems, side, true);
    EXPECT_EQ(totalSideTitle(true), u"请从左边项目中选择若干相加项"_s);
    EXPECT_EQ(names(plus.chosen()), (QStringList{u"应发合计#1"_s, u"奖金#8"_s}));
    EXPECT_EQ(names(plus.available()), (QStringList{u"实发合计#3"_s, u"基本工资#7"_s}));

    ItemLists minus = totalSideLists(kItems, side, false);
    EXPECT_EQ(totalSideTitle(false), u"请从左边项目中选择若干相减项"_s);
    EXPECT_EQ(names(minus.chosen()), (QStringList{u"应发合计#1"_s, u"奖金(旧)#8"_s}));

    // Moves as the item picker's; the ids come from the candidates by name.
    minus.moveSelected({1}, true); // 基本工资
    minus.drop(2, 0);
    // 奖金(旧) matches no candidate's name but still comes back with id 8.
    EXPECT_EQ(names(totalSideChosen(kItems, minus)),
              (QStringList{u"基本工资#7"_s, u"应发合计#1"_s, u"奖金(旧)#8"_s}));
    minus.moveAll(false);
    EXPECT_TRUE(totalSideChosen(kItems, minus).isEmpty()) << "an empty side can be confirmed";
}

} // namespace
} // namespace wj::reports::test
