/*
 * Sets up the database side of tests for the year-end carry. SetUp logs in, opens the account
 * database through cur and next year's through nextDb, and fills ctx; load then puts a scenario
 * into the account database, and carry builds the object under test from that same shared state.
 * The remaining helpers read either database back as plain numbers or add an interface to cur.
 * TearDown lets go of the connections before the login they came from.
 */
#pragma once

#include "closing/closingscenario.h"
#include "closing/interfacestore.h"
#include "closing/tests/closingfixture.h"
#include "closing/yearend.h"
#include "platform/db/identifiers.h"
#include "shell/session.h"
#include "testsupport/accountregistries.h"
#include "testsupport/portalfixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace wj::closing::test {

using namespace Qt::Literals::StringLiterals;

// Blanks and the \n\r order belong to the text, since a QString comparison counts each of them.
inline const QString kQuestion = u"  年末处理之后,本年工资将不许变动!  \n\r  继续年末处理吗？  "_s;
inline const QString kClearQuestion = u"  是否选择清零项？  "_s;

// Account 001 of 2024 loaded from a closing scenario, period 12, and its
// year 2025 known to the portal and empty.
class YearEndTest : public wj::test::PortalTest
{
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        // A skip or fatal failure in the base only returns from its own SetUp, so it has to be
        // looked at here before logging in.
        if (IsSkipped() || HasFatalFailure())
            return;
        login = loginAt(u"ws1"_s, u"sup"_s);
        ASSERT_TRUE(cur.open(login->ConnectString())) << cur.lastError().toStdString();
        parameter10 = [this](QString& text) { return login->Parameter(10, &text); };
        // The string goes in as account and year, "001" then "2025", and comes back as what nextDb
        // opens.
        QString next = u"0012025"_s;
        ASSERT_TRUE(parameter10(next));
        ASSERT_TRUE(nextDb.open(next)) << nextDb.lastError().toStdString();
        ctx.moveBusinessDate(QDate(2024, 12, 15), 12, 2024);
        ctx.gcAccId = u"001"_s;
    }

    void TearDown() override
    {
        // The login ends before the system database goes.
        cur.close();
        nextDb.close();
        // login is still null when SetUp stopped early, and TearDown runs even then.
        if (login)
            login->ExitLogin();
        login.reset();
        PortalTest::TearDown();
    }

    // A failed ASSERT returns from load alone, so a test goes on unless it checks HasFatalFailure.
    // Call it before carry, as it also sets a flag in ctx.
    void load(const QString& file)
    {
        QFile f(wj::test::testData(u"closing"_s, u"close/"_s + file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString error;
        const std::optional<ClosingScenario> s = ClosingScenario::fromJson(f.readAll(), &error);
        ASSERT_TRUE(s) << error.toStdString();
        ASSERT_OK(loadClosingScenario(cur, admin().database(), u"001"_s, registries, *s));
        ctx.gbOnlyGrade = s->singleCategory;
    }

    // compared: what another workstation does once a rerun has compared next year.
    YearEndCarry carry(std::function<void()> compared = {})
    {
        // The callbacks hold this and the address of portal, so the carry must not outlive the
        // test. All carries of one test share that portal.
        return YearEndCarry(cur, ctx, ctx,
                            {parameter10, [this](db::SuiteDatabase& d) { return registries.migrateAccountDatabase(d); },
                             &portal, std::move(compared)});
    }

    int itemId(const QString& name)
    {
        // A failed query ends as 0 here, not as an error.
        return cur.scalar(u"SELECT iWjItem_id FROM WA_WjtblSet WHERE cSetWjItemName = ?"_s, {name}).valueOr().toInt();
    }
    int count(db::SuiteDatabase& d, const QString& sql, const QVariantList& params = {})
    {
        // A failed query gives -1, which no row count can be, so it is not mistaken for an empty
        // table.
        return d.scalar(sql, params).valueOr(-1).toInt();
    }
    // A payroll row's values as numbers, in the order asked.
    QList<double> values(db::SuiteDatabase& d, const QString& category, const QString& person, const QStringList& columns)
    {
        // Column names cannot be bound as parameters, so they are joined into the statement as
        // they stand.
        const db::Rows rows = d.rows(u"SELECT "_s + columns.join(u", "_s)
                                         + u" FROM WA_WjData WHERE cWjGradeNum = ? AND cPsn_Num = ?"_s,
                                     {category, person})
                                  .valueOr();
        QList<double> out;
        // No row, several rows or a failed query all give an empty list; a NULL in the one row
        // reads as 0.
        if (rows.size() == 1)
            for (const QVariant& v : rows.first())
                out << v.toDouble();
        return out;
    }
    QStringList snapshot(db::SuiteDatabase& d) { return moduleTables(d); }
    // An interface of the category with one row in its data table.
    QString addInterface(const QString& category, const QString& name)
    {
        InterfaceStore store(cur);
        InterfaceDef d;
        d.grade = category;
        d.name = name;
        d.kind = SourceKind::FixedWidth;
        d.fileName = u"/tmp/jk.txt"_s;
        d.keyName = personNumberKey();
        InterfaceColumn key;
        // Positions count from 1: the key takes 1 to 4 and the pay item 5 to 12, side by side.
        key.number = 1;
        key.start = 1;
        key.length = 4;
        key.itemName = personNumberKey();
        InterfaceColumn pay;
        pay.number = 2;
        pay.start = 5;
        pay.length = 8;
        pay.itemName = u"基本工资"_s;
        pay.itemId = itemId(u"基本工资"_s);
        d.columns = {key, pay};
        const Result<QString> id = store.save(d);
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(id.ok()) << id.error().text().toStdString();
        const QString table = InterfaceStore::dataTable(id.valueOr());
        EXPECT_TRUE(cur.execute(u"INSERT INTO "_s + table + u" (cPsn_Num, cPsn_Name) VALUES ('0001', '张一')"_s));
        return table;
    }

    shell::ModuleRegistries registries = wj::test::accountRegistries();
    std::unique_ptr<portal::PortalLogin> login;
    db::SuiteDatabase cur;
    db::SuiteDatabase nextDb;
    // Reads login at each call, so it works only between SetUp and the reset in TearDown.
    AccountYearParameter parameter10;
    shell::LoginContext ctx;
    FakePortal portal;
};

} // namespace wj::closing::test
