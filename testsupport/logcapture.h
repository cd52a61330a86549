#pragma once

#include <QString>
#include <QStringList>
#include <QtMessageHandler>

namespace wj::test {

// Collects what is logged while it lives, as "category: text" lines, instead
// of writing it to standard error. One at a time.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& lines() const { return m_lines; }
    // Whether a line of category contains text (in any case).
    bool contains(const QString& category, const QString& text) const;
    // Every line, for a failure message.
    std::string dump() const { return m_lines.join(u'\n').toStdString(); }

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace wj::test
