// The data interface's windows when a file is refused or the database says no:
// the operator is told, and nothing of it reaches the month's payroll.

#include "closing/ui/tests/interfacewindowtest.h"

#include "closing/ui/jkdialogs.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "platform/money/decimal.h"

#include <QTreeWidget>
#include <QtEndian>

#include <gtest/gtest.h>

namespace wj::closing::test {
namespace {

using Answer = ui::MessageService::Answer;
using Icon = ui::MessageService::Icon;

// A message that leads with its words and then gives the database's reason.
::testing::Matcher<const QString&> toldWith(const QString& lead, const QString& reason)
{
    // The matcher captures both strings by value, since it is kept by the message script and runs
    // after this function has returned. The lead must open the message, while the reason may stand
    // anywhere behind it, so words the driver puts around the reason do not matter.
    return ::testing::Truly([=](const QString& t) { return t.startsWith(lead) && t.contains(reason); });
}

// A dBase III file of two rows: NUM character 10, PAY number 10 with 2 decimals.
QByteArray dbaseFile()
{
    // The header is built as 32 zero bytes and then filled at fixed offsets. The numbers have to
    // agree with what is appended below, because a reader finds the rows through them.
    QByteArray head(32, '\0');
    head[0] = 0x03;
    qToLittleEndian<quint32>(2, head.data() + 4);
    // The header length is 32 + 2 * 32 + 1 = 97: this block, two field descriptors and the closing
    // carriage return. The first row therefore starts at offset 97.
    qToLittleEndian<quint16>(32 + 2 * 32 + 1, head.data() + 8);
    // A row takes 21 bytes, made of the deletion mark, ten for NUM and ten for PAY.
    qToLittleEndian<quint16>(1 + 10 + 10, head.data() + 10);
    // One 32-byte descriptor: the name at 0, padded with zeros, the type letter at 11, the width
    // at 16 and the decimals at 17. The replace overwrites just as many bytes as the name has, so
    // the block keeps its length.
    const auto field = [](const char* name, char type, int width, int decimals) {
        QByteArray f(32, '\0');
        f.replace(0, int(qstrlen(name)), name);
        f[11] = type;
        f[16] = char(width);
        f[17] = char(decimals);
        return f;
    };
    QByteArray out = head + field("NUM", 'C', 10, 0) + field("PAY", 'N', 10, 2) + '\r';
    // The leading space marks a row that is not deleted. NUM is filled up on the right and PAY on
    // the left, and a changed amount must keep the row at 21 bytes.
    out += " 0001          111.11";
    out += " 0002           22.00";
    out += '\x1a';
    return out;
}

// Seeds and reads the payroll and the interfaces' data tables by direct SQL, so that what the
// windows did is judged by what the database holds and not by what they show.
class InterfaceFailuresWindowTest : public InterfaceWindowTest
{
protected:
    // Gives the amount of one item for May as decimal text, so tests can compare strings whatever
    // type the driver delivers. A failed query or a NULL gives an empty string, which keeps an
    // amount never written apart from one that was. The column name is joined in because an
    // identifier cannot be bound; the person is bound.
    QString payroll(const QString& person, const QString& itemName)
    {
        const Result<QVariant> v = db().scalar(u"SELECT "_s + db::ident::itemColumn(item(itemName)) +
                                                   u" FROM WA_WjData WHERE cPsn_Num = ? AND iMonth = 5"_s,
                                               {person});
        return v.ok() && !v->isNull() ? money::Decimal::fromVariant(*v).value_or(money::Decimal()).toString()
                                      : QString();
    }
    // Updates and does not insert, so the person's row for May must be there already. A failed
    // assertion leaves this helper alone, and the calling test runs on.
    void setPayroll(const QString& person, const QString& itemName, int value)
    {
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET "_s + db::ident::itemColumn(item(itemName)) +
                                     u" = ? WHERE cPsn_Num = ? AND iMonth = 5"_s,
                                 {value, person}));
    }
    // An earlier import's data: 0001 张三 with 基本工资 111.11, transferred once.
    void storeEarlier(const InterfaceDef& d)
    {
        // Every interface has a data table of its own, named by its id, so the definition must
        // have been saved before this is called.
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_JKData"_s + d.id + u" (cPsn_Num, cPsn_Name, "_s +
                                 db::ident::itemColumn(item(u"基本工资"_s)) + u") VALUES ('0001', '张三', 111.11)"_s));
        ASSERT_OK(store->setDataOut(d.id, earlier));
    }

    // A fixed moment in the past: a transfer that stamped its own time would show as a difference
    // from it.
    const QDateTime earlier{QDate(2024, 4, 30), QTime(17, 0)};
};

// Each refused interface still holds 111.11 from an earlier import while the payroll has 5000. If
// a refusal fell through to the stored data, the payroll would turn to 111.11, so the amounts show
// whether it did.
TEST_P(InterfaceFailuresWindowTest, ARefusedFileIsNeverTransferredAndTheRunGoesOn)
{
    setPayroll(u"0001"_s, u"基本工资"_s, 5000);
    const QByteArray dbf = dbaseFile();
    struct Case
    {
        const char* what;
        SourceKind kind;
        QString file;
        QString message;
        Icon icon;
    };
    // The short line has 6 characters, but item 2 starts at 5 and runs for 7, so it needs 11. The
    // dBase file shrinks from 140 bytes to 128: its header still promises two rows, and the
    // second, starting at 118, has just 10 of its 21 bytes.
    const QList<Case> cases{
        {"a short fixed-width line", SourceKind::FixedWidth, gbkFile(u"short.txt"_s, u"0001 1\n"_s),
         u"设置错误(第2项起始位置加总长度超长)"_s, Icon::Information},
        {"a truncated dBase file", SourceKind::DBase, writeFile(u"cut.dbf"_s, dbf.left(dbf.size() - 12)),
         jkmsg::setupError(), Icon::Information},
        {"a missing file", SourceKind::FixedWidth, dir.file(u"none.txt"_s),
         u" 查找不到所指定的文件  ！\n 无法正确导入"_s, Icon::Critical},
    };
    QList<InterfaceDef> refused;
    for (const Case& c : cases) {
        // dBase items are found by field name, fixed-width ones by start and length. The last 2 of
        // the fixed item gives implied decimals.
        const QList<InterfaceColumn> columns =
            c.kind == SourceKind::DBase
                ? QList<InterfaceColumn>{field(1, u"人员编号"_s, u"NUM"_s), field(2, u"基本工资"_s, u"PAY"_s)}
                : QList<InterfaceColumn>{fixed(1, u"人员编号"_s, 1, 4), fixed(2, u"基本工资"_s, 5, 7, 2)};
        refused << saved(def(QString::fromLatin1(c.what), c.kind, c.file, columns));
        storeEarlier(refused.last());
        messages.expect(c.message, Answer::Ok).withIcon(c.icon).withTitle(u"数据接口"_s);
    }
    // The last one reads well and is transferred after the three refusals.
    const InterfaceDef good = saved(def(u"好的"_s, SourceKind::Delimited, gbkFile(u"good.csv"_s, u"h\n0002,7\n"_s),
                                        {delimited(1, u"人员编号"_s, 1), delimited(2, u"奖金"_s, 2)}));
    // One totals window is scripted for four chosen interfaces, since the three refused ones must
    // not get that far.
    messages.expectDialog(u"frmDataXH"_s, [](QDialog&) { return int(QDialog::Accepted); });

    InterfaceSite s = site();
    frmdatajk list(s);
    list.lvw()->selectAll();
    list.cmdout_Click();

    EXPECT_TRUE(messages.verify());
    // 5000 is neither the older 111.11 nor empty.
    EXPECT_EQ(payroll(u"0001"_s, u"基本工资"_s), u"5000"_s) << "no older data written";
    EXPECT_EQ(payroll(u"0002"_s, u"奖金"_s), u"7"_s);
    // The refused interfaces keep their old transfer time; a new one would claim a transfer that
    // did not happen.
    for (const InterfaceDef& d : refused)
        EXPECT_EQ(store->find(d.id).valueOr().dataOut, earlier) << d.name.toStdString();
    EXPECT_TRUE(store->find(good.id).valueOr().dataOut.isValid());
}

TEST_P(InterfaceFailuresWindowTest, AFailedTransferSaysWhyAndWritesNothing)
{
    // This has to come before the refusal is set up below, as it is itself an UPDATE of WA_WjData.
    setPayroll(u"0001"_s, u"基本工资"_s, 5000);
    const InterfaceDef d = saved(def(u"工资"_s, SourceKind::FixedWidth, gbkFile(u"pay.txt"_s, u"00010012345\n"_s),
                                     {fixed(1, u"人员编号"_s, 1, 4), fixed(2, u"基本工资"_s, 5, 7, 2)}));
    refuse(u"WA_WjData"_s, u"UPDATE"_s, u"工资表已锁"_s);
    InterfaceSite s = site();
    // With false the window reads the source file on opening. 0001 is the person and 0012345
    // becomes 123.45, so a transfer that got through would be seen against 5000.
    frmjkmain w(s, {d}, false);
    ASSERT_EQ(w.data().rowCount(), 1);

    // The script follows the order of the transfer: the question, the totals, then the failure.
    // The refusal strikes at the write, after the operator has agreed twice.
    messages.expect(wj::test::containsText(u"是否继续？"_s), Answer::Yes);
    messages.expectDialog(u"frmDataXH"_s, [](QDialog&) { return int(QDialog::Accepted); });
    messages.expect(toldWith(u"数据传递失败："_s, u"工资表已锁"_s),
                    Answer::Ok)
        .withIcon(Icon::Critical)
        .withTitle(u"数据接口"_s);
    EXPECT_FALSE(w.TransJKData());
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(payroll(u"0001"_s, u"基本工资"_s), u"5000"_s);
    // The interface was never transferred before, so its time must stay unset.
    EXPECT_FALSE(store->find(d.id).valueOr().dataOut.isValid());
}

// Deleting touches the definition, its columns and its data table. The refusal hits the definition
// alone, and the checks at the end look at all three, so a half-done delete is noticed.
TEST_P(InterfaceFailuresWindowTest, AFailedDeleteSaysWhyAndKeepsTheInterface)
{
    const InterfaceDef d = saved(def(u"工资"_s, SourceKind::Delimited, dir.file(u"none.txt"_s),
                                     {delimited(1, u"人员编号"_s, 1), delimited(2, u"奖金"_s, 2)}));
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_JKData"_s + d.id + u" (cPsn_Num, cPsn_Name) VALUES ('0001', '张三')"_s));
    refuse(u"WA_JKSet"_s, u"DELETE"_s, u"定义被占用"_s);
    InterfaceSite s = site();
    frmdatajk list(s);
    messages.expect(u" 确认删除当前数据接口文件？   "_s, Answer::Yes);
    messages.expect(toldWith(u"删除失败："_s, u"定义被占用"_s), Answer::Ok)
        .withIcon(Icon::Critical)
        .withTitle(u"数据接口"_s);
    // No row is selected by hand; the test leans on the list's own choice of its single row.
    list.cmdDel_Click();
    EXPECT_TRUE(messages.verify());
    ASSERT_EQ(list.lvw()->topLevelItemCount(), 1);
    EXPECT_EQ(store->find(d.id).valueOr().columns, d.columns) << "the columns' rows were not deleted alone";
    // Had the data table been dropped, this query would fail and the fallback value would count as
    // 0.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_JKData"_s + d.id).valueOr().toInt(), 1);
}

WJ_INSTANTIATE_DB_TEST(InterfaceFailuresWindowTest);

} // namespace
} // namespace wj::closing::test
