/*
 * Checks the rules behind the bank format dialog on plain row values, without a database or a
 * window. Rows hold what the grid shows as text, and columnsOf(), itemsOf() and rowsOf() convert
 * between them and the stored layout. The edit functions change a row in place; where they need a
 * decision they ask through a callback, so the tests answer with lambdas.
 */
#include "payout/bankformatform.h"

#include <gtest/gtest.h>

namespace wj::payout::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace bankformat;

TEST(BankFormatFormTest, DefaultTemplate)
{
    // The arguments come back as sizes: 6 for the person number, 19 for the account, 12 with 2
    // decimals for the net pay. The date becomes the constant 20261214, 8 characters long.
    const QList<DetailRow> rows = defaultTemplate(6, 19, ItemSize{12, 2}, QDate(2026, 12, 14));
    ASSERT_EQ(rows.size(), 5);
    const QList<BankColumn> cols = columnsOf(rows);
    EXPECT_EQ(cols[0].content, u"1234934325"_s);
    EXPECT_TRUE(cols[0].single);
    EXPECT_EQ(cols[0].length, 10);
    EXPECT_EQ(cols[1].length, 6);
    EXPECT_EQ(cols[1].record, u"cPsn_Num"_s);
    EXPECT_EQ(cols[2].length, 19);
    EXPECT_EQ(cols[2].record, u"cAccount"_s);
    EXPECT_EQ(cols[3].type, 0);
    EXPECT_EQ(cols[3].length, 12);
    EXPECT_EQ(cols[3].dot, 2);
    EXPECT_EQ(cols[3].table, u"WA_WjData"_s);
    EXPECT_EQ(cols[4].content, u"20261214"_s);
    EXPECT_TRUE(cols[4].single);
    EXPECT_EQ(cols[4].length, 8);
    // Back to rows as the dialog shows a stored layout.
    EXPECT_EQ(columnsOf(rowsOf(cols)), cols);
}

TEST(BankFormatFormTest, LengthWarnings)
{
    // The type follows from the decimals, so a row with dot 0 is a character row even when its
    // content is an amount.
    const auto row = [](const QString& content, int length, int dot = 0, const QString& table = {}) {
        DetailRow r;
        r.name = u"栏"_s;
        r.type = dot > 0 ? numeric() : character();
        r.length = QString::number(length);
        r.dot = QString::number(dot);
        r.content = content;
        r.table = table;
        return r;
    };
    // An item without a size gives nullopt. The names that never ask for one, such as 工行, are
    // judged by the other rules.
    const auto sizes = [](const QString& name) -> std::optional<ItemSize> {
        if (name == u"实发合计"_s)
            return ItemSize{10, 2};
        if (name == u"奖金"_s)
            return ItemSize{8, 3};
        return std::nullopt;
    };
    // Each row is judged against a person number of 6 and an account of 19. For example 实发合计 with
    // 8 and 1 falls short of 10 and 2 on both counts and gets two warnings, length before
    // decimals, while 奖金 with 9 and 2 has length enough for 8 and lacks only a decimal. A constant
    // needs two places for each double-byte character, so 工行 needs 4.
    const struct
    {
        const char* what;
        DetailRow row;
        QStringList warnings;
    } cases[] = {
        {"person number long enough", row(u"人员编号"_s, 6), {}},
        {"person number short", row(u"人员编号"_s, 5), {u"人员编号设置长度不够"_s}},
        {"a name never warns", row(u"人员姓名"_s, 1), {}},
        {"a serial never warns", row(u"序号"_s, 1), {}},
        {"account shorter than the bank's", row(u"账号"_s, 18), {u"账号设置长度不够"_s}},
        {"account as long", row(u"帐号"_s, 19), {}},
        {"ID card 15", row(u"身份证号"_s, 15), {}},
        {"ID card 18", row(u"身份证号"_s, 18), {}},
        {"ID card 16", row(u"身份证号"_s, 16), {u"身份证长度不合规范长度"_s}},
        {"net pay fits", row(u"实发合计"_s, 10, 2), {}},
        {"net pay short, decimals short",
         row(u"实发合计"_s, 8, 1),
         {u"实发合计设置长度不够"_s, u"实发合计小数位数长度不够"_s}},
        {"an item short", row(u"奖金"_s, 6, 3, u"WA_WjData"_s), {u"奖金设置长度不够"_s}},
        {"an item's decimals", row(u"奖金"_s, 9, 2, u"WA_WjData"_s), {u"奖金小数位数长度不够"_s}},
        {"two double-byte characters need 4", row(u"工行"_s, 3), {u"工行设置长度不够"_s}},
        {"two double-byte characters in 4", row(u"工行"_s, 4), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList got;
        for (const LengthWarning& w : lengthWarnings({c.row}, 6, 19, sizes))
            got << w.text;
        EXPECT_EQ(got, c.warnings);
    }
    // The decimals flag tells which cell a warning belongs to; the texts alone were compared
    // above.
    const QList<LengthWarning> two = lengthWarnings({row(u"实发合计"_s, 8, 1)}, 6, 19, sizes);
    ASSERT_EQ(two.size(), 2);
    EXPECT_FALSE(two[0].decimals);
    EXPECT_TRUE(two[1].decimals);
    EXPECT_EQ(warningText(two[0]), u"实发合计设置长度不够\n强制设置，格式化后数据可能错误 ！"_s);
}

TEST(BankFormatFormTest, LineItemsAndCompleteness)
{
    const auto line = [](const QString& content) {
        LineRow r;
        r.content = content;
        return r;
    };
    // The count in the brackets has to be one digit from 1 to 9. The bad line stands second, so
    // its index 1 is expected, which also shows that ABC passes.
    for (const char* bad : {"空格[0]", "空格[10]", "空格[a]", "空格"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(badBlankItem({line(u"ABC"_s), line(QString::fromUtf8(bad))}), 1);
    }
    // X空格 only contains the word and counts as ordinary text, so no line is bad and the result is
    // -1.
    EXPECT_EQ(badBlankItem({line(u"空格[9]"_s), line(u"空格[1]"_s), line(u"X空格"_s)}), -1);

    LineRow emptySide = line(u"ABC"_s);
    emptySide.side.clear();
    emptySide.width = u"6"_s;
    emptySide.fill = u"0"_s;
    // An empty side is stored as 2 and comes back as 右补位, so the row read back isn't the row that
    // went in. The fill text 0 becomes the code 0, which is a set value and not the same as no
    // fill.
    const QList<MarkerItem> items = itemsOf({emptySide}, 2);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].side, 2);
    EXPECT_EQ(items[0].fillChar, 0);
    EXPECT_EQ(items[0].width, 6);
    EXPECT_FALSE(items[0].sum);
    EXPECT_EQ(rowsOf(items)[0].side, u"右补位"_s);
    EXPECT_TRUE(itemsOf({emptySide}, 0).isEmpty()); // "(无)"

    // Decimals may stay blank in a character row: it still counts as complete and is stored with
    // dot 0.
    DetailRow r{u"A"_s, character(), u"4"_s, {}, u"X"_s, {}, {}, {}, {}};
    EXPECT_TRUE(complete({r}));
    DetailRow empty;
    empty.type = character();
    // One incomplete row makes the whole layout incomplete, even next to a good one.
    EXPECT_FALSE(complete({r, empty}));
    EXPECT_EQ(columnsOf({r})[0].dot, 0);
}

TEST(BankFormatFormTest, DetailCellEditRules)
{
    // Collects every question in order, so the test can also tell where none was asked.
    QStringList asked;
    const auto answer = [&](bool yes) {
        return [&asked, yes](const QString& q) {
            asked << q;
            return yes;
        };
    };
    const DetailRow ref{u"姓名"_s, character(), u"16"_s, {}, u"人员姓名"_s, u"WA_psn"_s, u"cPsn_Name"_s,
                        character(), {}};

    // A reference: No keeps the old type, Yes clears the row's reference and sizes.
    DetailRow r = ref;
    // The grid has already put the new type in the row when typeEdited() runs. The old type is
    // passed along so that a No can restore it.
    r.type = numeric();
    typeEdited(r, character(), answer(false));
    EXPECT_EQ(r, ref);
    r.type = numeric();
    typeEdited(r, character(), answer(true));
    EXPECT_EQ(r, (DetailRow{u"姓名"_s, numeric(), {}, u"0"_s, {}, {}, {}, {}, {}}));
    // A constant turning numeric: its text goes, decimals 0.
    DetailRow constant{u"单位"_s, numeric(), u"10"_s, {}, u"1234"_s, {}, {}, {}, {}};
    typeEdited(constant, character(), answer(true));
    EXPECT_EQ(constant.content, QString());
    EXPECT_EQ(constant.dot, u"0"_s);
    // Back to character: decimals blank, no question without a text.
    constant = DetailRow{u"单位"_s, character(), u"10"_s, u"2"_s, {}, {}, {}, {}, {}};
    // The answer is No, yet the type change stands: with no text to lose nothing is asked, and the
    // blank content keeps the question out of the list below.
    typeEdited(constant, numeric(), answer(false));
    EXPECT_EQ(constant.dot, QString());
    EXPECT_EQ(asked, (QStringList{u"参照内容可能丢失，确认改变吗 ！"_s, u"参照内容可能丢失，确认改变吗 ！"_s,
                                  u"数据来源内容可能丢失，确认改变吗 ！"_s}));

    struct Case
    {
        QString length, dot;  // before
        bool lengthEdit;      // else the decimals were edited
        QString wantLength, wantDot, message;
    };
    // The cell that was not edited gives way. Length 5 with 5 decimals becomes 5 and 4 after a
    // length edit, while 3 and 3 becomes 4 and 3 after a decimals edit. Either way the length ends
    // up larger than the decimals. An empty or zero length becomes 1, and empty decimals become 0
    // without a message.
    const Case cases[] = {
        {u"5"_s, u"5"_s, true, u"5"_s, u"4"_s, u"总长度与小数位数不符 "_s},
        {u""_s, u"0"_s, true, u"1"_s, u"0"_s, u"总长度不能为空或零！！ "_s},
        {u"0"_s, u"0"_s, true, u"1"_s, u"0"_s, u"总长度不能为空或零！！ "_s},
        {u"10"_s, u"2"_s, true, u"10"_s, u"2"_s, {}},
        {u"10"_s, u""_s, false, u"10"_s, u"0"_s, {}},
        {u"3"_s, u"3"_s, false, u"4"_s, u"3"_s, u"总长度与小数位数不符 "_s},
    };
    for (const Case& k : cases) {
        DetailRow row{u"金额"_s, numeric(), k.length, k.dot, u"实发合计"_s, {}, {}, {}, {}};
        const CellEdit e = k.lengthEdit ? lengthEdited(row) : decimalsEdited(row);
        EXPECT_EQ((QStringList{row.length, row.dot, e.message}), (QStringList{k.wantLength, k.wantDot, k.message}))
            << k.length.toStdString() << "/" << k.dot.toStdString();
    }
}

TEST(BankFormatFormTest, LineCellEditRules)
{
    const LineRow ref{u"合计人数"_s, u"4"_s, u"左补位"_s, u"0"_s, u"WA_psn"_s, u"cPsn_Num"_s};
    LineRow r = ref;
    // Yes to every question keeps the reference, so the row stays as it was.
    lineTextEdited(r, [](const QString&) { return true; });
    EXPECT_EQ(r, ref);
    // Says No only to keeping the reference and Yes to anything else. The typed text stays, while
    // width, side, fill and source go back to their unset values.
    lineTextEdited(r, [](const QString& q) { return q != u"保留该项的参照项内容！"_s; });
    EXPECT_EQ(r, (LineRow{u"合计人数"_s, {}, u"不补位"_s, u"无补位符"_s, {}, {}}));

    r = ref;
    EXPECT_EQ(lineSideEdited(r).message, QString());
    r.fill = u"无补位符"_s;
    EXPECT_EQ(lineSideEdited(r).message, u"如果选择补位，就必须有数据位数和补位符！"_s);
    EXPECT_EQ(r.width, u"4"_s); // the warning changes nothing
    r.side = u"不补位"_s;
    r.fill = u"空格"_s;
    // With no padding chosen, width and fill have no use and are reset, without regard to what was
    // typed.
    lineSideEdited(r);
    EXPECT_EQ((QStringList{r.width, r.fill}), (QStringList{QString(), u"无补位符"_s}));
}

} // namespace
} // namespace wj::payout::test
