#pragma once

#include "platform/db/suitedatabase.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace wj::portal {

struct NoteEntry
{
    qint64 id = 0;
    QDate date;
    QString text;
    bool remind = false;
};

// The operators' notebook in the system database. The suite names the operator
// by name and tells the notebook which table holds the operators.
class Notebook
{
public:
    Notebook() = default;
    Notebook(const Notebook&) = delete;
    Notebook& operator=(const Notebook&) = delete;

    // The connection description of the system database (PortalLogin::SysDatabaseName).
    bool SetDatabase(const QString& connection);
    // Only the suite's operator table "UA_User" is accepted.
    bool SetUserTable(const QString& table);
    bool isReady() const { return m_db.isOpen() && !m_userTable.isEmpty(); }
    QString lastError() const { return m_error; }

    // The operator's id by name (or by id); empty when there is no such operator.
    QString userIdOf(const QString& userName);

    QList<NoteEntry> notesOn(const QString& userName, const QDate& date);
    // The day's notes that ask to be reminded of.
    QList<NoteEntry> remindersOn(const QString& userName, const QDate& date);
    std::optional<qint64> add(const QString& userName, const QDate& date, const QString& text, bool remind);
    bool update(qint64 id, const QString& text, bool remind);
    bool remove(qint64 id);

private:
    QList<NoteEntry> read(const QString& userName, const QDate& date, bool onlyReminders);
    bool fail(const QString& text);

    db::SuiteDatabase m_db;
    QString m_userTable;
    QString m_error;
};

} // namespace wj::portal
