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
constexpr int kMaxFields = 100;
constexpr int kValueLength = 200;

} // namespace

Result<QList<ExtraField>> ExtraFieldStore::read()
{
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
    for (const ExtraField& f : fields.valueOr())
        if (f.name.contains(part))
            return f;
    return {};
}

bool ExtraFieldStore::hasValue(int number)
{
    if (number < 1 || number > kMaxFields)
        return false;
    const QString column = db::ident::extraFieldColumn(number);
    return answerOr(m_db.exists(u"SELECT 1 WHERE EXISTS (SELECT 1 FROM WA_psn WHERE "_s + column +
                                u" IS NOT NULL AND trim("_s + column + u") <> '')"_s),
                    true, lcSetup(), u"values of an extra field"_s);
}

Status ExtraFieldStore::save(const QList<ExtraField>& fields)
{
    return db::withTransaction(m_db, [&]() -> Status {
        // SQLite declares no length that limits a value: only a declared length
        // other than the value length needs the widening.
        QHash<QString, int> lengths;
        for (const db::ColumnInfo& c : m_db.columns(u"WA_psn"_s))
            lengths.insert(c.name.toLower(), c.length);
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
