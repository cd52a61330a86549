/*
 * Checks what confirming the item set-up writes to the payroll tables, what it refuses and what it
 * leaves alone. Most tests prepare an account through account(), load an ItemSet, edit its rows or
 * formulas, call confirm() and then compare the result with the database. A RecordingWriter handed
 * to confirm() shows the statements or makes a chosen one fail, and a second connection plays
 * another workstation. snapshot() taken before and after shows whether a refused or failed
 * confirmation left a trace.
 */
#include "items/confirmitemset.h"
#include "items/itemset.h"
#include "testsupport/itemaccount.h"
#include "items/tests/itemtestsupport.h"
#include "items/totals.h"
#include "platform/db/suiterecordset.h"
#include "shell/monthwrite.h"
#include "testsupport/dbfixture.h"
#include "testsupport/logcapture.h"
#include "testsupport/monthmarks.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace wj::items;
using namespace wj::items::test;
using wj::test::ItemAccount;
using Status = ConfirmResult::Status;

namespace {

class ConfirmTest : public wj::test::ItemAccountTest
{
protected:
    void SetUp() override
    {
        ItemAccountTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
    }

    // Finds a column without regard to letter case. A missing column gives an empty ColumnInfo, so
    // a test for existence looks at whether its name is empty.
    const wj::db::ColumnInfo column(const QString& table, const QString& name)
    {
        for (const auto& c : db().columns(table))
            if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                return c;
        return {};
    }
    // Gives 0 when no item has the name, since an empty result converts to 0; callers use "greater
    // than 0" as the test that the item exists.
    int idOf(const QString& name)
    {
        return db()
            .scalar(u"SELECT iWjItem_id FROM WA_WjtblSet WHERE cSetWjItemName = ?"_s, {name})
            .valueOr()
            .toInt();
    }
    // Everything a confirmation may change, as text to compare before and after.
    QString snapshot()
    {
        // Rows are read in a sorted order so that two snapshots of equal data are equal text. The
        // column names and declared types are added because a confirmation may alter tables
        // without changing a visible value. Of WA_WjHZB only the columns are taken, not the rows.
        QStringList out;
        const auto rows = [&](const QString& sql) {
            wj::db::SuiteRecordset rs = db().openRecordset(sql);
            for (; rs.isOpen() && !rs.Eof(); rs.MoveNext()) {
                QStringList cells;
                for (int i = 0; i < rs.fieldCount(); ++i)
                    cells << rs.value(i).toString();
                out << cells.join(u'|');
            }
        };
        rows(u"SELECT * FROM WA_WjtblSet ORDER BY iWjItem_id"_s);
        rows(u"SELECT * FROM WA_WjItem ORDER BY cWjGradeNum, iOrder"_s);
        rows(u"SELECT * FROM WA_Formula ORDER BY cWjGradeNum, iFormulaNum"_s);
        rows(u"SELECT * FROM WA_WjData ORDER BY cPsn_Num"_s);
        for (const QString& t : {u"WA_WjData"_s, u"WA_WjHZB"_s})
            for (const auto& c : db().columns(t))
                out << t + u'.' + c.name.toLower() + u' ' + c.declaredType;
        return out.join(u'\n');
    }
    // A grid row as the operator would type it, not yet stored. After a successful confirm() the
    // set's own row carries the id the database gave.
    static ItemRow fresh(const QString& name, ItemType type, int length, std::optional<int> decimals, ItemProp prop)
    {
        return {name, type, length, decimals, prop, 0};
    }

};

// Follows one number item and one character item from the grid to their columns, looking at the
// ids, the column types, and the values in rows that exist before and after.
TEST_P(ConfirmTest, NewItemsGetColumnsOfTheirTypeNamedAfterTheIdTheDatabaseGave)
{
    const int basic = account().number(u"基本工资"_s);
    account().data(u"001"_s, u"001"_s, 5, {{basic, 1000}}).data(u"001"_s, u"002"_s, 5, {{basic, 2000}});
    SetUpMode s = SetUpMode::masterList();
    ItemSet set(db(), s.grade, s.login);
    ASSERT_OK(set.load());
    set.editRows([](QList<ItemRow>& rows) {
        rows << fresh(u"奖金"_s, ItemType::Number, 8, 3, ItemProp::Addition)
             << fresh(u"备注"_s, ItemType::Text, 5, std::nullopt, ItemProp::Other);
    });

    // The writer passes the statements on and keeps a log of them, so the order of the changes can
    // be compared as well as their outcome.
    RecordingWriter writer(db());
    const ConfirmResult r = set.confirm(&writer);
    ASSERT_EQ(r.status, Status::Saved) << r.error.toStdString();
    EXPECT_EQ(r.notice.text, u"工资项目已经改变，请确认各工资类别的公式是否正确。   \r\n否则计算结果可能不正确。"_s);

    const int bonus = idOf(u"奖金"_s);
    const int memo = idOf(u"备注"_s);
    ASSERT_GT(bonus, basic);
    // The ids must come back into the grid: the number item was added second to last and the
    // character item last.
    EXPECT_EQ(set.rows()[set.rows().size() - 2].id, bonus);
    EXPECT_EQ(set.rows().last().id, memo);
    const QString b = QString::number(bonus);
    const QString m = QString::number(memo);
    // The log has the data column and then the summary column of one item before it comes to the
    // next item.
    EXPECT_EQ(writer.only({u"ADD"_s}), (QStringList{u"ADD WA_WjData.F_"_s + b, u"ADD WA_WjHZB.FG_"_s + b,
                                                     u"ADD WA_WjData.F_"_s + m, u"ADD WA_WjHZB.FG_"_s + m}));

    // The item's length of 8 does not limit the column, which is 18 digits wide; only the 3
    // decimals come from the item.
    for (const auto& [table, name] : {std::pair{u"WA_WjData"_s, QString(u"F_"_s + b)},
                                      std::pair{u"WA_WjHZB"_s, QString(u"FG_"_s + b)}}) {
        const auto c = column(table, name);
        EXPECT_TRUE(c.isNumeric) << name.toStdString();
        EXPECT_EQ(c.precision, 18);
        EXPECT_EQ(c.scale, 3);
    }
    for (const auto& [table, name] : {std::pair{u"WA_WjData"_s, QString(u"F_"_s + m)},
                                      std::pair{u"WA_WjHZB"_s, QString(u"FG_"_s + m)}}) {
        const auto c = column(table, name);
        EXPECT_TRUE(c.isText) << name.toStdString();
        EXPECT_EQ(c.length, 20) << "a character item's column is 20 wide whatever its length";
    }
    // Rows that were there hold 0 in the new number column, and so do rows added without it.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_WjData WHERE F_"_s + b + u" = 0"_s).valueOr().toInt(), 2);
    // This row is added without any item value. The number column fills in its default, so the
    // count of zeros goes from 2 to 3, while the character column has no default and is Null in
    // the same three rows.
    account().data(u"001"_s, u"003"_s, 5, {});
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_WjData WHERE F_"_s + b + u" = 0"_s).valueOr().toInt(), 3);
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_WjData WHERE F_"_s + m + u" IS NULL"_s).valueOr().toInt(),
              3);
    // iWjNum is the place in the grid counted from 1, so the last row's number equals the number
    // of rows.
    EXPECT_EQ(db().scalar(u"SELECT iWjNum FROM WA_WjtblSet WHERE iWjItem_id = ?"_s, {memo}).valueOr().toInt(),
              int(set.rows().size()));
}

// If ids were worked out as the highest one plus 1, the item added after the deletion would get
// the deleted item's id and with it the same column name. The test keeps ids and columns apart
// over a delete, a save and a new item.
TEST_P(ConfirmTest, AfterTheHighestItemWasDeletedANewItemsValuesLandInItsOwnColumn)
{
    account().number(u"基本工资"_s);
    const int bonus = account().number(u"奖金"_s);
    SetUpMode s = SetUpMode::masterList();
    ItemSet set(db(), s.grade, s.login);
    ASSERT_OK(set.load());
    // The item created last stands last in the grid; the next line makes sure of it before the row
    // is deleted by its index.
    const int row = int(set.rows().size()) - 1;
    ASSERT_EQ(set.rows()[row].name, u"奖金"_s);
    ASSERT_FALSE(set.checkDelete(row).refused);
    set.deleteRow(row);
    ASSERT_EQ(set.confirm().status, Status::Saved);
    EXPECT_FALSE(db().columnExists(u"WA_WjData"_s, u"F_"_s + QString::number(bonus)));

    // Loaded again so that the second edit starts from what the first confirmation stored.
    ASSERT_OK(set.load());
    set.editRows([](QList<ItemRow>& rows) { rows << fresh(u"津贴"_s, ItemType::Number, 8, 2, ItemProp::Addition); });
    ASSERT_EQ(set.confirm().status, Status::Saved);
    const int allowance = idOf(u"津贴"_s);
    EXPECT_GT(allowance, bonus) << "the database does not hand out a deleted item's id again";
    EXPECT_FALSE(db().columnExists(u"WA_WjData"_s, u"F_"_s + QString::number(bonus)));

    // A value written to the item's column is the item's value.
    const QString col = u"F_"_s + QString::number(allowance);
    // Writes through the id that was just handed out, then reads the column by its name, which
    // proves that the two belong together.
    account().data(u"001"_s, u"001"_s, 5, {{allowance, 88.5}});
    EXPECT_DOUBLE_EQ(
        db().scalar(u"SELECT "_s + col + u" FROM WA_WjData WHERE cPsn_Num = '001'"_s).valueOr().toDouble(),
        88.5);
}

// The precision wanted is the larger of 18 and the widest whole part plus the new decimals. With 6
// decimals, 1234567890123 needs 13 + 6 = 19, and 123456789012 needs 12 + 6 = 18. The minus sign
// counts as one more place, so the negative twelve-digit value needs 19 again.
TEST_P(ConfirmTest, ChangedDecimalsWidenTheColumnsForTheWidestStoredValue)
{
    struct Case
    {
        const char* what;
        double dataValue;
        double summaryValue;
        int decimals;
        int precision;
    } cases[] = {
        {"six digits and four decimals fit in 18", 123456.78, 0, 4, 18},
        {"thirteen digits and six decimals need 19", 1234567890123.0, 0, 6, 19},
        {"twelve digits and six decimals fit in 18", 123456789012.0, 0, 6, 18},
        {"the minus sign counts", -123456789012.0, 0, 6, 19},
        {"the summary's sums count too", 99.0, 12345678901234.0, 5, 19},
        {"fewer decimals", 1234567890123.0, 0, 0, 18},
    };
    QList<ItemRow> rows;
    QList<int> ids;
    int n = 0;
    for (const Case& c : cases) {
        // Each case has its own item and its own person, so the six columns can be changed in one
        // confirmation without influencing each other.
        const int id = account().number(u"项目"_s + QString::number(++n), 2);
        ids << id;
        account().data(u"001"_s, u"P"_s + QString::number(n), 5, {{id, c.dataValue}});
        // A value here is what makes the summary the wider of the two columns: 14 digits plus 5
        // decimals give 19, although the payroll value of 99 would fit in 18.
        if (c.summaryValue != 0) {
            ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjHZB (cWjGradeNum, iMonth, FG_"_s + QString::number(id)
                                         + u") VALUES ('001', 5, ?)"_s,
                                     {c.summaryValue}));
        }
    }
    SetUpMode s = SetUpMode::masterList();
    ItemSet set(db(), s.grade, s.login);
    ASSERT_OK(set.load());
    for (int i = 0; i < int(std::size(cases)); ++i) {
        ASSERT_TRUE(std::any_of(set.rows().cbegin(), set.rows().cend(), [&](const ItemRow& r) { return r.id == ids[i]; }));
        // The row is found by id and not by position, since the fixed items stand in the same
        // grid.
        set.editRows([&](QList<ItemRow>& grid) {
            auto row = std::find_if(grid.begin(), grid.end(), [&](const ItemRow& r) { return r.id == ids[i]; });
            row->decimals = cases[i].decimals;
            row->length = 16;
        });
    }
    const ConfirmResult r = set.confirm();
    ASSERT_EQ(r.status, Status::Saved) << r.error.toStdString();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        const QString id = QString::number(ids[i]);
        // Both columns of an item must end with the same precision, even when only one of them
        // holds the wide value.
        for (const QString& name : {QString(u"WA_WjData.F_"_s + id), QString(u"WA_WjHZB.FG_"_s + id)}) {
            const auto c2 = column(name.section(u'.', 0, 0), name.section(u'.', 1));
            EXPECT_EQ(c2.precision, c.precision) << c.what << " " << name.toStdString();
            EXPECT_EQ(c2.scale, c.decimals) << c.what << " " << name.toStdString();
        }
        EXPECT_EQ(db().scalar(u"SELECT iDecimal FROM WA_WjtblSet WHERE iWjItem_id = ?"_s, {ids[i]})
                      .valueOr()
                      .toInt(),
                  c.decimals);
        // The other persons' rows hold the default 0 in this column, so "<> 0" picks the one row
        // of this case. The value must survive the change of type, rounded only where the decimals
        // were taken away.
        EXPECT_DOUBLE_EQ(db().scalar(u"SELECT F_"_s + id + u" FROM WA_WjData WHERE F_"_s + id + u" <> 0"_s)
                             .valueOr()
                             .toDouble(),
                         c.decimals == 0 ? std::round(c.dataValue) : c.dataValue)
            << c.what;
    }
}

// What the open months were vouched for changes with the items: fewer decimals
// round the stored amounts of every category holding the item, a changed
// formula changes what the category's calculation gives. Each category has
// February closed and March open, both calculated and summed before.
TEST_P(ConfirmTest, ASaveThatChangesTheOpenMonthsFiguresTakesTheirMarks)
{
    const int basic = account().number(u"基本工资"_s, 2);
    const int bonus = account().number(u"奖金"_s, 2);
    // 基本工资 is in 001 and 002, 奖金 in 001 and 003. A change to 基本工资 therefore has to reach the first
    // two categories and leave 003 as a control.
    account()
        .category(u"001"_s, {1, 2, 3, basic, bonus})
        .category(u"002"_s, {1, 2, 3, basic})
        .category(u"003"_s, {1, 2, 3, bonus});
    account().formula(u"001"_s, basic, u"奖金*2"_s, 0);
    // The second decimal place is 0 but the first is not, so dropping the decimals really changes
    // the stored amount.
    account().data(u"001"_s, u"P1"_s, 3, {{basic, 8000.4}});
    // The marks of a month come as a pair of figures, "1 1" when both stand. Rounded amounts take
    // both of them; a changed formula takes the first and leaves the second.
    const auto marks = [&](const QString& category, int month) {
        return wj::test::monthMarks(db(), category, month);
    };
    struct Case
    {
        const char* what;
        SetUpMode mode;
        std::function<void(ItemSet&)> edit;
        QStringList march; // 001, 002, 003 afterwards
    };
    const auto decimals = [&](int to) {
        return [&, to](ItemSet& set) {
            set.editRows([&](QList<ItemRow>& rows) {
                for (ItemRow& r : rows)
                    if (r.id == basic)
                        r.decimals = to;
            });
        };
    };
    // The cases build on each other: the first rounds 8000.4 to 8000 and leaves the item at no
    // decimals, and the second raises the decimals from there, so there is nothing left to round
    // and the marks stay.
    const Case cases[] = {
        {"基本工资 to no decimals: 8000.40 is stored as 8000", SetUpMode::masterList(), decimals(0),
         {u"0 0"_s, u"0 0"_s, u"1 1"_s}},
        {"基本工资 to more decimals rounds nothing", SetUpMode::masterList(), decimals(4),
         {u"1 1"_s, u"1 1"_s, u"1 1"_s}},
        {"a formula of 001", SetUpMode::category(u"001"_s),
         [&](ItemSet& set) {
             // The new text is put into the formula of 001 alone; the other two categories must
             // keep both marks.
             set.editFormulas([&](QList<FormulaRow>& formulas) {
                 for (FormulaRow& f : formulas)
                     if (f.name == u"基本工资"_s)
                         f.formula = u"奖金*3"_s;
             });
         },
         {u"0 1"_s, u"1 1"_s, u"1 1"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& category : {u"001"_s, u"002"_s, u"003"_s}) {
            // The last closed month and the marks are set again for each case because the case
            // before it may have taken marks away.
            ASSERT_TRUE(db().execute(
                u"UPDATE WA_account SET iLastMonth = 2, iLastYear = 2025 WHERE cWjGradeNum = ?"_s, {category}));
            wj::test::markCalculatedAndSummed(db(), category, 2);
            wj::test::markCalculatedAndSummed(db(), category, 3);
        }
        ItemSet set(db(), c.mode.grade, c.mode.login);
        ASSERT_OK(set.load());
        c.edit(set);
        // Listening begins after the set-up and before the confirmation, so that what it hears can
        // come only from confirm().
        wj::test::MarksTakenHeard heard(db());
        const ConfirmResult r = set.confirm();
        ASSERT_EQ(r.status, Status::Saved) << r.error.toStdString();
        EXPECT_EQ((QStringList{marks(u"001"_s, 3), marks(u"002"_s, 3), marks(u"003"_s, 3)}), c.march);
        // The expected side is false just when the three categories keep "1 1": a save that takes
        // no mark must not announce one.
        EXPECT_EQ(heard.take() > 0, c.march != QStringList({u"1 1"_s, u"1 1"_s, u"1 1"_s}))
            << "the session is told when a mark went";
        for (const QString& category : {u"001"_s, u"002"_s, u"003"_s})
            EXPECT_EQ(marks(category, 2), u"1 1"_s) << "a closed month stays as it was closed";
    }
    // Read after the last case: neither the added decimals nor the formula change brought back the
    // 0.4 that the first case rounded off.
    EXPECT_DOUBLE_EQ(
        db().scalar(u"SELECT F_"_s + QString::number(basic) + u" FROM WA_WjData"_s).valueOr().toDouble(), 8000.0);
}

// Another workstation's save holds March's marks of 001, as every writer takes
// them before the month's rows, when 项目设置 lowers 基本工资's decimals here.
// The confirmation waits at the marks and alters no column meanwhile (an
// altered column would hold the whole table, and the writer's next statement
// would wait on it while the confirmation waits on the writer: a deadlock).
// Its short wait runs out here: it is told in the module's words, the writer's
// save goes through, and the confirmation made after it rounds that save.
TEST_P(ConfirmTest, FewerDecimalsWaitForAWriterHoldingTheMarksBeforeAlteringAnyColumn)
{
    const int basic = account().number(u"基本工资"_s, 2);
    account().category(u"001"_s, {1, 2, 3, basic});
    account().data(u"001"_s, u"P1"_s, 3, {{basic, 8000.4}});
    // With February as the last closed month, March is the open month that both sides want to
    // write.
    ASSERT_TRUE(db().execute(u"UPDATE WA_account SET iLastMonth = 2, iLastYear = 2025 WHERE cWjGradeNum = '001'"_s));
    wj::test::markCalculatedAndSummed(db(), u"001"_s, 3);
    const QString pay = u"F_"_s + QString::number(basic);
    const auto stored = [&] {
        return db().scalar(u"SELECT "_s + pay + u" FROM WA_WjData WHERE cPsn_Num = 'P1'"_s).valueOr().toDouble();
    };
    const SetUpMode mode = SetUpMode::masterList();
    // Does the same edit in a freshly loaded set each time it is called, once while the marks are
    // held and once after they are free. The caller passes the writer so that the statements of
    // the two attempts can be told apart.
    const auto lowerDecimals = [&](RecordingWriter& writer) {
        ItemSet set(db(), mode.grade, mode.login);
        EXPECT_OK(set.load());
        set.editRows([&](QList<ItemRow>& rows) {
            for (ItemRow& r : rows)
                if (r.id == basic)
                    r.decimals = 0;
        });
        return set.confirm(&writer);
    };

    // A second connection to the same database, since locks are held between connections and not
    // within one.
    wj::db::SuiteDatabase other;
    ASSERT_TRUE(scratch().open(other));
    // The confirmation below runs inside the other writer's callback, on the same thread, so the
    // writer cannot finish while it waits. The short wait ends the attempt; a long one would just
    // hold up the test.
    ASSERT_OK(db().setLockWait(std::chrono::milliseconds(200)));
    RecordingWriter held(db());
    ConfirmResult whileHeld;
    const wj::Result<wj::shell::MonthWritten> saved =
        wj::shell::writeIntoMonth(other, {u"001"_s, 3, 2025}, [&](wj::shell::MonthWrite& month) -> wj::Status {
            // By the time the callback runs, the other connection holds the marks, which is the
            // moment this test is about.
            whileHeld = lowerDecimals(held);
            if (const wj::db::ExecResult r =
                    other.execute(u"UPDATE WA_WjData SET "_s + pay + u" = 9000.55 WHERE cPsn_Num = 'P1'"_s);
                !r)
                return r;
            month.changed();
            return {};
        });
    ASSERT_OK(saved);
    EXPECT_EQ(whileHeld.status, Status::Failed);
    EXPECT_EQ(whileHeld.error, u"数据正被其他工作站使用，请稍后再试。"_s);
    // The failed status alone would not show when the wait happened. The empty list proves that no
    // column change was even tried before the marks were held.
    EXPECT_EQ(held.only({u"ALTER "_s, u"ADD "_s, u"DROP "_s}), QStringList()) << "altered while the marks were held";
    EXPECT_EQ(column(u"WA_WjData"_s, pay).scale, 2);
    EXPECT_DOUBLE_EQ(stored(), 9000.55);

    RecordingWriter after(db());
    const ConfirmResult done = lowerDecimals(after);
    ASSERT_EQ(done.status, Status::Saved) << done.error.toStdString();
    EXPECT_EQ(column(u"WA_WjData"_s, pay).scale, 0);
    // 9000.55 rounds to 9001. A result of 8000 would mean that the second confirmation had worked
    // on the amount from before the other writer's save.
    EXPECT_DOUBLE_EQ(stored(), 9001.0);
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 3), u"0 0"_s);
}

// 删 除 finds 津贴 unused and empty; before 确认, another workstation takes it
// into a category or gives 张三 800 in it. The confirmation asks again inside
// its write and drops nothing: the item, its column and the 800 stay.
TEST_P(ConfirmTest, AnItemUsedElsewhereBetweenDeletionAndConfirmationIsKept)
{
    // The three cases reach the deletion from the three set-up modes; what the other workstation
    // does in between decides which of the two refusals is expected.
    const int basic = account().number(u"基本工资"_s);
    const int allowance = account().number(u"津贴"_s);
    const QString column = u"F_"_s + QString::number(allowance);
    // In the first case the item is both taken into a category and given a value, yet the refusal
    // expected is this one: use in a category is told before stored data.
    const QString used = u"    工资项目[津贴]已使用不得删除。    "_s;
    const QString hasData = u"    工资项目[津贴]有本年数据不得删除    "_s;
    const struct
    {
        const char* what;
        SetUpMode here;
        bool listed; // 001 lists 津贴 when the window opens
        bool takenElsewhere;
        QString refusal;
    } cases[] = {
        {"no category open; 001 takes it, then a cell", SetUpMode::masterList(), false, true, used},
        {"the single category; a cell", SetUpMode::single(u"001"_s), true, false, hasData},
        {"out of a category; a cell", SetUpMode::category(u"001"_s), true, false, hasData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        wj::db::SuiteDatabase other;
        ASSERT_TRUE(scratch().open(other));
        // The cases share one database, so the payroll row and the list of 001 are put back before
        // each one.
        ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjData"_s));
        account().category(u"001"_s, c.listed ? QList<int>{1, 2, 3, basic, allowance} : QList<int>{1, 2, 3, basic});
        account().data(u"001"_s, u"张三"_s, 3, {{basic, 3000}});
        ASSERT_TRUE(db().execute(u"UPDATE WA_account SET iLastMonth = 2, iLastYear = 2025 WHERE cWjGradeNum = '001'"_s));
        ASSERT_TRUE(account().ok()) << account().error().toStdString();

        ItemSet set(db(), c.here.grade, c.here.login);
        ASSERT_OK(set.load());
        const int row = int(std::find_if(set.rows().cbegin(), set.rows().cend(),
                                         [](const ItemRow& r) { return r.name == u"津贴"_s; })
                            - set.rows().cbegin());
        ASSERT_LT(row, set.rows().size());
        // Passing here is a condition of the test: the item must be free at the time of deletion,
        // so that a later refusal can only come from the check inside confirm().
        const DeleteCheck check = set.checkDelete(row);
        ASSERT_FALSE(check.refused) << check.prompt.text.toStdString();
        set.deleteRow(row);

        // Goes through a complete set-up on the other connection, so the item gets into the
        // category the way a second window would put it there.
        if (c.takenElsewhere) {
            const SetUpMode there = SetUpMode::category(u"001"_s);
            ItemSet taking(other, there.grade, there.login);
            ASSERT_OK(taking.load());
            taking.editRows([&](QList<ItemRow>& rows) { rows << account().rowsOf({allowance}); });
            ASSERT_EQ(taking.confirm().status, Status::Saved);
        }
        // The 800 is stored as every month writer does it, with the marks taken first and the
        // change reported through changed().
        ASSERT_OK(wj::shell::writeIntoMonth(other, {u"001"_s, 3, 2025}, [&](wj::shell::MonthWrite& month) -> wj::Status {
            if (const wj::db::ExecResult r =
                    other.execute(u"UPDATE WA_WjData SET "_s + column + u" = 800 WHERE cPsn_Num = '张三'"_s);
                !r)
                return r;
            month.changed();
            return {};
        }));

        // Taken after the other workstation has written, so the comparison covers this window's
        // confirmation and not the other's changes.
        const QString before = snapshot();
        const ConfirmResult r = set.confirm();
        EXPECT_EQ(r.status, Status::Refused);
        EXPECT_EQ(r.refusal.text, c.refusal);
        EXPECT_TRUE(r.notice.isEmpty());
        EXPECT_EQ(snapshot(), before) << "nothing of the confirmation is written";
        EXPECT_DOUBLE_EQ(
            db().scalar(u"SELECT "_s + column + u" FROM WA_WjData WHERE cPsn_Num = '张三'"_s).valueOr().toDouble(), 800.0);
    }
}

// While this window is open another workstation's 项目设置 stores 补贴: a new
// item of the list, or one its category takes in. This window never showed it,
// so its grid cannot hold it; its confirmation (津贴 deleted here) leaves 补贴
// where the other stored it and takes away only what was deleted here.
TEST_P(ConfirmTest, AnItemStoredElsewhereWhileTheWindowIsOpenIsNotTakenAway)
{
    const int basic = account().number(u"基本工资"_s);
    // Removes an item together with its two columns, so that the next case can create the name
    // afresh. A name that is not there gives id 0 and is passed over.
    const auto forget = [&](const QString& name) {
        if (const int id = idOf(name); id > 0) {
            EXPECT_TRUE(db().execute(u"DELETE FROM WA_WjtblSet WHERE iWjItem_id = ?"_s, {id}));
            EXPECT_TRUE(db().dropColumn(u"WA_WjData"_s, u"F_"_s + QString::number(id)));
            EXPECT_TRUE(db().dropColumn(u"WA_WjHZB"_s, u"FG_"_s + QString::number(id)));
        }
    };
    const struct
    {
        const char* what;
        SetUpMode mode; // here and there
        bool newItem;   // 补贴 is made there; otherwise the list has it and 001 takes it in
    } cases[] = {
        {"the list; a new item", SetUpMode::masterList(), true},
        {"the single category; a new item", SetUpMode::single(u"001"_s), true},
        {"a category; taken in", SetUpMode::category(u"001"_s), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both names are cleared even before the first case, where this does nothing, because the
        // case before may have left either of them.
        forget(u"补贴"_s);
        forget(u"津贴"_s);
        const int allowance = account().number(u"津贴"_s);
        if (!c.newItem)
            account().number(u"补贴"_s);
        // With no category open, an item a category lists is not deleted.
        account().category(u"001"_s, c.mode.login.gbGradeOpen ? QList<int>{1, 2, 3, basic, allowance}
                                                              : QList<int>{1, 2, 3, basic});
        ASSERT_TRUE(account().ok()) << account().error().toStdString();
        wj::db::SuiteDatabase other;
        ASSERT_TRUE(scratch().open(other));

        // This window must load before the other one saves. Loaded later, its grid would already
        // hold 补贴 and the case would test nothing.
        ItemSet here(db(), c.mode.grade, c.mode.login);
        ASSERT_OK(here.load());
        ItemSet there(other, c.mode.grade, c.mode.login);
        ASSERT_OK(there.load());
        there.editRows([&](QList<ItemRow>& rows) {
            // A new item goes in as a typed row without an id; an item already in the list goes in
            // as its stored row, so that the category takes in the same id.
            rows << (c.newItem ? fresh(u"补贴"_s, ItemType::Number, 8, 2, ItemProp::Addition)
                               : account().rowsOf({idOf(u"补贴"_s)}).first());
        });
        ASSERT_EQ(there.confirm().status, Status::Saved);
        const int extra = idOf(u"补贴"_s);
        ASSERT_GT(extra, 0);

        // The row is taken out of the grid by id. confirm() has to work out the deletion by
        // comparing the grid with what was loaded, not with what is stored by now.
        here.editRows([&](QList<ItemRow>& rows) { rows.removeIf([&](const ItemRow& r) { return r.id == allowance; }); });
        const ConfirmResult r = here.confirm();
        ASSERT_EQ(r.status, Status::Saved) << r.refusal.text.toStdString() << r.error.toStdString();
        EXPECT_EQ(idOf(u"补贴"_s), extra);
        // An item without its column would be as bad as a lost item, so the column is looked up as
        // well as the row.
        EXPECT_FALSE(column(u"WA_WjData"_s, u"F_"_s + QString::number(extra)).name.isEmpty());
        QList<int> listed;
        for (const QVariantList& row :
             db().rows(u"SELECT iWjItem_id FROM WA_WjItem WHERE cWjGradeNum = '001' ORDER BY iOrder"_s).valueOr())
            listed << row.value(0).toInt();
        if (c.mode.login.gbGradeOpen)
            EXPECT_EQ(listed, (QList<int>{1, 2, 3, basic, extra})) << "001 keeps what it took in, after its grid";
        // In one category among several, removing a row takes the item out of that category and
        // leaves it in the list. In the other two modes the item itself goes.
        const bool outOfTheCategoryOnly = c.mode.login.gbGradeOpen && !c.mode.login.gbOnlyGrade;
        EXPECT_EQ(idOf(u"津贴"_s) > 0, outOfTheCategoryOnly) << "what was deleted here goes";
    }
}

// Makes one confirmation fail at seven different places and expects the same outcome at each:
// items, columns and rows as before, and the grid still as typed.
TEST_P(ConfirmTest, AFailureAnywhereLeavesItemsColumnsAndRowsAsTheyWere)
{
    const int basic = account().number(u"基本工资"_s);
    account().number(u"奖金"_s);
    account().number(u"津贴"_s);
    account().data(u"001"_s, u"001"_s, 5, {{basic, 123.45}});
    SetUpMode s = SetUpMode::masterList();
    ItemSet set(db(), s.grade, s.login);
    ASSERT_OK(set.load());
    const QString before = snapshot();
    // Guards the comparisons below: two empty snapshots would be equal whatever had happened.
    ASSERT_FALSE(before.isEmpty());

    // Remove 津贴, rename 奖金, widen 基本工资, add two items: every kind of change at once.
    QList<ItemRow> edited = set.rows();
    edited.removeIf([](const ItemRow& r) { return r.name == u"津贴"_s; });
    for (ItemRow& r : edited) {
        if (r.name == u"奖金"_s)
            r.name = u"奖励"_s;
        if (r.name == u"基本工资"_s)
            r.decimals = 4;
    }
    edited << fresh(u"补贴"_s, ItemType::Number, 8, 2, ItemProp::Addition)
           << fresh(u"备注"_s, ItemType::Text, 8, std::nullopt, ItemProp::Other);

    // Each point names a piece of statement text and which match of it is to fail. With INSERT
    // INTO WA_WjtblSet and 2, the first new item is already in the table when the second fails, so
    // there is something to take back.
    const struct
    {
        QString failOn;
        int occurrence;
    } points[] = {
        {u"DELETE FROM WA_WjtblSet"_s, 1},   {u"cSetWjItemName = ?"_s, 1},   {u"ALTER WA_WjHZB"_s, 1},
        {u"INSERT INTO WA_WjtblSet"_s, 2},   {u"ADD WA_WjHZB"_s, 2},        {u"iSetWjItemStyle = ?"_s, 1},
        {u"SET iWjNum"_s, 3},
    };
    for (const auto& p : points) {
        SCOPED_TRACE(p.failOn.toStdString());
        // The same ItemSet is used for all points without loading again, so each failure must
        // leave it fit for another confirmation.
        set.editRows([&](QList<ItemRow>& rows) { rows = edited; });
        RecordingWriter writer(db());
        writer.arm(p.failOn, p.occurrence);
        const ConfirmResult r = set.confirm(&writer);
        EXPECT_EQ(r.status, Status::Failed);
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_EQ(snapshot(), before);
        // A row that kept the id from an insert that was rolled back would pass for a stored item
        // at the next attempt.
        EXPECT_EQ(set.rows(), edited) << "the grid keeps what was typed, without ids of rows that were not kept";
    }
    // The same edit without an armed failure must go through, which shows that the failures above
    // came from the chosen points and not from the edit itself.
    set.editRows([&](QList<ItemRow>& rows) { rows = edited; });
    ASSERT_EQ(set.confirm().status, Status::Saved);
    EXPECT_NE(snapshot(), before);
}

// Loads and confirms without an edit in the three modes. The log must be empty, so even a
// statement that would write the same values again counts as a failure.
TEST_P(ConfirmTest, AnUnchangedWindowWritesNothing)
{
    const int basic = account().number(u"基本工资"_s);
    const int rent = account().number(u"房租"_s, 2, 1);
    account().category(u"001"_s, {1, 2, 3, basic, rent});
    // These are the totals the grid adds up to, with one addition and one deduction. Other texts
    // would let a rebuilt total differ from the stored one and turn the confirmation into a
    // change.
    account().formula(u"001"_s, 1, u"基本工资"_s, 0).formula(u"001"_s, 2, u"房租"_s, 1).formula(u"001"_s, 3, u"应发合计-扣款合计"_s, 2);
    for (SetUpMode s : {SetUpMode::masterList(), SetUpMode::category(u"001"_s), SetUpMode::single(u"001"_s)}) {
        SCOPED_TRACE(int(itemSetMode(s.login)));
        s.grade.bMinus_tax = true; // a withheld-tax row without withholding is always a change
        ItemSet set(db(), s.grade, s.login);
        ASSERT_OK(set.load());
        RecordingWriter writer(db());
        const ConfirmResult r = set.confirm(&writer);
        EXPECT_EQ(r.status, Status::Unchanged);
        EXPECT_FALSE(r.itemChange);
        EXPECT_TRUE(writer.log.isEmpty()) << writer.log.join(u'\n').toStdString();
    }
}

TEST_P(ConfirmTest, AWithheldTaxRowWithoutWithholdingIsAlwaysAChange)
{
    const int basic = account().number(u"基本工资"_s);
    account().category(u"001"_s, {1, 2, 3, 6, basic});
    // The formula for the deductions names 代扣税, which fits a category that withholds tax; without
    // withholding it no longer fits the grid.
    account().formula(u"001"_s, 1, u"基本工资"_s, 0).formula(u"001"_s, 2, u"代扣税"_s, 1).formula(u"001"_s, 3, u"应发合计-扣款合计"_s, 2);
    for (SetUpMode s : {SetUpMode::masterList(), SetUpMode::single(u"001"_s)}) {
        for (bool tax : {true, false}) {
            SCOPED_TRACE(testing::Message() << int(itemSetMode(s.login)) << " tax " << tax);
            s.grade.bMinus_tax = tax;
            ItemSet set(db(), s.grade, s.login);
            ASSERT_OK(set.load());
            // Also checks the round before: saving without withholding counts as a change but
            // leaves the tax row in the list, so the next round still finds it.
            ASSERT_TRUE(std::any_of(set.rows().cbegin(), set.rows().cend(),
                                    [](const ItemRow& r) { return r.name == u"代扣税"_s; }));
            const ConfirmResult r = set.confirm();
            // itemChange depends on the withholding alone here, as nothing is edited in either
            // mode.
            EXPECT_EQ(r.itemChange, !tax);
            if (!tax)
                EXPECT_EQ(r.status, Status::Saved) << r.error.toStdString();
            else if (itemSetMode(s.login) == ItemSetMode::MasterList)
                EXPECT_EQ(r.status, Status::Unchanged);
        }
    }
}

// Brackets and quotes get a message of their own; other names that cannot be used share the
// general one. An empty message in the table marks the name that must be stored.
TEST_P(ConfirmTest, ConfusingOrInvalidNamesAreRefusedBeforeAnythingIsWritten)
{
    account().number(u"基本工资"_s);
    struct Case
    {
        QString name;
        QString message;
    } cases[] = {
        {u"A(B)"_s, u"工资项目名称中使用了可能引起混淆的字符()\"'等，请用其他字符代替。"_s},
        {u"A)B"_s, u"工资项目名称中使用了可能引起混淆的字符()\"'等，请用其他字符代替。"_s},
        {u"A'B"_s, u"工资项目名称中使用了可能引起混淆的字符()\"'等，请用其他字符代替。"_s},
        {u"基本工资"_s, u"  非法的工资项目名称  "_s},
        {u"BASIC"_s, QString()},
        {u"姓名"_s, u"  非法的工资项目名称  "_s},
        {u"A+B"_s, u"  非法的工资项目名称  "_s},
    };
    SetUpMode s = SetUpMode::masterList();
    ItemSet set(db(), s.grade, s.login);
    for (const Case& c : cases) {
        // Loading again throws away the row that was refused, so each name is tried alone.
        ASSERT_OK(set.load());
        const QString before = snapshot();
        const int newRow = int(set.rows().size());
        set.editRows([&](QList<ItemRow>& rows) { rows << fresh(c.name, ItemType::Number, 8, 2, ItemProp::Addition); });
        RecordingWriter writer(db());
        const ConfirmResult r = set.confirm(&writer);
        if (c.message.isEmpty()) {
            EXPECT_EQ(r.status, Status::Saved) << c.name.toStdString();
            continue;
        }
        EXPECT_EQ(r.status, Status::Refused) << c.name.toStdString();
        EXPECT_EQ(r.refusal.text, c.message) << c.name.toStdString();
        // With two rows of the same name the refusal points at the earlier one. Here the grid has
        // six fixed items and 基本工资 at index 6; the new row is index 7 and the refusal names 6.
        EXPECT_EQ(r.refusalRow, c.name == u"基本工资"_s ? newRow - 1 : newRow) << c.name.toStdString();
        EXPECT_TRUE(writer.log.isEmpty());
        EXPECT_EQ(snapshot(), before);
    }
}

// A stored name appears inside formulas, so the test takes each legal name through a formula and a
// rebuilt total and reads both back.
TEST_P(ConfirmTest, ANameIsStoredOnlyWhenTheFormulasReadItAsOneName)
{
    const int basic = account().number(u"基本工资"_s);
    account().category(u"001"_s, {1, 2, 3, basic});
    struct Case
    {
        QString name;
        bool legal;
    } cases[] = {
        {u"and"_s, false},
        {u"And"_s, false},
        {u"OR"_s, false},
        {u"奖金😀"_s, false},        // beyond GBK
        {u"津贴€"_s, false},          // GBK lacks it
        {u"津贴\u00a0A"_s, false},   // no-break space
        {u"津贴\u3000A"_s, false},   // full-width blank, two bytes in GBK
        {u"基本工资2"_s, true},
        {u"奖金_A"_s, true},          // pasted: "_" cannot be typed
        {u"andrew"_s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        SetUpMode s = SetUpMode::single(u"001"_s);
        ItemSet set(db(), s.grade, s.login);
        ASSERT_OK(set.load());
        const int newRow = int(set.rows().size());
        set.editRows([&](QList<ItemRow>& rows) { rows << fresh(c.name, ItemType::Number, 8, 2, ItemProp::Addition); });
        // The formula uses the new name itself, so the confirmation succeeds only if the checker
        // reads the name as one word. It is put first to make it easy to find again after saving.
        if (c.legal)
            set.editFormulas([&](QList<FormulaRow>& formulas) { formulas.prepend({c.name, u"基本工资*2+"_s + c.name}); });
        const QString before = snapshot();
        const ConfirmResult r = set.confirm();
        if (!c.legal) {
            EXPECT_EQ(r.status, Status::Refused);
            EXPECT_EQ(r.refusal.text, u"  非法的工资项目名称  "_s);
            EXPECT_EQ(r.refusalRow, newRow);
            EXPECT_EQ(snapshot(), before) << "nothing is written";
            continue;
        }
        ASSERT_EQ(r.status, Status::Saved) << r.error.toStdString();
        const QList<FormulaRow> stored = loadFormulaList(db(), u"001"_s);
        ASSERT_FALSE(stored.isEmpty());
        EXPECT_EQ(stored.first(), (FormulaRow{c.name, u"基本工资*2+"_s + c.name}));
        const auto total = std::find_if(stored.begin(), stored.end(),
                                        [](const FormulaRow& f) { return f.name == u"应发合计"_s; });
        ASSERT_NE(total, stored.end());
        // The new row is last in the grid, so its name must be the last term of the rebuilt total.
        EXPECT_TRUE(total->formula.endsWith(u'+' + c.name)) << total->formula.toStdString();
    }

    // Every formula the category keeps is one the checker reads.
    SetUpMode s = SetUpMode::single(u"001"_s);
    ItemSet set(db(), s.grade, s.login);
    ASSERT_OK(set.load());
    const QList<FormulaRow> stored = loadFormulaList(db(), u"001"_s);
    // Three totals and one formula for each of the three legal names; the refused names have left
    // nothing behind.
    EXPECT_EQ(stored.size(), 6);
    for (const FormulaRow& f : stored)
        EXPECT_TRUE(set.checkFormula(f.formula)) << f.name.toStdString() << ": " << f.formula.toStdString();
}

// With a single category the grid stands for both the item list and the category, so one
// confirmation has to bring both into line with it, order included.
TEST_P(ConfirmTest, SingleCategoryKeepsTheMasterListAndTheCategoryInGridOrder)
{
    const int basic = account().number(u"基本工资"_s);
    const int rent = account().number(u"房租"_s, 2, 1);
    const int orphan = account().number(u"旧项目"_s);
    account().category(u"001"_s, {1, 2, 3, basic, rent});
    SetUpMode s = SetUpMode::single(u"001"_s);
    ItemSet set(db(), s.grade, s.login);
    ASSERT_OK(set.load());
    EXPECT_EQ(set.formulas().size(), 3) << "a category without formulas starts with the three totals";
    // Index 3 is the place right after the three totals. Together with the move below, the grid
    // becomes the totals, 奖金, 房租, 基本工资.
    set.editRows([](QList<ItemRow>& rows) { rows.insert(3, fresh(u"奖金"_s, ItemType::Number, 8, 2, ItemProp::Addition)); });
    set.moveRow(int(set.rows().size()) - 1, -1); // 房租 above 基本工资
    const ConfirmResult r = set.confirm();
    ASSERT_EQ(r.status, Status::Saved) << r.error.toStdString();

    const int bonus = idOf(u"奖金"_s);
    QList<int> order;
    wj::db::SuiteRecordset rs =
        db().openRecordset(u"SELECT iWjItem_id FROM WA_WjItem WHERE cWjGradeNum = '001' ORDER BY iOrder"_s);
    for (; !rs.Eof(); rs.MoveNext())
        order << rs.value(0).toInt();
    EXPECT_EQ(order, (QList<int>{1, 2, 3, bonus, rent, basic}));
    // 基本工资 is now in the sixth row, and the item list must say so just as the category does.
    EXPECT_EQ(
        db().scalar(u"SELECT iWjNum FROM WA_WjtblSet WHERE iWjItem_id = ?"_s, {basic}).valueOr().toInt(), 6);
    EXPECT_FALSE(db().exists(u"SELECT 1 FROM WA_WjtblSet WHERE iWjItem_id = ?"_s, {orphan}).valueOr(false))
        << "the only category's list is the item list";
    // The rebuilt totals follow the grid: the two additions in their new order, and 房租 as the one
    // deduction.
    EXPECT_EQ(loadFormulaList(db(), u"001"_s),
              (QList<FormulaRow>{{u"应发合计"_s, u"奖金+基本工资"_s}, {u"扣款合计"_s, u"房租"_s},
                                 {u"实发合计"_s, u"应发合计-扣款合计"_s}}));
}

// Items picked from the list join the category under the ids they have, and the totals are rebuilt
// to include them, with the tax among the deductions only while it is withheld.
TEST_P(ConfirmTest, ACategoryTakesItemsFromTheListAndItsTotalsFollow)
{
    const int basic = account().number(u"基本工资"_s);
    const int bonus = account().number(u"奖金"_s);
    const int rent = account().number(u"房租"_s, 2, 1);
    const int water = account().number(u"水电"_s, 2, 1);
    account().category(u"001"_s, {1, 2, 3, 6, basic, rent});
    account().formula(u"001"_s, 1, u"基本工资"_s, 0).formula(u"001"_s, 2, u"房租"_s, 1).formula(u"001"_s, 3, u"应发合计-扣款合计"_s, 2);
    // The second round depends on the first: the items are picked and saved while tax is off, then
    // the category is loaded as stored and only the withholding differs.
    for (bool tax : {false, true}) {
        SCOPED_TRACE(tax);
        SetUpMode s = SetUpMode::category(u"001"_s);
        s.grade.bMinus_tax = tax;
        ItemSet set(db(), s.grade, s.login);
        ASSERT_OK(set.load());
        EXPECT_FALSE(set.referenceNames().contains(u"代扣税"_s));
        EXPECT_FALSE(set.referenceNames().contains(u"应发合计"_s));
        if (!tax) {
            for (const QString& name : {u"奖金"_s, u"水电"_s}) {
                // The new row goes below the last one. An empty answer from referencePicked means
                // that the name was accepted for that row.
                const int row = set.addRow(int(set.rows().size()) - 1);
                EXPECT_TRUE(set.referencePicked(row, name).isEmpty());
            }
            EXPECT_EQ(set.picks(), (QList<PickedItem>{{u"奖金"_s, bonus}, {u"水电"_s, water}}));
        }
        const QString masterBefore = db().scalar(u"SELECT count(*) FROM WA_WjtblSet"_s).valueOr().toString();
        const ConfirmResult r = set.confirm();
        ASSERT_EQ(r.status, Status::Saved) << r.error.toStdString();
        // A category only refers to the list, so the number of items in it must not change.
        EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_WjtblSet"_s).valueOr().toString(), masterBefore);
        // Six items to begin with plus the two picked in the first round; the second round adds
        // none.
        EXPECT_EQ(
            db().scalar(u"SELECT count(*) FROM WA_WjItem WHERE cWjGradeNum = '001'"_s).valueOr().toInt(), 8);
        const QList<FormulaRow> stored = loadFormulaList(db(), u"001"_s);
        ASSERT_EQ(stored.size(), 3);
        EXPECT_EQ(stored[0].formula, u"基本工资+奖金"_s);
        // The first term stands bare and each later one is followed by a blank: "房租+水电 " without
        // the tax, "代扣税+房租 +水电 " with it. The tax comes first because its row stands above 房租.
        EXPECT_EQ(stored[1].formula, tax ? u"代扣税+房租 +水电 "_s : u"房租+水电 "_s);
    }
}

// The length is counted in GBK bytes, two for a Chinese character, and 399 is the longest that is
// stored.
TEST_P(ConfirmTest, AFormulaOf400BytesIsRefusedAndNothingIsWritten)
{
    const int basic = account().number(u"基本工资"_s);
    const int bonus = account().number(u"奖金"_s);
    account().category(u"001"_s, {1, 2, 3, basic, bonus});
    account().formula(u"001"_s, 1, u"基本工资+奖金"_s, 0).formula(u"001"_s, 2, QString(), 1).formula(u"001"_s, 3, u"应发合计-扣款合计"_s, 2);
    SetUpMode s = SetUpMode::category(u"001"_s);
    // 0: 12.5 KB of brackets, which once overflowed the checker's stack.
    for (int bytes : {400, 399, 0}) {
        // Loaded anew for each length, so a refused formula does not stay in the list for the next
        // round.
        ItemSet set(db(), s.grade, s.login);
        ASSERT_OK(set.load());
        // "基本工资*1" is 10 bytes; blanks fill up to the length wanted.
        const QString text = bytes ? QString(u"基本工资*1"_s + QString(bytes - 10, u' '))
                                   : QString(u"("_s.repeated(6237) + u'1' + u")"_s.repeated(6237));
        set.editFormulas([&](QList<FormulaRow>& formulas) { formulas.prepend({u"奖金"_s, text}); });
        const QString before = snapshot();
        const ConfirmResult r = set.confirm();
        if (bytes != 399) {
            EXPECT_EQ(r.status, Status::Refused);
            // The long row of brackets gets the message about length and not the one about an
            // illegal formula: the length is judged before the text is read.
            EXPECT_EQ(r.refusal.text, u"    [奖金] 公式定义超长，请修改公式或删除公式中的空格。    "_s);
            EXPECT_EQ(r.refusal.title, u"工资项目设置"_s);
            EXPECT_EQ(r.refusalFormulaRow, 0);
            EXPECT_EQ(snapshot(), before);
        } else {
            ASSERT_EQ(r.status, Status::Saved) << r.error.toStdString();
            EXPECT_EQ(loadFormulaList(db(), u"001"_s).first(), (FormulaRow{u"奖金"_s, text}));
        }
    }
}

TEST_P(ConfirmTest, ARebuiltTotalTooLongToStoreIsToldAndLeftOutWhileTheRestIsSaved)
{
    // Twenty additions of 20 bytes each: the rebuilt gross total is 419 bytes.
    QList<int> ids{1, 2, 3};
    QStringList names;
    // Nine characters of two bytes and two digits make 20 bytes a name. Twenty names and 19 plus
    // signs come to 400 + 19 = 419, over the limit for a stored formula.
    for (int i = 0; i < 20; ++i) {
        names << u"岗位津贴岗位津贴补%1"_s.arg(i, 2, 10, QChar(u'0'));
        ids << account().number(names.last());
    }
    account().category(u"001"_s, ids);
    account().formula(u"001"_s, 1, names.first(), 0).formula(u"001"_s, 2, QString(), 1).formula(u"001"_s, 3, u"应发合计-扣款合计"_s, 2);
    SetUpMode s = SetUpMode::single(u"001"_s);
    ItemSet set(db(), s.grade, s.login);
    ASSERT_OK(set.load());
    set.moveRow(int(set.rows().size()) - 1, -1); // a mere reordering
    // An ordinary formula goes along, to show that the total left out does not take the rest of
    // the save with it.
    set.editFormulas([&](QList<FormulaRow>& formulas) { formulas.append({names.first(), u"100"_s}); });
    const ConfirmResult r = set.confirm();
    ASSERT_EQ(r.status, Status::Saved) << r.refusal.text.toStdString() << r.error.toStdString();
    // A total the program builds is treated unlike one the operator types: too long, it is
    // reported and dropped while the save goes on, whereas a typed formula of that length refuses
    // the confirmation.
    ASSERT_EQ(r.totalsLeftOut.size(), 1);
    EXPECT_EQ(r.totalsLeftOut[0].text, u"    [应发合计] 公式定义超长，请修改公式或删除公式中的空格。    "_s);
    EXPECT_EQ(r.totalsLeftOut[0].title, u"工资项目设置"_s);

    // The last two rows changed places, so the item now at the end is the last but one of the ids.
    EXPECT_EQ(db().scalar(u"SELECT iWjItem_id FROM WA_WjItem WHERE cWjGradeNum = '001' ORDER BY iOrder DESC"_s).valueOr().toInt(),
              ids[ids.size() - 2])
        << "the new order is saved";
    const QList<FormulaRow> stored = loadFormulaList(db(), u"001"_s);
    // The total is absent as a whole; a shortened text would still calculate, but with some
    // additions missing.
    EXPECT_FALSE(std::any_of(stored.cbegin(), stored.cend(), [](const FormulaRow& f) { return f.name == u"应发合计"_s; }));
    EXPECT_TRUE(stored.contains(FormulaRow{u"实发合计"_s, u"应发合计-扣款合计"_s}));
    EXPECT_TRUE(stored.contains(FormulaRow{names.first(), u"100"_s})) << "the operator's own formula is saved";
}

TEST_P(ConfirmTest, AnInvalidFormulaStopsTheConfirmationWithOrWithoutPayrollRows)
{
    const int basic = account().number(u"基本工资"_s);
    const int post = account().number(u"岗位工资"_s);
    account().number(u"奖金"_s);
    account().category(u"001"_s, {1, 2, 3, basic, post});
    account().formula(u"001"_s, post, u"基本工资*0.1"_s, 0).formula(u"001"_s, 1, u"基本工资+岗位工资"_s, 1);
    account().formula(u"001"_s, 2, QString(), 2).formula(u"001"_s, 3, u"应发合计-扣款合计"_s, 3);
    // The formula list starts with 岗位工资 and gets 奖金 put in at index 1, so refusedRow 0 means the
    // first text and 1 the second.
    const struct
    {
        const char16_t* post;
        const char16_t* bonus;
        int refusedRow; // -1: stored
    } cases[] = {
        {u"基本工资*", u"1", 0},
        {u"基本工资*0.2", u"工资+1", 1},
        {u"iff(基本工资>0,1,2,3)", u"1", 0},
        // nested past what the checker reads, yet short
        {u"(((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
         u"((((((((((1)))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))"
         u")))))))))))))))))))))",
         u"1", 0},
        // 奖金 was picked a moment ago: the check knows it before it is stored.
        {u"奖金*0.5", u"基本工资/10", -1},
    };
    for (bool withRows : {false, true}) {
        SCOPED_TRACE(withRows ? "with payroll rows" : "without payroll rows");
        // The same cases run first on an empty payroll table and then on one with a row, since an
        // invalid formula must be found by reading it and not by calculating with data.
        if (withRows)
            account().data(u"001"_s, u"0001"_s, 5, {{basic, 1000}});
        for (const auto& c : cases) {
            SCOPED_TRACE(QString::fromUtf16(c.post).toStdString());
            SetUpMode s = SetUpMode::category(u"001"_s);
            ItemSet set(db(), s.grade, s.login);
            ASSERT_OK(set.load());
            const int row = set.addRow(int(set.rows().size()) - 1);
            // Picked before the formulas are set, because the last case uses 奖金 in the formula of
            // another item.
            ASSERT_TRUE(set.referencePicked(row, u"奖金"_s).isEmpty());
            set.editFormulas([&](QList<FormulaRow>& formulas) {
                formulas[0].formula = QString::fromUtf16(c.post);
                formulas.insert(1, {u"奖金"_s, QString::fromUtf16(c.bonus)});
            });
            const QString before = snapshot();
            const ConfirmResult r = set.confirm();
            if (c.refusedRow >= 0) {
                EXPECT_EQ(r.status, Status::Refused);
                EXPECT_EQ(r.refusal.text, u"    非法的公式定义！    "_s);
                EXPECT_EQ(r.refusalFormulaRow, c.refusedRow);
                EXPECT_EQ(snapshot(), before) << "nothing is written";
                continue;
            }
            ASSERT_EQ(r.status, Status::Saved) << r.error.toStdString();
            EXPECT_EQ(loadFormulaList(db(), u"001"_s).mid(0, 2),
                      (QList<FormulaRow>{{u"岗位工资"_s, u"奖金*0.5"_s}, {u"奖金"_s, u"基本工资/10"_s}}));
            // Back to the category as it was, for the next round.
            account().category(u"001"_s, {1, 2, 3, basic, post});
            // WA_Formula has no key, so adding the starting formulas without this would store them
            // a second time beside the old ones.
            ASSERT_TRUE(db().execute(u"DELETE FROM WA_Formula"_s));
            account().formula(u"001"_s, post, u"基本工资*0.1"_s, 0).formula(u"001"_s, 1, u"基本工资+岗位工资"_s, 1);
            account().formula(u"001"_s, 2, QString(), 2).formula(u"001"_s, 3, u"应发合计-扣款合计"_s, 3);
        }
    }
}

// Works on plain lists without a database. A rebuild replaces the two sums, and leaves the net
// total and the formulas of other items as they are.
TEST(RebuildTotalFormulas, AddsUpTheGridWithTheTaxOnlyWhileItIsWithheld)
{
    const auto row = [](const QString& name, const QString& prop) {
        return ItemRow{name, ItemType::Number, 8, 2, propOfText(prop), 0};
    };
    // The rows of 扣款合计 and 实发合计 carry 减项 and 增项 on purpose: the totals must be kept out by name,
    // or they would add themselves to the sums.
    const QList<ItemRow> rows = {row(u"应发合计"_s, u"其它"_s), row(u"基本工资"_s, u"增项"_s), row(u"房租"_s, u"减项"_s),
                                 row(u"奖金"_s, u"增项"_s),     row(u"水电"_s, u"减项"_s),     row(u"代扣税"_s, u"减项"_s),
                                 row(u"扣款合计"_s, u"减项"_s), row(u"实发合计"_s, u"增项"_s)};
    for (bool tax : {false, true}) {
        QList<FormulaRow> formulas = {{u"奖金"_s, u"100"_s},
                                      {u"应发合计"_s, u"typed"_s},
                                      {u"扣款合计"_s, u"typed"_s},
                                      {u"实发合计"_s, u"应发合计-扣款合计"_s}};
        RebuildTotalFormulas(formulas, rows, tax);
        EXPECT_EQ(formulas[0].formula, u"100"_s);
        EXPECT_EQ(formulas[1].formula, u"基本工资+奖金"_s);
        // As in a stored category, each deduction after the first is followed by a blank; the tax
        // is last here because its row comes after the other deductions.
        EXPECT_EQ(formulas[2].formula, tax ? u"房租+水电 +代扣税 "_s : u"房租+水电 "_s);
        EXPECT_EQ(formulas[3].formula, u"应发合计-扣款合计"_s);
    }
    QList<FormulaRow> fresh;
    // Building the three totals into an empty list gives the same terms in the same order, but
    // without the blanks that a rebuild puts in.
    DefaultTotalFormulas(fresh, rows, false, true);
    EXPECT_EQ(fresh, (QList<FormulaRow>{{u"应发合计"_s, u"基本工资+奖金"_s},
                                        {u"扣款合计"_s, u"房租+水电+代扣税"_s},
                                        {u"实发合计"_s, u"应发合计-扣款合计"_s}}));
}

// The formulas are written back by the ids of their items: when those cannot be
// read, the category's formulas must stay as they were and the confirmation fail,
// not delete them all and report them saved.
TEST_P(ConfirmTest, FormulasWhoseItemIdsCannotBeReadAreKeptAndTheFailureTold)
{
    const int basic = account().number(u"基本工资"_s);
    const int bonus = account().number(u"奖金"_s);
    account().category(u"001"_s, {1, 2, 3, basic, bonus});
    account()
        .formula(u"001"_s, 1, u"基本工资+奖金"_s, 0)
        .formula(u"001"_s, 3, u"应发合计-扣款合计"_s, 1)
        .formula(u"001"_s, bonus, u"基本工资*0.1"_s, 2);
    ASSERT_TRUE(account().ok()) << account().error().toStdString();
    const QList<FormulaRow> stored = loadFormulaList(db(), u"001"_s);
    ASSERT_EQ(stored.size(), 3);

    // Rows and formulas are fetched while the item list is still whole; after the column is
    // renamed this could fail before the confirmation is reached.
    QList<ItemRow> rows = account().rowsOf({1, 2, 3, basic, bonus});
    QList<FormulaRow> formulas = stored;
    // One formula is changed so that the confirmation has a reason to write the formulas back.
    formulas[2].formula = u"基本工资*0.2"_s;
    // The item list loses the column the ids are read in order of.
    ASSERT_TRUE(db().executeDdl(u"WA_WjtblSet"_s, u"ALTER TABLE WA_WjtblSet RENAME COLUMN iWjNum TO iWjNumGone"_s));

    const SetUpMode s = SetUpMode::category(u"001"_s);
    // Run directly on the prepared lists, so the first thing to meet the missing column is the
    // confirmation itself and not the loading of a window.
    ConfirmItemSet confirmation(db(), s.grade, ItemSetMode::Category);
    wj::test::LogCapture log;
    const ConfirmResult r = confirmation.run(rows, formulas);
    EXPECT_EQ(r.status, Status::Failed);
    // The error has to name the missing column, both in the result shown to the caller and in the
    // module's log.
    EXPECT_TRUE(r.error.contains(u"iWjNum"_s, Qt::CaseInsensitive)) << r.error.toStdString();
    EXPECT_TRUE(log.contains(u"wj.items"_s, u"iWjNum"_s)) << log.dump();
    // Compared with the list read at the start: the changed formula is not stored and the other
    // two are still there.
    EXPECT_EQ(loadFormulaList(db(), u"001"_s), stored);
}

// Instantiates the TEST_P cases above; the RebuildTotalFormulas test is a plain TEST and runs
// without it.
WJ_INSTANTIATE_DB_TEST(ConfirmTest);

} // namespace
