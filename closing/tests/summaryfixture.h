/*
 * Loads the summary scenario from JSON into a migrated test database and sets the login context
 * that a summary run works from. Tests change rows with exec(), read them back with rows() and
 * ticks(), and call calculatedAsTheyStand() after changing settings, because it marks the month
 * for the settings of that moment.
 */
#pragma once

#include "closing/closingscenario.h"
#include "shell/moduleregistries.h"
#include "shell/session.h"
#include "testsupport/accountregistries.h"
#include "testsupport/dbfixture.h"
#include "testsupport/monthmarks.h"
#include "testsupport/tempdir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace wj::closing::test {

using namespace Qt::Literals::StringLiterals;

// Categories 001 (tax withheld) and 002 (not) of 2024, business month 5, no
// category open: 0001 张三 in both, 0002 李四 only in 002, 0003 王五 stopped
// in 001; 002 ticked in the last summary.
class SummaryTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QFile f(wj::test::testData(u"closing"_s, u"close/summary.json"_s));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString error;
        const std::optional<ClosingScenario> s = ClosingScenario::fromJson(f.readAll(), &error);
        ASSERT_TRUE(s) << error.toStdString();
        // The scenario loader takes two databases, and this fixture gives it the same one for
        // both.
        ASSERT_OK(loadClosingScenario(db(), db(), u"001"_s, registries, *s));
        ctx.moveBusinessDate(QDate(2024, 5, 15), 5, 2024);
        ctx.gGrade.cWjGradeNum = u"000"_s;
        ctx.gGrade.cWjGradeName = u"原始数据"_s;
    }

    void exec(const QString& sql, const QVariantList& params = {})
    {
        const db::ExecResult r = db().execute(sql, params);
        ASSERT_TRUE(r.ok) << r.error.toStdString() << " in " << sql.toStdString();
    }
    // ASSERT cannot be used in a function that returns a value, so a failed query is recorded and
    // an empty list returned.
    db::Rows rows(const QString& sql, const QVariantList& params = {})
    {
        const Result<db::Rows> r = db().rows(sql, params);
        EXPECT_TRUE(r.ok()) << r.error().text().toStdString();
        return r.valueOr();
    }
    // Both categories' month calculated and summed with their settings as they stand now.
    void calculatedAsTheyStand()
    {
        // Month 5 is fixed here and matches the business month set in SetUp.
        for (const QString& category : {u"001"_s, u"002"_s})
            wj::test::markCalculatedAndSummed(db(), category, 5);
    }
    // Sorted by number, so a test can compare against a literal list.
    QStringList ticks()
    {
        QStringList out;
        for (const auto& r : rows(u"SELECT cWjGradeNum FROM WA_account WHERE bHZGrade <> 0 ORDER BY cWjGradeNum"_s))
            out << r[0].toString();
        return out;
    }

    shell::ModuleRegistries registries = wj::test::accountRegistries();
    shell::LoginContext ctx;
};

} // namespace wj::closing::test
