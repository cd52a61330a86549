#include "payout/filemethodform.h"

#include <gtest/gtest.h>

namespace wj::payout::test {
namespace {

using F = FileMethodForm;

// {ticked, enabled} of the six boxes, in the dialog's order.
std::vector<std::pair<bool, bool>> boxes(const F& f)
{
    std::vector<std::pair<bool, bool>> out;
    for (int b = 0; b < 6; ++b)
        out.emplace_back(f.box(F::Box(b)).ticked, f.box(F::Box(b)).enabled);
    return out;
}

TEST(FileMethodFormTest, DefaultsPerType)
{
    const struct
    {
        int type;
        std::vector<std::pair<bool, bool>> boxes;
        std::vector<bool> combos;
        bool padEnabled;
        int pad;
    } cases[] = {
        {BankMethod::Txt,
         {{false, true}, {false, true}, {true, false}, {true, false}, {false, true}, {false, false}},
         {false, false, true, true, false, false},
         true,
         0},
        {BankMethod::Dat,
         {{true, false}, {false, true}, {false, true}, {false, true}, {true, false}, {true, false}},
         {false, false, false, false, true, true},
         false,
         -1},
        {BankMethod::Dbf,
         {{true, false}, {false, false}, {false, false}, {false, false}, {false, false}, {false, false}},
         {false, false, false, false, false, false},
         false,
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        F f;
        f.load(std::nullopt, 0);
        f.chooseType(c.type);
        EXPECT_EQ(boxes(f), c.boxes);
        for (int b = 0; b < 6; ++b)
            EXPECT_EQ(f.box(F::Box(b)).comboEnabled, c.combos[b]) << b;
        EXPECT_EQ(f.padEnabled(), c.padEnabled);
        EXPECT_EQ(f.padDirection(), c.pad);
    }
}

TEST(FileMethodFormTest, SavesAndRules)
{
    // A bank without a row: TXT defaults, saved as they stand.
    F fresh;
    fresh.load(std::nullopt, 0);
    BankMethod txt = fresh.toMethod();
    EXPECT_EQ(txt.fileType, BankMethod::Txt);
    EXPECT_FALSE(txt.dot);
    EXPECT_FALSE(txt.grouping);
    EXPECT_TRUE(txt.textFill);
    EXPECT_EQ(txt.textFillCode, 1);
    EXPECT_TRUE(txt.numberFill);
    EXPECT_EQ(txt.numberFillCode, 1);
    EXPECT_FALSE(txt.separator);
    EXPECT_FALSE(txt.quote);
    EXPECT_EQ(fresh.iBw(), 0);

    // DBF: the point, nothing else, the pad direction stored as 0.
    fresh.setPadDirection(1);
    fresh.chooseType(BankMethod::Dbf);
    const BankMethod dbf = fresh.toMethod();
    EXPECT_TRUE(dbf.dot);
    EXPECT_FALSE(dbf.textFill || dbf.numberFill || dbf.separator || dbf.quote);
    EXPECT_EQ(fresh.iBw(), 0);

    // A stored DAT bank: TXT shows defaults, DAT its stored settings again.
    BankMethod dat;
    dat.fileType = BankMethod::Dat;
    dat.dot = true;
    dat.separator = true;
    dat.separatorCode = 3;
    dat.quote = true;
    dat.quoteCode = 1;
    dat.textFill = false;
    dat.textFillCode = 2; // unticked: the code stays in the table, the combo shows its first entry
    F stored;
    stored.load(dat, 1);
    EXPECT_EQ(stored.box(F::Separator).combo, 2);
    EXPECT_EQ(stored.box(F::TextFill).combo, 0);
    EXPECT_FALSE(stored.padEnabled());
    stored.chooseType(BankMethod::Txt);
    EXPECT_TRUE(stored.box(F::TextFill).ticked);
    EXPECT_EQ(stored.box(F::Separator).combo, 0);
    stored.chooseType(BankMethod::Dat);
    EXPECT_EQ(stored.box(F::Separator).combo, 2);
    EXPECT_EQ(stored.toMethod().textFillCode, 2);
    // Ticking the text fill again saves the entry shown.
    stored.setTicked(F::TextFill, true);
    EXPECT_TRUE(stored.padEnabled());
    EXPECT_EQ(stored.toMethod().textFillCode, 1);
    stored.setTicked(F::TextFill, false);
    EXPECT_FALSE(stored.padEnabled());
    EXPECT_EQ(stored.padDirection(), -1);

    // Grouping forces the point; unticking frees it only on TXT.
    stored.setTicked(F::Grouping, true);
    EXPECT_TRUE(stored.box(F::Dot).ticked);
    EXPECT_FALSE(stored.box(F::Dot).enabled);
    stored.setTicked(F::Grouping, false);
    EXPECT_FALSE(stored.box(F::Dot).enabled);
    F plain;
    plain.load(std::nullopt, 0);
    plain.setTicked(F::Grouping, true);
    EXPECT_FALSE(plain.box(F::Dot).enabled);
    EXPECT_TRUE(plain.toMethod().dot);
    plain.setTicked(F::Grouping, false);
    EXPECT_TRUE(plain.box(F::Dot).enabled);
    // A stored TXT row with grouping keeps the point fixed when shown.
    BankMethod grouped;
    grouped.fileType = BankMethod::Txt;
    grouped.grouping = true;
    grouped.dot = true;
    F shown;
    shown.load(grouped, 0);
    EXPECT_FALSE(shown.box(F::Dot).enabled);
    shown.setTicked(F::NumberFill, true);
    shown.setCombo(F::NumberFill, 1);
    shown.restoreDefaults();
    EXPECT_EQ(shown.box(F::NumberFill).combo, 0);
    EXPECT_TRUE(shown.box(F::Dot).enabled);
}

} // namespace
} // namespace wj::payout::test
