#include "platform/portal/portallogin.h"
#include "shell/ui/taskcls.h"
#include "testsupport/portalfixture.h"
#include "testsupport/logcapture.h"
#include "testsupport/scriptedmessageservice.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::shell;
using Answer = wj::ui::MessageService::Answer;
using Icon = wj::ui::MessageService::Icon;

namespace {

class TaskClsTest : public wj::test::PortalTest
{
};

TEST_P(TaskClsTest, RefusalsNameTheRightOrTheOtherWorkstation)
{
    auto here = loginAt(u"PC-A"_s);
    auto other = loginAt(u"PC-B"_s);
    TaskCls tasksHere(*here, u"pc-a"_s);
    TaskCls tasksOther(*other, u"PC-B"_s);
    wj::test::ScriptedMessageService messages;

    // No right: nothing is registered.
    messages.expect(u"您没有执行此项功能的权限！"_s, Answer::Ok).withIcon(Icon::Warning).withTitle(u"工资管理"_s);
    EXPECT_FALSE(tasksHere.TaskBegin(u"WA0306"_s));
    EXPECT_FALSE(tasksHere.TaskEnd(u"WA0306"_s));

    // The same function in another window here: the module's own words.
    ASSERT_TRUE(tasksHere.TaskBegin(u"WA0302"_s));
    messages.expect(u"本功能需在退出其它功能后才可运行！  "_s, Answer::Ok).withIcon(Icon::Warning);
    EXPECT_FALSE(tasksHere.TaskBegin(u"WA0302"_s));

    // On another workstation: the portal's text, which names this one.
    messages.expect(wj::test::containsText(u"PC-A"_s), Answer::Ok).withIcon(Icon::Warning);
    EXPECT_FALSE(tasksOther.TaskBegin(u"WA0302"_s));
    EXPECT_FALSE(messages.lastText().contains(u"本功能需在退出其它功能后才可运行"_s));

    // Ended here, it runs there.
    EXPECT_TRUE(tasksHere.TaskEnd(u"WA0302"_s));
    EXPECT_TRUE(tasksOther.TaskBegin(u"WA0302"_s));
    EXPECT_FALSE(tasksHere.TaskEnd(u"WA0302"_s));
    EXPECT_TRUE(tasksHere.HasRight(u"WA0301"_s));
    EXPECT_FALSE(tasksHere.HasRight(u"WA0306"_s));
}

// A named lock held elsewhere is waited for: taken when the other run lets it
// go during a pause, refused in the portal's words when it does not.
TEST_P(TaskClsTest, ANamedLockIsWaitedForBrieflyThenRefused)
{
    auto here = loginAt(u"PC-A"_s);
    auto other = loginAt(u"PC-B"_s);
    wj::test::ScriptedMessageService messages;
    ASSERT_TRUE(other->Task(wj::portal::PortalLogin::TaskBegin, u"WARPTDEF"_s));

    int pauses = 0;
    EXPECT_TRUE(takeNamedLock(*here, u"PC-A"_s, u"WARPTDEF"_s, 3, [&] {
        if (++pauses == 2)
            other->Task(wj::portal::PortalLogin::TaskEnd, u"WARPTDEF"_s);
    }));
    EXPECT_EQ(pauses, 2);

    messages.expect(wj::test::containsText(u"PC-A"_s), Answer::Ok).withIcon(Icon::Warning);
    pauses = 0;
    EXPECT_FALSE(takeNamedLock(*other, u"PC-B"_s, u"WARPTDEF"_s, 3, [&] { ++pauses; }));
    EXPECT_EQ(pauses, 2) << "three tries, a pause between each";
    EXPECT_TRUE(messages.verify());
    ASSERT_TRUE(here->Task(wj::portal::PortalLogin::TaskEnd, u"WARPTDEF"_s));
    EXPECT_TRUE(takeNamedLock(*other, u"PC-B"_s, u"WARPTDEF"_s, 1, {}));
}

WJ_INSTANTIATE_DB_TEST(TaskClsTest);

// A busy statement has already waited the lock wait: the operator is asked at
// once, in the module's words, and the database's text goes only to the log.
TEST(RetryOnLock, AsksAfterOneWaitInTheModulesWordsAndLogsTheReason)
{
    wj::test::ScriptedMessageService messages;
    wj::test::LogCapture log;
    RetryOnLock retry;
    using wj::db::ErrorClass;
    const struct
    {
        const char* what;
        ErrorClass cls;
        QString reason;
        QString text;
        Answer answer;
        LockDecision decision;
    } cases[] = {
        {"held, retried", ErrorClass::Busy, u"canceling statement due to lock timeout"_s,
         u"数据正被其他工作站使用，请稍后再试。"_s, Answer::Retry, LockDecision::RetryNow},
        {"held, given up", ErrorClass::Busy, u"database is locked"_s, u"数据正被其他工作站使用，请稍后再试。"_s,
         Answer::Cancel, LockDecision::GiveUp},
        {"changed, retried", ErrorClass::RowConflict, u"row changed"_s, u"数据已被其他工作站修改，请重试。"_s,
         Answer::Retry, LockDecision::RetryNow},
        {"changed, given up", ErrorClass::RowConflict, u"row changed"_s, u"数据已被其他工作站修改，请重试。"_s,
         Answer::Cancel, LockDecision::GiveUp},
        {"other", ErrorClass::Other, u"no such table"_s, u"数据存盘失败，请稍后再试。  "_s, Answer::Ok,
         LockDecision::GiveUp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.expect(c.text, c.answer).withIcon(Icon::Critical).withTitle(u"工资管理"_s);
        EXPECT_EQ(retry(c.cls, c.reason), c.decision);
        EXPECT_TRUE(messages.verify());
        EXPECT_TRUE(log.contains(u"wj.shell"_s, c.reason)) << log.dump();
    }
}

} // namespace
