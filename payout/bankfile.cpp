/*
 * Writes a finished pay-out list as a bank file, either GBK text lines or a dBase table, and
 * guards the moment of writing. The caller asks prepare for a notice or the save dialog's
 * settings, shows the dialog and passes the chosen path to write. From there vouched holds the
 * month while writeList checks names and path lengths, builds the bytes and hands them to
 * writeFile. The folder and title are remembered only after that. Refusals travel back as a
 * Notice, and an empty optional means there is nothing to tell the user.
 */
#include "payout/bankfile.h"

#include "payroll/monthgate.h"
#include "platform/core/log.h"
#include "platform/db/transaction.h"
#include "shell/statustexts.h"
#include "platform/text/gbktext.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <shapefil.h>

namespace wj::payout {

using namespace Qt::Literals::StringLiterals;
using money::Currency;
using Icon = Notice::Icon;

namespace {

const QString kBank = u"银行代发"_s;
const QString kPayroll = u"工资管理"_s;
// The longest text fixedText can give for a Currency at two decimals, "-922337203685477.58", has
// exactly this many characters.
constexpr int kDbfNumberWidth = 19;

QString separatorOf(const BankMethod& m)
{
    // Codes 1 and 3 have their own separators, the latter two characters long; other codes fall
    // back to the bar.
    if (!m.separator)
        return {};
    if (m.separatorCode == 1)
        return u","_s;
    if (m.separatorCode == 3)
        return u" \t"_s;
    return u"|"_s;
}

// The number at the start of a cell text, 0 when there is none.
Currency leadingNumber(const QString& cell)
{
    QString s = cell.trimmed();
    qsizetype end = 0;
    if (end < s.size() && (s[end] == u'-' || s[end] == u'+'))
        ++end;
    // Reading stops at the first character that is neither a digit nor a point, so "12.50元" gives
    // 12.50. The steps after it complete bare points for the parser: "-.5" becomes "-0.5" and
    // "12." becomes "12".
    while (end < s.size() && (s[end].isDigit() || s[end] == u'.'))
        ++end;
    s = s.left(end);
    if (s.startsWith(u'.'))
        s.prepend(u'0');
    else if (s.startsWith(u"-."_s))
        s.insert(1, u'0');
    if (s.endsWith(u'.'))
        s.chop(1);
    bool ok = false;
    const Currency v = Currency::fromText(s, &ok);
    return ok ? v : Currency();
}

std::optional<QString> markerLine(const BankList& list, const QString& quote, const QString& sep)
{
    const BankLayout& layout = list.layout();
    QString line;
    for (qsizetype j = 0; j < layout.marker.size(); ++j) {
        const MarkerItem& item = layout.marker[j];
        // Values and marker items are paired by position, so both lists must keep the same order.
        const MarkerValue& value = list.markerValues().value(j);
        std::optional<QString> t;
        if (item.sum) {
            // A sum without a value leaves no trace in the line, neither quotes nor a separator.
            if (!value.present)
                continue;
            // The head count travels as a Currency, so dividing raw by the scale gives back the
            // whole number without decimals.
            const QString raw = item.content == u"合计人数"_s
                                    ? QString::number(value.value.number.raw() / Currency::Scale)
                                    : markerSumText(value.value.number, layout.method.value_or(BankMethod{}));
            t = FillBankItem(raw, item.width, item.side, item.fillChar);
        } else if (item.content.startsWith(u"空格"_s)) {
            // The count is the single digit at index 3, after the two characters and the bracket:
            // "空格[3]" gives three blanks. Without a digit there the item is empty but still gets
            // its quotes and separator.
            const int blanks = item.content.size() > 3 && item.content[3].isDigit() ? item.content[3].digitValue() : 0;
            t = QString(blanks, u' ');
        } else if (item.content == u"逗号"_s) {
            t = u","_s;
        } else if (item.content == u"竖线"_s) {
            t = u"|"_s;
        } else {
            t = FillBankItem(item.content, item.width, item.side, item.fillChar);
        }
        // One item that cannot be filled fails the whole line, so no marker with a gap reaches the
        // file.
        if (!t)
            return std::nullopt;
        // The separator follows each item written, the last one included, unlike the detail lines,
        // which carry it only between cells.
        line += quote + *t + quote + sep;
    }
    return line;
}

Notice notice(const QString& text, Icon icon, const QString& title)
{
    return Notice{text, icon, title};
}

} // namespace

std::optional<QString> FillBankItem(const QString& value, std::optional<int> width, int side,
                                    std::optional<int> fillChar)
{
    if (side == 0)
        return value;
    if (!width)
        return std::nullopt;
    // "12" with width 5, side 1 and fill code 0 becomes "00012". A value as long as the width or
    // longer is returned unchanged.
    const int count = *width - text::ansiLen(value);
    if (count <= 0)
        return value;
    // An unset fill code does not compare equal to 0 and so gives blanks.
    const QString fill(count, fillChar == 0 ? u'0' : u' ');
    return side == 1 ? fill + value : value + fill;
}

QString markerSumText(Currency sum, const BankMethod& method)
{
    // Grouping is tested first and wins over the point setting. A minimum of 0 integer digits
    // makes half a yuan ".50" in both forms.
    if (method.grouping)
        return fixedText(sum, 2, true, 0);
    if (method.dot)
        return fixedText(sum, 2, false, 0);
    // The amount in fen: exact, as sums of amounts of at most four decimals are.
    // The magnitude is taken unsigned: the lowest amount has no positive twin.
    const qint64 fen100 = sum.raw(); // ten-thousandths of a yuan = hundredths of a fen
    const quint64 magnitude = fen100 < 0 ? quint64(0) - quint64(fen100) : quint64(fen100);
    QString t = (fen100 < 0 ? u"-"_s : QString()) + QString::number(magnitude / 100);
    // 12.345 yuan is raw 123450: 1234 fen and a rest of 50, written "1234.5". The rest is not zero
    // here, so stripping its end zeros stops before the text is empty.
    if (const quint64 rest = magnitude % 100; rest != 0) {
        QString frac = QString::number(rest).rightJustified(2, u'0');
        while (frac.endsWith(u'0'))
            frac.chop(1);
        t += u'.' + frac;
    }
    return t;
}

std::optional<QStringList> WriteBankText(const BankList& list)
{
    const BankLayout& layout = list.layout();
    const BankMethod method = layout.method.value_or(BankMethod{});
    const QString quote = method.quote ? u"\""_s : QString();
    const QString sep = separatorOf(method);
    // The first marker item decides for the whole line: 1 puts it before the details, 2 after
    // them, and other values leave it out.
    const int locate = layout.marker.isEmpty() ? 0 : layout.marker.first().locate;
    std::optional<QString> marker;
    if (locate == 1 || locate == 2) {
        // Built before the rows, so a marker that cannot be filled ends the work at once.
        marker = markerLine(list, quote, sep);
        if (!marker)
            return std::nullopt;
    }
    QStringList lines;
    lines.reserve(list.cells().size() + 1);
    if (locate == 1)
        lines << *marker;
    for (const QList<ListCell>& row : list.cells()) {
        QString line;
        for (qsizetype k = 0; k < row.size(); ++k) {
            if (k > 0)
                line += sep;
            line += quote + row[k].text + quote;
        }
        lines << line;
    }
    if (locate == 2)
        lines << *marker;
    return lines;
}

QByteArray bankTextBytes(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines) {
        out += text::toGbk(line);
        out += "\r\n";
    }
    return out;
}

Result<QByteArray> bankDbfBytes(const BankList& list)
{
    const auto fail = [](const QString& why) { return Error{ErrorKind::Io, {}, why}; };
    // shapelib writes to a file: a private folder in the operator's cache, removed afterwards.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!QDir().mkpath(cache))
        return fail(u"cannot create "_s + cache);
    QTemporaryDir dir(cache + u"/bankdbf-XXXXXX"_s);
    if (!dir.isValid())
        return fail(dir.errorString());
    const QString path = dir.filePath(u"bank.dbf"_s);
    // Held in a variable so that the encoded bytes outlive the call that reads the pointer.
    const QByteArray native = QFile::encodeName(path);
    DBFHandle h = DBFCreateEx(native.constData(), "LDID/122");
    if (!h)
        return fail(u"cannot create the dBase table"_s);
    // The header's last-update date stays the library's own fixed day unless set:
    // readers that sort or check files by it must see the day of the writing.
    const QDate today = QDate::currentDate();
    // The library expects the year counted from 1900, so 2024 is passed as 124.
    DBFSetLastModifiedDate(h, today.year() - 1900, today.month(), today.day());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const QList<BankColumn>& columns = list.layout().columns;
    bool ok = true;
    for (const BankColumn& c : columns) {
        // Numeric columns ignore their own length and get the fixed width; character columns are
        // held between 1 and 254.
        const int width = c.numeric() ? kDbfNumberWidth : std::clamp(c.length, 1, 254);
        // Once a field fails, ok stays false and the short circuit skips the later ones; the row
        // loops below stop the same way.
        ok = ok && DBFAddField(h, text::toGbk(c.name).constData(), FTString, width, 0) >= 0;
    }
    const QList<QList<ListCell>>& cells = list.cells();
    for (qsizetype i = 0; ok && i < cells.size(); ++i) {
        for (qsizetype k = 0; ok && k < columns.size(); ++k) {
            // value() yields an empty cell where a row has fewer cells than there are columns, so
            // such a field is written empty for a character column and "0.00" for a numeric one.
            const QString cell = cells[i].value(k).text;
            const QByteArray value = columns[k].numeric()
                                         ? fixedText(leadingNumber(cell), 2, false).toLatin1()
                                         : text::toGbk(cell);
            ok = DBFWriteStringAttribute(h, int(i), int(k), value.constData()) != 0;
        }
    }
    // Closed before ok is looked at, so the handle is released on failure too and the table is
    // complete on disk before it is read back.
    DBFClose(h);
    if (!ok)
        return fail(u"writing the dBase table failed"_s);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    return file.readAll();
}

// Both arguments are kept as references and must outlive this object.
BankOutput::BankOutput(BankStore& store, const BankList& list)
    : m_store(store), m_list(list)
{
}

std::optional<Notice> BankOutput::monthRefusal(BankStore& store, const BankListContext& context)
{
    return gateNotice(payroll::monthChecked(store.database(), {context.grade, context.month, context.accYear}));
}

std::optional<Notice> BankOutput::gateNotice(const Status& vouched)
{
    if (vouched.ok())
        return std::nullopt;
    // A refusal is shown as a warning in its own words; another failure, such as one of the
    // database, becomes a critical notice.
    if (vouched.is(ErrorKind::Refused))
        return notice(vouched.error().text(), Icon::Warning, kPayroll);
    return notice(shell::failureText(lcPayout(), vouched.error(), u"the month's marks"_s), Icon::Critical, kPayroll);
}

QString BankOutput::changedText()
{
    return u"本月工资数据已改变，请重新打开银行代发。"_s;
}

// The order matters: the transaction is opened first, the month is vouched for inside it, the
// list's stamp is compared, and only then does the callback write. Committing before the write
// would end the hold while the file is still missing. Each refusal or failed write returns without
// reaching the commit.
std::optional<Notice> BankOutput::vouched(const std::function<std::optional<Notice>()>& write) const
{
    const BankListContext& context = m_list.context();
    db::Transaction paying(m_store.database());
    const Result<payroll::VouchedMonth> month =
        payroll::vouchMonth(paying, {context.grade, context.month, context.accYear});
    if (!month.ok())
        return gateNotice(month.error());
    if (std::optional<Notice> refused = gateNotice(month->covers(m_list.stamp(), changedText())))
        return refused;
    if (std::optional<Notice> failed = write())
        return failed;
    // Nothing of the database was written: the end of the hold is all a failed commit loses.
    if (const Status ended = paying.commit(); !ended.ok())
        logged(lcPayout(), ended.error(), u"ending the bank file's hold on the month"_s);
    return std::nullopt;
}

std::optional<Notice> BankOutput::writeFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a short
    // write or a failed commit leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qCWarning(lcPayout) << "writing the bank file:" << file.errorString();
        return notice(u"   文件名不合法，不能输出文件。   "_s, Icon::Critical, kBank);
    }
    return std::nullopt;
}

std::optional<Notice> BankOutput::writePluginFile(const QString& path, const QByteArray& bytes) const
{
    // Only the month's hold is applied here; the name and path checks of writeList are not run for
    // a plug-in's file.
    return vouched([&] { return writeFile(path, bytes); });
}

BankOutput::Prepared BankOutput::prepare() const
{
    Prepared p;
    // Returning with both members empty is the silent stop.
    if (m_list.noBankFormat())
        return p;
    const BankLayout& layout = m_list.layout();
    if (!layout.method) {
        p.notice = notice(u"请先设置银行文件输出方式！"_s, Icon::Information, kBank);
        return p;
    }
    if (const std::optional<Notice> refused = m_list.outputRefusal()) {
        p.notice = refused;
        return p;
    }
    SaveDialog d;
    d.folder = layout.bank.filePath.isEmpty() ? QDir::homePath() : layout.bank.filePath;
    // The last four characters are taken as the extension: "BANK.TXT" is offered as "BANK". The
    // minimum keeps chopped() within the string when the stored name is shorter, which then gives
    // an empty name.
    d.name = layout.bank.fileName.isEmpty() ? u"工资管理"_s : layout.bank.fileName.chopped(std::min<qsizetype>(4, layout.bank.fileName.size()));
    // The method's own file type comes first in the filter, and the other text type stays
    // selectable.
    switch (layout.method->fileType) {
    case BankMethod::Txt:
        d.filter = u"TXT(定长文件) (*.TXT);;DAT(不定长文件) (*.DAT)"_s;
        break;
    case BankMethod::Dat:
        d.filter = u"DAT(不定长文件) (*.DAT);;TXT(定长文件) (*.TXT)"_s;
        break;
    default:
        d.filter = u"DBF(数据库文件) (*.DBF)"_s;
        break;
    }
    p.dialog = d;
    return p;
}

std::optional<Notice> BankOutput::nameRefusal(const QList<BankColumn>& columns, bool dbase)
{
    const QString head = u"磁盘传输异常\n"_s;
    // Each pair is compared once without regard to case, so "Name" and "NAME" count as duplicates.
    // This holds for text files too.
    for (qsizetype i = 0; i < columns.size(); ++i)
        for (qsizetype j = i + 1; j < columns.size(); ++j)
            if (columns[i].name.compare(columns[j].name, Qt::CaseInsensitive) == 0)
                return notice(head + u"银行格式设置中栏目名称重复！"_s, Icon::Critical, kPayroll);
    if (dbase)
        for (const BankColumn& c : columns) {
            const bool control =
                std::any_of(c.name.cbegin(), c.name.cend(), [](QChar ch) { return ch.category() == QChar::Other_Control; });
            // The limit of 10 counts GBK bytes, which is five Chinese characters.
            if (c.name.trimmed().isEmpty() || text::ansiLen(c.name) > 10 || control)
                return notice(head + u"请修改银行格式设置中的栏目名称！"_s, Icon::Critical, kPayroll);
        }
    return std::nullopt;
}

std::optional<Notice> pathLengthRefusal(const QString& title, const QString& folder)
{
    if (text::ansiLen(title) > 20)
        return notice(u"   文件名太长,传输无效   "_s, Icon::Critical, kBank);
    if (text::ansiLen(folder) > 120)
        return notice(u"   路径名太长,传输无效   "_s, Icon::Critical, kBank);
    return std::nullopt;
}

std::optional<Notice> BankOutput::write(const QString& path) const
{
    const BankLayout& layout = m_list.layout();
    // writeList dereferences the method without asking, so this check has to stand before it.
    if (!layout.method)
        return notice(u"请先设置银行文件输出方式！"_s, Icon::Information, kBank);
    // Asked again: a save elsewhere may have come while the dialog was open.
    return vouched([&] { return writeList(path); });
}

std::optional<Notice> BankOutput::writeList(const QString& path) const
{
    const BankLayout& layout = m_list.layout();
    const bool dbase = layout.method->fileType == BankMethod::Dbf;
    if (std::optional<Notice> refused = nameRefusal(layout.columns, dbase))
        return refused;
    const QFileInfo info(path);
    const QString title = info.fileName();
    const QString folder = QDir::toNativeSeparators(info.absolutePath());
    if (std::optional<Notice> tooLong = pathLengthRefusal(title, folder))
        return tooLong;
    const Notice badName = notice(u"   文件名不合法，不能输出文件。   "_s, Icon::Critical, kBank);
    QByteArray bytes;
    if (dbase) {
        if (title.size() > 8)
            return notice(u"DBF文件名太长,传输无效   "_s, Icon::Critical, kBank);
        // The cause goes to the log, while the user sees the same message as for a bad file name.
        Result<QByteArray> dbf = bankDbfBytes(m_list);
        if (!dbf.ok()) {
            qCWarning(lcPayout) << "dBase bank file:" << dbf.error().text();
            return badName;
        }
        bytes = std::move(dbf).value();
    } else {
        const std::optional<QStringList> lines = WriteBankText(m_list);
        if (!lines)
            return notice(u"导出格式不合规范，导出失败！请检查格式定义。"_s, Icon::None, kPayroll);
        bytes = bankTextBytes(*lines);
    }
    if (std::optional<Notice> failed = writeFile(path, bytes))
        return failed;
    // Remembered only once the file is there; a failure here loses nothing written.
    (void)m_store.rememberFile(m_list.context().grade, layout.bank.id, folder, title);
    return std::nullopt;
}

} // namespace wj::payout
