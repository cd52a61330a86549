/*
 * Checks the department archive against database tables, and the coding rule by itself. The
 * fixture opens two years of account 001, fills 2024 with three departments and loads a
 * DeptArchive over it; the tests then change departments through the archive, or behind its back
 * through SQL. Results are compared as refusal texts and as the rows left in Department, so a
 * refusal that still wrote something shows up. The deletion test and the test of adding below a
 * department in use share one list of uses, eachUseOf02.
 */
#include "platform/db/suitedatabase.h"
#include "platform/portal/deptarchive.h"
#include "platform/portal/tests/archiveyear.h"
#include "platform/suite/deptcoding.h"
#include "platform/suite/suiteschema.h"
#include "testsupport/portalfixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using wj::db::ColumnDef;
using wj::db::ColumnType;
using wj::db::TableDef;
using wj::portal::DeptArchive;
using wj::suite::DeptCodingRule;

namespace {

// Each digit is the length of one level, and a full code is as long as all levels down to its own:
// 232 gives codes of 2, 5 and 7 characters.
TEST(DeptCodingRule, ReadsTheLevelsAndTheirLengths)
{
    const DeptCodingRule rule(u"232"_s);
    // The text comes back padded with blanks to five places.
    EXPECT_EQ(rule.text(), u"232  "_s);
    EXPECT_EQ(rule.levels(), 3);
    EXPECT_EQ(rule.codeLength(1), 2);
    EXPECT_EQ(rule.codeLength(3), 7);
    // A level beyond the scheme has length 0, and a code whose length fits no level is at level 0:
    // 010 has 3 characters, between the allowed 2 and 5.
    EXPECT_EQ(rule.codeLength(4), 0);
    EXPECT_EQ(rule.levelOfCode(u"01002"_s), 2);
    EXPECT_EQ(rule.levelOfCode(u"010"_s), 0);
    // The superior of a level 3 code is its first 2 + 3 = 5 characters; a level 1 code has none.
    EXPECT_EQ(rule.parentCode(u"0100201"_s, 3), u"01002"_s);
    EXPECT_EQ(rule.parentCode(u"01"_s, 1), QString());
    EXPECT_EQ(rule.display(), u"2-3-2"_s);
    // A blank or a nought ends the scheme; nothing set is no scheme.
    EXPECT_EQ(DeptCodingRule(u"2 2"_s).levels(), 1);
    EXPECT_EQ(DeptCodingRule(u"202"_s).levels(), 1);
    EXPECT_TRUE(DeptCodingRule(u"     "_s).isEmpty());
}

// Account 001's 2024 with the scheme 2-2 and the departments 01 综合部 with
// 0101 办公室 below it and 02 财务部; its 2025 with the module's tables, empty.
class DeptArchiveTest : public wj::test::PortalTest
{
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        // When the base has skipped or failed there is nothing to build on, and going on would
        // only add misleading failures.
        if (IsSkipped() || HasFatalFailure())
            return;
        login = loginAt(u"PC-A"_s, u"sup"_s);
        ASSERT_TRUE(wj::test::openArchiveYear(*login, year));
        ASSERT_NO_FATAL_FAILURE(makeModuleTables(year));
        // The string is used both ways: account 001 and year 2025 go in, and what nextYear is
        // opened with comes back.
        QString next = u"0012025"_s;
        ASSERT_TRUE(login->Parameter(10, &next)) << login->ErrText().toStdString();
        ASSERT_TRUE(nextYear.open(next)) << nextYear.lastError().toStdString();
        ASSERT_TRUE(wj::suite::createAccountTables(nextYear).ok());
        ASSERT_NO_FATAL_FAILURE(makeModuleTables(nextYear));
        // The archive gets the account's years through a callback on login, so login has to live
        // as long as the archive does.
        archive = std::make_unique<DeptArchive>(year, 2024, [this] { return wj::portal::accountYearsOf(*login); });
        ASSERT_TRUE(archive->load().ok());
    }
    // GoogleTest calls this after a skipped or failed SetUp too, when archive and login may still
    // be null. The archive goes first because it was built over year and login; the connections
    // close before the login ends.
    void TearDown() override
    {
        archive.reset();
        year.close();
        nextYear.close();
        login.reset();
        PortalTest::TearDown();
    }

    // The module's tables that name departments.
    static void makeModuleTables(wj::db::SuiteDatabase& d)
    {
        const auto text = [](const QString& n, int len) { return ColumnDef::text(n, len); };
        ASSERT_TRUE(d.createTable(TableDef(u"WA_account"_s)
                                      .col(text(u"cWjGradeNum"_s, 3))
                                      .col(text(u"cWjGradeName"_s, 40))
                                      .col(ColumnDef::of(u"bOnlyWjGrade"_s, ColumnType::Flag).withDefault(0))));
        ASSERT_TRUE(d.createTable(TableDef(u"WA_Dept"_s).col(text(u"cWjGradeNum"_s, 3)).col(text(u"cDept_Num"_s, 12))));
        ASSERT_TRUE(d.createTable(TableDef(u"WA_Psn"_s)
                                      .col(text(u"cWjGradeNum"_s, 3))
                                      .col(text(u"cPsn_Num"_s, 20))
                                      .col(text(u"cPsn_Name"_s, 20))
                                      .col(text(u"cDept_Num"_s, 12))));
        // A data row can name two departments, its own and the one it was transferred out of, and
        // either counts as a use.
        ASSERT_TRUE(d.createTable(TableDef(u"WA_WjData"_s)
                                      .col(text(u"cWjGradeNum"_s, 3))
                                      .col(ColumnDef::of(u"iMonth"_s, ColumnType::Int))
                                      .col(text(u"cDept_Num"_s, 12))
                                      .col(text(u"cPreDeptNum"_s, 12))));
        // Category 001 has a name that shows up in a refusal. The flag on row 000 is the one the
        // deletion test sets to make this a single-category account.
        ASSERT_TRUE(d.execute(u"INSERT INTO WA_account (cWjGradeNum, cWjGradeName, bOnlyWjGrade) VALUES "
                              "('000', '原始数据', 0), ('001', '一厂', 0)"_s));
    }

    // One thing of each kind that names 02 财务部, alone, written over the
    // connection given for this year (over its own for the next); check is told
    // how the archive names it.
    void eachUseOf02(wj::db::SuiteDatabase& thisYear, const std::function<void(const QString& named)>& check)
    {
        // The year in the expected words follows the connection: 2024 for thisYear, 2025 for
        // nextYear.
        const struct
        {
            wj::db::SuiteDatabase* db;
            QString insert;
            QString named;
        } uses[] = {
            {&thisYear, u"INSERT INTO WA_Dept (cWjGradeNum, cDept_Num) VALUES ('001', '02')"_s,
             u"2024年度的工资类别“001 一厂”"_s},
            {&thisYear,
             u"INSERT INTO WA_Psn (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num) VALUES ('001', '0007', '钱七', '02')"_s,
             u"2024年度的工资类别001的人员“0007 钱七”"_s},
            {&thisYear, u"INSERT INTO WA_WjData (cWjGradeNum, iMonth, cDept_Num) VALUES ('001', 3, '02')"_s,
             u"2024年度的工资类别001的3月工资数据"_s},
            // A row transferred out of 02 in April.
            {&thisYear,
             u"INSERT INTO WA_WjData (cWjGradeNum, iMonth, cDept_Num, cPreDeptNum) VALUES ('001', 4, '0101', '02')"_s,
             u"2024年度的工资类别001的4月工资数据"_s},
            {&thisYear, u"INSERT INTO GL_accvouch (iperiod, csign, ino_id, inid, cdept_id) VALUES (3, '记', 1, 2, '02')"_s,
             u"2024年度的3月凭证“记-1”"_s},
            {&thisYear, u"INSERT INTO person (cPersonCode, cPersonName, cDepCode) VALUES ('0101', '孙八', '02')"_s,
             u"2024年度的职员档案“0101 孙八”"_s},
            {&nextYear,
             u"INSERT INTO WA_Psn (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num) VALUES ('002', '0009', '周九', '02')"_s,
             u"2025年度的工资类别002的人员“0009 周九”"_s},
        };
        for (const auto& u : uses) {
            SCOPED_TRACE(u.named.toStdString());
            // Both years are emptied before each insert, so a refusal can only come from the one
            // row under test. Nothing is emptied after the last round: its person in 2025 stays,
            // and a caller that goes on has to clear it.
            for (wj::db::SuiteDatabase* d : {&year, &nextYear})
                ASSERT_NO_FATAL_FAILURE(clearUses(*d));
            ASSERT_TRUE(u.db->execute(u.insert)) << u.db->lastError().toStdString();
            check(u.named);
        }
    }

    // Nothing of the year names a department any more.
    static void clearUses(wj::db::SuiteDatabase& d)
    {
        // The WA_ tables come from makeModuleTables and the other two from createAccountTables, so
        // both must have run on the connection. Department and WA_account keep their rows.
        for (const QString& table : {u"WA_Dept"_s, u"WA_Psn"_s, u"WA_WjData"_s, u"GL_accvouch"_s, u"person"_s})
            ASSERT_TRUE(d.execute(u"DELETE FROM "_s + table));
    }

    // The departments as "code name grade end".
    QStringList rows()
    {
        QStringList out;
        // Sorted by code so that whole lists can be compared. "01 综合部 1 0" is code 01 at level 1
        // with departments below it; a final 1 marks a lowest-level department.
        for (const QVariantList& r :
             year.rows(u"SELECT cDepCode, cDepName, iDepGrade, bDepEnd FROM Department ORDER BY cDepCode"_s).valueOr())
            out << u"%1 %2 %3 %4"_s.arg(r[0].toString(), r[1].toString()).arg(r[2].toInt()).arg(r[3].toInt());
        return out;
    }

    // Gives the refusal text, or an empty string when the change went through, so a comparison
    // with an expected text fails in that case. The check on the kind keeps a database error from
    // passing as a refusal.
    static QString refusal(const wj::Status& s)
    {
        if (s.ok())
            return {};
        EXPECT_EQ(s.error().kind, wj::ErrorKind::Refused) << s.error().text().toStdString();
        return s.error().text();
    }

    std::unique_ptr<wj::portal::PortalLogin> login;
    wj::db::SuiteDatabase year;
    wj::db::SuiteDatabase nextYear;
    std::unique_ptr<DeptArchive> archive;
};

TEST_P(DeptArchiveTest, TheTreeFollowsTheSchemeAndTheLevels)
{
    EXPECT_EQ(archive->rule().display(), u"2-2"_s);
    ASSERT_EQ(archive->departments().size(), 3);
    EXPECT_EQ(archive->parentOf(u"0101"_s), u"01"_s);
    EXPECT_EQ(archive->parentOf(u"02"_s), QString());
    // A department whose superior is gone hangs at the top rather than drop out.
    ASSERT_TRUE(year.execute(u"INSERT INTO Department (cDepCode, cDepName, iDepGrade, bDepEnd) VALUES "
                             "('0901', '孤立科', 2, 1)"_s));
    // The row went in by SQL, so the archive is read again before it is asked. Code 0901 would
    // belong below 09, which is not there.
    ASSERT_TRUE(archive->load().ok());
    EXPECT_EQ(archive->parentOf(u"0901"_s), QString());
}

TEST_P(DeptArchiveTest, AddingChecksTheCodeAgainstTheSchemeItsSuperiorAndItsSiblings)
{
    const QStringList before = rows();
    struct Case
    {
        QString code;
        QString name;
        QString refusal;
    };
    // Lengths 3 and 6 fail because the scheme 2-2 allows only 2 and 4. A name is taken only under
    // the same superior: 0102 clashes with 0101, and 03 with 02. The last name has 26 characters,
    // which at two bytes each make 52, just over the limit of 50.
    const QList<Case> refused = {
        {u" "_s, u"生产部"_s, u"部门编码不能为空！"_s},
        {u"0a-1"_s, u"生产部"_s, u"部门编码只能由数字和字母组成！"_s},
        {u"011"_s, u"生产部"_s, u"部门编码“011”的长度不符合编码方案 2-2！"_s},
        {u"030101"_s, u"生产部"_s, u"部门编码“030101”的长度不符合编码方案 2-2！"_s},
        {u"0301"_s, u"一车间"_s, u"上级部门“03”不存在，请先增加上级部门！"_s},
        {u"01"_s, u"生产部"_s, u"部门编码“01 综合部”已存在！"_s},
        {u"0102"_s, u"办公室"_s, u"同一上级部门下已有部门“0101 办公室”！"_s},
        {u"03"_s, u"财务部"_s, u"同一上级部门下已有部门“02 财务部”！"_s},
        {u"03"_s, u"  "_s, u"部门名称不能为空！"_s},
        {u"03"_s, u"生产'部"_s, u"部门名称不能含有单引号或“|”！"_s},
        {u"03"_s, QString(26, QChar(u'部')), u"部门名称不能超过50个字节（一个汉字两个字节）！"_s},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.code.toStdString());
        EXPECT_EQ(refusal(archive->add(c.code, c.name)), c.refusal);
    }
    EXPECT_EQ(rows(), before) << "a refusal writes nothing";

    // Another superior may hold the same name; a superior that was the last
    // of its branch no longer is.
    ASSERT_TRUE(archive->add(u"0201"_s, u" 办公室 "_s).ok());
    ASSERT_TRUE(archive->add(u"03"_s, u"生产部"_s).ok());
    EXPECT_EQ(rows(), (QStringList{u"01 综合部 1 0"_s, u"0101 办公室 2 1"_s, u"02 财务部 1 0"_s, u"0201 办公室 2 1"_s,
                                   u"03 生产部 1 1"_s}));
}

TEST_P(DeptArchiveTest, EachChangeReadsTheTableAsItIsNow)
{
    // Another workstation adds 03 and renames 0101 after this archive was read.
    wj::db::SuiteDatabase other;
    // A second connection to the same database plays the other workstation. The test never calls
    // load() again, so the answers below depend on what each change reads for itself.
    ASSERT_TRUE(other.open(year.connection()));
    ASSERT_TRUE(other.execute(u"INSERT INTO Department (cDepCode, cDepName, iDepGrade, bDepEnd) VALUES "
                              "('03', '生产部', 1, 1)"_s));
    ASSERT_TRUE(other.execute(u"UPDATE Department SET cDepName = '秘书处' WHERE cDepCode = '0101'"_s));
    EXPECT_EQ(refusal(archive->add(u"03"_s, u"销售部"_s)), u"部门编码“03 生产部”已存在！"_s);
    EXPECT_TRUE(archive->add(u"0102"_s, u"办公室"_s).ok()) << "the old name is free again";
    ASSERT_TRUE(other.execute(u"DELETE FROM Department WHERE cDepCode = '02'"_s));
    // The archive still had 02 when it was loaded in SetUp, so only a look at the table as it
    // stands can lead to this refusal.
    EXPECT_EQ(refusal(archive->rename(u"02"_s, u"财务处"_s)), u"部门“02”已不存在！"_s);
}

TEST_P(DeptArchiveTest, RenamingKeepsTheCodeAndNamesUniqueAmongSiblings)
{
    EXPECT_EQ(refusal(archive->rename(u"01"_s, u"财务部"_s)), u"同一上级部门下已有部门“02 财务部”！"_s);
    EXPECT_EQ(refusal(archive->rename(u"01"_s, u""_s)), u"部门名称不能为空！"_s);
    // Department 02 already has this name at the top, but 0101 stands below 01, where it is free.
    // The rename after it shows that a department does not clash with itself.
    ASSERT_TRUE(archive->rename(u"0101"_s, u"财务部"_s).ok()) << "below another superior";
    ASSERT_TRUE(archive->rename(u"02"_s, u"财务部"_s).ok()) << "its own name";
    EXPECT_EQ(rows(), (QStringList{u"01 综合部 1 0"_s, u"0101 财务部 2 1"_s, u"02 财务部 1 1"_s}));
}

// Nothing that names a department in any year of the account lets it go, and
// the refusal says which; the single category's departments name none.
TEST_P(DeptArchiveTest, DeletingIsRefusedWhileAnyYearNamesTheDepartment)
{
    EXPECT_EQ(DeptArchive::deleteQuestion(*archive->find(u"0101"_s)), u"确定删除部门“0101 办公室”吗？"_s);
    EXPECT_EQ(refusal(archive->remove(u"01"_s)), u"部门“01 综合部”有下级部门，不能删除！"_s);
    // Department 02 has nothing below it, so here the use alone stands in the way; the count of 3
    // shows that the row survived.
    eachUseOf02(year, [&](const QString& named) {
        EXPECT_EQ(refusal(archive->remove(u"02"_s)), u"部门“02 财务部”已被"_s + named + u"使用，不能删除！"_s);
        EXPECT_EQ(rows().size(), 3);
    });

    // In a single-category account the category takes every department by itself.
    ASSERT_TRUE(year.execute(u"DELETE FROM person"_s));
    // The last round of eachUseOf02 leaves this person behind, which would still hold 02.
    ASSERT_TRUE(nextYear.execute(u"DELETE FROM WA_Psn"_s));
    // While the account has several categories such a row blocks the deletion, as the first use in
    // eachUseOf02 shows; only the flag set next makes it stop counting.
    ASSERT_TRUE(year.execute(u"INSERT INTO WA_Dept (cWjGradeNum, cDept_Num) VALUES ('001', '02'), ('001', '0101')"_s));
    ASSERT_TRUE(year.execute(u"UPDATE WA_account SET bOnlyWjGrade = 1 WHERE cWjGradeNum = '000'"_s));
    ASSERT_TRUE(archive->remove(u"02"_s).ok());
    ASSERT_TRUE(archive->remove(u"0101"_s).ok());
    EXPECT_EQ(rows(), QStringList{u"01 综合部 1 1"_s}) << "the superior is the last of its branch again";
}

// The archive was read when its window opened; meanwhile another workstation
// puts something into 02 财务部, a lowest-level department. 增加 of 0201 below
// it would turn 02 into a superior that persons, rows and formulas still name:
// refused, naming the use as a deletion does. Below a department nothing names,
// and below one that is a superior already, a department is added.
TEST_P(DeptArchiveTest, AddingBelowALowestLevelDepartmentInUseIsRefusedNamingTheUse)
{
    wj::db::SuiteDatabase other;
    ASSERT_TRUE(other.open(year.connection()));
    const QStringList before = rows();
    // The uses in 2024 arrive over the other connection after the archive was loaded, so add has
    // to look at the tables itself to refuse. Code and name of 0201 are otherwise valid, which
    // leaves the use as the reason.
    eachUseOf02(other, [&](const QString& named) {
        EXPECT_EQ(refusal(archive->add(u"0201"_s, u"出纳科"_s)),
                  u"部门“02 财务部”已被"_s + named + u"使用，不能增加下级部门！"_s);
        EXPECT_EQ(rows(), before) << "02 stays a lowest-level department";
    });

    // The last use, the person in 2025, is still there and would block 0201.
    for (wj::db::SuiteDatabase* d : {&year, &nextYear})
        ASSERT_NO_FATAL_FAILURE(clearUses(*d));
    // Both 01 and 0101 are now in use, yet 0102 can go in: 01 already has 0101 below it, so the
    // new department does not change what 01 is.
    ASSERT_TRUE(other.execute(u"INSERT INTO WA_Dept (cWjGradeNum, cDept_Num) VALUES ('001', '01'), ('001', '0101')"_s));
    ASSERT_TRUE(other.execute(u"INSERT INTO WA_Psn (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num) VALUES "
                              "('001', '0007', '钱七', '0101')"_s));
    ASSERT_TRUE(archive->add(u"0201"_s, u"出纳科"_s).ok()) << "02 is named by nothing";
    ASSERT_TRUE(archive->add(u"0102"_s, u"秘书科"_s).ok()) << "01 is a superior already";
    // Only the end flag of 02 changes among the old rows, from 1 to 0.
    EXPECT_EQ(rows(), (QStringList{u"01 综合部 1 0"_s, u"0101 办公室 2 1"_s, u"0102 秘书科 2 1"_s, u"02 财务部 1 0"_s,
                                   u"0201 出纳科 2 1"_s}));
}

// The TEST_P cases need this to run, with the database parameters the macro supplies. The coding
// rule test is a plain TEST and does not depend on it.
WJ_INSTANTIATE_DB_TEST(DeptArchiveTest);

} // namespace
