/*
 * Gives the interface tests a payroll month, a store and a reader program, with short ways to
 * describe a source, import it and read back the result. Setup builds the month, then the
 * interface tables, and hands the same database to builder and store, so what a test changes by
 * SQL is what the import meets. The usual path runs from the column helpers through def() to
 * saved(), whose answer carries the id that names the WA_JKData table, then to import() and
 * working(). Failure tests call refuse() once their starting data are stored.
 */
#pragma once

#include "closing/interfaceimport.h"
#include "closing/interfacestore.h"
#include "closing/schema.h"
#include "closing/sourceprogram.h"
#include "platform/text/gbktext.h"
#include "testsupport/dbfixture.h"
#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/tempdir.h"

#include <QFile>

#include <memory>

namespace wj::closing::test {

using namespace Qt::Literals::StringLiterals;

// The reader program the build made.
inline QString readerProgram()
{
    return QStringLiteral(WJ_JKREAD_PROGRAM);
}

inline QString jkData(const QString& name)
{
    return wj::test::testData(u"closing"_s, u"jk/"_s + name);
}

// Category 001, business month 5 of 2024: 0001 张三 and 0002 李四 active,
// 0004 王五 stopped; items 基本工资 (2 decimals, length 8), 奖金 (2, 10),
// 扣款 (1 decimal, length 8), 工号 (whole number, the key item of some
// tests) and 备注 (text of 20).
class InterfaceTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A fatal failure or skip in the base SetUp() returns from that function alone, so it is
        // asked for here before db() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        builder = std::make_unique<wj::test::PayrollMonthBuilder>(db());
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        ASSERT_OK(ensureInterfaceTables(db()));
        auto& b = *builder;
        b.category(u"001"_s).lastClosed(2024, 4).month(2024, 5);
        b.department(u"01"_s, u"办公室"_s).department(u"02"_s, u"车间"_s).personCategory(1, u"干部"_s);
        b.number(u"基本工资"_s, 2, 8).number(u"奖金"_s, 2, 10).number(u"扣款"_s, 1, 8).number(u"工号"_s, 0, 8)
            .text(u"备注"_s, 20);
        b.person(u"0001"_s, u"张三"_s, u"01"_s, 1, {{u"工号"_s, 101}});
        b.person(u"0002"_s, u"李四"_s, u"02"_s, 1, {{u"工号"_s, 102}});
        b.stopped(u"0004"_s, u"王五"_s, u"01"_s, 1);
        // The chained calls return the builder and not a status, so a failed one shows here.
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        store = std::make_unique<InterfaceStore>(db());
        program = std::make_unique<SourceProgram>(readerProgram());
    }

    int item(const QString& name) const { return builder->itemId(name); }

    InterfaceColumn itemColumn(int number, const QString& name) const
    {
        InterfaceColumn c;
        c.number = number;
        c.itemName = name;
        // A person key is no item of the month and keeps id 0; other names are looked up, so they
        // must be among the items made in SetUp().
        c.itemId = isPersonKey(name) ? 0 : item(name);
        return c;
    }
    InterfaceColumn fixed(int number, const QString& name, int start, int length, std::optional<int> decimals = {}) const
    {
        InterfaceColumn c = itemColumn(number, name);
        c.start = start;
        c.length = length;
        c.decimals = decimals;
        return c;
    }
    InterfaceColumn delimited(int number, const QString& name, int position) const
    {
        InterfaceColumn c = itemColumn(number, name);
        c.strNum = position;
        return c;
    }
    InterfaceColumn field(int number, const QString& name, const QString& source, const QString& table = {}) const
    {
        InterfaceColumn c = itemColumn(number, name);
        c.fieldName = source;
        c.tableName = table;
        return c;
    }

    InterfaceDef def(const QString& name, SourceKind kind, const QString& file, QList<InterfaceColumn> columns) const
    {
        InterfaceDef d;
        d.grade = u"001"_s;
        d.name = name;
        d.kind = kind;
        d.fileName = file;
        // The first column is the key, so the list must not be empty. It is read before the list
        // is moved into d.columns.
        d.keyName = columns.first().itemName;
        d.keyNum = columns.first().itemId;
        d.columns = std::move(columns);
        d.operatorName = u"demo"_s;
        // Delimited definitions alone get a format here; the other kinds keep the one InterfaceDef
        // starts with.
        if (kind == SourceKind::Delimited)
            d.format = {false, false, false, 0, false, 0, true, 0, true, 0};
        return d;
    }

    // Saves a definition and answers it as stored.
    InterfaceDef saved(InterfaceDef d)
    {
        // EXPECT and not ASSERT: a fatal assertion cannot stand in a function that returns a
        // value.
        const Result<QString> id = store->save(d);
        EXPECT_TRUE(id.ok()) << id.error().text().toStdString();
        const Result<InterfaceDef> back = store->find(id.valueOr());
        EXPECT_TRUE(back.ok());
        return back.valueOr();
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.file(name);
        // Opening for writing empties an existing file, so a loop may reuse one name. The file is
        // flushed and closed when f goes out of scope, before the caller passes the path on.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString gbkFile(const QString& name, const QString& text) { return writeFile(name, wj::text::toGbk(text)); }

    InterfaceImport::Outcome import(const InterfaceDef& d)
    {
        // The columns are worked out from the definition passed in, so a changed copy can be
        // imported without being saved.
        const QList<DataColumn> columns = store->dataColumns(d).valueOr();
        InterfaceImport imp(*store, *program, u"001"_s, 5);
        // A fixed time, which tests compare with dataIn after a successful import.
        return imp.run(d, columns, QDateTime(QDate(2024, 5, 20), QTime(9, 30)));
    }

    // The working table's rows as text, "" for Null.
    QList<QStringList> working(const InterfaceDef& d)
    {
        // The definition supplies the columns alone; its id is not passed to workingRows().
        const QList<DataColumn> columns = store->dataColumns(d).valueOr();
        const Result<QList<DataRow>> rows = store->workingRows(columns, {}, u"cPsn_Num"_s);
        EXPECT_TRUE(rows.ok()) << rows.error().text().toStdString();
        QList<QStringList> out;
        for (const DataRow& r : rows.valueOr()) {
            QStringList cells;
            // Null becomes a null QString, which equals an empty one, so {} in an expected row
            // matches both.
            for (const QVariant& v : r)
                cells << (v.isNull() ? QString() : v.toString());
            out << cells;
        }
        return out;
    }

    // A trigger that makes every statement of that kind on the table fail with
    // the reason, as a database refusing a write would.
    void refuse(const QString& table, const QString& event, const QString& reason)
    {
        // One name per table and event, as in refuse_wa_jkitemset_insert, so a second call for the
        // same pair would clash.
        const QString name = u"refuse_"_s + table.toLower() + u'_' + event.toLower();
        // SQLite can raise the error in the trigger body, while PostgreSQL needs a function for
        // the trigger to call.
        if (isSqlite()) {
            ASSERT_TRUE(db().execute(u"CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, '%4'); END"_s.arg(
                name, event, table, reason)));
        } else {
            // The reason stands inside a quoted SQL literal and is also the format of RAISE, so it
            // must hold neither a single quote nor a percent sign.
            ASSERT_TRUE(db().execute(u"CREATE FUNCTION %1() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION '%2'; END $$ "
                                     "LANGUAGE plpgsql"_s.arg(name, reason)));
            // The trigger fires for each row, so a statement that touches no row still passes.
            // Trigger and function share the name.
            ASSERT_TRUE(db().execute(u"CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1()"_s.arg(
                name, event, table)));
        }
    }

    // Declared first and so destroyed last, after the store and the program.
    wj::test::TempDir dir;
    std::unique_ptr<wj::test::PayrollMonthBuilder> builder;
    std::unique_ptr<InterfaceStore> store;
    std::unique_ptr<SourceProgram> program;
};

} // namespace wj::closing::test
