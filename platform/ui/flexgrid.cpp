/*
 * Keeps a table of values with per-cell styles in GridModel and shows it through FlexGrid, a table
 * view addressed in flex coordinates, where row 0 is the header while there are fixed rows. Flex
 * rows are turned into model rows on the way in and back on the way out. Rows are handed over
 * whole or made by a source when first read. The view can also show another model, which it
 * reaches through the plain model interface. Frozen columns are a second table view laid over the
 * first, sharing its model, selection and delegate.
 */
#include "platform/ui/flexgrid.h"

#include <QBrush>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelection>
#include <QPalette>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace wj::ui {

namespace {

// Containers count in qsizetype while the model interface counts in int; a size beyond the range
// of int would not survive the cast.
int toInt(qsizetype n)
{
    return static_cast<int>(n);
}

// Strips the selection and focus marks the grid's highlight settings say not to draw,
// and leaves everything else, cell colours included, to the standard delegate.
class FlexGridDelegate : public QStyledItemDelegate
{
public:
    // The grid is the delegate's parent as well as the object it asks, so m_grid needs no null
    // check.
    explicit FlexGridDelegate(FlexGrid* grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {}

    // Works on a copy, since the option is const, and asks the grid at paint time: a change of
    // highlight mode or focus needs a repaint, not a new delegate. The frozen view paints with the
    // same delegate and so follows the grid's settings.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem adjusted(option);
        if (!m_grid->showsHighlight())
            adjusted.state.setFlag(QStyle::State_Selected, false);
        if (!m_grid->focusRect())
            adjusted.state.setFlag(QStyle::State_HasFocus, false);
        QStyledItemDelegate::paint(painter, adjusted, index);
    }

private:
    FlexGrid* m_grid;
};

// The scroll bar value that puts a section first: in per-item mode the bar counts the
// visible sections before it, in per-pixel mode it is the section's position.
int scrollValueFor(const QHeaderView& header, int logical, QAbstractItemView::ScrollMode mode)
{
    if (mode == QAbstractItemView::ScrollPerPixel)
        return header.sectionPosition(logical);
    // With columns 1 and 2 hidden and no column moved, column 4 has visual index 4 and two hidden
    // sections before it, so the bar value is 2.
    const int visual = header.visualIndex(logical);
    int hiddenBefore = 0;
    if (header.sectionsHidden()) {
        for (int v = 0; v < visual; ++v) {
            if (header.isSectionHidden(header.logicalIndex(v)))
                ++hiddenBefore;
        }
    }
    return visual - hiddenBefore;
}

} // namespace

// ---------------------------------------------------------------------------------------

GridModel::GridModel(QObject* parent)
    : QAbstractTableModel(parent)
{}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : toInt(m_rows.size());
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columnCount;
}

// The range check behind the cell accessors. It tests against m_columnCount and not the row's own
// list, which may be shorter than the grid is wide.
bool GridModel::contains(int row, int col) const
{
    return row >= 0 && row < m_rows.size() && col >= 0 && col < m_columnCount;
}

// Hands out a row, making it through m_source on the first read. It is const because data() has to
// reach it. The caller must have checked the row number.
const QVariantList& GridModel::cells(int row) const
{
    if (m_source && !m_made.at(row)) {
        // Marked before the source runs: a source that reads the same row back finds it empty
        // instead of being called again without end.
        m_made[row] = true;
        QVariantList made = m_source(row);
        // The source may answer more values than the grid has columns, for instance after
        // setColumnCount narrowed it. The surplus would appear if the grid widened later.
        if (made.size() > m_sourceColumns)
            made.resize(m_sourceColumns);
        m_rows[row] = std::move(made);
    }
    return m_rows.at(row);
}

// Goes through the const overload first, so that the row is made before it is changed. Otherwise a
// later read would call the source and overwrite the edit.
QVariantList& GridModel::cells(int row)
{
    std::as_const(*this).cells(row);
    return m_rows[row];
}

// Makes the rows not read yet and then drops the source. The source knows rows by the numbers they
// had in setRows, so it cannot be asked once rows have been inserted or removed.
void GridModel::makeAllRows()
{
    if (!m_source)
        return;
    for (int row = 0; row < m_rows.size(); ++row)
        cells(row);
    m_source = {};
    m_made.clear();
}

// The value roles go through text() or value() and may make a lazy row. The colour and alignment
// roles read the styles and column settings alone, so asking for them makes no row;
// widenFigureColumns relies on that for unread rows.
QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !contains(index.row(), index.column()))
        return {};
    const int row = index.row();
    const int col = index.column();
    const auto style = m_styles.at(row).constFind(col);
    const bool styled = style != m_styles.at(row).cend();

    switch (role) {
    case Qt::DisplayRole:
        return text(row, col);
    case Qt::EditRole:
    case Qt::UserRole:
        return value(row, col);
    case Qt::ForegroundRole:
        if (styled && style->fore.isValid())
            return QBrush(style->fore);
        return {};
    case Qt::BackgroundRole:
        if (styled && style->back.isValid())
            return QBrush(style->back);
        // A colour set on the cell itself wins over the look of fixed cells.
        if (isFixed(row, col))
            return QGuiApplication::palette().button();
        return {};
    case Qt::TextAlignmentRole:
        // The cell's alignment wins over the column's. Both are answered as int, one of the two
        // forms isFigureCell accepts.
        if (styled && style->alignment)
            return style->alignment.toInt();
        if (const auto column = m_columnAlignment.constFind(col); column != m_columnAlignment.cend())
            return column->toInt();
        return {};
    default:
        return {};
    }
}

// Stores the value as given; the column's formatter is not applied in reverse. Colour and
// alignment roles are refused, as those have setters of their own.
bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !contains(index.row(), index.column()) ||
        (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    setValue(index.row(), index.column(), value);
    return true;
}

// A label list shorter than the columns gives blank titles at its end. The vertical header falls
// through to the base class, which numbers the rows.
QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::EditRole))
        return section >= 0 && section < m_columnCount ? QVariant(m_headers.value(section)) : QVariant();
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool GridModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) || section < 0 ||
        section >= m_columnCount)
        return false;
    setHeaderLabel(section, value.toString());
    return true;
}

// Fixed cells are enabled but can be neither selected nor edited, even in an editable column.
Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (!isFixed(index.row(), index.column())) {
        result |= Qt::ItemIsSelectable;
        if (m_editable.contains(index.column()))
            result |= Qt::ItemIsEditable;
    }
    return result;
}

// The mark is kept by column number: it may be set before the column exists, and setColumnCount
// does not drop it when the grid narrows.
void GridModel::setColumnEditable(int col, bool editable)
{
    // Views read the flags when an edit begins: nothing to tell them now.
    if (col < 0)
        return;
    if (editable)
        m_editable.insert(col);
    else
        m_editable.remove(col);
}

// row may equal the row count, which appends. New rows start as empty lists, whose cells read as
// invalid values until written.
bool GridModel::insertRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || row > m_rows.size() || count < 1)
        return false;
    // Done while the row numbers still match those the source knows.
    makeAllRows();
    beginInsertRows({}, row, row + count - 1);
    m_rows.insert(row, count, QVariantList());
    m_styles.insert(row, count, QHash<int, CellStyle>());
    endInsertRows();
    return true;
}

// m_rows and m_styles run parallel, one entry per row, so both are cut at the same place.
bool GridModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count < 1 || row + count > m_rows.size())
        return false;
    makeAllRows();
    beginRemoveRows({}, row, row + count - 1);
    m_rows.remove(row, count);
    m_styles.remove(row, count);
    endRemoveRows();
    return true;
}

// Grows or shrinks at the end through insertRows and removeRows, so a real change makes the lazy
// rows first. An unchanged count leaves them unread.
void GridModel::setRowCount(int count)
{
    const int current = rowCount();
    count = std::max(count, 0);
    if (count > current)
        insertRows(current, count - current);
    else if (count < current)
        removeRows(count, current - count);
}

// Widening just raises the count, since short rows read as blank. Narrowing also cuts values,
// styles, alignments, formatters and labels beyond the new last column.
void GridModel::setColumnCount(int count)
{
    count = std::max(count, 0);
    if (count > m_columnCount) {
        beginInsertColumns({}, m_columnCount, count - 1);
        m_columnCount = count;
        endInsertColumns();
    } else if (count < m_columnCount) {
        beginRemoveColumns({}, count, m_columnCount - 1);
        m_columnCount = count;
        // Rows not made yet have nothing to cut, so the limit is lowered for cells() to apply
        // later. Going from 5 columns to 3 and back to 5 leaves 3 here, and a row made afterwards
        // keeps at most 3 values.
        m_sourceColumns = std::min(m_sourceColumns, count);
        // Dropped cells must not come back when the grid widens again.
        for (QVariantList& row : m_rows) {
            if (row.size() > count)
                row.resize(count);
        }
        for (QHash<int, CellStyle>& styles : m_styles)
            styles.removeIf([count](const auto& entry) { return entry.key() >= count; });
        m_columnAlignment.removeIf([count](const auto& entry) { return entry.key() >= count; });
        m_formatters.removeIf([count](const auto& entry) { return entry.key() >= count; });
        if (m_headers.size() > count)
            m_headers.resize(count);
        endRemoveColumns();
    }
}

// A position outside the table, like the unwritten tail of a short row, gives an invalid QVariant.
QVariant GridModel::value(int row, int col) const
{
    return contains(row, col) ? cells(row).value(col) : QVariant();
}

// Grows a short row up to col before writing: a value put in column 4 of an empty row leaves
// invalid values in columns 0 to 3. Positions outside the table are ignored.
void GridModel::setValue(int row, int col, const QVariant& value)
{
    if (!contains(row, col))
        return;
    QVariantList& rowCells = cells(row);
    if (rowCells.size() <= col)
        rowCells.resize(col + 1);
    rowCells[col] = value;
    const QModelIndex changed = index(row, col);
    Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
}

QString GridModel::text(int row, int col) const
{
    return format(col, value(row, col));
}

// Takes a value rather than a cell, so that values standing for unread rows can be shown as the
// column would show them. Without a formatter the variant's own text is used.
QString GridModel::format(int col, const QVariant& value) const
{
    if (const auto formatter = m_formatters.constFind(col); formatter != m_formatters.cend())
        return (*formatter)(value);
    return value.toString();
}

// More labels than columns widen the grid; fewer leave its width alone.
void GridModel::setHeaderLabels(const QStringList& labels)
{
    if (labels.size() > m_columnCount)
        setColumnCount(toInt(labels.size()));
    m_headers = labels;
    if (m_columnCount > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, m_columnCount - 1);
}

void GridModel::setHeaderLabel(int col, const QString& label)
{
    if (col < 0 || col >= m_columnCount)
        return;
    // The label list may be shorter than the columns, so it is grown up to col.
    if (m_headers.size() <= col)
        m_headers.resize(col + 1);
    m_headers[col] = label;
    Q_EMIT headerDataChanged(Qt::Horizontal, col, col);
}

// Replaces the contents and drops the source and the cell styles; labels, column alignments and
// formatters stay. The column count rises to the longest row but does not fall: 3 columns and a
// row of 5 values give 5, and a row of 2 leaves 3.
void GridModel::setRows(QList<QVariantList> rows)
{
    beginResetModel();
    qsizetype widest = m_columnCount;
    for (const QVariantList& row : std::as_const(rows))
        widest = std::max(widest, row.size());
    m_columnCount = toInt(widest);
    m_rows = std::move(rows);
    m_source = {};
    m_made.clear();
    m_styles = QList<QHash<int, CellStyle>>(m_rows.size());
    endResetModel();
}

// Sets up count rows without reading them; cells() calls the source when a row is first needed.
// What the source reads must therefore stay alive until another setRows or makeAllRows drops it.
void GridModel::setRows(int count, int columns, RowSource source)
{
    beginResetModel();
    count = std::max(count, 0);
    m_columnCount = std::max(m_columnCount, std::max(columns, 0));
    m_sourceColumns = m_columnCount;
    m_rows = QList<QVariantList>(count);
    m_source = std::move(source);
    // Tests the member after the move above: without a source the rows count as made and stay
    // blank.
    m_made = QList<bool>(count, !m_source);
    m_styles = QList<QHash<int, CellStyle>>(count);
    endResetModel();
}

// Writes a block of text, tabs between cells and line breaks between rows; a negative last row or
// column means up to the grid's edge. The fields a, tab, b, carriage return, c put into rows 1 to
// 2 and columns 0 to 1 fill row 1 with a and b and start row 2 with c, leaving the cell beside c
// untouched.
void GridModel::setFromText(const QString& text, int firstRow, int firstCol, int lastRow, int lastCol)
{
    const int rowEnd = lastRow < 0 ? rowCount() - 1 : std::min(lastRow, rowCount() - 1);
    const int colEnd = lastCol < 0 ? m_columnCount - 1 : std::min(lastCol, m_columnCount - 1);
    if (firstRow < 0 || firstCol < 0 || firstRow > rowEnd || firstCol > colEnd)
        return;

    int row = firstRow;
    int col = firstCol;
    int lastChangedCol = firstCol;
    const qsizetype length = text.size();
    qsizetype fieldStart = 0;
    // Empty text still takes one step, which blanks the first cell of the block.
    for (qsizetype i = 0; i <= length; ++i) {
        // The end of the text closes the last line like a line break.
        const QChar ch = i < length ? text.at(i) : QChar(u'\n');
        if (ch != u'\t' && ch != u'\r' && ch != u'\n')
            continue;
        // Fields to the right of the block are dropped, but their tabs are still counted.
        if (col <= colEnd) {
            QVariantList& rowCells = cells(row);
            if (rowCells.size() <= col)
                rowCells.resize(col + 1);
            rowCells[col] = text.mid(fieldStart, i - fieldStart);
            lastChangedCol = std::max(lastChangedCol, col);
        }
        if (ch == u'\t') {
            ++col;
        } else {
            // A carriage return with a line feed is one break. Skipping the feed also keeps it out
            // of the next field, which starts at i + 1.
            if (ch == u'\r' && i + 1 < length && text.at(i + 1) == u'\n')
                ++i;
            // A line break at the very end of the text opens no further row, and lines below the
            // block are dropped.
            if (i + 1 >= length || row == rowEnd)
                break;
            ++row;
            col = firstCol;
        }
        fieldStart = i + 1;
    }
    // One signal covers the whole block. Its right edge is the furthest column written, which may
    // lie short of colEnd.
    Q_EMIT dataChanged(index(firstRow, firstCol), index(row, lastChangedCol),
                       {Qt::DisplayRole, Qt::EditRole});
}

// The corners may come in either order and are clamped to the table. The cells give their
// displayed text, formatters applied, and no carriage return follows the last row.
QString GridModel::toText(int firstRow, int firstCol, int lastRow, int lastCol) const
{
    const int top = std::max(std::min(firstRow, lastRow), 0);
    const int bottom = std::min(std::max(firstRow, lastRow), rowCount() - 1);
    const int left = std::max(std::min(firstCol, lastCol), 0);
    const int right = std::min(std::max(firstCol, lastCol), m_columnCount - 1);
    QString result;
    for (int row = top; row <= bottom; ++row) {
        if (row > top)
            result += u'\r';
        for (int col = left; col <= right; ++col) {
            if (col > left)
                result += u'\t';
            result += text(row, col);
        }
    }
    return result;
}

// Common path of the cell style setters: change edits the style in place, and the operator[] above
// it creates a blank one where there was none. role tells the views which part to read again.
void GridModel::changeStyle(int row, int col, const std::function<void(CellStyle&)>& change, int role)
{
    if (!contains(row, col))
        return;
    QHash<int, CellStyle>& styles = m_styles[row];
    CellStyle& style = styles[col];
    change(style);
    // Clearing the last setting takes the entry out, so m_styles keeps entries for styled cells
    // and not for cells that were merely touched. The style reference must not be used after this.
    if (style.isEmpty())
        styles.remove(col);
    const QModelIndex changed = index(row, col);
    Q_EMIT dataChanged(changed, changed, {role});
}

QColor GridModel::foreColor(int row, int col) const
{
    return contains(row, col) ? m_styles.at(row).value(col).fore : QColor();
}

void GridModel::setForeColor(int row, int col, const QColor& color)
{
    changeStyle(
        row, col, [&color](CellStyle& style) { style.fore = color; }, Qt::ForegroundRole);
}

// A fixed cell without a colour of its own gives an invalid colour here, though data() shows it
// with the palette's button brush.
QColor GridModel::backColor(int row, int col) const
{
    return contains(row, col) ? m_styles.at(row).value(col).back : QColor();
}

void GridModel::setBackColor(int row, int col, const QColor& color)
{
    changeStyle(
        row, col, [&color](CellStyle& style) { style.back = color; }, Qt::BackgroundRole);
}

// Leaves the column's setting out: a cell aligned through setColumnAlignment alone answers an
// empty alignment.
Qt::Alignment GridModel::alignment(int row, int col) const
{
    return contains(row, col) ? m_styles.at(row).value(col).alignment : Qt::Alignment();
}

void GridModel::setAlignment(int row, int col, Qt::Alignment alignment)
{
    changeStyle(
        row, col, [alignment](CellStyle& style) { style.alignment = alignment; }, Qt::TextAlignmentRole);
}

// An empty alignment removes the column's setting. The column must exist already, and narrowing
// the grid past it forgets the setting.
void GridModel::setColumnAlignment(int col, Qt::Alignment alignment)
{
    if (col < 0 || col >= m_columnCount)
        return;
    if (alignment)
        m_columnAlignment.insert(col, alignment);
    else
        m_columnAlignment.remove(col);
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, col), index(rowCount() - 1, col), {Qt::TextAlignmentRole});
}

// The stored values stay as they are: a formatter changes what text() gives, not what value()
// gives. An empty one returns the column to plain text. The column must exist first.
void GridModel::setColumnFormatter(int col, Formatter formatter)
{
    if (col < 0 || col >= m_columnCount)
        return;
    if (formatter)
        m_formatters.insert(col, std::move(formatter));
    else
        m_formatters.remove(col);
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, col), index(rowCount() - 1, col), {Qt::DisplayRole});
}

// Counts rows of this model; FlexGrid leaves its header row out of the number it passes. Fixed
// cells have their own background, so the views are told to read it again.
void GridModel::setFixedRowCount(int count)
{
    m_fixedRows = std::max(count, 0);
    if (!m_rows.isEmpty() && m_columnCount > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, m_columnCount - 1), {Qt::BackgroundRole});
}

void GridModel::setFixedColumnCount(int count)
{
    m_fixedCols = std::max(count, 0);
    if (!m_rows.isEmpty() && m_columnCount > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, m_columnCount - 1), {Qt::BackgroundRole});
}

// ---------------------------------------------------------------------------------------

FlexGrid::FlexGrid(QWidget* parent)
    : QTableView(parent)
    , m_model(new GridModel(this))
    , m_data(m_model)
{
    setModel(m_model);
    setItemDelegate(new FlexGridDelegate(this));
    verticalHeader()->hide();
    // Row heights and column widths are set in twips and kept as set; Qt's own
    // minimum follows the font (a Chinese locale's is larger) and would change
    // them by machine.
    verticalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setMinimumSectionSize(0);
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectItems);
    // The control being replaced only ever selects one rectangle.
    setSelectionMode(ContiguousSelection);
    // A new grid is 2 by 2 with one fixed row and one fixed column, which leaves one ordinary cell
    // at row 1, column 1.
    setCols(2);
    setRows(2);
    setFixedRows(1);
    setFixedCols(1);
}

// Counts the header as a row: a header over 5 model rows gives 6.
int FlexGrid::rows() const
{
    return m_data->rowCount() + headerRows();
}

// count includes the header and cannot go below the fixed rows. With one fixed row, setRows(6)
// leaves 5 rows in the model. Another model's rows are its own affair, so the call is ignored
// there.
void FlexGrid::setRows(int count)
{
    if (!usesOwnModel())
        return;
    m_model->setRowCount(std::max(count, m_fixedRows) - headerRows());
}

int FlexGrid::cols() const
{
    return m_data->columnCount();
}

void FlexGrid::setCols(int count)
{
    if (!usesOwnModel())
        return;
    m_model->setColumnCount(std::max(count, fixedCols()));
}

// The header takes the first fixed row and the model the rest: setFixedRows(2) gives the header
// and one fixed row below it. The grid grows if it has fewer rows than are to be fixed.
void FlexGrid::setFixedRows(int count)
{
    if (!usesOwnModel()) {
        // Another model's header is row 0, or with no fixed rows not shown at all.
        m_fixedRows = count > 0 ? 1 : 0;
        horizontalHeader()->setVisible(count > 0);
        return;
    }
    count = std::max(count, 0);
    const bool hadHeader = m_fixedRows > 0;
    const bool wantHeader = count > 0;
    // Cells keep their flex coordinates: row 0 moves between the body and the header.
    if (!hadHeader && wantHeader) {
        // The texts are read before row 0 is removed. They move up in their displayed form,
        // formatters applied.
        QStringList labels;
        if (m_model->rowCount() > 0) {
            for (int col = 0; col < cols(); ++col)
                labels.append(m_model->text(0, col));
            m_model->removeRows(0, 1);
        }
        m_model->setHeaderLabels(labels);
    } else if (hadHeader && !wantHeader) {
        // Row 0 is inserted blank and then filled from the labels, pushing the body down by one so
        // that the other cells keep their row numbers.
        const QStringList labels = m_model->headerLabels();
        m_model->insertRows(0, 1);
        for (int col = 0; col < cols(); ++col)
            m_model->setValue(0, col, labels.value(col));
        m_model->setHeaderLabels({});
    }
    // Set before the lines below, which count with the new number; setRows takes it as its lower
    // limit.
    m_fixedRows = count;
    horizontalHeader()->setVisible(wantHeader);
    m_model->setFixedRowCount(count - headerRows());
    if (rows() < count)
        setRows(count);
}

int FlexGrid::fixedCols() const
{
    return usesOwnModel() ? m_model->fixedColumnCount() : 0;
}

void FlexGrid::setFixedCols(int count)
{
    if (!usesOwnModel())
        return;
    count = std::max(count, 0);
    m_model->setFixedColumnCount(count);
    if (cols() < count)
        setCols(count);
}

// The header is no cell of the model, so its row gives an invalid index. Callers have to test for
// that.
QModelIndex FlexGrid::cellIndex(int row, int col) const
{
    if (row < headerRows())
        return {};
    return m_data->index(toModelRow(row), col);
}

// Takes flex coordinates, and a column outside the grid gives an empty string. Another model is
// asked through headerData and data, the grid's own directly.
QString FlexGrid::textMatrix(int row, int col) const
{
    if (col < 0 || col >= cols())
        return {};
    if (!usesOwnModel()) {
        if (isHeaderRow(row))
            return m_data->headerData(col, Qt::Horizontal).toString();
        const QModelIndex cell = cellIndex(row, col);
        return cell.isValid() ? cell.data().toString() : QString();
    }
    if (isHeaderRow(row))
        return m_model->headerLabel(col);
    const QModelIndex cell = cellIndex(row, col);
    return cell.isValid() ? m_model->text(cell.row(), cell.column()) : QString();
}

// Another model's header cannot be written here: cellIndex is invalid for it and the call does
// nothing.
void FlexGrid::setTextMatrix(int row, int col, const QString& text)
{
    if (!usesOwnModel()) {
        if (const QModelIndex cell = cellIndex(row, col); cell.isValid())
            m_data->setData(cell, text);
        return;
    }
    if (isHeaderRow(row))
        m_model->setHeaderLabel(col, text);
    else if (const QModelIndex cell = cellIndex(row, col); cell.isValid())
        m_model->setValue(cell.row(), cell.column(), text);
}

// Without a current cell this is the first row after the fixed ones; col() answers the same way
// for columns.
int FlexGrid::row() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + headerRows() : m_fixedRows;
}

void FlexGrid::setRow(int row)
{
    moveCurrent(row, col());
}

int FlexGrid::col() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : fixedCols();
}

void FlexGrid::setCol(int col)
{
    moveCurrent(row(), col);
}

// Common path of setRow and setCol. A position without a valid index, such as one in the header,
// leaves the current cell where it was.
void FlexGrid::moveCurrent(int row, int col)
{
    const QModelIndex cell = cellIndex(row, col);
    if (!cell.isValid())
        return;
    // Ported code scrolls with topRow/leftCol itself and expects Row/Col to leave the view
    // where it is; only the user's own moves should scroll.
    // The frozen columns' view shares the selection and would scroll both to a
    // current cell in its columns.
    const bool autoScrolls = hasAutoScroll();
    const bool frozenScrolls = m_frozen && m_frozen->hasAutoScroll();
    setAutoScroll(false);
    if (m_frozen)
        m_frozen->setAutoScroll(false);
    // The selection shrinks to the new cell, so rowSel and colSel then agree with row and col.
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
    setAutoScroll(autoScrolls);
    if (m_frozen)
        m_frozen->setAutoScroll(frozenScrolls);
}

// Answers in model rows, without the header. When no selected range holds the current cell, the
// cell itself is the range. Without a current cell the bounds would be -1, so callers check for
// one first.
FlexGrid::Range FlexGrid::selectedRange() const
{
    const QModelIndex current = currentIndex();
    const QItemSelection selection = selectionModel()->selection();
    for (const QItemSelectionRange& range : selection) {
        if (range.contains(current))
            return {range.top(), range.left(), range.bottom(), range.right()};
    }
    return {current.row(), current.column(), current.row(), current.column()};
}

// Takes model rows, corners in either order. The current cell does not move; rowSel and colSel
// need it as the fixed end of the selection.
void FlexGrid::selectRange(int rowFrom, int colFrom, int rowTo, int colTo)
{
    const QItemSelection selection(m_data->index(std::min(rowFrom, rowTo), std::min(colFrom, colTo)),
                                   m_data->index(std::max(rowFrom, rowTo), std::max(colFrom, colTo)));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// The end of the selection away from the current cell. With a header and model rows 2 to 5
// selected, a current cell in row 2 gives 5 + 1 = 6, and one in row 5 gives 2 + 1 = 3.
int FlexGrid::rowSel() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return row();
    const Range range = selectedRange();
    return (current.row() == range.top ? range.bottom : range.top) + headerRows();
}

// Stretches the selection from the current cell to row and keeps the column end that colSel gives.
// Rows in the header or past the end are ignored.
void FlexGrid::setRowSel(int row)
{
    const QModelIndex current = currentIndex();
    const int modelRow = toModelRow(row);
    if (!current.isValid() || modelRow < 0 || modelRow >= m_data->rowCount())
        return;
    selectRange(current.row(), current.column(), modelRow, colSel());
}

int FlexGrid::colSel() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return col();
    const Range range = selectedRange();
    return current.column() == range.left ? range.right : range.left;
}

void FlexGrid::setColSel(int col)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || col < 0 || col >= cols())
        return;
    // rowSel answers in flex rows while selectRange takes model rows, hence the conversion.
    selectRange(current.row(), current.column(), toModelRow(rowSel()), col);
}

// rowAt answers -1 when no row lies at the top edge, as in an empty grid; the first body row is
// given then.
int FlexGrid::topRow() const
{
    const int first = rowAt(0);
    return (first < 0 ? 0 : first) + headerRows();
}

// A row in the header is ignored. The scroll bar clamps the value to its range, so a row near the
// end may not get all the way to the top.
void FlexGrid::setTopRow(int row)
{
    const int modelRow = toModelRow(row);
    if (modelRow < 0 || modelRow >= m_data->rowCount())
        return;
    // Pending row changes would otherwise leave the scroll bar with a stale range.
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(scrollValueFor(*verticalHeader(), modelRow, verticalScrollMode()));
}

int FlexGrid::leftCol() const
{
    const int first = columnAt(0);
    return first < 0 ? 0 : first;
}

void FlexGrid::setLeftCol(int col)
{
    if (col < 0 || col >= cols())
        return;
    // The layout must be up to date here for the same reason as in setTopRow.
    executeDelayedItemsLayout();
    horizontalScrollBar()->setValue(scrollValueFor(*horizontalHeader(), col, horizontalScrollMode()));
}

// The delegate reads the mode when it paints, so a repaint is enough to apply it.
void FlexGrid::setHighLight(HighLight mode)
{
    m_highLight = mode;
    viewport()->update();
}

void FlexGrid::setFocusRect(bool on)
{
    m_focusRect = on;
    viewport()->update();
}

// WithFocus asks the grid itself. The frozen view takes no focus, so its cells follow the grid's.
bool FlexGrid::showsHighlight() const
{
    switch (m_highLight) {
    case HighLight::Never:
        return false;
    case HighLight::Always:
        return true;
    case HighLight::WithFocus:
        return hasFocus();
    }
    return true;
}

void FlexGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // In this mode the selection marks come and go with the focus; the other two modes look the
    // same either way.
    if (m_highLight == HighLight::WithFocus)
        viewport()->update();
}

void FlexGrid::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    if (m_highLight == HighLight::WithFocus)
        viewport()->update();
}

// An inch is 1440 twips: 1500 twips at 96 dpi are 100 pixels.
int FlexGrid::twipsToPixels(int twips, int dpi)
{
    return qRound(static_cast<double>(twips) * dpi / 1440.0);
}

// Whole pixels lose detail, so a width may not read back as it was set: 1510 twips at 96 dpi
// become 101 pixels, which give 1515. A dpi of 0 or less answers 0 instead of dividing by it.
int FlexGrid::pixelsToTwips(int pixels, int dpi)
{
    return dpi > 0 ? qRound(static_cast<double>(pixels) * 1440.0 / dpi) : 0;
}

int FlexGrid::colWidth(int col) const
{
    if (col < 0 || col >= cols())
        return 0;
    return pixelsToTwips(columnWidth(col), logicalDpiX());
}

void FlexGrid::setColWidth(int col, int twips)
{
    if (col < 0 || col >= cols())
        return;
    // A negative width asks for the default one, as in the control being replaced.
    setColumnWidth(col, twips < 0 ? horizontalHeader()->defaultSectionSize()
                                  : twipsToPixels(twips, logicalDpiX()));
}

int FlexGrid::rowHeight(int row) const
{
    if (isHeaderRow(row)) {
        // What QTableView gives the header, which may not be laid out yet.
        const QHeaderView* header = horizontalHeader();
        const int pixels =
            std::min(std::max(header->minimumHeight(), header->sizeHint().height()), header->maximumHeight());
        return pixelsToTwips(pixels, logicalDpiY());
    }
    const int modelRow = toModelRow(row);
    if (modelRow < 0 || modelRow >= m_data->rowCount())
        return 0;
    return pixelsToTwips(QTableView::rowHeight(modelRow), logicalDpiY());
}

void FlexGrid::setRowHeight(int row, int twips)
{
    const int pixels =
        twips < 0 ? verticalHeader()->defaultSectionSize() : twipsToPixels(twips, logicalDpiY());
    if (isHeaderRow(row)) {
        horizontalHeader()->setFixedHeight(pixels);
        // The header's height decides where the cells begin, so the layout is redone at once, the
        // frozen columns included.
        updateGeometries();
        return;
    }
    const int modelRow = toModelRow(row);
    if (modelRow >= 0 && modelRow < m_data->rowCount())
        QTableView::setRowHeight(modelRow, pixels);
}

QColor FlexGrid::cellBackColor() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return {};
    if (!usesOwnModel())
        return current.data(Qt::BackgroundRole).value<QColor>();
    return m_model->backColor(current.row(), current.column());
}

// Another model shows the colour if its setData accepts BackgroundRole; the grid's own model
// refuses that role and is called directly.
void FlexGrid::setCellBackColor(const QColor& color)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    if (!usesOwnModel())
        m_data->setData(current, color, Qt::BackgroundRole);
    else
        m_model->setBackColor(current.row(), current.column(), color);
}

QColor FlexGrid::cellForeColor() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return {};
    if (!usesOwnModel())
        return current.data(Qt::ForegroundRole).value<QColor>();
    return m_model->foreColor(current.row(), current.column());
}

void FlexGrid::setCellForeColor(const QColor& color)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    if (!usesOwnModel())
        m_data->setData(current, color, Qt::ForegroundRole);
    else
        m_model->setForeColor(current.row(), current.column(), color);
}

// The selected block as text, in the same shape for both kinds of model: tabs between cells and a
// carriage return between rows. Empty without a current cell.
QString FlexGrid::clip() const
{
    if (!currentIndex().isValid())
        return {};
    const Range range = selectedRange();
    if (usesOwnModel())
        return m_model->toText(range.top, range.left, range.bottom, range.right);
    QStringList lines;
    for (int r = range.top; r <= range.bottom; ++r) {
        QStringList cells;
        for (int c = range.left; c <= range.right; ++c)
            cells << m_data->index(r, c).data().toString();
        lines << cells.join(u'\t');
    }
    return lines.join(u'\r');
}

// Fills the selected block and nothing outside it. Cells for which the text has no field keep
// their contents.
void FlexGrid::setClip(const QString& text)
{
    if (!currentIndex().isValid())
        return;
    const Range range = selectedRange();
    if (usesOwnModel()) {
        m_model->setFromText(text, range.top, range.left, range.bottom, range.right);
        return;
    }
    const QStringList lines = text.split(u'\r');
    for (int r = range.top; r <= range.bottom && r - range.top < lines.size(); ++r) {
        const QStringList cells = lines[r - range.top].split(u'\t');
        for (int c = range.left; c <= range.right && c - range.left < cells.size(); ++c)
            m_data->setData(m_data->index(r, c), cells[c - range.left]);
    }
}

// Null goes back to the grid's own model. Another model starts with its header shown as the one
// fixed row.
void FlexGrid::setDataModel(QAbstractItemModel* model)
{
    m_data = model ? model : m_model;
    QItemSelectionModel* old = selectionModel();
    setModel(m_data);
    // setModel gives the view a new selection model and does not delete the old one. Setting the
    // same model again changes nothing, and then the old one is still in use. Deletion is put off
    // because the frozen view holds the old one until bindFrozen.
    if (old && old->model() != m_data)
        old->deleteLater();
    if (!usesOwnModel()) {
        m_fixedRows = 1;
        horizontalHeader()->setVisible(true);
    }
    bindFrozen();
}

// The view for the frozen columns is built on first use and deleted when count is 0 or less. A new
// count on an existing view just goes through bindFrozen.
void FlexGrid::setFrozenCols(int count)
{
    m_frozenCount = std::max(count, 0);
    if (m_frozenCount == 0) {
        delete m_frozen;
        m_frozen = nullptr;
        return;
    }
    if (!m_frozen) {
        m_frozen = new QTableView(this);
        m_frozen->setObjectName(u"frozenColumns"_s);
        m_frozen->setFocusPolicy(Qt::NoFocus);
        m_frozen->verticalHeader()->hide();
        m_frozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setEditTriggers(NoEditTriggers);
        m_frozen->setSelectionBehavior(selectionBehavior());
        m_frozen->setSelectionMode(selectionMode());
        m_frozen->setItemDelegate(itemDelegate());
        m_frozen->setStyleSheet(u"QTableView { border: none; }"_s);
        // Keeps the frozen view in front of the cells it covers.
        viewport()->stackUnder(m_frozen);
        // scrollTo corrects the scroll bar by pixel distances, which needs pixel scrolling.
        setHorizontalScrollMode(ScrollPerPixel);
        // The two vertical scroll bars exchange raw values, so both must count in the same unit.
        m_frozen->setVerticalScrollMode(verticalScrollMode());
        // The connection belongs to the grid and outlives a deleted frozen view, hence the test of
        // m_frozen.
        connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
            if (m_frozen && logical < m_frozenCount) {
                m_frozen->setColumnWidth(logical, size);
                placeFrozen();
            }
        });
        connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
            if (m_frozen)
                m_frozen->setRowHeight(logical, size);
        });
        // Linked both ways without running on: a scroll bar set to the value it already has emits
        // nothing.
        connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
                &QAbstractSlider::setValue);
        connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(),
                &QAbstractSlider::setValue);
        // A click on a frozen cell is a click on the grid.
        connect(m_frozen, &QTableView::doubleClicked, this, &QTableView::doubleClicked);
    }
    bindFrozen();
}

// Brings the frozen view onto the grid's present model and selection model.
void FlexGrid::bindFrozen()
{
    if (!m_frozen)
        return;
    if (m_frozen->model() != model()) {
        // Comes before setSelectionModel: a view accepts a selection model just for the model it
        // shows, and setModel installs a fresh one of its own.
        m_frozen->setModel(model());
        // Unique, so that a model set, replaced and set again is not connected twice.
        connect(model(), &QAbstractItemModel::modelReset, this, &FlexGrid::refreshFrozen, Qt::UniqueConnection);
        connect(model(), &QAbstractItemModel::columnsInserted, this, &FlexGrid::refreshFrozen, Qt::UniqueConnection);
        connect(model(), &QAbstractItemModel::columnsRemoved, this, &FlexGrid::refreshFrozen, Qt::UniqueConnection);
        connect(model(), &QAbstractItemModel::layoutChanged, this, &FlexGrid::refreshFrozen, Qt::UniqueConnection);
    }
    m_frozen->setSelectionModel(selectionModel());
    refreshFrozen();
}

// The frozen view has the whole model and hides the columns from m_frozenCount on, so an index
// means the same cell in both views. A reset or a change of columns can undo the hiding and the
// widths, so they are set again.
void FlexGrid::refreshFrozen()
{
    if (!m_frozen)
        return;
    const int columns = m_data->columnCount();
    for (int c = 0; c < columns; ++c) {
        m_frozen->setColumnHidden(c, c >= m_frozenCount);
        if (c < m_frozenCount)
            m_frozen->setColumnWidth(c, columnWidth(c));
    }
    // isHidden: the grid itself may not be shown yet.
    m_frozen->horizontalHeader()->setVisible(!horizontalHeader()->isHidden());
    // Covers rows of the default height; a row resized later is passed on through sectionResized.
    m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    m_frozen->setPalette(palette());
    placeFrozen();
    m_frozen->show();
}

// Lays the frozen view from the inner corner of the frame over the header and the cells. Two
// frozen columns of 60 and 80 pixels make it 140 wide.
void FlexGrid::placeFrozen()
{
    if (!m_frozen)
        return;
    int width = 0;
    for (int c = 0; c < m_frozenCount && c < m_data->columnCount(); ++c)
        width += columnWidth(c);
    const bool header = !horizontalHeader()->isHidden();
    m_frozen->horizontalHeader()->setVisible(header);
    m_frozen->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    m_frozen->setGeometry(frameWidth(), frameWidth(), width,
                          viewport()->height() + (header ? horizontalHeader()->height() : 0));
}

void FlexGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    placeFrozen();
}

// The header's height or a scroll bar can change the viewport without a resize of the grid, so the
// frozen view is placed again here as well.
void FlexGrid::updateGeometries()
{
    QTableView::updateGeometries();
    placeFrozen();
}

void FlexGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // A cell right of the frozen columns must not end up hidden under them.
    if (!m_frozen || !index.isValid() || index.column() < m_frozenCount) {
        QTableView::scrollTo(index, hint);
        return;
    }
    QTableView::scrollTo(index, hint);
    int frozenWidth = 0;
    for (int c = 0; c < m_frozenCount; ++c)
        frozenWidth += columnWidth(c);
    // The base class has brought the cell into the viewport, whose left part is covered. With 80
    // pixels frozen and the cell at 30, the bar goes back by 50 and the cell lands at 80.
    const int x = columnViewportPosition(index.column());
    if (x < frozenWidth)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x - frozenWidth);
}

} // namespace wj::ui
