/*
 * Tests the year-end dialog frmEndOfMonthProcess from its options to the data written for the next
 * year. Each test loads a data set, builds the dialog on a ClosingSite that points at fixture
 * members, scripts the answers and calls Command1_Click. The answers choose the path, with or
 * without the item-clearing dialog, and the results are read back from nextDb. Data and login
 * context must be in place before the dialog is built, as its options are already settled after
 * construction.
 */
#include "closing/tests/yearendfixture.h"
#include "closing/ui/closingwindows.h"
#include "closing/ui/tests/windowtesting.h"
#include "shell/menumodel.h"
#include "shell/menustates.h"
#include "shell/notifier.h"
#include "shell/tests/shelldoubles.h"
#include "testsupport/scriptedmessageservice.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::Literals::StringLiterals;
using namespace wj;
using namespace wj::closing;
using namespace wj::closing::test;
using Answer = wj::ui::MessageService::Answer;

namespace {

// MenuStates needs a notifier; this one drops the notices.
struct QuietNotifier : shell::Notifier
{
    void notify(const QString&, Icon, const QString&) override {}
};

class YearEndWindowTest : public YearEndTest
{
protected:
    ClosingSite site()
    {
        ClosingSite s;
        s.db = &cur;
        s.login = &ctx;
        s.portal = &portal;
        s.calendar = &calendar;
        s.menus = &menus;
        s.parameter10 = parameter10;
        // The year-end hands the next year's database to this callback; it captures the fixture,
        // which must outlive the dialog.
        s.migrate = [this](db::SuiteDatabase& next) { return registries.migrateAccountDatabase(next); };
        return s;
    }

    wj::test::ScriptedMessageService messages;
    MonthCalendar calendar;
    shell::MenuModel model;
    QuietNotifier notifier;
    shell::test::RecordingMirror mirror;
    shell::Grade grade;
    // Members are initialised in declaration order, so menus stays below the objects it is built
    // from.
    shell::MenuStates menus{model, ctx, ctx, grade, notifier};
};

TEST_P(YearEndWindowTest, Option2CarriesTheYearThroughTheClearZeroDialogAndGreysTheOptions)
{
    load(u"yearend.json"_s);
    menus.setMirror(&mirror);
    // Enabled first, so that the greying checked at the end is a real change.
    model.setEnabled(u"mnuMainTain"_s, true);

    frmEndOfMonthProcess dialog(site());
    auto* option1 = dialog.findChild<QRadioButton*>(u"Option1"_s);
    auto* option2 = dialog.findChild<QRadioButton*>(u"Option2"_s);
    ASSERT_TRUE(option1 && option2);
    EXPECT_TRUE(option1->isHidden());
    EXPECT_TRUE(option2->isChecked());
    EXPECT_EQ(dialog.property("helpContextId").toInt(), 36310200);
    shoot(dialog, u"frmEndOfMonthProcess_option2"_s);

    messages.expect(kQuestion, Answer::Yes).withButtons(wj::ui::MessageService::Buttons::YesNo);
    messages.expect(kClearQuestion, Answer::Yes);
    messages.expectDialog(u"frmClearZero_c"_s, [](QDialog& d) {
        auto* list1 = d.findChild<QListWidget*>(u"List1"_s);
        QStringList names;
        for (int i = 0; i < list1->count(); ++i) {
            names << list1->item(i)->text();
            // 奖金 alone is selected, so the final check can see it at 0 while F_5 keeps 0.6.
            list1->item(i)->setSelected(list1->item(i)->text() == u"奖金"_s);
        }
        // The account's whole item list, not one category's.
        EXPECT_TRUE(names.contains(u"加班费"_s) && names.contains(u"备注"_s) && !names.contains(u"上月扣零"_s));
        d.findChild<QPushButton*>(u"Command2"_s)->click();
        d.findChild<QCheckBox*>(u"ChkSaveSel"_s)->setChecked(true);
        shoot(d, u"frmClearZero_c_yearend"_s);
        d.findChild<QPushButton*>(u"Command5"_s)->click();
        return d.result();
    });
    messages.expect(u"年末处理完毕！"_s, Answer::Ok);
    dialog.Command1_Click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_FALSE(model.isEnabled(u"mnuMainTain"_s));
    // The optional tells a menu item set to false from one the mirror was never told about.
    EXPECT_EQ(mirror.last(u"WA011201"_s), std::optional<bool>(false));
    EXPECT_EQ(ctx.giLastYear, 2025);
    EXPECT_EQ(values(nextDb, u"001"_s, u"0001"_s, {u"F_%1"_s.arg(itemId(u"奖金"_s)), u"F_5"_s}),
              (QList<double>{0, 0.6}));
}

TEST_P(YearEndWindowTest, ASingleCategoryOffersOption2BesideOption1InDecember)
{
    load(u"yearend-single.json"_s);
    ctx.gbGradeOpen = true;
    ctx.gGrade.cWjGradeNum = u"001"_s;
    // Month 11 done means the dialog works on month 12, where both options are offered.
    ctx.gGrade.iLastMonth = 11;
    frmEndOfMonthProcess dialog(site());
    auto* option1 = dialog.findChild<QRadioButton*>(u"Option1"_s);
    auto* option2 = dialog.findChild<QRadioButton*>(u"Option2"_s);
    ASSERT_TRUE(option1 && option2);
    EXPECT_FALSE(option1->isHidden());
    EXPECT_FALSE(option2->isHidden());
    EXPECT_TRUE(option1->isChecked());
    shoot(dialog, u"frmEndOfMonthProcess_single_december"_s);

    // Option1 in period 12 points to the year-end and keeps the dialog open.
    messages.expect(u"  请做年末处理  "_s, Answer::Ok);
    dialog.Command1_Click();
    EXPECT_EQ(dialog.result(), 0);

    option2->click();
    messages.expect(kQuestion, Answer::Yes);
    // With No, no clearing dialog is scripted and 奖金 arrives in the new year as 200.
    messages.expect(kClearQuestion, Answer::No);
    messages.expect(u"年末处理完毕！"_s, Answer::Ok);
    dialog.Command1_Click();
    // Covers both clicks: the refused Option1 run and the completed year-end.
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(values(nextDb, u"001"_s, u"0001"_s, {u"iYear"_s, u"F_%1"_s.arg(itemId(u"奖金"_s))}),
              (QList<double>{2025, 200}));
}

WJ_INSTANTIATE_DB_TEST(YearEndWindowTest);

} // namespace
