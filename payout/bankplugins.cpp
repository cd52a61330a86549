/*
 * Picks the plug-in that makes a bank's pay-out file and runs it. The bank name gives a short
 * code, the code selects an element of BankConfig.xml, and the element's facadeclass is the name
 * that is checked against the allow list, loaded and executed on rows taken from the pay-out list.
 * A step that fails hands back a Notice inside its result struct, so the caller decides when to
 * show it.
 */
#include "payout/bankplugins.h"

#include "platform/core/log.h"
#include "platform/core/allowlist.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QPluginLoader>
#include <QStandardPaths>

namespace wj::payout {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kTitle = u"银行代发"_s;

} // namespace

QString getBankID(const QString& strBankName)
{
    // The name must match exactly; a longer form of the same bank's name falls through to the last
    // return.
    if (strBankName == u"工商银行"_s)
        return u"icbc"_s;
    if (strBankName == u"兴业银行"_s)
        return u"cib"_s;
    return u"****"_s;
}

BankConfigChoice readBankConfig(const QString& folder, const QString& bankCode)
{
    BankConfigChoice choice;
    QFile file(QDir(folder).filePath(u"BANK/BankConfig.xml"_s));
    QDomDocument doc;
    // A file that can't be opened, XML that doesn't parse and a document without a root all end in
    // the same notice.
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file) || doc.documentElement().isNull()) {
        choice.notice = Notice{u"   银行代发配置XML文件“BankConfig.xml”未找到！   "_s, Notice::Icon::Critical, kTitle};
        return choice;
    }
    QDomElement chosen;
    // Another root element leaves chosen null, which gives the second notice, not the first.
    if (doc.documentElement().tagName() == u"bankconfig"_s) {
        const QDomNodeList banks = doc.documentElement().elementsByTagName(u"bank"_s);
        for (int i = 0; i < banks.size(); ++i) {
            const QDomElement e = banks.at(i).toElement();
            if (chosen.isNull())
                chosen = e; // the first, unless one carries the bank's code
            // With elements icbc and cib, the code cib replaces the first pick, while an unknown
            // code keeps icbc.
            if (e.attribute(u"code"_s) == bankCode) {
                chosen = e;
                break;
            }
        }
    }
    if (chosen.isNull()) {
        choice.notice = Notice{u"   银行代发配置XML文件“BankConfig.xml”未对该银行进行配置！   "_s,
                               Notice::Icon::Critical, kTitle};
        return choice;
    }
    choice.facadeClass = chosen.attribute(u"facadeclass"_s);
    return choice;
}

BankPluginRows pluginRows(const BankList& list)
{
    BankPluginRows out;
    out.columns = QStringList{u"cPsn_Num"_s, u"cPsn_Name"_s, u"cDept_Num"_s, u"caccount"_s} + list.wjDataColumns();
    // Values must follow the order of out.columns: four fixed ones, then wjData. The person-file
    // values in p.psn are not handed over.
    for (const PayoutRow& p : list.payees())
        out.rows << (QVariantList{p.num, p.name, p.dept, p.account} + p.wjData);
    return out;
}

QString pluginCopyFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/plugins"_s;
}

PluginRun BankFacatory(const QString& strfacadecls, const QString& folder, const BankPluginRows& rows,
                       const BankPluginContext& context, const QString& copyFolder)
{
    PluginRun run;
    const Notice refused{u"银行代发插件“"_s + strfacadecls + u"”未登记或已被改动，不能调用！"_s,
                         Notice::Icon::Critical, kTitle};
    // Hashing the listed file and then loading it by its path would load
    // whatever stands there by then: the checked bytes are loaded from a copy of our own.
    const std::optional<QString> copy =
        AllowList::load(u"plugins.allow"_s, folder).verifiedCopy(strfacadecls, copyFolder);
    if (!copy) {
        run.notice = refused;
        return run;
    }
    QPluginLoader loader(*copy);
    // The cast gives null both when nothing was loaded and when the loaded object doesn't
    // implement the interface.
    auto* plugin = qobject_cast<BankPlugin*>(loader.instance());
    // instance() does the loading, so the copy must exist until here. Standing before the null
    // check, the removal is also tried after a failed load.
    QFile::remove(*copy);
    if (!plugin) {
        qCWarning(lcPayout) << "bank plug-in" << strfacadecls << "did not load:" << loader.errorString();
        run.notice = refused;
        return run;
    }
    // Not unloaded: the result may hold texts that live in the plug-in's own memory.
    run.result = plugin->Execute(rows, context);
    if (!run.result.ok)
        run.notice = Notice{run.result.message, Notice::Icon::Critical, kTitle};
    return run;
}

} // namespace wj::payout
