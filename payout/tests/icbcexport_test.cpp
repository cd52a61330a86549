/*
 * Checks the path from payout rows to a finished pay file: payees are read from the rows, the
 * configuration is loaded, the operator's entries are changed, the bytes are built and then
 * written to disk. Each export takes two folders, the shared one first and the operator's second,
 * and is loaded before anything is built from it. A step that fails answers with a notice whose
 * exact text is compared, while an empty optional means success. The payee test needs no folders
 * and so runs without the fixture.
 */
#include "bankfixture.h"
#include "icbcfixture.h"
#include "payout/icbcexport.h"
#include "platform/text/gbktext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace wj::payout::test {
namespace {

using IcbcExportTest = IcbcTest;

TEST_F(IcbcExportTest, GoldenFileWithCitiesFenAndTotals)
{
    IcbcExport e(system.path(), user.path());
    ASSERT_FALSE(e.load().has_value());
    // Seven is the number of columns marked src="user" in kConfig; the three marked "sys" are not
    // offered to the operator.
    ASSERT_EQ(e.entries().size(), 7);
    EXPECT_EQ(e.entries()[0].name, u"num"_s);
    EXPECT_EQ(e.entries()[0].caption, u"报销号"_s);
    EXPECT_EQ(e.entries()[0].length, 10);

    // Amounts become whole fen row by row: 1234.505 rounds up to 123451 and 0.1 gives 10, so the
    // total line reads 123461. The first four digits of an account pick the city: 0200 is in
    // kCities and yields 北京 and 北京市, while 9999 is not, which leaves province and city empty and
    // writes 0000. The bank name "ignored" from the configuration must not appear in the output.
    const IcbcExport::Built b = e.build({{u"0200123456"_s, u"张三"_s, yuan(u"1234.505")},
                                         {u"9999000"_s, u"李四"_s, yuan(u"0.1")}},
                                        day);
    ASSERT_FALSE(b.notice.has_value()) << b.notice->text.toStdString();
    const QString expected = u"#总计信息\r\n"
                             u"#注意：本文件中的金额均以分为单位！\r\n"
                             u"#币种|日期|总计标志|总金额|总笔数|\r\n"
                             u"RMB|20261214|2|123461|2|\r\n"
                             u"#明细指令信息\r\n"
                             u"#币种|日期|明细标志|顺序号|报销号|单据张数|付款帐号开户行|付款帐号|付款帐号名称|"
                             u"收款帐号开户行|收款帐号省份|收款帐号地市|收款帐号地区码|收款帐号|收款帐号名称|金额|"
                             u"汇款用途|备注信息|\r\n"
                             u"RMB|20261214|1|1|A01|2|工行北京分行|0200001|某公司||北京|北京市|0200|0200123456|"
                             u"张三|123451|工资||\r\n"
                             u"RMB|20261214|1|2|A01|2|工行北京分行|0200001|某公司||||0000|9999000|李四|10|工资||\r\n"
                             u"*\r\n"_s;
    EXPECT_EQ(b.bytes, text::toGbk(expected));

    const QString target = user.filePath(u"out.bxt"_s);
    ASSERT_FALSE(e.write(target, b.bytes).has_value());
    EXPECT_EQ(read(target), b.bytes);
    EXPECT_EQ(e.saveDialog().name, u"工行代发文件"_s);
    EXPECT_EQ(e.saveDialog().filter, u"bxt(定长文件) (*.bxt)"_s);
}

TEST(IcbcPayeesTest, PayeesFromThePayoutRows)
{
    BankPluginRows rows;
    rows.columns = QStringList{u"cPsn_Num"_s, u"cPsn_Name"_s, u"cDept_Num"_s, u"caccount"_s, u"F_7"_s, u"F_3"_s};
    // The net pay arrives as a double, as text and as a null value; the null one must become zero.
    // The third person also has no account and is still returned as a payee.
    rows.rows << QVariantList{u"0001"_s, u"张三"_s, u"01"_s, u"0200123"_s, 5.0, 1234.5}
              << QVariantList{u"0002"_s, u"李四"_s, u"01"_s, u"1001"_s, 5.0, u"1000000.05"_s}
              << QVariantList{u"0003"_s, u"王五"_s, u"02"_s, QString(), 5.0, QVariant()};
    const std::optional<QList<IcbcPayee>> payees = icbcPayees(rows);
    ASSERT_TRUE(payees.has_value());
    ASSERT_EQ(payees->size(), 3);
    EXPECT_EQ((*payees)[0].account, u"0200123"_s);
    EXPECT_EQ((*payees)[0].name, u"张三"_s);
    EXPECT_EQ((*payees)[0].pay, yuan(u"1234.5"));
    EXPECT_EQ((*payees)[1].pay, yuan(u"1000000.05"));
    EXPECT_EQ((*payees)[2].pay, money::Currency());

    // Without the net pay (an item the operator may not see) there is nothing to export.
    rows.columns.removeLast();
    // The cells are cut along with the header so that columns and values stay aligned and the
    // missing F_3 is the only difference.
    for (QVariantList& r : rows.rows)
        r.removeLast();
    EXPECT_FALSE(icbcPayees(rows).has_value());
}

TEST_F(IcbcExportTest, RefusalsStopTheFile)
{
    struct Case
    {
        const char* entry;
        QString text;
        int payees;
        QString pay;
        QString message;
    };
    // The limits come from kConfig: 50000 for one payment, 3 records, and mandatory="1" for the
    // entries that may not be empty. Blanks alone count as empty. The last two cases set "num" to
    // nothing only to fill the field, since that entry is optional and raises no notice itself.
    const QList<Case> cases{
        {"vouchernum", u""_s, 1, u"1"_s, u"   单据张数不能为空！   "_s},
        {"vouchernum", u"两张"_s, 1, u"1"_s, u"   单据张数只能输入数字！   "_s},
        {"payeraccount", u"02-00"_s, 1, u"1"_s, u"   付款帐号只能输入数字！   "_s},
        {"paybankname", u"  "_s, 1, u"1"_s, u"   付款帐号开户行不能为空！   "_s},
        {"num", u""_s, 1, u"50000.01"_s, u"   金额单笔不得超过50000！   "_s},
        {"num", u""_s, 4, u"1"_s, u"   提交的文件中明细记录不能超过3笔！   "_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // A new export for each case keeps the text set by one case from causing the refusal in
        // the next.
        IcbcExport e(system.path(), user.path());
        ASSERT_FALSE(e.load().has_value());
        e.setEntryText(QString::fromLatin1(c.entry), c.text);
        // This makes c.payees copies of the same payee; four of them exceed the limit of three.
        const QList<IcbcPayee> payees(c.payees, IcbcPayee{u"0200"_s, u"王五"_s, yuan(c.pay)});
        const IcbcExport::Built b = e.build(payees, day);
        ASSERT_TRUE(b.notice.has_value());
        EXPECT_EQ(b.notice->text, c.message);
        EXPECT_EQ(b.notice->title, u"银行代发"_s);
        EXPECT_EQ(b.notice->icon, Notice::Icon::Critical);
        EXPECT_TRUE(b.bytes.isEmpty());
    }
    // 50000.00 exactly is still allowed.
    IcbcExport e(system.path(), user.path());
    ASSERT_FALSE(e.load().has_value());
    EXPECT_FALSE(e.build({{u"0200"_s, u"王五"_s, yuan(u"50000")}}, day).notice.has_value());
}

TEST_F(IcbcExportTest, MissingFilesAndTheOperatorsOwnEntries)
{
    QTemporaryDir empty;
    IcbcExport none(empty.path(), user.path());
    ASSERT_TRUE(none.load().has_value());
    EXPECT_EQ(none.load()->text, u"   银行代发配置XML文件“icbc.xml”未找到！   "_s);
    EXPECT_TRUE(none.entries().isEmpty());

    // Typed entries go to the operator's file; the shared one stays as it was.
    IcbcExport e(system.path(), user.path());
    ASSERT_FALSE(e.load().has_value());
    e.setEntryText(u"memo"_s, u"十二月"_s);
    ASSERT_FALSE(e.saveEntries().has_value());
    EXPECT_EQ(read(system.filePath(u"icbc.xml"_s)), kConfig);
    IcbcExport again(system.path(), user.path());
    ASSERT_FALSE(again.load().has_value());
    // The memo column comes last in kConfig, so last() is the entry typed above, now read back
    // through the operator's folder.
    EXPECT_EQ(again.entries().last().text, u"十二月"_s);

    // The city list is removed after a successful load, so it is build that has to notice the gap.
    ASSERT_TRUE(QFile::remove(system.filePath(u"icbccitycode.xml"_s)));
    const IcbcExport::Built b = again.build({{u"0200"_s, u"王五"_s, yuan(u"1")}}, day);
    ASSERT_TRUE(b.notice.has_value());
    EXPECT_EQ(b.notice->text, u"   银行代发配置XML文件“icbccitycode.xml”未找到！   "_s);
}

TEST_F(IcbcExportTest, FailedWritesLeaveAnExistingFileAlone)
{
    IcbcExport e(system.path(), user.path());
    ASSERT_FALSE(e.load().has_value());
    const QString target = user.filePath(u"old.bxt"_s);
    put(target, "old");
    // Ten Chinese characters at two bytes each plus four for ".bxt" make the 24, although the name
    // has only 14 characters.
    const QString longTitle = user.filePath(u"工行代发文件工行代发.bxt"_s); // 24 bytes
    const std::optional<Notice> tooLong = e.write(longTitle, "new");
    ASSERT_TRUE(tooLong.has_value());
    EXPECT_EQ(tooLong->text, u"   文件名太长,传输无效   "_s);
    const std::optional<Notice> bad = e.write(user.filePath(u"nofolder/x.bxt"_s), "new");
    ASSERT_TRUE(bad.has_value());
    EXPECT_EQ(bad->text, u"   文件名不合法，不能输出文件。   "_s);
    EXPECT_EQ(read(target), "old");
    // The operator's folder starts empty, so this also shows that neither failed write left a
    // partial or temporary file beside the old one.
    EXPECT_EQ(QDir(user.path()).entryList(QDir::Files), QStringList{u"old.bxt"_s});
}

} // namespace
} // namespace wj::payout::test
