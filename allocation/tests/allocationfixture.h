/*
 * Prepares a small payroll month in the test database and offers short helpers for filling it
 * further. SetUp lets the builder create category, departments and items, then adds the
 * allocation, subject and currency tables and the ledger. A test plants types, compositions,
 * summaries, remembered rows and vouchers through helpers that all end in exec, and takes matching
 * run input from context and request. The rows are tied together by plain codes and ids, so the
 * department, person category and item given to one helper have to agree with those given to the
 * others. Grids are flattened into strings for comparison.
 */
#pragma once

#include "allocation/allocationgrid.h"
#include "allocation/allocationrun.h"
#include "allocation/allocationstore.h"
#include "allocation/clsloaddata.h"
#include "allocation/schema.h"
#include "platform/db/suitedatabase.h"
#include "platform/suite/suiteschema.h"
#include "testsupport/dbfixture.h"
#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/scriptedmessageservice.h" // PrintTo of QString

#include <QStringList>

namespace wj::allocation::test {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

// The text has to parse as a number, because the result is dereferenced unchecked. Passing text
// keeps a ratio such as 99.999 exact, which a floating-point literal would not.
inline Decimal dec(const char* text)
{
    return *Decimal::fromText(QString::fromLatin1(text));
}

// Category 001 in March 2024 (February closed): departments 01 办公室, 02 生产部
// with 0201 一车间 and 0202 二车间 (coding rule 2-2), person categories 1 管理人员
// and 2 工人, the items 基本工资 (7) and 奖金 (8); the allocation, suite subject
// and currency tables. Tests add types, compositions, summaries and persons.
class AllocationTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip in the base SetUp returns only from that function, so this one has to leave by
        // itself before it touches db().
        if (IsSkipped())
            return;
        builder = std::make_unique<wj::test::PayrollMonthBuilder>(db());
        builder->category(u"001"_s, u"工资类别一"_s).month(2024, 3).lastClosed(2024, 2);
        builder->department(u"01"_s, u"办公室"_s)
            .department(u"02"_s, u"生产部"_s)
            .department(u"0201"_s, u"一车间"_s)
            .department(u"0202"_s, u"二车间"_s)
            .personCategory(1, u"管理人员"_s)
            .personCategory(2, u"工人"_s)
            .number(u"基本工资"_s)
            .number(u"奖金"_s);
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        // The helpers and several tests name the columns FG_7, FG_8 and F_7 directly, so the ids
        // are pinned here. Other numbering stops the test before its body runs.
        ASSERT_EQ(builder->itemId(u"基本工资"_s), 7);
        ASSERT_EQ(builder->itemId(u"奖金"_s), 8);
        // These updates put the 2-2 coding rule into the rows: the four-digit departments get
        // grade 2, and 02, which has departments below it, loses its end flag.
        exec(u"UPDATE Department SET iDepGrade = 2 WHERE cDepCode IN ('0201', '0202')"_s);
        exec(u"UPDATE Department SET bDepEnd = 0 WHERE cDepCode = '02'"_s);
        QList<db::TableDef> tables = allocationTypeTables();
        tables << allocationRowsTable();
        // Just these two suite tables are created. A test that wants the suite's monthly rates
        // creates exch itself.
        for (const db::TableDef& t : suite::accountTables())
            if (t.name == u"Code"_s || t.name == u"foreigncurrency"_s)
                tables << t;
        for (const db::TableDef& t : tables)
            ASSERT_TRUE(db().createTable(t)) << db().lastError().toStdString();
        // The ledger the vouchers go to, and the link counter and pending links.
        ASSERT_OK(suite::upgradeLedger(db()));
        ASSERT_OK(createLinkCounter(db()));
        // bcal tells how a rate is applied: 1 multiplies, as for 美元, and 0 divides, as for 日元, so
        // there is a foreign currency of each kind.
        exec(u"INSERT INTO foreigncurrency (i_id, cexch_name, cexch_code, iotherused, bcal) VALUES "
             "(1, '人民币', 'RMB', -1, 1), (2, '美元', 'USD', 0, 1), (3, '日元', 'JPY', 0, 0)"_s);
        // A failed assertion inside exec returns only from exec, and SetUp runs on. This check
        // turns whatever failed above, non-fatal failures included, into a fatal one, which keeps
        // the test body from running.
        ASSERT_FALSE(HasFailure());
    }

    // A refused statement is reported with its SQL and the database's reason, but the caller still
    // goes on to its next line.
    void exec(const QString& sql, const QVariantList& params = {})
    {
        const db::ExecResult r = db().execute(sql, params);
        ASSERT_TRUE(r.ok) << sql.toStdString() << ": " << r.error.toStdString();
    }

    // An order of 0 stands for the id itself: type(2, ...) stores iJTOrder 2.
    void type(int id, const QString& name, const char* ratio, int order = 0, const QString& grade = u"001"_s)
    {
        exec(u"INSERT INTO WA_FTName (cWjGradeNum, iJT_id, cJT_Name, iJT_Prop, iJTOrder) VALUES (?, ?, ?, ?, ?)"_s,
             {grade, id, name, QString::fromLatin1(ratio), order ? order : id});
    }
    // Ties an item of a department and person category to the two subjects of one type. The last
    // parameter lets a test plant rows of category 002 that a run for 001 has to leave out.
    void compose(int typeId, const QString& dept, int grade, int item, const QString& debit, const QString& credit,
                 const QString& category = u"001"_s)
    {
        exec(u"INSERT INTO WA_WjSUMCOMCFG (cWjGradeNum, iJT_id, cDepCode, iPsnGrd_id, iWjItem_id, cDebit, "
             "cCreditSide) VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
             {category, typeId, dept, grade, item, debit, credit});
    }
    // A summary row of the month: 基本工资 and 奖金.
    void summary(const QString& dept, int grade, const QVariant& basic, const QVariant& bonus, int month = 3)
    {
        // The year is fixed at 2024, and only items 7 and 8 get a figure. A test with a third item
        // updates that item's own FG_ column afterwards.
        exec(u"INSERT INTO WA_WjHZB (cWjGradeNum, cDept_Num, iPsnGrd_id, iYear, iMonth, FG_7, FG_8) "
             "VALUES ('001', ?, ?, 2024, ?, ?, ?)"_s,
             {dept, grade, month, basic, bonus});
    }
    // The caller supplies the whole text, the prefix BM and the department code, as in BM0201.
    void remember(const QString& row, const QString& grade = u"001"_s)
    {
        exec(u"INSERT INTO WA_FTInfo (cWjGradeNum, cFTInfo) VALUES (?, ?)"_s, {grade, row});
    }
    // An allocation row of a voucher, made of the month as it stands.
    void made(const QString& link, const QString& dept, int typeId, int month, const QVariant& red = {})
    {
        // The amounts are fixed, and so is person category 1, whatever category the department's
        // people have. iRate is a fraction, 0.14, while a type's ratio is a percentage, 14.
        // Leaving out red stores NULL, which makes the row a live one.
        exec(u"INSERT INTO WA_WjFT (cWjGradeNum, cPZid, cDept_Num, iPsnGrd_id, iJT_id, iYear, iMonth, iAccMonth, "
             "yWj_sum, iRate, yJT_money, cD_codeName, cC_codeName, cWjItem_id, cRedFlag) VALUES "
             "('001', ?, ?, 1, ?, 2024, ?, ?, 100, 0.14, 14, '660201', '221102', 7, ?)"_s,
             {link, dept, typeId, month, month, red});
        // The first call for a link creates the voucher's single record; WHERE NOT EXISTS lets
        // later calls add rows to the same voucher. The generation is the month's highest in
        // WA_State, or 0 if there is none.
        exec(u"INSERT INTO WA_WjFTMade (cPZid, cWjGradeNum, iStyle, bDetail, iGeneration) SELECT ?, '001', 0, 1, "
             "COALESCE((SELECT MAX(iGeneration) FROM WA_State WHERE cWjGradeNum = '001' AND iMonth = ?), 0) "
             "WHERE NOT EXISTS (SELECT 1 FROM WA_WjFTMade WHERE cPZid = ?)"_s,
             {link, month, link});
    }

    // The database refuses to insert the remembered row, with the reason: a
    // statement failing half-way through a save. Test texts only: a trigger
    // body takes no bound values.
    void refuseRemembered(const QString& row, const QString& reason)
    {
        // SQLite holds the condition and the error in the trigger itself; ABORT undoes the failing
        // statement and leaves an open transaction to the caller. PostgreSQL needs the function
        // created before the trigger that executes it. Both texts land between single quotes, so
        // they may hold no quote, and the reason no percent sign, which RAISE takes as a
        // placeholder.
        if (isSqlite()) {
            exec(u"CREATE TRIGGER refuse_row BEFORE INSERT ON WA_FTInfo WHEN NEW.cFTInfo = '%1' "
                 "BEGIN SELECT RAISE(ABORT, '%2'); END"_s.arg(row, reason));
            return;
        }
        exec(u"CREATE FUNCTION refuse_row() RETURNS trigger AS $$ BEGIN IF NEW.cFTInfo = '%1' THEN "
             "RAISE EXCEPTION '%2'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"_s.arg(row, reason));
        exec(u"CREATE TRIGGER refuse_row BEFORE INSERT ON WA_FTInfo FOR EACH ROW EXECUTE FUNCTION refuse_row()"_s);
    }

    // The fixture: types 1 "工资分摊" 100 % and 2 "福利费" 14 %, both
    // composed of (01, 1, 7), (0201, 2, 7) and (0201, 2, 8); summaries of 01/1,
    // 0201/2 and 0202/2; 01 and 0201 remembered.
    void welfare()
    {
        type(1, u"工资分摊"_s, "100");
        type(2, u"福利费"_s, "14");
        for (int t : {1, 2}) {
            compose(t, u"01"_s, 1, 7, u"660201"_s, u"221102"_s);
            compose(t, u"0201"_s, 2, 7, u"500101"_s, u"221102"_s);
            compose(t, u"0201"_s, 2, 8, u"500101"_s, u"221102"_s);
        }
        // The 2000 of 01 is not composed and the bonus of 0201 is zero, so 奖金 stays blank in both
        // rows. 0202 has figures but is neither composed nor remembered.
        summary(u"01"_s, 1, 10000, 2000);
        summary(u"0201"_s, 2, 30000, 0);
        summary(u"0202"_s, 2, 5000, 500);
        remember(u"BM01"_s);
        remember(u"BM0201"_s);
    }

    // The chosen currency equals the local one, so amounts stay unconverted. money holds the name
    // and the code, separated by a space. The rights keep their defaults, under which the whole
    // fixture is visible.
    RunContext context() const
    {
        RunContext c;
        c.grade = u"001"_s;
        c.year = 2024;
        c.businessMonth = 3;
        c.money = u"人民币 RMB"_s;
        c.localCurrency = u"人民币"_s;
        return c;
    }

    // Style 0 gives a row per department and person category, style 1 a row per person. Without
    // detail the items are summed into one group.
    static AllocationRequest request(int typeId, const char* ratio, int style = 0, bool detail = true)
    {
        AllocationRequest r;
        r.typeId = typeId;
        r.month = 3;
        r.style = style;
        r.ratio = dec(ratio);
        r.detail = detail;
        return r;
    }

    // The rows as shown, cells joined by "|".
    static QStringList shown(const AllocationGrid& grid)
    {
        QStringList rows;
        for (int r = 0; r < grid.rowCount(); ++r) {
            QStringList cells;
            // A cell without a value adds an empty string, so a blank group of five columns at the
            // end of a row reads as five bars.
            for (int c = 0; c < grid.columnCount(); ++c)
                cells << grid.text(r, c);
            rows << cells.join(u'|');
        }
        return rows;
    }
    static QStringList captions(const AllocationGrid& grid)
    {
        QStringList out;
        for (const GridColumn& c : grid.columns())
            out << c.caption;
        return out;
    }

    // Null until SetUp is past the skip check. Tests go on using it to add persons and items.
    std::unique_ptr<wj::test::PayrollMonthBuilder> builder;
    FtTypeTable types;
};

} // namespace wj::allocation::test
