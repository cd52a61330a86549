/*
 * Runs the SQL behind payroll cost allocation: types, their composition rows, remembered dialog
 * choices, month results, voucher rows and exchange rates. Statements take their values as bound
 * parameters, appended in the order in which their marks appear in the text. Small results come
 * back as lists, while readResults and readVoucherRows pass rows to a callback as they are read.
 * The methods share only the database reference, but some depend on rows others wrote: the "BM"
 * rows of saveChoice decide which departments readResults covers when no link id is given.
 * Composition digests share one recipe, so a digest kept with a voucher can be compared with a
 * later one.
 */
#include "allocation/allocationstore.h"

#include "platform/db/identifiers.h"
#include "platform/db/rowdigest.h"
#include "platform/db/statement.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"
#include "platform/db/transaction.h"
#include "platform/suite/exchangerate.h"
#include "setup/optionsstore.h"

#include <QCryptographicHash>

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

namespace {

// A database Null becomes a null QString, which also counts as empty. Other values lose the blanks
// at both ends, so padded codes and names come out bare.
QString text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString().trimmed();
}

// Null and an unreadable amount both return nothing; only the flag tells them apart. The flag is
// set here but not cleared, so a caller can pass one flag for several columns and test it once per
// row. With decimals 2, units of 12345 give 123.45.
std::optional<Decimal> decimalOf(const db::RowReader& r, int column, int decimals, bool* unreadable)
{
    const db::RowReader::Amount a = r.amount(column, decimals);
    switch (a.state) {
    case db::RowReader::Amount::State::Null:
        return std::nullopt;
    case db::RowReader::Amount::State::Value:
        return Decimal::fromUnscaled(a.units, decimals);
    case db::RowReader::Amount::State::Unreadable:
        // Leaves the switch so that the flag below is set; the other two states have already
        // returned.
        break;
    }
    *unreadable = true;
    return std::nullopt;
}

// "(?, ?, …)" for n values.
QString marks(qsizetype n)
{
    // Three values give "(?, ?, ?)" and zero give "()". saveChoice calls this only after ruling
    // out isNone() and isAll(), where a list of codes has no use.
    QStringList m;
    for (qsizetype i = 0; i < n; ++i)
        m << u"?"_s;
    return u"("_s + m.join(u", "_s) + u')';
}

// Items as (id, name, decimals) rows; an item without decimals has two.
Result<QList<AllocationItem>> itemsOf(const Result<db::Rows>& rows)
{
    // Callers must select id, name and decimals in this order, since the columns are read by
    // position. A failed read passes through with its own error.
    if (!rows.ok())
        return rows.error();
    QList<AllocationItem> out;
    for (const QList<QVariant>& r : rows.value())
        out.append({r[0].toInt(), text(r[1]), r[2].isNull() ? 2 : r[2].toInt()});
    return out;
}

// SQL text, not a value: SQL counts characters from 1, so position 3 skips the two-letter prefix
// and "BM0101" yields "0101". The delete in saveChoice and the department filter in readResults
// both use it, so they see the same code for a stored row.
QString rememberedCode()
{
    return u"trim(substr(cFTInfo, 3))"_s;
}

// A type's composition rows, of the voucher's departments when a link is given.
db::DigestSource compositionRows(const QString& grade, int typeId, const std::optional<QString>& link = {})
{
    // The row key iId is not among the columns, so the same content stored again under new keys
    // does not count as a change through the key. Adding or removing a column here changes the
    // digests, and those kept with earlier vouchers would no longer match.
    db::DigestSource rows{u"WA_WjSUMCOMCFG"_s,
                          {u"cDepCode"_s, u"iPsnGrd_id"_s, u"iWjItem_id"_s, u"cDebit"_s, u"cCreditSide"_s},
                          u"cWjGradeNum = ? AND iJT_id = ?"_s,
                          {grade, typeId}};
    if (link) {
        // This condition is appended last, so its link must also be the last parameter. The
        // departments come from the voucher's rows in WA_WjFT, which therefore have to be there
        // before the digest is taken.
        rows.where += u" AND cDepCode IN (SELECT cDept_Num FROM WA_WjFT WHERE cPZid = ?)"_s;
        rows.params << *link;
    }
    return rows;
}

// The digests of the sources in their order, each of a fixed length whatever
// the backend's digest text.
Result<QStringList> compositionDigests(db::SuiteDatabase& db, const QList<db::DigestSource>& sources)
{
    // All sources go into one call, which bookedComposition relies on to read both of its digests
    // together.
    const Result<QList<db::TableDigest>> digests = db::rowsDigests(db, sources);
    if (!digests.ok())
        return digests.error().withMessage(u"WA_WjSUMCOMCFG"_s);
    QStringList out;
    // Row count and digest are joined before hashing, so 12 rows with digest "ab" are hashed as
    // "12:ab". SHA-1 gives 20 bytes, written as 40 hex characters. Changing this format would also
    // break the comparison with digests already kept.
    for (const db::TableDigest& d : digests.value())
        out << QString::fromLatin1(
            QCryptographicHash::hash((QString::number(d.rows) + u':' + d.digest).toUtf8(), QCryptographicHash::Sha1)
                .toHex());
    return out;
}

} // namespace

Result<QList<FtType>> AllocationStore::types(const QString& grade)
{
    const Result<db::Rows> rows = m_db.rows(u"SELECT iJT_id, cJT_Name, iJT_Prop, bKMHB FROM WA_FTName "
                                            "WHERE cWjGradeNum = ? ORDER BY iJTOrder, iJT_id"_s,
                                            {grade});
    if (!rows.ok())
        return rows.error();
    // A property that is Null or does not convert falls back to a default Decimal. The merge flag
    // is reduced to 0 or 1, so a stored -1 reads as 1.
    QList<FtType> out;
    for (const QList<QVariant>& r : rows.value())
        out.append({r[0].toInt(), text(r[1]), Decimal::fromVariant(r[2]).value_or(Decimal()),
                    !r[3].isNull() && r[3].toInt() != 0 ? 1 : 0});
    return out;
}

Result<QStringList> AllocationStore::rememberedRows(const QString& grade, const QString& prefix)
{
    // The prefix is bound twice, as its length and as its text. Comparing with substr instead of
    // LIKE keeps "%" or "_" in a prefix from acting as wildcards.
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT cFTInfo FROM WA_FTInfo WHERE cWjGradeNum = ? AND substr(cFTInfo, 1, ?) = ? ORDER BY iId"_s,
                  {grade, int(prefix.size()), prefix});
    if (!rows.ok())
        return rows.error();
    // The texts keep their prefix and their blanks; cutting them apart is left to the caller.
    QStringList out;
    for (const QList<QVariant>& r : rows.value())
        out << r[0].toString();
    return out;
}

// The departments in the choice are inserted without a check against visible. Callers must pass
// only visible ones, because the old row of another department is not deleted first and could end
// up stored twice.
Status AllocationStore::saveChoice(const QString& grade, const RememberedChoice& choice,
                                   const shell::AuthList& visible)
{
    // Deleting and inserting share one transaction, so a failing insert does not leave the
    // category with its old choice gone and only part of the new one stored.
    return db::withTransaction(m_db, [&]() -> Status {
        if (db::ExecResult r = m_db.execute(u"DELETE FROM WA_FTInfo WHERE cWjGradeNum = ? AND (substr(cFTInfo, 1, 2) "
                                            "IN ('LX', 'MX') OR substr(cFTInfo, 1, 3) = 'Opt')"_s,
                                            {grade});
            !r)
            return r;
        // An operator who sees no departments leaves the "BM" rows untouched. With all departments
        // visible the delete has no further condition; otherwise it is limited to the listed
        // codes, which keeps the rows of the others.
        if (!visible.isNone()) {
            QString sql = u"DELETE FROM WA_FTInfo WHERE cWjGradeNum = ? AND substr(cFTInfo, 1, 2) = 'BM'"_s;
            QVariantList params{grade};
            if (!visible.isAll()) {
                sql += u" AND "_s + rememberedCode() + u" IN "_s + marks(visible.codes().size());
                for (const QString& code : visible.codes())
                    params << code;
            }
            if (db::ExecResult r = m_db.execute(sql, params); !r)
                return r;
        }
        // The new rows are collected as prefixed texts: type 3 becomes "LX3" and department "0101"
        // becomes "BM0101". The prefix is what the deletes above and rememberedRows select by, so
        // a new kind of row needs its prefix added to the deletes too.
        QStringList rows;
        for (int type : choice.types)
            rows << u"LX"_s + QString::number(type);
        for (const QString& code : choice.departments)
            rows << u"BM"_s + code.trimmed();
        // One "Opt" and one "MX" row are written even when no type or department was chosen. A
        // style other than 0 is stored as "OptPsn".
        rows << (choice.style == 0 ? u"OptDep"_s : u"OptPsn"_s);
        rows << (choice.detail ? u"MX1"_s : u"MX0"_s);
        // Prepared once and run for each row with fresh values; a failed preparation ends the save
        // before the first insert.
        db::PreparedStatement insert(m_db, u"INSERT INTO WA_FTInfo (cWjGradeNum, cFTInfo) VALUES (?, ?)"_s);
        if (!insert.isValid())
            return insert.failure();
        for (const QString& row : rows)
            if (db::ExecResult r = insert.exec({grade, row}); !r)
                return r;
        return {};
    });
}

Status AllocationStore::saveMergeFlags(const QString& grade, const QList<FtType>& types)
{
    return db::withTransaction(m_db, [&]() -> Status {
        // The first update that fails ends the loop and its error becomes the result. The values
        // follow the marks: flag, category, type.
        for (const FtType& t : types)
            if (db::ExecResult r = m_db.execute(
                    u"UPDATE WA_FTName SET bKMHB = ? WHERE cWjGradeNum = ? AND iJT_id = ?"_s, {t.merge, grade, t.id});
                !r)
                return r;
        return {};
    });
}

Result<QList<AllocationItem>> AllocationStore::typeItems(const QString& grade, int typeId)
{
    // An item usually recurs in the composition for several departments and person categories, so
    // grouping reduces it to one row. MIN then picks a single name and decimal count for the
    // group. The LEFT JOIN keeps an item missing from WA_WjtblSet, which gets an empty name and
    // the 2 decimals set by itemsOf.
    return itemsOf(m_db.rows(u"SELECT c.iWjItem_id, MIN(s.cSetWjItemName), MIN(s.iDecimal) FROM WA_WjSUMCOMCFG c "
                             "LEFT JOIN WA_WjtblSet s ON s.iWjItem_id = c.iWjItem_id "
                             "WHERE c.cWjGradeNum = ? AND c.iJT_id = ? AND c.iWjItem_id IS NOT NULL "
                             "GROUP BY c.iWjItem_id ORDER BY c.iWjItem_id"_s,
                             {grade, typeId}));
}

Result<QList<CompositionSubject>> AllocationStore::compositionSubjects(const QString& grade, int typeId)
{
    // The statement has no ORDER BY, so callers must not depend on the order of the rows.
    // composition() reads the same rows sorted by iId.
    const Result<db::Rows> rows = m_db.rows(u"SELECT iJT_id, cDepCode, iPsnGrd_id, iWjItem_id, cDebit, cCreditSide "
                                            "FROM WA_WjSUMCOMCFG WHERE cWjGradeNum = ? AND iJT_id = ?"_s,
                                            {grade, typeId});
    if (!rows.ok())
        return rows.error();
    QList<CompositionSubject> out;
    out.reserve(rows->size());
    // A Null person category or item becomes 0 here, since toInt() on a Null yields 0.
    for (const QList<QVariant>& r : rows.value())
        out.append({r[0].toInt(), text(r[1]), r[2].toInt(), r[3].toInt(), text(r[4]), text(r[5])});
    return out;
}

Result<QList<CompositionRow>> AllocationStore::composition(const QString& grade, int typeId)
{
    // The names come through LEFT JOINs, so a composition row whose department, person category or
    // item has no master record is still listed, with an empty name.
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT c.iPsnGrd_id, g.cPsnGrd, c.iWjItem_id, s.cSetWjItemName, c.cDebit, c.cCreditSide, c.cDepCode, "
        "d.cDepName FROM WA_WjSUMCOMCFG c LEFT JOIN Department d ON d.cDepCode = c.cDepCode "
        "LEFT JOIN WA_WjtblSet s ON s.iWjItem_id = c.iWjItem_id LEFT JOIN WA_grade g ON g.iPsnGrd_id = c.iPsnGrd_id "
        "WHERE c.cWjGradeNum = ? AND c.iJT_id = ? ORDER BY c.iId"_s,
        {grade, typeId});
    if (!rows.ok())
        return rows.error();
    QList<CompositionRow> out;
    for (const QList<QVariant>& r : rows.value())
        out.append({r[0].toInt(), text(r[1]), r[2].toInt(), text(r[3]), text(r[4]), text(r[5]), text(r[6]),
                    text(r[7])});
    return out;
}

// Builds the statement from the query's style, link and rights, then streams the rows. The
// callback may already have received rows when an error is returned, so a caller must discard what
// it collected if the status is not ok.
Status AllocationStore::readResults(const ResultQuery& query, const std::function<void(const ResultRow&)>& row)
{
    const bool persons = query.style == 1;
    const QString table = persons ? u"WA_WjData"_s : u"WA_WjHZB"_s;
    // Positions matter: these four columns are 0 to 3, the person's number and name are 4 and 5
    // when read by person, and the item columns follow. The reading loop below counts on this
    // order.
    QString select = table + u".cDept_Num, "_s + table + u".iPsnGrd_id, Department.cDepName, g.cPsnGrd"_s;
    if (persons)
        select += u", WA_WjData.cPsn_Num, WA_WjData.cPsn_Name"_s;
    // Column names cannot be bound as parameters, so they are built from the item id by the
    // identifier functions. The summary and the person table name their item columns differently.
    for (const AllocationItem& item : query.items)
        select += u", "_s + table + u'.' +
                  (persons ? db::ident::itemColumn(item.id) : db::ident::itemGroupColumn(item.id));
    // Department is joined with an inner join, so a row whose department code is not in that table
    // drops out. A missing person category only leaves the name empty.
    QString sql = u"SELECT "_s + select + u" FROM "_s + table + u" JOIN Department ON Department.cDepCode = "_s +
                  table + u".cDept_Num LEFT JOIN WA_grade g ON g.iPsnGrd_id = "_s + table +
                  u".iPsnGrd_id WHERE "_s + table + u".cWjGradeNum = ? AND "_s + table + u".iYear = ? AND "_s +
                  table + u".iMonth = ?"_s;
    // Parameters must be added in the order of their marks: first these three, then those of the
    // department filter, then those of the rights.
    QVariantList params{query.grade, query.year, query.month};
    // Only the person table is filtered on these two flags. COALESCE makes a Null count as 0; a
    // plain comparison with 0 would drop such rows.
    if (persons)
        sql += u" AND COALESCE(WA_WjData.bTFBZ, 0) = 0 AND COALESCE(WA_WjData.bDCBZ, 0) = 0"_s;
    // Without a link the remembered "BM" rows choose the departments, so a category that remembers
    // none gets no rows.
    if (query.linkId.isEmpty()) {
        sql += u" AND Department.cDepCode IN (SELECT "_s + rememberedCode() +
               u" FROM WA_FTInfo WHERE cWjGradeNum = ? AND substr(cFTInfo, 1, 2) = 'BM')"_s;
        params << query.grade;
    } else {
        sql += u" AND Department.cDepCode IN (SELECT cDept_Num FROM WA_WjFT WHERE cWjGradeNum = ? AND cPZid = ?)"_s;
        params << query.grade << query.linkId;
    }
    // A pair of department and person category composed in any category and
    // type: the subjects of the type decide which rows get amounts.
    sql += u" AND EXISTS (SELECT 1 FROM WA_WjSUMCOMCFG c WHERE c.cDepCode = "_s + table +
           u".cDept_Num AND c.iPsnGrd_id = "_s + table + u".iPsnGrd_id)"_s;
    // The rights clause comes after the other conditions, so its values go last. Department is
    // joined under its full name here, as in the other queries that append such a clause.
    const shell::BoundCondition rights = query.departments.condition(shell::AuthColumn::DepartmentCode);
    sql += rights.andClause();
    params += rights.values;
    // Added only to the text columns, department and person number, so that they sort by code
    // point and not by the database's own collation. The person category is a number and needs
    // none.
    const QString textOrder = m_db.dialect().codePointOrder();
    sql += u" ORDER BY "_s + table + u".cDept_Num"_s + textOrder + u", "_s + table + u".iPsnGrd_id"_s;
    if (persons)
        sql += u", WA_WjData.cPsn_Num"_s + textOrder;

    db::RowReader reader(m_db, sql, params);
    if (!reader.isValid())
        return reader.failure();
    // Index of the first item column, after the six or four fixed ones. Read by person, the third
    // item is column 6 + 2 = 8.
    const int first = persons ? 6 : 4;
    // One object serves all rows and is overwritten by the next, so a callback that wants to keep
    // a row must copy it. Read by department, person and personName stay empty.
    ResultRow r;
    bool unreadable = false;
    while (reader.next()) {
        r.department = text(reader.value(0));
        r.personGrade = reader.value(1).toInt();
        r.departmentName = text(reader.value(2));
        r.personGradeName = text(reader.value(3));
        if (persons) {
            r.person = text(reader.value(4));
            r.personName = text(reader.value(5));
        }
        r.values.resize(query.items.size());
        for (qsizetype i = 0; i < query.items.size(); ++i)
            r.values[i] = decimalOf(reader, first + int(i), query.items[i].decimals, &unreadable);
        // Tested before the callback runs, so a row with an unreadable amount is not passed on as
        // if that amount were Null.
        if (unreadable)
            return Error::database(u"unreadable amount in "_s + table);
        row(r);
    }
    // The loop also ends when reading fails midway; without this test a shortened result would
    // pass for a complete one.
    if (!reader.error().isEmpty())
        return reader.failure();
    return {};
}

Result<QList<AllocationItem>> AllocationStore::voucherItems(const QString& linkId)
{
    // The item ids are matched through IN, so an item booked on many rows is not repeated for each
    // of them. Unlike typeItems, this reads from WA_WjtblSet itself, so an item missing there is
    // left out.
    return itemsOf(m_db.rows(u"SELECT s.iWjItem_id, s.cSetWjItemName, s.iDecimal FROM WA_WjtblSet s WHERE "
                             "s.iWjItem_id IN (SELECT cWjItem_id FROM WA_WjFT WHERE cPZid = ?) "
                             "ORDER BY s.iWjItem_id"_s,
                             {linkId}));
}

Result<bool> AllocationStore::voucherWithoutItems(const QString& linkId)
{
    return m_db.exists(u"SELECT 1 FROM WA_WjFT WHERE cPZid = ? AND cWjItem_id IS NULL"_s, {linkId});
}

Result<QList<AllocationItem>> AllocationStore::itemlessRowItems(const QString& linkId)
{
    Result<QList<AllocationItem>> recorded =
        itemsOf(m_db.rows(u"SELECT r.iWjItem_id, MIN(s.cSetWjItemName), MIN(s.iDecimal) FROM WA_WjFTItem r "
                          "LEFT JOIN WA_WjtblSet s ON s.iWjItem_id = r.iWjItem_id WHERE r.cPZid = ? "
                          "GROUP BY r.iWjItem_id ORDER BY r.iWjItem_id"_s,
                          {linkId}));
    // An error and a non-empty list both end here; only a successful but empty read goes on to the
    // composition. That second query matches the category and type of the voucher's rows without
    // an item, so a voucher without such rows yields an empty list.
    if (!recorded.ok() || !recorded->isEmpty())
        return recorded;
    // A voucher made before its items were recorded: its type's composition.
    return itemsOf(
        m_db.rows(u"SELECT c.iWjItem_id, MIN(s.cSetWjItemName), MIN(s.iDecimal) FROM WA_WjSUMCOMCFG c "
                  "LEFT JOIN WA_WjtblSet s ON s.iWjItem_id = c.iWjItem_id WHERE c.iWjItem_id IS NOT NULL "
                  "AND EXISTS (SELECT 1 FROM WA_WjFT f WHERE f.cPZid = ? AND f.cWjItem_id IS NULL AND "
                  "f.cWjGradeNum = c.cWjGradeNum AND f.iJT_id = c.iJT_id) "
                  "GROUP BY c.iWjItem_id ORDER BY c.iWjItem_id"_s,
                  {linkId}));
}

Status AllocationStore::readVoucherRows(const QString& linkId, const shell::AuthList& departments,
                                        const std::function<void(const VoucherRow&)>& row)
{
    // Persons are matched by category and number together, as the number alone could hit the same
    // number in another category. Rows made by department have no person number, so the LEFT JOIN
    // leaves their person name empty. The loop below reads the columns by position.
    QString sql = u"SELECT a.cDept_Num, a.iPsnGrd_id, a.cPsn_Num, Department.cDepName, g.cPsnGrd, p.cPsn_Name, "
                  "a.cWjItem_id, a.yWj_sum, a.iRate, a.yJT_money, a.cD_codeName, a.cC_codeName "
                  "FROM WA_WjFT a LEFT JOIN Department ON Department.cDepCode = a.cDept_Num "
                  "LEFT JOIN WA_grade g ON g.iPsnGrd_id = a.iPsnGrd_id "
                  "LEFT JOIN WA_psn p ON p.cWjGradeNum = a.cWjGradeNum AND p.cPsn_Num = a.cPsn_Num "
                  "WHERE a.cPZid = ?"_s;
    QVariantList params{linkId};
    const shell::BoundCondition rights = departments.condition(shell::AuthColumn::DepartmentCode);
    sql += rights.andClause();
    params += rights.values;
    const QString textOrder = m_db.dialect().codePointOrder();
    sql += u" ORDER BY a.cDept_Num"_s + textOrder + u", a.iPsnGrd_id, a.cPsn_Num"_s + textOrder + u", a.cWjItem_id"_s;
    db::RowReader reader(m_db, sql, params);
    if (!reader.isValid())
        return reader.failure();
    bool unreadable = false;
    while (reader.next()) {
        // A fresh object for each row, so an item id from the row before cannot carry over to a
        // row without one.
        VoucherRow v;
        v.department = text(reader.value(0));
        v.personGrade = reader.value(1).toInt();
        v.person = text(reader.value(2));
        v.departmentName = text(reader.value(3));
        v.personGradeName = text(reader.value(4));
        v.personName = text(reader.value(5));
        // Null has to stay "no item"; toInt() would turn it into item 0.
        if (!reader.isNull(6))
            v.item = reader.value(6).toInt();
        // Base and amount are read with 2 decimals, the rate with 6 because it is stored as a
        // fraction: 0.125000 stands for 12.5 percent.
        v.base = decimalOf(reader, 7, 2, &unreadable);
        v.rate = decimalOf(reader, 8, 6, &unreadable);
        v.amount = decimalOf(reader, 9, 2, &unreadable);
        v.debit = text(reader.value(10));
        v.credit = text(reader.value(11));
        // One test covers the three amounts above, since decimalOf leaves the flag set once one of
        // them failed.
        if (unreadable)
            return Error::database(u"unreadable amount in WA_WjFT"_s);
        row(v);
    }
    if (!reader.error().isEmpty())
        return reader.failure();
    return {};
}

Result<QList<BookedLink>> AllocationStore::bookedLinks(const QString& grade, int year, int month,
                                                      std::optional<int> typeId)
{
    // Grouping gives one row per link. Style and detail come from WA_WjFTMade when it has them;
    // otherwise MAX over the rows decides, giving 1 as soon as one row has a person number or an
    // item id. Rows with a red flag or without a link are left out before grouping.
    QString sql = u"SELECT f.cPZid, MIN(f.iJT_id), "
                  "COALESCE(MIN(m.iStyle), MAX(CASE WHEN f.cPsn_Num IS NULL THEN 0 ELSE 1 END)), "
                  "COALESCE(MIN(m.bDetail), MAX(CASE WHEN f.cWjItem_id IS NULL THEN 0 ELSE 1 END)), "
                  "MIN(f.iRate), MIN(m.iGeneration), MIN(m.cComposition) "
                  "FROM WA_WjFT f LEFT JOIN WA_WjFTMade m ON m.cPZid = f.cPZid "
                  "WHERE f.cWjGradeNum = ? AND f.iYear = ? AND f.iMonth = ? AND f.cRedFlag IS NULL "
                  "AND f.cPZid IS NOT NULL AND f.cPZid <> ''"_s;
    QVariantList params{grade, year, month};
    // Appended before GROUP BY, because it must limit the rows that form the groups.
    if (typeId) {
        sql += u" AND f.iJT_id = ?"_s;
        params << *typeId;
    }
    sql += u" GROUP BY f.cPZid ORDER BY f.cPZid"_s;
    const Result<db::Rows> rows = m_db.rows(sql, params);
    if (!rows.ok())
        return rows.error();
    // Turns the stored fraction into percent: 0.125 becomes 12.5, rounded to three decimals. A
    // missing rate counts as 1 and so gives 100.
    const Decimal hundred = Decimal::fromInt(100);
    QList<BookedLink> out;
    for (const QList<QVariant>& r : rows.value()) {
        BookedLink b;
        b.link = text(r[0]);
        b.typeId = r[1].toInt();
        b.toPersons = r[2].toInt() != 0;
        b.detail = r[3].toInt() != 0;
        // The ratio as a fraction, 1 where it was 100.
        b.ratio = (Decimal::fromVariant(r[4]).value_or(Decimal::fromInt(1)) * hundred).round(3);
        // Generation and composition stay unset when nothing was recorded, which a reader can then
        // tell from a recorded 0 or an empty text.
        if (!r[5].isNull())
            b.generation = r[5].toLongLong();
        if (!r[6].isNull())
            b.composition = r[6].toString();
        out.append(b);
    }
    return out;
}

Result<QSet<QString>> AllocationStore::madeDepartments(const QString& grade, int typeId, int year, int month)
{
    // GROUP BY serves as DISTINCT here, so a department with many allocation rows is sent once.
    // The codes are trimmed before they enter the set, so look them up trimmed.
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT cDept_Num FROM WA_WjFT WHERE cWjGradeNum = ? AND iJT_id = ? AND iYear = ? AND iMonth = ? "
                  "AND cRedFlag IS NULL GROUP BY cDept_Num"_s,
                  {grade, typeId, year, month});
    if (!rows.ok())
        return rows.error();
    QSet<QString> out;
    for (const QList<QVariant>& r : rows.value())
        out.insert(text(r[0]));
    return out;
}

Result<bool> AllocationStore::liveRowsExist(const QString& grade, int month, int typeId)
{
    return m_db.exists(
        u"SELECT 1 FROM WA_WjFT WHERE cWjGradeNum = ? AND iMonth = ? AND iJT_id = ? AND cRedFlag IS NULL"_s,
        {grade, month, typeId});
}

// Call this only once the voucher's rows are in WA_WjFT. Before that the link selects no
// departments and the digest describes an empty row set.
Result<QString> AllocationStore::voucherComposition(const QString& grade, int typeId, const QString& link)
{
    const Result<QStringList> digests = compositionDigests(m_db, {compositionRows(grade, typeId, link)});
    if (!digests.ok())
        return digests.error();
    return digests->first();
}

Result<QString> AllocationStore::typeComposition(const QString& grade, int typeId)
{
    const Result<QStringList> digests = compositionDigests(m_db, {compositionRows(grade, typeId)});
    if (!digests.ok())
        return digests.error();
    return digests->first();
}

Result<AllocationStore::BookedComposition> AllocationStore::bookedComposition(const QString& grade, int typeId,
                                                                              const QString& link)
{
    // The results come back in the order of the sources: the whole type at index 0, the voucher's
    // part at index 1. Swapping them here would swap the two fields below.
    const Result<QStringList> digests =
        compositionDigests(m_db, {compositionRows(grade, typeId), compositionRows(grade, typeId, link)});
    if (!digests.ok())
        return digests.error();
    return BookedComposition{digests->at(0), digests->at(1)};
}

Result<bool> AllocationStore::monthHasVouchers(const QString& grade, int year, int month)
{
    // By the year too, as the rows' index leads: without it every voucher row
    // of the category is read before a month without any is known.
    return m_db.exists(u"SELECT 1 FROM WA_WjFT WHERE cWjGradeNum = ? AND iYear = ? AND iMonth = ? "
                       "AND cRedFlag IS NULL"_s,
                       {grade, year, month});
}

Result<std::optional<Decimal>> AllocationStore::categoryRate(const QString& grade, int month)
{
    // A key such as "2024.03" ends in "03" and matches month 3. The month must be stored with two
    // digits: "2024.3" ends in ".3", which does not convert and gives 0. A matching key whose
    // value does not convert returns a default Decimal, not an empty result.
    const Result<QMap<QString, QVariant>> rates = setup::OptionsStore(m_db).rates(grade);
    if (!rates.ok())
        return rates.error();
    // cHLDate is the year, a point and the month; its last two characters are the month.
    for (auto r = rates->cbegin(); r != rates->cend(); ++r)
        if (r.key().right(2).toInt() == month)
            return std::optional<Decimal>(Decimal::fromVariant(r.value()).value_or(Decimal()));
    // Success without a rate, as opposed to an error; monthRate takes this as the signal to ask
    // for the suite's rate.
    return std::optional<Decimal>();
}

Result<std::optional<Decimal>> AllocationStore::monthRate(const QString& grade, int month, const QString& currencyName)
{
    const Result<std::optional<Decimal>> own = categoryRate(grade, month);
    // Both an error and a rate of the category's own end here, so a failed read is not covered up
    // by the suite's rate.
    if (!own.ok() || own->has_value())
        return own;
    const Result<std::optional<double>> suiteRate = suite::exchangeRate(m_db, currencyName, 2, month);
    if (!suiteRate.ok())
        return suiteRate.error();
    if (!suiteRate.value())
        return std::optional<Decimal>();
    // The first star unwraps the Result, the second the optional; both were tested above.
    return Decimal::fromDouble(**suiteRate);
}

Result<std::optional<bool>> AllocationStore::currencyMultiplies(const QString& currencyName)
{
    // Both sides are lowered, so the name matches whatever its case. The row limit goes through
    // the dialect because backends write it differently.
    const Result<db::Rows> rows =
        m_db.rows(m_db.dialect().limit(u"SELECT bcal FROM foreigncurrency WHERE lower(cexch_name) = lower(?)"_s, 1),
                  {currencyName});
    if (!rows.ok())
        return rows.error();
    if (rows->isEmpty())
        return std::optional<bool>();
    // A currency with a row but a Null in bcal answers false, while one without a row has already
    // returned nothing; callers can tell the two apart.
    const QVariant how = rows->first().first();
    return std::optional<bool>(!how.isNull() && how.toInt() != 0);
}

db::SuiteRecordset AllocationStore::departments(const shell::AuthList& visible)
{
    const shell::BoundCondition rights = visible.condition(shell::AuthColumn::DepartmentCode);
    // "1 = 1" gives the rights clause a condition to attach its AND to, and leaves the statement
    // valid when the clause is empty.
    return m_db.openRecordset(u"SELECT cDepCode, cDepName, iDepGrade FROM Department WHERE 1 = 1"_s +
                                  rights.andClause() + u" ORDER BY cDepCode"_s + m_db.dialect().codePointOrder(),
                              rights.values);
}

Result<bool> AllocationStore::isControlledSubject(const QString& code)
{
    // A code that is not in the table also answers false, as no row matches.
    return m_db.exists(u"SELECT 1 FROM Code WHERE iotherused IS NOT NULL AND iotherused <> 0 AND ccode = ?"_s,
                       {code});
}

} // namespace wj::allocation
