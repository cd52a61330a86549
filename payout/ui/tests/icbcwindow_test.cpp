/*
 * Checks the bank export window from its rows to the file it writes. load builds a label and a
 * text box for each of the seven configured entries; cmdOK checks the entries, asks for a file
 * name, writes the file in GBK and keeps the typed values in the operator's own copy of icbc.xml.
 * The shared copy must stay as it was, which is why the window is given two directories, system
 * and user.
 */
#include "payout/tests/icbcfixture.h"
#include "payout/ui/frmicbcbank.h"
#include "platform/text/gbktext.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace wj::payout::test {
namespace {

using Answer = ui::MessageService::Answer;
using Kind = wj::test::ScriptedMessageService::Kind;

class IcbcWindowTest : public IcbcTest
{
protected:
    std::unique_ptr<frmICBCBank> window(QList<IcbcPayee> payees)
    {
        // The day comes from the fixture and not from the clock, since the expected file text
        // contains it.
        return std::make_unique<frmICBCBank>(IcbcExport(system.path(), user.path()), std::move(payees), day);
    }
    // A member, so that it exists before a test makes its window and is still there when the
    // window goes.
    wj::test::ScriptedMessageService messages;
};

TEST_F(IcbcWindowTest, RowsFromTheConfigurationTypedEntriesAndTheSavedFile)
{
    auto w = window({{u"0200123456"_s, u"张三"_s, yuan(u"1234.5")}, {u"1001888"_s, u"李四"_s, yuan(u"10")}});
    ASSERT_TRUE(w->load());
    const QList<QLineEdit*> boxes = w->textBoxes();
    ASSERT_EQ(boxes.size(), 7);
    EXPECT_EQ(boxes[1]->objectName(), u"txtBank2"_s);
    EXPECT_EQ(boxes[1]->property("Tag").toString(), u"vouchernum"_s);
    EXPECT_EQ(boxes[1]->text(), u"2"_s);
    EXPECT_EQ(boxes[1]->maxLength(), 5);
    auto* label = w->frame()->findChild<QLabel*>(u"lblBank2"_s);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), u"单据张数"_s);
    // The rows stand one under the other, each text box right of its label.
    EXPECT_LT(boxes[0]->geometry().bottom(), boxes[1]->geometry().top());
    EXPECT_GE(boxes[1]->geometry().left(), label->geometry().right());
    EXPECT_LE(boxes.last()->geometry().bottom(), w->frame()->height());
    auto* ok = w->findChild<QPushButton*>(u"cmdOK"_s);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    EXPECT_GT(ok->geometry().top(), w->frame()->geometry().bottom());

    wj::test::screenshot(*w, u"frmICBCBank"_s);

    // A blank mandatory entry refuses, nothing is written.
    boxes[1]->setText(QString());
    messages.expect(u"   单据张数不能为空！   "_s, Answer::Ok)
        .withTitle(u"银行代发"_s)
        .withIcon(ui::MessageService::Icon::Critical);
    ok->click();
    EXPECT_TRUE(messages.verify());

    boxes[1]->setText(u"3"_s);
    boxes.last()->setText(u"十二月工资"_s);
    const QString target = user.filePath(u"工行.bxt"_s);
    // This answers the file dialog that the click opens, so it must be scripted first.
    messages.expectFile(Kind::SaveFile, target);
    ok->click();
    EXPECT_TRUE(messages.verify());
    // The dialog is offered a name under the home directory, while the file goes to the path that
    // was answered.
    EXPECT_EQ(messages.records().last().text, QDir::homePath() + u"/工行代发文件"_s);
    EXPECT_EQ(messages.records().last().filter, u"bxt(定长文件) (*.bxt)"_s);
    const QString file = text::fromGbk(read(target));
    EXPECT_TRUE(file.startsWith(u"#总计信息\r\n"_s));
    // Amounts are written in 分: 1234.50 + 10.00 = 1244.50 becomes 124450, and the 10.00 of the
    // second payee becomes 1000.
    EXPECT_TRUE(file.contains(u"\r\nRMB|20261214|2|124450|2|\r\n"_s));
    EXPECT_TRUE(file.contains(u"|1|2|A01|3|"_s));
    EXPECT_TRUE(file.contains(u"|上海|上海市|1001|1001888|李四|1000|工资|十二月工资|\r\n"_s));
    EXPECT_TRUE(file.endsWith(u"\r\n*\r\n"_s));

    // The typed entries come back in the next window; the shared file is untouched.
    auto again = window({});
    ASSERT_TRUE(again->load());
    // The second load must replace the rows of the first, or there would be 14 boxes and labels.
    ASSERT_TRUE(again->load());
    ASSERT_EQ(again->textBoxes().size(), 7);
    EXPECT_EQ(again->frame()->findChildren<QLabel*>().size(), 7);
    EXPECT_EQ(again->textBoxes()[1]->text(), u"3"_s);
    EXPECT_EQ(read(system.filePath(u"icbc.xml"_s)), kConfig);
}

TEST_F(IcbcWindowTest, NoRowsNoDialogAndAMissingConfigurationLeavesItEmpty)
{
    auto w = window({});
    ASSERT_TRUE(w->load());
    // Without payees the click opens neither a message nor a file dialog, so nothing is recorded.
    w->findChild<QPushButton*>(u"cmdOK"_s)->click();
    EXPECT_TRUE(messages.records().isEmpty());
    EXPECT_TRUE(messages.verify());

    // "确认" kept the entries in the operator's copy; without it and the shared file nothing is read.
    ASSERT_TRUE(QFile::remove(user.filePath(u"icbc.xml"_s)));
    ASSERT_TRUE(QFile::remove(system.filePath(u"icbc.xml"_s)));
    auto empty = window({{u"0200"_s, u"王五"_s, yuan(u"1")}});
    messages.expect(u"   银行代发配置XML文件“icbc.xml”未找到！   "_s, Answer::Ok).withTitle(u"银行代发"_s);
    EXPECT_FALSE(empty->load());
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(empty->textBoxes().isEmpty());
    EXPECT_TRUE(empty->frame()->findChildren<QLabel*>().isEmpty());
}

} // namespace
} // namespace wj::payout::test
