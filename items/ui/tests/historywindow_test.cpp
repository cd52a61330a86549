/*
 * Tests the window that builds an LSSJ call from an account, year, category, item and two months,
 * each list depending on the choices before it. The fixture registers which account years are in
 * use and fills two years of account 001 with different data. A window test then logs in, sets up
 * a connection, a chooser that uses it and a window on that chooser, and calls load() before
 * looking at the lists. The last test checks the call text alone, without a database.
 */
#include "items/historychooser.h"
#include "items/historyconnection.h"
#include "testsupport/itemaccount.h"
#include "items/ui/frmxths.h"
#include "platform/db/suitedatabase.h"
#include "testsupport/portalfixture.h"
#include "testsupport/screenshot.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::items;
using wj::test::ItemAccount;
using wj::test::ScriptedMessageService;
using Icon = wj::ui::MessageService::Icon;
using Answer = wj::ui::MessageService::Answer;

namespace {

// Payroll in use since 2024 in 001 (2024 closed, 2025 open) and 002 (2024).
// 001/2024: category 002 with 奖金, 基本工资, the text item 备注 and data in
// months 1, 2, 3 and 5; category 003 without data. 001/2025: category 005 only.
class HistoryWindowTest : public wj::test::PortalTest
{
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Clears the years in use first, so the lists depend only on the three rows inserted
        // below.
        ASSERT_TRUE(admin().database().execute(u"DELETE FROM UA_Account_sub"_s));
        const struct
        {
            const char16_t* account;
            int year;
            int closing;
        } uses[] = {{u"001", 2024, 1}, {u"001", 2025, 0}, {u"002", 2024, 0}};
        // Each year counts as used from its own 1 January, which the date given to the chooser is
        // later measured against.
        for (const auto& u : uses)
            ASSERT_TRUE(admin().database().execute(u"INSERT INTO UA_Account_sub (cAcc_Id, iYear, cSub_Id, "
                                                   "dSubSysUsed, bClosing) VALUES (?, ?, 'WA', ?, ?)"_s,
                                                   {QString::fromUtf16(u.account), u.year, QDate(u.year, 1, 1),
                                                    u.closing}));
        fillYear(u"2024"_s, [](ItemAccount& a) {
            const int bonus = a.number(u"奖金"_s);
            const int basic = a.number(u"基本工资"_s);
            const int memo = a.text(u"备注"_s);
            // The order given here is the column order the window must follow: 奖金 before 基本工资,
            // with the text item 备注 between them left out of the item list.
            a.category(u"002"_s, {1, 2, 3, bonus, memo, basic});
            a.category(u"003"_s, {1, 2, 3, basic});
            // The months are written out of order and without 4, so the window has to sort them
            // and show the gap.
            for (int month : {5, 1, 3, 2})
                a.data(u"002"_s, u"0001"_s, month, {{basic, 100 * month}});
        });
        fillYear(u"2025"_s, [](ItemAccount& a) {
            const int basic = a.number(u"基本工资"_s);
            a.category(u"005"_s, {1, 2, 3, basic});
            a.data(u"005"_s, u"0001"_s, 1, {{basic, 1}});
        });
    }

    // Logs in to the given year just to get its connection string, fills the year over a separate
    // connection and logs out again. ItemAccount keeps its errors, so one ok() after the fill
    // covers all its calls.
    template <typename Fill>
    void fillYear(const QString& year, Fill fillIn)
    {
        auto sup = loginAt(u"SETUP"_s, u"sup"_s, year);
        wj::db::SuiteDatabase accountDb;
        ASSERT_TRUE(accountDb.open(sup->ConnectString())) << accountDb.lastError().toStdString();
        ItemAccount a(accountDb);
        fillIn(a);
        ASSERT_TRUE(a.ok()) << a.error().toStdString();
        sup->ExitLogin();
    }

    // Keeps the order of the box, so comparisons check sorting as well as content.
    static QStringList entries(QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    QComboBox* list(FrmXTHS& w, const QString& name) { return w.findChild<QComboBox*>(name); }
    static void choose(QComboBox* box, const QString& entry)
    {
        // Qt emits activated only for a choice by the user, so it is sent by hand after the index
        // is set. A missing entry ends the helper before index -1 could be sent.
        const int i = box->findText(entry);
        ASSERT_GE(i, 0) << entry.toStdString();
        box->setCurrentIndex(i);
        Q_EMIT box->activated(i);
    }

    ScriptedMessageService messages;
};

TEST_P(HistoryWindowTest, BuildsTheCallFromWhatTheOperatorMayEnter)
{
    // The login is for 2025, yet the window must start with 2024, the account's first year.
    auto sup = loginAt(u"PC-A"_s, u"sup"_s, u"2025"_s);
    HistoryConnection connection(*sup);
    HistoryChooser chooser(*sup, connection, QDate(2025, 6, 1));
    QPlainTextEdit formulaBox;
    FrmXTHS w(chooser, &formulaBox);
    w.load();

    EXPECT_EQ(w.windowTitle(), u"系统函数"_s);
    EXPECT_EQ(entries(list(w, u"cboName"_s)), QStringList{u"LSSJ (历史数据)"_s});
    // 002 has no year he may enter; his login account is chosen, and its first year.
    EXPECT_EQ(entries(list(w, u"cboAccNum"_s)), QStringList{u"001"_s});
    EXPECT_EQ(entries(list(w, u"cboAccYear"_s)), (QStringList{u"2024"_s, u"2025"_s}));
    EXPECT_EQ(list(w, u"cboAccYear"_s)->currentText(), u"2024"_s);
    EXPECT_EQ(entries(list(w, u"cboWjGradeNum"_s)), (QStringList{u"002"_s, u"003"_s}));
    // Number items in column order; months with data.
    EXPECT_EQ(entries(list(w, u"cboItemName"_s)),
              (QStringList{u"应发合计"_s, u"扣款合计"_s, u"实发合计"_s, u"奖金"_s, u"基本工资"_s}));
    const QStringList months{u"1月"_s, u"2月"_s, u"3月"_s, u"5月"_s};
    EXPECT_EQ(entries(list(w, u"cboAccStartMonth"_s)), months);
    EXPECT_EQ(entries(list(w, u"cboAccEndMonth"_s)), months);

    // A first month after the last drags the last along, and the reverse.
    auto* first = list(w, u"cboAccStartMonth"_s);
    auto* last = list(w, u"cboAccEndMonth"_s);
    struct Move
    {
        QComboBox* box;
        QString entry;
        QString first, last;
    };
    // Each move starts from the state the one before left: 3-3, 3-5, 2-2, 1-2, 1-3. The third
    // pulls the first month down from 3 to 2; the second, fourth and fifth keep the range in
    // order, so the other box stays put.
    const Move moves[] = {
        {first, u"3月"_s, u"3月"_s, u"3月"_s}, {last, u"5月"_s, u"3月"_s, u"5月"_s},
        {last, u"2月"_s, u"2月"_s, u"2月"_s},  {first, u"1月"_s, u"1月"_s, u"2月"_s},
        {last, u"3月"_s, u"1月"_s, u"3月"_s},
    };
    for (const Move& m : moves) {
        choose(m.box, m.entry);
        EXPECT_EQ(first->currentText(), m.first) << m.entry.toStdString();
        EXPECT_EQ(last->currentText(), m.last) << m.entry.toStdString();
    }
    choose(list(w, u"cboItemName"_s), u"基本工资"_s);
    wj::test::screenshot(w, u"frmxths"_s);

    // The other year lists its own categories; a category without data has no months.
    choose(list(w, u"cboAccYear"_s), u"2025"_s);
    EXPECT_EQ(entries(list(w, u"cboWjGradeNum"_s)), QStringList{u"005"_s});
    // 2025 has data in January only, so the month lists are refilled along with the categories.
    EXPECT_EQ(entries(last), QStringList{u"1月"_s});
    choose(list(w, u"cboAccYear"_s), u"2024"_s);
    choose(list(w, u"cboWjGradeNum"_s), u"003"_s);
    EXPECT_EQ(entries(list(w, u"cboItemName"_s)),
              (QStringList{u"应发合计"_s, u"扣款合计"_s, u"实发合计"_s, u"基本工资"_s}));
    EXPECT_TRUE(entries(first).isEmpty());
    // Category 003 has no months, so the call is incomplete: cmdOK reports it, the window is not
    // accepted and the formula box stays empty. The answer is queued first because the message
    // appears during the click.
    messages.expect(u"参数不完全，请确认参数是否正确。  "_s, Answer::Ok).withIcon(Icon::Critical);
    w.findChild<QPushButton*>(u"cmdOK"_s)->click();
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_TRUE(formulaBox.toPlainText().isEmpty());

    choose(list(w, u"cboWjGradeNum"_s), u"002"_s);
    // Changing the category refills the item list, so the item is chosen again.
    choose(list(w, u"cboItemName"_s), u"基本工资"_s);
    // The first month stands at 1月, so this gives the range 1 to 3 in the expected call.
    choose(last, u"3月"_s);
    w.findChild<QPushButton*>(u"cmdOK"_s)->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(formulaBox.toPlainText(), u"LSSJ(001,2024,002,1,3,\"基本工资\")"_s);
    // Accepting the window also locks the formula box, so the generated call cannot be edited by
    // hand.
    EXPECT_TRUE(formulaBox.isReadOnly());
    EXPECT_TRUE(messages.verify());

    // The second login ended at once: only the connection outlives it, until released.
    EXPECT_EQ(count(u"SELECT count(*) FROM UA_Task WHERE cSub_Id = 'DP'"_s), 0);
    EXPECT_TRUE(connection.isOpen());
    connection.release();
    EXPECT_FALSE(connection.isOpen());
    // Releasing the history connection leaves the operator's own login untouched.
    EXPECT_TRUE(sup->isLoggedIn());
}

TEST_P(HistoryWindowTest, AFailedLoginEmptiesTheListsAndSaysWhy)
{
    // The clerk may enter 001/2024 only; its year is closed, so 2025 is offered too.
    auto clerk = loginAt(u"PC-A"_s);
    HistoryConnection connection(*clerk);
    HistoryChooser chooser(*clerk, connection, QDate(2025, 6, 1));
    QPlainTextEdit formulaBox;
    FrmXTHS w(chooser, &formulaBox);
    w.load();
    EXPECT_EQ(entries(list(w, u"cboAccYear"_s)), (QStringList{u"2024"_s, u"2025"_s}));
    // Two categories, 002 and 003, show that the login to 2024 worked before the failing one is
    // tried.
    EXPECT_EQ(list(w, u"cboWjGradeNum"_s)->count(), 2);

    // The wording comes from the failed login, so the test only asks that some reason is given,
    // under the window's title and with the critical icon.
    messages.expect(::testing::Truly([](const QString& why) { return !why.isEmpty(); }), Answer::Ok).withTitle(u"系统函数"_s).withIcon(Icon::Critical);
    choose(list(w, u"cboAccYear"_s), u"2025"_s);
    EXPECT_TRUE(messages.verify());
    // The lists below the year must be emptied, or a category or month of 2024 could be combined
    // with 2025.
    for (const QString& name : {u"cboWjGradeNum"_s, u"cboItemName"_s, u"cboAccStartMonth"_s, u"cboAccEndMonth"_s})
        EXPECT_EQ(list(w, name)->count(), 0) << name.toStdString();
    // The connection to 2024, open until now, is dropped too, and without complete choices the
    // chooser gives no call.
    EXPECT_FALSE(connection.isOpen());
    EXPECT_EQ(chooser.call(), std::nullopt);

    // Nothing in use on the date: no account and "确认" disabled.
    HistoryChooser early(*clerk, connection, QDate(2023, 6, 1));
    FrmXTHS none(early, &formulaBox);
    none.load();
    EXPECT_EQ(list(none, u"cboAccNum"_s)->count(), 0);
    EXPECT_FALSE(none.findChild<QPushButton*>(u"cmdOK"_s)->isEnabled());
}

TEST(HistoryCall, TheCallTextOfTheSixChoices)
{
    // Only the item name is quoted. Account and category are strings, so their leading zeros
    // survive, while year and months are plain numbers.
    EXPECT_EQ(historyCall(u"001"_s, 2005, u"002"_s, 1, 3, u"基本工资"_s), u"LSSJ(001,2005,002,1,3,\"基本工资\")"_s);
    // A range of a single month repeats it: 12,12.
    EXPECT_EQ(historyCall(u"123"_s, 2024, u"010"_s, 12, 12, u"奖金"_s), u"LSSJ(123,2024,010,12,12,\"奖金\")"_s);
}

// Runs the two window tests on the test databases; HistoryCall is a plain TEST and needs no
// instance.
WJ_INSTANTIATE_DB_TEST(HistoryWindowTest);

} // namespace
