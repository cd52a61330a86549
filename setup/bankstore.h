#pragma once

#include "platform/core/result.h"

#include <QList>
#include <QString>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::setup {

// One bank of WA_BankName (i_id > 0).
struct Bank
{
    int id = 0;
    QString name;
    bool fixedLength = false; // bAccLen: account numbers have exactly length bytes
    int length = 0;           // iNum_Len
};

// What "返回" of the bank names writes, all at once.
struct BankListChange
{
    struct Entry
    {
        Bank bank;
        QString storedName; // the name in the table when the window opened; empty for a new bank
        QString carry;      // carry length to store under the name; empty: leave as it is
    };
    QList<Entry> entries;
    QList<int> deletedIds;         // in the order of deletion
    QStringList deletedCarryNames; // carry rows to delete, by stored name
};

// The SQL of the bank list and of the carry lengths (AccInformation rows of
// system 'WA' captioned '带出长度', keyed by the bank's name).
class BankStore
{
public:
    explicit BankStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    // The banks in id order: the reader of the person card.
    Result<QList<Bank>> read();
    // A person of any category has the bank.
    bool inUse(int id);

    // The carry length as text; "0" without a row or value.
    QString GetBankDispLen(const QString& name);
    Status SaveBankDispLen(const QString& name, const QString& length);
    Status DeleteBankDispLen(const QString& name);

    // Writes the window's list in one transaction: rows added or updated (a
    // rename renames the bank in WA_Bank of every category and carries its
    // carry row along), the carry lengths, and for each deleted bank its format
    // rows of every category, its persons' bank and account, and its row.
    Status save(const BankListChange& change);

private:
    // One added or updated bank, with its carry row.
    Status saveEntry(const BankListChange::Entry& entry, bool renameInFormats);

    db::SuiteDatabase& m_db;
};

} // namespace wj::setup
