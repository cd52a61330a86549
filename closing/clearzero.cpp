/*
 * Splits the items of a category or of the account into a chosen and a not-chosen list and answers
 * the chosen ids. load() reads the items and the remembered choice from the store, and the
 * constructor builds both lists from them; choose() and unchoose() then shift entries through
 * move(), and choice() reads the second list. m_items keeps the offered items as built, so that
 * chooseAll() and unchooseAll() can go back to their order.
 */
#include "closing/clearzero.h"

#include <algorithm>

namespace wj::closing {

using namespace Qt::Literals::StringLiterals;

bool isSmallChangeItem(const QString& name)
{
    return name == u"本月扣零"_s || name == u"上月扣零"_s;
}

Result<ClearZeroLists> ClearZeroLists::load(ClosingStore& store, Mode mode, const QString& category)
{
    const Result<QList<ClearItem>> account = store.accountItems();
    if (!account.ok())
        return account.error();
    const Result<QList<ClearItem>> items = mode == Mode::MonthEnd ? store.categoryItems(category) : account;
    if (!items.ok())
        return items.error();
    const Result<RememberedChoice> remembered = store.remembered(mode == Mode::MonthEnd ? category : u"000"_s);
    if (!remembered.ok())
        return remembered.error();
    return ClearZeroLists(items.value(), account.value(), remembered.value());
}

ClearZeroLists::ClearZeroLists(QList<ClearItem> items, const QList<ClearItem>& accountItems,
                               const RememberedChoice& remembered)
{
    items.removeIf([](const ClearItem& i) { return isSmallChangeItem(i.name); });
    m_items = items;
    m_list1 = items;
    // A remembered item the category no longer lists is still shown, under
    // its name in the account's list; one the account lost has no name to show.
    for (int id : remembered.items) {
        const auto byId = [id](const ClearItem& i) { return i.id == id; };
        const auto known = std::find_if(accountItems.cbegin(), accountItems.cend(), byId);
        if (known == accountItems.cend() || isSmallChangeItem(known->name))
            continue;
        m_list2.append(*known);
        const auto offered = std::find_if(m_list1.begin(), m_list1.end(), byId);
        if (offered != m_list1.end())
            m_list1.erase(offered);
    }
    m_keep = remembered.keep.value_or(false);
}

void ClearZeroLists::move(QList<ClearItem>& from, QList<ClearItem>& to, QList<int> rows)
{
    // Each entry taken shifts the later ones up by one, hence the ascending order and the count.
    // Rows {3, 1} of A, B, C, D become 1 and 3: B goes from row 1, then D from row 3 - 1 = 2.
    // Without unique() a repeated row would take a neighbour as well.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    int removed = 0;
    for (int row : rows) {
        const int at = row - removed;
        if (at < 0 || at >= from.size())
            continue;
        to.append(from.takeAt(at));
        ++removed;
    }
}

void ClearZeroLists::choose(const QList<int>& rows)
{
    move(m_list1, m_list2, rows);
}

void ClearZeroLists::unchoose(const QList<int>& rows)
{
    move(m_list2, m_list1, rows);
}

void ClearZeroLists::chooseAll()
{
    m_list1.clear();
    m_list2 = m_items;
}

void ClearZeroLists::unchooseAll()
{
    m_list2.clear();
    m_list1 = m_items;
}

bool ClearZeroLists::chooseByNames(const QStringList& names, QString* unknown)
{
    // Starts from nothing chosen. On an unknown name the names before it stay chosen; a name given
    // twice fails the second time, its item having left m_list1.
    unchooseAll();
    for (const QString& name : names) {
        const auto it = std::find_if(m_list1.cbegin(), m_list1.cend(),
                                     [&](const ClearItem& i) { return i.name == name; });
        if (it == m_list1.cend()) {
            if (unknown)
                *unknown = name;
            return false;
        }
        choose({int(it - m_list1.cbegin())});
    }
    return true;
}

ClearChoice ClearZeroLists::choice() const
{
    ClearChoice c;
    for (const ClearItem& i : m_list2)
        c.items << i.id;
    c.keep = m_keep;
    return c;
}

} // namespace wj::closing
