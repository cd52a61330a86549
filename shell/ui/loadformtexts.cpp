/*
 * Swaps the text numbers carried by a form, its actions and its child widgets for strings from the
 * string table. LoadFormTexts does the window title first, then the actions, then the widgets.
 * Each lookup goes through textOf, whose null result makes setIfFound skip the setter, so a
 * control without a usable number keeps what it shows.
 */
#include "shell/ui/loadformtexts.h"

#include "shell/stringtable.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMetaProperty>
#include <QSet>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>

namespace wj::shell {

namespace {

// The text of a number held in a property or caption; null when there is none.
QString textOf(const QVariant& number)
{
    bool ok = false;
    // The whole trimmed text must be a number above 0: " 120 " looks up 120, while "", "0", "-5"
    // and "12a" give null.
    const int n = number.toString().trimmed().toInt(&ok);
    return ok && n > 0 ? resString(n) : QString();
}

QString tagText(const QObject* o)
{
    return textOf(o->property("tag"));
}

QList<QString> listTexts(const QObject* o, const char* property)
{
    QList<QString> texts;
    // A tag without a text still adds a null entry, so index i stays in step with tab or column i.
    for (const QVariant& v : o->property(property).toList())
        texts.append(textOf(v));
    return texts;
}

void setIfFound(const QString& text, const std::function<void(const QString&)>& apply)
{
    // Tests for null, not empty: an empty string that isn't null is applied and clears the text.
    if (!text.isNull())
        apply(text);
}

void applyToAction(QAction* a)
{
    if (a->isSeparator())
        return;
    // A menu item holds its number as caption; other actions (toolbar buttons) a tag for their tooltip.
    setIfFound(textOf(a->text()), [a](const QString& t) { a->setText(t); });
    setIfFound(tagText(a), [a](const QString& t) { a->setToolTip(t); });
}

void applyToWidget(QWidget* w)
{
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        const QList<QString> captions = listTexts(w, "tabTags");
        const QList<QString> tips = listTexts(w, "tabToolTipTags");
        for (int i = 0; i < tabs->count(); ++i) {
            if (i < captions.size())
                setIfFound(captions[i], [tabs, i](const QString& t) { tabs->setTabText(i, t); });
            if (i < tips.size())
                setIfFound(tips[i], [tabs, i](const QString& t) { tabs->setTabToolTip(i, t); });
        }
        // Tab widgets, trees and tables return early, so their "tag" and "toolTipTag" are not
        // read.
        return;
    }
    if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
        const QList<QString> columns = listTexts(w, "columnTags");
        // The shorter side ends the loop: three tags on two columns set columns 0 and 1.
        for (int i = 0; i < columns.size() && i < tree->columnCount(); ++i)
            setIfFound(columns[i], [tree, i](const QString& t) { tree->headerItem()->setText(i, t); });
        return;
    }
    if (auto* table = qobject_cast<QTableWidget*>(w)) {
        const QList<QString> columns = listTexts(w, "columnTags");
        for (int i = 0; i < columns.size() && i < table->columnCount(); ++i) {
            setIfFound(columns[i], [table, i](const QString& t) {
                // A table has no header item for a column until one is set; the table takes
                // ownership of the new one.
                auto* item = table->horizontalHeaderItem(i);
                if (item)
                    item->setText(t);
                else
                    table->setHorizontalHeaderItem(i, new QTableWidgetItem(t));
            });
        }
        return;
    }

    const QString caption = tagText(w);
    if (auto* label = qobject_cast<QLabel*>(w)) {
        setIfFound(caption, [label](const QString& t) { label->setText(t); });
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        setIfFound(caption, [button](const QString& t) { button->setText(t); });
    } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
        setIfFound(caption, [box](const QString& t) { box->setTitle(t); });
    } else if (!caption.isNull()) {
        // Any other control with a caption-like property.
        const QMetaObject* mo = w->metaObject();
        // The first writable property wins: a QLineEdit takes "text", while a plain QWidget has
        // only "windowTitle".
        for (const char* name : {"text", "title", "windowTitle"}) {
            const int index = mo->indexOfProperty(name);
            if (index >= 0 && mo->property(index).isWritable()) {
                w->setProperty(name, caption);
                break;
            }
        }
    }
    setIfFound(textOf(w->property("toolTipTag")), [w](const QString& t) { w->setToolTip(t); });
}

} // namespace

void LoadFormTexts(QWidget* form)
{
    if (!form)
        return;
    setIfFound(tagText(form), [form](const QString& t) { form->setWindowTitle(t); });
    // Menus follow their menu action's text, so the actions carry them all;
    // an action shared by several widgets is done once.
    QSet<QAction*> actions;
    for (QAction* a : form->findChildren<QAction*>())
        actions.insert(a);
    for (QWidget* w : form->findChildren<QWidget*>()) {
        for (QAction* a : w->actions())
            actions.insert(a);
    }
    // A second pass over one action could look up its new text again, should that text itself be a
    // number.
    for (QAction* a : std::as_const(actions))
        applyToAction(a);
    for (QWidget* w : form->findChildren<QWidget*>()) {
        // A tagged menu would otherwise have its title, and with it its action's new text,
        // overwritten.
        if (!qobject_cast<QMenu*>(w))
            applyToWidget(w);
    }
}

} // namespace wj::shell
