/*
 * Takes the condition report from the choice of columns to its result tables and grids, for
 * summary, statistics and detail. The usual path is source(), ConditionColumnChoice, its confirm()
 * and then ConditionReport::confirm(), whose outcome tells whether tables or a condition are there
 * to read. persons() wraps that path and returns person numbers, so that one list of conditions
 * can be compared across the three kinds. The remaining tests look at single stages: condition
 * text, offered fields, accepted keys, column choice, lifetime of the result tables, and
 * department and item rights.
 */
#include "reports/analysis/tests/conditionfixture.h"
#include "setup/datarights.h"
#include "setup/rightsstore.h"

namespace wj::reports::test {
namespace {

using shell::AuthList;
using Kind = ConditionReportKind;
using Outcome = ConditionReport::Outcome;

// Stands in for the drawn number, so the tests know the table names beforehand, for example
// MyTJHZBTable14711.
constexpr quint32 kDrawn = 4711;

class ConditionReportTest : public ConditionTest
{
protected:
    // The persons a report finds for the conditions: the second result table's
    // month for summary and statistics, the detail grid's rows for the detail;
    // the message's text when it finds none.
    QStringList persons(Kind kind, const ConditionRows& given, const AuthList& depts = AuthList::all())
    {
        const ConditionSource s = source(kind, AuthList::all(), depts);
        ConditionColumnChoice choice(s);
        // Takes over each offered column, because confirming needs at least one chosen.
        choice.moveAllRight();
        const ConditionColumns columns = choice.confirm();
        ConditionReportStore st = store();
        ConditionReport report(st, s, [] { return kDrawn; });
        const ConditionReport::Context context{3, depts, run.gcWjbTempTable};
        const ConditionReport::Confirmed c = report.confirm(columns, given, context);
        // The message text serves as the only entry, which keeps "nobody found" apart from an
        // empty list.
        if (c.outcome == Outcome::NoMatch)
            return {kNoMatchText};
        // Other outcomes become a text that no expected list contains, so the comparison fails and
        // shows the number.
        if (c.outcome != Outcome::Ready)
            return {u"outcome "_s + QString::number(int(c.outcome))};
        QStringList out;
        if (kind == Kind::Detail) {
            const Result<ConditionGrid> g = report.detailGrid(columns, c.condition, context, run.gbWjbHasPsnNum, 3);
            EXPECT_OK(g);
            // The last row holds the totals and is skipped. Column 0 is the person number only as
            // long as table 8 leads with 人员编号.
            for (qsizetype r = 0; r + 1 < g.valueOr().cells.size(); ++r)
                out << g.valueOr().cells[r][0];
            return out;
        }
        for (const QList<QVariant>& r :
             db().rows(u"SELECT cPsn_Num FROM "_s + c.tables.second + u" WHERE iMonth = 3 ORDER BY cPsn_Num"_s)
                 .valueOr())
            out << r[0].toString();
        // The fixed draw produces the same table names at the next call, so these must be gone by
        // then.
        st.dropResultTables(c.tables);
        return out;
    }
};

QStringList nums(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* n : list)
        out << QString::fromUtf8(n);
    return out;
}

// The three reports over one fixture: departments by code prefix, person
// categories as text, amounts as numbers, AND binding tighter than OR, and
// each report's reading of an empty amount.
TEST_P(ConditionReportTest, EachReportFindsThePersonsItsConditionsName)
{
    const QStringList none{kNoMatchText};
    // 0006 is missing here because its 应发合计 is NULL, and the summary doesn't compare an empty
    // amount as 0.
    const QStringList all5 = nums({"0001", "0002", "0003", "0004", "0005"});
    const QStringList all6 = nums({"0001", "0002", "0003", "0004", "0005", "0006"});
    struct Case
    {
        const char* what;
        QList<QStringList> rows;
        // An empty list for statistics or detail means "as in the summary". A case in which nobody
        // is found therefore has to say so with the message text, as none does.
        QStringList summary, statistics, detail;
    } cases[] = {
        {"a department and those below it", {{u"部门"_s, u"="_s, u"财务部"_s}}, nums({"0001", "0002", "0006"}), {}, {}},
        {"neither the department nor those below it",
         {{u"部门"_s, u"<>"_s, u"财务部"_s}},
         nums({"0003", "0004", "0005"}), {}, {}},
        {"or",
         {{u"人员类别"_s, u"="_s, u"经理"_s}, {u"或"_s, u"部门"_s, u"<>"_s, u"财务部"_s}},
         nums({"0001", "0003", "0004", "0005"}), {}, {}},
        {"a category that looks like a number is text",
         {{u"人员类别"_s, u"="_s, u"01"_s}},
         nums({"0004"}), {}, {}},
        {"and",
         {{u"应发合计"_s, u">"_s, u"1000"_s}, {u"且"_s, u"部门"_s, u"="_s, u"财务部"_s}},
         nums({"0001", "0002"}), {}, {}},
        {"and binds tighter than or",
         {{u"人员类别"_s, u"="_s, u"经理"_s},
          {u"或"_s, u"部门"_s, u"="_s, u"人事部"_s},
          {u"且"_s, u"应发合计"_s, u">"_s, u"1500"_s}},
         nums({"0001", "0003", "0004"}), {}, {}},
        {"an empty amount is no number in the summary, 0 in the others",
         {{u"应发合计"_s, u">="_s, u"0"_s}},
         all5, all6, all6},
        {"nothing equals 0 in the summary", {{u"应发合计"_s, u"="_s, u"0"_s}}, none, nums({"0006"}), nums({"0006"})},
        {"a department name no department bears adds nothing", {{u"部门"_s, u"="_s, u"总部"_s}}, all6, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // For 经理 or 人事部 and above 1500, the first term gives 0001 and 0003 and the other two
        // together give 0004. Evaluated from left to right, the amount would also apply to 0003
        // with 800 and drop it. In the category case only 0004 has "01"; compared as numbers, 0005
        // with "1" would turn up too.
        const ConditionRows given = rows(c.rows);
        EXPECT_EQ(persons(Kind::Summary, given), c.summary);
        EXPECT_EQ(persons(Kind::Statistics, given), c.statistics.isEmpty() ? c.summary : c.statistics);
        EXPECT_EQ(persons(Kind::Detail, given), c.detail.isEmpty() ? c.summary : c.detail);
    }
}

TEST_P(ConditionReportTest, AnApostropheInACategoryIsPlainText)
{
    // The apostrophe would end an SQL string literal if the value were pasted into the statement
    // as it is, so each report has to carry it through as data.
    builder->personCategory(5, u"O'Brien"_s);
    person(u"0007"_s, u"周七"_s, u"02"_s, 5, 900);
    const ConditionRows given = rows({{u"人员类别"_s, u"="_s, u"O'Brien"_s}});
    for (Kind kind : {Kind::Summary, Kind::Statistics, Kind::Detail})
        EXPECT_EQ(persons(kind, given), nums({"0007"}));
}

TEST_P(ConditionReportTest, StoppedAndTransferredRowsAreLeftOutAndANullFlagIsClear)
{
    builder->month(2005, 3);
    // All four additions belong to 01 and would match the condition. 0007 is stopped and 0008
    // transferred, so both drop out; 0009 has a NULL flag and counts as active; 0010 has a pay row
    // but no person record and isn't found.
    builder->stopped(u"0007"_s, u"周七"_s, u"01"_s, 1).transferred(u"0008"_s, u"吴八"_s, u"01"_s, 1);
    builder->nullFlag(u"0009"_s, u"郑九"_s, u"01"_s, 1);
    builder->rowWithoutPerson(u"0010"_s, u"冯十"_s, u"01"_s, 1);
    ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
    const ConditionRows given = rows({{u"部门"_s, u"="_s, u"财务部"_s}});
    EXPECT_EQ(persons(Kind::Summary, given), nums({"0001", "0002", "0006", "0009"}));
    EXPECT_EQ(persons(Kind::Statistics, given), nums({"0001", "0002", "0006", "0009"}));
}

TEST_P(ConditionReportTest, TheConditionTextKeepsTheRowsAsEntered)
{
    const ConditionSource s = source(Kind::Summary);
    const QList<ConditionField> fields = conditionFields(s);
    struct Case
    {
        const char* what;
        ConditionRows rows;
        // An empty row 0 leaves a blank at the start, and the connector of row 1 disappears: "
        // 应发合计>1000". Between two complete rows the connector stands in quotes. A row without a
        // value isn't complete and leaves no text.
        QString text;
    } cases[] = {
        {"both rows",
         rows({{u"部门"_s, u"="_s, u"财务部"_s}, {u"且"_s, u"应发合计"_s, u">"_s, u"1000"_s}}),
         u"部门=财务部 '且' 应发合计>1000"_s},
        {"row 0 empty", rows({{u"且"_s, u"应发合计"_s, u">"_s, u"1000"_s}}, true), u" 应发合计>1000"_s},
        {"row 0 empty, then or",
         rows({{u"且"_s, u"应发合计"_s, u">"_s, u"1000"_s}, {u"或"_s, u"人员类别"_s, u"="_s, u"经理"_s}}, true),
         u" 应发合计>1000 '或' 人员类别=经理"_s},
        {"no complete row", rows({{u"应发合计"_s, u">"_s, QString()}}), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result<CompiledConditions> compiled = compileConditions(s, fields, c.rows);
        // The result is dereferenced next, so a failed compilation has to end the test here.
        ASSERT_OK(compiled);
        EXPECT_EQ(compiled->TJstr, c.text);
    }
    EXPECT_EQ(printedConditionLine(conditionLine(QString())), u"条件：无"_s);
    // A text of blanks alone counts as no condition, just like an empty one.
    EXPECT_EQ(printedConditionLine(conditionLine(u"  "_s)), u"条件：无"_s);
    EXPECT_EQ(printedConditionLine(conditionLine(u"部门=财务部"_s)), u"条件：部门=财务部"_s);

    // A free title of the statistics shows in the text and adds no term.
    const ConditionSource stats = source(Kind::Statistics);
    const Result<CompiledConditions> free =
        compileConditions(stats, conditionFields(stats), rows({{u"人数"_s, u">"_s, u"3"_s}}));
    ASSERT_OK(free);
    EXPECT_EQ(free->TJstr, u"人数>3"_s);
    EXPECT_TRUE(free->filter.isEmpty());
}

TEST_P(ConditionReportTest, ANumberValueThatIsNoNumberIsRefusedBeforeAnythingIsBuilt)
{
    // The value "." has a character that numbers may contain but no digit. It must be refused for
    // each kind, before either of the first tables appears.
    for (Kind kind : {Kind::Summary, Kind::Statistics, Kind::Detail}) {
        const ConditionSource s = source(kind);
        ConditionColumnChoice choice(s);
        choice.moveAllRight();
        ConditionReportStore st = store();
        ConditionReport report(st, s, [] { return kDrawn; });
        const ConditionReport::Confirmed c =
            report.confirm(choice.confirm(), rows({{u"应发合计"_s, u">"_s, u"."_s}}), {3, AuthList::all(), run.gcWjbTempTable});
        EXPECT_EQ(c.outcome, Outcome::Invalid);
        EXPECT_FALSE(TableExists(db(), u"MyTJHZBTable1"_s + QString::number(kDrawn)));
        EXPECT_FALSE(TableExists(db(), u"MyTJTJBTable1"_s + QString::number(kDrawn)));
    }
}

TEST_P(ConditionReportTest, FieldsOperatorsAndLongestValuesFollowTheColumnKind)
{
    const auto describe = [](const QList<ConditionField>& fields) {
        QStringList out;
        for (const ConditionField& f : fields)
            out << f.title + u'/' + (f.text ? u"text"_s : u"number"_s) + u'/' + QString::number(f.longest);
        return out;
    };
    // The columns from SetUp have to go first, or they would be offered beside the ones entered
    // here.
    clearColumns(6);
    column(6, u"部门"_s, u"部门"_s);
    column(6, u"人员类别"_s, u"人员类别"_s);
    column(6, u"人数"_s, u"人数"_s);
    column(6, u"应发合计"_s, u"应发合计"_s, 5);
    column(6, u"部门名称"_s, u"部门"_s, 6);
    // Text fields on 部门 and 人员类别 themselves allow 20 characters whatever their width. The extra
    // title 部门名称 has width 6 and allows 8, while the number field takes its width of 5 as it is.
    // 人数 is no condition field in the summary.
    EXPECT_EQ(describe(conditionFields(source(Kind::Summary))),
              (QStringList{u"部门/text/20"_s, u"人员类别/text/20"_s, u"应发合计/number/5"_s, u"部门名称/text/8"_s}));
    // Table 7 defines neither 部门 nor 人员类别, yet both are offered ahead of its own columns. 人数 comes
    // last and counts as a number here.
    EXPECT_EQ(describe(conditionFields(source(Kind::Statistics))),
              (QStringList{u"部门/text/20"_s, u"人员类别/text/20"_s, u"应发合计/number/8"_s, u"人数/number/8"_s}));
    EXPECT_EQ(describe(conditionFields(source(Kind::Detail))),
              (QStringList{u"部门/text/20"_s, u"人员类别/text/20"_s, u"应发合计/number/8"_s, u"加班费/number/8"_s}));
    // A field starts out as text, which can only be equal or different; the comparisons by size
    // appear once the flag is cleared.
    ConditionField text;
    EXPECT_EQ(text.operators(), (QStringList{u"="_s, u"<>"_s}));
    ConditionField number;
    number.text = false;
    EXPECT_EQ(number.operators(), (QStringList{u"="_s, u">"_s, u"<"_s, u">="_s, u"<="_s, u"<>"_s}));
}

TEST(ConditionValueKeys, NumbersTakeTwoDecimalsWithinTheWidthAndTextsTheirLength)
{
    ConditionField number;
    number.text = false;
    number.longest = 5;
    // Each step: the box before the key, the caret, the key, taken.
    struct Step
    {
        const char16_t* box;
        // The caret matters because the key is judged by the text it would produce: 9 in front of
        // "1.34" gives 91.34, five characters with two decimals, and is taken. A 0 inserted in
        // "123.4" would make six characters and is refused.
        int caret;
        char16_t key;
        // Refused are also a fourth digit before the point at this width, a third decimal, a
        // second point, a minus sign and letters. Backspace, 0x08, passes even when the box is
        // full.
        bool taken;
    } steps[] = {
        {u"12", 2, u'3', true},    {u"123", 3, u'4', false}, {u"12", 2, u'.', true},  {u"12.", 3, u'3', true},
        {u"12.3", 4, u'4', true},  {u"12.34", 5, u'5', false}, {u"123.4", 1, u'0', false},
        {u"1.34", 0, u'9', true},  {u"12", 2, u'-', false},   {u"12.3", 4, u'.', false}, {u"12.34", 5, 0x08, true},
        {u"123", 3, 0x08, true},   {u"1", 1, u'a', false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(QString::fromUtf16(s.box).toStdString() + " + " + QString(QChar(s.key)).toStdString());
        EXPECT_EQ(acceptValueKey(number, QString::fromUtf16(s.box), s.caret, QChar(s.key)), s.taken);
    }
    ConditionField text;
    // Eight characters fit, the same limit that the text column of width 6 gets above. The ninth
    // is refused, but backspace still works.
    text.longest = 6 + 2;
    EXPECT_TRUE(acceptValueKey(text, u"abcdefg"_s, 7, u'h'));
    EXPECT_FALSE(acceptValueKey(text, u"abcdefgh"_s, 8, u'i'));
    EXPECT_TRUE(acceptValueKey(text, u"abcdefgh"_s, 8, QChar(0x08)));
}

TEST_P(ConditionReportTest, StepOneOffersTheColumnsAndBuildsTheChoice)
{
    const ConditionSource s = source(Kind::Summary);
    ConditionColumnChoice choice(s);
    // Writes each entry as title#column, so a comparison covers the order of the list and the
    // column behind each title.
    const auto titles = [](const QList<ChoiceEntry>& list) {
        QStringList out;
        for (const ChoiceEntry& e : list)
            out << e.title + u'#' + QString::number(e.itemData);
        return out;
    };
    // 部门 and 人员类别 are never offered; the item data is the column number.
    EXPECT_EQ(titles(choice.list1()), (QStringList{u"人数#2"_s, u"应发合计#3"_s}));
    EXPECT_EQ(choice.buttons(false, false), (ConditionColumnChoice::Buttons{false, true, false, false, false}));
    choice.moveRight({1});
    // Confirming depends on the chosen list: it becomes possible with the first column moved over
    // and is withdrawn when that column goes back.
    EXPECT_EQ(choice.buttons(false, false), (ConditionColumnChoice::Buttons{false, true, false, true, true}));
    choice.moveLeft({0});
    EXPECT_EQ(choice.buttons(false, false).confirm, false);
    // "<" appends at the end; "<<" restores the table order.
    EXPECT_EQ(titles(choice.list1()), (QStringList{u"人数#2"_s, u"应发合计#3"_s}));
    choice.moveRight({0});
    choice.moveLeft({0});
    EXPECT_EQ(titles(choice.list1()), (QStringList{u"应发合计#3"_s, u"人数#2"_s}));
    choice.moveAllLeft();
    EXPECT_EQ(titles(choice.list1()), (QStringList{u"人数#2"_s, u"应发合计#3"_s}));

    choice.moveAllRight();
    const ConditionColumns c = choice.confirm();
    // The department and category titles travel beside the chosen list, since the user can't pick
    // them there.
    EXPECT_EQ(c.deptTitle, u"部门"_s);
    EXPECT_EQ(c.gradeTitle, u"人员类别"_s);
    ASSERT_EQ(c.chosen.size(), 2);
    // 人数 is counted and 应发合计 summed. The sum has a single term that refers to item 1, the item
    // whose values are in F_1.
    EXPECT_EQ(c.chosen[0].column, 2);
    EXPECT_EQ(c.chosen[0].aggregate, ConditionColumn::Aggregate::Count);
    EXPECT_EQ(c.chosen[1].column, 3);
    EXPECT_EQ(c.chosen[1].aggregate, ConditionColumn::Aggregate::Sum);
    ASSERT_EQ(c.chosen[1].terms.size(), 1);
    EXPECT_EQ(c.chosen[1].terms[0].itemId, 1);
}

TEST_P(ConditionReportTest, StepOneMapsTitlesToTheirFirstRowAndKeepsToTheRights)
{
    // A repeated title, a free title, a text item and an item the operator may not see.
    builder->text(u"备注"_s).number(u"奖金"_s);
    clearColumns(7);
    column(7, u"应发合计"_s, u"应发合计"_s);
    column(7, u"奖金"_s, u"奖金"_s);
    column(7, u"应发合计"_s, u"应发合计"_s);
    column(7, u"备注"_s, u"备注"_s);
    column(7, u"部门"_s, u"部门"_s);
    const int bonus = builder->itemId(u"奖金"_s);
    const int note = builder->itemId(u"备注"_s);
    ConditionColumnChoice all(source(Kind::Statistics));
    all.moveAllRight();
    const ConditionColumns c = all.confirm();
    QStringList got;
    // The second 应发合计 stands at position 2 of the table but maps to column 0, the first row with
    // that title. The last number is the aggregate: 2 for the number items, 0 for the text item 备注
    // and the free title 部门.
    for (const ConditionColumn& col : c.chosen)
        got << col.title + u'/' + QString::number(col.column) + u'/' + QString::number(int(col.aggregate));
    EXPECT_EQ(got, (QStringList{u"应发合计/0/2"_s, u"奖金/1/2"_s, u"应发合计/0/2"_s, u"备注/3/0"_s, u"部门/4/0"_s}));

    // The rights name item 1 and 备注, so 奖金 is not offered. 部门 remains because it isn't an item and
    // the item rights don't apply to it.
    ConditionColumnChoice restricted(source(Kind::Statistics, AuthList::items({1, note})));
    QStringList offered;
    for (const ChoiceEntry& e : restricted.list1())
        offered << e.title;
    EXPECT_EQ(offered, (QStringList{u"应发合计"_s, u"应发合计"_s, u"备注"_s, u"部门"_s}));
    EXPECT_FALSE(offered.contains(u"奖金"_s)) << bonus;

    // The detail never offers its first column and always leads with it.
    ConditionColumnChoice detail(source(Kind::Detail));
    // 人员编号 is column 0 and missing from the list, so 姓名 leads it. confirm() returns 人员编号
    // separately in first, even after everything was moved over.
    EXPECT_EQ(detail.list1().first().title, u"姓名"_s);
    detail.moveAllRight();
    EXPECT_EQ(detail.confirm().first.title, u"人员编号"_s);
    EXPECT_EQ(detail.confirm().first.column, 0);
}

TEST_P(ConditionReportTest, ResultTablesAreWholeOrGone)
{
    const ConditionSource s = source(Kind::Summary);
    ConditionColumnChoice choice(s);
    choice.moveAllRight();
    const ConditionColumns columns = choice.confirm();
    ConditionReportStore st = store();
    const QString n = QString::number(kDrawn);
    const ResultTables names{u"MyTJHZBTable1"_s + n, u"MyTJHZBTable2"_s + n};
    const ConditionReport::Context context{3, AuthList::all(), run.gcWjbTempTable};
    ConditionReport report(st, s, [] { return kDrawn; });

    // Five empty rows: the second table is the first.
    const ConditionReport::Confirmed empty = report.confirm(columns, ConditionRows{}, context);
    ASSERT_EQ(empty.outcome, Outcome::Ready);
    EXPECT_EQ(empty.tables.first, names.first);
    EXPECT_EQ(empty.TJstr, QString());
    // UNION drops duplicate rows, so a row found in just one of the tables would raise the count
    // above 6. Together with the second table's own count of 6 this shows that both hold the same
    // persons.
    const QString both = u"SELECT COUNT(*) FROM (SELECT * FROM "_s + names.first + u" UNION SELECT * FROM "_s
                         + names.second + u") u"_s;
    EXPECT_EQ(db().scalar(both).valueOr().toInt(), 6);
    EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM "_s + names.second).valueOr().toInt(), 6);
    st.dropResultTables(names);
    // The name ending in _k is checked as well, so that dropping the pair leaves no third table
    // behind.
    for (const QString& made : QStringList{names.first, names.second, names.first + u"_k"_s})
        EXPECT_FALSE(TableExists(db(), made)) << made.toStdString();

    // No row: the message's outcome and no table left.
    EXPECT_EQ(report.confirm(columns, rows({{u"应发合计"_s, u">"_s, u"99999"_s}}), context).outcome, Outcome::NoMatch);
    EXPECT_FALSE(TableExists(db(), names.first));
    EXPECT_FALSE(TableExists(db(), names.second));

    // A failure between the two tables: nothing stays.
    ASSERT_TRUE(db().execute(u"CREATE TEMP VIEW "_s + names.second + u" AS SELECT 1 AS x"_s));
    // The view already occupies the second table's name, so creating that table fails after the
    // first one has been made. The first must then be removed again.
    EXPECT_EQ(report.confirm(columns, ConditionRows{}, context).outcome, Outcome::Invalid);
    EXPECT_FALSE(TableExists(db(), names.first));
}

TEST_P(ConditionReportTest, ARestrictedOperatorsTablesAndTotalsHoldHisDepartmentsOnly)
{
    const AuthList depts = AuthList::departments({u"02"_s});
    const ConditionSource s = source(Kind::Statistics, AuthList::all(), depts);
    ConditionColumnChoice choice(s);
    choice.moveAllRight();
    const ConditionColumns columns = choice.confirm();
    ConditionReportStore st = store();
    ConditionReport report(st, s, [] { return kDrawn; });
    const ConditionReport::Confirmed c = report.confirm(columns, ConditionRows{}, {3, depts, run.gcWjbTempTable});
    ASSERT_EQ(c.outcome, Outcome::Ready);
    // The first table is checked before any condition plays a part, so the restriction to 02 must
    // already apply when it is filled.
    EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM "_s + c.tables.first + u" WHERE cDept_Num <> '02'"_s).valueOr().toInt(),
              0);
    const Result<ConditionGrid> g = report.statisticsGrid(columns, c.tables.second, 3);
    ASSERT_OK(g);
    // The expected total comes straight from the monthly data: 800 + 2,000 + 1,200 = 4,000 for
    // 0003, 0004 and 0005. The literal after it also fixes the separator and the two decimals.
    const QVariant sum =
        db().scalar(u"SELECT SUM(F_1) FROM WA_WjData WHERE cDept_Num = '02' AND iMonth = 3"_s).valueOr();
    EXPECT_EQ(g->cells[0][1], formatConditionCell(*money::Decimal::fromVariant(sum), 2, false));
    EXPECT_EQ(g->cells[0][1], u"4,000.00"_s);
    st.dropResultTables(c.tables);

    // The detail's rows keep to the rights list too.
    EXPECT_EQ(persons(Kind::Detail, ConditionRows{}, depts), nums({"0003", "0004", "0005"}));
}

// The detail leads with its first column without offering it; an operator who may
// not see its item (应发合计) gets no such column, caption and all, and the totals
// row keeps its label.
TEST_P(ConditionReportTest, TheDetailLeavesOutALeadingColumnOutsideTheItemRights)
{
    clearColumns(8);
    for (const char16_t* t : {u"应发合计", u"人员编号", u"姓名", u"加班费"})
        column(8, QString::fromUtf16(t), QString::fromUtf16(t));
    const int overtime = builder->itemId(u"加班费"_s);
    // The rights are saved and read back through DataRights instead of being written by hand, so
    // the report gets the list an operator would get.
    ASSERT_TRUE(setup::RightsStore(db())
                    .saveRights(u"001"_s, u"clerk"_s, {false, {u"01"_s, u"0101"_s, u"02"_s}, {overtime}})
                    .ok());
    setup::DataRights rights(db(), u"clerk"_s, u"001"_s, [](const QString&) { return false; });
    // false asks for the item rights and true, further down, for the department rights.
    const AuthList items = rights.GetAuthList(false);
    ASSERT_EQ(items, AuthList::items({overtime})) << rights.lastError().toStdString();
    const AuthList depts = rights.GetAuthList(true);

    const struct
    {
        const char* what;
        AuthList items;
        QStringList headers;
        QStringList firstRow;
        // The label takes the first cell, so no sum of 应发合计 appears even when that column leads.
        // 加班费 adds up to 1,500 + 750 + 400 + 1,000 + 600 = 4,250; 0006 has none and adds nothing.
        QStringList totals;
    } cases[] = {
        {"every item",
         AuthList::all(),
         {u"应发合计"_s, u"人员编号"_s, u"姓名"_s, u"加班费"_s},
         {u"3,000.00"_s, u"0001"_s, u"张一"_s, u"1,500"_s},
         {u"合计"_s, QString(), QString(), u"4,250"_s}},
        {"the operator's items",
         items,
         {u"人员编号"_s, u"姓名"_s, u"加班费"_s},
         {u"0001"_s, u"张一"_s, u"1,500"_s},
         {u"合计"_s, QString(), u"4,250"_s}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The item rights enter when the source is made, and the choice and the grid follow from
        // it. The choice is then confirmed the same way in both cases.
        const ConditionSource s = source(Kind::Detail, k.items, depts);
        ConditionColumnChoice choice(s);
        choice.moveAllRight();
        const ConditionColumns columns = choice.confirm();
        ConditionReportStore st = store();
        ConditionReport report(st, s, [] { return kDrawn; });
        const ConditionReport::Context context{3, depts, run.gcWjbTempTable};
        const ConditionReport::Confirmed c = report.confirm(columns, ConditionRows{}, context);
        ASSERT_EQ(c.outcome, Outcome::Ready);
        const Result<ConditionGrid> g =
            report.detailGrid(columns, c.condition, context, run.gbWjbHasPsnNum, 3);
        ASSERT_OK(g);
        EXPECT_EQ(g->headers, k.headers);
        // At least two rows are needed, otherwise the first person's row and the totals row would
        // be the same one.
        ASSERT_GE(g->cells.size(), 2);
        EXPECT_EQ(g->cells.first(), k.firstRow);
        EXPECT_EQ(g->cells.last(), k.totals);
    }
}

WJ_INSTANTIATE_DB_TEST(ConditionReportTest);

} // namespace
} // namespace wj::reports::test
