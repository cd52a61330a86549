/*
 * Builds a fixed set of filter rows in a caller's grid and turns them into FilterRow values. Each
 * row goes from connector to field, operator and value, and the texts in the widgets are the state
 * that rows() reads. Choosing a field clears the operator and decides which value editor shows;
 * opening the operator list fixes whether the value is text or number, and key filtering follows
 * that. The connector and operator boxes are read-only and react to the mouse through the event
 * filter.
 */
#include "payroll/ui/conditionrows.h"

#include "shell/texthelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;

// The widgets and this object are children of owner, so Qt deletes them with it. The name lists
// are copied into the combo boxes; only items is kept, to tell number fields from text.
ConditionRows::ConditionRows(QWidget* owner, QGridLayout* grid, int firstRow, const QStringList& fields,
                             const QList<DepartmentRow>& departments, const QList<PersonCategoryRow>& categories,
                             QList<ChangeItem> items)
    : QObject(owner)
    , m_items(std::move(items))
{
    for (int i = 0; i < kRows; ++i) {
        Row& r = m_rows[i];
        const QString n = QString::number(i);
        // The first row has nothing before it to join, so its connector stays empty and hidden.
        r.connector = new QLineEdit(i == 0 ? QString() : u"且"_s, owner);
        r.connector->setObjectName(u"Text1_"_s + n);
        r.connector->setReadOnly(true);
        r.connector->setFixedWidth(28);
        r.connector->setVisible(i != 0);
        r.field = new QComboBox(owner);
        r.field->setObjectName(u"Combo1_"_s + n);
        r.field->addItems(fields);
        // Adding entries to an empty combo box selects the first one; -1 undoes that, so an
        // untouched row reports an empty field.
        r.field->setCurrentIndex(-1);
        r.op = new QLineEdit(owner);
        r.op->setObjectName(u"Text2_"_s + n);
        r.op->setReadOnly(true);
        r.op->setFixedWidth(44);
        r.value = new QLineEdit(owner);
        r.value->setObjectName(u"Text3_"_s + n);
        r.departments = new QComboBox(owner);
        r.departments->setObjectName(u"Combo2_"_s + n);
        for (const DepartmentRow& d : departments)
            r.departments->addItem(d.name);
        r.departments->setCurrentIndex(-1);
        r.departments->hide();
        r.categories = new QComboBox(owner);
        r.categories->setObjectName(u"Combo3_"_s + n);
        for (const PersonCategoryRow& g : categories)
            r.categories->addItem(g.name);
        r.categories->setCurrentIndex(-1);
        r.categories->hide();
        r.ops = new QListWidget(owner);
        r.ops->setObjectName(u"List1_"_s + n);
        // As a popup the list is a window of its own, which is why it is later placed in global
        // coordinates.
        r.ops->setWindowFlags(Qt::Popup);
        r.ops->hide();
        grid->addWidget(r.connector, firstRow + i, 0);
        grid->addWidget(r.field, firstRow + i, 1);
        grid->addWidget(r.op, firstRow + i, 2);
        grid->addWidget(r.value, firstRow + i, 3);
        // Both combo boxes share the cell of the value edit and cover it when shown.
        grid->addWidget(r.departments, firstRow + i, 3);
        grid->addWidget(r.categories, firstRow + i, 3);
        for (QWidget* w : {static_cast<QWidget*>(r.connector), static_cast<QWidget*>(r.op),
                           static_cast<QWidget*>(r.value)})
            w->installEventFilter(this);
        // activated fires only for the user's choice, so setCurrentText in chooseField does not
        // call back into it.
        connect(r.field, &QComboBox::activated, this, [this, i](int index) {
            chooseField(i, m_rows[i].field->itemText(index));
        });
        // The picked name is copied into the value edit because rows() reads only that.
        connect(r.departments, &QComboBox::activated, this,
                [this, i](int index) { m_rows[i].value->setText(m_rows[i].departments->itemText(index)); });
        connect(r.categories, &QComboBox::activated, this,
                [this, i](int index) { m_rows[i].value->setText(m_rows[i].categories->itemText(index)); });
        connect(r.ops, &QListWidget::itemClicked, this,
                [this, i](QListWidgetItem* item) { chooseOperator(i, item->text()); });
    }
}

// The pointer leads into m_items and holds only while that list is unchanged. A null result means
// the field has no item, which openOperatorList treats as text.
const ChangeItem* ConditionRows::itemOf(const QString& name) const
{
    for (const ChangeItem& item : m_items)
        if (item.name == name)
            return &item;
    return nullptr;
}

// Returns unfilled rows too, with an empty field. The first member is true only for 或, so the
// first row's empty connector gives false.
QList<FilterRow> ConditionRows::rows() const
{
    QList<FilterRow> out;
    for (const Row& r : m_rows)
        out.append({r.connector->text() == u"或", r.field->currentText(), r.op->text(), r.value->text()});
    return out;
}

void ConditionRows::chooseField(int row, const QString& field)
{
    Row& r = m_rows[row];
    r.field->setCurrentText(field);
    // Text and number fields are offered different operators, so the old choice may not fit the
    // new field.
    r.op->clear();
    r.departments->setVisible(field == u"部门");
    r.categories->setVisible(field == u"人员类别");
    if (field != u"部门" && field != u"人员类别") {
        r.value->clear();
        r.value->setFocus();
    }
}

void ConditionRows::toggleConnector(int row)
{
    if (row == 0)
        return;
    QLineEdit* c = m_rows[row].connector;
    c->setText(c->text() == u"且" ? u"或"_s : u"且"_s);
}

void ConditionRows::openOperatorList(int row)
{
    Row& r = m_rows[row];
    const QString field = r.field->currentText();
    if (field.isEmpty())
        return;
    closeOperatorLists();
    const ChangeItem* item = itemOf(field);
    const bool number = item && item->isNumber();
    r.textKind = !number;
    r.ops->clear();
    r.ops->addItems(filterOperators(number));
    // The size must be set before the position, since placing the list above the box uses its
    // height. With four entries of 16 pixels it is 68 high and starts 68 pixels above the box.
    r.ops->resize(r.op->width(), r.ops->sizeHintForRow(0) * r.ops->count() + 4);
    // Below the box for the upper rows, above it for the last two.
    const QPoint at = row < 3 ? r.op->mapToGlobal(QPoint(0, r.op->height()))
                              : r.op->mapToGlobal(QPoint(0, -r.ops->height()));
    r.ops->move(at);
    r.ops->show();
}

void ConditionRows::chooseOperator(int row, const QString& op)
{
    m_rows[row].op->setText(op);
    m_rows[row].ops->hide();
}

void ConditionRows::closeOperatorLists()
{
    for (Row& r : m_rows)
        r.ops->hide();
}

// Returns true to let the key through to the edit; false makes eventFilter swallow it.
bool ConditionRows::acceptKey(const Row& row, QKeyEvent* key) const
{
    const QString typed = key->text();
    if (key->key() == Qt::Key_Backspace || typed.isEmpty() || !typed.at(0).isPrint())
        return true;
    const QChar c = typed.at(0);
    // A typed character replaces the selection, so the length limits count only what would remain.
    QString rest = row.value->text();
    if (row.value->hasSelectedText())
        rest.remove(row.value->selectionStart(), row.value->selectedText().size());
    if (row.textKind)
        return c != u'\'' && c != u'|' && shell::AnsiLen(rest) < 20;
    const QString text = row.value->text();
    const int cursor = row.value->cursorPosition();
    if (c == u'.')
        return !text.contains(u'.');
    // One sign at most, and only at the very start.
    if (c == u'+' || c == u'-')
        return !text.contains(u'+') && !text.contains(u'-') && cursor == 0;
    if (!c.isDigit())
        return false;
    // Without a point, a digit is accepted while fewer than 13 characters remain, a sign included.
    const qsizetype point = rest.indexOf(u'.');
    if (point < 0)
        return rest.size() < 13;
    // Behind the point, two decimals are the limit: 12.3 with the cursor at its end has one and
    // takes another digit, 12.34 takes no more.
    return cursor <= point ? point < 14 : rest.size() - point - 1 < 2;
}

bool ConditionRows::eventFilter(QObject* watched, QEvent* event)
{
    for (int i = 0; i < kRows; ++i) {
        Row& r = m_rows[i];
        if (event->type() == QEvent::MouseButtonPress) {
            if (watched == r.connector) {
                toggleConnector(i);
                // Returning true keeps the click from the read-only box itself.
                return true;
            }
            if (watched == r.op) {
                openOperatorList(i);
                return true;
            }
        }
        // The event is not consumed here, so the box still receives its focus.
        if (event->type() == QEvent::FocusIn && (watched == r.connector || watched == r.value))
            closeOperatorLists();
        // The type is tested before the cast, which is valid only for key events.
        if (watched == r.value && event->type() == QEvent::KeyPress && !acceptKey(r, static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace wj::payroll
