/*
 * Reads and writes the list of extra fields, whose values lie in numbered columns of the person
 * table. save() first lets keepFilled() refuse the loss of a field that still has values, then
 * replaces the whole list and widens columns where needed, all inside one transaction. The order
 * matters: the open months are held before the person table is checked or altered, and the check
 * comes before the old rows are deleted.
 */
#include "setup/extrafieldstore.h"

#include "platform/db/identifiers.h"
#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"
#include "platform/db/transaction.h"
#include "setup/storehelpers.h"
#include "shell/monthwrite.h"

#include <QHash>

#include <algorithm>

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kFieldType = 3;
// Highest field number with a column; numbers outside 1 to this are not turned into a column name.
constexpr int kMaxFields = 100;
constexpr int kValueLength = 200;

} // namespace

Result<QList<ExtraField>> ExtraFieldStore::read()
{
    // iNum settles equal iOrder values, so the order is the same at each read.
    const auto rows = readNumberedNames(m_db, u"SELECT iNum, cMsgName FROM WA_PsnMsg ORDER BY iOrder, iNum"_s);
    if (!rows.ok())
        return rows.error();
    QList<ExtraField> out;
    for (const auto& [number, name] : *rows)
        out.append({number, name});
    return out;
}

ExtraField ExtraFieldStore::findByName(const QString& part)
{
    const Result<QList<ExtraField>> fields = read();
    if (!fields.ok())
        logged(lcSetup(), fields.error(), u"looking up an extra field"_s);
    // A part of the name is enough, and the first match in list order wins. A failed read is
    // logged and gives a default field, just as no match does.
    for (const ExtraField& f : fields.valueOr())
        if (f.name.contains(part))
            return f;
    return {};
}

Result<bool> ExtraFieldStore::filled(int number)
{
    if (number < 1 || number > kMaxFields)
        return false;
    const QString column = db::ident::extraFieldColumn(number);
    // A column name cannot be a bound parameter, so it is put into the text. NULL and values of
    // spaces alone count as not filled.
    return m_db.exists(u"SELECT 1 WHERE EXISTS (SELECT 1 FROM WA_psn WHERE "_s + column + u" IS NOT NULL AND trim("_s
                       + column + u") <> '')"_s);
}

bool ExtraFieldStore::hasValue(int number)
{
    // A failed query counts as filled, so a field is kept when it is not known whether it has
    // values.
    return answerOr(filled(number), true, lcSetup(), u"values of an extra field"_s);
}

Status ExtraFieldStore::keepFilled(const QList<ExtraField>& fields, ExtraField* inUse)
{
    QList<int> kept;
    // A field whose name was emptied counts as dropped, just like one missing from the list.
    for (const ExtraField& f : fields)
        if (!f.name.trimmed().isEmpty())
            kept << f.number;
    const Result<QList<ExtraField>> stored = read();
    if (!stored.ok())
        return stored.error();
    bool held = false;
    // Only stored fields that are about to go are checked: with 1, 2 and 3 stored and 1 and 3
    // kept, just 2 is looked at.
    for (const ExtraField& f : *stored) {
        if (kept.contains(f.number))
            continue;
        // Persons get values from writers that hold the open months first.
        if (!held) {
            if (Status s = shell::holdOpenMonths(m_db); !s.ok())
                return s;
            // The months are held once, at the first dropped field; a save that drops none does
            // not take them here.
            held = true;
        }
        const Result<bool> has = filled(f.number);
        if (!has.ok())
            return has.error();
        if (has.value()) {
            if (inUse)
                *inUse = f;
            return Error{ErrorKind::Refused, u"'"_s + f.name + u"'已经被使用，不能删除。"_s, {}};
        }
    }
    return {};
}

Status ExtraFieldStore::save(const QList<ExtraField>& fields, ExtraField* inUse)
{
    return db::withTransaction(m_db, [&]() -> Status {
        // Must run before the DELETE, because it compares the new list with the rows still stored.
        if (Status s = keepFilled(fields, inUse); !s.ok())
            return s;
        // SQLite declares no length that limits a value: only a declared length
        // other than the value length needs the widening.
        QHash<QString, int> lengths;
        // Keys are in lower case because the lookup below lowers its column name too.
        for (const db::ColumnInfo& c : m_db.columns(u"WA_psn"_s))
            lengths.insert(c.name.toLower(), c.length);
        // A column declared with 50 is widened, one with 200 is not. A column missing from the map
        // takes the default of 200 and is left alone.
        const auto widened = [&](const ExtraField& f) {
            return !m_db.isSqlite() && f.number >= 1 && f.number <= kMaxFields && !f.name.trimmed().isEmpty()
                   && lengths.value(db::ident::extraFieldColumn(f.number).toLower(), kValueLength) != kValueLength;
        };
        // Widening takes the person file whole: first what its writers hold first.
        if (std::any_of(fields.cbegin(), fields.cend(), widened))
            if (Status held = shell::holdOpenMonths(m_db); !held.ok())
                return held;
        if (const db::ExecResult r = m_db.execute(u"DELETE FROM WA_PsnMsg"_s); !r)
            return r;
        // Counts the rows written, not the entries, so skipped ones leave no gap: a list of A, a
        // blank and B is stored with orders 1 and 2.
        int order = 1;
        for (const ExtraField& f : fields) {
            const QString name = f.name.trimmed();
            if (name.isEmpty() || f.number < 1 || f.number > kMaxFields)
                continue;
            const QString column = db::ident::extraFieldColumn(f.number);
            if (const db::ExecResult r = m_db.execute(
                    u"INSERT INTO WA_PsnMsg (iNum, cMsgName, iMsgType, iOrder) VALUES (?, ?, ?, ?)"_s,
                    {f.number, name, kFieldType, order});
                !r)
                return r;
            if (widened(f))
                if (const db::ExecResult r = m_db.alterColumn(u"WA_psn"_s, db::ColumnDef::text(column, kValueLength));
                    !r)
                    return r;
            ++order;
        }
        return {};
    });
}

} // namespace wj::setup
