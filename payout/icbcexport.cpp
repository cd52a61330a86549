/*
 * Produces the text file of a bank's payroll payments from an XML layout, the operator's entries
 * and the payees. load reads the layout and must succeed before saveEntries or build, which refuse
 * otherwise. setEntryText changes entries in memory, where build reads them, so saving is not
 * needed for building. build returns either a notice or the finished bytes, and write puts those
 * on disk. Elsewhere an empty optional Notice means success.
 */
#include "payout/icbcexport.h"

#include "payout/bankfile.h"
#include "platform/core/log.h"
#include "platform/money/decimal.h"
#include "platform/text/gbktext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace wj::payout {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kTitle = u"银行代发"_s;
const QString kConfig = u"icbc.xml"_s;
const QString kCities = u"icbccitycode.xml"_s;

Notice refusal(const QString& text)
{
    return Notice{text, Notice::Icon::Critical, kTitle};
}

Notice missing(const QString& file)
{
    return refusal(u"   银行代发配置XML文件“"_s + file + u"”未找到！   "_s);
}

std::optional<QDomDocument> readXml(const QString& path)
{
    QFile file(path);
    QDomDocument doc;
    // A file that is absent, unreadable, malformed or without a root element gives the same empty
    // result, so load falls back to the system copy in each of these cases.
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file) || doc.documentElement().isNull())
        return std::nullopt;
    return doc;
}

bool isNumber(const QString& text)
{
    // Accepts "12", "-3." and " .5 ", but not an empty text, "1e3", "1,000" or digits with a blank
    // between them.
    static const QRegularExpression number(u"^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"_s);
    return number.match(text).hasMatch();
}

struct City
{
    QString prov;
    QString city;
};

} // namespace

std::optional<QList<IcbcPayee>> icbcPayees(const BankPluginRows& rows)
{
    const qsizetype account = rows.columns.indexOf(u"caccount"_s);
    const qsizetype name = rows.columns.indexOf(u"cPsn_Name"_s);
    const qsizetype pay = rows.columns.indexOf(u"F_3"_s);
    if (account < 0 || name < 0 || pay < 0)
        return std::nullopt;
    QList<IcbcPayee> out;
    out.reserve(rows.rows.size());
    for (const QVariantList& r : rows.rows) {
        // An empty net pay is nothing to pay, as the list shows it.
        const std::optional<money::Decimal> d =
            r.value(pay).isNull() ? std::nullopt : money::Decimal::fromVariant(r.value(pay));
        // A pay that is null or cannot be converted becomes zero. The person stays in the list and
        // still counts as one record of the file.
        const money::Currency amount = d ? d->toCurrency().value_or(money::Currency()) : money::Currency();
        out << IcbcPayee{r.value(account).toString(), r.value(name).toString(), amount};
    }
    return out;
}

IcbcExport::IcbcExport(QString systemFolder, QString userFolder)
    : m_systemFolder(std::move(systemFolder))
    , m_userFolder(std::move(userFolder))
{
}

QString IcbcExport::defaultUserFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/wa"_s;
}

std::optional<Notice> IcbcExport::load()
{
    // Cleared before reading, so that loaded() is false after a failed load, even if an earlier
    // one had succeeded.
    m_entries.clear();
    m_detail = {};
    std::optional<QDomDocument> doc = readXml(QDir(m_userFolder).filePath(kConfig));
    if (!doc)
        doc = readXml(QDir(m_systemFolder).filePath(kConfig));
    if (!doc)
        return missing(kConfig);
    const QDomElement detail = doc->documentElement().firstChildElement(u"detail"_s);
    if (detail.isNull())
        return missing(kConfig);
    // QDom nodes are references into a shared tree: m_detail and the elements column() returns
    // belong to m_doc, which is how the edits in saveEntries reach the bytes it writes.
    m_doc = *doc;
    m_detail = detail;
    for (QDomElement c = detail.firstChildElement(u"column"_s); !c.isNull(); c = c.nextSiblingElement(u"column"_s))
        if (c.attribute(u"src"_s) == u"user"_s)
            m_entries << Entry{c.attribute(u"name"_s), c.attribute(u"caption"_s), c.text(),
                               c.attribute(u"length"_s).toInt()};
    return std::nullopt;
}

void IcbcExport::setEntryText(const QString& name, const QString& text)
{
    for (Entry& e : m_entries)
        if (e.name == name)
            e.text = text;
}

std::optional<Notice> IcbcExport::saveEntries()
{
    if (!loaded())
        return missing(kConfig);
    for (const Entry& e : std::as_const(m_entries)) {
        QDomElement c = column(u"detail"_s, e.name);
        // The old content has to go first, or the new text would be appended to it and both would
        // be read back as one value.
        while (c.hasChildNodes())
            c.removeChild(c.firstChild());
        c.appendChild(m_doc.createTextNode(e.text));
    }
    // The operator's folder may not exist before the first save, and QSaveFile does not create
    // folders.
    QDir().mkpath(m_userFolder);
    QSaveFile file(QDir(m_userFolder).filePath(kConfig));
    const QByteArray bytes = m_doc.toByteArray(2);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qCWarning(lcPayout) << "saving the operator's icbc.xml:" << file.errorString();
        return refusal(u"   文件名不合法，不能输出文件。   "_s);
    }
    return std::nullopt;
}

// Finds the first column of that name directly under the section. When there is none, the null
// element returned gives empty texts and attributes, so callers chain on the result without
// checking it.
QDomElement IcbcExport::column(const QString& section, const QString& name) const
{
    const QDomElement parent = m_doc.documentElement().firstChildElement(section);
    for (QDomElement c = parent.firstChildElement(u"column"_s); !c.isNull(); c = c.nextSiblingElement(u"column"_s))
        if (c.attribute(u"name"_s) == name)
            return c;
    return {};
}

QString IcbcExport::entry(const QString& name) const
{
    for (const Entry& e : m_entries)
        if (e.name == name)
            return e.text;
    return {};
}

// The first rule that is broken ends the build with a notice and leaves the bytes empty, so a
// partial file is never handed out. The object itself is not changed.
IcbcExport::Built IcbcExport::build(const QList<IcbcPayee>& payees, const QDate& loginDate) const
{
    Built out;
    if (!loaded()) {
        out.notice = missing(kConfig);
        return out;
    }
    const QString recordMax = column(u"option"_s, u"recordcount"_s).attribute(u"max"_s);
    // An absent maximum means no limit. With a maximum of 500, 500 payees pass and 501 are
    // refused.
    if (!recordMax.isEmpty() && payees.size() > recordMax.toLongLong()) {
        out.notice = refusal(u"   提交的文件中明细记录不能超过"_s + recordMax + u"笔！   "_s);
        return out;
    }
    const std::optional<QDomDocument> cityDoc = readXml(QDir(m_systemFolder).filePath(kCities));
    if (!cityDoc) {
        out.notice = missing(kCities);
        return out;
    }
    QHash<QString, City> cities;
    const QDomElement cityDetail = cityDoc->documentElement().firstChildElement(u"detail"_s);
    for (QDomElement c = cityDetail.firstChildElement(u"column"_s); !c.isNull();
         c = c.nextSiblingElement(u"column"_s))
        if (!cities.contains(c.attribute(u"citycode"_s)))
            cities.insert(c.attribute(u"citycode"_s), {c.attribute(u"prov"_s), c.attribute(u"city"_s)});

    const QString moneyMaxText = column(u"option"_s, u"money"_s).attribute(u"max"_s);
    bool moneyMaxOk = false;
    const money::Currency moneyMax = money::Currency::fromText(moneyMaxText.trimmed(), &moneyMaxOk);
    const QString date = loginDate.toString(u"yyyyMMdd"_s);

    // An entry typed by the operator; a mandatory one must be filled, and a
    // mandatory number must be one.
    const auto entryField = [&](const QString& name, bool number) -> std::optional<QString> {
        const QDomElement c = column(u"detail"_s, name);
        // A column not marked as typed by the operator gives an empty field, which is refused if
        // the column is mandatory. The notice is set in here, so the caller only has to return
        // out.
        const QString text = c.attribute(u"src"_s) == u"user"_s ? entry(name) : QString();
        if (c.attribute(u"mandatory"_s) == u"1"_s) {
            if (text.trimmed().isEmpty()) {
                out.notice = refusal(u"   "_s + c.attribute(u"caption"_s) + u"不能为空！   "_s);
                return std::nullopt;
            }
            if (number && !isNumber(text)) {
                out.notice = refusal(u"   "_s + c.attribute(u"caption"_s) + u"只能输入数字！   "_s);
                return std::nullopt;
            }
        }
        return text;
    };

    QStringList details;
    qint64 totalFen = 0;
    int seq = 0;
    for (const IcbcPayee& p : payees) {
        QStringList f;
        // The order of the fields appended from here on must match the eighteen headings of the
        // detail section written below.
        f << column(u"detail"_s, u"currency"_s).text() << date << column(u"detail"_s, u"detailflag"_s).text()
          << QString::number(++seq);
        // The entries are the same for each payee but are checked inside the loop, so an empty
        // payee list is built without checking them.
        for (const auto& [name, number] : {std::pair{u"num"_s, false}, std::pair{u"vouchernum"_s, true},
                                           std::pair{u"paybankname"_s, false}, std::pair{u"payeraccount"_s, true},
                                           std::pair{u"payername"_s, false},
                                           std::pair{u"receiverbankname"_s, false}}) {
            const std::optional<QString> t = entryField(name, number);
            if (!t)
                return out;
            f << *t;
        }
        // The first four characters of the account serve as its city code. An unknown code leaves
        // province and city blank and writes 0000, without stopping the export.
        const QString code = p.account.left(4);
        const auto city = cities.constFind(code);
        if (city != cities.cend())
            f << city->prov << city->city << code;
        else
            f << QString() << QString() << u"0000"_s;
        f << p.account << p.name;
        // The limit is compared in yuan with the unrounded pay, and an amount equal to it passes.
        // A limit that is not a number is not applied.
        if (moneyMaxOk && moneyMax < p.pay) {
            out.notice = refusal(u"   金额单笔不得超过"_s + moneyMaxText + u"！   "_s);
            return out;
        }
        // Rounding comes before the integer division, which would otherwise cut off: 0.999 has raw
        // value 9990 and would give 99 fen, while rounded to 1.00 it gives 100. Summing the
        // rounded fen makes the total agree with the detail lines.
        const qint64 fen = p.pay.round(2).raw() / (money::Currency::Scale / 100);
        totalFen += fen;
        f << QString::number(fen);
        for (const QString& name : {u"remituse"_s, u"memo"_s}) {
            const std::optional<QString> t = entryField(name, false);
            if (!t)
                return out;
            f << *t;
        }
        // join only puts bars between fields; the extra one ends the last field, so a and b become
        // "a|b|".
        details << f.join(u'|') + u'|';
    }

    const auto fields = [](const QStringList& f) -> QString { return f.join(u'|') + u'|'; };
    // Assembled after the loop because the summary, which stands first in the file, needs the
    // total from all the details.
    QStringList lines;
    lines << u"#总计信息"_s << u"#注意：本文件中的金额均以分为单位！"_s
          << fields({u"#币种"_s, u"日期"_s, u"总计标志"_s, u"总金额"_s, u"总笔数"_s})
          << fields({column(u"head"_s, u"currency"_s).text(), date, column(u"head"_s, u"sumflag"_s).text(),
                     QString::number(totalFen), QString::number(payees.size())})
          << u"#明细指令信息"_s
          << fields({u"#币种"_s, u"日期"_s, u"明细标志"_s, u"顺序号"_s, u"报销号"_s, u"单据张数"_s,
                     u"付款帐号开户行"_s, u"付款帐号"_s, u"付款帐号名称"_s, u"收款帐号开户行"_s,
                     u"收款帐号省份"_s, u"收款帐号地市"_s, u"收款帐号地区码"_s, u"收款帐号"_s,
                     u"收款帐号名称"_s, u"金额"_s, u"汇款用途"_s, u"备注信息"_s})
          << details << u"*"_s;
    out.bytes = bankTextBytes(lines);
    return out;
}

IcbcExport::SaveDialog IcbcExport::saveDialog() const
{
    SaveDialog d;
    d.folder = QDir::homePath();
    return d;
}

std::optional<Notice> IcbcExport::write(const QString& path, const QByteArray& bytes) const
{
    const QFileInfo info(path);
    // Checked before the file is opened, so a refused path leaves nothing on disk.
    if (std::optional<Notice> tooLong =
            pathLengthRefusal(info.fileName(), QDir::toNativeSeparators(info.absolutePath())))
        return tooLong;
    QSaveFile file(path);
    // The conditions run in order: a failed open or a short write skips commit, and QSaveFile then
    // drops its temporary file and leaves an existing target as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qCWarning(lcPayout) << "writing the bank's own file:" << file.errorString();
        return refusal(u"   文件名不合法，不能输出文件。   "_s);
    }
    return std::nullopt;
}

} // namespace wj::payout
