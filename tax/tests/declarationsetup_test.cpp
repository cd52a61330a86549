/*
 * Exercises the two editors behind the declaration setup: RatePaySettings for the months, the
 * threshold and the two amount fields, and RatePayColumns for the list of columns. Each loads from
 * the store, is changed in memory or by arguments, and writes on save, so the tests compare the
 * database before and after. Both touch the same stored columns: saving the settings points
 * columns 4 and 5 at the chosen fields, and a later save of the columns sets the taxable one back.
 * Refusals come back as message texts.
 */
#include "tax/declarationsetup.h"
#include "tax/tests/declarationfixture.h"

#include <gtest/gtest.h>

namespace wj::tax::test {
namespace {

class DeclarationSetupTest : public DeclarationTest
{
protected:
    // An option reads name=value/default; one without a default leaves nothing after the slash, as
    // in bPayEnd=12/.
    QStringList options()
    {
        QStringList out;
        const Result<db::Rows> rows = db().rows(
            u"SELECT cName, cValue, cDefault FROM AccInformation WHERE cName LIKE 'bPay%' ORDER BY cName"_s);
        for (const QVariantList& r : rows.valueOr({}))
            out << r[0].toString() + u'=' + r[1].toString() + u'/' + r[2].toString();
        return out;
    }
    QStringList storedColumns()
    {
        QStringList out;
        // The six-string arg() fills its places in one pass, so a percent sign in a stored name is
        // not taken for a placeholder. An empty sum flag shows as two spaces in a row.
        for (const RatePayItem& i : declStore->ratePayItems().valueOr({}))
            out << u"%1 %2 %3.%4 %5 %6 %7"_s.arg(i.rateId).arg(i.name, i.table, i.field, i.isSum, i.align,
                                                               i.check);
        return out;
    }
    QStringList names(const RatePayColumns& c)
    {
        QStringList out;
        for (const ItemsGridRow& r : c.rows())
            out << r.number + u':' + r.name;
        return out;
    }
};

TEST_P(DeclarationSetupTest, SettingsOfferTheSummedEntriesAndSelectTheStoredText)
{
    builder->number(u"奖金"_s).text(u"职务"_s);
    ASSERT_TRUE(builder->ok());
    RatePaySettings settings(*declStore, shell::AuthList::all());
    RatePaySettings::Shown s = settings.load();
    ASSERT_GE(s.captions.size(), 6);
    EXPECT_EQ(s.captions.mid(0, 5),
              (QStringList{u"收入额合计"_s, u"减费用额"_s, u"税率"_s, u"应纳税所得额"_s, u"扣缴所得税额"_s}));
    EXPECT_EQ(s.keys.value(3), u"wa_sds.yIncomForTax"_s);
    EXPECT_TRUE(s.captions.contains(u"奖金"_s));
    EXPECT_FALSE(s.captions.contains(u"职务"_s));
    // These are positions in captions and keys: 3 is 应纳税所得额 and 4 is 扣缴所得税额. The stored threshold
    // 120000 is shown as 12, in units of ten thousand.
    EXPECT_EQ(s.one, 3);
    EXPECT_EQ(s.two, 4);
    EXPECT_EQ(s.begin, u"1"_s);
    EXPECT_EQ(s.end, u"12"_s);
    EXPECT_EQ(s.max, u"12"_s);

    // The stored text wins over a stale position; the position serves when the text names nothing.
    ASSERT_TRUE(db().execute(u"UPDATE AccInformation SET cDefault = '0' WHERE cName = 'bPayOne'"_s));
    ASSERT_TRUE(db().execute(u"UPDATE AccInformation SET cValue = 'gone.yTax', cDefault = '1' "
                             "WHERE cName = 'bPayTwo'"_s));
    // bPayOne still names entry 3, so its position 0 is ignored; gone.yTax matches no entry, so
    // bPayTwo falls back on its position 1.
    s = settings.load();
    EXPECT_EQ(s.one, 3);
    EXPECT_EQ(s.two, 1);
}

TEST_P(DeclarationSetupTest, TheThresholdIsStoredInYuanAndShownInWan)
{
    struct Case
    {
        QString typed;
        QString stored;
        QString shown;
    };
    // Typed amounts are multiplied by 10000 for storage, 12.5 giving 125000. Display goes to one
    // decimal: 0.05 is stored as 500 and shown as 0.1.
    const QList<Case> cases = {
        {u"12"_s, u"120000"_s, u"12"_s},
        {u"0.5"_s, u"5000"_s, u"0.5"_s},
        {u"12.5"_s, u"125000"_s, u"12.5"_s},
        {u"0.05"_s, u"500"_s, u"0.1"_s},
    };
    RatePaySettings settings(*declStore, shell::AuthList::all());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(settings.save(u"2"_s, u"11"_s, c.typed, 3, 4), QString());
        EXPECT_EQ(declStore->GetPaySetText(u"bPayMaxMoney"_s).valueOr({}), c.stored);
        EXPECT_EQ(settings.load().max, c.shown);
    }
    EXPECT_EQ(declStore->GetPaySetText(u"bPayBegin"_s).valueOr({}), u"2"_s);
    EXPECT_EQ(declStore->GetPaySetText(u"bPayEnd"_s).valueOr({}), u"11"_s);
}

TEST_P(DeclarationSetupTest, ChoosingAnItemPointsTheTaxableColumnAtIt)
{
    builder->number(u"奖金"_s);
    ASSERT_TRUE(builder->ok());
    const QString item = u"F_"_s + QString::number(builder->itemId(u"奖金"_s));
    RatePaySettings settings(*declStore, shell::AuthList::all());
    const RatePaySettings::Shown s = settings.load();
    // The item's position depends on the account's entries, so it is looked up by caption; indexOf
    // gives -1 when it is missing, which must not reach save().
    const int at = int(s.captions.indexOf(u"奖金"_s));
    ASSERT_GE(at, 0);
    // Position 2 is 税率, stored as wa_sds.iRate_tax/2. In the column list only table and field of
    // columns 4 and 5 change; title, sum flag and alignment stay.
    ASSERT_EQ(settings.save(u"1"_s, u"12"_s, u"12"_s, at, 2), QString());
    EXPECT_EQ(options(), (QStringList{u"bPayBegin=1/"_s, u"bPayEnd=12/"_s, u"bPayMaxMoney=120000/"_s,
                                      u"bPayOne=WA_WjData."_s + item + u'/' + QString::number(at),
                                      u"bPayTwo=wa_sds.iRate_tax/2"_s}));
    EXPECT_EQ(storedColumns().mid(3), (QStringList{u"4 应纳税所得额 WA_WjData.%1 √ 1 1"_s.arg(item),
                                                   u"5 扣缴所得税额 wa_sds.iRate_tax √ 1 1"_s}));

    // A later save of the column settings sets the column back to its entry; the option keeps the item.
    RatePayColumns columns(*declStore, shell::AuthList::all());
    ASSERT_OK(columns.load());
    ASSERT_TRUE(columns.save({}).saved);
    EXPECT_EQ(storedColumns().value(3), u"4 应纳税所得额 wa_sds.yIncomForTax √ 1 1"_s);
    EXPECT_EQ(declStore->GetPaySetText(u"bPayOne"_s).valueOr({}), u"WA_WjData."_s + item);
}

TEST_P(DeclarationSetupTest, SettingsRefusalsWriteNothing)
{
    RatePaySettings settings(*declStore, shell::AuthList::all());
    const QStringList before = options();
    // Months and threshold differ from the stored ones too, so unchanged options show that the
    // refusal of two equal positions left all five unwritten.
    EXPECT_EQ(settings.save(u"3"_s, u"4"_s, u"9"_s, 3, 3), u"项目设置不能一样!"_s);
    EXPECT_EQ(options(), before);
    // The column updates come after the options: their failure takes the options back.
    ASSERT_TRUE(db().execute(u"DROP TABLE WA_RatePayItems"_s));
    const QString failed = settings.save(u"3"_s, u"4"_s, u"9"_s, 3, 4);
    EXPECT_TRUE(failed.startsWith(u"保存失败！"_s)) << failed.toStdString();
    // 保存失败！ has five characters, so a longer text carries a reason after it.
    EXPECT_GT(failed.size(), 5);
    EXPECT_EQ(options(), before);
}

TEST_P(DeclarationSetupTest, MonthsAndThresholdAsTyped)
{
    struct Case
    {
        QString text;
        bool ok;
        QString message;
    };
    // A number outside 1 to 12 is refused with a message; empty or non-numeric text is refused
    // with none. A fraction inside the range passes.
    for (const Case& c : QList<Case>{{u"1"_s, true, {}},
                                     {u"12"_s, true, {}},
                                     {u"1.5"_s, true, {}},
                                     {u"0"_s, false, u"输入的月份不合法!"_s},
                                     {u"13"_s, false, u"输入的月份不合法!"_s},
                                     {QString(), false, {}},
                                     {u"一"_s, false, {}}}) {
        QString message;
        EXPECT_EQ(RatePaySettings::valid(c.text, &message), c.ok) << c.text.toStdString();
        EXPECT_EQ(message, c.message) << c.text.toStdString();
    }
    EXPECT_EQ(RatePaySettings::checkMax(u"12"_s), QString());
    EXPECT_EQ(RatePaySettings::checkMax(u"十二"_s), u"请输入数字!"_s);
    EXPECT_EQ(RatePaySettings::checkMax(u"123456789"_s), u"最大位数不能超过8!"_s);
}

TEST_P(DeclarationSetupTest, ColumnSettingsEditingRules)
{
    RatePayColumns c(*declStore, shell::AuthList::all());
    ASSERT_OK(c.load());
    EXPECT_EQ(names(c), (QStringList{u"1:税款所属期"_s, u"2:人员编号"_s, u"3:人员姓名"_s, u"4:应纳税所得额"_s,
                                     u"5:扣缴所得税额"_s}));
    EXPECT_TRUE(c.IsSave);
    EXPECT_TRUE(c.choices(1).isEmpty());
    // A refused removal changes nothing, so IsSave stays true; adding a row below clears it.
    EXPECT_EQ(c.remove(3), u"默认显示列不容许删除！"_s);
    EXPECT_EQ(c.rows().size(), 5);
    EXPECT_TRUE(c.IsSave);

    c.add();
    EXPECT_FALSE(c.IsSave);
    EXPECT_EQ(c.rows().last().number, u"6"_s);
    EXPECT_EQ(c.choices(5).value(0), u"收入额合计"_s);
    // Refused input leaves the row as it was: the name stays empty and the number stays 6. An
    // empty return means the text was taken, which holds for an empty number too.
    EXPECT_EQ(c.typeName(5, u"税率.x"_s), u"有非法字符."_s);
    EXPECT_EQ(c.rows()[5].name, QString());
    EXPECT_EQ(c.typeName(5, u"税率"_s), QString());
    EXPECT_EQ(c.typeNumber(5, u"6a"_s), u"有非法字符6"_s);
    EXPECT_EQ(c.typeNumber(5, u"[6"_s), u"有非法字符["_s);
    EXPECT_EQ(c.rows()[5].number, u"6"_s);
    EXPECT_EQ(c.typeNumber(5, QString()), QString());

    // The fixed rows never move; the first movable row goes no higher, the last no lower.
    EXPECT_FALSE(c.move(1, 1));
    EXPECT_FALSE(c.move(3, -1));
    EXPECT_FALSE(c.move(5, 1));
    EXPECT_EQ(c.move(5, -1), 4);

    // 显示: a default column keeps its mark; another row loses it only within the first five.
    c.toggleShow(3);
    EXPECT_EQ(c.rows()[3].show, u"Y"_s);
    // Number and mark are set on the row directly, to put it outside the first five (6) and then
    // inside (5) without moving it.
    c.rows()[5].show = u"Y"_s;
    c.rows()[5].number = u"6"_s;
    c.toggleShow(5);
    EXPECT_EQ(c.rows()[5].show, u"Y"_s);
    c.rows()[5].number = u"5"_s;
    c.toggleShow(5);
    EXPECT_EQ(c.rows()[5].show, QString());
    c.toggleShow(5);
    EXPECT_EQ(c.rows()[5].show, u"Y"_s);
}

TEST_P(DeclarationSetupTest, ColumnSettingsSave)
{
    RatePayColumns c(*declStore, shell::AuthList::all());
    ASSERT_OK(c.load());
    const QStringList before = storedColumns();
    for (const QString& name : {u"税率"_s, u"备注"_s, u"税率"_s, u"部门名称"_s}) {
        c.add();
        c.typeName(int(c.rows().size() - 1), name);
    }
    // An empty name refuses with nothing written; so does a title no entry has.
    c.add();
    QStringList told;
    // A repeated field, here the second 税率, only draws a warning through the callback; the save
    // goes on to the empty name, which does refuse.
    RatePayColumns::SaveOutcome out = c.save([&](const QString& m) { told << m; });
    EXPECT_FALSE(out.saved);
    EXPECT_EQ(out.message, u"表格中字段不能为空,否则不可以保存！"_s);
    EXPECT_EQ(told, QStringList{u"表格中是否有重复的字段,否则不可以保存！"_s});
    EXPECT_EQ(storedColumns(), before);
    c.typeName(int(c.rows().size() - 1), u"自编栏目"_s);
    out = c.save({});
    EXPECT_EQ(out.message, u"栏目[自编栏目]不是可选的字段,不可以保存！"_s);
    EXPECT_EQ(storedColumns(), before);
    EXPECT_FALSE(c.IsSave);

    ASSERT_EQ(c.remove(int(c.rows().size() - 1)), QString());
    // Positions 6 and 7 are 备注 and 部门名称 only because the first save already took the second 税率 out
    // of the rows in memory, although it wrote nothing. Before that, 部门名称 stood at 8.
    c.swap(6, 7); // 备注 after 部门名称
    out = c.save({});
    EXPECT_TRUE(out.saved);
    EXPECT_EQ(out.message, u"保存成功！"_s);
    EXPECT_TRUE(c.IsSave);
    // Saving numbers the rows by position, and an added row takes table, field, sum flag and
    // alignment from its entry: 税率 brings √ and 7, 备注 no flag and 1.
    EXPECT_EQ(storedColumns(), (QStringList{
                                   u"1 税款所属期 WA_WjData.iYear  4 1"_s,
                                   u"2 人员编号 WA_WjData.cPsn_Num  1 1"_s,
                                   u"3 人员姓名 WA_WjData.cPsn_Name  1 1"_s,
                                   u"4 应纳税所得额 wa_sds.yIncomForTax √ 1 1"_s,
                                   u"5 扣缴所得税额 wa_sds.yTax √ 1 1"_s,
                                   u"6 税率 wa_sds.iRate_tax √ 7 1"_s,
                                   u"7 部门名称 department.cdepname  1 1"_s,
                                   u"8 备注 wa_psn.cMemo  1 1"_s,
                               }));
    EXPECT_EQ(names(c).mid(5), (QStringList{u"6:税率"_s, u"7:部门名称"_s, u"8:备注"_s}));
}

// Writes every row and then one more with a taken id: the database refuses half-way.
class FailingColumnStore : public DeclarationStore
{
public:
    using DeclarationStore::DeclarationStore;
    Status saveItemRows(const QList<RatePayItem>& rows) override
    {
        // The duplicate goes last, so the good rows come before the key violation and only a
        // rollback can restore the table. The list must not be empty, since last() is called on
        // it.
        QList<RatePayItem> broken = rows;
        broken.append(rows.last());
        return DeclarationStore::saveItemRows(broken);
    }
};

TEST_P(DeclarationSetupTest, ASaveFailingHalfWayLeavesTheListAsItWas)
{
    // Works on the same database as declStore, so storedColumns() sees what the failed save left
    // behind.
    FailingColumnStore failing(db());
    RatePayColumns c(failing, shell::AuthList::all());
    ASSERT_OK(c.load());
    const QStringList before = storedColumns();
    c.add();
    c.typeName(5, u"税率"_s);
    const RatePayColumns::SaveOutcome out = c.save({});
    EXPECT_FALSE(out.saved);
    EXPECT_TRUE(out.message.startsWith(u"保存失败！"_s)) << out.message.toStdString();
    EXPECT_GT(out.message.size(), 5);
    EXPECT_EQ(storedColumns(), before);
    // The sixth row stays in memory and unsaved, so the edit is not lost with the rollback.
    EXPECT_EQ(c.rows().size(), 6);
    EXPECT_FALSE(c.IsSave);
}

WJ_INSTANTIATE_DB_TEST(DeclarationSetupTest);

} // namespace
} // namespace wj::tax::test
