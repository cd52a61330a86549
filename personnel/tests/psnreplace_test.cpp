/*
 * Checks, against the fixture's database, how the person list filters its rows and how a bulk
 * replace writes one value into the columns of many persons. A test builds a condition with cmp()
 * and hands it to a list from openList() or to replace(), which fills a context and a request and
 * runs PsnReplace with a canned answer to the confirmation. The effect is then read back from
 * WA_psn and from the month 3 rows of WA_WjData as plain text, so that a whole person can be
 * compared before and after. The Tasks gate records every begin and end, which shows whether a run
 * stopped before or after it started its task. Rows changed by one step stay changed for the later
 * steps of the same test, so the order of cases matters.
 */
#include "personnel/psnreplace.h"
#include "personnel/tests/personnelfixture.h"
#include "platform/db/storedvalues.h"
#include "platform/db/transaction.h"
#include "shell/portalports.h"
#include "testsupport/resultassert.h"

namespace wj::personnel::test {
namespace {

using db::CompareOp;
using db::Condition;

Condition cmp(const QString& column, CompareOp op, const QString& value)
{
    return Condition::compare(column, op, value, true);
}

// A task gate that refuses one id and keeps what was asked.
class Tasks final : public shell::TaskGate
{
public:
    // With no id given, m_refuse is empty and every real task id is let through.
    explicit Tasks(QString refuse = {})
        : m_refuse(std::move(refuse))
    {}
    bool TaskBegin(const QString& id) override
    {
        // Logged before the decision, so a refused id appears in the log as well; an empty log
        // therefore means that the gate was not asked at all.
        log << u"begin "_s + id;
        return id != m_refuse;
    }
    bool TaskEnd(const QString& id) override
    {
        log << u"end "_s + id;
        return true;
    }
    bool HasRight(const QString&) override { return true; }
    QStringList log;

private:
    QString m_refuse;
};

class FilterReplaceTest : public PersonnelTest
{
protected:
    // Read anew from the database on each call. The check is an EXPECT because a gtest ASSERT
    // cannot be used in a function that returns a value.
    QList<setup::ExtraField> extraFields()
    {
        const Result<QList<setup::ExtraField>> fields = setup::ExtraFieldStore(db()).read();
        EXPECT_OK(fields);
        return fields.valueOr();
    }
    QStringList numbers(const PersonList& list)
    {
        QStringList out;
        for (const PersonRow& r : list.rows())
            out << r.number;
        return out;
    }
    // Gives a list that is already prepared and opened, in that order, so a test can filter it at
    // once. Without an argument the operator may see all departments.
    std::unique_ptr<PersonList> openList(const shell::AuthList& depts = shell::AuthList::all())
    {
        ListContext c = listContext();
        c.depts = depts;
        auto list = std::make_unique<PersonList>(m_persons, c);
        EXPECT_TRUE(list->prepare().ok());
        EXPECT_TRUE(list->open().ok());
        return list;
    }
    // Runs one replace in category 001 for March 2025, with 20 March as the business date. The
    // entry is found by its caption, so the caption must be spelled exactly as replaceEntries()
    // gives it: one that matches nothing leaves request.entry at its default and the run would go
    // to whatever entry that is. The outcome is returned unchecked, since many cases expect a
    // refusal.
    PsnReplace::Outcome replace(const QString& entry, const QString& text, const Condition& condition = {},
                                const QString& dept = {}, int grade = 0,
                                const shell::AuthList& depts = shell::AuthList::all(), bool confirm = true)
    {
        ReplaceContext c;
        c.category = u"001"_s;
        c.month = 3;
        c.accYear = 2025;
        c.bizDate = QDate(2025, 3, 20);
        // These rights limit both whose rows are written and which picked department is accepted.
        c.depts = depts;
        PsnReplace r(m_replaceStore, c);
        PsnReplace::Request request;
        request.entries = replaceEntries(extraFields());
        for (int i = 0; i < request.entries.size(); ++i)
            if (request.entries[i].caption == entry)
                request.entry = i;
        request.text = text;
        request.pickedDept = dept;
        request.pickedGrade = grade;
        request.condition = condition;
        // The callback stands for the user's answer to the confirmation; false makes the run end
        // as Cancelled. The gate is the fixture's own, so its log grows with each call until a
        // test clears it.
        return r.run(
            request, [confirm] { return confirm; }, &tasks);
    }
    // A person's column as text: dates ISO, flags and numbers as digits, Null as "<null>".
    QString psn(const QString& number, const QString& column)
    {
        // The column name is pasted into the statement because a name cannot be bound; the person
        // number is bound.
        return shown(value(u"SELECT "_s + column + u" FROM WA_psn WHERE cPsn_Num = ?"_s, {number}), column);
    }
    // The month is fixed at 3 to match the context in replace(). Nothing here narrows the
    // department, so a person with two rows in that month needs a query of his own.
    QString month(const QString& number, const QString& column)
    {
        return shown(
            value(u"SELECT "_s + column + u" FROM WA_WjData WHERE iMonth = 3 AND cPsn_Num = ?"_s, {number}),
            column);
    }
    // Null is tested first, as its text would otherwise look the same as an empty string. The
    // column's first letter then decides: dInTime is read as a date, while cDept_num begins with c
    // and stays plain text.
    static QString shown(const QVariant& v, const QString& column)
    {
        if (v.isNull())
            return u"<null>"_s;
        if (column.startsWith(u'd'))
            return db::storedDate(v).toString(Qt::ISODate);
        return v.toString();
    }
    // Everything the replace may write, of one person.
    QStringList written(const QString& number)
    {
        // The order is relied on by index elsewhere: 0 to 5 are the WA_psn columns, 6 to 8 the
        // month row's. Department and person category stand at 4 and 5 and again at 6 and 7,
        // always two apart. A column added in between would shift the expectations of the tests.
        QStringList out;
        for (const QString& c :
             {u"bForeign"_s, u"bTaxBz"_s, u"dInTime"_s, u"M2"_s, u"cDept_num"_s, u"iPsnGrd_id"_s})
            out << psn(number, c);
        for (const QString& c : {u"cDept_Num"_s, u"iPsnGrd_id"_s, u"bTFBZ"_s})
            out << month(number, c);
        return out;
    }

    PersonStore m_persons{db()};
    PsnReplaceStore m_replaceStore{db()};
    // gtest builds a new fixture for each test, so the log starts empty there and then collects
    // over all replaces of that test.
    Tasks tasks;
};

TEST_P(FilterReplaceTest, BuilderFieldsAndReplaceEntriesInTheirOrder)
{
    const QList<setup::ExtraField> fields = extraFields();
    QStringList builder;
    for (const BuilderField& f : builderFields(fields))
        builder << f.caption + u'|' + QString::number(f.kind) + u'|' + f.column;
    // Each field is flattened to caption, kind and column, so one comparison covers all three
    // together with the order.
    EXPECT_EQ(builder, (QStringList{u"部门|1|cDepName"_s, u"人员编号|0|WA_Psn.cpsn_num"_s,
                                    u"人员姓名|0|WA_Psn.cpsn_name"_s, u"人员类别|2|cPsnGrd"_s,
                                    u"身份证号|0|WA_Psn.M1"_s, u"电话|0|WA_Psn.M2"_s}));
    QStringList entries;
    for (const ReplaceEntry& e : replaceEntries(fields))
        entries << e.caption;
    // The order counts because a request names its entry by index: 工资停发 is 7 here, and the refused
    // task test below passes that number directly.
    EXPECT_EQ(entries, (QStringList{u"中方人员"_s, u"是否计税"_s, u"进入日期"_s, u"电话"_s, u"身份证号"_s,
                                    u"部门"_s, u"人员类别"_s, u"工资停发"_s}));
}

TEST_P(FilterReplaceTest, FilterSelectsLiterallyAndKeepsTheListWhenRefused)
{
    // The doubled quote is SQL's escape, so the stored phone is 5%'x, holding both characters that
    // a filter could mistake for syntax.
    run(u"UPDATE WA_psn SET M2 = '5%''x' WHERE cPsn_Num = '0002'"_s);
    auto list = openList();
    // All cases run on the same open list, so each filter must replace the one before it and not
    // narrow it further. In the last case the AND group yields 0003 and the name yields 0002. Were
    // the OR bound first, 0002 would drop out, as he is 干部 and not 工人.
    const struct
    {
        const char* what;
        Condition condition;
        QStringList persons;
    } cases[] = {
        {"all rows empty: everyone, transferred out too", Condition{}, {u"0001"_s, u"0002"_s, u"0003"_s}},
        {"the month's department", cmp(u"cDepName"_s, CompareOp::Equal, u"办公室"_s), {u"0001"_s, u"0003"_s}},
        {"an apostrophe and % match themselves",
         cmp(u"WA_Psn.M2"_s, CompareOp::Contains, u"%'"_s),
         {u"0002"_s}},
        {"letter case ignored", cmp(u"WA_Psn.m2"_s, CompareOp::Equal, u"5%'X"_s), {u"0002"_s}},
        {"an injection attempt is a value",
         cmp(u"WA_Psn.cpsn_name"_s, CompareOp::Equal, u"张三' OR '1'='1"_s),
         {}},
        {"AND before OR",
         Condition::any({Condition::all({cmp(u"cPsnGrd"_s, CompareOp::Equal, u"工人"_s),
                                         cmp(u"WA_Psn.cpsn_num"_s, CompareOp::Greater, u"0002"_s)}),
                         cmp(u"WA_Psn.cpsn_name"_s, CompareOp::Equal, u"李四"_s)}),
         {u"0002"_s, u"0003"_s}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(list->applyFilter(c.condition).ok()) << c.what;
        EXPECT_EQ(numbers(*list), c.persons) << c.what;
        // The list keeps the accepted condition, which is what a later reopening filters by.
        EXPECT_EQ(list->SqlPsnfilter.condition, c.condition) << c.what;
    }

    // A column the filter may not name: refused, the list and its query stay.
    ASSERT_TRUE(list->applyFilter(cmp(u"cDepName"_s, CompareOp::Equal, u"销售部"_s)).ok());
    // Taken from an accepted filter that leaves one row, so that a refused one which cleared or
    // emptied the list would show.
    const Condition kept = list->SqlPsnfilter.condition;
    const Status refused = list->applyFilter(cmp(u"WA_psn.cAccount"_s, CompareOp::Equal, u"1"_s));
    EXPECT_FALSE(refused.ok());
    EXPECT_FALSE(refused.error().text().isEmpty());
    EXPECT_EQ(numbers(*list), QStringList{u"0002"_s});
    EXPECT_EQ(list->SqlPsnfilter.condition, kept);
    // The filter stays for every reopening until it is cleared.
    ASSERT_TRUE(list->open().ok());
    EXPECT_EQ(numbers(*list), QStringList{u"0002"_s});
    ASSERT_TRUE(list->clearFilter().ok());
    EXPECT_EQ(numbers(*list), (QStringList{u"0001"_s, u"0002"_s, u"0003"_s}));

    // Only the operator's departments.
    auto limited = openList(shell::AuthList::departments({u"02"_s}));
    ASSERT_TRUE(limited->applyFilter(cmp(u"cDepName"_s, CompareOp::Equal, u"办公室"_s)).ok());
    // A filter that finds nobody is still a success: the call returns ok and the list is simply
    // empty. 办公室 is department 01, outside the rights on 02.
    EXPECT_TRUE(limited->isEmpty());
}

TEST_P(FilterReplaceTest, EveryTargetWithItsAcceptedAndRefusedValues)
{
    using K = PsnReplace::Outcome::Kind;
    const QString yesNo = u"替换内容请输入“是”或“否”！"_s;
    const QString badDate = u"输入的日期无效！"_s;
    // One character more than the longest text accepted; the first 200 characters of it are used
    // as the case that just fits.
    const QString longText = QString(201, u'长');
    // bForeign bTaxBz dInTime M2 cDept_num iPsnGrd_id | month: cDept_Num iPsnGrd_id bTFBZ
    const QStringList start1{u"0"_s, u"1"_s, u"<null>"_s, u"555"_s, u"01"_s, u"1"_s, u"01"_s, u"1"_s, u"0"_s};
    const QStringList start2{u"1"_s, u"0"_s,  u"<null>"_s, u"<null>"_s, u"02"_s,
                             u"2"_s, u"02"_s, u"2"_s,      u"1"_s};
    const QStringList transferred = written(u"0003"_s);
    // The expected values below are built from what is read, so the starting state is pinned
    // first. For 0002 only the first four columns are compared.
    ASSERT_EQ(written(u"0001"_s), start1);
    ASSERT_EQ(written(u"0002"_s).mid(0, 4), start2.mid(0, 4));

    // The flags do not all run the same way: 是 for 中方人员 stores 0 in bForeign, while 是 for 是否计税 and
    // 工资停发 stores 1. The entry date is accepted on the business date itself, 2025-03-20, and
    // refused one day later. For 部门 and 人员类别 the typed text is not what counts: without a picked
    // code or grade the value is refused, and with one any text will do.
    const struct
    {
        QString entry, text, dept;
        int grade;
        K kind;
        QString message;
        int column; // of written(); -1 when nothing is written
        QString value;
    } cases[] = {
        {u"中方人员"_s, u"是"_s, {}, 0, K::Replaced, {}, 0, u"0"_s},
        {u"中方人员"_s, u"否"_s, {}, 0, K::Replaced, {}, 0, u"1"_s},
        {u"中方人员"_s, u"yes"_s, {}, 0, K::BadValue, yesNo, -1, {}},
        {u"是否计税"_s, u"否"_s, {}, 0, K::Replaced, {}, 1, u"0"_s},
        {u"是否计税"_s, u"是"_s, {}, 0, K::Replaced, {}, 1, u"1"_s},
        {u"进入日期"_s, u"2025-03-20"_s, {}, 0, K::Replaced, {}, 2, u"2025-03-20"_s},
        {u"进入日期"_s, u"2025-03-21"_s, {}, 0, K::BadValue, badDate, -1, {}},
        {u"进入日期"_s, u"1899-12-31"_s, {}, 0, K::BadValue, badDate, -1, {}},
        {u"进入日期"_s, u"20250332"_s, {}, 0, K::BadValue, badDate, -1, {}},
        {u"电话"_s, u"O'Neil | \"x\""_s, {}, 0, K::Replaced, {}, 3, u"O'Neil | \"x\""_s},
        {u"电话"_s, longText, {}, 0, K::Failed, u"输入替换数据不正确"_s, -1, {}},
        {u"电话"_s, longText.left(200), {}, 0, K::Replaced, {}, 3, longText.left(200)},
        {u"部门"_s, u"办公室"_s, {}, 0, K::BadValue, u"必须选中一个部门！"_s, -1, {}},
        {u"部门"_s, u"whatever is shown"_s, u"02"_s, 0, K::Replaced, {}, 4, u"02"_s},
        {u"人员类别"_s, u"干部"_s, {}, 0, K::BadValue, u"必须选中一个人员类别！"_s, -1, {}},
        {u"人员类别"_s, u"干部"_s, {}, 2, K::Replaced, {}, 5, u"2"_s},
        {u"工资停发"_s, u"是"_s, {}, 0, K::Replaced, {}, 8, u"1"_s},
        {u"工资停发"_s, u"否"_s, {}, 0, K::Replaced, {}, 8, u"0"_s},
    };
    for (const auto& c : cases) {
        // Cut to 20 characters so that the 200 and 201 character texts do not flood a failure
        // message.
        const std::string what = QString(c.entry + u' ' + c.text.left(20)).toStdString();
        // Read again for each case, since earlier cases have already changed the person. A refused
        // case leaves expected equal to this, which proves that nothing was written.
        const QStringList before = written(u"0001"_s);
        const PsnReplace::Outcome o = replace(c.entry, c.text, {}, c.dept, c.grade);
        EXPECT_EQ(o.kind, c.kind) << what;
        EXPECT_EQ(o.message(), c.message) << what;
        QStringList expected = before;
        if (c.column >= 0) {
            // Persons 0001 and 0002; 0003 is transferred out and not counted.
            EXPECT_EQ(o.count, 2) << what;
            expected[c.column] = c.value;
            // 部门 and 人员类别 write the month row too.
            if (c.column == 4 || c.column == 5)
                expected[c.column + 2] = c.value;
        }
        EXPECT_EQ(written(u"0001"_s), expected) << what;
        if (c.column >= 0)
            EXPECT_EQ(written(u"0002"_s)[c.column], c.value) << what;
        EXPECT_EQ(written(u"0003"_s), transferred) << what << ": a person transferred out is never changed";
    }
    // Eleven of the cases end as Replaced. The refused values, the overlong text among them, are
    // turned down before the task begins, and each begin has its end.
    EXPECT_EQ(tasks.log.count(u"begin WA03011"_s), 11);
    EXPECT_EQ(tasks.log.count(u"end WA03011"_s), 11);
}

TEST_P(FilterReplaceTest, ReplaceKeepsToTheConditionAndTheOperatorsDepartments)
{
    using K = PsnReplace::Outcome::Kind;
    // The condition picks 李四 by his department.
    PsnReplace::Outcome o =
        replace(u"工资停发"_s, u"是"_s, cmp(u"cDepName"_s, CompareOp::Equal, u"销售部"_s));
    // ASSERT, because the values read afterwards mean nothing unless the replace went through.
    ASSERT_EQ(o.kind, K::Replaced);
    EXPECT_EQ(o.count, 1);
    EXPECT_EQ(month(u"0001"_s, u"bTFBZ"_s), u"0"_s);
    EXPECT_EQ(month(u"0002"_s, u"bTFBZ"_s), u"1"_s);

    // Without the right on 销售部 only 张三 is written.
    o = replace(u"中方人员"_s, u"否"_s, {}, {}, 0, shell::AuthList::departments({u"01"_s}));
    ASSERT_EQ(o.kind, K::Replaced);
    EXPECT_EQ(psn(u"0001"_s, u"bForeign"_s), u"1"_s);
    // 0002 already holds 1, the very value that 否 writes, so the run above could not show whether
    // he was touched. Set to 0, he would betray a write by the second run.
    run(u"UPDATE WA_psn SET bForeign = 0 WHERE cPsn_Num = '0002'"_s);
    o = replace(u"中方人员"_s, u"否"_s, {}, {}, 0, shell::AuthList::departments({u"01"_s}));
    EXPECT_EQ(psn(u"0002"_s, u"bForeign"_s), u"0"_s);

    // A replaced person category is found by a filter on it: the month row's.
    o = replace(u"人员类别"_s, u"干部"_s, cmp(u"WA_Psn.cpsn_num"_s, CompareOp::Equal, u"0001"_s), {}, 2);
    ASSERT_EQ(o.kind, K::Replaced);
    auto list = openList();
    ASSERT_TRUE(list->applyFilter(cmp(u"cPsnGrd"_s, CompareOp::Equal, u"干部"_s)).ok());
    // 0002 was in this category from the start; 0001 joins him through the replace just made.
    EXPECT_EQ(numbers(*list), (QStringList{u"0001"_s, u"0002"_s}));

    // Before anything is written: Cancel, no person, a column the filter may not name, a refused task.
    tasks.log.clear();
    const QStringList before = written(u"0001"_s);
    EXPECT_EQ(replace(u"工资停发"_s, u"是"_s, {}, {}, 0, shell::AuthList::all(), false).kind, K::Cancelled);
    o = replace(u"工资停发"_s, u"是"_s, cmp(u"WA_Psn.cpsn_name"_s, CompareOp::Equal, u"无此人"_s));
    EXPECT_EQ(o.kind, K::NoPerson);
    EXPECT_EQ(o.message(), u"查找不到指定条件的数据！"_s);
    // bDCBZ is a real column of WA_WjData, so the refusal comes from the filter's own choice of
    // columns and not from a failing query.
    o = replace(u"工资停发"_s, u"是"_s, cmp(u"WA_WjData.bDCBZ"_s, CompareOp::Equal, u"1"_s));
    EXPECT_EQ(o.kind, K::BadCondition);
    EXPECT_EQ(o.message(), u"输入的筛选条件非法，请修改！"_s);
    EXPECT_EQ(o.title(), u"数据替换"_s);
    // All three runs ended before the gate was asked.
    EXPECT_TRUE(tasks.log.isEmpty());
    Tasks refusing(u"WA03011"_s);
    ReplaceContext c{u"001"_s, 3, QDate(2025, 3, 20)};
    PsnReplace r(m_replaceStore, c);
    // Index 7 is 工资停发. The run is built by hand because replace() always passes the fixture's
    // gate, which refuses nothing.
    PsnReplace::Request request{replaceEntries(extraFields()), 7, u"是"_s};
    EXPECT_EQ(r.run(
                   request, [] { return true; }, &refusing)
                  .kind,
              K::TaskRefused);
    EXPECT_EQ(written(u"0001"_s), before);
}

// The picker lists the category's departments the operator may see; the replace tests the
// picked code again before it writes.
TEST_P(FilterReplaceTest, APickedDepartmentIsTestedAgainstTheRightsAtSave)
{
    using K = PsnReplace::Outcome::Kind;
    // The department exists in the table but does not belong to the category, so even rights on
    // all departments must not let it through.
    run(u"INSERT INTO Department (cDepCode, cDepName, iDepGrade, bDepEnd) VALUES ('09', '外部', 1, 1)"_s);
    const QString refusal = u"没有该部门或项目的数据权限，不能修改！"_s;
    const struct
    {
        const char* what;
        QString picked;
        shell::AuthList rights;
        K kind;
        QString message;
    } cases[] = {
        {"a department of the category outside the rights", u"02"_s, shell::AuthList::departments({u"01"_s}),
         K::BadValue, refusal},
        {"a department the category does not have", u"09"_s, shell::AuthList::all(), K::BadValue, refusal},
        {"a department within the rights", u"01"_s, shell::AuthList::departments({u"01"_s}), K::Replaced, {}},
    };
    const QStringList before2 = written(u"0002"_s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tasks.log.clear();
        // Puts 0001 back into 01 before each case, so the accepted case writes 01 over 01. That is
        // why the same before and after comparison holds for refused and accepted cases alike.
        run(u"UPDATE WA_psn SET cDept_num = '01' WHERE cPsn_Num = '0001'"_s);
        const QStringList before1 = written(u"0001"_s);
        const PsnReplace::Outcome o = replace(u"部门"_s, u"办公室"_s, {}, c.picked, 0, c.rights);
        EXPECT_EQ(o.kind, c.kind);
        EXPECT_EQ(o.message(), c.message);
        EXPECT_EQ(written(u"0001"_s), before1);
        EXPECT_EQ(written(u"0002"_s), before2) << "销售部's person is never written";
        // Only the accepted pick reaches the gate; a refused one stops before the task begins.
        EXPECT_EQ(tasks.log.isEmpty(), c.kind != K::Replaced);
    }
}

// 张三 has a month row in 01 and one in 02; the operator sees 01 only. The
// replace writes his row in 01, never the one outside the rights.
TEST_P(FilterReplaceTest, ReplaceWritesOnlyTheMonthRowsOfTheOperatorsDepartments)
{
    // Copies his March row and changes only the department, so the two rows differ in nothing else
    // that the replace could select by. Both start with bTFBZ 0.
    run(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, iYear, iMonth, iAccMonth, "
        "bTFBZ, bDCBZ) SELECT cWjGradeNum, cPsn_Num, cPsn_Name, '02', iPsnGrd_id, iYear, iMonth, iAccMonth, bTFBZ, "
        "bDCBZ FROM WA_WjData WHERE cPsn_Num = '0001' AND iMonth = 3"_s);
    const PsnReplace::Outcome o = replace(u"工资停发"_s, u"是"_s, {}, {}, 0, shell::AuthList::departments({u"01"_s}));
    ASSERT_EQ(o.kind, PsnReplace::Outcome::Kind::Replaced);
    QStringList stopped;
    for (const auto& r : db().rows(u"SELECT cDept_Num, bTFBZ FROM WA_WjData WHERE cPsn_Num = '0001' AND iMonth = 3 "
                                   "ORDER BY cDept_Num"_s)
                             .valueOr())
        stopped << r[0].toString() + u'=' + r[1].toString();
    // 02=0 shows that the second row kept its starting value.
    EXPECT_EQ(stopped.join(u' ').toStdString(), "01=1 02=0");
}

TEST_P(FilterReplaceTest, AFailureHalfWayWritesNothing)
{
    // Makes the second of the two writes fail: 部门 goes to WA_psn first and then to the month row.
    refuse(u"UPDATE"_s, u"WA_WjData"_s);
    const PsnReplace::Outcome o = replace(u"部门"_s, u"销售部"_s, {}, u"02"_s);
    ASSERT_EQ(o.kind, PsnReplace::Outcome::Kind::Failed);
    // The cause follows on a second line here, unlike the overlong text, whose message is the
    // first line alone.
    EXPECT_TRUE(o.message().startsWith(u"输入替换数据不正确\n"_s)) << o.message().toStdString();
    EXPECT_TRUE(o.message().contains(u"injected failure"_s)) << o.message().toStdString();
    EXPECT_EQ(o.title(), u"数据接口"_s);
    // WA_psn was written first and is back as it was.
    EXPECT_EQ(psn(u"0001"_s, u"cDept_num"_s), u"01"_s);
    EXPECT_EQ(month(u"0001"_s, u"cDept_Num"_s), u"01"_s);
    // The task is ended even though the write failed, so it is not left open.
    EXPECT_EQ(tasks.log, (QStringList{u"begin WA03011"_s, u"end WA03011"_s}));
}

// A person whose person category, department or bank row has gone is still
// held by the database: the list shows him with the name empty, and the
// replace still reaches him.
TEST_P(FilterReplaceTest, APersonWhoseCategoryDepartmentOrBankIsGoneStaysReachable)
{
    struct Case
    {
        const char* label;
        QString gone;
        int emptyColumn; // of the list line; -1: none
    };
    // Each row deleted is one that person 0002 refers to: category 2, department 02 and bank 2.
    // The bank has no column to check in the list, hence -1.
    const QList<Case> cases = {
        {"person category", u"DELETE FROM WA_grade WHERE iPsnGrd_id = 2"_s, 3},
        {"department", u"DELETE FROM Department WHERE cDepCode = '02'"_s, 0},
        {"bank", u"DELETE FROM WA_BankName WHERE i_id = 2"_s, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Opened around the whole case and not committed here, so the deletion and the replace are
        // dropped at the end of the loop body and the next case starts from complete data.
        db::Transaction undo(db());
        ASSERT_TRUE(undo.active());
        run(c.gone);

        auto list = openList();
        ASSERT_EQ(numbers(*list), (QStringList{u"0001"_s, u"0002"_s, u"0003"_s}));
        PersonListModel model;
        model.setRows(list->rows());
        // Row 1 is 0002, as the numbers checked above are in order; column 2 holds the name.
        EXPECT_EQ(model.data(model.index(1, 2)).toString(), u"李四"_s);
        if (c.emptyColumn >= 0)
            EXPECT_EQ(model.data(model.index(1, c.emptyColumn)).toString(), QString());

        // He starts with bForeign 1 and 是 stores 0, so the value read below can only come from
        // this write.
        const PsnReplace::Outcome o =
            replace(u"中方人员"_s, u"是"_s, cmp(u"WA_Psn.cpsn_num"_s, CompareOp::Equal, u"0002"_s));
        ASSERT_EQ(o.kind, PsnReplace::Outcome::Kind::Replaced);
        EXPECT_EQ(o.count, 1);
        EXPECT_EQ(psn(u"0002"_s, u"bForeign"_s), u"0"_s);
    }
}

// TEST_P only defines the tests; they run once they are instantiated with their parameters, so
// this has to stay with the fixture.
WJ_INSTANTIATE_DB_TEST(FilterReplaceTest);

} // namespace
} // namespace wj::personnel::test
