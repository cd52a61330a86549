#include "closing/tests/yearendfixture.h"
#include "closing/yearendstore.h"
#include "payroll/monthgate.h"
#include "platform/suite/suiteschema.h"
#include "personnel/personfilestore.h"
#include "platform/db/statement.h"
#include "shell/monthwrite.h"
#include "testsupport/logcapture.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>

using namespace Qt::Literals::StringLiterals;
using namespace wj;
using namespace wj::closing;
using namespace wj::closing::test;

namespace {

TEST_P(YearEndTest, TheGoldenYearEndCarriesTheAccountIntoNextYearAndRemovesTheSummaryCategory)
{
    load(u"yearend.json"_s);
    const QString own = addInterface(u"001"_s, u"工资数据"_s);
    const QString summary = addInterface(u"998"_s, u"汇总数据"_s);
    const int bonus = itemId(u"奖金"_s);
    const int overtime = itemId(u"加班费"_s);

    Prompts prompts;
    prompts.answers = {true, true};
    QStringList offered;
    const bool closes = carry().confirm(prompts, [&](ClearZeroLists& lists) -> std::optional<ClearChoice> {
        for (const ClearItem& i : lists.notChosen())
            offered << i.name;
        EXPECT_TRUE(lists.chooseByNames({u"奖金"_s}));
        lists.setKeep(true);
        return lists.choice();
    });
    EXPECT_TRUE(closes);
    EXPECT_EQ(prompts.asked, (QStringList{kQuestion, kClearQuestion}));
    ASSERT_EQ(prompts.told.size(), 1);
    EXPECT_EQ(prompts.told.first().text, u"年末处理完毕！"_s);
    EXPECT_TRUE(offered.contains(u"加班费"_s) && offered.contains(u"代扣税"_s) && !offered.contains(u"本月扣零"_s))
        << "the account's items but the small change: " << offered.join(u',').toStdString();
    EXPECT_EQ(ctx.giLastYear, 2025);
    EXPECT_EQ(ctx.giLastMonth, 0);

    // Next year: 0001's month 1 of 001 with the small change carried and 奖金 cleared.
    const QStringList columns{u"iYear"_s, u"iMonth"_s, u"iAccMonth"_s, u"F_5"_s, u"F_4"_s, u"F_6"_s,
                              u"F_%1"_s.arg(itemId(u"基本工资"_s)), u"F_%1"_s.arg(bonus), u"F_%1"_s.arg(overtime)};
    EXPECT_EQ(values(nextDb, u"001"_s, u"0001"_s, columns),
              (QList<double>{2025, 1, 1, 0.6, 0, 0, 3000, 0, 100}));
    EXPECT_EQ(count(nextDb, u"SELECT count(*) FROM WA_WjData WHERE cPsn_Num = '0002'"_s), 0);
    EXPECT_EQ(count(nextDb, u"SELECT count(*) FROM WA_Psn WHERE cWjGradeNum = '001' AND cPsn_Num = '0002'"_s), 0)
        << "transferred in the open month";
    EXPECT_EQ(count(nextDb, u"SELECT count(*) FROM WA_Psn WHERE cWjGradeNum = '001' AND cPsn_Num = '0003'"_s), 1)
        << "transferred in an earlier month: the person comes along";
    EXPECT_EQ(count(nextDb, u"SELECT count(*) FROM WA_WjData WHERE cPsn_Num = '0003'"_s), 0);
    // Every category but '000' brings its open month, '998' and '999' too; only month 12.
    EXPECT_EQ(count(nextDb, u"SELECT count(*) FROM WA_WjData WHERE cWjGradeNum = '002'"_s), 2);
    EXPECT_EQ(count(nextDb, u"SELECT count(*) FROM WA_WjData WHERE cWjGradeNum = '998'"_s), 1);
    EXPECT_EQ(count(nextDb, u"SELECT count(*) FROM WA_WjData WHERE cWjGradeNum = '999'"_s), 1);
    EXPECT_EQ(count(nextDb, u"SELECT count(*) FROM WA_WjData WHERE iMonth <> 1 OR iYear <> 2025"_s), 0);
    EXPECT_TRUE(nextDb.columnExists(u"WA_WjData"_s, db::ident::itemColumn(overtime)));
    EXPECT_TRUE(nextDb.columnExists(u"WA_WjHZB"_s, db::ident::itemGroupColumn(overtime)));
    EXPECT_EQ(count(nextDb, u"SELECT count(*) FROM WA_account"_s), 5);
    EXPECT_EQ(count(nextDb, u"SELECT count(*) FROM WA_account WHERE iLastMonth <> 0 OR iLastYear <> 2025"_s), 0);
    EXPECT_GT(count(nextDb, u"SELECT count(*) FROM WA_State"_s), 0);
    EXPECT_EQ(count(nextDb, u"SELECT count(*) FROM WA_State WHERE bCalBZ <> 0 OR bSumBZ <> 0"_s), 0);
    EXPECT_EQ(count(nextDb, u"SELECT count(*) FROM WA_WjtblSet"_s), count(cur, u"SELECT count(*) FROM WA_WjtblSet"_s));
    EXPECT_EQ(count(nextDb, u"SELECT count(*) FROM WA_Dept"_s), 4) << "one department in each of four categories";
    EXPECT_EQ(count(nextDb, u"SELECT count(*) FROM WA_JKSet"_s), 2);
    EXPECT_EQ(count(nextDb, u"SELECT count(*) FROM "_s + own), 1);
    EXPECT_EQ(count(nextDb, u"SELECT count(*) FROM "_s + summary), 1);

    // This year: '998' gone from every module table, its interface data table dropped.
    for (const QString& table : cur.tables()) {
        if (table.startsWith(u"wa"_s, Qt::CaseInsensitive) && cur.columnExists(table, u"cWjGradeNum"_s)) {
            EXPECT_EQ(count(cur, u"SELECT count(*) FROM "_s + table + u" WHERE cWjGradeNum = '998'"_s), 0)
                << table.toStdString();
        }
    }
    EXPECT_FALSE(cur.tableExists(summary));
    EXPECT_TRUE(cur.tableExists(own));
    EXPECT_EQ(count(cur, u"SELECT count(*) FROM WA_WjData WHERE cWjGradeNum = '001' AND iMonth = 12"_s), 2)
        << "this year's own months stay";
    const db::Rows remembered =
        cur.rows(u"SELECT cFTInfo FROM WA_FTInfo WHERE cWjGradeNum = '000' ORDER BY cFTInfo"_s).valueOr();
    QStringList codes;
    for (const auto& r : remembered)
        codes << r.first().toString();
    EXPECT_EQ(codes, (QStringList{u"SEY"_s, u"WI%1"_s.arg(bonus)}));
}

TEST_P(YearEndTest, EachRefusalWritesNothing)
{
    load(u"yearend.json"_s);
    ASSERT_OK(registries.migrateAccountDatabase(nextDb));
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        QString message;
        std::function<void()> undo;
        Message::Icon icon = Message::Icon::Critical;
    };
    const auto marks = [&](const QString& sql) { ASSERT_TRUE(cur.execute(sql)) << sql.toStdString(); };
    const QList<Case> cases = {
        {"period 11", [&] { ctx.moveBusinessDate(QDate(2024, 11, 15), 11, 2024); }, u"年末处理只能在12月进行！"_s,
         [&] { ctx.moveBusinessDate(QDate(2024, 12, 15), 12, 2024); }},
        {"002 lagging",
         [&] { ASSERT_TRUE(cur.execute(u"UPDATE WA_account SET iLastMonth = 10 WHERE cWjGradeNum = '002'"_s)); },
         u"工资类别[002]尚未进行11月的月末处理，不能进行年末处理！"_s,
         [&] { ASSERT_TRUE(cur.execute(u"UPDATE WA_account SET iLastMonth = 11 WHERE cWjGradeNum = '002'"_s)); }},
        {"no next year", [&] { parameter10 = [](QString&) { return false; }; },
         u"未建下一年的年度账，不能进行年末处理！  "_s,
         [&] { parameter10 = [this](QString& text) { return login->Parameter(10, &text); }; }},
        {"next year's own row",
         [&] {
             ASSERT_TRUE(nextDb.execute(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, iYear, iMonth, "
                                        "iAccMonth, bDCBZ, bTFBZ) VALUES ('001', '0100', '新人', 2025, 1, 1, 0, 0)"_s));
         },
         u"下一年度已有工资数据，不能进行年末处理！"_s, [] {}},
        // December is closed as any month: calculated, then summed, in every
        // category, each named; a setting changed by any path takes the calculation.
        {"002's December changed and not calculated again",
         [&] { marks(u"UPDATE WA_State SET bCalBZ = 0, bSumBZ = 0 WHERE cWjGradeNum = '002' AND iMonth = 12"_s); },
         u"工资类别[002]本月未进行'工资变动'功能或数据有变化，请先进入   \n\n'工资变动'重新计算数据，否则数据可能不正确。"_s,
         [&] { marks(u"UPDATE WA_State SET bCalBZ = 1, bSumBZ = 1 WHERE cWjGradeNum = '002' AND iMonth = 12"_s); },
         Message::Icon::Warning},
        {"001's December calculated and not summed",
         [&] { marks(u"UPDATE WA_State SET bSumBZ = 0 WHERE cWjGradeNum = '001' AND iMonth = 12"_s); },
         u"工资类别[001]本月未进行汇总，请先汇总数据，否则数据可能不正确。"_s,
         [&] { marks(u"UPDATE WA_State SET bSumBZ = 1 WHERE cWjGradeNum = '001' AND iMonth = 12"_s); },
         Message::Icon::Warning},
        {"001's small change unit changed by a plain UPDATE since December was calculated",
         [&] { marks(u"UPDATE WA_account SET iInteger_DW = iInteger_DW + 1 WHERE cWjGradeNum = '001'"_s); },
         u"工资类别[001]本月未进行'工资变动'功能或数据有变化，请先进入   \n\n'工资变动'重新计算数据，否则数据可能不正确。"_s,
         [&] { marks(u"UPDATE WA_account SET iInteger_DW = iInteger_DW - 1 WHERE cWjGradeNum = '001'"_s); },
         Message::Icon::Warning},
        // Nor on a voucher its figures no longer give: 工资分摊 booked 办公室
        // of 001's December at a generation the month has left, and the type
        // allocates nothing of the month as it stands.
        {"001's December booked by 工资分摊 and changed since",
         [&] {
             marks(u"INSERT INTO WA_FTName (cWjGradeNum, iJT_id, cJT_Name, iJT_Prop, iJTOrder) "
                   "VALUES ('001', 1, '工资分摊', 100, 1)"_s);
             marks(u"INSERT INTO WA_WjFT (cWjGradeNum, cPZid, cDept_Num, iPsnGrd_id, iJT_id, iYear, iMonth, "
                   "iAccMonth, yJT_money, cD_codeName, cC_codeName) "
                   "VALUES ('001', '7', '01', 1, 1, 2024, 12, 12, 1000, '660201', '221101')"_s);
             marks(u"INSERT INTO WA_WjFTMade (cPZid, cWjGradeNum, iStyle, bDetail, iGeneration) "
                   "VALUES ('7', '001', 0, 0, -1)"_s);
         },
         u"工资类别[001]分摊类型[工资分摊]制单后本月工资数据已改变，请先删除（或冲销）原凭证，再重新制单。"_s,
         [&] {
             for (const QString& table : {u"WA_WjFTMade"_s, u"WA_WjFT"_s})
                 marks(u"DELETE FROM "_s + table + u" WHERE cPZid = '7'"_s);
             marks(u"DELETE FROM WA_FTName WHERE cWjGradeNum = '001' AND iJT_id = 1"_s);
         },
         Message::Icon::Warning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const QStringList here = snapshot(cur);
        const QStringList there = snapshot(nextDb);
        const YearEndOutcome out = carry().run(ClearChoice{{itemId(u"奖金"_s)}, true});
        EXPECT_EQ(out.kind, YearEndOutcome::Kind::Refused);
        EXPECT_EQ(out.message.text, c.message);
        EXPECT_EQ(out.message.icon, c.icon);
        EXPECT_EQ(snapshot(cur), here);
        EXPECT_EQ(snapshot(nextDb), there);
        EXPECT_EQ(ctx.giLastYear, 0);
        c.undo();
    }
}

// A category whose December holds only persons transferred out (or stopped)
// has nothing to calculate or sum: once its summary of them is gone (汇总 of
// the empty month leaves none), the month stands as it is, and the year-end
// closes it with the others, bringing none of them into next year.
TEST_P(YearEndTest, ADecemberWithOnlyTransferredPersonsIsClosed)
{
    load(u"yearend.json"_s);
    ASSERT_TRUE(cur.execute(u"UPDATE WA_WjData SET bDCBZ = 1 WHERE cWjGradeNum = '002' AND iMonth = 12"_s));
    ASSERT_TRUE(cur.execute(u"UPDATE WA_State SET bCalBZ = 0, bSumBZ = 0 WHERE cWjGradeNum = '002' AND iMonth = 12"_s));
    EXPECT_EQ(carry().run(std::nullopt).message.text,
              u"工资类别[002]本月未进行汇总，请先汇总数据，否则数据可能不正确。"_s)
        << "the summary of the persons who left still stands";
    ASSERT_TRUE(cur.execute(u"DELETE FROM WA_WjHZB WHERE cWjGradeNum = '002' AND iMonth = 12"_s));
    const YearEndOutcome out = carry().run(std::nullopt);
    ASSERT_EQ(out.kind, YearEndOutcome::Kind::Carried) << out.message.text.toStdString();
    EXPECT_EQ(out.message.text, u"年末处理完毕！"_s);
    EXPECT_EQ(count(nextDb, u"SELECT count(*) FROM WA_WjData WHERE cWjGradeNum = '002'"_s), 0);
    EXPECT_EQ(ctx.giLastYear, 2025);
}

TEST_P(YearEndTest, ASingleCategoryAccountIsCarriedOnceItsCategoryClosedNovember)
{
    load(u"yearend-single.json"_s);
    ASSERT_TRUE(ctx.gbOnlyGrade);
    ctx.gbGradeOpen = true;
    ctx.gGrade.cWjGradeNum = u"001"_s;
    ASSERT_TRUE(cur.execute(u"UPDATE WA_account SET iLastMonth = 10 WHERE cWjGradeNum = '001'"_s));
    EXPECT_EQ(carry().run(std::nullopt).message.text, u"工资类别[001]尚未进行11月的月末处理，不能进行年末处理！"_s);
    ASSERT_TRUE(cur.execute(u"UPDATE WA_account SET iLastMonth = 11 WHERE cWjGradeNum = '001'"_s));

    const YearEndOutcome out = carry().run(std::nullopt);
    ASSERT_EQ(out.kind, YearEndOutcome::Kind::Carried) << out.message.text.toStdString();
    EXPECT_EQ(values(nextDb, u"001"_s, u"0001"_s, {u"iYear"_s, u"iMonth"_s, u"F_5"_s, u"F_4"_s}),
              (QList<double>{2025, 1, 0.6, 0}));
}

// 001 pays in 美元 and its options were never saved: no rate of its own. Its
// December's voucher of 工资分摊 booked 张一's 基本工资 of 3,000.00 at the
// suite's monthly rate of December, and was made at a generation December
// has left since (a 计算 and 汇总 that changed nothing). The year-end's check
// converts as 工资分摊 does, whichever way 美元 converts.
TEST_P(YearEndTest, DecemberOfACategoryWithoutARateOfItsOwnIsCarriedOnTheVoucherItsFiguresGive)
{
    QFile f(wj::test::testData(u"closing"_s, u"close/yearend-single.json"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QJsonObject scenario = QJsonDocument::fromJson(f.readAll()).object();
    scenario.insert(u"currency"_s, QJsonObject{{u"local"_s, false}, {u"rateMultiply"_s, true}});
    QString error;
    const std::optional<ClosingScenario> s = ClosingScenario::fromJson(QJsonDocument(scenario).toJson(), &error);
    ASSERT_TRUE(s) << error.toStdString();
    ASSERT_OK(loadClosingScenario(cur, admin().database(), u"001"_s, registries, *s));
    ctx.gbOnlyGrade = s->singleCategory;
    ASSERT_OK(registries.migrateAccountDatabase(nextDb));
    ASSERT_EQ(count(cur, u"SELECT count(*) FROM WA_currency WHERE cWjGradeNum = '001'"_s), 0);
    for (const db::TableDef& t : suite::accountTables()) {
        if (t.name == u"exch"_s)
            ASSERT_TRUE(cur.createTable(t)) << cur.lastError().toStdString();
    }
    const auto exec = [&](const QString& sql, const QVariantList& params = {}) {
        ASSERT_TRUE(cur.execute(sql, params)) << sql.toStdString() << ": " << cur.lastError().toStdString();
    };
    exec(u"INSERT INTO exch (cexch_name, itype, iperiod, nflat) VALUES ('美元', 2, 12, 20), ('美元', 1, 12, 30), "
         "('美元', 2, 11, 40)"_s);
    exec(u"INSERT INTO WA_FTName (cWjGradeNum, iJT_id, cJT_Name, iJT_Prop, iJTOrder) VALUES ('001', 1, '工资分摊', 100, 1)"_s);
    exec(u"INSERT INTO WA_WjSUMCOMCFG (cWjGradeNum, iJT_id, cDepCode, iPsnGrd_id, iWjItem_id, cDebit, cCreditSide) "
         "VALUES ('001', 1, '01', 1, 7, '660201', '221101')"_s);
    exec(u"INSERT INTO WA_WjFT (cWjGradeNum, cPZid, cDept_Num, iPsnGrd_id, iJT_id, iYear, iMonth, iAccMonth, yWj_sum, "
         "iRate, yJT_money, cD_codeName, cC_codeName) VALUES ('001', '7', '01', 1, 1, 2024, 12, 12, 0, 1, 0, "
         "'660201', '221101')"_s);
    exec(u"INSERT INTO WA_WjFTMade (cPZid, cWjGradeNum, iStyle, bDetail, iGeneration) VALUES ('7', '001', 0, 0, -1)"_s);
    struct Case
    {
        const char* what;
        int multiplies;
        const char* booked;
    };
    for (const Case& c : {Case{"美元 multiplying", 1, "60000"}, Case{"美元 dividing", 0, "150"}}) {
        SCOPED_TRACE(c.what);
        exec(u"UPDATE foreigncurrency SET bcal = ? WHERE cexch_name = '美元'"_s, {c.multiplies});
        // How 美元 converts is a setting of the calculation: December calculated again as it stands.
        ASSERT_OK(payroll::recordCalculated(cur, u"001"_s, 12, true));
        exec(u"UPDATE WA_WjFT SET yWj_sum = ?, yJT_money = ? WHERE cPZid = '7'"_s,
             {QString::fromLatin1(c.booked), QString::fromLatin1(c.booked)});
        const std::optional<Message> refused = carry().check();
        EXPECT_FALSE(refused) << refused.value_or(Message{}).text.toStdString();
    }
    const YearEndOutcome out = carry().run(std::nullopt);
    ASSERT_EQ(out.kind, YearEndOutcome::Kind::Carried) << out.message.text.toStdString();
    EXPECT_EQ(ctx.giLastYear, 2025);
}

// Next year's tables but the carry's own record of them, as text.
QStringList withoutPrint(const QStringList& tables)
{
    QStringList out = tables;
    out.removeIf([](const QString& t) { return t.startsWith(YearEndStore::printTable().toLower() + u':'); });
    return out;
}

TEST_P(YearEndTest, DecliningTheClearKeepsTheValuesAndARerunCarriesAgainAsAFirstRunWould)
{
    load(u"yearend.json"_s);
    ASSERT_EQ(carry().run(std::nullopt).kind, YearEndOutcome::Kind::Carried);
    const QString basic = u"F_%1"_s.arg(itemId(u"基本工资"_s));
    EXPECT_EQ(values(nextDb, u"001"_s, u"0001"_s, {u"F_%1"_s.arg(itemId(u"奖金"_s)), basic}),
              (QList<double>{200, 3000}));
    EXPECT_EQ(count(cur, u"SELECT count(*) FROM WA_FTInfo WHERE cWjGradeNum = '000'"_s), 0);
    const QStringList firstCarry = withoutPrint(snapshot(nextDb));
    ASSERT_GT(count(nextDb, u"SELECT count(*) FROM WA_WjData WHERE cWjGradeNum = '998'"_s), 0);
    ASSERT_EQ(count(cur, u"SELECT count(*) FROM WA_account WHERE cWjGradeNum = '998'"_s), 0);

    // December stays open after the year-end: a changed amount is carried by a second run.
    ASSERT_TRUE(cur.execute(u"UPDATE WA_WjData SET "_s + basic
                            + u" = 12345 WHERE cWjGradeNum = '001' AND cPsn_Num = '0001' AND iMonth = 12"_s));
    const QStringList here = snapshot(cur);
    const QStringList there = snapshot(nextDb);
    for (const QList<bool>& answers : {QList<bool>{false}, QList<bool>{true, false}}) {
        Prompts declined;
        declined.answers = answers;
        EXPECT_TRUE(carry().confirm(declined, {}));
        EXPECT_EQ(declined.asked, (QStringList{YearEndCarry::carryAgainQuestion(), kQuestion}.mid(0, answers.size())))
            << "a finished year-end says first that it carries again";
        EXPECT_TRUE(declined.told.isEmpty());
        EXPECT_EQ(snapshot(cur), here);
        EXPECT_EQ(snapshot(nextDb), there) << "declined, nothing changes";
    }

    Prompts prompts;
    prompts.answers = {true, true, false};
    EXPECT_TRUE(carry().confirm(prompts, {}));
    EXPECT_EQ(prompts.asked, (QStringList{YearEndCarry::carryAgainQuestion(), kQuestion, kClearQuestion}));
    ASSERT_EQ(prompts.told.size(), 1);
    EXPECT_EQ(prompts.told.first().text, u"年末处理完毕！"_s);
    EXPECT_EQ(values(nextDb, u"001"_s, u"0001"_s, {basic, u"F_5"_s, u"iMonth"_s}),
              (QList<double>{12345, 0.6, 1}));
    EXPECT_EQ(snapshot(cur), here) << "this year's part was done by the first run";
    // Next year is the first run's with today's December: the correction put
    // back, nothing else differs, '998' included.
    ASSERT_TRUE(nextDb.execute(u"UPDATE WA_WjData SET "_s + basic
                               + u" = 3000 WHERE cWjGradeNum = '001' AND cPsn_Num = '0001'"_s));
    EXPECT_EQ(withoutPrint(snapshot(nextDb)), firstCarry);
}

// Next year's own work after a finished year-end: the rerun is refused before
// it writes anything, by its check and again by the carry's transaction; the
// log names the table, not the value. Each change undone, next year is the
// carry's again, and the rerun then carries this year's December correction.
TEST_P(YearEndTest, ARerunIsRefusedOnceNextYearHasMovedOn)
{
    load(u"yearend.json"_s);
    ASSERT_EQ(carry().run(std::nullopt).kind, YearEndOutcome::Kind::Carried);
    const QString bonus = u"F_%1"_s.arg(itemId(u"奖金"_s));
    ASSERT_TRUE(cur.execute(u"UPDATE WA_WjData SET "_s + bonus
                            + u" = 777 WHERE cWjGradeNum = '001' AND cPsn_Num = '0001' AND iMonth = 12"_s));
    const auto next = [this](const QString& sql) {
        ASSERT_TRUE(nextDb.execute(sql)) << sql.toStdString() << ": " << nextDb.lastError().toStdString();
    };
    struct Case
    {
        const char* what;
        QString table; // the one the log names
        QString change;
        QString undo;
        bool skipsTriggers = false; // written as the calculation writes its rows back
    };
    const QList<Case> cases = {
        {"an amount typed", u"WA_WjData"_s,
         u"UPDATE WA_WjData SET "_s + bonus + u" = 5000 WHERE cWjGradeNum = '001' AND cPsn_Num = '0001'"_s,
         u"UPDATE WA_WjData SET "_s + bonus + u" = 200 WHERE cWjGradeNum = '001' AND cPsn_Num = '0001'"_s},
        {"an amount calculated", u"WA_WjData"_s,
         u"UPDATE WA_WjData SET "_s + bonus + u" = 5000 WHERE cWjGradeNum = '001' AND cPsn_Num = '0001'"_s,
         u"UPDATE WA_WjData SET "_s + bonus + u" = 200 WHERE cWjGradeNum = '001' AND cPsn_Num = '0001'"_s, true},
        {"a row added", u"WA_WjData"_s,
         u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, iYear, iMonth, iAccMonth, bDCBZ, bTFBZ) "
         "VALUES ('001', '0001', '张一', 2025, 2, 2, 0, 0)"_s,
         u"DELETE FROM WA_WjData WHERE iMonth = 2"_s},
        {"a row removed", u"WA_WjData"_s,
         u"CREATE TABLE kept_row AS SELECT * FROM WA_WjData WHERE cWjGradeNum = '999'; "
         "DELETE FROM WA_WjData WHERE cWjGradeNum = '999'"_s,
         u"INSERT INTO WA_WjData SELECT * FROM kept_row; DROP TABLE kept_row"_s},
        {"a person added", u"WA_psn"_s,
         u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name) VALUES ('001', '0100', '新人')"_s,
         u"DELETE FROM WA_psn WHERE cPsn_Num = '0100'"_s},
        {"January closed", u"WA_account"_s, u"UPDATE WA_account SET iLastMonth = 1 WHERE cWjGradeNum = '001'"_s,
         u"UPDATE WA_account SET iLastMonth = 0 WHERE cWjGradeNum = '001'"_s},
        {"the month calculated", u"WA_State"_s, u"UPDATE WA_State SET bCalBZ = 1"_s,
         u"UPDATE WA_State SET bCalBZ = 0"_s},
        {"the month summed", u"WA_State"_s, u"UPDATE WA_State SET bSumBZ = 1"_s, u"UPDATE WA_State SET bSumBZ = 0"_s},
        {"a tax row", u"WA_SDS"_s,
         u"INSERT INTO WA_SDS (cWjGradeNum, cPsn_Num, iYear, iSD_month) VALUES ('001', '0001', 2025, 1)"_s,
         u"DELETE FROM WA_SDS"_s},
        {"a summary row", u"WA_WjHZB"_s,
         u"INSERT INTO WA_WjHZB (cWjGradeNum, cDept_Num, iPsnGrd_id, iPsnAmt, iYear, iMonth) "
         "VALUES ('001', '01', 1, 1, 2025, 1)"_s,
         u"DELETE FROM WA_WjHZB"_s},
        {"an allocation row", u"WA_WjFT"_s,
         u"INSERT INTO WA_WjFT (cWjGradeNum, iYear, iMonth, iJT_id) VALUES ('001', 2025, 1, 1)"_s,
         u"DELETE FROM WA_WjFT"_s},
        {"an interface's data of next year's own", u"WA_JKData77"_s,
         u"CREATE TABLE WA_JKData77 (cPsn_Num varchar(10)); INSERT INTO WA_JKData77 VALUES ('0001')"_s,
         u"DROP TABLE WA_JKData77"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::optional<db::RoundedWrites> rounded;
            if (c.skipsTriggers)
                rounded.emplace(nextDb, c.table);
            for (const QString& sql : c.change.split(u"; "_s))
                next(sql);
        }
        const QStringList here = snapshot(cur);
        const QStringList there = snapshot(nextDb);
        wj::test::LogCapture log;
        EXPECT_EQ(carry().check(), std::optional<Message>(YearEndCarry::nextYearHasData()));
        // run() leaves the comparison to the carry's transaction.
        const YearEndOutcome out = carry().run(std::nullopt);
        EXPECT_EQ(out.kind, YearEndOutcome::Kind::Refused);
        EXPECT_EQ(out.message, (Message{u"下一年度已有工资数据，不能进行年末处理！"_s, Message::Icon::Critical, u"工资管理"_s}));
        EXPECT_EQ(snapshot(cur), here);
        EXPECT_EQ(snapshot(nextDb), there);
        EXPECT_TRUE(log.contains(u"wj.closing"_s, c.table)) << log.dump();
        EXPECT_FALSE(log.contains(u"wj.closing"_s, u"5000"_s)) << log.dump();
        for (const QString& sql : c.undo.split(u"; "_s))
            next(sql);
        EXPECT_EQ(carry().check(), std::nullopt) << "undone, next year is as the carry left it";
    }
    ASSERT_EQ(carry().run(std::nullopt).kind, YearEndOutcome::Kind::Carried);
    EXPECT_EQ(values(nextDb, u"001"_s, u"0001"_s, {bonus}), QList<double>{777});
}

// A next year nobody wrote since the carry is not read again: neither its
// recorded digests nor its row versions are consulted. The first write there
// is, and refuses.
TEST_P(YearEndTest, ARerunReadsNoRowsOfAnUntouchedNextYear)
{
    load(u"yearend.json"_s);
    ASSERT_EQ(carry().run(std::nullopt).kind, YearEndOutcome::Kind::Carried);
    ASSERT_TRUE(nextDb.execute(u"UPDATE "_s + YearEndStore::printTable() + u" SET cDigest = 'none', cVersions = '1'"_s));
    EXPECT_EQ(carry().check(), std::nullopt);
    const QString bonus = u"F_%1"_s.arg(itemId(u"奖金"_s));
    ASSERT_TRUE(nextDb.execute(u"UPDATE WA_WjData SET "_s + bonus + u" = "_s + bonus + u" WHERE cPsn_Num = '0001'"_s));
    EXPECT_EQ(carry().check(), std::optional<Message>(YearEndCarry::nextYearHasData()));
}

// Two workstations: while the rerun's operator chooses the items to clear,
// another types an amount into next year's January. The carry decides again
// in its own transaction: refused, and the typed amount stays.
TEST_P(YearEndTest, ARerunRefusesWhatAnotherWorkstationWroteIntoNextYearMeanwhile)
{
    load(u"yearend.json"_s);
    ASSERT_EQ(carry().run(std::nullopt).kind, YearEndOutcome::Kind::Carried);
    const QString bonus = u"F_%1"_s.arg(itemId(u"奖金"_s));
    Prompts prompts;
    prompts.answers = {true, true, true};
    QStringList here;
    QStringList there;
    const bool closes = carry().confirm(prompts, [&](ClearZeroLists&) -> std::optional<ClearChoice> {
        EXPECT_TRUE(nextDb.execute(u"UPDATE WA_WjData SET "_s + bonus
                                   + u" = 5000 WHERE cWjGradeNum = '001' AND cPsn_Num = '0001'"_s));
        here = snapshot(cur);
        there = snapshot(nextDb);
        return std::nullopt;
    });
    EXPECT_TRUE(closes);
    EXPECT_EQ(prompts.asked, (QStringList{YearEndCarry::carryAgainQuestion(), kQuestion, kClearQuestion}));
    EXPECT_EQ(prompts.told, QList<Message>{YearEndCarry::nextYearHasData()});
    EXPECT_EQ(snapshot(cur), here);
    EXPECT_EQ(snapshot(nextDb), there);
    EXPECT_EQ(values(nextDb, u"001"_s, u"0001"_s, {bonus}), QList<double>{5000});
}

// The round trip of 人员档案's export and import in next year: the import's
// guard has the connection's triggers off for its whole transaction, which
// writes the person files beside the month rows. The rerun refuses all the
// same and leaves the imported account, memo and tax flag where they are.
TEST_P(YearEndTest, ARerunIsRefusedAfterNextYearsPersonsWereImported)
{
    load(u"yearend.json"_s);
    // As the personnel files leave it: the import writes the department into both columns.
    ASSERT_TRUE(cur.execute(u"UPDATE WA_WjData SET cPreDeptNum = cDept_Num"_s));
    ASSERT_EQ(carry().run(std::nullopt).kind, YearEndOutcome::Kind::Carried);
    // The line as the export wrote it, with a new account, memo and tax flag.
    const db::Rows carried =
        nextDb
            .rows(u"SELECT d.cDept_Num, d.iPsnGrd_id, d.bDCBZ, d.bTFBZ, p.iPsnMove, p.bTaxBz, p.bForeign, p.i_id "
                  "FROM WA_WjData d JOIN WA_psn p ON p.cWjGradeNum = d.cWjGradeNum AND p.cPsn_Num = d.cPsn_Num "
                  "WHERE d.cWjGradeNum = '001' AND d.cPsn_Num = '0001'"_s)
            .valueOr();
    ASSERT_EQ(carried.size(), 1);
    const QList<QVariant>& was = carried.first();
    personnel::FileWrite line;
    line.number = u"0001"_s;
    line.name = u"张一"_s;
    line.deptCode = was[0].toString();
    line.gradeId = was[1].toInt();
    line.transferred = was[2].toInt() != 0;
    line.stopped = was[3].toInt() != 0;
    line.psnMove = was[4];
    line.taxed = was[5].toInt() == 0;
    line.foreign = was[6].toInt() != 0;
    line.bankId = was[7];
    line.account = u"6222000011112222"_s;
    line.memo = u"导入"_s;
    const personnel::FileScope scope{u"001"_s, 2025, 1, 1, {}};
    personnel::PersonFileStore files(nextDb);
    const auto monthRows = [&] {
        QStringList tables = snapshot(nextDb);
        tables.removeIf([](const QString& t) { return !t.startsWith(u"wa_wjdata:"_s); });
        return tables;
    };
    const QStringList months = monthRows();
    ASSERT_OK(files.write(scope, {line}));
    ASSERT_EQ(monthRows(), months) << "only the person files differ";
    const QStringList there = snapshot(nextDb);

    EXPECT_EQ(carry().check(), std::optional<Message>(YearEndCarry::nextYearHasData()));
    EXPECT_EQ(carry().run(std::nullopt).kind, YearEndOutcome::Kind::Refused);
    EXPECT_EQ(snapshot(nextDb), there);
    EXPECT_EQ(nextDb.scalar(u"SELECT cAccount FROM WA_psn WHERE cWjGradeNum = '001' AND cPsn_Num = '0001'"_s)
                  .valueOr()
                  .toString(),
              u"6222000011112222"_s);
}

// A rerun over next year's own work is refused before any question; one
// that can carry asks the rerun's question and the usual one.
TEST_P(YearEndTest, ARerunOverNextYearsWorkIsRefusedBeforeItsQuestions)
{
    load(u"yearend.json"_s);
    ASSERT_EQ(carry().run(std::nullopt).kind, YearEndOutcome::Kind::Carried);
    ASSERT_TRUE(nextDb.execute(u"UPDATE WA_account SET iLastMonth = 1 WHERE cWjGradeNum = '001'"_s));
    const QStringList there = snapshot(nextDb);
    Prompts prompts;
    prompts.answers = {true, true, false};
    EXPECT_TRUE(carry().confirm(prompts, {}));
    EXPECT_EQ(prompts.asked, QStringList());
    EXPECT_EQ(prompts.told, QList<Message>{YearEndCarry::nextYearHasData()});
    EXPECT_EQ(snapshot(nextDb), there);
}

// 文本标识 switched in next year only changes how its windows look: the
// rerun carries, and next year keeps its choice.
TEST_P(YearEndTest, NextYearsToolbarCaptionSwitchNeitherRefusesARerunNorIsOverwritten)
{
    load(u"yearend.json"_s);
    ASSERT_EQ(carry().run(std::nullopt).kind, YearEndOutcome::Kind::Carried);
    const auto captions = [&](db::SuiteDatabase& d) {
        return d.scalar(u"SELECT bBank FROM WA_account WHERE cWjGradeNum = '000'"_s).valueOr(-1).toInt();
    };
    const int shown = captions(nextDb);
    ASSERT_TRUE(nextDb.execute(u"UPDATE WA_account SET bBank = ? WHERE cWjGradeNum = '000'"_s, {shown ? 0 : 1}));
    EXPECT_EQ(carry().check(), std::nullopt);
    ASSERT_EQ(carry().run(std::nullopt).kind, YearEndOutcome::Kind::Carried);
    EXPECT_EQ(captions(nextDb), shown ? 0 : 1);
    EXPECT_EQ(captions(cur), shown);
    // Switched back after the rerun: still no payroll data of next year's own.
    ASSERT_TRUE(nextDb.execute(u"UPDATE WA_account SET bBank = ? WHERE cWjGradeNum = '000'"_s, {shown}));
    EXPECT_EQ(carry().check(), std::nullopt);
}

// Two workstations: another writes next year's January once the rerun has
// compared next year and before it empties the tables. The write is refused
// (PostgreSQL: the rerun holds the tables from its comparison on) or kept;
// never emptied away by the carry.
TEST_P(YearEndTest, AWriteIntoNextYearBetweenTheRerunsComparisonAndItsDeletesIsNotLost)
{
    load(u"yearend.json"_s);
    ASSERT_EQ(carry().run(std::nullopt).kind, YearEndOutcome::Kind::Carried);
    const QString bonus = u"F_%1"_s.arg(itemId(u"奖金"_s));
    ASSERT_OK(nextDb.setLockWait(std::chrono::milliseconds(300)));
    std::optional<db::ExecResult> written;
    const YearEndOutcome out = carry([&] {
        written = nextDb.execute(u"UPDATE WA_WjData SET "_s + bonus
                                 + u" = 5000 WHERE cWjGradeNum = '001' AND cPsn_Num = '0001'"_s);
    }).run(std::nullopt);
    ASSERT_TRUE(written.has_value()) << "the rerun compared";
    if (written->ok) {
        EXPECT_NE(out.kind, YearEndOutcome::Kind::Carried) << "the write was committed before the carry's deletes";
        EXPECT_EQ(values(nextDb, u"001"_s, u"0001"_s, {bonus}), QList<double>{5000});
    } else {
        EXPECT_EQ(written->errorClass, db::ErrorClass::Busy) << written->error.toStdString();
        EXPECT_EQ(out.kind, YearEndOutcome::Kind::Carried) << out.message.text.toStdString();
        EXPECT_EQ(values(nextDb, u"001"_s, u"0001"_s, {bonus}), QList<double>{200});
    }
}

// Next year may keep an item with fewer decimals than this year: the carried
// amounts are rounded to next year's column, as a server's numeric rounds them.
TEST_P(YearEndTest, NextYearsColumnWithFewerDecimalsRoundsTheCarriedAmount)
{
    load(u"yearend.json"_s);
    const QString overtime = db::ident::itemColumn(itemId(u"加班费"_s));
    ASSERT_TRUE(cur.execute(u"UPDATE WA_WjData SET "_s + overtime
                            + u" = 100.25 WHERE cWjGradeNum = '001' AND cPsn_Num = '0001' AND iMonth = 12"_s));
    ASSERT_OK(registries.migrateAccountDatabase(nextDb));
    ASSERT_TRUE(nextDb.addColumns(u"WA_WjData"_s, {db::ColumnDef::amount(overtime, 1)}));

    ASSERT_EQ(carry().run(std::nullopt).kind, YearEndOutcome::Kind::Carried);
    EXPECT_EQ(values(nextDb, u"001"_s, u"0001"_s, {overtime, u"F_5"_s}), (QList<double>{100.3, 0.6}));
}

TEST_P(YearEndTest, AStatementFailingHalfWayLeavesBothYearsAsBefore)
{
    load(u"yearend.json"_s);
    ASSERT_OK(registries.migrateAccountDatabase(nextDb));
    // Next year refuses 002's person 0004, after the settings and 001's rows are in.
    if (isSqlite())
        ASSERT_TRUE(nextDb.execute(u"CREATE TRIGGER refuse_0004 BEFORE INSERT ON WA_WjData WHEN NEW.cPsn_Num = '0004' "
                                   "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"_s));
    else
        ASSERT_TRUE(nextDb.execute(u"ALTER TABLE WA_WjData ADD CONSTRAINT refuse_0004 CHECK (cPsn_Num <> '0004')"_s));
    const QStringList here = snapshot(cur);
    const QStringList there = snapshot(nextDb);

    Prompts prompts;
    prompts.answers = {true, false};
    EXPECT_FALSE(carry().confirm(prompts, {})) << "the dialog stays open";
    ASSERT_EQ(prompts.told.size(), 1);
    EXPECT_TRUE(prompts.told.first().text.startsWith(u"年末处理未成功！\n"_s)) << prompts.told.first().text.toStdString();
    EXPECT_EQ(prompts.told.first().title, u"工资管理"_s);
    EXPECT_EQ(snapshot(cur), here);
    EXPECT_EQ(snapshot(nextDb), there);
    EXPECT_EQ(ctx.giLastYear, 0);
}

// PostgreSQL's lock order, where two workstations could wait on each other.
class YearEndLockOrderTest : public YearEndTest
{};

// Another workstation's save into next year's January holds its marks, as every
// writer takes them before the rows, when a rerun starts here. The rerun takes
// next year's category rows and open months' marks before it holds any of next
// year's tables, so it waits for the save and never holds a table the save is
// about to write (a deadlock). Its short wait runs out: it is told in the
// module's words before it compared anything, and the save goes through.
TEST_P(YearEndLockOrderTest, ARerunWaitsAtNextYearsMarksBeforeHoldingItsTables)
{
    load(u"yearend.json"_s);
    ASSERT_EQ(carry().run(std::nullopt).kind, YearEndOutcome::Kind::Carried);
    const QString bonus = u"F_%1"_s.arg(itemId(u"奖金"_s));
    ASSERT_OK(cur.setLockWait(std::chrono::milliseconds(200)));
    bool compared = false;
    YearEndOutcome out;
    const Result<shell::MonthWritten> saved =
        shell::writeIntoMonth(nextDb, {u"001"_s, 1, 2025}, [&](shell::MonthWrite& month) -> Status {
            out = carry([&] { compared = true; }).run(std::nullopt);
            if (const db::ExecResult r = nextDb.execute(u"UPDATE WA_WjData SET "_s + bonus
                                                        + u" = 5000 WHERE cWjGradeNum = '001' AND cPsn_Num = '0001'"_s);
                !r)
                return r;
            month.changed();
            return {};
        });
    ASSERT_OK(saved);
    EXPECT_FALSE(compared) << "next year's tables were held while its marks were another's";
    EXPECT_EQ(out.kind, YearEndOutcome::Kind::Failed);
    EXPECT_EQ(out.message.text, u"数据正被其他工作站使用，请稍后再试。"_s);
    EXPECT_EQ(values(nextDb, u"001"_s, u"0001"_s, {bonus}), QList<double>{5000});
}

WJ_INSTANTIATE_DB_TEST(YearEndTest);
WJ_INSTANTIATE_POSTGRES_TEST(YearEndLockOrderTest);

} // namespace
