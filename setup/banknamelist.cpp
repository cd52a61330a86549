/*
 * Edits a list of banks in memory and hands the store one batch of changes at the end. load fills
 * the entries; the box handlers then work on the one at m_current, while m_name, m_length and
 * m_carry hold the raw text of the boxes. A name is written through to its entry on each change, a
 * carry length only once carryLeave accepts it. The handlers that check input clear m_notice
 * first, so the caller must read notice() before calling the next one.
 */
#include "setup/banknamelist.h"

#include "platform/core/log.h"
#include "shell/texthelpers.h"

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kLineNameBytes = 38;

// Text that is no whole number, or too large for an int, reads as 0, so the zero checks of the
// callers catch it as well.
int number(const QString& text)
{
    return text.trimmed().toInt();
}

} // namespace

BankNameList::BankNameList(db::SuiteDatabase& db)
    : m_store(db)
{}

QString BankNameList::listLine(const Entry& entry)
{
    // Cutting first keeps the pad count from going below zero: a name measuring 8 gets 30 spaces,
    // one of 38 or more gets none.
    const QString name = shell::AnsiLeft(entry.bank.name, kLineNameBytes);
    return name + QString(kLineNameBytes - shell::AnsiLen(name), u' ') + entry.lengthText;
}

void BankNameList::load()
{
    m_entries.clear();
    m_deletedIds.clear();
    m_deletedCarryNames.clear();
    m_highestId = 0;
    m_notice = {};
    // An unreadable list starts like an empty one; the log keeps why.
    const Result<QList<Bank>> banks = m_store.read();
    if (!banks.ok())
        logged(lcSetup(), banks.error(), u"reading the banks"_s);
    for (const Bank& b : banks.valueOr()) {
        // storedName keeps the name as the table has it while bank.name follows the box; the store
        // needs both to find a carry row after a rename.
        m_entries.append({b, QString::number(b.length), b.name, m_store.GetBankDispLen(b.name), false});
        m_highestId = qMax(m_highestId, b.id);
    }
    // Cleared before add(), which would otherwise check the entry selected before this load.
    m_current = -1;
    // m_length has to be set before add(), which copies it into the new entry: the first bank of
    // an empty table starts at "30".
    if (m_entries.isEmpty()) {
        // The list always keeps a bank: an empty table starts with one to be named.
        m_length = QString::number(kMaxLength);
        add();
        return;
    }
    loadEntry(0);
}

// The index must be valid. The name loaded here is also the one Esc goes back to.
void BankNameList::loadEntry(int index)
{
    const Entry& e = m_entries.at(index);
    m_length = e.lengthText;
    m_name = e.bank.name;
    m_current = index;
    m_remembered = m_name;
    m_deleteEnabled = true;
    m_carry = e.carry;
}

void BankNameList::choose(int index)
{
    m_notice = {};
    if (index < 0 || index >= m_entries.size())
        return;
    // Choosing the current row again is ignored, except for row 0, which is loaded afresh from its
    // entry.
    if (index == m_current && index > 0)
        return;
    // A bank without a name holds the selection: the user names it, or drops it with Esc, before
    // another can be chosen.
    if (m_name.trimmed().isEmpty() && m_current >= 0 && m_entries.at(m_current).bank.name.isEmpty())
        return;
    loadEntry(index);
}

// Takes over the length box together with the name, but not the carry box, which carryLeave
// handles.
void BankNameList::rewriteCurrent()
{
    if (m_current < 0)
        return;
    Entry& e = m_entries[m_current];
    e.bank.name = m_name.trimmed();
    e.lengthText = m_length;
}

void BankNameList::nameChanged(const QString& text)
{
    m_name = text;
    rewriteCurrent();
}

bool BankNameList::nameEnter()
{
    m_notice = {};
    if (!m_name.trimmed().isEmpty()) {
        m_deleteEnabled = true;
        return true;
    }
    m_notice = Notice::error(u"银行名称不能为空！"_s, title());
    m_deleteEnabled = false;
    return false;
}

void BankNameList::nameEscape()
{
    if (m_current < 0)
        return;
    // An entry with nothing remembered, as add leaves it, is dropped instead of restored, and the
    // last one in the list becomes current.
    if (!m_remembered.isEmpty()) {
        nameChanged(m_remembered);
        return;
    }
    m_entries.removeAt(m_current);
    m_current = -1;
    if (!m_entries.isEmpty())
        loadEntry(int(m_entries.size()) - 1);
}

bool BankNameList::nameLeave()
{
    m_notice = {};
    const QString name = m_name.trimmed();
    // Only a sole entry gets its old name back here. In a longer list an empty name may be left,
    // and choose, add and finish stop on it instead.
    if (name.isEmpty() && m_entries.size() == 1) {
        m_notice = Notice::error(u" 银行名称不能为空！ "_s, title());
        nameChanged(m_remembered);
        return false;
    }
    // Names are compared without regard to case, so "abc" is refused beside "ABC"; the current
    // entry is skipped, or it would clash with itself.
    for (int i = 0; i < m_entries.size(); ++i)
        if (i != m_current && !name.isEmpty() && m_entries.at(i).bank.name.toLower() == name.toLower()) {
            m_notice = Notice::error(u"已有 '"_s + name + u"' ，请指定另一银行名。"_s, title());
            return false;
        }
    return true;
}

void BankNameList::setFixedLength(bool fixed)
{
    if (m_current >= 0)
        m_entries[m_current].bank.fixedLength = fixed;
}

bool BankNameList::lengthEnter()
{
    m_notice = {};
    m_warning.clear();
    if (m_current < 0)
        return true;
    if (m_store.inUse(m_entries.at(m_current).bank.id))
        m_warning = u"此银行已使用，执行此操作将可能造成数据错误。  "_s;
    if (m_length.trimmed().isEmpty()) {
        m_notice = Notice::error(u"账号长度不能为空。"_s, u"工资管理"_s);
        return false;
    }
    // Out-of-range lengths are corrected, not refused: 45 becomes 30, and 8 with a carry length of
    // 12 becomes 12. The second case sets a notice and still returns true, so the result alone
    // does not tell whether there is a message.
    int length = number(m_length);
    const int carry = number(m_carry);
    if (length > kMaxLength)
        length = kMaxLength;
    if (length >= 1 && length < carry) {
        m_notice = Notice::error(u"账号长度不能小于欲带出账号的长度！"_s, u"工资管理"_s);
        length = carry;
    }
    if (length == 0)
        length = 1;
    m_length = QString::number(length);
    rewriteCurrent();
    return true;
}

// Stricter than Enter: 0 and 45 are refused here, where lengthEnter would turn them into 1 and 30.
bool BankNameList::lengthLeave()
{
    m_notice = {};
    m_warning.clear();
    const int length = number(m_length);
    if (length == 0)
        m_notice = Notice::error(u"账号长度不能为零。"_s, u"工资管理"_s);
    else if (length > kMaxLength)
        m_notice = Notice::error(u"账号长度不能超过30位。"_s, u"工资管理"_s);
    if (!m_notice.isEmpty())
        return false;
    // An unchanged length ends here, so merely passing through the box raises no in-use warning.
    if (m_current < 0 || m_entries.at(m_current).lengthText == m_length)
        return true;
    // A length left by Tab or a click is kept as Enter keeps it, not lost
    // with the next bank chosen.
    return lengthEnter();
}

bool BankNameList::carryLeave()
{
    m_notice = {};
    if (m_carry.trimmed().isEmpty())
        m_carry = u"0"_s;
    if (number(m_carry) > number(m_length)) {
        m_notice = {u"带出长度必须为小于等于账号长度的整数！"_s, u"工资管理"_s,
                    shell::Notifier::Icon::Warning};
        return false;
    }
    if (m_current >= 0) {
        Entry& e = m_entries[m_current];
        e.carry = m_carry;
        // Without this mark finish sends an empty carry, which the store takes as leave the row
        // alone.
        e.carryChanged = true;
    }
    return true;
}

bool BankNameList::add()
{
    m_notice = {};
    if (m_current >= 0 && m_name.trimmed().isEmpty() && m_entries.at(m_current).bank.name.isEmpty()) {
        m_notice = Notice::error(u" 银行名称不能为空！ "_s, title());
        return false;
    }
    Entry e;
    // Ids only count up until the next load, so the id of a bank removed meanwhile is not given
    // out again.
    e.bank.id = ++m_highestId;
    e.bank.fixedLength = true;
    e.lengthText = m_length;
    e.carry = u"0"_s;
    m_entries.append(e);
    m_current = int(m_entries.size()) - 1;
    m_name.clear();
    m_remembered.clear();
    m_carry = u"0"_s;
    m_deleteEnabled = false;
    return true;
}

bool BankNameList::remove()
{
    m_notice = {};
    if (m_current < 0)
        return false;
    if (m_entries.size() == 1) {
        m_notice = Notice::error(u" 必须保留一个银行名称！ "_s, title());
        return false;
    }
    const Entry gone = m_entries.takeAt(m_current);
    // A bank added since load has no stored name and so no carry row to delete.
    if (!gone.storedName.isEmpty())
        m_deletedCarryNames << gone.storedName;
    m_deletedIds << gone.bank.id;
    // The selection moves one up: removing row 3 selects row 2, removing row 0 selects the new row
    // 0.
    const int before = m_current > 0 ? m_current - 1 : 0;
    m_current = -1;
    loadEntry(before);
    return true;
}

bool BankNameList::finish()
{
    m_notice = {};
    if (m_current >= 0 && m_name.trimmed().isEmpty() && m_entries.at(m_current).bank.name.isEmpty()) {
        m_notice = Notice::error(u" 银行名称不能为空！ "_s, title());
        return false;
    }
    BankListChange change;
    for (const Entry& e : m_entries) {
        if (e.bank.name.isEmpty())
            continue;
        Bank b = e.bank;
        // The text is the authority for the length; bank.length still holds the value from load.
        b.length = number(e.lengthText);
        change.entries.append({b, e.storedName, e.carryChanged ? e.carry : QString()});
    }
    change.deletedIds = m_deletedIds;
    change.deletedCarryNames = m_deletedCarryNames;
    // On failure the entries and the deletion lists stay as they are, so finish can be called
    // again.
    if (const Status saved = m_store.save(change); !saved.ok()) {
        logged(lcSetup(), saved.error(), u"saving the banks"_s);
        m_notice = Notice::saveFailed(u"银行名称保存失败："_s, saved.error().text(), title());
        return false;
    }
    return true;
}

} // namespace wj::setup
