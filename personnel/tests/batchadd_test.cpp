/*
 * Exercises the batch addition against a real database, from reading a department's employees to
 * the rows left in WA_psn and WA_WjData. The tests take lines from BatchAdd::employees, alter
 * them, pass them through check, which answers with an empty text or the refusal, and hand them to
 * addChosen, which tests again and writes person by person through BatchStore. Several tests go to
 * addChosen without check, or after it refused, to show that the write does not rely on it. A
 * later person's failure leaves the earlier ones in place.
 */
#include "personnel/batchadd.h"
#include "personnel/tests/personnelfixture.h"

#include <gtest/gtest.h>

namespace wj::personnel::test {

// Codes are cut from the left or padded with zeros on the left, and a Chinese character takes two
// places. With length 3, "12345" gives "345" and "7" gives "007". "1工" already fills three places
// and stays, while "工12" fills four: cutting one place would split the character, so it goes
// entirely and a zero fills up, giving "012".
TEST(ConvertPsnCode, MakesTheCodeExactlyTheLength)
{
    const std::pair<QString, QString> cases[] = {
        {u"12345"_s, u"345"_s}, {u"7"_s, u"007"_s},   {u""_s, u"000"_s},
        {u"A1"_s, u"0A1"_s},    {u"B2081"_s, u"081"_s}, {u"工12"_s, u"012"_s},
        {u"123"_s, u"123"_s},   {u"1工"_s, u"1工"_s},
    };
    for (const auto& [code, converted] : cases)
        EXPECT_EQ(ConvertPsnCode(code, 3), converted) << code.toStdString();
}

class BatchAddTest : public PersonnelTest
{
protected:
    void SetUp() override
    {
        PersonnelTest::SetUp();
        if (IsSkipped())
            return;
        // Only these two tables are created here; the person table filled below must already stand
        // when the base SetUp returns.
        for (const db::TableDef& t : suite::accountTables())
            if (t.name == u"personmsg"_s || t.name == u"Department"_s)
                ASSERT_TRUE(db().createTable(t)) << db().lastError().toStdString();
        // The quote in O'Brien shows that names reach the tables as data and not as part of the
        // SQL text.
        run(u"INSERT INTO person (cPersonCode, cPersonName, cDepCode) VALUES ('E0101', '周一', '01'),"
            " ('E0102', 'O''Brien', '01'), ('E0201', '吴二', '02')"_s);
        // E0102 gets no personmsg row on purpose: an employee without one must still be listed.
        run(u"INSERT INTO personmsg (cPersonCode, cPersonPhone) VALUES ('E0101', '13900000001')"_s);
        m_store = std::make_unique<BatchStore>(db());
    }

    // With psnLen 4 the employee code E0101 becomes the person number 0101, the form the tests
    // look for.
    BatchContext context() const
    {
        BatchContext c;
        c.category = u"001"_s;
        c.accYear = 2025;
        c.month = 3;
        c.psnLen = 4;
        return c;
    }

    std::unique_ptr<BatchStore> m_store;
};

TEST_P(BatchAddTest, DepartmentEmployeesComeTickedWithConvertedCodes)
{
    BatchAdd batch(*m_store, context());
    Result<QList<BatchRow>> rows = batch.employees(u"办公室"_s);
    ASSERT_TRUE(rows.ok()) << rows.error().text().toStdString();
    ASSERT_EQ(rows.value().size(), 2);
    const BatchRow& first = rows.value()[0];
    EXPECT_TRUE(first.ticked);
    EXPECT_EQ(first.code, u"0101"_s);
    EXPECT_EQ(first.name, u"周一"_s);
    EXPECT_EQ(first.deptCode, u"01"_s);
    EXPECT_EQ(first.grade, u"工人"_s);
    EXPECT_EQ(first.phone, u"13900000001"_s);

    // Three lines: 周一 and O'Brien from 办公室, then 吴二 from 销售部.
    QList<BatchRow> all = rows.value();
    all += batch.employees(u"销售部"_s).valueOr();
    ASSERT_EQ(all.size(), 3);
    // A line moved to another department stays when its former department is unticked.
    all[1].deptName = u"销售部"_s;
    all[1].deptCode = u"02"_s;
    // Removal goes by the department a line has now. Only 周一 still carries 办公室, so two lines are
    // left and O'Brien, moved to 销售部, comes first.
    BatchAdd::removeDepartment(all, u"办公室"_s);
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].name, u"O'Brien"_s);
}

TEST_P(BatchAddTest, ConfirmChecksInOrder)
{
    // A009 gives the category a number with a letter in it, so that a009 can be tried as the same
    // number in another case.
    run(u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_num, iPsnGrd_id)"
        " VALUES ('001', 'A009', '郑九', '01', 1)"_s);
    BatchAdd batch(*m_store, context());
    const BatchRow good{true, u"办公室"_s, u"0101"_s, u"周一"_s, u"工人"_s, u"01"_s, {}};
    struct Case
    {
        const char* what;
        std::function<void(QList<BatchRow>&)> edit;
        QString text;
    };
    // A line with both code and name empty must be refused for the code, which pins the order of
    // those two checks. The empty text stands for no objection.
    const Case cases[] = {
        {"all pass", [](QList<BatchRow>&) {}, u""_s},
        {"empty code before empty name", [](QList<BatchRow>& r) { r[1].code.clear(), r[1].name.clear(); },
         u"人员编码不能为空"_s},
        {"empty name", [](QList<BatchRow>& r) { r[1].name.clear(); }, u"人员姓名不能为空"_s},
        {"no category after the name", [](QList<BatchRow>& r) { r[1].grade.clear(); }, u"人员类别不能为空"_s},
        {"number of the category", [](QList<BatchRow>& r) { r[1].code = u"0002"_s; },
         u"待加入的人员编码与已存在的相同工资类别的人员编码重复"_s},
        {"two ticked lines alike", [](QList<BatchRow>& r) { r[1].code = u"0101"_s; }, u"待加入的人员编码不能有重复"_s},
        {"two ticked lines alike but for letter case",
         [](QList<BatchRow>& r) { r[0].code = u"A101"_s, r[1].code = u"a101"_s; }, u"待加入的人员编码不能有重复"_s},
        {"a number of the category in another letter case", [](QList<BatchRow>& r) { r[1].code = u"a009"_s; },
         u"待加入的人员编码与已存在的相同工资类别的人员编码重复"_s},
        {"a department the category does not have", [](QList<BatchRow>& r) { r[1].deptCode = u"09"_s; },
         u"没有该部门或项目的数据权限，不能修改！"_s},
        {"an unticked line is not checked", [](QList<BatchRow>& r) {
             r[1].ticked = false;
             r[1].code.clear();
         },
         u""_s},
    };
    // The lines are built afresh for each case, so one edit does not leak into the next. The
    // second line needs its own number, 0102, or both copies of good would already be refused as
    // repeated.
    for (const Case& c : cases) {
        QList<BatchRow> rows{good, good};
        rows[1].code = u"0102"_s;
        c.edit(rows);
        const Result<QString> refused = batch.check(rows);
        ASSERT_TRUE(refused.ok());
        EXPECT_EQ(refused.value(), c.text) << c.what;
    }
}

TEST_P(BatchAddTest, InsertsTheTickedLinesWithTheirDefaults)
{
    // The extra column is found by the field's name, and its number makes the column name: iNum 3
    // gives M3.
    run(u"INSERT INTO WA_PsnMsg (iNum, cMsgName, iOrder) VALUES (3, '手机号', 3)"_s);
    const Result<QString> phone = m_store->cellPhoneColumn();
    ASSERT_TRUE(phone.ok());
    EXPECT_EQ(phone.value(), u"M3"_s);
    BatchAdd batch(*m_store, context());
    QList<BatchRow> rows = batch.employees(u"办公室"_s).valueOr();
    ASSERT_EQ(rows.size(), 2);
    // This ticked line has no category. Since check is not called here, addChosen itself must
    // leave it out, and still reports Added with 2 of the 3 lines.
    rows += BatchRow{true, u"销售部"_s, u"0201"_s, u"无类别"_s, u""_s, u"02"_s, {}};
    const BatchAdd::Outcome out = batch.addChosen(rows, phone.value());
    ASSERT_EQ(out.kind, BatchAdd::Outcome::Kind::Added) << out.reason.toStdString();
    EXPECT_EQ(out.added, 2);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Num = '0201'"_s), 0);
    // Joining with NULL makes the whole text NULL in SQL, so the two columns that may be NULL are
    // spelled out as <null>. For the same reason the gap between the slashes proves that cAccount
    // is an empty text and not NULL.
    EXPECT_EQ(value(u"SELECT cPsn_Name || '/' || bTaxBz || '/' || bForeign || '/' || cAccount || '/' || i_id || '/'"
                    " || iPsnMove || '/' || coalesce(M3, '<null>') || '/' || CASE WHEN dInTime IS NULL THEN '<null>' ELSE 'set' END"
                    " FROM WA_psn WHERE cPsn_Num = '0101'"_s)
                  .toString(),
              u"周一/1/0//0/0/13900000001/<null>"_s);
    EXPECT_EQ(value(u"SELECT cPsn_Name FROM WA_psn WHERE cPsn_Num = '0102'"_s).toString(), u"O'Brien"_s);
    const QString number = db::ident::itemColumn(builder().itemId(u"基本工资"_s));
    const QString text = db::ident::itemColumn(builder().itemId(u"备注"_s));
    // Databases may render a zero amount as 0, 0.0 or 0.00. The longer ending has to be removed
    // first: taking ".0" out of "0.00" would leave "00".
    EXPECT_EQ(value(u"SELECT iYear || '/' || iMonth || '/' || iAccMonth || '/' || bDCBZ || '/' || bTFBZ || '/' || "_s
                    + number + u" || '/' || "_s + text + u" || '/' || iPsnGrd_id FROM WA_WjData WHERE cPsn_Num = '0101'"_s)
                  .toString()
                  .replace(u".00"_s, u""_s)
                  .replace(u".0"_s, u""_s),
              u"2025/3/3/0/0/0//1"_s);
}

// Employees come by department name: a namesake department outside the category brings
// its own people, with its own code. Every line's department must be one of the category
// the operator may see, tested by 确定 and again before anything is written.
TEST_P(BatchAddTest, OnlyDepartmentsOfTheCategoryWithinTheRightsAreWritten)
{
    // Department 09 shares the name 办公室 with the category's 01, so asking for that name also
    // brings E0901, whose code becomes 0901.
    run(u"INSERT INTO Department (cDepCode, cDepName, iDepGrade, bDepEnd) VALUES ('09', '办公室', 1, 1)"_s);
    run(u"INSERT INTO person (cPersonCode, cPersonName, cDepCode) VALUES ('E0901', '郑九', '09')"_s);
    const QString refusal = u"没有该部门或项目的数据权限，不能修改！"_s;
    using K = BatchAdd::Outcome::Kind;
    const struct
    {
        const char* what;
        shell::AuthList rights;
        QStringList departments; // ticked, in order
        QString checked;         // what 确定 says
        K kind;
        QStringList written;
    } cases[] = {
        {"the namesake's employee", shell::AuthList::all(), {u"办公室"_s}, refusal, K::Refused, {}},
        {"a department of the category outside the rights", shell::AuthList::departments({u"02"_s}),
         {u"销售部"_s, u"办公室"_s}, refusal, K::Refused, {}},
        {"within the rights", shell::AuthList::departments({u"02"_s}), {u"销售部"_s}, u""_s, K::Added,
         {u"0201"_s}},
    };
    // The cases share one database. The refused ones come first and must leave nothing behind, so
    // that the last finds only its own 0201. In the second case 0201 is within the rights, yet is
    // not written either: one bad line refuses the whole batch before the first insert.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BatchContext ctx = context();
        ctx.depts = c.rights;
        BatchAdd batch(*m_store, ctx);
        QList<BatchRow> rows;
        for (const QString& d : c.departments)
            rows += batch.employees(d).valueOr();
        const Result<QString> checked = batch.check(rows);
        ASSERT_TRUE(checked.ok());
        EXPECT_EQ(checked.value(), c.checked);
        // Called even when check has just refused, because addChosen must reach the same verdict
        // by itself.
        const BatchAdd::Outcome out = batch.addChosen(rows, {});
        EXPECT_EQ(out.kind, c.kind);
        if (c.kind == K::Refused)
            EXPECT_EQ(out.message(), refusal);
        const Result<db::Rows> psn = db().rows(u"SELECT cPsn_Num FROM WA_psn WHERE cPsn_Num IN ('0101', '0102',"
                                               " '0201', '0901') ORDER BY cPsn_Num"_s);
        QStringList written;
        for (const QList<QVariant>& r : psn.valueOr())
            written << r[0].toString();
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjData WHERE cPsn_Num IN ('0101', '0102', '0901')"_s), 0);
    }
}

// A missing phone field is no error: the lookup succeeds with an empty column name, and the
// addition goes on without the number although 周一 has one.
TEST_P(BatchAddTest, WithoutPhoneFieldNoPhoneColumnIsWritten)
{
    const Result<QString> phone = m_store->cellPhoneColumn();
    ASSERT_TRUE(phone.ok());
    EXPECT_TRUE(phone.value().isEmpty());
    BatchAdd batch(*m_store, context());
    const BatchAdd::Outcome out = batch.addChosen(batch.employees(u"办公室"_s).valueOr(), phone.value());
    ASSERT_EQ(out.kind, BatchAdd::Outcome::Kind::Added) << out.reason.toStdString();
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Num IN ('0101', '0102') AND M1 IS NULL AND M2 IS NULL"_s),
              2);
}

TEST_P(BatchAddTest, FailureOnTheSecondPersonsMonthRowKeepsTheFirstOnly)
{
    // The trigger fails on the month row of 0102 only. SQLite can raise the error in the trigger
    // body, while PostgreSQL needs a function for it.
    if (isSqlite())
        run(u"CREATE TRIGGER refuse_second BEFORE INSERT ON WA_WjData WHEN NEW.cPsn_Num = '0102'"
            " BEGIN SELECT RAISE(ABORT, 'injected failure'); END"_s);
    else {
        run(u"CREATE FUNCTION wj_refuse_second() RETURNS trigger AS $$ BEGIN IF NEW.cPsn_Num = '0102' THEN"
            " RAISE EXCEPTION 'injected failure'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"_s);
        run(u"CREATE TRIGGER refuse_second BEFORE INSERT ON WA_WjData FOR EACH ROW EXECUTE FUNCTION"
            " wj_refuse_second()"_s);
    }
    BatchAdd batch(*m_store, context());
    QList<BatchRow> rows = batch.employees(u"办公室"_s).valueOr();
    rows += batch.employees(u"销售部"_s).valueOr();
    // The lines go in as 0101, 0102, 0201. The first person is complete before the second fails,
    // so added is 1; 0102 keeps a row in neither table, and 0201 is not written after the failure.
    const BatchAdd::Outcome out = batch.addChosen(rows, {});
    EXPECT_EQ(out.kind, BatchAdd::Outcome::Kind::Failed);
    EXPECT_EQ(out.message(), u"导入人员有误，请检查数据是否有误，再进行导入！"_s);
    EXPECT_EQ(out.added, 1);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Num = '0101'"_s), 1);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Num IN ('0102', '0201')"_s), 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjData WHERE cPsn_Num IN ('0102', '0201')"_s), 0);
}

// The dialog's check passed; before the clerk confirms, the other workstation's
// card gives 0102 to someone. The addition tests the number again as it writes:
// 0101 is added, 0102 refused as a repeated number, and there is one 0102.
TEST_P(BatchAddTest, ANumberGivenElsewhereSinceTheCheckIsRefusedAsItIsWritten)
{
    BatchAdd batch(*m_store, context());
    const QList<BatchRow> rows = batch.employees(u"办公室"_s).valueOr();
    ASSERT_EQ(rows.size(), 2);
    // The fallback text keeps a failed query from passing as the empty answer that means no
    // objection.
    ASSERT_EQ(batch.check(rows).valueOr(u"failed"_s), QString());
    const std::unique_ptr<db::SuiteDatabase> other = otherWorkstation();
    ASSERT_EQ(addPerson(*other, u"0102"_s, u"别人"_s, u"02"_s, 2).kind, SaveOutcome::Kind::Saved);
    const BatchAdd::Outcome out = batch.addChosen(rows, {});
    EXPECT_EQ(out.kind, BatchAdd::Outcome::Kind::Duplicate);
    EXPECT_EQ(out.message(), u" 人员编号不允许重复,请选择其他人员"_s);
    EXPECT_EQ(out.added, 1);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Num = '0101'"_s), 1);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Num = '0102'"_s), 1);
    // The one month row is that of the other workstation's card; the refused addition must not add
    // a second.
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjData WHERE cPsn_Num = '0102'"_s), 1);
}

// The tests run on each database the macro supplies, which is why the trigger test above asks
// isSqlite.
WJ_INSTANTIATE_DB_TEST(BatchAddTest);

} // namespace wj::personnel::test
