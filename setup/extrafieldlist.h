#pragma once

#include "setup/extrafieldstore.h"
#include "setup/setupnotice.h"

#include <QList>
#include <QString>

namespace wj::setup {

// The logic of "人员附加信息设置": a working copy of the field list with its
// numbers, the current entry and its remembered name, and the rules of the
// name box, the buttons and the up-down. The copy is written by finish() only.
class ExtraFieldList
{
public:
    static constexpr int kMaxFields = 100;
    static constexpr int kMaxNameBytes = 10;
    static QString title() { return QStringLiteral("初始设置"); }
    // Refused in a name, typed or pasted.
    static QString refusedCharacters() { return QStringLiteral("|,/\\\"#?*&' "); }
    static QStringList suggestions();

    explicit ExtraFieldList(db::SuiteDatabase& db);

    void load();
    const QList<ExtraField>& entries() const { return m_entries; }
    int current() const { return m_current; }
    QString boxText() const { return m_box; }
    bool boxEnabled() const { return m_boxEnabled; }
    bool deleteEnabled() const { return m_deleteEnabled; }
    bool isNew() const { return m_new; }
    const Notice& notice() const { return m_notice; }

    // The smallest number of 1 to 100 that no entry carries; 0 when all are taken.
    int NextFreeFieldNumber() const;
    // The current entry may be left: pass, or refuse with a notice.
    bool CheckCurrentEntry();

    // A click on an entry; false when the current entry refused to be left.
    bool clickEntry(int index);
    // Every change of the box's text goes into the current entry.
    void textChanged(const QString& text);
    // Enter in the box; true when the name was confirmed.
    bool enter();
    // Esc in the box.
    void escape();
    void chooseSuggestion(const QString& name);
    void moveUp();
    void moveDown();
    // "增加"; true when an entry was added.
    bool add();
    // "删除" after its question; true when the entry went.
    bool remove();
    // "返回": false keeps the window open with a notice.
    bool finish();

private:
    void selectEntry(int index);
    void removeEntry(int index);
    bool usedElsewhere(int index);

    ExtraFieldStore m_store;
    QList<ExtraField> m_entries;
    int m_current = -1;
    QString m_remembered;
    QString m_box;
    bool m_boxEnabled = false;
    bool m_deleteEnabled = false;
    bool m_new = false;
    Notice m_notice;
};

} // namespace wj::setup
