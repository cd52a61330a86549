/*
 * Checks the editing of the extra personnel fields, from loading the list to saving it.
 * ExtraFieldList reads WA_PsnMsg with load, changes its entries in memory through clicks, typed
 * text and moves, and writes them with finish. A field's number selects the column of WA_psn that
 * holds its values, M1 for field 1, while its position is kept apart in iOrder. The tests
 * therefore watch that numbers stay with their fields and that a field with values is not dropped.
 * A refused step returns false and leaves its message in notice().
 */
#include "setup/extrafieldlist.h"
#include "setup/tests/settingsfixture.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::setup;
using namespace wj::setup::test;

namespace {

class ExtraFieldTest : public SettingsTest
{
protected:
    // The position in the argument becomes iOrder, counted from 1, independently of the number.
    // Each row gets iMsgType 3, which stored() expects back.
    void addFields(const QList<std::pair<int, QString>>& fields)
    {
        int order = 1;
        for (const auto& [num, name] : fields)
            exec(u"INSERT INTO WA_PsnMsg (iNum, cMsgName, iMsgType, iOrder) VALUES (?, ?, 3, ?)"_s,
                 {num, name, order++});
    }
    // (iNum, name) in iOrder order, with the orders checked to run 1, 2, 3 …
    QList<std::pair<int, QString>> stored()
    {
        QList<std::pair<int, QString>> out;
        int expectedOrder = 1;
        const wj::db::SuiteRecordset rs =
            db().openRecordset(u"SELECT iNum, cMsgName, iOrder, iMsgType FROM WA_PsnMsg ORDER BY iOrder"_s);
        for (const QVariantList& row : rs.rows()) {
            // The check does not stop at a gap: it marks the test as failed and goes on, so the
            // whole list can still be compared. The counter moves once per row because the macro
            // evaluates its argument once.
            EXPECT_EQ(row.value(2).toInt(), expectedOrder++);
            EXPECT_EQ(row.value(3).toInt(), 3);
            out.append({row.value(0).toInt(), row.value(1).toString()});
        }
        return out;
    }
    // The person number is one more than the rows in the whole table, so with three persons the
    // next is "4". It has to differ across categories, since the UPDATE finds the person by number
    // alone.
    void setValue(const QString& category, int field, const QString& value)
    {
        const QString number = QString::number(count(u"SELECT count(*) FROM WA_psn"_s) + 1);
        addPerson(category, number);
        // A column name cannot be bound as a parameter, so field 2 is spliced in as M2, while the
        // value and the person number are bound.
        exec(u"UPDATE WA_psn SET M"_s + QString::number(field) + u" = ? WHERE cPsn_Num = ?"_s,
             {value, number});
    }
    using Fields = QList<std::pair<int, QString>>;
};

TEST_P(ExtraFieldTest, AFreedNumberIsTakenAgainAndTheNewFieldIsShownLast)
{
    addFields({{1, u"性别"_s}, {2, u"学历"_s}, {3, u"民族"_s}});
    ExtraFieldList list(db());
    list.load();
    // Entries are counted from 0, so this selects 学历, number 2. Removing it leaves 1 and 3, and
    // the next add takes 2 rather than 4 but puts the entry at the end.
    ASSERT_TRUE(list.clickEntry(1));
    ASSERT_TRUE(list.remove());
    EXPECT_EQ(list.current(), 0);
    ASSERT_TRUE(list.add());
    EXPECT_EQ(list.entries().last().number, 2);
    list.textChanged(u"职务"_s);
    ASSERT_TRUE(list.enter());
    ASSERT_TRUE(list.finish());
    EXPECT_EQ(stored(), (Fields{{1, u"性别"_s}, {3, u"民族"_s}, {2, u"职务"_s}}));
}

TEST_P(ExtraFieldTest, MovingAFieldRewritesTheOrderAndKeepsTheNumbers)
{
    addFields({{1, u"性别"_s}, {2, u"学历"_s}, {3, u"民族"_s}});
    ExtraFieldList list(db());
    list.load();
    // Starting with 民族 at index 2, the first move gives numbers 1, 3, 2. The next gives 1, 2, 3,
    // the third finds the bottom and changes nothing, and the last gives 1, 3, 2 again.
    list.clickEntry(2);
    list.moveUp();
    EXPECT_EQ(list.current(), 1);
    list.moveDown();
    list.moveDown(); // at the bottom: nothing
    list.moveUp();
    ASSERT_TRUE(list.finish());
    EXPECT_EQ(stored(), (Fields{{1, u"性别"_s}, {3, u"民族"_s}, {2, u"学历"_s}}));
}

TEST_P(ExtraFieldTest, TheHundredAndFirstFieldIsRefused)
{
    Fields hundred;
    // The numbers 1 to 100 are all taken, so the list is full both by count and by number.
    for (int n = 1; n <= 100; ++n)
        hundred.append({n, u"F"_s + QString::number(n)});
    addFields(hundred);
    ExtraFieldList list(db());
    list.load();
    EXPECT_FALSE(list.add());
    EXPECT_EQ(list.notice().text, u"只能增加100个附加信息。"_s);
    EXPECT_EQ(list.notice().title, u"初始设置"_s);
}

TEST_P(ExtraFieldTest, AFieldWithAValueAnywhereCannotGo)
{
    addFields({{1, u"性别"_s}, {2, u"学历"_s}});
    // A blank value is no value; a value in another category is.
    setValue(u"001"_s, 1, u"   "_s);
    setValue(u"002"_s, 2, u"大学"_s);
    ExtraFieldList list(db());
    list.load();
    // 学历 has number 2, and M2 holds 大学 for a person in category 002. The check looks at the column
    // over every category, since the field list is shared by them.
    list.clickEntry(1);
    EXPECT_FALSE(list.remove());
    EXPECT_EQ(list.notice().text, u"'学历'已经被使用，不能删除。"_s);
    // Emptying its name is refused too, and the name comes back.
    list.textChanged(QString());
    // Clicking elsewhere first has to accept the text being edited. The refusal of the empty name
    // therefore blocks the move, and the current entry stays 1.
    EXPECT_FALSE(list.clickEntry(0));
    EXPECT_EQ(list.notice().text, u"'学历'已经被使用，不能删除。"_s);
    EXPECT_EQ(list.entries().at(1).name, u"学历"_s);
    EXPECT_EQ(list.current(), 1);
    // The field without a value may go by emptying its name.
    ASSERT_TRUE(list.clickEntry(0));
    list.textChanged(QString());
    // Leaving entry 0 is what drops it, because M1 holds only blanks. 学历 keeps number 2 but must
    // move from iOrder 2 to 1, or the order check in stored() would fail.
    ASSERT_TRUE(list.clickEntry(1));
    ASSERT_TRUE(list.finish());
    EXPECT_EQ(stored(), (Fields{{2, u"学历"_s}}));
}

// The only field is no exception: emptying its name does not delete it while its column
// holds a value, so that no later field takes its number with the old values.
TEST_P(ExtraFieldTest, TheOnlyFieldWithAValueCannotGoByEmptyingItsName)
{
    const struct
    {
        const char* what;
        QString value;
        bool finished;
        Fields stored;
    } cases[] = {
        {"with a value", u"大学"_s, false, {{1, u"学历"_s}}},
        {"without a value", u"  "_s, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases share one database, so the first case's field and its value in M1 have to go
        // before the second can show a column without a value.
        exec(u"DELETE FROM WA_PsnMsg"_s);
        exec(u"DELETE FROM WA_psn"_s);
        addFields({{1, u"学历"_s}});
        setValue(u"001"_s, 1, c.value);
        ExtraFieldList list(db());
        list.load();
        list.textChanged(QString());
        // Nothing was clicked after the text was emptied, so finish itself has to accept the
        // pending edit before it saves, and it meets the same refusal.
        EXPECT_EQ(list.finish(), c.finished);
        if (!c.finished) {
            EXPECT_EQ(list.notice().text, u"'学历'已经被使用，不能删除。"_s);
            EXPECT_EQ(list.notice().title, u"初始设置"_s);
            EXPECT_EQ(list.entries().at(0).name, u"学历"_s);
            EXPECT_EQ(list.boxText(), u"学历"_s);
        }
        EXPECT_EQ(stored(), c.stored);
    }
}

TEST_P(ExtraFieldTest, DuplicateAndBlankEntries)
{
    addFields({{1, u"性别"_s}, {2, u"学历"_s}});
    ExtraFieldList list(db());
    list.load();
    ASSERT_TRUE(list.add());
    list.textChanged(u"学历"_s);
    // The new entry is the third, and its text equals the name of the second. The clash stops the
    // save as a whole.
    EXPECT_FALSE(list.finish());
    EXPECT_EQ(list.notice().text, u"已有 '学历' ，请指定另一附加信息名。"_s);
    EXPECT_EQ(list.notice().icon, wj::shell::Notifier::Icon::Critical);
    list.textChanged(QString());
    // Confirming a blank name is an error, whereas moving on from the blank entry or finishing the
    // list merely discards it.
    EXPECT_FALSE(list.enter());
    EXPECT_EQ(list.notice().text, u"附加信息名称不能为空！"_s);
    // Leaving it for another entry drops the blank new entry.
    ASSERT_TRUE(list.add());
    // Two named entries plus one new one: the blank entry from the first add is gone, otherwise
    // there would be four.
    EXPECT_EQ(list.entries().size(), 3);
    // A blank entry left in the list is not saved.
    ASSERT_TRUE(list.finish());
    EXPECT_EQ(stored(), (Fields{{1, u"性别"_s}, {2, u"学历"_s}}));
}

TEST_P(ExtraFieldTest, EscapeRemovesAnEntryJustAddedAndRestoresANamedOne)
{
    addFields({{1, u"性别"_s}});
    ExtraFieldList list(db());
    list.load();
    // Escape treats the two kinds of entry differently. A loaded one gets its stored name back, 性别
    // in place of the typed 性, while one added since has no earlier name and is removed, with the
    // selection going back to entry 0.
    list.textChanged(u"性"_s);
    list.escape();
    EXPECT_EQ(list.entries().at(0).name, u"性别"_s);
    ASSERT_TRUE(list.add());
    list.chooseSuggestion(u"民族"_s);
    // Choosing a suggested name does not settle the entry: it still counts as new, and deleting
    // stays disabled.
    EXPECT_TRUE(list.isNew());
    EXPECT_FALSE(list.deleteEnabled());
    list.textChanged(QString());
    list.escape();
    EXPECT_EQ(list.entries().size(), 1);
    EXPECT_EQ(list.current(), 0);
}

TEST_P(ExtraFieldTest, AnEmptyTableStartsWithTheBoxDisabled)
{
    ExtraFieldList list(db());
    list.load();
    EXPECT_FALSE(list.boxEnabled());
    // With no entry there is nothing to remove, and the refusal comes with its own message instead
    // of an index into an empty list.
    EXPECT_FALSE(list.remove());
    EXPECT_EQ(list.notice().text, u" 无附加信息名称！ "_s);
    ASSERT_TRUE(list.add());
    EXPECT_TRUE(list.boxEnabled());
    EXPECT_EQ(list.entries().at(0).number, 1);
    list.textChanged(u"学历"_s);
    ASSERT_TRUE(list.finish());
    EXPECT_EQ(stored(), (Fields{{1, u"学历"_s}}));
}

TEST_P(ExtraFieldTest, AFailingSaveKeepsTheStoredList)
{
    addFields({{1, u"性别"_s}, {2, u"学历"_s}});
    // This has to come after addFields, whose own INSERT into the same table would be refused as
    // well.
    refuse(u"WA_PsnMsg"_s, u"INSERT"_s);
    ExtraFieldList list(db());
    list.load();
    // Moving 性别 down makes the list to be saved differ from the stored one. The unchanged order
    // read back below then shows that nothing of the failed save remained.
    list.moveDown();
    wj::test::LogCapture log;
    EXPECT_FALSE(list.finish());
    EXPECT_TRUE(list.notice().text.startsWith(u"附加信息保存失败：\n"_s));
    EXPECT_TRUE(list.notice().text.contains(u"refused by test"_s));
    EXPECT_TRUE(log.contains(u"wj.setup"_s, u"refused by test"_s)) << log.dump();
    EXPECT_EQ(stored(), (Fields{{1, u"性别"_s}, {2, u"学历"_s}}));
    EXPECT_EQ(list.entries().size(), 2);
}

// An unreadable list opens empty, as before, but no longer without a word: the
// reason is in the log.
TEST_P(ExtraFieldTest, AnUnreadableListOpensEmptyAndLogsWhy)
{
    addFields({{1, u"性别"_s}});
    exec(u"DROP TABLE WA_PsnMsg"_s);
    ExtraFieldList list(db());
    // The capture has to exist before load, which is where the failing read is logged.
    wj::test::LogCapture log;
    list.load();
    EXPECT_TRUE(list.entries().isEmpty());
    EXPECT_TRUE(list.notice().isEmpty());
    EXPECT_TRUE(log.contains(u"wj.setup"_s, u"WA_PsnMsg"_s)) << log.dump();
}

// SQLite declares no length that limits a value.
using ExtraFieldPostgresTest = ExtraFieldTest;

// The alias gives these tests a suite name of their own, so they can be instantiated for
// PostgreSQL alone while using the same fixture.
TEST_P(ExtraFieldPostgresTest, SavingWidensANarrowerValueColumn)
{
    // Both columns are narrowed to 30, but only M1 gets a field, since the empty list gives the
    // first entry number 1. M7 is there to show that other columns keep their length.
    for (const QString& column : {u"M1"_s, u"M7"_s})
        exec(u"ALTER TABLE WA_psn ALTER COLUMN "_s + column + u" TYPE varchar(30)"_s);
    ExtraFieldList list(db());
    list.load();
    ASSERT_TRUE(list.add());
    list.textChanged(u"学历"_s);
    ASSERT_TRUE(list.finish());
    EXPECT_EQ(list.entries().at(0).number, 1);
    EXPECT_EQ(stored(), (Fields{{1, u"学历"_s}}));
    QMap<QString, int> lengths;
    // PostgreSQL folds unquoted names to lower case, so the keys are raised to upper case to be
    // found as M1 and M7.
    for (const wj::db::ColumnInfo& c : db().columns(u"WA_psn"_s))
        lengths.insert(c.name.toUpper(), c.length);
    EXPECT_EQ(lengths.value(u"M1"_s), 200);
    EXPECT_EQ(lengths.value(u"M7"_s), 30); // no field of that number: left alone
}

WJ_INSTANTIATE_DB_TEST(ExtraFieldTest);
WJ_INSTANTIATE_POSTGRES_TEST(ExtraFieldPostgresTest);

} // namespace
