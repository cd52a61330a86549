/*
 * Serves a month's payroll rows to a grid, reading the keys of the whole month at once and the
 * cell values page by page. open() reads and sorts the keys, which fixes each row's position, and
 * loads the first page. Later, value() goes through ensureRow(), which has loadPage() fetch the
 * page a row falls in; text() and data() build on that. Loaded pages and cell colours are tied to
 * row positions, so they are dropped whenever the rows are replaced.
 */
#include "payroll/payrollgridmodel.h"

#include "payroll/monthrows.h"
#include "platform/db/linearjoins.h"
#include "platform/db/suiterecordset.h"
#include "platform/db/suitedatabase.h"
#include "shell/texthelpers.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>

#include <algorithm>
#include <numeric>

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;

namespace {

quint64 cellKey(int row, int col)
{
    // The row fills the upper 32 bits and the column the lower: row 2, column 3 gives 2 *
    // 4294967296 + 3 = 8589934595. Going through quint32 first keeps a negative column from
    // spreading its sign into the row's half.
    return (static_cast<quint64>(static_cast<quint32>(row)) << 32) | static_cast<quint32>(col);
}

bool isZeroOrNull(const QVariant& v)
{
    return v.isNull() || v.toDouble() == 0;
}

} // namespace

PayrollGridModel::PayrollGridModel(db::SuiteDatabase& db, QObject* parent)
    : QAbstractTableModel(parent)
    , m_db(db)
{
}

// Captions and query stay, so the grid keeps its columns while it has no rows.
void PayrollGridModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_pagesLoaded.clear();
    m_colors.clear();
    m_error.clear();
    endResetModel();
}

Status PayrollGridModel::open(const GridQuery& query)
{
    // Each way out of this method must pass endResetModel(), the failing ones included, or the
    // views stay in the middle of a reset.
    beginResetModel();
    m_query = query;
    m_captions = query.captions();
    m_rows.clear();
    m_pagesLoaded.clear();
    m_colors.clear();
    m_error.clear();

    // The whole month joined to the file.
    const db::LinearJoins linear(m_db);
    const db::SuiteRecordset keys = m_db.openRecordset(query.keysSql(), query.whereParams());
    if (!keys.isOpen()) {
        m_error = keys.error();
        endResetModel();
        return Error::database(m_error);
    }

    const auto& raw = keys.rows();
    const qsizetype n = raw.size();
    // Row indexes are sorted instead of the rows, so keyOf, raw and the sort values below can all
    // be looked up by the same index.
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // The person's number, then the person-file entry's category and department.
    struct Key
    {
        QString person;
        int grade;
        QString dept;
    };
    std::vector<Key> keyOf;
    keyOf.reserve(static_cast<size_t>(n));
    for (const QList<QVariant>& r : raw)
        keyOf.push_back({r[0].toString(), r[1].toInt(), r[2].toString()});
    // Numbers compare as plain text, so "10" comes before "9". Category and department put the
    // entries of a person entered twice in a fixed order.
    const auto personLess = [&keyOf](int a, int b) {
        const Key& x = keyOf[static_cast<size_t>(a)];
        const Key& y = keyOf[static_cast<size_t>(b)];
        if (const int c = x.person.compare(y.person); c != 0)
            return c < 0;
        if (x.grade != y.grade)
            return x.grade < y.grade;
        return x.dept < y.dept;
    };
    const bool descending = query.order().descending;
    switch (query.sortKind()) {
    case SortKind::PersonNumber:
        // Descending swaps the arguments instead of negating the result: std::sort needs false for
        // equal keys in both directions.
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return descending ? personLess(b, a) : personLess(a, b);
        });
        break;
    case SortKind::Number: {
        std::vector<double> v(static_cast<size_t>(n));
        for (qsizetype i = 0; i < n; ++i)
            v[static_cast<size_t>(i)] = raw[i][3].toDouble(); // Null reads as 0
        // Equal amounts fall back to the person order, which stays ascending even when the amounts
        // descend.
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            const double x = v[static_cast<size_t>(a)];
            const double y = v[static_cast<size_t>(b)];
            if (x != y)
                return descending ? y < x : x < y;
            return personLess(a, b);
        });
        break;
    }
    case SortKind::Collated: {
        QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
        // One sort key per row is built up front, so that the many comparisons of the sort do not
        // each collate the texts anew.
        std::vector<QCollatorSortKey> k;
        k.reserve(static_cast<size_t>(n));
        for (qsizetype i = 0; i < n; ++i)
            k.push_back(collator.sortKey(raw[i][3].toString()));
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            const int c = k[static_cast<size_t>(a)].compare(k[static_cast<size_t>(b)]);
            if (c != 0)
                return descending ? c > 0 : c < 0;
            return personLess(a, b);
        });
        break;
    }
    }

    m_rows.reserve(n);
    // Rows start with empty values, which is how ensureRow() recognises a row not loaded yet.
    for (int i : order) {
        const Key& k = keyOf[static_cast<size_t>(i)];
        m_rows.append({k.person, k.grade, k.dept, {}});
    }
    // Rounded up: one row beyond a full page adds a page, and no rows give no pages.
    m_pagesLoaded = QList<bool>((n + kPageSize - 1) / kPageSize, false);
    // Loaded before the reset ends, so the views find the first rows ready. An empty month is
    // skipped, since loadPage() returns false for a page that does not exist.
    const bool ok = m_rows.isEmpty() || loadPage(0);
    endResetModel();
    if (!ok)
        return Error::database(m_error);
    return {};
}

bool PayrollGridModel::loadPage(int page) const
{
    if (page < 0 || page >= m_pagesLoaded.size())
        return false;
    if (m_pagesLoaded[page])
        return true;
    const int first = page * kPageSize;
    const int last = std::min<int>(first + kPageSize, static_cast<int>(m_rows.size()));
    // A person with two rows on the page is listed once, so the count given to pageSql() is of
    // distinct persons.
    QStringList persons;
    for (int r = first; r < last; ++r)
        if (!persons.contains(m_rows[r].person))
            persons << m_rows[r].person;
    QVariantList params = m_query.whereParams();
    // The persons are bound twice, one whole list after the other: for A and B the values after
    // the where parameters are A, B, A, B.
    for (int side = 0; side < 2; ++side)
        for (const QString& p : persons)
            params << p;
    const db::SuiteRecordset rs = m_db.openRecordset(m_query.pageSql(static_cast<int>(persons.size())), params);
    if (!rs.isOpen()) {
        m_error = rs.error();
        return false;
    }
    const int width = static_cast<int>(m_captions.size());
    // A person entered twice in the person file gives two grid rows from one
    // month row; the entry's category and department tell them apart.
    QMultiHash<QString, int> byPerson;
    const auto& rows = rs.rows();
    for (int i = 0; i < rows.size(); ++i)
        byPerson.insert(rows[i][0].toString(), i);
    QList<bool> used(rows.size(), false);
    for (int r = first; r < last; ++r) {
        Row& row = m_rows[r];
        int pick = -1;
        // Entries with equal keys are adjacent in a QMultiHash, so the walk can stop at the first
        // other person.
        for (auto it = byPerson.constFind(row.person); it != byPerson.cend() && it.key() == row.person; ++it) {
            const int i = it.value();
            if (used[i])
                continue;
            // The first unused row is the fallback for when no row matches the category and
            // department read with the keys, as after a change to the person file.
            if (pick < 0)
                pick = i;
            // The two columns behind the captions, at width and width + 1, hold the entry's
            // category and department.
            if (rows[i][width].toInt() == row.personGrade && rows[i][width + 1].toString() == row.personDept) {
                pick = i;
                break;
            }
        }
        // Filled with Null values even without a match: the row then counts as loaded, and
        // ensureRow() does not query for it again.
        row.values = QVariantList(width);
        if (pick < 0)
            continue; // gone since the keys were read: shown empty until the next reload
        // Keeps two grid rows of one person from taking the same result row.
        used[pick] = true;
        for (int c = 0; c < width; ++c)
            row.values[c] = rows[pick][c];
    }
    // Set only after a successful read, so a page that failed is tried again when one of its rows
    // is next asked for.
    m_pagesLoaded[page] = true;
    return true;
}

bool PayrollGridModel::ensureRow(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return false;
    if (m_rows[row].values.isEmpty())
        loadPage(row / kPageSize);
    // False after a failed read as well; value() then returns a Null and setValue() does nothing.
    return !m_rows[row].values.isEmpty();
}

int PayrollGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int PayrollGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_captions.size());
}

QString PayrollGridModel::caption(int col) const
{
    return m_captions.value(col);
}

int PayrollGridModel::ColumnOfCaption(const QString& caption) const
{
    return static_cast<int>(m_captions.indexOf(caption));
}

// Column 5 is the first item, so column 7 gives items()[2]; person columns give null. The pointer
// leads into m_query and must not be kept across open().
const ChangeItem* PayrollGridModel::itemAt(int col) const
{
    const int i = col - kPersonColumns;
    if (i < 0 || i >= m_query.items().size())
        return nullptr;
    return &m_query.items()[i];
}

QVariant PayrollGridModel::value(int row, int col) const
{
    if (col < 0 || col >= columnCount() || !ensureRow(row))
        return {};
    return m_rows[row].values[col];
}

QString PayrollGridModel::text(int row, int col) const
{
    const QVariant v = value(row, col);
    const ChangeItem* item = itemAt(col);
    if (item && item->isNumber()) {
        // Zero and Null look the same here; Qt::EditRole still hands out the value as held.
        if (isZeroOrNull(v))
            return {};
        return shell::FormatAmount(v.toDouble(), item->decimals).toString();
    }
    return v.toString();
}

// Changes the copy in memory alone: nothing is written to the database, and the row keeps its
// place even if the sorted column changes. The page is loaded first, since loading it afterwards
// would overwrite the value.
void PayrollGridModel::setValue(int row, int col, const QVariant& value)
{
    if (col < 0 || col >= columnCount() || !ensureRow(row))
        return;
    m_rows[row].values[col] = value;
    const QModelIndex i = index(row, col);
    Q_EMIT dataChanged(i, i, {Qt::DisplayRole});
}

QVariant PayrollGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case Qt::EditRole:
        return value(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        const ChangeItem* item = itemAt(index.column());
        return QVariant::fromValue(Qt::AlignVCenter | (item && item->isNumber() ? Qt::AlignRight : Qt::AlignLeft));
    }
    case Qt::ForegroundRole: {
        const auto it = m_colors.constFind(cellKey(index.row(), index.column()));
        // Without a stored colour the empty QVariant leaves the choice to the view.
        return it == m_colors.cend() ? QVariant() : QVariant(*it);
    }
    default:
        return {};
    }
}

QVariant PayrollGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return caption(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags PayrollGridModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void PayrollGridModel::SetNumberCell(const QString& itemName, int row, const QVariant& value)
{
    const int col = ColumnOfCaption(itemName);
    // Also catches the -1 of an unknown caption, so person columns and missing items are left
    // alone.
    if (col < kPersonColumns)
        return;
    // Null is stored as 0.0, and so shows as an empty cell in a number column.
    setValue(row, col, value.isNull() ? QVariant(0.0) : QVariant(value.toDouble()));
}

void PayrollGridModel::SetTextCell(const QString& itemName, int row, const QString& text)
{
    const int col = ColumnOfCaption(itemName);
    if (col < kPersonColumns)
        return;
    setValue(row, col, text);
}

QColor PayrollGridModel::cellForeColor(int row, int col) const
{
    return m_colors.value(cellKey(row, col));
}

void PayrollGridModel::setCellForeColor(int row, int col, const QColor& color)
{
    // The bounds are checked without loading the row, so colours can be set on pages not read yet.
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        return;
    // The calculation gives every row's cell its colour: most keep the one they have.
    if (m_colors.value(cellKey(row, col)) == color)
        return;
    // An invalid colour removes the entry. On a cell without one, the comparison above already
    // finds both invalid and returns.
    if (color.isValid())
        m_colors.insert(cellKey(row, col), color);
    else
        m_colors.remove(cellKey(row, col));
    const QModelIndex i = index(row, col);
    Q_EMIT dataChanged(i, i, {Qt::ForegroundRole});
}

void PayrollGridModel::clearCellColors()
{
    if (m_colors.isEmpty())
        return;
    m_colors.clear();
    // One signal spans the whole grid instead of one per coloured cell; with no rows or columns
    // there would be no valid corner index.
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ForegroundRole});
}

// Rows that vanished after the keys were read count too, once their page is loaded.
int PayrollGridModel::loadedRowCount() const
{
    int n = 0;
    for (const Row& r : m_rows)
        n += r.values.isEmpty() ? 0 : 1;
    return n;
}

} // namespace wj::payroll
