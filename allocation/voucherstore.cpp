#include "allocation/voucherstore.h"

#include "allocation/allocationstore.h"
#include "allocation/mergedentries.h"
#include "platform/db/bulkinsert.h"
#include "platform/db/dialect.h"
#include "platform/db/statement.h"
#include "platform/db/suitedatabase.h"
#include "platform/suite/suiteschema.h"

#include <algorithm>
#include <numeric>
#include <tuple>
#include <vector>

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

// An amount rounded half away from zero to the cent, as its text would store it.
void setCents(db::BulkInsert& insert, int column, const Decimal& amount)
{
    if (const std::optional<qint64> cents = amount.round(2).unscaled(2))
        insert.setAmount(column, *cents, 2);
    else
        insert.setText(column, amount.toString(2));
}

// Key and name of a two-column read; a Null key is left out, a Null name reads as empty.
Result<QHash<QString, QString>> nameMap(db::SuiteDatabase& db, const QString& sql, const QVariantList& params)
{
    const Result<db::Rows> rows = db.rows(sql, params);
    if (!rows.ok())
        return rows.error();
    QHash<QString, QString> out;
    out.reserve(rows->size());
    for (const QList<QVariant>& r : rows.value())
        if (!r[0].isNull())
            out.insert(r[0].toString(), r[1].isNull() ? QString() : r[1].toString());
    return out;
}

// The texts of a column of a long read, each kept once: a row holds its
// number, -1 for Null.
class Interned
{
public:
    int take(const db::RowReader& r, int column)
    {
        if (r.isNull(column))
            return -1;
        const QString t = r.value(column).toString();
        const auto found = m_ids.constFind(t);
        if (found != m_ids.cend())
            return *found;
        const int id = int(m_texts.size());
        m_ids.insert(t, id);
        m_texts.append(t);
        return id;
    }
    QStringView text(int id) const { return m_texts[id]; }
    QString orEmpty(int id) const { return id < 0 ? QString() : m_texts[id]; }
    // Each text's place in code-point order at id + 1, Null (at 0) and the
    // empty text first and equal, as COALESCE(column, '') orders.
    std::vector<int> ranks() const
    {
        std::vector<int> ids(size_t(m_texts.size()));
        std::iota(ids.begin(), ids.end(), 0);
        std::vector<QList<uint>> points;
        points.reserve(ids.size());
        for (const QString& t : m_texts)
            points.push_back(t.toUcs4());
        std::sort(ids.begin(), ids.end(), [&](int a, int b) { return points[size_t(a)] < points[size_t(b)]; });
        std::vector<int> out(ids.size() + 1, 0);
        int rank = 0;
        for (int id : ids)
            out[size_t(id) + 1] = m_texts[id].isEmpty() ? 0 : ++rank;
        return out;
    }

private:
    QHash<QString, int> m_ids;
    QStringList m_texts;
};

// An entry read for staging, its texts as numbers of their column's Interned.
struct StagedEntry
{
    qint64 key = 0;
    qint64 money = 0;   // cents
    qint64 foreign = 0; // cents
    int link = -1;
    int type = 0;
    int part = 0;
    int department = -1;
    int person = -1;
    int debit = -1;
    int credit = -1;
    int linkOrder = 0;
    int departmentOrder = 0;
    int codeOrder = 0;
    bool hasMoney = false;
    bool hasForeign = false;
};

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

QString VoucherStore::changedText()
{
    return u"本月工资数据已改变，请重新进行工资分摊。"_s;
}

QString VoucherStore::recomposedText()
{
    return u"分摊构成已改变，请重新进行工资分摊。"_s;
}

Result<int> VoucherStore::saveFTRows(const payroll::VouchedMonth& month, const FtRowsWrite& w,
                                     const AllocationGrid& grid, QSet<QString>* codes)
{
    // What is booked is what the gate vouched for: the month as the grid read it.
    if (Status same = month.covers(grid.stamp(), changedText()); !same.ok())
        return same.error();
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
        return insert.failure().withMessage(u"WA_WjFT"_s);
    int written = 0;
    int withoutItem = 0;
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
            setCents(insert, Amount, g.amount);
            setCents(insert, Base, hundred ? g.amount : g.base);
            insert.setText(Debit, g.debit);
            insert.setText(Credit, g.credit);
            if (w.detail && item) {
                insert.setInt(Item, *item);
            } else {
                insert.setNull(Item);
                ++withoutItem;
            }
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
    // What is booked is what the type is composed of: the composition as the
    // grid read it, checked and recorded (of the voucher's departments,
    // beside its rows) in one read inside the booking, so that nothing saved
    // between the two makes the record say other than the figures.
    const Result<AllocationStore::BookedComposition> composition =
        AllocationStore(m_db).bookedComposition(w.grade, w.typeId, w.link);
    if (!composition.ok())
        return composition.error();
    if (grid.composition().isEmpty() || composition->type != grid.composition())
        return Error{ErrorKind::Refused, recomposedText(), {}};
    if (written > 0) {
        if (const db::ExecResult r = m_db.execute(u"INSERT INTO WA_WjFTMade (cPZid, cWjGradeNum, iStyle, bDetail, "
                                                  "iGeneration, cComposition) VALUES (?, ?, ?, ?, ?, ?)"_s,
                                                  {w.link, w.grade, grid.toPersons() ? 1 : 0, w.detail ? 1 : 0,
                                                   month.generation(), composition->voucher});
            !r)
            return r.failure().withMessage(u"WA_WjFTMade"_s);
    }
    // Rows without item stand for the items the grid added up, whatever the
    // type's composition holds later.
    if (withoutItem > 0)
        for (int item : grid.items())
            if (const db::ExecResult r = m_db.execute(
                    u"INSERT INTO WA_WjFTItem (cWjGradeNum, cPZid, iWjItem_id) VALUES (?, ?, ?)"_s,
                    {w.grade, w.link, item});
                !r)
                return r.failure().withMessage(u"WA_WjFTItem"_s);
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
    if (const db::ExecResult r = m_db.execute(
            u"DELETE FROM WA_WjFT WHERE cRedFlag IS NULL AND cPZid IN ("_s + marks(links.size()) + u')', values(links));
        !r)
        return r.failure().withMessage(u"WA_WjFT"_s);
    // The records of what item-less rows stand for and of how the rows were
    // made go with the last of them: a reversed voucher's rows stay, and are
    // judged by them still.
    for (const QString& table : {u"WA_WjFTItem"_s, u"WA_WjFTMade"_s})
        if (const db::ExecResult r =
                m_db.execute(u"DELETE FROM "_s + table + u" WHERE cPZid IN ("_s + marks(links.size())
                                 + u") AND NOT EXISTS (SELECT 1 FROM WA_WjFT WHERE WA_WjFT.cPZid = "_s + table
                                 + u".cPZid)"_s,
                             values(links));
            !r)
            return r.failure().withMessage(table);
    return {};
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
    if (Status made = suite::ensureVoucherStaging(m_db); !made.ok())
        return made.error();
    // PostgreSQL numbers and writes the lines faster in one statement of its
    // own than from a read and a bulk insert of the client's.
    const Result<int> out =
        m_db.backend() == db::Backend::Postgres ? stageOnServer(entries, spec) : stageHere(entries, spec);
    // Nothing gathers statistics on a temporary table; the dialog's reads and
    // the ledger insert that follow are planned from these.
    if (out.ok() && m_db.backend() == db::Backend::Postgres)
        m_db.executeIgnoringErrors(u"ANALYZE "_s + suite::voucherStageName());
    return out;
}

Result<int> VoucherStore::stageHere(const db::BoundSql& entries, const StagingSpec& spec)
{
    const bool withPerson = spec.toPersons && spec.digest != StagingSpec::Digest::SingleMerged;

    const Result<QHash<QString, QString>> departmentNames =
        nameMap(m_db, u"SELECT cDepCode, cDepName FROM Department"_s, {});
    if (!departmentNames.ok())
        return departmentNames.error();
    // A person's name is the least of the names under the number in the category.
    const Result<QHash<QString, QString>> personNames =
        withPerson
            ? nameMap(m_db, u"SELECT cPsn_Num, MIN(cPsn_Name) FROM WA_psn WHERE cWjGradeNum = ? GROUP BY cPsn_Num"_s,
                      {spec.grade})
            : QHash<QString, QString>();
    if (!personNames.ok())
        return personNames.error();

    // The entries in one read, numbered here: SQLite's window sort of a million
    // entries with the names joined costs more than writing their lines.
    const db::Dialect& d = m_db.dialect();
    QVariantList params;
    QString sql =
        u"SELECT e.cDept_Num, e.cPsn_Num, e.cD_codeName, e.cC_codeName, e.iJT_id, e.cPZid, e.nPart, e.nKey, "_s +
        d.roundAmount(u"e.yJT_money"_s, 2);
    if (spec.rate) {
        sql += u", "_s + d.roundAmount(u"e.yJT_money "_s + (spec.divide ? u'/' : u'*') + u" CAST(? AS numeric)"_s, 2);
        params << spec.rate->toString();
    }
    sql += u" FROM (\n"_s + entries.sql + u"\n) e"_s;
    params += entries.values;

    Interned links, codes, departmentCodes, personNumbers;
    std::vector<StagedEntry> staged;
    {
        db::RowReader r(m_db, sql, params);
        if (!r.isValid())
            return r.failure().withMessage(suite::voucherStageName());
        const auto money = [&r](int column, qint64& units) {
            const db::RowReader::Amount a = r.amount(column, 2);
            units = a.units;
            return a.state;
        };
        while (r.next()) {
            StagedEntry e;
            e.department = departmentCodes.take(r, 0);
            e.person = personNumbers.take(r, 1);
            e.debit = codes.take(r, 2);
            e.credit = codes.take(r, 3);
            e.type = r.value(4).toInt();
            e.link = links.take(r, 5);
            e.part = r.value(6).toInt();
            e.key = r.value(7).toLongLong();
            const auto state = money(8, e.money);
            if (state == db::RowReader::Amount::State::Unreadable)
                return Error::database(u"unreadable amount"_s, suite::voucherStageName());
            e.hasMoney = state == db::RowReader::Amount::State::Value;
            if (spec.rate) {
                const auto converted = money(9, e.foreign);
                if (converted == db::RowReader::Amount::State::Unreadable)
                    return Error::database(u"unreadable amount"_s, suite::voucherStageName());
                e.hasForeign = converted == db::RowReader::Amount::State::Value;
            }
            staged.push_back(e);
        }
        if (!r.error().isEmpty())
            return r.failure().withMessage(suite::voucherStageName());
    }
    if (staged.empty())
        return 0;

    // Entry order within a voucher: type, select, department code, subject,
    // row key; texts in code-point order as the backends' binary order.
    const std::vector<int> linkRank = links.ranks();
    const std::vector<int> departmentRank = departmentCodes.ranks();
    const std::vector<int> codeRank = codes.ranks();
    for (StagedEntry& e : staged) {
        e.linkOrder = linkRank[size_t(e.link + 1)];
        e.departmentOrder = departmentRank[size_t(e.department + 1)];
        e.codeOrder = codeRank[size_t((e.debit >= 0 ? e.debit : e.credit) + 1)];
    }
    std::sort(staged.begin(), staged.end(), [](const StagedEntry& a, const StagedEntry& b) {
        return std::tie(a.linkOrder, a.type, a.part, a.departmentOrder, a.codeOrder, a.key) <
               std::tie(b.linkOrder, b.type, b.part, b.departmentOrder, b.codeOrder, b.key);
    });

    const QHash<int, QString>& business = spec.business;
    const QHash<int, QString>& typeNames = spec.typeNames;

    using K = db::BulkColumn::Kind;
    const QVariant noNumber(QMetaType(QMetaType::QString));

    const QList<db::BulkColumn> columns = {
        {u"coutaccset"_s, K::Text, spec.grade},
        {u"ioutyear"_s, K::Text, spec.year},
        {u"coutsysname"_s, K::Text, u"WA"_s},
        {u"coutsysver"_s, K::Text, u"8.20(SQL)"_s},
        {u"doutbilldate"_s, K::Text, spec.billDate},
        {u"ioutperiod"_s, K::Number, spec.period},
        {u"doutdate"_s, K::Text, spec.billDate},
        {u"coutid"_s, K::Text, spec.sign},
        {u"cSign"_s, K::Text, spec.sign},
        {u"cbill"_s, K::Text, spec.operatorName},
        {u"nfrat"_s, K::Number, spec.rate ? QVariant(spec.rate->toString()) : noNumber},
        {u"bvouchedit"_s, K::Number, 1},
        {u"bvouchAddordele"_s, K::Number, 0},
        {u"bvouchmoneyhold"_s, K::Number, 1},
        {u"bvalueedit"_s, K::Number, 1},
        {u"bcodeedit"_s, K::Number, 0},
        {u"ccodecontrol"_s, K::Text, u"#"_s},
        {u"bPCSedit"_s, K::Number, 1},
        {u"bDeptedit"_s, K::Number, 1},
        {u"bItemedit"_s, K::Number, 1},
        {u"bCusSupInput"_s, K::Number, 1},
        {u"coutsign"_s, K::Text},
        {u"coutno_id"_s, K::Text},
        {u"inid"_s, K::Number},
        {u"cdigest"_s, K::Text},
        {u"md"_s, K::Number},
        {u"mc"_s, K::Number},
        {u"cCode"_s, K::Text},
        {u"md_f"_s, K::Number},
        {u"mc_f"_s, K::Number},
        {u"cDept_ID"_s, K::Text},
        {u"cPerson_ID"_s, K::Text},
    };
    enum LineColumn
    {
        LineBusiness = 21,
        LineVoucher,
        LineNumber,
        LineDigest,
        LineDebit,
        LineCredit,
        LineCode,
        LineDebitForeign,
        LineCreditForeign,
        LineDepartment,
        LinePerson,
    };
    // Amounts are rounded in the read.
    db::RoundedWrites rounded(m_db, suite::voucherStageName());
    db::BulkInsert insert(m_db, suite::voucherStageName(), columns);
    if (!insert.isValid())
        return insert.failure().withMessage(suite::voucherStageName());
    const auto setText = [&insert](int column, const Interned& from, int id) {
        if (id < 0)
            insert.setNull(column);
        else
            insert.setText(column, from.text(id));
    };
    const auto setAmount = [&insert](int column, bool has, qint64 units) {
        if (has)
            insert.setAmount(column, units, 2);
        else
            insert.setNull(column);
    };
    int lines = 0;
    int line = 0;
    int link = -1;
    for (const StagedEntry& e : staged) {
        if (e.link != link) {
            link = e.link;
            line = 0;
        }
        const auto type = typeNames.constFind(e.type);
        const QString department = departmentCodes.orEmpty(e.department);
        const QString person = personNumbers.orEmpty(e.person);
        std::optional<QString> digest;
        if (type != typeNames.cend()) {
            if (department.isEmpty())
                digest = *type;
            else if (!withPerson || (spec.digest == StagingSpec::Digest::Batch && person.isEmpty()))
                digest = departmentNames->value(department) + u'-' + *type;
            else
                digest = departmentNames->value(department) + u'-' + personNames->value(person) + u'-' + *type;
        }
        const auto businessName = business.constFind(e.type);
        const bool hasDebit = !codes.orEmpty(e.debit).isEmpty();
        const bool hasCredit = !codes.orEmpty(e.credit).isEmpty();
        // A side with a subject is a line; an entry without either is one debit line.
        for (int side : {1, 2}) {
            if (side == 1 ? !(hasDebit || !hasCredit) : !hasCredit)
                continue;
            if (businessName != business.cend())
                insert.setText(LineBusiness, *businessName);
            else
                insert.setNull(LineBusiness);
            setText(LineVoucher, links, e.link);
            insert.setInt(LineNumber, ++line);
            if (digest)
                insert.setText(LineDigest, *digest);
            else
                insert.setNull(LineDigest);
            setAmount(LineDebit, side == 1 && e.hasMoney, e.money);
            setAmount(LineCredit, side == 2 && e.hasMoney, e.money);
            setText(LineCode, codes, side == 1 ? e.debit : e.credit);
            setAmount(LineDebitForeign, side == 1 && e.hasForeign, e.foreign);
            setAmount(LineCreditForeign, side == 2 && e.hasForeign, e.foreign);
            setText(LineDepartment, departmentCodes, e.department);
            setText(LinePerson, personNumbers, e.person);
            if (const db::ExecResult r = insert.addRow(); !r)
                return r.failure().withMessage(suite::voucherStageName());
            ++lines;
        }
    }
    if (const db::ExecResult r = insert.finish(); !r)
        return r.failure().withMessage(suite::voucherStageName());
    return lines;
}

Result<int> VoucherStore::stageOnServer(const db::BoundSql& entries, const StagingSpec& spec)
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

    // The names once per entry, not per line; each person's least name grouped
    // once and hashed, not looked up through the index a million times.
    const QString from =
        u" FROM (SELECT u.*, COALESCE(pn.cPsnName, '') AS cPsnName, COALESCE(dp.cDepName, '') AS cDepName, "_s +
        lines + u" AS nLines, SUM("_s + lines +
        u") OVER (PARTITION BY u.cPZid ORDER BY "_s + MergedEntryBuilder::order(u"u"_s, d.codePointOrder()) +
        u" ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) AS nUpTo FROM (\n"_s + entries.sql +
        u"\n) u LEFT JOIN Department dp ON dp.cDepCode = u.cDept_Num LEFT JOIN (SELECT cPsn_Num, MIN(cPsn_Name) AS "
        "cPsnName FROM WA_psn WHERE cWjGradeNum = ? GROUP BY cPsn_Num) pn ON pn.cPsn_Num = u.cPsn_Num) e JOIN "
        "(SELECT 1 AS side UNION ALL SELECT 2) s ON (s.side = 1 AND (COALESCE(e.cD_codeName, '') <> '' OR "
        "COALESCE(e.cC_codeName, '') = '')) OR (s.side = 2 AND COALESCE(e.cC_codeName, '') <> '')"_s;
    params += entries.values;
    params << spec.grade;

    const QString insert =
        u"INSERT INTO "_s + suite::voucherStageName() +
        u" (coutaccset, ioutyear, coutsysname, coutsysver, doutbilldate, ioutperiod, coutsign, coutno_id, inid, "
        "doutdate, coutid, cSign, cbill, cdigest, nfrat, md, mc, cCode, md_f, mc_f, cDept_ID, cPerson_ID, "
        "bvouchedit, bvouchAddordele, bvouchmoneyhold, bvalueedit, bcodeedit, ccodecontrol, bPCSedit, bDeptedit, "
        "bItemedit, bCusSupInput) "_s;
    // The entries' sort for the numbering spills to disk under the default
    // working memory; the setting ends with the transaction.
    if (const db::ExecResult r = m_db.execute(u"SET LOCAL work_mem = '256MB'"_s); !r)
        return r.failure();
    // Amounts are rounded in the statement itself.
    db::RoundedWrites rounded(m_db, suite::voucherStageName());
    const db::ExecResult r = m_db.execute(insert + select + from, params);
    if (!r.ok)
        return r.failure().withMessage(suite::voucherStageName());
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
        return insert.failure().withMessage(u"WA_FTPending"_s);
    for (const QString& link : links)
        if (const db::ExecResult r =
                insert.exec({link, grade, kind,
                             reversedLink.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(reversedLink),
                             run.id, run.host, run.pid, run.started});
            !r)
            return r.failure().withMessage(u"WA_FTPending"_s);
    return {};
}

Result<bool> VoucherStore::removePending(const QString& link, const QString& runId)
{
    const db::ExecResult r = m_db.execute(u"DELETE FROM WA_FTPending WHERE cPZid = ? AND cRunTag = ?"_s, {link, runId});
    if (!r)
        return r.failure().withMessage(u"WA_FTPending"_s);
    return r.rowsAffected == 1;
}

Result<bool> VoucherStore::hasLinkRows(const QString& link)
{
    return m_db.exists(u"SELECT 1 FROM WA_WjFT WHERE cPZid = ? AND cRedFlag IS NULL"_s, {link});
}

Result<QStringList> VoucherStore::pendingRuns()
{
    return firstColumn(m_db.rows(u"SELECT DISTINCT cRunTag FROM WA_FTPending ORDER BY cRunTag"_s));
}

Status VoucherStore::dropRuns(const QStringList& runIds)
{
    if (runIds.isEmpty())
        return {};
    const Result<db::Rows> pending = m_db.rows(
        u"SELECT cPZid, cRunTag FROM WA_FTPending WHERE cRunTag IN ("_s + marks(runIds.size()) + u')', values(runIds));
    if (!pending.ok())
        return pending.error();
    // Link by link, the pending row first: a save that took it meanwhile keeps
    // its rows, and one that comes later finds it gone.
    for (const QList<QVariant>& p : pending.value()) {
        const QString link = p[0].toString();
        const Result<bool> mine = removePending(link, p[1].toString());
        if (!mine.ok())
            return mine.error();
        if (!mine.value())
            continue;
        const Result<bool> saved = m_db.exists(
            u"SELECT 1 FROM GL_accvouch WHERE coutsysname = 'WA' AND coutno_id = ?"_s, {link});
        if (!saved.ok())
            return saved.error();
        if (!saved.value())
            if (Status removed = deleteLinkRows({link}); !removed.ok())
                return removed;
    }
    return {};
}

} // namespace wj::allocation
