/*
 * Runs the bank store and the bank list against a real database. The tests save a layout, add
 * payees and build the list, then compare cells, totals, marker values and labels, which must all
 * come from the same set of rows. The last saved layout decides which bank is in use, so the order
 * of saveLayout() calls matters. Values that don't fit and items the operator may not see don't
 * stop the build; they show up later in outputRefusal().
 */
#include "bankfixture.h"

#include "platform/db/identifiers.h"

namespace wj::payout::test {
namespace {

// TEST_P needs a suite name of its own, so that these tests are instantiated apart from other
// users of the fixture.
class BankListTest : public BankTest
{
};

TEST_P(BankListTest, LayoutsSaveInGridOrderAndSwitchTheBankInUse)
{
    const QList<BankColumn> first = standardColumns();
    const QList<MarkerItem> marker{item(1, u"合计人数"_s, u"WA_psn"_s, u"cPsn_Num"_s, 6, 1, 0),
                                   item(1, u"空格[3]"_s)};
    saveLayout(first, marker, 1);
    // Takes the columns in reverse, amount before person number, so an order by field or by name
    // in the store would be noticed.
    QList<BankColumn> second{first[3], first[0]};
    saveLayout(second, {}, 2);

    // Nothing switches the bank explicitly: saving the layout of bank 2 is what puts it in use.
    const Result<BankLayout> inUse = store.layoutInUse(u"001"_s);
    ASSERT_TRUE(inUse.ok());
    EXPECT_EQ(inUse->bank.id, 2);
    EXPECT_EQ(inUse->bankName, u"建设银行"_s);
    EXPECT_EQ(inUse->columns, second);
    EXPECT_TRUE(inUse->marker.isEmpty());
    // The other bank's layout stays as it was saved, in its order.
    EXPECT_EQ(store.columns(u"001"_s, 1).value(), first);
    EXPECT_EQ(store.marker(u"001"_s, 1).value(), marker);

    // Widths go to their rows by key and survive the next read.
    store.storeWidths(u"001"_s, 2, {2100, 900});
    const QList<BankColumn> widened = store.columns(u"001"_s, 2).value();
    ASSERT_EQ(widened.size(), 2);
    EXPECT_EQ(widened[0].width, 2100);
    EXPECT_EQ(widened[1].width, 900);
    EXPECT_EQ(widened[0].name, u"金额"_s);

    BankMethod m;
    m.fileType = BankMethod::Dat;
    m.separator = true;
    m.separatorCode = 3;
    m.quote = true;
    saveMethod(m, 1, 2);
    // The method belongs to one bank, while iBw is read back from the row of the bank in use. Bank
    // 1 never had a method saved and must give an empty value, not a default one.
    EXPECT_EQ(store.method(u"001"_s, 2).value(), m);
    EXPECT_EQ(store.bankInUse(u"001"_s).value()->iBw, 1);
    EXPECT_FALSE(store.method(u"001"_s, 1).value().has_value());
}

TEST_P(BankListTest, ASaveFailingHalfWayChangesNothing)
{
    saveLayout(standardColumns(), {}, 1);
    // Without this table the save for bank 2 can't finish, since it has a marker item to store.
    // The checks below ask that the bank in use, its columns and the list of banks are as they
    // were before.
    exec(u"DROP TABLE WA_BankTop"_s);
    const Status s = store.saveLayout(u"001"_s, BankName{2, u"建设银行"_s, 0}, {standardColumns()[0]},
                                      {item(2, u"ABC"_s)});
    EXPECT_FALSE(s.ok());
    EXPECT_FALSE(s.error().detail.isEmpty());
    const Result<std::optional<BankRow>> bank = store.bankInUse(u"001"_s);
    ASSERT_TRUE(bank.ok() && bank.value());
    EXPECT_EQ(bank.value()->id, 1);
    EXPECT_EQ(store.columns(u"001"_s, 1).value(), standardColumns());
    EXPECT_TRUE(store.columns(u"001"_s, 2).value().isEmpty());
    // WA_BankName holds two banks from SetUp(), so a size of at most one shows that banks() counts
    // the banks set up for the category and not that table.
    EXPECT_FALSE(store.banks(u"001"_s).value().size() > 1);
}

TEST_P(BankListTest, OneRowSetGivesTheListTheTotalsAndTheMarker)
{
    // The payees are added out of order, and the list must come out by person number.
    payee(u"0003"_s, u"王五"_s, u"01"_s, 1, u"6222003"_s, 300.25, 10);
    payee(u"0001"_s, u"张三"_s, u"01"_s, 1, u"6222001"_s, 1234.5, {});
    payee(u"0002"_s, u"李四"_s, u"02"_s, 1, u"6222002"_s, {}, 5);
    payee(u"0004"_s, u"赵六"_s, u"01"_s, 2, u"6227004"_s, 50);    // another bank
    payee(u"0005"_s, u"钱七"_s, u"01"_s, 0, u""_s, 60);            // no bank: 0
    builder->stopped(u"0006"_s, u"孙八"_s, u"01"_s, 1);
    builder->transferred(u"0007"_s, u"周九"_s, u"01"_s, 1);
    // Both get bank 1, so that only their stopped and transferred flags can keep them off the
    // list.
    exec(u"UPDATE WA_psn SET i_id = 1 WHERE cPsn_Num IN ('0006', '0007')"_s);
    // A stopped flag that is Null is clear: he is paid.
    builder->nullFlag(u"0008"_s, u"吴十"_s, u"01"_s, 1);
    exec(u"UPDATE WA_psn SET i_id = 1, cAccount = '6222008' WHERE cPsn_Num = '0008'"_s);
    exec(u"UPDATE WA_WjData SET F_3 = 8 WHERE cPsn_Num = '0008'"_s);
    // A month row with another department than the file is still listed.
    exec(u"UPDATE WA_WjData SET cDept_Num = '02' WHERE cPsn_Num = '0003'"_s);
    const QString bonus = db::ident::itemColumn(builder->itemId(u"奖金"_s));
    QList<BankColumn> columns = standardColumns();
    // The serial has no table and yet isn't printed as its text: it numbers the rows 1 to 4. The
    // constant A1 added below repeats in each row and gets no total.
    columns.prepend(col(u"序号"_s, 1, 3, 0, u"序号"_s));
    columns.append(col(u"奖金"_s, 0, 8, 2, u"奖金"_s, u"WA_WjData"_s, bonus));
    columns.append(col(u"单位"_s, 1, 4, 0, u"A1"_s));
    saveLayout(columns, {item(2, u"合计人数"_s, u"WA_psn"_s, u"cPsn_Num"_s),
                         item(2, u"奖金"_s, u"WA_WjData"_s, bonus)});
    // One width for seven columns: the first takes 1200 and the other six fall back to 1700, as
    // checked below.
    store.storeWidths(u"001"_s, 1, {1200});

    const auto list = build();
    ASSERT_EQ(outcome, BankList::Outcome::Built) << list->notice().text.toStdString();
    // No method: plain rules.
    EXPECT_EQ(
        texts(*list),
        (QList<QStringList>{{u"1"_s, u"0001"_s, u"张三"_s, u"6222001"_s, u"1234.50"_s, u"0.00"_s, u"A1"_s},
                            {u"2"_s, u"0002"_s, u"李四"_s, u"6222002"_s, u"0.00"_s, u"5.00"_s, u"A1"_s},
                            {u"3"_s, u"0003"_s, u"王五"_s, u"6222003"_s, u"300.25"_s, u"10.00"_s, u"A1"_s},
                            {u"4"_s, u"0008"_s, u"吴十"_s, u"6222008"_s, u"8.00"_s, u"0.00"_s, u"A1"_s}}));
    QStringList totals;
    for (const ListCell& c : list->totals())
        totals << c.text;
    // The net pay adds up as 1234.50 + 0.00 + 300.25 + 8.00 = 1542.75 and the bonus as 5 + 10 =
    // 15, with Null amounts counted as zero. Text columns stay blank, and the first one carries
    // the label.
    EXPECT_EQ(totals, (QStringList{u"合计"_s, {}, {}, {}, u"1542.75"_s, u"15.00"_s, {}}));
    EXPECT_EQ(list->countLabel(), u"人数：4人"_s);
    EXPECT_EQ(list->bankLabel(), u"名称：工商银行"_s);
    EXPECT_EQ(list->caption(), u"银行代发-(工资类别：工资类别一)"_s);
    EXPECT_EQ(list->widths(), (QList<int>{1200, 1700, 1700, 1700, 1700, 1700, 1700}));
    // These positions count from 1: after the serial, the person number is the second column and
    // the name the third.
    EXPECT_EQ(list->nameColumn(), 3);
    EXPECT_EQ(list->numberColumn(), 2);
    ASSERT_EQ(list->markerValues().size(), 2);
    // 合计人数 counts the people and gives 4; the other item adds up the bonus column.
    EXPECT_EQ(list->markerValues()[0].value.number, money::Currency::fromInt(4));
    EXPECT_EQ(list->markerValues()[1].value.number, money::Currency::fromInt(15));
    EXPECT_FALSE(list->outputRefusal().has_value());
}

TEST_P(BankListTest, RightsLimitRowsAndHiddenItemsRefuseOutput)
{
    payee(u"0001"_s, u"张三"_s, u"01"_s, 1, u"6222001"_s, 100);
    payee(u"0002"_s, u"李四"_s, u"02"_s, 1, u"6222002"_s, 200);
    const int bonusId = builder->itemId(u"奖金"_s);
    QList<BankColumn> columns = standardColumns();
    columns.append(col(u"奖金"_s, 0, 8, 2, u"奖金"_s, u"WA_WjData"_s, db::ident::itemColumn(bonusId)));
    saveLayout(columns, {item(2, u"实发合计"_s, u"WA_WjData"_s, u"F_3"_s)});

    // The department right drops the row of 0002. The item right covers 1 to 3 and not the bonus,
    // whose column stays in the list with blank cells.
    const auto own = build(context(shell::AuthList::departments({u"01"_s}), shell::AuthList::items({1, 2, 3})));
    ASSERT_EQ(outcome, BankList::Outcome::Built);
    ASSERT_EQ(own->cells().size(), 1);
    EXPECT_EQ(own->cells()[0][0].text, u"0001"_s);
    EXPECT_EQ(own->cells()[0][4].text, QString()); // the bonus is hidden
    // The marker sums only the rows this operator sees: 100 here, against 300 for the list with
    // full rights below.
    EXPECT_EQ(own->markerValues()[0].value.number, money::Currency::fromInt(100));
    // A file with a blank bonus column would be wrong without showing it, so the output is refused
    // and the message names the item.
    const std::optional<Notice> refusal = own->outputRefusal();
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->text, u"没有访问工资项目“奖金”的权限，不能输出银行文件！"_s);
    EXPECT_EQ(refusal->title, u"银行代发"_s);
    EXPECT_EQ(refusal->icon, Notice::Icon::Critical);

    const auto master = build(context());
    EXPECT_EQ(master->cells().size(), 2);
    EXPECT_EQ(master->markerValues()[0].value.number, money::Currency::fromInt(300));
}

TEST_P(BankListTest, EmptyMonthsMissingLayoutsAndInvalidSources)
{
    // No layout: the list says so and offers the format dialog.
    auto none = build();
    EXPECT_EQ(outcome, BankList::Outcome::NoLayout);
    EXPECT_TRUE(none->noBankFormat());
    EXPECT_EQ(none->bankLabel(), u"名称：XX银行"_s);
    EXPECT_EQ(none->countLabel(), u"人数： 0人"_s);
    // Without a layout the grid still gets ten columns of 1555. The same width is used for a
    // layout without payees, while a list with rows takes 1700.
    EXPECT_EQ(none->widths(), QList<int>(10, 1555));

    // A layout without payees: headings only.
    saveLayout(standardColumns());
    auto empty = build();
    EXPECT_EQ(outcome, BankList::Outcome::Built);
    EXPECT_TRUE(empty->cells().isEmpty());
    // With no rows there is no totals row at all, not one filled with zeros.
    EXPECT_TRUE(empty->totals().isEmpty());
    EXPECT_EQ(empty->countLabel(), u"人数：0人"_s);
    EXPECT_EQ(empty->widths(), QList<int>(4, 1555));
    EXPECT_EQ(empty->headings(), (QStringList{u"人员编号"_s, u"姓名"_s, u"账号"_s, u"金额"_s}));

    // A first column with a sum shows it in place of "合计".
    payee(u"0001"_s, u"张三"_s, u"01"_s, 1, u"1"_s, 12.5);
    saveLayout({standardColumns()[3], standardColumns()[0]});
    auto summed = build();
    ASSERT_EQ(summed->totals().size(), 2);
    EXPECT_EQ(summed->totals()[0].text, u"12.50"_s);
    EXPECT_EQ(summed->totals()[1].text, QString());

    // Sources that are not a person field, an additional field or an item of the category.
    const struct
    {
        const char* table;
        const char* record;
    } invalid[] = {{"WA_psn", "cMemo"}, {"WA_WjData", "F_999"}, {"WA_psn", "M7"}, {"WA_psn", "M3;--"},
                   {"Department", "cDepName"}, {"WA_WjData", "cAccount"}, {"WA_psn", "F_3"}};
    for (const auto& c : invalid) {
        SCOPED_TRACE(c.record);
        // Each pass replaces the layout of bank 1, so just one column is under test at a time.
        saveLayout({col(u"来源"_s, 1, 10, 0, u"x"_s, QString::fromUtf8(c.table), QString::fromUtf8(c.record))});
        auto bad = build();
        EXPECT_EQ(outcome, BankList::Outcome::Refused);
        EXPECT_EQ(bad->notice().text, u"银行格式设置中栏目“来源”的数据来源无效，请修改银行格式设置！"_s);
    }
    // The ID-card additional field is a valid source.
    exec(u"UPDATE WA_psn SET M3 = '110101199001011234' WHERE cPsn_Num = '0001'"_s);
    saveLayout({col(u"身份证"_s, 1, 18, 0, u"身份证号"_s, u"WA_psn"_s, u"M3"_s)});
    auto card = build();
    ASSERT_EQ(outcome, BankList::Outcome::Built);
    EXPECT_EQ(card->cells()[0][0].text, u"110101199001011234"_s);
}

TEST_P(BankListTest, ValuesThatDoNotFitAreShownWholeAndRefused)
{
    // Both values are one character too long: the account has 9 for a column of 8, and 12345678.90
    // has 11 for a column of 10.
    payee(u"0001"_s, u"张三"_s, u"01"_s, 1, u"622200001"_s, 12345678.9);
    saveLayout(standardColumns());
    BankMethod m;
    m.textFill = true;
    m.textFillCode = 0;
    saveMethod(m);
    const auto list = build();
    ASSERT_EQ(list->cells().size(), 1);
    EXPECT_FALSE(list->cells()[0][2].fits);
    // The value is shown uncut, because a shortened account number would look like a valid one.
    EXPECT_EQ(list->cells()[0][2].text, u"622200001"_s);
    EXPECT_FALSE(list->cells()[0][3].fits);
    EXPECT_EQ(list->cells()[0][3].text, u"12345678.90"_s);
    ASSERT_TRUE(list->outputRefusal().has_value());
    // The amount doesn't fit either, but the message names only the account, the first such column
    // in the row.
    EXPECT_EQ(list->outputRefusal()->text, u"人员“0001 张三”的“账号”超出总长度，不能输出银行文件！"_s);
}

// Gives the suite its parameters; without this line none of the TEST_P bodies above would run.
WJ_INSTANTIATE_DB_TEST(BankListTest);

} // namespace
} // namespace wj::payout::test
