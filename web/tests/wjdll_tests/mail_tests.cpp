/*
 * Sends mail through SendMail and SendMail1 to an SMTP listener inside the test, then checks what
 * arrived or that nothing did. The fixture points settings.mail at the listener, and each helper
 * call runs one page with the settings as they are at that moment, so a test changes them between
 * calls. Both methods report failure through the error state; SendMail1 also writes the reason
 * into the page, which is why its tests look at the body.
 */
#include "pagefixture.h"

namespace wjweb::test {
namespace {

constexpr const char* kSmtpUser = "site@example.com";
constexpr const char* kSmtpPassword = "smtp-pass-4711";

// Adds a listener and a matching mail account to the page fixture. The base class is built first,
// so the settings exist before the constructor fills them.
class MailTest : public PageTest
{
protected:
    MailTest() : smtp(kSmtpUser, kSmtpPassword)
    {
        // The order is server, login name, password, sender address. The listener is already
        // constructed here, so its url() can be asked.
        settings.mail = {smtp.url(), kSmtpUser, kSmtpPassword, "site@example.com"};
    }

    PageResult sendMail(const std::string& from, const std::string& to, const std::string& subject,
                        const std::string& body)
    {
        // Capturing by reference is enough because page() runs the lambda before it returns.
        return page([&](PageContext&, wjdll& w) { w.SendMail(Variant(from), Variant(to), Variant(subject), Variant(body)); });
    }
    PageResult sendMail1(const std::string& to, const std::string& subject, const std::string& body)
    {
        return page([&](PageContext&, wjdll& w) { w.SendMail1(Variant(to), Variant(subject), Variant(body)); },
                    [](Request& r) { r.setServerVariable("REMOTE_ADDR", "127.0.0.9"); });
    }

    SmtpListener smtp;
};

TEST_F(MailTest, SendMailGoesFromTheSiteWithTheVisitorAsReplyToAndHighImportance)
{
    const PageResult r =
        sendMail("visitor@example.org", "boss@example.com", "网站留言：你好", "<p>您好，<b>世界</b></p>");
    ASSERT_EQ(r.error, 0);
    const auto mails = smtp.messages(1);
    ASSERT_EQ(mails.size(), 1u);
    const std::string& m = mails[0];
    // mail_from and rcpt belong to the SMTP envelope, the header fields to the message. The
    // visitor appears only in Reply-To; both senders are the site's own address.
    EXPECT_EQ(mailField(m, "mail_from"), "site@example.com");
    EXPECT_EQ(mailField(m, "rcpt"), "boss@example.com");
    EXPECT_EQ(mailField(m, "header From"), "site@example.com");
    EXPECT_EQ(mailField(m, "header Reply-To"), "visitor@example.org");
    EXPECT_EQ(mailField(m, "header To"), "boss@example.com");
    EXPECT_EQ(mailField(m, "subject"), "网站留言：你好");
    // rfind with position 0 tests only the beginning. The raw header has to be a Base64 encoded
    // word, while the "subject" field above gives the decoded text.
    EXPECT_EQ(mailField(m, "header Subject").rfind("=?UTF-8?B?", 0), 0u);
    EXPECT_EQ(mailField(m, "header Importance"), "High");
    EXPECT_EQ(mailField(m, "header X-Priority"), "1");
    EXPECT_EQ(mailField(m, "header Content-Type"), "text/html; charset=UTF-8");
    EXPECT_EQ(mailField(m, "header Content-Transfer-Encoding"), "base64");
    EXPECT_EQ(mailField(m, "header Originating-IP"), "");
    EXPECT_EQ(mailBody(m), "<p>您好，<b>世界</b></p>");
}

TEST_F(MailTest, ALongChineseSubjectIsFoldedIntoWordsThatDecodeWhole)
{
    // Five characters of three bytes, 30 times, make 450 bytes or 600 Base64 characters. An
    // encoded word may have at most 75, so the subject must be split, and never inside a
    // character's three bytes.
    std::string subject;
    for (int n = 0; n < 30; ++n)
        subject += "很长的主题";
    ASSERT_EQ(sendMail("", "boss@example.com", subject, "x").error, 0);
    const auto mails = smtp.messages(1);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mailField(mails[0], "subject"), subject);
    EXPECT_EQ(mailField(mails[0], "header Reply-To"), "");
}

TEST_F(MailTest, SendMail1AddsTheVisitorsAddressUnlessTurnedOff)
{
    ASSERT_EQ(sendMail1("boss@example.com", "订单", "<p>新订单</p>").body, "");
    // Takes effect on the next mail because page() builds a new PageContext from the settings each
    // time.
    settings.originatingIp = false;
    ASSERT_EQ(sendMail1("boss@example.com", "订单 2", "<p>新订单</p>").body, "");
    const auto mails = smtp.messages(2);
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mailField(mails[0], "header Originating-IP"), "127.0.0.9");
    // SendMail1 marks urgency by X-Priority alone, whereas SendMail sets Importance as well.
    EXPECT_EQ(mailField(mails[0], "header X-Priority"), "1");
    EXPECT_EQ(mailField(mails[0], "header From"), "site@example.com");
    EXPECT_EQ(mailField(mails[0], "header Importance"), "");
    EXPECT_EQ(mailField(mails[0], "subject"), "订单");
    EXPECT_EQ(mailBody(mails[0]), "<p>新订单</p>");
    EXPECT_EQ(mailField(mails[1], "header Originating-IP"), "");
}

TEST_F(MailTest, ALineBreakOrABadAddressRefusesTheMailBeforeAnyConnection)
{
    struct Case
    {
        const char* name;
        std::string from, to, subject;
        // The two reply address cases set this to false, since SendMail1 takes no sender argument.
        bool sendMail1Too; // the fault is in a field SendMail1 has as well
        std::string reason;
    };
    const std::string content = "主题或正文含有不能发送的字符";
    const std::string recipient = "收件人地址不正确";
    const std::string replyTo = "回复地址不正确";
    const Case cases[] = {
        {"subject with CRLF", "visitor@example.org", "boss@example.com", "hi\r\nBcc: x@example.org", true,
         content},
        {"subject with LF", "visitor@example.org", "boss@example.com", "hi\nBcc: x@example.org", true,
         content},
        {"recipient with CRLF", "visitor@example.org", "boss@example.com\r\nBcc: x@example.org", "hi", true,
         recipient},
        {"two recipients", "visitor@example.org", "boss@example.com,x@example.org", "hi", true, recipient},
        {"no recipient", "visitor@example.org", "", "hi", true, recipient},
        {"reply address with LF", "visitor@example.org\nBcc: x@example.org", "boss@example.com", "hi", false,
         replyTo},
        {"a reply address that is none", "visitor", "boss@example.com", "hi", false, replyTo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled inside the page because PageResult carries only the error number, not its
        // description.
        std::string description;
        const PageResult r = page([&](PageContext&, wjdll& w) {
            w.SendMail(Variant(c.from), Variant(c.to), Variant(c.subject), Variant("body"));
            description = Err().description;
        });
        EXPECT_EQ(r.error, errors::MailRefused);
        EXPECT_EQ(description, c.reason);
        if (c.sendMail1Too) {
            // SendMail1 writes the error's description before its own words.
            const PageResult one = sendMail1(c.to, c.subject, "body");
            // A bad recipient, for instance, gives "收件人地址不正确 Send wrong". The error stays set
            // after the text is written, so a page can test either.
            EXPECT_EQ(one.body, c.reason + " Send wrong");
            EXPECT_EQ(one.error, errors::MailRefused);
        }
    }
    // An empty mailbox alone would not show that the check comes first; the connection count does.
    EXPECT_EQ(smtp.connections(), 0);
    EXPECT_TRUE(smtp.messages().empty());
}

TEST_F(MailTest, AFailedLoginWritesItsReasonAndNeverThePassword)
{
    // Only the settings change; the listener still expects the password it was built with, so the
    // login itself fails.
    settings.mail.password = "wrong-pass-0815";
    const PageResult r = sendMail1("boss@example.com", "hi", "body");
    EXPECT_EQ(r.body, "邮件服务器拒绝了网站邮件账户的登录 Send wrong");
    EXPECT_EQ(r.error, errors::MailFailed);
    // Makes sure a failure line was logged at all, or the search for the password below would
    // prove nothing.
    EXPECT_TRUE(logHas("could not be sent"));
    for (const auto& line : log)
        EXPECT_EQ(line.find("wrong-pass-0815"), std::string::npos) << line;
    EXPECT_TRUE(smtp.messages().empty());

    // Only this call's own failure is reported: a clean send after an old error writes nothing.
    settings.mail.password = kSmtpPassword;
    Err().raise(errors::DatabaseFailed, "left over");
    EXPECT_EQ(sendMail1("boss@example.com", "hi", "body").body, "");
    EXPECT_EQ(Err().number, 0);
}

TEST_F(MailTest, ARecipientTheServerRefusesIsNamedAsTheReason)
{
    std::string description;
    const PageResult r = page([&](PageContext&, wjdll& w) {
        // The address is well formed and passes the component's own check, so the refusal comes
        // from the server and counts as MailFailed, not MailRefused.
        w.SendMail(Variant("visitor@example.org"), Variant("nobody@refused.example.com"), Variant("hi"),
                   Variant("x"));
        description = Err().description;
    });
    EXPECT_EQ(r.error, errors::MailFailed);
    EXPECT_EQ(description, "邮件服务器拒绝了收件人地址");
    EXPECT_EQ(sendMail1("nobody@refused.example.com", "hi", "x").body,
              "邮件服务器拒绝了收件人地址 Send wrong");
    EXPECT_TRUE(smtp.messages().empty());

    // A server that is not there.
    settings.mail.url = "smtp://127.0.0.1:1";
    EXPECT_EQ(sendMail1("boss@example.com", "hi", "x").body, "无法连接邮件服务器 Send wrong");
}

TEST_F(MailTest, WithoutAMailAccountNothingIsSent)
{
    // Resets every mail field to its default, so the send stops with an error of its own before
    // any connection.
    settings.mail = {};
    EXPECT_EQ(sendMail("visitor@example.org", "boss@example.com", "hi", "body").error, errors::MailNotConfigured);
    EXPECT_EQ(sendMail1("boss@example.com", "hi", "body").body, "网站没有设置邮件账户 Send wrong");
    settings.mail = {smtp.url(), kSmtpUser, "", "site@example.com"};
    EXPECT_EQ(sendMail("visitor@example.org", "boss@example.com", "hi", "body").error, errors::MailNotConfigured);
    EXPECT_EQ(smtp.connections(), 0);
}

} // namespace
} // namespace wjweb::test
