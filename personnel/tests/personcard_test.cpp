/*
 * Runs PersonCard against a database and compares what it answers with what is then stored. Each
 * test builds a card over a PersonStore, opens it, and calls check, save or one of the smaller
 * card queries. The check tests look at the refusals given while an entry is judged; the save
 * tests look at WA_psn, WA_WjData and WA_SDS, and at what stays untouched when a save is refused
 * or fails. Both rely on the fixture's seeded persons, departments, categories and banks. Where
 * another workstation interferes, its change falls after open or check and before save, because
 * save has to judge the data again under the lock.
 */
#include "personnel/tests/personnelfixture.h"
#include "platform/db/transaction.h"

#include <functional>

namespace wj::personnel::test {
namespace {

// One row of the check table. The change is applied to a fresh newEntry(), so a row states just
// what differs from an acceptable new person.
struct CheckCase
{
    const char* label;
    CardMode mode;
    std::function<void(CardEntry&)> change;
    // Handed to check as the name the person is stored under. It is what tells his own number and
    // name pair from a pair already in use.
    QString storedName; // edit mode
    QString text;       // empty: accepted
    // Compared for refused rows; accepted rows leave it out and the loop never reads it.
    CardField field = CardField::None;
};

// Adds nothing to the fixture: it gives the check tests a suite name of their own to instantiate
// per database.
class CardCheckTest : public PersonnelTest
{};

// Rows are independent: each gets its own card and entry, and check writes nothing the next row
// could trip over. The category table is emptied at the end, so a new row belongs in the table and
// not after that step.
TEST_P(CardCheckTest, ChecksOfConfirmInOrder)
{
    // Turns the new person's entry into the seeded 0001 张三 of department 01. Edit rows start from
    // here and then break one thing; they capture it by reference, which holds because they run
    // within this test.
    const auto edit = [](CardEntry& e) {
        e.number = u"0001"_s;
        e.name = u"张三"_s;
        e.deptCode = u"01"_s;
    };
    // Texts are compared exactly, with their leading and trailing spaces, so tidying the blanks in
    // a row makes it fail.
    const QList<CheckCase> cases = {
        {"number shorter than its length", CardMode::Add, [](CardEntry& e) { e.number = u"123"_s; }, {},
         u"  人员编号长度不够    "_s, CardField::Number},
        {"two double-byte characters are four bytes", CardMode::Add, [](CardEntry& e) { e.number = u"工资"_s; }, {},
         {}},
        {"blank name", CardMode::Add, [](CardEntry& e) { e.name = u"   "_s; }, {}, u" 请输入人员姓名！！！"_s,
         CardField::Name},
        {"no department", CardMode::Add, [](CardEntry& e) { e.deptCode.clear(); }, {}, u" 部门名称不能为空！！！"_s,
         CardField::Department},
        {"no person category chosen", CardMode::Add, [](CardEntry& e) { e.gradeId = 0; }, {},
         u"人员类别不能为空"_s, CardField::Grade},
        {"edit: a person category that is gone", CardMode::Edit,
         [&](CardEntry& e) {
             edit(e);
             // No seeded category has id 7. An edit that still carries such an id gets the same
             // words as an add with id 0, where nothing was chosen.
             e.gradeId = 7;
         },
         u"张三"_s, u"人员类别不能为空"_s, CardField::Grade},
        {"fixed-length bank with a short account", CardMode::Add,
         [](CardEntry& e) {
             e.bankName = u"工商银行"_s;
             // Seven digits at a bank whose accounts have a fixed length of eight, so the entry is
             // one digit short.
             e.account = u"1234567"_s;
         },
         {}, u"  银行账号长度不够    "_s, CardField::Account},
        {"account of a person still in the category", CardMode::Add,
         [](CardEntry& e) {
             e.bankName = u"工商银行"_s;
             // The account of 0001. It has the full eight digits, so the length rule passes and
             // the sharing rule is the one that answers.
             e.account = u"62220001"_s;
         },
         {}, u"  同一银行账号不允许相同    "_s, CardField::Account},
        {"account of a person transferred out", CardMode::Add,
         [](CardEntry& e) {
             e.bankName = u"工商银行"_s;
             // The account of 0003 王五, who is transferred out. An account is blocked by persons
             // still in the category, so his is free to use again.
             e.account = u"62220003"_s;
         },
         {}, {}},
        {"edit: another person's account", CardMode::Edit,
         [&](CardEntry& e) {
             edit(e);
             e.number = u"0002"_s;
             e.name = u"李四"_s;
             e.bankName = u"工商银行"_s;
             // Here the entry is 0002 and the account belongs to 0001. The edit refusal begins
             // with four spaces where the add refusal begins with two, so the two texts can't be
             // shared.
             e.account = u"62220001"_s;
         },
         u"李四"_s, u"    同一银行账号不允许相同    "_s, CardField::Account},
        {"edit: the person's own account", CardMode::Edit,
         [&](CardEntry& e) {
             edit(e);
             e.bankName = u"工商银行"_s;
             // The comparison has to leave the edited person out; otherwise anyone with an account
             // would be refused as sharing it with himself.
             e.account = u"62220001"_s;
         },
         u"张三"_s, {}},
        {"edit: transferred-out person's account", CardMode::Edit,
         [&](CardEntry& e) {
             edit(e);
             e.number = u"0002"_s;
             e.name = u"李四"_s;
             e.bankName = u"工商银行"_s;
             // The transferred-out rule holds for edits as well as for new persons.
             e.account = u"62220003"_s;
         },
         u"李四"_s, {}},
        {"a bank with an empty account, as another person has", CardMode::Add,
         [](CardEntry& e) { e.bankName = u"建设银行"_s; }, {}, u"  同一银行账号不允许相同    "_s,
         CardField::Account},
        {"number of a person transferred out in an earlier month", CardMode::Add,
         [](CardEntry& e) { e.number = u"0009"_s; }, {}, u"  人员编号不允许重复    "_s, CardField::Number},
        {"rename onto a number and name in use", CardMode::Edit,
         [&](CardEntry& e) {
             edit(e);
             // The number stays 0001 and the name alone changes, so it is the pair of both that is
             // refused, and the message points at the name.
             e.name = u"张老三"_s;
         },
         u"张三"_s, u"  系统不允许人员编号，人员姓名同时重复    "_s, CardField::Name},
        {"entry date after the business date", CardMode::Add, [](CardEntry& e) { e.inDate = u"2025-3-21"_s; }, {},
         u"输入无效的进入日期！"_s, CardField::InDate},
        {"entry date before 1900", CardMode::Add, [](CardEntry& e) { e.inDate = u"1899-12-31"_s; }, {},
         u"输入无效的进入日期！"_s, CardField::InDate},
        {"entry date on the business date", CardMode::Add, [](CardEntry& e) { e.inDate = u"2025-3-20"_s; }, {}, {}},
        {"entry date that is no date", CardMode::Add, [](CardEntry& e) { e.inDate = u"2025-2-30"_s; }, {},
         u"输入无效的进入日期！"_s, CardField::InDate},
        {"edit: leaving before entering", CardMode::Edit,
         [&](CardEntry& e) {
             edit(e);
             e.inDate = u"2024-5-1"_s;
             // One day before the entry date. The refusal points at the leaving date, although the
             // entry date takes part in the comparison too.
             e.outDate = u"2024-4-30"_s;
         },
         u"张三"_s, u"输入无效的日期！"_s, CardField::OutDate},
        {"edit: leaving after entering", CardMode::Edit,
         [&](CardEntry& e) {
             edit(e);
             // Months and days without a leading zero are accepted in both date fields.
             e.inDate = u"2024-5-1"_s;
             e.outDate = u"2025-1-31"_s;
         },
         u"张三"_s, {}},
    };
    PersonStore store(db());
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.label);
        PersonCard card(store, cardContext(), c.mode);
        // A card is opened before it is asked anything. A failed open ends the whole test, not
        // just this row.
        ASSERT_TRUE(card.open().ok());
        CardEntry e = newEntry();
        c.change(e);
        const std::optional<CardMessage> m = card.check(e, c.storedName);
        if (c.text.isEmpty()) {
            // The streamed text is evaluated only when the expectation fails, that is when m holds
            // a message, so the dereference is valid.
            EXPECT_FALSE(m) << m->text.toStdString();
            continue;
        }
        // Must stay an ASSERT: the lines below dereference m.
        ASSERT_TRUE(m);
        EXPECT_EQ(m->text, c.text);
        EXPECT_EQ(m->title, u"人员档案"_s);
        EXPECT_EQ(m->icon, shell::Notifier::Icon::Critical);
        EXPECT_EQ(m->field, c.field);
    }

    // A new account has no person categories: nothing can be saved yet.
    run(u"DELETE FROM WA_grade"_s);
    // Opened after the deletion, so open itself has to succeed with no category stored.
    PersonCard card(store, cardContext(), CardMode::Add);
    ASSERT_TRUE(card.open().ok());
    const std::optional<CardMessage> m = card.check(newEntry(), {});
    ASSERT_TRUE(m);
    // The entry still carries a category id, yet the text asks for categories to be set up first
    // instead of saying that none was chosen.
    EXPECT_EQ(m->text, u" 请首先设置人员类别！ "_s);
    EXPECT_EQ(m->field, CardField::Grade);
}

// A stored AB01 must block a new ab01 on each database the suite runs on, whatever that database's
// own rule for comparing text.
TEST_P(CardCheckTest, NumberChecksIgnoreLetterCase)
{
    // Reuses the seeded 0009 as the holder of a number with letters. Both spellings are four bytes
    // long, so the length rule lets the entry through to the duplicate rule.
    run(u"UPDATE WA_WjData SET cPsn_Num = 'AB01' WHERE cPsn_Num = '0009'"_s);
    PersonStore store(db());
    PersonCard card(store, cardContext(), CardMode::Add);
    ASSERT_TRUE(card.open().ok());
    CardEntry e = newEntry();
    e.number = u"ab01"_s;
    const std::optional<CardMessage> m = card.check(e);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text, u"  人员编号不允许重复    "_s);
}

// Save tests share one store and one lock per test. After a save, m_lock.held tells whether the
// card gave the lock back, which is expected after success, refusal and failure alike.
class CardSaveTest : public PersonnelTest
{
protected:
    // Opens a fresh card and saves at once, for tests where nothing happens between the two.
    // Number and name say which stored person an edit is for and stay empty for an add. EXPECT is
    // used because gtest's ASSERT macros can't be used in a function that returns a value.
    PersonCard::SaveResult save(CardMode mode, const CardEntry& e, const QString& number = {},
                                const QString& name = {})
    {
        PersonCard card(m_store, cardContext(), mode);
        EXPECT_TRUE(card.open().ok());
        return card.save(e, m_lock, number, name);
    }
    // The entry of 0001 with his seeded department, category, bank and account. A test changes the
    // one thing it is about, so other checks don't refuse the save first.
    CardEntry edited()
    {
        CardEntry e;
        e.number = u"0001"_s;
        e.name = u"张三"_s;
        e.deptCode = u"01"_s;
        e.gradeId = 1;
        e.bankName = u"工商银行"_s;
        e.account = u"62220001"_s;
        return e;
    }

    PersonStore m_store{db()};
    // Grants the lock by default; a test that needs a refusal builds its own with false.
    FakeLock m_lock;
};

// Follows one new person into both tables: the personal row in WA_psn and the row of the business
// month in WA_WjData, whose pay items must start out as zero or empty text and not as Null.
TEST_P(CardSaveTest, NewPersonWritesBothRowsWithEveryItemEmpty)
{
    CardEntry e = newEntry();
    // The apostrophe would end an SQL literal early if the name were pasted into the statement
    // unescaped.
    e.name = u"O'Neil"_s;
    e.inDate = u"2025-1-2"_s;
    // Saved without the surrounding blanks; the row is expected to hold just the two characters.
    e.memo = u"  备注  "_s;
    // Stored the other way round: chinese false is expected as bForeign 1.
    e.chinese = false;
    e.taxed = true;
    e.bankName = u"建设银行"_s;
    e.account = u"9558"_s;
    // Keyed by field number, so 2 goes to column M2, while M1, which has no entry here, stays
    // Null.
    e.extras = {{2, u"139"_s}};
    // An item of another category counts too: the account-wide list decides.
    builder().category(u"002"_s).number(u"奖金"_s, 2);
    // The id names the item's column in WA_WjData, so it can be looked up only once the item
    // exists.
    const int other = builder().itemId(u"奖金"_s);

    const PersonCard::SaveResult r = save(CardMode::Add, e);
    ASSERT_TRUE(r.saved) << (r.message ? r.message->text.toStdString() : std::string());
    EXPECT_FALSE(m_lock.held);

    db::SuiteRecordset psn = db().openRecordset(
        u"SELECT cPsn_Name, cDept_num, iPsnGrd_id, cAccount, i_id, dInTime, dWjTFTime, cMemo, bForeign, bTaxBz,"
        " iPsnMove, M1, M2 FROM WA_psn WHERE cWjGradeNum = '001' AND cPsn_Num = '0005'"_s);
    // An ASSERT, since first() on an empty row list is not allowed.
    ASSERT_EQ(psn.RecordCount(), 1);
    // The indexes below follow the column order of the SELECT; a column added in its middle shifts
    // the rest.
    const auto& p = psn.rows().first();
    EXPECT_EQ(p[0].toString(), u"O'Neil"_s);
    EXPECT_EQ(p[1].toString(), u"02"_s);
    EXPECT_EQ(p[2].toInt(), 2);
    EXPECT_EQ(p[3].toString(), u"9558"_s);
    EXPECT_EQ(p[4].toInt(), 2);
    // Only the date part is compared, because the text of a stored date may go on with a time.
    EXPECT_EQ(p[5].toString().left(10), u"2025-01-02"_s);
    EXPECT_TRUE(p[6].isNull()) << p[6].toString().toStdString() << p[6].typeName();
    EXPECT_EQ(p[7].toString(), u"备注"_s);
    EXPECT_EQ(p[8].toInt(), 1);
    EXPECT_EQ(p[9].toInt(), 1);
    EXPECT_EQ(p[10].toInt(), 0);
    EXPECT_TRUE(p[11].isNull());
    EXPECT_EQ(p[12].toString(), u"139"_s);

    const QString number = db::ident::itemColumn(builder().itemId(u"基本工资"_s));
    const QString text = db::ident::itemColumn(builder().itemId(u"备注"_s));
    db::SuiteRecordset data = db().openRecordset(
        u"SELECT cPsn_Name, cDept_Num, cPreDeptNum, iPsnGrd_id, iYear, iMonth, iAccMonth, bTFBZ, bDCBZ, F_1, F_6, "_s
        + number + u", "_s + text + u", "_s + db::ident::itemColumn(other)
        + u" FROM WA_WjData WHERE cWjGradeNum = '001' AND cPsn_Num = '0005'"_s);
    ASSERT_EQ(data.RecordCount(), 1);
    const auto& d = data.rows().first();
    EXPECT_EQ(d[0].toString(), u"O'Neil"_s);
    EXPECT_EQ(d[1].toString(), u"02"_s);
    // A new person's previous department starts out equal to his department.
    EXPECT_EQ(d[2].toString(), u"02"_s);
    EXPECT_EQ(d[3].toInt(), 2);
    EXPECT_EQ(d[4].toInt(), 2025);
    EXPECT_EQ(d[5].toInt(), 3);
    EXPECT_EQ(d[6].toInt(), 3);
    EXPECT_EQ(d[7].toInt(), 0);
    EXPECT_EQ(d[8].toInt(), 0);
    // Positions 9 and 10 are F_1 and F_6, 11 is 基本工资, and 13 is the item of category 002. Null is
    // tested separately because a Null value also converts to 0.0.
    for (int i : {9, 10, 11, 13}) {
        EXPECT_FALSE(d[i].isNull()) << i;
        EXPECT_EQ(d[i].toDouble(), 0.0) << i;
    }
    EXPECT_FALSE(d[12].isNull());
    // Position 12 is the text item. The Null test above is needed since Null would read as an
    // empty string too.
    EXPECT_EQ(d[12].toString(), u""_s);
}

// A name is part of how rows of a person are found, so a rename has to carry over to the month
// rows, the tax rows and the personal row together.
TEST_P(CardSaveTest, RenameReachesEveryMonthAndTheTaxRows)
{
    run(u"INSERT INTO WA_SDS (cWjGradeNum, cPsn_Num, cPsn_Name, iSD_month) VALUES ('001', '0001', '张三', 2),"
        " ('001', '0001', '张三', 3)"_s);
    // Puts the old name on each month row of 0001, so the rename has two rows to reach and the
    // count of 2 below has a known start.
    run(u"UPDATE WA_WjData SET cPsn_Name = '张三' WHERE cPsn_Num = '0001'"_s);
    CardEntry e = edited();
    e.name = u"张叁"_s;
    const PersonCard::SaveResult r = save(CardMode::Edit, e, u"0001"_s, u"张三"_s);
    ASSERT_TRUE(r.saved) << (r.message ? r.message->text.toStdString() : std::string());
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjData WHERE cPsn_Num = '0001' AND cPsn_Name = '张叁'"_s), 2);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_SDS WHERE cPsn_Num = '0001' AND cPsn_Name = '张叁'"_s), 2);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Num = '0001' AND cPsn_Name = '张叁'"_s), 1);
    // No month row is left behind under the old name.
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjData WHERE cPsn_Name = '张三'"_s), 0);
}

// WA_SDS may be absent from an account. The rename must then skip the tax rows instead of failing
// the save.
TEST_P(CardSaveTest, RenameWithoutTaxTableStillSaves)
{
    run(u"DROP TABLE WA_SDS"_s);
    CardEntry e = edited();
    e.name = u"张叁"_s;
    ASSERT_TRUE(save(CardMode::Edit, e, u"0001"_s, u"张三"_s).saved);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Name = '张叁'"_s), 1);
}

// The tax rows are refused after other writes have been made, so this shows that the save is one
// unit: names, department and memo all go back.
TEST_P(CardSaveTest, FailureInTheLastWriteKeepsNamesAndRows)
{
    // Gives the rename a tax row to update, which is where the injected failure strikes.
    run(u"INSERT INTO WA_SDS (cWjGradeNum, cPsn_Num, cPsn_Name, iSD_month) VALUES ('001', '0001', '张三', 3)"_s);
    refuse(u"UPDATE"_s, u"WA_SDS"_s);
    CardEntry e = edited();
    e.name = u"张叁"_s;
    // Department and memo change along with the name, so both WA_psn and WA_WjData hold something
    // that must be undone.
    e.deptCode = u"02"_s;
    e.memo = u"changed"_s;
    const PersonCard::SaveResult r = save(CardMode::Edit, e, u"0001"_s, u"张三"_s);
    EXPECT_FALSE(r.saved);
    ASSERT_TRUE(r.message);
    // Only the beginning is fixed; the database's own error text follows after the line break.
    EXPECT_TRUE(r.message->text.startsWith(u"数据存盘失败，请稍后再试。  \n"_s)) << r.message->text.toStdString();
    EXPECT_THAT(r.message->text, wj::test::containsText(u"injected failure"_s));
    EXPECT_EQ(r.message->title, u"工资管理"_s);
    EXPECT_EQ(r.message->icon, shell::Notifier::Icon::Warning);
    EXPECT_FALSE(m_lock.held);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Name = '张叁'"_s), 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjData WHERE cPsn_Name = '张叁'"_s), 0);
    EXPECT_EQ(value(u"SELECT cDept_Num FROM WA_WjData WHERE cPsn_Num = '0001' AND iMonth = 3"_s).toString(),
              u"01"_s);
    EXPECT_TRUE(value(u"SELECT cMemo FROM WA_psn WHERE cPsn_Num = '0001'"_s).isNull());
}

// Another workstation holds 张三's rows in an unfinished save: the card's save
// waits its lock wait, then says so in the module's words, never the database's.
TEST_P(CardSaveTest, ARowHeldElsewhereIsSaidInTheModulesWords)
{
    const std::unique_ptr<db::SuiteDatabase> other = otherWorkstation();
    // The open transaction keeps the other connection's change uncommitted, and the row held,
    // until the rollback below.
    db::Transaction held(*other);
    ASSERT_TRUE(other->execute(u"UPDATE WA_psn SET cMemo = 'elsewhere' WHERE cPsn_Num = '0001'"_s));
    // A short wait keeps the test quick; the save gives up after 50 milliseconds.
    ASSERT_TRUE(db().setLockWait(std::chrono::milliseconds(50)).ok());
    CardEntry e = edited();
    e.memo = u"here"_s;
    const PersonCard::SaveResult r = save(CardMode::Edit, e, u"0001"_s, u"张三"_s);
    EXPECT_FALSE(r.saved);
    ASSERT_TRUE(r.message);
    EXPECT_EQ(r.message->text, u"数据正被其他工作站使用，请稍后再试。"_s);
    EXPECT_FALSE(m_lock.held);
    // Rolled back before reading, so that the query neither waits for the held row nor depends on
    // the uncommitted memo. Null then means that neither workstation's text was kept.
    held.rollback();
    EXPECT_TRUE(value(u"SELECT cMemo FROM WA_psn WHERE cPsn_Num = '0001'"_s).isNull());
}

// The card shows 张三; the other workstation deletes him before the card is
// saved. The save says he is gone and brings back no row of his.
TEST_P(CardSaveTest, APersonDeletedElsewhereIsNotSavedBack)
{
    // Built by hand and not through the save helper, because the deletion has to fall between open
    // and save.
    PersonCard card(m_store, cardContext(), CardMode::Edit);
    ASSERT_TRUE(card.open().ok());
    const std::unique_ptr<db::SuiteDatabase> other = otherWorkstation();
    // The scope is category, month, year here, whereas FileScope in the import tests takes the
    // year first.
    ASSERT_TRUE(PersonStore(*other).remove({u"001"_s, 3, 2025}, u"0001"_s, u"张三"_s).ok());
    CardEntry e = edited();
    e.memo = u"changed"_s;
    const PersonCard::SaveResult r = card.save(e, m_lock, u"0001"_s, u"张三"_s);
    EXPECT_FALSE(r.saved);
    ASSERT_TRUE(r.message);
    EXPECT_EQ(r.message->text, u"该人员已被删除，不能修改！"_s);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Num = '0001'"_s), 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjData WHERE cPsn_Num = '0001' AND cPsn_Name = '张三'"_s), 0);
}

TEST_P(CardSaveTest, RefusedLockWritesNothing)
{
    // A lock that is refused when asked for.
    FakeLock busy(false);
    PersonCard card(m_store, cardContext(), CardMode::Add);
    ASSERT_TRUE(card.open().ok());
    const PersonCard::SaveResult r = card.save(newEntry(), busy);
    EXPECT_FALSE(r.saved);
    ASSERT_TRUE(r.message);
    // The bare text with nothing after it: no database error took part, unlike the failed write
    // above, whose message carries one.
    EXPECT_EQ(r.message->text, u"数据存盘失败，请稍后再试。  "_s);
    EXPECT_EQ(r.message->title, u"工资管理"_s);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Num = '0005'"_s), 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjData WHERE cPsn_Num = '0005'"_s), 0);
}

// check and save are two moments. A number that was free at the check can be taken by the time of
// the save, so save repeats the duplicate check once it holds the lock.
TEST_P(CardSaveTest, NumberSavedElsewhereSinceTheCheckIsRefusedUnderTheLock)
{
    PersonCard card(m_store, cardContext(), CardMode::Add);
    ASSERT_TRUE(card.open().ok());
    const CardEntry e = newEntry();
    // Shows the number 0005 was still free, so the later refusal comes from the row inserted
    // below.
    ASSERT_FALSE(card.check(e));
    run(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, iMonth) VALUES ('001', '0005', '别人', 3)"_s);
    const PersonCard::SaveResult r = card.save(e, m_lock);
    EXPECT_FALSE(r.saved);
    ASSERT_TRUE(r.message);
    EXPECT_EQ(r.message->text, u"  人员编号不允许重复    "_s);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Num = '0005'"_s), 0);
    EXPECT_FALSE(m_lock.held);
}

// The card's check passed; before the save, the other workstation gives the
// new person's bank account to 张三, or a row of 张三's number the name the card
// renames him to. The save checks both again under the lock and writes nothing.
TEST_P(CardSaveTest, AnAccountOrANameGivenElsewhereSinceTheCheckIsRefusedUnderTheLock)
{
    struct Case
    {
        const char* what;
        CardMode mode;
        // The complete entry, not a change to one, since check and save must see the same values.
        CardEntry entry;
        // The statement the other workstation runs between check and save.
        QString elsewhere;
        QString refusal;
        CardField field;
        QString unchanged; // a count that stays 0 or 1 when nothing was written
        int expected;
    };
    CardEntry added = newEntry();
    added.bankName = u"工商银行"_s;
    // Eight digits and not in use when the check runs, so the check passes until 0001 is given the
    // same account.
    added.account = u"62229999"_s;
    CardEntry renamed = edited();
    renamed.name = u"李雷"_s;
    const Case cases[] = {
        {"a new person's account", CardMode::Add, added,
         u"UPDATE WA_psn SET cAccount = '62229999' WHERE cPsn_Num = '0001'"_s, u"  同一银行账号不允许相同    "_s,
         CardField::Account, u"SELECT count(*) FROM WA_psn WHERE cPsn_Num = '0005'"_s, 0},
        {"a renamed person's new name", CardMode::Edit, renamed,
         u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, iMonth) VALUES ('001', '0001', '李雷', 3)"_s,
         u"  系统不允许人员编号，人员姓名同时重复    "_s, CardField::Name,
         u"SELECT count(*) FROM WA_psn WHERE cPsn_Num = '0001' AND cPsn_Name = '张三'"_s, 1},
    };
    // Nothing is rolled back between the cases: 0001 already has the account 62229999 when the
    // second one starts, and its check still has to pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PersonCard card(m_store, cardContext(), c.mode);
        ASSERT_TRUE(card.open().ok());
        const CardEntry& e = c.entry;
        ASSERT_FALSE(card.check(e));
        // Connected after the check, so the change is certain to come later than the card's own
        // look at the data.
        const std::unique_ptr<db::SuiteDatabase> other = otherWorkstation();
        ASSERT_TRUE(other->execute(c.elsewhere));
        // An add has no stored person to name; an edit names him by his old number and name, not
        // by the new one in the entry.
        const PersonCard::SaveResult r =
            c.mode == CardMode::Add ? card.save(e, m_lock) : card.save(e, m_lock, u"0001"_s, u"张三"_s);
        EXPECT_FALSE(r.saved);
        ASSERT_TRUE(r.message);
        EXPECT_EQ(r.message->text, c.refusal);
        EXPECT_EQ(r.message->field, c.field);
        EXPECT_EQ(count(c.unchanged), c.expected);
        EXPECT_FALSE(m_lock.held);
    }
}

TEST_P(CardSaveTest, DepartmentOutsideTheOperatorsRightsIsRefused)
{
    CardContext c = cardContext();
    c.depts = shell::AuthList::departments({u"01"_s});
    PersonCard card(m_store, c, CardMode::Add);
    ASSERT_TRUE(card.open().ok());
    // The card offers department 01 alone, yet newEntry() names 02. save therefore has to judge
    // the rights itself and can't rely on what the list offered.
    ASSERT_EQ(card.departments().size(), 1);
    const PersonCard::SaveResult r = card.save(newEntry(), m_lock); // department 02
    EXPECT_FALSE(r.saved);
    ASSERT_TRUE(r.message);
    EXPECT_EQ(r.message->text, u"此操作员没有访问此部门的权限！"_s);
    // Rights are refused with a warning, while the refusals of check use the critical icon.
    EXPECT_EQ(r.message->icon, shell::Notifier::Icon::Warning);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Num = '0005'"_s), 0);
}

// The card of an operator of department 01 shows 张三 there; before it is
// saved, another workstation moves him to 02. The save checks his stored
// department again under the lock and writes nothing of his.
TEST_P(CardSaveTest, APersonMovedElsewhereOutOfTheOperatorsRightsIsNotSaved)
{
    CardContext c = cardContext();
    c.depts = shell::AuthList::departments({u"01"_s});
    PersonCard card(m_store, c, CardMode::Edit);
    ASSERT_TRUE(card.open().ok());
    const std::unique_ptr<db::SuiteDatabase> other = otherWorkstation();
    // Only the stored department moves. The entry still names 01, which the operator may use, so
    // the refusal can come only from looking at the stored row.
    ASSERT_TRUE(other->execute(u"UPDATE WA_psn SET cDept_num = '02' WHERE cPsn_Num = '0001'"_s));
    CardEntry e = edited();
    e.memo = u"changed"_s;
    const PersonCard::SaveResult r = card.save(e, m_lock, u"0001"_s, u"张三"_s);
    EXPECT_FALSE(r.saved);
    ASSERT_TRUE(r.message);
    EXPECT_EQ(r.message->text, u"此操作员没有访问此部门的权限！"_s);
    // Still 02: the save did not move him back to the department the card was showing.
    EXPECT_EQ(value(u"SELECT cDept_num FROM WA_psn WHERE cPsn_Num = '0001'"_s).toString(), u"02"_s);
    EXPECT_TRUE(value(u"SELECT cMemo FROM WA_psn WHERE cPsn_Num = '0001'"_s).isNull());
    EXPECT_FALSE(m_lock.held);
}

// iPsnMove holds the month of the move or stop. With business month 3, a stored month before 3 is
// kept, while Null, 3 or a later month is rewritten: to 3 when pay is stopped and to 0 when not. A
// stored 5 with pay stopped becomes 3, and a stored 1 stays 1.
TEST_P(CardSaveTest, MoveMonthAndPreviousDepartmentRules)
{
    struct Case
    {
        const char* label;
        // Null is given with the type int, so the bound parameter has a type even without a value.
        QVariant stored;
        bool stopped;
        int expected;
    };
    const QList<Case> cases = {
        {"Null with pay stopped", QVariant(QMetaType::fromType<int>()), true, 3},
        {"Null without", QVariant(QMetaType::fromType<int>()), false, 0},
        {"an earlier month stays", 1, true, 1},
        {"the month itself is rewritten", 3, false, 0},
        {"a later month is rewritten", 5, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        run(u"UPDATE WA_psn SET iPsnMove = ? WHERE cPsn_Num = '0001'"_s, {c.stored});
        CardEntry e = edited();
        e.stopped = c.stopped;
        ASSERT_TRUE(save(CardMode::Edit, e, u"0001"_s, u"张三"_s).saved);
        EXPECT_EQ(value(u"SELECT iPsnMove FROM WA_psn WHERE cPsn_Num = '0001'"_s).toInt(), c.expected);
        // The month row's stop flag follows the tick in each case, also where the move month is
        // left alone.
        EXPECT_EQ(value(u"SELECT bTFBZ FROM WA_WjData WHERE cPsn_Num = '0001' AND iMonth = 3"_s).toInt(),
                  c.stopped ? 1 : 0);
    }

    // The previous department is set once, while Null, and then kept.
    run(u"UPDATE WA_WjData SET cPreDeptNum = NULL"_s);
    CardEntry e = edited();
    e.deptCode = u"02"_s;
    // The previous department is Null here, so this save fills it with 02, the department being
    // saved.
    ASSERT_TRUE(save(CardMode::Edit, e, u"0001"_s, u"张三"_s).saved);
    e.deptCode = u"01"_s;
    // Moves him back to 01. The department follows in both tables, while the previous department
    // is no longer Null and so keeps 02.
    ASSERT_TRUE(save(CardMode::Edit, e, u"0001"_s, u"张三"_s).saved);
    EXPECT_EQ(value(u"SELECT cPreDeptNum FROM WA_WjData WHERE cPsn_Num = '0001' AND iMonth = 3"_s).toString(),
              u"02"_s);
    EXPECT_EQ(value(u"SELECT cDept_Num FROM WA_WjData WHERE cPsn_Num = '0001' AND iMonth = 3"_s).toString(),
              u"01"_s);
    EXPECT_EQ(value(u"SELECT cDept_num FROM WA_psn WHERE cPsn_Num = '0001'"_s).toString(), u"01"_s);
}

TEST_P(CardSaveTest, TwelveAdditionalFieldsAreWrittenAndEmptiedToNull)
{
    run(u"DELETE FROM WA_PsnMsg"_s);
    // The order runs against the numbers: field 1 is shown twelfth and field 12 first. Writing by
    // position instead of by number would put v2 into M11 and be noticed.
    for (int n = 1; n <= 12; ++n)
        run(u"INSERT INTO WA_PsnMsg (iNum, cMsgName, iOrder) VALUES (?, ?, ?)"_s,
            QVariantList{n, QString(u"字段"_s + QString::number(n)), 13 - n});
    CardEntry e = edited();
    // Field 1 is present but empty, which must end as Null and not as empty text; the others carry
    // their own number as a value.
    for (int n = 1; n <= 12; ++n)
        e.extras.insert(n, n == 1 ? QString() : u"v"_s + QString::number(n));
    ASSERT_TRUE(save(CardMode::Edit, e, u"0001"_s, u"张三"_s).saved);
    EXPECT_TRUE(value(u"SELECT M1 FROM WA_psn WHERE cPsn_Num = '0001'"_s).isNull());
    for (int n = 2; n <= 12; ++n)
        EXPECT_EQ(value(u"SELECT "_s + db::ident::extraFieldColumn(n) + u" FROM WA_psn WHERE cPsn_Num = '0001'"_s)
                      .toString(),
                  u"v"_s + QString::number(n));
}

TEST_P(CardSaveTest, BankChoiceCutsAndCarries)
{
    PersonCard card(m_store, cardContext(), CardMode::Add);
    ASSERT_TRUE(card.open().ok());
    // Stored after the card was opened and still expected to count, so the carry length has to be
    // read when it is used and not at open.
    ASSERT_TRUE(db().execute(u"INSERT INTO AccInformation (cSysID, cID, cCaption, cName, cDefault)"
                             " VALUES ('WA', '90', '带出长度', '建设银行', '4')"_s))
        << db().lastError().toStdString();

    // No bank: the account is off and empty.
    const PersonCard::BankChoice none = card.chooseBank({}, u"123"_s);
    EXPECT_FALSE(none.enabled);
    EXPECT_TRUE(none.account.isEmpty());
    EXPECT_EQ(none.maxLength, 0);

    // A bank shorter than the account: told, limited, and a fresh carry empties the account.
    const PersonCard::BankChoice cut = card.chooseBank(u"工商银行"_s, u"1234567890"_s);
    EXPECT_TRUE(cut.enabled);
    EXPECT_TRUE(cut.cut);
    EXPECT_EQ(cut.maxLength, 8);
    EXPECT_TRUE(cut.account.isEmpty());
    // Exactly eight digits fit, so nothing is reported as cut.
    EXPECT_FALSE(card.chooseBank(u"工商银行"_s, u"12345678"_s).cut);

    // The first save with a bank keeps its account; later persons start with its first four characters.
    card.keepCarry(u"建设银行"_s, u"95580001"_s);
    // The second call must change nothing: 95580001 was kept first, so the next person starts with
    // 9558 and not 1111.
    card.keepCarry(u"建设银行"_s, u"11110000"_s);
    EXPECT_FALSE(card.carryFresh(u"建设银行"_s));
    EXPECT_EQ(card.chooseBank(u"建设银行"_s, {}).account, u"9558"_s);
    // The carry is kept per bank; using one leaves the others fresh.
    EXPECT_TRUE(card.carryFresh(u"工商银行"_s));
    // "无银行" is not offered.
    EXPECT_FALSE(card.bank(u"无银行"_s));

    // A new opening starts fresh.
    ASSERT_TRUE(card.open().ok());
    EXPECT_TRUE(card.carryFresh(u"建设银行"_s));
}

TEST_P(CardSaveTest, UntickingTransferredOutWhileTheNumberIsInUse)
{
    PersonCard card(m_store, cardContext(), CardMode::Edit);
    ASSERT_TRUE(card.open().ok());
    // 0003 is transferred out and nobody else uses his number, so the tick may be removed.
    EXPECT_FALSE(card.untickTransferred(u"0003"_s));
    // An active row with the same number under another name. Bringing 王五 back now would leave two
    // active persons with 0003.
    run(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, iMonth, bDCBZ) VALUES ('001', '0003', '新王五', 3, 0)"_s);
    const std::optional<CardMessage> m = card.untickTransferred(u"0003"_s);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text, u"人员编号已使用，不允许重复 ！"_s);
    EXPECT_EQ(m->title, u"人员档案"_s);
}

// Covers two gates before the page is opened: whether there is a person to show, and whether the
// operator may see his department and any item.
TEST_P(CardSaveTest, PageEditChecks)
{
    PersonCard card(m_store, cardContext(), CardMode::Edit);
    ASSERT_TRUE(card.open().ok());
    // 0003 is stored but transferred out, which counts as nobody here.
    const std::optional<CardMessage> nobody = card.pageEditPerson(u"0003"_s);
    ASSERT_TRUE(nobody);
    EXPECT_EQ(nobody->text, u"没有人员不能进入数据档案。"_s);
    EXPECT_EQ(nobody->title, u"工资管理"_s);
    EXPECT_FALSE(card.pageEditPerson(u"0001"_s));

    using shell::AuthList;
    const QString noDept = u"此操作员没有访问此部门的权限！"_s;
    const QString noItem = u"此操作员没有访问任何项目的权限！"_s;
    // The department is judged first and the items after it. Having one permitted item is enough,
    // as the last row shows.
    const struct
    {
        AuthList depts;
        AuthList items;
        QString text;
    } cases[] = {
        {AuthList::none(), AuthList::all(), noDept},
        {AuthList::departments({u"02"_s}), AuthList::all(), noDept},
        {AuthList::departments({u"01"_s}), AuthList::none(), noItem},
        {AuthList::all(), AuthList::items({7}), {}},
    };
    for (const auto& c : cases) {
        // Called on the class, without a card: the answer depends on the two lists and the
        // department code alone.
        const std::optional<CardMessage> m = PersonCard::pageEditRights(c.depts, c.items, u"01"_s);
        EXPECT_EQ(m ? m->text : QString(), c.text);
        if (m)
            EXPECT_EQ(m->icon, shell::Notifier::Icon::Warning);
    }
}

// The TEST_P bodies run only for suites instantiated here, so a new parameterised class needs a
// line of its own.
WJ_INSTANTIATE_DB_TEST(CardCheckTest);
WJ_INSTANTIATE_DB_TEST(CardSaveTest);

} // namespace
} // namespace wj::personnel::test
