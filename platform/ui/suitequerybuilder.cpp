/*
 * Builds rows of combo boxes and turns what they show into a condition tree. The boxes themselves
 * hold the state: condition() reads their texts and looks the field up by caption among the
 * registered ones. Choosing a field decides the row's operators and how its value is entered, so
 * within a row the field comes first, then operator and value. Names for the picked kinds should
 * be added before a field of that kind is chosen.
 */
#include "platform/ui/suitequerybuilder.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace wj::ui {

using namespace Qt::Literals::StringLiterals;

namespace {

struct OpText
{
    const char16_t* text;
    db::CompareOp op;
};

// The order here is the order in the operator boxes, and compareOp() maps the same texts back, so
// display and meaning stay paired.
const OpText kOperators[] = {
    {u"=", db::CompareOp::Equal},       {u"<>", db::CompareOp::NotEqual},
    {u">", db::CompareOp::Greater},     {u">=", db::CompareOp::GreaterOrEqual},
    {u"<", db::CompareOp::Less},        {u"<=", db::CompareOp::LessOrEqual},
    {u"包含", db::CompareOp::Contains}, {u"不包含", db::CompareOp::NotContains},
};

} // namespace

SuiteQueryBuilder::SuiteQueryBuilder(QWidget* parent, int rows)
    : QWidget(parent)
{
    setObjectName(u"SuiteQueryBuilder"_s);
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    // Spare width goes to field and value at 2 to 3; connector and operator get no share.
    m_grid->setColumnStretch(1, 2);
    m_grid->setColumnStretch(3, 3);
    for (int i = 0; i < rows; ++i) {
        const QString n = QString::number(i);
        Row r;
        r.connector = new QComboBox(this);
        r.connector->setObjectName(u"cboConnector_"_s + n);
        r.connector->addItems({u"且"_s, u"或"_s});
        // The first row joins nothing.
        r.connector->setVisible(i != 0);
        r.connector->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        r.field = new QComboBox(this);
        r.field->setObjectName(u"cboField_"_s + n);
        r.op = new QComboBox(this);
        r.op->setObjectName(u"cboOperator_"_s + n);
        r.op->setMinimumContentsLength(4);
        r.value = new QComboBox(this);
        r.value->setObjectName(u"cboValue_"_s + n);
        r.value->setEditable(true);
        // Row 0 is kept for the column labels.
        m_grid->addWidget(r.connector, i + 1, 0);
        m_grid->addWidget(r.field, i + 1, 1);
        m_grid->addWidget(r.op, i + 1, 2);
        m_grid->addWidget(r.value, i + 1, 3);
        // activated fires only for a user's choice, so filling the lists in code does not reset a
        // row; setRow calls fieldChosen itself. The captured index stays right because rows are
        // added only here.
        connect(r.field, &QComboBox::activated, this, [this, i] { fieldChosen(i); });
        m_rows.append(r);
    }
    refillFieldLists();
}

void SuiteQueryBuilder::setColumnLabels(const QString& field, const QString& value)
{
    auto* fieldLabel = new QLabel(field, this);
    fieldLabel->setObjectName(u"lblItem"_s);
    auto* valueLabel = new QLabel(value, this);
    valueLabel->setObjectName(u"lblValue"_s);
    m_grid->addWidget(fieldLabel, 0, 1);
    m_grid->addWidget(valueLabel, 0, 3);
}

// A field not shown is not recorded at all, so no condition can use it. Captions need to be
// unique, as fieldOf() returns the first match.
void SuiteQueryBuilder::registerField(const QString& caption, bool shown, int kind, const QString& column)
{
    if (!shown)
        return;
    m_fields.append({caption, kind, column});
    refillFieldLists();
}

void SuiteQueryBuilder::addPersonCategory(const QString& name)
{
    m_categories << name;
}

// Copied into a value box when its field is chosen; a row already set to a department field gets
// new names only when the field is chosen again.
void SuiteQueryBuilder::addDepartment(const QString& name)
{
    m_departments << name;
}

// Each list starts with a blank entry, meaning no field. A row's earlier choice is found again by
// caption, and its operator and value are left alone.
void SuiteQueryBuilder::refillFieldLists()
{
    for (Row& r : m_rows) {
        const QString kept = r.field->currentText();
        r.field->clear();
        r.field->addItem(QString());
        for (const Field& f : m_fields)
            r.field->addItem(f.caption);
        r.field->setCurrentIndex(std::max(0, r.field->findText(kept)));
    }
}

// The pointer leads into m_fields and holds only until the next field is registered.
const SuiteQueryBuilder::Field* SuiteQueryBuilder::fieldOf(const QString& caption) const
{
    for (const Field& f : m_fields)
        if (f.caption == caption)
            return &f;
    return nullptr;
}

// Drops the old operator and value, since they may not suit the new field. Without a field the
// operator list stays empty, which also keeps the row out of condition().
void SuiteQueryBuilder::fieldChosen(int row)
{
    Row& r = m_rows[row];
    const Field* f = fieldOf(r.field->currentText());
    r.op->clear();
    r.value->clear();
    if (!f) {
        r.value->setEditable(true);
        return;
    }
    r.op->addItems(operators(f->kind));
    const bool picked = f->kind == Department || f->kind == PersonCategory;
    r.value->setEditable(!picked);
    if (picked) {
        r.value->addItems(f->kind == Department ? m_departments : m_categories);
        // Filling an empty box selects its first name; undoing that makes the row count only once
        // a name is really picked.
        r.value->setCurrentIndex(-1);
    }
}

QStringList SuiteQueryBuilder::operators(int kind)
{
    QStringList out;
    for (const OpText& o : kOperators) {
        if (kind != Typed && o.op != db::CompareOp::Equal && o.op != db::CompareOp::NotEqual)
            continue;
        out << QString::fromUtf16(o.text);
    }
    return out;
}

// Unknown text falls back to Equal. condition() passes only texts chosen from the operator list,
// so it does not depend on that.
db::CompareOp SuiteQueryBuilder::compareOp(const QString& text)
{
    for (const OpText& o : kOperators)
        if (text == QStringView(o.text))
            return o.op;
    return db::CompareOp::Equal;
}

// The row must exist; the index is not checked. Any connector other than 或 is taken as 且.
void SuiteQueryBuilder::setRow(int row, const QString& connector, const QString& field, const QString& op,
                               const QString& value)
{
    Row& r = m_rows[row];
    r.connector->setCurrentIndex(connector == u"或" ? 1 : 0);
    r.field->setCurrentIndex(std::max(0, r.field->findText(field)));
    // Has to run before operator and value are set: it clears both boxes and fills the lists
    // searched below.
    fieldChosen(row);
    // An operator the field's kind does not offer gives -1, an empty box, and condition() then
    // skips the row.
    r.op->setCurrentIndex(r.op->findText(op));
    if (r.value->isEditable())
        r.value->setEditText(value);
    else
        r.value->setCurrentIndex(r.value->findText(value));
}

// An empty field caption finds the blank entry, so fieldChosen empties the rest of the row.
void SuiteQueryBuilder::clearRows()
{
    for (int i = 0; i < rowCount(); ++i)
        setRow(i, {}, {}, {}, {});
}

// Collects runs of AND and joins them by OR: A, 且 B, 或 C, 且 D gives any(all(A, B), all(C, D)).
db::Condition SuiteQueryBuilder::condition() const
{
    QList<db::Condition> groups;
    QList<db::Condition> group;
    for (const Row& r : m_rows) {
        const Field* f = fieldOf(r.field->currentText());
        const QString value = r.value->currentText();
        // A skipped row takes its connector with it: A, 或 with no value, 且 C gives A and C in one
        // group. The value is not trimmed, so a single space counts.
        if (!f || r.op->currentIndex() < 0 || value.isEmpty())
            continue;
        // 或 closes the AND run before it; the first counted row's connector joins nothing.
        if (r.connector->currentIndex() == 1 && !group.isEmpty()) {
            groups << db::Condition::all(group);
            group.clear();
        }
        group << db::Condition::compare(f->column, compareOp(r.op->currentText()), value, true);
    }
    if (!group.isEmpty())
        groups << db::Condition::all(group);
    return db::Condition::any(groups);
}

} // namespace wj::ui
