/*
 * Covers the way from a bank name to a plug-in that writes its file. A name gives a bank code,
 * BankConfig.xml gives the plug-in class for that code, and BankFacatory() looks the plug-in up in
 * plugins.allow, compares its hash and runs it on rows taken from a built list. A refusal or
 * failure comes back as a notice in the result. The first test needs no database; the others use
 * the payroll fixture and the test plug-in named by WJ_TEST_BANK_PLUGIN.
 */
#include "bankfixture.h"
#include "payout/bankplugins.h"
#include "platform/core/allowlist.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace wj::payout::test {
namespace {

TEST(BankPluginConfigTest, BankCodesAndTheConfigurationFile)
{
    EXPECT_EQ(getBankID(u"工商银行"_s), u"icbc"_s);
    EXPECT_EQ(getBankID(u"兴业银行"_s), u"cib"_s);
    // A bank without a code of its own gets four asterisks, which readBankConfig() accepts like
    // any other code.
    EXPECT_EQ(getBankID(u"建设银行"_s), u"****"_s);

    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath(u"BANK"_s));
    // Opening for writing only truncates the file, so each call replaces the previous
    // configuration.
    const auto config = [&](const QByteArray& xml) {
        QFile f(folder.filePath(u"BANK/BankConfig.xml"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml);
    };
    // Read before the first config() call, while the folder exists but the file doesn't.
    const BankConfigChoice missing = readBankConfig(folder.path(), u"icbc"_s);
    ASSERT_TRUE(missing.notice.has_value());
    EXPECT_EQ(missing.notice->text, u"   银行代发配置XML文件“BankConfig.xml”未找到！   "_s);
    config("<bankconfig></bankconfig>");
    const BankConfigChoice none = readBankConfig(folder.path(), u"icbc"_s);
    ASSERT_TRUE(none.notice.has_value());
    EXPECT_EQ(none.notice->text, u"   银行代发配置XML文件“BankConfig.xml”未对该银行进行配置！   "_s);
    config("<bankconfig><bank code=\"cib\" facadeclass=\"cibplugin\"/><bank code=\"icbc\" facadeclass=\"icbcplugin\"/>"
           "</bankconfig>");
    EXPECT_EQ(readBankConfig(folder.path(), u"icbc"_s).facadeClass, u"icbcplugin"_s);
    // No entry has this code, and the first one in the file is taken, here cibplugin. The notice
    // about a bank that isn't configured therefore needs a file without entries, as above.
    EXPECT_EQ(readBankConfig(folder.path(), u"****"_s).facadeClass, u"cibplugin"_s);
    config("<bankconfig><bank/></bankconfig>");
    // The only entry has no attributes. It is still chosen as the first one, which leaves the
    // class empty and gives no notice, so a caller has to check both.
    const BankConfigChoice silent = readBankConfig(folder.path(), u"icbc"_s);
    EXPECT_FALSE(silent.notice.has_value());
    EXPECT_TRUE(silent.facadeClass.isEmpty());
}

class BankPluginTest : public BankTest
{
protected:
    // Adds one line of name, path and hash. It appends, so a test that wants to change an entry
    // must remove the file first.
    void allow(const QString& folder, const QString& name, const QString& path, const QString& hash)
    {
        QFile f(QDir(folder).filePath(u"plugins.allow"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
        f.write((name + u' ' + path + u' ' + hash + u'\n').toUtf8());
    }
};

TEST_P(BankPluginTest, OnlyAllowedUnchangedPluginsRunOnTheRowsTheOperatorSees)
{
    payee(u"0001"_s, u"张三"_s, u"01"_s, 1, u"6222001"_s, 100);
    payee(u"0002"_s, u"李四"_s, u"02"_s, 1, u"6222002"_s, 200);
    saveLayout(standardColumns());
    const auto list = build(context(shell::AuthList::departments({u"01"_s})));
    ASSERT_EQ(outcome, BankList::Outcome::Built);
    // Kept to show afterwards that the plug-in's run left the list as it was.
    const QList<QStringList> before = texts(*list);
    const BankPluginRows rows = pluginRows(*list);
    BankPluginContext ctx;
    ctx.bankName = u"工商银行"_s;
    ctx.bankCode = u"icbc"_s;
    ctx.month = 3;

    QTemporaryDir folder;
    QTemporaryDir copies;
    const QString plugin = QString::fromUtf8(WJ_TEST_BANK_PLUGIN);
    // The same text serves for a plug-in that isn't listed and for one whose hash differs.
    const QString refused = u"银行代发插件“testbank”未登记或已被改动，不能调用！"_s;
    // Not listed.
    PluginRun run = BankFacatory(u"testbank"_s, folder.path(), rows, ctx);
    ASSERT_TRUE(run.notice.has_value());
    EXPECT_EQ(run.notice->text, refused);
    EXPECT_FALSE(run.result.ok);
    // Listed with another hash: not loaded.
    allow(folder.path(), u"testbank"_s, plugin, QString(64, u'0'));
    run = BankFacatory(u"testbank"_s, folder.path(), rows, ctx);
    ASSERT_TRUE(run.notice.has_value());
    EXPECT_EQ(run.notice->text, refused);
    // Listed as it is: it runs on the rows of department 01 only.
    QFile::remove(QDir(folder.path()).filePath(u"plugins.allow"_s));
    allow(folder.path(), u"testbank"_s, plugin, AllowList::sha256Of(plugin));
    run = BankFacatory(u"testbank"_s, folder.path(), rows, ctx, copies.path());
    // The streamed text is evaluated only when the check fails, that is when a notice exists, so
    // the empty optional isn't read on success.
    EXPECT_FALSE(run.notice.has_value()) << run.notice->text.toStdString();
    ASSERT_TRUE(run.result.ok);
    const QStringList lines = QString::fromUtf8(run.result.file).split(u'\n', Qt::SkipEmptyParts);
    // One line for the context and column names and one for the single row: 0002 belongs to
    // department 02 and must not reach the plug-in.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], u"工商银行|icbc|3|cPsn_Num,cPsn_Name,cDept_Num,caccount,F_3"_s);
    EXPECT_TRUE(lines[1].startsWith(u"0001|张三|01|6222001|100"_s)) << lines[1].toStdString();
    EXPECT_EQ(texts(*list), before);
    // A failure status shows the plug-in's message.
    ctx.bankCode = u"cib"_s;
    run = BankFacatory(u"testbank"_s, folder.path(), rows, ctx);
    ASSERT_TRUE(run.notice.has_value());
    EXPECT_EQ(run.notice->text, u"兴业银行的文件暂不支持"_s);
}

// The checked bytes are what runs: the plug-in is loaded from a private copy
// that was hashed itself, not from the listed path, which may have changed
// since it was hashed; the copy is gone afterwards.
TEST_P(BankPluginTest, APluginRunsFromAPrivateCopyOfTheCheckedBytes)
{
    QTemporaryDir folder;
    QTemporaryDir copies;
    const QString plugin = QString::fromUtf8(WJ_TEST_BANK_PLUGIN);
    allow(folder.path(), u"testbank"_s, plugin, AllowList::sha256Of(plugin));
    BankPluginContext ctx;
    // For this code the test plug-in returns the path it was loaded from in place of a bank file.
    ctx.bankCode = u"where"_s;
    const PluginRun run = BankFacatory(u"testbank"_s, folder.path(), {}, ctx, copies.path());
    ASSERT_TRUE(run.result.ok) << (run.notice ? run.notice->text.toStdString() : "");
    const QString loadedFrom = QString::fromLocal8Bit(run.result.file);
    EXPECT_EQ(QFileInfo(loadedFrom).absolutePath(), QFileInfo(copies.path()).absoluteFilePath())
        << loadedFrom.toStdString();
    EXPECT_NE(loadedFrom, plugin);
    EXPECT_FALSE(QFile::exists(loadedFrom));
    // Hidden files are counted too, so a leftover copy under a dotted name would be noticed.
    EXPECT_TRUE(QDir(copies.path()).isEmpty(QDir::Files | QDir::Hidden));
    // Such a copy is the operator's own from its first byte.
    const std::optional<QString> copy =
        AllowList::load(u"plugins.allow"_s, folder.path()).verifiedCopy(u"testbank"_s, copies.path());
    ASSERT_TRUE(copy);
    // Masks out the owner's bits and asks that no group or other permission is left.
    EXPECT_EQ(QFileInfo(*copy).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                                 QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
              QFile::Permissions());
    EXPECT_EQ(AllowList::sha256Of(*copy), AllowList::sha256Of(plugin));
    EXPECT_TRUE(QFile::remove(*copy));

    // A listed file changed since it was listed: nothing copied, nothing run.
    QTemporaryDir swapped;
    const QString changed = swapped.filePath(u"libtestbankplugin.so"_s);
    ASSERT_TRUE(QFile::copy(plugin, changed));
    {
        // The inner scope closes the file, so the extra byte is on disk before the file is hashed.
        QFile f(changed);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("x");
    }
    QFile::remove(QDir(folder.path()).filePath(u"plugins.allow"_s));
    // The entry names the changed file but carries the hash of the original, as if the file had
    // been altered after it was listed.
    allow(folder.path(), u"testbank"_s, changed, AllowList::sha256Of(plugin));
    EXPECT_TRUE(BankFacatory(u"testbank"_s, folder.path(), {}, ctx, copies.path()).notice.has_value());
    EXPECT_TRUE(QDir(copies.path()).isEmpty(QDir::Files | QDir::Hidden));
}

WJ_INSTANTIATE_DB_TEST(BankPluginTest);

} // namespace
} // namespace wj::payout::test
