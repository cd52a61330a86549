/*
 * Exercises the logic of the bank name window on a database with two banks. A test loads a
 * BankNameList, plays the user's steps of typing, leaving a field, pressing Enter, adding,
 * choosing and removing, and then calls finish(), the step that writes the edits to the database.
 * Results are read from the tables, from the list's texts and entries, and from its notice.
 * BankStore is called directly for the carry lengths, which live as rows of AccInformation under
 * the bank's name.
 */
#include "setup/banknamelist.h"
#include "setup/tests/settingsfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::setup;
using namespace wj::setup::test;

namespace {

class BankNameTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The tests rely on these numbers: bank 1 has account length 19 and carry length 6, bank 2
        // has length 16 and no carry row. After load() bank 1 is the current one.
        addBank(1, u"工商银行"_s, 19);
        addBank(2, u"建设银行"_s, 16);
        BankStore store(db());
        ASSERT_OK(store.SaveBankDispLen(u"工商银行"_s, u"6"_s));
    }
    void addBank(int id, const QString& name, int length)
    {
        exec(u"INSERT INTO WA_BankName (i_id, cBank_Name, bAccLen, iNum_Len) VALUES (?, ?, 1, ?)"_s,
             {id, name, length});
    }
    // A pay-out format of the bank in the category: a row in each of the four tables.
    void addFormat(const QString& category, int bank, const QString& name)
    {
        exec(u"INSERT INTO WA_Bank (cWjGradeNum, i_id, cBank_Name, bBankUse) VALUES (?, ?, ?, 1)"_s,
             {category, bank, name});
        exec(u"INSERT INTO WA_Bank_Set (cWjGradeNum, i_id, iSeq, cName) VALUES (?, ?, 1, '账号')"_s,
             {category, bank});
        exec(u"INSERT INTO WA_BankPar (cWjGradeNum, i_id, iFileType) VALUES (?, ?, 1)"_s, {category, bank});
        exec(u"INSERT INTO WA_BankTop (cWjGradeNum, i_id, iSeq, iLocate) VALUES (?, ?, 1, 1)"_s,
             {category, bank});
    }
    QStringList banks() { return texts(u"SELECT cBank_Name FROM WA_BankName ORDER BY i_id"_s); }
    int formatRows(int bank)
    {
        // A format adds one row to each of the four tables, so a bank with formats in two
        // categories counts 8.
        int n = 0;
        for (const QString& t : {u"WA_Bank"_s, u"WA_Bank_Set"_s, u"WA_BankPar"_s, u"WA_BankTop"_s})
            n += count(u"SELECT count(*) FROM "_s + t + u" WHERE i_id = ?"_s, {bank});
        return n;
    }
    int carryRows() { return count(u"SELECT count(*) FROM AccInformation WHERE cCaption = '带出长度'"_s); }
};

TEST_P(BankNameTest, DeletingABankClearsItEverywhere)
{
    // The fourth argument is the bank: two people are paid through bank 1 and one through bank 2.
    addPerson(u"001"_s, u"1"_s, 1, 1, u"9558"_s);
    addPerson(u"002"_s, u"2"_s, 1, 1, u"9559"_s);
    addPerson(u"002"_s, u"3"_s, 1, 2, u"6227"_s);
    addFormat(u"001"_s, 1, u"工商银行"_s);
    addFormat(u"002"_s, 1, u"工商银行"_s);
    addFormat(u"002"_s, 2, u"建设银行"_s);
    BankNameList list(db());
    list.load();
    list.choose(0);
    ASSERT_TRUE(list.remove());
    EXPECT_EQ(list.nameText(), u"建设银行"_s);
    // Nothing is written before "返回".
    EXPECT_EQ(formatRows(1), 8);
    EXPECT_EQ(carryRows(), 1);
    ASSERT_TRUE(list.finish());
    EXPECT_EQ(banks(), QStringList{u"建设银行"_s});
    EXPECT_EQ(formatRows(1), 0);
    EXPECT_EQ(formatRows(2), 4);
    // People of the deleted bank stay but lose their bank and account number; the person at bank 2
    // keeps both.
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE i_id = 0 AND cAccount = ''"_s), 2);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE i_id = 2 AND cAccount = '6227'"_s), 1);
    EXPECT_EQ(carryRows(), 0);
}

TEST_P(BankNameTest, TheLastBankStays)
{
    BankNameList list(db());
    list.load();
    // Of the two banks the first may go; the second removal would leave none and is refused.
    ASSERT_TRUE(list.remove());
    EXPECT_FALSE(list.remove());
    EXPECT_EQ(list.notice().text, u" 必须保留一个银行名称！ "_s);
    EXPECT_EQ(list.notice().title, u"银行代发"_s);
}

TEST_P(BankNameTest, ARenameReachesEveryCategoryAndKeepsTheCarryLength)
{
    addFormat(u"001"_s, 1, u"工商银行"_s);
    addFormat(u"002"_s, 1, u"工商银行"_s);
    BankNameList list(db());
    list.load();
    list.nameChanged(u"工行"_s);
    ASSERT_TRUE(list.nameLeave());
    ASSERT_TRUE(list.finish());
    EXPECT_EQ(texts(u"SELECT cBank_Name FROM WA_Bank ORDER BY cWjGradeNum"_s),
              (QStringList{u"工行"_s, u"工行"_s}));
    BankStore store(db());
    // Carry lengths are found by bank name, so a rename has to move the row along: the new name
    // answers 6, and the old one 0, which stands for no row.
    EXPECT_EQ(store.GetBankDispLen(u"工行"_s), u"6"_s);
    EXPECT_EQ(store.GetBankDispLen(u"工商银行"_s), u"0"_s);
}

TEST_P(BankNameTest, TheCloseBoxDiscardsEverything)
{
    {
        // The list goes out of scope without finish(), which is what the close box amounts to. A
        // rename, both lengths, an added bank and a removal are all pending by then.
        BankNameList list(db());
        list.load();
        list.nameChanged(u"工行"_s);
        list.carryChanged(u"8"_s);
        ASSERT_TRUE(list.carryLeave());
        list.lengthChanged(u"12"_s);
        ASSERT_TRUE(list.lengthEnter());
        ASSERT_TRUE(list.add());
        list.nameChanged(u"农业银行"_s);
        list.choose(1);
        ASSERT_TRUE(list.remove());
    }
    EXPECT_EQ(banks(), (QStringList{u"工商银行"_s, u"建设银行"_s}));
    EXPECT_EQ(ints(u"SELECT iNum_Len FROM WA_BankName ORDER BY i_id"_s), (QList<int>{19, 16}));
    EXPECT_EQ(BankStore(db()).GetBankDispLen(u"工商银行"_s), u"6"_s);
    EXPECT_EQ(carryRows(), 1);
}

TEST_P(BankNameTest, ALengthIsSavedOnEnterOrWhenTheNameChangesAfterwards)
{
    BankNameList list(db());
    list.load();
    list.choose(1);
    list.lengthChanged(u"20"_s); // no Enter, no change of name
    list.choose(0);
    list.lengthChanged(u"18"_s);
    list.nameChanged(u"工商银行 "_s); // the name changes afterwards
    ASSERT_TRUE(list.finish());
    // The 20 typed for bank 2 is lost because another bank was chosen straight after it, so 16
    // stays. The 18 for bank 1 is taken, as even an added blank counts as a change of name.
    EXPECT_EQ(ints(u"SELECT iNum_Len FROM WA_BankName ORDER BY i_id"_s), (QList<int>{18, 16}));
}

TEST_P(BankNameTest, LengthRules)
{
    // One person at bank 1 is enough to make it a bank in use, which brings up the warning
    // expected below.
    addPerson(u"001"_s, u"1"_s, 1, 1);
    struct Case
    {
        QString typed;
        QString after;
        QString notice;
    };
    // Enter corrects a length instead of refusing it: 0 becomes 1, 31 becomes 30, and 5 becomes 6
    // with a notice, because the carry length is 6. Only an empty length is refused.
    const QList<Case> cases = {
        {u"0"_s, u"1"_s, {}},
        {u"31"_s, u"30"_s, {}},
        {u"5"_s, u"6"_s, u"账号长度不能小于欲带出账号的长度！"_s}, // carry length 6
        {u""_s, u""_s, u"账号长度不能为空。"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // A new list for each case, so that the unsaved edits of the one before are gone.
        BankNameList list(db());
        list.load();
        list.lengthChanged(c.typed);
        EXPECT_EQ(list.lengthEnter(), !c.typed.isEmpty());
        // The bank is in use: a warning, and the change goes on.
        EXPECT_EQ(list.inUseWarning(), u"此银行已使用，执行此操作将可能造成数据错误。  "_s);
        EXPECT_EQ(list.lengthText(), c.after);
        EXPECT_EQ(list.notice().text, c.notice);
        if (!c.typed.isEmpty()) {
            EXPECT_EQ(list.entries().at(0).lengthText, c.after);
        }
    }
    BankNameList list(db());
    list.load();
    // Leaving the field is stricter than Enter: 0 and 31 are refused here, not corrected.
    list.lengthChanged(u"0"_s);
    EXPECT_FALSE(list.lengthLeave());
    EXPECT_EQ(list.notice().text, u"账号长度不能为零。"_s);
    list.lengthChanged(u"31"_s);
    EXPECT_FALSE(list.lengthLeave());
    EXPECT_EQ(list.notice().text, u"账号长度不能超过30位。"_s);
    // The 10 is only typed, with neither Enter nor leaving, yet the carry length is already
    // measured against it: 11 would still fit the stored 19.
    list.lengthChanged(u"10"_s);
    list.carryChanged(u"11"_s);
    EXPECT_FALSE(list.carryLeave());
    EXPECT_EQ(list.notice().text, u"带出长度必须为小于等于账号长度的整数！"_s);
    EXPECT_EQ(list.notice().icon, wj::shell::Notifier::Icon::Warning);
    // An empty carry length is accepted and turns into 0.
    list.carryChanged(u""_s);
    EXPECT_TRUE(list.carryLeave());
    EXPECT_EQ(list.carryText(), u"0"_s);
}

TEST_P(BankNameTest, NamesAreUniqueAndNeverEmpty)
{
    BankNameList list(db());
    list.load();
    list.choose(1);
    list.nameChanged(u"工商银行"_s);
    EXPECT_FALSE(list.nameLeave());
    EXPECT_EQ(list.notice().text, u"已有 '工商银行' ，请指定另一银行名。"_s);
    list.nameChanged(QString());
    EXPECT_FALSE(list.nameEnter());
    EXPECT_EQ(list.notice().text, u"银行名称不能为空！"_s);
    // Bank 2 needs a valid name before a new bank can be added. The new one starts unnamed, which
    // blocks both a further add() and finish().
    list.nameChanged(u"招商银行"_s);
    ASSERT_TRUE(list.add());
    EXPECT_FALSE(list.add());
    EXPECT_EQ(list.notice().text, u" 银行名称不能为空！ "_s);
    EXPECT_FALSE(list.finish());
    EXPECT_EQ(list.notice().text, u" 银行名称不能为空！ "_s);
}

TEST_P(BankNameTest, ABankAddedAndDeletedLeavesNoRow)
{
    BankNameList list(db());
    list.load();
    ASSERT_TRUE(list.add());
    EXPECT_EQ(list.entries().last().bank.id, 3);
    list.nameChanged(u"农业银行"_s);
    ASSERT_TRUE(list.remove());
    ASSERT_TRUE(list.add());
    // The 3 went to the bank removed just before and is not given out again, although it never
    // reached the table; the saved numbers therefore have a gap.
    EXPECT_EQ(list.entries().last().bank.id, 4); // no number is used twice
    list.nameChanged(u"中国银行"_s);
    ASSERT_TRUE(list.finish());
    EXPECT_EQ(banks(), (QStringList{u"工商银行"_s, u"建设银行"_s, u"中国银行"_s}));
    EXPECT_EQ(ints(u"SELECT i_id FROM WA_BankName ORDER BY i_id"_s), (QList<int>{1, 2, 4}));
}

TEST_P(BankNameTest, AnEmptyTableOpensWithOneUnnamedBank)
{
    exec(u"DELETE FROM WA_BankName"_s);
    BankNameList list(db());
    list.load();
    ASSERT_EQ(list.entries().size(), 1);
    EXPECT_TRUE(list.nameText().isEmpty());
    // The placeholder bank cannot be saved as it is; it needs a name first.
    EXPECT_FALSE(list.finish());
    list.nameChanged(u"工商银行"_s);
    ASSERT_TRUE(list.finish());
    EXPECT_EQ(banks(), QStringList{u"工商银行"_s});
}

TEST_P(BankNameTest, CarryRowsTakeTheNextNumericId)
{
    // Only numeric ids of 'WA' count for the next one: 41 leads to 42, while 'abc' is no number
    // and the 99 belongs to 'GL'.
    exec(u"INSERT INTO AccInformation (cSysID, cID, cName) VALUES ('WA', '41', 'x'), ('WA', 'abc', 'y'), "
         "('GL', '99', 'z')"_s);
    BankStore store(db());
    ASSERT_OK(store.SaveBankDispLen(u"建设银行"_s, u"4"_s));
    EXPECT_EQ(db().scalar(u"SELECT cID FROM AccInformation WHERE cName = ?"_s, {u"建设银行"_s}).valueOr().toString(),
              u"42"_s);
    // Saving again under the same name replaces the length.
    ASSERT_OK(store.SaveBankDispLen(u"建设银行"_s, u"5"_s));
    EXPECT_EQ(store.GetBankDispLen(u"建设银行"_s), u"5"_s);
    ASSERT_OK(store.DeleteBankDispLen(u"建设银行"_s));
    EXPECT_EQ(store.GetBankDispLen(u"建设银行"_s), u"0"_s);
}

TEST_P(BankNameTest, AFailingSaveWritesNothing)
{
    addPerson(u"001"_s, u"1"_s, 1, 1, u"9558"_s);
    // Inserts into WA_BankName now fail, so the added bank breaks a save whose removal and rename
    // would be valid by themselves.
    refuse(u"WA_BankName"_s, u"INSERT"_s);
    BankNameList list(db());
    list.load();
    ASSERT_TRUE(list.remove());
    list.nameChanged(u"建行"_s);
    ASSERT_TRUE(list.add());
    list.nameChanged(u"农业银行"_s);
    EXPECT_FALSE(list.finish());
    EXPECT_TRUE(list.notice().text.startsWith(u"银行名称保存失败：\n"_s));
    EXPECT_EQ(banks(), (QStringList{u"工商银行"_s, u"建设银行"_s}));
    // The person still at bank 1 and the remaining carry row show that the removal was undone
    // along with the rest.
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE i_id = 1"_s), 1);
    EXPECT_EQ(carryRows(), 1);
}

TEST_P(BankNameTest, OfTwoWorkstationsTheLastReturnWins)
{
    BankNameList first(db());
    BankNameList second(db());
    // Both lists are loaded before either one writes, so the second still holds the old name of
    // bank 1.
    first.load();
    second.load();
    first.nameChanged(u"工行"_s);
    second.choose(1);
    second.nameChanged(u"建行"_s);
    ASSERT_TRUE(first.finish());
    ASSERT_TRUE(second.finish());
    // finish() writes the whole list and not just the bank that was changed: the second list puts
    // its loaded name of bank 1 back over the first one's rename.
    EXPECT_EQ(banks(), (QStringList{u"工商银行"_s, u"建行"_s}));
}

WJ_INSTANTIATE_DB_TEST(BankNameTest);

} // namespace
