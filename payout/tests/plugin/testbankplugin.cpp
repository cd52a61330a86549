// A bank plug-in for the tests: writes the rows it was handed, one line each.
#include "payout/bankplugin.h"

#include <QObject>

#include <dlfcn.h>

namespace {
// Only the address matters. Being local to this file, the function cannot be bound to a symbol of
// the same name in another library.
void whereAmI() {}
} // namespace

class TestBankPlugin : public QObject, public wj::payout::BankPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID WjBankPlugin_iid)
    Q_INTERFACES(wj::payout::BankPlugin)

public:
    // The bank code selects the behaviour: "where" reports the library's own path, "cib" answers
    // with a message and no file, and any other code gets the rows as text.
    wj::payout::BankPluginResult Execute(const wj::payout::BankPluginRows& rows,
                                         const wj::payout::BankPluginContext& context) override
    {
        wj::payout::BankPluginResult r;
        if (context.bankCode == QStringLiteral("where")) {
            // The file this code was loaded from.
            Dl_info info{};
            // dladdr looks up which loaded object contains the address and gives its file name.
            dladdr(reinterpret_cast<void*>(&whereAmI), &info);
            r.ok = true;
            r.file = QByteArray(info.dli_fname);
            return r;
        }
        if (context.bankCode == QStringLiteral("cib")) {
            r.message = QStringLiteral("兴业银行的文件暂不支持");
            return r;
        }
        // The first line shows the context, for example name|code|3|A,B: bars between the fields,
        // commas between the column names. Each row follows with its cells joined by bars.
        QString text = context.bankName + u'|' + context.bankCode + u'|' + QString::number(context.month) + u'|' +
                       rows.columns.join(u',') + u'\n';
        for (const QVariantList& row : rows.rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << v.toString();
            text += cells.join(u'|') + u'\n';
        }
        r.ok = true;
        r.file = text.toUtf8();
        r.suggestedName = QStringLiteral("plugin.txt");
        return r;
    }
};

#include "testbankplugin.moc"
