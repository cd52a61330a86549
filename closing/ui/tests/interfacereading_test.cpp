// A source file read while the data window waits: the window goes on
// answering, and 取消 on the busy indicator ends the reader.

#include "closing/ui/tests/interfacewindowtest.h"

#include "closing/ui/readerbusy.h"
#include "platform/db/suitedatabase.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cerrno>

namespace wj::closing::test {
namespace {

using Answer = ui::MessageService::Answer;

// Counts the paint requests a window answers.
class PaintCounter final : public QObject
{
public:
    // Starts at zero and grows while the filter is installed; the test takes a copy at the moment
    // it presses the button.
    int count = 0;

protected:
    // Returning false lets the event go on to the window, so counting does not keep it from
    // painting.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest)
            ++count;
        return false;
    }
};

// Finds the busy indicator among the top-level windows, or gives null when none is visible.
// Visibility counts because a closed window may live on until it is deleted. The cast rests on the
// object name belonging to that type alone.
frmJkReading* readingWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == u"frmJkReading"_s && w->isVisible())
            return static_cast<frmJkReading*>(w);
    return nullptr;
}

using InterfaceReadingTest = InterfaceWindowTest;

TEST_P(InterfaceReadingTest, CancelEndsAReaderThatNeverAnswersAndKeepsTheStoredData)
{
    // A reader that notes its process id and then never answers.
    const QString pidFile = dir.file(u"reader.pid"_s);
    // The exec lets sleep take over the shell's process id. Without it the noted id would be the
    // shell's, and sleep would be a second process the test could not check.
    const QString sleeper =
        writeFile(u"sleeper.sh"_s, "#!/bin/sh\necho $$ > '" + QFile::encodeName(pidFile) + "'\nexec sleep 600\n");
    ASSERT_TRUE(QFile::setPermissions(sleeper, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner));
    // The content need not be a dBase file, since the sleeper put in as reader program never looks
    // at it.
    const InterfaceDef d = saved(def(u"库"_s, SourceKind::DBase, writeFile(u"pay.dbf"_s, "any"),
                                     {field(1, u"人员编号"_s, u"NUM"_s), field(2, u"奖金"_s, u"PAY"_s)}));
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_JKData"_s + d.id + u" (cPsn_Num, cPsn_Name) VALUES ('0001', '张三')"_s));
    const QDateTime before(QDate(2024, 4, 1), QTime(8, 0));
    ASSERT_OK(store->setDataIn(d.id, before));

    InterfaceSite s = site();
    s.readerProgram = sleeper;
    // With true the window opens on the stored row and starts no reader yet.
    frmjkmain w(s, {d}, true);
    w.resize(800, 400);
    w.show();
    PaintCounter paints;
    w.installEventFilter(&paints);

    // While the reader sleeps: the window is asked to repaint, and after a
    // few rounds the operator presses 取消.
    int rounds = 0;
    int paintsWhileReading = 0;
    bool pressed = false;
    QTimer operatorHand;
    operatorHand.setInterval(20);
    // This runs inside BDatain, so it depends on the wait there handling events. A blocking wait
    // would never let the timer fire, and 取消 would not be pressed.
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        frmJkReading* busy = readingWindow();
        if (!busy || pressed)
            return;
        EXPECT_EQ(busy->windowTitle(), u"数据接口"_s);
        EXPECT_EQ(busy->cmdCancel()->text(), u"取消"_s);
        if (++rounds == 1)
            w.update();
        // The repaint asked for in round 1 gets some rounds to be answered. The id file must be
        // there too, or there would be no process to check afterwards.
        if (rounds < 5 || !QFile::exists(pidFile))
            return;
        // Taken before the click, so paints that come after the reader has ended do not count.
        paintsWhileReading = paints.count;
        shoot(*busy, u"frmJkReading"_s);
        // Set before the click, so a timer round that comes during it cannot press again.
        pressed = true;
        busy->cmdCancel()->click();
    });
    operatorHand.start();
    messages.expect(u"对库重新导入数据吗？"_s, Answer::Ok);
    w.BDatain();
    operatorHand.stop();

    EXPECT_TRUE(pressed);
    EXPECT_GT(paintsWhileReading, 0) << "the window answered while the reader ran";
    EXPECT_EQ(readingWindow(), nullptr);
    EXPECT_TRUE(messages.verify()) << "a stop asked for is no failure to report";
    QFile pid(pidFile);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    const pid_t reader = pid_t(pid.readAll().trimmed().toInt());
    // An id of 0 would make the kill below address the test's own process group.
    ASSERT_GT(reader, 0);
    // Signal 0 sends nothing and just asks whether the process exists. A child that ended but was
    // not waited for would still be found, so ESRCH also shows that it was collected.
    EXPECT_EQ(::kill(reader, 0), -1) << "the reader has ended";
    EXPECT_EQ(errno, ESRCH);
    ASSERT_EQ(w.data().rowCount(), 1) << "the stored data stay on show";
    EXPECT_EQ(w.data().rows()[0].value(1).toString(), u"张三"_s);
    EXPECT_EQ(store->find(d.id).valueOr().dataIn, before);
}

WJ_INSTANTIATE_DB_TEST(InterfaceReadingTest);

} // namespace
} // namespace wj::closing::test
