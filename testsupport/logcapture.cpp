/*
 * Routes Qt's log messages into a list while a LogCapture lives; the message handler is a plain
 * function, so it finds the object through the file-wide pointer current.
 */
#include "testsupport/logcapture.h"

namespace wj::test {

namespace {
LogCapture* current = nullptr;
}

LogCapture::LogCapture()
{
    // Set before the handler goes in, so that no message arrives without a target.
    current = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    current = nullptr;
}

void LogCapture::handler(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (current)
        current->m_lines << QString::fromUtf8(context.category ? context.category : "default") + u": " +
                                message;
}

bool LogCapture::contains(const QString& category, const QString& text) const
{
    const QString prefix = category + u": ";
    for (const QString& line : m_lines)
        if (line.startsWith(prefix) && line.contains(text, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace wj::test
