/*
 * Keeps a tree of departments with ticks beside a list of people with marks, and returns the
 * numbers of the marked people. load reads both from the store once; clicks afterwards work only
 * on the copies in memory, taking people from m_persons into m_rows and out again. People belong
 * to a department when their department code starts with its code, so adding or removing a
 * department also covers those below it.
 */
#include "payout/personfilter.h"

#include "platform/text/gbktext.h"
#include "shell/gridtreehelpers.h"
#include "shell/lookups.h"
#include "shell/payrolltablefilter.h"

#include <QHash>

namespace wj::payout {

using namespace Qt::Literals::StringLiterals;

PersonFilter::PersonFilter(CashStore& store, PersonFilterContext context)
    : m_store(store)
    , m_context(std::move(context))
{
}

PersonFilter::Outcome PersonFilter::load()
{
    m_nodes.clear();
    m_rows.clear();
    m_persons.clear();
    m_error.clear();
    if (m_context.rights.isNone())
        return Outcome::NoRights;
    const Result<QList<CashDept>> depts = m_store.departments(m_context.grade);
    if (!depts.ok()) {
        m_error = depts.error().text();
        return Outcome::Failed;
    }
    const QString root = QString::fromUtf16(shell::kDeptRootKey);
    QHash<QString, int> known;
    for (const CashDept& d : depts.value()) {
        if (!m_context.rights.contains(d.code))
            continue;
        FilterNode n;
        n.code = d.code.trimmed();
        n.key = shell::deptKey(n.code);
        // Keys must be unique, since nodes are found by key; of two equal codes the first is kept.
        if (n.code.isEmpty() || known.contains(n.key))
            continue;
        n.name = d.name;
        // A department whose parent the operator may not see hangs under the root.
        n.parentKey = root;
        if (d.grade != 1) {
            const QString parent = shell::deptKey(shell::GetParentDeptCode(n.code, d.grade, m_context.cDepLevel));
            // Only departments already appended are known, so a parent has to come before its
            // children in the store's list; otherwise the child ends up under the root.
            if (known.contains(parent))
                n.parentKey = parent;
        }
        known.insert(n.key, static_cast<int>(m_nodes.size()));
        m_nodes.append(n);
    }
    if (m_context.tableFilter)
        m_context.tableFilter->setFieldDept(m_context.rights);
    Result<QList<FilterPerson>> persons = m_store.filterPersons(m_context.grade, m_context.giMonth, m_context.rights);
    if (!persons.ok()) {
        m_error = persons.error().text();
        // The tree is emptied as well, so a failed load leaves neither departments nor people.
        m_nodes.clear();
        return Outcome::Failed;
    }
    m_persons = std::move(persons).value();
    for (int i = 0; i < m_nodes.size(); ++i) {
        tick(i);
        // Removing first prevents duplicates: "01" also brings in the people of "0101", and when
        // the loop reaches "0101" they are taken out and added once more.
        removePersons(m_nodes[i].code);
        addPersons(m_nodes[i].code);
    }
    return Outcome::Loaded;
}

int PersonFilter::nodeIndex(const QString& key) const
{
    for (int i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].key == key)
            return i;
    return -1;
}

QList<int> PersonFilter::children(int node) const
{
    QList<int> c;
    for (int i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].parentKey == m_nodes[node].key)
            c << i;
    return c;
}

QList<int> PersonFilter::descendants(int node) const
{
    QList<int> all = children(node);
    // The list grows while it is walked: each node found appends its own children, level by level,
    // until none are left.
    for (qsizetype i = 0; i < all.size(); ++i)
        all += children(all[i]);
    return all;
}

QList<int> PersonFilter::ancestors(int node) const
{
    QList<int> up;
    int at = nodeIndex(m_nodes[node].parentKey);
    // The search ends at the root, whose key matches no node, and the contains test stops it if
    // parents ever form a ring.
    while (at >= 0 && !up.contains(at)) {
        up << at;
        at = nodeIndex(m_nodes[at].parentKey);
    }
    return up;
}

void PersonFilter::tick(int node)
{
    m_nodes[node].ticked = true;
    if (m_context.selSubDepts)
        for (int d : descendants(node))
            m_nodes[d].ticked = true;
}

void PersonFilter::removePersons(const QString& code)
{
    // Runs backwards so that a removal does not shift rows still to be examined.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i)
        if (m_rows[i].deptCode.startsWith(code))
            m_rows.removeAt(i);
}

void PersonFilter::addPersons(const QString& code)
{
    for (const FilterPerson& p : m_persons) {
        if (!p.deptCode.startsWith(code))
            continue;
        // Rows start marked, so ticking a department again discards marks changed by hand. The
        // converted number is for display; the stored one is kept for condition().
        m_rows.append({true, p.deptName, ConvertPsnCode(p.num, m_context.iPsn_len), p.name, p.category, p.deptCode,
                       p.account, p.num});
    }
}

void PersonFilter::clickNode(const QString& key)
{
    const int node = nodeIndex(key);
    if (node < 0)
        return;
    FilterNode& n = m_nodes[node];
    if (!n.ticked) {
        tick(node);
        removePersons(n.code);
        addPersons(n.code);
        // Ancestors get a tick only; their own people are not added. The direct children are
        // ticked even without selSubDepts, as their people have come in by code prefix.
        for (int a : ancestors(node))
            m_nodes[a].ticked = true;
        for (int c : children(node))
            m_nodes[c].ticked = true;
        return;
    }
    bool tickedChild = false;
    for (int c : children(node))
        tickedChild = tickedChild || m_nodes[c].ticked;
    n.ticked = false;
    // With a ticked child the whole subtree is unticked and the ancestors keep their ticks.
    // Without one, the ancestors lose theirs, while the ticks and rows of sibling departments
    // stay.
    if (tickedChild) {
        for (int d : descendants(node))
            m_nodes[d].ticked = false;
    } else {
        for (int a : ancestors(node))
            m_nodes[a].ticked = false;
    }
    removePersons(n.code);
}

void PersonFilter::setAllDepartments(bool on)
{
    for (int i = 0; i < m_nodes.size(); ++i) {
        // Nodes already in the wanted state are passed over, including those that tick() has just
        // set below an earlier node under selSubDepts.
        if (m_nodes[i].ticked == on)
            continue;
        if (on) {
            tick(i);
            removePersons(m_nodes[i].code);
            addPersons(m_nodes[i].code);
        } else {
            m_nodes[i].ticked = false;
            removePersons(m_nodes[i].code);
        }
    }
}

void PersonFilter::toggleMark(int row)
{
    if (row >= 0 && row < m_rows.size())
        m_rows[row].marked = !m_rows[row].marked;
}

void PersonFilter::markAll(bool on)
{
    for (FilterRow& r : m_rows)
        r.marked = on;
}

void PersonFilter::onlyWithoutAccount()
{
    // Only takes marks away: someone without an account whom the operator has unmarked stays
    // unmarked.
    for (FilterRow& r : m_rows)
        if (!r.account.isEmpty())
            r.marked = false;
}

// Gives the stored numbers in row order; the list is empty when nobody is marked.
QStringList PersonFilter::condition() const
{
    QStringList numbers;
    for (const FilterRow& r : m_rows)
        if (r.marked)
            numbers << r.storedNum;
    return numbers;
}

} // namespace wj::payout
