/*
 * Checks how stored declaration options turn into usable settings or a refusal, which payroll
 * fields an operator is offered, and what the migration puts into an account. Tests write option
 * texts into the account database, and a DeclarationSettingsReader over declStore gives back a
 * variant holding either the settings or a refusal with its text. Rights enter as an AuthList, so
 * the same stored text can be readable for one operator and refused for another. The schema test
 * stands apart on a plain database, because it must begin before the tax options exist.
 */
#include "shell/moduleregistries.h"
#include "tax/tests/declarationfixture.h"

#include <gtest/gtest.h>

namespace wj::tax::test {
namespace {

// Builds a new reader per call, so a result depends on the options stored at that moment and the
// rights passed in, not on an earlier read.
class DeclarationSettingsTest : public DeclarationTest
{
protected:
    std::variant<DeclarationSettings, DeclarationRefusal>
    read(const shell::AuthList& items = shell::AuthList::all())
    {
        DeclarationSettingsReader reader(*declStore);
        return reader.read(items);
    }
};

TEST_P(DeclarationSettingsTest, ANewAccountDeclaresTaxRowsOfTheYearFrom120000)
{
    const auto read = this->read();
    // The message's std::get<1> is evaluated only when the assertion fails, which is when the
    // variant holds a refusal. Stopping here also keeps the std::get below from throwing.
    ASSERT_TRUE(std::holds_alternative<DeclarationSettings>(read)) << std::get<1>(read).text.toStdString();
    const DeclarationSettings& s = std::get<DeclarationSettings>(read);
    EXPECT_EQ(s.beginMonth, 1);
    EXPECT_EQ(s.endMonth, 12);
    EXPECT_EQ(s.threshold, 120000);
    EXPECT_TRUE(s.taxable.taxRow);
    EXPECT_EQ(s.taxable.column, u"yIncomForTax"_s);
    EXPECT_EQ(s.taxable.text, u"wa_sds.yIncomForTax"_s);
    EXPECT_TRUE(s.tax.taxRow);
    EXPECT_EQ(s.tax.column, u"yTax"_s);
    // The rate name kept beside an amount option is its position in the list of summed entries, 3
    // for the taxable amount and 4 for the tax.
    EXPECT_EQ(declStore->GetRateName(u"bPayOne"_s).valueOr({}), u"3"_s);
    EXPECT_EQ(declStore->GetRateName(u"bPayTwo"_s).valueOr({}), u"4"_s);

    const QList<RatePayItem> items = declStore->ratePayItems().valueOr({});
    QStringList names;
    for (const RatePayItem& i : items)
        names << i.name + u':' + i.field;
    EXPECT_EQ(names, (QStringList{u"税款所属期:iYear"_s, u"人员编号:cPsn_Num"_s, u"人员姓名:cPsn_Name"_s,
                                  u"应纳税所得额:yIncomForTax"_s, u"扣缴所得税额:yTax"_s}));
}

TEST_P(DeclarationSettingsTest, StoredAmountsBecomeCheckedColumnsOrRefuse)
{
    builder->number(u"基本工资"_s).text(u"职务"_s);
    builder->number(u"奖金"_s);
    ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
    const int pay = builder->itemId(u"基本工资"_s);
    const int bonus = builder->itemId(u"奖金"_s);
    const int title = builder->itemId(u"职务"_s);
    const QString payText = u"WA_WjData.F_"_s + QString::number(pay);
    struct Case
    {
        const char* name;
        QString one;
        QString two;
        shell::AuthList rights;
        QString refusal; // empty: read
        bool taxRow = true;
        QString column;
    };
    // The text has to match a known summed column as a whole, apart from letter case:
    // WA_SDS.yincomfortax resolves to yIncomForTax, while a valid name with more text behind it is
    // refused. Rights are checked for both amounts, and a lacking right has its own text, distinct
    // from an unknown field.
    const QList<Case> cases = {
        {"a payroll item",
         payText,
         u"wa_sds.yTax"_s,
         shell::AuthList::all(),
         {},
         false,
         u"F_"_s + QString::number(pay)},
        {"the tax row's rate",
         u"wa_sds.iRate_tax"_s,
         u"wa_sds.yTax"_s,
         shell::AuthList::all(),
         {},
         true,
         u"iRate_tax"_s},
        {"letter case of the table word",
         u"WA_SDS.yincomfortax"_s,
         u"wa_sds.yTax"_s,
         shell::AuthList::all(),
         {},
         true,
         u"yIncomForTax"_s},
        {"SQL after the column", u"wa_sds.yTax) >= 0 OR (1"_s, u"wa_sds.yTax"_s, shell::AuthList::all(),
         kUnknownSettingText},
        {"a text item", u"WA_WjData.F_"_s + QString::number(title), u"wa_sds.yTax"_s, shell::AuthList::all(),
         kUnknownSettingText},
        {"a field that is not summed", u"wa_psn.cMemo"_s, u"wa_sds.yTax"_s, shell::AuthList::all(),
         kUnknownSettingText},
        {"an item that does not exist", u"WA_WjData.F_999"_s, u"wa_sds.yTax"_s, shell::AuthList::all(),
         kUnknownSettingText},
        {"the taxable item kept from him", payText, u"wa_sds.yTax"_s, shell::AuthList::items({bonus}),
         kNoItemRightText},
        {"the tax item kept from him", u"wa_sds.yIncomForTax"_s, payText, shell::AuthList::items({bonus}),
         kNoItemRightText},
        {"an item he may see",
         payText,
         u"wa_sds.yTax"_s,
         shell::AuthList::items({pay}),
         {},
         false,
         u"F_"_s + QString::number(pay)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Options stay in the database between passes, so both are set each time; otherwise a case
        // would inherit its predecessor's.
        setOption(u"bPayOne"_s, c.one);
        setOption(u"bPayTwo"_s, c.two);
        const auto read = this->read(c.rights);
        if (!c.refusal.isEmpty()) {
            ASSERT_TRUE(std::holds_alternative<DeclarationRefusal>(read));
            EXPECT_EQ(std::get<DeclarationRefusal>(read).text, c.refusal);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<DeclarationSettings>(read))
            << std::get<1>(read).text.toStdString();
        const DeclarationAmount& a = std::get<DeclarationSettings>(read).taxable;
        EXPECT_EQ(a.taxRow, c.taxRow);
        EXPECT_EQ(a.column, c.column);
        // The text keeps the stored spelling while column holds the resolved one. A tax row column
        // has item id 0, a payroll item the id that also forms its F_ name.
        EXPECT_EQ(a.text, c.one);
        EXPECT_EQ(a.itemId, c.taxRow ? 0 : pay);
    }
}

TEST_P(DeclarationSettingsTest, AMissingOrUnreadableOptionRefusesAsUnknown)
{
    // One reader is kept across the option changes: it has to answer with the value stored now,
    // first 5000.4 as the whole number 5000, then an error.
    DeclarationSettingsReader reader(*declStore);
    setOption(u"bPayMaxMoney"_s, u"5000.4"_s);
    EXPECT_EQ(reader.GetPaySetValue(u"bPayMaxMoney"_s).valueOr(-1), 5000);
    setOption(u"bPayMaxMoney"_s, u"十二万"_s);
    EXPECT_FALSE(reader.GetPaySetValue(u"bPayMaxMoney"_s).ok());
    auto read = this->read();
    ASSERT_TRUE(std::holds_alternative<DeclarationRefusal>(read));
    EXPECT_EQ(std::get<DeclarationRefusal>(read).text, kUnknownSettingText);

    // A valid threshold goes back first, so that the missing bPayEnd alone can cause the second
    // refusal. The reader reports NoRow, which read() turns into the same text as an unreadable
    // number.
    setOption(u"bPayMaxMoney"_s, u"120000"_s);
    ASSERT_TRUE(db().execute(u"DELETE FROM AccInformation WHERE cName = 'bPayEnd'"_s));
    EXPECT_TRUE(reader.GetPaySetText(u"bPayEnd"_s).is(ErrorKind::NoRow));
    read = this->read();
    ASSERT_TRUE(std::holds_alternative<DeclarationRefusal>(read));
    EXPECT_EQ(std::get<DeclarationRefusal>(read).text, kUnknownSettingText);
}

TEST_P(DeclarationSettingsTest, TheFieldListHoldsTheFixedEntriesThenFieldsThenNumberItemsHeMaySee)
{
    builder->number(u"基本工资"_s).text(u"职务"_s).number(u"奖金"_s);
    ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
    // Inserted as 2 before 1, so that the expected order M1, M2 shows sorting by iNum and not by
    // insertion.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_PsnMsg (iNum, cMsgName) VALUES (2, '学历'), (1, '籍贯')"_s));
    const int pay = builder->itemId(u"基本工资"_s);
    const int bonus = builder->itemId(u"奖金"_s);

    const QList<RatePayField> all = LoadRatePayFields(*declStore, shell::AuthList::all());
    ASSERT_GE(all.size(), 12);
    EXPECT_EQ(all.mid(0, 12), fixedRatePayFields());
    QStringList rest;
    for (const RatePayField& f : all.mid(12))
        rest << f.cColName + u'|' + f.key() + u'|' + f.cSumFlag + u'|' + f.cAlignCode;
    // The fixed items 1 to 6 are number items of every account too.
    QStringList expected{u"籍贯|WA_psn.M1||4"_s, u"学历|WA_psn.M2||4"_s};
    // Expected items come from the store, so the fixed items and the two added here appear in its
    // order with their real ids.
    for (const auto& [id, name] : declStore->numberItems().valueOr({}))
        expected << name + u"|WA_WjData.F_"_s + QString::number(id) + u"|√|7"_s;
    EXPECT_EQ(rest, expected);
    EXPECT_TRUE(rest.contains(u"奖金|WA_WjData.F_"_s + QString::number(bonus) + u"|√|7"_s));
    EXPECT_FALSE(rest.join(u' ').contains(u"职务"_s));

    // With the right to one item only, the fixed number items vanish as well as 奖金.
    const QList<RatePayField> seen = LoadRatePayFields(*declStore, shell::AuthList::items({pay}));
    QStringList items;
    for (const RatePayField& f : seen)
        if (f.cSrcTable == u"WA_WjData"_s)
            items << f.cColName;
    EXPECT_EQ(items, QStringList{u"基本工资"_s});
}

WJ_INSTANTIATE_DB_TEST(DeclarationSettingsTest);

class DeclarationSchemaTest : public wj::test::DbTest
{
};

TEST_P(DeclarationSchemaTest, AnExistingAccountGetsTheOptionsAndColumnsOnceKeepingItsOwn)
{
    // Only AccInformation is created, with one option already set; the migration has to bring the
    // other options and WA_RatePayItems.
    for (const db::TableDef& t : suite::accountTables())
        if (t.name == u"AccInformation"_s) {
            ASSERT_TRUE(db().createTable(t));
        }
    ASSERT_TRUE(db().execute(
        u"INSERT INTO AccInformation (cSysID, cName, cValue) VALUES ('WA', 'bPayBegin', '3')"_s));
    shell::ModuleRegistries registries;
    registerSchema(registries);
    // The second run must find everything in place: five column rows afterwards, not ten, and
    // bPayBegin still 3 instead of the default 1.
    for (int run = 0; run < 2; ++run)
        ASSERT_OK(registries.accountMigrator(u"tax"_s).migrate(db()));
    const Result<db::Rows> rows = db().rows(
        u"SELECT cName, cValue, cDefault FROM AccInformation WHERE cName LIKE 'bPay%' ORDER BY cName"_s);
    ASSERT_TRUE(rows.ok());
    QStringList got;
    for (const QVariantList& r : *rows)
        got << r[0].toString() + u'=' + r[1].toString() + u'/' + r[2].toString();
    EXPECT_EQ(got, (QStringList{u"bPayBegin=3/"_s, u"bPayEnd=12/"_s, u"bPayMaxMoney=120000/"_s,
                                u"bPayOne=wa_sds.yIncomForTax/3"_s, u"bPayTwo=wa_sds.yTax/4"_s}));
    EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM WA_RatePayItems"_s).valueOr(0).toInt(), 5);
}

WJ_INSTANTIATE_DB_TEST(DeclarationSchemaTest);

} // namespace
} // namespace wj::tax::test
