/*
 * Exercises the copying of persons from one payroll category into the open one against a database,
 * from the choice of the source persons to the rows finally written. The fixture seeds category
 * 002 as source beside 001, turns condition rows into a CopyCondition by means of name lookups,
 * and builds the PsnCopy under test. A run lists the source persons through the store, puts
 * doubtful ones to a question callback, reports left-out ones to a note callback and returns an
 * Outcome; the tests script the callbacks and then read the tables with plain SQL. Cases that
 * share a test either roll their transaction back or, where a second connection must see the rows,
 * commit and restore 001 by hand.
 */
#include "personnel/psncopy.h"
#include "personnel/tests/personnelfixture.h"
#include "setup/datarights.h"
#include "setup/rightsstore.h"

#include <gtest/gtest.h>

#include <functional>

namespace wj::personnel::test {

// Category 002 (March open) beside the fixture's 001:
//   0001 张三   办公室  the same person as in 001
//   0002 李二   销售部  001 has 0002 under the name 李四
//   0003 王五   办公室  transferred out of 001 earlier
//   0004 赵四   销售部  new, M1 = 'A', bank 2 account 9
//   0005 钱五   仓库    a department 001 does not have
//   0006 孙六   办公室  bank 1 account 62220001: 001's 0001 has it
//   0007 周七   办公室  transferred out of 002
//   0008 吴八   办公室  new, M1 Null
// 003 has closed March and is never offered; nor is '000'.
class PsnCopyTest : public PersonnelTest
{
protected:
    // Adds the source categories to the base fixture's data, then creates the store and the
    // lookups that condition() needs. The order matters: the lookups are read from the rows
    // entered above them, and the updates need the persons to exist.
    void SetUp() override
    {
        PersonnelTest::SetUp();
        // The base SetUp returns before it creates the builder when the test is skipped, so
        // builder() would dereference a null pointer here.
        if (IsSkipped())
            return;
        auto& b = builder();
        // The builder works on the category and month named last, so the departments and persons
        // that follow belong to March of 002 until 003 is opened.
        b.category(u"002"_s, u"临时工"_s).lastClosed(2025, 2).month(2025, 3);
        b.department(u"01"_s, u"办公室"_s).department(u"02"_s, u"销售部"_s).department(u"03"_s, u"仓库"_s);
        b.person(u"0001"_s, u"张三"_s, u"01"_s, 1);
        b.person(u"0002"_s, u"李二"_s, u"02"_s, 2);
        b.person(u"0003"_s, u"王五"_s, u"01"_s, 1);
        b.person(u"0004"_s, u"赵四"_s, u"02"_s, 2);
        b.person(u"0005"_s, u"钱五"_s, u"03"_s, 1);
        b.person(u"0006"_s, u"孙六"_s, u"01"_s, 1);
        b.transferred(u"0007"_s, u"周七"_s, u"01"_s, 1);
        b.person(u"0008"_s, u"吴八"_s, u"01"_s, 1);
        b.category(u"003"_s).lastClosed(2025, 3).month(2025, 4);
        ASSERT_TRUE(b.ok()) << b.error().toStdString();
        // 0004 gets a value in each kind of column the copy has to carry over: a text field, a
        // bank with its account and a date. His M1 = 'A' is also what the text conditions search
        // for.
        run(u"UPDATE WA_psn SET M1 = 'A', i_id = 2, cAccount = '9', dInTime = ? WHERE cWjGradeNum = '002'"
            " AND cPsn_Num = '0004'"_s,
            {QDate(2024, 7, 1)});
        // The same number with the same bank and account is no conflict.
        run(u"UPDATE WA_psn SET M1 = '', M2 = 'x', i_id = 1, cAccount = '62220001' WHERE cWjGradeNum = '002' AND cPsn_Num = '0001'"_s);
        // The same bank and account as 001's 0001, but under another number: this is the conflict
        // that filters 0006 out with a note.
        run(u"UPDATE WA_psn SET i_id = 1, cAccount = '62220001' WHERE cWjGradeNum = '002' AND cPsn_Num = '0006'"_s);
        // Differs from the month 3 on purpose: the copied month row must show 4, which proves that
        // the value comes from the source row and is not derived from the open month.
        run(u"UPDATE WA_WjData SET iAccMonth = 4 WHERE cWjGradeNum = '002' AND cPsn_Num = '0004'"_s);
        // Without a WHERE clause this gives the categories entered so far the same number length,
        // which a copy requires. RefusalsAndRights later sets 002 to 6 to break that.
        run(u"UPDATE WA_account SET iPsn_len = 4"_s);
        run(u"INSERT INTO WA_account (cWjGradeNum, cWjGradeName, cMoney, iLastMonth) VALUES ('000', '账套', '', 0)"_s);
        m_store = std::make_unique<PsnCopyStore>(db());
        // Condition rows carry displayed names, while the person file stores codes and ids; these
        // two maps translate, for example 销售部 to 02 and 干部 to 2. If a read fails, its map stays
        // empty and the names of that kind are not found.
        for (const auto& [code, name] : m_store->leafDepartments(u"002"_s).valueOr())
            m_depts.insert(name, code);
        for (const auto& [id, name] : m_store->grades().valueOr())
            m_grades.insert(name, id);
        // A condition row refers to a field by its position in this list: 0 is the department, 1
        // the person category and 2 the text column M1. Reordering the list changes the meaning of
        // the rows in the tests below.
        m_fields = {{u"部门"_s, 1, 0}, {u"人员类别"_s, 2, 0}, {u"身份证号"_s, 0, 1}};
    }

    // Builds the condition from the source's caption, in the same form as CopySource::entry()
    // gives it, and four rows. An argument of {} makes four default rows, which restrict nothing.
    CopyCondition condition(const std::array<CopyRow, 4>& rows) const
    {
        return copyCondition(u"002 临时工"_s, m_fields, rows, m_depts, m_grades);
    }
    // Numbers of the persons the store selects for March, in the order the store returns them,
    // with no limit on departments. No copy is run, so the persons that a copy would filter out
    // later, such as 0005 and 0006, are still in the result.
    QStringList chosen(const std::array<CopyRow, 4>& rows)
    {
        const Result<QList<CopyPerson>> persons = m_store->persons(condition(rows), 3, shell::AuthList::all());
        EXPECT_TRUE(persons.ok()) << persons.error().text().toStdString();
        QStringList out;
        for (const CopyPerson& p : persons.valueOr())
            out << p.number();
        return out;
    }
    // A copy into March 2025 of 001 by an operator who may see all of 001's departments; the
    // argument narrows the departments of the source category alone. Tests that narrow 001's own
    // departments build the CopyContext themselves.
    PsnCopy copy(shell::AuthList sourceDepts = shell::AuthList::all())
    {
        return PsnCopy(*m_store, CopyContext{u"001"_s, 3, shell::AuthList::all(), std::move(sourceDepts), 2025});
    }

    std::unique_ptr<PsnCopyStore> m_store;
    QHash<QString, QString> m_depts;
    QHash<QString, int> m_grades;
    // Fields a condition row can name, addressed by position.
    QList<CopyField> m_fields;
};

// The list is compared as a whole, so it also shows that 001, the open category passed in, is not
// offered as its own source.
TEST_P(PsnCopyTest, SourcesAreOtherCategoriesWithTheMonthOpen)
{
    const Result<QList<CopySource>> sources = m_store->sources(u"001"_s, 3);
    ASSERT_TRUE(sources.ok());
    QStringList entries;
    for (const CopySource& s : sources.value())
        entries << s.entry();
    EXPECT_EQ(entries, QStringList{u"002 临时工"_s});
}

// Runs each set of condition rows through the store's selection and compares the numbers found,
// order included.
TEST_P(PsnCopyTest, ConditionRowsChooseThePersons)
{
    const CopyRow none;
    // The connector comes first in CopyRow but last here, so that the cases can leave it out;
    // unless told otherwise a row is joined with 且.
    const auto row = [](int field, const char* op, const QString& value, bool orConnector = false) {
        return CopyRow{orConnector, field, QString::fromUtf8(op), value};
    };
    struct Case
    {
        const char* what;
        std::array<CopyRow, 4> rows;
        QStringList numbers;
    };
    // 0007 is missing because he is transferred out of 002. 0003 is present: his transfer is
    // recorded in 001, and the selection of source persons goes by 002.
    const QStringList everyone{u"0001"_s, u"0002"_s, u"0003"_s, u"0004"_s, u"0005"_s, u"0006"_s, u"0008"_s};
    // In the <> case, SQL's M1 <> 'A' is not true for a Null M1, so the selection must admit Null
    // explicitly: 0001 holds an empty text, 0008 holds Null, and both are expected. In the 或 case,
    // the empty second row is passed over and 仓库 (0005) or M1 = 'A' (0004) gives two persons. In
    // the last case, quotes spliced into the SQL would end the text early and alter the condition;
    // the empty result shows that the whole value is compared with M1.
    const Case cases[] = {
        {"no rows: all but the transferred", {none, none, none, none}, everyone},
        {"department", {row(0, "=", u"销售部"_s), none, none, none}, {u"0002"_s, u"0004"_s}},
        {"an incomplete row counts for nothing", {row(0, "=", u""_s), none, none, none}, everyone},
        {"category <>", {row(1, "<>", u"工人"_s), none, none, none}, {u"0002"_s, u"0004"_s}},
        {"text = ", {row(2, "=", u"A"_s), none, none, none}, {u"0004"_s}},
        {"text <> takes empty and Null", {row(2, "<>", u"A"_s), none, none, none},
         {u"0001"_s, u"0002"_s, u"0003"_s, u"0005"_s, u"0006"_s, u"0008"_s}},
        {"且", {row(0, "=", u"销售部"_s), row(1, "=", u"干部"_s), none, none}, {u"0002"_s, u"0004"_s}},
        {"或 after a gap", {row(0, "=", u"仓库"_s), none, row(2, "=", u"A"_s, true), none}, {u"0004"_s, u"0005"_s}},
        // dept=仓库 and (grade=干部 or text=A): nesting from the bottom, not left to right
        {"nesting from the bottom",
         {row(0, "=", u"销售部"_s), row(1, "=", u"工人"_s), row(2, "=", u"A"_s, true), none},
         {u"0004"_s}},
        {"a name no longer found matches no one", {row(0, "=", u"已删部门"_s), none, none, none}, {}},
        {"an apostrophe is a value", {row(2, "=", u"A' OR '1'='1"_s), none, none, none}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chosen(c.rows), c.numbers) << c.what;
}

// One run without the check box that meets each kind of source person. 0001 is confirmed, 0002 has
// another name in 001, 0003 is transferred out there, 0005 has no department there, 0006 shares an
// account, and 0004 and 0008 are new. That leaves three copied and two questions.
TEST_P(PsnCopyTest, CopiesNewPersonsAndAsksForExistingOnes)
{
    QList<CopyQuestion> asked;
    // One answer for each expected question. A third question would call takeFirst on an empty
    // list, which Qt does not allow, so the list must grow if the seeded data causes more
    // questions.
    QList<CopyFormat> answers{CopyFormat::All, CopyFormat::Skip};
    QStringList notes;
    const PsnCopy::Outcome out = copy().run(
        condition({}), false,
        [&](const CopyQuestion& q) {
            asked << q;
            return answers.takeFirst();
        },
        [&](const QString& note) { notes << note; });
    ASSERT_EQ(out.kind, PsnCopy::Outcome::Kind::Copied) << out.reason.toStdString();
    EXPECT_EQ(out.message(), u"3 条满足条件的数据被复制  "_s); // 0001 overwritten, 0004 and 0008 new
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].number, u"0001"_s);
    EXPECT_FALSE(asked[0].skipOnly);
    EXPECT_EQ(asked[0].existingDept, u"办公室"_s);
    // Asked in spite of the earlier answer All: that answer covers persons of the same name, while
    // a number that belongs to someone else can only be skipped.
    EXPECT_EQ(asked[1].number, u"0002"_s);
    EXPECT_TRUE(asked[1].skipOnly);
    EXPECT_EQ(asked[1].existingName, u"李四"_s);
    EXPECT_EQ(asked[1].copiedName, u"李二"_s);
    EXPECT_EQ(asked[1].copiedDept, u"销售部"_s);
    EXPECT_EQ(notes, QStringList{u"复制人员中编号：0006 姓名：孙六\r与当前类别中同一银行账号重复,将被滤除！！！"_s});

    // 001 has had its own 0003 王五 since the base fixture, so his name is excluded; zero then means
    // that neither 0005 nor 0006 was added.
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cWjGradeNum = '001' AND cPsn_Num IN ('0003', '0005', '0006')"
                    " AND cPsn_Name <> '王五'"_s),
              0);
    EXPECT_EQ(value(u"SELECT cPsn_Name FROM WA_psn WHERE cWjGradeNum = '001' AND cPsn_Num = '0002'"_s).toString(),
              u"李四"_s);
    // The overwritten person took the source's values that are not Null.
    EXPECT_EQ(value(u"SELECT M1 || '/' || M2 FROM WA_psn WHERE cWjGradeNum = '001' AND cPsn_Num = '0001'"_s).toString(),
              u"/x"_s);
    // Department, person category, M1, bank and account all arrive as the source has them.
    // Concatenating with a Null gives Null, so a column that was not copied would spoil the whole
    // string instead of going unnoticed.
    EXPECT_EQ(value(u"SELECT cDept_num || '/' || iPsnGrd_id || '/' || M1 || '/' || i_id || '/' || cAccount FROM WA_psn"
                    " WHERE cWjGradeNum = '001' AND cPsn_Num = '0004'"_s)
                  .toString(),
              u"02/2/A/2/9"_s);
    EXPECT_EQ(value(u"SELECT dInTime FROM WA_psn WHERE cWjGradeNum = '001' AND cPsn_Num = '0004'"_s).toDate(),
              QDate(2024, 7, 1));
    const QString number = db::ident::itemColumn(builder().itemId(u"基本工资"_s));
    const QString text = db::ident::itemColumn(builder().itemId(u"备注"_s));
    // Reads year 2025, month 3, iAccMonth 4 from the source, bDCBZ 0, department 02, then the
    // number item at 0 and the text item empty rather than Null. The decimals are stripped because
    // the databases may write a zero amount as 0, 0.0 or 0.00.
    EXPECT_EQ(value(u"SELECT iYear || '/' || iMonth || '/' || iAccMonth || '/' || bDCBZ || '/' || cDept_Num || '/' || "_s
                    + number + u" || '/' || "_s + text
                    + u" FROM WA_WjData WHERE cWjGradeNum = '001' AND cPsn_Num = '0004'"_s)
                  .toString()
                  .replace(u".00"_s, u""_s)
                  .replace(u".0"_s, u""_s),
              u"2025/3/4/0/02/0/"_s);
    // Overwriting must reuse the March row and not add a second one. The month filter is needed
    // because 0001 also has a February row under his former name.
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjData WHERE cWjGradeNum = '001' AND cPsn_Num = '0001' AND iMonth = 3"_s),
              1);
}

// Runs two copies in a row on the same data: the first is cancelled midway, and the second has the
// check box ticked and starts from what the first one left behind.
TEST_P(PsnCopyTest, AnswersAndTheCheckBox)
{
    // 0001 has payroll data in 001: left out unless the check box overwrites everything.
    const QString number = db::ident::itemColumn(builder().itemId(u"基本工资"_s));
    // A pay other than 0 is what makes 0001 count as having payroll data; the fixture had entered
    // 0.
    run(u"UPDATE WA_WjData SET "_s + number + u" = 5 WHERE cWjGradeNum = '001' AND cPsn_Num = '0001'"_s);
    run(u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_num, iPsnGrd_id) VALUES"
        " ('001', '0008', '吴八', '01', 1)"_s); // same name, no month row
    int questions = 0;
    const auto noNotes = [](const QString&) {};
    {
        const PsnCopy::Outcome out = copy().run(
            condition({}), false,
            [&](const CopyQuestion& q) {
                ++questions;
                // 0002 is skipped so that the run goes on and writes 0004; the cancel comes at
                // 0008, the last source person.
                return q.number == u"0008"_s ? CopyFormat::Cancel : CopyFormat::Skip;
            },
            noNotes);
        EXPECT_EQ(out.kind, PsnCopy::Outcome::Kind::Cancelled);
        EXPECT_EQ(questions, 2); // 0002, 0008; 0001 left out for its payroll data
        // 0004 came before the cancel and stays.
        EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cWjGradeNum = '001' AND cPsn_Num = '0004'"_s), 1);
        // 0008 had an entry in 001 but no month row, and the cancelled question must not have
        // given him one.
        EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjData WHERE cWjGradeNum = '001' AND cPsn_Num = '0008'"_s), 0);
    }
    questions = 0;
    const PsnCopy::Outcome out = copy().run(
        condition({}), true,
        [&](const CopyQuestion& q) {
            ++questions;
            // With the check box ticked, persons of the same name are written over without a
            // question, so what is still asked can only be about a different name.
            EXPECT_TRUE(q.skipOnly);
            return CopyFormat::Skip;
        },
        noNotes);
    ASSERT_EQ(out.kind, PsnCopy::Outcome::Kind::Copied) << out.reason.toStdString();
    EXPECT_EQ(questions, 1); // only the other name
    // 0001 in spite of his pay, 0004, who has been in 001 since the first run, and 0008. 0002 is
    // skipped.
    EXPECT_EQ(out.copied, 3);
    EXPECT_EQ(value(u"SELECT M2 FROM WA_psn WHERE cWjGradeNum = '001' AND cPsn_Num = '0001'"_s).toString(), u"x"_s);
    // The person without month row got one from the source.
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjData WHERE cWjGradeNum = '001' AND cPsn_Num = '0008' AND iMonth = 3"_s),
              1);
}

// Each run here must finish without a question and leave 001 with as many persons as before.
// Copied with a count of 0 means that source persons were selected but all filtered out, whereas
// NoPerson means that the condition selected none.
TEST_P(PsnCopyTest, RefusalsAndRights)
{
    // Fails the test if it is called at all; Cancel then ends the run instead of letting it write.
    const auto never = [](const CopyQuestion&) {
        ADD_FAILURE() << "no question expected";
        return CopyFormat::Cancel;
    };
    const auto noNotes = [](const QString&) {};
    const int before = count(u"SELECT count(*) FROM WA_psn WHERE cWjGradeNum = '001'"_s);
    // Only the source category's departments the operator may see.
    PsnCopy::Outcome out = copy(shell::AuthList::departments({u"03"_s})).run(condition({}), false, never, noNotes);
    EXPECT_EQ(out.kind, PsnCopy::Outcome::Kind::Copied); // 0005 is of a department 001 lacks
    EXPECT_EQ(out.copied, 0);
    // Nor into departments of the open category outside them: 0004 is of 销售部.
    out = PsnCopy(*m_store, CopyContext{u"001"_s, 3, shell::AuthList::departments({u"01"_s}), shell::AuthList::all(), 2025})
              .run(condition({CopyRow{false, 2, u"="_s, u"A"_s}, CopyRow{}, CopyRow{}, CopyRow{}}), false, never,
                   noNotes);
    EXPECT_EQ(out.kind, PsnCopy::Outcome::Kind::Copied);
    EXPECT_EQ(out.copied, 0);
    // 0005 again, this time reached through the condition instead of the rights, and left out for
    // the same lack of a department in 001.
    out = copy().run(condition({CopyRow{false, 0, u"="_s, u"仓库"_s}, CopyRow{}, CopyRow{}, CopyRow{}}), false, never,
                     noNotes);
    EXPECT_EQ(out.copied, 0);
    out = copy().run(condition({CopyRow{false, 2, u"="_s, u"无此值"_s}, CopyRow{}, CopyRow{}, CopyRow{}}), false,
                     never, noNotes);
    EXPECT_EQ(out.kind, PsnCopy::Outcome::Kind::NoPerson);
    EXPECT_EQ(out.message(), u"  没有满足复制条件的数据"_s);
    // 6 against 001's 4. The condition is the empty one, which would lead to questions about 0001
    // and 0002, so the silence shows that the lengths are compared before any question.
    run(u"UPDATE WA_account SET iPsn_len = 6 WHERE cWjGradeNum = '002'"_s);
    out = copy().run(condition({}), false, never, noNotes);
    EXPECT_EQ(out.kind, PsnCopy::Outcome::Kind::LengthDiffers);
    EXPECT_EQ(out.message(), u"所选工资类别人员编号长度必须与本类别一致"_s);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cWjGradeNum = '001'"_s), before);
}

// The open category's 0001 is moved to 销售部, which the operator may not see: the copy
// neither names him in a question nor writes over him, whatever is ticked or answered.
TEST_P(PsnCopyTest, APersonOfTheOpenCategoryOutsideTheRightsIsLeftAlone)
{
    // The entry and the month row are moved together, as both carry the department.
    run(u"UPDATE WA_psn SET cDept_num = '02' WHERE cWjGradeNum = '001' AND cPsn_Num = '0001'"_s);
    run(u"UPDATE WA_WjData SET cDept_Num = '02' WHERE cWjGradeNum = '001' AND cPsn_Num = '0001' AND iMonth = 3"_s);
    const struct
    {
        const char* what;
        bool overwriteAll;
        QString name; // of 001's 0001
    } cases[] = {
        {"完全覆盖 ticked, the same name", true, u"张三"_s},
        {"another name, which would be asked about", false, u"张大"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The copy runs inside this transaction, and the rollback at the end of the case removes
        // the copied 0008 and the changed name, so the next case starts from the same rows.
        ASSERT_TRUE(db().begin().ok());
        run(u"UPDATE WA_psn SET cPsn_Name = ? WHERE cWjGradeNum = '001' AND cPsn_Num = '0001'"_s, {c.name});
        run(u"UPDATE WA_WjData SET cPsn_Name = ? WHERE cWjGradeNum = '001' AND cPsn_Num = '0001' AND iMonth = 3"_s,
            {c.name});
        // Entry and March row of 0001 as one string, so that a single comparison covers both
        // tables. The coalesce keeps a Null M2 visible; without it the whole string would turn
        // Null.
        const auto rowsOf0001 = [&] {
            return value(u"SELECT WA_psn.cPsn_Name || '/' || WA_psn.cDept_num || '/' || coalesce(WA_psn.M2, '<null>')"
                         " || '/' || WA_WjData.cPsn_Name || '/' || WA_WjData.cDept_Num FROM WA_psn INNER JOIN WA_WjData"
                         " ON WA_WjData.cWjGradeNum = WA_psn.cWjGradeNum AND WA_WjData.cPsn_Num = WA_psn.cPsn_Num"
                         " AND WA_WjData.iMonth = 3 WHERE WA_psn.cWjGradeNum = '001' AND WA_psn.cPsn_Num = '0001'"_s)
                .toString();
        };
        const QString before = rowsOf0001();
        // Makes sure that an overwrite would be seen: the source has department 01 and M2 = 'x',
        // while 001 has 02 and 555.
        ASSERT_EQ(before, c.name + u"/02/555/"_s + c.name + u"/02"_s);
        QStringList asked;
        const PsnCopy::Outcome out =
            PsnCopy(*m_store,
                    CopyContext{u"001"_s, 3, shell::AuthList::departments({u"01"_s}), shell::AuthList::all(), 2025})
                .run(
                    condition({}), c.overwriteAll,
                    [&](const CopyQuestion& q) {
                        asked << q.number + u' ' + q.existingName + u' ' + q.existingDept;
                        // Agrees to whatever is asked, so that a question wrongly put would also
                        // lead to a write that the comparison below detects.
                        return CopyFormat::Confirm;
                    },
                    [](const QString&) {});
        ASSERT_EQ(out.kind, PsnCopy::Outcome::Kind::Copied) << out.reason.toStdString();
        // 0004 would go into 销售部, 0002 already stands there in 001, and both are outside the
        // rights; 0003, 0005 and 0006 drop out as in an unrestricted copy. That leaves 0008.
        EXPECT_EQ(out.copied, 1) << "吴八 of 办公室 is copied";
        EXPECT_EQ(asked, QStringList{}) << "no question names him";
        EXPECT_EQ(rowsOf0001(), before) << "nothing written over him";
        ASSERT_TRUE(db().rollback().ok());
    }
}

// The open category holds 0001 张三 twice, an entry with its month row in 办公室 and
// one in 销售部, and the operator "clerk" may see 办公室 only. A copy over him would
// rewrite both entries, so he is left alone, whichever entry the database finds first.
TEST_P(PsnCopyTest, APersonEnteredTwiceIsLeftAloneWhenOneEntryIsOutsideTheRights)
{
    // The rights are stored and read back through DataRights, so the copy gets the list as the
    // program derives it for an operator, and the assertion makes sure it is 01 alone before the
    // cases rely on it.
    ASSERT_TRUE(setup::RightsStore(db()).saveRights(u"001"_s, u"clerk"_s, {false, {u"01"_s}, {}}).ok());
    setup::DataRights rights(db(), u"clerk"_s, u"001"_s, [](const QString&) { return false; });
    const shell::AuthList openDepts = rights.GetAuthList(true);
    ASSERT_EQ(openDepts, shell::AuthList::departments({u"01"_s})) << rights.lastError().toStdString();

    // Adds one complete 0001 in the given department, entry and March row, with the same number
    // and name each time; two calls make the double entry.
    const auto enter = [&](const QString& dept) {
        run(u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_num, iPsnGrd_id, M2, i_id, "
            u"cAccount)"
            " VALUES ('001', '0001', '张三', ?, 1, '555', 1, '62220001')"_s,
            {dept});
        run(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, iYear, iMonth,"
            " iAccMonth, bTFBZ, bDCBZ) VALUES ('001', '0001', '张三', ?, 1, 2025, 3, 3, 0, 0)"_s,
            {dept});
    };
    // Sorted by department, entries before month rows, so the result does not depend on the order
    // of entry and both cases can expect the same list.
    const auto rowsOf0001 = [&] {
        QStringList out;
        for (const auto& r :
             db().rows(u"SELECT cPsn_Name, cDept_num, coalesce(M2, '<null>') FROM WA_psn"
                       " WHERE cWjGradeNum = '001' AND cPsn_Num = '0001' ORDER BY cDept_num"_s)
                 .valueOr())
            out << r[0].toString() + u'/' + r[1].toString() + u'/' + r[2].toString();
        for (const auto& r : db().rows(u"SELECT cPsn_Name, cDept_Num FROM WA_WjData WHERE cWjGradeNum = '001'"
                                       " AND cPsn_Num = '0001' AND iMonth = 3 ORDER BY cDept_Num"_s)
                                 .valueOr())
            out << r[0].toString() + u'/' + r[1].toString();
        return out;
    };
    const struct
    {
        const char* what;
        QStringList order; // of the entries as entered
    } cases[] = {
        {"the entry within the rights entered first", {u"01"_s, u"02"_s}},
        {"the entry outside the rights entered first", {u"02"_s, u"01"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(db().begin().ok());
        run(u"DELETE FROM WA_psn WHERE cWjGradeNum = '001' AND cPsn_Num = '0001'"_s);
        run(u"DELETE FROM WA_WjData WHERE cWjGradeNum = '001' AND cPsn_Num = '0001' AND iMonth = 3"_s);
        // The order of insertion is what differs between the cases: a check that looked at just
        // the first row found would pass one of them and fail the other.
        for (const QString& dept : c.order)
            enter(dept);
        const QStringList before = rowsOf0001();
        ASSERT_EQ(before, (QStringList{u"张三/01/555"_s, u"张三/02/555"_s, u"张三/01"_s, u"张三/02"_s}));
        QStringList asked;
        const PsnCopy::Outcome out =
            PsnCopy(*m_store, CopyContext{u"001"_s, 3, openDepts, shell::AuthList::all(), 2025})
                .run(
                    condition({}), true,
                    [&](const CopyQuestion& q) {
                        asked << q.number;
                        return CopyFormat::Confirm;
                    },
                    [](const QString&) {});
        ASSERT_EQ(out.kind, PsnCopy::Outcome::Kind::Copied) << out.reason.toStdString();
        EXPECT_EQ(out.copied, 1) << "吴八 of 办公室 is copied";
        EXPECT_EQ(asked, QStringList{});
        EXPECT_EQ(rowsOf0001(), before) << "neither entry written over";
        ASSERT_TRUE(db().rollback().ok());
    }
}

// While the question about 0001 (in 001 as in 002) is open, the other
// workstation deletes him, or saves his March pay. The copy decides again as it
// writes, under the month's marks: the deleted person is added afresh and
// counted because he was written; one who has payroll data now is left out,
// his pay and department as they were. 0004 and 0008 are new either way.
TEST_P(PsnCopyTest, APersonChangedElsewhereWhileAskedAboutIsDecidedAgainAsHeIsWritten)
{
    const struct
    {
        const char* what;
        // Carries out the change on the second connection and tells whether it succeeded; the test
        // later requires that it did, or else the expected results would prove nothing.
        std::function<bool(db::SuiteDatabase& other)> meanwhile;
        int copied;
        QString stored; // 0001's entry and March row in 001: department / month department, or "none"
    } cases[] = {
        {"deleted elsewhere", [](db::SuiteDatabase& other) {
             return PersonStore(other).remove({u"001"_s, 3, 2025}, u"0001"_s, u"张三"_s).ok();
         },
         3, u"01/01"_s},
        {"pay saved elsewhere", [this](db::SuiteDatabase& other) { return savePayThere(other, u"0001"_s, u"8000"_s); },
         2, u"02/02"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(db().begin().ok());
        // 0001 moved to 销售部 in 001, so that an overwrite would show.
        run(u"UPDATE WA_psn SET cDept_num = '02' WHERE cWjGradeNum = '001' AND cPsn_Num = '0001'"_s);
        run(u"UPDATE WA_WjData SET cDept_Num = '02' WHERE cWjGradeNum = '001' AND cPsn_Num = '0001' AND iMonth = 3"_s);
        // The second connection sees committed rows alone, so the move must be committed before
        // the copy starts. This is also why the case cannot simply be rolled back afterwards.
        ASSERT_TRUE(db().commit().ok());
        const std::unique_ptr<db::SuiteDatabase> other = otherWorkstation();
        bool happened = false;
        QStringList asked;
        const PsnCopy::Outcome out = copy().run(
            condition({}), false,
            [&](const CopyQuestion& q) {
                asked << q.number;
                // The change happens during the first question about 0001, after the copy has read
                // him and before it writes. Confirm allows the overwrite, so whatever keeps him
                // from being overwritten is the second decision and not the answer.
                if (q.number == u"0001"_s && !happened) {
                    happened = c.meanwhile(*other);
                    return CopyFormat::Confirm;
                }
                return CopyFormat::Skip;
            },
            [](const QString&) {});
        EXPECT_TRUE(happened);
        ASSERT_EQ(out.kind, PsnCopy::Outcome::Kind::Copied) << out.reason.toStdString();
        EXPECT_EQ(out.copied, c.copied);
        EXPECT_EQ(asked.count(u"0001"_s), 1) << "asked about once: a deleted person is no question";
        // 01/01 is the source's department, written when the deleted person was added anew; 02/02
        // is the one set above, untouched because of the pay of 8000. The join also requires equal
        // names in entry and month row.
        EXPECT_EQ(value(u"SELECT WA_psn.cDept_num || '/' || WA_WjData.cDept_Num FROM WA_psn INNER JOIN WA_WjData"
                        " ON WA_WjData.cWjGradeNum = WA_psn.cWjGradeNum AND WA_WjData.cPsn_Num = WA_psn.cPsn_Num"
                        " AND WA_WjData.cPsn_Name = WA_psn.cPsn_Name AND WA_WjData.iMonth = 3"
                        " WHERE WA_psn.cWjGradeNum = '001' AND WA_psn.cPsn_Num = '0001'"_s)
                      .toString(),
                  c.stored);
        EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cWjGradeNum = '001' AND cPsn_Num = '0001'"_s), 1);
        if (c.copied == 2) {
            EXPECT_EQ(payOf(u"0001"_s), 8000.0);
        }
        // Back to the fixture's 001 for the next case.
        run(u"DELETE FROM WA_psn WHERE cWjGradeNum = '001' AND cPsn_Num IN ('0001', '0004', '0008')"_s);
        run(u"DELETE FROM WA_WjData WHERE cWjGradeNum = '001' AND cPsn_Num IN ('0001', '0004', '0008') AND iMonth = 3"_s);
        run(u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_num, iPsnGrd_id, i_id, cAccount)"
            " VALUES ('001', '0001', '张三', '01', 1, 1, '62220001')"_s);
        run(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, iYear, iMonth,"
            " iAccMonth, bTFBZ, bDCBZ) VALUES ('001', '0001', '张三', '01', 1, 2025, 3, 3, 0, 0)"_s);
    }
}

// A plan that writes over a person who has no entry, or no month row, in the
// open category writes nothing, the persons it adds neither: a conflict.
TEST_P(PsnCopyTest, AnOverwriteThatFindsNoRowWritesNothing)
{
    const QList<CopyPerson> persons = m_store->persons(condition({}), 3, shell::AuthList::all()).valueOr();
    // Position of a number in the persons list, which is how a CopyWrite refers to its person, or
    // -1 if absent. The cast gives both returns the same type, as the lambda's deduced return type
    // demands.
    const auto at = [&](const QString& number) {
        for (qsizetype i = 0; i < persons.size(); ++i)
            if (persons[i].number() == number)
                return i;
        return qsizetype(-1);
    };
    ASSERT_GE(at(u"0001"_s), 0);
    ASSERT_GE(at(u"0004"_s), 0);
    // 0004 is to be added and comes first; 0001 is to be written over and comes second. The
    // failure thus happens after an addition, which the store then has to undo.
    const QList<CopyWrite> plan{{at(u"0004"_s), false, false}, {at(u"0001"_s), true, true}};
    const struct
    {
        const char* what;
        QString gone;
    } cases[] = {
        {"his entry gone", u"DELETE FROM WA_psn WHERE cWjGradeNum = '001' AND cPsn_Num = '0001'"_s},
        {"his month row gone", u"DELETE FROM WA_WjData WHERE cWjGradeNum = '001' AND cPsn_Num = '0001' AND iMonth = 3"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(db().begin().ok());
        run(c.gone);
        // Counted after the deletion and over both tables, so the comparison below detects a
        // leftover entry as well as a leftover month row of 0004.
        const int before = count(u"SELECT count(*) FROM WA_psn WHERE cWjGradeNum = '001'"_s)
                           + count(u"SELECT count(*) FROM WA_WjData WHERE cWjGradeNum = '001'"_s);
        // Calls the store directly, because a full run would decide again and would not plan an
        // overwrite for a person without rows. The counts are compared before the rollback, so it
        // is the write itself that must leave nothing behind.
        const Result<shell::MonthWritten> written = m_store->write({u"001"_s, 3, 2025}, persons, plan, {});
        ASSERT_FALSE(written.ok());
        EXPECT_TRUE(written.is(ErrorKind::RowConflict));
        EXPECT_EQ(written.error().message, u"人员编号：0001 姓名：张三"_s);
        EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cWjGradeNum = '001'"_s)
                      + count(u"SELECT count(*) FROM WA_WjData WHERE cWjGradeNum = '001'"_s),
                  before);
        ASSERT_TRUE(db().rollback().ok());
    }
}

// While the copy asks about 0001 (in 001 as in 002), the other workstation's card
// saves his memo, which the source leaves Null. Nothing the copy decides on has
// changed: it writes him over as he now stands, the memo saved elsewhere kept.
TEST_P(PsnCopyTest, ACardSavedElsewhereWhileAskedAboutIsBuiltUpon)
{
    const std::unique_ptr<db::SuiteDatabase> other = otherWorkstation();
    bool saved = false;
    const PsnCopy::Outcome out = copy().run(
        condition({}), false,
        [&](const CopyQuestion& q) {
            // Saves once, at the first question about 0001; the question about 0002 gets Skip.
            if (q.number != u"0001"_s || saved)
                return CopyFormat::Skip;
            PersonStore there(*other);
            PersonSave s;
            s.category = u"001"_s;
            s.month = 3;
            s.accYear = 2025;
            s.period = 3;
            s.storedNumber = u"0001"_s;
            s.storedName = u"张三"_s;
            // Reads him first and changes just the memo, so that the save keeps his other values.
            // storedNumber and storedName tell the store which existing person is being saved.
            s.person = there.read(u"001"_s, 3, u"0001"_s, u"张三"_s).valueOr();
            s.person.memo = u"外出"_s;
            saved = there.save(s).kind == SaveOutcome::Kind::Saved;
            return CopyFormat::Confirm;
        },
        [](const QString&) {});
    EXPECT_TRUE(saved);
    ASSERT_EQ(out.kind, PsnCopy::Outcome::Kind::Copied) << out.reason.toStdString();
    EXPECT_EQ(out.copied, 3); // 0001 written over, 0004 and 0008 new
    // The memo is the one saved elsewhere, while M2 = 'x' and the empty M1 come from the source: a
    // Null in the source leaves the stored value alone, an empty text replaces it.
    EXPECT_EQ(value(u"SELECT cMemo || '/' || M2 || '/' || M1 FROM WA_psn WHERE cWjGradeNum = '001'"
                    " AND cPsn_Num = '0001'"_s)
                  .toString(),
              u"外出/x/"_s);
}

// The tests above are parameterized and run just for the backends instantiated here.
WJ_INSTANTIATE_DB_TEST(PsnCopyTest);

} // namespace wj::personnel::test
