#pragma once

// What the fuzz targets share: the input as a file (the libraries read by
// path) and a sink that looks at everything a reader hands over.

#include "tools/wjjkread/readers.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace wj::jkread::fuzz {

// One scratch file per process, rewritten for every input.
inline QString scratch(const uint8_t* data, size_t size, const char* suffix)
{
    const QString path = QDir::temp().filePath(QStringLiteral("wjjkread-fuzz-%1%2").arg(getpid()).arg(QLatin1StringView(suffix)));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}

class TouchingSink final : public Sink
{
public:
    void field(char kind, int size, const QString& name) override
    {
        m_bytes += size + name.size() + kind;
        ++m_fields;
    }
    void row(const QList<Cell>& cells) override
    {
        // A row wider than the fields would break the stream the module parses.
        if (cells.size() > m_fields)
            __builtin_trap();
        for (const Cell& c : cells)
            m_bytes += c ? c->size() : 0;
    }

private:
    qsizetype m_fields = 0;
    qint64 m_bytes = 0;
};

} // namespace wj::jkread::fuzz
