// The list window's text file commands, driven through the scripted message service.
#include "personnel/tests/personnelfixture.h"
#include "personnel/ui/frmimportreport.h"
#include "personnel/ui/frmpsnrecord.h"
#include "platform/text/gbktext.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/portalports.h"
#include "testsupport/scriptedmessageservice.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

namespace wj::personnel::test {
namespace {

using wj::test::ScriptedMessageService;
using Answer = ui::MessageService::Answer;
using Icon = ui::MessageService::Icon;

// Grants every task and right, and logs each begin and end in order, so a test can check the
// nesting as well as the calls.
class Gate final : public shell::TaskGate
{
public:
    bool TaskBegin(const QString& id) override
    {
        log << u"begin "_s + id;
        return true;
    }
    bool TaskEnd(const QString& id) override
    {
        log << u"end "_s + id;
        return true;
    }
    bool HasRight(const QString&) override { return true; }
    QStringList log;
};

class FileWindowTest : public PersonnelTest
{
protected:
    void SetUp() override
    {
        PersonnelTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_dir.isValid());
        // The business date is 20 March 2025, and period and month are both 3. With iLastMonth at
        // 2 below, month 3 is still open; a test closes it by raising iLastMonth to 3.
        m_login.giBizYear = 2025;
        m_login.giBizMonth = 3;
        m_login.giBizDay = 20;
        m_login.giAccYear = 2025;
        m_login.giPeriod = 3;
        m_login.giMonth = 3;
        m_grade.cWjGradeNum = u"001"_s;
        m_grade.cWjGradeName = u"正式工"_s;
        m_grade.iPsn_len = 4;
        m_grade.iLastMonth = 2;
    }

    // Opens the list without a main window or print run. The grade and login are passed by
    // address, so a test sets them up before calling this.
    std::unique_ptr<frmPsnrecord> openList()
    {
        frmPsnrecord::Services s;
        s.db = &db();
        s.grade = &m_grade;
        s.login = &m_login;
        s.tasks = &m_gate;
        s.lock = &m_lock;
        auto list = std::make_unique<frmPsnrecord>(std::move(s));
        // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(list->load());
        return list;
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    ScriptedMessageService m_messages;
    Gate m_gate;
    FakeLock m_lock;
    shell::LoginContext m_login;
    shell::Grade m_grade;
    QTemporaryDir m_dir;
};

TEST_P(FileWindowTest, ExportThenImportWithARefusedLineShowsTheReport)
{
    auto list = openList();
    m_messages.expectFile(ScriptedMessageService::Kind::SaveFile, path(u"out.txt"_s));
    m_messages.expect(u"人员档案导出完成"_s, Answer::Ok).withTitle(u"人员档案导出"_s).withIcon(Icon::Information);
    list->DataOut();
    ASSERT_TRUE(m_messages.verify());
    QFile out(path(u"out.txt"_s));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    QByteArray bytes = out.readAll();
    out.close();
    // A second person, and a line for a category that is not the open one.
    bytes += text::toGbk(u"False,False,001,0006,钱六,01,工人,,,,,False,True,,,,\r\n"
                         "False,False,002,0007,孙七,01,工人,,,,,False,True,,,,\r\n");
    // The upper-case ending shows that the name check accepts .TXT too.
    QFile in(path(u"in.TXT"_s));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(bytes);
    in.close();

    // Drops the tasks logged while the list was opened, so that only those of the import are
    // compared below.
    m_gate.log.clear();
    // in.csv is never created. It still brings the wrong-type message, because the name is checked
    // before the file's existence, and the dialog then opens a second time.
    m_messages.expectFile(ScriptedMessageService::Kind::OpenFile, path(u"in.csv"_s));
    m_messages.expect(u"文件类型不正确,请重新选择！"_s, Answer::Ok).withTitle(u"人员档案导入"_s);
    m_messages.expectFile(ScriptedMessageService::Kind::OpenFile, path(u"in.TXT"_s));
    m_messages.expect(u"人员档案导入过程完毕"_s, Answer::Ok).withTitle(u"人员档案导入"_s).withIcon(Icon::Information);
    m_messages.expectDialog(u"frmImportReport"_s, [](QDialog& d) {
        auto& report = dynamic_cast<frmImportReport&>(d);
        EXPECT_EQ(report.windowTitle(), u"人员档案导入"_s);
        // One row only: the line for 钱六 was accepted and leaves no trace in the report.
        EXPECT_EQ(report.grid()->rowCount(), 1);
        // The number of the 孙七 line in the file: 钱六 stands on the line before it, after everything
        // the export wrote.
        EXPECT_EQ(report.grid()->item(0, 0)->text(), u"6"_s);
        EXPECT_EQ(report.grid()->item(0, 1)->text(), u"人员 '孙七'的工资类别与当前账套工资类别不一致！\n本人员无法导入"_s);
        report.show();
        QApplication::processEvents();
        // The picture of the report is kept in the system's temporary folder, not in m_dir, so it
        // outlasts the test.
        const QString dir = QDir::temp().filePath(u"wj-personnel-shots"_s);
        QDir().mkpath(dir);
        EXPECT_TRUE(report.grab().save(QDir(dir).filePath(u"import-report.png"_s)));
        return 1;
    });
    list->DataIn();
    ASSERT_TRUE(m_messages.verify());
    // The second task begun is the first ended, and both are given back although a line was
    // refused.
    EXPECT_EQ(m_gate.log, (QStringList{u"begin WA03013"_s, u"begin WA03011"_s, u"end WA03011"_s, u"end WA03013"_s}));
    // Counted after the list was read again: 钱六 is among the four, 孙七 is not.
    EXPECT_EQ(list->RS_Psn().count(), 4);
}

TEST_P(FileWindowTest, ImportIsDisabledInAClosedMonth)
{
    // Set before the list is opened. The last closed month now equals the open month 3, which
    // makes the list read-only.
    m_grade.iLastMonth = 3;
    auto list = openList();
    EXPECT_FALSE(list->button(u"In"_s)->isEnabled());
    EXPECT_TRUE(list->button(u"out"_s)->isEnabled());
    m_gate.log.clear();
    // Called directly, past the disabled button. The empty log shows that DataIn returned before
    // asking for a task.
    list->DataIn();
    EXPECT_TRUE(m_gate.log.isEmpty());
}

// The TEST_P cases above run only through this instantiation.
WJ_INSTANTIATE_DB_TEST(FileWindowTest);

} // namespace
} // namespace wj::personnel::test
