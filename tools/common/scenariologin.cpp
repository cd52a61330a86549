#include "tools/common/scenariologin.h"

#include <QRandomGenerator>

#include <cstdio>

namespace wj::tools {

using namespace Qt::Literals::StringLiterals;

namespace {

QString randomPassword()
{
    QString out;
    for (int i = 0; i < 4; ++i)
        out += QString::number(QRandomGenerator::system()->generate(), 16);
    return out;
}

} // namespace

void print(FILE* to, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fflush(to);
}

void StderrNotifier::notify(const QString& text, Icon, const QString&)
{
    print(stderr, text + u'\n');
}

bool LoginTasks::TaskBegin(const QString& id)
{
    if (!login.Task(portal::PortalLogin::TaskRight, id)) {
        notifier.notify(u"您没有执行此项功能的权限！"_s, shell::Notifier::Icon::Warning, u"工资管理"_s);
        return false;
    }
    if (!login.Task(portal::PortalLogin::TaskBegin, id)) {
        notifier.notify(u"本功能需在退出其它功能后才可运行！  "_s, shell::Notifier::Icon::Warning, u"工资管理"_s);
        return false;
    }
    return true;
}

int LoginCalendar::periodOfDate(const QDate& date) const
{
    QDate first = date, last;
    const int period = login.CalendarQuery(first, last);
    return period > 0 ? period : 0;
}

QString ScenarioLogin::open(const QString& server, int year, const QString& accountName, const QString& user,
                            const QString& userName, const QString& workstation, const QDate& date)
{
    const QString where = server.isEmpty() ? scratch.path() : server;
    if (!admin.open(where))
        return admin.lastError();
    if (!admin.accountYearExists(account, year)
        && (!admin.createAccountYear(account, accountName.isEmpty() ? u"测试单位"_s : accountName, year)
            || !admin.createPeriods(account, year)))
        return admin.lastError();
    // The program's operator enters the year and holds its 'Admin' right, which
    // opens every function and all of the pay data; the account's supervisor and
    // every other operator's rights stay as the office set them.
    const QString password = randomPassword();
    if (!(admin.userExists(user) ? admin.setPassword(user, password)
                                 : admin.createUser(user, userName, password)) ||
        !admin.grantAccountYear(user, account, year) || !admin.grantRights(user, account, year, {u"Admin"_s}))
        return admin.lastError();
    login.setWorkstation(workstation);
    if (!login.Login(u"WA"_s, account, QString::number(year), user, password, date.toString(Qt::ISODate), where))
        return login.ErrText();
    if (!db.open(login.ConnectString()))
        return db.lastError();
    return {};
}

} // namespace wj::tools
