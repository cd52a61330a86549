/*
 * Builds bank lists from payees and layouts stored in a test database, writes them with BankOutput
 * and compares the files with what a bank should receive. A test stores payees, then the layout,
 * then the method, and calls output, which builds the list, prepares it and writes it, returning
 * the text of any notice. The cases cover text files, dBase files, refused output and lists that
 * have become outdated. The first test needs no database and checks the marker line helpers
 * directly.
 */
#include "bankfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>

#include <limits>

#include <shapefil.h>

namespace wj::payout::test {
namespace {

using money::Currency;

Currency amount(const char* t)
{
    return Currency::fromText(QString::fromUtf8(t));
}

TEST(BankMarkerTest, SumsAndFilledItems)
{
    BankMethod grouping;
    grouping.grouping = true;
    BankMethod point;
    point.dot = true;
    BankMethod fen;
    fen.dot = false;
    // A marker sum has no zero before the point, so 0.5 gives .50 and 0 gives .00. With dot off
    // the amount is written in fen: 1234.5 becomes 123450.
    const struct
    {
        const char* sum;
        const BankMethod& method;
        const char* text;
    } sums[] = {{"1234.5", grouping, "1,234.50"}, {"1234.5", point, "1234.50"}, {"1234.5", fen, "123450"},
                {"0.5", grouping, ".50"},         {"0.5", point, ".50"},        {"0.5", fen, "50"},
                {"0", point, ".00"},              {"-1234567.5", grouping, "-1,234,567.50"}};
    for (const auto& c : sums)
        EXPECT_EQ(markerSumText(amount(c.sum), c.method).toStdString(), c.text) << c.sum;
    // The ends of the range in fen, the lowest one included; a part of a fen below zero.
    EXPECT_EQ(markerSumText(Currency::fromRaw(std::numeric_limits<qint64>::min()), fen).toStdString(),
              "-92233720368547758.08");
    // A fen is 100 raw units, so the largest raw value 9223372036854775807 gives
    // 92233720368547758.07 fen. Parts of a fen are kept, not rounded: -0.005 yuan is -0.5 fen.
    EXPECT_EQ(markerSumText(Currency::fromRaw(std::numeric_limits<qint64>::max()), fen).toStdString(),
              "92233720368547758.07");
    EXPECT_EQ(markerSumText(amount("-0.005"), fen).toStdString(), "-0.5");
    EXPECT_EQ(markerSumText(amount("-12.3456"), fen).toStdString(), "-1234.56");

    // Side 1 fills in front and side 2 behind; fill 0 writes zeros, while 1 or no fill writes
    // blanks. The width counts GBK bytes, so 工资 takes 4 of 6 and gets two zeros. A value longer
    // than the width stays whole. A side without a width gives no result, whereas side 0 without a
    // width leaves the value as it is.
    const struct
    {
        const char* value;
        std::optional<int> width;
        int side;
        std::optional<int> fill;
        std::optional<const char*> text;
    } fills[] = {{"ABC", 6, 1, 0, "000ABC"},   {"ABC", 6, 1, 1, "   ABC"}, {"ABC", 6, 2, 0, "ABC000"},
                 {"ABC", 6, 2, {}, "ABC   "}, {"ABCDEFGH", 6, 1, 0, "ABCDEFGH"}, {"ABC", {}, 0, 0, "ABC"},
                 {"工资", 6, 1, 0, "00工资"},   {"ABC", {}, 1, 0, std::nullopt}};
    for (const auto& c : fills) {
        SCOPED_TRACE(c.value);
        const std::optional<QString> t = FillBankItem(QString::fromUtf8(c.value), c.width, c.side, c.fill);
        // This has to stop the test on a mismatch, because the expected text is dereferenced below
        // whenever a result came back.
        ASSERT_EQ(t.has_value(), c.text.has_value());
        if (t) {
            EXPECT_EQ(t->toStdString(), *c.text);
        }
    }
}

class BankFileTest : public BankTest
{
protected:
    // The dBase writer works in the user's cache folder, which test programs running side by side
    // share (in Qt's test mode it ignores XDG_CACHE_HOME): under a name of this process's own, each
    // test looks for leftovers in a cache of its own, not in another process's work.
    void SetUp() override
    {
        // The old name is kept for TearDown. The new one is set before the base fixture starts, so
        // that whatever asks for the cache folder from then on gets the one of this process.
        savedName = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(savedName + u"-bankfile-"_s
                                             + QString::number(QCoreApplication::applicationPid()));
        BankTest::SetUp();
    }

    void TearDown() override
    {
        BankTest::TearDown();
        // The cache path contains the application name, so the folder must be removed before the
        // old name is restored; the other way round, this would delete the shared folder.
        QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).removeRecursively();
        QCoreApplication::setApplicationName(savedName);
    }

    QString savedName;

    // Two payees of bank 1: 0001 张三 1234.50, 0002 李四 0.50.
    void twoPayees()
    {
        payee(u"0001"_s, u"张三"_s, u"01"_s, 1, u"6222001"_s, 1234.5);
        payee(u"0002"_s, u"李四"_s, u"02"_s, 1, u"6222002"_s, 0.5);
    }

    static BankMethod text(int type, bool quote, bool separator, int code)
    {
        // In the cases below, separator code 1 writes a comma, 2 a bar and 3 a blank followed by a
        // Tab. File type 3 is the dBase output; 1 and 2 give text files.
        BankMethod m;
        m.fileType = type;
        m.quote = quote;
        m.separator = separator;
        m.separatorCode = code;
        return m;
    }

    // Writes the list to path; empty when written, else the notice's text.
    QString output(const QString& path)
    {
        // The list is built anew on each call, so it reflects the layout and method saved just
        // before. A notice from prepare ends the run before write, and callers see its text just
        // as they see one from write.
        const auto list = build();
        EXPECT_EQ(outcome, BankList::Outcome::Built);
        BankOutput out(store, *list);
        const BankOutput::Prepared p = out.prepare();
        if (p.notice)
            return p.notice->text;
        const std::optional<Notice> n = out.write(path);
        return n ? n->text : QString();
    }

    // Files other than the expected ones left in the target folder or the cache.
    QStringList strayFiles(const QStringList& expected) const
    {
        // Hidden files and subfolders are searched too, since a temporary file may have a name
        // starting with a dot. Files are matched by name alone, whatever folder they lie in.
        QStringList stray;
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = QFileInfo(it.next()).fileName();
            if (!expected.contains(f))
                stray << f;
        }
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        // The dBase work folders are looked for by their prefix, and one that is still there
        // counts as a leftover even when it is empty.
        QDirIterator c(cache, {u"bankdbf-*"_s}, QDir::Dirs | QDir::NoDotAndDotDot);
        while (c.hasNext())
            stray << c.next();
        return stray;
    }
};

TEST_P(BankFileTest, TextFilesByteForByte)
{
    twoPayees();
    const QList<BankColumn> columns{col(u"编号"_s, 1, 4, 0, u"人员编号"_s, u"WA_psn"_s, u"cPsn_Num"_s),
                                    col(u"金额"_s, 0, 10, 2, u"实发合计"_s, u"WA_WjData"_s, u"F_3"_s)};
    // In the first case the sum is 1234.50 + 0.50 = 1235.00, and 空格[3] stands for three blanks; 逗号
    // and 竖线 in the second stand for a comma and a bar. The item's first number puts the marker
    // line before the rows (1) or after them (2). With separators on, a marker line also ends with
    // one, while a payee's row has them only between its fields.
    const struct
    {
        const char* what;
        BankMethod method;
        QList<MarkerItem> marker;
        QByteArray file; // UTF-8 here, GBK in the file
    } cases[] = {
        {"quotes and commas, marker first",
         text(1, true, true, 1),
         {item(1, u"合计人数"_s, u"WA_psn"_s, u"cPsn_Num"_s, 4, 1, 0), item(1, u"实发合计"_s, u"WA_WjData"_s, u"F_3"_s),
          item(1, u"空格[3]"_s), item(1, u"工资"_s, {}, {}, 6, 1, 0)},
         "\"0002\",\"1235.00\",\"   \",\"00工资\",\r\n\"0001\",\"1234.50\"\r\n\"0002\",\"0.50\"\r\n"},
        {"quotes without separators, marker last",
         text(2, true, false, 0),
         {item(2, u"逗号"_s), item(2, u"竖线"_s)},
         "\"0001\"\"1234.50\"\r\n\"0002\"\"0.50\"\r\n\",\"\"|\"\r\n"},
        {"blank and Tab", text(2, false, true, 3), {}, "0001 \t1234.50\r\n0002 \t0.50\r\n"},
        {"bars", text(2, false, true, 2), {item(2, u"ABC"_s, {}, {}, 6, 2, 1)},
         "0001|1234.50\r\n0002|0.50\r\nABC   |\r\n"},
    };
    // The count here is of persons, so item 1 of the first case reads 0002 (count 2, width 4).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        saveLayout(columns, c.marker);
        saveMethod(c.method);
        // The cases share one file name, so from the second on the write also has to replace an
        // existing file.
        const QString path = target(u"OUT.TXT"_s);
        ASSERT_EQ(output(path), QString());
        // The decoded comparison makes a mismatch readable; the one after it checks the GBK bytes
        // themselves.
        EXPECT_EQ(text::fromGbk(fileBytes(path)).toStdString(), QString::fromUtf8(c.file).toStdString());
        EXPECT_EQ(fileBytes(path), text::toGbk(QString::fromUtf8(c.file)));
        // The file view shows the same lines.
        const auto list = build();
        EXPECT_EQ(bankTextBytes(WriteBankText(*list).value()), fileBytes(path));
    }
    // The folder and the file title are remembered and preset the next dialog.
    const auto list = build();
    // A fresh list and a fresh BankOutput are used, so the preset can only come from what the
    // earlier write stored. The title is remembered without its suffix.
    const BankOutput::Prepared p = BankOutput(store, *list).prepare();
    ASSERT_TRUE(p.dialog.has_value());
    EXPECT_EQ(p.dialog->folder, QDir::toNativeSeparators(dir.path()));
    EXPECT_EQ(p.dialog->name, u"OUT"_s);
    EXPECT_EQ(p.dialog->filter, u"DAT(不定长文件) (*.DAT);;TXT(定长文件) (*.TXT)"_s);
    EXPECT_EQ(p.dialog->title, u"数据输出"_s);
    EXPECT_TRUE(strayFiles({u"OUT.TXT"_s}).isEmpty()) << strayFiles({u"OUT.TXT"_s}).join(u' ').toStdString();
}

TEST_P(BankFileTest, MonthsWithoutPayees)
{
    // With no payees the count item still writes 0, but the sum item is left out entirely, along
    // with its quotes and separator, so the line goes straight from the count to X.
    saveLayout(standardColumns(), {item(1, u"合计人数"_s, u"WA_psn"_s, u"cPsn_Num"_s),
                                   item(1, u"实发合计"_s, u"WA_WjData"_s, u"F_3"_s), item(1, u"X"_s)});
    saveMethod(text(1, true, true, 2));
    ASSERT_EQ(output(target(u"A.TXT"_s)), QString());
    EXPECT_EQ(fileBytes(target(u"A.TXT"_s)), QByteArray("\"0\"|\"X\"|\r\n"));
    // Without marker items there is nothing to write, yet the output succeeds and the file is
    // empty. The method saved above still applies.
    saveLayout(standardColumns());
    ASSERT_EQ(output(target(u"B.TXT"_s)), QString());
    EXPECT_EQ(fileBytes(target(u"B.TXT"_s)), QByteArray());
}

// A list read before a write into the month writes no file, its own nor a
// bank plug-in's, even once the month is calculated and summed again; read
// again, it is written.
TEST_P(BankFileTest, AListReadBeforeTheMonthChangedIsNotWritten)
{
    twoPayees();
    saveLayout(standardColumns());
    saveMethod(text(1, false, false, 0));
    // This list is held across the change below, while the payee's amount in the database moves
    // from 0.50 to 2.
    const auto list = build();
    ASSERT_EQ(outcome, BankList::Outcome::Built);
    ASSERT_TRUE(shell::writeIntoMonth(db(), {u"001"_s, 3, 2024}, [&](shell::MonthWrite& write) -> Status {
                    write.changed();
                    return db().execute(u"UPDATE WA_WjData SET F_3 = 2 WHERE cPsn_Num = '0002' AND iMonth = 3"_s);
                }).ok());
    // The month is marked as calculated and summed again so that the refusal below can only come
    // from the age of the list, not from an unfinished month.
    wj::test::markCalculatedAndSummed(db(), u"001"_s, 3);
    const QString changed = u"本月工资数据已改变，请重新打开银行代发。"_s;
    BankOutput stale(store, *list);
    // value_or turns a missing notice into an empty text, so an unexpected write shows up as a
    // failed comparison.
    EXPECT_EQ(stale.write(target(u"A.TXT"_s)).value_or(Notice{}).text, changed);
    const std::optional<Notice> plugin = stale.writePluginFile(target(u"B.DAT"_s), QByteArray("plug-in\r\n"));
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->text, changed);
    EXPECT_EQ(plugin->icon, Notice::Icon::Warning);
    EXPECT_TRUE(strayFiles({}).isEmpty()) << strayFiles({}).join(u' ').toStdString();

    // The fresh list writes both files without a notice, and 2.00 shows that it carries the
    // updated amount of 0002.
    const auto fresh = build();
    BankOutput again(store, *fresh);
    EXPECT_FALSE(again.writePluginFile(target(u"B.DAT"_s), QByteArray("plug-in\r\n")));
    EXPECT_EQ(fileBytes(target(u"B.DAT"_s)), QByteArray("plug-in\r\n"));
    EXPECT_FALSE(again.write(target(u"A.TXT"_s)));
    EXPECT_TRUE(fileBytes(target(u"A.TXT"_s)).contains("2.00"));
}

TEST_P(BankFileTest, FailuresLeaveTheTargetAsItWas)
{
    twoPayees();
    const QByteArray before("earlier file\r\n");
    // Places a file with known content at the target. The QFile closes when the lambda returns, so
    // the bytes are on disk before the output runs.
    const auto existing = [&](const QString& name) {
        QFile f(target(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
        return target(name);
    };
    // A plain file stands where the last case needs a folder, so plain/A.TXT cannot be created
    // whatever rights the user running the test has.
    QFile blocker(target(u"plain"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // The two names differ only in case, and that already counts as a duplicate.
    QList<BankColumn> duplicate = standardColumns();
    duplicate[0].name = u"ABC"_s;
    duplicate[1].name = u"abc"_s;
    QList<BankColumn> longName = standardColumns();
    longName[1].name = u"员工的姓名啊"_s; // 12 bytes
    QList<BankColumn> controlName = standardColumns();
    controlName[1].name = u"A\tB"_s;

    // Title lengths include the suffix: ABCDEFGHIJKLMNOPQ.TXT has 17 + 4 = 21 bytes, and
    // PAYROLL.DBF has 11 characters although its stem has only 7. The title of 11 Chinese
    // characters takes 22 bytes, which shows that bytes are counted and not characters. The fill
    // side without a width is the input for which FillBankItem gives no result, and here it makes
    // the whole output fail.
    const struct
    {
        const char* what;
        QList<BankColumn> columns;
        QList<MarkerItem> marker;
        std::optional<BankMethod> method;
        QString file;
        QString message;
    } cases[] = {
        {"no method row", standardColumns(), {}, std::nullopt, u"A.TXT"_s, u"请先设置银行文件输出方式！"_s},
        {"duplicate names", duplicate, {}, text(1, false, false, 0), u"A.TXT"_s,
         u"磁盘传输异常\n银行格式设置中栏目名称重复！"_s},
        {"dBase name over 10 bytes", longName, {}, text(3, false, false, 0), u"PAY.DBF"_s,
         u"磁盘传输异常\n请修改银行格式设置中的栏目名称！"_s},
        {"dBase name with a control character", controlName, {}, text(3, false, false, 0), u"PAY.DBF"_s,
         u"磁盘传输异常\n请修改银行格式设置中的栏目名称！"_s},
        {"title of 21 bytes", standardColumns(), {}, text(1, false, false, 0), u"ABCDEFGHIJKLMNOPQ.TXT"_s,
         u"   文件名太长,传输无效   "_s},
        {"title of 11 double-byte characters", standardColumns(), {}, text(1, false, false, 0),
         u"工资工资工资工资工资工"_s, u"   文件名太长,传输无效   "_s},
        {"folder over 120 bytes", standardColumns(), {}, text(1, false, false, 0),
         QString(121, u'd') + u"/A.TXT"_s, u"   路径名太长,传输无效   "_s},
        {"dBase title over 8 characters", standardColumns(), {}, text(3, false, false, 0), u"PAYROLL.DBF"_s,
         u"DBF文件名太长,传输无效   "_s},
        {"a fill side without a width", standardColumns(), {item(1, u"ABC"_s, {}, {}, {}, 1, 0)},
         text(1, false, false, 0), u"A.TXT"_s, u"导出格式不合规范，导出失败！请检查格式定义。"_s},
        {"an unwritable folder", standardColumns(), {}, text(1, false, false, 0), u"plain/A.TXT"_s,
         u"   文件名不合法，不能输出文件。   "_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The method row of the previous case would otherwise remain, and a case without a method
        // would find one.
        exec(u"DELETE FROM WA_BankPar"_s);
        saveLayout(c.columns, c.marker);
        if (c.method)
            saveMethod(*c.method);
        // A name with a slash points into a folder that does not exist or cannot, so no earlier
        // file can be placed there and only the message is checked.
        const bool inDir = !c.file.contains(u'/');
        const QString path = inDir ? existing(c.file) : target(c.file);
        EXPECT_EQ(output(path), c.message);
        if (inDir) {
            EXPECT_EQ(fileBytes(path), before);
        }
        // A refused output must not be remembered as the last target, so the bank's stored path
        // stays empty.
        EXPECT_TRUE(store.bankInUse(u"001"_s).value()->filePath.isEmpty());
    }
    // The earlier files placed by the cases and the blocker are expected to remain; anything
    // beyond them would be a leftover of a failed write.
    QStringList kept{u"plain"_s};
    for (const auto& c : cases)
        if (!c.file.contains(u'/'))
            kept << c.file;
    EXPECT_TRUE(strayFiles(kept).isEmpty()) << strayFiles(kept).join(u' ').toStdString();

    // A dBase title of seven characters passes.
    saveMethod(text(3, false, false, 0));
    // PAY.DBF counts as seven characters with its suffix. The layout is still that of the last
    // case, the standard columns without a marker.
    ASSERT_EQ(output(existing(u"PAY.DBF"_s)), QString());
    EXPECT_NE(fileBytes(target(u"PAY.DBF"_s)), before);
}

TEST_P(BankFileTest, DBaseFilesReadBack)
{
    twoPayees();
    // The third payee has no account and a negative amount halfway between two cents: -12.345 is
    // expected as -12.35, rounded away from zero.
    payee(u"0003"_s, u"王五"_s, u"01"_s, 1, u""_s, -12.345);
    saveLayout({col(u"人员编号"_s, 1, 4, 0, u"人员编号"_s, u"WA_psn"_s, u"cPsn_Num"_s),
                col(u"姓名"_s, 1, 6, 0, u"人员姓名"_s, u"WA_psn"_s, u"cPsn_Name"_s),
                col(u"账号"_s, 1, 8, 0, u"账号"_s, u"WA_psn"_s, u"cAccount"_s),
                col(u"实发金额"_s, 0, 10, 3, u"实发合计"_s, u"WA_WjData"_s, u"F_3"_s)});
    // Quotes and separators are switched on here, yet the values read back below contain neither.
    saveMethod(text(3, true, true, 1));
    const QString path = target(u"Pay.dbf"_s);
    ASSERT_EQ(output(path), QString());
    EXPECT_TRUE(strayFiles({u"Pay.dbf"_s}).isEmpty());

    DBFHandle h = DBFOpen(QFile::encodeName(path).constData(), "rb");
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(DBFGetFieldCount(h), 4);
    // All four fields are character fields, the amount included. The amount is 19 wide although
    // its column asks for 10, and its values have two decimals although the column asks for three.
    const struct
    {
        const char* name;
        int width;
    } fields[] = {{"人员编号", 4}, {"姓名", 6}, {"账号", 8}, {"实发金额", 19}};
    for (int f = 0; f < 4; ++f) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        EXPECT_EQ(DBFGetFieldInfo(h, f, name, &width, &decimals), FTString);
        EXPECT_EQ(DBFGetNativeFieldType(h, f), 'C');
        EXPECT_EQ(text::fromGbk(QByteArray(name)).toStdString(), fields[f].name);
        EXPECT_EQ(width, fields[f].width);
    }
    ASSERT_EQ(DBFGetRecordCount(h), 3);
    const QList<QStringList> expected{{u"0001"_s, u"张三"_s, u"6222001"_s, u"1234.50"_s},
                                      {u"0002"_s, u"李四"_s, u"6222002"_s, u"0.50"_s},
                                      {u"0003"_s, u"王五"_s, QString(), u"-12.35"_s}};
    // Fields have a fixed width and come padded, hence the trim. DBFReadStringAttribute returns a
    // buffer that a later read may overwrite, so each value is copied into a QByteArray at once.
    for (int r = 0; r < 3; ++r)
        for (int f = 0; f < 4; ++f)
            EXPECT_EQ(text::fromGbk(QByteArray(DBFReadStringAttribute(h, r, f))).trimmed(), expected[r][f])
                << r << "," << f;
    DBFClose(h);

    const QString dbview = QStandardPaths::findExecutable(u"dbview"_s);
    if (dbview.isEmpty()) {
        // By this point the checks through shapelib have run; the skip only leaves out the second
        // reader.
        GTEST_SKIP() << "dbview is not installed: the check by a second reader is skipped";
    }
    QProcess p;
    p.start(dbview, {u"-b"_s, u"-t"_s, u"-d"_s, u"|"_s, path});
    ASSERT_TRUE(p.waitForFinished(10000));
    const QStringList lines = text::fromGbk(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << lines.join(u'/').toStdString();
    // Only the start of the line is compared, so whatever the tool writes after the last field
    // does not matter.
    EXPECT_TRUE(lines[0].startsWith(u"0001|张三|6222001|1234.50"_s)) << lines[0].toStdString();
    EXPECT_TRUE(lines[2].contains(u"-12.35"_s)) << lines[2].toStdString();
}

// The TEST_P cases run only through this instantiation; BankMarkerTest is a plain TEST and does
// not need it.
WJ_INSTANTIATE_DB_TEST(BankFileTest);

} // namespace
} // namespace wj::payout::test
