/*
 * Runs the external reader once for each request and turns what it prints into fields, rows or
 * table names. The public calls build an argument list, run() collects the whole output under
 * time, memory and size limits, and a parser then checks that output line by line. A result is all
 * or nothing: a run that does not exit normally with code 0 never reaches the parser, and one
 * malformed line discards everything read before it.
 */
#include "closing/sourceprogram.h"

#include "closing/readerprotocol.h"
#include "closing/textsource.h"
#include "platform/core/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QStringDecoder>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/resource.h>

namespace wj::closing {

using namespace Qt::Literals::StringLiterals;

namespace {

// Enough of the reader's standard error for its reason, not a flood.
constexpr qsizetype kReasonBytes = 4096;

// Fills reason up to kReasonBytes and drops the rest: with 4000 bytes held and 500 arriving, 96
// are added, and later calls add nothing.
void keepReason(QByteArray& reason, const QByteArray& more)
{
    reason += more.left(std::max<qsizetype>(0, kReasonBytes - reason.size()));
}

// The detail of a failed run: what happened, then the reader's own reason.
QString failureDetail(const QString& what, const QByteArray& reason)
{
    // The cap may have cut a character in half; fromUtf8 puts a replacement character there
    // instead of failing.
    const QString why = QString::fromUtf8(reason).trimmed();
    return why.isEmpty() ? what : what + u": "_s + why;
}

// Lines count from 1, so the parsers pass i + 1 for index i; 0 stands for output that could not be
// split into lines at all.
Error broken(int line, const QString& why)
{
    return Error::invalid(u"reader output"_s, u"line %1: %2"_s.arg(line).arg(why));
}

// The stream's lines, each checked to be UTF-8; the last one must end in LF.
std::optional<QStringList> outputLines(const QByteArray& output)
{
    // Empty output is refused here too, and so is a last line that was cut off.
    if (!output.endsWith('\n'))
        return std::nullopt;
    QStringList lines;
    qsizetype from = 0;
    while (from < output.size()) {
        // Always found, because the output is known to end in LF. A CR before the LF stays in the
        // line, so CRLF output already fails at the header.
        const qsizetype end = output.indexOf('\n', from);
        const QByteArrayView bytes(output.constData() + from, end - from);
        // A fresh stateless decoder for each line makes a character left incomplete at the line's
        // end an error, not something carried into the next line.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString line = utf8(bytes);
        if (utf8.hasError())
            return std::nullopt;
        lines << line;
        from = end + 1;
    }
    return lines;
}

} // namespace

Result<SourceTable> parseReaderOutput(const QByteArray& output, ReaderRequest request)
{
    const std::optional<QStringList> lines = outputLines(output);
    if (!lines)
        return broken(0, u"not UTF-8 lines"_s);
    if (lines->isEmpty() || lines->first() != QLatin1StringView(protocol::kHeader))
        return broken(1, u"no header"_s);
    SourceTable table;
    bool rowsBegun = false;
    for (int i = 1; i < lines->size(); ++i) {
        const QString& line = (*lines)[i];
        // Splitting before unescaping is right: a tab inside a value arrives as a backslash and
        // "t", so a raw tab can only separate fields.
        const QStringList parts = line.split(u'\t');
        const QString& tag = parts.first();
        if (tag == u"F"_s) {
            // All fields must come before the first row, since each row's width and number checks
            // rely on the finished field list.
            if (rowsBegun || parts.size() != 4 || table.fields.size() >= limits::kFields)
                return broken(i + 1, u"field out of place"_s);
            SourceField f;
            if (parts[1] == u"T"_s)
                f.kind = SourceField::Kind::Text;
            else if (parts[1] == u"N"_s)
                f.kind = SourceField::Kind::Number;
            else if (parts[1] == u"X"_s)
                f.kind = SourceField::Kind::Other;
            else
                return broken(i + 1, u"field kind"_s);
            bool ok = false;
            f.size = parts[2].toInt(&ok);
            const std::optional<QString> name = protocol::unescape(parts[3]);
            if (!ok || f.size < 0 || !name || name->isEmpty())
                return broken(i + 1, u"field"_s);
            f.name = *name;
            table.fields << f;
        } else if (tag == u"R"_s) {
            // The tag takes one part, so a table of three fields needs four parts in each row.
            if (request != ReaderRequest::Rows || parts.size() != table.fields.size() + 1)
                return broken(i + 1, u"row out of form"_s);
            if (table.rows.size() >= limits::kRows)
                return broken(i + 1, u"too many rows"_s);
            rowsBegun = true;
            QVariantList row;
            row.reserve(table.fields.size());
            for (int c = 0; c < table.fields.size(); ++c) {
                const QString& v = parts[c + 1];
                // Tested before unescaping, which would refuse "\N" as a broken escape. A text
                // that really reads \N arrives with its backslash doubled and stays text.
                if (v == protocol::nullValue()) {
                    row << QVariant();
                    continue;
                }
                const std::optional<QString> text = protocol::unescape(v);
                if (!text)
                    return broken(i + 1, u"escape"_s);
                if (table.fields[c].kind == SourceField::Kind::Number) {
                    // The row keeps what numberText returns, not the raw field; a value it rejects
                    // fails the whole output.
                    const std::optional<QString> n = numberText(*text);
                    if (!n)
                        return broken(i + 1, u"number"_s);
                    row << *n;
                } else {
                    row << *text;
                }
            }
            table.rows << row;
        } else if (tag == u"END"_s) {
            bool ok = false;
            const int count = parts.value(1).toInt(&ok);
            // With three F lines and two R lines, a Rows request needs "END 2" and a Fields
            // request would need "END 3", though there the R lines are refused anyway.
            const qsizetype expected = request == ReaderRequest::Rows ? table.rows.size() : table.fields.size();
            if (parts.size() != 2 || !ok || count != expected || i != lines->size() - 1)
                return broken(i + 1, u"end"_s);
            return table;
        } else {
            return broken(i + 1, u"unknown line"_s);
        }
    }
    // Running out of lines without END means the output is incomplete, even if each line was well
    // formed.
    return broken(int(lines->size()), u"no end"_s);
}

Result<QStringList> parseTableList(const QByteArray& output)
{
    const std::optional<QStringList> lines = outputLines(output);
    if (!lines || lines->isEmpty() || lines->first() != QLatin1StringView(protocol::kHeader))
        return broken(1, u"no header"_s);
    QStringList tables;
    for (int i = 1; i < lines->size(); ++i) {
        const QStringList parts = (*lines)[i].split(u'\t');
        if (parts.first() == u"T"_s && parts.size() == 2) {
            const std::optional<QString> name = protocol::unescape(parts[1]);
            if (!name || name->isEmpty())
                return broken(i + 1, u"table"_s);
            // The count is compared as text, so "03" does not match three tables. A file without
            // tables gives "END 0" and an empty list, which is a success.
            tables << *name;
        } else if (parts.first() == u"END"_s && parts.size() == 2 && parts[1] == QString::number(tables.size()) &&
                   i == lines->size() - 1) {
            return tables;
        } else {
            return broken(i + 1, u"out of form"_s);
        }
    }
    return broken(int(lines->size()), u"no end"_s);
}

SourceProgram::SourceProgram(QString program)
    : m_program(program.isEmpty() ? defaultProgram() : std::move(program))
{}

QString SourceProgram::defaultProgram()
{
    const QString fromEnv = QProcessEnvironment::systemEnvironment().value(u"WA_JKREAD"_s);
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"wjjkread"_s);
}

QString SourceProgram::kindArgument(SourceKind kind)
{
    switch (kind) {
    case SourceKind::DBase: return u"dbf"_s;
    case SourceKind::Access: return u"mdb"_s;
    case SourceKind::Spreadsheet: return u"sheet"_s;
    default: return {};
    }
}

// Returns the complete standard output, or an Error that says why the run ended. The three flags
// record who killed the process, because its exit status alone cannot tell.
Result<QByteArray> SourceProgram::run(const QStringList& arguments)
{
    QProcess process;
    process.setProgram(m_program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // Set in the child before it runs the reader: no file can take the
    // machine's memory or a processor without end. The soft CPU limit lets
    // the reader say why before the hard one ends it.
    const rlim_t bytes = rlim_t(m_limitBytes);
    const rlim_t seconds = rlim_t(m_limitCpuSeconds);
    // Runs between fork and exec, so it should do no more than set limits; the numbers are
    // captured by value for that.
    process.setChildProcessModifier([bytes, seconds] {
        const rlimit space{bytes, bytes};
        // With 60 seconds the soft limit is 60 and the hard one 61, which leaves the reader one
        // second to report.
        const rlimit cpu{seconds, seconds + 1};
        setrlimit(RLIMIT_AS, &space);
        setrlimit(RLIMIT_CPU, &cpu);
    });
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(m_timeoutMs))
        return Error{ErrorKind::Io, u"reader program not started"_s, process.errorString()};
    QByteArray output;
    QByteArray reason;
    bool timedOut = false;
    bool tooMuch = false;
    bool stopped = false;
    // Read as it comes, so that a full pipe never stalls the program, and stop
    // one that writes more than any file within the limits could give.
    const auto take = [&] {
        output += process.readAllStandardOutput();
        keepReason(reason, process.readAllStandardError());
        // The bound is 512 MiB. The flag keeps later calls, which still drain the pipes, from
        // killing again.
        if (output.size() > 2 * limits::kFileBytes && !tooMuch) {
            tooMuch = true;
            process.kill();
        }
    };
    if (m_watch) {
        QEventLoop loop;
        QTimer clock;
        clock.setSingleShot(true);
        // The timer only kills; the loop ends through finished. Using loop as the context drops
        // these connections when the block ends, before the locals they capture are gone.
        QObject::connect(&clock, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            process.kill();
        });
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, take);
        QObject::connect(&process, &QProcess::readyReadStandardError, &loop, take);
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        clock.start(m_timeoutMs);
        // The stop call refers to locals of this run, so a watch must not use it after end().
        m_watch->begin([&] {
            stopped = true;
            process.kill();
        });
        // If the reader ended during begin(), its finished signal has already passed and exec()
        // would wait for it forever.
        if (process.state() != QProcess::NotRunning)
            loop.exec();
        m_watch->end();
    } else {
        QElapsedTimer clock;
        clock.start();
        while (process.state() != QProcess::NotRunning) {
            const int left = m_timeoutMs - int(clock.elapsed());
            if (left <= 0) {
                timedOut = true;
                process.kill();
                break;
            }
            // Waits at most 200 ms, because output on standard error does not wake this call; with
            // 100 ms left it waits only 100.
            process.waitForReadyRead(std::min(left, 200));
            take();
        }
    }
    // After a timeout the loop above leaves the killed process still running, so it gets up to
    // five seconds to end.
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(5000);
    // Picks up what was still buffered when the process ended, which can include the END line.
    take();
    // The causes are tested before the exit status, since a killed process would otherwise be
    // reported as a plain failure. An operator's stop wins over a timeout.
    if (stopped)
        return Error{ErrorKind::Cancelled, u"reader program stopped by the operator"_s, m_program};
    if (timedOut)
        return Error{ErrorKind::Io, u"reader program timed out"_s, failureDetail(m_program, reason)};
    if (tooMuch)
        return Error{ErrorKind::Io, u"reader program wrote too much"_s, m_program};
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return Error{ErrorKind::Io, u"reader program failed"_s,
                     failureDetail(u"exit %1, status %2"_s.arg(process.exitCode()).arg(int(process.exitStatus())),
                                   reason)};
    return output;
}

Result<QList<SourceField>> SourceProgram::fields(SourceKind kind, const QString& path, const QString& table)
{
    // The table name is passed on for Access only and ignored for other kinds. An error from run()
    // keeps its kind, so Cancelled stays distinct from Invalid output.
    QStringList args{u"fields"_s, kindArgument(kind), path};
    if (kind == SourceKind::Access)
        args << table;
    const Result<QByteArray> out = run(args);
    if (!out.ok())
        return out.error();
    Result<SourceTable> parsed = parseReaderOutput(*out, ReaderRequest::Fields);
    if (!parsed.ok())
        return parsed.error();
    return parsed->fields;
}

Result<SourceTable> SourceProgram::rows(SourceKind kind, const QString& path, const QString& table)
{
    QStringList args{u"rows"_s, kindArgument(kind), path};
    if (kind == SourceKind::Access)
        args << table;
    const Result<QByteArray> out = run(args);
    if (!out.ok())
        return out.error();
    // The result carries the fields as well, so a caller needs no separate fields() run to
    // interpret the rows.
    return parseReaderOutput(*out, ReaderRequest::Rows);
}

Result<QStringList> SourceProgram::tables(const QString& path)
{
    const Result<QByteArray> out = run({u"tables"_s, u"mdb"_s, path});
    if (!out.ok())
        return out.error();
    return parseTableList(*out);
}

} // namespace wj::closing
