#pragma once

#include "shell/grade.h"
#include "shell/notifier.h"
#include "shell/portalports.h"
#include "testsupport/scriptedmessageservice.h" // prints QStrings in failures

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace wj::shell::test {

// Records what the portal's menu was told, in order.
class RecordingMirror : public MenuMirror
{
public:
    struct Call
    {
        QString id;
        bool enabled;
    };
    void SetMenuVisible(const QString& functionId, bool enabled) override { calls.append({functionId, enabled}); }

    // The last state sent for an id; nothing when it was never sent.
    std::optional<bool> last(const QString& id) const
    {
        for (auto it = calls.crbegin(); it != calls.crend(); ++it) {
            if (it->id == id)
                return it->enabled;
        }
        return std::nullopt;
    }
    QList<bool> sent(const QString& id) const
    {
        QList<bool> values;
        for (const Call& c : calls) {
            if (c.id == id)
                values.append(c.enabled);
        }
        return values;
    }
    QList<Call> calls;
};

// A portal that refuses nothing unless told to; begun tasks stay until ended.
class RecordingTaskGate : public TaskGate
{
public:
    bool TaskBegin(const QString& id) override
    {
        log.append(QStringLiteral("begin ") + id);
        if (refusedTasks.contains(id) || noRight.contains(id))
            return false;
        running.insert(id);
        return true;
    }
    bool TaskEnd(const QString& id) override
    {
        log.append(QStringLiteral("end ") + id);
        return running.remove(id);
    }
    bool HasRight(const QString& id) override
    {
        log.append(QStringLiteral("right ") + id);
        return !noRight.contains(id);
    }

    QStringList log;
    QSet<QString> running;
    QSet<QString> refusedTasks;
    QSet<QString> noRight;
};

class RecordingNotifier : public Notifier
{
public:
    struct Notice
    {
        QString text;
        Icon icon;
        QString title;
    };
    void notify(const QString& text, Icon icon, const QString& title) override { notices.append({text, icon, title}); }
    QList<Notice> notices;
};

// The calendar of one account year whose periods are its months ("2024.03").
class MonthCalendar : public PeriodCalendar
{
public:
    explicit MonthCalendar(int year)
        : m_year(year)
    {}
    int periodOfDate(const QDate& date) const override { return date.year() == m_year ? date.month() : 0; }
    QString periodText(int period) const override
    {
        return QString::number(m_year) + u'.' + QStringLiteral("%1").arg(period, 2, 10, QLatin1Char('0'));
    }

private:
    int m_year;
};

} // namespace wj::shell::test
