// The portal stand-in: logs the operator on through the payroll module, shows
// the payroll menu and forwards each command to the module as a function id.
//
//   portal                      login dialog ("-L" on the command line is refused)
//   portal --login-stdin        reads "-L{account<TAB>year<TAB>user<TAB>password<TAB>date<TAB>server}"
//                               from standard input, so that no password shows in a process list
//   portal --create-demo        creates the demo system and account databases when missing
//   portal --check              logs on, logs off and reports, without windows staying up
//   portal --screenshot FILE    logs on, saves a picture of the windows and logs off
#include "platform/ui/messageservice.h"
#include "platform/ui/qtlanguage.h"
#include "portal/demosetup.h"
#include "portal/portalwindow.h"
#include "wj/productfacade.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

QString readLoginLine()
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return {};
    QString line = QString::fromUtf8(in.readLine());
    while (line.endsWith(u'\n') || line.endsWith(u'\r'))
        line.chop(1);
    return line;
}

// A line on standard error, in UTF-8 whatever the session's language.
void say(const QString& text)
{
    std::fputs((u"portal: "_s + text + u'\n').toUtf8().constData(), stderr);
}

// The module's main window and the portal window side by side.
bool saveScreenshot(const QString& file, QWidget* portal)
{
    QList<QWidget*> windows{portal};
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != portal && w->isVisible() && w->windowTitle().startsWith(u"工资"_s))
            windows.append(w);
    int width = 0, height = 0;
    QList<QPixmap> shots;
    for (QWidget* w : windows) {
        shots.append(w->grab());
        width += shots.last().width();
        height = std::max(height, shots.last().height());
    }
    QPixmap all(width, height);
    all.fill(Qt::white);
    QPainter p(&all);
    int x = 0;
    for (const QPixmap& s : shots) {
        p.drawPixmap(x, 0, s);
        x += s.width();
    }
    p.end();
    return all.save(file);
}

} // namespace

int main(int argc, char** argv)
{
    // Creating the demo and printing the options need no screen.
    for (int i = 1; i < argc; ++i)
        for (const char* headless : {"--create-demo", "--help", "-h", "-?", "--help-all"})
            if (qstrcmp(argv[i], headless) == 0 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own dialogs (the file dialog's list) write dates by the session's
    // time locale: the program's are Chinese whatever the session's language.
    if (qEnvironmentVariableIsEmpty("LC_ALL"))
        qputenv("LC_TIME", "zh_CN.UTF-8");
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"工资管理"_s);
    QApplication::setOrganizationName(u"wj"_s);
    // Qt's own dialogs (files, buttons) speak the program's language.
    wj::ui::installQtTranslations();

    // Every user of the computer sees a command line in the process list: a login
    // line, password and all, is taken only from standard input or the dialog.
    for (const QString& arg : QApplication::arguments().mid(1)) {
        if (arg.startsWith(u"-L"_s)) {
            say(u"登录行（-L）不从命令行读取：命令行上的口令每个用户都看得到。请用 --login-stdin 从标准输入传入。"_s);
            return 1;
        }
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(u"企业门户：登录工资管理，显示工资管理的菜单。"_s);
    parser.addHelpOption();
    const QCommandLineOption loginStdin(u"login-stdin"_s, u"从标准输入读取 -L 登录行（不写在命令行上，别人看不到口令）。"_s);
    const QCommandLineOption createDemo(u"create-demo"_s, u"建立演示用的系统库和账套库（已有则不动）。"_s);
    const QCommandLineOption server(u"server"_s, u"演示数据库所在的服务器：文件夹，或 PostgreSQL 的连接地址。"_s, u"服务器"_s);
    const QCommandLineOption check(u"check"_s, u"登录、注销并报告结果，不留窗口。"_s);
    const QCommandLineOption screenshot(u"screenshot"_s, u"登录，把窗口存成图片，再注销。"_s, u"文件"_s);
    const QCommandLineOption workstation(
        u"workstation"_s, u"本次运行在各项占用中显示的工作站名（缺省为 用户@计算机）。"_s, u"名称"_s);
    parser.addOptions({loginStdin, createDemo, server, check, screenshot, workstation});
    parser.process(app);

    if (parser.isSet(createDemo)) {
        const QString error = wj::portal::createDemo(parser.value(server));
        if (!error.isEmpty()) {
            say(u"演示数据：%1"_s.arg(error));
            return 1;
        }
        return 0;
    }

    if (parser.isSet(check) || parser.isSet(screenshot))
        qputenv("WJ_UNATTENDED", "1");

    QString commandLine;
    if (parser.isSet(loginStdin))
        commandLine = readLoginLine();

    wj::portal::PortalWindow window;
    clsProductFacade module;
    module.SetFrmProxy(&window);
    if (parser.isSet(workstation))
        module.SetWorkstation(parser.value(workstation));
    window.setModule(&module);
    window.show();

    if (!module.SetCommandLine(commandLine)) {
        say(u"启动未完成。"_s);
        window.setModule(nullptr);
        module.LogOff();
        return 2;
    }
    commandLine.clear();
    if (parser.isSet(check) || parser.isSet(screenshot)) {
        int rc = 0;
        if (parser.isSet(screenshot)) {
            QApplication::processEvents();
            if (!saveScreenshot(parser.value(screenshot), &window))
                rc = 3;
        }
        std::printf("start-up: ok\n");
        std::printf("workstation: %s\n", module.Workstation().toUtf8().constData());
        const bool off = module.LogOff();
        std::printf("log-off: %s\n", off ? "ok" : "refused");
        window.setModule(nullptr);
        return off ? rc : 4;
    }
    return QApplication::exec();
}
