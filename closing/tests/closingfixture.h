#pragma once

#include "allocation/bookedallocation.h"
#include "allocation/schema.h"
#include "closing/closingperiod.h"
#include "closing/closingprompts.h"
#include "platform/db/identifiers.h"
#include "platform/db/suiterecordset.h"
#include "platform/suite/suiteschema.h"
#include "setup/schema.h"
#include "shell/grade.h"
#include "shell/session.h"
#include "tax/schema.h"
#include "testsupport/dbfixture.h"
#include "testsupport/monthmarks.h"
#include "testsupport/payrollmonthbuilder.h"

#include <QStringList>

#include <memory>

namespace wj::closing::test {

using namespace Qt::Literals::StringLiterals;

// Every row of every module table with rows, as text: what a run must
// leave exactly as it was.
inline QStringList moduleTables(db::SuiteDatabase& d)
{
    // Builds one block of text per table, with everything sorted, so that two calls can be
    // compared directly.
    QStringList out;
    QStringList tables = d.tables();
    // Lower case before sorting keeps the order independent of how the database spells its table
    // names.
    for (QString& t : tables)
        t = t.toLower();
    tables.sort();
    for (const QString& t : tables) {
        // The name is joined into the SELECT below as it stands, so anything but a plain
        // identifier is passed over.
        if (!t.startsWith(u"wa"_s) || !db::ident::isPlainIdentifier(t))
            continue;
        const QList<db::ColumnInfo> columns = d.columns(t);
        QStringList rows;
        for (const QList<QVariant>& r : d.rows(u"SELECT * FROM "_s + t).valueOr()) {
            QStringList cells;
            // Null cells are left out. A cell going from Null to a value still shows, as an added
            // "name=value", while a new column holding only Nulls changes nothing.
            for (int i = 0; i < r.size() && i < columns.size(); ++i)
                if (!r[i].isNull())
                    cells << columns[i].name.toLower() + u'=' + r[i].toString();
            cells.sort();
            rows << cells.join(u'|');
        }
        // The SELECT has no ORDER BY, so the rows are sorted here as text.
        rows.sort();
        // A table without rows adds nothing, so creating or dropping an empty table does not count
        // as a change.
        if (!rows.isEmpty())
            out << t + u":\n"_s + rows.join(u'\n');
    }
    return out;
}

// Calendar months of 2024.
struct MonthCalendar : shell::PeriodCalendar
{
    // The period equals the month, 1 to 12; a date in any other year gives 0.
    int periodOfDate(const QDate& d) const override { return d.year() == 2024 ? d.month() : 0; }
    // Two digits with a leading zero: period 5 gives "2024.05".
    QString periodText(int p) const override { return u"2024.%1"_s.arg(p, 2, 10, QChar(u'0')); }
};

// The portal's stored period, and what it was told.
struct FakePortal : PortalPeriod
{
    std::optional<int> stored() override { return value; }
    // Keeps the period as the new stored value and also logs it, so a test can tell "stored again"
    // from "never stored".
    Status store(int period) override
    {
        told << period;
        value = period;
        return {};
    }
    // Starts as a present 0, not as an empty optional; a test that needs no stored period must
    // reset it.
    std::optional<int> value = 0;
    QList<int> told;
};

// Answers questions from a list and keeps what it was told.
struct Prompts : ClosingPrompts
{
    // Answers are used up from the front. Once the list is empty each further question is answered
    // false, so a test lists answers only up to the last true.
    bool ask(const QString& text) override
    {
        asked << text;
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    void tell(const Message& message) override { told << message; }
    QList<bool> answers;
    QStringList asked;
    QList<Message> told;
};

// The golden month: category 001, business month 5 of 2024 (4 closed,
// periods 1 to 4 flagged in GL_mend), small change carried; items 基本工资,
// 奖金, 加班费, 房租 and 备注 (text); persons 0001 (active), 0002 (stopped),
// 0003 (transferred), 0004 (empty values), and a month-6 row of 0009 and
// month-6 summary rows left from before.
class ClosingTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it is
        // checked again here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        builder = std::make_unique<wj::test::PayrollMonthBuilder>(db());
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        QList<db::TableDef> extra{allocation::codedSettingsTable(), allocation::allocationRowsTable(),
                                  allocation::voucherMadeTable()};
        // Of the suite's account tables only GL_mend is added, beside the three allocation tables.
        for (const db::TableDef& t : suite::accountTables())
            if (t.name == u"GL_mend"_s)
                extra << t;
        ASSERT_OK(setup::createTables(db(), extra));
        allocation::registerBookedCheck();
        for (int p = 1; p <= 12; ++p)
            ASSERT_TRUE(db().execute(u"INSERT INTO GL_mend (iperiod, bflag, bflag_CA, bflag_FA, bflag_WA) "
                                     "VALUES (?, 0, 0, 0, ?)"_s,
                                     {p, p <= 4 ? 1 : 0}));
        auto& b = *builder;
        // The last closed month, 4, has to agree with the GL_mend flags set above for periods 1 to
        // 4.
        b.category(u"001"_s).carriesSmallChange().lastClosed(2024, 4).month(2024, 5);
        b.department(u"01"_s, u"办公室"_s).personCategory(1, u"干部"_s);
        b.number(u"基本工资"_s).number(u"奖金"_s).number(u"加班费"_s).number(u"房租"_s).text(u"备注"_s);
        b.person(u"0001"_s, u"张一"_s, u"01"_s, 1,
                 {{u"基本工资"_s, 3000}, {u"奖金"_s, 500}, {u"加班费"_s, 200}, {u"备注"_s, u"五月"_s}});
        b.stopped(u"0002"_s, u"张二"_s, u"01"_s, 1);
        b.transferred(u"0003"_s, u"张三"_s, u"01"_s, 1);
        b.person(u"0004"_s, u"张四"_s, u"01"_s, 1,
                 {{u"基本工资"_s, 1500}, {u"奖金"_s, QVariant()}, {u"加班费"_s, QVariant()}, {u"备注"_s, QVariant()}});
        // The builder is asked once after the whole chain, before anything relies on its rows.
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        // These values are set by UPDATE, so they must come after the builder has made the
        // persons' rows.
        setValues(u"0001"_s, 5, {{u"本月扣零"_s, 0.37}, {u"上月扣零"_s, 0.20}});
        setValues(u"0004"_s, 5, {{u"本月扣零"_s, 0}, {u"上月扣零"_s, 0}});
        setValues(u"0002"_s, 5,
                  {{u"基本工资"_s, 2000}, {u"奖金"_s, 100}, {u"加班费"_s, 0}, {u"备注"_s, u"停发"_s},
                   {u"本月扣零"_s, 0.50}, {u"上月扣零"_s, 0}});
        ASSERT_TRUE(db().execute(u"UPDATE WA_account SET dStart_time = ? WHERE cWjGradeNum = '001'"_s,
                                 {QDate(2024, 1, 1)}));
        // Left from before: a month-6 row and month-6 summary rows.
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, "
                                 "iYear, iMonth, iAccMonth, bTFBZ, bDCBZ) VALUES ('001', '0009', '旧人', '01', 1, "
                                 "2024, 6, 6, 0, 0)"_s));
        // Month 5 gets a summary row as well as month 6, so a test can see whether a run touches
        // only one of them.
        for (int month : {5, 6})
            ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjHZB (cWjGradeNum, cDept_Num, iPsnGrd_id, iPsnAmt, iYear, iMonth) "
                                     "VALUES ('001', '01', 1, 3, 2024, ?)"_s,
                                     {month}));
        // May as calculated and summed: the month's gate has tests of its own.
        wj::test::markCalculatedAndSummed(db(), u"001"_s, 5);
        // Comes last, because it reads the account row the steps above have prepared.
        openCategory(u"001"_s, 5);
    }

    void setValues(const QString& person, int month, const wj::test::PayrollMonthBuilder::Values& values)
    {
        // Each value goes to the column F_ plus the item's id, for example F_4 for 本月扣零. An UPDATE
        // adds no row, so the person must already have one in that month; an empty QVariant writes
        // Null.
        for (const auto& [name, value] : values)
            ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_%1 = ? WHERE cPsn_Num = ? AND iMonth = ?"_s.arg(
                                         itemId(name)),
                                     {value, person, month}));
    }

    // The category open at a business date in month (its period).
    void openCategory(const QString& category, int month)
    {
        // The 15th stands for the whole month; the period passed along is the month's own number,
        // as in MonthCalendar.
        login.moveBusinessDate(QDate(2024, month, 15), month, 2024);
        const std::optional<shell::AccountRow> row = shell::readAccountRow(db(), category);
        ASSERT_TRUE(row);
        login.gGrade = row->grade;
        login.gGrade.cWjGradeNum = category;
        login.gbGradeOpen = true;
        login.gbOnlyGrade = true;
    }

    // The builder's items, and the small-change items 4 and 5 every category lists.
    int itemId(const QString& name) const
    {
        // The two small-change ids are fixed and not asked of the builder, which did not make
        // these items.
        if (name == u"本月扣零"_s)
            return 4;
        if (name == u"上月扣零"_s)
            return 5;
        return builder->itemId(name);
    }

    // One row of month's payroll, the named columns as text ("" for Null).
    QStringList row(const QString& person, int month, const QStringList& items)
    {
        // Reads category 001 only. A failed query and a person without a row in that month both
        // give an empty list.
        QStringList columns;
        // A name starting with i or b is taken as a column name as it stands, such as iMonth; any
        // other name is an item and becomes its F_ column.
        for (const QString& item : items)
            columns << (item.startsWith(u'i') || item.startsWith(u'b') ? item : u"F_%1"_s.arg(itemId(item)));
        const Result<db::Rows> rows = db().rows(u"SELECT "_s + columns.join(u", "_s)
                                                    + u" FROM WA_WjData WHERE cWjGradeNum = '001' AND cPsn_Num = ? "
                                                      "AND iMonth = ?"_s,
                                                {person, month});
        if (!rows.ok() || rows->isEmpty())
            return {};
        QStringList out;
        for (const QVariant& v : rows->first()) {
            // Numbers as plain numbers: PostgreSQL answers "3000.00", SQLite 3000.
            bool number = false;
            // Text that reads as a number is changed too: "0001" comes back as "1".
            // QString::number keeps six significant digits, so 1234.567 would read "1234.57".
            const double d = v.toString().toDouble(&number);
            out << (v.isNull() ? QString() : number ? QString::number(d) : v.toString());
        }
        return out;
    }

    int count(const QString& sql, const QVariantList& params = {})
    {
        // A failed query and a Null both read as 0, so an expected 0 does not prove that the query
        // ran. It also serves to fetch a single id.
        return db().scalar(sql, params).valueOr().toInt();
    }

    // Every table the closing touches, as text, in key order.
    QString snapshot(bool withChoice = true)
    {
        // Only the listed columns are compared, except for WA_WjData, which is read whole. Pass
        // false for withChoice when the run is expected to change the remembered choice in
        // WA_FTInfo.
        QString out;
        const QStringList queries = {
            u"SELECT cWjGradeNum, iLastMonth, iLastYear FROM WA_account ORDER BY cWjGradeNum"_s,
            u"SELECT cWjGradeNum, cPsn_Num, cPsn_Name FROM WA_psn ORDER BY cWjGradeNum, cPsn_Num"_s,
            u"SELECT * FROM WA_WjData ORDER BY cWjGradeNum, iMonth, cPsn_Num"_s,
            u"SELECT cWjGradeNum, iMonth, cDept_Num, iPsnAmt FROM WA_WjHZB ORDER BY cWjGradeNum, iMonth, cDept_Num"_s,
            u"SELECT cWjGradeNum, cPsn_Num, iSD_month FROM WA_SDS ORDER BY cWjGradeNum, cPsn_Num, iSD_month"_s,
            u"SELECT iperiod, bflag_WA FROM GL_mend ORDER BY iperiod"_s,
            withChoice ? u"SELECT cWjGradeNum, cFTInfo FROM WA_FTInfo ORDER BY cWjGradeNum, cFTInfo"_s : QString()};
        for (const QString& q : queries) {
            // Without the choice the last query is an empty string and is skipped.
            if (q.isEmpty())
                continue;
            const Result<db::Rows> rows = db().rows(q);
            // The first 40 characters of the query head its rows, so equal rows under different
            // queries cannot be mistaken for each other.
            out += q.left(40) + u'\n';
            for (const QList<QVariant>& r : rows.valueOr()) {
                QStringList cells;
                // Null is spelled out, so it differs from an empty text.
                for (const QVariant& v : r)
                    cells << (v.isNull() ? u"<null>"_s : v.toString());
                out += cells.join(u',') + u'\n';
            }
        }
        return out;
    }

    // A pointer, because the builder needs the database that DbTest::SetUp prepares and so cannot
    // be made with the fixture object.
    std::unique_ptr<wj::test::PayrollMonthBuilder> builder;
    shell::LoginContext login;
    MonthCalendar calendar;
    FakePortal portal;
};

} // namespace wj::closing::test
