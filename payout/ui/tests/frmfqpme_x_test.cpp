/*
 * Checks the denomination dialog: what it loads, and how its ways out differ in what they save,
 * recompute and leave in the shared state. A test loads the dialog alone or over a cash window
 * that has already computed its lists, changes boxes or the month, and leaves it. state.iCY
 * records the way out: 2 after confirming, 1 after cancelling, and still -1 after the close box or
 * a failed save.
 */
#include "payout/ui/tests/cashwindowfixture.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QPushButton>

namespace wj::payout::test {
namespace {

using Icon = ui::MessageService::Icon;
using Answer = ui::MessageService::Answer;
using wj::test::ScriptedMessageService;

using DenominationDialog = CashWindowTest;

TEST_P(DenominationDialog, ShowsTheMonthAndTheBoxesTheRoundingRuleLeaves)
{
    ScriptedMessageService messages;
    auto d = dialogOver(nullptr);
    ASSERT_TRUE(d->load());
    d->show();
    EXPECT_EQ(d->windowTitle(), u"票面额设置"_s);
    EXPECT_EQ(d->TextMonth()->text(), u" 3"_s);
    EXPECT_EQ(d->Check(0)->text(), u"壹佰元"_s);
    EXPECT_EQ(d->Check(12)->text(), u"壹分"_s);
    EXPECT_FALSE(d->Check(6)->isEnabled());
    EXPECT_TRUE(d->Check(7)->isEnabled());
    EXPECT_EQ(d->cmdok(0)->text(), u"确 定"_s);
    EXPECT_TRUE(d->cmdok(0)->isDefault());
    EXPECT_EQ(d->cmdok(1)->text(), u"取 消"_s);
    screenshot(*d, u"frmfqpme_x"_s);
    // A box and the month are changed first, so that the checks after closing show both changes
    // were dropped.
    d->Check(1)->setChecked(false);
    d->monthDown();
    EXPECT_EQ(d->TextMonth()->text(), u" 2"_s);
    // The close box keeps everything as stored and recomputes nothing.
    d->close();
    EXPECT_EQ(savedFlags(), QList<int>(13, 1));
    EXPECT_EQ(state.iCY, -1);
    EXPECT_EQ(head.cDate.right(3), u"年3月"_s);
}

TEST_P(DenominationDialog, ConfirmingOverTheTreeSavesWhitensAndRecomputes)
{
    payEveryone();
    ScriptedMessageService messages;
    auto w = window();
    w->Wj_FQ();
    w->levelDown();
    ASSERT_EQ(w->Text1()->text(), u"全 体"_s);
    auto d = dialogOver(w.get());
    ASSERT_TRUE(d->load());
    // Box 0 (100元) stays ticked because the loop starts at 1; disabled boxes are left as the
    // rounding rule set them.
    for (int box = 1; box < 13; ++box)
        if (box != 3 && d->Check(box)->isEnabled())
            d->Check(box)->setChecked(false);
    // Recomputing sets the list back to the deepest level: catch the tree whitened before that.
    bool whitened = true;
    const ui::GridModel& model = w->grid(0)->gridModel();
    // Changes count while the cell still has a colour, since the recomputed list has none there;
    // the last one counted must be white.
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model, [&] {
        if (model.rowCount() > 0 && model.backColor(0, 1).isValid())
            whitened = model.backColor(0, 1) == QColor(Qt::white);
    });
    d->cmdok(0)->click();
    EXPECT_TRUE(whitened);
    EXPECT_EQ(d->result(), int(QDialog::Accepted));
    EXPECT_EQ(state.iCY, 2);
    EXPECT_EQ(w->Text1()->text(), u"3 级"_s);
    // 100元, 10元 and the three the rule keeps.
    EXPECT_EQ(savedFlags(), (QList<int>{1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
    // Five denominations stand between name and amount: 1 + 5 + 1 = 7.
    EXPECT_EQ(w->grid(0)->cols(), 7);
    EXPECT_FALSE(model.backColor(0, 0).isValid());
    EXPECT_EQ(head.cDate.right(4), u"年03月"_s);
    EXPECT_TRUE(messages.verify());
}

TEST_P(DenominationDialog, CancellingKeepsTheMonthForTheNextPersonFilter)
{
    payEveryone();
    // Nobody has a row of month 2 but 004.
    builder->month(2024, 2).rowWithoutPerson(u"004"_s, u"赵六"_s, u"02"_s, 1);
    setNet(u"004"_s, 7, 2);
    ScriptedMessageService messages;
    auto w = window();
    w->Wj_FQ();
    auto d = dialogOver(w.get());
    ASSERT_TRUE(d->load());
    // Cancelling keeps this month but leaves the lists on month 3 with 2244.56; the next confirmed
    // filter computes with month 2, where 004 alone has 7.00.
    d->monthDown();
    d->cmdok(1)->click();
    EXPECT_EQ(state.iCY, 1);
    EXPECT_EQ(w->grid(2)->textMatrix(1, 1), u"2244.56"_s);
    filterAction = [this] {
        auto q = query();
        q->load();
        q->cmdOK_Click();
    };
    w->personFilter();
    EXPECT_EQ(w->grid(2)->textMatrix(1, 1), u"7.00"_s);
    EXPECT_TRUE(messages.verify());
}

// A store whose save of the choice fails.
class RefusingStore : public CashStore
{
public:
    using CashStore::CashStore;
    // Fails without storing anything; the error's text comes back in the dialog's message after
    // its own words.
    Status saveChoice(const QString&, const QList<bool>&) override
    {
        return Error::database(u"disk full"_s);
    }
};

TEST_P(DenominationDialog, AFailedSaveSaysSoAndStaysOpen)
{
    payEveryone();
    ScriptedMessageService messages;
    messages.expect(u"票面额设置保存失败：disk full"_s, Answer::Ok).withIcon(Icon::Critical).withTitle(u"工资管理"_s);
    auto w = window();
    w->Wj_FQ();
    RefusingStore refusing(db());
    auto d = dialogOver(w.get(), &refusing);
    ASSERT_TRUE(d->load());
    d->show();
    d->cmdok(0)->click();
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(state.iCY, -1);
    EXPECT_FALSE(state.confirmed);
}

WJ_INSTANTIATE_DB_TEST(DenominationDialog);

} // namespace
} // namespace wj::payout::test
