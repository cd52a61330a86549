/*
 * Turns dBase files, Access tables and first worksheets into sink calls: one field() per column
 * and then, if withRows is set, one row() per record. File size and format limits are checked
 * before the bulk of the data is read. dBase and Access columns come from the file's own
 * definitions, while a spreadsheet is scanned once for its column kinds and walked again for its
 * rows. Failed checks throw Refused through refuse(), and the library handles close as the stack
 * unwinds. A refusal can follow rows already handed over, so the output is complete only once the
 * reader returns.
 */
#include "tools/wjjkread/readers.h"

#include "closing/readerprotocol.h"
#include "platform/text/gbktext.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <freexl.h>
#include <mdbtools.h>
#include <shapefil.h>
#include <zip.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace wj::jkread {

using wj::closing::limits::kFields;
using wj::closing::limits::kFileBytes;
using wj::closing::limits::kInflatedBytes;
using wj::closing::limits::kRows;

// Does not return: callers dereference handles and index buffers right after a check that ends
// here.
void refuse(const QString& why)
{
    throw Refused{why};
}

namespace {

// Closes a library's handle however the reading ends.
template<typename T, auto Close> struct Closer
{
    // The close function is a template argument, so the deleter holds no state and one template
    // serves each library.
    void operator()(T* handle) const
    {
        if (handle)
            Close(handle);
    }
};

// A double as the decimal it was meant to be: 15 significant digits, no exponent.
QString numberText(double v)
{
    // Infinity and NaN have no decimal form, so they end the reading.
    if (!std::isfinite(v))
        refuse(u"a number out of range"_s);
    // 15 digits drop the binary noise: 0.30000000000000004 comes out as 0.3.
    QString s = QString::number(v, 'g', 15);
    // Very large or small values would get an exponent; fixed notation replaces it, so 1e-05
    // becomes 0.000010.
    if (s.contains(u'e') || s.contains(u'E'))
        s = QString::number(v, 'f', 6);
    return s;
}

// Days from 1899-12-30, the day number the old staging gave a date.
QString dayNumber(const QDateTime& when)
{
    static const QDate origin(1899, 12, 30);
    const qint64 days = origin.daysTo(when.date());
    // Integer division drops the milliseconds, so a time within the first second of the day counts
    // as midnight.
    const int seconds = when.time().isValid() ? when.time().msecsSinceStartOfDay() / 1000 : 0;
    if (seconds == 0)
        return QString::number(days);
    // The time is the fraction of a day: 1900-01-01 12:00 is day 2 plus 43200 / 86400, which gives
    // 2.5.
    return numberText(double(days) + seconds / 86400.0);
}

// Returns fewer than n bytes when the file is shorter, so callers compare the length or the whole
// content before indexing.
QByteArray readHead(const QString& path, int n)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        refuse(u"cannot open "_s + path);
    return f.read(n);
}

// Also refuses a directory, since isFile() is false for one.
void checkSize(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        refuse(u"no such file"_s);
    if (info.size() > kFileBytes)
        refuse(u"file over 256 MiB"_s);
}

// The caller guarantees four bytes from at. The quint8 casts stop a byte of 0x80 or more from
// being sign-extended over the higher ones; 10 27 00 00 reads as 10000.
quint32 le32(const QByteArray& b, int at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16 |
           quint32(quint8(b[at + 3])) << 24;
}
quint16 le16(const QByteArray& b, int at)
{
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

// A cell counts as soon as it is not null, so a cell with an empty string would count too; the
// spreadsheet readers turn blank text into null beforehand.
bool holdsSomething(const QList<Cell>& cells)
{
    for (const Cell& c : cells)
        if (c)
            return true;
    return false;
}

} // namespace

// ---- dBase III

void readDbf(const QString& path, bool withRows, Sink& sink)
{
    checkSize(path);
    // The header's counts must fit the file before the library reads by them.
    const QByteArray head = readHead(path, 32);
    if (head.size() < 32)
        refuse(u"not a dBase file"_s);
    // Kept in 64 bits: a 32-bit record count times a 16-bit record length cannot overflow in the
    // check below.
    const qint64 records = le32(head, 4);
    const qint64 headerBytes = le16(head, 8);
    const qint64 recordBytes = le16(head, 10);
    const qint64 fileBytes = QFileInfo(path).size();
    // A header is 32 bytes, 32 more for each field and a terminator byte: three fields take 129
    // bytes, and (129 - 33) / 32 gives 3 again.
    if (headerBytes < 33 || recordBytes < 1 || (headerBytes - 33) / 32 > kFields ||
        headerBytes + records * recordBytes > fileBytes)
        refuse(u"header does not fit the file"_s);
    if (records > kRows)
        refuse(u"more than 1,000,000 rows"_s);

    const std::unique_ptr<DBFInfo, Closer<DBFInfo, DBFClose>> dbf(
        DBFOpen(QFile::encodeName(path).constData(), "rb"));
    if (!dbf)
        refuse(u"not a dBase file"_s);
    const int n = DBFGetFieldCount(dbf.get());
    if (n < 1 || n > kFields)
        refuse(u"field count"_s);
    // The native type letters are kept for the rows, because N, F, D and L share the kind 'N' but
    // convert differently.
    QList<char> native;
    for (int i = 0; i < n; ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        DBFGetFieldInfo(dbf.get(), i, name, &width, &decimals);
        const char type = DBFGetNativeFieldType(dbf.get(), i);
        // A type not listed below stays 'X'; its values still go out as text through the default
        // case of the row loop.
        char kind = 'X';
        switch (type) {
        case 'C': kind = 'T'; break;
        case 'N':
        case 'F':
        case 'D':
        case 'L': kind = 'N'; break;
        default: break;
        }
        native << type;
        sink.field(kind, width, wj::text::fromGbk(QByteArrayView(name)).trimmed());
    }
    if (!withRows)
        return;
    const int count = DBFGetRecordCount(dbf.get());
    QList<Cell> row;
    for (int r = 0; r < count; ++r) {
        row.clear();
        for (int i = 0; i < n; ++i) {
            const char* raw = DBFReadStringAttribute(dbf.get(), r, i);
            if (!raw)
                refuse(u"unreadable record"_s);
            // Converted to a QString at once, because the library may reuse the buffer behind raw
            // on its next call. Fields are padded with blanks, so one that is empty after trimming
            // becomes null.
            const QString text = wj::text::fromGbk(QByteArrayView(raw)).trimmed();
            if (DBFIsAttributeNULL(dbf.get(), r, i) || text.isEmpty()) {
                row << Cell();
                continue;
            }
            switch (native[i]) {
            case 'N':
            case 'F': {
                bool ok = false;
                // The double serves to validate the text and to recognise zero: "+12.50" goes out
                // as 12.50, "0.00" as 0, and "***" is refused.
                const double v = text.toDouble(&ok);
                if (!ok)
                    refuse(u"a number field holds "_s + text);
                // The field's own digits are the value: no double round trip.
                row << Cell(text.startsWith(u'+') ? text.mid(1) : (v == 0 ? u"0"_s : text));
                break;
            }
            case 'D': {
                const QDate d = QDate::fromString(text, u"yyyyMMdd"_s);
                // 20240131 becomes 45322. Text that is no calendar date becomes null and does not
                // end the reading.
                row << (d.isValid() ? Cell(dayNumber(QDateTime(d, QTime(0, 0)))) : Cell());
                break;
            }
            case 'L': {
                const QChar c = text.at(0).toUpper();
                // True is -1, as in the Access and .xlsx readers; T and Y count as true in either
                // case, other letters as false.
                row << Cell((c == u'T' || c == u'Y') ? u"-1"_s : u"0"_s);
                break;
            }
            default: row << Cell(text);
            }
        }
        sink.row(row);
    }
}

// ---- Access through libmdb

namespace {

using MdbFile = std::unique_ptr<MdbHandle, Closer<MdbHandle, mdb_close>>;
using MdbTable = std::unique_ptr<MdbTableDef, Closer<MdbTableDef, mdb_free_tabledef>>;

// The caller owns the handle; anything libmdb hands out from it must be used or copied before the
// returned object goes.
MdbFile openMdb(const QString& path)
{
    checkSize(path);
    // Jet 3 text is in the code page of the system that wrote it; libmdb reads
    // the setting when the file opens and has no call for it.
    if (!std::getenv("MDB_JET3_CHARSET"))
        setenv("MDB_JET3_CHARSET", "CP936", 1);
    MdbFile mdb(mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS));
    if (!mdb)
        refuse(u"not an Access file"_s);
    // readMdb parses dates with the matching pattern yyyy-MM-dd HH:mm:ss. If one changes without
    // the other, dates no longer parse and come out null.
    mdb_set_date_fmt(mdb.get(), "%Y-%m-%d %H:%M:%S");
    return mdb;
}

// Names are copied out of the catalog, so the list outlives the handle.
QStringList tablesOf(MdbHandle* mdb)
{
    if (!mdb_read_catalog(mdb, MDB_TABLE))
        refuse(u"no catalog"_s);
    QStringList names;
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        // System tables are left out here, and so readMdb refuses them by name as well.
        if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry))
            continue;
        names << QString::fromUtf8(entry->object_name);
    }
    return names;
}

} // namespace

QStringList mdbTables(const QString& path)
{
    const MdbFile mdb = openMdb(path);
    return tablesOf(mdb.get());
}

// The name must match an entry of tablesOf exactly, including case. Columns are announced from the
// table definition, then each fetched row is converted from text buffers bound to the columns.
void readMdb(const QString& path, const QString& tableName, bool withRows, Sink& sink)
{
    const MdbFile mdb = openMdb(path);
    if (!tablesOf(mdb.get()).contains(tableName))
        refuse(u"no such table"_s);
    QByteArray name = tableName.toUtf8();
    // Declared after mdb, so it is destroyed first and the definition is freed while its file is
    // still open.
    const MdbTable table(mdb_read_table_by_name(mdb.get(), name.data(), MDB_TABLE));
    if (!table || !mdb_read_columns(table.get()))
        refuse(u"unreadable table"_s);
    if (table->num_cols < 1 || table->num_cols > unsigned(kFields))
        refuse(u"field count"_s);
    QList<int> types;
    QList<char> kinds;
    for (unsigned int i = 0; i < table->num_cols; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        char kind = 'X';
        switch (col->col_type) {
        case MDB_TEXT:
        case MDB_MEMO: kind = 'T'; break;
        case MDB_BOOL:
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT:
        case MDB_MONEY:
        case MDB_FLOAT:
        case MDB_DOUBLE:
        case MDB_NUMERIC:
        case MDB_DATETIME: kind = 'N'; break;
        default: break;
        }
        // The column type is kept beside the kind because yes/no and date columns are 'N' too but
        // need their own conversion.
        types << col->col_type;
        kinds << kind;
        sink.field(kind, col->col_size, QString::fromUtf8(col->name));
    }
    if (!withRows)
        return;
    const qsizetype width = kinds.size();
    // mdb_fetch_row writes into these buffers and lengths by address. Neither list may be resized
    // or copied and then changed between the binding and the last fetch.
    QList<QByteArray> buffers(width, QByteArray(MDB_BIND_SIZE, '\0'));
    QList<int> lengths(width, 0);
    // The byte arrays start out sharing one block; the non-const data() detaches each, giving
    // every column memory of its own. libmdb numbers bound columns from 1.
    for (qsizetype i = 0; i < width; ++i)
        mdb_bind_column(table.get(), int(i) + 1, buffers[i].data(), &lengths[i]);
    mdb_rewind_table(table.get());
    qint64 fetched = 0;
    QList<Cell> row;
    while (mdb_fetch_row(table.get())) {
        // Counts before converting, so the first row over the limit is refused and not handed
        // over; the total is compared with the definition at the end.
        if (++fetched > kRows)
            refuse(u"more than 1,000,000 rows"_s);
        row.clear();
        for (qsizetype i = 0; i < width; ++i) {
            // A negative length is raised to zero, since fromUtf8 takes a negative size to mean
            // text up to the terminator.
            const QString text = QString::fromUtf8(buffers[i].constData(), std::max(0, lengths[i])).trimmed();
            if (types[i] == MDB_BOOL) {
                // Tested ahead of the empty check, so a yes/no column yields -1 or 0 and never
                // null.
                row << Cell(text == u"1"_s ? u"-1"_s : u"0"_s);
            } else if (text.isEmpty() && lengths[i] <= 0) {
                row << Cell();
            } else if (types[i] == MDB_DATETIME) {
                // Relies on the format set in openMdb; text that does not parse becomes null.
                const QDateTime when = QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s);
                row << (when.isValid() ? Cell(dayNumber(when)) : Cell());
            } else if (kinds[i] == 'N') {
                bool ok = false;
                const double v = text.toDouble(&ok);
                if (!ok)
                    refuse(u"a number column holds "_s + text);
                // The library's digits are kept as they stand, so 12.50 stays 12.50; only an
                // exponent is rewritten, 1.5e+10 becoming 15000000000.
                row << Cell(text.contains(u'e', Qt::CaseInsensitive) ? numberText(v) : text);
            } else if (kinds[i] == 'T') {
                // Text made of blanks has a length above zero and so arrives here as an empty
                // string, not as null.
                row << Cell(text);
            } else {
                // Columns of kind 'X' still fill their place with null, which keeps the later
                // cells under their own fields.
                row << Cell();
            }
        }
        sink.row(row);
    }
    // libmdb ends a table at the first page it cannot follow as if the rows
    // had run out: the count the table's definition keeps tells the two apart.
    if (fetched != qint64(table->num_rows))
        refuse(u"table %1: %2 of %3 rows readable"_s.arg(tableName).arg(fetched).arg(table->num_rows));
}

// ---- spreadsheets: the first row names the columns

namespace {

// What the first pass learns of a column: a column is a number when every
// cell below the names that holds something is one.
struct ColumnScan
{
    Cell name;
    // Starts true and is only ever cleared, so a column with nothing below its name is announced
    // as a number.
    bool allNumbers = true;
    // The longest value below the names, as measured by wj::text::ansiLen; it matters only if the
    // column turns out to be text.
    int longest = 0;
};

// Collects what a spreadsheet's fields need. Every row goes through add() before fields() is
// called, because a single text cell in the last row still changes the kind of its column.
class SheetScan
{
public:
    // A row of the sheet by its index from 0; row 0 holds the names.
    void add(qint64 index, const QList<Cell>& cells, const QList<bool>& numeric)
    {
        if (cells.size() > kFields)
            refuse(u"more than 255 columns"_s);
        // Rows differ in width, so the list grows to the widest one seen; columns found late start
        // with no name.
        while (m_columns.size() < cells.size())
            m_columns << ColumnScan();
        for (qsizetype c = 0; c < cells.size(); ++c) {
            if (index == 0) {
                m_columns[c].name = cells[c];
                continue;
            }
            // Empty cells say nothing about the kind, so gaps in a column of numbers leave it
            // numeric.
            if (!cells[c])
                continue;
            m_columns[c].longest = std::max(m_columns[c].longest, wj::text::ansiLen(*cells[c]));
            if (!numeric.value(c))
                m_columns[c].allNumbers = false;
        }
    }
    // Makes room for columns that the sheet declares but that no row reaches; it does not shrink
    // the list.
    void widen(int columns)
    {
        while (m_columns.size() < columns)
            m_columns << ColumnScan();
    }
    void fields(Sink& sink) const
    {
        for (qsizetype c = 0; c < m_columns.size(); ++c) {
            const ColumnScan& s = m_columns[c];
            // A blank or missing heading gets its position counted from 1: the third column
            // becomes F3.
            const QString name = s.name && !s.name->trimmed().isEmpty() ? s.name->trimmed()
                                                                        : u"F"_s + QString::number(c + 1);
            // Numbers are announced with size 8. Text gets at least 255: a longest value of 40
            // gives 255, one of 300 gives 300.
            sink.field(s.allNumbers ? 'N' : 'T', s.allNumbers ? 8 : std::max(255, s.longest), name);
        }
    }

private:
    QList<ColumnScan> m_columns;
};

// The compound file's header must fit the file before freexl follows its
// sector chains: a header claiming sectors the file does not hold is refused.
void checkCompoundHeader(const QString& path)
{
    const QByteArray head = readHead(path, 512);
    if (head.size() < 512)
        refuse(u"not an .xls file"_s);
    const int shift = le16(head, 0x1E);
    // The header stores the sector size as a power of two: 9 means 512 bytes and 12 means 4096.
    if (shift != 9 && shift != 12)
        refuse(u"sector size"_s);
    const qint64 sector = qint64(1) << shift;
    // Rounds up, so a partly filled last sector counts: a file of 1,600 bytes has 1,088 after the
    // header, which is three sectors of 512.
    const qint64 sectors = (QFileInfo(path).size() - 512 + sector - 1) / sector;
    const qint64 fat = le32(head, 0x2C);
    const qint64 miniFat = le32(head, 0x40);
    const qint64 difat = le32(head, 0x48);
    const quint32 directory = le32(head, 0x30);
    // The three counts are added in 64 bits and cannot wrap around. The directory is a sector
    // index from 0, hence >= where the counts use >.
    if (fat < 1 || fat + miniFat + difat > sectors || directory >= sectors)
        refuse(u"header does not fit the file"_s);
}

// Gives freexl_close the void signature used with Closer; its status is dropped, as nothing is
// left to do with it.
void closeXls(const void* handle)
{
    freexl_close(handle);
}

// freexl answers a failed allocation like any other failure: the limit on
// the process is the likelier reason then, and the one to give.
void checkXls(int status, const QString& what)
{
    if (status == FREEXL_INSUFFICIENT_MEMORY)
        refuse(u"over its memory limit"_s);
    if (status != FREEXL_OK)
        refuse(what);
}

void readXls(const QString& path, bool withRows, Sink& sink)
{
    checkCompoundHeader(path);
    const void* opened = nullptr;
    const int status = freexl_open(QFile::encodeName(path).constData(), &opened);
    // Takes ownership before the status is checked, so a handle set by a failing open is closed as
    // well.
    const std::unique_ptr<const void, Closer<const void, closeXls>> handle(opened);
    checkXls(status, u"not a readable .xls file"_s);
    unsigned int sheets = 0;
    checkXls(freexl_get_info(handle.get(), FREEXL_BIFF_SHEET_COUNT, &sheets), u"no worksheet"_s);
    if (sheets < 1)
        refuse(u"no worksheet"_s);
    const char* sheetName = nullptr;
    unsigned int rows = 0;
    unsigned short columns = 0;
    checkXls(freexl_get_worksheet_name(handle.get(), 0, &sheetName), u"unreadable worksheet"_s);
    checkXls(freexl_select_active_worksheet(handle.get(), 0), u"unreadable worksheet"_s);
    checkXls(freexl_worksheet_dimensions(handle.get(), &rows, &columns), u"unreadable worksheet"_s);
    // One row more than the limit is allowed, because row 0 holds the names.
    if (rows > unsigned(kRows) + 1 || columns > kFields)
        refuse(u"worksheet over the limits"_s);

    // One row of cells, as wide as its last cell holding something.
    QList<Cell> cells;
    QList<bool> numeric;
    // Refills the two shared lists for row r, which stay equal in length; a row is valid only
    // until the next call.
    const auto readRow = [&](unsigned int r) {
        cells.clear();
        numeric.clear();
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle.get(), r, c, &cell) != FREEXL_OK)
                refuse(u"unreadable cell"_s);
            switch (cell.type) {
            case FREEXL_CELL_INT:
                cells << Cell(QString::number(cell.value.int_value));
                numeric << true;
                break;
            case FREEXL_CELL_DOUBLE:
                cells << Cell(numberText(cell.value.double_value));
                numeric << true;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: {
                // freexl hands dates and times over as text, so one below the names makes its
                // column a text column.
                const QString text = QString::fromUtf8(cell.value.text_value).trimmed();
                cells << (text.isEmpty() ? Cell() : Cell(text));
                numeric << false;
                break;
            }
            default:
                cells << Cell();
                numeric << false;
            }
        }
        while (!cells.isEmpty() && !cells.last()) {
            cells.removeLast();
            numeric.removeLast();
        }
    };
    // Two passes over the cells freexl holds: the kinds need every row before
    // the first one can be written.
    SheetScan scan;
    // Rows are trimmed at the end, so the declared width is set here; otherwise columns without
    // content would get no field.
    scan.widen(columns);
    for (unsigned int r = 0; r < rows; ++r) {
        readRow(r);
        scan.add(r, cells, numeric);
    }
    scan.fields(sink);
    if (!withRows)
        return;
    for (unsigned int r = 1; r < rows; ++r) {
        readRow(r);
        // Blank rows between or after the data are left out, so the sink's row count can be below
        // the sheet's.
        if (holdsSomething(cells))
            sink.row(cells);
    }
}

void discardZip(zip_t* z)
{
    zip_discard(z);
}
void closeZipFile(zip_file_t* f)
{
    zip_fclose(f);
}

// The parts of an .xlsx archive, read with every inflated byte counted: the
// archive's own directory may claim anything.
class Archive
{
public:
    explicit Archive(const QString& path)
    {
        int error = 0;
        m_zip.reset(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error));
        if (!m_zip)
            refuse(u"not a readable .xlsx file"_s);
    }

    // A part that is absent gives nullopt and the caller decides: the workbook is required, the
    // shared strings are not.
    std::optional<QByteArray> part(const QString& name)
    {
        const QByteArray n = name.toUtf8();
        const std::unique_ptr<zip_file_t, Closer<zip_file_t, closeZipFile>> file(zip_fopen(m_zip.get(), n.constData(), 0));
        if (!file)
            return std::nullopt;
        QByteArray out;
        char buffer[65536];
        while (true) {
            const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
            if (got < 0)
                refuse(u"damaged archive part "_s + name);
            if (got == 0)
                break;
            // The total runs across all parts read through this object. After a part of 100 MiB, a
            // second one is refused once it passes 156 MiB, and before the excess chunk is stored.
            m_inflated += got;
            if (m_inflated > kInflatedBytes)
                refuse(u"archive inflates beyond 256 MiB"_s);
            out.append(buffer, got);
        }
        return out;
    }

private:
    std::unique_ptr<zip_t, Closer<zip_t, discardZip>> m_zip;
    qint64 m_inflated = 0;
};

// Refuses a part with a document type: its entities could expand without end.
void checkToken(QXmlStreamReader& xml, const QString& part)
{
    // Must follow each readNext(): atEnd() also turns true on an error, and without this check a
    // damaged document would look like one that ended.
    if (xml.tokenType() == QXmlStreamReader::DTD || xml.tokenType() == QXmlStreamReader::EntityReference)
        refuse(u"a document type in "_s + part);
    if (xml.hasError())
        refuse(u"malformed "_s + part + u": "_s + xml.errorString());
}

// Reads the letters as base 26 with A as 1: AB12 gives 1 * 26 + 2 = 28, so index 27. A reference
// without leading capitals gives -1, and walkSheet skips that cell. Checking the limit inside the
// loop keeps long references from overflowing.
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

// Walks the worksheet part and hands over each row as it closes, as wide as
// its last cell holding a value. Rows come in ascending order, as every
// writer of the format puts them.
template<typename OnRow> void walkSheet(const QByteArray& sheet, const QStringList& shared, OnRow onRow)
{
    QXmlStreamReader xml(sheet);
    qint64 rowIndex = -1;
    qint64 lastRow = -1;
    int column = -1;
    QString type;
    QString value;
    bool inValue = false;
    bool hasValue = false;
    bool inRow = false;
    QList<Cell> cells;
    QList<bool> numeric;
    while (!xml.atEnd()) {
        xml.readNext();
        checkToken(xml, u"worksheet"_s);
        if (xml.isStartElement()) {
            if (xml.name() == u"row"_s) {
                bool ok = false;
                const int r = xml.attributes().value(u"r"_s).toInt(&ok);
                // The r attribute counts from 1, so r="5" is index 4; a row without a usable one
                // follows the previous row.
                rowIndex = ok && r > 0 ? r - 1 : rowIndex + 1;
                if (rowIndex > kRows)
                    refuse(u"more than 1,000,000 rows"_s);
                // Equal indexes are refused too, so no row is handed over twice and a second row 0
                // cannot replace the names.
                if (rowIndex <= lastRow)
                    refuse(u"rows out of order"_s);
                lastRow = rowIndex;
                column = -1;
                inRow = true;
                cells.clear();
                numeric.clear();
            } else if (xml.name() == u"c"_s) {
                const QStringView ref = xml.attributes().value(u"r"_s);
                // A cell without a reference stands right after the previous one; column was set
                // to -1 at the row's start, so the first gets 0.
                column = ref.isEmpty() ? column + 1 : columnOf(ref);
                if (column >= kFields)
                    refuse(u"more than 255 columns"_s);
                type = xml.attributes().value(u"t"_s).toString();
                value.clear();
                hasValue = false;
            } else if (xml.name() == u"v"_s || (xml.name() == u"t"_s && type == u"inlineStr"_s)) {
                inValue = true;
            }
        } else if (xml.isCharacters() && inValue) {
            // Text may arrive in several pieces, and an inline string may have several runs, so it
            // is appended. Formula text is passed over because inValue is false there.
            value += xml.text();
            hasValue = true;
        } else if (xml.isEndElement()) {
            if (xml.name() == u"v"_s || xml.name() == u"t"_s) {
                inValue = false;
            } else if (xml.name() == u"row"_s && inRow) {
                inRow = false;
                onRow(rowIndex, cells, numeric);
            } else if (xml.name() == u"c"_s && hasValue && column >= 0 && inRow) {
                Cell cell;
                bool number = false;
                if (type == u"s"_s) {
                    bool ok = false;
                    const int i = value.toInt(&ok);
                    // The value is an index into the shared strings; without that part the list is
                    // empty and every such cell is refused.
                    if (!ok || i < 0 || i >= shared.size())
                        refuse(u"shared string out of range"_s);
                    cell = shared[i];
                } else if (type == u"str"_s || type == u"inlineStr"_s || type == u"e"_s) {
                    // Error values such as #DIV/0! are kept as text and so make their column a
                    // text column.
                    cell = value;
                } else if (type == u"b"_s) {
                    cell = value.trimmed() == u"1"_s ? u"-1"_s : u"0"_s;
                    number = true;
                } else {
                    bool ok = false;
                    // The remaining types, a missing one included, must hold a number. A date
                    // stored as a day number goes out as that number, since cell styles are not
                    // read.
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
                // Fills the gap up to the cell: with A present and D next, size 1 grows to 4,
                // leaving B and C null.
                while (cells.size() <= column) {
                    cells << Cell();
                    numeric << false;
                }
                cells[column] = cell;
                numeric[column] = number;
            }
        }
    }
}

// Follows the archive's own links: the workbook names the first sheet's relationship, the
// relationships give its part, and the shared strings must be loaded before that part is walked.
void readXlsx(const QString& path, bool withRows, Sink& sink)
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
    // A leading slash means a path from the archive's root, where entry names have none. Otherwise
    // it is relative to xl/: worksheets/sheet1.xml becomes xl/worksheets/sheet1.xml.
    target = target.startsWith(u'/') ? target.mid(1) : u"xl/"_s + target;

    QStringList shared;
    if (const std::optional<QByteArray> sst = zip.part(u"xl/sharedStrings.xml"_s)) {
        QXmlStreamReader xml(*sst);
        QString current;
        // Text inside rPh is a reading aid for the string, not part of it, and is skipped while
        // this depth is above zero.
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
                // An entry without text is added as well, because cells refer to the strings by
                // position.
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
    // Two passes over the part: the kinds need every row before the first one
    // can be written.
    SheetScan scan;
    // The part stays in memory, so both walks see the same rows and the second cannot meet a
    // column the first did not announce.
    walkSheet(*sheet, shared,
              [&](qint64 index, const QList<Cell>& cells, const QList<bool>& numeric) { scan.add(index, cells, numeric); });
    scan.fields(sink);
    if (!withRows)
        return;
    walkSheet(*sheet, shared, [&](qint64 index, QList<Cell>& cells, const QList<bool>&) {
        // walkSheet leaves a null at the end when the last cell held only blanks. The trimmed list
        // is its own, which it clears at the next row.
        while (!cells.isEmpty() && !cells.last())
            cells.removeLast();
        if (index > 0 && holdsSomething(cells))
            sink.row(cells);
    });
}

} // namespace

void readSheet(const QString& path, bool withRows, Sink& sink)
{
    checkSize(path);
    // The leading bytes choose the parser, so a spreadsheet with the wrong extension is still
    // read. A shorter file matches neither signature and is refused.
    const QByteArray head = readHead(path, 8);
    if (head.startsWith("PK\x03\x04"))
        return readXlsx(path, withRows, sink);
    if (head == QByteArray::fromHex("D0CF11E0A1B11AE1"))
        return readXls(path, withRows, sink);
    refuse(u"neither an .xls nor an .xlsx file"_s);
}

} // namespace wj::jkread
