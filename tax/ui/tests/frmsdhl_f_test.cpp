/*
 * Tests the exchange rate dialog and the tax hooks that open it when the month has no rate. Each
 * test starts in an open month with wages in dollars; the dialog reads and writes the rate table
 * through the store and hands the accepted rate to the shared run data. The hooks work on that
 * same run data, so changing the grade or the stored rate between calls changes what they answer.
 * Closing the month is done by raising the grade's last month.
 */
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/windowregistry.h"
#include "tax/tests/taxfixture.h"
#include "tax/ui/frmsdhl_f.h"
#include "tax/ui/taxinstall.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using wj::money::Decimal;
using wj::test::ScriptedMessageService;
using namespace wj::tax;

namespace {

// A key typed into a widget, through its event filters as a real key would go.
void press(QWidget* w, int key, const QString& text = {})
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &up);
}

// The text must be a valid number, as the result is taken without a check.
Decimal dec(const char* text)
{
    return *Decimal::fromText(QString::fromLatin1(text));
}

class RateDialogTest : public test::TaxDbTest
{
protected:
    void SetUp() override
    {
        TaxDbTest::SetUp();
        // A failed assertion in the base SetUp returns only from there, so a fatal failure has to
        // be checked here as well as a skip.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The local currency, and 美元 converting local = foreign × rate, as the rule reads them.
        ASSERT_TRUE(db().execute(u"INSERT INTO foreigncurrency (cexch_name, cexch_code, iotherused, bcal) VALUES "
                                 "('人民币', 'RMB', -1, 1), ('美元', 'USD', 0, 1)"_s));
        // Name and code in one field, separated by a space; messages quote the name alone.
        ASSERT_TRUE(db().execute(u"UPDATE WA_account SET cMoney = '美元 USD' WHERE cWjGradeNum = '001'"_s));
        login.giAccYear = Year;
        login.giMonth = Month;
        login.gcLocalCurName = u"人民币"_s;
        login.gbRateMultiply = true;
        grade.cWjGradeNum = u"001"_s;
        grade.cMoney = u"美元 USD"_s;
        // The month before the current one is the last closed one, so the rate may be edited.
        // Setting this to Month closes it.
        grade.iLastMonth = Month - 1;
        run.db = &db();
        run.login = &login;
        run.grade = &grade;
        run.rateDecimals = [](const QString&) { return 4; };
        // The hooks read login and grade through the pointers in run, so later changes in a test
        // take effect without registering again.
        wj::tax::registerTaxHooks(registry, run);
    }

    std::unique_ptr<frmSDHL_f> dialog()
    {
        // The dialog writes its result into run.miRate, which is why the tests can read the rate
        // there after OK.
        auto d = std::make_unique<frmSDHL_f>(store, run.rateMonth(), 4, RateReference{}, run.miRate);
        // Points into the newest dialog; a second call moves it, and it must not be used once that
        // dialog is gone.
        box = d->findChild<QLineEdit*>(u"txtHL"_s);
        return d;
    }
    void type(const QString& keys)
    {
        // Digits and the point get their own key codes. Other characters are all sent as Key_A,
        // with the real character in the text.
        for (const QChar c : keys)
            press(box, c.unicode() == u'.' ? Qt::Key_Period : (c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A), c);
    }
    int rateRows() { return db().scalar(u"SELECT count(*) FROM WA_currency"_s).valueOr().toInt(); }
    Decimal storedRate() { return *Decimal::fromVariant(db().scalar(u"SELECT iFlat FROM WA_currency"_s).valueOr()); }

    wj::shell::LoginContext login;
    wj::shell::Grade grade;
    TaxRun run;
    wj::shell::WindowRegistry registry;
    RateStore store{m_db};
    ScriptedMessageService messages;
    QLineEdit* box = nullptr;
};

TEST_P(RateDialogTest, LoadShowsTheStoredRateAndAMissingCurrencyEvenWhenSilent)
{
    setRate(0.85);
    auto d = dialog();
    EXPECT_EQ(box->text(), u"0.85"_s);
    EXPECT_EQ(run.miRate, dec("0.85"));
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(d->findChild<QLabel*>(u"lblTitle"_s)->text(), u"美元 USD"_s);

    grade.cMoney = u"英镑 GBP"_s;
    messages.expect(u"当前币种[英镑]不存在，请设置。"_s, ScriptedMessageService::Answer::Ok)
        .withIcon(ScriptedMessageService::Icon::Information)
        .withTitle(u"工资管理"_s);
    // The rate is returned although the currency is unknown: the message informs and does not stop
    // the hook.
    EXPECT_EQ(registry.call(wj::shell::hooks::LoadExchangeRate), dec("0.85"));
    EXPECT_TRUE(messages.verify());
}

TEST_P(RateDialogTest, AClosedMonthShowsTheRateAndWritesNothing)
{
    grade.iLastMonth = Month;
    {
        auto d = dialog();
        EXPECT_FALSE(box->isEnabled());
        EXPECT_FALSE(d->findChild<QPushButton*>(u"cmdCZ"_s)->isEnabled());
        // A value other than 0, so that the 0 expected below must come from OK.
        run.miRate = dec("3");
        d->cmdOK_Click();
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_EQ(run.miRate, Decimal()) << "an empty box gives 0";
    }
    setRate(7.5);
    ASSERT_TRUE(db().execute(u"UPDATE WA_currency SET iFlat = 7.5"_s));
    auto d = dialog();
    d->cmdOK_Click();
    EXPECT_EQ(run.miRate, dec("7.5"));
    EXPECT_EQ(rateRows(), 1);
}

TEST_P(RateDialogTest, KeyFilterLooksAtTheTextWithTheCurrencysRateDecimals)
{
    auto d = dialog();
    type(u".-a"_s);
    EXPECT_EQ(box->text(), QString()) << "no point into an empty box, no minus, no letter";
    type(u"8.2765"_s);
    EXPECT_EQ(box->text(), u"8.2765"_s);
    type(u"9"_s);
    // At the front a digit would not add a decimal, yet it is refused: the filter counts the four
    // decimals in the whole text, wherever the cursor stands.
    box->setCursorPosition(0);
    type(u"1"_s);
    EXPECT_EQ(box->text(), u"8.2765"_s) << "no further digit anywhere";
    // Position 6 is the end of 8.2765, so Backspace takes the 5 away and leaves room for one
    // decimal, but not for another point.
    box->setCursorPosition(6);
    press(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), u"8.276"_s);
    type(u"."_s);
    EXPECT_EQ(box->text(), u"8.276"_s) << "a second point";
    box->clear();
    QGuiApplication::clipboard()->setText(u"12a"_s);
    // Pasting sends no single keys, so the pasted text has to be checked as a whole: 12a is
    // refused, 12.34 goes in.
    box->paste();
    EXPECT_EQ(box->text(), QString()) << "pasted letters";
    QGuiApplication::clipboard()->setText(u"12.34"_s);
    box->paste();
    EXPECT_EQ(box->text(), u"12.34"_s);
    // Esc does not close it.
    d->show();
    press(d.get(), Qt::Key_Escape);
    EXPECT_TRUE(d->isVisible());
    wj::test::screenshot(*d, u"frmSDHL_f"_s);
}

TEST_P(RateDialogTest, OkRefusesBadRatesThenInsertsAndLaterUpdates)
{
    using Answer = ScriptedMessageService::Answer;
    auto d = dialog();
    // An empty box, a zero and a number too long each have their own message. 99999999.5 is too
    // long, while 99999999 is accepted below.
    for (const auto& [text, message] : {std::pair{u""_s, u"汇率不能为空！"_s}, std::pair{u"0"_s, u"汇率不能为 0 ！"_s},
                                        std::pair{u"99999999.5"_s, u"汇率超长，请重新输入！"_s}}) {
        box->setText(text);
        messages.expect(message, Answer::Ok)
            .withTitle(u"个人所得税"_s)
            .withIcon(ScriptedMessageService::Icon::Information);
        d->cmdOK_Click();
        EXPECT_NE(d->result(), QDialog::Accepted);
    }
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(rateRows(), 0);
    box->setText(u"99999999"_s);
    d->cmdOK_Click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(storedRate(), dec("99999999"));
    // Loads the rate just stored, so its OK changes the existing row and the count stays at 1.
    auto again = dialog();
    EXPECT_EQ(box->text(), u"99999999"_s);
    box->setText(u"8.2765"_s);
    again->cmdOK_Click();
    EXPECT_EQ(rateRows(), 1);
    EXPECT_EQ(storedRate(), dec("8.2765"));
    EXPECT_EQ(run.miRate, dec("8.2765"));
    // The month is stored as year and two-digit month.
    EXPECT_EQ(db().scalar(u"SELECT cHLDate FROM WA_currency"_s).valueOr().toString(), u"2024.05"_s);
}

TEST_P(RateDialogTest, AFailingWriteKeepsTheDialogOpenAndWritesNothing)
{
    // SQLite can raise the error inside the trigger, while PostgreSQL needs a function for it.
    // Both refuse inserts, which is what OK does while the table is empty.
    if (isSqlite()) {
        ASSERT_TRUE(db().execute(u"CREATE TRIGGER refuse_rate BEFORE INSERT ON WA_currency "
                                 "BEGIN SELECT RAISE(ABORT, 'rate refused'); END"_s));
    } else {
        ASSERT_TRUE(db().execute(u"CREATE FUNCTION refuse_rate() RETURNS trigger AS $$ BEGIN "
                                 "RAISE EXCEPTION 'rate refused'; END $$ LANGUAGE plpgsql"_s));
        ASSERT_TRUE(db().execute(u"CREATE TRIGGER refuse_rate BEFORE INSERT ON WA_currency "
                                 "FOR EACH ROW EXECUTE FUNCTION refuse_rate()"_s));
    }
    auto d = dialog();
    box->setText(u"8"_s);
    // Only the start is fixed, since the database's own error text follows it.
    messages.expect(wj::test::containsText(u"汇率保存失败："_s), ScriptedMessageService::Answer::Ok)
        .withIcon(ScriptedMessageService::Icon::Critical)
        .withTitle(u"个人所得税"_s);
    d->cmdOK_Click();
    EXPECT_TRUE(messages.verify());
    EXPECT_NE(d->result(), QDialog::Accepted);
    // The rate reaches the run data only after it was stored.
    EXPECT_EQ(run.miRate, Decimal());
    EXPECT_TRUE(messages.lastText().contains(u"rate refused"_s));
    EXPECT_EQ(rateRows(), 0);
}

// Sds_CalcPsn through the hook the calculation calls.
TEST_P(RateDialogTest, PersonTaxAsksForAMissingRateOnceAndRefusesWhenItStaysMissing)
{
    using wj::shell::hooks::PersonTax;
    addPerson(u"0001"_s, false);
    addPerson(u"0002"_s, true);
    int shown = 0;
    const auto typeRate = [&](const QString& rate) {
        // Queues one appearance of the dialog. The rate is captured by value because the callback
        // runs after typeRate has returned.
        messages.expectDialog(u"frmSDHL_f"_s, [&shown, rate](QDialog& d) {
            ++shown;
            d.findChild<QLineEdit*>(u"txtHL"_s)->setText(rate);
            static_cast<frmSDHL_f&>(d).cmdOK_Click();
            return d.result();
        });
    };
    setRate(0);
    typeRate(u"8"_s);
    auto answer = registry.call(PersonTax, wj::shell::PersonTaxRequest{u"0001"_s, dec("500")});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->refusal, QString());
    // 500 at rate 8 is 4000 in local currency; a tax of 175 on it, divided by 8, is 21.875 and is
    // rounded up.
    EXPECT_EQ(answer->tax, dec("21.88"));
    EXPECT_EQ(shown, 1) << "a stored 0 counts as missing";
    answer = registry.call(PersonTax, wj::shell::PersonTaxRequest{u"0002"_s, dec("1000")});
    // 8000 local less the foreigner's 4800: 3200 at 15 % less 125 is 355, 44.375 in dollars.
    EXPECT_EQ(answer->tax, dec("44.38"));
    // The rate typed for the first person is used for the second, so the dialog does not come
    // back.
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(messages.verify());

    // A closed month without a rate: the dialog only shows, and the rule refuses.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_currency"_s));
    grade.iLastMonth = Month;
    // The dialog does appear in a closed month, but its OK with an empty box gives 0, which still
    // counts as no rate.
    typeRate(QString());
    answer = registry.call(PersonTax, wj::shell::PersonTaxRequest{u"0001"_s, dec("500")});
    EXPECT_EQ(answer->refusal, kNoRateText);
    EXPECT_EQ(rateRows(), 0);
    EXPECT_TRUE(messages.verify());

    // The rule of the month gives the same refusal; no dialog is queued for this call.
    const auto rule = registry.call(wj::shell::hooks::TaxRuleOfMonth);
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->refusal, kNoRateText);
}

WJ_INSTANTIATE_DB_TEST(RateDialogTest);

} // namespace
