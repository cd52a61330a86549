/*
 * Finds the grid rows that match an operator's search and steps through them. fromOption works out
 * which column holds what; confirm turns a request into conditions, lets findRows test the grid
 * and keeps the row numbers it gives. The stepping methods only move an index over those numbers
 * and do not look at the grid again, so confirm has to run anew once the grid's rows have changed.
 */
#include "shell/personlocate.h"

#include "platform/print/printcontrol.h"

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

LocateColumns LocateColumns::fromOption(const QString& option)
{
    // "3214" gives department 2, name 1, number 0 and category 3. A missing character or one that
    // is no digit converts to 0 and so to -1, which means a short text simply lacks its last
    // columns.
    const auto column = [&](int i) {
        const int digit = option.mid(i, 1).toInt();
        return digit > 0 ? digit - 1 : -1;
    };
    return {column(0), column(1), column(2), column(3)};
}

namespace {

QString cellText(const print::GridAccess& grid, int row, int col)
{
    QString t = grid.textMatrix(row, col);
    t.remove(u'\n');
    t.remove(u'\r');
    return t.trimmed();
}

} // namespace

QList<int> findRows(const print::GridAccess& grid, const QList<LocateCondition>& conditions)
{
    QList<int> rows;
    const int count = grid.rows();
    const QString total = u"合计"_s;
    for (int r = 1; r < count; ++r) {
        if (cellText(grid, r, 0) == total)
            continue;
        // Without conditions every row but the totals would match; confirm turns such a request
        // away before it gets here.
        bool ok = true;
        for (const LocateCondition& c : conditions) {
            const QString cell = cellText(grid, r, c.col);
            ok = c.beginsWith ? cell.startsWith(c.text, Qt::CaseInsensitive)
                              : cell.compare(c.text, Qt::CaseInsensitive) == 0;
            if (!ok)
                break;
        }
        if (ok)
            rows.append(r);
    }
    return rows;
}

QList<LocateCondition> PersonLocate::conditions(const LocateRequest& q) const
{
    QList<LocateCondition> out;
    // A field whose column the grid lacks makes no test at all, so the list can come out empty. A
    // fuzzy test with empty text lets any filled cell through, while an exact one passes only
    // empty cells.
    const auto add = [&](int col, const QString& text, bool beginsWith) {
        if (col >= 0)
            out.append({col, text, beginsWith});
    };
    const LocateColumns& c = m_columns;
    if (q.by == LocateRequest::By::Person) {
        if (q.fuzzy) {
            add(c.dept, q.dept, true);
            add(c.name, q.name.trimmed(), true);
            add(c.number, q.number.trimmed(), true);
        } else {
            add(c.dept, q.dept, false);
            add(c.name, q.name, false);
            add(c.number, q.number, false);
        }
    } else if (q.fuzzy) {
        add(c.dept, q.dept.trimmed(), true);
        add(c.category, q.category.trimmed(), true);
    } else {
        add(c.dept, q.dept, false);
        add(c.category, q.category, false);
    }
    return out;
}

PersonLocate::Outcome PersonLocate::confirm(const print::GridAccess& grid, const LocateRequest& request)
{
    // Cleared before any check, so that after a refusal currentRow gives 0 and not a row of the
    // previous search.
    m_matches.clear();
    m_index = 0;
    if (!request.fuzzy && m_columns.dept < 0)
        return Outcome::NoDeptColumn;
    const QList<LocateCondition> tests = conditions(request);
    if (tests.isEmpty())
        return Outcome::EmptyCondition;
    if (grid.rows() < 2)
        return Outcome::NoRows;
    m_matches = findRows(grid, tests);
    if (m_matches.isEmpty())
        return Outcome::NoMatch;
    return m_matches.size() == 1 ? Outcome::OneMatch : Outcome::Stepping;
}

int PersonLocate::first()
{
    m_index = 0;
    return currentRow();
}

int PersonLocate::previous()
{
    if (m_index > 0)
        --m_index;
    return currentRow();
}

int PersonLocate::next()
{
    if (m_index + 1 < m_matches.size())
        ++m_index;
    return currentRow();
}

int PersonLocate::last()
{
    // With no matches the index stays at 0 instead of becoming -1.
    m_index = std::max(0, int(m_matches.size()) - 1);
    return currentRow();
}

} // namespace wj::shell
