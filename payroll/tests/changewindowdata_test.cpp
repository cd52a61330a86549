/*
 * Runs ChangeWindowData against a small payroll month in a real database and checks what the
 * change window would show: which rows and columns appear, in which order, and whether they may be
 * edited. Most tests alter a table or the context first, then call open(), which runs
 * OpenWindowData and hands the resulting gridQuery to a PayrollGridModel; the assertions read the
 * model's text. Changes must therefore come before open(), because rights, closed month and stored
 * order shape that query. The fixture's March 2024 month leaves 0001, 0002 and 0003 visible, and
 * those three persons recur in the expected lists.
 */
#include "payroll/tests/changewindowfixture.h"

#include "payroll/pageedit.h"

#include "platform/db/suiterecordset.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"

namespace wj::payroll::test {
namespace {

using ChangeWindowDataTest = ChangeWindowTest;

TEST_P(ChangeWindowDataTest, ShowsTheMonthsActiveRowsWithPersonColumnsThenItemsInOrder)
{
    // Put the text item first: the grid follows iOrder, not the ids.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjItem SET iOrder = 0 WHERE iWjItem_id = ?"_s,
                             {builder().itemId(u"备注"_s)}));
    // The order has to be changed before this call, as the captions are taken from the query built
    // here.
    const Opened o = open();
    EXPECT_EQ(captions(*o.model), (QStringList{u"人员编号"_s, u"姓名"_s, u"部门"_s, u"人员类别"_s, u"部门编号"_s,
                                              u"备注"_s, u"应发合计"_s, u"扣款合计"_s, u"实发合计"_s, u"基本工资"_s,
                                              u"天数"_s}));
    // Stopped, transferred, a Null flag and a row without a person-file entry stay out.
    EXPECT_EQ(column(*o.model, 0), (QStringList{u"0001"_s, u"0002"_s, u"0003"_s}));
    // 0002 and 0003 sit in departments 02 and 03, which share one name, so equal text here does
    // not mean the same department.
    EXPECT_EQ(column(*o.model, 2), (QStringList{u"办公室"_s, u"销售部"_s, u"销售部"_s}));
    EXPECT_EQ(column(*o.model, 3), (QStringList{u"工人"_s, u"干部"_s, u"工人"_s}));
    // Looked up by caption because item columns move with iOrder: with the text item in front,
    // 基本工资 lands in column 9, after five person columns, 备注 and three totals.
    const int pay = o.model->ColumnOfCaption(u"基本工资"_s);
    EXPECT_EQ(column(*o.model, pay), (QStringList{u"1,234.50"_s, u"-20.00"_s, u"300.00"_s}));
    // 0 and Null show empty.
    EXPECT_EQ(column(*o.model, o.model->ColumnOfCaption(u"天数"_s)), (QStringList{QString(), QString(), QString()}));
    // The role returns combined flags, so only the horizontal bit is compared; a vertical flag
    // beside it does not matter.
    EXPECT_EQ(o.model->data(o.model->index(0, pay), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
              Qt::AlignRight);
    EXPECT_EQ(o.data->numofwj(), 4); // the row without a person counts: it is an active row
    EXPECT_EQ(o.data->NumOfPsn(), 3);
    // Decimals are keyed by grid column, not by item id, so this key is only good for the column
    // order of this opening.
    EXPECT_EQ(o.data->gChgColDecimals().value(pay), 2);
    EXPECT_EQ(o.data->ItemIdOfName(u"基本工资"_s), builder().itemId(u"基本工资"_s));
    // -1 marks an unknown name, the same answer ColumnOfCaption gives for a caption that is not in
    // the grid.
    EXPECT_EQ(o.data->ItemIdOfName(u"没有"_s), -1);
    EXPECT_TRUE(o.data->IsNumericItem(u"天数"_s));
    EXPECT_FALSE(o.data->IsNumericItem(u"备注"_s));
}

// A row whose person category or department row has gone stays in the grid
// (and in the page edit) with the name empty: the database still holds it.
TEST_P(ChangeWindowDataTest, ARowWhoseCategoryOrDepartmentIsGoneStaysInTheGrid)
{
    // Each deletion hits 0002 alone, the one visible person in category 2 and department 02. An
    // inner join to the deleted row would drop him from the grid.
    struct Case
    {
        const char* label;
        QString gone;
        int emptyColumn;
    };
    const QList<Case> cases = {
        {"person category", u"DELETE FROM WA_grade WHERE iPsnGrd_id = 2"_s, 3},
        {"department", u"DELETE FROM Department WHERE cDepCode = '02'"_s, 2},
        {"department of the category", u"DELETE FROM WA_Dept WHERE cDept_Num = '02'"_s, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The transaction is never committed, so the deletion is not kept for the next case.
        db::Transaction undo(db());
        ASSERT_TRUE(undo.active());
        ASSERT_TRUE(db().execute(c.gone)) << db().lastError().toStdString();
        const Opened o = open();
        ASSERT_EQ(column(*o.model, 0), (QStringList{u"0001"_s, u"0002"_s, u"0003"_s}));
        // The person's own name survives because only the looked-up name depends on the deleted
        // row. Row 1 is 0002 in the default order.
        EXPECT_EQ(o.model->text(1, 1), u"李四"_s);
        EXPECT_EQ(o.model->text(1, c.emptyColumn), QString());
        EXPECT_EQ(o.data->NumOfPsn(), 3);

        PageEdit page(db(), context(), o.data->items(), ChangeWindowRights::everything(), 2);
        EXPECT_TRUE(page.load(u"0002"_s, u"李四"_s)) << page.error().toStdString();
        EXPECT_EQ(page.page().name, u"李四"_s);
    }
}

TEST_P(ChangeWindowDataTest, ListsTaxAndSmallChangeOnlyWhenTheCategoryUsesThem)
{
    struct Case
    {
        bool tax;
        bool smallChange;
        QStringList present;
        QStringList absent;
    };
    // Each switch is also turned on alone, which shows that tax does not bring in the two
    // small-change items, nor the reverse.
    const Case cases[] = {
        {false, false, {}, {u"本月扣零"_s, u"上月扣零"_s, u"代扣税"_s}},
        {true, false, {u"代扣税"_s}, {u"本月扣零"_s, u"上月扣零"_s}},
        {false, true, {u"本月扣零"_s, u"上月扣零"_s}, {u"代扣税"_s}},
    };
    for (const Case& c : cases) {
        ChangeWindowContext ctx = context();
        ctx.withholdsTax = c.tax;
        ctx.carriesSmallChange = c.smallChange;
        const Opened o = open(ctx);
        // Columns 0 to 4 belong to the person, so an item that is present must be at 5 or later.
        for (const QString& name : c.present)
            EXPECT_GE(o.model->ColumnOfCaption(name), 5) << name.toStdString();
        for (const QString& name : c.absent)
            EXPECT_EQ(o.model->ColumnOfCaption(name), -1) << name.toStdString();
    }
}

TEST_P(ChangeWindowDataTest, ModeFollowsTheLastClosedMonthAndYear)
{
    struct Case
    {
        int lastMonth;
        int lastYear;
        bool view;
    };
    // The window is on March 2024. Closed through February 2024 it can be edited; closed through
    // March or May it is view only. With 1/2023 the month lies before March, yet the differing
    // year still gives view mode. OpenWindowData is not called, so the context alone decides here.
    for (const Case c : {Case{2, 2024, false}, Case{3, 2024, true}, Case{5, 2024, true}, Case{1, 2023, true}}) {
        ChangeWindowContext ctx = context();
        ctx.lastMonth = c.lastMonth;
        ctx.lastYear = c.lastYear;
        ChangeWindowData data(db(), ctx);
        EXPECT_EQ(data.IsViewData(), c.view) << c.lastMonth << "/" << c.lastYear;
        EXPECT_EQ(data.editable(), !c.view);
    }
    ChangeWindowContext summary = context();
    summary.category = u"998"_s;
    // February is the last closed month here too, so it is the summary category itself that rules
    // out editing.
    EXPECT_FALSE(ChangeWindowData(db(), summary).editable());
}

TEST_P(ChangeWindowDataTest, EditModeShowsThePersonsCategoryViewModeTheMonthRows)
{
    // Only the person file moves to category 2; the March row keeps category 1. The two openings
    // below can thus tell which table the name came from.
    ASSERT_TRUE(db().execute(u"UPDATE WA_psn SET iPsnGrd_id = 2 WHERE cPsn_Num = '0001'"_s));
    EXPECT_EQ(open().model->text(0, 3), u"干部"_s);
    // Closed, as the database says, whatever the copy the window was given.
    ASSERT_TRUE(db().execute(u"UPDATE WA_account SET iLastMonth = 3 WHERE cWjGradeNum = '001'"_s));
    // context() still gives February as closed, so the switch to 工人 comes from the account row
    // read while opening.
    EXPECT_EQ(open().model->text(0, 3), u"工人"_s);
}

TEST_P(ChangeWindowDataTest, RightsRemoveColumnsAndRowsByDepartmentCode)
{
    const int pay = builder().itemId(u"基本工资"_s);
    const int days = builder().itemId(u"天数"_s);
    const int note = builder().itemId(u"备注"_s);
    // Every item of the fixture, so that the department cases lose rows and no columns.
    const QSet<int> allItems{1, 2, 3, pay, days, note};
    struct Case
    {
        const char* name;
        ChangeWindowRights rights;
        QStringList persons;
        bool paySeen;
    };
    const Case cases[] = {
        {"account master or administrator", ChangeWindowRights::everything(), {u"0001"_s, u"0002"_s, u"0003"_s}, true},
        {"no item right", ChangeWindowRights::only({1, 2, 3, days, note}, {u"01"_s, u"02"_s, u"03"_s}),
         {u"0001"_s, u"0002"_s, u"0003"_s}, false},
        {"no department right", ChangeWindowRights::only(allItems, {u"01"_s, u"03"_s}), {u"0001"_s, u"0003"_s}, true},
        // 02 and 03 share the name 销售部: only the code decides.
        {"one of two departments of one name", ChangeWindowRights::only(allItems, {u"02"_s}), {u"0002"_s}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Opened o = open(context(), c.rights);
        EXPECT_EQ(column(*o.model, 0), c.persons);
        // A column removed by the rights gives -1, which makes the comparison false as the case
        // expects.
        EXPECT_EQ(o.model->ColumnOfCaption(u"基本工资"_s) >= 5, c.paySeen);
        // 总人数 counts the month's rows, 当前人数 the rows shown.
        EXPECT_EQ(o.data->numofwj(), 4);
        EXPECT_EQ(o.model->rowCount(), c.persons.size());
    }
}

TEST_P(ChangeWindowDataTest, RememberedOrderReopensInTheSameCollatedOrder)
{
    // The new persons have high numbers but names that sort elsewhere, so number order cannot pass
    // for name order.
    builder().person(u"0008"_s, u"阿宝"_s, u"01"_s, 1).person(u"0009"_s, u"钱多"_s, u"01"_s, 1);
    ASSERT_TRUE(builder().ok());
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjBOrderBy (cWjGradeNum, cName, cCaption, cValue) VALUES "
                             "('001', 'bWjBDOrderBy', '工资变动表排序', 'ORDER BY 姓名 Desc')"_s));
    // Pinyin: a bao, li si, qian duo, wang wu, zhang san; descending.
    EXPECT_EQ(column(*open().model, 1),
              (QStringList{u"张三"_s, u"王五"_s, u"钱多"_s, u"李四"_s, u"阿宝"_s}));
}

TEST_P(ChangeWindowDataTest, NumberOrderPutsNegativesThenEmptyAndZeroThenPositives)
{
    // With these two the ascending values are -20 (0002), 0 (0008), Null (0009), 300 (0003) and
    // 1234.5 (0001).
    builder().person(u"0008"_s, u"阿宝"_s, u"01"_s, 1, {{u"基本工资"_s, 0}});
    builder().person(u"0009"_s, u"钱多"_s, u"01"_s, 1); // Null
    ASSERT_TRUE(builder().ok());
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjBOrderBy (cWjGradeNum, cName, cCaption, cValue) VALUES "
                             "('001', 'bWjBDOrderBy', '工资变动表排序', 'ORDER BY 基本工资 ASC')"_s));
    // Zero and Null tie and keep person-number order.
    EXPECT_EQ(column(*open().model, 0), (QStringList{u"0002"_s, u"0008"_s, u"0009"_s, u"0003"_s, u"0001"_s}));
}

TEST_P(ChangeWindowDataTest, ATamperedStoredOrderChangesNothing)
{
    // The four texts are a second statement, a database column name in place of a caption, a valid
    // term followed by a subquery, and a caption that is shown in the grid but not accepted for
    // sorting.
    for (const QString& stored : {u"ORDER BY 1; DROP TABLE WA_psn"_s, u"ORDER BY cPsn_Name Desc"_s,
                                  u"ORDER BY 姓名 Desc, (SELECT 1)"_s, u"ORDER BY 部门编号 Desc"_s}) {
        // One stored order at a time, so that each case is judged on its own text.
        ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjBOrderBy"_s));
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjBOrderBy (cWjGradeNum, cName, cCaption, cValue) VALUES "
                                 "('001', 'bWjBDOrderBy', '工资变动表排序', ?)"_s,
                                 {stored}));
        const Opened o = open();
        // The row list alone would not prove the refusal, since another order could happen to give
        // the same rows.
        EXPECT_TRUE(o.model->query().order().isDefault()) << stored.toStdString();
        EXPECT_EQ(column(*o.model, 0), (QStringList{u"0001"_s, u"0002"_s, u"0003"_s}));
    }
    EXPECT_TRUE(db().tableExists(u"WA_psn"_s));
}

TEST_P(ChangeWindowDataTest, CompleteMonthRowsWritesNothing)
{
    // Business month two after the last closed one, and a person entered twice.
    ASSERT_TRUE(db().execute(u"UPDATE WA_account SET iLastMonth = 1 WHERE cWjGradeNum = '001'"_s));
    builder().duplicateEntry(u"0001"_s, u"张三"_s, u"02"_s, 2);
    ASSERT_TRUE(builder().ok());
    // Every cell is turned to text. A Null gives an empty string, so a Null filled with 0 would
    // show up as a change.
    const auto snapshot = [this](const QString& sql) {
        QStringList out;
        const db::SuiteRecordset rs = db().openRecordset(sql);
        for (const auto& row : rs.rows()) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << v.toString();
            out << cells.join(u'|');
        }
        return out;
    };
    const QString rows = u"SELECT * FROM WA_WjData ORDER BY cPsn_Num, iMonth"_s;
    const QString account = u"SELECT * FROM WA_account ORDER BY cWjGradeNum"_s;
    // Taken after the setup but before opening, so the comparison covers OpenWindowData as well as
    // CompleteMonthRows.
    const QStringList rowsBefore = snapshot(rows);
    const QStringList accountBefore = snapshot(account);

    ChangeWindowContext ctx = context();
    ctx.lastMonth = 1;
    ChangeWindowData data(db(), ctx);
    ASSERT_TRUE(data.OpenWindowData().ok());
    EXPECT_GT(data.NumOfPsn(), data.numofwj() - 1); // the twice-entered person joins twice
    ASSERT_TRUE(data.CompleteMonthRows().ok());
    EXPECT_EQ(snapshot(rows), rowsBefore);
    EXPECT_EQ(snapshot(account), accountBefore);
    // Both entries show, as the join gives them.
    PayrollGridModel model(db());
    ASSERT_TRUE(model.open(data.gridQuery()).ok());
    EXPECT_EQ(column(model, 0), (QStringList{u"0001"_s, u"0001"_s, u"0002"_s, u"0003"_s}));
    // The month is open, so the category comes from the person file: 0001 shows 工人 for one entry
    // and 干部 for the other.
    EXPECT_EQ(column(model, 3), (QStringList{u"工人"_s, u"干部"_s, u"干部"_s, u"工人"_s}));
}

TEST_P(ChangeWindowDataTest, ReadsTheTaxBaseItemAndChecksItemWidths)
{
    // The table holds an item id, while CountTaxItem returns the item's name.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_SDS_p (cWjGradeNum, cSD_article, iWjItem_id) VALUES ('001', '工资', ?)"_s,
                             {builder().itemId(u"基本工资"_s)}));
    ChangeWindowData data(db(), context());
    ASSERT_TRUE(data.OpenWindowData().ok());
    EXPECT_EQ(data.CountTaxItem(), u"基本工资"_s);
    EXPECT_TRUE(data.CheckItemWidths());
    builder().number(u"超长"_s, 2, 17);
    // Opened again because the wide item was added after the first read.
    ASSERT_TRUE(data.OpenWindowData().ok());
    EXPECT_FALSE(data.CheckItemWidths());
    EXPECT_EQ(ChangeWindowData::widthMessage(), u"  工资项目宽度超长。  "_s);
}

TEST_P(ChangeWindowDataTest, AFailedReadReportsTheDatabasesReason)
{
    // A missing category row only leaves a name empty, but a missing table must fail the opening
    // and keep the reason in the error's detail.
    ASSERT_TRUE(db().dropTable(u"WA_grade"_s));
    ChangeWindowData data(db(), context());
    const Status opened = data.OpenWindowData();
    EXPECT_FALSE(opened.ok());
    EXPECT_FALSE(opened.error().detail.isEmpty());
}

TEST_P(ChangeWindowDataTest, PagesRowsAsTheyAreAskedFor)
{
    builder().persons(PayrollGridModel::kPageSize * 2 + 5);
    ASSERT_TRUE(builder().ok()) << builder().error().toStdString();
    const Opened o = open();
    const int n = o.model->rowCount();
    // The fixture's own three persons are added to those built here.
    EXPECT_EQ(n, PayrollGridModel::kPageSize * 2 + 5 + 3);
    // rowCount already gives the full number although one page is loaded, so it must not be used
    // as a sign that rows have been read.
    EXPECT_EQ(o.model->loadedRowCount(), PayrollGridModel::kPageSize);
    // The last row answers, reading only its page.
    EXPECT_FALSE(o.model->text(n - 1, 1).isEmpty());
    // The last page holds 5 + 3 = 8 rows. Together with the first page that is all that is loaded;
    // the middle page stays unread.
    EXPECT_EQ(o.model->loadedRowCount(), PayrollGridModel::kPageSize + 5 + 3);
    // Person numbers sort as text: 000405 comes after 0003 because the fourth character, 4, is
    // greater than 3.
    EXPECT_EQ(o.model->text(n - 1, 0), u"000405"_s);
}

// TEST_P only defines the tests; without an instantiation for this suite none of them would run.
WJ_INSTANTIATE_DB_TEST(ChangeWindowDataTest);

} // namespace
} // namespace wj::payroll::test
