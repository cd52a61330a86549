#pragma once

#include "closing/interfacedef.h"
#include "closing/readerprotocol.h"
#include "platform/core/result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace wj::closing {

// A field of a database file or a spreadsheet column.
struct SourceField
{
    enum class Kind
    {
        Text,
        Number,
        Other, // memo, OLE, binary, GUID: listed, never imported
    };
    QString name;
    Kind kind = Kind::Text;
    int size = 0;

    bool operator==(const SourceField&) const = default;
};

// A source table: its fields and, when asked for, its rows (text as QString,
// numbers as decimal text, Null for an empty value).
struct SourceTable
{
    QList<SourceField> fields;
    QList<QVariantList> rows;
};

// Parses the reader program's output strictly; anything out of form is an
// Error (kind Invalid) naming the line.
enum class ReaderRequest
{
    Fields,
    Rows,
    Tables,
};
Result<SourceTable> parseReaderOutput(const QByteArray& output, ReaderRequest request);
Result<QStringList> parseTableList(const QByteArray& output);

// Watches a run of the reader from a window: begin comes once the reader
// runs, with the call that stops it (the run then fails as Cancelled), end
// when it has ended however it ended. While a watch is set the run waits in
// an event loop, so that the window keeps answering.
class ReaderWatch
{
public:
    virtual ~ReaderWatch() = default;
    virtual void begin(std::function<void()> stop) = 0;
    virtual void end() = 0;
};

// The C libraries that read dBase, Access and spreadsheet files run in the
// small program wjjkread, started without a shell for each request: a file
// that makes a library crash, hang or write nonsense fails the request and
// nothing else. The program runs with limits on its address space and CPU
// time. Paths and table names travel as arguments, never in SQL.
class SourceProgram
{
public:
    // An empty path means WA_JKREAD when set, else wjjkread beside the program.
    explicit SourceProgram(QString program = {});

    const QString& program() const { return m_program; }
    void setTimeout(int ms) { m_timeoutMs = ms; }
    void setLimits(qint64 bytes, int cpuSeconds)
    {
        m_limitBytes = bytes;
        m_limitCpuSeconds = cpuSeconds;
    }
    // Nothing: the run blocks the caller's thread until the reader ends.
    void setWatch(ReaderWatch* watch) { m_watch = watch; }

    Result<QList<SourceField>> fields(SourceKind kind, const QString& path, const QString& table = {});
    Result<SourceTable> rows(SourceKind kind, const QString& path, const QString& table = {});
    Result<QStringList> tables(const QString& path);

    static QString defaultProgram();
    static QString kindArgument(SourceKind kind);

private:
    Result<QByteArray> run(const QStringList& arguments);

    QString m_program;
    int m_timeoutMs = limits::kRunMs;
    qint64 m_limitBytes = limits::kReaderBytes;
    int m_limitCpuSeconds = limits::kReaderCpuSeconds;
    ReaderWatch* m_watch = nullptr;
};

} // namespace wj::closing
