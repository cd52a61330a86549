/*
 * Tests the export of personal tax data, from the choice of fields to the finished file. A
 * PersonTaxExport loads the offered fields and the stored mapping, its grid rows pair an item
 * title with a field, and records() fetches the persons within the operator's rights. From there
 * two ways part: an xlsx sheet, or an XML document given to an outside program taken from an allow
 * list and matched by its hash. Each way has its own check of the titles. The stored tick bTaxIn
 * and the migration that creates it are covered too.
 */
#include "platform/core/allowlist.h"
#include "shell/moduleregistries.h"
#include "tax/persontaxexport.h"
#include "tax/tests/persontaxfixture.h"
#include "testsupport/resultassert.h"
#include "testsupport/tempdir.h"
#include "testsupport/xlsxread.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <unistd.h>

namespace wj::tax::test {
namespace {

using wj::test::TempDir;

// Category '001' in May 2024: 001 (dept 01, tax 30), 002 (dept 02, tax 0) with
// payroll and tax rows, and 003 (dept 01) in the file only.
class PersonTaxExportTest : public PersonTaxTest
{
protected:
    void SetUp() override
    {
        PersonTaxTest::SetUp();
        // GTEST_SKIP in a base SetUp only leaves that function, so the skip has to be asked for
        // here before builder and database are used.
        if (IsSkipped())
            return;
        builder->stopped(u"003"_s, u"王五"_s, u"01"_s, 1);
        // Without a payroll row 003 tells the two kinds of export apart: records() with no
        // arguments includes him, records(true) does not.
        ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjData WHERE cPsn_Num = '003'"_s));
        // True is stored as -1 here; the hand-over document is expected to show it as 1.
        ASSERT_TRUE(db().execute(u"UPDATE WA_psn SET dInTime = ?, bForeign = -1 WHERE cPsn_Num = '001'"_s,
                                 {QDate(2020, 3, 9)}));
        for (const auto& [num, taxable, tax] : {std::tuple{u"001"_s, 1234.5, 30.0}, {u"002"_s, 1000.0, 0.0}})
            ASSERT_TRUE(db().execute(u"INSERT INTO WA_SDS (cWjGradeNum, cPsn_Num, iYear, iSD_month, iAccMonth, "
                                     "yIncomForTax, yTax, iRate_tax) VALUES ('001', ?, 2024, 5, 5, ?, ?, 10)"_s,
                                     {num, taxable, tax}));
    }

    // Each call replaces m_export and destroys the previous object, so a reference from an earlier
    // call must not be used after the next one.
    PersonTaxExport& exporter(shell::AuthList depts = shell::AuthList::all(),
                              shell::AuthList items = shell::AuthList::all())
    {
        m_export = std::make_unique<PersonTaxExport>(*store, PersonTaxContext{u"001"_s, Month, depts, items});
        EXPECT_OK(m_export->load());
        return *m_export;
    }

    // A grid row choosing the entry of field, under item.
    void map(PersonTaxExport& e, const QString& item, const QString& field)
    {
        e.addRow();
        const int row = int(e.rows().size()) - 1;
        // A field that is not offered leaves the new row without an entry, and the loop reports no
        // failure for it.
        for (qsizetype i = 0; i < e.fields().size(); ++i) {
            if (e.fields()[i].field == field) {
                EXPECT_EQ(e.chooseEntry(row, int(i)), QString());
            }
        }
        EXPECT_EQ(e.setItem(row, item), QString());
    }

    std::unique_ptr<PersonTaxExport> m_export;
};

TEST_P(PersonTaxExportTest, FieldListAndMappingRoundTrip)
{
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_PsnMsg (iNum, cMsgName) VALUES (2, '身份证号')"_s));
    PersonTaxExport& e = exporter(shell::AuthList::all(), shell::AuthList::items({1, 2, 3, 4, 5}));
    ASSERT_GE(e.fields().size(), 21);
    EXPECT_EQ(e.fields().first(), (TaxFieldEntry{u"收入额合计"_s, u"yIncom_sum"_s}));
    // Position 18 is the last fixed field; the entry from WA_PsnMsg follows at 19, its field name
    // M2 built from iNum 2.
    EXPECT_EQ(e.fields()[18], (TaxFieldEntry{u"所得项目"_s, u"csd_article"_s}));
    EXPECT_EQ(e.fields()[19], (TaxFieldEntry{u"身份证号"_s, u"M2"_s}));
    QStringList fields;
    for (const TaxFieldEntry& f : e.fields())
        fields << f.field;
    EXPECT_TRUE(fields.contains(u"F_3"_s));
    EXPECT_FALSE(fields.contains(u"F_6"_s)) << "an item without the right is not offered";

    map(e, u"纳税额"_s, u"yTax"_s);
    map(e, u"证件"_s, u"M2"_s);
    map(e, u"实发"_s, u"F_3"_s);
    // 实发 moves from position 2 to 1, ahead of 证件, and the saved mapping has to keep that order.
    // The first row cannot go higher.
    ASSERT_TRUE(e.moveRow(2, -1));
    EXPECT_FALSE(e.moveRow(0, -1));
    EXPECT_EQ(e.save(), u"保存成功！"_s);
    EXPECT_EQ(*store->loadMapping(), (QList<TaxMappingRow>{{u"纳税额"_s, u"yTax"_s}, {u"实发"_s, u"F_3"_s},
                                                            {u"证件"_s, u"M2"_s}}));

    // Stored fields the list does not know (vanished, no right) load as empty rows.
    ASSERT_TRUE(db().execute(u"INSERT INTO wa_PersonTaxSet VALUES (4, '代扣', 'F_6'), (5, '旧', 'F_99')"_s));
    PersonTaxExport& again = exporter(shell::AuthList::all(), shell::AuthList::items({3}));
    // Both unknown rows keep their place, so the count is 5: F_6 is outside the right, which
    // covers item 3 only, and F_99 names no item. 证件 survives because M2 is a person field, which
    // item rights do not touch.
    ASSERT_EQ(again.rows().size(), 5);
    EXPECT_EQ(again.rows()[0].item, u"纳税额"_s);
    EXPECT_EQ(again.fieldOf(again.rows()[1]), u"F_3"_s);
    EXPECT_EQ(again.rows()[2].item, u"证件"_s);
    for (int i : {3, 4}) {
        EXPECT_EQ(again.rows()[i].item, QString());
        EXPECT_EQ(again.rows()[i].entry, -1);
    }
}

TEST_P(PersonTaxExportTest, AFailingSaveWritesNothing)
{
    PersonTaxExport& e = exporter();
    map(e, u"纳税额"_s, u"yTax"_s);
    ASSERT_EQ(e.save(), u"保存成功！"_s);
    // The second of two equal items breaks the save half-way.
    ASSERT_TRUE(db().execute(u"CREATE UNIQUE INDEX ux_test_taxitem ON wa_PersonTaxSet (cTaxitem)"_s));
    // The grid now holds three rows, and the third violates the index. The one row saved before
    // must still be there alone, so the save has to be undone as a whole.
    map(e, u"甲"_s, u"yTax"_s);
    map(e, u"甲"_s, u"yOutlay"_s);
    const QString answer = e.save();
    EXPECT_TRUE(answer.startsWith(u"保存失败！"_s)) << answer.toStdString();
    EXPECT_GT(answer.size(), 5) << "the database's reason follows";
    EXPECT_EQ(*store->loadMapping(), (QList<TaxMappingRow>{{u"纳税额"_s, u"yTax"_s}}));
}

TEST_P(PersonTaxExportTest, EditingAndExportChecks)
{
    PersonTaxExport& e = exporter();
    EXPECT_EQ(e.save(), u"无导出项目保存！"_s);
    EXPECT_EQ(e.checkHandOver(), u"无导出项目保存！"_s);
    EXPECT_EQ(e.deleteRow(0), u"没有可删除的记录！"_s);
    e.addRow();
    // A full stop is refused at once and the title stays empty, but the row remains, and an empty
    // title then blocks both the save and the sheet.
    EXPECT_EQ(e.setItem(0, u"收入.合计"_s), u"有非法字符."_s);
    EXPECT_EQ(e.rows()[0].item, QString());
    EXPECT_EQ(e.save(), u"导出项目不能为空！"_s);
    EXPECT_EQ(e.checkSheet(), u"导出项目不能为空！"_s);

    struct Case
    {
        QStringList items;
        QString handOver;
        QString sheet;
    };
    // Titles become attribute names in the hand-over document, so a leading digit or a blank is
    // refused there, while the sheet, where they are header cells, takes both. Repeated titles are
    // refused in both. The row in the message counts from 1: 2月收入 at index 1 is row 2.
    const Case cases[] = {
        {{u"收入"_s, u"2月收入"_s}, u"第2行导出字段不能有数字开头！"_s, {}},
        {{u"收入"_s, u"收入"_s}, u"导出项目有重名！"_s, u"导出项目有重名！"_s},
        {{u"收入 合计"_s}, u"有非法字符 "_s, {}},
        {{u"收入额"_s, u"Tax_1"_s}, {}, {}},
    };
    for (const Case& c : cases) {
        e.rows().clear();
        for (const QString& item : c.items) {
            e.addRow();
            EXPECT_EQ(e.setItem(int(e.rows().size()) - 1, item), QString());
        }
        EXPECT_EQ(e.checkHandOver(), c.handOver) << c.items.join(u'|').toStdString();
        EXPECT_EQ(e.checkSheet(), c.sheet) << c.items.join(u'|').toStdString();
    }
}

TEST_P(PersonTaxExportTest, TheTickIsStoredAndReadBack)
{
    for (bool ticked : {false, true}) {
        ASSERT_OK(store->storeCheckTax(ticked));
        // The fallback is the opposite of the stored value, so a failed read cannot pass. A
        // missing option, tested below, is an error of kind NoRow and not an unticked box.
        EXPECT_EQ(store->checkTax().valueOr(!ticked), ticked);
    }
    ASSERT_TRUE(db().execute(u"DELETE FROM AccInformation WHERE cName = 'bTaxIn'"_s));
    EXPECT_TRUE(store->checkTax().is(ErrorKind::NoRow));
}

TEST_P(PersonTaxExportTest, HandOverDocumentHoldsEveryPersonOfTheOperator)
{
    PersonTaxExport& e = exporter();
    map(e, u"纳税额"_s, u"yTax"_s);
    map(e, u"进入"_s, u"dInTime"_s);
    map(e, u"外方"_s, u"bForeign"_s);
    map(e, u"部门"_s, u"cdepname"_s);
    map(e, u"人员编号"_s, u"cpsn_name"_s); // overwrites the first attribute
    const Result<QList<TaxExportRecord>> all = e.records();
    ASSERT_OK(all);
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(e.xmlDocument(*all)));
    EXPECT_EQ(doc.documentElement().tagName(), u"Data"_s);
    const QDomNodeList rows = doc.documentElement().elementsByTagName(u"Row"_s);
    ASSERT_EQ(rows.size(), 3);
    const QDomElement first = rows.at(0).toElement();
    // The person number plus five mapped titles would make six attributes; the last title is 人员编号
    // itself and replaces that value, which leaves five.
    EXPECT_EQ(first.attributes().size(), 5);
    EXPECT_EQ(first.attribute(u"人员编号"_s), u"张三"_s);
    EXPECT_EQ(first.attribute(u"纳税额"_s), u"30.00"_s);
    EXPECT_EQ(first.attribute(u"进入"_s), u"2020-03-09"_s);
    EXPECT_EQ(first.attribute(u"外方"_s), u"1"_s);
    EXPECT_EQ(first.attribute(u"部门"_s), u"办公室"_s);
    const QDomElement third = rows.at(2).toElement();
    EXPECT_EQ(third.attribute(u"人员编号"_s), u"王五"_s);
    EXPECT_TRUE(third.hasAttribute(u"纳税额"_s));
    EXPECT_EQ(third.attribute(u"纳税额"_s), QString()) << "no tax row: empty";

    // An operator of department 01 gets 01's persons only.
    PersonTaxExport& own = exporter(shell::AuthList::departments({u"01"_s}));
    // The object behind e is gone from here on. Its rows were not saved, so the new export needs
    // its own mapping.
    map(own, u"纳税额"_s, u"yTax"_s);
    QStringList persons;
    const Result<QList<TaxExportRecord>> ownRecords = own.records();
    ASSERT_TRUE(ownRecords.ok()) << ownRecords.error().text().toStdString();
    for (const TaxExportRecord& r : *ownRecords)
        persons << r.person;
    EXPECT_EQ(persons, (QStringList{u"001"_s, u"003"_s}));
}

TEST_P(PersonTaxExportTest, SheetRowsFollowTheTickAndTheReportPersons)
{
    PersonTaxExport& e = exporter();
    map(e, u"纳税额"_s, u"yTax"_s);
    map(e, u"2月收入"_s, u"yIncomForTax"_s);
    struct Case
    {
        bool withZero;
        std::optional<QStringList> persons;
        QStringList expected;
    };
    // The tax of 002 is 0, so only withZero lets him in; 003 is left out either way. In the last
    // case the person list narrows the result, and the trailing blank in 002 does not prevent the
    // match.
    const Case cases[] = {
        {true, std::nullopt, {u"001"_s, u"002"_s}}, // 003 has no payroll row: its 代扣税 is Null
        {false, std::nullopt, {u"001"_s}},
        {true, QStringList{u"002 "_s}, {u"002"_s}},
    };
    for (const Case& c : cases) {
        QStringList got;
        const Result<QList<TaxExportRecord>> records = e.records(c.withZero, c.persons);
        ASSERT_TRUE(records.ok()) << records.error().text().toStdString();
        for (const TaxExportRecord& r : *records)
            got << r.person;
        EXPECT_EQ(got, c.expected) << c.withZero;
    }

    TempDir dir;
    const QList<TaxExportRecord> recs = *e.records(true);
    QList<QStringList> cells;
    for (const TaxExportRecord& r : recs)
        cells << e.sheetRow(r);
    // The proposed name has no extension; sheetTarget() adds it, which gives the .xlsx file read
    // below. A name that already ends in .xlsx stays as it is.
    const QString target = PersonTaxExport::sheetTarget(dir.file(PersonTaxExport::proposedSheetName(true)));
    QString reason;
    ASSERT_TRUE(PersonTaxExport::writeSheet(target, e.sheetHeader(), cells, &reason)) << reason.toStdString();
    const wj::test::Sheet sheet = wj::test::readXlsx(dir.file(u"个税申报表_全部人员.xlsx"_s));
    EXPECT_EQ(sheet.name, u"ZmPrn"_s);
    EXPECT_EQ(sheet.cells.value(u"A1"_s), u"s:人员编号"_s);
    EXPECT_EQ(sheet.cells.value(u"B1"_s), u"s:纳税额"_s);
    EXPECT_EQ(sheet.cells.value(u"C1"_s), u"s:2月收入"_s);
    EXPECT_EQ(sheet.cells.value(u"A2"_s), u"s:001"_s);
    // Amounts arrive as text with two decimals, 1234.5 as 1234.50 and 0 as 0.00, and the person
    // number keeps its leading zeros.
    EXPECT_EQ(sheet.cells.value(u"C2"_s), u"s:1234.50"_s);
    EXPECT_EQ(sheet.cells.value(u"B3"_s), u"s:0.00"_s);
}

TEST(PersonTaxSheetFile, NamesAndFailures)
{
    // The limit is 50 characters for the name without folder and without .xlsx: 50 pass, 51 do
    // not, and 50 plus the extension pass again.
    EXPECT_EQ(PersonTaxExport::checkSheetName(u"/a/"_s + QString(50, u'表')), QString());
    EXPECT_EQ(PersonTaxExport::checkSheetName(u"/a/"_s + QString(51, u'表')), u"文件名超长！"_s);
    EXPECT_EQ(PersonTaxExport::checkSheetName(u"/a/"_s + QString(50, u'表') + u".xlsx"_s), QString());
    EXPECT_EQ(PersonTaxExport::sheetTarget(u"/a/b.xlsx"_s), u"/a/b.xlsx"_s);
    EXPECT_EQ(PersonTaxExport::proposedSheetName(false), u"个税申报表_有代扣税人员"_s);

    // A folder the process may not write into (root may write anywhere but /proc), and one that is not there.
    TempDir dir;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QString readOnly = ::geteuid() == 0 ? u"/proc"_s : dir.path();
    for (const QString& folder : {readOnly, dir.file(u"missing"_s)}) {
        const QString target = folder + u"/x.xlsx"_s;
        QString reason;
        EXPECT_FALSE(PersonTaxExport::writeSheet(target, {u"人员编号"_s}, {{u"001"_s}}, &reason)) << folder.toStdString();
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(target));
    }
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(PersonTaxAllowList, OnlyCompleteMatchingProgramsAreOffered)
{
    TempDir dir;
    const QString probe = QStringLiteral(WJ_HANDOVER_PROBE);
    const QString hash = sha256Of(probe);
    // An empty hash would make the second case an incomplete line, so the test stops here if the
    // probe cannot be hashed.
    ASSERT_FALSE(hash.isEmpty());
    const QString refusal = u"系统注册信息无导出的对象，无法导出！"_s;
    struct Case
    {
        QString text;
        QString refusal; // empty: offered
    };
    // A line holds caption, path and SHA-256, split by tabs. One incomplete line spoils the whole
    // list, even with a good 个税A above it; a hash that is not the program's and a program given
    // without its folder are refused likewise.
    const Case cases[] = {
        {u"# nothing yet\n"_s, refusal},
        {u"个税A\t"_s + probe + u'\t' + hash + u'\n', {}},
        {u"个税A\t"_s + probe + u'\t' + hash + u"\n个税B\t"_s + probe + u'\n', refusal},
        {u"个税A\t"_s + probe + u'\t' + QString(64, u'0') + u'\n', refusal},
        {u"个税A\tprobe\t"_s + hash + u'\n', refusal},
    };
    for (const Case& c : cases) {
        const auto got = PersonTaxExport::handOverPrograms(wj::AllowList::fromText(c.text));
        if (c.refusal.isEmpty()) {
            ASSERT_TRUE(std::holds_alternative<QList<wj::AllowedProgram>>(got)) << c.text.toStdString();
            EXPECT_EQ(std::get<0>(got).first().caption, u"个税A"_s);
        } else {
            ASSERT_TRUE(std::holds_alternative<QString>(got)) << c.text.toStdString();
            EXPECT_EQ(std::get<1>(got), c.refusal);
        }
    }
    // The file in the configuration folder.
    qputenv("WA_SYSCONF", dir.path().toUtf8());
    // The list is looked up in the folder named by WA_SYSCONF, and a missing file counts as an
    // empty list. The second load sees the file written in between.
    EXPECT_TRUE(wj::AllowList::load(u"taxprograms.allow"_s).isEmpty());
    QFile list(dir.file(u"taxprograms.allow"_s));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write((u"个税A\t"_s + probe + u'\t' + hash + u'\n').toUtf8());
    list.close();
    EXPECT_EQ(wj::AllowList::load(u"taxprograms.allow"_s).programs().size(), 1);
    // The variable is process-wide and dir is about to go, so later tests must not find it set.
    qunsetenv("WA_SYSCONF");
}

TEST_P(PersonTaxExportTest, HandOverGivesTheProgramOnlyAPrivateFileThatGoesAway)
{
    PersonTaxExport& e = exporter();
    map(e, u"纳税额"_s, u"yTax"_s);
    TempDir dir;
    wj::AllowedProgram program{u"个税A"_s, QStringLiteral(WJ_HANDOVER_PROBE), {}};
    program.sha256 = sha256Of(program.path);
    const QString report = dir.file(u"report.txt"_s);
    // The probe inherits the environment: WJ_PROBE_OUT tells it where to write its report,
    // WJ_PROBE_EXIT the code to end with.
    qputenv("WJ_PROBE_OUT", report.toUtf8());
    // The outcome follows the exit code, 0 being Done and 3 Failed, so handOver() has to wait for
    // the program to end. Both passes check the file, because it must be gone after a failure too.
    for (const auto& [code, outcome] : {std::pair{"0", HandOverOutcome::Done}, {"3", HandOverOutcome::Failed}}) {
        qputenv("WJ_PROBE_EXIT", code);
        EXPECT_EQ(e.handOver(program), outcome) << code;
        QFile f(report);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // The program gets one argument, and mode 600 lets only the file's owner read and write
        // it.
        EXPECT_TRUE(text.startsWith(u"args=1\nmode=600\n"_s)) << text.toStdString();
        const QString path = text.section(u"path="_s, 1).section(u'\n', 0, 0);
        EXPECT_TRUE(path.endsWith(u"/wjPersonTax.xml"_s));
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_TRUE(text.contains(u"<Row 人员编号=\"001\" 纳税额=\"30.00\"/>"_s)) << text.toStdString();
    }
    qunsetenv("WJ_PROBE_EXIT");
    // A program changed after it was allowed is not run.
    QFile::remove(report);
    // With the old report removed, its absence afterwards shows that the program was not started;
    // Failed alone could also come from an exit code.
    program.sha256 = QString(64, u'a');
    EXPECT_EQ(e.handOver(program), HandOverOutcome::Failed);
    EXPECT_FALSE(QFileInfo::exists(report));
    qunsetenv("WJ_PROBE_OUT");
}

WJ_INSTANTIATE_DB_TEST(PersonTaxExportTest);

class PersonTaxSchemaTest : public wj::test::DbTest
{
};

TEST_P(PersonTaxSchemaTest, TheAccountGetsTheMappingAndTheTickOnce)
{
    for (const db::TableDef& t : suite::accountTables()) {
        if (t.name == u"AccInformation"_s) {
            ASSERT_TRUE(db().createTable(t));
        }
    }
    shell::ModuleRegistries registries;
    registerSchema(registries);
    // The second run may not add another bTaxIn row, which is why the count below is 1.
    for (int run = 0; run < 2; ++run)
        ASSERT_OK(registries.accountMigrator(u"tax"_s).migrate(db()));
    EXPECT_TRUE(db().tableExists(u"wa_PersonTaxSet"_s));
    PersonTaxStore store(db());
    // The tick starts on; the fallback false makes a missing option fail here.
    EXPECT_TRUE(store.checkTax().valueOr(false));
    EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM AccInformation WHERE cName = 'bTaxIn'"_s).valueOr(0).toInt(), 1);
}

WJ_INSTANTIATE_DB_TEST(PersonTaxSchemaTest);

} // namespace
} // namespace wj::tax::test
