#pragma once

#include <QList>
#include <QString>

namespace wj::reports {

// One column of the last work-table build as the report windows ask about it.
struct ColAuthEntry
{
    QString Title;
    int ColNum = -1; // n of the work-table column C_n
    int ItemId = -1; // the payroll item named like the title
    bool Allowed = false;
    bool InUse = false;
};

// The report-column rights of the last work-table build: one entry per column
// that has an expression, with its title, its work-table column, the item named
// like its title and whether the operator may see it. The windows that show a
// table find a column by title, item or column number and read its entry.
//
// Before the first build the list has no entries: every find fails and every
// getter answers its default (title empty, column -1, item 0, not allowed).
// The setters and getters act on the current entry only while it is in use.
class ColumnRights
{
public:
    // Starts a new list: one free entry, which is current.
    void ColAuthInit();
    // The list has been started (by a build or an addition).
    bool ColAuthListReady() const { return m_ready; }
    // Takes the first free entry, or a new one at the end; it becomes current,
    // in use and reset. Its index.
    int ColAuthAdd();
    void ColAuthSetTitle(const QString& title);
    void ColAuthSetColNum(int colNum);
    void ColAuthSetItemId(int itemId);
    void ColAuthSetAllowed(bool allowed);
    // Makes the first entry in use that matches current: a title that is not
    // empty and equal, an item id that is not -1 and equal, or a column number
    // that is not -1 and equal. False, the current entry unchanged, when none does.
    bool ColAuthFind(const QString& title, int itemId = -1, int colNum = -1);
    int ColAuthColNum() const;
    bool ColAuthAllowed() const;
    int ColAuthItemId() const;
    QString ColAuthTitle() const;
    // The current entry leaves the list when it is the last one, else becomes
    // free for the next addition. The only entry is freed: the list stays started.
    void ColAuthRemove();

    const QList<ColAuthEntry>& entries() const { return m_list; }
    int current() const { return m_current; }

private:
    const ColAuthEntry* currentEntry() const;
    ColAuthEntry* currentEntry();

    QList<ColAuthEntry> m_list;
    int m_current = 0;
    bool m_ready = false;
};

} // namespace wj::reports
