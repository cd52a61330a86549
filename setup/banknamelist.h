#pragma once

#include "setup/bankstore.h"
#include "setup/setupnotice.h"

#include <QList>
#include <QString>

namespace wj::setup {

// The logic of "银行名称设置": a working copy of the bank list with the rules of
// the name, length and carry-length boxes. Nothing is written before finish();
// closing without it discards every change, carry lengths included.
class BankNameList
{
public:
    static constexpr int kMaxNameBytes = 20;
    static constexpr int kMaxLength = 30;
    static QString title() { return QStringLiteral("银行代发"); }
    // Refused in a name, typed or pasted.
    static QString refusedCharacters() { return QStringLiteral("|,/\\#?*&\"' "); }

    struct Entry
    {
        Bank bank;          // name trimmed; length as last taken over by the entry
        QString lengthText; // the entry's account length: what is saved
        QString storedName; // the name in the table at load; empty for a new bank
        QString carry;      // the carry length shown for the bank
        bool carryChanged = false;
    };

    explicit BankNameList(db::SuiteDatabase& db);

    void load();
    const QList<Entry>& entries() const { return m_entries; }
    int current() const { return m_current; }
    QString nameText() const { return m_name; }
    QString lengthText() const { return m_length; }
    QString carryText() const { return m_carry; }
    bool fixedLength() const { return m_current >= 0 && m_entries.at(m_current).bank.fixedLength; }
    bool deleteEnabled() const { return m_deleteEnabled; }
    const Notice& notice() const { return m_notice; }
    // The list line of an entry: the name padded to 38 bytes, then the length.
    static QString listLine(const Entry& entry);

    // Choosing an entry in the list.
    void choose(int index);
    // Every change of the name box.
    void nameChanged(const QString& text);
    // Enter in the name box; true when the entry has a name.
    bool nameEnter();
    // Esc in the name box.
    void nameEscape();
    // The name box lost the focus; false keeps it there.
    bool nameLeave();
    void setFixedLength(bool fixed);
    void lengthChanged(const QString& text) { m_length = text; }
    // Enter in the length box. A warning that the bank is in use comes first
    // (inUseWarning), without stopping the change. False keeps the focus.
    bool lengthEnter();
    QString inUseWarning() const { return m_warning; }
    // The length box lost the focus; false keeps it there.
    bool lengthLeave();
    void carryChanged(const QString& text) { m_carry = text; }
    // The carry box lost the focus; false keeps it there.
    bool carryLeave();
    // "增加"; true when an entry was added.
    bool add();
    // "删除" after its question; true when the entry went.
    bool remove();
    // "返回": writes everything; false keeps the window open.
    bool finish();

private:
    void loadEntry(int index);
    void rewriteCurrent();

    BankStore m_store;
    QList<Entry> m_entries;
    int m_current = -1;
    QString m_remembered;
    QString m_name;
    QString m_length;
    QString m_carry;
    int m_highestId = 0;
    QList<int> m_deletedIds;
    QStringList m_deletedCarryNames;
    bool m_deleteEnabled = false;
    Notice m_notice;
    QString m_warning;
};

} // namespace wj::setup
