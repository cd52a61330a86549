// wjjkread: reads the field list, the table list or the rows of a dBase III
// file, an Access table or the first worksheet of a spreadsheet, and writes
// them in the data interface's line format (closing/readerprotocol.h).
//
//   wjjkread fields|rows dbf|sheet FILE
//   wjjkread fields|rows mdb FILE TABLE
//   wjjkread tables mdb FILE
//
// The libraries parse here, outside the payroll module, so that a malformed
// file costs this process and nothing more. Exit 0 done, 1 the file was
// refused (the reason on standard error), 2 wrong arguments.

#include "closing/readerprotocol.h"
#include "platform/text/gbktext.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <freexl.h>
#include <mdbtools.h>
#include <shapefil.h>
#include <zip.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace Qt::Literals::StringLiterals;
namespace protocol = wj::closing::protocol;

namespace {

using wj::closing::limits::kFields;
using wj::closing::limits::kFileBytes;
using wj::closing::limits::kInflatedBytes;
using wj::closing::limits::kRows;

struct Field
{
    QString name;
    char kind = 'T'; // T text, N number, X not importable
    int size = 0;
};

// A cell: Null, or its text (numbers as decimal text).
using Cell = std::optional<QString>;

struct Table
{
    QList<Field> fields;
    QList<QList<Cell>> rows;
};

[[noreturn]] void refuse(const QString& why)
{
    std::fprintf(stderr, "wjjkread: %s\n", why.toUtf8().constData());
    std::exit(1);
}

void put(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void writeTable(const Table& t, bool withRows)
{
    put(QString::fromLatin1(protocol::kHeader));
    for (const Field& f : t.fields)
        put(u"F\t"_s + QChar(QLatin1Char(f.kind)) + u'\t' + QString::number(f.size) + u'\t' +
            protocol::escape(f.name));
    if (withRows) {
        for (const QList<Cell>& row : t.rows) {
            QString line = u"R"_s;
            for (const Cell& c : row)
                line += u'\t' + (c ? protocol::escape(*c) : protocol::nullValue());
            put(line);
        }
    }
    put(u"END\t"_s + QString::number(withRows ? t.rows.size() : t.fields.size()));
}

// A double as the decimal it was meant to be: 15 significant digits, no exponent.
QString numberText(double v)
{
    if (!std::isfinite(v))
        refuse(u"a number out of range"_s);
    QString s = QString::number(v, 'g', 15);
    if (s.contains(u'e') || s.contains(u'E'))
        s = QString::number(v, 'f', 6);
    return s;
}

// Days from 1899-12-30, the day number the old staging gave a date.
QString dayNumber(const QDateTime& when)
{
    static const QDate origin(1899, 12, 30);
    const qint64 days = origin.daysTo(when.date());
    const int seconds = when.time().isValid() ? when.time().msecsSinceStartOfDay() / 1000 : 0;
    if (seconds == 0)
        return QString::number(days);
    return numberText(double(days) + seconds / 86400.0);
}

QByteArray readHead(const QString& path, int n)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        refuse(u"cannot open "_s + path);
    return f.read(n);
}

void checkSize(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        refuse(u"no such file"_s);
    if (info.size() > kFileBytes)
        refuse(u"file over 256 MiB"_s);
}

// ---- dBase III

quint32 le32(const QByteArray& b, int at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16 |
           quint32(quint8(b[at + 3])) << 24;
}
quint16 le16(const QByteArray& b, int at)
{
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

Table readDbf(const QString& path, bool withRows)
{
    checkSize(path);
    // The header's counts must fit the file before the library reads by them.
    const QByteArray head = readHead(path, 32);
    if (head.size() < 32)
        refuse(u"not a dBase file"_s);
    const qint64 records = le32(head, 4);
    const qint64 headerBytes = le16(head, 8);
    const qint64 recordBytes = le16(head, 10);
    const qint64 fileBytes = QFileInfo(path).size();
    if (headerBytes < 33 || recordBytes < 1 || (headerBytes - 33) / 32 > kFields ||
        headerBytes + records * recordBytes > fileBytes)
        refuse(u"header does not fit the file"_s);
    if (records > kRows)
        refuse(u"more than 1,000,000 rows"_s);

    DBFHandle dbf = DBFOpen(QFile::encodeName(path).constData(), "rb");
    if (!dbf)
        refuse(u"not a dBase file"_s);
    Table t;
    const int n = DBFGetFieldCount(dbf);
    if (n < 1 || n > kFields) {
        DBFClose(dbf);
        refuse(u"field count"_s);
    }
    QList<char> native;
    for (int i = 0; i < n; ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        DBFGetFieldInfo(dbf, i, name, &width, &decimals);
        const char type = DBFGetNativeFieldType(dbf, i);
        Field f;
        f.name = wj::text::fromGbk(QByteArrayView(name)).trimmed();
        f.size = width;
        switch (type) {
        case 'C': f.kind = 'T'; break;
        case 'N':
        case 'F':
        case 'D':
        case 'L': f.kind = 'N'; break;
        default: f.kind = 'X';
        }
        native << type;
        t.fields << f;
    }
    if (withRows) {
        const int count = DBFGetRecordCount(dbf);
        for (int r = 0; r < count; ++r) {
            QList<Cell> row;
            for (int i = 0; i < n; ++i) {
                const char* raw = DBFReadStringAttribute(dbf, r, i);
                if (!raw) {
                    DBFClose(dbf);
                    refuse(u"unreadable record"_s);
                }
                const QString text = wj::text::fromGbk(QByteArrayView(raw)).trimmed();
                if (DBFIsAttributeNULL(dbf, r, i) || text.isEmpty()) {
                    row << Cell();
                    continue;
                }
                switch (native[i]) {
                case 'N':
                case 'F': {
                    bool ok = false;
                    const double v = text.toDouble(&ok);
                    if (!ok) {
                        DBFClose(dbf);
                        refuse(u"a number field holds "_s + text);
                    }
                    // The field's own digits are the value: no double round trip.
                    row << Cell(text.startsWith(u'+') ? text.mid(1) : (v == 0 ? u"0"_s : text));
                    break;
                }
                case 'D': {
                    const QDate d = QDate::fromString(text, u"yyyyMMdd"_s);
                    row << (d.isValid() ? Cell(dayNumber(QDateTime(d, QTime(0, 0)))) : Cell());
                    break;
                }
                case 'L': {
                    const QChar c = text.at(0).toUpper();
                    row << Cell((c == u'T' || c == u'Y') ? u"-1"_s : u"0"_s);
                    break;
                }
                default: row << Cell(text);
                }
            }
            t.rows << row;
        }
    }
    DBFClose(dbf);
    return t;
}

// ---- Access through libmdb

MdbHandle* openMdb(const QString& path)
{
    checkSize(path);
    // Jet 3 text is in the code page of the system that wrote it; libmdb reads
    // the setting when the file opens and has no call for it.
    if (!std::getenv("MDB_JET3_CHARSET"))
        setenv("MDB_JET3_CHARSET", "CP936", 1);
    MdbHandle* mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb)
        refuse(u"not an Access file"_s);
    mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");
    return mdb;
}

QStringList mdbTables(MdbHandle* mdb)
{
    if (!mdb_read_catalog(mdb, MDB_TABLE))
        refuse(u"no catalog"_s);
    QStringList names;
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry))
            continue;
        names << QString::fromUtf8(entry->object_name);
    }
    return names;
}

Table readMdb(const QString& path, const QString& tableName, bool withRows)
{
    MdbHandle* mdb = openMdb(path);
    if (!mdbTables(mdb).contains(tableName)) {
        mdb_close(mdb);
        refuse(u"no such table"_s);
    }
    QByteArray name = tableName.toUtf8();
    MdbTableDef* table = mdb_read_table_by_name(mdb, name.data(), MDB_TABLE);
    if (!table || !mdb_read_columns(table)) {
        mdb_close(mdb);
        refuse(u"unreadable table"_s);
    }
    if (table->num_cols < 1 || table->num_cols > unsigned(kFields)) {
        mdb_close(mdb);
        refuse(u"field count"_s);
    }
    Table t;
    QList<int> types;
    for (unsigned int i = 0; i < table->num_cols; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        Field f;
        f.name = QString::fromUtf8(col->name);
        f.size = col->col_size;
        switch (col->col_type) {
        case MDB_TEXT:
        case MDB_MEMO: f.kind = 'T'; break;
        case MDB_BOOL:
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT:
        case MDB_MONEY:
        case MDB_FLOAT:
        case MDB_DOUBLE:
        case MDB_NUMERIC:
        case MDB_DATETIME: f.kind = 'N'; break;
        default: f.kind = 'X';
        }
        types << col->col_type;
        t.fields << f;
    }
    if (withRows) {
        QList<QByteArray> buffers(t.fields.size(), QByteArray(MDB_BIND_SIZE, '\0'));
        QList<int> lengths(t.fields.size(), 0);
        for (int i = 0; i < t.fields.size(); ++i)
            mdb_bind_column(table, i + 1, buffers[i].data(), &lengths[i]);
        mdb_rewind_table(table);
        while (mdb_fetch_row(table)) {
            if (t.rows.size() >= kRows) {
                mdb_close(mdb);
                refuse(u"more than 1,000,000 rows"_s);
            }
            QList<Cell> row;
            for (int i = 0; i < t.fields.size(); ++i) {
                const QString text = QString::fromUtf8(buffers[i].constData(), std::max(0, lengths[i])).trimmed();
                if (types[i] == MDB_BOOL) {
                    row << Cell(text == u"1"_s ? u"-1"_s : u"0"_s);
                } else if (text.isEmpty() && lengths[i] <= 0) {
                    row << Cell();
                } else if (types[i] == MDB_DATETIME) {
                    const QDateTime when = QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s);
                    row << (when.isValid() ? Cell(dayNumber(when)) : Cell());
                } else if (t.fields[i].kind == 'N') {
                    bool ok = false;
                    const double v = text.toDouble(&ok);
                    if (!ok) {
                        mdb_close(mdb);
                        refuse(u"a number column holds "_s + text);
                    }
                    row << Cell(text.contains(u'e', Qt::CaseInsensitive) ? numberText(v) : text);
                } else if (t.fields[i].kind == 'T') {
                    row << Cell(text);
                } else {
                    row << Cell();
                }
            }
            t.rows << row;
        }
    }
    mdb_free_tabledef(table);
    mdb_close(mdb);
    return t;
}

// ---- spreadsheets: the first row names the columns

// A column is a number when every cell below the names that holds something is one.
Table sheetTable(const QList<QList<Cell>>& grid, const QList<QList<bool>>& numeric)
{
    Table t;
    int width = 0;
    for (const QList<Cell>& r : grid)
        width = std::max(width, int(r.size()));
    if (width > kFields)
        refuse(u"more than 255 columns"_s);
    if (grid.size() > kRows + 1)
        refuse(u"more than 1,000,000 rows"_s);
    for (int c = 0; c < width; ++c) {
        Field f;
        const Cell name = grid.isEmpty() ? Cell() : grid.first().value(c);
        f.name = name && !name->trimmed().isEmpty() ? name->trimmed() : u"F"_s + QString::number(c + 1);
        bool allNumbers = true;
        int longest = 0;
        for (int r = 1; r < grid.size(); ++r) {
            const Cell v = grid[r].value(c);
            if (!v)
                continue;
            longest = std::max(longest, wj::text::ansiLen(*v));
            if (!numeric[r].value(c))
                allNumbers = false;
        }
        f.kind = allNumbers ? 'N' : 'T';
        f.size = allNumbers ? 8 : std::max(255, longest);
        t.fields << f;
    }
    for (int r = 1; r < grid.size(); ++r) {
        QList<Cell> row;
        for (int c = 0; c < width; ++c)
            row << grid[r].value(c);
        t.rows << row;
    }
    return t;
}

// The compound file's header must fit the file before freexl follows its
// sector chains: a header claiming sectors the file does not hold is refused.
void checkCompoundHeader(const QString& path)
{
    const QByteArray head = readHead(path, 512);
    if (head.size() < 512)
        refuse(u"not an .xls file"_s);
    const int shift = le16(head, 0x1E);
    if (shift != 9 && shift != 12)
        refuse(u"sector size"_s);
    const qint64 sector = qint64(1) << shift;
    const qint64 sectors = (QFileInfo(path).size() - 512 + sector - 1) / sector;
    const qint64 fat = le32(head, 0x2C);
    const qint64 miniFat = le32(head, 0x40);
    const qint64 difat = le32(head, 0x48);
    const quint32 directory = le32(head, 0x30);
    if (fat < 1 || fat + miniFat + difat > sectors || directory >= sectors)
        refuse(u"header does not fit the file"_s);
}

Table readXls(const QString& path)
{
    checkCompoundHeader(path);
    const void* handle = nullptr;
    if (freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        refuse(u"not a readable .xls file"_s);
    }
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets < 1) {
        freexl_close(handle);
        refuse(u"no worksheet"_s);
    }
    const char* sheetName = nullptr;
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_get_worksheet_name(handle, 0, &sheetName) != FREEXL_OK ||
        freexl_select_active_worksheet(handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
        freexl_close(handle);
        refuse(u"unreadable worksheet"_s);
    }
    if (rows > unsigned(kRows) + 1 || columns > kFields) {
        freexl_close(handle);
        refuse(u"worksheet over the limits"_s);
    }
    QList<QList<Cell>> grid;
    QList<QList<bool>> numeric;
    for (unsigned int r = 0; r < rows; ++r) {
        QList<Cell> row;
        QList<bool> isNumber;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK) {
                freexl_close(handle);
                refuse(u"unreadable cell"_s);
            }
            switch (cell.type) {
            case FREEXL_CELL_INT:
                row << Cell(QString::number(cell.value.int_value));
                isNumber << true;
                break;
            case FREEXL_CELL_DOUBLE:
                row << Cell(numberText(cell.value.double_value));
                isNumber << true;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: {
                const QString text = QString::fromUtf8(cell.value.text_value);
                row << (text.trimmed().isEmpty() ? Cell() : Cell(text.trimmed()));
                isNumber << false;
                break;
            }
            default:
                row << Cell();
                isNumber << false;
            }
        }
        grid << row;
        numeric << isNumber;
    }
    freexl_close(handle);
    return sheetTable(grid, numeric);
}

// The parts of an .xlsx archive, read with every inflated byte counted: the
// archive's own directory may claim anything.
class Archive
{
public:
    explicit Archive(const QString& path)
    {
        int error = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
        if (!m_zip)
            refuse(u"not a readable .xlsx file"_s);
    }
    ~Archive() { zip_discard(m_zip); }

    std::optional<QByteArray> part(const QString& name)
    {
        const QByteArray n = name.toUtf8();
        zip_file_t* file = zip_fopen(m_zip, n.constData(), 0);
        if (!file)
            return std::nullopt;
        QByteArray out;
        char buffer[65536];
        while (true) {
            const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
            if (got < 0) {
                zip_fclose(file);
                refuse(u"damaged archive part "_s + name);
            }
            if (got == 0)
                break;
            m_inflated += got;
            if (m_inflated > kInflatedBytes) {
                zip_fclose(file);
                refuse(u"archive inflates beyond 256 MiB"_s);
            }
            out.append(buffer, got);
        }
        zip_fclose(file);
        return out;
    }

private:
    zip_t* m_zip = nullptr;
    qint64 m_inflated = 0;
};

// Refuses a part with a document type: its entities could expand without end.
void checkToken(QXmlStreamReader& xml, const QString& part)
{
    if (xml.tokenType() == QXmlStreamReader::DTD || xml.tokenType() == QXmlStreamReader::EntityReference)
        refuse(u"a document type in "_s + part);
    if (xml.hasError())
        refuse(u"malformed "_s + part + u": "_s + xml.errorString());
}

int columnOf(QStringView ref)
{
    int c = 0;
    for (QChar ch : ref) {
        if (ch < u'A' || ch > u'Z')
            break;
        c = c * 26 + (ch.unicode() - u'A' + 1);
        if (c > kFields)
            refuse(u"more than 255 columns"_s);
    }
    return c - 1;
}

Table readXlsx(const QString& path)
{
    Archive zip(path);
    const std::optional<QByteArray> workbook = zip.part(u"xl/workbook.xml"_s);
    if (!workbook)
        refuse(u"no workbook"_s);
    QString sheetRel;
    {
        QXmlStreamReader xml(*workbook);
        while (!xml.atEnd() && sheetRel.isEmpty()) {
            xml.readNext();
            checkToken(xml, u"workbook"_s);
            if (xml.isStartElement() && xml.name() == u"sheet"_s)
                for (const QXmlStreamAttribute& a : xml.attributes())
                    if (a.name() == u"id"_s)
                        sheetRel = a.value().toString();
        }
    }
    if (sheetRel.isEmpty())
        refuse(u"no worksheet"_s);
    QString target;
    if (const std::optional<QByteArray> rels = zip.part(u"xl/_rels/workbook.xml.rels"_s)) {
        QXmlStreamReader xml(*rels);
        while (!xml.atEnd() && target.isEmpty()) {
            xml.readNext();
            checkToken(xml, u"relationships"_s);
            if (xml.isStartElement() && xml.name() == u"Relationship"_s &&
                xml.attributes().value(u"Id"_s) == sheetRel)
                target = xml.attributes().value(u"Target"_s).toString();
        }
    }
    if (target.isEmpty())
        refuse(u"no worksheet relationship"_s);
    target = target.startsWith(u'/') ? target.mid(1) : u"xl/"_s + target;

    QStringList shared;
    if (const std::optional<QByteArray> sst = zip.part(u"xl/sharedStrings.xml"_s)) {
        QXmlStreamReader xml(*sst);
        QString current;
        int phonetic = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            checkToken(xml, u"shared strings"_s);
            if (xml.isStartElement()) {
                if (xml.name() == u"si"_s)
                    current.clear();
                else if (xml.name() == u"rPh"_s)
                    ++phonetic;
                else if (xml.name() == u"t"_s && phonetic == 0)
                    current += xml.readElementText();
            } else if (xml.isEndElement()) {
                if (xml.name() == u"si"_s)
                    shared << current;
                else if (xml.name() == u"rPh"_s)
                    --phonetic;
            }
        }
    }

    const std::optional<QByteArray> sheet = zip.part(target);
    if (!sheet)
        refuse(u"no worksheet part"_s);
    QList<QList<Cell>> grid;
    QList<QList<bool>> numeric;
    QXmlStreamReader xml(*sheet);
    int rowIndex = -1;
    int column = -1;
    QString type;
    QString value;
    bool inValue = false;
    bool hasValue = false;
    while (!xml.atEnd()) {
        xml.readNext();
        checkToken(xml, u"worksheet"_s);
        if (xml.isStartElement()) {
            if (xml.name() == u"row"_s) {
                bool ok = false;
                const int r = xml.attributes().value(u"r"_s).toInt(&ok);
                rowIndex = ok && r > 0 ? r - 1 : rowIndex + 1;
                if (rowIndex > kRows)
                    refuse(u"more than 1,000,000 rows"_s);
                column = -1;
            } else if (xml.name() == u"c"_s) {
                const QStringView ref = xml.attributes().value(u"r"_s);
                column = ref.isEmpty() ? column + 1 : columnOf(ref);
                type = xml.attributes().value(u"t"_s).toString();
                value.clear();
                hasValue = false;
            } else if (xml.name() == u"v"_s || (xml.name() == u"t"_s && type == u"inlineStr"_s)) {
                inValue = true;
            }
        } else if (xml.isCharacters() && inValue) {
            value += xml.text();
            hasValue = true;
        } else if (xml.isEndElement()) {
            if (xml.name() == u"v"_s || xml.name() == u"t"_s) {
                inValue = false;
            } else if (xml.name() == u"c"_s && hasValue && column >= 0 && rowIndex >= 0) {
                Cell cell;
                bool number = false;
                if (type == u"s"_s) {
                    bool ok = false;
                    const int i = value.toInt(&ok);
                    if (!ok || i < 0 || i >= shared.size())
                        refuse(u"shared string out of range"_s);
                    cell = shared[i];
                } else if (type == u"str"_s || type == u"inlineStr"_s || type == u"e"_s) {
                    cell = value;
                } else if (type == u"b"_s) {
                    cell = value.trimmed() == u"1"_s ? u"-1"_s : u"0"_s;
                    number = true;
                } else {
                    bool ok = false;
                    const double v = value.toDouble(&ok);
                    if (!ok)
                        refuse(u"a number cell holds "_s + value);
                    cell = numberText(v);
                    number = true;
                }
                if (cell && cell->trimmed().isEmpty())
                    cell.reset();
                else if (cell && !number)
                    cell = cell->trimmed();
                while (grid.size() <= rowIndex) {
                    grid << QList<Cell>();
                    numeric << QList<bool>();
                }
                QList<Cell>& row = grid[rowIndex];
                QList<bool>& kinds = numeric[rowIndex];
                while (row.size() <= column) {
                    row << Cell();
                    kinds << false;
                }
                row[column] = cell;
                kinds[column] = number;
            }
        }
    }
    return sheetTable(grid, numeric);
}

Table readSheet(const QString& path)
{
    checkSize(path);
    const QByteArray head = readHead(path, 8);
    if (head.startsWith("PK\x03\x04"))
        return readXlsx(path);
    if (head == QByteArray::fromHex("D0CF11E0A1B11AE1"))
        return readXls(path);
    refuse(u"neither an .xls nor an .xlsx file"_s);
}

int usage()
{
    std::fprintf(stderr, "usage: wjjkread fields|rows dbf|sheet FILE\n"
                         "       wjjkread fields|rows mdb FILE TABLE\n"
                         "       wjjkread tables mdb FILE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 3)
        return usage();
    const QString& request = args[0];
    const QString& kind = args[1];
    const QString& path = args[2];
    if (request == u"tables"_s && kind == u"mdb"_s && args.size() == 3) {
        MdbHandle* mdb = openMdb(path);
        const QStringList names = mdbTables(mdb);
        mdb_close(mdb);
        put(QString::fromLatin1(protocol::kHeader));
        for (const QString& n : names)
            put(u"T\t"_s + protocol::escape(n));
        put(u"END\t"_s + QString::number(names.size()));
        return 0;
    }
    if (request != u"fields"_s && request != u"rows"_s)
        return usage();
    const bool withRows = request == u"rows"_s;
    Table t;
    if (kind == u"dbf"_s && args.size() == 3)
        t = readDbf(path, withRows);
    else if (kind == u"mdb"_s && args.size() == 4)
        t = readMdb(path, args[3], withRows);
    else if (kind == u"sheet"_s && args.size() == 3)
        t = readSheet(path);
    else
        return usage();
    writeTable(t, withRows);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
