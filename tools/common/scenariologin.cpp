#include "tools/common/scenariologin.h"

#include "platform/portal/yearaccount.h"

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

QString ScenarioLogin::refusalToMake(int year) const
{
    if (m_making == YearMaking::AskedFor || (m_making == YearMaking::NewAccount && m_accountMadeHere))
        return {};
    return u"账套[%1]没有%2年度%3"_s.arg(account)
        .arg(year)
        .arg(m_making == YearMaking::Never ? u"。"_s : u"：要建立这一年度，请加 --create-year。"_s);
}

QString ScenarioLogin::open(const QString& server, int year, const QString& accountName, const QString& user,
                            const QString& userName, const QString& workstation, const QDate& date,
                            YearMaking making, bool nextYearNeeded)
{
    m_making = making;
    m_year = year;
    const QString where = server.isEmpty() ? scratch.path() : server;
    if (!admin.open(where))
        return admin.lastError();
    // Everything refused is refused before anything is written.
    const bool yearThere = admin.accountYearExists(account, year);
    const bool accountThere = yearThere || admin.accountExists(account);
    m_accountMadeHere = !accountThere;
    if (!yearThere)
        if (const QString refused = refusalToMake(year); !refused.isEmpty())
            return refused;
    if (nextYearNeeded && !admin.accountYearExists(account, year + 1))
        if (const QString refused = refusalToMake(year + 1); !refused.isEmpty())
            return refused;
    const bool ownUser = admin.isProgramUser(user);
    if (!ownUser && admin.userExists(user))
        return u"操作员[%1]已存在，不是本程序建立的：本程序不以它登录，也不改它的口令。"_s.arg(user);
    // A new account takes the scenario's name. A new year of an existing one
    // follows the year before it, whole, where there is one; else it starts
    // empty under the account's name.
    if (!yearThere) {
        QString why;
        if (accountThere && admin.accountYearExists(account, year - 1)) {
            if (!portal::makeNextYear(admin, account, year - 1, &why))
                return why;
        } else if (!admin.createAccountYear(account,
                                            accountThere             ? QString()
                                            : accountName.isEmpty() ? u"测试单位"_s
                                                                    : accountName,
                                            year)
                   || !admin.createPeriods(account, year)) {
            return admin.lastError();
        }
    }
    // The program's operator enters the year and holds its 'Admin' right, which
    // opens every function and all of the pay data; the account's supervisor and
    // every other operator's rights stay as the office set them.
    const QString password = randomPassword();
    if (!(ownUser ? admin.setPassword(user, password) : admin.createProgramUser(user, userName, password)) ||
        !admin.grantAccountYear(user, account, year) || !admin.grantRights(user, account, year, {u"Admin"_s}))
        return admin.lastError();
    login.setWorkstation(workstation);
    if (!login.Login(u"WA"_s, account, QString::number(year), user, password, date.toString(Qt::ISODate), where))
        return login.ErrText();
    if (!db.open(login.ConnectString()))
        return db.lastError();
    return {};
}

QString ScenarioLogin::makeNextYear()
{
    const int next = m_year + 1;
    if (admin.accountYearExists(account, next))
        return {};
    if (const QString refused = refusalToMake(next); !refused.isEmpty())
        return refused;
    QString why;
    if (!portal::makeNextYear(admin, account, m_year, &why))
        return why;
    return {};
}

} // namespace wj::tools
