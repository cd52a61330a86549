/*
 * Holds the figures and texts of an analysis table in memory and does its cell arithmetic. A small
 * cell record carries a kind and a number, which is either the value itself or an index into the
 * side lists for texts and wide decimals. Writers go through cell(), which creates storage on
 * demand, while readers go through find() and treat an unstored cell as empty. Row and column
 * counts are kept apart from that storage, so a table can be larger than what is stored. Free
 * functions at the end prepare indents, department depths, averages and percentages.
 */
#include "reports/analysis/analysisgrid.h"

#include "shell/texthelpers.h"

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using money::Currency;
using money::Decimal;

namespace {

constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// Thousands commas are dropped before parsing, so "1,234.50" reads as 1234.50; text that is no
// number counts as zero in sums.
Decimal readText(const QString& text)
{
    QString plain = text.trimmed();
    plain.remove(u',');
    return Decimal::fromText(plain).value_or(Decimal());
}

} // namespace

AnalysisGrid::AnalysisGrid(ItemDecimals itemDecimals)
    : m_itemDecimals(std::move(itemDecimals))
{}

void AnalysisGrid::clear()
{
    m_cells.clear();
    m_texts.clear();
    m_wide.clear();
    m_rows = 0;
    m_cols = 0;
    m_widths.clear();
    m_colAlign.clear();
    m_cellAlign.clear();
}

// Keeps the counts, widths and column alignments. Cells must go together with m_texts and m_wide,
// because they hold indexes into them.
void AnalysisGrid::clearCells()
{
    m_cells.clear();
    m_texts.clear();
    m_wide.clear();
    m_cellAlign.clear();
}

void AnalysisGrid::setRows(int rows)
{
    // Growing only records the count; shrinking also drops stored rows, so they do not return when
    // the table grows again.
    m_rows = std::max(rows, 0);
    if (m_cells.size() > m_rows)
        m_cells.resize(m_rows);
}

void AnalysisGrid::setCols(int cols)
{
    m_cols = std::max(cols, 0);
    for (QList<Cell>& row : m_cells)
        if (row.size() > m_cols)
            row.resize(m_cols);
}

void AnalysisGrid::grow(int col, int row)
{
    m_rows = std::max(m_rows, row + 1);
    m_cols = std::max(m_cols, col + 1);
}

// The reference holds only until the next call that may enlarge the storage, so finish with one
// cell before asking for another. Neither index may be negative.
AnalysisGrid::Cell& AnalysisGrid::cell(int col, int row)
{
    grow(col, row);
    // Rows and lines grow a cell at a time: without room kept ahead, a table of
    // a hundred thousand persons reallocates its lines at nearly every cell.
    if (m_cells.size() <= row) {
        // Doubling keeps the number of reallocations low: with room for 100 rows, writing row 100
        // reserves 200.
        if (m_cells.capacity() <= row)
            m_cells.reserve(std::max<qsizetype>(row + 1, 2 * m_cells.capacity()));
        m_cells.resize(row + 1);
    }
    QList<Cell>& line = m_cells[row];
    if (line.size() <= col) {
        if (line.capacity() <= col)
            line.reserve(std::max(m_cols, col + 1));
        line.resize(col + 1);
    }
    return line[col];
}

const AnalysisGrid::Cell* AnalysisGrid::find(int col, int row) const
{
    if (row < 0 || col < 0 || row >= m_cells.size() || col >= m_cells[row].size())
        return nullptr;
    return &m_cells[row][col];
}

QString AnalysisGrid::text(int col, int row) const
{
    const Cell* c = find(col, row);
    if (!c || c->holds == Holds::Nothing)
        return {};
    if (c->holds == Holds::Text)
        return m_texts[c->at];
    // Empty and text cells have already returned, so a number is left here and valueOf() can be
    // dereferenced.
    const Decimal value = *valueOf(*c);
    if (c->decimals == kGeneral)
        return value.toString();
    return shell::FormatAmount(value.toDouble(), c->decimals).toString();
}

std::optional<Decimal> AnalysisGrid::valueOf(const Cell& c) const
{
    switch (c.holds) {
    case Holds::Number:
        return Decimal::fromUnscaled(c.at, c.scale);
    case Holds::Wide:
        return m_wide[c.at];
    default:
        return std::nullopt;
    }
}

void AnalysisGrid::setNumber(int col, int row, const Decimal& value, int decimals)
{
    Cell& c = cell(col, row);
    c.decimals = qint8(decimals);
    const int scale = value.scale();
    // A value is kept inside the cell when its digits fit 64 bits: 12.5 becomes 125 with scale 1.
    // Anything longer goes to m_wide.
    if (const std::optional<qint64> units = scale <= 18 ? value.unscaled(scale) : std::nullopt) {
        c.holds = Holds::Number;
        c.at = *units;
        c.scale = qint8(scale);
        return;
    }
    // A cell that is already wide reuses its slot. When a cell changes kind, its old slot stays
    // unused in the list until the cells are cleared.
    if (c.holds != Holds::Wide) {
        c.holds = Holds::Wide;
        c.at = m_wide.size();
        m_wide.append(value);
    } else {
        m_wide[c.at] = value;
    }
}

std::optional<Decimal> AnalysisGrid::value(int col, int row) const
{
    const Cell* c = find(col, row);
    return c ? valueOf(*c) : std::nullopt;
}

void AnalysisGrid::setText(int col, int row, const QString& text)
{
    Cell& c = cell(col, row);
    if (text.isEmpty()) {
        c.holds = Holds::Nothing;
        return;
    }
    if (c.holds != Holds::Text) {
        c.holds = Holds::Text;
        c.at = m_texts.size();
        m_texts.append(text);
    } else {
        m_texts[c.at] = text;
    }
}

Qt::Alignment AnalysisGrid::alignment(int col, int row) const
{
    if (const auto own = m_cellAlign.constFind(key(col, row)); own != m_cellAlign.cend())
        return *own;
    return m_colAlign.value(col, Qt::AlignLeft | Qt::AlignVCenter);
}

void AnalysisGrid::SetGridHead(int col, const QString& caption, int width)
{
    setText(col, 0, caption);
    setColWidth(col, width);
    // Column 0's body takes the alignment its window gives it.
    if (col > 0)
        setColAlignment(col, kRight);
}

// "0" leaves the cell's present content alone, while an empty text clears it. The table grows in
// both cases.
void AnalysisGrid::SetGridCell(int col, int row, const QString& text)
{
    grow(col, row);
    if (text == u"0"_s)
        return;
    setText(col, row, text);
    if (text == u"合计"_s)
        setCellAlignment(col, row, kCentre);
}

void AnalysisGrid::SetGridNumber(int col, int row, const Decimal& value)
{
    grow(col, row);
    if (value.isZero())
        return;
    setNumber(col, row, value, kGeneral);
}

// Unlike write(), this stores a zero too, replacing what the cell held.
void AnalysisGrid::setAmount(int col, int row, const Decimal& value, int decimals)
{
    setNumber(col, row, value.round(decimals), decimals);
}

int AnalysisGrid::columnDecimals(int col)
{
    const QString caption = this->caption(col);
    auto found = m_captionDecimals.constFind(caption);
    // The answer is cached by caption, even when there is none, so the callback runs once per
    // caption. The cache outlives clear().
    if (found == m_captionDecimals.cend())
        found = m_captionDecimals.insert(caption, m_itemDecimals ? m_itemDecimals(caption) : std::nullopt);
    return found->value_or(kStandardDecimals);
}

void AnalysisGrid::FitFirstColWidth(const QString& text)
{
    // The grid's font of 9 points.
    setColWidth(0, std::max(colWidth(0), shell::TextWidthEst(text, 9)));
}

void AnalysisGrid::write(int col, int row, const Decimal& value, int decimals)
{
    // A count outside 0 to 6 formats to nothing, which reads as zero: the cell stays.
    if (decimals < 0 || decimals > 6)
        return;
    // Rounding comes before the zero test: 0.004 at two decimals counts as zero and leaves the
    // cell untouched.
    const Decimal shown = value.round(decimals);
    if (shown.isZero())
        return;
    setNumber(col, row, shown, decimals);
}

void AnalysisGrid::PutAnaAmount(int col, int row, const Decimal& amount, std::optional<int> decimals)
{
    grow(col, row);
    write(col, row, amount, decimals ? *decimals : columnDecimals(col));
}

void AnalysisGrid::PutAnaAmount(int col, int row, Currency amount, std::optional<int> decimals)
{
    PutAnaAmount(col, row, Decimal::fromCurrency(amount), decimals);
}

Currency AnalysisGrid::AnaCellAmount(int col, int row) const
{
    return AnaCellSingle(col, row).toCurrency().value_or(Currency());
}

Decimal AnalysisGrid::AnaCellSingle(int col, int row) const
{
    const Cell* c = find(col, row);
    if (!c || c->holds == Holds::Nothing)
        return {};
    return c->holds == Holds::Text ? readText(m_texts[c->at]) : *valueOf(*c);
}

// Both corners are included, and a reversed range gives zero. Each cell is converted to Currency
// before it is added, whereas SumAnaCellsSingle() adds the full decimals.
Currency AnalysisGrid::SumAnaCells(int col1, int row1, int col2, int row2) const
{
    Currency sum;
    for (int r = row1; r <= row2; ++r)
        for (int c = col1; c <= col2; ++c)
            sum += AnaCellAmount(c, r);
    return sum;
}

Decimal AnalysisGrid::SumAnaCellsSingle(int col1, int row1, int col2, int row2) const
{
    Decimal sum;
    for (int r = row1; r <= row2; ++r)
        for (int c = col1; c <= col2; ++c)
            sum += AnaCellSingle(c, r);
    return sum;
}

void AnalysisGrid::AddAnaCellAmount(int srcCol, int srcRow, int col, int row, std::optional<int> decimals)
{
    grow(srcCol, srcRow);
    grow(col, row);
    const Decimal sum = Decimal::fromCurrency(AnaCellAmount(srcCol, srcRow) + AnaCellAmount(col, row));
    const int own = columnDecimals(col);
    // The column's own decimals decide whether anything is written; a sum that rounds to zero
    // there keeps the target's old content.
    if (own < 0 || own > 6 || sum.round(own).isZero())
        return;
    if (!decimals) {
        write(col, row, sum, own);
        return;
    }
    if (*decimals < 0 || *decimals > 6) {
        setText(col, row, {});
        return;
    }
    // The two roundings are not the same as one: 2.346 with own 2 and one decimal asked goes to
    // 2.35 and then 2.4, not 2.3.
    setNumber(col, row, sum.round(own).round(*decimals), *decimals);
}

void AnalysisGrid::AddAnaCellSingle(int srcCol, int srcRow, int col, int row)
{
    grow(srcCol, srcRow);
    // No zero test here: a sum of zero is stored.
    setNumber(col, row, AnaCellSingle(srcCol, srcRow) + AnaCellSingle(col, row), kGeneral);
}

QString AnaIndent(int n)
{
    // There is one space even at depth 0, and negative depths count as 0.
    return QString(std::max(n, 0) + 1, u' ');
}

bool IsMonthText(const QString& text)
{
    static const QStringList months = [] {
        QStringList m;
        for (int i = 1; i <= 12; ++i)
            m << QString::number(i);
        return m;
    }();
    // The match is exact, so "1" is a month but "01" is not.
    return months.contains(text);
}

QList<int> deptWalkDepths(const QList<shell::SelDept>& departments)
{
    QList<int> depths;
    depths.reserve(departments.size());
    qsizetype top = 0;
    for (qsizetype i = 0; i < departments.size(); ++i) {
        const shell::SelDept& t = departments[top];
        const shell::SelDept& d = departments[i];
        // A department whose code does not extend the current top's code starts a new top at depth
        // 0. Codes 01, 0101, 02 with levels 1, 2, 1 give 0, 1, 0, so parents must come before
        // their children.
        if (t.code.size() >= d.code.size() || !d.code.startsWith(t.code)) {
            top = i;
            depths << 0;
        } else {
            depths << int(d.level) - int(t.level);
        }
    }
    return depths;
}

std::optional<Decimal> averagePersons(const QList<qint64>& monthSums)
{
    qint64 sum = 0;
    qint64 months = 0;
    for (const qint64 s : monthSums) {
        sum += s;
        if (s > 0)
            ++months;
    }
    // Only months with a positive sum are divided by: 10, 0, 11 gives 21 / 2 = 10.5. With none
    // there is no average, and no division by zero.
    if (months == 0)
        return std::nullopt;
    return roundedTenths(sum, months);
}

// Needs count above zero. 5 / 4 gives q 12 with an exact half left and stays 1.2; 7 / 4 gives an
// odd 17 and goes up to 1.8.
Decimal roundedTenths(qint64 sum, qint64 count)
{
    // sum × 10 / count, made whole half to even.
    qint64 q = sum * 10 / count;
    const qint64 r = sum * 10 % count;
    if (2 * r > count || (2 * r == count && q % 2 != 0))
        ++q;
    return Decimal::fromUnscaled(q, 1);
}

// Takes a fraction, so 0.125 is scaled to 12.5 before the sign is added.
QString percentText(const Decimal& ratio)
{
    return (ratio * Decimal::fromInt(100)).toString(2) + u'%';
}

} // namespace wj::reports
