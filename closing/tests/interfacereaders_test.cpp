// The five readers, from the source file to the working table, and the files
// they refuse.

#include "closing/tests/interfacefixture.h"

#include "platform/db/suitedatabase.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>
#include <shapefil.h>
#include <xlsxwriter.h>
#include <zip.h>

namespace wj::closing::test {
namespace {

using Rows = QList<QStringList>;

// Adds a saved definition for most kinds of source and writers for the dBase and spreadsheet files
// that fit them. Tests of failure use storeSomething() and expectUntouched() as a pair: the first
// must run before the import, since the second looks for exactly the row and the time it stored.
class InterfaceReadersTest : public InterfaceTest
{
protected:
    // The definition fixed-width cases share: key 1–4, 基本工资 5–11 with
    // implied 2 decimals, 奖金 12–16.
    InterfaceDef fixedPay(const QString& file)
    {
        return saved(def(u"定长"_s, SourceKind::FixedWidth, file,
                         {fixed(1, u"人员编号"_s, 1, 4), fixed(2, u"基本工资"_s, 5, 7, 2), fixed(3, u"奖金"_s, 12, 5)}));
    }

    // Stored data and times that a failed import must leave as they are.
    void storeSomething(const InterfaceDef& d)
    {
        // The table is named by the definition's id, so the definition must have been saved. The
        // April time differs from the May time import() passes, so a failed import that still
        // stamped the definition would show.
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_JKData"_s + d.id + u" (cPsn_Num, cPsn_Name) VALUES ('0002', '李四')"_s));
        ASSERT_OK(store->setDataIn(d.id, QDateTime(QDate(2024, 4, 1), QTime(8, 0))));
    }

    // The definition supplies the id and the columns for the checks. A test may therefore import a
    // changed copy and pass the saved original here, as both share the id.
    void expectUntouched(const InterfaceDef& d, const InterfaceImport::Outcome& out, const QStringList& messages)
    {
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.messages, messages);
        EXPECT_EQ(store->find(d.id).valueOr().dataIn, QDateTime(QDate(2024, 4, 1), QTime(8, 0)));
        EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_JKData"_s + d.id).valueOr().toInt(), 1);
        // After a failure the working table must show the stored row again, not rows already taken
        // from the source file.
        const Rows shown = working(d);
        // ASSERT, because shown[0] is read next.
        ASSERT_EQ(shown.size(), 1) << "the stored data are on show";
        // Number and name stand before the definition's own columns, so the first two cells can be
        // compared whatever those columns are.
        EXPECT_EQ(shown[0].mid(0, 2), (QStringList{u"0002"_s, u"李四"_s}));
    }

    // Three records: two for persons of the month and 0099 for nobody in it. The file is also the
    // sound original from which damaged copies are made.
    QString writeDbf(const QString& name)
    {
        const QString path = dir.file(name);
        DBFHandle h = DBFCreate(QFile::encodeName(path).constData());
        EXPECT_NE(h, nullptr);
        const auto add = [&](const QString& field, DBFFieldType type, int width, int decimals) {
            // Field names go in as GBK bytes, like the text in the records.
            EXPECT_GE(DBFAddField(h, text::toGbk(field).constData(), type, width, decimals), 0);
        };
        add(u"编号"_s, FTString, 10, 0);
        // The quote in the name checks that a source field name may hold one; dbfDef() asks for
        // the field by the same name.
        add(u"备'注"_s, FTString, 20, 0);
        add(u"工资"_s, FTDouble, 10, 2);
        add(u"奖金"_s, FTDouble, 8, 0);
        const auto row = [&](int r, const QString& num, const QString& note, double pay, std::optional<double> bonus) {
            // The numbers 0 to 3 are field positions and follow the order of the add() calls
            // above.
            DBFWriteStringAttribute(h, r, 0, text::toGbk(num).constData());
            DBFWriteStringAttribute(h, r, 1, text::toGbk(note).constData());
            DBFWriteDoubleAttribute(h, r, 2, pay);
            // A missing bonus is written as a dBase null and not as 0, so the import has to tell
            // the two apart.
            if (bonus)
                DBFWriteDoubleAttribute(h, r, 3, *bonus);
            else
                DBFWriteNULLAttribute(h, r, 3);
        };
        row(0, u"0001"_s, u"张三的"_s, 1234.5, 300);
        row(1, u"0002"_s, u"李四的"_s, 800, std::nullopt);
        row(2, u"0099"_s, u"外人"_s, 1, 1);
        // Closing writes out the last record and the header, so it must come before anyone reads
        // the path.
        DBFClose(h);
        return path;
    }

    // Pairs each item with the field writeDbf() made for it; the names differ on purpose, as 基本工资
    // comes from 工资.
    InterfaceDef dbfDef(const QString& file)
    {
        return saved(def(u"库"_s, SourceKind::DBase, file,
                         {field(1, u"人员编号"_s, u"编号"_s), field(2, u"备注"_s, u"备'注"_s),
                          field(3, u"基本工资"_s, u"工资"_s), field(4, u"奖金"_s, u"奖金"_s)}));
    }

    QString writeXlsx(const QString& name)
    {
        const QString path = dir.file(name);
        lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
        // Sheets keep the order in which they are added, so this one is first. Its name is not the
        // usual Sheet1, and the second sheet holds a cell that must not turn up in the result.
        lxw_worksheet* data = workbook_add_worksheet(wb, "Sheet9");
        lxw_worksheet* other = workbook_add_worksheet(wb, "数据");
        const auto text = [](lxw_worksheet* ws, int r, int c, const QString& v) {
            worksheet_write_string(ws, r, c, v.toUtf8().constData(), nullptr);
        };
        text(data, 0, 0, u"编号"_s);
        text(data, 0, 1, u"张'名"_s);
        text(data, 0, 2, u"工资"_s);
        text(data, 0, 3, u"混合"_s);
        text(data, 1, 0, u"0001"_s);
        text(data, 1, 1, u"张三"_s);
        worksheet_write_number(data, 1, 2, 1234.5, nullptr);
        // The column 混合 holds text in this row and a number in the next. sheetDef() does not read
        // it, so it shows that such a column does not disturb the others.
        text(data, 1, 3, u"甲"_s);
        text(data, 2, 0, u"0002"_s);
        text(data, 2, 1, u"李四"_s);
        worksheet_write_number(data, 2, 2, 800, nullptr);
        worksheet_write_number(data, 2, 3, 5, nullptr);
        text(other, 0, 0, u"不是数据"_s);
        // The file is written here and the workbook freed; wb and its sheets must not be used
        // afterwards.
        EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
        return path;
    }

    // .xls through python3-xlwt: the first sheet holds the data under another name.
    QString writeXls(const QString& name)
    {
        // The cells are the same as in writeXlsx(), so one set of expected rows serves both
        // formats.
        const QString path = dir.file(name);
        const QString script = uR"(
import sys, xlwt
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('Sheet9')
wb.add_sheet('数据').write(0, 0, '不是数据')
for c, v in enumerate(['编号', "张'名", '工资', '混合']):
    ws.write(0, c, v)
ws.write(1, 0, '0001'); ws.write(1, 1, '张三'); ws.write(1, 2, 1234.5); ws.write(1, 3, '甲')
ws.write(2, 0, '0002'); ws.write(2, 1, '李四'); ws.write(2, 2, 800); ws.write(2, 3, 5)
wb.save(sys.argv[1])
)"_s;
        // With -c the script's own name takes argv[0], so the path arrives as sys.argv[1].
        QProcess py;
        // The system's interpreter, the one python3-xlwt installs into.
        py.start(u"/usr/bin/python3"_s, {u"-c"_s, script, path});
        // The exit code means something once the process has ended, so the wait comes first.
        EXPECT_TRUE(py.waitForFinished(30000));
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        return path;
    }

    // 基本工资 and 奖金 both name the source column 工资: one column may feed two items, and the expected
    // rows show its value twice.
    InterfaceDef sheetDef(const QString& file)
    {
        return saved(def(u"表"_s, SourceKind::Spreadsheet, file,
                         {field(1, u"人员编号"_s, u"编号"_s), field(2, u"备注"_s, u"张'名"_s),
                          field(3, u"基本工资"_s, u"工资"_s), field(4, u"奖金"_s, u"工资"_s)}));
    }
};

TEST_P(InterfaceReadersTest, FixedWidthCutsByBytesAndAppliesImpliedDecimalsOnce)
{
    const InterfaceDef d = fixedPay(gbkFile(u"pay.txt"_s, u"00010012345  500\r\n99990000001    1\r\n\r\n"
                                                         "00020000100     \r\n"_s));
    const InterfaceImport::Outcome out = import(d);
    ASSERT_TRUE(out.ok) << out.messages.join(u'|').toStdString();
    EXPECT_EQ(working(d), (Rows{{u"0001"_s, u"张三"_s, u"123.45"_s, u"500"_s}, {u"0002"_s, u"李四"_s, u"1"_s, {}}}));
    EXPECT_EQ(store->find(d.id).valueOr().dataIn, QDateTime(QDate(2024, 5, 20), QTime(9, 30)));
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_JKData"_s + d.id).valueOr().toInt(), 0)
        << "an import fills the working table only";
}

TEST_P(InterfaceReadersTest, FixedWidthTextFieldsFollowTheByteRules)
{
    struct Case
    {
        int start;
        int length;
        QString value;
    };
    // A double-byte character cut at the right edge moves the field one byte left.
    const QList<Case> cases{{5, 6, u"张三丰"_s}, {6, 6, u"三丰X"_s}, {5, 5, u"1张三"_s}};
    // In bytes the line is 0001 at 1–4, 张 at 5–6, 三 at 7–8, 丰 at 9–10 and X at 11. Start 6 falls
    // inside 张, whose half is dropped, leaving 三丰X. Length 5 from byte 5 would end inside 丰, so
    // bytes 4–8 are taken and the last digit of the key comes along: 1张三.
    const QString file = gbkFile(u"names.txt"_s, u"0001张三丰X\n"_s);
    for (const Case& c : cases) {
        InterfaceDef d = saved(def(u"名%1%2"_s.arg(c.start).arg(c.length), SourceKind::FixedWidth, file,
                                   {fixed(1, u"人员编号"_s, 1, 4), fixed(2, u"备注"_s, c.start, c.length)}));
        const InterfaceImport::Outcome out = import(d);
        ASSERT_TRUE(out.ok) << c.start;
        EXPECT_EQ(working(d), (Rows{{u"0001"_s, u"张三"_s, c.value}})) << c.start << "-" << c.length;
    }
}

TEST_P(InterfaceReadersTest, AShortFixedWidthLineStopsTheWholeImport)
{
    // The first line has 22 bytes and fits 奖金 at 18–22. The second has 20, so the field starts
    // inside the line but runs past its end. The good first line must not be imported either.
    const InterfaceDef d = saved(def(u"短"_s, SourceKind::FixedWidth,
                                     gbkFile(u"short.txt"_s, u"0001abcdef       12345\n0002abcdefghijklm500\n"_s),
                                     {fixed(1, u"人员编号"_s, 1, 4), fixed(2, u"备注"_s, 5, 6), fixed(3, u"奖金"_s, 18, 5)}));
    storeSomething(d);
    expectUntouched(d, import(d), {u"设置错误(第3项起始位置加总长度超长)"_s});

    // Start 30 lies beyond even the 22 bytes of the first line, which gives the other message. The
    // copy is not saved; it keeps the id of d, so the same stored row is checked again.
    InterfaceDef beyond = d;
    beyond.columns[2].start = 30;
    expectUntouched(beyond, import(beyond), {u"设置错误(第3项起始位置超长)  "_s});
}

TEST_P(InterfaceReadersTest, DelimitedFieldsRespectTheirEnclosers)
{
    // Saved once without a file name; each case below sets a file on a copy, which keeps the id.
    const InterfaceDef d = saved(def(u"分隔"_s, SourceKind::Delimited, QString(),
                                     {delimited(1, u"人员编号"_s, 1), delimited(2, u"备注"_s, 2),
                                      delimited(3, u"基本工资"_s, 3)}));
    struct Case
    {
        QString line;
        QStringList row; // number, name, 备注, 基本工资
    };
    // Enclosers are optional for a text key, and a comma between them belongs to the value. An
    // empty number gives 0, unlike the blank fixed-width field that gives Null. In the last case
    // the encloser is not closed: 备注 comes out empty and the 200 after it is still read.
    const QList<Case> cases{
        {u"\"0001\",\"张三\",1234.5"_s, {u"0001"_s, u"张三"_s, u"张三"_s, u"1234.5"_s}},
        {u"\"0002\",\"李四\","_s, {u"0002"_s, u"李四"_s, u"李四"_s, u"0"_s}},
        {u"0001,\"张三\",100"_s, {u"0001"_s, u"张三"_s, u"张三"_s, u"100"_s}},
        {u"\"0002\",\"李,四\",200"_s, {u"0002"_s, u"李四"_s, u"李,四"_s, u"200"_s}},
        {u"\"0002\",\"李四,200"_s, {u"0002"_s, u"李四"_s, {}, u"200"_s}},
    };
    for (const Case& c : cases) {
        InterfaceDef file = d;
        // The first line is a header and yields no row. The same file is written over for each
        // case.
        file.fileName = gbkFile(u"d.csv"_s, u"编号,姓名,工资\n"_s + c.line + u"\n"_s);
        const InterfaceImport::Outcome out = import(file);
        ASSERT_TRUE(out.ok) << c.line.toStdString() << out.messages.join(u'|').toStdString();
        // Exactly one row is expected, so rows of the case before must be gone from the working
        // table.
        EXPECT_EQ(working(d), Rows{c.row}) << c.line.toStdString();
    }
}

TEST_P(InterfaceReadersTest, DelimitedFailuresShowTheLengthHintFirst)
{
    // 基本工资 is the fourth field of the line, which the short first case below does not have.
    const InterfaceDef d = saved(def(u"分隔"_s, SourceKind::Delimited, QString(),
                                     {delimited(1, u"人员编号"_s, 1), delimited(2, u"基本工资"_s, 4)}));
    storeSomething(d);
    struct Case
    {
        QString body;
        QString message;
    };
    // Makes a line of 301 fields. Its fourth field exists and is a number, so neither a missing
    // position nor a bad value explains the refusal.
    QString wide = u"\"0001\""_s;
    for (int i = 0; i < 300; ++i)
        wide += u",1"_s;
    // In order: three fields where the fourth is asked for, a key whose encloser is not closed,
    // letters where a number belongs, and the line with too many fields.
    const QList<Case> cases{{u"\"0001\",1,2\n"_s, u"设置错误(第2项字串序号不存在)  "_s},
                            {u"\"0001,1,2,3\n"_s, jkmsg::setupError()},
                            {u"\"0001\",1,2,abc\n"_s, jkmsg::setupError()},
                            {wide + u"\n"_s, jkmsg::setupError()}};
    for (const Case& c : cases) {
        InterfaceDef file = d;
        file.fileName = gbkFile(u"bad.csv"_s, u"header\n"_s + c.body);
        // The stored definition d is checked, not the copy; both have the same id and columns.
        expectUntouched(d, import(file), {jkmsg::lengthCheck(), c.message});
    }
}

TEST_P(InterfaceReadersTest, ItemKeysMatchByValueAndSeveralPersonsEachGetARow)
{
    // 工号 102 twice in the month: the row goes to both.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_%1 = 102"_s.arg(item(u"工号"_s))));
    // The update above has no WHERE, so the stopped 王五 also gets 102. The key 102.0 equals 102 as
    // a number though not as text, and its 7 goes to all three persons; 555 matches nobody and
    // leaves no row.
    const InterfaceDef d = saved(def(u"工号键"_s, SourceKind::Delimited,
                                     gbkFile(u"k.csv"_s, u"h\n102.0,7\n555,8\n"_s),
                                     {delimited(1, u"工号"_s, 1), delimited(2, u"奖金"_s, 2)}));
    const InterfaceImport::Outcome out = import(d);
    ASSERT_TRUE(out.ok) << out.messages.join(u'|').toStdString();
    EXPECT_EQ(working(d), (Rows{{u"0001"_s, u"张三"_s, u"102"_s, u"7"_s},
                                {u"0002"_s, u"李四"_s, u"102"_s, u"7"_s},
                                {u"0004"_s, u"王五"_s, u"102"_s, u"7"_s}}));
}

TEST_P(InterfaceReadersTest, NameKeysIgnoreLetterCaseAndTrailingBlanks)
{
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET cPsn_Name = 'Li Si' WHERE cPsn_Num = '0002'"_s));
    // The key in the file has other letter case and two blanks at its end. The row expected below
    // shows the name as the month spells it, not as the file does.
    const InterfaceDef d = saved(def(u"姓名键"_s, SourceKind::Delimited,
                                     gbkFile(u"n.csv"_s, u"h\n\"LI SI  \",9\n"_s),
                                     {delimited(1, u"人员姓名"_s, 1), delimited(2, u"奖金"_s, 2)}));
    ASSERT_TRUE(import(d).ok);
    EXPECT_EQ(working(d), (Rows{{u"0002"_s, u"Li Si"_s, u"9"_s}}));
}

TEST_P(InterfaceReadersTest, DBaseFilesKeepGbkNamesAndEmptyNumbers)
{
    // The record for 0099 finds no person and drops out. The null bonus of 0002 stays empty
    // instead of turning into 0, and 800 comes back without the two decimals of its field.
    const InterfaceDef d = dbfDef(writeDbf(u"pay.dbf"_s));
    const InterfaceImport::Outcome out = import(d);
    ASSERT_TRUE(out.ok) << out.error.text().toStdString();
    EXPECT_EQ(working(d), (Rows{{u"0001"_s, u"张三"_s, u"张三的"_s, u"1234.5"_s, u"300"_s},
                                {u"0002"_s, u"李四"_s, u"李四的"_s, u"800"_s, {}}}));
}

TEST_P(InterfaceReadersTest, SpreadsheetsReadTheFirstSheetWhateverItsName)
{
    // Both files are written before the first pass, since the list is built as the loop starts.
    for (const QString& file : {writeXlsx(u"pay.xlsx"_s), writeXls(u"pay.xls"_s)}) {
        // The extension says nothing: the signature picks the reader.
        const QString renamed = file + u".bin"_s;
        ASSERT_TRUE(QFile::rename(file, renamed));
        const InterfaceDef d = sheetDef(renamed);
        const InterfaceImport::Outcome out = import(d);
        ASSERT_TRUE(out.ok) << file.toStdString() << out.error.text().toStdString();
        EXPECT_EQ(working(d), (Rows{{u"0001"_s, u"张三"_s, u"张三"_s, u"1234.5"_s, u"1234.5"_s},
                                    {u"0002"_s, u"李四"_s, u"李四"_s, u"800"_s, u"800"_s}}))
            << file.toStdString();
        // sheetDef() gives its definition the same name on each pass, so this one is removed
        // before the next is saved.
        ASSERT_OK(store->remove(d.id));
    }
}

TEST_P(InterfaceReadersTest, AccessTablesJoinByTheirTextKey)
{
    // Table1's A column holds "a" and "abcdefg": name two persons so.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET cPsn_Name = 'ABCDEFG' WHERE cPsn_Num = '0002'"_s));
    // Of the two rows in Table1, abcdefg matches the renamed 0002 without regard to letter case.
    // The row a matches nobody, so one row is left for both files.
    for (const QString& file : {u"testV1997.mdb"_s, u"testV2000.mdb"_s}) {
        const InterfaceDef d = saved(def(u"库"_s + file, SourceKind::Access, jkData(file),
                                         {field(1, u"人员姓名"_s, u"A"_s, u"Table1"_s),
                                          field(2, u"基本工资"_s, u"F"_s, u"Table1"_s),
                                          field(3, u"奖金"_s, u"I"_s, u"Table1"_s)}));
        const InterfaceImport::Outcome out = import(d);
        ASSERT_TRUE(out.ok) << file.toStdString() << out.error.text().toStdString();
        EXPECT_EQ(working(d), (Rows{{u"0002"_s, u"ABCDEFG"_s, u"444.555"_s, u"-1"_s}})) << file.toStdString();
    }
}

TEST_P(InterfaceReadersTest, HostileFilesFailWithTheMessageAndKeepTheStoredData)
{
    // Every reader refuses a file over 256 MiB.
    const QString huge = dir.file(u"huge"_s);
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // resize() sets the length without the test writing the data: one byte past the limit.
        ASSERT_TRUE(f.resize(limits::kFileBytes + 1));
    }
    // 70,000 characters, more than the 65,536 bytes of 64 KiB.
    QString longLine(70000, u'1');
    const QString goodDbf = writeDbf(u"good.dbf"_s);
    QFile goodDbfFile(goodDbf);
    ASSERT_TRUE(goodDbfFile.open(QIODevice::ReadOnly));
    const QByteArray dbf = goodDbfFile.readAll();
    QByteArray dbfMoreRows = dbf;
    // The record count is stored low byte first, so changing this byte alone is enough to turn 3
    // into 200.
    dbfMoreRows[4] = char(200); // 200 records claimed, three held
    QFile mdbFile(jkData(u"testV2000.mdb"_s));
    ASSERT_TRUE(mdbFile.open(QIODevice::ReadOnly));
    const QByteArray mdb = mdbFile.readAll();
    QFile xlsFile(writeXls(u"good.xls"_s));
    ASSERT_TRUE(xlsFile.open(QIODevice::ReadOnly));
    const QByteArray xls = xlsFile.readAll();
    QByteArray xlsBadCount = xls;
    // The low byte of the sector count in the file header, which now claims at least 127.
    xlsBadCount[0x2C] = char(0x7f); // FAT sectors the file does not hold
    QFile xlsxFile(writeXlsx(u"good.xlsx"_s));
    ASSERT_TRUE(xlsxFile.open(QIODevice::ReadOnly));
    const QByteArray xlsx = xlsxFile.readAll();

    struct Case
    {
        const char* what;
        SourceKind kind;
        QString file;
    };
    // The cut files keep their beginning, so a look at the signature is not enough to refuse them.
    // A dBase record here takes 49 bytes, a deletion mark and fields of 10, 20, 10 and 8, so
    // losing 20 bytes breaks the last one. The xls keeps its 512-byte header and 88 bytes more.
    const QList<Case> cases{
        {"text over the size limit", SourceKind::FixedWidth, huge},
        {"a text line over 64 KiB", SourceKind::FixedWidth, gbkFile(u"long.txt"_s, u"0001"_s + longLine)},
        {"dBase over the size limit", SourceKind::DBase, huge},
        {"dBase truncated", SourceKind::DBase, writeFile(u"cut.dbf"_s, dbf.left(dbf.size() - 20))},
        {"dBase claiming more rows", SourceKind::DBase, writeFile(u"more.dbf"_s, dbfMoreRows)},
        {"Access over the size limit", SourceKind::Access, huge},
        {"Access truncated", SourceKind::Access, writeFile(u"cut.mdb"_s, mdb.left(8192))},
        {"Access garbage", SourceKind::Access, writeFile(u"junk.mdb"_s, QByteArray(100000, 'x'))},
        {"xls over the size limit", SourceKind::Spreadsheet, huge},
        {"xls truncated", SourceKind::Spreadsheet, writeFile(u"cut.xls"_s, xls.left(600))},
        {"xls claiming sectors", SourceKind::Spreadsheet, writeFile(u"count.xls"_s, xlsBadCount)},
        {"xlsx truncated", SourceKind::Spreadsheet, writeFile(u"cut.xlsx"_s, xlsx.left(xlsx.size() / 2))},
    };
    for (const Case& c : cases) {
        // The helpers save the definition as well as build it, so the table storeSomething()
        // writes to exists. For Access a key column alone will do, as no row should be read.
        InterfaceDef d = c.kind == SourceKind::FixedWidth  ? fixedPay(c.file)
                         : c.kind == SourceKind::DBase     ? dbfDef(c.file)
                         : c.kind == SourceKind::Spreadsheet ? sheetDef(c.file)
                                                             : saved(def(u"库"_s, SourceKind::Access, c.file,
                                                                         {field(1, u"人员姓名"_s, u"A"_s, u"Table1"_s)}));
        storeSomething(d);
        SCOPED_TRACE(c.what);
        expectUntouched(d, import(d), {jkmsg::setupError()});
        // The helpers reuse their definition names from case to case, so each definition goes
        // before the next is made.
        ASSERT_OK(store->remove(d.id));
    }
}

// An .xlsx with its sheet replaced.
QByteArray withSheet(const QString& path, const QByteArray& sheet, const char* part = "xl/worksheets/sheet1.xml")
{
    int error = 0;
    // Without flags an existing archive is opened and none is created, so the workbook must have
    // been written before.
    zip_t* z = zip_open(QFile::encodeName(path).constData(), 0, &error);
    EXPECT_NE(z, nullptr);
    // The final 0 leaves the buffer with the caller. libzip reads it when the archive is closed,
    // so sheet must live until then.
    zip_source_t* src = zip_source_buffer(z, sheet.constData(), zip_uint64_t(sheet.size()), 0);
    // The overwrite flag lets the new part replace the one of that name; without it the add would
    // fail.
    EXPECT_GE(zip_file_add(z, part, src, ZIP_FL_OVERWRITE), 0);
    // The changes reach the disk here, in place under the same path; the bytes returned below are
    // read after that.
    EXPECT_EQ(zip_close(z), 0);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

TEST_P(InterfaceReadersTest, XlsxBombsAndEntitiesAreRefused)
{
    // The entity lol2 expands to 12 characters, so size cannot be what gets this file refused.
    const QByteArray entities =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;\">]>"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"1\">"
        "<c r=\"A1\" t=\"inlineStr\"><is><t>&lol2;</t></is></c></row></sheetData></worksheet>";
    withSheet(writeXlsx(u"entities.xlsx"_s), entities);
    QByteArray bomb = "<worksheet><sheetData>";
    // A run of blanks packs very small, so the .xlsx stays little while its sheet unpacks to more
    // than the size limit.
    bomb += QByteArray(limits::kFileBytes + 1024, ' ');
    bomb += "</sheetData></worksheet>";
    withSheet(writeXlsx(u"bomb.xlsx"_s), bomb);
    // Gives back more than 256 MiB before the imports run. withSheet() has closed the archive, so
    // nothing reads the buffer any more.
    bomb.clear();
    for (const QString& name : {u"entities.xlsx"_s, u"bomb.xlsx"_s}) {
        const InterfaceDef d = sheetDef(dir.file(name));
        storeSomething(d);
        SCOPED_TRACE(name.toStdString());
        expectUntouched(d, import(d), {jkmsg::setupError()});
        ASSERT_OK(store->remove(d.id));
    }
}

TEST_P(InterfaceReadersTest, AReaderThatCrashesFailsTheImportOnly)
{
    // The script ends itself with a segmentation fault; $$ is the process id of the shell that
    // runs it.
    const QString crash = writeFile(u"crash.sh"_s, "#!/bin/sh\nkill -SEGV $$\n");
    ASSERT_TRUE(QFile::setPermissions(crash, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner));
    // import() takes the program as it is when called, so replacing it here is enough. The dBase
    // file is sound, so the failure comes from the reader.
    program = std::make_unique<SourceProgram>(crash);
    const InterfaceDef d = dbfDef(writeDbf(u"pay.dbf"_s));
    storeSomething(d);
    expectUntouched(d, import(d), {jkmsg::setupError()});
}

WJ_INSTANTIATE_DB_TEST(InterfaceReadersTest);

// The reader program alone: what it lists and reads of the Jet fixtures.
TEST(JetReaderTest, ListsUserTablesAndReadsKindsAsDecided)
{
    SourceProgram reader(readerProgram());
    // Day 0 of the dates in Access files. The reader gives a date as a number of days from here:
    // 1981-12-12 is 29932 and 1974-09-21 is 27293.
    const QDate origin(1899, 12, 30);
    for (const QString& file : {u"testV1997.mdb"_s, u"testV2000.mdb"_s}) {
        SCOPED_TRACE(file.toStdString());
        const Result<QStringList> tables = reader.tables(jkData(file));
        ASSERT_TRUE(tables.ok()) << tables.error().text().toStdString();
        EXPECT_EQ(*tables, (QStringList{u"Table1"_s, u"Table2"_s, u"Table3"_s, u"Table4"_s}));

        const Result<SourceTable> t = reader.rows(SourceKind::Access, jkData(file), u"Table1"_s);
        ASSERT_TRUE(t.ok()) << t.error().text().toStdString();
        QStringList kinds;
        for (const SourceField& f : t->fields)
            kinds << f.name + (f.kind == SourceField::Kind::Text ? u":T"_s : u":N"_s);
        // Text stays text and the other columns arrive as numbers, the date column G among them.
        EXPECT_EQ(kinds, (QStringList{u"A:T"_s, u"B:T"_s, u"C:N"_s, u"D:N"_s, u"E:N"_s, u"F:N"_s, u"G:N"_s,
                                      u"H:N"_s, u"I:N"_s}));
        ASSERT_EQ(t->rows.size(), 2);
        // Each file keeps the two rows in its own stored order.
        QList<QVariantList> rows = t->rows;
        // Sorted by column A, which puts a before abcdefg, so the same expectations fit both
        // files.
        std::sort(rows.begin(), rows.end(),
                  [](const QVariantList& a, const QVariantList& b) { return a[0].toString() < b[0].toString(); });
        const auto text = [](const QVariantList& r) {
            QStringList out;
            for (const QVariant& v : r)
                out << v.toString();
            return out;
        };
        EXPECT_EQ(text(rows[0]), (QStringList{u"a"_s, u"b"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s,
                                                 QString::number(origin.daysTo(QDate(1981, 12, 12))), u"0"_s, u"0"_s}));
        EXPECT_EQ(text(rows[1]),
                  (QStringList{u"abcdefg"_s, u"hijklmnop"_s, u"2"_s, u"222"_s, u"333333333"_s, u"444.555"_s,
                               QString::number(origin.daysTo(QDate(1974, 9, 21))), u"3.5"_s, u"-1"_s}));

        // Asks for the field list alone, without reading rows.
        const Result<QList<SourceField>> wide = reader.fields(SourceKind::Access, jkData(file), u"Table2"_s);
        ASSERT_TRUE(wide.ok());
        // Table2 holds 89 text columns in both files.
        ASSERT_EQ(wide->size(), 89);
        for (const SourceField& f : *wide)
            EXPECT_EQ(f.kind, SourceField::Kind::Text) << f.name.toStdString();
    }
}

// Covers two ways a reader can fail, ending with an error code and not ending at all; in both,
// what it wrote to standard error must reach the caller.
TEST(ReaderProgramTest, TheReadersReasonReachesTheError)
{
    wj::test::TempDir dir;
    const QString notDbf = dir.file(u"pay.dbf"_s);
    {
        QFile f(notDbf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("too short");
    }
    const Result<QList<SourceField>> refused = SourceProgram(readerProgram()).fields(SourceKind::DBase, notDbf);
    ASSERT_FALSE(refused.ok());
    // The detail joins the exit code, the process status and the reader's own line.
    EXPECT_EQ(refused.error().detail, u"exit 1, status 0: wjjkread: not a dBase file"_s);

    // A reader that hangs after saying why is stopped, its reason kept.
    const QString stuck = dir.file(u"stuck.sh"_s);
    {
        // The inner block closes the script before it is made executable and run.
        QFile f(stuck);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // exec turns the shell itself into sleep, so stopping the process leaves no child behind
        // that still holds standard error open.
        f.write("#!/bin/sh\necho 'waiting on a lock' >&2\nexec sleep 30\n");
    }
    ASSERT_TRUE(QFile::setPermissions(stuck, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner));
    SourceProgram slow(stuck);
    // Far shorter than the 30 seconds of sleep, so the timeout ends the run and not the script.
    slow.setTimeout(1000);
    const Result<QList<SourceField>> late = slow.fields(SourceKind::DBase, notDbf);
    ASSERT_FALSE(late.ok());
    EXPECT_EQ(late.error().message, u"reader program timed out"_s);
    EXPECT_TRUE(late.error().detail.endsWith(u": waiting on a lock"_s)) << late.error().detail.toStdString();
}

TEST(ReaderOutputTest, AnythingOutOfFormIsRefused)
{
    // A header, one F line for each field, one R line for each row and an END line with the number
    // of rows, here 2. In a value, a backslash with t stands for a tab and a backslash with N for
    // Null, so the first cell reads as x, tab, y.
    const QByteArray good = "WJJK 1\nF\tT\t10\tA\nF\tN\t8\tB\nR\tx\\ty\t1.5\nR\t\\N\t\\N\nEND\t2\n";
    const Result<SourceTable> t = parseReaderOutput(good, ReaderRequest::Rows);
    ASSERT_TRUE(t.ok()) << t.error().text().toStdString();
    EXPECT_EQ(t->rows[0][0].toString(), u"x\ty"_s);
    EXPECT_TRUE(t->rows[1][1].isNull());
    const QList<QByteArray> bad{
        "F\tT\t10\tA\nEND\t1\n",                           // no header
        "WJJK 1\nF\tT\t10\tA\nR\tx\ty\nEND\t1\n",          // a row too wide
        "WJJK 1\nF\tN\t8\tB\nR\tabc\nEND\t1\n",            // not a number
        "WJJK 1\nF\tT\t10\tA\nR\tx\nEND\t2\n",             // the count does not match
        "WJJK 1\nF\tT\t10\tA\nR\tx\n",                     // no end
        "WJJK 1\nF\tT\t10\tA\nR\tx\\q\nEND\t1\n",          // a broken escape
        "WJJK 1\nF\tT\t10\tA\nR\t\xff\xfe\nEND\t1\n",      // not UTF-8
        "WJJK 1\nF\tT\t10\tA\nEND\t0\nR\tx\n",             // lines after the end
    };
    // A refusal must cover the whole output, even where some lines before the bad one are in good
    // form.
    for (const QByteArray& b : bad)
        EXPECT_FALSE(parseReaderOutput(b, ReaderRequest::Rows).ok()) << b.toStdString();
}

} // namespace
} // namespace wj::closing::test
