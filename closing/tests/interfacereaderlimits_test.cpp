// The reader program held to its limits: an Access table read whole or not
// at all, spreadsheets that claim more than they hold read within the
// reader's memory limit, and the limits the module sets on the process.

#include "closing/tests/interfacefixture.h"

#include "platform/db/suitedatabase.h"

#include <QProcess>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

namespace wj::closing::test {
namespace {

// An executable shell script.
QString script(wj::test::TempDir& dir, const QString& name, const QByteArray& body)
{
    const QString path = dir.file(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body);
    f.close();
    EXPECT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner));
    return path;
}

class ReaderLimitsTest : public InterfaceTest
{
};

TEST_P(ReaderLimitsTest, AnAccessTableThatReadsShortIsRefusedAndTheStoredDataKept)
{
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET cPsn_Name = 'ABCDEFG' WHERE cPsn_Num = '0002'"_s));
    const InterfaceDef d = saved(def(u"库"_s, SourceKind::Access, jkData(u"testV1997-rows.mdb"_s),
                                     {field(1, u"人员姓名"_s, u"A"_s, u"Table1"_s),
                                      field(2, u"基本工资"_s, u"F"_s, u"Table1"_s)}));
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_JKData"_s + d.id + u" (cPsn_Num, cPsn_Name) VALUES ('0001', '张三')"_s));
    const QDateTime before(QDate(2024, 4, 1), QTime(8, 0));
    ASSERT_OK(store->setDataIn(d.id, before));

    const InterfaceImport::Outcome out = import(d);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.messages, QStringList{jkmsg::setupError()});
    EXPECT_TRUE(out.error.detail.endsWith(u"wjjkread: table Table1: 0 of 2 rows readable"_s))
        << out.error.detail.toStdString();
    EXPECT_EQ(store->find(d.id).valueOr().dataIn, before);
    EXPECT_EQ(working(d), (QList<QStringList>{{u"0001"_s, u"张三"_s, {}}})) << "the stored data are on show";
}

WJ_INSTANTIATE_DB_TEST(ReaderLimitsTest);

// The tables of the altered file still list, and its field list still reads:
// only the rows are missing.
TEST(ReaderLimitsProgramTest, OnlyTheRowsOfTheAlteredAccessFileAreRefused)
{
    SourceProgram reader(readerProgram());
    const QString file = jkData(u"testV1997-rows.mdb"_s);
    EXPECT_EQ(reader.tables(file).valueOr(), (QStringList{u"Table1"_s, u"Table2"_s, u"Table3"_s, u"Table4"_s}));
    EXPECT_EQ(reader.fields(SourceKind::Access, file, u"Table1"_s).valueOr().size(), 9);
    const Result<SourceTable> rows = reader.rows(SourceKind::Access, file, u"Table1"_s);
    ASSERT_FALSE(rows.ok());
    EXPECT_EQ(rows.error().detail, u"exit 1, status 0: wjjkread: table Table1: 0 of 2 rows readable"_s);
    // The same table of the file unaltered reads whole.
    EXPECT_EQ(reader.rows(SourceKind::Access, jkData(u"testV1997.mdb"_s), u"Table1"_s).valueOr().rows.size(), 2);
}

// Spreadsheets whose extent is far larger than what they hold: the reader
// runs under the module's own limits (1 GiB of address space), so a
// success shows its peak stayed below them.
TEST(ReaderLimitsProgramTest, SheetsClaimingAMillionRowsReadWithinTheMemoryLimit)
{
    wj::test::TempDir dir;
    // An .xlsx of three cells: A1, IU1 (the 255th column) and A1000000.
    const QString xlsx = dir.file(u"tiny.xlsx"_s);
    {
        lxw_workbook* wb = workbook_new(QFile::encodeName(xlsx).constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
        worksheet_write_string(ws, 0, 0, "编号", nullptr);
        worksheet_write_string(ws, 0, 254, "末列", nullptr);
        worksheet_write_string(ws, 999999, 0, "0001", nullptr);
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    // An .xls of two cells whose dimension record claims 65,536 rows by 255 columns.
    const QString xls = dir.file(u"claims.xls"_s);
    {
        QProcess py;
        py.start(u"/usr/bin/python3"_s, {u"-c"_s, uR"(
import sys, struct, xlwt
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('Sheet1')
ws.write(0, 0, '编号'); ws.write(1, 0, '0001')
wb.save(sys.argv[1])
data = bytearray(open(sys.argv[1], 'rb').read())
at = data.find(b'\x00\x02\x0e\x00')
assert at > 0
struct.pack_into('<IIHH', data, at + 4, 0, 65536, 0, 255)
open(sys.argv[1], 'wb').write(data)
)"_s,
                                            xls});
        ASSERT_TRUE(py.waitForFinished(30000));
        ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    }
    struct Case
    {
        const char* what;
        QString file;
        int fields;
    };
    const QList<Case> cases{{"xlsx", xlsx, 255}, {"xls", xls, 255}};
    SourceProgram reader(readerProgram());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result<SourceTable> t = reader.rows(SourceKind::Spreadsheet, c.file);
        ASSERT_TRUE(t.ok()) << t.error().text().toStdString();
        ASSERT_EQ(t->fields.size(), c.fields);
        EXPECT_EQ(t->fields.first().name, u"编号"_s);
        EXPECT_EQ(t->fields.first().kind, SourceField::Kind::Text);
        ASSERT_EQ(t->rows.size(), 1) << "empty rows are left out";
        EXPECT_EQ(t->rows[0][0].toString(), u"0001"_s);
        EXPECT_TRUE(t->rows[0][254].isNull());
    }
}

// The module sets the limits on the reader's process before it runs.
TEST(ReaderLimitsProgramTest, TheReaderRunsUnderTheModulesLimits)
{
    wj::test::TempDir dir;
    const QString tell = script(dir, u"tell.sh"_s, "echo \"$(ulimit -v) $(ulimit -t)\" >&2\nexit 1\n");
    const Result<QStringList> told = SourceProgram(tell).tables(dir.file(u"x.mdb"_s));
    ASSERT_FALSE(told.ok());
    EXPECT_EQ(told.error().detail, u"exit 1, status 0: %1 %2"_s.arg(limits::kReaderBytes / 1024)
                                       .arg(limits::kReaderCpuSeconds));
}

} // namespace
} // namespace wj::closing::test
