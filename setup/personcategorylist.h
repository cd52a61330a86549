#pragma once

#include "setup/personcategorystore.h"
#include "setup/setupnotice.h"

#include <QList>
#include <QString>
#include <functional>

namespace wj::setup {

// The logic of "类别设置": the list of person categories, the text box with its
// add and rename modes, the name check and the delete rule. Every add, rename
// and delete is written at once; after a failed write the list and the box
// show what the table holds.
class PersonCategoryList
{
public:
    enum class Mode
    {
        None,
        Add,
        Rename
    };
    enum class Leave
    {
        Nothing, // nothing to write
        Saved,
        Refused, // the box keeps the focus; notice says why
        Failed,  // the database refused; notice carries its reason
    };

    explicit PersonCategoryList(db::SuiteDatabase& db);

    static QString title() { return QStringLiteral("类别设置信息提示"); }
    // The characters a name cannot hold: they would break a formula's text.
    static bool isRefused(QChar c);

    void load();
    const QList<PersonCategory>& entries() const { return m_entries; }
    int current() const { return m_current; }
    QString boxText() const { return m_box; }
    Mode mode() const { return m_mode; }
    bool canDelete() const { return m_canDelete; }
    const Notice& notice() const { return m_notice; }

    // A click in the list: the name goes into the box.
    void select(int index);
    // The operator typed in the box: rename mode for the selected entry, add
    // mode while none is selected.
    void typed(const QString& text);
    // "增 加": the box empties for a new name.
    void beginAdd();
    // The box lost the focus with this text.
    Leave leaveBox(const QString& text);
    // "删 除" after the question; true when a row went.
    bool removeCurrent();

private:
    bool checkName(const QString& name, int exceptId);
    void refreshDelete();
    Leave failure(const Error& error);

    PersonCategoryStore m_store;
    QList<PersonCategory> m_entries;
    int m_current = -1;
    QString m_box;
    Mode m_mode = Mode::None;
    bool m_canDelete = false;
    Notice m_notice;
};

} // namespace wj::setup
