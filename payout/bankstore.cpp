/*
 * Reads and writes the bank pay-out tables through one shared database reference. A layout is
 * spread over WA_Bank, its detail columns in WA_Bank_Set, its marker items in WA_BankTop and its
 * file method in WA_BankPar, tied together by category and bank id. Rows are read by position, so
 * each SELECT list and the code that unpacks it must change together. Saving replaces the old rows
 * inside a transaction, and layoutInUse puts the parts back together. The pay-out rows themselves
 * come from a join of the month's payroll with the person file.
 */
#include "payout/bankstore.h"

#include "payroll/monthrows.h"
#include "platform/core/log.h"
#include "platform/db/linearjoins.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "shell/monthstatistics.h"

#include <algorithm>

namespace wj::payout {

using namespace Qt::Literals::StringLiterals;

namespace {

QString text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// Keeps "not set" apart from zero: null or blank text gives an empty optional, while "0" gives 0.
// Text that is no number also gives 0, because toInt falls back to it.
std::optional<int> optionalInt(const QVariant& v)
{
    if (v.isNull() || v.toString().trimmed().isEmpty())
        return std::nullopt;
    return v.toInt();
}

// An unset value is bound as a null that still carries the integer type, so the column gets NULL
// and optionalInt reads it back as unset.
QVariant nullable(const std::optional<int>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Int));
}

// Empty text is stored as NULL; text() turns it back into an empty string, so the round trip loses
// nothing the callers tell apart.
QVariant nullableText(const QString& t)
{
    return t.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(t);
}

// Logs the error with what was being done and passes it on as the failure of a Result of the
// wanted type. Call it once per failure, where the database call was made, or the log repeats
// itself.
template<typename T> Result<T> failed(const Error& error, const QString& doing)
{
    return logged(lcPayout(), error, doing);
}

// bankRowOf reads these by position, so a column added or moved here must be moved there too.
const QString kBankColumns = u"i_id, cBank_Name, bBankUse, iBw, cBankFilePath, cBankFileName"_s;

BankRow bankRowOf(const QList<QVariant>& r)
{
    return {r.value(0).toInt(), text(r.value(1)), r.value(2).toInt() != 0, r.value(3).toInt(), text(r.value(4)),
            text(r.value(5))};
}

} // namespace

BankStore::BankStore(db::SuiteDatabase& db)
    : m_db(db)
{
}

BankStore::~BankStore() = default;

Result<QList<BankName>> BankStore::bankNames()
{
    // Ids of 0 and below are left out; payoutRows counts a person without a bank as 0.
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT i_id, cBank_Name, iNum_Len FROM WA_BankName WHERE i_id > 0 ORDER BY i_id"_s);
    if (!rows.ok())
        return failed<QList<BankName>>(rows.error(), u"reading the bank names"_s);
    QList<BankName> out;
    for (const auto& r : rows.value())
        out.append({r.value(0).toInt(), text(r.value(1)), r.value(2).toInt()});
    return out;
}

Result<QList<BankRow>> BankStore::banks(const QString& grade)
{
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT "_s + kBankColumns + u" FROM WA_Bank WHERE cWjGradeNum = ? ORDER BY i_id"_s, {grade});
    if (!rows.ok())
        return failed<QList<BankRow>>(rows.error(), u"reading the category's banks"_s);
    QList<BankRow> out;
    for (const auto& r : rows.value())
        out.append(bankRowOf(r));
    return out;
}

Result<std::optional<BankRow>> BankStore::bankInUse(const QString& grade)
{
    // Should several rows carry the use flag, the order by i_id makes the lowest bank id win.
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT "_s + kBankColumns + u" FROM WA_Bank WHERE cWjGradeNum = ? AND bBankUse = 1 ORDER BY i_id"_s,
        {grade});
    if (!rows.ok())
        return failed<std::optional<BankRow>>(rows.error(), u"reading the bank in use"_s);
    // No bank in use is a normal answer, not an error: the Result is ok and holds an empty
    // optional.
    if (rows->isEmpty())
        return std::optional<BankRow>();
    return std::optional<BankRow>(bankRowOf(rows->first()));
}

Result<QList<BankColumn>> BankStore::columns(const QString& grade, int bankId)
{
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT cName, iType, iLength, iDot, cContent, bSingle, cTable, cRecord, Cwidth"
                  " FROM WA_Bank_Set WHERE cWjGradeNum = ? AND i_id = ? ORDER BY iSeq"_s,
                  {grade, bankId});
    if (!rows.ok())
        return failed<QList<BankColumn>>(rows.error(), u"reading the bank layout"_s);
    QList<BankColumn> out;
    for (const auto& r : rows.value()) {
        BankColumn c;
        c.name = text(r.value(0));
        // Narrows the stored type to 0 or 1: a stored 2 becomes 1, and NULL becomes 0. saveLayout
        // narrows it the same way when writing.
        c.type = r.value(1).toInt() == 0 ? 0 : 1;
        c.length = r.value(2).toInt();
        c.dot = r.value(3).toInt();
        c.content = text(r.value(4));
        c.single = r.value(5).toInt() != 0;
        c.table = text(r.value(6));
        c.record = text(r.value(7));
        // Stays unset when no width was ever stored, which a plain 0 could not show.
        c.width = optionalInt(r.value(8));
        out.append(c);
    }
    return out;
}

Result<QList<MarkerItem>> BankStore::marker(const QString& grade, int bankId)
{
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT iLocate, bSum, cContent, cTable, cRecord, iWS, bcBWF, cBWF"
                  " FROM WA_BankTop WHERE cWjGradeNum = ? AND i_id = ? ORDER BY iSeq"_s,
                  {grade, bankId});
    if (!rows.ok())
        return failed<QList<MarkerItem>>(rows.error(), u"reading the marker line"_s);
    QList<MarkerItem> out;
    for (const auto& r : rows.value()) {
        MarkerItem m;
        m.locate = r.value(0).toInt();
        m.sum = r.value(1).toInt() != 0;
        m.content = text(r.value(2));
        m.table = text(r.value(3));
        m.record = text(r.value(4));
        m.width = optionalInt(r.value(5));
        m.side = r.value(6).toInt();
        // NULL means no fill character was set, while a stored 0 remains the value 0.
        m.fillChar = optionalInt(r.value(7));
        out.append(m);
    }
    return out;
}

Result<std::optional<BankMethod>> BankStore::method(const QString& grade, int bankId)
{
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT iFileType, bDot, bFGQW, bcBWF, icBWF, biBWF, iiBWF, bFGF, iFGF, bKF, iKF"
                  " FROM WA_BankPar WHERE cWjGradeNum = ? AND i_id = ?"_s,
                  {grade, bankId});
    if (!rows.ok())
        return failed<std::optional<BankMethod>>(rows.error(), u"reading the file method"_s);
    if (rows->isEmpty())
        return std::optional<BankMethod>();
    // The first row is taken without an ORDER BY, which relies on one row per category and bank;
    // saveMethod keeps to that by deleting before it inserts.
    const auto& r = rows->first();
    BankMethod m;
    m.fileType = r.value(0).toInt();
    m.dot = r.value(1).toInt() != 0;
    m.grouping = r.value(2).toInt() != 0;
    m.textFill = r.value(3).toInt() != 0;
    m.textFillCode = r.value(4).toInt();
    m.numberFill = r.value(5).toInt() != 0;
    m.numberFillCode = r.value(6).toInt();
    m.separator = r.value(7).toInt() != 0;
    m.separatorCode = r.value(8).toInt();
    m.quote = r.value(9).toInt() != 0;
    m.quoteCode = r.value(10).toInt();
    return std::optional<BankMethod>(m);
}

// Gathers the parts in sequence and stops at the first failure, so a caller never gets a
// half-filled layout as a success. Errors from the other methods are passed on unlogged, since
// those methods have logged them already; the name query is made here and logs its own.
Result<BankLayout> BankStore::layoutInUse(const QString& grade)
{
    BankLayout layout;
    const Result<std::optional<BankRow>> bank = bankInUse(grade);
    if (!bank.ok())
        return bank.error();
    // The untouched layout has bank id 0, which is how callers recognise that the category uses no
    // bank.
    if (!bank.value())
        return layout;
    // The first star opens the Result, the second the optional; both were checked just above.
    layout.bank = **bank;
    // The name comes from the bank list, not from the copy kept in the category's WA_Bank row, so
    // the two can differ after a bank is renamed.
    const Result<QVariant> name =
        m_db.scalar(u"SELECT cBank_Name FROM WA_BankName WHERE i_id = ?"_s, {layout.bank.id});
    if (!name.ok())
        return failed<BankLayout>(name.error(), u"reading the bank's name"_s);
    layout.bankName = text(name.value());
    Result<QList<BankColumn>> cols = columns(grade, layout.bank.id);
    if (!cols.ok())
        return cols.error();
    layout.columns = cols.value();
    Result<QList<MarkerItem>> items = marker(grade, layout.bank.id);
    if (!items.ok())
        return items.error();
    layout.marker = items.value();
    Result<std::optional<BankMethod>> m = method(grade, layout.bank.id);
    if (!m.ok())
        return m.error();
    // Remains an empty optional when no method has been saved for the bank, and the layout still
    // counts as read.
    layout.method = m.value();
    return layout;
}

Status BankStore::saveLayout(const QString& grade, const BankName& bank, const QList<BankColumn>& columns,
                             const QList<MarkerItem>& marker)
{
    // Each failing statement returns its error from the lambda at once, so the later statements
    // don't run and the transaction reports the failure.
    const Status saved = db::withTransaction(m_db, [&]() -> Status {
        const Result<bool> there =
            m_db.exists(u"SELECT 1 FROM WA_Bank WHERE cWjGradeNum = ? AND i_id = ?"_s, {grade, bank.id});
        if (!there.ok())
            return there.error();
        // A new row starts with the use flag at 0; the updates that follow raise it, so new and
        // existing banks take the same path.
        if (!there.value())
            if (db::ExecResult r = m_db.execute(
                    u"INSERT INTO WA_Bank (cWjGradeNum, i_id, cBank_Name, bBankUse, iBw) VALUES (?, ?, ?, 0, 0)"_s,
                    {grade, bank.id, bank.name});
                !r.ok)
                return r.failure();
        // The order matters. The flag is cleared for the whole category before it is set for this
        // bank, which leaves one bank in use; swapped, the clearing would wipe the new flag. The
        // old columns and marker items go before the new ones are inserted, or both sets would
        // share the same sequence numbers.
        for (const auto& [sql, params] :
             QList<std::pair<QString, QVariantList>>{
                 {u"UPDATE WA_Bank SET bBankUse = 0 WHERE cWjGradeNum = ?"_s, {grade}},
                 {u"UPDATE WA_Bank SET bBankUse = 1 WHERE cWjGradeNum = ? AND i_id = ?"_s, {grade, bank.id}},
                 {u"DELETE FROM WA_Bank_Set WHERE cWjGradeNum = ? AND i_id = ?"_s, {grade, bank.id}},
                 {u"DELETE FROM WA_BankTop WHERE cWjGradeNum = ? AND i_id = ?"_s, {grade, bank.id}}})
            if (db::ExecResult r = m_db.execute(sql, params); !r.ok)
                return r.failure();
        // Numbering starts at 1 and has no gaps: three columns get 1, 2 and 3. storeWidths counts
        // on this when it addresses column k as sequence k + 1.
        int seq = 0;
        for (const BankColumn& c : columns) {
            // Twelve values in the order of the INSERT's column list. bSingle is derived from
            // whether the column has a table, not copied from c.single.
            const QVariantList values{grade,
                                      bank.id,
                                      ++seq,
                                      c.name,
                                      c.type == 0 ? 0 : 1,
                                      c.length,
                                      c.dot,
                                      c.content,
                                      c.hasTable() ? 0 : 1,
                                      nullableText(c.table),
                                      nullableText(c.record),
                                      nullable(c.width)};
            if (db::ExecResult r = m_db.execute(
                    u"INSERT INTO WA_Bank_Set (cWjGradeNum, i_id, iSeq, cName, iType, iLength, iDot, cContent,"
                    " bSingle, cTable, cRecord, Cwidth) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                    values);
                !r.ok)
                return r.failure();
        }
        // Marker items have their own table and so their own numbering, again from 1.
        seq = 0;
        for (const MarkerItem& m : marker) {
            // bSum follows from the table being filled in; m.sum is not consulted, so an item with
            // an empty table is stored as 0.
            const QVariantList values{grade,
                                      bank.id,
                                      ++seq,
                                      m.locate,
                                      m.table.isEmpty() ? 0 : 1,
                                      m.content,
                                      nullableText(m.table),
                                      nullableText(m.record),
                                      nullable(m.width),
                                      m.side,
                                      nullable(m.fillChar)};
            if (db::ExecResult r = m_db.execute(
                    u"INSERT INTO WA_BankTop (cWjGradeNum, i_id, iSeq, iLocate, bSum, cContent, cTable, cRecord,"
                    " iWS, bcBWF, cBWF) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                    values);
                !r.ok)
                return r.failure();
        }
        return {};
    });
    // Logged after the transaction has ended, in one place for whichever statement failed.
    if (!saved.ok())
        return logged(lcPayout(), saved.error(), u"saving the bank layout"_s);
    return saved;
}

// Expects the bank's WA_Bank row to exist, as saveLayout creates it. An UPDATE that matches no row
// is no SQL error, so a missing row would not stop the save.
Status BankStore::saveMethod(const QString& grade, int bankId, int iBw, const BankMethod& m)
{
    const Status saved = db::withTransaction(m_db, [&]() -> Status {
        if (db::ExecResult r =
                m_db.execute(u"UPDATE WA_Bank SET iBw = ? WHERE cWjGradeNum = ? AND i_id = ?"_s, {iBw, grade, bankId});
            !r.ok)
            return r.failure();
        // Deleting first lets the same INSERT serve the first save and later ones; when there is
        // no row yet, the DELETE simply matches nothing.
        if (db::ExecResult r =
                m_db.execute(u"DELETE FROM WA_BankPar WHERE cWjGradeNum = ? AND i_id = ?"_s, {grade, bankId});
            !r.ok)
            return r.failure();
        // The flags are bound as 0 or 1, the form method() tests with != 0. The values must keep
        // the order of the column list, where most flags are followed by their code.
        if (db::ExecResult r = m_db.execute(
                u"INSERT INTO WA_BankPar (cWjGradeNum, i_id, iFileType, bDot, bFGQW, bcBWF, icBWF, biBWF, iiBWF,"
                " bFGF, iFGF, bKF, iKF) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                {grade, bankId, m.fileType, int(m.dot), int(m.grouping), int(m.textFill), m.textFillCode,
                 int(m.numberFill), m.numberFillCode, int(m.separator), m.separatorCode, int(m.quote), m.quoteCode});
            !r.ok)
            return r.failure();
        return {};
    });
    if (!saved.ok())
        return logged(lcPayout(), saved.error(), u"saving the file method"_s);
    return saved;
}

// Touches the two file columns alone, so the use flag and iBw stay as they are.
Status BankStore::rememberFile(const QString& grade, int bankId, const QString& folder, const QString& fileName)
{
    const db::ExecResult r =
        m_db.execute(u"UPDATE WA_Bank SET cBankFilePath = ?, cBankFileName = ? WHERE cWjGradeNum = ? AND i_id = ?"_s,
                     {folder, fileName, grade, bankId});
    if (!r.ok)
        return logged(lcPayout(), r.failure(), u"remembering the bank file's folder"_s);
    return {};
}

// Widths are display settings, so each is written by its own statement and one failure doesn't
// hold back the next. For widths 80 and 120, sequence 1 gets 80 and sequence 2 gets 120; widths
// beyond the last stored column match no row.
void BankStore::storeWidths(const QString& grade, int bankId, const QList<int>& widths)
{
    for (int k = 0; k < widths.size(); ++k)
        m_db.executeIgnoringErrors(
            u"UPDATE WA_Bank_Set SET Cwidth = ? WHERE cWjGradeNum = ? AND i_id = ? AND iSeq = ?"_s,
            {widths[k], grade, bankId, k + 1});
}

Result<QHash<int, BankItem>> BankStore::categoryItems(const QString& grade)
{
    // The category filter sits on WA_WjItem, which also supplies the order; name, style, length,
    // decimals and kind come from WA_WjtblSet by item id.
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT WA_WjtblSet.iWjItem_id, WA_WjtblSet.cSetWjItemName, WA_WjtblSet.iSetWjItemStyle,"
         " WA_WjtblSet.iSetWjItemLenth, WA_WjtblSet.iDecimal, WA_WjItem.iOrder, WA_WjtblSet.iSetWjItemProp"
        " FROM WA_WjItem INNER JOIN WA_WjtblSet ON WA_WjItem.iWjItem_id = WA_WjtblSet.iWjItem_id"
        " WHERE WA_WjItem.cWjGradeNum = ?"_s,
        {grade});
    if (!rows.ok())
        return failed<QHash<int, BankItem>>(rows.error(), u"reading the category's items"_s);
    QHash<int, BankItem> out;
    for (const auto& r : rows.value()) {
        // Style 0 marks a number item and property 1 a deduction. The pickers rely on both flags
        // to leave items out.
        BankItem i{r.value(0).toInt(), text(r.value(1)), r.value(2).toInt() == 0, r.value(3).toInt(),
                   r.value(4).toInt(), r.value(5).toInt(), r.value(6).toInt() == 1};
        // Keyed by id, so a second row with the same id would replace the first.
        out.insert(i.id, i);
    }
    return out;
}

Result<QSet<int>> BankStore::extraFields()
{
    const Result<db::Rows> rows = m_db.rows(u"SELECT iNum FROM WA_PsnMsg"_s);
    if (!rows.ok())
        return failed<QSet<int>>(rows.error(), u"reading the additional fields"_s);
    QSet<int> out;
    for (const auto& r : rows.value())
        out.insert(r.value(0).toInt());
    return out;
}

// The name must match in full. When several fields share it, the lowest number is meant to be
// taken, hence the ordering; 0 stands for "none" and so can't serve as a field number.
Result<int> BankStore::extraFieldNumber(const QString& name)
{
    const Result<QVariant> n =
        m_db.scalar(u"SELECT iNum FROM WA_PsnMsg WHERE cMsgName = ? ORDER BY iNum"_s, {name});
    if (!n.ok())
        return failed<int>(n.error(), u"reading the additional fields"_s);
    return n.value().isNull() ? 0 : n.value().toInt();
}

Result<int> BankStore::idCardField()
{
    // Unlike extraFieldNumber this matches part of the name, so a field called "员工身份证号" is found
    // too. Among several matches the lowest number wins.
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT iNum FROM WA_PsnMsg WHERE cMsgName LIKE ? ORDER BY iNum"_s, {u"%身份证号%"_s});
    if (!rows.ok())
        return failed<int>(rows.error(), u"reading the additional fields"_s);
    return rows->isEmpty() ? 0 : rows->first().value(0).toInt();
}

Result<QList<PayoutRow>> BankStore::payoutRows(const QString& grade, int month, int bankId,
                                               const shell::AuthList& rights, const QStringList& wjDataColumns,
                                               const QStringList& psnColumns)
{
    // These four columns come first and are read by fixed position below. The names appended after
    // them become part of the SQL text, since a column name can't be bound as a value; that is why
    // they must be checked identifiers.
    QString select =
        u"SELECT WA_WjData.cPsn_Num, WA_WjData.cPsn_Name, WA_WjData.cDept_Num, WA_psn.cAccount"_s;
    for (const QString& c : wjDataColumns)
        select += u", WA_WjData."_s + c;
    for (const QString& c : psnColumns)
        select += u", WA_psn."_s + c;
    // Joined to the person file: see freshenMonthStatistics.
    shell::freshenMonthStatistics(m_db, grade, month);
    // The rights become a condition with its own bound values, so rows of departments outside them
    // are never fetched.
    const shell::BoundCondition inRights = rights.condition(shell::AuthColumn::WjDataDept);
    // Joining on the name as well as the number drops a payroll row whose name differs from the
    // person file. The coalesce makes an empty bank count as 0, so bankId 0 lists the persons
    // without a bank.
    const QString sql = select +
                        u" FROM WA_WjData INNER JOIN WA_psn ON WA_WjData.cWjGradeNum = WA_psn.cWjGradeNum"
                        " AND WA_WjData.cPsn_Num = WA_psn.cPsn_Num AND WA_WjData.cPsn_Name = WA_psn.cPsn_Name"
                        " WHERE "_s +
                        payroll::activeMonthCondition() + u" AND coalesce(WA_psn.i_id, 0) = ?"_s +
                        inRights.andClause();
    // Values are bound in the order their placeholders appear: category and month for the
    // active-month condition, then the bank, then those of the rights. Moving a condition in the
    // text means moving its values here.
    QVariantList params{grade, month, bankId};
    params += inRights.values;
    // A named local, so that it lives until the method returns and is in place while the query
    // runs.
    const db::LinearJoins linear(m_db);
    const Result<db::Rows> rows = m_db.rows(sql, params);
    if (!rows.ok())
        return failed<QList<PayoutRow>>(rows.error(), u"reading the month's pay-out rows"_s);
    QList<PayoutRow> out;
    out.reserve(rows->size());
    // The number of leading columns in the select. With two payroll columns and one person column
    // asked for, the payroll values sit at 4 and 5 and the person value at 4 + 2 = 6.
    const qsizetype fixed = 4;
    for (const auto& r : rows.value()) {
        PayoutRow p{text(r.value(0)), text(r.value(1)), text(r.value(2)), text(r.value(3)), {}, {}};
        p.wjData.reserve(wjDataColumns.size());
        for (qsizetype i = 0; i < wjDataColumns.size(); ++i)
            p.wjData.append(r.value(fixed + i));
        p.psn.reserve(psnColumns.size());
        for (qsizetype i = 0; i < psnColumns.size(); ++i)
            p.psn.append(r.value(fixed + wjDataColumns.size() + i));
        out.append(std::move(p));
    }
    // Person numbers compare by code point on both backends, whatever the collation.
    std::stable_sort(out.begin(), out.end(), [](const PayoutRow& a, const PayoutRow& b) {
        // Numbers are compared as text, so "10" comes before "9" unless they are padded to one
        // length. Rows with the same number keep the order the database returned.
        return QString::compare(a.num, b.num, Qt::CaseSensitive) < 0;
    });
    return out;
}

} // namespace wj::payout
