/*
 * Checks which entries the two reference lists offer and what a chosen entry writes back. items()
 * supplies one set of payroll items; detailEntries and lineEntries turn it, together with the ids
 * the operator may see, into captions with ids, and detailPick and linePick turn one such entry
 * into text, table and column. The items are built so that order, visibility, type and the
 * deduction flag each change a result. Nothing here touches a database.
 */
#include "payout/bankref.h"

#include <gtest/gtest.h>

namespace wj::payout::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace bankref;

QStringList captions(const QList<RefEntry>& entries)
{
    QStringList out;
    for (const RefEntry& e : entries)
        out << e.caption;
    return out;
}

// The fixed items 1 to 6, then 备注 (text), 奖金 (number), 扣款 (a number deduction)
// and 津贴 (a number the operator may not see), their item order not their ids'.
QHash<int, BankItem> items()
{
    QHash<int, BankItem> out;
    const QStringList fixed = {u"应发合计"_s, u"扣款合计"_s, u"实发合计"_s, u"本月扣零"_s, u"上月扣零"_s, u"代扣税"_s};
    // The last field is the deduction flag: among the fixed items only item 2 has it.
    for (int id = 1; id <= 6; ++id)
        out.insert(id, BankItem{id, fixed[id - 1], true, 12, 2, id, id == 2});
    // Item order 9 against 8 for 备注 lists 奖金 after it, although its id is the lower one.
    out.insert(7, BankItem{7, u"奖金"_s, true, 10, 2, 9, false});
    out.insert(8, BankItem{8, u"备注"_s, false, 20, 0, 8, false});
    out.insert(9, BankItem{9, u"扣款"_s, true, 8, 1, 7, true});
    out.insert(10, BankItem{10, u"津贴"_s, true, 8, 2, 10, false});
    return out;
}

TEST(BankRefTest, EntriesListFixedThenVisibleItemsInItemOrder)
{
    // Id 10 is withheld, so 津贴 is missing below. 扣款 is visible, yet missing too, because it is a
    // deduction.
    const shell::AuthList visible = shell::AuthList::items({1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(captions(detailEntries(items(), visible)),
              (QStringList{u"人员编号"_s, u"人员姓名"_s, u"账号"_s, u"实发合计"_s, u"序号"_s, u"身份证号"_s,
                           u"备注"_s, u"奖金"_s}));
    // The line list takes number items only, so 备注 drops out here.
    EXPECT_EQ(captions(lineEntries(items(), visible)),
              (QStringList{u"空格"_s, u"逗号"_s, u"竖线"_s, u"合计人数"_s, u"实发合计"_s, u"奖金"_s}));
    // An account master sees 津贴 too.
    EXPECT_EQ(captions(lineEntries(items(), shell::AuthList::all())).last(), u"津贴"_s);
    EXPECT_EQ(detailEntries(items(), visible).at(7), (RefEntry{u"奖金"_s, 7}));
}

TEST(BankRefTest, DetailPickWritesTheRowsCells)
{
    DetailContext context;
    context.items = items();
    context.psnLen = 6;
    context.accountLen = 19;
    context.idCardField = 3;
    const QString n = u"数字型"_s;
    const QString c = u"字符型"_s;
    struct Case
    {
        RefEntry entry;
        DetailPick pick;
    };
    // Fixed entries carry id 0 and are told apart by caption. The widths 6 and 19 come from the
    // context, 12 and 2 from item 3, and idCardField 3 gives the column M3; 序号 has no table or
    // column behind it.
    const Case cases[] = {
        {{u"人员编号"_s, 0}, {u"人员编号"_s, c, u"6"_s, {}, u"WA_psn"_s, u"cPsn_Num"_s}},
        {{u"人员姓名"_s, 0}, {u"人员姓名"_s, c, u"16"_s, {}, u"WA_psn"_s, u"cPsn_Name"_s}},
        {{u"账号"_s, 0}, {u"账号"_s, c, u"19"_s, {}, u"WA_psn"_s, u"cAccount"_s}},
        {{u"实发合计"_s, 0}, {u"实发合计"_s, n, u"12"_s, u"2"_s, u"WA_WjData"_s, u"F_3"_s}},
        {{u"序号"_s, 0}, {u"序号"_s, c, u"5"_s, {}, {}, {}}},
        {{u"身份证号"_s, 0}, {u"身份证号"_s, c, u"18"_s, {}, u"WA_psn"_s, u"M3"_s}},
        {{u"奖金"_s, 7}, {u"奖金"_s, n, u"10"_s, u"2"_s, u"WA_WjData"_s, u"F_7"_s}},
        {{u"备注"_s, 8}, {u"备注"_s, c, u"20"_s, u"0"_s, u"WA_WjData"_s, u"F_8"_s}},
    };
    for (const Case& k : cases) {
        const std::optional<DetailPick> got = detailPick(k.entry, context);
        ASSERT_TRUE(got.has_value()) << k.entry.caption.toStdString();
        EXPECT_EQ(*got, k.pick) << k.entry.caption.toStdString();
    }
    // Without a field for the identity card number there is no column to refer to, so the pick is
    // empty.
    context.idCardField = 0;
    EXPECT_FALSE(detailPick({u"身份证号"_s, 0}, context).has_value());
}

TEST(BankRefTest, LinePickWritesContentAndReference)
{
    struct Case
    {
        RefEntry entry;
        LinePick pick;
    };
    // The three separators refer to no table, so both reference texts stay empty; the head count
    // refers to the person number.
    const Case cases[] = {
        {{u"空格"_s, 0}, {u"空格[1]"_s, {}, {}}},
        {{u"逗号"_s, 0}, {u"逗号"_s, {}, {}}},
        {{u"竖线"_s, 0}, {u"竖线"_s, {}, {}}},
        {{u"合计人数"_s, 0}, {u"合计人数"_s, u"WA_psn"_s, u"cPsn_Num"_s}},
        {{u"实发合计"_s, 0}, {u"实发合计"_s, u"WA_WjData"_s, u"F_3"_s}},
        {{u"奖金"_s, 7}, {u"奖金"_s, u"WA_WjData"_s, u"F_7"_s}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(linePick(k.entry), k.pick) << k.entry.caption.toStdString();
}

} // namespace
} // namespace wj::payout::test
