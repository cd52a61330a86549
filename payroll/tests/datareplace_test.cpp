#include "payroll/datareplace.h"
#include "payroll/datafilter.h"
#include "payroll/cellwriter.h"
#include "items/exprbridge.h"
#include "items/historydata.h"
#include "testsupport/itemaccount.h"
#include "payroll/tests/changewindowfixture.h"
#include "testsupport/monthmarks.h"
#include "testsupport/pendingsession.h"
#include "testsupport/rowbyrowreplace.h"
#include "testsupport/scriptedmessageservice.h" // prints QStrings in failures

#include "platform/db/suitedatabase.h"
#include "shell/calcstate.h"
#include "shell/grade.h"
#include "shell/loginstate.h"

namespace wj::payroll::test {
namespace {

class DataReplaceTest : public ChangeWindowTest
{
protected:
    void SetUp() override
    {
        ChangeWindowTest::SetUp();
        if (IsSkipped())
            return;
        auto& b = builder();
        b.number(u"奖金"_s, 2);
        b.department(u"0101"_s, u"一分部"_s);
        b.person(u"0008"_s, u"吴十"_s, u"0101"_s, 2);
        ASSERT_TRUE(b.ok()) << b.error().toStdString();
        grade.cWjGradeNum = u"001"_s;
        grade.iLastMonth = 2;
        grade.iLastYear = 2024;
        login.giAccYear = 2024;
        login.giMonth = 3;
    }

    // 奖金 of each active person, "-" for Null.
    QStringList bonuses(const char* item = "奖金")
    {
        QStringList out;
        const auto rows = db().rows(u"SELECT cPsn_Num, F_"_s + QString::number(builder().itemId(QString::fromUtf8(item)))
                                    + u" FROM WA_WjData WHERE iMonth = 3 AND bTFBZ = 0 AND bDCBZ = 0 AND cPsn_Num "
                                      "<> '0007' ORDER BY cPsn_Num"_s);
        for (const auto& r : rows.valueOr())
            out << r[0].toString() + u'=' + (r[1].isNull() ? u"-"_s : QString::number(r[1].toDouble()));
        return out;
    }

    DataReplace::Outcome run(const DataReplace::Request& request, const ChangeWindowRights& rights = {},
                             bool yes = true, items::HistoryOpener history = {})
    {
        ChangeWindowData data(db(), context(), rights);
        EXPECT_TRUE(data.OpenWindowData().ok());
        DataReplace replace(db(), grade, login, data);
        replace.setHistory(std::move(history));
        asked.clear();
        return replace.replace(request, [&](const QString& q) {
            asked << q;
            return yes;
        });
    }

    shell::Grade grade;
    shell::LoginContext login;
    QStringList asked;
};

FilterRow row(const char* field, const char* op, const char* value, bool orConnector = false)
{
    return {orConnector, QString::fromUtf8(field), QString::fromUtf8(op), QString::fromUtf8(value)};
}

TEST_P(DataReplaceTest, ReplacesEveryMatchingRowAfterTheQuestion)
{
    const struct
    {
        const char* what;
        DataReplace::Request request;
        QStringList after;
        int count;
    } cases[] = {
        {"every row", {u"奖金"_s, u"基本工资*0.25"_s, {}}, {u"0001=308.63"_s, u"0002=-5"_s, u"0003=75"_s, u"0008=0"_s}, 4},
        {"department with its sub-departments",
         {u"奖金"_s, u"100"_s, {row("部门", "=", "办公室")}},
         {u"0001=100"_s, u"0002=-"_s, u"0003=-"_s, u"0008=100"_s},
         2},
        {"a number below 100 matches Null",
         {u"奖金"_s, u"7"_s, {row("基本工资", "<", "100")}},
         {u"0001=-"_s, u"0002=7"_s, u"0003=-"_s, u"0008=7"_s},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_"_s + QString::number(builder().itemId(u"奖金"_s))
                                 + u" = NULL"_s));
        const DataReplace::Outcome out = run(c.request);
        EXPECT_EQ(out.SelState, 1);
        EXPECT_EQ(out.iReplCount, c.count);
        EXPECT_TRUE(out.message.isEmpty()) << out.message.toStdString();
        EXPECT_EQ(asked, QStringList{DataReplace::confirmQuestion()});
        EXPECT_EQ(bonuses(), c.after);
    }
    // A text target takes numbers with two decimals unless they are positive whole numbers.
    const DataReplace::Outcome text = run({u"备注"_s, u"基本工资"_s, {}});
    EXPECT_EQ(text.SelState, 1);
    const auto notes = db().rows(u"SELECT F_"_s + QString::number(builder().itemId(u"备注"_s))
                                 + u" FROM WA_WjData WHERE cPsn_Num IN ('0001', '0002', '0003') ORDER BY cPsn_Num"_s);
    ASSERT_TRUE(notes.ok());
    QStringList stored;
    for (const auto& r : notes.value())
        stored << r[0].toString();
    EXPECT_EQ(stored, (QStringList{u"1234.50"_s, u"-20.00"_s, u"300"_s}));
}

TEST_P(DataReplaceTest, StopsWritingNothing)
{
    const QStringList untouched{u"0001=-"_s, u"0002=-"_s, u"0003=-"_s, u"0008=-"_s};
    const ChangeWindowRights noDays =
        ChangeWindowRights::only({1, 2, 3, builder().itemId(u"基本工资"_s), builder().itemId(u"奖金"_s)},
                                 {u"01"_s, u"02"_s, u"03"_s, u"0101"_s});
    const struct
    {
        const char* what;
        DataReplace::Request request;
        ChangeWindowRights rights;
        bool yes;
        int selState;
        QString message;
    } cases[] = {
        {"No at the question", {u"奖金"_s, u"1"_s, {}}, {}, false, 0, {}},
        {"ten million into a 10/2 item", {u"奖金"_s, u"10000000"_s, {}}, {}, true, 0, u"数据溢出 ! "_s},
        {"two LSSJ calls", {u"奖金"_s, u"LSSJ(\"a\")+lssj(\"b\")"_s, {}}, {}, true, 0, u"    非法的公式定义！    "_s},
        {"not a formula", {u"奖金"_s, u"基本工资*"_s, {}}, {}, true, 0, u"    非法的公式定义！    "_s},
        {"more decimals than the item", {u"奖金"_s, u"0.125*基本工资"_s, {}}, {}, true, 0,
         u"小数位数超长或数据溢出 ! "_s},
        {"a quote without the wizard", {u"奖金"_s, u"val(\"1\")"_s, {}}, {}, true, 0, u"类型不匹配 ! "_s},
        {"no such target", {u"没有"_s, u"1"_s, {}}, {}, true, 0, u"无此替换项目 ! "_s},
        {"a fixed item", {u"实发合计"_s, u"1"_s, {}}, {}, true, 0, u"无此替换项目 ! "_s},
        {"an expression naming a hidden item", {u"奖金"_s, u"天数*2"_s, {}}, noDays, true, 0,
         u"没有该部门或项目的数据权限，不能修改！"_s},
        {"a hidden target", {u"天数"_s, u"1"_s, {}}, noDays, true, 0, u"没有该部门或项目的数据权限，不能修改！"_s},
        {"no row matches", {u"奖金"_s, u"1"_s, {row("基本工资", ">", "99999")}}, {}, true, 2,
         u"  无满足条件的数据 ! "_s},
        {"illegal condition value", {u"奖金"_s, u"1"_s, {row("人员类别", "=", "a|b")}}, {}, true, 0,
         u" 条件值包含非法字符 ! "_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DataReplace::Outcome out = run(c.request, c.rights, c.yes);
        EXPECT_EQ(out.SelState, c.selState);
        EXPECT_EQ(out.iReplCount, 0);
        EXPECT_EQ(out.message, c.message);
        EXPECT_EQ(bonuses(), untouched);
    }
    // An overflow on the last row: the rows before it are not written either.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_"_s + QString::number(builder().itemId(u"基本工资"_s))
                             + u" = 50000000 WHERE cPsn_Num = '0008'"_s));
    const DataReplace::Outcome out = run({u"奖金"_s, u"基本工资"_s, {}});
    EXPECT_EQ(out.SelState, 3);
    EXPECT_EQ(out.message, u"数据溢出 ! "_s);
    EXPECT_EQ(bonuses(), untouched);
}

// The other account year is a database of its own: category 001 with 基本工资
// in months 1 to 3.
TEST_P(DataReplaceTest, LssjReadsTheOtherYearThroughTheSourceItOpensAndReleases)
{
    wj::test::ScratchDatabase priorScratch(GetParam());
    ASSERT_TRUE(priorScratch.unavailable().isEmpty()) << priorScratch.unavailable().toStdString();
    db::SuiteDatabase prior;
    ASSERT_TRUE(priorScratch.open(prior));
    wj::test::ItemAccount year(prior);
    const int basic = year.number(u"基本工资"_s);
    year.category(u"001"_s, {1, 2, 3, basic});
    year.data(u"001"_s, u"0001"_s, 1, {{basic, 100}})
        .data(u"001"_s, u"0001"_s, 2, {{basic, 200.5}})
        .data(u"001"_s, u"0001"_s, 3, {{basic, 1000}}) // outside the months asked for
        .data(u"001"_s, u"0002"_s, 1, {{basic, 10}})
        .data(u"001"_s, u"0003"_s, 1, {{basic, 7}}); // a namesake: another person
    ASSERT_TRUE(year.ok()) << year.error().toStdString();
    for (const auto& [num, name] : {std::pair{u"0001"_s, u"张三"_s}, {u"0002"_s, u"李四"_s}, {u"0003"_s, u"别人"_s}})
        ASSERT_TRUE(prior.execute(u"UPDATE WA_WjData SET cPsn_Name = ? WHERE cPsn_Num = ?"_s, {name, num}));

    // The source the replace opens, telling when it goes.
    struct Tracked : items::HistoryData
    {
        Tracked(db::SuiteDatabase& db, const QString& account, int year, bool* gone)
            : HistoryData(db, account, year), gone(gone)
        {}
        ~Tracked() override { *gone = true; }
        bool* gone;
    };
    QStringList opened;
    bool released = false;
    const items::HistoryOpener open = [&](const QString& account,
                                          int y) -> Result<std::unique_ptr<formula::HistorySource>> {
        opened << account + u'/' + QString::number(y);
        released = false;
        return std::unique_ptr<formula::HistorySource>(std::make_unique<Tracked>(prior, account, y, &released));
    };
    const QString call = u"LSSJ(001,2023,001,1,2,\"基本工资\")"_s;
    DataReplace::Request request{u"奖金"_s, call, {}, true};
    DataReplace::Outcome out = run(request, {}, true, open);
    EXPECT_EQ(out.message, QString());
    EXPECT_EQ(out.SelState, 1);
    EXPECT_EQ(out.iReplCount, 4);
    EXPECT_EQ(bonuses(), (QStringList{u"0001=300.5"_s, u"0002=10"_s, u"0003=0"_s, u"0008=0"_s}));
    EXPECT_EQ(opened, QStringList{u"001/2023"_s}); // once for every row
    EXPECT_TRUE(released);

    // In an expression with other terms too.
    request.expression = call + u"*2+基本工资"_s;
    out = run(request, {}, true, open);
    EXPECT_EQ(out.SelState, 1);
    EXPECT_EQ(bonuses(), (QStringList{u"0001=1835.5"_s, u"0002=0"_s, u"0003=300"_s, u"0008=0"_s}));

    // An account year that cannot be opened: its reason, nothing written.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_"_s + QString::number(builder().itemId(u"奖金"_s))
                             + u" = NULL"_s));
    const QStringList untouched{u"0001=-"_s, u"0002=-"_s, u"0003=-"_s, u"0008=-"_s};
    const QString reason = u"账套[001]2023年度没有会计期间。"_s;
    request.expression = call;
    out = run(request, {}, true, [&](const QString&, int) -> Result<std::unique_ptr<formula::HistorySource>> {
        return Error{ErrorKind::Refused, reason, {}};
    });
    EXPECT_EQ(out.message, reason);
    EXPECT_EQ(out.SelState, 0);
    EXPECT_EQ(out.iReplCount, 0);
    EXPECT_EQ(bonuses(), untouched);
    // Without a way to the other year the call cannot be computed.
    out = run(request);
    EXPECT_EQ(out.message, u"    非法的公式定义！    "_s);
    EXPECT_EQ(bonuses(), untouched);
    // Two calls stay refused before anything is opened.
    opened.clear();
    request.expression = call + u"+"_s + call;
    out = run(request, {}, true, open);
    EXPECT_EQ(out.message, u"    非法的公式定义！    "_s);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(bonuses(), untouched);
}

WJ_INSTANTIATE_DB_TEST(DataReplaceTest);

// The operator sees department 01 only; 张三 has a row there and one in 02.
// Whichever way the rows are computed, the row outside the rights keeps its value.
TEST_P(DataReplaceTest, WritesOnlyTheRowsOfTheOperatorsDepartments)
{
    const int pay = builder().itemId(u"基本工资"_s);
    const int note = builder().itemId(u"备注"_s);
    const ChangeWindowRights rights = clerkRights({u"01"_s, u"0101"_s}, {pay, note, builder().itemId(u"奖金"_s)});
    const struct
    {
        const char* what;
        DataReplace::Request request;
        int column;
        const char* after;
    } cases[] = {
        {"computed by the database", {u"基本工资"_s, u"基本工资+5"_s, {}}, pay, "01=105 02=100"},
        {"computed here", {u"备注"_s, u"\"新\""_s, {}}, note, "01=新 02="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(db().begin().ok());
        enterInDepartments(u"0001"_s, u"张三"_s, {u"02"_s, u"01"_s});
        const DataReplace::Outcome out = run(c.request, rights);
        EXPECT_EQ(out.SelState, 1) << out.message.toStdString();
        EXPECT_EQ(out.iReplCount, 2); // 张三's row in 01 and 吴十's in 0101
        QStringList stored;
        for (const auto& r : db().rows(u"SELECT cDept_Num, F_"_s + QString::number(c.column)
                                       + u" FROM WA_WjData WHERE cPsn_Num = '0001' AND iMonth = 3 ORDER BY cDept_Num"_s)
                                 .valueOr())
            stored << r[0].toString() + u'='
                          + (c.column == pay ? QString::number(r[1].toDouble()) : r[1].toString());
        EXPECT_EQ(stored.join(u' ').toStdString(), c.after);
        ASSERT_TRUE(db().rollback().ok());
    }
}

// More persons for values at the edges: 郑一 and 陈三 with 基本工资 ±2833
// (×0.015 gives ±42.495), 冯二 with 201 (/200 gives 1.005), texts that are
// numbers, and one of 21 bytes in the 20 of 备注.
class DataReplaceSetTest : public DataReplaceTest
{
protected:
    void SetUp() override
    {
        DataReplaceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        auto& b = builder();
        b.person(u"0009"_s, u"郑一"_s, u"01"_s, 1, {{u"基本工资"_s, 2833}, {u"备注"_s, u"12.5"_s}});
        b.person(u"0010"_s, u"冯二"_s, u"02"_s, 2, {{u"基本工资"_s, 201}, {u"天数"_s, 7}, {u"奖金"_s, 3.3}});
        b.person(u"0011"_s, u"陈三"_s, u"03"_s, 1,
                 {{u"基本工资"_s, -2833}, {u"备注"_s, u"中文中文中文中文中文x"_s}});
        ASSERT_TRUE(b.ok()) << b.error().toStdString();
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_"_s + QString::number(b.itemId(u"备注"_s))
                                 + u" = '12' WHERE cPsn_Num = '0001'"_s));
        // The same persons in February, which no replace may touch.
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, "
                                 "iYear, iMonth, iAccMonth, bTFBZ, bDCBZ) SELECT cWjGradeNum, cPsn_Num, cPsn_Name, "
                                 "cDept_Num, iPsnGrd_id, iYear, 2, 2, bTFBZ, bDCBZ FROM WA_WjData WHERE iMonth = 3"_s));

        // The other account year for LSSJ: 基本工资 of January and February.
        priorScratch = std::make_unique<wj::test::ScratchDatabase>(GetParam());
        ASSERT_TRUE(priorScratch->unavailable().isEmpty()) << priorScratch->unavailable().toStdString();
        ASSERT_TRUE(priorScratch->open(prior));
        wj::test::ItemAccount year(prior);
        const int basic = year.number(u"基本工资"_s);
        year.category(u"001"_s, {1, 2, 3, basic});
        year.data(u"001"_s, u"0001"_s, 1, {{basic, 100.25}})
            .data(u"001"_s, u"0001"_s, 2, {{basic, 200.5}})
            .data(u"001"_s, u"0009"_s, 2, {{basic, 7}})
            .data(u"001"_s, u"0011"_s, 1, {{basic, -3}});
        ASSERT_TRUE(year.ok()) << year.error().toStdString();
        for (const auto& [num, name] : {std::pair{u"0001"_s, u"张三"_s}, {u"0009"_s, u"郑一"_s}, {u"0011"_s, u"陈三"_s}})
            ASSERT_TRUE(prior.execute(u"UPDATE WA_WjData SET cPsn_Name = ? WHERE cPsn_Num = ?"_s, {name, num}));
    }

    items::HistoryOpener history()
    {
        return [this](const QString& account, int y) -> Result<std::unique_ptr<formula::HistorySource>> {
            return std::unique_ptr<formula::HistorySource>(std::make_unique<items::HistoryData>(prior, account, y));
        };
    }

    // Every row of the table (both months, every flag): person, month,
    // department and the item as the database hands it back, with its type;
    // a line each.
    std::string snapshot(int itemId)
    {
        QStringList out;
        const auto rows = db().rows(u"SELECT cPsn_Num, iMonth, cDept_Num, F_"_s + QString::number(itemId)
                                    + u" FROM WA_WjData ORDER BY cPsn_Num, iMonth, cDept_Num"_s);
        EXPECT_TRUE(rows.ok()) << rows.error().text().toStdString();
        for (const auto& r : rows.valueOr())
            out << r[0].toString() + u'/' + r[1].toString() + u'/' + r[2].toString() + u'='
                       + (r[3].isNull() ? u"null"_s : QString::fromLatin1(r[3].typeName()) + u':' + r[3].toString());
        return out.join(u'\n').toStdString();
    }

    std::unique_ptr<wj::test::ScratchDatabase> priorScratch;
    db::SuiteDatabase prior;
};

// What the set-based replace writes (rows, values, their types) and says is
// what the replace one row at a time by the expression server writes and
// says, for every kind of expression and for every stop after the question.
TEST_P(DataReplaceSetTest, WritesWhatTheRowByRowReplaceWrites)
{
    const QString lssj = u"LSSJ(001,2023,001,1,2,\"基本工资\")"_s;
    const struct
    {
        const char* what;
        DataReplace::Request request;
        int selState;
    } cases[] = {
        // constants
        {"a constant", {u"奖金"_s, u"3000"_s, {}}, 1},
        {"a negative constant with a decimal", {u"奖金"_s, u"-12.5"_s, {}}, 1},
        {"zero into a whole-number item", {u"天数"_s, u"0"_s, {}}, 1},
        // row items and rounding half away from zero
        {"a row expression", {u"奖金"_s, u"基本工资*0.25+奖金"_s, {}}, 1},
        {"±42.495", {u"奖金"_s, u"基本工资*0.015"_s, {}}, 1},
        {"1.005", {u"奖金"_s, u"基本工资/200"_s, {}}, 1},
        {"a third", {u"奖金"_s, u"基本工资/3"_s, {}}, 1},
        {"whole units", {u"天数"_s, u"基本工资/7"_s, {}}, 1},
        {"just under the width, rounded up to it", {u"天数"_s, u"iff(基本工资=201, 999.4, 1)"_s, {}}, 1},
        {"the item itself", {u"基本工资"_s, u"基本工资+0.005"_s, {}}, 1},
        // conditions of the replace and of the expression
        {"department with its sub-departments", {u"奖金"_s, u"100"_s, {row("部门", "=", "办公室")}}, 1},
        {"a number below 100 matches Null", {u"奖金"_s, u"天数+1"_s, {row("基本工资", "<", "100")}}, 1},
        {"person category or department",
         {u"奖金"_s, u"1"_s, {row("人员类别", "=", "干部"), row("部门", "=", "办公室", true)}},
         1},
        // (a quote in a number item's expression comes only from the function wizard)
        {"iff over 人员类别 and 部门",
         {u"奖金"_s, u"iff(人员类别=\"工人\", 200, iff(部门=\"一分部\", 1, 基本工资*0.1))"_s, {}, true},
         1},
        // functions
        {"round and int", {u"奖金"_s, u"round(基本工资/7, 1)+int(基本工资/3)"_s, {}}, 1},
        {"abs and sqr", {u"奖金"_s, u"sqr(abs(基本工资))"_s, {}}, 1},
        {"val and len of a text", {u"奖金"_s, u"val(备注)+len(备注)"_s, {}}, 1},
        // history sources
        {"LSSJ", {u"奖金"_s, lssj, {}, true}, 1},
        {"LSSJ with row items", {u"奖金"_s, lssj + u"*2+基本工资"_s, {}, true}, 1},
        {"LSSJ under a condition", {u"天数"_s, lssj + u"/100"_s, {row("部门", "=", "办公室")}, true}, 1},
        // text items
        {"numbers into a text", {u"备注"_s, u"基本工资"_s, {}}, 1},
        {"a text cut to 20 bytes", {u"备注"_s, u"备注+\"尾\"+备注"_s, {}}, 1},
        {"str of a third", {u"备注"_s, u"str(基本工资/3)"_s, {}}, 1},
        {"texts by person category", {u"备注"_s, u"iff(人员类别=\"工人\", \"工\", \"干\")"_s, {}}, 1},
        {"a text that is a number into a number", {u"奖金"_s, u"备注"_s, {row("基本工资", ">", "1000")}}, 1},
        // stops after the question: nothing written
        {"beyond the width on a later row", {u"天数"_s, u"基本工资/2"_s, {}}, 3},
        {"below minus the width on a later row", {u"天数"_s, u"iff(基本工资>0, 1, 基本工资/2)"_s, {}}, 3},
        {"a division by zero on a later row", {u"奖金"_s, u"基本工资/(基本工资-300)"_s, {}}, 0},
        {"a text that is no number into a number", {u"奖金"_s, u"备注"_s, {}}, 0},
        {"a division by zero before a width error", {u"天数"_s, u"基本工资/(基本工资-300)+基本工资/2"_s, {}}, 0},
        {"a width error before a division by zero", {u"天数"_s, u"基本工资/2+1/(基本工资-201)"_s, {}}, 3},
        // Judged as stored, as the calculation judges it.
        {"under the width, rounded up past it", {u"天数"_s, u"iff(基本工资=201, 999.5, 1)"_s, {}}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int column = builder().itemId(c.request.target);
        const std::string before = snapshot(column);

        ASSERT_TRUE(db().begin().ok());
        const DataReplace::Outcome set = run(c.request, {}, true, history());
        const std::string setRows = snapshot(column);
        ASSERT_TRUE(db().rollback().ok());

        ASSERT_TRUE(db().begin().ok());
        ChangeWindowData data(db(), context(), {});
        ASSERT_TRUE(data.OpenWindowData().ok());
        const DataReplace::Outcome one = wj::test::replaceRowByRow(db(), grade, login, data, c.request, history());
        const std::string oneRows = snapshot(column);
        ASSERT_TRUE(db().rollback().ok());

        EXPECT_EQ(set.SelState, c.selState) << set.message.toStdString();
        EXPECT_EQ(set.SelState, one.SelState);
        EXPECT_EQ(set.iReplCount, one.iReplCount);
        EXPECT_EQ(set.message.toStdString(), one.message.toStdString());
        EXPECT_EQ(set.errorIcon, one.errorIcon);
        EXPECT_EQ(set.hide, one.hide);
        EXPECT_EQ(setRows, oneRows);
        if (c.selState == 1)
            EXPECT_NE(setRows, before);
        else
            EXPECT_EQ(setRows, before);
    }
}

// Products and quotients that binary floating point puts just under a whole
// number or a threshold are stored as the expression server computes them for
// the person, through the replace's own condition, and the data filter then
// finds the person at that value: SQLite stored 170 for int(300 × 0.57) and 0
// for iff(300 × 0.57 >= 171, 1, 0).
TEST_P(DataReplaceSetTest, StoresWhatTheExpressionServerComputesForProductsJustUnderAWholeNumber)
{
    const struct
    {
        double salary;
        const char* expression;
        double evaluated; // stated: what the case is about
    } cases[] = {
        {300, "int(基本工资*0.57)", 171},
        {300, "iff(基本工资*0.57>=171, 1, 0)", 1},
        {300, "iff(基本工资*0.57=171, 2, 3)", 2},
        {-2833, "int(基本工资*0.07*100)", -19831},
        {100, "int(基本工资*1.15)", 115},
        {350, "int(基本工资*0.7)", 245},
        {300, "int(基本工资/3*0.57)", 57},
        {-2833, "iff(基本工资*0.07*100<-19831, 1, 0)", 0},
        {300, "int(sqr(基本工资*0.57*基本工资*0.57))", 171},
    };
    const int bonus = builder().itemId(u"奖金"_s);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.expression) + " at " + std::to_string(c.salary));
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_"_s + QString::number(builder().itemId(u"基本工资"_s))
                                     + u" = ? WHERE cPsn_Num = '0009' AND iMonth = 3"_s,
                                 {c.salary}));
        const QString expression = QString::fromUtf8(c.expression);

        items::ExprBridge bridge(db(), grade, login);
        bridge.CreateExprObjects();
        ASSERT_TRUE(bridge.OpenPsnFormulaData(u"0009"_s).ok());
        const QVariant evaluated = bridge.EvalFormula(expression, true);
        ASSERT_FALSE(bridge.gbFormulaErr());
        ASSERT_EQ(evaluated.value<formula::Number>().toString().toStdString(),
                  money::Decimal::fromDouble(c.evaluated)->toString().toStdString());

        ASSERT_TRUE(db().begin().ok());
        const DataReplace::Outcome set = run({u"奖金"_s, expression, {row("人员姓名", "=", "郑一")}});
        const QVariant stored =
            db().scalar(u"SELECT F_"_s + QString::number(bonus) + u" FROM WA_WjData WHERE cPsn_Num = '0009' "
                                                                  "AND iMonth = 3"_s)
                .valueOr();
        // The data filter at the value, from either side, finds the person as the value says.
        const QString value = evaluated.value<formula::Number>().toString();
        QStringList found;
        const Opened o = open();
        for (const char* op : {">=", "<"}) {
            const shell::CondSql filter =
                BuildDataFilter({row("奖金", op, value.toUtf8().constData())}, o.data->departments(),
                                o.data->gridItems(), db().dialect());
            PayrollGridModel model(db());
            ASSERT_TRUE(model.open(o.data->gridQuery(filter)).ok());
            found << QString::fromUtf8(op) + u':' + column(model, 0).filter(u"0009"_s).join(u',');
        }
        ASSERT_TRUE(db().rollback().ok());
        EXPECT_EQ(set.SelState, 1) << set.message.toStdString();
        EXPECT_EQ(set.iReplCount, 1);
        EXPECT_EQ(money::Decimal::fromVariant(stored).value_or(money::Decimal()).toString().toStdString(),
                  evaluated.value<formula::Number>().rounded(2)->toString().toStdString());
        EXPECT_EQ(found.join(u' ').toStdString(), ">=:0009 <:");
    }
}

WJ_INSTANTIATE_DB_TEST(DataReplaceSetTest);

// A month of more than a thousand rows, so that the replace reports its
// progress between its read and its write, where a test lets the other
// workstation step in: 基本工资 300 everywhere, 奖金 empty.
class DataReplaceHoldTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        wj::test::PayrollMonthBuilder b(db());
        b.category(u"001"_s).month(2024, 3).lastClosed(2024, 2);
        b.department(u"01"_s, u"办公室"_s).personCategory(1, u"工人"_s);
        b.number(u"基本工资"_s).number(u"奖金"_s).persons(int(DataReplace::kProgressRows) + 1);
        ASSERT_TRUE(b.ok()) << b.error().toStdString();
        pay = u"F_"_s + QString::number(b.itemId(u"基本工资"_s));
        bonus = u"F_"_s + QString::number(b.itemId(u"奖金"_s));
        grade.cWjGradeNum = u"001"_s;
        grade.iLastMonth = 2;
        grade.iLastYear = 2024;
        login.giAccYear = 2024;
        login.giMonth = 3;
        ASSERT_TRUE(shell::seedCalcState(db(), u"001"_s).ok());
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET "_s + pay + u" = 300, "_s + bonus + u" = NULL"_s));
    }

    ChangeWindowContext context() const { return ChangeWindowContext::of(grade, login); }

    // 奖金 = 基本工资*2 over the month, the progress report as given;
    // `opened` runs once the window's data is open, before the replace.
    DataReplace::Outcome replaceBonus(const std::function<void(int)>& progress,
                                      const std::function<void()>& opened = {})
    {
        ChangeWindowData window(db(), context());
        EXPECT_TRUE(window.OpenWindowData().ok());
        if (opened)
            opened();
        DataReplace replace(db(), grade, login, window);
        replace.setProgress(progress);
        return replace.replace({u"奖金"_s, u"基本工资*2"_s, {}, false}, [](const QString&) { return true; });
    }

    // Rows of the month whose 奖金 is set.
    int bonusesSet()
    {
        return db().scalar(u"SELECT count(*) FROM WA_WjData WHERE iMonth = 3 AND "_s + bonus + u" IS NOT NULL"_s)
            .valueOr()
            .toInt();
    }

    QString pay;
    QString bonus;
    shell::Grade grade;
    shell::LoginContext login;
};

// Two workstations: this one replaces 奖金 by 基本工资*2; the other saves
// 基本工资 of the first person after the replace has read the rows and
// before it writes them (the replace's progress report at that point does the
// other's whole save). The save waits for the replace (and here gives up,
// told the data is in use): 奖金 is never left computed from the 基本工资
// before a save. With the month's WA_State row and without it: the save
// waits on the month, not on its row.
TEST_P(DataReplaceHoldTest, ASaveElsewhereAfterTheReadIsNeverOverwrittenWithAFigureFromBeforeIt)
{
    for (const bool marksRow : {true, false}) {
        SCOPED_TRACE(marksRow ? "with the month's WA_State row" : "without it");
        if (!marksRow) {
            const db::ExecResult gone =
                db().execute(u"DELETE FROM WA_State WHERE cWjGradeNum = '001' AND iMonth = 3"_s);
            ASSERT_TRUE(gone && gone.rowsAffected == 1);
        }
        ASSERT_EQ(db().scalar(u"SELECT count(*) FROM WA_State WHERE cWjGradeNum = '001' AND iMonth = 3"_s)
                      .valueOr()
                      .toInt(),
                  marksRow ? 1 : 0);
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET "_s + pay + u" = 300, "_s + bonus + u" = NULL"_s));

        db::SuiteDatabase other;
        ASSERT_TRUE(scratch().open(other));
        ASSERT_TRUE(other.setLockWait(std::chrono::milliseconds(20)).ok());
        ChangeWindowData otherWindow(other, context());
        ASSERT_TRUE(otherWindow.OpenWindowData().ok());
        db::ErrorClass told = db::ErrorClass::None;
        CellWriter otherSave(otherWindow, [&](db::ErrorClass c, const QString&) {
            told = c;
            return false;
        });
        std::optional<CellWriter::Result> saved;
        const DataReplace::Outcome out = replaceBonus([&](int percent) {
            if (percent == 40 && !saved)
                saved = otherSave.SaveNumberValue(u"基本工资"_s, u"301"_s, u"000001"_s);
        });
        EXPECT_EQ(out.SelState, 1) << out.message.toStdString();
        ASSERT_TRUE(saved) << "the replace reported its progress between the read and the write";
        EXPECT_FALSE(saved->saved()) << "the save waits for the replace";
        EXPECT_EQ(told, db::ErrorClass::Busy) << "the save is told the data is in use";

        const auto row = db().rows(u"SELECT "_s + pay + u", "_s + bonus
                                   + u" FROM WA_WjData WHERE cPsn_Num = '000001' AND iMonth = 3"_s);
        ASSERT_TRUE(row.ok() && row->size() == 1);
        EXPECT_EQ(row->at(0).at(1).toDouble(), row->at(0).at(0).toDouble() * 2)
            << "基本工资 " << row->at(0).at(0).toString().toStdString() << ", 奖金 "
            << row->at(0).at(1).toString().toStdString();
    }
}

WJ_INSTANTIATE_DB_TEST(DataReplaceHoldTest);

// The ways PostgreSQL stops a replace that meets another session, each made
// by the other session here: a lock wait that runs out (the table held by an
// alteration of its columns), a deadlock (the other holds a row the replace
// writes and waits for the category the replace holds) and a serialization
// failure (a server whose transactions run at repeatable read; the other
// writes a row after the replace's snapshot). The clerk reads the module's
// words, never the server's, and no row of the month changes.
class DataReplaceInUseTest : public DataReplaceHoldTest
{};

TEST_P(DataReplaceInUseTest, EveryLockFailureIsTheDataInUseAndWritesNothing)
{
    db::SuiteDatabase other;
    ASSERT_TRUE(scratch().open(other));
    ASSERT_TRUE(db().setLockWait(std::chrono::milliseconds(200)).ok());
    const QString inUse = u"数据正被其他工作站使用，请稍后再试。"_s;
    const QString marks = wj::test::monthMarks(db(), u"001"_s, 3);

    {
        SCOPED_TRACE("a lock wait runs out");
        const DataReplace::Outcome out = replaceBonus({}, [&] {
            EXPECT_TRUE(other.begin().ok());
            EXPECT_TRUE(other.execute(u"LOCK TABLE WA_WjData IN ACCESS EXCLUSIVE MODE"_s));
        });
        ASSERT_TRUE(other.rollback().ok());
        EXPECT_EQ(out.message, inUse);
        EXPECT_NE(out.SelState, 1);
        EXPECT_EQ(bonusesSet(), 0);
    }
    {
        SCOPED_TRACE("a deadlock");
        wj::test::PendingSession circle(scratch().connection());
        ASSERT_TRUE(circle.error().isEmpty()) << circle.error().toStdString();
        // This session looks for the circle at once, the other never: the replace is the one stopped.
        if (const QString set = circle.run(u"SET deadlock_timeout = '1h'"_s); !set.isEmpty())
            GTEST_SKIP() << "setting deadlock_timeout needs a superuser: " << set.toStdString();
        ASSERT_TRUE(db().execute(u"SET deadlock_timeout = '20ms'"_s));
        ASSERT_TRUE(db().setLockWait(std::chrono::seconds(30)).ok());
        bool waits = false;
        const DataReplace::Outcome out = replaceBonus([&](int percent) {
            if (percent != 40 || waits)
                return;
            EXPECT_EQ(circle.run(u"BEGIN"_s), QString());
            EXPECT_EQ(circle.run(u"UPDATE WA_WjData SET "_s + pay + u" = 300 WHERE cPsn_Num = '000001'"_s), QString());
            waits = circle.sendUntilItWaits(
                u"SELECT iLastMonth FROM WA_account WHERE cWjGradeNum = '001' FOR UPDATE"_s, other);
        });
        ASSERT_TRUE(waits) << "the other session waited for the replace";
        EXPECT_EQ(circle.finish(), QString());
        EXPECT_EQ(circle.run(u"ROLLBACK"_s), QString());
        EXPECT_EQ(out.message, inUse);
        EXPECT_NE(out.SelState, 1);
        EXPECT_EQ(bonusesSet(), 0);
        ASSERT_TRUE(db().execute(u"RESET deadlock_timeout"_s));
        ASSERT_TRUE(db().setLockWait(std::chrono::milliseconds(200)).ok());
    }
    {
        SCOPED_TRACE("a serialization failure");
        ASSERT_TRUE(db().execute(u"SET default_transaction_isolation = 'repeatable read'"_s));
        bool written = false;
        const DataReplace::Outcome out = replaceBonus([&](int percent) {
            if (percent == 40 && !written)
                written = bool(other.execute(u"UPDATE WA_WjData SET "_s + bonus + u" = 1 WHERE cPsn_Num = '000001'"_s));
        });
        ASSERT_TRUE(db().execute(u"RESET default_transaction_isolation"_s));
        ASSERT_TRUE(written);
        EXPECT_EQ(out.message, inUse);
        EXPECT_NE(out.SelState, 1);
        EXPECT_EQ(bonusesSet(), 1) << "the other session's own row only";
    }
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 3), marks);
}

WJ_INSTANTIATE_POSTGRES_TEST(DataReplaceInUseTest);

} // namespace
} // namespace wj::payroll::test
