/*
 * Gives the item tests ready-made logins and a writer that can be told to fail. Each writer
 * override first hands a text for the change to one private check, which logs it and decides
 * whether it is refused. A refused change returns an error without reaching the real writer; the
 * others are carried out as usual. A test arms the writer before the changes it wants to break and
 * reads the log afterwards.
 */
#pragma once

#include "items/itemwriter.h"
#include "shell/grade.h"
#include "shell/loginstate.h"

#include <QStringList>

#include <functional>

namespace wj::items::test {

using namespace Qt::Literals::StringLiterals;

// The login and open category of one item set-up mode.
struct SetUpMode
{
    shell::Grade grade;
    shell::LoginContext login;

    // With no category open the category number stays as SetUpMode creates it, unlike the modes
    // that go through open().
    static SetUpMode masterList()
    {
        SetUpMode s;
        s.login.gbGradeOpen = false;
        return s;
    }
    static SetUpMode single(const QString& category) { return open(category, true); }
    static SetUpMode category(const QString& category) { return open(category, false); }
    static SetUpMode open(const QString& category, bool only)
    {
        SetUpMode s;
        s.login.gbGradeOpen = true;
        s.login.gbOnlyGrade = only;
        s.grade.cWjGradeNum = category;
        return s;
    }
};

// Records every change in the order it is made and, when armed, fails one of them.
class RecordingWriter : public ItemWriter
{
public:
    using ItemWriter::ItemWriter;

    QStringList log;

    db::ExecResult execute(const QString& sql, const QVariantList& params = {}) override
    {
        if (refuse(sql))
            return failure();
        return ItemWriter::execute(sql, params);
    }
    wj::Result<QVariant> insertReturningKey(const QString& sql, const QVariantList& params,
                                            const QString& key) override
    {
        // The inner failure() is the canned ExecResult of this class; its own failure() gives the
        // part that a Result<QVariant> can be built from.
        if (refuse(sql))
            return failure().failure();
        return ItemWriter::insertReturningKey(sql, params, key);
    }
    db::ExecResult addColumn(const QString& table, const db::ColumnDef& c) override
    {
        if (refuse(u"ADD %1.%2"_s.arg(table, c.name)))
            return failure();
        return ItemWriter::addColumn(table, c);
    }
    db::ExecResult alterColumn(const QString& table, const db::ColumnDef& c) override
    {
        // Precision and decimals are part of the text, as in "ALTER T.C 10,2", so a test can arm
        // on a size as well as on a column.
        if (refuse(u"ALTER %1.%2 %3,%4"_s.arg(table, c.name).arg(c.precision).arg(c.decimals)))
            return failure();
        return ItemWriter::alterColumn(table, c);
    }
    db::ExecResult dropColumn(const QString& table, const QString& column) override
    {
        if (refuse(u"DROP %1.%2"_s.arg(table, column)))
            return failure();
        return ItemWriter::dropColumn(table, column);
    }

    // The logged lines that start with one of the prefixes, in order.
    QStringList only(const QStringList& prefixes) const
    {
        QStringList out;
        for (const QString& line : log)
            for (const QString& p : prefixes)
                if (line.startsWith(p)) {
                    out << line;
                    // Stops at the first matching prefix, so that a line matching two of them is
                    // listed once.
                    break;
                }
        return out;
    }

private:
    bool refuse(const QString& what)
    {
        // Logged before the decision, so the refused change is in the log too.
        log << what;
        // Only matching changes count down. Armed with 2, the first match leaves 1 and passes, the
        // second reaches 0 and fails, and later ones go below 0 and pass again.
        return !m_failOn.isEmpty() && what.contains(m_failOn) && --m_seen == 0;
    }
    static db::ExecResult failure()
    {
        db::ExecResult r;
        r.error = u"refused by the test"_s;
        r.errorClass = db::ErrorClass::Other;
        return r;
    }

public:
    // Fails the occurrence-th change whose text holds text.
    void arm(const QString& text, int occurrence = 1)
    {
        // Arming again starts a new count but keeps the log.
        m_failOn = text;
        m_seen = occurrence;
    }

private:
    QString m_failOn;
    int m_seen = 0;
};

} // namespace wj::items::test
