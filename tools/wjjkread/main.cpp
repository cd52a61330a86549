// wjjkread: reads the field list, the table list or the rows of a dBase III
// file, an Access table or the first worksheet of a spreadsheet, and writes
// them in the data interface's line format (closing/readerprotocol.h).
//
//   wjjkread fields|rows dbf|sheet FILE
//   wjjkread fields|rows mdb FILE TABLE
//   wjjkread tables mdb FILE
//
// The libraries parse here, outside the payroll module, so that a malformed
// file costs this process and nothing more; the module starts it with limits
// on its address space and CPU time. Rows are written as they are read. Exit
// 0 done, 1 the file was refused (the reason on standard error), 2 wrong
// arguments.

#include "closing/readerprotocol.h"
#include "tools/wjjkread/readers.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
namespace protocol = wj::closing::protocol;
using wj::jkread::Cell;
using wj::jkread::Refused;
using wj::jkread::refuse;

namespace {

// The stream on a descriptor of its own: standard output is where the C
// libraries print what they have to say, and that must never pass for data.
class StreamWriter final : public wj::jkread::Sink
{
public:
    StreamWriter(FILE* out, FILE* stray)
        : m_out(out)
        , m_stray(stray)
    {
        put(QString::fromLatin1(protocol::kHeader));
    }

    void field(char kind, int size, const QString& name) override
    {
        if (m_rows > 0)
            refuse(u"a field after the rows"_s);
        put(u"F\t"_s + QChar(QLatin1Char(kind)) + u'\t' + QString::number(size) + u'\t' + protocol::escape(name));
        ++m_fields;
    }

    void row(const QList<Cell>& cells) override
    {
        if (cells.size() > m_fields)
            refuse(u"a row wider than its fields"_s);
        QString line = u"R"_s;
        for (qsizetype i = 0; i < m_fields; ++i) {
            const Cell c = cells.value(i);
            line += u'\t' + (c ? protocol::escape(*c) : protocol::nullValue());
        }
        put(line);
        ++m_rows;
    }

    void table(const QString& name)
    {
        put(u"T\t"_s + protocol::escape(name));
        ++m_tables;
    }

    void end(qint64 count)
    {
        checkStray();
        put(u"END\t"_s + QString::number(count));
        if (std::fflush(m_out) != 0)
            refuse(u"cannot write the output"_s);
    }

    qint64 fields() const { return m_fields; }
    qint64 rows() const { return m_rows; }
    qint64 tables() const { return m_tables; }

private:
    void put(const QString& line)
    {
        const QByteArray bytes = line.toUtf8() + '\n';
        if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_out) != size_t(bytes.size()))
            refuse(u"cannot write the output"_s);
    }

    // A library that printed anything was not reading what it should.
    void checkStray()
    {
        std::fflush(stdout);
        const long printed = std::ftell(m_stray);
        if (printed <= 0)
            return;
        std::rewind(m_stray);
        char said[200] = {};
        const size_t got = std::fread(said, 1, sizeof said - 1, m_stray);
        refuse(u"the library printed: "_s + QString::fromLocal8Bit(said, qsizetype(got)).trimmed());
    }

    FILE* m_out;
    FILE* m_stray;
    qint64 m_fields = 0;
    qint64 m_rows = 0;
    qint64 m_tables = 0;
};

int usage()
{
    std::fprintf(stderr, "usage: wjjkread fields|rows dbf|sheet FILE\n"
                         "       wjjkread fields|rows mdb FILE TABLE\n"
                         "       wjjkread tables mdb FILE\n");
    return 2;
}

// The soft CPU limit the module sets: say so before the hard limit ends the process.
extern "C" void overCpuTime(int)
{
    static const char why[] = "wjjkread: over its CPU time\n";
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, why, sizeof why - 1);
    _exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGXCPU, overCpuTime);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 3)
        return usage();
    const QString& request = args[0];
    const QString& kind = args[1];
    const QString& path = args[2];
    const bool tables = request == u"tables"_s && kind == u"mdb"_s && args.size() == 3;
    const bool withRows = request == u"rows"_s;
    if (!tables && request != u"fields"_s && !withRows)
        return usage();
    if (!tables && !((kind == u"dbf"_s || kind == u"sheet"_s) && args.size() == 3) &&
        !(kind == u"mdb"_s && args.size() == 4))
        return usage();

    // The stream keeps the real standard output; descriptor 1 goes to a
    // scratch file that is looked at before the end.
    const int streamFd = dup(STDOUT_FILENO);
    FILE* stream = streamFd >= 0 ? fdopen(streamFd, "w") : nullptr;
    FILE* stray = std::tmpfile();
    if (!stream || !stray || dup2(fileno(stray), STDOUT_FILENO) < 0) {
        std::fprintf(stderr, "wjjkread: cannot set up the output\n");
        return 1;
    }
    try {
        StreamWriter out(stream, stray);
        if (tables) {
            for (const QString& name : wj::jkread::mdbTables(path))
                out.table(name);
            out.end(out.tables());
            return 0;
        }
        if (kind == u"dbf"_s)
            wj::jkread::readDbf(path, withRows, out);
        else if (kind == u"mdb"_s)
            wj::jkread::readMdb(path, args[3], withRows, out);
        else
            wj::jkread::readSheet(path, withRows, out);
        out.end(withRows ? out.rows() : out.fields());
        return 0;
    } catch (const Refused& r) {
        std::fprintf(stderr, "wjjkread: %s\n", r.why.toUtf8().constData());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "wjjkread: over its memory limit\n");
    }
    return 1;
}
