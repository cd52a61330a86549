/*
 * Stores and retrieves operators' dated notes in UA_Notebook. SetDatabase and SetUserTable must
 * both have succeeded, in either order, before notes can be read or changed. Reading and adding
 * first turn the operator's name into an id through userIdOf, while update and remove address a
 * note by its iId alone. The operations on notes clear m_error at the start and leave a text there
 * on the failures they detect, so lastError belongs to the latest call.
 */
#include "platform/portal/notebook.h"

#include "platform/db/suiterecordset.h"

namespace wj::portal {

using namespace Qt::Literals::StringLiterals;

// Returns false so that a bool method can record the text and leave in one statement.
bool Notebook::fail(const QString& text)
{
    m_error = text;
    return false;
}

bool Notebook::SetDatabase(const QString& connection)
{
    m_error.clear();
    if (!m_db.open(connection))
        return fail(u"无法打开备忘录：%1"_s.arg(m_db.lastError()));
    // A database that opens but lacks the table is closed again, which keeps isReady false.
    if (!m_db.tableExists(u"UA_Notebook"_s)) {
        m_db.close();
        return fail(u"系统数据库中没有备忘录。"_s);
    }
    return true;
}

bool Notebook::SetUserTable(const QString& table)
{
    m_error.clear();
    // A table name is never pasted from outside into SQL; there is one choice.
    if (table.compare(u"UA_User"_s, Qt::CaseInsensitive) != 0)
        return fail(u"不支持的操作员表：%1"_s.arg(table));
    // Stored in this one spelling whatever case was passed. It only makes isReady true, since the
    // queries spell out the table name themselves; a refused name leaves an earlier choice in
    // place.
    m_userTable = u"UA_User"_s;
    return true;
}

QString Notebook::userIdOf(const QString& userName)
{
    if (!isReady())
        return {};
    // min() yields a row even when nobody matches, with a null value, hence the isNull test below.
    // When two operators share a name, the smallest id is taken.
    const QVariant byName =
        m_db.scalar(u"SELECT min(cUser_Id) FROM UA_User WHERE cUser_Name = ?"_s, {userName.trimmed()})
            .valueOr();
    if (!byName.isNull() && byName.isValid())
        return byName.toString();
    // Reached only when no name matched, so a name wins over an equal id. The id is compared
    // without regard to case, and the stored spelling is returned.
    const QVariant byId =
        m_db.scalar(u"SELECT cUser_Id FROM UA_User WHERE lower(cUser_Id) = lower(?)"_s, {userName.trimmed()})
            .valueOr();
    return byId.isValid() ? byId.toString() : QString();
}

// An empty list can mean a day without notes or a refusal; lastError tells an unopened notebook or
// an unknown operator from an empty day.
QList<NoteEntry> Notebook::read(const QString& userName, const QDate& date, bool onlyReminders)
{
    QList<NoteEntry> out;
    m_error.clear();
    if (!isReady()) {
        fail(u"备忘录没有打开。"_s);
        return out;
    }
    const QString user = userIdOf(userName);
    if (user.isEmpty()) {
        fail(u"没有操作员：%1"_s.arg(userName));
        return out;
    }
    db::SuiteRecordset rs = m_db.openRecordset(
        u"SELECT iId, dDate, cNote, bRemind FROM UA_Notebook WHERE cUser_Id = ? AND dDate = ?"_s
            + (onlyReminders ? u" AND bRemind <> 0"_s : QString()) + u" ORDER BY iId"_s,
        {user, date});
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        out.append({rs[u"iId"_s].toLongLong(), rs[u"dDate"_s].toDate(), rs[u"cNote"_s].toString(),
                    rs[u"bRemind"_s].toInt() != 0});
    return out;
}

QList<NoteEntry> Notebook::notesOn(const QString& userName, const QDate& date)
{
    return read(userName, date, false);
}

QList<NoteEntry> Notebook::remindersOn(const QString& userName, const QDate& date)
{
    return read(userName, date, true);
}

std::optional<qint64> Notebook::add(const QString& userName, const QDate& date, const QString& text, bool remind)
{
    m_error.clear();
    if (!isReady()) {
        fail(u"备忘录没有打开。"_s);
        return std::nullopt;
    }
    const QString user = userIdOf(userName);
    if (user.isEmpty()) {
        fail(u"没有操作员：%1"_s.arg(userName));
        return std::nullopt;
    }
    if (!date.isValid()) {
        fail(u"日期不合法。"_s);
        return std::nullopt;
    }
    // The iId the database gave the new row comes back as the key, which update and remove later
    // take.
    const Result<QVariant> key = m_db.insertReturningKey(
        u"INSERT INTO UA_Notebook (cUser_Id, dDate, cNote, bRemind) VALUES (?, ?, ?, ?)"_s,
        {user, date, text, remind ? 1 : 0}, u"iId"_s);
    if (!key.ok()) {
        fail(u"保存备忘失败：%1"_s.arg(key.error().detail));
        return std::nullopt;
    }
    return key.value().toLongLong();
}

bool Notebook::update(qint64 id, const QString& text, bool remind)
{
    m_error.clear();
    if (!isReady())
        return fail(u"备忘录没有打开。"_s);
    const db::ExecResult r = m_db.execute(u"UPDATE UA_Notebook SET cNote = ?, bRemind = ? WHERE iId = ?"_s,
                                          {text, remind ? 1 : 0, id});
    if (!r.ok)
        return fail(u"保存备忘失败：%1"_s.arg(r.error));
    // A statement that ran but touched no row means the note is gone, and this is reported as a
    // failure.
    return r.rowsAffected > 0 || fail(u"备忘已不存在。"_s);
}

bool Notebook::remove(qint64 id)
{
    m_error.clear();
    if (!isReady())
        return fail(u"备忘录没有打开。"_s);
    const db::ExecResult r = m_db.execute(u"DELETE FROM UA_Notebook WHERE iId = ?"_s, {id});
    if (!r.ok)
        return fail(u"删除备忘失败：%1"_s.arg(r.error));
    return r.rowsAffected > 0 || fail(u"备忘已不存在。"_s);
}

} // namespace wj::portal
