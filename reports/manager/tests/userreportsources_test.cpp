/*
 * Runs InitRep on a small payroll database and checks what it leaves: three source tables (detail,
 * summary and persons), the rows of RPT_GrpDEF and RPT_ItmDEF that describe them, and the messages
 * it gives. The fixture seeds the payroll and points env at its own database, notifier and lock
 * callbacks; a test then changes data or env and calls initRep. Where a run must refuse or fail,
 * the dictionary is compared with a snapshot taken before it. Messages and lock calls pile up in
 * said.log and locks, so tests with several runs clear them or look at the end.
 */
#include "platform/db/identifiers.h"
#include "platform/suite/reportdictionary.h"
#include "platform/suite/suiteschema.h"
#include "reports/manager/tests/reportsfixture.h"
#include "reports/manager/userreportsources.h"
#include "setup/extrafieldstore.h"
#include "shell/notifier.h"

namespace wj::reports::test {
namespace {

// Keeps a message as one string, "title: text", with " (error)" added for Icon::Critical alone.
// One comparison of the list thus checks title, text, severity and number of messages; the other
// icons leave no mark and look alike here.
class Said final : public shell::Notifier
{
public:
    void notify(const QString& text, Icon icon, const QString& title) override
    {
        log << title + u": "_s + text + (icon == Icon::Critical ? u" (error)"_s : QString());
    }
    QStringList log;
};

// Months 1 to 3 of 2005 with 张三 (01) and 李四 (02) paid and 王五 (0101)
// stopped; months 1 and 2 summed. An additional field 身份证号 (M1).
class InitRepTest : public ReportsTest
{
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        // A skip in the base SetUp returns from that function only, so without this check the
        // seeding below would still run.
        if (IsSkipped())
            return;
        // The dictionary tables must exist before the first run, because some tests insert into
        // RPT_ItmDEF or take a snapshot before any source was built.
        ASSERT_OK(suite::ensureReportDictionary(db()));
        builder->person(u"0001"_s, u"张三"_s, u"01"_s, 1, {{u"基本工资"_s, 1000}, {u"奖金"_s, 100}});
        builder->person(u"0002"_s, u"李四"_s, u"02"_s, 1, {{u"基本工资"_s, 900}, {u"备注"_s, u"新人"_s}});
        builder->stopped(u"0003"_s, u"王五"_s, u"0101"_s, 1);
        // The payroll runs to month 3 but the summary stops at month 2. The sources must therefore
        // show different month counts, 3 and 2, and a count taken from the wrong table is noticed.
        builder->copyMonths(3).sumMonths(1, 2);
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        ASSERT_OK(setup::ExtraFieldStore(db()).save({{1, u"身份证号"_s}}));
        // 0001 alone gets a value; for 0002 and 0003 the field stays null and shows as "-" in
        // rows().
        ASSERT_TRUE(db().execute(u"UPDATE WA_psn SET M1 = '3301' WHERE cPsn_Num = '0001'"_s));
        env.db = &db();
        env.category = u"001"_s;
        env.notifier = &said;
        // Reads lockHeld at the moment of the call, so a test can flip it between runs. The
        // attempt is noted even when it is refused.
        env.lockDictionary = [this] {
            locks << u"lock"_s;
            return !lockHeld;
        };
        env.unlockDictionary = [this] { locks << u"unlock"_s; };
    }

    // Makes a new UserReportSources from env as it stands, so a change to env.items or env.depts
    // counts from the next call on.
    InitRepOutcome initRep() { return UserReportSources(env).InitRep(); }

    // Rows of a source, the named columns joined by "|", in the source's order of persons and months.
    QStringList rows(const QString& table, const QStringList& columns, const QString& order)
    {
        // Column names are escaped here because they may hold blanks or quotes; table and order go
        // into the statement as they are, so callers quote the columns in order themselves. A
        // query that fails gives an empty list, the same as a source without rows.
        QStringList quoted;
        for (const QString& c : columns)
            quoted << db::ident::escapeIdentifier(c);
        QStringList out;
        for (const QList<QVariant>& r :
             db().rows(u"SELECT "_s + quoted.join(u", "_s) + u" FROM "_s + table + u" ORDER BY "_s + order).valueOr()) {
            QStringList cells;
            for (const QVariant& v : r)
                cells << (v.isNull() ? u"-"_s : v.toString());
            out << cells.join(u'|');
        }
        return out;
    }
    // The dictionary's columns of a source, in order, "name:type".
    QStringList dictionary(const QString& define)
    {
        // The type is 0 for a column that is summed and 1 for the others: 基本工资 comes out as
        // "基本工资:0", 月份 as "月份:1".
        QStringList out;
        for (const QList<QVariant>& r : db().rows(u"SELECT FieldName, iFieldType FROM RPT_ItmDEF WHERE TableDef = ? "
                                                  "ORDER BY iSeq"_s,
                                                  {define})
                                            .valueOr())
            out << r[0].toString() + u':' + r[1].toString();
        return out;
    }
    // Puts the groups with their definitions and the item rows of every source into one string, so
    // that one comparison shows an added, lost or moved row. Column types are not part of it;
    // dictionary() shows those.
    QString dictionarySnapshot()
    {
        QStringList out;
        for (const QList<QVariant>& r : db().rows(u"SELECT TableName, TableDefine FROM RPT_GrpDEF ORDER BY TableName"_s)
                                            .valueOr())
            out << r[0].toString() + u'=' + r[1].toString();
        for (const QList<QVariant>& r :
             db().rows(u"SELECT TableDef, FieldName FROM RPT_ItmDEF ORDER BY iSeq"_s).valueOr())
            out << r[0].toString() + u'.' + r[1].toString();
        return out.join(u';');
    }

    // Holds pointers and lambdas that reach into this fixture. A copy of it, such as the one for a
    // second run, still reports to the same said and locks.
    UserReportEnv env;
    Said said;
    // Calls in the order they came, over all runs since the last clear.
    QStringList locks;
    bool lockHeld = false;
};

TEST_P(InitRepTest, TheSourcesHoldTheCategorysRowsAndCountTheirOwnMonths)
{
    ASSERT_EQ(initRep(), InitRepOutcome::Built) << said.log.join(u'\n').toStdString();
    EXPECT_EQ(said.log, QStringList{});
    // Exactly one pair: the lock is taken once for the whole run and given back at its end.
    EXPECT_EQ(locks, (QStringList{u"lock"_s, u"unlock"_s}));

    const QString detail = u"WATmp_UseTable"_s;
    EXPECT_EQ(rows(detail, {u"人员编号"_s, u"姓名"_s, u"部门名称"_s, u"人员类别"_s, u"部门编号"_s, u"月份"_s, u"月数"_s},
                   u"\"人员编号\", \"月份\""_s),
              (QStringList{u"0001|张三|总部|工人|01|1|3"_s, u"0001|张三|总部|工人|01|2|3"_s, u"0001|张三|总部|工人|01|3|3"_s,
                           u"0002|李四|门市|工人|02|1|3"_s, u"0002|李四|门市|工人|02|2|3"_s, u"0002|李四|门市|工人|02|3|3"_s}))
        << "the stopped person is left out; 月数 is 3 in every row";
    // 0001 was given no 备注, and the source keeps that as null instead of an empty text.
    EXPECT_EQ(rows(detail, {u"基本工资"_s, u"备注"_s}, u"\"人员编号\", \"月份\""_s).first(), u"1000|-"_s);
    // Each department has one paid person, hence the head count of 1. The stopped 王五 in 0101 adds
    // no summary row.
    EXPECT_EQ(rows(u"WATmp_UseTableHZ"_s, {u"部门编号"_s, u"部门人员类别人数"_s, u"月份"_s, u"月数"_s},
                   u"\"部门编号\", \"月份\""_s),
              (QStringList{u"01|1|1|2"_s, u"01|1|2|2"_s, u"02|1|1|2"_s, u"02|1|2|2"_s}))
        << "the summary counts its own two months";
    // Three persons times three months make nine rows. The value of 身份证号 is repeated in every
    // month of its person, since it comes from the person file and not from the payroll.
    EXPECT_EQ(rows(u"WATmp_UseTablePsn"_s, {u"人员编号"_s, u"停发"_s, u"调出"_s, u"身份证号"_s, u"月数"_s},
                   u"\"人员编号\", \"月份\""_s),
              (QStringList{u"0001|0|0|3301|3"_s, u"0001|0|0|3301|3"_s, u"0001|0|0|3301|3"_s, u"0002|0|0|-|3"_s,
                           u"0002|0|0|-|3"_s, u"0002|0|0|-|3"_s, u"0003|1|0|-|3"_s, u"0003|1|0|-|3"_s,
                           u"0003|1|0|-|3"_s}))
        << "the stopped person is in the person source with 停发 set";

    // The dictionary lists each source's columns in their order, 月数 last; items are summed.
    EXPECT_EQ(dictionary(u"个人明细数据表"_s),
              (QStringList{u"人员编号:1"_s, u"姓名:1"_s, u"部门名称:1"_s, u"人员类别:1"_s, u"部门编号:1"_s, u"月份:1"_s,
                           u"应发合计:0"_s, u"扣款合计:0"_s, u"实发合计:0"_s, u"本月扣零:0"_s, u"上月扣零:0"_s,
                           u"代扣税:0"_s, u"基本工资:0"_s, u"奖金:0"_s, u"扣款:0"_s, u"备注:1"_s, u"月数:1"_s}));
    // The head count is summed like an amount, while the month and the department code beside it
    // are not. The item columns behind these six are left unchecked here.
    EXPECT_EQ(dictionary(u"工资汇总数据表"_s).mid(0, 6),
              (QStringList{u"部门名称:1"_s, u"人员类别:1"_s, u"部门编号:1"_s, u"部门人员类别人数:0"_s, u"月份:1"_s,
                           u"应发合计:0"_s}));
    EXPECT_EQ(dictionary(u"人员档案数据表"_s),
              (QStringList{u"人员编号:1"_s, u"姓名:1"_s, u"部门名称:1"_s, u"人员类别:1"_s, u"部门编号:1"_s, u"调出:1"_s,
                           u"停发:1"_s, u"月份:1"_s, u"身份证号:1"_s, u"月数:1"_s}));
    // One group row for each of the three sources; a second row for the same source would raise
    // the count.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM RPT_GrpDEF WHERE SystemID = 'WA' AND GroupDefine = '工资'"_s)
                  .valueOr()
                  .toInt(),
              3);
}

TEST_P(InitRepTest, ANameClashSaysWhichAndTouchesNothing)
{
    // A first complete run supplies a dictionary and a filled source; without it the comparisons
    // below would hold for empty tables too.
    ASSERT_EQ(initRep(), InitRepOutcome::Built);
    const QString before = dictionarySnapshot();
    const int detailRows = count(u"SELECT count(*) FROM WATmp_UseTable"_s);
    // Follows the clashing name in all the messages: it closes the bracket, and a carriage return
    // (13) parts the two sentences.
    const QString tail = u"] 与系统默认项名称相同。  "_s + QChar(13) + u"可能导致无法设置工资报表或所设置的表格不能使用。"_s;
    // One of item and field is filled, and an empty item picks the way through the additional
    // fields. The words before the bracket tell where the name was found: among the items, in the
    // summary's own columns or among the additional fields. The name is quoted as it was entered,
    // blanks included.
    struct Case
    {
        const char* what;
        QString item;  // a number item added, or
        QString field; // an additional field added
        QString said;
    } cases[] = {
        {"an item 姓名", u"姓名"_s, {}, u"工资项目中 [姓名"_s},
        {"an item 部门人员类别人数", u"部门人员类别人数"_s, {}, u"工资汇总表中 [部门人员类别人数"_s},
        {"an item 月数, which the month count would overwrite", u"月数"_s, {}, u"工资项目中 [月数"_s},
        {"blanks around the name do not hide it", u" 月份 "_s, {}, u"工资项目中 [ 月份 "_s},
        {"an additional field 月份", {}, u"月份"_s, u"人员附加信息中 [月份"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        said.log.clear();
        locks.clear();
        if (!c.item.isEmpty())
            builder->number(c.item);
        else
            ASSERT_OK(setup::ExtraFieldStore(db()).save({{1, u"身份证号"_s}, {2, c.field}}));
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        EXPECT_EQ(initRep(), InitRepOutcome::NameClash);
        EXPECT_EQ(said.log, QStringList{u"工资管理: "_s + c.said + tail + u" (error)"_s});
        // The names are checked before the lock is asked for, so a clash holds up nobody else.
        EXPECT_EQ(locks, QStringList{});
        EXPECT_EQ(dictionarySnapshot(), before);
        EXPECT_EQ(count(u"SELECT count(*) FROM WATmp_UseTable"_s), detailRows);
        // Take the clash away again for the next case.
        if (!c.item.isEmpty())
            ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjItem WHERE iWjItem_id = ?"_s, {item(c.item)}));
        else
            ASSERT_OK(setup::ExtraFieldStore(db()).save({{1, u"身份证号"_s}}));
    }
}

TEST_P(InitRepTest, NoDataOrNoSummaryLeavesTheDictionaryAndOlderRowsGo)
{
    // The definition name here differs by one character from 个人明细数据表, the one in use now. Rows
    // under this spelling must go once a build succeeds.
    ASSERT_TRUE(db().execute(u"INSERT INTO RPT_ItmDEF (FieldName, TableName, FieldDef, TableDef) "
                             "VALUES ('姓名', 'WATmp_UseTable', '姓名', '个人明晰数据表')"_s));
    // A row of a table that is none of the three sources; a replacement that deleted too widely
    // would take it along.
    ASSERT_TRUE(db().execute(u"INSERT INTO RPT_ItmDEF (FieldName, TableName, FieldDef, TableDef) "
                             "VALUES ('科目', 'GL_accvouch', '科目', '凭证表')"_s));
    const QString before = dictionarySnapshot();

    // Payroll rows are still there, so the missing summary is the reason given.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjHZB"_s));
    EXPECT_EQ(initRep(), InitRepOutcome::NoSummary);
    EXPECT_EQ(said.log, QStringList{u"工资管理: 当前无工资汇总数据。   (error)"_s});
    EXPECT_EQ(dictionarySnapshot(), before);

    // Now both tables are empty and the answer changes to NoData: the payroll is looked at before
    // the summary.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjData"_s));
    said.log.clear();
    EXPECT_EQ(initRep(), InitRepOutcome::NoData);
    EXPECT_EQ(said.log, QStringList{u"工资管理: 当前无数据。   (error)"_s});
    EXPECT_EQ(dictionarySnapshot(), before);
    EXPECT_EQ(locks, QStringList{}) << "the dictionary's lock is not even asked for";

    // One person with one summed month is enough for a build to go through again.
    builder->person(u"0001"_s, u"张三"_s, u"01"_s, 1).sumMonths(1, 1);
    ASSERT_TRUE(builder->ok());
    ASSERT_EQ(initRep(), InitRepOutcome::Built);
    // The refused runs above kept this row, as their snapshots show; it goes with the run that
    // replaces the dictionary.
    EXPECT_EQ(count(u"SELECT count(*) FROM RPT_ItmDEF WHERE TableDef = '个人明晰数据表'"_s), 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM RPT_ItmDEF WHERE TableDef = '凭证表'"_s), 1) << "other rows stay";
}

TEST_P(InitRepTest, ARestrictedOperatorsSourcesHoldOnlyWhatHeMaySee)
{
    // One item and two departments are granted. 李四 in 02 must vanish from all three sources, while
    // the stopped 王五 in 0101 remains in the person source.
    env.items = shell::AuthList::items({item(u"基本工资"_s)});
    env.depts = shell::AuthList::departments({u"01"_s, u"0101"_s});
    ASSERT_EQ(initRep(), InitRepOutcome::Built);
    EXPECT_EQ(rows(u"WATmp_UseTable"_s, {u"人员编号"_s}, u"\"人员编号\""_s).join(u','), u"0001,0001,0001"_s);
    EXPECT_EQ(rows(u"WATmp_UseTablePsn"_s, {u"人员编号"_s}, u"\"人员编号\""_s).join(u','),
              u"0001,0001,0001,0003,0003,0003"_s);
    EXPECT_EQ(rows(u"WATmp_UseTableHZ"_s, {u"部门编号"_s}, u"\"部门编号\""_s).join(u','), u"01,01"_s);
    // The totals need a right as well: with 基本工资 as the one item granted, 应发合计 to 代扣税 are missing
    // from the columns. The person's own columns and 月数 need none.
    EXPECT_EQ(dictionary(u"个人明细数据表"_s),
              (QStringList{u"人员编号:1"_s, u"姓名:1"_s, u"部门名称:1"_s, u"人员类别:1"_s, u"部门编号:1"_s, u"月份:1"_s,
                           u"基本工资:0"_s, u"月数:1"_s}));

    // Past the inline limit the departments go through a key table: the same rows.
    QStringList many{u"01"_s, u"0101"_s};
    // These 300 codes match no department, so the longer list must give the same rows as the two
    // codes alone.
    for (int i = 0; i < 300; ++i)
        many << u"X%1"_s.arg(i);
    env.depts = shell::AuthList::departments(many);
    ASSERT_EQ(initRep(), InitRepOutcome::Built);
    EXPECT_EQ(rows(u"WATmp_UseTable"_s, {u"人员编号"_s}, u"\"人员编号\""_s).join(u','), u"0001,0001,0001"_s);
}

// An item whose decimals grew after it held wide amounts keeps them in a
// payroll column widened past 18 digits; the source copies them as they are.
TEST_P(InitRepTest, AnAmountOfAPayrollColumnWidenedPastEighteenDigitsIsCopiedWhole)
{
    const QString column = F(u"基本工资"_s);
    // Two decimals in twenty digits leave eighteen whole digits, which is just what the amount
    // below fills.
    ASSERT_TRUE(db().alterColumn(u"WA_WjData"_s, db::ColumnDef::amount(column, 2, 20)));
    // The amount is written into the statement as digits. Bound as a double it would be rounded
    // first, since doubles of this size lie 16 apart.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET "_s + column
                             + u" = 123456789012345678.25 WHERE cPsn_Num = '0001' AND iMonth = 1"_s));

    ASSERT_EQ(initRep(), InitRepOutcome::Built) << said.log.join(u'\n').toStdString();
    const db::Rows r = db().rows(u"SELECT \"基本工资\", CAST(\"基本工资\" AS varchar(40)) FROM WATmp_UseTable "
                                 "WHERE \"人员编号\" = '0001' AND \"月份\" = 1"_s)
                           .valueOr();
    ASSERT_EQ(r.size(), 1);
    // Both sides are rounded to a double here, so this alone would miss a change in the last
    // digits; the text from the CAST proves them.
    EXPECT_DOUBLE_EQ(r[0].value(0).toDouble(), 123456789012345678.25);
    if (!db().isSqlite()) // SQLite holds it as a double
        EXPECT_EQ(r[0].value(1).toString(), u"123456789012345678.25"_s);
    EXPECT_EQ(said.log, QStringList{});
}

// A person file of many additional fields, each holding a long text: the
// person source shows them all.
TEST_P(InitRepTest, EveryAdditionalFieldOfALongPersonFileReachesThePersonSource)
{
    QList<setup::ExtraField> fields;
    QString text;
    // Gives 200 different characters: the largest offset is 199 * 37 = 7363, so the remainder by
    // 20000 does not make any repeat. At three bytes each in UTF-8 a text takes 600 bytes, and
    // forty of them 24,000 bytes in one row.
    for (int i = 0; i < 200; ++i)
        text += QChar(0x4E00 + (i * 37) % 20000);
    for (int n = 1; n <= 40; ++n)
        fields.append({n, u"附加"_s + QString::number(n)});
    ASSERT_OK(setup::ExtraFieldStore(db()).save(fields));
    // Field n holds the text turned by n characters, so no two fields are equal and a value in the
    // wrong column is noticed.
    for (int n = 1; n <= 40; ++n)
        ASSERT_TRUE(db().execute(u"UPDATE WA_psn SET "_s + db::ident::extraFieldColumn(n)
                                     + u" = ? WHERE cPsn_Num = '0001'"_s,
                                 QVariantList{QString(text.mid(n) + text.left(n))}));

    ASSERT_EQ(initRep(), InitRepOutcome::Built) << said.log.join(u'\n').toStdString();
    const QStringList shown = rows(u"WATmp_UseTablePsn"_s, {u"附加1"_s, u"附加40"_s}, u"\"人员编号\", \"月份\""_s);
    ASSERT_EQ(shown.size(), 9);
    EXPECT_EQ(shown.first(), text.mid(1) + text.left(1) + u'|' + text.mid(40) + text.left(40));
    // The last row is month 3 of 0003, who has no values in these fields.
    EXPECT_EQ(shown.last(), u"-|-"_s);
}

// A department or person category deleted since its rows were made leaves the
// rows in every source, without its name; the department rights still hold.
TEST_P(InitRepTest, RowsWhoseDepartmentOrPersonCategoryIsGoneStayUnnamed)
{
    ASSERT_TRUE(db().execute(u"DELETE FROM Department WHERE cDepCode = '02'"_s));
    // Category 1 is that of all three persons, so 人员类别 is null throughout, while 01 still finds
    // its name 总部.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_grade WHERE iPsnGrd_id = 1"_s));
    ASSERT_EQ(initRep(), InitRepOutcome::Built) << said.log.join(u'\n').toStdString();
    const QStringList who{u"人员编号"_s, u"部门名称"_s, u"人员类别"_s};
    const QString byPerson = u"\"人员编号\", \"月份\""_s;
    EXPECT_EQ(rows(u"WATmp_UseTable"_s, who, byPerson),
              (QStringList{u"0001|总部|-"_s, u"0001|总部|-"_s, u"0001|总部|-"_s, u"0002|-|-"_s, u"0002|-|-"_s,
                           u"0002|-|-"_s}));
    EXPECT_EQ(rows(u"WATmp_UseTablePsn"_s, who, byPerson).size(), 9);
    EXPECT_EQ(rows(u"WATmp_UseTableHZ"_s, {u"部门编号"_s, u"部门名称"_s, u"人员类别"_s, u"月份"_s},
                   u"\"部门编号\", \"月份\""_s),
              (QStringList{u"01|总部|-|1"_s, u"01|总部|-|2"_s, u"02|-|-|1"_s, u"02|-|-|2"_s}));

    // The right is tested on the code in the row: 02 has no entry in Department any more, and its
    // rows are still kept out.
    env.depts = shell::AuthList::departments({u"01"_s});
    ASSERT_EQ(initRep(), InitRepOutcome::Built);
    EXPECT_EQ(rows(u"WATmp_UseTable"_s, {u"人员编号"_s}, byPerson).join(u','), u"0001,0001,0001"_s);
    EXPECT_EQ(rows(u"WATmp_UseTableHZ"_s, {u"部门编号"_s}, u"\"部门编号\""_s).join(u','), u"01,01"_s);
}

// A payroll row finds its person and department within its own category only:
// an entry or department of the same number elsewhere lends it nothing.
TEST_P(InitRepTest, APayrollRowTakesItsPersonAndDepartmentFromItsOwnCategory)
{
    for (const QString& sql : {
             // 赵六 has an entry in category 002 only: his 001 row stays out.
             u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name, iPsnGrd_id) VALUES ('002', '0009', '赵六', 1)"_s,
             u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iYear, iMonth, bTFBZ, bDCBZ) "
             "VALUES ('001', '0009', '赵六', '01', 2005, 1, 0, 0)"_s,
             // 李四's second month bears another name than his entry: it stays out.
             u"UPDATE WA_WjData SET cPsn_Name = '李四四' WHERE cPsn_Num = '0002' AND iMonth = 2"_s,
             // 03 is a department of category 002 only: 张三's third month is unnamed.
             u"INSERT INTO Department (cDepCode, cDepName) VALUES ('03', '分部')"_s,
             u"INSERT INTO WA_Dept (cWjGradeNum, cDept_Num) VALUES ('002', '03')"_s,
             u"UPDATE WA_WjData SET cDept_Num = '03' WHERE cPsn_Num = '0001' AND iMonth = 3"_s,
         })
        ASSERT_TRUE(db().execute(sql)) << sql.toStdString() << ": " << db().lastError().toStdString();
    ASSERT_EQ(initRep(), InitRepOutcome::Built) << said.log.join(u'\n').toStdString();
    const QStringList who{u"人员编号"_s, u"姓名"_s, u"部门编号"_s, u"部门名称"_s, u"人员类别"_s, u"月份"_s};
    const QString byPerson = u"\"人员编号\", \"月份\""_s;
    // Six paid rows less 李四's second month. The list serves both sources, because 王五's number
    // sorts behind these and mid(0, 5) cuts him off.
    const QStringList paid{u"0001|张三|01|总部|工人|1"_s, u"0001|张三|01|总部|工人|2"_s, u"0001|张三|03|-|工人|3"_s,
                           u"0002|李四|02|门市|工人|1"_s, u"0002|李四|02|门市|工人|3"_s};
    EXPECT_EQ(rows(u"WATmp_UseTable"_s, who, byPerson), paid);
    EXPECT_EQ(rows(u"WATmp_UseTablePsn"_s, who, byPerson).mid(0, 5), paid);
    EXPECT_EQ(rows(u"WATmp_UseTablePsn"_s, {u"人员编号"_s}, byPerson).size(), 8) << "王五's three months follow";
    // 李四 has two months left but still shows 3: the count is that of the months in the source, not
    // of the person.
    EXPECT_EQ(rows(u"WATmp_UseTable"_s, {u"月数"_s}, byPerson).join(u','), u"3,3,3,3,3"_s);
}

TEST_P(InitRepTest, TwoRunsOfDifferentCategoriesEachReadTheirOwnSources)
{
    builder->category(u"002"_s, u"类别二"_s).department(u"02"_s, u"门市"_s);
    builder->number(u"津贴"_s).person(u"0009"_s, u"赵六"_s, u"02"_s, 1, {{u"津贴"_s, 7}}).sumMonths(1, 1);
    ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
    // A second connection to the same scratch database, as another workstation would have.
    db::SuiteDatabase other;
    ASSERT_TRUE(scratch().open(other));
    UserReportEnv otherEnv = env;
    otherEnv.db = &other;
    otherEnv.category = u"002"_s;
    ASSERT_EQ(initRep(), InitRepOutcome::Built);
    // Runs after the first build on purpose: if the two runs shared their source tables, this one
    // would replace the rows read below.
    ASSERT_EQ(UserReportSources(otherEnv).InitRep(), InitRepOutcome::Built) << said.log.join(u'\n').toStdString();
    EXPECT_EQ(rows(u"WATmp_UseTable"_s, {u"人员编号"_s}, u"\"人员编号\""_s).join(u','),
              u"0001,0001,0001,0002,0002,0002"_s)
        << "the other run's InitRep left this run's source alone";
    EXPECT_EQ(other.rows(u"SELECT \"人员编号\" FROM WATmp_UseTable"_s).valueOr().size(), 1);
}

TEST_P(InitRepTest, AFailureInTheDictionaryKeepsTheOldRowsAndAQuotedFieldIsNamedExactly)
{
    // A blank and a double quote in the name break any statement that puts it between quotes
    // without doubling the inner one.
    const QString odd = u"身份 证\"号"_s;
    ASSERT_OK(setup::ExtraFieldStore(db()).save({{1, odd}}));
    ASSERT_EQ(initRep(), InitRepOutcome::Built) << said.log.join(u'\n').toStdString();
    EXPECT_TRUE(dictionary(u"人员档案数据表"_s).contains(odd + u":1"_s));
    // Reads the odd column back by way of the dictionary, as a user report does, so the name must
    // agree in the dictionary, the definition and the table.
    suite::UserReportDef def;
    def.source = u"WATmp_UseTablePsn"_s;
    def.columns = {u"人员编号"_s, odd};
    Result<suite::UserReportRows> read = suite::UserReportRows::prepare(db(), u"WA"_s, def);
    ASSERT_OK(read);
    // The value 3301 was stored in SetUp under the field's former name; renaming field 1 keeps the
    // data of M1.
    EXPECT_EQ(read.value().page(0, 1).valueOr().value(0), (QVariantList{u"0001"_s, u"3301"_s}));
    const QString before = dictionarySnapshot();

    // An insert of the person source's rows fails halfway through the replacement.
    if (isSqlite())
        ASSERT_TRUE(db().execute(u"CREATE TRIGGER boom BEFORE INSERT ON RPT_ItmDEF WHEN NEW.FieldName = '停发' "
                                 "BEGIN SELECT RAISE(ABORT, 'boom'); END"_s));
    else {
        // PostgreSQL triggers call a function, so it has to be created before the trigger.
        ASSERT_TRUE(db().execute(u"CREATE FUNCTION boom() RETURNS trigger AS $$ BEGIN IF NEW.FieldName = '停发' THEN "
                                 "RAISE EXCEPTION 'boom'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"_s));
        ASSERT_TRUE(db().execute(u"CREATE TRIGGER boom BEFORE INSERT ON RPT_ItmDEF FOR EACH ROW EXECUTE FUNCTION boom()"_s));
    }
    // On SQLite, RAISE(ABORT) undoes the failing insert alone. The rows deleted and inserted
    // before it return only if the run rolls its transaction back.
    EXPECT_EQ(initRep(), InitRepOutcome::Failed);
    ASSERT_FALSE(said.log.isEmpty());
    EXPECT_TRUE(said.log.last().startsWith(u"工资管理: 数据源生成失败："_s)) << said.log.last().toStdString();
    EXPECT_TRUE(said.log.last().contains(u"boom"_s));
    EXPECT_EQ(dictionarySnapshot(), before);
    // Earlier runs left their own pairs in the list, hence the last two. The lock is given back
    // after a failure too.
    EXPECT_EQ(locks.mid(locks.size() - 2), (QStringList{u"lock"_s, u"unlock"_s}));

    // A lock held elsewhere refuses before anything is replaced.
    lockHeld = true;
    // The trigger is still in place, so LockRefused instead of Failed also shows that no insert
    // was tried.
    EXPECT_EQ(initRep(), InitRepOutcome::LockRefused);
    EXPECT_EQ(dictionarySnapshot(), before);
}

WJ_INSTANTIATE_DB_TEST(InitRepTest);

} // namespace
} // namespace wj::reports::test
