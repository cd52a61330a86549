#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace wj::portal {
class PortalLogin;
}

namespace wj::items {

class HistoryConnection;

// The LSSJ call text: LSSJ(account,year,category,first,last,"item"), no blanks.
QString historyCall(const QString& account, int year, const QString& category, int firstMonth, int lastMonth,
                    const QString& item);

// What the historical-data window offers, level by level: the accounts the
// operator may enter with a payroll right, their years, and, read through the
// account connection of the chosen year, its categories, a category's number
// items and the months it has data for. Each list has a current entry (-1 when
// it is empty); choosing an entry refills the levels below it.
class HistoryChooser
{
public:
    enum Level
    {
        AccountChanged = 1,
        YearChanged = 2,
        CategoryChanged = 3
    };

    HistoryChooser(portal::PortalLogin& operatorLogin, HistoryConnection& connection, QDate bizDate);

    // The accounts in use on the business date, the login account chosen (or the
    // first); false when there is none.
    bool load();

    void chooseAccount(int index);
    void chooseYear(int index);
    void chooseCategory(int index);
    void chooseItem(int index);
    // A first month later than the last drags the last along, and the reverse.
    void chooseFirstMonth(int index);
    void chooseLastMonth(int index);
    // Refills the lists below the level from the current choices.
    void InitParameter(int level);

    QStringList accounts() const { return m_accounts; }
    QList<int> years() const { return m_years; }
    QStringList categories() const { return m_categories; }
    QStringList items() const { return m_items; }
    QList<int> months() const { return m_months; }
    int account() const { return m_account; }
    int year() const { return m_year; }
    int category() const { return m_category; }
    int item() const { return m_item; }
    int firstMonth() const { return m_first; }
    int lastMonth() const { return m_last; }
    bool loggedIn() const { return m_loggedIn; }
    // Why the last login to the chosen year failed; empty after a good one.
    QString loginFailure() const { return m_failure; }

    // The call for the six choices; nothing when one of them is empty.
    std::optional<QString> call() const;

private:
    bool logIn();
    void clearFrom(int level);

    portal::PortalLogin& m_operator;
    HistoryConnection& m_connection;
    QDate m_bizDate;
    bool m_loggedIn = false;
    QString m_failure;

    QStringList m_accounts;
    QList<int> m_years;
    QStringList m_categories;
    QStringList m_items;
    QList<int> m_months;
    int m_account = -1;
    int m_year = -1;
    int m_category = -1;
    int m_item = -1;
    int m_first = -1;
    int m_last = -1;
};

} // namespace wj::items
