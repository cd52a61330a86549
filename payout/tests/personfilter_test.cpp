/*
 * Drives the person filter against a test database holding a three-level department tree with one
 * person in each department and one stopped person. A test prepares a context, opens the filter,
 * clicks nodes or sets marks, and then compares the ticked departments, the listed persons or the
 * resulting condition. Ticks and rows are checked separately because a click can change them
 * differently. The database tests run once for each configured backend; the number conversion test
 * at the end needs no database.
 */
#include "payout/personfilter.h"
#include "payout/tests/cashfixture.h"
#include "shell/payrolltablefilter.h"

namespace wj::payout::test {
namespace {

// 01 总部 (0101 财务科 (010101 出纳组), 0102 人事科), 02 门市; rule 222.
class PersonFilterTest : public CashTest
{
protected:
    void SetUp() override
    {
        CashTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the
        // lines below would go on to use a database that was not set up.
        if (IsSkipped())
            return;
        headOfficeAndShop();
        dept(u"010101"_s, u"出纳组"_s, 3);
        builder->personCategory(1, u"工人"_s);
        pay(u"001"_s, u"张三"_s, u"01"_s, 100);
        pay(u"002"_s, u"李四"_s, u"0101"_s, 50);
        pay(u"003"_s, u"王五"_s, u"010101"_s, 20);
        pay(u"004"_s, u"赵六"_s, u"0102"_s, 10);
        pay(u"005"_s, u"钱七"_s, u"02"_s, 5);
        builder->stopped(u"006"_s, u"孙八"_s, u"02"_s, 1);
        // Only 002 and 005 get an account, which is what the test of onlyWithoutAccount relies on.
        ASSERT_TRUE(db().execute(u"UPDATE WA_psn SET cAccount = '6222' WHERE cPsn_Num IN ('002', '005')"_s));
    }

    // Level rule 222 means two more digits per level, as in 01, 0101, 010101; the trailing blanks
    // check that padding does no harm. With length 3 the shown numbers equal the stored ones.
    PersonFilterContext filterContext() const
    {
        PersonFilterContext c;
        c.grade = u"001"_s;
        c.giMonth = 3;
        c.iPsn_len = 3;
        c.cDepLevel = u"222  "_s;
        c.unitName = u"演示单位"_s;
        return c;
    }

    // The filter is returned whatever load answers, with the answer kept in loaded, so that a test
    // can also inspect the error text or the empty lists of a load that did not succeed.
    std::unique_ptr<PersonFilter> open(PersonFilterContext c)
    {
        auto f = std::make_unique<PersonFilter>(store, std::move(c));
        loaded = f->load();
        return f;
    }

    static QStringList ticked(const PersonFilter& f)
    {
        QStringList t;
        for (const FilterNode& n : f.nodes())
            if (n.ticked)
                t << n.code;
        return t;
    }
    static QStringList listed(const PersonFilter& f)
    {
        QStringList t;
        for (const FilterRow& r : f.rows())
            t << r.storedNum;
        return t;
    }

    // Starts as Failed so that a test which forgets to call open cannot pass for a successful
    // load.
    PersonFilter::Outcome loaded = PersonFilter::Outcome::Failed;
};

TEST_P(PersonFilterTest, OpensWithEveryDepartmentTickedAndEveryPersonMarked)
{
    shell::PayrollTableFilter tables;
    PersonFilterContext c = filterContext();
    c.tableFilter = &tables;
    auto f = open(c);
    ASSERT_EQ(loaded, PersonFilter::Outcome::Loaded) << f->lastError().toStdString();
    QStringList parents;
    // Each string reads child<parent. A key is "d" plus the department code, and plain "d" is the
    // root, which is not among the nodes itself.
    for (const FilterNode& n : f->nodes())
        parents << n.key + u"<"_s + n.parentKey;
    EXPECT_EQ(parents, (QStringList{u"d01<d"_s, u"d0101<d01"_s, u"d010101<d0101"_s, u"d0102<d01"_s, u"d02<d"_s}));
    EXPECT_EQ(ticked(*f).size(), 5);
    // Once each, by department code; the stopped person is not there.
    EXPECT_EQ(listed(*f), (QStringList{u"001"_s, u"002"_s, u"003"_s, u"004"_s, u"005"_s}));
    const FilterRow& first = f->rows().first();
    EXPECT_TRUE(first.marked);
    EXPECT_EQ(first.deptName, u"总部"_s);
    EXPECT_EQ(first.category, u"工人"_s);
    EXPECT_EQ(f->rows()[1].account, u"6222"_s);
    EXPECT_EQ(tables.signatureSheetDept, shell::AuthList::all());
    EXPECT_EQ(tables.paySlipDept, shell::AuthList::all());
}

// 0103 is still one of the category's departments but its Department row is gone:
// his person is listed under 总部 with an empty department name, not hidden.
TEST_P(PersonFilterTest, APersonWhoseDepartmentRowIsGoneIsListedUnderItsParent)
{
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_Dept (cWjGradeNum, cDept_Num) VALUES ('001', '0103')"_s));
    pay(u"007"_s, u"周九"_s, u"0103"_s, 1);
    auto f = open(filterContext());
    ASSERT_EQ(loaded, PersonFilter::Outcome::Loaded) << f->lastError().toStdString();
    const qsizetype at = listed(*f).indexOf(u"007"_s);
    // indexOf gives -1 for a missing person, and the assertion stops the test before that is used
    // as a row index.
    ASSERT_GE(at, 0);
    EXPECT_EQ(listed(*f).size(), 6);
    EXPECT_EQ(f->rows()[at].deptCode, u"0103"_s);
    EXPECT_EQ(f->rows()[at].deptName, QString());
    EXPECT_EQ(f->rows()[at].name, u"周九"_s);
}

TEST_P(PersonFilterTest, RightsShapeTheTreeAndNoRightsLeaveItEmpty)
{
    shell::PayrollTableFilter tables;
    PersonFilterContext c = filterContext();
    c.tableFilter = &tables;
    // 0101's parent is out of sight: it hangs under the root.
    c.rights = shell::AuthList::departments({u"0101"_s, u"010101"_s, u"02"_s});
    auto f = open(c);
    ASSERT_EQ(loaded, PersonFilter::Outcome::Loaded);
    QStringList parents;
    for (const FilterNode& n : f->nodes())
        parents << n.key + u"<"_s + n.parentKey;
    EXPECT_EQ(parents, (QStringList{u"d0101<d"_s, u"d010101<d0101"_s, u"d02<d"_s}));
    EXPECT_EQ(listed(*f), (QStringList{u"002"_s, u"003"_s, u"005"_s}));
    // A successful load hands the operator's rights on to the shared table filter.
    EXPECT_EQ(tables.paySlipDept, c.rights);

    c.rights = shell::AuthList::none();
    // The table filter is set to a known value first, so the check at the end shows that a load
    // without rights leaves it untouched.
    tables.setFieldDept(shell::AuthList::all());
    auto none = open(c);
    EXPECT_EQ(loaded, PersonFilter::Outcome::NoRights);
    EXPECT_TRUE(none->nodes().isEmpty());
    EXPECT_TRUE(none->rows().isEmpty());
    EXPECT_EQ(tables.paySlipDept, shell::AuthList::all());
}

TEST_P(PersonFilterTest, ASubDepartmentTakenBackShowsNoneOfItsPersons)
{
    // 010101 lies under 0101 but is not in the rights: neither the tree nor a
    // click on 0101 may bring out 王五 and his account.
    ASSERT_TRUE(db().execute(u"UPDATE WA_psn SET cAccount = '6333' WHERE cPsn_Num = '003'"_s));
    PersonFilterContext c = filterContext();
    c.rights = shell::AuthList::departments({u"0101"_s, u"02"_s});
    auto f = open(c);
    ASSERT_EQ(loaded, PersonFilter::Outcome::Loaded) << f->lastError().toStdString();
    EXPECT_EQ(listed(*f), (QStringList{u"002"_s, u"005"_s}));
    f->setSelSubDepts(true);
    // Everything is ticked after opening, so the first click unticks 0101 and drops 002; the
    // second ticks it again and appends 002 behind 005. That is why the order below differs from
    // the one after loading.
    f->clickNode(u"d0101"_s);
    f->clickNode(u"d0101"_s);
    EXPECT_EQ(listed(*f), (QStringList{u"005"_s, u"002"_s}));
    for (const FilterRow& r : f->rows())
        EXPECT_NE(r.account, u"6333"_s);
}

TEST_P(PersonFilterTest, ClickingANodeTicksUntickOrTrimsItsSubtree)
{
    auto f = open(filterContext());
    f->setAllDepartments(false);
    EXPECT_TRUE(ticked(*f).isEmpty());
    EXPECT_TRUE(f->rows().isEmpty());

    // Unticked, 选定下级部门 clear: the whole subtree's persons, the node and its direct children ticked.
    f->clickNode(u"d01"_s);
    // Ticks and rows differ here on purpose: 010101 stays unticked, yet its person 003 is listed.
    EXPECT_EQ(ticked(*f), (QStringList{u"01"_s, u"0101"_s, u"0102"_s}));
    EXPECT_EQ(listed(*f), (QStringList{u"001"_s, u"002"_s, u"003"_s, u"004"_s}));
    // Ticked with a ticked child: it and every sub-department go.
    f->clickNode(u"d01"_s);
    EXPECT_TRUE(ticked(*f).isEmpty());
    EXPECT_TRUE(f->rows().isEmpty());

    // With 选定下级部门 every sub-department is ticked; the ancestors follow.
    f->setSelSubDepts(true);
    f->clickNode(u"d0101"_s);
    // 01 is ticked only as an ancestor, which brings in none of its own persons: 001 and 004 stay
    // out.
    EXPECT_EQ(ticked(*f), (QStringList{u"01"_s, u"0101"_s, u"010101"_s}));
    EXPECT_EQ(listed(*f), (QStringList{u"002"_s, u"003"_s}));
    // Ticked without a ticked child: it and its ancestors untick, only its persons go.
    f->clickNode(u"d010101"_s);
    // 002 remains listed although its department 0101 has lost its tick, because only the persons
    // of the clicked node are removed.
    EXPECT_TRUE(ticked(*f).isEmpty());
    EXPECT_EQ(listed(*f), QStringList{u"002"_s});
    // The root does nothing.
    f->clickNode(u"d"_s);
    EXPECT_EQ(listed(*f), QStringList{u"002"_s});

    f->setAllDepartments(true);
    EXPECT_EQ(ticked(*f).size(), 5);
    EXPECT_EQ(listed(*f), (QStringList{u"001"_s, u"002"_s, u"003"_s, u"004"_s, u"005"_s}));
}

TEST_P(PersonFilterTest, MarksMakeTheConditionInGridOrder)
{
    auto f = open(filterContext());
    f->markAll(false);
    EXPECT_TRUE(f->condition().isEmpty());
    // toggleMark takes the row's position in the list, not a person number, and a second call on
    // the same row takes the mark away again.
    f->toggleMark(0);
    f->toggleMark(1);
    EXPECT_EQ(f->condition(), (QStringList{u"001"_s, u"002"_s}));
    f->toggleMark(1);
    EXPECT_EQ(f->condition(), QStringList{u"001"_s});
    f->markAll(true);
    f->onlyWithoutAccount();
    // 002 and 005 have accounts and drop out of the condition, even though markAll had marked
    // them.
    EXPECT_EQ(f->condition(), (QStringList{u"001"_s, u"003"_s, u"004"_s}));
}

TEST_P(PersonFilterTest, ShownNumbersFollowTheLengthAndTheConditionKeepsTheStoredOnes)
{
    pay(u"12"_s, u"周九"_s, u"02"_s, 1);
    pay(u"123456"_s, u"吴十"_s, u"02"_s, 2);
    PersonFilterContext c = filterContext();
    c.iPsn_len = 4;
    auto f = open(c);
    QStringList shown;
    for (const FilterRow& r : f->rows())
        shown << r.shownNum;
    EXPECT_EQ(shown, (QStringList{u"0001"_s, u"0002"_s, u"0003"_s, u"0004"_s, u"0005"_s, u"0012"_s, u"3456"_s}));
    f->markAll(false);
    // Rows 0 to 4 hold persons 001 to 005, so 5 and 6 are the two added above, shown as 0012 and
    // 3456. The condition must carry 12 and 123456, since the shown forms would find nobody in the
    // computation below.
    f->toggleMark(5);
    f->toggleMark(6);
    auto list = compute(f->condition());
    ASSERT_EQ(outcome, CashList::Outcome::Found);
    EXPECT_EQ(list->work().rows().size(), 2);
}

TEST(PersonCode, ConvertPsnCodeCutsOrPadsToTheLength)
{
    // Too long a number keeps its last digits, too short a one gets zeros in front. A Chinese
    // character counts as two towards the length: 张3 already takes three of the four places, so a
    // single zero is added.
    const std::tuple<QString, int, QString> cases[] = {
        {u"12"_s, 4, u"0012"_s}, {u"123456"_s, 4, u"3456"_s}, {u"1234"_s, 4, u"1234"_s}, {u"张3"_s, 4, u"0张3"_s},
    };
    for (const auto& [in, len, out] : cases)
        EXPECT_EQ(ConvertPsnCode(in, len), out) << in.toStdString();
}

WJ_INSTANTIATE_DB_TEST(PersonFilterTest);

} // namespace
} // namespace wj::payout::test
