/*
 * Checks the yearly pay card of one person and the chooser that decides whose cards are built. The
 * card tests fill a year with year(), make the work table with build(), load a PayrollCard over it
 * and compare the texts ShowCard returns. The chooser tests load a CardChooser over the same year,
 * click a node or type into the boxes, and check the choice or the refusal. The two meet in the
 * condition of a choice, which build() takes to limit the persons in the work table. Both objects
 * have to be loaded before they are asked anything.
 */
#include "reports/tables/tests/cardfixture.h"

namespace wj::reports::test {
namespace {

class PayrollCardTest : public CardTest
{
protected:
    // The card's row of that caption, cells as shown.
    static QStringList row(const CardSheet& sheet, const QString& caption)
    {
        // The first row with the caption wins. An unknown caption gives an empty list, so a
        // comparison fails plainly instead of reading out of range.
        for (const QStringList& r : sheet.texts)
            if (r.value(0) == caption)
                return r;
        return {};
    }
    static QStringList captions(const CardSheet& sheet)
    {
        QStringList out;
        for (const QStringList& r : sheet.texts)
            out << r.value(0);
        return out;
    }
    // Only the number is filled in, so the name, department and grade on the card cannot come from
    // this argument.
    static CardPerson personOf(const QString& num) { return CardPerson{num, {}, {}}; }
};

// A month counts for the average if it has a row, whatever the row holds. 0001 has four rows,
// 4,400.00 / 4 = 1,100.00; 0002 has five with one of them 0, 4,000.00 / 5 = 800.00. Both gaps look
// the same on the card, so only the average tells them apart.
TEST_P(PayrollCardTest, EachMonthTheAverageOverTheMonthsWithARowAndTheYearsTotal)
{
    year();
    build();
    PayrollCard c = card(request());
    ASSERT_OK(c.load());
    const struct
    {
        const char16_t* num;
        QStringList basic;
    } cases[] = {
        // Pay stopped in March: no row, an empty cell, four months to divide by.
        {u"0001",
         {u"基本工资"_s, u"1,000.00"_s, u"1,000.00"_s, {}, u"1,200.00"_s, u"1,200.00"_s, u"1,100.00"_s, u"4,400.00"_s}},
        // February's row holds 0: an empty cell that counts.
        {u"0002",
         {u"基本工资"_s, u"1,000.00"_s, {}, u"1,000.00"_s, u"1,000.00"_s, u"1,000.00"_s, u"800.00"_s, u"4,000.00"_s}},
        // 1,000.01 / 2 is 500.005: half a cent rounds away from zero.
        {u"0003", {u"基本工资"_s, {}, {}, {}, u"500.00"_s, u"500.01"_s, u"500.01"_s, u"1,000.01"_s}},
    };
    for (const auto& t : cases) {
        // One loaded card serves all three persons in turn, so nothing of the person shown before
        // may remain in the next sheet.
        const Result<CardSheet> sheet = c.ShowCard(personOf(QString::fromUtf16(t.num)));
        ASSERT_OK(sheet);
        // Eight cells to a row: the caption, five months, the average and the total. The expected
        // rows below follow the same layout.
        EXPECT_EQ(sheet->captions, (QStringList{u"项目"_s, u"一月"_s, u"二月"_s, u"三月"_s, u"四月"_s, u"五月"_s,
                                                u"月 均"_s, u"年 度 合 计"_s}));
        EXPECT_EQ(row(*sheet, u"基本工资"_s), t.basic) << QString::fromUtf16(t.num).toStdString();
        EXPECT_TRUE(sheet->hasRows);
    }
    // Text rows show each month's value and neither average nor total.
    const Result<CardSheet> first = c.ShowCard(personOf(u"0001"_s));
    ASSERT_OK(first);
    EXPECT_EQ(row(*first, u"备注"_s), (QStringList{u"备注"_s, u"驻外"_s, u"驻外"_s, {}, u"驻外"_s, u"驻外"_s, {}, {}}));
    EXPECT_EQ(row(*first, u"人员编号"_s),
              (QStringList{u"人员编号"_s, u"0001"_s, u"0001"_s, {}, u"0001"_s, u"0001"_s, {}, {}}));
    // The labels are optional, so their presence is asserted before they are dereferenced.
    ASSERT_TRUE(first->labels);
    EXPECT_EQ(first->labels->num, u"0001"_s);
    EXPECT_EQ(first->labels->name, u"甲"_s);
    EXPECT_EQ(first->labels->dept, u"办公室"_s);
    EXPECT_EQ(first->labels->grade, u"工人"_s);
    // One entry per column in the order 人员编号, 基本工资, 备注: two decimals for the amount, 0 for the
    // text item.
    EXPECT_EQ(c.gColDecimals(), (QList<int>{100, 2, 0})) << "人员编号 names no item";
}

TEST_P(PayrollCardTest, ThePersonsArePaidInTheBusinessMonthWithinTheRightsByNumber)
{
    year();
    build();
    const struct
    {
        shell::AuthList depts;
        QStringList persons;
    } cases[] = {
        // 0006's pay is stopped in May although his April is in the work table.
        {shell::AuthList::all(), {u"0001"_s, u"0002"_s, u"0003"_s, u"0004"_s, u"0005"_s}},
        {shell::AuthList::departments({u"02"_s, u"03"_s}), {u"0003"_s, u"0005"_s}},
    };
    for (const auto& t : cases) {
        // The first argument is the item rights and the second the department rights. The items
        // stay open here, so a difference can only come from the departments.
        PayrollCard c = card(request(shell::AuthList::all(), t.depts));
        ASSERT_OK(c.load());
        QStringList nums;
        for (const CardPerson& p : c.PsnList())
            nums << p.num;
        // Comparing whole lists checks the order by number too, not just who is in it.
        EXPECT_EQ(nums, t.persons);
    }
}

TEST_P(PayrollCardTest, ARestrictedOperatorSeesHisItemsAndTheCaptionsNamingNoneFromTheirOwnColumns)
{
    year();
    const shell::AuthList notesOnly = shell::AuthList::items({note});
    // The build gets the same item rights as the request, and its empty condition keeps everybody.
    build({}, notesOnly);
    PayrollCard c = card(request(notesOnly));
    ASSERT_OK(c.load());
    const Result<CardSheet> sheet = c.ShowCard(personOf(u"0001"_s));
    ASSERT_OK(sheet);
    // 人员编号 stays because it names no item and so needs no right; 基本工资 names one the operator may
    // not see.
    EXPECT_EQ(captions(*sheet), (QStringList{u"人员编号"_s, u"备注"_s}));
    // 备注 is the build's third column although it is the card's second row.
    EXPECT_EQ(row(*sheet, u"备注"_s), (QStringList{u"备注"_s, u"驻外"_s, u"驻外"_s, {}, u"驻外"_s, u"驻外"_s, {}, {}}));
}

TEST_P(PayrollCardTest, AMissingPersonFileRowIsAnErrorAndAPersonWithoutRowsKeepsTheLabels)
{
    year();
    build();
    PayrollCard c = card(request());
    ASSERT_OK(c.load());
    // The row goes after load(), so the error shows that ShowCard looks the person up when it is
    // called and does not rely on what was loaded.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_psn WHERE cPsn_Num = '0002'"_s));
    EXPECT_FALSE(c.ShowCard(personOf(u"0002"_s)).ok());

    // Nobody has this number, in the work table or in the person file, and still it is no error.
    // Only a person who has pay rows but no file row, like 0002 above, makes ShowCard fail.
    const Result<CardSheet> nobody = c.ShowCard(personOf(u"9999"_s));
    ASSERT_OK(nobody);
    EXPECT_FALSE(nobody->hasRows);
    EXPECT_FALSE(nobody->labels) << "the labels on show stay";
    EXPECT_EQ(captions(*nobody), (QStringList{u"人员编号"_s, u"基本工资"_s, u"备注"_s}));

    // The empty card carries labels with empty texts, which wipe those on show. The card above
    // carries none, which leaves them alone.
    const CardSheet empty = c.emptyCard();
    ASSERT_TRUE(empty.labels);
    EXPECT_TRUE(empty.labels->num.isEmpty());
    EXPECT_EQ(row(empty, u"基本工资"_s), (QStringList{u"基本工资"_s, {}, {}, {}, {}, {}, {}, {}}));
}

// --- the chooser ---------------------------------------------------------------

class CardChooserTest : public CardTest
{
protected:
    static QStringList tree(const CardChooser& c)
    {
        QStringList out;
        // Writes each node as "parent>key text", and the root, whose parent is negative, without a
        // parent. The key is d for the root, d and the code for a department, P and the number for
        // a person. The list keeps the order of nodes(), so the order is compared as well.
        for (const CardNode& n : c.nodes())
            out << (n.parent < 0 ? QString() : c.nodes()[n.parent].key + u'>') + n.key + u' ' + n.text;
        return out;
    }
    // Clicks the node, then types into the boxes what is given.
    static void choose(CardChooser& c, const QString& key, const std::optional<QString>& num = {},
                       const std::optional<QString>& name = {})
    {
        // The click has to come first, because it fills the boxes itself; typing before it would
        // be overwritten.
        c.clickNode(c.nodeOfKey(key));
        // A box without a given text keeps what the click put there, which is how a clicked person
        // becomes the choice.
        if (num)
            c.PsnNum = *num;
        if (name)
            c.PsnName = *name;
    }
};

TEST_P(CardChooserTest, TheTreeHoldsThePermittedDepartmentsWithTheirPaidPersonsBeforeTheirSubDepartments)
{
    year();
    CardChooser c(chooserEnv(shell::AuthList::departments({u"01"_s, u"0101"_s, u"03"_s})));
    // Two layers: the outer result is a failure of the database work, the inner optional a message
    // for the user. Missing rights are such a message, not an error.
    const Result<std::optional<ChooserMessage>> loaded = c.load();
    ASSERT_OK(loaded);
    EXPECT_FALSE(*loaded);
    EXPECT_TRUE(c.HasDeptAuth());
    // 甲 comes before 一组 because a department's own persons precede its sub-departments. 03 is
    // listed although nobody in it is paid, while 02 is left out for want of a right.
    EXPECT_EQ(tree(c), (QStringList{u"d 演示单位"_s, u"d>d01 办公室"_s, u"d01>P0001 甲"_s, u"d01>d0101 一组"_s,
                                    u"d0101>P0002 乙"_s, u"d0101>P0004 丁"_s, u"d>d03 后勤部"_s}));
    EXPECT_TRUE(c.SubtreeHasPsn(0));
    EXPECT_FALSE(c.SubtreeHasPsn(c.nodeOfKey(u"d03"_s))) << "戊's pay is stopped in May";

    CardChooser none(chooserEnv(shell::AuthList::none()));
    const Result<std::optional<ChooserMessage>> refused = none.load();
    ASSERT_OK(refused);
    ASSERT_TRUE(*refused);
    EXPECT_EQ((*refused)->text, u"你没有任何部门的访问权限！"_s);
    EXPECT_EQ((*refused)->icon, ChooserMessage::Icon::Warning);
    EXPECT_FALSE(none.HasDeptAuth());
    EXPECT_TRUE(none.nodes().isEmpty());
}

TEST_P(CardChooserTest, TheChoiceIsAPersonADepartmentOrEverybodyOrTheReasonWhyNot)
{
    year();
    using Focus = ChooserMessage::Focus;
    const shell::AuthList office = shell::AuthList::departments({u"01"_s, u"0101"_s});
    const struct
    {
        const char* what;
        shell::AuthList depts;
        // With this set the department rights no longer count: 0003 is refused to the office
        // operator and accepted for the supervisor with the same rights.
        bool master;
        QString key;
        // No value means that the box is not touched after the click, which differs from typing an
        // empty text.
        std::optional<QString> num, name;
        // Empty means that the choice is accepted. The department is checked before the typed
        // number: under d03 the number 0001 is refused for the empty department, although that
        // person exists.
        QString refusal;
        // The box to go to next. A shared name sends the user to the number, since 丁 is both 0004
        // and 0005 and only the number can tell them apart.
        Focus focus;
        // Compared only for an accepted choice. A department gives a prefix, so 01 takes in 0101
        // as well, and the root gives an empty condition that limits nothing.
        db::Condition condition;
    } cases[] = {
        {"a person", shell::AuthList::all(), false, u"P0002"_s, {}, {}, {}, Focus::None,
         db::Condition::compare(u"cPsn_Num"_s, db::CompareOp::Equal, u"0002"_s)},
        {"a department", shell::AuthList::all(), false, u"d01"_s, {}, {}, {}, Focus::None,
         db::Condition::startsWith(u"cDept_Num"_s, u"01"_s)},
        {"the root", shell::AuthList::all(), false, u"d"_s, {}, {}, {}, Focus::None, {}},
        {"nobody paid", shell::AuthList::all(), false, u"d03"_s, {}, {}, u"部门：后勤部不存在员工！"_s, Focus::None,
         {}},
        {"typed but nobody below", shell::AuthList::all(), false, u"d03"_s, u"0001"_s, {},
         u"部门：后勤部不存在员工！"_s, Focus::None, {}},
        {"a shared name", shell::AuthList::all(), false, u"d"_s, {}, u"丁"_s,
         u"员工姓名重名，请输入员工编号。"_s, Focus::PsnNum, {}},
        {"the name and its number", shell::AuthList::all(), false, u"d"_s, u"0005"_s, u"丁"_s, {}, Focus::None,
         db::Condition::compare(u"cPsn_Num"_s, db::CompareOp::Equal, u"0005"_s)},
        {"nobody of that number", shell::AuthList::all(), false, u"d"_s, u"0042"_s, {}, u"不存在该员工。"_s,
         Focus::PsnName, {}},
        {"someone else's department", office, false, u"d"_s, u"0003"_s, {}, u"没有访问该员工的权限。"_s,
         Focus::PsnNum, {}},
        {"the account supervisor", office, true, u"d"_s, u"0003"_s, {}, {}, Focus::None,
         db::Condition::compare(u"cPsn_Num"_s, db::CompareOp::Equal, u"0003"_s)},
    };
    for (const auto& t : cases) {
        CardChooser c(chooserEnv(t.depts, t.master));
        ASSERT_OK(c.load());
        choose(c, t.key, t.num, t.name);
        const Result<CardChooser::Choice> choice = c.CheckChoice();
        ASSERT_OK(choice);
        if (t.refusal.isEmpty()) {
            EXPECT_FALSE(choice->refusal) << t.what << ": " << choice->refusal.value_or(ChooserMessage{}).text.toStdString();
            EXPECT_EQ(choice->condition, t.condition) << t.what;
        } else {
            ASSERT_TRUE(choice->refusal) << t.what;
            EXPECT_EQ(choice->refusal->text, t.refusal) << t.what;
            EXPECT_EQ(choice->refusal->title, u"工资表"_s);
            EXPECT_EQ(choice->refusal->focus, t.focus) << t.what;
        }
    }
}

TEST_P(CardChooserTest, TheChoiceBuildsTheCardOfThatPersonOrThoseDepartmentsAlone)
{
    year();
    const struct
    {
        QString key;
        QStringList persons;
    } cases[] = {
        {u"P0002"_s, {u"0002"_s}},
        {u"d01"_s, {u"0001"_s, u"0002"_s, u"0004"_s}},
        {u"d"_s, {u"0001"_s, u"0002"_s, u"0003"_s, u"0004"_s, u"0005"_s}},
    };
    for (const auto& t : cases) {
        CardChooser c(chooserEnv());
        ASSERT_OK(c.load());
        choose(c, t.key);
        const Result<CardChooser::Choice> choice = c.CheckChoice();
        ASSERT_OK(choice);
        ASSERT_FALSE(choice->refusal);
        build(choice->condition);
        // The variable has the name of the fixture's method and is already in scope in its own
        // initialiser, so the call needs this->.
        PayrollCard card = this->card(request());
        ASSERT_OK(card.load());
        QStringList nums;
        for (const CardPerson& p : card.PsnList())
            nums << p.num;
        EXPECT_EQ(nums, t.persons) << t.key.toStdString();
    }
}

TEST_P(CardChooserTest, EnterFindsTheNameOfANumberWithinTheRightsAndTheDepartment)
{
    year();
    const shell::AuthList office = shell::AuthList::departments({u"01"_s, u"0101"_s});
    const struct
    {
        QString key;
        QString num;
        QString name;    // found
        // Exactly one of the name and the message is set in each case. Once a department is
        // clicked the message names it: 0001 belongs to 01 itself and so is not found under 0101.
        QString message; // or said
    } cases[] = {
        {u"d"_s, u"0003"_s, {}, u"不存在编号为0003的员工！"_s},
        {u"d"_s, u"0002"_s, u"乙"_s, {}},
        {u"d0101"_s, u"0001"_s, {}, u"部门 一组 中不存在编号为0001的员工！"_s},
        {u"d01"_s, u"0002"_s, u"乙"_s, {}},
    };
    for (const auto& t : cases) {
        CardChooser c(chooserEnv(office));
        ASSERT_OK(c.load());
        // For the root nothing is clicked, so these cases run on the state that load() leaves.
        if (t.key != u"d"_s)
            choose(c, t.key);
        // Set after the click, which would otherwise replace the number.
        c.PsnNum = t.num;
        const Result<std::optional<ChooserMessage>> said = c.enterNumber();
        ASSERT_OK(said);
        if (t.message.isEmpty()) {
            EXPECT_FALSE(*said);
            EXPECT_EQ(c.PsnName, t.name);
        } else {
            ASSERT_TRUE(*said) << t.num.toStdString();
            EXPECT_EQ((*said)->text, t.message);
            EXPECT_EQ((*said)->title, u"工资表"_s);
        }
    }
}

TEST_P(CardChooserTest, OkIsOfferedOnceThereIsAChoiceAndOnlyMonthsOneToTwelveAreMonths)
{
    year();
    CardChooser c(chooserEnv());
    ASSERT_OK(c.load());
    EXPECT_FALSE(c.UpdateOkButton());
    // Blanks alone are no number, so OK stays off.
    c.PsnNum = u"  "_s;
    EXPECT_FALSE(c.UpdateOkButton());
    c.clickNode(c.nodeOfKey(u"P0001"_s));
    EXPECT_TRUE(c.UpdateOkButton());
    EXPECT_EQ(c.DeptName, u"办公室"_s);
    EXPECT_EQ(c.PsnNum, u"0001"_s);
    EXPECT_EQ(c.strDeptCode(), u"01"_s);
    // The text has to be the month as it is written, so "01" is refused though its value would be
    // 1.
    for (const auto& [text, valid] : {std::pair{u"1"_s, true}, std::pair{u"12"_s, true}, std::pair{u"0"_s, false},
                                      std::pair{u"13"_s, false}, std::pair{u"01"_s, false}, std::pair{u""_s, false}})
        EXPECT_EQ(CardChooser::IsValidMonth(text), valid) << text.toStdString();
}

// Parameterised tests run only when their suite is instantiated, so another TEST_P class here
// needs a line of its own.
WJ_INSTANTIATE_DB_TEST(PayrollCardTest);
WJ_INSTANTIATE_DB_TEST(CardChooserTest);

} // namespace
} // namespace wj::reports::test
