/*
 * Checks the department tree and the rules for ticking departments in it, without a database. The
 * tree is built from a fixed node list, and DeptPicker works on it under one of two rule sets:
 * NewGrade, and GradeDepts, which also knows departments in use. The click tests are tables that
 * runClicks plays, each case with a new picker, comparing the final ticks and the messages. The
 * last test looks at what a confirmed choice hands over.
 */
#include "setup/deptpicker.h"
#include "testsupport/scriptedmessageservice.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::setup;

namespace {

// 01 办公室 > 0101 文秘 > 010101 档案, 010102 收发; 01 > 0102 后勤;
// 011 分部 (a top-level department whose code begins with 01);
// 02 生产部 > 0201 一车间, 0202 二车间.
DeptForest forest()
{
    // The ids are the codes with "d" in front, and the parent is linked by id and not by code
    // prefix. A top-level node passes an empty parent and gets "d", which is no node's id. That is
    // why 011 stays outside 01 although its code begins the same way.
    const auto node = [](const QString& code, const QString& name, int grade, const QString& parent) {
        return wj::shell::DeptTreeNode{u"d"_s + code, u"d"_s + parent, code, name, grade};
    };
    return DeptForest({
        node(u"01"_s, u"办公室"_s, 1, {}),
        node(u"0101"_s, u"文秘"_s, 2, u"01"_s),
        node(u"010101"_s, u"档案"_s, 3, u"0101"_s),
        node(u"010102"_s, u"收发"_s, 3, u"0101"_s),
        node(u"0102"_s, u"后勤"_s, 2, u"01"_s),
        node(u"011"_s, u"分部"_s, 1, {}),
        node(u"02"_s, u"生产部"_s, 1, {}),
        node(u"0201"_s, u"一车间"_s, 2, u"02"_s),
        node(u"0202"_s, u"二车间"_s, 2, u"02"_s),
    });
}

TEST(DeptForest, WalksFromTheRootParentsFirst)
{
    const DeptForest f = forest();
    // Each branch is finished before the next begins, so 010101 and 010102 come before 0102, their
    // parent's sibling.
    EXPECT_EQ(f.codes(), (QStringList{u"01"_s, u"0101"_s, u"010101"_s, u"010102"_s, u"0102"_s, u"011"_s,
                                      u"02"_s, u"0201"_s, u"0202"_s}));
    EXPECT_EQ(f.descendants(u"01"_s), (QStringList{u"0101"_s, u"010101"_s, u"010102"_s, u"0102"_s}))
        << "011 begins with 01 but is not below it";
    EXPECT_EQ(f.parent(u"010102"_s), u"0101"_s);
    // A top-level department has an empty parent code, and the superior walk of a picker ends
    // there.
    EXPECT_EQ(f.parent(u"02"_s), QString());
    EXPECT_EQ(f.name(u"0202"_s), u"二车间"_s);
}

// The marks are ticked first, then the clicks happen in order, and selected is what must remain. A
// case that leaves out notices demands silence, since the default empty list is compared too.
struct ClickCase
{
    const char* what;
    QStringList marks;
    QStringList clicks;
    QStringList selected;
    QStringList notices = {};
};

void runClicks(DeptPicker::Rules rules, const QSet<QString>& used, const QList<ClickCase>& cases)
{
    for (const ClickCase& c : cases) {
        DeptPicker picker(forest(), rules, used);
        // Marking does not bring sub-departments along as a click does, so a case can start from a
        // state that clicks alone would not give, such as 02 with only 0202 below it.
        picker.mark(c.marks);
        QStringList notices;
        // A click toggles: the same code twice ticks and then unticks. Messages are gathered over
        // the whole sequence, in click order.
        for (const QString& code : c.clicks)
            notices << picker.click(code);
        EXPECT_EQ(picker.selected(), c.selected) << c.what;
        EXPECT_EQ(notices, c.notices) << c.what;
    }
}

TEST(DeptPicker, NewCategoryTreeTicksDownwardsAndUpwardsAndUntickingFollows)
{
    // Unticking works both ways here. After 010101 is ticked, 0101 and 01 are ticked as well; the
    // second click removes 010101, which leaves 0101 empty and then 01, so nothing remains. After
    // 01 ticks its whole branch, unticking 0101 also takes 010101 and 010102, but 01 stays because
    // 0102 is still ticked.
    runClicks(DeptPicker::Rules::NewGrade, {},
              {
                  {"a department brings everything below it",
                   {},
                   {u"01"_s},
                   {u"01"_s, u"0101"_s, u"010101"_s, u"010102"_s, u"0102"_s}},
                  {"a sub-department brings its superiors alone",
                   {},
                   {u"010101"_s},
                   {u"01"_s, u"0101"_s, u"010101"_s}},
                  {"unticking the last sub-department unticks every superior left empty",
                   {},
                   {u"010101"_s, u"010101"_s},
                   {}},
                  {"a superior with another ticked sub-department stays",
                   {},
                   {u"0201"_s, u"0202"_s, u"0201"_s},
                   {u"02"_s, u"0202"_s}},
                  {"unticking a superior unticks everything below", {}, {u"0201"_s, u"0202"_s, u"02"_s}, {}},
                  {"unticking in the middle keeps the other branch",
                   {},
                   {u"01"_s, u"0101"_s},
                   {u"01"_s, u"0102"_s}},
                  {"a department whose code only begins alike is not below",
                   {},
                   {u"01"_s, u"011"_s, u"01"_s},
                   {u"011"_s}},
              });
}

TEST(DeptPicker, CategoryDepartmentsKeepWhatIsUsedOrHasTickedSubDepartments)
{
    // The comparison is exact, so the blank at the end of the message counts.
    const QString hasSub = u"已选择了下级单位，上级单位必须被选择。 "_s;
    // Here 0201 and 0101 are in use. Clicking 010101 away leaves 0101 with nothing below it, but
    // its use keeps it and the message names it. In the case that clicks 0202 and then 02, the
    // department 02 must survive the first click: had it gone too, the second click would have
    // ticked it again with everything below instead of leaving nothing.
    runClicks(
        DeptPicker::Rules::GradeDepts, {u"0201"_s, u"0101"_s},
        {
            {"ticking works as in the wizard", {}, {u"010102"_s}, {u"01"_s, u"0101"_s, u"010102"_s}},
            {"a department with a ticked sub-department stays, and says so",
             {u"02"_s, u"0202"_s},
             {u"02"_s},
             {u"02"_s, u"0202"_s},
             {hasSub}},
            {"the sub-department first, then the department", {u"02"_s, u"0202"_s}, {u"0202"_s, u"02"_s}, {}},
            {"a used department stays",
             {u"02"_s, u"0201"_s},
             {u"0201"_s},
             {u"02"_s, u"0201"_s},
             {u"'一车间'已经被使用，不能取消选择。"_s}},
            {"a used superior left without sub-departments stays and is named",
             {u"01"_s, u"0101"_s, u"010101"_s},
             {u"010101"_s},
             {u"01"_s, u"0101"_s},
             {u"'文秘'已经被使用，不能取消选择。"_s}},
        });
    // With nothing in use the climb is limited only by the level. Removing 010101 takes 0101 along
    // but stops at 01, where the NewGrade rules would clear 01 as well. In the last case the
    // ticked 011 does not count as a sub-department of 01, so 01 can go.
    runClicks(DeptPicker::Rules::GradeDepts, {},
              {
                  {"a superior below the top level goes with its last sub-department; the top level stays",
                   {u"01"_s, u"0101"_s, u"010101"_s},
                   {u"010101"_s},
                   {u"01"_s}},
                  {"a superior with another ticked sub-department stays without a word",
                   {u"01"_s, u"0101"_s, u"010101"_s, u"010102"_s},
                   {u"010101"_s},
                   {u"01"_s, u"0101"_s, u"010102"_s}},
                  {"a top-level department unticks alone once it has no ticked sub-department",
                   {u"011"_s, u"01"_s},
                   {u"01"_s},
                   {u"011"_s}},
              });
}

TEST(DeptPicker, ConfirmedChoiceWithOrWithoutEverythingBelow)
{
    DeptPicker picker(forest(), DeptPicker::Rules::GradeDepts);
    // Marked out of tree order on purpose, because collect has to return tree order. 01 and 0101
    // both cover 010101, which must still appear once.
    picker.mark({u"0201"_s, u"01"_s, u"0101"_s, u"02"_s});
    EXPECT_EQ(picker.collect(false), (QStringList{u"01"_s, u"0101"_s, u"02"_s, u"0201"_s}));
    EXPECT_EQ(picker.collect(true), (QStringList{u"01"_s, u"0101"_s, u"010101"_s, u"010102"_s, u"0102"_s,
                                                 u"02"_s, u"0201"_s, u"0202"_s}))
        << "each department once, ticked or not";
    const QList<wj::shell::SelDept> choice = picker.collectChoice(false);
    // Indexing a list that is too short would abort the run, so the size has to be certain before
    // the entries are read.
    ASSERT_EQ(choice.size(), 4);
    // Index 1 is 0101, which follows 01 in tree order although it was marked third. Its level is
    // the grade the node was given.
    EXPECT_EQ(choice[1].name, u"文秘"_s);
    EXPECT_EQ(choice[1].level, 2);
    EXPECT_EQ(choice[1].code, u"0101"_s);
}

} // namespace
