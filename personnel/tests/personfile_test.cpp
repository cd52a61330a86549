/*
 * Exercises the text export and import of persons, from the raw bytes of a file to the rows in
 * WA_psn and WA_WjData. An import first judges the file's name, date line and period, then each
 * person line, asks about stored persons that would change, and writes everything together at the
 * end. Refused lines are reported while the rest goes on; a failed write or a change made
 * elsewhere meanwhile fails the whole import. PersonFile does the judging and asking and
 * PersonFileStore the writing, and most tests compare the outcome, the questions and a snapshot of
 * the tables. The tests of rival changes act from inside the question callback, the one moment
 * when the import waits.
 */
#include "personnel/personfile.h"
#include "personnel/tests/personnelfixture.h"
#include "platform/db/transaction.h"
#include "platform/text/gbktext.h"
#include "setup/datarights.h"
#include "setup/rightsstore.h"
#include "testsupport/tempdir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace wj::personnel::test {

namespace {

// Renders report lines readably in failures.
std::string show(const QList<ReportLine>& lines)
{
    // One "line: text" per entry, so a failed comparison shows the report as an operator would
    // read it.
    QString s;
    for (const ReportLine& l : lines)
        s += QString::number(l.line) + u": "_s + l.text + u"\n"_s;
    return s.toStdString();
}

// A person line of the fixture's layout: 15 fields and the two additional fields 电话, 身份证号.
QStringList newLine()
{
    // Tests change this line by index, counted from 0: 0 transferred out, 1 pay stopped, 2
    // category, 3 number, 4 name, 5 department, 6 person category, 7 account, 8 entry date, 9
    // leaving date, 10 memo, 12 taxed, 13 bank, 14 move or stop month. Fields 15 and 16 are 电话 and
    // 身份证号, stored in M2 and M1, so file order is not column order.
    return {u"False"_s, u"False"_s, u"001"_s, u"0005"_s, u"孙五"_s, u"02"_s,    u"干部"_s,  u""_s, u""_s,
            u""_s,      u""_s,      u"False"_s, u"True"_s, u""_s,     u""_s,    u"777"_s,   u"220102"_s};
}

// A line of the file that changes 0001 张三's department and memo: the import asks about it.
QStringList changed0001()
{
    QStringList l = newLine();
    l[3] = u"0001"_s;
    l[4] = u"张三"_s;
    l[5] = u"02"_s;
    l[6] = u"工人"_s;
    // Category, account, bank and telephone repeat what is stored, so they must not turn up in the
    // question as differences.
    l[7] = u"62220001"_s;
    l[10] = u"新备注"_s;
    l[13] = u"工商银行"_s;
    l[15] = u"555"_s;
    // Empties a stored value. That is a third difference, asked about as 110101 becoming [空].
    l[16] = u""_s;
    return l;
}

// The usual form of a refusal: the name, the failed check and the closing sentence after a line
// break. Messages of another form, such as the one for a short line, are written out where they
// are expected.
QString refused(const QString& name, const QString& check)
{
    return u"人员 '"_s + name + u"'的"_s + check + u"\r\n本人员无法导入"_s;
}

} // namespace

// Fixture for the import and export tests. It holds a temporary directory for files, one store on
// the test database, and the questions an import asked.
class PersonFileTest : public PersonnelTest
{
protected:
    void SetUp() override
    {
        PersonnelTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be looked at here
        // before the database is used.
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_dir.isValid());
        // Built after the skip test, so a skipped test leaves it empty.
        m_store = std::make_unique<PersonFileStore>(db());
    }

    FileContext context() const { return fileContext(); }

    // Names a file in the temporary directory, which QTemporaryDir removes with its contents when
    // the fixture goes.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Imports lines after the date line; asks are answered from answers and recorded.
    ImportOutcome importLines(const QStringList& lines, FileContext c = {}, QList<bool> answers = {})
    {
        // An empty category marks the default argument, so a caller can give answers without
        // spelling out a context.
        if (c.category.isEmpty())
            c = context();
        QByteArray bytes = "2025-03-20\r\n";
        for (const QString& l : lines)
            bytes += text::toGbk(l) + "\r\n";
        PersonFile file(*m_store, c);
        // Nothing is read from disk; the path only stands for the file's name. Once the answers
        // are used up the reply is No, so an unexpected question doesn't lead to a write.
        return file.importBytes(path(u"p.txt"_s), bytes, [this, &answers](const QString& q) {
            questions << q;
            return answers.isEmpty() ? false : answers.takeFirst();
        });
    }

    // Every stored person and month row as text: "nothing written" compares two of these.
    QString snapshot()
    {
        // The rows are sorted, so two snapshots differ only if the data does. Pay items are not
        // among the columns; a test about pay has to read them itself.
        QString out;
        for (const QString& sql :
             {u"SELECT cWjGradeNum, cPsn_Num, cPsn_Name, cDept_num, iPsnGrd_id, cAccount, dInTime, dWjTFTime,"
              " cMemo, bForeign, bTaxBz, i_id, iPsnMove, M1, M2 FROM WA_psn ORDER BY cPsn_Num, cPsn_Name"_s,
              u"SELECT cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, cPreDeptNum, iPsnGrd_id, iYear, iMonth,"
              " iAccMonth, bDCBZ, bTFBZ FROM WA_WjData ORDER BY iMonth, cPsn_Num, cPsn_Name"_s}) {
            const Result<db::Rows> rows = db().rows(sql);
            EXPECT_TRUE(rows.ok());
            // Null is spelled out as a mark of its own. Otherwise a write that turned Null into
            // empty text would leave the snapshot unchanged.
            for (const QList<QVariant>& r : rows.valueOr())
                for (const QVariant& v : r)
                    out += (v.isNull() ? u"<null>"_s : v.toString()) + u'|';
            out += u'\n';
        }
        return out;
    }

    // Grows with each import of a test, so a test that imports more than once clears it in
    // between.
    QStringList questions;
    QTemporaryDir m_dir;
    std::unique_ptr<PersonFileStore> m_store;
};

// The round trip must be neutral: what the export writes has to compare equal to what is stored,
// Null fields and dates included.
TEST_P(PersonFileTest, ExportThenImportChangesNothingAndAsksNothing)
{
    const QString before = snapshot();
    PersonFile file(*m_store, context());
    const ExportOutcome out = file.exportTo(path(u"a.txt"_s));
    ASSERT_EQ(out.kind, ExportOutcome::Kind::Written) << out.error.toStdString();
    // Three persons are exported. 0009, who has no row for this month, is not among them.
    EXPECT_EQ(out.count, 3);

    QFile f(path(u"a.txt"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Splitting at LF gives the date, three persons and an empty piece after the final line break,
    // five in all. Each of the others keeps its CR at the end.
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 5); // date, three persons, nothing after the last CR LF
    EXPECT_EQ(lines[0], "2025-03-20\r");
    EXPECT_EQ(lines[1], text::toGbk(u"False,False,001,0001,张三,01,工人,62220001,,,,False,True,工商银行,,555,110101\r"));
    EXPECT_EQ(lines[2], text::toGbk(u"False,True,001,0002,李四,02,干部,,,,,True,False,建设银行,,,\r"));
    EXPECT_EQ(lines[3], text::toGbk(u"True,False,001,0003,王五,01,工人,62220003,2020-05-06,,,False,False,工商银行,,,\r"));

    // Answers Yes on purpose: a difference found by mistake would show up in the questions and
    // would also be written.
    const ImportOutcome in = file.importFile(path(u"a.txt"_s), [this](const QString& q) {
        questions << q;
        return true;
    });
    ASSERT_EQ(in.kind, ImportOutcome::Kind::Done) << in.text.toStdString();
    EXPECT_TRUE(in.report.isEmpty()) << show(in.report);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(snapshot(), before);
}

// A comma or line break in a memo would shift the later fields or split the line. The export turns
// the comma into a full-width one and drops CR and LF, so 甲,乙 / 丙 / 丁 / 戊 comes back as 甲，乙丙丁戊.
TEST_P(PersonFileTest, MemoWithCommaAndLineBreakComesBackWithTheOtherFieldsInPlace)
{
    run(u"UPDATE WA_psn SET cMemo = ? WHERE cPsn_Num = '0001'"_s, {u"甲,乙\r\n丙\n丁\r戊"_s});
    PersonFile file(*m_store, context());
    ASSERT_EQ(file.exportTo(path(u"a.txt"_s)).kind, ExportOutcome::Kind::Written);
    const ImportOutcome in = file.importFile(path(u"a.txt"_s), [this](const QString& q) {
        questions << q;
        return true;
    });
    ASSERT_EQ(in.kind, ImportOutcome::Kind::Done) << in.text.toStdString();
    EXPECT_TRUE(in.report.isEmpty()) << show(in.report);
    // The cleaned memo differs from the stored one, so exactly one question is due even though
    // nobody edited the file.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(u"备注:         原值=甲,乙"_s)) << questions[0].toStdString();
    EXPECT_EQ(value(u"SELECT cMemo FROM WA_psn WHERE cPsn_Num = '0001'"_s).toString(), u"甲，乙丙丁戊"_s);
    // These fields stand on both sides of the memo in the line; their being unchanged shows that
    // none of them moved.
    EXPECT_EQ(value(u"SELECT M2 || '/' || M1 || '/' || cAccount FROM WA_psn WHERE cPsn_Num = '0001'"_s).toString(),
              u"555/110101/62220001"_s);
}

TEST_P(PersonFileTest, Utf8FileWithByteOrderMarkIsRead)
{
    QStringList l = newLine();
    // The mixed case of the extension is deliberate, since importFile has to accept it.
    QFile f(path(u"u.DaT"_s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The literal is split after the byte order mark because a hex escape takes in as many hex
    // digits as follow; joined, the 2 of 2025 would become part of the last escape.
    f.write("\xEF\xBB\xBF" "2025-3-1\r\n" + l.join(u',').toUtf8() + "\r\n");
    // Closing flushes the bytes to disk before the import opens the file by name.
    f.close();
    // No callback is given, as a new person raises no question.
    const ImportOutcome in = PersonFile(*m_store, context()).importFile(path(u"u.DaT"_s), {});
    ASSERT_EQ(in.kind, ImportOutcome::Kind::Done) << in.text.toStdString();
    EXPECT_TRUE(in.report.isEmpty()) << show(in.report);
    EXPECT_EQ(value(u"SELECT cPsn_Name FROM WA_psn WHERE cPsn_Num = '0005'"_s).toString(), u"孙五"_s);
}

TEST_P(PersonFileTest, WholeFileRefusals)
{
    // Only the ending counts, in upper or lower case; a bare txt without a dot is accepted too.
    for (const auto& [name, ok] : std::initializer_list<std::pair<QString, bool>>{
             {u"a.txt"_s, true}, {u"A.TXT"_s, true}, {u"b.Dat"_s, true}, {u"c.csv"_s, false}, {u"txt"_s, true},
             {u"d.tx"_s, false}})
        EXPECT_EQ(PersonFile::acceptedName(name), ok) << name.toStdString();

    struct Case
    {
        QByteArray bytes;
        QString text; // empty: accepted
    };
    // The same words serve for a date in another month and for a first line that is no date at
    // all.
    const QString wrongPeriod = u"数据源导出的会计月与当前账套登录会计月不一致,无法完成导入！"_s;
    // An empty file and a file of blank lines get different refusals. Blank lines before the date
    // are skipped, and the period is compared by month: 2024/3/5 is accepted for March 2025.
    const Case cases[] = {
        {"", u"文本文件 '"_s + path(u"p.txt"_s) + u"' 内容为空，无法完成导入！"_s},
        {"\r\n  \r\n\r\n", u"数据源格式不正确,无法完成导入！"_s},
        {"2025-04-01\r\n", wrongPeriod},
        {"kein Datum\r\n", wrongPeriod},
        {"\r\n2024/3/5\r\n", {}}, // another year of the same period
    };
    for (const Case& c : cases) {
        const ImportOutcome in = PersonFile(*m_store, context()).importBytes(path(u"p.txt"_s), c.bytes, {});
        if (c.text.isEmpty()) {
            EXPECT_EQ(in.kind, ImportOutcome::Kind::Done) << c.bytes.constData() << in.text.toStdString();
        } else {
            EXPECT_EQ(in.kind, ImportOutcome::Kind::Refused) << c.bytes.constData();
            EXPECT_EQ(in.text, c.text);
        }
    }
}

// Each row breaks one rule in an otherwise good line and expects either the exact report text or a
// stored person. Rows that sit on a limit come in pairs, one just inside it and one just beyond.
TEST_P(PersonFileTest, LineChecks)
{
    struct Case
    {
        const char* what;
        std::function<void(QStringList&)> edit;
        QString text; // empty: the line is added
        // Runs inside the row's transaction before the import, to change the rights or take away
        // base data.
        std::function<void(FileContext&)> prepare = {};
    };
    const QString name = u"孙五"_s;
    // Captures by copy, since the returned function outlives this call and its parameters.
    const auto set = [](int field, QString v) { return [=](QStringList& l) { l[field] = v; }; };
    // Account and bank name are set together because an account without a bank name is a refusal
    // of its own.
    const auto bank = [](QString account, QString bankName) {
        return [=](QStringList& l) {
            l[7] = account;
            l[13] = bankName;
        };
    };
    // Lengths count GBK bytes, two for each Chinese character: 25 characters and one letter make
    // 51 bytes for a name, 64 and one make 129 for a memo. A date or month that can't be converted
    // is refused with an empty check text.
    const std::vector<Case> cases = {
        {"plain new person", [](QStringList&) {}, {}},
        {"wrong category", set(2, u"002"_s), refused(name, u"工资类别与当前账套工资类别不一致！"_s)},
        {"number short", set(3, u"005"_s), refused(name, u"人员编号长度与当前系统设置长度(4)不符"_s)},
        {"number long", set(3, u"00005"_s), refused(name, u"人员编号长度与当前系统设置长度(4)不符"_s)},
        {"empty name", set(4, u""_s), refused(u""_s, u"人员姓名为空或数据超长！"_s)},
        {"name of 51 bytes", set(4, u"张"_s.repeated(25) + u"a"_s),
         refused(u"张"_s.repeated(25) + u"a"_s, u"人员姓名为空或数据超长！"_s)},
        {"unknown department", set(5, u"09"_s), refused(name, u" 部门数据不合法！ "_s)},
        {"no departments", [](QStringList&) {}, refused(name, u" 请首先设置部门！ "_s),
         [this](FileContext&) { run(u"DELETE FROM WA_Dept"_s); }},
        {"department outside the rights", [](QStringList&) {}, refused(name, u"此操作员没有访问此部门的权限！"_s),
         [](FileContext& c) { c.depts = shell::AuthList::departments({u"01"_s}); }},
        {"existing person's department outside the rights",
         [](QStringList& l) {
             l[3] = u"0002"_s;
             l[4] = u"李四"_s;
             // The line would move 0002 into 01, which the operator may use, but he is stored in
             // 02. The stored department must be within the rights as well as the new one.
             l[5] = u"01"_s;
         },
         refused(u"李四"_s, u"此操作员没有访问此部门的权限！"_s),
         [](FileContext& c) { c.depts = shell::AuthList::departments({u"01"_s}); }},
        {"unknown person category", set(6, u"临时工"_s), refused(name, u" 人员类别数据不合法！ "_s)},
        {"no person categories", [](QStringList&) {}, refused(name, u" 请首先设置人员类别！ "_s),
         [this](FileContext&) { run(u"DELETE FROM WA_grade"_s); }},
        {"account without bank name", bank(u"6222"_s, u""_s), refused(name, u" 银行名称不可为空！ "_s)},
        {"no banks", bank(u"6222"_s, u"工商银行"_s), refused(name, u" 请首先设置银行！ "_s),
         [this](FileContext&) { run(u"DELETE FROM WA_BankName"_s); }},
        {"unknown bank", bank(u"6222"_s, u"农业银行"_s), refused(name, u" 银行‘农业银行’不存在，请先设置。 "_s)},
        {"account too long for a fixed-length bank", bank(u"123456789"_s, u"工商银行"_s),
         refused(name, u" 帐号数据超长！ "_s)},
        {"account at the fixed length", bank(u"12345678"_s, u"工商银行"_s), {}},
        {"long account at a free-length bank", bank(u"1234567890123"_s, u"建设银行"_s), {}},
        {"account shared with an active person", bank(u"62220001"_s, u"工商银行"_s),
         refused(name, u" 同一银行账号不允许相同！"_s)},
        {"account of a transferred-out person", bank(u"62220003"_s, u"工商银行"_s), {}},
        {"leaving before entry",
         [](QStringList& l) {
             l[8] = u"2025-03-02"_s;
             // One day earlier than the entry date. Compared as text, 2025-3-1 would sort after
             // 2025-03-02, so the dates have to be converted first.
             l[9] = u"2025-3-1"_s;
         },
         refused(name, u" 工资停发时间不可小于调入时间！"_s)},
        {"leaving without entry", set(9, u"2025/3/1"_s), {}},
        {"unconvertible date", set(8, u"2025-02-30"_s), refused(name, u""_s)},
        {"memo of 129 bytes", set(10, u"备"_s.repeated(64) + u"x"_s), refused(name, u"备注数据超长！"_s)},
        {"memo of 128 bytes", set(10, u"备"_s.repeated(64)), {}},
        {"month 13", set(14, u"13"_s), refused(name, u"调动或停发的月份数据不合法！"_s)},
        {"month -1", set(14, u"-1"_s), refused(name, u"调动或停发的月份数据不合法！"_s)},
        {"month of letters", set(14, u"x"_s), refused(name, u""_s)},
        {"month 0", set(14, u"0"_s), {}},
        {"month 12", set(14, u"12"_s), {}},
        {"additional field of 201 bytes", set(16, u"9"_s.repeated(201)), refused(name, u"附加信息数据超长！"_s)},
        {"additional field of 200 bytes", set(16, u"9"_s.repeated(200)), {}},
        {"number used under another name", set(3, u"0001"_s),
         u"人员 '孙五'的人员编号'0001'在本账套中已被有效人员使用\r\n本人员无法导入"_s},
        {"person without month row",
         [](QStringList& l) {
             l[3] = u"0009"_s;
             // He has an entry in WA_psn but no row for this month, so the import treats him as
             // transferred out and neither updates nor adds him.
             l[4] = u"赵九"_s;
         },
         u"人员编号：0009，姓名：赵九 已被调出，不能导入。   "_s},
        {"short line", [](QStringList& l) { l.removeLast(); }, u"字段个数少于17个，本行无法导入"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row works inside an outer transaction that is rolled back at its end, so deletions
        // made by prepare and persons added by the import don't reach the next row.
        ASSERT_TRUE(db().begin().ok());
        FileContext ctx = context();
        if (c.prepare)
            c.prepare(ctx);
        QStringList l = newLine();
        c.edit(l);
        // The empty line in front counts: the person is on line 3.
        const ImportOutcome in = importLines({u""_s, l.join(u',')}, ctx);
        // The outcome is Done even where the line is refused: a bad line is reported and does not
        // fail the file.
        ASSERT_EQ(in.kind, ImportOutcome::Kind::Done) << in.text.toStdString();
        if (c.text.isEmpty()) {
            EXPECT_TRUE(in.report.isEmpty()) << show(in.report);
            // An added person needs both rows, one in WA_psn and one in WA_WjData for the business
            // month.
            EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Num = ?"_s, {l[3]}), 1);
            EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjData WHERE cPsn_Num = ? AND iMonth = 3 AND iYear = 2025"_s,
                            {l[3]}),
                      1);
        } else {
            EXPECT_EQ(in.report, (QList<ReportLine>{ReportLine{3, c.text}})) << show(in.report);
            EXPECT_EQ(in.added, 0);
        }
        ASSERT_TRUE(db().rollback().ok());
    }
}

// 0001 张三 is entered twice, with an entry and a month row in 办公室 and in 销售部, and
// the operator "clerk" may see 办公室 only. The update would write both, so the line is
// refused and nothing is asked or written, whichever entry the database lists last.
TEST_P(PersonFileTest, AnUpdateOfAPersonEnteredTwiceNeedsEveryEntryWithinTheRights)
{
    // The rights are stored and read back through DataRights instead of being built by hand, so
    // the import gets the list such an operator would really have.
    ASSERT_TRUE(setup::RightsStore(db()).saveRights(u"001"_s, u"clerk"_s, {false, {u"01"_s}, {}}).ok());
    setup::DataRights rights(db(), u"clerk"_s, u"001"_s, [](const QString&) { return false; });
    FileContext c = context();
    c.depts = rights.GetAuthList(true);
    // Makes sure the list is limited to 01; with wider rights the refusal below would mean
    // nothing.
    ASSERT_EQ(c.depts, shell::AuthList::departments({u"01"_s})) << rights.lastError().toStdString();

    QStringList l = newLine();
    l[3] = u"0001"_s;
    // The line names department 01, which is permitted, so the refusal can be caused only by the
    // entry stored in 02.
    l[4] = u"张三"_s;
    l[5] = u"01"_s;
    l[6] = u"工人"_s;
    l[10] = u"新备注"_s;
    const struct
    {
        const char* what;
        // Both orders are tried because a lookup that kept just one of the two rows would pass in
        // one order and fail in the other.
        QStringList order; // of the entries as entered
    } cases[] = {
        {"the entry within the rights entered first", {u"01"_s, u"02"_s}},
        {"the entry outside the rights entered first", {u"02"_s, u"01"_s}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(db().begin().ok());
        run(u"DELETE FROM WA_psn WHERE cWjGradeNum = '001' AND cPsn_Num = '0001'"_s);
        // Only the row of month 3 is replaced; earlier months of 0001 stay as seeded.
        run(u"DELETE FROM WA_WjData WHERE cWjGradeNum = '001' AND cPsn_Num = '0001' AND iMonth = 3"_s);
        for (const QString& dept : k.order) {
            run(u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_num, iPsnGrd_id)"
                " VALUES ('001', '0001', '张三', ?, 1)"_s,
                {dept});
            run(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, cPreDeptNum, "
                u"iPsnGrd_id,"
                " iYear, iMonth, iAccMonth, bTFBZ, bDCBZ) VALUES ('001', '0001', '张三', ?, ?, 1, 2025, 3, 3, 0, 0)"_s,
                {dept, dept});
        }
        const QString before = snapshot();
        questions.clear();
        // A Yes is ready, so a question asked by mistake would go on to a write and change the
        // snapshot as well.
        const ImportOutcome in = importLines({l.join(u',')}, c, {true});
        ASSERT_EQ(in.kind, ImportOutcome::Kind::Done) << in.text.toStdString();
        EXPECT_EQ(in.report,
                  (QList<ReportLine>{ReportLine{2, refused(u"张三"_s, u"此操作员没有访问此部门的权限！"_s)}}))
            << show(in.report);
        EXPECT_EQ(questions, QStringList{});
        EXPECT_EQ(in.updated, 0);
        EXPECT_EQ(snapshot(), before);
        ASSERT_TRUE(db().rollback().ok());
    }
}

TEST_P(PersonFileTest, UpdateAsksWithTheDifferencesAndWritesOnYes)
{
    const QStringList l = changed0001();
    // The question lists the changed fields only, with an empty value on either side shown as [空].
    const QString question =
        u"人员编号：0001，姓名：张三 在本账套当前工资类别中已经存在   \r\n变更字段如下所示:\r\n\r\n"
        "部门编号:     原值=01;    导入值=02\r\n"
        "备注:         原值=[空];    导入值=新备注\r\n"
        "字段附加信息1:  原值=110101;    导入值=[空]\r\n"
        "\r\n是否覆盖?"_s;

    const QString before = snapshot();
    // Answering No skips the person. The import still ends as Done, and nothing of the line is
    // stored.
    ImportOutcome in = importLines({l.join(u',')}, {}, {false});
    ASSERT_EQ(in.kind, ImportOutcome::Kind::Done);
    ASSERT_EQ(questions, QStringList{question});
    EXPECT_EQ(snapshot(), before);

    // The same person twice: the second line finds the first one's values and asks nothing.
    questions.clear();
    in = importLines({l.join(u','), l.join(u',')}, {}, {true, true});
    ASSERT_EQ(in.kind, ImportOutcome::Kind::Done);
    // Two answers were ready and one was used. The second line is compared with the values taken
    // from the first, although those are not in the database yet.
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(in.updated, 1);
    // Null joined to text gives Null in SQL, so M1 is replaced by a mark to keep the whole result
    // readable.
    EXPECT_EQ(value(u"SELECT cDept_num || '/' || cMemo || '/' || coalesce(M1, '<null>') || '/' || M2 FROM WA_psn"
                    " WHERE cPsn_Num = '0001'"_s)
                  .toString(),
              u"02/新备注/<null>/555"_s);
    EXPECT_EQ(value(u"SELECT cDept_Num || '/' || cPreDeptNum || '/' || iAccMonth FROM WA_WjData"
                    " WHERE cPsn_Num = '0001' AND iMonth = 3"_s)
                  .toString(),
              u"02/02/3"_s);
}

// A person who appears twice as new is added by the first line. The second, with another memo, is
// then a change to him: it is asked about and counted as an update, and one person with the second
// memo is stored.
TEST_P(PersonFileTest, NewPersonTwiceIsAddedOnceWithItemsZeroOrEmpty)
{
    QStringList l = newLine();
    l[0] = u"False"_s;
    l[1] = u"True"_s;
    // Goes with the stop flag in field 1 and is expected in iPsnMove.
    l[14] = u"3"_s;
    QStringList second = l;
    second[10] = u"第二行"_s;
    const ImportOutcome in = importLines({l.join(u','), second.join(u',')}, {}, {true});
    ASSERT_EQ(in.kind, ImportOutcome::Kind::Done) << in.text.toStdString();
    EXPECT_EQ(in.added, 1);
    EXPECT_EQ(in.updated, 1);
    EXPECT_EQ(questions.size(), 1);
    const QString number = db::ident::itemColumn(builder().itemId(u"基本工资"_s));
    const QString text = db::ident::itemColumn(builder().itemId(u"备注"_s));
    EXPECT_EQ(value(u"SELECT "_s + number + u" FROM WA_WjData WHERE cPsn_Num = '0005'"_s).toDouble(), 0.0);
    EXPECT_EQ(value(u"SELECT "_s + text + u" FROM WA_WjData WHERE cPsn_Num = '0005'"_s).toString(), u""_s);
    // Tested apart from the text, because Null would also read as an empty string.
    EXPECT_FALSE(value(u"SELECT "_s + text + u" FROM WA_WjData WHERE cPsn_Num = '0005'"_s).isNull());
    // In order: pay stopped, not transferred out, year 2025, accounting month 3, and a previous
    // department equal to the new person's own.
    EXPECT_EQ(value(u"SELECT bTFBZ || '/' || bDCBZ || '/' || iYear || '/' || iAccMonth || '/' || cPreDeptNum"
                    " FROM WA_WjData WHERE cPsn_Num = '0005'"_s)
                  .toString(),
              u"1/0/2025/3/02"_s);
    EXPECT_EQ(value(u"SELECT cMemo || '/' || iPsnMove || '/' || bTaxBz || '/' || M2 || '/' || M1 FROM WA_psn"
                    " WHERE cPsn_Num = '0005'"_s)
                  .toString(),
              u"第二行/3/1/777/220102"_s);
    // The line names no bank, and i_id stays Null.
    EXPECT_TRUE(value(u"SELECT i_id FROM WA_psn WHERE cPsn_Num = '0005'"_s).isNull());
}

TEST_P(PersonFileTest, FailedWriteLeavesTheCategoryAsItWas)
{
    // Makes inserting a month row fail. Inserts into WA_psn are still allowed, so a personal row
    // without its month row would remain if the import were not one unit.
    refuse(u"INSERT"_s, u"WA_WjData"_s);
    const QString before = snapshot();
    QStringList l = newLine();
    QStringList other = newLine();
    other[3] = u"0006"_s;
    other[4] = u"钱六"_s;
    const ImportOutcome in = importLines({l.join(u','), other.join(u',')});
    // Failed, not Done with a report: a database error ends the whole import, while a line that
    // breaks a rule is only reported.
    EXPECT_EQ(in.kind, ImportOutcome::Kind::Failed);
    EXPECT_TRUE(in.text.contains(u"injected failure"_s)) << in.text.toStdString();
    EXPECT_EQ(snapshot(), before);
}

// While the import asks about 0001, the other workstation's card adds 0005 孙五,
// whom the file adds too. The import judges its lines again as it writes: it
// writes nothing rather than a second 孙五, and says why.
TEST_P(PersonFileTest, APersonAddedElsewhereWhileAQuestionIsOpenIsNotAddedTwice)
{
    const std::unique_ptr<db::SuiteDatabase> other = otherWorkstation();
    // The changed 0001 comes first so that a question is asked; 0005, whom the other workstation
    // adds during it, follows on the next line.
    QByteArray bytes = "2025-03-20\r\n" + text::toGbk(changed0001().join(u',')) + "\r\n"
                       + text::toGbk(newLine().join(u',')) + "\r\n";
    SaveOutcome added;
    const ImportOutcome in = PersonFile(*m_store, context()).importBytes(path(u"p.txt"_s), bytes, [&](const QString&) {
        // Runs while the import waits for its answer, after the stored persons were first read.
        added = addPerson(*other, u"0005"_s, u"孙五"_s, u"02"_s, 2);
        return true;
    });
    // The other save goes through, so the import holds nothing that would block it while the
    // question is open.
    EXPECT_EQ(added.kind, SaveOutcome::Kind::Saved);
    EXPECT_EQ(in.kind, ImportOutcome::Kind::Failed);
    EXPECT_EQ(in.text, u"数据已被其他工作站修改，请重试。"_s);
    // The one 0005 is the other workstation's, and it has one month row.
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Num = '0005'"_s), 1);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjData WHERE cPsn_Num = '0005'"_s), 1);
    EXPECT_TRUE(value(u"SELECT cMemo FROM WA_psn WHERE cPsn_Num = '0001'"_s).isNull()) << "nothing written";
}

// While the import asks about 0001, the other workstation saves his March pay.
// The pay decides nothing the import judges: the import writes its lines over
// his rows as they now stand, and his pay stays as saved.
TEST_P(PersonFileTest, APaySavedElsewhereWhileAQuestionIsOpenIsBuiltUpon)
{
    const std::unique_ptr<db::SuiteDatabase> other = otherWorkstation();
    const QByteArray bytes = "2025-03-20\r\n" + text::toGbk(changed0001().join(u',')) + "\r\n"
                             + text::toGbk(newLine().join(u',')) + "\r\n";
    // Set inside the callback and tested afterwards, so a pay save that failed can't pass
    // unnoticed.
    bool saved = false;
    const ImportOutcome in = PersonFile(*m_store, context()).importBytes(path(u"p.txt"_s), bytes, [&](const QString&) {
        saved = savePayThere(*other, u"0001"_s, u"8000"_s);
        return true;
    });
    EXPECT_TRUE(saved);
    // Unlike an added person, a changed pay item is no conflict: the import goes through and
    // counts one update and one addition.
    ASSERT_EQ(in.kind, ImportOutcome::Kind::Done) << in.text.toStdString();
    EXPECT_EQ(in.updated, 1);
    EXPECT_EQ(in.added, 1);
    EXPECT_EQ(payOf(u"0001"_s), 8000.0);
    // The join by number, name and month checks both tables at once: the new department has to be
    // in the personal row and in the month row.
    EXPECT_EQ(value(u"SELECT WA_psn.cDept_num || '/' || WA_psn.cMemo || '/' || WA_WjData.cDept_Num FROM WA_psn"
                    " INNER JOIN WA_WjData ON WA_WjData.cPsn_Num = WA_psn.cPsn_Num AND WA_WjData.cPsn_Name ="
                    " WA_psn.cPsn_Name AND WA_WjData.iMonth = 3 WHERE WA_psn.cPsn_Num = '0001'"_s)
                  .toString(),
              u"02/新备注/02"_s);
}

// Another workstation holds 张三's rows in an unfinished save: the import waits
// its lock wait, then says so in the module's words, writing nothing.
TEST_P(PersonFileTest, ARowHeldElsewhereIsSaidInTheModulesWords)
{
    const std::unique_ptr<db::SuiteDatabase> other = otherWorkstation();
    db::Transaction held(*other);
    ASSERT_TRUE(other->execute(u"UPDATE WA_psn SET M2 = '556' WHERE cPsn_Num = '0001'"_s));
    // Keeps the wait for the held row down to 50 milliseconds.
    ASSERT_TRUE(db().setLockWait(std::chrono::milliseconds(50)).ok());
    // Answered Yes, so that the import goes on to the write.
    const ImportOutcome in = importLines({changed0001().join(u',')}, {}, {true});
    EXPECT_EQ(in.kind, ImportOutcome::Kind::Failed);
    EXPECT_EQ(in.text, u"数据正被其他工作站使用，请稍后再试。"_s);
    // Released before the memo is read. Null shows that the import wrote nothing of the line.
    held.rollback();
    EXPECT_TRUE(value(u"SELECT cMemo FROM WA_psn WHERE cPsn_Num = '0001'"_s).isNull());
}

// A line names a stored person in another letter case: the update is written under his
// stored number. An update whose person went while the question was up fails the whole
// import instead of being reported done.
TEST_P(PersonFileTest, AnUpdateIsWrittenUnderTheStoredNumberOrFails)
{
    builder().person(u"A001"_s, u"钱七"_s, u"01"_s, 1);
    ASSERT_TRUE(builder().ok()) << builder().error().toStdString();
    QStringList update = newLine();
    // Differs from the stored A001 in letter case only, so it has to be recognised as the same
    // person and not added as a new one.
    update[3] = u"a001"_s;
    update[4] = u"钱七"_s;
    update[5] = u"01"_s;
    update[6] = u"工人"_s;
    update[10] = u"改"_s;
    update[15] = update[16] = u""_s;
    const QStringList added = newLine(); // 0005 孙五
    const QByteArray bytes = "2025-03-20\r\n" + text::toGbk(update.join(u',')) + "\r\n"
                             + text::toGbk(added.join(u',')) + "\r\n";
    const struct
    {
        const char* what;
        bool goneMeanwhile;
        ImportOutcome::Kind kind;
        QString stored; // A001's memo in WA_psn, then his month row's department
    } cases[] = {
        {"the stored number is written", false, ImportOutcome::Kind::Done, u"改/01"_s},
        {"a person gone meanwhile fails the import", true, ImportOutcome::Kind::Failed, u""_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Undone at the end of each case, which also brings back the person deleted in the second
        // one.
        ASSERT_TRUE(db().begin().ok());
        questions.clear();
        const ImportOutcome in =
            PersonFile(*m_store, context()).importBytes(path(u"p.txt"_s), bytes, [&](const QString& q) {
                questions << q;
                if (c.goneMeanwhile)
                    run(u"DELETE FROM WA_psn WHERE cPsn_Num = 'A001'"_s);
                return true;
            });
        ASSERT_EQ(questions.size(), 1);
        // The question already names the stored A001, not the a001 of the file.
        EXPECT_TRUE(questions[0].startsWith(u"人员编号：A001，姓名：钱七 在本账套当前工资类别中已经存在"_s))
            << questions[0].toStdString();
        EXPECT_EQ(in.kind, c.kind) << in.text.toStdString();
        if (c.kind == ImportOutcome::Kind::Done) {
            EXPECT_EQ(in.updated, 1);
            EXPECT_EQ(in.added, 1);
            EXPECT_EQ(value(u"SELECT WA_psn.cMemo || '/' || WA_WjData.cDept_Num FROM WA_psn INNER JOIN WA_WjData"
                            " ON WA_WjData.cPsn_Num = WA_psn.cPsn_Num AND WA_WjData.iMonth = 3"
                            " WHERE WA_psn.cPsn_Num = 'A001'"_s)
                          .toString(),
                      c.stored);
            // Counts either spelling, so a second person added as a001 would make it 2.
            EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE lower(cPsn_Num) = 'a001'"_s), 1);
        } else {
            EXPECT_EQ(in.text, u"数据已被其他工作站修改，请重试。"_s);
            // The added 0005 is missing too: the lost update holds back the other lines of the
            // file.
            EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Num = '0005'"_s), 0) << "nothing written";
        }
        ASSERT_TRUE(db().rollback().ok());
    }
}

// An update that finds no row of its person, his entry or his month row gone,
// writes nothing of the whole import, the persons it adds neither, and says
// whom it missed.
TEST_P(PersonFileTest, AnUpdateThatFindsNoRowWritesNothing)
{
    FileWrite added;
    // Marks an addition. It is not set on the other one, which makes that an update of an existing
    // person.
    added.add = true;
    added.number = u"0005"_s;
    added.name = u"孙五"_s;
    added.deptCode = u"02"_s;
    added.gradeId = 2;
    FileWrite updated;
    updated.number = u"0001"_s;
    updated.name = u"张三"_s;
    updated.deptCode = u"02"_s;
    updated.gradeId = 1;
    updated.memo = u"改"_s;
    const struct
    {
        const char* what;
        QString gone;
    } cases[] = {
        {"his entry gone", u"DELETE FROM WA_psn WHERE cPsn_Num = '0001'"_s},
        {"his month row gone", u"DELETE FROM WA_WjData WHERE cPsn_Num = '0001' AND cPsn_Name = '张三' AND iMonth = 3"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(db().begin().ok());
        run(c.gone);
        const QString before = snapshot();
        const Result<shell::MonthWritten> written =
            m_store->write(FileScope{u"001"_s, 2025, 3, 3, {}}, {added, updated, added});
        ASSERT_FALSE(written.ok());
        // Reported as a row conflict, which sets it apart from an ordinary database error, with a
        // message naming the person it missed.
        EXPECT_TRUE(written.is(ErrorKind::RowConflict));
        EXPECT_EQ(written.error().message, u"人员编号：0001，姓名：张三 的档案没有找到，本次导入没有写入任何数据。"_s);
        EXPECT_EQ(snapshot(), before);
        ASSERT_TRUE(db().rollback().ok());
    }
}

// Files found by fuzzing: an update answered Yes before added persons once put the added
// persons' names out of step with their lines, so that a later line of an added person
// was compared with another's names, or read past the list and crashed.
TEST_P(PersonFileTest, AddedPersonsNamedAgainAfterAnUpdateAreComparedWithTheirOwnLine)
{
    const struct
    {
        const char* file;
        // Question 0 is about the memo of 0001 in both files, so these start at question 1.
        QStringList asked; // a line each question holds besides the memo of 0001
        // Persons are separated by blanks, and an empty memo leaves a trailing slash: 0005/2/ is
        // category 2 without a memo.
        QString stored;    // number/category/memo of 0001, 0005 and 0006
    } cases[] = {
        {"update-then-new-twice.txt", {}, u"0001/1/改 0005/2/"_s},
        {"update-then-new-names-crossed.txt", {u"人员类别:     原值=工人;    导入值=干部\r\n"_s},
         u"0001/1/改 0005/2/ 0006/2/"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(db().begin().ok());
        questions.clear();
        // Both files have 0001 updated first and then new persons named more than once, which is
        // the order the comparison has to get right.
        const ImportOutcome in = PersonFile(*m_store, context())
                                     .importFile(wj::test::testData(u"personnel"_s, u"import/"_s + QString::fromUtf8(c.file)),
                                                 [this](const QString& q) {
                                                     questions << q;
                                                     return true;
                                                 });
        ASSERT_EQ(in.kind, ImportOutcome::Kind::Done) << in.text.toStdString();
        EXPECT_EQ(in.report, QList<ReportLine>{}) << show(in.report);
        // One question for the first file and two for the second. It has to be an ASSERT, since
        // the questions are indexed below.
        ASSERT_EQ(questions.size(), 1 + c.asked.size());
        EXPECT_TRUE(questions[0].contains(u"备注:         原值=[空];    导入值=改\r\n"_s));
        for (qsizetype i = 0; i < c.asked.size(); ++i)
            EXPECT_TRUE(questions[i + 1].contains(c.asked[i])) << questions[i + 1].toStdString();
        QStringList stored;
        const Result<db::Rows> rows =
            db().rows(u"SELECT WA_psn.cPsn_Num, WA_psn.iPsnGrd_id, coalesce(WA_psn.cMemo, ''), WA_WjData.iPsnGrd_id"
                      " FROM WA_psn INNER JOIN WA_WjData ON WA_WjData.cPsn_Num = WA_psn.cPsn_Num"
                      " AND WA_WjData.cPsn_Name = WA_psn.cPsn_Name AND WA_WjData.iMonth = 3"
                      " WHERE WA_psn.cPsn_Num IN ('0001', '0005', '0006') ORDER BY WA_psn.cPsn_Num"_s);
        ASSERT_TRUE(rows.ok());
        for (const QList<QVariant>& r : rows.value()) {
            // Column 1 is the category in WA_psn and column 3 the one in the month row; both must
            // hold the same value.
            EXPECT_EQ(r[1].toInt(), r[3].toInt()) << "the month row's category too";
            stored << r[0].toString() + u'/' + r[1].toString() + u'/' + r[2].toString();
        }
        EXPECT_EQ(stored.join(u' '), c.stored);
        ASSERT_TRUE(db().rollback().ok());
    }
}

// Needed for the TEST_P cases above. The date test below uses no database and is a plain TEST.
WJ_INSTANTIATE_DB_TEST(PersonFileTest);

// The file's dates in each accepted form, and texts that look like the export's form
// but are no date.
TEST(PersonFileDates, EachFormIsReadAndNoDateIsInvalid)
{
    // Year, month and day are read with dashes or slashes, with or without leading zeros. 0099
    // stays the year 99 and is not moved into a later century. QDate() is the invalid date,
    // expected for 30 February, month 13 or 0, year 0, dots as separators and empty text.
    const QList<QPair<QString, QDate>> cases{
        {u"2024-03-05"_s, QDate(2024, 3, 5)}, {u"2024-3-5"_s, QDate(2024, 3, 5)},
        {u"2024/3/5"_s, QDate(2024, 3, 5)},   {u"2024/03/05"_s, QDate(2024, 3, 5)},
        {u"2024-12-31"_s, QDate(2024, 12, 31)}, {u"0099-01-02"_s, QDate(99, 1, 2)},
        {u"2024-02-30"_s, QDate()},           {u"2024-13-01"_s, QDate()},
        {u"2024-00-10"_s, QDate()},           {u"0000-01-01"_s, QDate()},
        {u"20x4-03-05"_s, QDate()},          
        {u"2024.03.05"_s, QDate()},           {u""_s, QDate()},
    };
    for (const auto& [text, date] : cases)
        EXPECT_EQ(PersonFile::readDate(text), date) << text.toStdString();
}

} // namespace wj::personnel::test
