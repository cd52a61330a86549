/*
 * Lets each column decide which editor a cell gets and which text may be stored. The delegate
 * builds the editor from the column's entry and remembers it with its index; a commit by the view
 * goes through setModelData, one by the program through endEdit. Both ask check(), which records a
 * refusal in m_refused, before anything reaches the model. Row operations translate flex-grid
 * rows, where a fixed header row counts, into rows of the grid's own model.
 */
#include "platform/ui/suitegrid.h"

#include "platform/text/gbktext.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>

namespace wj::ui {

using namespace Qt::Literals::StringLiterals;

// Editors by the column's entry; the grid's check decides whether a text is taken.
class SuiteGridDelegate final : public QStyledItemDelegate
{
public:
    explicit SuiteGridDelegate(SuiteGrid& grid)
        : QStyledItemDelegate(&grid)
        , m_grid(grid)
    {}

    // Remembers the editor and its cell so that endEdit can finish the edit without the view.
    // Returning null for a read-only column means no edit starts.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const SuiteGrid::ColumnEntry entry = m_grid.columnEntry(index.column());
        QWidget* editor = nullptr;
        if (entry.kind == SuiteGrid::ColumnEntry::Kind::ReadOnly)
            return nullptr;
        if (entry.kind == SuiteGrid::ColumnEntry::Kind::List) {
            auto* box = new QComboBox(parent);
            // The choices are suggestions; other text can be typed and is held only to the entry's
            // length.
            box->setEditable(true);
            box->addItems(entry.choices);
            editor = box;
        } else {
            auto* line = new QLineEdit(parent);
            // This limit counts characters while accepts() counts bytes for text: with length 10,
            // ten Chinese characters fit the box but take 20 GBK bytes and are refused.
            if (entry.length > 0)
                line->setMaxLength(entry.length);
            editor = line;
        }
        editor->setObjectName(u"cellEditor"_s);
        m_open = editor;
        m_index = index;
        Q_UNUSED(option);
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QString text = index.data(Qt::EditRole).toString();
        if (auto* box = qobject_cast<QComboBox*>(editor))
            box->setCurrentText(text);
        else if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setText(text);
    }

    // A refused text leaves the model's value untouched.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const QString text = textOf(editor);
        if (!m_grid.check(index.column(), text))
            return;
        model->setData(index, text, Qt::EditRole);
    }

    static QString textOf(QWidget* editor)
    {
        if (auto* box = qobject_cast<QComboBox*>(editor))
            return box->currentText();
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            return line->text();
        return {};
    }

    QWidget* openEditor() const { return m_open; }
    QModelIndex openIndex() const { return m_index; }
    // Writes a text already checked and closes its editor, without a second check.
    void finish(QWidget* editor, const QModelIndex& index, const QString& text)
    {
        // Writes to the model directly, since a commit through the view would run setModelData and
        // its check again.
        m_grid.model()->setData(index, text, Qt::EditRole);
        Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

private:
    SuiteGrid& m_grid;
    // Turns null by itself when the view destroys the editor. Mutable because createEditor is
    // const.
    mutable QPointer<QWidget> m_open;
    // Persistent, so it follows its cell when rows are inserted or removed during the edit.
    mutable QPersistentModelIndex m_index;
};

SuiteGrid::SuiteGrid(QWidget* parent)
    : FlexGrid(parent)
{
    // editing() and endEdit() cast the item delegate to this type unchecked, so it must not be
    // replaced by another kind.
    setItemDelegate(new SuiteGridDelegate(*this));
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
}

void SuiteGrid::setColumnEntry(int col, ColumnEntry entry)
{
    // A window's own model says itself which cells take edits.
    gridModel().setColumnEditable(col, entry.kind != ColumnEntry::Kind::ReadOnly);
    m_entries.insert(col, std::move(entry));
}

// A length of 0 or less means no limit.
bool SuiteGrid::accepts(const ColumnEntry& entry, const QString& text)
{
    switch (entry.kind) {
    case ColumnEntry::Kind::ReadOnly: return false;
    case ColumnEntry::Kind::Text:
    case ColumnEntry::Kind::List: return entry.length <= 0 || text::ansiLen(text) <= entry.length;
    case ColumnEntry::Kind::Number: {
        const QString t = text.trimmed();
        if (t.isEmpty() || t == u"."_s || t == u"-"_s)
            return true;
        if (entry.length > 0 && t.size() > entry.length)
            return false;
        bool ok = false;
        t.toDouble(&ok);
        if (!ok)
            return false;
        // With length 6 and decimals 2, "-12.34" passes: 6 characters, point at index 3, 6 - 3 - 1
        // = 2 decimals. "1.234" leaves 5 - 1 - 1 = 3 and is refused.
        const qsizetype point = t.indexOf(u'.');
        return point < 0 || t.size() - point - 1 <= entry.decimals;
    }
    }
    return false;
}

// A column without an entry takes any text. Each call overwrites m_refused, so an accepted text
// clears an earlier refusal.
bool SuiteGrid::check(int col, const QString& text)
{
    const bool ok = !m_entries.contains(col) || accepts(m_entries.value(col), text);
    m_refused = !ok;
    return ok;
}

// The view's state is asked as well, because a closed editor may live on until its deferred
// deletion.
bool SuiteGrid::editing() const
{
    auto* d = static_cast<SuiteGridDelegate*>(itemDelegate());
    return d->openEditor() != nullptr && state() == QAbstractItemView::EditingState;
}

// True also when no edit is open, so callers can go on in either case.
bool SuiteGrid::endEdit()
{
    auto* d = static_cast<SuiteGridDelegate*>(itemDelegate());
    QWidget* editor = d->openEditor();
    if (!editor || state() != QAbstractItemView::EditingState)
        return true;
    const QModelIndex index = d->openIndex();
    const QString text = SuiteGridDelegate::textOf(editor);
    if (!check(index.column(), text))
        return false;
    d->finish(editor, index, text);
    return true;
}

// With a header row, flex row 1 is model row 0. Positions out of range are clamped: row 0 inserts
// at the top, a row past the end appends.
void SuiteGrid::insertRow(int row)
{
    const int modelRow = fixedRows() > 0 ? row - 1 : row;
    gridModel().insertRows(std::clamp(modelRow, 0, gridModel().rowCount()), 1);
}

// Unlike insertRow, a position out of range, the header row included, is ignored rather than
// clamped.
void SuiteGrid::removeRow(int row)
{
    const int modelRow = fixedRows() > 0 ? row - 1 : row;
    if (modelRow >= 0 && modelRow < gridModel().rowCount())
        gridModel().removeRows(modelRow, 1);
}

// Uses the same row shift as insertRow; the column is passed as given.
void SuiteGrid::setCellTextColor(int row, int col, const QColor& color)
{
    gridModel().setForeColor(fixedRows() > 0 ? row - 1 : row, col, color);
}

} // namespace wj::ui
