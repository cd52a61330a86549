// The portal program as a user starts it: demo databases, a login line on
// standard input, start-up, log-off.
#include "platform/db/suitedatabase.h"
#include "shell/grade.h"
#include "shell/helppages.h"
#include "testsupport/tempdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSysInfo>

#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class PortalProgramTest : public ::testing::Test
{
protected:
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"WA_DATA"_s, m_dir.file(u"data"_s));
        env.insert(u"XDG_CACHE_HOME"_s, m_dir.file(u"cache"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, m_dir.file(u"config"_s));
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        return env;
    }

    // Runs the portal; the login line, when given, goes to its standard input.
    int portal(const QStringList& args, const QString& loginLine = QString(),
               std::optional<QProcessEnvironment> env = std::nullopt)
    {
        QProcess p;
        p.setProcessEnvironment(env.value_or(environment()));
        p.start(QStringLiteral(WJ_PORTAL_PROGRAM), args);
        if (!p.waitForStarted(10000))
            return -1;
        if (!loginLine.isNull())
            p.write(loginLine.toUtf8() + "\n");
        p.closeWriteChannel();
        if (!p.waitForFinished(60000)) {
            p.kill();
            return -2;
        }
        m_output = QString::fromUtf8(p.readAllStandardOutput());
        m_errors = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    }

    // A demo account already set up for one category, so that start-up needs no dialog.
    void setUpSingleCategory()
    {
        ASSERT_EQ(portal({u"--create-demo"_s}), 0) << m_errors.toStdString();
        wj::db::SuiteDatabase account;
        ASSERT_TRUE(account.open(m_dir.file(u"data/acc_001_2026.db"_s)));
        ASSERT_TRUE(account.createTable(wj::shell::waAccountTable()));
        ASSERT_TRUE(account.execute(
            u"INSERT INTO WA_account (cWjGradeNum, cWjGradeName, bOnlyWjGrade, dStart_time, cMoney, iPsn_len, "
            "iLastMonth, iLastYear) VALUES ('000', '原始数据', 1, ?, '人民币 RMB', 4, 0, 2026), "
            "('001', '演示单位', 1, ?, '人民币 RMB', 4, 11, 2026)"_s,
            {QDate(2026, 1, 1), QDate(2026, 1, 1)}));
    }

    static QString loginLine(const QString& password = QString())
    {
        return u"-L{001\t2026\tdemo\t"_s + password + u"\t2026-12-14\t}"_s;
    }

    wj::test::TempDir m_dir;
    QString m_output;
    QString m_errors;
};

// Every page a help command opens lies in help/ beside the program, and every
// page a page links to as well.
TEST(PortalHelpPages, EveryPageTheHelpCommandsOpenIsBesideTheProgram)
{
    const QDir help(QFileInfo(QStringLiteral(WJ_PORTAL_PROGRAM)).dir().filePath(u"help"_s));
    QStringList files;
    for (const wj::shell::HelpPage& page : wj::shell::helpPages())
        files << page.file;
    for (const QString& topic : {u"index"_s, u"36160200"_s, u"frmPZSearch"_s, u"5007"_s, QString()})
        files << wj::shell::helpPageOf(topic);
    static const QRegularExpression link(u"href=\"([^\"#:]+)"_s);
    for (qsizetype i = 0; i < files.size(); ++i) {
        QFile file(help.filePath(files[i]));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        if (!files[i].endsWith(u".html"_s))
            continue;
        EXPECT_TRUE(text.contains(u"<title>"_s)) << files[i].toStdString();
        for (auto m = link.globalMatch(text); m.hasNext();) {
            const QString target = m.next().captured(1);
            if (!files.contains(target))
                files << target;
        }
    }
    EXPECT_TRUE(files.contains(u"help.css"_s));
    EXPECT_TRUE(files.contains(u"workstations.html"_s));
}

TEST_F(PortalProgramTest, StartsOnTheDemoAccountAndLogsOffCleanly)
{
    setUpSingleCategory();
    ASSERT_EQ(portal({u"--login-stdin"_s, u"--check"_s}, loginLine()), 0) << m_errors.toStdString();
    EXPECT_TRUE(m_output.contains(u"start-up: ok"_s));
    EXPECT_TRUE(m_output.contains(u"log-off: ok"_s));
    // The run's temporary database is gone.
    const QStringList left = QDir(m_dir.file(u"cache/wa"_s)).entryList({u"ZmWATemp*"_s}, QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    // Creating the demo again leaves it as it is.
    EXPECT_EQ(portal({u"--create-demo"_s}), 0) << m_errors.toStdString();
}

// Two clerks on one terminal server run two portals of one host: without a
// name each is its user at the host, and --workstation names it outright.
TEST_F(PortalProgramTest, PortalsOfOneHostAreWorkstationsApart)
{
    setUpSingleCategory();
    const auto workstationOf = [this](const QStringList& args, const QString& user) {
        QProcessEnvironment env = environment();
        env.insert(u"USER"_s, user);
        EXPECT_EQ(portal(QStringList{u"--login-stdin"_s, u"--check"_s} + args, loginLine(), env), 0)
            << m_errors.toStdString();
        const qsizetype at = m_output.indexOf(u"workstation: "_s);
        return at < 0 ? QString() : m_output.mid(at + 13).section(u'\n', 0, 0);
    };
    // The name columns hold 30 characters.
    const QString host = QSysInfo::machineHostName();
    EXPECT_EQ(workstationOf({}, u"wang"_s), QString(u"wang@"_s + host).left(30));
    EXPECT_EQ(workstationOf({}, u"li"_s), QString(u"li@"_s + host).left(30));
    EXPECT_EQ(workstationOf({u"--workstation"_s, u"PC-B"_s}, u"wang"_s), u"PC-B"_s);
}

TEST_F(PortalProgramTest, WrongPasswordStopsTheStartUp)
{
    setUpSingleCategory();
    EXPECT_EQ(portal({u"--login-stdin"_s, u"--check"_s}, loginLine(u"nope"_s)), 2);
    EXPECT_FALSE(m_output.contains(u"start-up: ok"_s));
    // The refusal was shown (here: written out) without revealing the password.
    EXPECT_TRUE(m_errors.contains(u"[工资管理]"_s)) << m_errors.toStdString();
    EXPECT_FALSE(m_errors.contains(u"nope"_s));
}

// A login line the program cannot read stops the start-up with a message that
// says what is wrong with it, never an empty box, and shows no password.
TEST_F(PortalProgramTest, AMalformedLoginLineIsNamed)
{
    setUpSingleCategory();
    const QString line = loginLine(u"secret"_s);
    const struct
    {
        QString line;
        QString said;
    } cases[] = {
        {QString(line).remove(u'{').remove(u'}'), u"登录行缺少“{”。"_s},
        {line.section(u'\t', 0, 2) + u'}', u"登录行只有 3 栏，应有 6 栏"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(portal({u"--login-stdin"_s, u"--check"_s}, c.line), 2);
        EXPECT_FALSE(m_output.contains(u"start-up: ok"_s));
        EXPECT_TRUE(m_errors.contains(u"[工资管理] "_s + c.said)) << m_errors.toStdString();
        EXPECT_FALSE(m_errors.contains(u"secret"_s));
    }
}

TEST_F(PortalProgramTest, ALoginLineOnTheCommandLineIsRefused)
{
    setUpSingleCategory();
    for (const QStringList& args : {QStringList{loginLine(u"secret"_s)}, QStringList{u"--check"_s, loginLine()}}) {
        EXPECT_NE(portal(args), 0);
        EXPECT_FALSE(m_output.contains(u"start-up: ok"_s));
        EXPECT_TRUE(m_errors.contains(u"--login-stdin"_s)) << m_errors.toStdString();
        EXPECT_FALSE(m_errors.contains(u"secret"_s));
    }
}

// The options are printed on a terminal without any display, as on a server,
// in Chinese as the rest of the program speaks, whatever the terminal's language.
TEST_F(PortalProgramTest, HelpNeedsNoDisplayAndSpeaksChinese)
{
    QProcessEnvironment bare = environment();
    for (const QString& name : {u"QT_QPA_PLATFORM"_s, u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s})
        bare.remove(name);
    bare.insert(u"LANG"_s, u"C.UTF-8"_s);
    for (const QString& option : {u"--help"_s, u"-h"_s}) {
        EXPECT_EQ(portal({option}, QString(), bare), 0) << m_errors.toStdString();
        for (const QString& name : {u"--login-stdin"_s, u"--create-demo"_s, u"--server"_s, u"--check"_s,
                                    u"--screenshot"_s, u"--workstation"_s, u"--help"_s}) {
            // The option's line: its name, then what it does.
            const qsizetype at = m_output.indexOf(name);
            ASSERT_GE(at, 0) << name.toStdString() << '\n' << m_output.toStdString();
            const QString line = m_output.mid(at, m_output.indexOf(u'\n', at) - at);
            const bool chinese = std::any_of(line.cbegin(), line.cend(), [](QChar c) { return c.unicode() >= 0x4e00; });
            EXPECT_TRUE(chinese) << line.toStdString();
            // No English sentence beside it: two words in a row.
            static const QRegularExpression words(u"[A-Za-z]{2,} +[A-Za-z]{2,}"_s);
            EXPECT_FALSE(line.mid(name.size()).contains(words)) << line.toStdString();
        }
    }
}

TEST_F(PortalProgramTest, ScreenshotShowsThePortalAndTheMainWindow)
{
    setUpSingleCategory();
    const QString file = m_dir.file(u"portal.png"_s);
    ASSERT_EQ(portal({u"--login-stdin"_s, u"--screenshot"_s, file}, loginLine()), 0) << m_errors.toStdString();
    const QImage shot(file);
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(shot.width(), 600);
    EXPECT_GT(shot.height(), 300);
}

} // namespace
