/*
 * Prepares one INSERT for a full block of rows and one for a single row, both before a row
 * arrives. add gathers values in one flat list and runs the block statement when the list is full;
 * flush sends the remainder row by row. The destructor writes nothing, so flush has to be called
 * after the last add.
 */
#include "platform/db/multirowinsert.h"

#include "platform/db/identifiers.h"

#include <algorithm>

namespace wj::db {

using namespace Qt::Literals::StringLiterals;

namespace {

// SQLite takes 32,766 values in a statement, PostgreSQL 65,535; blocks much
// larger than a few hundred rows gain nothing more.
constexpr int kMaxValues = 16000;
constexpr int kMaxBlockRows = 250;

QString rowMarks(int columns)
{
    // Three columns give (?, ?, ?). The count must be at least 1, which the constructor checks
    // before calling this.
    return u"(?"_s + u", ?"_s.repeated(columns - 1) + u')';
}

} // namespace

MultiRowInsert::MultiRowInsert(SuiteDatabase& db, const QString& table, const QStringList& columns,
                               int blockRows)
    : m_db(db)
    , m_columns(static_cast<int>(columns.size()))
{
    if (columns.isEmpty() || !ident::isPlainIdentifier(table) ||
        !std::all_of(columns.begin(), columns.end(), &ident::isPlainIdentifier)) {
        m_error = u"not a table and its columns: "_s + table;
        return;
    }
    // With 3 columns, 16000 / 3 allows 5333 rows and the cap makes it 250; with 100 columns the
    // block is 160 rows. A size given by the caller is used without this limit.
    m_blockRows = blockRows > 0 ? blockRows : std::clamp(kMaxValues / m_columns, 1, kMaxBlockRows);
    const QString head = u"INSERT INTO "_s + table + u" ("_s + columns.join(u", "_s) + u") VALUES "_s;
    const QString one = rowMarks(m_columns);
    m_single = std::make_unique<PreparedStatement>(db, head + one);
    if (!m_single->isValid()) {
        m_error = m_single->error();
        return;
    }
    if (m_blockRows > 1) {
        QString all = one;
        all.reserve((one.size() + 2) * m_blockRows);
        for (int r = 1; r < m_blockRows; ++r)
            all += u", "_s + one;
        m_block = std::make_unique<PreparedStatement>(db, head + all);
        if (!m_block->isValid()) {
            m_error = m_block->error();
            return;
        }
    }
    m_pending.reserve(m_blockRows * m_columns);
    m_valid = true;
}

MultiRowInsert::~MultiRowInsert() = default;

ExecResult MultiRowInsert::add(const QVariantList& row)
{
    if (!m_valid || row.size() != m_columns) {
        ExecResult r;
        r.error = m_valid ? u"a row of %1 values for %2 columns"_s.arg(row.size()).arg(m_columns) : m_error;
        r.errorClass = ErrorClass::Other;
        return r;
    }
    m_pending += row;
    // Success here only means the row was taken: an error in its values shows up at the add that
    // fills the block, or in flush.
    if (m_pending.size() < qsizetype(m_blockRows) * m_columns) {
        ExecResult r;
        r.ok = true;
        return r;
    }
    // There is no block statement when a block is one row.
    PreparedStatement& s = m_block ? *m_block : *m_single;
    for (int i = 0; i < m_pending.size(); ++i)
        s.bind(i, m_pending[i]);
    m_pending.clear();
    return s.exec();
}

ExecResult MultiRowInsert::flush()
{
    ExecResult r;
    r.ok = m_valid;
    if (!m_valid)
        r.error = m_error;
    for (qsizetype start = 0; r.ok && start < m_pending.size(); start += m_columns)
        r = m_single->exec(m_pending.mid(start, m_columns));
    // Cleared after a failure too, so that a later flush does not send the same rows again.
    m_pending.clear();
    return r;
}

} // namespace wj::db
