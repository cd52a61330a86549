/*
 * Maps the tax report's fields to item names chosen by the user and sends the resulting records
 * out, as XML handed to a permitted program or as an xlsx sheet. load must run first: it fills the
 * field list, and the grid rows point into that list by index. The editing methods change the
 * rows, save stores them, and the check methods return an empty text when the rows will do.
 * mappedFields sets the order of the queried values, and both outputs look their values up by it.
 */
#include "tax/persontaxexport.h"

#include "platform/core/log.h"
#include "platform/db/storedvalues.h"
#include "platform/money/decimal.h"
#include "shell/statustexts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <xlsxwriter.h>

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;

namespace {

// Name of the person's number in both outputs: the first XML attribute and the first sheet column.
const QString kPersonAttribute = u"人员编号"_s;

bool isMoneyField(const QString& field)
{
    static const QSet<QString> money = {u"yIncom_sum"_s, u"yOutlay"_s, u"yIncomForTax"_s, u"ySSKCS"_s, u"yTax"_s};
    return money.contains(field) || field.startsWith(u"F_"_s);
}

// The first character that keeps text from being an XML attribute name.
std::optional<QChar> firstNonNameChar(const QString& text)
{
    // Digits, marks, '-' and '.' are allowed only after the first character: "a1" passes, "1a" is
    // stopped at its '1'. Empty text passes, so emptiness has to be checked elsewhere.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool start = c.isLetter() || c == u'_';
        const bool later = c.isDigit() || c == u'-' || c == u'.' || c.isMark();
        if (!(start || (i > 0 && later)))
            return c;
    }
    return std::nullopt;
}

QString privateCacheFolder()
{
    QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty())
        cache = QDir::tempPath();
    // QTemporaryDir does not create missing parent folders, so the cache folder has to exist
    // before it is used.
    QDir().mkpath(cache);
    return cache;
}

} // namespace

PersonTaxExport::PersonTaxExport(PersonTaxStore& store, PersonTaxContext context)
    : m_store(store), m_context(std::move(context))
{}

const QList<TaxFieldEntry>& PersonTaxExport::fixedFields()
{
    static const QList<TaxFieldEntry> fields = {
        {u"收入额合计"_s, u"yIncom_sum"_s}, {u"减费用额"_s, u"yOutlay"_s},   {u"应纳税所得额"_s, u"yIncomForTax"_s},
        {u"税率"_s, u"iRate_tax"_s},        {u"速算扣除数"_s, u"ySSKCS"_s}, {u"扣缴所得税额"_s, u"yTax"_s},
        {u"人员名称"_s, u"cpsn_name"_s},    {u"部门编码"_s, u"cdept_num"_s}, {u"部门名称"_s, u"cdepname"_s},
        {u"人员类别"_s, u"cPsnGrd"_s},      {u"进入日期"_s, u"dInTime"_s},   {u"离开日期"_s, u"dWjTFTime"_s},
        {u"备注"_s, u"cMemo"_s},            {u"是否外方"_s, u"bForeign"_s},  {u"是否记税"_s, u"bTaxBz"_s},
        {u"银行名称"_s, u"cbank_name"_s},   {u"银行账号"_s, u"caccount"_s},  {u"期间"_s, u"iAccMonth"_s},
        {u"所得项目"_s, u"csd_article"_s},
    };
    return fields;
}

QString PersonTaxExport::entryText(const TaxFieldEntry& entry)
{
    return entry.caption + u',' + entry.field;
}

std::optional<QChar> PersonTaxExport::illegalChar(const QString& text)
{
    for (const QChar c : text)
        if (c == u'!' || c == u'[' || c == u']' || c == u'.')
            return c;
    return std::nullopt;
}

Status PersonTaxExport::load()
{
    m_fields = fixedFields();
    const Result<QList<TaxFieldEntry>> extra = m_store.extraFields(m_context.items);
    if (!extra.ok())
        return extra.error();
    // The extra fields go behind the fixed ones, so the fixed fields keep their positions. The
    // list has to be complete before the mapping is read, since the rows are matched against it
    // below.
    m_fields += *extra;
    const Result<QList<TaxMappingRow>> stored = m_store.loadMapping();
    if (!stored.ok())
        return stored.error();
    m_rows.clear();
    for (const TaxMappingRow& s : *stored) {
        // A stored field that is no longer in the list leaves this default row, without its item
        // name, so the grid keeps as many rows as were stored.
        TaxGridRow row;
        for (qsizetype i = 0; i < m_fields.size(); ++i) {
            if (m_fields[i].field == s.field) {
                row = {s.item, int(i)};
                break;
            }
        }
        m_rows.append(row);
    }
    return {};
}

QString PersonTaxExport::fieldOf(const TaxGridRow& row) const
{
    // A row with no valid entry gives an empty field, which the callers treat as mapped to
    // nothing.
    return row.entry >= 0 && row.entry < m_fields.size() ? m_fields[row.entry].field : QString();
}

QString PersonTaxExport::setItem(int row, const QString& text)
{
    if (row < 0 || row >= m_rows.size())
        return {};
    if (!text.trimmed().isEmpty()) {
        if (const std::optional<QChar> c = illegalChar(text)) {
            // A refused text also clears the item that stood there before, unlike chooseEntry,
            // which leaves the row as it was.
            m_rows[row].item.clear();
            return u"有非法字符"_s + *c;
        }
    }
    // Cut to 60 characters without a message. Blank text skips the character check and is stored
    // as typed.
    m_rows[row].item = text.left(60);
    return {};
}

QString PersonTaxExport::chooseEntry(int row, int entry)
{
    if (row < 0 || row >= m_rows.size() || entry < 0 || entry >= m_fields.size())
        return {};
    const QString caption = m_fields[entry].caption;
    if (const std::optional<QChar> c = illegalChar(caption))
        return u"有非法字符"_s + *c;
    // Choosing a field replaces the item name too, so a name typed earlier in this row is lost.
    m_rows[row] = {caption.left(60), entry};
    return {};
}

void PersonTaxExport::addRow()
{
    m_rows.append(TaxGridRow{});
}

QString PersonTaxExport::deleteRow(int row)
{
    if (m_rows.isEmpty())
        return u"没有可删除的记录！"_s;
    // An index outside the list deletes nothing and gives no message; only an empty list does.
    if (row >= 0 && row < m_rows.size())
        m_rows.removeAt(row);
    return {};
}

bool PersonTaxExport::moveRow(int row, int by)
{
    // by is the distance, and the two rows trade places: with by = 2, row 1 goes to 3 and row 3
    // comes to 1.
    const int to = row + by;
    if (row < 0 || row >= m_rows.size() || to < 0 || to >= m_rows.size())
        return false;
    m_rows.swapItemsAt(row, to);
    return true;
}

// Returns a message in every case, success included, so a non-empty answer does not mean failure.
// Nothing is written unless each row has an item name; a row without a field is stored with an
// empty one.
QString PersonTaxExport::save()
{
    if (m_rows.isEmpty())
        return u"无导出项目保存！"_s;
    QList<TaxMappingRow> stored;
    for (const TaxGridRow& row : std::as_const(m_rows)) {
        if (row.item.isEmpty())
            return u"导出项目不能为空！"_s;
        stored.append({row.item, fieldOf(row)});
    }
    if (const Status s = m_store.saveMapping(stored); !s.ok())
        return shell::failureText(lcTax(), s.error(), u"saving the export's items"_s, u"保存失败！"_s);
    return u"保存成功！"_s;
}

QString PersonTaxExport::checkHandOver() const
{
    if (m_rows.isEmpty())
        return u"无导出项目保存！"_s;
    // Has to come before the digit check, because front() needs a non-empty item.
    for (const TaxGridRow& row : m_rows)
        if (row.item.isEmpty())
            return u"导出项目不能为空！"_s;
    // The XML name check below would stop a leading digit as well; testing it here lets the
    // message name the row, counted from 1.
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const QChar first = m_rows[i].item.front();
        if (first >= u'0' && first <= u'9')
            return u"第%1行导出字段不能有数字开头！"_s.arg(i + 1);
    }
    if (const QString dup = checkSheet(); !dup.isEmpty())
        return dup;
    for (const TaxGridRow& row : m_rows)
        if (const std::optional<QChar> c = firstNonNameChar(row.item))
            return u"有非法字符"_s + *c;
    return {};
}

QString PersonTaxExport::checkSheet() const
{
    QSet<QString> seen;
    for (const TaxGridRow& row : m_rows)
        if (row.item.isEmpty())
            return u"导出项目不能为空！"_s;
    // Names are compared exactly, so two that differ only in case both pass.
    for (const TaxGridRow& row : m_rows) {
        if (seen.contains(row.item))
            return u"导出项目有重名！"_s;
        seen.insert(row.item);
    }
    return {};
}

std::variant<QList<wj::AllowedProgram>, QString> PersonTaxExport::handOverPrograms(
    const wj::AllowList& list)
{
    const QString refusal = u"系统注册信息无导出的对象，无法导出！"_s;
    if (list.isEmpty())
        return refusal;
    // One program that does not match refuses the whole list, not just that entry.
    for (const wj::AllowedProgram& p : list.programs())
        if (!p.matches())
            return refusal;
    return list.programs();
}

QStringList PersonTaxExport::mappedFields() const
{
    QStringList fields;
    // Each field is listed once, in row order, and its position is the index into a record's
    // values. Rows mapped to yTax, cMemo, yTax give two fields, and the first and third rows both
    // read value 0.
    for (const TaxGridRow& row : m_rows) {
        const QString f = fieldOf(row);
        if (!f.isEmpty() && !fields.contains(f))
            fields.append(f);
    }
    return fields;
}

Result<QList<TaxExportRecord>> PersonTaxExport::records(std::optional<bool> withZeroTax,
                                                        std::optional<QStringList> persons)
{
    TaxExportQuery q;
    q.grade = m_context.grade;
    q.month = m_context.month;
    q.fields = mappedFields();
    q.departments = m_context.departments;
    q.withZeroTax = withZeroTax;
    q.persons = std::move(persons);
    return m_store.exportRecords(q);
}

QString PersonTaxExport::valueText(const QString& field, const QVariant& value)
{
    // Comes first so that a null stays empty; further down, a null flag would become "0".
    if (value.isNull() || !value.isValid())
        return {};
    // The type is told from the first letter of the field name, lower case only: d is a date, b a
    // flag. A new field starting with one of these letters is formatted that way too.
    if (field.startsWith(u'd'))
        return db::storedDate(value).toString(u"yyyy-MM-dd"_s);
    if (field.startsWith(u'b'))
        return value.toInt() != 0 ? u"1"_s : u"0"_s;
    if (isMoneyField(field)) {
        if (const std::optional<money::Decimal> d = money::Decimal::fromVariant(value))
            return d->toString(2);
        return value.toString();
    }
    if (field == u"iRate_tax"_s || field == u"iAccMonth"_s) {
        bool ok = false;
        const double d = value.toDouble(&ok);
        // Fifteen significant digits without trailing zeros: a rate of 20.0 becomes "20".
        return ok ? QString::number(d, 'g', 15) : value.toString();
    }
    return value.toString();
}

QByteArray PersonTaxExport::xmlDocument(const QList<TaxExportRecord>& records) const
{
    const QStringList fields = mappedFields();
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    xml.writeStartElement(u"Data"_s);
    for (const TaxExportRecord& rec : records) {
        // Attributes in order; the item 人员编号 takes the first one's place.
        QList<std::pair<QString, QString>> attributes{{kPersonAttribute, rec.person}};
        for (const TaxGridRow& row : m_rows) {
            const QString field = fieldOf(row);
            // mappedFields leaves out empty fields, so a row without a field is not found and gets
            // an empty text.
            const qsizetype at = fields.indexOf(field);
            const QString text = at < 0 ? QString() : valueText(field, rec.values.value(at));
            // An XML element may not carry the same attribute twice, so a repeated item name
            // overwrites the earlier value in place.
            auto same = std::find_if(attributes.begin(), attributes.end(),
                                     [&](const auto& a) { return a.first == row.item; });
            if (same != attributes.end())
                same->second = text;
            else
                attributes.append({row.item, text});
        }
        xml.writeStartElement(u"Row"_s);
        for (const auto& [name, text] : attributes)
            xml.writeAttribute(name, text);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

HandOverOutcome PersonTaxExport::handOver(const wj::AllowedProgram& program)
{
    // The file may have changed since the menu was built.
    if (!program.matches())
        return HandOverOutcome::Failed;
    const Result<QList<TaxExportRecord>> recs = records();
    if (!recs.ok())
        return HandOverOutcome::Failed;
    // The folder and what is left in it are removed when this object goes out of scope, on each
    // return path.
    QTemporaryDir folder(QDir(privateCacheFolder()).filePath(u"taxexport-XXXXXX"_s));
    if (!folder.isValid())
        return HandOverOutcome::Failed;
    const QString path = folder.filePath(u"wjPersonTax.xml"_s);
    {
        // The inner block closes the file before the program starts. Permissions are narrowed to
        // the owner before the first byte of personal data is written.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)
            || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            || file.write(xmlDocument(*recs)) < 0 || !file.flush())
            return HandOverOutcome::Failed;
    }
    QProcess process;
    process.setProgram(program.path);
    process.setArguments({path});
    process.start();
    // Waits without a time limit, blocking the caller, because the program needs the file until it
    // has ended. It is then deleted whatever the result.
    const bool ran = process.waitForStarted() && process.waitForFinished(-1);
    QFile::remove(path);
    if (!ran || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return HandOverOutcome::Failed;
    return HandOverOutcome::Done;
}

QStringList PersonTaxExport::sheetHeader() const
{
    // The number column is fixed here: an item also named 人员编号 adds a second column, where the XML
    // would replace the value.
    QStringList header{kPersonAttribute};
    for (const TaxGridRow& row : m_rows)
        header.append(row.item);
    return header;
}

QStringList PersonTaxExport::sheetRow(const TaxExportRecord& record) const
{
    const QStringList fields = mappedFields();
    // Must keep the column order of sheetHeader: the person's number, then one cell per grid row,
    // empty ones included.
    QStringList cells{record.person};
    for (const TaxGridRow& row : m_rows) {
        const qsizetype at = fields.indexOf(fieldOf(row));
        cells.append(at < 0 ? QString() : valueText(fields[at], record.values.value(at)));
    }
    return cells;
}

QString PersonTaxExport::proposedSheetName(bool withZeroTax)
{
    return withZeroTax ? u"个税申报表_全部人员"_s : u"个税申报表_有代扣税人员"_s;
}

QString PersonTaxExport::sheetTarget(const QString& chosen)
{
    QString base = chosen.trimmed();
    // Takes off a typed extension in any case before adding its own: "a.XLSX" and "a" both become
    // "a.xlsx".
    if (base.endsWith(u".xlsx"_s, Qt::CaseInsensitive))
        base.chop(5);
    return base + u".xlsx"_s;
}

QString PersonTaxExport::checkSheetName(const QString& chosen)
{
    QString name = QFileInfo(sheetTarget(chosen)).fileName();
    name.chop(5);
    // Counts the file name without folder and extension: 50 characters pass, 51 are refused.
    return name.size() >= 51 ? u"文件名超长！"_s : QString();
}

// Builds the workbook in a scratch folder and copies it to the target only once complete. Each
// false return first sets reason, so the pointer must not be null.
bool PersonTaxExport::writeSheet(const QString& target, const QStringList& header, const QList<QStringList>& rows,
                                 QString* reason)
{
    QTemporaryDir scratch(QDir(privateCacheFolder()).filePath(u"taxsheet-XXXXXX"_s));
    if (!scratch.isValid()) {
        *reason = scratch.errorString();
        return false;
    }
    const QByteArray work = QFile::encodeName(scratch.filePath(u"sheet.xlsx"_s));
    lxw_workbook* book = workbook_new(work.constData());
    if (!book) {
        *reason = u"cannot create the workbook"_s;
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, "ZmPrn");
    const auto put = [sheet](int r, int c, const QString& text) {
        // Empty texts leave the cell unwritten. The rest go in as strings, so numbers and dates
        // keep the exact form valueText gave them.
        if (!text.isEmpty())
            worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), text.toUtf8().constData(), nullptr);
    };
    for (int c = 0; c < header.size(); ++c)
        put(0, c, header[c]);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            put(r + 1, c, rows[r][c]);
    // Closing is what writes the file, so most write errors show up here. It also frees the
    // workbook, which must not be used afterwards, even on failure.
    if (const lxw_error e = workbook_close(book); e != LXW_NO_ERROR) {
        *reason = QString::fromUtf8(lxw_strerror(e));
        return false;
    }
    QFile built(QString::fromLocal8Bit(work));
    if (!built.open(QIODevice::ReadOnly)) {
        *reason = built.errorString();
        return false;
    }
    // QSaveFile replaces the target only on commit, so a failed write leaves an existing file as
    // it was.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(built.readAll()) < 0 || !out.commit()) {
        *reason = out.errorString();
        return false;
    }
    return true;
}

} // namespace wj::tax
