/*
 * Runs the editing of the extra field list on a working copy and hands it to the store at the end.
 * load() fills the copy and selects the first entry; after that m_current, the box text and the
 * remembered name describe the same entry and have to move together. Leaving an entry, adding one
 * and finishing all pass through CheckCurrentEntry(), which may refuse with a notice or drop a
 * blank entry, so indexes taken before it can be out of date afterwards.
 */
#include "setup/extrafieldlist.h"

#include "platform/core/log.h"
#include "shell/statustexts.h"

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

QStringList ExtraFieldList::suggestions()
{
    return {u"性别"_s, u"婚否"_s,     u"技术职称"_s, u"学历"_s, u"职务"_s,
            u"年龄"_s, u"身份证号"_s, u"出生年月"_s, u"民族"_s};
}

ExtraFieldList::ExtraFieldList(db::SuiteDatabase& db)
    : m_store(db)
{}

void ExtraFieldList::load()
{
    // An unreadable list shows empty; the log keeps why.
    const Result<QList<ExtraField>> read = m_store.read();
    if (!read.ok())
        logged(lcSetup(), read.error(), u"reading the extra fields"_s);
    m_entries = read.valueOr();
    m_notice = {};
    m_new = false;
    m_current = -1;
    m_box.clear();
    m_boxEnabled = !m_entries.isEmpty();
    m_deleteEnabled = !m_entries.isEmpty();
    if (!m_entries.isEmpty())
        selectEntry(0);
}

// The index must be valid. The remembered name is what escape() and a refused emptying put back.
void ExtraFieldList::selectEntry(int index)
{
    m_current = index;
    m_box = m_entries.at(index).name;
    m_remembered = m_box;
}

int ExtraFieldList::NextFreeFieldNumber() const
{
    for (int n = 1; n <= kMaxFields; ++n) {
        bool taken = false;
        // The current entry is passed over, so its own number counts as free. With 1, 2 and 4 on
        // the other entries the answer is 3.
        for (int i = 0; i < m_entries.size() && !taken; ++i)
            taken = i != m_current && m_entries.at(i).number == n;
        if (!taken)
            return n;
    }
    return 0;
}

bool ExtraFieldList::usedElsewhere(int index)
{
    // An empty box matches nothing; blank names are dealt with separately in CheckCurrentEntry().
    for (int i = 0; i < m_entries.size(); ++i)
        if (i != index && !m_box.isEmpty() && m_entries.at(i).name == m_box)
            return true;
    return false;
}

// While entries remain, m_current is left as it was and may point past the end or at another
// entry, so the caller must select one next.
void ExtraFieldList::removeEntry(int index)
{
    m_entries.removeAt(index);
    if (m_entries.isEmpty()) {
        m_current = -1;
        m_box.clear();
        m_remembered.clear();
        m_boxEnabled = false;
        m_deleteEnabled = false;
    }
}

bool ExtraFieldList::CheckCurrentEntry()
{
    m_notice = {};
    if (m_entries.isEmpty() || m_current < 0)
        return true;
    if (usedElsewhere(m_current)) {
        m_notice = Notice::error(u"已有 '"_s + m_box + u"' ，请指定另一附加信息名。"_s, title());
        return false;
    }
    if (!m_entries.at(m_current).name.isEmpty() || !m_box.isEmpty())
        return true;
    // An emptied name deletes the field at the save, the only one too: not while its column holds values.
    if (!m_new && m_store.hasValue(m_entries.at(m_current).number)) {
        m_notice = Notice::error(u"'"_s + m_remembered + u"'已经被使用，不能删除。"_s, title());
        // The name was already emptied by textChanged(), so both the entry and the box have to be
        // set back.
        m_entries[m_current].name = m_remembered;
        m_box = m_remembered;
        return false;
    }
    // A lone blank entry stays in the list; the save leaves it out.
    if (m_entries.size() == 1)
        return true;
    removeEntry(m_current);
    if (!m_entries.isEmpty())
        selectEntry(0);
    m_new = false;
    return true;
}

bool ExtraFieldList::clickEntry(int index)
{
    if (index < 0 || index >= m_entries.size())
        return false;
    if (index != m_current && !CheckCurrentEntry())
        return false;
    // The check may have removed the entry before the one clicked.
    if (index >= m_entries.size())
        index = int(m_entries.size()) - 1;
    if (index < 0)
        return true;
    selectEntry(index);
    m_deleteEnabled = true;
    m_new = false;
    return true;
}

void ExtraFieldList::textChanged(const QString& text)
{
    // The box keeps the text as typed, while the entry gets it without outer spaces.
    m_box = text;
    if (m_current >= 0)
        m_entries[m_current].name = text.trimmed();
}

bool ExtraFieldList::enter()
{
    m_notice = {};
    if (!m_box.trimmed().isEmpty()) {
        m_deleteEnabled = true;
        m_new = false;
        // From here on Esc returns to this name and no longer to the one before it.
        m_remembered = m_box.trimmed();
        return true;
    }
    m_notice = Notice::error(u"附加信息名称不能为空！"_s, title());
    m_deleteEnabled = false;
    m_new = true;
    return false;
}

void ExtraFieldList::escape()
{
    if (m_current < 0)
        return;
    // A remembered name is restored. Without one the entry was added and not yet confirmed, so Esc
    // takes it out and selects the last one left.
    if (!m_remembered.isEmpty()) {
        textChanged(m_remembered);
        return;
    }
    removeEntry(m_current);
    m_new = false;
    if (!m_entries.isEmpty())
        selectEntry(int(m_entries.size()) - 1);
}

void ExtraFieldList::chooseSuggestion(const QString& name)
{
    if (m_entries.isEmpty() || m_current < 0)
        return;
    // m_remembered is not touched, so Esc still brings back the name from before the suggestion.
    // The entry counts as unconfirmed, with deleting off, until enter() or a click on an entry.
    textChanged(name);
    m_boxEnabled = true;
    m_deleteEnabled = false;
    m_new = true;
}

void ExtraFieldList::moveUp()
{
    if (m_current <= 0)
        return;
    // The number travels with the entry and m_current follows it, so the box still shows the same
    // field; only the order to be saved changes.
    m_entries.swapItemsAt(m_current, m_current - 1);
    --m_current;
}

void ExtraFieldList::moveDown()
{
    if (m_current < 0 || m_current + 1 >= m_entries.size())
        return;
    m_entries.swapItemsAt(m_current, m_current + 1);
    ++m_current;
}

bool ExtraFieldList::add()
{
    // Runs before the limit is tested because it may drop a blank entry: 100 entries with a blank
    // current one become 99, and adding is allowed.
    if (!CheckCurrentEntry())
        return false;
    if (m_entries.size() >= kMaxFields) {
        m_notice = Notice::info(u"只能增加"_s + QString::number(kMaxFields) + u"个附加信息。"_s, title());
        return false;
    }
    // A lone blank entry passes the check above, so it is stopped here before a second blank joins
    // it.
    if (!m_entries.isEmpty() && m_current >= 0 && m_entries.at(m_current).name.isEmpty() && m_box.isEmpty()) {
        m_notice = Notice::error(u" 附加信息名称不能为空！ "_s, title());
        return false;
    }
    m_boxEnabled = true;
    // Appended with number 0 and made current first, since NextFreeFieldNumber() passes over the
    // current entry. Fewer than 100 entries existed, so a number from 1 to 100 is left.
    m_entries.append({0, QString()});
    m_current = int(m_entries.size()) - 1;
    m_entries[m_current].number = NextFreeFieldNumber();
    m_box.clear();
    m_remembered.clear();
    m_deleteEnabled = false;
    m_new = true;
    return true;
}

bool ExtraFieldList::remove()
{
    m_notice = {};
    if (m_entries.isEmpty() || m_current < 0) {
        m_notice = Notice::error(u" 无附加信息名称！ "_s, title());
        return false;
    }
    const ExtraField& field = m_entries.at(m_current);
    if (m_store.hasValue(field.number)) {
        m_notice = Notice::error(u"'"_s + field.name + u"'已经被使用，不能删除。"_s, title());
        return false;
    }
    const int removed = m_current;
    removeEntry(removed);
    // The entry before the removed one is selected: removing 2 selects 1, and removing 0 selects
    // the new first entry.
    if (!m_entries.isEmpty())
        selectEntry(removed > 0 ? removed - 1 : 0);
    m_new = false;
    return true;
}

bool ExtraFieldList::finish()
{
    if (!CheckCurrentEntry())
        return false;
    ExtraField inUse;
    if (const Status saved = m_store.save(m_entries, &inUse); !saved.ok()) {
        if (saved.is(ErrorKind::Refused)) {
            // Filled elsewhere since it was let go: back in the list, selected.
            m_notice = Notice::error(saved.error().message, title());
            m_entries.append(inUse);
            selectEntry(int(m_entries.size()) - 1);
            m_boxEnabled = true;
            m_deleteEnabled = true;
            m_new = false;
            return false;
        }
        // The working copy is left as it is, so the user can try again from the open window.
        logged(lcSetup(), saved.error(), u"saving the extra fields"_s);
        m_notice = Notice::saveFailed(u"附加信息保存失败："_s, shell::heldElsewhereOr(saved.error(), saved.error().text()),
                                      title());
        return false;
    }
    return true;
}

} // namespace wj::setup
