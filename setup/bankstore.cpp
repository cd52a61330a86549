/*
 * Reads the banks and writes an edited list back, together with the data that hangs on them:
 * persons, file formats and carry lengths. Banks are found by i_id, but carry lengths by name, so
 * a rename has to move the carry row and a deletion goes by the stored name. save runs deletions,
 * carry row deletions and then the remaining entries inside one transaction, and the first error
 * returned from its lambda ends the work.
 */
#include "setup/bankstore.h"

#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "shell/monthwrite.h"

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSystem = u"WA"_s;
const QString kCarryCaption = u"带出长度"_s;

} // namespace

// Id 0 is left out because it stands for no bank: save puts it on persons whose bank is deleted.
// The columns are selected in the order of Bank's fields, which the positional append relies on.
Result<QList<Bank>> BankStore::read()
{
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT i_id, cBank_Name, bAccLen, iNum_Len FROM WA_BankName WHERE i_id > 0 ORDER BY i_id"_s);
    if (!rows.ok())
        return rows.error();
    QList<Bank> out;
    for (const QVariantList& row : *rows)
        out.append({row.value(0).toInt(), row.value(1).toString().trimmed(), row.value(2).toInt() != 0,
                    row.value(3).toInt()});
    return out;
}

bool BankStore::inUse(int id)
{
    // A query that fails counts as in use, so the user is warned once too often rather than not at
    // all.
    return answerOr(m_db.exists(u"SELECT 1 WHERE EXISTS (SELECT 1 FROM WA_psn WHERE i_id = ?)"_s, {id}), true,
                    lcSetup(), u"bank in use"_s);
}

QString BankStore::GetBankDispLen(const QString& name)
{
    const Result<QVariant> found =
        m_db.scalar(u"SELECT cDefault FROM AccInformation WHERE cSysID = ? AND cCaption = ? AND cName = ?"_s,
                    {kSystem, kCarryCaption, name});
    // A missing row is the normal state of a bank without a carry length and is not logged. Other
    // errors are logged, and the caller still gets "0".
    if (!found.ok() && !found.is(ErrorKind::NoRow))
        logged(lcSetup(), found.error(), u"carried length of a bank"_s);
    const QVariant v = found.valueOr();
    return v.isNull() || !v.isValid() ? u"0"_s : v.toString();
}

// Updates the row if there is one, otherwise inserts it under a new cID. The value goes into
// cDefault, the column GetBankDispLen reads.
Status BankStore::SaveBankDispLen(const QString& name, const QString& length)
{
    const Result<bool> stored = m_db.exists(
        u"SELECT 1 FROM AccInformation WHERE cSysID = ? AND cName = ? AND cCaption = ?"_s,
        {kSystem, name, kCarryCaption});
    if (!stored.ok())
        return stored.error();
    if (stored.value())
        return m_db.execute(
            u"UPDATE AccInformation SET cDefault = ? WHERE cSysID = ? AND cName = ? AND cCaption = ?"_s,
            {length, kSystem, name, kCarryCaption});
    // The next cID: the highest of the system's that reads as a whole number, plus one.
    qlonglong highest = 0;
    const Result<db::Rows> ids = m_db.rows(u"SELECT cID FROM AccInformation WHERE cSysID = ?"_s, {kSystem});
    if (!ids.ok())
        return ids.error();
    // The ids are compared as numbers, since as text "9" would rank above "12". Those that do not
    // parse are skipped: "7", "12" and "x" give 13.
    for (const QVariantList& row : *ids) {
        bool ok = false;
        const qlonglong n = row.value(0).toString().trimmed().toLongLong(&ok);
        if (ok && n > highest)
            highest = n;
    }
    return m_db.execute(
        u"INSERT INTO AccInformation (cSysID, cID, cName, cCaption, cType, cValue, cDefault, bVisible, "
        "bEnable) VALUES (?, ?, ?, ?, 'long', NULL, ?, 0, 0)"_s,
        {kSystem, QString::number(highest + 1), name, kCarryCaption, length});
}

Status BankStore::DeleteBankDispLen(const QString& name)
{
    return m_db.execute(u"DELETE FROM AccInformation WHERE cSysID = ? AND cCaption = ? AND cName = ?"_s,
                        {kSystem, kCarryCaption, name});
}

Status BankStore::save(const BankListChange& change)
{
    // The bank file formats belong to the pay-out subsystem: only those the account has.
    QStringList formatTables;
    // Table names cannot be bound as parameters, so the DELETE below joins them into its text;
    // they come only from this fixed list.
    for (const QString& table : {u"WA_Bank"_s, u"WA_Bank_Set"_s, u"WA_BankPar"_s, u"WA_BankTop"_s})
        if (m_db.tableExists(table))
            formatTables << table;
    // A deleted bank takes its persons' accounts and its file formats: a bank
    // file read before pays none of them. The months held first, in the
    // writers' order, and their generations moved last.
    const bool months = !change.deletedIds.isEmpty() && m_db.tableExists(u"WA_State"_s);
    // months is false when no bank is deleted, so a save that only adds or renames neither holds
    // the open months nor advances them.
    return db::withTransaction(m_db, [&]() -> Status {
        if (months)
            if (Status held = shell::holdOpenMonths(m_db); !held.ok())
                return held;
        // Deleted banks go first, so that a remaining bank may take a deleted one's name.
        for (const int id : change.deletedIds) {
            for (const QString& table : formatTables)
                if (const db::ExecResult r = m_db.execute(u"DELETE FROM "_s + table + u" WHERE i_id = ?"_s, {id}); !r)
                    return r;
            // The persons lose account and bank together, so none is left pointing to a bank row
            // that is gone.
            if (const db::ExecResult r =
                    m_db.execute(u"UPDATE WA_psn SET cAccount = '', i_id = 0 WHERE i_id = ?"_s, {id});
                !r)
                return r;
            if (const db::ExecResult r = m_db.execute(u"DELETE FROM WA_BankName WHERE i_id = ?"_s, {id}); !r)
                return r;
        }
        // Carry rows go before the entries are saved. If "A" is deleted and "B" renamed to "A", a
        // later delete by name would take the row that now belongs to the renamed bank.
        for (const QString& name : change.deletedCarryNames)
            if (Status removed = DeleteBankDispLen(name); !removed.ok())
                return removed;
        for (const BankListChange::Entry& e : change.entries)
            if (Status saved = saveEntry(e, formatTables.contains(u"WA_Bank"_s)); !saved.ok())
                return saved;
        // Still inside the transaction: if the months cannot be advanced, the error fails the
        // whole save.
        if (months)
            if (Status moved = shell::advanceEveryOpenMonth(m_db); !moved.ok())
                return moved.error().withMessage(u"WA_State"_s);
        return {};
    });
}

Status BankStore::saveEntry(const BankListChange::Entry& e, bool renameInFormats)
{
    const Bank& b = e.bank;
    // The id comes last because both statements bind it there: the INSERT as its last column, the
    // UPDATE in its WHERE.
    const QVariantList values = {b.name, b.fixedLength ? 1 : 0, b.length, b.id};
    // The table decides between insert and update, not storedName, so the row is looked up by id
    // at the time of saving.
    const Result<bool> stored = m_db.exists(u"SELECT 1 FROM WA_BankName WHERE i_id = ?"_s, {b.id});
    if (!stored.ok())
        return stored.error();
    if (!stored.value()) {
        if (const db::ExecResult r = m_db.execute(
                u"INSERT INTO WA_BankName (cBank_Name, bAccLen, iNum_Len, i_id) VALUES (?, ?, ?, ?)"_s, values);
            !r)
            return r;
    } else {
        if (const db::ExecResult r = m_db.execute(
                u"UPDATE WA_BankName SET cBank_Name = ?, bAccLen = ?, iNum_Len = ? WHERE i_id = ?"_s, values);
            !r)
            return r;
        // WA_Bank keeps its own copy of the bank name. The flag is false for an account without
        // that table, where the UPDATE would fail.
        if (renameInFormats)
            if (const db::ExecResult r =
                    m_db.execute(u"UPDATE WA_Bank SET cBank_Name = ? WHERE i_id = ?"_s, {b.name, b.id});
                !r)
                return r;
    }
    // The carry row has to move before SaveBankDispLen looks for it under the new name. Otherwise
    // that call would find nothing and insert a second row, leaving the old one behind.
    if (!e.storedName.isEmpty() && e.storedName != b.name)
        if (const db::ExecResult r = m_db.execute(
                u"UPDATE AccInformation SET cName = ? WHERE cSysID = ? AND cCaption = ? AND cName = ?"_s,
                {b.name, kSystem, kCarryCaption, e.storedName});
            !r)
            return r;
    // Empty means the user did not change the carry length; "0" is a real value and is stored.
    if (!e.carry.isEmpty())
        return SaveBankDispLen(b.name, e.carry);
    return {};
}

} // namespace wj::setup
