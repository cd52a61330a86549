#pragma once

#include "shell/notifier.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::portal {
class PortalLogin;
class PortalServices;
struct CalendarPeriod;
} // namespace wj::portal

namespace wj::shell {

class MenuStates;
struct Grade;
struct RunState;
struct Session;
struct PeriodCalendar;

// The change of business date: keeps the date inside the accounting year, and
// inside what the open category allows (not before its start, at most one
// month after its last closed one) or, with none open, not before the start
// the portal allows. Nothing is written until every check has passed.
class BizDateChange
{
public:
    enum class Focus
    {
        None,
        Day,
        Month
    };
    struct Outcome
    {
        bool accepted = false;
        // Where the dialog puts the caret after a refusal.
        Focus focus = Focus::None;
    };

    BizDateChange(db::SuiteDatabase& db, Session& session, RunState& state, const Grade& grade,
                  portal::PortalLogin& portal, portal::PortalServices& services, const PeriodCalendar& calendar, Notifier& notifier);

    // Switched to the open-category state after a change with a category open.
    void setMenus(MenuStates* menus) { m_menus = menus; }
    // The main window's status panels.
    void setPanelWriter(std::function<void(int panel, const QString& text)> writer)
    {
        m_setPanel = std::move(writer);
    }

    // The boxes as the dialog opens: the business date.
    QString yearText() const;
    QString monthText() const;
    QString dayText() const;
    // "当前已处理到 yyyy 年 mm 月。" for the open category; empty with none open.
    QString processedText();

    // Checks the date in the boxes and, when it passes, makes it the business date.
    Outcome confirm(const QString& year, const QString& month, const QString& day);

    // The up-down controls: one step within the limits, as plain digits; at a
    // limit the text stays as it is.
    static QString stepYear(const QString& text, int step);
    static QString stepMonth(const QString& text, int step);

private:
    Outcome refuse(const QString& text, Notifier::Icon icon, Focus focus = Focus::None);
    // True, after its notice, when the open category does not allow the date.
    bool refusedByGrade(const QDate& date);
    void accept(const QDate& date, bool gradeOpen);
    QString processedMonthText(int lastMonth) const;

    db::SuiteDatabase& m_db;
    // One of the writers of the business date: the session is the run's own.
    Session& m_session;
    RunState& m_state;
    const Grade& m_grade;
    portal::PortalLogin& m_portal;
    portal::PortalServices& m_services;
    const PeriodCalendar& m_calendar;
    Notifier& m_notifier;
    MenuStates* m_menus = nullptr;
    std::function<void(int, const QString&)> m_setPanel;
};

// The rows of the accounting calendar: the period as two digits, its first
// and its last day as yyyy.mm.dd.
QList<QStringList> accountingCalendarRows(const QList<portal::CalendarPeriod>& periods);

} // namespace wj::shell
