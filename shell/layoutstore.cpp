/*
 * Keeps grid layouts in two tables: one row of heights per layout in WA_tblRCsetP, one row per
 * column width in WA_tblRCsetM. The reads and save address both through the same three-part key,
 * built from keyWhere and keyValues. save writes both tables in one transaction, so a reader
 * should not find new heights beside half-replaced widths. Database errors are passed back to the
 * caller.
 */
#include "shell/layoutstore.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;
using db::ColumnDef;
using db::ColumnType;

namespace {
// The placeholders stand in the order category, number, user, and keyValues must list its values
// the same way. The INSERT statements below name the user before the number, so their value lists
// cannot be swapped with this one.
const QString keyWhere = u" WHERE cWjGradeNum = ? AND ctblNum = ? AND cUserId = ?"_s;

QVariantList keyValues(const LayoutKey& key)
{
    return {key.category, key.number, key.userId};
}
} // namespace

QList<db::TableDef> LayoutStore::tables()
{
    const auto whole = [](const QString& name) { return ColumnDef::of(name, ColumnType::Int); };
    return {
        db::TableDef(u"WA_tblRCsetP"_s)
            .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
            .col(ColumnDef::text(u"cUserId"_s, 20).required())
            .col(whole(u"ctblNum"_s).required())
            .col(ColumnDef::text(u"ctblName"_s, 40))
            .col(whole(u"cRHeight"_s))
            .col(whole(u"cTitleRHeight"_s))
            .key({u"cWjGradeNum"_s, u"ctblNum"_s, u"cUserId"_s}),
        db::TableDef(u"WA_tblRCsetM"_s)
            .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
            .col(ColumnDef::text(u"cUserId"_s, 20).required())
            .col(whole(u"ctblNum"_s).required())
            .col(whole(u"cCNum"_s).required())
            .col(whole(u"cCWidth"_s))
            .key({u"cWjGradeNum"_s, u"ctblNum"_s, u"cUserId"_s, u"cCNum"_s}),
    };
}

Result<std::optional<std::pair<int, int>>> LayoutStore::readHeights(const LayoutKey& key)
{
    const Result<db::Rows> rows
        = m_db.rows(u"SELECT cRHeight, cTitleRHeight FROM WA_tblRCsetP"_s + keyWhere, keyValues(key));
    if (!rows.ok())
        return rows.error();
    // Stays empty when no row exists, which lets the caller tell "nothing stored" from a stored
    // height of 0. A Null height in an existing row reads as 0.
    std::optional<std::pair<int, int>> heights;
    if (!rows->isEmpty())
        heights = std::pair{rows->first().value(0).toInt(), rows->first().value(1).toInt()};
    return heights;
}

Result<QList<std::pair<int, int>>> LayoutStore::readWidths(const LayoutKey& key)
{
    const Result<db::Rows> rows
        = m_db.rows(u"SELECT cCNum, cCWidth FROM WA_tblRCsetM"_s + keyWhere + u" ORDER BY cCNum"_s, keyValues(key));
    if (!rows.ok())
        return rows.error();
    QList<std::pair<int, int>> widths;
    for (const QList<QVariant>& r : *rows)
        widths.append({r[0].toInt(), r[1].toInt()});
    return widths;
}

Status LayoutStore::save(const LayoutKey& key, const QString& name, int body, int header,
                         const std::optional<QList<int>>& widths)
{
    return db::withTransaction(m_db, [&]() -> Status {
        const db::ExecResult updated = m_db.execute(u"UPDATE WA_tblRCsetP SET cRHeight = ?, cTitleRHeight = ?"_s
                                                        + keyWhere,
                                                    QVariantList{body, header} + keyValues(key));
        if (!updated)
            return updated;
        // No row was there to update, so this is the first save of the layout. The name is written
        // only here; later saves change the heights and leave ctblName as it was.
        if (updated.rowsAffected == 0)
            if (const db::ExecResult r
                = m_db.execute(u"INSERT INTO WA_tblRCsetP (cWjGradeNum, cUserId, ctblNum, ctblName, cRHeight, "
                               "cTitleRHeight) VALUES (?, ?, ?, ?, ?, ?)"_s,
                               {key.category, key.userId, key.number, name, body, header});
                !r)
                return r;
        // No list at all keeps the stored widths, while an empty list goes on to delete them and
        // inserts none.
        if (!widths)
            return {};
        // Old rows go first: their column numbers would collide with the new ones on the primary
        // key, and a shorter list would leave surplus columns behind.
        if (const db::ExecResult r = m_db.execute(u"DELETE FROM WA_tblRCsetM"_s + keyWhere, keyValues(key)); !r)
            return r;
        // The position in the list is the column number, counted from 0: widths 900 and 1200
        // become the rows (0, 900) and (1, 1200).
        for (int i = 0; i < widths->size(); ++i)
            if (const db::ExecResult r
                = m_db.execute(u"INSERT INTO WA_tblRCsetM (cWjGradeNum, cUserId, ctblNum, cCNum, cCWidth) "
                               "VALUES (?, ?, ?, ?, ?)"_s,
                               {key.category, key.userId, key.number, i, widths->at(i)});
                !r)
                return r;
        return {};
    });
}

Status LayoutStore::resetWidths(const QString& category, int number)
{
    // Only rows that exist are changed: a layout without stored widths gains none, and the heights
    // stay as they are.
    return m_db.execute(u"UPDATE WA_tblRCsetM SET cCWidth = 1500 WHERE cWjGradeNum = ? AND ctblNum = ?"_s,
                        {category, number});
}

} // namespace wj::shell
