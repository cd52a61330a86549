#include "platform/portal/portallogin.h"
#include "shell/ui/taskcls.h"
#include "testsupport/portalfixture.h"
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

WJ_INSTANTIATE_DB_TEST(TaskClsTest);

TEST(RetryOnLock, WaitsTwiceThenAsksAndStartsCountingAgainAfterRetry)
{
    wj::test::ScriptedMessageService messages;
    RetryOnLock retry;
    using wj::db::ErrorClass;
    EXPECT_EQ(retry(ErrorClass::Busy, u"locked"_s), LockDecision::RetryAfterWait);
    EXPECT_EQ(retry(ErrorClass::Busy, u"locked"_s), LockDecision::RetryAfterWait);
    EXPECT_EQ(retry.counter(), 2);

    messages.expect(u"3260:locked"_s, Answer::Retry).withIcon(Icon::Critical);
    EXPECT_EQ(retry(ErrorClass::Busy, u"locked"_s), LockDecision::RetryAfterWait);
    EXPECT_EQ(retry.counter(), 1);
    EXPECT_EQ(retry(ErrorClass::Busy, u"locked"_s), LockDecision::RetryAfterWait);

    messages.expect(u"3260:locked"_s, Answer::Cancel);
    EXPECT_EQ(retry(ErrorClass::Busy, u"locked"_s), LockDecision::GiveUp);

    messages.expect(u"3197:changed"_s, Answer::Retry).withIcon(Icon::Critical);
    EXPECT_EQ(retry(ErrorClass::RowConflict, u"changed"_s), LockDecision::RetryNow);
    messages.expect(u"3197:changed"_s, Answer::Cancel);
    EXPECT_EQ(retry(ErrorClass::RowConflict, u"changed"_s), LockDecision::GiveUp);

    messages.expect(u"no such table"_s, Answer::Ok).withIcon(Icon::Critical);
    EXPECT_EQ(retry(ErrorClass::Other, u"no such table"_s), LockDecision::GiveUp);
}

} // namespace
