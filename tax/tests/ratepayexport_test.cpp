/*
 * These tests drive the yearly declaration export from its settings to the finished documents, and
 * the locate of a person in the declaration grid. The fixture seeds the database, exporter()
 * builds an exporter over its store, and records() is checked alone before run() is checked with
 * prompts, a template and a folder. Prompts supplies the user's answers and records what was asked
 * and said, so a test can compare outcome, messages and files together. Expected amounts are sums
 * of the fixture's rows, so a change to the seeded persons changes the expected lists here.
 */
#include "platform/db/serverinfo.h"
#include "tax/ratepayexport.h"
#include "tax/ratepaylocate.h"
#include "tax/tests/ratepayfixture.h"
#include "tax/withholdingstore.h"
#include "testsupport/tempdir.h"
#include "testsupport/zipfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace wj::tax::test {
namespace {

using wj::test::TempDir;

// The build has to define the macro as a string literal with the template's path.
const QString kTemplate = QString::fromUtf8(WJ_DECLARATION_TEMPLATE);

// The export's prompts, answered from the test: messages and dialogs are recorded.
struct Prompts
{
    // Kept in the order shown, so a test can check that a run ended with exactly one message or
    // none.
    QList<DocMessage> messages;
    QStringList proposed; // names the Save dialog was opened with
    // Counts the openings, which lets a test tell a refusal before the folder picker from a cancel
    // inside it.
    int pickerShown = 0;
    // Left empty, it plays a cancelled Save dialog.
    QString saveAnswer;
    // Left empty, it plays a cancelled folder picker.
    QString folderAnswer;

    // The callbacks capture this object by pointer, so it must stay alive and in place for as long
    // as the returned prompts are used.
    DocPrompts prompts()
    {
        DocPrompts p;
        p.message = [this](const DocMessage& m) { messages.append(m); };
        p.saveFileName = [this](const QString& name) {
            proposed.append(name);
            return saveAnswer;
        };
        p.chooseFolder = [this] {
            ++pickerShown;
            return folderAnswer;
        };
        return p;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const DocMessage& m : messages)
            out << m.text;
        return out;
    }
};

// person, C1 and C2 as the documents show them.
struct Row
{
    QString person;
    QString taxable;
    QString tax;
    friend bool operator==(const Row&, const Row&) = default;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of Row. A failed
// comparison then prints 0001/120000.00/19875.00 instead of raw bytes.
void PrintTo(const Row& r, std::ostream* os)
{
    *os << r.person.toStdString() << "/" << r.taxable.toStdString() << "/" << r.tax.toStdString();
}

// Reads the amounts through bookmarkValues, so the comparisons also cover the two-decimal text.
// The date is arbitrary, because only txt14 and txt15 are read.
QList<Row> shown(const QList<RatePayRecord>& records)
{
    QList<Row> out;
    for (const RatePayRecord& r : records) {
        const QHash<QString, QString> v = RatePayExport::bookmarkValues(r, QDate(2025, 1, 2));
        out.append({r.person, v.value(u"txt14"_s), v.value(u"txt15"_s)});
    }
    return out;
}

// Hidden files are included so that lock files show up too, and the sort by name makes the lists
// comparable. Subfolders are left out, which is why the parent of an output folder can be expected
// to be empty.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

class RatePayExportTest : public RatePayTest
{
protected:
    // Each call replaces the exporter, so a reference from an earlier call is dangling afterwards.
    // The tests therefore use the result at once and call again for other rights.
    RatePayExport& exporter(shell::AuthList depts = shell::AuthList::all(),
                            shell::AuthList items = shell::AuthList::all())
    {
        m_export = std::make_unique<RatePayExport>(*store, context(std::move(depts), std::move(items)));
        return *m_export;
    }

    // As a member of the derived class it is destroyed before the fixture's store, on which it was
    // built.
    std::unique_ptr<RatePayExport> m_export;
    TempDir dir;
};

TEST_P(RatePayExportTest, OneRowPerPersonOverTheRangeAndThreshold)
{
    // Captures this because the item's id is known only after SetUp. With 300 as the threshold,
    // 0001 has 3 x 100 and 0002 has 3 x 200. 0004 with 500 has no tax rows and 0006 with 900 is
    // not taxed, so both stay out.
    const auto payroll = [this](qint64 threshold) {
        DeclarationSettings s = settings();
        s.taxable = payrollAmount(item);
        s.threshold = threshold;
        return s;
    };
    // The callers pass a threshold of 0, so the months alone decide: only 0005 has a tax row in
    // month 4, and the range 5 to 4 matches nothing.
    const auto withRange = [](int begin, int end, qint64 threshold) {
        DeclarationSettings s = settings();
        s.beginMonth = begin;
        s.endMonth = end;
        s.threshold = threshold;
        return s;
    };
    DeclarationSettings rate = settings();
    rate.taxable = {u"wa_sds.iRate_tax"_s, true, u"iRate_tax"_s, 0};
    // Compared with the rate here, not with money: 0002 has 20, 25 and 20 and gets in by its
    // highest, while 0001 stays at 20 and is left out.
    rate.threshold = 25;

    struct Case
    {
        const char* what;
        DeclarationSettings settings;
        shell::AuthList depts;
        // Empty asks for everybody. A named person must still meet the threshold, so 0003 gives an
        // empty list and not an error.
        QString person;
        QList<Row> expected;
    };
    const QList<Case> cases = {
        // The threshold is inclusive; below it, payroll rows only and untaxed
        // persons are absent; a department change lists the person once with
        // the tax rows counted once.
        {"defaults", settings(), shell::AuthList::all(), {},
         {{u"0001"_s, u"120000.00"_s, u"19875.00"_s},
          {u"0002"_s, u"150000.00"_s, u"28875.00"_s},
          {u"0005"_s, u"130000.00"_s, u"43125.00"_s}}},
        // A payroll item summed over the active rows only (0005's stopped row
        // is left out); the tax amount still comes from the tax rows.
        {"payroll item", payroll(300), shell::AuthList::all(), {},
         {{u"0001"_s, u"300.00"_s, u"19875.00"_s}, {u"0002"_s, u"600.00"_s, u"28875.00"_s}}},
        // The rate carries the range's highest rate.
        {"rate", rate, shell::AuthList::all(), {},
         {{u"0002"_s, u"25.00"_s, u"28875.00"_s},
          {u"0003"_s, u"30.00"_s, u"30000.00"_s},
          {u"0005"_s, u"45.00"_s, u"43125.00"_s}}},
        {"one month", withRange(4, 4, 0), shell::AuthList::all(), {}, {{u"0005"_s, u"130000.00"_s, u"43125.00"_s}}},
        {"begin after end", withRange(5, 4, 0), shell::AuthList::all(), {}, {}},
        // The department is that of the latest active row: 李四 moved to 02.
        {"rights", settings(), shell::AuthList::departments({u"01"_s}), {},
         {{u"0001"_s, u"120000.00"_s, u"19875.00"_s}, {u"0005"_s, u"130000.00"_s, u"43125.00"_s}}},
        {"one person", settings(), shell::AuthList::all(), u"0002"_s, {{u"0002"_s, u"150000.00"_s, u"28875.00"_s}}},
        {"unlisted person", settings(), shell::AuthList::all(), u"0003"_s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto records = exporter(c.depts).records(c.settings, c.person);
        // The result may be dereferenced only when it holds records, so a failure has to end the
        // test here.
        ASSERT_TRUE(records.ok()) << records.error().text().toStdString();
        EXPECT_EQ(shown(*records), c.expected);
    }

    // Name and year of the person's rows; 0005's name is kept as stored.
    const auto records = exporter().records(settings());
    ASSERT_TRUE(records.ok());
    // Must be an assertion that stops, since at(2) below needs three records.
    ASSERT_EQ(records->size(), 3);
    EXPECT_EQ(records->at(2).name, u"../钱七"_s);
    EXPECT_EQ(records->at(2).year.toInt(), Year);
}

// Most decimal cents have no exact binary form, so a sum in doubles can land just under the
// threshold and lose the person. The inclusive comparison has to hold for both sources of the
// amount.
TEST_P(RatePayExportTest, ASumMetToTheCentIsReachedOnEveryBackend)
{
    // Four months that make exactly 120000.00, taxable and in 计税工资.
    person(u"0007"_s, u"周九"_s, u"01"_s);
    // 31897.42 + 33180.45 = 65077.87, with 29342.62 it is 94420.49, and with 25579.51 exactly
    // 120000.00.
    const QStringList cents = {u"31897.42"_s, u"33180.45"_s, u"29342.62"_s, u"25579.51"_s};
    for (int m = 1; m <= 4; ++m) {
        // The payroll amount is bound as a double and the tax amount as text, so both ways into
        // the database are covered.
        payRow(u"0007"_s, u"周九"_s, u"01"_s, m, cents[m - 1].toDouble());
        taxRow(u"0007"_s, u"周九"_s, m, cents[m - 1], u"10"_s, u"1"_s);
    }
    DeclarationSettings payroll = settings();
    payroll.taxable = payrollAmount(item);
    // The first pass sums the tax rows and the second the payroll item. The tax is 4 x 1 = 4.00 in
    // both, as it comes from the tax rows either way.
    for (const DeclarationSettings& s : {settings(), payroll}) {
        SCOPED_TRACE(s.taxable.text.toStdString());
        const auto records = exporter().records(s, u"0007"_s);
        ASSERT_TRUE(records.ok()) << records.error().text().toStdString();
        EXPECT_EQ(shown(*records), (QList<Row>{{u"0007"_s, u"120000.00"_s, u"4.00"_s}}));
    }
}

TEST_P(RatePayExportTest, BatchWritesEveryListedPersonsDocumentFromTheTemplate)
{
    Prompts p;
    // A folder below the temporary one, so a name that climbed out with "../" would leave its file
    // in dir.path(), where it is looked for below.
    p.folderAnswer = dir.file(u"out"_s);
    ASSERT_TRUE(QDir().mkpath(p.folderAnswer));
    const DocResult r = exporter().run(settings(), {}, DocMode::Batch, kTemplate, p.prompts());

    ASSERT_EQ(r.outcome, DocOutcome::Written) << p.texts().join(u" | "_s).toStdString();
    EXPECT_EQ(p.texts(), QStringList{kDocsWrittenText});
    EXPECT_EQ(p.messages.first().icon, DocMessage::Icon::None);
    // A name holding "../" stays in the chosen folder.
    EXPECT_EQ(filesIn(p.folderAnswer),
              (QStringList{u"0001张三.docx"_s, u"0002李四.docx"_s, u"0005..钱七.docx"_s}));
    EXPECT_EQ(filesIn(dir.path()), QStringList{});

    // The documents carry the database server's date, so the expected day is read from there and
    // not from the local clock. A failed query becomes an invalid date, which the next line
    // catches.
    const QDate today = db::serverDate(db()).valueOr(QDate());
    ASSERT_TRUE(today.isValid());
    // Server and test machine may be in different time zones or on either side of midnight, hence
    // one day of tolerance.
    EXPECT_LE(std::abs(today.daysTo(QDate::currentDate())), 1);
    struct Expected
    {
        QString file;
        QString name;
        QString taxable;
        QString tax;
    };
    // 0005 shows the difference between the two uses of a name: the file name loses the slash,
    // while the document keeps the name as stored.
    const Expected expected[] = {
        {u"0001张三.docx"_s, u"张三"_s, u"120000.00"_s, u"19875.00"_s},
        {u"0002李四.docx"_s, u"李四"_s, u"150000.00"_s, u"28875.00"_s},
        {u"0005..钱七.docx"_s, u"../钱七"_s, u"130000.00"_s, u"43125.00"_s},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.file.toStdString());
        const QHash<QString, QString> marks = wj::test::docxBookmarkTexts(QDir(p.folderAnswer).filePath(e.file));
        // The whole map is compared, so a missing or an additional bookmark fails as well. Tax and
        // taxable amount each appear twice, in txt15 and txt16 and in txt14 and txt17.
        const QHash<QString, QString> want{
            {u"txt2"_s, e.name},
            {u"txt3"_s, QString::number(Year)},
            {u"txt4"_s, QString::number(today.year())},
            {u"txt5"_s, QString::number(today.month())},
            {u"txt6"_s, QString::number(today.day())},
            {u"txt14"_s, e.taxable},
            {u"txt15"_s, e.tax},
            {u"txt16"_s, e.tax},
            {u"txt17"_s, e.taxable},
        };
        EXPECT_EQ(marks, want);
    }
    // The form's own texts are in every document.
    EXPECT_TRUE(wj::test::docxText(QDir(p.folderAnswer).filePath(expected[0].file)).contains(u"个人纳税所得申报表"_s));
}

TEST_P(RatePayExportTest, BatchStopsWithoutSuccessAtALockedDocumentOrABrokenTemplate)
{
    // A word processor holds 李四's document open: 张三's is written before, 钱七's never.
    {
        Prompts p;
        p.folderAnswer = dir.file(u"locked"_s);
        ASSERT_TRUE(QDir().mkpath(p.folderAnswer));
        // An empty file is enough, since its presence beside the document marks it as open.
        QFile lock(QDir(p.folderAnswer).filePath(u".~lock.0002李四.docx#"_s));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.close();
        const DocResult r = exporter().run(settings(), {}, DocMode::Batch, kTemplate, p.prompts());
        EXPECT_EQ(r.outcome, DocOutcome::InUse);
        EXPECT_EQ(p.texts(), QStringList{kDocInUseText});
        // Documents are written in the order of the person numbers, and those finished before the
        // stop remain: 0001 is there, 0002 and 0005 are not.
        EXPECT_EQ(filesIn(p.folderAnswer), (QStringList{u".~lock.0002李四.docx#"_s, u"0001张三.docx"_s}));
    }
    // Word's owner file of a long name drops its first two characters.
    EXPECT_TRUE(RatePayExport::isFileFree(dir.file(u"0002李四.docx"_s)));
    // For 0002李四.docx the "00" gives way to "~$", so the owner file is ~$02李四.docx. The same path
    // was free just before this file was created.
    QFile owner(dir.file(u"~$02李四.docx"_s));
    ASSERT_TRUE(owner.open(QIODevice::WriteOnly));
    owner.close();
    EXPECT_FALSE(RatePayExport::isFileFree(dir.file(u"0002李四.docx"_s)));
    // A path whose folder does not exist counts as not free, although nobody holds it open.
    EXPECT_FALSE(RatePayExport::isFileFree(dir.file(u"missing/0002李四.docx"_s)));

    // A template without txt15, and none at all: nothing written, no success.
    wj::test::ZipParts parts = wj::test::readZip(kTemplate);
    ASSERT_FALSE(parts.isEmpty());
    bool dropped = false;
    // The binding is a reference, so the replacement changes the part that writeZip packs
    // afterwards; on a copy txt15 would still be in the template.
    for (auto& [name, data] : parts)
        if (name == u"word/document.xml"_s)
            dropped = data.replace("w:name=\"txt15\"", "w:name=\"other\"").contains("other");
    ASSERT_TRUE(dropped);
    const QString broken = dir.file(u"broken.docx"_s);
    ASSERT_TRUE(wj::test::writeZip(broken, parts));
    // A damaged and an absent template end alike, with one message and an empty folder, so not
    // even the first person's document may be left behind.
    for (const QString& tpl : {broken, dir.file(u"absent.docx"_s)}) {
        SCOPED_TRACE(tpl.toStdString());
        Prompts p;
        p.folderAnswer = dir.file(u"none"_s);
        ASSERT_TRUE(QDir().mkpath(p.folderAnswer));
        const DocResult r = exporter().run(settings(), {}, DocMode::Batch, tpl, p.prompts());
        EXPECT_EQ(r.outcome, DocOutcome::TemplateBroken);
        EXPECT_EQ(p.texts(), QStringList{kTemplateBrokenText});
        EXPECT_EQ(filesIn(p.folderAnswer), QStringList{});
    }
}

// Covers the ways a run ends before any document is written, and how far it got by then, told by
// the picker count.
TEST_P(RatePayExportTest, NothingHappensWithoutRecordsAFolderOrTheRight)
{
    struct Case
    {
        const char* what;
        DeclarationSettings settings;
        DocMode mode;
        QString person;
        shell::AuthList items;
        QString folder;
        DocOutcome outcome;
        QStringList messages;
        int pickerShown;
    };
    DeclarationSettings high = settings();
    // Far above each total in the fixture, the largest being 200000.
    high.threshold = 100000000;
    DeclarationSettings payroll = settings();
    // The payroll item is the tax amount here, which shows that the item right is checked for this
    // setting too. The case grants only item + 1, so the run is refused before the picker opens.
    payroll.tax = payrollAmount(item);
    const QString folder = dir.path();
    const QList<Case> cases = {
        // "没有记录可以导出!" comes before the folder picker is shown.
        {"nobody reaches the threshold", high, DocMode::Batch, {}, shell::AuthList::all(), folder,
         DocOutcome::NoRecords, {kNoExportRecordsText}, 0},
        {"person not listed", settings(), DocMode::Single, u"0003"_s, shell::AuthList::all(), folder,
         DocOutcome::NoRecords, {kNoExportRecordsText}, 0},
        {"picker cancelled", settings(), DocMode::Batch, {}, shell::AuthList::all(), {}, DocOutcome::Cancelled, {},
         1},
        {"item not visible", payroll, DocMode::Batch, {}, shell::AuthList::items({item + 1}), folder,
         DocOutcome::Refused, {u"此操作员没有访问此项目的权限！"_s}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prompts p;
        p.folderAnswer = c.folder;
        const DocResult r =
            exporter(shell::AuthList::all(), c.items).run(c.settings, c.person, c.mode, kTemplate, p.prompts());
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(p.texts(), c.messages);
        EXPECT_EQ(p.pickerShown, c.pickerShown);
        EXPECT_EQ(filesIn(folder), QStringList{});
    }
    // The loop compares texts only; this run also pins the title and icon of the message.
    Prompts p;
    p.folderAnswer = folder;
    exporter().run(high, {}, DocMode::Batch, kTemplate, p.prompts());
    ASSERT_EQ(p.messages.size(), 1);
    EXPECT_EQ(p.messages.first(), (DocMessage{kNoExportRecordsText, u"工资管理"_s, DocMessage::Icon::Information}));
}

// Three runs share one folder: a successful one, a cancelled one and one onto a file that is open.
// The later runs choose 0001, so any trace of that person would show an unwanted write.
TEST_P(RatePayExportTest, SingleWritesTheChosenPersonUnderTheSaveDialogsName)
{
    Prompts p;
    p.saveAnswer = dir.file(u"my declaration.docx"_s);
    DocResult r = exporter().run(settings(), u"0002"_s, DocMode::Single, kTemplate, p.prompts());
    ASSERT_EQ(r.outcome, DocOutcome::Written);
    // The dialog starts with the name that a batch would use, but the file goes where the user
    // chose.
    EXPECT_EQ(p.proposed, QStringList{u"0002李四.docx"_s});
    EXPECT_EQ(p.texts(), QStringList{}); // no success message
    EXPECT_EQ(r.written, QStringList{p.saveAnswer});
    EXPECT_EQ(wj::test::docxBookmarkTexts(p.saveAnswer).value(u"txt16"_s), u"28875.00"_s);

    // Cancelled: nothing written and nothing said.
    Prompts cancelled;
    r = exporter().run(settings(), u"0001"_s, DocMode::Single, kTemplate, cancelled.prompts());
    EXPECT_EQ(r.written, QStringList{});
    EXPECT_EQ(cancelled.texts(), QStringList{});
    EXPECT_EQ(filesIn(dir.path()), QStringList{u"my declaration.docx"_s});

    // The chosen file is open in a word processor: it stays as it was.
    Prompts locked;
    locked.saveAnswer = p.saveAnswer;
    // The lock file's name holds the full name of the chosen file, not the proposed one.
    QFile lock(dir.file(u".~lock.my declaration.docx#"_s));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    r = exporter().run(settings(), u"0001"_s, DocMode::Single, kTemplate, locked.prompts());
    EXPECT_EQ(r.outcome, DocOutcome::InUse);
    EXPECT_EQ(locked.texts(), QStringList{kDocInUseText});
    // Still the name of 0002 from the first run, so the export of 0001 did not touch the file.
    EXPECT_EQ(wj::test::docxBookmarkTexts(p.saveAnswer).value(u"txt2"_s), u"李四"_s);
}

// Slashes, backslashes and control characters are dropped and dots inside the name stay. Dots at
// the start go too: ".." and "/.hidden" join to "...hidden" and end as hidden.docx. When nothing
// is left, as for an empty number and "../", the name becomes an underscore.
TEST(RatePayDocumentName, KeepsTheDocumentInTheChosenFolder)
{
    struct Case
    {
        QString person;
        QString name;
        QString file;
    };
    const Case cases[] = {
        {u"0001"_s, u"张三"_s, u"0001张三.docx"_s},
        {u"0005"_s, u"../../etc/passwd"_s, u"0005....etcpasswd.docx"_s},
        {u"0007"_s, u"a\\b\tc\u0007"_s, u"0007abc.docx"_s},
        {u".."_s, u"/.hidden"_s, u"hidden.docx"_s},
        {u""_s, u"../"_s, u"_.docx"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RatePayExport::documentFileName(c.person, c.name), c.file) << c.name.toStdString();
}

// The declaration's locate: a local-currency category looks a number up over
// every month and a name as a part of the month's names.
class RatePayLocateTest : public RatePayTest
{
protected:
    // The context is category 001 with business month 3. A fresh locate is built per call, so
    // cases cannot influence each other.
    LocateOutcome byNumber(bool local, const QString& number, const QStringList& grid)
    {
        WithholdingStore withholding(db());
        RatePayLocate locate(*store, withholding, {u"001"_s, 3, local});
        return locate.byNumber(number, grid);
    }
    // The two lists are the grid's columns, and entries at the same position belong to one row.
    LocateOutcome byName(bool local, const QString& name, const QStringList& numbers, const QStringList& names)
    {
        WithholdingStore withholding(db());
        RatePayLocate locate(*store, withholding, {u"001"_s, 3, local});
        return locate.byName(name, numbers, names);
    }
};

// The messages separate a person who is unknown from one who exists but is not in the grid: 9999
// is nobody, while 0004 has payroll but no grid row.
TEST_P(RatePayLocateTest, FindsPersonsOfTheDeclarationGrid)
{
    // Namesakes of the business month, and names with the LIKE characters.
    person(u"0007"_s, u"张三"_s, u"02"_s);
    // The row is in month 3 because names are looked up in the business month.
    payRow(u"0007"_s, u"张三"_s, u"02"_s, 3, 1);
    person(u"0008"_s, u"百分%之_"_s, u"02"_s);
    payRow(u"0008"_s, u"百分%之_"_s, u"02"_s, 3, 1);
    const QStringList numbers{u"0001"_s, u"0002"_s, u"0005"_s, u"0007"_s, u"0008"_s};
    // The second 张三 ends in a blank, and the namesakes case still expects its row.
    const QStringList names{u"张三"_s, u"李四"_s, u"../钱七"_s, u"张三 "_s, u"百分%之_"_s};

    struct Case
    {
        const char* what;
        bool local;
        bool byName;
        QString typed;
        // Rows count from 1: 0005 is third in the grid, and 张三 is found at 1 and 4.
        QList<int> rows;
        QString message;
    };
    // Two blanks count as an empty number. The too long number has only six characters against a
    // limit of 10, so the limit is not counted in characters.
    const Case cases[] = {
        // 钱七 has no row in the business month 3, but one in month 4.
        {"any month", true, false, u"0005"_s, {3}, {}},
        {"business month only", false, false, u"0005"_s, {}, u"没有编号为 0005 的人"_s},
        {"not in the grid", true, false, u"0004"_s, {}, u"所得税申报表中未找到编号为 0004 的人"_s},
        {"nobody", true, false, u"9999"_s, {}, u"没有编号为 9999 的人"_s},
        {"empty", true, false, u"  "_s, {}, u"人员编号不能为空！"_s},
        {"too long", true, false, u"编号编号编号"_s, {}, u"人员编号超过了10位！"_s},
        {"part of a name", true, true, u"李"_s, {2}, {}},
        {"foreign: exact name", false, true, u"李"_s, {}, u"没有姓名为 李 的人"_s},
        {"namesakes", true, true, u"张三"_s, {1, 4}, {}},
        {"percent is literal", true, true, u"%"_s, {5}, {}},
        {"underscore is literal", true, true, u"_"_s, {5}, {}},
        {"no such part", true, true, u"x%"_s, {}, u"没有姓名为 x% 的人"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LocateOutcome o =
            c.byName ? byName(c.local, c.typed, numbers, names) : byNumber(c.local, c.typed, numbers);
        EXPECT_EQ(o.rows, c.rows);
        // A missing message compares equal to the empty string, so a case without text expects
        // silence.
        EXPECT_EQ(o.message ? o.message->text : QString(), c.message);
        if (o.message) {
            EXPECT_EQ(o.message->title, u"个人纳税所得申报"_s);
        }
    }
}

// TEST_P bodies run only through an instantiation, so a new parameterized fixture class needs its
// own line here.
WJ_INSTANTIATE_DB_TEST(RatePayExportTest);
WJ_INSTANTIATE_DB_TEST(RatePayLocateTest);

} // namespace
} // namespace wj::tax::test
