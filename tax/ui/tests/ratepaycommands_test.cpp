/*
 * Tests how a person is located in the declaration grid. The dialog turns a typed number or name
 * into a list of grid rows, and the locate run moves the grid to the first of them and offers the
 * others one by one from a timer. The timer's handler is called directly here, so no test waits
 * for the event loop.
 */
#include "platform/ui/flexgrid.h"
#include "tax/ratepaylocate.h"
#include "tax/tests/ratepayfixture.h"
#include "tax/ui/frmratepayfind.h"
#include "tax/ui/ratepaycommands.h"
#include "tax/withholdingstore.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace wj::tax::test {
namespace {

using wj::test::ScriptedMessageService;
using Answer = ScriptedMessageService::Answer;
using Icon = ui::MessageService::Icon;

// Sends one key press per character, so that the box's own key filter sees each of them; setText
// would go past it. sendEvent is synchronous, and the text is complete on return.
void type(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

class RatePayCommandsTest : public RatePayTest
{
protected:
    void SetUp() override
    {
        RatePayTest::SetUp();
        // A skip in the base SetUp only leaves that function, so without this check the code below
        // would go on without a usable database.
        if (IsSkipped())
            return;
        withholding = std::make_unique<WithholdingStore>(db());
        locate = std::make_unique<RatePayLocate>(*store, *withholding, RatePayLocate::Context{u"001"_s, 3, true});
    }

    // The declaration grid as the report shows it: header, persons, totals.
    void fillGrid(ui::FlexGrid& grid, const QList<QStringList>& persons)
    {
        grid.setCols(5);
        grid.setRows(static_cast<int>(persons.size()) + 2);
        // Person r goes to row r + 1, below the header: three persons make five rows, with the
        // totals in row 4.
        for (int r = 0; r < persons.size(); ++r)
            for (int c = 0; c < persons[r].size(); ++c)
                grid.setTextMatrix(r + 1, c, persons[r][c]);
        grid.setTextMatrix(grid.rows() - 1, 2, u"合计"_s);
    }

    // Declared before locate, which is built on it, so that it is destroyed later.
    std::unique_ptr<WithholdingStore> withholding;
    std::unique_ptr<RatePayLocate> locate;
};

TEST_P(RatePayCommandsTest, FindDialogTakesTenCharactersWhileTypingAndLooksUpTheDeclaration)
{
    bool found = false;
    QList<int> rows;
    frmRatePayFind d(*locate, {u"0001"_s, u"0002"_s}, {u"张三"_s, u"李四"_s}, found, rows);
    d.show();
    EXPECT_EQ(d.windowTitle(), u"人员定位"_s);
    EXPECT_EQ(d.objectName(), u"frmRatePayFind"_s);
    wj::test::screenshot(d, u"frmRatePayFind"_s);

    // Ten characters of two bytes each pass while typing; leaving cuts to 10 bytes.
    type(d.txtNum(), u"一二三四五六七八九十十一"_s);
    // Twelve characters were typed and the last two refused.
    EXPECT_EQ(d.txtNum()->text(), u"一二三四五六七八九十"_s);
    ScriptedMessageService messages;
    // Ten characters pass the typing limit but make 20 bytes, so OK refuses them and the dialog
    // stays open.
    messages.expect(u"人员编号超过了10位！"_s, Answer::Ok).withTitle(u"个人纳税所得申报"_s).withIcon(Icon::Information);
    d.cmdOK_Click();
    EXPECT_TRUE(d.isVisible());
    // Emitted by hand in place of the focus leaving the box. Five characters of two bytes fill the
    // 10 bytes exactly.
    Q_EMIT d.txtNum()->editingFinished();
    EXPECT_EQ(d.txtNum()->text(), u"一二三四五"_s);
    // The name box keeps its byte limit and the refused characters stay out.
    d.optRY_Click(1);
    type(d.txtName(), u"李'四"_s);
    EXPECT_EQ(d.txtName()->text(), u"李四"_s);
    d.cmdOK_Click();
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(found);
    // Rows count from 1 because row 0 is the header: 李四, second in the list, is row 2.
    EXPECT_EQ(rows, QList<int>{2});
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_P(RatePayCommandsTest, LocateMovesToTheFirstFoundAndStepsThroughNamesakes)
{
    // A second 张三 gives the name two matches, in rows 1 and 3 of the grid below.
    person(u"0007"_s, u"张三"_s, u"02"_s);
    payRow(u"0007"_s, u"张三"_s, u"02"_s, 3, 1);
    ui::FlexGrid grid;
    fillGrid(grid, {{u"1"_s, u"2024"_s, u"0001"_s, u"张三"_s},
                    {u"2"_s, u"2024"_s, u"0002"_s, u"李四"_s},
                    {u"3"_s, u"2024"_s, u"0007"_s, u"张三"_s}});
    bool found = false;
    RatePayLocateRun run(grid, found);

    ScriptedMessageService messages;
    messages.expectDialog(u"frmRatePayFind"_s, [](QDialog& dialog) {
        auto& d = static_cast<frmRatePayFind&>(dialog);
        d.optRY_Click(1);
        d.txtName()->setText(u"张三"_s);
        d.cmdOK_Click();
        return d.result();
    });
    run.locate(*locate, nullptr);
    EXPECT_EQ(grid.row(), 1);
    EXPECT_EQ(grid.col(), 2);
    // The flag is already reset when locate returns; what is left to do is carried by gLocateRows
    // and the running timer.
    EXPECT_FALSE(found);
    EXPECT_EQ(run.gLocateRows, (QList<int>{1, 3}));
    EXPECT_TRUE(run.timer()->isActive());
    EXPECT_EQ(run.timer()->interval(), 2);

    // Queued before the handler runs, because the question is raised inside it. Yes moves on from
    // row 1 to row 3, and as the list ends there the timer stops.
    messages.expect(u"有其他姓名相同的人员，是否继续查找？"_s, Answer::Yes)
        .withTitle(u"个人所得税"_s)
        .withIcon(Icon::Information)
        .withButtons(ui::MessageService::Buttons::YesNo);
    run.TimerFind_Timer();
    EXPECT_EQ(grid.row(), 3);
    EXPECT_FALSE(run.timer()->isActive()); // no further namesake
    EXPECT_TRUE(messages.verify());

    // Cancelled: the grid stays where it is.
    messages.expectDialog(u"frmRatePayFind"_s, [](QDialog&) { return int(QDialog::Rejected); });
    run.locate(*locate, nullptr);
    EXPECT_EQ(grid.row(), 3);
    EXPECT_FALSE(run.timer()->isActive());
    EXPECT_TRUE(messages.verify());
}

WJ_INSTANTIATE_DB_TEST(RatePayCommandsTest);

} // namespace
} // namespace wj::tax::test
