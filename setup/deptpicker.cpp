/*
 * Keeps the ticks of a department tree and applies the chosen rule set to each click. DeptForest
 * is built from the nodes and answers parent, child and walk questions; DeptPicker stores its
 * ticks as a set of codes beside it. click() picks the branch for m_rules, which changes
 * m_selected and may return notices, and selected() and collect() read the set back in tree order.
 * Some helpers serve several rule sets, so a change to one of them reaches more than one kind of
 * picker.
 */
#include "setup/deptpicker.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"
#include "shell/departmentstore.h"

#include <algorithm>

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

DeptForest::DeptForest(const QList<shell::DeptTreeNode>& nodes)
    : m_nodes(nodes)
{
    for (qsizetype i = 0; i < m_nodes.size(); ++i) {
        const shell::DeptTreeNode& n = m_nodes.at(i);
        // The index entry must come first: parent() looks the code up in m_index and would
        // otherwise return an empty code, hanging every department under the root.
        m_index.insert(n.code, i);
        m_children[parent(n.code)].append(n.code);
    }
}

DeptForest DeptForest::read(db::SuiteDatabase& db, const QString& codingRule)
{
    return DeptForest(shell::deptTreeNodes(shell::DepartmentStore(db).departmentsInCodeOrder(), codingRule));
}

QString DeptForest::name(const QString& code) const
{
    const auto it = m_index.constFind(code);
    return it == m_index.cend() ? QString() : m_nodes.at(*it).name;
}

int DeptForest::grade(const QString& code) const
{
    const auto it = m_index.constFind(code);
    return it == m_index.cend() ? 0 : m_nodes.at(*it).grade;
}

QString DeptForest::parent(const QString& code) const
{
    // An unknown code and a top-level one both give an empty code, which is what ends the loops
    // that climb the superiors.
    const auto it = m_index.constFind(code);
    if (it == m_index.cend())
        return {};
    const QString key = m_nodes.at(*it).parentKey;
    return key == QString::fromUtf16(shell::kDeptRootKey) ? QString() : shell::codeOfDeptKey(key);
}

QStringList DeptForest::descendants(const QString& code) const
{
    QStringList out;
    const QStringList top = m_children.value(code);
    // The stack is filled in reverse so that the first department is taken first. With A and B at
    // the top and A1 below A, it takes A, pushes A1, takes A1, then B.
    QStringList stack(top.crbegin(), top.crend());
    while (!stack.isEmpty()) {
        const QString c = stack.takeLast();
        out << c;
        const QStringList below = m_children.value(c);
        for (auto it = below.crbegin(); it != below.crend(); ++it)
            stack << *it;
    }
    return out;
}

DeptPicker::DeptPicker(DeptForest forest, Rules rules, QSet<QString> usedDepts)
    : m_forest(std::move(forest))
    , m_rules(rules)
    , m_used(std::move(usedDepts))
{}

void DeptPicker::mark(const QStringList& codes)
{
    for (const QString& c : codes)
        if (m_forest.contains(c))
            m_selected.insert(c);
}

void DeptPicker::keepUsed(const QSet<QString>& used)
{
    for (const QString& code : used) {
        if (!m_forest.contains(code))
            continue;
        m_used.insert(code);
        // The climb starts at the used department itself, so its own tick comes back along with
        // those of its superiors.
        for (QString up = code; !up.isEmpty(); up = m_forest.parent(up))
            m_selected.insert(up);
    }
}

QStringList DeptPicker::selected() const
{
    QStringList out;
    // The set has no order of its own, so the forest is walked and the set only asked.
    for (const QString& c : m_forest.codes())
        if (m_selected.contains(c))
            out << c;
    return out;
}

QStringList DeptPicker::click(const QString& code)
{
    QStringList notices;
    if (!m_forest.contains(code))
        return notices;
    if (m_rules == Rules::SignatureSheet || m_rules == Rules::PaySlips) {
        tableClick(code);
        return notices;
    }
    if (m_rules == Rules::Analysis) {
        if (m_selected.remove(code))
            return notices;
        m_selected.insert(code);
        if (m_subDepts)
            for (const QString& c : m_forest.descendants(code))
                m_selected.insert(c);
        return notices;
    }
    if (!isSelected(code)) {
        selectClick(code);
    } else if (m_rules == Rules::NewGrade) {
        unselectSubtree(code);
        // Climbs until a superior still has a tick somewhere below. With A over A1 over A11, all
        // ticked, unticking A11 takes A1 and then A with it; if A2 below A is ticked too, A1 goes
        // and A stays.
        for (QString up = m_forest.parent(code); !up.isEmpty() && isSelected(up) && !anyBelowSelected(up);
             up = m_forest.parent(up))
            m_selected.remove(up);
    } else {
        unselectClick(code, true, notices);
    }
    return notices;
}

void DeptPicker::selectClick(const QString& code)
{
    m_selected.insert(code);
    for (const QString& c : m_forest.descendants(code))
        m_selected.insert(c);
    // Superiors come along alone, without their other sub-departments.
    for (QString up = m_forest.parent(code); !up.isEmpty(); up = m_forest.parent(up))
        m_selected.insert(up);
}

void DeptPicker::unselectSubtree(const QString& code)
{
    m_selected.remove(code);
    for (const QString& c : m_forest.descendants(code))
        m_selected.remove(c);
}

// Unticks one department and then tries its superior in the same way, so one click can climb
// several levels. In the climb, userClick is false and a superior with other ticks below stays
// without a notice, but a superior in use still adds its own notice.
void DeptPicker::unselectClick(const QString& code, bool userClick, QStringList& notices)
{
    if (m_used.contains(code)) {
        notices << u"'"_s + m_forest.name(code) + u"'已经被使用，不能取消选择。"_s;
        return;
    }
    if (anyBelowSelected(code)) {
        if (userClick)
            notices << u"已选择了下级单位，上级单位必须被选择。 "_s;
        return;
    }
    m_selected.remove(code);
    // A top-level superior keeps its tick; the user unticks it with a click of
    // its own. Only a ticked superior is re-examined: a click would tick it.
    const QString up = m_forest.parent(code);
    // The second test asks whether the superior has a superior itself, which is how a top-level
    // one is recognised.
    if (!up.isEmpty() && !m_forest.parent(up).isEmpty() && isSelected(up))
        unselectClick(up, false, notices);
}

void DeptPicker::tableClick(const QString& code)
{
    if (isSelected(code)) {
        // Only direct sub-departments count here: a tick two levels down with none between leads
        // to the other branch and stays. In this branch the superiors keep their ticks.
        if (anyChildSelected(code)) {
            unselectSubtree(code);
        } else {
            m_selected.remove(code);
            // Superiors are unticked without a look at their other sub-departments, whose own
            // ticks stay.
            for (QString up = m_forest.parent(code); !up.isEmpty(); up = m_forest.parent(up))
                m_selected.remove(up);
        }
        return;
    }
    m_selected.insert(code);
    if (m_subDepts)
        for (const QString& c : m_forest.descendants(code))
            m_selected.insert(c);
    // Must come before the climb: this is the case where the department is ticked alone. PaySlips
    // goes on to its superiors even without sub-departments.
    if (m_rules == Rules::SignatureSheet && !m_subDepts)
        return;
    for (QString up = m_forest.parent(code); !up.isEmpty(); up = m_forest.parent(up))
        m_selected.insert(up);
    if (m_rules == Rules::PaySlips)
        for (const QString& c : m_forest.children(code))
            m_selected.insert(c);
}

QStringList DeptPicker::tickAll()
{
    QStringList ticked;
    for (const QString& c : m_forest.codes()) {
        // Also skips a department that came along with its superior earlier in this loop, so it is
        // missing from the returned list. With sub-departments on and nothing ticked at the start,
        // the list holds just the top-level ones.
        if (isSelected(c))
            continue;
        m_selected.insert(c);
        ticked << c;
        if (m_subDepts)
            for (const QString& below : m_forest.descendants(c))
                m_selected.insert(below);
    }
    return ticked;
}

QStringList DeptPicker::untickAll()
{
    const QStringList was = selected();
    m_selected.clear();
    return was;
}

bool DeptPicker::anyChildSelected(const QString& code) const
{
    // Looks one level down, unlike anyBelowSelected(), which looks at the whole subtree;
    // tableClick() relies on the difference.
    const QStringList children = m_forest.children(code);
    return std::any_of(children.cbegin(), children.cend(), [this](const QString& c) { return m_selected.contains(c); });
}

bool DeptPicker::anyBelowSelected(const QString& code) const
{
    const QStringList below = m_forest.descendants(code);
    return std::any_of(below.cbegin(), below.cend(),
                       [this](const QString& c) { return m_selected.contains(c); });
}

QStringList DeptPicker::collect(bool withSubDepts) const
{
    QStringList out;
    for (const QString& top : m_forest.children({}))
        collectFrom(top, withSubDepts, out);
    return out;
}

void DeptPicker::collectFrom(const QString& code, bool withSubDepts, QStringList& out) const
{
    if (isSelected(code)) {
        out << code;
        if (withSubDepts) {
            out << m_forest.descendants(code);
            // The descendants are already complete, so walking on would add ticked ones a second
            // time. Without sub-departments, or below an unticked department, the walk continues
            // and finds ticks further down.
            return;
        }
    }
    for (const QString& c : m_forest.children(code))
        collectFrom(c, withSubDepts, out);
}

QList<shell::SelDept> DeptPicker::collectChoice(bool withSubDepts) const
{
    QList<shell::SelDept> out;
    for (const QString& c : collect(withSubDepts))
        out.append({m_forest.name(c), static_cast<quint8>(m_forest.grade(c)), c});
    return out;
}

} // namespace wj::setup
