#pragma once

#include "platform/db/suiterecordset.h"
#include "platform/suite/demodata.h"
#include "setup/categoryenv.h"
#include "setup/schema.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/menumodel.h"
#include "shell/menustates.h"
#include "shell/notifier.h"
#include "shell/portalports.h"
#include "testsupport/dbfixture.h"
#include "testsupport/scriptedmessageservice.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <optional>

namespace wj::setup::test {

using namespace Qt::Literals::StringLiterals;

// Keeps notices in the order they were given instead of showing them, so a test can check the
// text, the icon and the title.
struct Notices : shell::Notifier
{
    struct Notice
    {
        QString text;
        Icon icon;
        QString title;
    };
    void notify(const QString& text, Icon icon, const QString& title) override
    {
        list.append({text, icon, title});
    }
    QStringList texts() const
    {
        QStringList t;
        for (const Notice& n : list)
            t << n.text;
        return t;
    }
    QList<Notice> list;
};

struct Mirror : shell::MenuMirror
{
    void SetMenuVisible(const QString& id, bool enabled) override { calls.append({id, enabled}); }
    // Searches from the end, so the latest call for an id wins: after (id, true) and (id, false)
    // the result is false. An id without a call gives nullopt, which keeps "not touched" apart
    // from "disabled".
    std::optional<bool> last(const QString& id) const
    {
        for (auto it = calls.crbegin(); it != calls.crend(); ++it)
            if (it->first == id)
                return it->second;
        return std::nullopt;
    }
    QList<QPair<QString, bool>> calls;
};

// Calendar months of the accounting year 2005.
struct MonthCalendar : shell::PeriodCalendar
{
    // Period and month are the same number in 2005, and a date in another year gives 0.
    int periodOfDate(const QDate& d) const override { return d.year() == 2005 ? d.month() : 0; }
    // Pads to two digits, so period 3 reads "2005.03".
    QString periodText(int p) const override { return u"2005.%1"_s.arg(p, 2, 10, QChar(u'0')); }
};

// The demo account of 2005 after the set-up wizard: the suite's tables with two
// levels of departments (rule "22"), the account row '000' in RMB, and a login
// on 2005-03-15 with the main window's menus and panels recorded.
class CategoryTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_OK(suite::createDemoAccount(db(), 2005));
        ASSERT_OK(createSetupTables(db()));
        // Inserts into WA_account, so it has to follow the creation of the tables.
        addAccountRow(u"000"_s, u"原始数据"_s);

        // The login stands in period 3 while addAccountRow closes month 2 by default, so a row
        // added without a month is ready for the period being worked on.
        login.giBizYear = 2005;
        login.giBizMonth = 3;
        login.giBizDay = 15;
        login.giAccYear = 2005;
        login.giPeriod = 3;
        login.giMonth = 3;
        login.gcOperator = u"demo"_s;
        login.gcAccId = u"001"_s;
        login.gcAccountName = u"演示账套"_s;
        login.gcAccName = u"演示账套"_s;
        login.gcLocalCurName = u"人民币"_s;
        menus.setMirror(&mirror);

        env.db = &db();
        env.login = &login;
        env.grade = &grade;
        env.notifier = &notices;
        env.calendar = &calendar;
        env.menus = &menus;
        env.portalParameter = [this](int n, const QVariant& v) {
            parameters.append({n, v});
        };
        // Answers no for the yen alone, which lets a test see that the setting follows the
        // currency name.
        env.rateMultiply = [](const QString& name) {
            return name != u"日元"_s;
        };
        env.isAccountMaster = [] {
            return true;
        };
        env.setMainCaption = [this](const QString& c) {
            caption = c;
        };
        env.setPanelText = [this](int p, const QString& t) {
            panels[p] = t;
        };
    }

    // Defaults describe an ordinary category in RMB. The money text needs a blank after the
    // currency name, as openCategory refuses a row without one. The last year is fixed at 2005,
    // and the flags are bound as 1 or 0 rather than as booleans.
    void addAccountRow(const QString& number, const QString& name, int lastMonth = 2,
                       const QString& money = u"人民币 RMB"_s, bool tax = true, bool smallChange = false,
                       int unit = 0, int psnLen = 4)
    {
        ASSERT_TRUE(
            db().execute(u"INSERT INTO WA_account (cWjGradeNum, cWjGradeName, bHZGrade, bOnlyWjGrade, "
                         u"dStart_time, bOpenClose, "
                         "cMoney, bBank, bMinus_tax, bInteger, iInteger_DW, iPsn_len, iLastMonth, iLastYear) "
                         "VALUES (?, ?, 0, 0, ?, 1, ?, 0, ?, ?, ?, ?, ?, 2005)"_s,
                         {number, name, QDate(2005, 1, 1), money, tax ? 1 : 0, smallChange ? 1 : 0, unit,
                          psnLen, lastMonth}))
            << db().lastError().toStdString();
    }

    int count(const QString& sql, const QVariantList& params = {})
    {
        return db().scalar(sql, params).valueOr().toInt();
    }

    // The first column of every row, as whole numbers.
    QList<int> ints(const QString& sql)
    {
        const wj::db::SuiteRecordset rs = db().openRecordset(sql);
        QList<int> out;
        // A NULL comes out as 0, so a query should filter such rows out if the difference matters.
        for (const QVariantList& row : rs.rows())
            out << row.value(0).toInt();
        return out;
    }

    // Rows of one category in every table of the module that has a category number.
    QMap<QString, int> rowsOf(const QString& number)
    {
        QMap<QString, int> rows;
        // The prefix is compared in upper case, so wa_sds counts like WA_Dept while GL_other is
        // left out. Keys are stored in lower case, and lookups must use that form however the
        // database spells the name. A table with no matching row still appears, with 0.
        for (const QString& t : db().tables())
            if (t.left(2).toUpper() == u"WA"_s && db().columnExists(t, u"cWjGradeNum"_s))
                rows.insert(t.toLower(),
                            count(u"SELECT count(*) FROM "_s + t + u" WHERE cWjGradeNum = ?"_s, {number}));
        return rows;
    }

    shell::LoginContext login;
    shell::Grade grade;
    shell::MenuModel model;
    Notices notices;
    Mirror mirror;
    // Built from references to model, login, grade and notices, so it must be declared after them:
    // members are constructed in the order of declaration and destroyed in reverse.
    shell::MenuStates menus{model, login, login, grade, notices};
    MonthCalendar calendar;
    CategoryEnv env;
    QList<QPair<int, QVariant>> parameters;
    QString caption;
    QMap<int, QString> panels;
};

} // namespace wj::setup::test
