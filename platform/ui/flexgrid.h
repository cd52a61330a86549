#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QTableView>
#include <QVariant>
#include <functional>

namespace wj::ui {

// Rows of values behind the module's grids. Values are kept raw and only turned into
// text in data(), so filling a large grid costs no formatting; Qt::EditRole and
// Qt::UserRole answer the raw value, Qt::DisplayRole its text. Cells may carry their own
// text colour, back colour and alignment; unset means the view's default.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using Formatter = std::function<QString(const QVariant&)>;

    explicit GridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

    void setRowCount(int count);
    void setColumnCount(int count);

    QVariant value(int row, int col) const;
    void setValue(int row, int col, const QVariant& value);
    // What the cell shows: its column's formatter applied, else the value as text.
    QString text(int row, int col) const;
    // What a cell of the column would show for the value.
    QString format(int col, const QVariant& value) const;

    QStringList headerLabels() const { return m_headers; }
    void setHeaderLabels(const QStringList& labels);
    QString headerLabel(int col) const { return m_headers.value(col); }
    void setHeaderLabel(int col, const QString& label);

    // Replaces all rows at once, dropping per-cell styles. Columns grow to the widest row;
    // shorter rows read as empty past their end.
    void setRows(QList<QVariantList> rows);
    // The same for `count` rows of `columns` columns whose values `source` gives
    // only when a cell of the row is first read or written: a grid of many rows
    // opens at the cost of its first screen. Inserting or removing rows makes
    // every row first.
    using RowSource = std::function<QVariantList(int row)>;
    void setRows(int count, int columns, RowSource source);
    // Pastes a block whose fields are split by tabs and whose lines by CR, LF or CRLF,
    // from (firstRow, firstCol) up to (lastRow, lastCol), -1 meaning the model's edge.
    // What falls outside is dropped; empty fields clear their cells. One trailing line
    // break is not an extra line. Views hear of it as a single change.
    void setFromText(const QString& text, int firstRow, int firstCol, int lastRow = -1, int lastCol = -1);
    // The block's texts, tab between cells, CR between lines; the reverse of setFromText().
    QString toText(int firstRow, int firstCol, int lastRow, int lastCol) const;

    // Invalid colours and empty alignments clear the cell's own setting.
    QColor foreColor(int row, int col) const;
    void setForeColor(int row, int col, const QColor& color);
    QColor backColor(int row, int col) const;
    void setBackColor(int row, int col, const QColor& color);
    Qt::Alignment alignment(int row, int col) const;
    void setAlignment(int row, int col, Qt::Alignment alignment);
    void setColumnAlignment(int col, Qt::Alignment alignment);
    void setColumnFormatter(int col, Formatter formatter);

    // Columns whose cells a view may open an editor on; fixed cells never.
    // None by default: a grid is read-only until its window says otherwise.
    bool columnEditable(int col) const { return m_editable.contains(col); }
    void setColumnEditable(int col, bool editable);

    // The first rows and columns drawn like headers and left out of selections.
    int fixedRowCount() const { return m_fixedRows; }
    void setFixedRowCount(int count);
    int fixedColumnCount() const { return m_fixedCols; }
    void setFixedColumnCount(int count);

private:
    struct CellStyle
    {
        QColor fore;
        QColor back;
        Qt::Alignment alignment;
        bool isEmpty() const { return !fore.isValid() && !back.isValid() && !alignment; }
    };

    bool contains(int row, int col) const;
    // The row's cells, made from the row source first when not yet made.
    const QVariantList& cells(int row) const;
    QVariantList& cells(int row);
    void makeAllRows();
    void changeStyle(int row, int col, const std::function<void(CellStyle&)>& change, int role);
    bool isFixed(int row, int col) const { return row < m_fixedRows || col < m_fixedCols; }

    // Rows still to be made by m_source are empty lists with m_made false.
    mutable QList<QVariantList> m_rows;
    mutable QList<bool> m_made;
    RowSource m_source;
    // Columns dropped since the source was set stay dropped in the rows it makes.
    int m_sourceColumns = 0;
    // Parallel to m_rows so that inserting or removing rows moves the styles along.
    QList<QHash<int, CellStyle>> m_styles;
    int m_columnCount = 0;
    QStringList m_headers;
    QHash<int, Qt::Alignment> m_columnAlignment;
    QHash<int, Formatter> m_formatters;
    QSet<int> m_editable;
    int m_fixedRows = 0;
    int m_fixedCols = 0;
};

// A QTableView that speaks the flex-grid vocabulary of the code ported into the module.
//
// Coordinates are flex-grid ones. With fixedRows() >= 1, row 0 is the horizontal header
// and row r >= 1 is model row r - 1; with fixedRows() == 0 row r is model row r and the
// header is hidden. Further fixed rows and all fixed columns are model rows and columns
// drawn like headers and not selectable; they scroll with the body, they are not frozen.
// Column c is always model column c, and the vertical header is never shown.
// The header row cannot become the current cell.
//
// Like the control it replaces it starts with 2 rows, 2 columns, 1 fixed row and
// 1 fixed column. Coordinates out of range read as empty and are ignored when set.
// Widths and heights are in twips, 1440 to the logical inch. rowHeight() and
// setRowHeight() hide QTableView's pixel-based ones.
class FlexGrid : public QTableView
{
    Q_OBJECT

public:
    enum class HighLight
    {
        Never = 0,
        Always = 1,
        WithFocus = 2
    };

    explicit FlexGrid(QWidget* parent = nullptr);

    GridModel& gridModel() { return *m_model; }
    const GridModel& gridModel() const { return *m_model; }

    // Shows another model instead of the grid's own: a lazy model that reads and
    // formats its cells itself. Its header is row 0 (setFixedRows(0) hides it and
    // makes row 0 the model's first row); its rows, columns and cell colours are
    // that model's business (setRows, setCols and fixed columns do nothing then;
    // setTextMatrix and the colours go through setData). nullptr goes back to the
    // grid's own model.
    void setDataModel(QAbstractItemModel* model);
    QAbstractItemModel* dataModel() const { return m_data; }
    bool usesOwnModel() const { return m_data == m_model; }

    // Keeps the first `count` columns in place while the others scroll: a view
    // laid over the grid's left edge, on the same model and selection.
    void setFrozenCols(int count);
    int frozenCols() const { return m_frozenCount; }
    QTableView* frozenView() const { return m_frozen; }
    // Also keeps a cell right of the frozen columns from ending up under them.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    int rows() const;
    void setRows(int count);
    int cols() const;
    void setCols(int count);
    int fixedRows() const { return m_fixedRows; }
    void setFixedRows(int count);
    int fixedCols() const;
    void setFixedCols(int count);

    QString textMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);

    // Moving the current cell collapses the selection onto it and does not scroll.
    int row() const;
    void setRow(int row);
    int col() const;
    void setCol(int col);
    // The selection's corner opposite the current cell.
    int rowSel() const;
    void setRowSel(int row);
    int colSel() const;
    void setColSel(int col);

    // Scroll so that the row or column is the first one visible, as far as scrolling goes.
    int topRow() const;
    void setTopRow(int row);
    int leftCol() const;
    void setLeftCol(int col);

    HighLight highLight() const { return m_highLight; }
    void setHighLight(HighLight mode);
    bool focusRect() const { return m_focusRect; }
    void setFocusRect(bool on);
    // Whether the selection is drawn highlighted right now.
    bool showsHighlight() const;

    int colWidth(int col) const;
    void setColWidth(int col, int twips);
    int rowHeight(int row) const;
    void setRowHeight(int row, int twips);

    // The current cell's own colours; invalid when it has none.
    QColor cellBackColor() const;
    void setCellBackColor(const QColor& color);
    QColor cellForeColor() const;
    void setCellForeColor(const QColor& color);

    // The selection as text, tab between cells and CR between lines. Setting pastes into
    // the selection from its top-left cell and drops whatever does not fit.
    QString clip() const;
    void setClip(const QString& text);

    static int twipsToPixels(int twips, int dpi);
    static int pixelsToTwips(int pixels, int dpi);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;

private:
    struct Range
    {
        int top;
        int left;
        int bottom;
        int right;
    };

    int headerRows() const { return m_fixedRows > 0 ? 1 : 0; }
    int toModelRow(int row) const { return row - headerRows(); }
    bool isHeaderRow(int row) const { return row >= 0 && row < headerRows(); }
    QModelIndex cellIndex(int row, int col) const;
    // The model-row range selected around the current cell.
    Range selectedRange() const;
    void selectRange(int rowFrom, int colFrom, int rowTo, int colTo);
    void moveCurrent(int row, int col);

    void refreshFrozen();
    void placeFrozen();
    void bindFrozen();

    GridModel* m_model = nullptr;
    QAbstractItemModel* m_data = nullptr;
    QTableView* m_frozen = nullptr;
    int m_frozenCount = 0;
    int m_fixedRows = 0;
    HighLight m_highLight = HighLight::Always;
    bool m_focusRect = true;
};

} // namespace wj::ui
