/*
 * Runs PageEdit against a scratch database: a test loads one person, saves typed texts under a
 * lock the test supplies, then reads columns and flags back with plain SQL. ChangeWindowData is
 * opened first in each test, because its items are handed to the PageEdit constructor. Typed texts
 * are matched by position with the page's lines, here 基本工资, 天数 and 备注. The outcome comes back as a
 * Saved value, with error() holding the message for the operator.
 */
#include "payroll/pageedit.h"
#include "payroll/tests/changewindowfixture.h"
#include "testsupport/scriptedmessageservice.h" // prints QStrings in failures

#include "platform/db/suitedatabase.h"
#include "shell/calcstate.h"

namespace wj::payroll::test {
namespace {

using PageEditTest = ChangeWindowTest;

// Joins name and text so that one comparison covers the order of the lines, their formatting and
// any line left out.
QStringList texts(const PersonPage& page)
{
    QStringList out;
    for (const PersonPage::Line& line : page.lines)
        out << line.item.name + u'=' + line.text;
    return out;
}

TEST_P(PageEditTest, SavesOnlyChangedColumnsUnderTheLockAndClearsTheCalculatedFlag)
{
    ASSERT_TRUE(shell::seedCalcState(db(), u"001"_s).ok());
    ChangeWindowData data(db(), context());
    ASSERT_TRUE(data.OpenWindowData().ok());
    PageEdit edit(db(), context(), data.items(), ChangeWindowRights::everything(), 2);
    ASSERT_TRUE(edit.load(u"0001"_s));
    EXPECT_EQ(edit.page().name, u"张三"_s);
    EXPECT_EQ(edit.page().department, u"办公室"_s);
    EXPECT_EQ(texts(edit.page()), (QStringList{u"基本工资=1,234.50"_s, u"天数="_s, u"备注="_s}));
    // Index 2 is the total that disappears in the last test, where the rights leave out 实发合计.
    EXPECT_TRUE(edit.page().totalShown[2]);
    EXPECT_EQ(edit.stateText(), u"变动状态"_s);

    QStringList calls;
    // A Lock is a pair of callbacks: the first reports whether the lock was obtained, the second
    // gives it back. Recording both in one list lets the order be checked too.
    const PageEdit::Lock lock{[&] { calls << u"take"_s; return true; }, [&] { calls << u"release"_s; }};
    const auto stored = [&](const char* item) {
        return db().scalar(u"SELECT F_"_s + QString::number(builder().itemId(QString::fromUtf8(item)))
                               + u" FROM WA_WjData WHERE cPsn_Num = '0001'"_s)
            .valueOr();
    };
    // The steps run in order on one page and one database, with no reload between them, so each
    // expectation builds on the row before. The second step is Unchanged because 1234.5 equals the
    // value stored from 1,234.50. After abc is refused the earlier 0, 3 and 病假 must still be
    // there, although the other two texts were valid. In the last step 2,345.678 is rounded to
    // 2345.68.
    const struct
    {
        QStringList typed;
        PageEdit::Saved saved;
        QString pay, days, note;
    } steps[] = {
        // The empty text is written over Null; a number with separators is its value.
        {{u"1,234.50"_s, u""_s, u""_s}, PageEdit::Saved::Written, u"1234.5"_s, u"0"_s, u""_s},
        {{u"1234.5"_s, u""_s, u""_s}, PageEdit::Saved::Unchanged, u"1234.5"_s, u"0"_s, u""_s},
        {{u""_s, u"3"_s, u"病假"_s}, PageEdit::Saved::Written, u"0"_s, u"3"_s, u"病假"_s},
        {{u"abc"_s, u"3"_s, u"病假"_s}, PageEdit::Saved::Refused, u"0"_s, u"3"_s, u"病假"_s},
        // A negative amount as the page showed it.
        {{u"-5.00"_s, u"3"_s, u"病假"_s}, PageEdit::Saved::Written, u"-5"_s, u"3"_s, u"病假"_s},
        {{u"2,345.678"_s, u""_s, u""_s}, PageEdit::Saved::Written, u"2345.68"_s, u"0"_s, u""_s},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.typed.join(u'|').toStdString());
        // A written step lowers the flag, so it is raised again before each one. Otherwise an
        // unchanged step after a written one would find it already down, and the last check of the
        // loop would fail.
        ASSERT_TRUE(shell::SetCalcFlag(db(), u"001"_s, 3, true));
        calls.clear();
        EXPECT_EQ(edit.save(s.typed, lock), s.saved);
        EXPECT_EQ(QString::number(stored("基本工资").toDouble()), s.pay);
        EXPECT_EQ(QString::number(stored("天数").toDouble()), s.days);
        EXPECT_EQ(stored("备注").toString(), s.note);
        const bool written = s.saved == PageEdit::Saved::Written;
        // Unchanged and refused texts must be recognised before the lock is asked for, so the list
        // stays empty for them.
        EXPECT_EQ(calls, written ? (QStringList{u"take"_s, u"release"_s}) : QStringList());
        EXPECT_EQ(db().scalar(u"SELECT bCalBZ FROM WA_State WHERE cWjGradeNum = '001' AND iMonth = 3"_s)
                          .valueOr()
                          .toInt()
                      != 0,
                  !written);
    }
    // The lock held elsewhere: nothing written.
    const PageEdit::Lock refused{[] { return false; }, [&] { calls << u"release"_s; }};
    EXPECT_EQ(edit.save({u"1"_s, u""_s, u""_s}, refused), PageEdit::Saved::LockRefused);
    // 2345.68 is what the last step of the table left behind; the typed 1 must not have replaced
    // it.
    EXPECT_EQ(QString::number(stored("基本工资").toDouble()), u"2345.68"_s);

    // numberEntry pads to the given number of decimals and keeps the separators. Empty text is a
    // valid entry and comes back empty, which is different from nullopt, the answer for a refused
    // text.
    EXPECT_EQ(PageEdit::numberEntry(u"1,234.5"_s, 2), std::optional<QString>(u"1,234.50"_s));
    EXPECT_EQ(PageEdit::numberEntry(u""_s, 2), std::optional<QString>(QString()));
    // A typed minus sign is refused here, while save above accepts -5.00, since the page itself
    // can show a negative amount.
    EXPECT_EQ(PageEdit::numberEntry(u"-1"_s, 2), std::nullopt);
    EXPECT_EQ(PageEdit::numberEntry(u".5"_s, 2), std::nullopt);
}

TEST_P(PageEditTest, APageWhoseFlagCannotBeClearedIsNotWritten)
{
    ASSERT_TRUE(shell::seedCalcState(db(), u"001"_s).ok());
    ChangeWindowData data(db(), context());
    ASSERT_TRUE(data.OpenWindowData().ok());
    PageEdit edit(db(), context(), data.items(), ChangeWindowRights::everything(), 2);
    ASSERT_TRUE(edit.load(u"0001"_s));
    // The table goes only after the page is loaded, so the failure falls inside the save, once the
    // lock is held.
    ASSERT_TRUE(db().execute(u"DROP TABLE WA_State"_s));
    int released = 0;
    const PageEdit::Lock lock{[] { return true; }, [&] { ++released; }};
    EXPECT_EQ(edit.save({u"99"_s, u"3"_s, u"病假"_s}, lock), PageEdit::Saved::Failed);
    EXPECT_TRUE(edit.error().contains(u"WA_State"_s, Qt::CaseInsensitive)) << edit.error().toStdString();
    // A failed save still has to give the lock back, and exactly once.
    EXPECT_EQ(released, 1);
    const QString pay = u"F_"_s + QString::number(builder().itemId(u"基本工资"_s));
    const QString note = u"F_"_s + QString::number(builder().itemId(u"备注"_s));
    // Amount and note are both checked, so a save that stored only some of the columns would be
    // noticed. The note must still be Null, not just empty.
    EXPECT_EQ(db().scalar(u"SELECT "_s + pay + u" FROM WA_WjData WHERE cPsn_Num = '0001'"_s).valueOr().toDouble(),
              1234.5);
    EXPECT_TRUE(db().scalar(u"SELECT "_s + note + u" FROM WA_WjData WHERE cPsn_Num = '0001'"_s).valueOr().isNull());
}

// 0001 has an active row in 办公室 and one in 销售部; the operator sees 办公室 only. The page
// shows the row he may see, but a save would write both: refused, nothing written.
TEST_P(PageEditTest, APersonWithARowOutsideTheRightsIsNotWritten)
{
    ASSERT_TRUE(shell::seedCalcState(db(), u"001"_s).ok());
    const int pay = builder().itemId(u"基本工资"_s);
    // The rights include all three items of the page, so a refusal can only come from the
    // department.
    const ChangeWindowRights rights =
        clerkRights({u"01"_s}, {1, 2, 3, pay, builder().itemId(u"天数"_s), builder().itemId(u"备注"_s)});
    // 02 is named first, although the page must settle on the row in 01.
    enterInDepartments(u"0001"_s, u"张三"_s, {u"02"_s, u"01"_s});
    ChangeWindowData data(db(), context(), rights);
    ASSERT_TRUE(data.OpenWindowData().ok());
    PageEdit edit(db(), context(), data.items(), rights, 2);
    ASSERT_TRUE(edit.load(u"0001"_s, u"张三"_s));
    EXPECT_EQ(edit.page().departmentCode, u"01"_s);
    ASSERT_TRUE(shell::SetCalcFlag(db(), u"001"_s, 3, true));
    int taken = 0;
    const PageEdit::Lock lock{[&] {
                                  ++taken;
                                  return true;
                              },
                              [] {
                              }};
    EXPECT_EQ(edit.save({u"99"_s, u""_s, u""_s}, lock), PageEdit::Saved::NoRight);
    EXPECT_EQ(edit.error(), u"没有该部门或项目的数据权限，不能修改！"_s);
    // Both rows must still hold 100; a 99 written to either of them would bring the count down to
    // 1.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_WjData WHERE cPsn_Num = '0001' AND iMonth = 3 AND F_"_s +
                          QString::number(pay) + u" = 100"_s)
                  .valueOr()
                  .toInt(),
              2);
    EXPECT_NE(db().scalar(u"SELECT bCalBZ FROM WA_State WHERE cWjGradeNum = '001' AND iMonth = 3"_s)
                  .valueOr()
                  .toInt(),
              0)
        << "the month stays calculated";
}

// The page is open on this workstation; while the save takes its lock, the
// other workstation does its step on one connection of its own. The save
// decides from what the database holds then, and writes nothing.
TEST_P(PageEditTest, AStepElsewhereWhileThePageIsOpenDecidesTheSave)
{
    const int pay = builder().itemId(u"基本工资"_s);
    const ChangeWindowRights rights =
        clerkRights({u"01"_s}, {1, 2, 3, pay, builder().itemId(u"天数"_s), builder().itemId(u"备注"_s)});
    // Month 3 is the one being edited, so it counts as closed once iLastMonth reaches 3.
    const struct
    {
        const char* what;
        QString step;
        PageEdit::Saved saved;
        QString error;
    } cases[] = {
        {"the month closed", u"UPDATE WA_account SET iLastMonth = 3 WHERE cWjGradeNum = '001'"_s,
         PageEdit::Saved::MonthClosed, u"本月已做月结，不能重复处理。"_s},
        {"moved to a department outside the rights", u"UPDATE WA_WjData SET cDept_Num = '02' WHERE cPsn_Num = '0001'"_s,
         PageEdit::Saved::NoRight, u"没有该部门或项目的数据权限，不能修改！"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db::SuiteDatabase other;
        ASSERT_TRUE(scratch().open(other));
        ChangeWindowData data(db(), context(), rights);
        ASSERT_TRUE(data.OpenWindowData().ok());
        PageEdit edit(db(), data.context(), data.items(), rights, 2);
        ASSERT_TRUE(edit.load(u"0001"_s, u"张三"_s));
        // The page must start out editable; otherwise the refusal could come from its state at
        // loading and not from the step.
        ASSERT_FALSE(edit.readOnly());
        // Running the step inside the take callback places it after the load and before the write.
        // Its result is returned as the lock's answer, so a step that fails shows up as a refused
        // lock and not as a pass.
        const PageEdit::Lock lock{[&] { return other.execute(c.step).ok; }, [] {}};
        EXPECT_EQ(edit.save({u"99"_s, u""_s, u""_s}, lock), c.saved);
        EXPECT_EQ(edit.error(), c.error);
        EXPECT_DOUBLE_EQ(db().scalar(u"SELECT F_"_s + QString::number(pay) + u" FROM WA_WjData WHERE cPsn_Num = '0001'"_s)
                             .valueOr()
                             .toDouble(),
                         1234.5);
        // Both changes are undone whichever step ran, so the next case starts with month 3 open
        // and 0001 back in 01.
        ASSERT_TRUE(db().execute(u"UPDATE WA_account SET iLastMonth = 2 WHERE cWjGradeNum = '001'"_s));
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET cDept_Num = '01' WHERE cPsn_Num = '0001'"_s));
    }
}

TEST_P(PageEditTest, ShowsWhatTheOperatorMaySeeAndIsReadOnlyWhereItMust)
{
    ChangeWindowData data(db(), context());
    ASSERT_TRUE(data.OpenWindowData().ok());
    // Without 实发合计 and 天数, only department 01.
    const ChangeWindowRights rights =
        ChangeWindowRights::only({1, 2, builder().itemId(u"基本工资"_s), builder().itemId(u"备注"_s)}, {u"01"_s});
    PageEdit limited(db(), context(), data.items(), rights, 2);
    ASSERT_TRUE(limited.load(u"0001"_s));
    // An item outside the rights drops out of the lines altogether, so later lines move up; 备注 is
    // now second.
    EXPECT_EQ(texts(limited.page()), (QStringList{u"基本工资=1,234.50"_s, u"备注="_s}));
    EXPECT_TRUE(limited.page().totalShown[0]);
    EXPECT_FALSE(limited.page().totalShown[2]);
    EXPECT_FALSE(limited.load(u"0002"_s)); // department 02

    // The month's active rows only; the person card's mode shows a row with pay stopped.
    PageEdit walk(db(), context(), data.items(), ChangeWindowRights::everything(), 2);
    EXPECT_FALSE(walk.load(u"0004"_s));
    // The last constructor argument is the mode: 2 in the walk above finds no 0004, 1 finds the
    // same person but only for viewing.
    PageEdit card(db(), context(), data.items(), ChangeWindowRights::everything(), 1);
    EXPECT_TRUE(card.load(u"0004"_s, u"赵六"_s));
    EXPECT_TRUE(card.readOnly());
    EXPECT_FALSE(card.okEnabled());
    EXPECT_EQ(card.stateText(), u"查询状态"_s);

    // Only the page's context is changed; the items still come from the window opened with the
    // month open.
    ChangeWindowContext closed = context();
    closed.lastMonth = 3;
    PageEdit view(db(), closed, data.items(), ChangeWindowRights::everything(), 2);
    ASSERT_TRUE(view.load(u"0001"_s));
    EXPECT_TRUE(view.readOnly());
    // The Lock is empty, so a read-only page has to refuse before it gets as far as taking it.
    EXPECT_EQ(view.save({u"1"_s, u""_s, u""_s}, {}), PageEdit::Saved::Refused);
    ChangeWindowContext summary = context();
    summary.category = u"998"_s;
    PageEdit sum(db(), summary, data.items(), ChangeWindowRights::everything(), 2);
    // The category alone decides this, before any person is loaded.
    EXPECT_TRUE(sum.readOnly());
    EXPECT_FALSE(sum.okEnabled());
}

// TEST_P only defines the tests; they run once the suite is instantiated with its parameters.
WJ_INSTANTIATE_DB_TEST(PageEditTest);

} // namespace
} // namespace wj::payroll::test
