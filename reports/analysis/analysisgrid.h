#pragma once

#include "platform/money/currency.h"
#include "platform/money/decimal.h"
#include "shell/gridtreehelpers.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace wj::reports {

// The table an analysis builds, cell by cell, in the flex grid's coordinates:
// row 0 the captions, column 0 the row captions, the routines taking (column,
// row) as the analyses call them. A cell keeps its shown text and, when a
// number was written, the value as shown, so that totals add what the reader
// sees without reading text back. No widget: a window shows it.
class AnalysisGrid
{
public:
    // The decimals of the item a caption names; nothing when it names none.
    using ItemDecimals = std::function<std::optional<int>(const QString& caption)>;

    static constexpr int kStandardDecimals = 2;

    explicit AnalysisGrid(ItemDecimals itemDecimals = {});

    // No cells, captions, widths or alignments; fixed rows and columns kept.
    void clear();
    // The texts and values only, as the grid's Clear: size, widths and fixed parts stay.
    void clearCells();

    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    void setRows(int rows);
    void setCols(int cols);
    int fixedRows() const { return m_fixedRows; }
    void setFixedRows(int n) { m_fixedRows = n; }
    int fixedCols() const { return m_fixedCols; }
    void setFixedCols(int n) { m_fixedCols = n; }

    QString text(int col, int row) const;
    std::optional<money::Decimal> value(int col, int row) const;
    // Plain text: no value, grows the grid.
    void setText(int col, int row, const QString& text);
    QString caption(int col) const { return text(col, 0); }

    int colWidth(int col) const { return m_widths.value(col, kDefaultWidth); }
    void setColWidth(int col, int twips) { m_widths.insert(col, twips); }

    // A body cell's alignment: its own, else its column's, else left.
    Qt::Alignment alignment(int col, int row) const;
    void setColAlignment(int col, Qt::Alignment a) { m_colAlign.insert(col, a); }
    void setCellAlignment(int col, int row, Qt::Alignment a) { m_cellAlign.insert(key(col, row), a); }

    // SetGridHead: the caption into row 0, the width, column 0's body centred
    // and any later column's right-aligned.
    void SetGridHead(int col, const QString& caption, int width);
    // SetGridCell: "0" is not written; "合计" is centred.
    void SetGridCell(int col, int row, const QString& text);
    // A number in general format ("12.5", "12") through SetGridCell's rule, its value kept.
    void SetGridNumber(int col, int row, const money::Decimal& value);
    // The amount with the decimals, zero included ("0.00"), its value kept.
    void setAmount(int col, int row, const money::Decimal& value, int decimals);

    // The amount in its column's format (the decimals given, else the item's of
    // the caption, else the standard two); an amount that shows as zero, or a
    // count of decimals outside 0 to 6, leaves the cell as it was.
    void PutAnaAmount(int col, int row, const money::Decimal& amount, std::optional<int> decimals = {});
    void PutAnaAmount(int col, int row, money::Currency amount, std::optional<int> decimals = {});
    // The cell as a number: its value, else its text read ("1,234.50"), else 0.
    money::Currency AnaCellAmount(int col, int row) const;
    money::Decimal AnaCellSingle(int col, int row) const;
    money::Currency SumAnaCells(int col1, int row1, int col2, int row2) const;
    money::Decimal SumAnaCellsSingle(int col1, int row1, int col2, int row2) const;
    // Target += source, formatted as PutAnaAmount with the target's column; a
    // zero sum leaves the target; decimals, when given, format the sum once more.
    void AddAnaCellAmount(int srcCol, int srcRow, int col, int row, std::optional<int> decimals = {});
    // Target += source in general number format; a zero sum writes "0".
    void AddAnaCellSingle(int srcCol, int srcRow, int col, int row);

    // The decimals a column's amounts take when none are given.
    int columnDecimals(int col);

    // Widens column 0 to the estimated width of the text; never narrows it.
    void FitFirstColWidth(const QString& text);

private:
    static constexpr int kDefaultWidth = 1000;
    // A cell is 16 bytes, whatever it holds: a table of a hundred thousand
    // persons has millions of them. A number keeps its value (as a whole count
    // of 10^-scale, or in m_wide when it does not fit 64 bits) and the decimals
    // it is shown with (kGeneral: general number format); its text is made when
    // it is read. Texts live in m_texts.
    static constexpr qint8 kGeneral = -2;
    enum class Holds : qint8
    {
        Nothing,
        Text,   // at = index in m_texts
        Number, // at = the value's coefficient
        Wide,   // at = index in m_wide
    };
    struct Cell
    {
        qint64 at = 0;
        Holds holds = Holds::Nothing;
        qint8 scale = 0;
        qint8 decimals = 0;
    };
    void setNumber(int col, int row, const money::Decimal& value, int decimals);
    std::optional<money::Decimal> valueOf(const Cell& c) const;
    static qint64 key(int col, int row) { return (qint64(row) << 32) | quint32(col); }
    void grow(int col, int row);
    Cell& cell(int col, int row);
    const Cell* find(int col, int row) const;
    void write(int col, int row, const money::Decimal& value, int decimals);

    ItemDecimals m_itemDecimals;
    QHash<QString, std::optional<int>> m_captionDecimals;
    // Rows of cells; a row is only as long as its last written cell.
    QList<QList<Cell>> m_cells;
    QList<QString> m_texts;
    QList<money::Decimal> m_wide;
    int m_rows = 0;
    int m_cols = 0;
    int m_fixedRows = 1;
    int m_fixedCols = 1;
    QHash<int, int> m_widths;
    QHash<int, Qt::Alignment> m_colAlign;
    QHash<qint64, Qt::Alignment> m_cellAlign;
};

// n + 1 blanks.
QString AnaIndent(int n);
// Exactly one of "1" … "12".
bool IsMonthText(const QString& text);

// The relative depth of each chosen department (in tree order) below the top
// department it falls under; depth 0 rows are the ones a total row adds.
QList<int> deptWalkDepths(const QList<shell::SelDept>& departments);

// 平均人数 from the person sums of the analysed months: the sum × 10 over the
// months with persons, made whole half to even, then / 10. Nothing when no
// month has persons.
std::optional<money::Decimal> averagePersons(const QList<qint64>& monthSums);
// sum / count to one decimal place, half to even; count above 0.
money::Decimal roundedTenths(qint64 sum, qint64 count);

// A ratio as the "Percent" format shows it: × 100, two decimals half away from zero, and "%".
QString percentText(const money::Decimal& ratio);

} // namespace wj::reports
