/*
 * Checks the person list, its table model and the deletion of a person against a database that the
 * fixture seeds and the tests then alter with plain SQL. Data goes from the store through a
 * PersonList, which is prepared and then opened, into a PersonListModel, which is given the field
 * names and then the rows; the tests compare the cells it shows. The deletion tests drive the list
 * directly with a confirmation callback and a task gate, then count the rows left in WA_psn and
 * WA_WjData. Some of them let a second connection write in the middle of a deletion, so the order
 * of check, question, task and transaction matters.
 */
#include "personnel/tests/personnelfixture.h"

#include "platform/db/transaction.h"
#include "shell/portalports.h"

#include <functional>

namespace wj::personnel::test {
namespace {

// Base for the list tests and, through DeleteTest, for the deletion tests. The lists a test opens
// share the one m_store, and with it the fixture's database.
class PersonListTest : public PersonnelTest
{
protected:
    // The list opened, its model over it.
    struct Opened
    {
        // Declared before the model, so at the end of a scope the model is destroyed first and the
        // list whose rows it was given goes after it.
        std::unique_ptr<PersonList> list;
        std::unique_ptr<PersonListModel> model;
    };
    // Takes a list through the full sequence: prepare, open, then field names and rows into a new
    // model. The checks are EXPECT, not ASSERT, because a function that returns a value cannot use
    // ASSERT; after a failure it still returns both objects. The error text is built only when a
    // check fails.
    Opened open(const ListContext& c)
    {
        Opened o;
        o.list = std::make_unique<PersonList>(m_store, c);
        const Status prepared = o.list->prepare();
        EXPECT_TRUE(prepared.ok()) << prepared.error().text().toStdString();
        const Status opened = o.list->open();
        EXPECT_TRUE(opened.ok()) << opened.error().text().toStdString();
        o.model = std::make_unique<PersonListModel>();
        QStringList names;
        for (const setup::ExtraField& f : o.list->fields())
            names << f.name;
        o.model->setFields(names);
        o.model->setRows(o.list->rows());
        return o;
    }
    // Reads a whole line through data(), as a view would, so a comparison covers both the order of
    // the columns and the text made from each value.
    static QStringList line(const PersonListModel& m, int row)
    {
        QStringList out;
        for (int c = 0; c < m.columnCount(); ++c)
            out << m.data(m.index(row, c)).toString();
        return out;
    }
    static QStringList headers(const PersonListModel& m)
    {
        QStringList out;
        for (int c = 0; c < m.columnCount(); ++c)
            out << m.headerData(c, Qt::Horizontal).toString();
        return out;
    }

    // Built with the fixture object, before SetUp runs, so the base class must be able to give
    // db() once its constructor is done.
    PersonStore m_store{db()};
};

TEST_P(PersonListTest, ShowsTheMonthsPersonsWithEveryColumn)
{
    // Left out: a month row without a person. A person whose department is not
    // in Department shows with the department's name empty.
    builder().rowWithoutPerson(u"0006"_s, u"无档案"_s, u"01"_s, 1);
    builder().person(u"0007"_s, u"无部门"_s, u"99"_s, 1);
    // Transferred out shows "调出" whatever the stopped flag holds.
    run(u"UPDATE WA_WjData SET bTFBZ = 1 WHERE cPsn_Num = '0003'"_s);

    const Opened o = open(listContext());
    EXPECT_EQ(headers(*o.model), (QStringList{u"部门名称"_s, u"人员编号"_s, u"人员姓名"_s, u"人员类别"_s, u"账号"_s,
                                              u"中方人员"_s, u"是否计税"_s, u"工资停发"_s, u"进入日期"_s,
                                              u"电话"_s, u"身份证号"_s}));
    // The three seeded persons and 0007. Lines go by person number, not by department: 0002 of 销售部
    // stands between 0001 and 0003 of 办公室.
    ASSERT_EQ(o.model->rowCount(), 4);
    EXPECT_EQ(o.list->count(), 4);
    EXPECT_EQ(line(*o.model, 3).mid(0, 4), (QStringList{u""_s, u"0007"_s, u"无部门"_s, u"工人"_s}));
    EXPECT_EQ(line(*o.model, 0), (QStringList{u"办公室"_s, u"0001"_s, u"张三"_s, u"工人"_s, u"62220001"_s, u"是"_s,
                                              u"是"_s, u"否"_s, u""_s, u"555"_s, u"110101"_s}));
    EXPECT_EQ(line(*o.model, 1), (QStringList{u"销售部"_s, u"0002"_s, u"李四"_s, u"干部"_s, u""_s, u"否"_s, u"否"_s,
                                              u"是"_s, u""_s, u""_s, u""_s}));
    EXPECT_EQ(line(*o.model, 2), (QStringList{u"办公室"_s, u"0003"_s, u"王五"_s, u"工人"_s, u"62220003"_s, u"是"_s,
                                              u"否"_s, u"调出"_s, u"2020-5-6"_s, u""_s, u""_s}));
    // Width and alignment are static, so they depend on the column index alone. Columns 0 to 8 are
    // fixed; from 9 on come the extra fields, here 电话 and 身份证号.
    EXPECT_EQ(PersonListModel::columnWidth(0), 1950);
    EXPECT_EQ(PersonListModel::columnWidth(4), 1950);
    EXPECT_EQ(PersonListModel::columnWidth(1), 1200);
    EXPECT_EQ(PersonListModel::columnWidth(9), 1500);
    // The alignment value can carry vertical flags too; the mask leaves just the horizontal part
    // to compare.
    EXPECT_EQ(PersonListModel::columnAlignment(5) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(PersonListModel::columnAlignment(9) & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

TEST_P(PersonListTest, EmptyListShowsOneEmptyLine)
{
    ListContext c = listContext();
    // The fixture has no person rows for month 4, so the list opens without error and holds
    // nothing.
    c.month = 4;
    const Opened o = open(c);
    EXPECT_TRUE(o.list->isEmpty());
    // An empty model still reports one blank row, so rowCount() is not the number of persons;
    // personCount() is.
    EXPECT_EQ(o.model->rowCount(), 1);
    EXPECT_EQ(o.model->personCount(), 0);
    EXPECT_EQ(line(*o.model, 0).join(QString()), QString());
    EXPECT_EQ(PersonList::countText(o.list->count()), u"总人数：0"_s);
}

TEST_P(PersonListTest, ReadOnlyForAClosedMonthAndTheSummaryCategory)
{
    // The list's month is 3. A last month of 2 leaves it open for changes, while 3 or 4 closes it,
    // so the bound is lastMonth >= month. Category 998 is read-only even with 2, where 001 is not.
    const struct
    {
        QString category;
        int lastMonth;
        bool readOnly;
    } cases[] = {{u"001"_s, 2, false}, {u"001"_s, 3, true}, {u"001"_s, 4, true}, {u"998"_s, 2, true}};
    for (const auto& c : cases) {
        ListContext ctx = listContext();
        ctx.category = c.category;
        ctx.lastMonth = c.lastMonth;
        // Asked of a list neither prepared nor opened: the answer must come from the context
        // alone.
        EXPECT_EQ(PersonList(m_store, ctx).readOnly(), c.readOnly) << c.category.toStdString() << c.lastMonth;
    }
}

TEST_P(PersonListTest, AnOperatorSeesTheDepartmentsHeMay)
{
    ListContext c = listContext();
    c.depts = shell::AuthList::departments({u"02"_s});
    Opened o = open(c);
    // ASSERT, because the next line indexes rows()[0], which needs at least one line.
    ASSERT_EQ(o.list->count(), 1);
    EXPECT_EQ(o.list->rows()[0].number, u"0002"_s);

    // No departments must mean no persons, not a missing restriction; all() is the value that
    // lifts it.
    c.depts = shell::AuthList::none();
    o = open(c);
    EXPECT_TRUE(o.list->isEmpty());

    c.depts = shell::AuthList::all();
    o = open(c);
    EXPECT_EQ(o.list->count(), 3);
}

// More persons than a page, one of them kept twice in the person file (two
// lines) right across the first page's end: each line read later, the last
// page first, is the line the list's order puts there.
TEST_P(PersonListTest, LinesReadPageByPageKeepTheirPlacesAcrossAPagesEnd)
{
    const int page = static_cast<int>(PersonStore::kListPage);
    builder().persons(page + 20); // "000001" … in departments 01 and 02 by turns
    QStringList expected{u"0001"_s, u"0002"_s, u"0003"_s};
    for (int i = 1; i <= page + 20; ++i)
        expected << QString::number(i).rightJustified(6, u'0');
    // A shorter number goes before a longer one that begins with it: 0001 comes after 000099 and
    // right before 000100. The seeded four-digit numbers therefore fall among the generated ones
    // and shift which person ends the first page.
    std::sort(expected.begin(), expected.end()); // digits: by code point, as the list orders them
    // The person on the first page's last line gets a second line, from an entry
    // in the other department (lines of one number go by the entry's department).
    const QString split = expected[page - 1];
    // The parity tells which of the two lines comes first. For 120, his own entry is in 01 and the
    // added one in 02, so his own ends the page; for 121, his own is in 02 and the added one, in
    // 01, goes before it.
    const int i = split.toInt();
    const QString name = u"员工"_s + QString::number(i);
    const bool ownFirst = i % 2 == 0; // his own entry is in 01
    const QString other = ownFirst ? u"02"_s : u"01"_s;
    builder().duplicateEntry(split, name, other, 1);
    ASSERT_TRUE(builder().ok()) << builder().error().toStdString();
    // Both lines have the same number and name, so the account is what tells them apart: only the
    // added entry holds 'second'.
    run(u"UPDATE WA_psn SET cAccount = 'second' WHERE cPsn_Num = ? AND cDept_num = ?"_s, {split, other});
    // The second line goes right after the first: index page - 1 is the last line of the first
    // page and index page the first of the next.
    expected.insert(page, split);

    // Unfiltered, and filtered by a condition every person meets (its own order).
    for (const bool filtered : {false, true}) {
        SCOPED_TRACE(filtered ? "filtered" : "unfiltered");
        const Opened o = open(listContext());
        if (filtered) {
            const Status filtered = o.list->applyFilter(
                db::Condition::compare(u"WA_Psn.cpsn_num"_s, db::CompareOp::GreaterOrEqual, u"0"_s));
            ASSERT_TRUE(filtered.ok()) << filtered.error().text().toStdString();
            // The model was filled from the unfiltered rows, so it has to be given the list's rows
            // again after the filter.
            o.model->setRows(o.list->rows());
        }
        ASSERT_EQ(o.list->count(), expected.size());
        // Backwards, so that a late page is asked for before the ones ahead of it. A page placed
        // by the order of reading instead of by its position would fail at once.
        for (qsizetype line = expected.size() - 1; line >= 0; --line)
            ASSERT_EQ(o.list->rows()[line].number, expected[line]) << line;
        EXPECT_EQ(o.model->data(o.model->index(page - 1, 4)).toString(), ownFirst ? QString() : u"second"_s);
        EXPECT_EQ(o.model->data(o.model->index(page, 4)).toString(), ownFirst ? u"second"_s : QString());
        EXPECT_EQ(o.model->data(o.model->index(page, 2)).toString(), name);
    }
}

TEST_P(PersonListTest, FilterIsABoundCondition)
{
    Opened o = open(listContext());
    const QString name = u"WA_Psn.cpsn_name"_s;
    // The quotes belong to the value. Pasted into the SQL text, they would end the literal and OR
    // '1'='1' would match everyone; as a bound value the whole string is compared with the names
    // and matches nobody.
    o.list->SqlPsnfilter.condition = db::Condition::compare(name, db::CompareOp::Equal, u"李四' OR '1'='1"_s);
    // The condition is a plain field that takes effect when open() runs again; the same list can
    // be reopened without another prepare().
    ASSERT_TRUE(o.list->open().ok());
    EXPECT_TRUE(o.list->isEmpty());
    o.list->SqlPsnfilter.condition = db::Condition::compare(name, db::CompareOp::Equal, u"李四"_s);
    ASSERT_TRUE(o.list->open().ok());
    EXPECT_EQ(o.list->count(), 1);
}

TEST_P(PersonListTest, RefreshTakesTheNewFieldOrder)
{
    Opened o = open(listContext());
    // Swaps the two extra fields: 3 - 1 = 2 and 3 - 2 = 1.
    run(u"UPDATE WA_PsnMsg SET iOrder = 3 - iOrder"_s);
    // Fields first, then open(), so that the rows are read in the new field order. The model then
    // needs both again; with only one of them renewed, 电话 could stand over an identity number.
    ASSERT_TRUE(o.list->refreshFields().ok());
    ASSERT_TRUE(o.list->open().ok());
    QStringList names;
    for (const setup::ExtraField& f : o.list->fields())
        names << f.name;
    o.model->setFields(names);
    o.model->setRows(o.list->rows());
    EXPECT_EQ(headers(*o.model).mid(9), (QStringList{u"身份证号"_s, u"电话"_s}));
    EXPECT_EQ(line(*o.model, 0).mid(9), (QStringList{u"110101"_s, u"555"_s}));
}

TEST_P(PersonListTest, NewPersonShowsAtOnceAsTheLastLine)
{
    ListContext c = listContext();
    c.month = 4;
    Opened o = open(c);
    PersonRow r;
    r.number = u"0010"_s;
    // The first provisional person takes the place of the blank line, so the row count stays 1;
    // the second makes it 2.
    o.model->appendProvisional(r);
    EXPECT_EQ(o.model->rowCount(), 1);
    EXPECT_EQ(o.model->data(o.model->index(0, 1)).toString(), u"0010"_s);
    r.number = u"0011"_s;
    o.model->appendProvisional(r);
    EXPECT_EQ(o.model->rowCount(), 2);
    EXPECT_EQ(o.model->personCount(), 2);
    // Setting the list's rows drops the provisional lines. The list was not reopened and is still
    // empty, so no person remains.
    o.model->setRows(o.list->rows());
    EXPECT_EQ(o.model->personCount(), 0);
}

TEST_P(PersonListTest, PrintHeader)
{
    const Opened o = open(listContext());
    shell::PrnHead head;
    // Set beforehand to show that fillPrintHead replaces a title already there.
    head.cTitle = u"工资发放签名表"_s;
    o.list->fillPrintHead(head, PersonList::countText(o.list->count()));
    // Of the count text passed in (总人数：0 is its form for an empty list), only the number goes into
    // the head.
    EXPECT_EQ(head.cPsnAmt, u"3"_s);
    EXPECT_EQ(head.cDate, u"2025年3月"_s);
    EXPECT_EQ(head.cFlag, u"工资打印标志"_s);
    EXPECT_EQ(head.cTitle, u"人员档案"_s);
}

// Tasks as the portal keeps them, with what the database held at each step.
class RecordingTasks final : public shell::TaskGate
{
public:
    RecordingTasks(db::SuiteDatabase& db, QString refuse = {})
        : m_db(db)
        , m_refuse(std::move(refuse))
    {}
    // Logs before it answers, so a refused begin is in the log too. With the default empty
    // m_refuse, any task with a non-empty id is granted.
    bool TaskBegin(const QString& id) override
    {
        log << u"begin "_s + id + u' ' + persons();
        return id != m_refuse;
    }
    bool TaskEnd(const QString& id) override
    {
        log << u"end "_s + id + u' ' + persons();
        return true;
    }
    bool HasRight(const QString&) override { return true; }
    QStringList log;

private:
    // Counts 0001 whoever is being deleted. In the tests that delete 0002 the logged number
    // therefore stays 1 and shows only the order of the calls.
    QString persons()
    {
        return m_db.scalar(u"SELECT count(*) FROM WA_psn WHERE cPsn_Num = '0001'"_s).valueOr().toString();
    }
    db::SuiteDatabase& m_db;
    QString m_refuse;
};

class DeleteTest : public PersonListTest
{
protected:
    PersonList::DeleteOutcome remove(PersonList& list, int line, bool yes, shell::TaskGate* tasks)
    {
        return list.deletePerson(line, [&] { ++asked; return yes; }, tasks);
    }
    int asked = 0;
};

TEST_P(DeleteTest, NoKeepsEverything)
{
    Opened o = open(listContext());
    RecordingTasks tasks(db());
    EXPECT_EQ(remove(*o.list, 1, false, &tasks), PersonList::DeleteOutcome::Declined);
    EXPECT_EQ(asked, 1);
    // A declined question must end the deletion before its task is begun.
    EXPECT_TRUE(tasks.log.isEmpty());
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjData WHERE cPsn_Num = '0001'"_s), 2);
}

TEST_P(DeleteTest, PayrollDataRefuses)
{
    // Each case puts one value into otherwise empty payroll columns. The first writes to the row
    // under the former name 张老三, so the check must look beyond the current month and name.
    const struct
    {
        const char* label;
        QString set;
        PersonList::DeleteOutcome outcome;
    } cases[] = {
        {"a number in an earlier month", u"UPDATE WA_WjData SET %1 = 12.5 WHERE cPsn_Name = '张老三'"_s,
         PersonList::DeleteOutcome::HasData},
        {"a text", u"UPDATE WA_WjData SET %2 = 'x' WHERE cPsn_Num = '0001' AND iMonth = 3"_s,
         PersonList::DeleteOutcome::HasData},
    };
    const QString number = db::ident::itemColumn(builder().itemId(u"基本工资"_s));
    const QString text = db::ident::itemColumn(builder().itemId(u"备注"_s));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears both columns in all of 0001's rows, or the 12.5 of the first case would still be
        // there and hide a failure of the second.
        run(u"UPDATE WA_WjData SET "_s + number + u" = 0, "_s + text + u" = '' WHERE cPsn_Num = '0001'"_s);
        // By replace(), not arg(): arg() fills the lowest marker it finds, so a statement with
        // only %2 would get the number column.
        run(QString(c.set).replace(u"%1"_s, number).replace(u"%2"_s, text));
        Opened o = open(listContext());
        RecordingTasks tasks(db());
        EXPECT_EQ(remove(*o.list, 1, true, &tasks), c.outcome);
        EXPECT_TRUE(tasks.log.isEmpty());
        EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Num = '0001'"_s), 1);
    }
}

TEST_P(DeleteTest, PersonWithoutPayrollDataGoesWithEveryMonthsRows)
{
    const QString number = db::ident::itemColumn(builder().itemId(u"基本工资"_s));
    run(u"UPDATE WA_WjData SET "_s + number + u" = 0 WHERE cPsn_Num = '0001'"_s);
    Opened o = open(listContext());
    RecordingTasks tasks(db());
    EXPECT_EQ(remove(*o.list, 1, true, &tasks), PersonList::DeleteOutcome::Deleted);
    // The deletion's task runs beside the list's while the rows go; the list keeps its own.
    EXPECT_EQ(tasks.log, (QStringList{u"begin WA03012 1"_s, u"end WA03012 0"_s}));
    // The row under the former name has another name: it is not the person's.
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjData WHERE cPsn_Num = '0001' AND cPsn_Name = '张三'"_s), 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Num = '0001'"_s), 0);
    // The list leaves out the deleted person without being reopened by the caller, and the lines
    // below move up: 0002 is now rows()[0].
    EXPECT_EQ(o.list->count(), 2);
    EXPECT_EQ(o.list->rows()[0].number, u"0002"_s);
}

TEST_P(DeleteTest, CategoryWithoutItemsStillDeletes)
{
    run(u"DELETE FROM WA_WjItem WHERE cWjGradeNum = '001'"_s);
    // With the category's items gone, no item names F_1, so the 100 in it does not count as
    // payroll data. The null task gate shows that a deletion can also run without tasks.
    run(u"UPDATE WA_WjData SET F_1 = 100 WHERE cPsn_Num = '0002'"_s);
    Opened o = open(listContext());
    EXPECT_EQ(remove(*o.list, 2, true, nullptr), PersonList::DeleteOutcome::Deleted);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Num = '0002'"_s), 0);
}

TEST_P(DeleteTest, FailureOfTheSecondDeleteKeepsBoth)
{
    // Makes deletes from WA_WjData fail. The person's WA_psn entry must then survive too, since
    // both deletes stand or fall together, and the task already begun must still be ended.
    refuse(u"DELETE"_s, u"WA_WjData"_s);
    Opened o = open(listContext());
    RecordingTasks tasks(db());
    EXPECT_EQ(remove(*o.list, 2, true, &tasks), PersonList::DeleteOutcome::Failed);
    EXPECT_THAT(o.list->lastError(), wj::test::containsText(u"injected failure"_s));
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjData WHERE cPsn_Num = '0002'"_s), 1);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Num = '0002'"_s), 1);
    EXPECT_EQ(tasks.log, (QStringList{u"begin WA03012 1"_s, u"end WA03012 1"_s}));
}

TEST_P(DeleteTest, RefusedTaskDeletesNothingAndLeavesTheListItsTask)
{
    Opened o = open(listContext());
    RecordingTasks tasks(db(), u"WA03012"_s);
    EXPECT_EQ(remove(*o.list, 2, true, &tasks), PersonList::DeleteOutcome::TaskRefused);
    // A task that was not granted is not ended either: the log holds the begin and nothing after
    // it.
    EXPECT_EQ(tasks.log, QStringList{u"begin WA03012 1"_s});
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Num = '0002'"_s), 1);
}

// The other workstation saves 8,000 into 0001's March pay while the deletion's
// question is open, or once its task is taken (the list's own check having
// found no payroll data). The deletion's transaction asks again: it is refused
// as if the save had come first, and the save stays.
TEST_P(DeleteTest, APaySavedElsewhereMeanwhileRefusesTheDeletion)
{
    // Runs the other workstation's save as the deletion's task is taken.
    class SaveOnBegin final : public shell::TaskGate
    {
    public:
        explicit SaveOnBegin(std::function<void()> step)
            : m_step(std::move(step))
        {}
        bool TaskBegin(const QString&) override
        {
            // The case that saves during the question passes an empty function here, and calling
            // an empty std::function throws.
            if (m_step)
                m_step();
            return true;
        }
        bool TaskEnd(const QString&) override { return true; }
        bool HasRight(const QString&) override { return true; }

    private:
        std::function<void()> m_step;
    };
    const QString number = db::ident::itemColumn(builder().itemId(u"基本工资"_s));
    const struct
    {
        const char* what;
        bool inQuestion;
    } cases[] = {{"while the question is open", true}, {"once the deletion's task is taken", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case leaves 8000 behind. Without this reset, the second would be refused by
        // the list's own check, its task would never begin and the save would never run.
        run(u"UPDATE WA_WjData SET "_s + number + u" = 0 WHERE cPsn_Num = '0001'"_s);
        Opened o = open(listContext());
        const std::unique_ptr<db::SuiteDatabase> other = otherWorkstation();
        bool saved = false;
        const auto save = [&] { saved = savePayThere(*other, u"0001"_s, u"8000"_s); };
        // One of the two places gets the save: the gate here, or the question's callback below.
        // The empty std::function is spelled out so that both branches of the conditional have a
        // common type.
        SaveOnBegin tasks(c.inQuestion ? std::function<void()>() : save);
        const PersonList::DeleteOutcome outcome = o.list->deletePerson(
            1,
            [&] {
                if (c.inQuestion)
                    save();
                return true;
            },
            &tasks);
        // Shows that the other workstation's save really ran and succeeded; the refusal is then
        // due to it.
        EXPECT_TRUE(saved);
        EXPECT_EQ(outcome, PersonList::DeleteOutcome::HasData);
        EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Num = '0001'"_s), 1);
        EXPECT_EQ(payOf(u"0001"_s), 8000.0);
    }
}

// Another workstation holds 0002's rows in an unfinished save: the deletion waits
// its lock wait, then says so in the module's words, deleting nothing.
TEST_P(DeleteTest, ARowHeldElsewhereIsSaidInTheModulesWords)
{
    Opened o = open(listContext());
    const std::unique_ptr<db::SuiteDatabase> other = otherWorkstation();
    // Left open on the other connection, so the update below keeps its lock on 0002's entry while
    // the deletion runs.
    db::Transaction held(*other);
    ASSERT_TRUE(other->execute(u"UPDATE WA_psn SET cMemo = 'x' WHERE cPsn_Num = '0002'"_s));
    // A short wait, so that the deletion gives up after about 50 ms and the test does not sit
    // through a longer one.
    ASSERT_TRUE(db().setLockWait(std::chrono::milliseconds(50)).ok());
    EXPECT_EQ(remove(*o.list, 2, true, nullptr), PersonList::DeleteOutcome::Failed);
    EXPECT_EQ(o.list->lastError(), u"数据正被其他工作站使用，请稍后再试。"_s);
    // Lets go of the lock before the counts read the same tables.
    held.rollback();
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Num = '0002'"_s), 1);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjData WHERE cPsn_Num = '0002'"_s), 1);
}

// Tests written with TEST_P run only for suites that are instantiated. DeleteTest is a suite of
// its own despite its base class, so it needs its own line, and the list tests are not repeated
// under it.
WJ_INSTANTIATE_DB_TEST(PersonListTest);
WJ_INSTANTIATE_DB_TEST(DeleteTest);

} // namespace
} // namespace wj::personnel::test
