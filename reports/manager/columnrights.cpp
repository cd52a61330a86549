/*
 * Holds the column entries in one list with a single current index through which the setters, the
 * getters and the removal work. Adding or finding an entry moves that index, so a caller adds and
 * then sets the fields, or finds and then reads them. Without a usable current entry, setters do
 * nothing and getters answer defaults.
 */
#include "reports/manager/columnrights.h"

namespace wj::reports {

void ColumnRights::ColAuthInit()
{
    // The free entry lets the first ColAuthAdd take index 0 instead of appending.
    m_list = {ColAuthEntry{}};
    m_current = 0;
    m_ready = true;
}

int ColumnRights::ColAuthAdd()
{
    if (!m_ready)
        ColAuthInit();
    int index = -1;
    for (int i = 0; i < m_list.size(); ++i)
        if (!m_list[i].InUse) {
            index = i;
            break;
        }
    if (index < 0) {
        m_list.append(ColAuthEntry{});
        index = int(m_list.size()) - 1;
    }
    // A reused entry still holds the values of the removed column, as freeing clears only InUse.
    m_list[index] = ColAuthEntry{};
    m_list[index].InUse = true;
    m_current = index;
    return index;
}

const ColAuthEntry* ColumnRights::currentEntry() const
{
    if (!m_ready || m_current < 0 || m_current >= m_list.size() || !m_list[m_current].InUse)
        return nullptr;
    return &m_list[m_current];
}

ColAuthEntry* ColumnRights::currentEntry()
{
    // Casting const away is valid because this overload runs on a non-const object; the range and
    // use checks stay in one place.
    return const_cast<ColAuthEntry*>(static_cast<const ColumnRights*>(this)->currentEntry());
}

void ColumnRights::ColAuthSetTitle(const QString& title)
{
    if (ColAuthEntry* e = currentEntry())
        e->Title = title;
}

void ColumnRights::ColAuthSetColNum(int colNum)
{
    if (ColAuthEntry* e = currentEntry())
        e->ColNum = colNum;
}

void ColumnRights::ColAuthSetItemId(int itemId)
{
    if (ColAuthEntry* e = currentEntry())
        e->ItemId = itemId;
}

void ColumnRights::ColAuthSetAllowed(bool allowed)
{
    if (ColAuthEntry* e = currentEntry())
        e->Allowed = allowed;
}

bool ColumnRights::ColAuthFind(const QString& title, int itemId, int colNum)
{
    if (!m_ready)
        return false;
    for (int i = 0; i < m_list.size(); ++i) {
        const ColAuthEntry& e = m_list[i];
        if (!e.InUse)
            continue;
        // One matching criterion is enough, and list order decides: an earlier entry that matches
        // by column number wins over a later one that matches by title.
        if ((!title.isEmpty() && e.Title == title) || (itemId != -1 && e.ItemId == itemId)
            || (colNum != -1 && e.ColNum == colNum)) {
            m_current = i;
            return true;
        }
    }
    return false;
}

int ColumnRights::ColAuthColNum() const
{
    const ColAuthEntry* e = currentEntry();
    return e ? e->ColNum : -1;
}

bool ColumnRights::ColAuthAllowed() const
{
    const ColAuthEntry* e = currentEntry();
    return e && e->Allowed;
}

int ColumnRights::ColAuthItemId() const
{
    const ColAuthEntry* e = currentEntry();
    return e ? e->ItemId : 0;
}

QString ColumnRights::ColAuthTitle() const
{
    const ColAuthEntry* e = currentEntry();
    return e ? e->Title : QString();
}

void ColumnRights::ColAuthRemove()
{
    if (!currentEntry())
        return;
    if (m_current == m_list.size() - 1 && m_list.size() > 1) {
        // The current index now lies past the end: getters answer their defaults.
        m_list.removeLast();
        return;
    }
    // Entries before the end are only marked free, so the indexes of those behind them do not
    // shift: freeing 1 of 0, 1, 2 leaves 2 valid, and the next addition takes 1.
    m_list[m_current].InUse = false;
}

} // namespace wj::reports
