/*
 * Keeps the state behind an editable list of names: the entries, the selected index, the box text,
 * the edit mode and whether deletion is allowed. load() fills it from the store; typed() or
 * beginAdd() sets the mode, and leaveBox() turns that mode into an insert or a rename. A
 * successful write is mirrored in the list without rereading the table, while a failed one goes
 * through failure(), which reloads it. A notice stays readable until the next leaveBox() or
 * removeCurrent().
 */
#include "setup/personcategorylist.h"

#include "platform/core/log.h"
#include "shell/texthelpers.h"
#include "shell/statustexts.h"

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

namespace {

// Compared with shell::AnsiLen, not QString::size(), so the limit does not count QChars.
constexpr int kMaxNameBytes = 20;

} // namespace

PersonCategoryList::PersonCategoryList(db::SuiteDatabase& db)
    : m_store(db)
{}

// checkName() tests length and duplicates but not these characters, so input has to be filtered
// with this before it reaches leaveBox().
bool PersonCategoryList::isRefused(QChar c)
{
    return c == u'|' || c == u'\'' || c == u'"' || c == u':';
}

void PersonCategoryList::load()
{
    // An unreadable list shows empty; the log keeps why.
    const Result<QList<PersonCategory>> read = m_store.read();
    if (!read.ok())
        logged(lcSetup(), read.error(), u"reading the person categories"_s);
    m_entries = read.valueOr();
    m_mode = Mode::None;
    m_current = m_entries.isEmpty() ? -1 : 0;
    m_box = m_entries.isEmpty() ? QString() : m_entries.first().name;
    refreshDelete();
}

void PersonCategoryList::select(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    m_current = index;
    m_box = m_entries.at(index).name;
    m_mode = Mode::None;
    refreshDelete();
}

// An Add mode already running is kept: text typed after beginAdd() makes a new entry although
// m_current still points at an old one.
void PersonCategoryList::typed(const QString& text)
{
    m_box = text;
    // With no entry to rename (an empty list) the typed name is a new one.
    if (m_mode == Mode::None)
        m_mode = m_current >= 0 ? Mode::Rename : Mode::Add;
}

void PersonCategoryList::beginAdd()
{
    m_mode = Mode::Add;
    m_box.clear();
}

// exceptId lets an entry change the letter case of its own name: entry 3 can go from "abc" to
// "ABC" because its own row is left out of the search.
bool PersonCategoryList::checkName(const QString& name, int exceptId)
{
    if (shell::AnsiLen(name) > kMaxNameBytes) {
        m_box = shell::AnsiLeft(name, kMaxNameBytes);
        m_notice = Notice::info(u"类别长度不能超过20位"_s, title());
        return false;
    }
    if (m_store.nameTaken(name, exceptId)) {
        m_notice = Notice::info(u"类别名称不允许重复"_s, title());
        return false;
    }
    return true;
}

PersonCategoryList::Leave PersonCategoryList::failure(const Error& error)
{
    logged(lcSetup(), error, u"saving a person category"_s);
    m_notice = Notice::saveFailed(u"人员类别保存失败："_s, shell::heldElsewhereOr(error, error.text()), title());
    // load() moves the selection to the first entry, so the old index is kept here. Fewer rows may
    // come back: index 4 with three rows becomes 2, and with no rows select(-1) returns at once.
    const int keep = m_current;
    load();
    select(qMin(keep, int(m_entries.size()) - 1));
    return Leave::Failed;
}

PersonCategoryList::Leave PersonCategoryList::leaveBox(const QString& text)
{
    m_notice = {};
    m_box = text;
    const QString name = text.trimmed();
    Leave outcome = Leave::Nothing;
    if (m_mode == Mode::Add) {
        // An empty box leaves Add mode on, so the next text is still taken as a new name.
        if (name.isEmpty())
            return Leave::Nothing;
        if (!checkName(name, 0))
            return Leave::Refused;
        const Result<int> id = m_store.add(name);
        if (!id.ok())
            return failure(id.error());
        m_entries.append({*id, name});
        m_current = int(m_entries.size()) - 1;
        m_box = name;
        outcome = Leave::Saved;
    } else if (m_mode == Mode::Rename && m_current >= 0) {
        // failure() reloads m_entries and ends the life of this reference; entry must not be used
        // after that call.
        PersonCategory& entry = m_entries[m_current];
        if (name.isEmpty() || name == entry.name) {
            m_box = entry.name;
        } else {
            if (!checkName(name, entry.id)) {
                m_box = entry.name;
                return Leave::Refused;
            }
            if (const Status renamed = m_store.rename(entry.id, name); !renamed.ok())
                return failure(renamed.error());
            entry.name = name;
            m_box = name;
            outcome = Leave::Saved;
        }
    }
    m_mode = Mode::None;
    refreshDelete();
    return outcome;
}

bool PersonCategoryList::removeCurrent()
{
    m_notice = {};
    if (!m_canDelete || m_current < 0)
        return false;
    const PersonCategory& entry = m_entries.at(m_current);
    if (const Status removed = m_store.remove(entry.id, entry.name); !removed.ok()) {
        // Refused means the category came into use after the button was enabled. The list is still
        // right, so only the delete flag is renewed; other errors reload everything.
        if (removed.is(ErrorKind::Refused)) {
            m_notice = Notice::error(removed.error().message, title());
            refreshDelete();
            return false;
        }
        failure(removed.error());
        return false;
    }
    m_entries.removeAt(m_current);
    m_mode = Mode::None;
    select(int(m_entries.size()) - 1);
    refreshDelete();
    return true;
}

void PersonCategoryList::refreshDelete()
{
    // The last entry left cannot be deleted. The index test must come before at(), which does not
    // accept -1.
    m_canDelete = m_entries.size() > 1 && m_current >= 0 && !m_store.inUse(m_entries.at(m_current).id);
}

} // namespace wj::setup
