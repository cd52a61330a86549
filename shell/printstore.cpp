/*
 * Reads and writes per-number print settings in the account database, and header rows in the
 * temporary one. A read turns the row of a table number into a PrintexRow; the saves update that
 * same row by number, and only the margin save inserts a missing one. Header rows go through a
 * table created on first write and are read back in sequence order. Steps that depend on each
 * other run inside one transaction, and database errors go back to the caller as a Result or
 * Status.
 */
#include "shell/printstore.h"

#include "shell/payrolldata.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"
#include "platform/db/transaction.h"

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

namespace {

// Starts with a space because it is joined straight onto a statement. Its placeholder follows
// those of a SET list, so the table number must be bound last.
const QString printexWhere = u" WHERE csystemname = 'WA' AND ntablenum = ?"_s;

QString textOf(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

bool PrintexRow::landscape() const
{
    // Trimming and lowering let " True " match "true"; "0", empty text and Null, which was read as
    // empty, all give false.
    const QString o = borientation.trimmed().toLower();
    return o == u"1"_s || o == u"-1"_s || o == u"true"_s;
}

Result<std::optional<PrintexRow>> PrintStore::readPrintex(int tableNum)
{
    // The values are picked out by position below, so a change to this column list must be matched
    // in the indexes 0 to 10.
    const Result<db::Rows> rows = m_account.rows(
        u"SELECT ititleres, crespathhead, crespathtail, cpapertype, iselfdefwidth, iselfdefheight, borientation, "
        "ileftmargin, irightmargin, iTopmargin, iBottommargin FROM printex"_s
            + printexWhere,
        {tableNum});
    if (!rows.ok())
        return rows.error();
    // No row is a successful read with an empty optional, which keeps it apart from a database
    // failure.
    if (rows->isEmpty())
        return std::optional<PrintexRow>();
    const QList<QVariant>& v = rows->first();
    PrintexRow r;
    r.ititleres = v.value(0).toInt();
    r.crespathhead = textOf(v.value(1));
    r.crespathtail = textOf(v.value(2));
    r.cpapertype = textOf(v.value(3));
    // Sizes and margins stay variants so that Null remains distinct from 0; MarginInit relies on
    // this for the left margin.
    r.iselfdefwidth = v.value(4);
    r.iselfdefheight = v.value(5);
    r.borientation = textOf(v.value(6));
    r.ileftmargin = v.value(7);
    r.irightmargin = v.value(8);
    r.iTopmargin = v.value(9);
    r.iBottommargin = v.value(10);
    return std::optional<PrintexRow>(r);
}

Status PrintStore::savePaper(int tableNum, const QString& paperType, const QVariant& width, const QVariant& height)
{
    // An invalid QVariant is bound as a Null of integer type, so a caller can clear a size by
    // passing a default QVariant.
    const QVariant nullInt(QMetaType::fromType<int>());
    return m_account.execute(u"UPDATE printex SET cpapertype = ?, iselfdefwidth = ?, iselfdefheight = ?"_s + printexWhere,
                             {paperType, width.isValid() ? width : nullInt, height.isValid() ? height : nullInt,
                              tableNum});
}

Status PrintStore::saveOrientation(int tableNum, const QString& orientation)
{
    return m_account.execute(u"UPDATE printex SET borientation = ?"_s + printexWhere, {orientation, tableNum});
}

Status PrintStore::saveMargins(int tableNum, const Margins& m)
{
    return db::withTransaction(m_account, [&]() -> Status {
        const db::ExecResult r = m_account.execute(
            u"UPDATE printex SET ileftmargin = ?, irightmargin = ?, iTopmargin = ?, iBottommargin = ?"_s + printexWhere,
            {m.left, m.right, m.top, m.bottom, tableNum});
        // Stops on a failure or when a row was updated; only zero affected rows lead to the
        // insert.
        if (!r || r.rowsAffected != 0)
            return r;
        return m_account.execute(u"INSERT INTO printex (csystemname, ntablenum, ititleres, cpapertype, borientation, "
                                 "ileftmargin, irightmargin, iTopmargin, iBottommargin) "
                                 "VALUES ('WA', ?, 2, '9', '0', ?, ?, ?, ?)"_s,
                                 {tableNum, m.left, m.right, m.top, m.bottom});
    });
}

Status PrintStore::seedPrintex(db::SuiteDatabase& account)
{
    // Numbers that already have a row are skipped, so repeated calls keep saved settings. The
    // first failure ends the loop.
    for (int n = 1; n <= 40; ++n) {
        const Result<bool> there = account.exists(u"SELECT 1 FROM printex"_s + printexWhere, {n});
        if (!there.ok())
            return there.error().withMessage(u"printex"_s);
        if (there.value())
            continue;
        if (const db::ExecResult r =
                account.execute(u"INSERT INTO printex (csystemname, ntablenum, ititleres, cpapertype, borientation) "
                                "VALUES ('WA', ?, 2, '9', '0')"_s,
                                {n});
            !r.ok)
            return r.failure().withMessage(u"printex"_s);
    }
    return {};
}

Status PrintStore::writeHeaderRow(const PrintHeaderRow& row, bool append)
{
    // Clearing, numbering and inserting share one transaction, so a failed insert does not cost
    // the earlier rows.
    return db::withTransaction(m_temp, [&]() -> Status {
        if (const db::ExecResult r = m_temp.execute(
                u"CREATE TABLE IF NOT EXISTS print (seq INTEGER, dep VARCHAR(255), psn VARCHAR(255), "
                "dw VARCHAR(255), m VARCHAR(255), p_n VARCHAR(255), p_date VARCHAR(255), sdate VARCHAR(255), "
                "str1 VARCHAR(255), str2 VARCHAR(255), str3 VARCHAR(255), str4 VARCHAR(255), "
                "strtop VARCHAR(255))"_s);
            !r)
            return r;
        if (!append)
            if (const db::ExecResult r = m_temp.execute(u"DELETE FROM print"_s); !r)
                return r;
        // On an empty table max is Null, so coalesce gives 0 and the first row gets 1; appending
        // after rows 1 and 2 gives 3.
        const Result<QVariant> next = m_temp.scalar(u"SELECT coalesce(max(seq), 0) + 1 FROM print"_s);
        if (!next.ok())
            return next.error();
        return m_temp.execute(
            u"INSERT INTO print (seq, dep, psn, dw, m, p_n, p_date, sdate, str1, str2, str3, str4, strtop) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            {next.value().toInt(), row.dep, row.psn, row.dw, row.m, row.p_n, row.p_date, row.sdate, row.str1,
             row.str2, row.str3, row.str4, row.strtop});
    });
}

QList<PrintHeaderRow> PrintStore::readHeaderRows(db::SuiteDatabase& temp)
{
    QList<PrintHeaderRow> rows;
    if (!temp.tableExists(u"print"_s))
        return rows;
    // The columns follow the field order of PrintHeaderRow, because the rows are built by
    // position; seq only sorts.
    db::SuiteRecordset rs = temp.openRecordset(
        u"SELECT dep, psn, dw, m, p_n, p_date, sdate, str1, str2, str3, str4, strtop FROM print ORDER BY seq"_s);
    for (const QList<QVariant>& v : rs.rows())
        rows.append({textOf(v[0]), textOf(v[1]), textOf(v[2]), textOf(v[3]), textOf(v[4]), textOf(v[5]),
                     textOf(v[6]), textOf(v[7]), textOf(v[8]), textOf(v[9]), textOf(v[10]), textOf(v[11])});
    return rows;
}

bool PrintStore::isNumericItem(const QString& header)
{
    return isNumberItemName(m_account, header);
}

} // namespace wj::shell
