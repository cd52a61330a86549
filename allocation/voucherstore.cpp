#include "allocation/voucherstore.h"

#include "allocation/mergedentries.h"
#include "platform/db/bulkinsert.h"
#include "platform/db/statement.h"
#include "platform/db/suitedatabase.h"
#include "platform/suite/suiteschema.h"

#include <algorithm>

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

namespace {

QString text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString().trimmed();
}

// "?, ?, …" for n values.
QString marks(qsizetype n)
{
    QStringList m;
    for (qsizetype i = 0; i < n; ++i)
        m << u"?"_s;
    return m.join(u", "_s);
}

QVariantList values(const QStringList& texts)
{
    QVariantList out;
    for (const QString& t : texts)
        out << t;
    return out;
}

Result<QStringList> firstColumn(const Result<db::Rows>& rows)
{
    if (!rows.ok())
        return rows.error();
    QStringList out;
    for (const QList<QVariant>& r : rows.value())
        out << text(r[0]);
    return out;
}

// The columns SaveFTRows writes: the same value for every row first, then a row's own.
enum RowColumn
{
    Grade,
    Link,
    Type,
    Year,
    Month,
    AccMonth,
    Rate,
    Person,
    Department,
    PersonGrade,
    Base,
    Amount,
    Debit,
    Credit,
    Item,
};

// A text per type id, as CASE over the entry's type; values in key order.
QString perType(const QString& column, const QHash<int, QString>& names, QVariantList& params)
{
    QList<int> ids = names.keys();
    std::sort(ids.begin(), ids.end());
    QString sql = u"CASE "_s + column;
    for (int id : ids) {
        sql += u" WHEN CAST(? AS integer) THEN CAST(? AS varchar(60))"_s;
        params << id << names.value(id);
    }
    return ids.isEmpty() ? u"CAST(NULL AS varchar(60))"_s : sql + u" END"_s;
}

} // namespace

Result<QStringList> VoucherStore::takeLinks(int n)
{
    if (const db::ExecResult r = m_db.execute(u"UPDATE WA_FTLinkSeq SET iLast = iLast + ? WHERE iId = 1"_s, {n}); !r)
        return r.failure();
    const Result<QVariant> last = m_db.scalar(u"SELECT iLast FROM WA_FTLinkSeq WHERE iId = 1"_s);
    if (!last.ok())
        return last.error();
    QStringList out;
    const qint64 top = last->toLongLong();
    for (qint64 id = top - n + 1; id <= top; ++id)
        out << QString::number(id);
    return out;
}

Result<QSet<QString>> VoucherStore::madeElsewhere(const QString& grade, int typeId, int year, int month,
                                                  const QString& link)
{
    const Result<QStringList> rows = firstColumn(
        m_db.rows(u"SELECT DISTINCT cDept_Num FROM WA_WjFT WHERE cWjGradeNum = ? AND iJT_id = ? AND iYear = ? AND "
                  "iMonth = ? AND cRedFlag IS NULL AND (cPZid IS NULL OR cPZid <> ?)"_s,
                  {grade, typeId, year, month, link}));
    if (!rows.ok())
        return rows.error();
    return QSet<QString>(rows->cbegin(), rows->cend());
}

Result<int> VoucherStore::saveFTRows(const FtRowsWrite& w, const AllocationGrid& grid, QSet<QString>* codes)
{
    const Result<QSet<QString>> elsewhere = madeElsewhere(w.grade, w.typeId, w.year, w.month, w.link);
    if (!elsewhere.ok())
        return elsewhere.error();
    // Ratio 100: the amount is the base and the rate 1.
    const bool hundred = !grid.withBase();
    const QString rate = hundred ? u"1"_s : (w.ratio / Decimal::fromInt(100)).toString();
    const bool persons = w.detail && grid.toPersons();
    using K = db::BulkColumn::Kind;
    const QList<db::BulkColumn> columns = {
        {u"cWjGradeNum"_s, K::Text, w.grade},
        {u"cPZid"_s, K::Text, w.link},
        {u"iJT_id"_s, K::Number, w.typeId},
        {u"iYear"_s, K::Number, w.year},
        {u"iMonth"_s, K::Number, w.month},
        {u"iAccMonth"_s, K::Number, w.month},
        {u"iRate"_s, K::Number, rate},
        {u"cPsn_Num"_s, K::Text},
        {u"cDept_Num"_s, K::Text},
        {u"iPsnGrd_id"_s, K::Number},
        {u"yWj_sum"_s, K::Number},
        {u"yJT_money"_s, K::Number},
        {u"cD_codeName"_s, K::Text},
        {u"cC_codeName"_s, K::Text},
        {u"cWjItem_id"_s, K::Number},
    };
    // Every amount goes in as the grid shows it, rounded to the cent already.
    db::RoundedWrites rounded(m_db, u"WA_WjFT"_s);
    db::BulkInsert insert(m_db, u"WA_WjFT"_s, columns);
    if (!insert.isValid())
        return Error::database(insert.error(), u"WA_WjFT"_s);
    int written = 0;
    for (const GridRow& row : grid.rows()) {
        if (elsewhere->contains(row.department))
            continue;
        for (qsizetype j = 0; j < row.groups.size(); ++j) {
            const GroupCells& g = row.groups[j];
            if (!g.present || g.amount.isZero())
                continue;
            const std::optional<int> item = grid.groups()[j].item;
            if (persons)
                insert.setText(Person, row.person);
            else
                insert.setNull(Person);
            insert.setText(Department, row.department);
            insert.setInt(PersonGrade, row.personGrade);
            const QString amount = g.amount.toString(2);
            insert.setText(Base, hundred ? amount : g.base.toString(2));
            insert.setText(Amount, amount);
            insert.setText(Debit, g.debit);
            insert.setText(Credit, g.credit);
            if (w.detail && item)
                insert.setInt(Item, *item);
            else
                insert.setNull(Item);
            if (const db::ExecResult r = insert.addRow(); !r)
                return r.failure().withMessage(u"WA_WjFT"_s);
            if (codes) {
                codes->insert(g.debit);
                codes->insert(g.credit);
            }
            ++written;
        }
    }
    if (const db::ExecResult r = insert.finish(); !r)
        return r.failure().withMessage(u"WA_WjFT"_s);
    // PostgreSQL would plan the staging over a million fresh rows as if they were not there.
    if (m_db.backend() == db::Backend::Postgres)
        m_db.executeIgnoringErrors(u"ANALYZE WA_WjFT"_s);
    return written;
}

Result<QString> VoucherStore::unknownSubject(const QSet<QString>& codes)
{
    QList<QString> wanted;
    for (const QString& c : codes)
        if (!c.isEmpty())
            wanted << c;
    // Code-point order, as the backends' binary order of the codes.
    std::sort(wanted.begin(), wanted.end(),
              [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    // A chart of accounts is small beside the rows: its codes are asked for in
    // chunks that stay within SQLite's limit of bound values.
    constexpr qsizetype kChunk = 500;
    QSet<QString> known;
    for (qsizetype at = 0; at < wanted.size(); at += kChunk) {
        const QStringList chunk = wanted.mid(at, kChunk);
        const Result<db::Rows> found =
            m_db.rows(u"SELECT ccode FROM Code WHERE ccode IN ("_s + marks(chunk.size()) + u')', values(chunk));
        if (!found.ok())
            return found.error();
        for (const QList<QVariant>& r : found.value())
            known.insert(r[0].toString());
    }
    for (const QString& c : wanted)
        if (!known.contains(c))
            return c;
    return QString();
}

Status VoucherStore::deleteLinkRows(const QStringList& links)
{
    if (links.isEmpty())
        return {};
    return m_db.execute(u"DELETE FROM WA_WjFT WHERE cRedFlag IS NULL AND cPZid IN ("_s + marks(links.size()) + u')',
                        values(links));
}

Status VoucherStore::clearStaging()
{
    if (Status made = suite::ensureVoucherStaging(m_db); !made.ok())
        return made;
    const QString table = suite::voucherStageName();
    // Lines of other systems are looked for through the index. Without any, the
    // whole table goes at once instead of a million lines one by one: SQLite
    // frees the pages on a DELETE without WHERE, PostgreSQL on a TRUNCATE
    // (which a rollback undoes as well).
    const Result<bool> others = m_db.exists(m_db.dialect().limit(
        u"SELECT 1 FROM "_s + table + u" WHERE coutsysname < 'WA' OR coutsysname > 'WA' OR coutsysname IS NULL"_s, 1));
    if (!others.ok())
        return others.error();
    if (others.value())
        return m_db.execute(u"DELETE FROM "_s + table + u" WHERE coutsysname = 'WA'"_s);
    return m_db.execute((m_db.backend() == db::Backend::Postgres ? u"TRUNCATE "_s : u"DELETE FROM "_s) + table);
}

Result<int> VoucherStore::stage(const db::BoundSql& entries, const StagingSpec& spec)
{
    const db::Dialect& d = m_db.dialect();
    const auto has = [](const QString& column) { return u"COALESCE(%1, '') <> ''"_s.arg(column); };
    const QString both = has(u"u.cD_codeName"_s) + u" AND "_s + has(u"u.cC_codeName"_s);
    const QString lines = u"CASE WHEN "_s + both + u" THEN 2 ELSE 1 END"_s;
    const QString money = d.roundAmount(u"e.yJT_money"_s, 2);

    QVariantList params{spec.grade, spec.year, spec.billDate, spec.period};
    QString select = u"SELECT CAST(? AS varchar(3)), CAST(? AS varchar(4)), 'WA', '8.20(SQL)', CAST(? AS varchar(20)), "
                     "CAST(? AS integer), "_s;
    select += perType(u"e.iJT_id"_s, spec.business, params);
    // Each entry's lines follow the lines of the entries before it in its voucher.
    select += u", e.cPZid, CASE WHEN s.side = 2 THEN e.nUpTo ELSE e.nUpTo - e.nLines + 1 END, CAST(? AS varchar(20)), "
              "CAST(? AS varchar(8)), CAST(? AS varchar(8)), CAST(? AS varchar(20)), "_s;
    params << spec.billDate << spec.sign << spec.sign << spec.operatorName;

    const QString department = u"e.cDepName"_s;
    QVariantList typeParams;
    const QString type = perType(u"e.iJT_id"_s, spec.typeNames, typeParams);
    QString digest = u"CASE WHEN COALESCE(e.cDept_Num, '') = '' THEN "_s + type;
    QString withPerson = department + u" || '-' || e.cPsnName || '-' || "_s + type;
    const QVariantList withPersonParams = typeParams;
    QString withoutPerson = department + u" || '-' || "_s + type;
    QVariantList digestParams = typeParams;
    if (!spec.toPersons || spec.digest == StagingSpec::Digest::SingleMerged) {
        digest += u" ELSE "_s + withoutPerson + u" END"_s;
        digestParams += typeParams;
    } else if (spec.digest == StagingSpec::Digest::Single) {
        digest += u" ELSE "_s + withPerson + u" END"_s;
        digestParams += withPersonParams;
    } else {
        digest += u" WHEN COALESCE(e.cPsn_Num, '') = '' THEN "_s + withoutPerson + u" ELSE "_s + withPerson + u" END"_s;
        digestParams += typeParams;
        digestParams += withPersonParams;
    }
    select += digest + u", "_s;
    params += digestParams;

    if (spec.rate) {
        select += u"CAST(? AS double precision), "_s;
        params << spec.rate->toString();
    } else {
        select += u"CAST(NULL AS double precision), "_s;
    }
    select += u"CASE WHEN s.side = 1 THEN "_s + money + u" END, CASE WHEN s.side = 2 THEN "_s + money +
              u" END, CASE WHEN s.side = 1 THEN e.cD_codeName ELSE e.cC_codeName END, "_s;
    for (int side : {1, 2}) {
        if (spec.rate) {
            const QString converted = d.roundAmount(
                u"e.yJT_money "_s + (spec.divide ? u'/' : u'*') + u" CAST(? AS numeric)"_s, 2);
            select += u"CASE WHEN s.side = %1 THEN "_s.arg(side) + converted + u" END, "_s;
            params << spec.rate->toString();
        } else {
            select += u"CAST(NULL AS numeric), "_s;
        }
    }
    select += u"e.cDept_Num, e.cPsn_Num, 1, 0, 1, 1, 0, '#', 1, 1, 1, 1"_s;

    // The names once per entry, not per line; the person's through the person
    // index: SQLite scans a grouped subquery joined here once per line, which at
    // a million lines is hours.
    const QString from =
        u" FROM (SELECT u.*, COALESCE((SELECT MIN(q.cPsn_Name) FROM WA_psn q WHERE q.cWjGradeNum = ? AND "
        "q.cPsn_Num = u.cPsn_Num), '') AS cPsnName, COALESCE(dp.cDepName, '') AS cDepName, "_s + lines +
        u" AS nLines, SUM("_s + lines +
        u") OVER (PARTITION BY u.cPZid ORDER BY "_s + MergedEntryBuilder::order(u"u"_s, d.codePointOrder()) +
        u" ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) AS nUpTo FROM (\n"_s + entries.sql +
        u"\n) u LEFT JOIN Department dp ON dp.cDepCode = u.cDept_Num) e JOIN (SELECT 1 AS side UNION ALL SELECT 2) s "
        "ON (s.side = 1 AND (COALESCE(e.cD_codeName, '') <> '' OR COALESCE(e.cC_codeName, '') = '')) OR (s.side = 2 "
        "AND COALESCE(e.cC_codeName, '') <> '')"_s;
    params << spec.grade;
    params += entries.values;

    const QString insert =
        u"INSERT INTO "_s + suite::voucherStageName() +
        u" (coutaccset, ioutyear, coutsysname, coutsysver, doutbilldate, ioutperiod, coutsign, coutno_id, inid, "
        "doutdate, coutid, cSign, cbill, cdigest, nfrat, md, mc, cCode, md_f, mc_f, cDept_ID, cPerson_ID, "
        "bvouchedit, bvouchAddordele, bvouchmoneyhold, bvalueedit, bcodeedit, ccodecontrol, bPCSedit, bDeptedit, "
        "bItemedit, bCusSupInput) "_s;
    if (Status made = suite::ensureVoucherStaging(m_db); !made.ok())
        return made.error();
    // Amounts are rounded in the statement itself.
    db::RoundedWrites rounded(m_db, suite::voucherStageName());
    const db::ExecResult r = m_db.execute(insert + select + from, params);
    if (!r.ok)
        return r.failure().withMessage(suite::voucherStageName());
    // Nothing gathers statistics on a temporary table; the checks, the dialog's
    // reads and the ledger insert that follow are planned from these.
    if (m_db.backend() == db::Backend::Postgres)
        m_db.executeIgnoringErrors(u"ANALYZE "_s + suite::voucherStageName());
    return int(r.rowsAffected);
}

Result<QString> VoucherStore::firstSign()
{
    const Result<db::Rows> rows =
        m_db.rows(m_db.dialect().limit(u"SELECT csign FROM dsign ORDER BY isignseq, csign"_s, 1));
    if (!rows.ok())
        return rows.error();
    return rows->isEmpty() ? QString() : text(rows->first().first());
}

Status VoucherStore::addPending(const QStringList& links, const QString& grade, const VoucherRunId& run,
                               const QString& kind, const QString& reversedLink)
{
    db::PreparedStatement insert(m_db, u"INSERT INTO WA_FTPending (cPZid, cWjGradeNum, cKind, cRedOf, cRunTag, cHost, "
                                       "iPid, dRunStart) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s);
    if (!insert.isValid())
        return Error::database(insert.error(), u"WA_FTPending"_s);
    for (const QString& link : links)
        if (const db::ExecResult r =
                insert.exec({link, grade, kind,
                             reversedLink.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(reversedLink),
                             run.id, run.host, run.pid, run.started});
            !r)
            return r.failure().withMessage(u"WA_FTPending"_s);
    return {};
}

Status VoucherStore::removePending(const QString& link)
{
    return m_db.execute(u"DELETE FROM WA_FTPending WHERE cPZid = ?"_s, {link});
}

Result<QStringList> VoucherStore::pendingRuns()
{
    return firstColumn(m_db.rows(u"SELECT DISTINCT cRunTag FROM WA_FTPending ORDER BY cRunTag"_s));
}

Status VoucherStore::dropRuns(const QStringList& runIds)
{
    if (runIds.isEmpty())
        return {};
    const QString in = marks(runIds.size());
    // Saved means the ledger holds the link, whatever else is left.
    const Result<QStringList> unsaved = firstColumn(
        m_db.rows(u"SELECT p.cPZid FROM WA_FTPending p WHERE p.cRunTag IN ("_s + in +
                      u") AND NOT EXISTS (SELECT 1 FROM GL_accvouch g WHERE g.coutsysname = 'WA' AND g.coutno_id = "
                      "p.cPZid)"_s,
                  values(runIds)));
    if (!unsaved.ok())
        return unsaved.error();
    if (Status removed = deleteLinkRows(unsaved.value()); !removed.ok())
        return removed;
    return m_db.execute(u"DELETE FROM WA_FTPending WHERE cRunTag IN ("_s + in + u')', values(runIds));
}

} // namespace wj::allocation
