/*
 * Runs sets of filter rows through BuildDataFilter and judges the persons found, not the SQL text.
 * The departments and grid items come from one opened window, and its grid query then runs each
 * accepted condition on the test database in that database's dialect. Refused rows are judged by
 * their message alone.
 */
#include "payroll/datafilter.h"
#include "payroll/tests/changewindowfixture.h"
#include "testsupport/scriptedmessageservice.h" // prints QStrings in failures

namespace wj::payroll::test {
namespace {

using DataFilterTest = ChangeWindowTest;

struct FilterCase
{
    const char* what;
    QList<FilterRow> rows;
    QStringList persons; // the rows that match, in person-number order
    QString error;       // the refusal instead
};

TEST_P(DataFilterTest, MatchesTheRowsOfEachCondition)
{
    auto& b = builder();
    // The code extends that of 办公室, so a condition on 办公室 must find person 0008 here too.
    b.department(u"0101"_s, u"一分部"_s);
    // The names hold the LIKE wildcards: unescaped, 王% would find everyone whose name begins with
    // 王, 0009 included, and not just 0008. No 基本工资 is given, so 0008 also stands for Null counted
    // as 0.
    b.person(u"0008"_s, u"王%二"_s, u"0101"_s, 1);
    // Exactly 100 is the boundary: 0009 must be missing from both < 100 and > 100.
    b.person(u"0009"_s, u"王_二"_s, u"02"_s, 2, {{u"基本工资"_s, 100}, {u"备注"_s, u"abc"_s}});
    ASSERT_TRUE(b.ok()) << b.error().toStdString();
    const auto row = [](const char* field, const char* op, const char* value, bool orConnector = false) {
        return FilterRow{orConnector, QString::fromUtf8(field), QString::fromUtf8(op), QString::fromUtf8(value)};
    };
    const QStringList everyone{u"0001"_s, u"0002"_s, u"0003"_s, u"0008"_s, u"0009"_s};
    // Rows without an operator and unknown departments put no limit on the result. An "or" on the
    // first effective row has nothing to join and is harmless.
    const QList<FilterCase> cases = {
        {"all rows empty", {FilterRow{}, row("部门", "", "办公室")}, everyone, {}},
        {"department prefix", {row("部门", "=", "办公室")}, {u"0001"_s, u"0008"_s}, {}},
        {"not the department", {row("部门", "<>", "办公室")}, {u"0002"_s, u"0003"_s, u"0009"_s}, {}},
        {"unknown department", {row("部门", "=", "没有")}, everyone, {}},
        {"names not beginning", {row("人员姓名", "<>", "王")}, {u"0001"_s, u"0002"_s}, {}},
        {"percent literally", {row("人员姓名", "=", "王%")}, {u"0008"_s}, {}},
        {"underscore literally", {row("人员姓名", "=", "王_")}, {u"0009"_s}, {}},
        {"number below, Null as 0", {row("基本工资", "<", "100")}, {u"0002"_s, u"0008"_s}, {}},
        {"number above", {row("基本工资", ">", "100")}, {u"0001"_s, u"0003"_s}, {}},
        {"text other, empty too", {row("备注", "<>", "abc")}, {u"0001"_s, u"0002"_s, u"0003"_s, u"0008"_s}, {}},
        {"text equal", {row("备注", "=", "abc")}, {u"0009"_s}, {}},
        {"only row 2 with or", {FilterRow{}, FilterRow{}, row("人员类别", "=", "干部", true)}, {u"0002"_s, u"0009"_s}, {}},
        {"and before or",
         {row("人员类别", "=", "工人"), row("基本工资", ">", "1000"), row("人员姓名", "=", "李", true)},
         {u"0001"_s, u"0002"_s},
         {}},
        {"apostrophe", {row("基本工资", ">", "1"), row("人员姓名", "=", "a'b")}, {}, u" 条件值包含非法字符 ! "_s},
        {"bar", {row("备注", "=", "a|b")}, {}, u" 条件值包含非法字符 ! "_s},
        {"not a number", {row("基本工资", "=", "abc")}, {}, u" 条件值非法 ! "_s},
    };
    const Opened o = open();
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.what);
        const shell::CondSql cond =
            BuildDataFilter(c.rows, o.data->departments(), o.data->gridItems(), db().dialect());
        EXPECT_EQ(cond.error, c.error);
        // One bad value refuses the whole filter: in the apostrophe case the valid salary row
        // before it must not survive as a partial condition.
        if (!c.error.isEmpty()) {
            EXPECT_TRUE(cond.isEmpty());
            continue;
        }
        PayrollGridModel model(db());
        const Status read = model.open(o.data->gridQuery(cond));
        ASSERT_TRUE(read.ok()) << read.error().text().toStdString();
        // The lists are compared in order, so this also checks the grid's sorting by person
        // number.
        EXPECT_EQ(column(model, 0), c.persons);
    }
}

WJ_INSTANTIATE_DB_TEST(DataFilterTest);

} // namespace
} // namespace wj::payroll::test
