/*
 * Keeps one interface's rows in memory while a grid edits them, and moves them between the working
 * table and the stored data. open() has to come first, since the columns and key it sets shape the
 * later queries; view(), importFile(), show() and applyFilter() then fill m_rows from the working
 * table. m_changed marks grid edits that the working table lacks, m_unstored working rows that the
 * data table lacks, and save() settles both. m_filter must describe the rows in m_rows, because
 * save() deletes by that condition before it inserts them again.
 */
#include "closing/interfacedata.h"

#include "closing/interfacetransfer.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "platform/money/decimal.h"
#include "platform/text/gbktext.h"

#include <QSet>

namespace wj::closing {

using namespace Qt::Literals::StringLiterals;

Status InterfaceData::open(const InterfaceDef& def)
{
    m_def = def;
    m_rows.clear();
    m_filter = {};
    m_changed = false;
    m_unstored = false;
    wj::Result<QList<DataColumn>> columns = m_store.dataColumns(def);
    if (!columns.ok())
        return columns.error();
    m_columns = std::move(columns).value();
    m_shown.clear();
    // Number and name stand at positions 0 and 1 and are shown without asking m_mayView. m_shown
    // holds indexes into m_columns, so a hidden column keeps its place in the rows and its values
    // survive a save.
    for (int c = 0; c < m_columns.size(); ++c)
        if (c < 2 || !m_mayView || m_mayView(m_columns[c].caption))
            m_shown << c;
    return {};
}

int InterfaceData::keyIndex() const
{
    return InterfaceStore::keyIndex(m_def, m_columns);
}

QString InterfaceData::keyColumn() const
{
    return m_columns.value(keyIndex()).name;
}

// Combines the given condition with the one for the operator's rights. An empty condition leaves
// the rights' part alone, which is how show(), duplicateRuns() and the emptying in save() reach
// rows that a filter would hide.
wj::Result<db::BoundSql> InterfaceData::where(const db::Condition& condition) const
{
    // A condition names only what the operator is shown.
    QList<DataColumn> shown;
    for (int c : m_shown)
        shown << m_columns[c];
    return resolveOver(condition, shown,
                       InterfaceStore::rightsCondition(workingTableName(), m_grade, m_month, m_departments));
}

Status InterfaceData::view()
{
    if (Status copied = m_store.copyStoredToWorking(m_def.id, m_columns); !copied.ok())
        return copied;
    m_unstored = false;
    return show();
}

InterfaceImport::Outcome InterfaceData::importFile(SourceProgram& program, const QDateTime& now)
{
    InterfaceImport import(m_store, program, m_grade, m_month);
    InterfaceImport::Outcome out = import.run(m_def, m_columns, now);
    if (Status shown = show(); !shown.ok() && out.ok) {
        out.ok = false;
        out.error = shown.error();
    }
    m_unstored = out.ok;
    return out;
}

Status InterfaceData::show()
{
    // Unsaved grid edits and the filter are dropped here, while m_unstored stays as it is: an
    // import or a replace still waits in the working table to be stored.
    m_filter = {};
    m_changed = false;
    const wj::Result<db::BoundSql> w = where({});
    if (!w.ok())
        return w.error();
    wj::Result<QList<DataRow>> rows = m_store.workingRows(m_columns, *w, keyColumn());
    if (!rows.ok()) {
        m_rows.clear();
        return rows.error();
    }
    m_rows = std::move(rows).value();
    return {};
}

Status InterfaceData::applyFilter(const db::Condition& condition)
{
    const wj::Result<db::BoundSql> w = where(condition);
    if (!w.ok())
        return w.error();
    wj::Result<QList<DataRow>> rows = m_store.workingRows(m_columns, *w, keyColumn());
    if (!rows.ok())
        return rows.error();
    // Filter and rows change together, after a successful read. A refused condition or a failed
    // query leaves the old filter, rows and edits in place, so save() still deletes by the
    // condition the rows were read with.
    m_filter = condition;
    m_rows = std::move(rows).value();
    m_changed = false;
    return {};
}

std::optional<QVariant> InterfaceData::valueOf(int column, const QString& text) const
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t == u"."_s)
        return QVariant();
    const DataColumn& c = m_columns[column];
    return columnValue(t, ColumnKind{c.number, c.length});
}

bool InterfaceData::setCell(int row, int column, const QString& text)
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size())
        return false;
    const std::optional<QVariant> v = valueOf(column, text);
    if (!v)
        return false;
    DataRow& r = m_rows[row];
    while (r.size() < m_columns.size())
        r << QVariant();
    // Nullness is compared besides the value, so that a change between empty text and null counts
    // as an edit. Typing the same value again does not set m_changed.
    if (r[column] != *v || r[column].isNull() != v->isNull()) {
        r[column] = *v;
        m_changed = true;
    }
    return true;
}

void InterfaceData::insertRow(int at)
{
    m_rows.insert(std::clamp(at, 0, int(m_rows.size())), DataRow(m_columns.size()));
    m_changed = true;
}

void InterfaceData::removeRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows.removeAt(row);
    m_changed = true;
}

void InterfaceData::clearRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row] = DataRow(m_columns.size());
    m_changed = true;
}

// The row index must be valid, as it is not checked here. Blanks count as empty, and so does a
// cell past the end of a short row.
bool InterfaceData::incomplete(int row) const
{
    const DataRow& r = m_rows[row];
    const auto empty = [&](int c) { return c >= r.size() || r[c].isNull() || r[c].toString().trimmed().isEmpty(); };
    return empty(0) || empty(1) || (m_def.itemKey() && empty(keyIndex()));
}

QString InterfaceData::incompleteMessage() const
{
    return m_def.itemKey() ? u"人员编号、人员姓名、关联项为空被滤掉！"_s : u"人员编号、人员姓名为空被滤掉！"_s;
}

wj::Result<InterfaceData::Saved> InterfaceData::save()
{
    Saved saved;
    if (!changed())
        return saved;
    // A single row without its number and no filter: the interface is emptied.
    if (m_rows.size() == 1 && incomplete(0)) {
        // Under a filter the lone row stands for a part of the table, so it does not empty the
        // interface: nothing is written and changed() stays true.
        if (!m_filter.isEmpty())
            return saved;
        const wj::Result<db::BoundSql> w = where({});
        if (!w.ok())
            return w.error();
        const Status emptied = db::withTransaction(m_store.database(), [&]() -> Status {
            if (Status d = m_store.deleteWorking(*w); !d.ok())
                return d;
            return m_store.storeWorking(m_def.id, m_columns);
        });
        if (!emptied.ok())
            return emptied.error();
        m_changed = false;
        m_unstored = false;
        saved.emptied = true;
        return saved;
    }
    // Typed rows of persons outside the operator's departments would vanish
    // from his view into the table: they are skipped as incomplete rows are.
    // Rows read through the rights' condition need no second look.
    QSet<QString> within;
    const bool checkRights = m_changed && !m_departments.isAll();
    if (checkRights) {
        const wj::Result<QList<InterfaceStore::PayrollKeyRow>> month = m_store.payrollKeys(m_grade, m_month, 0);
        if (!month.ok())
            return month.error();
        for (const InterfaceStore::PayrollKeyRow& p : *month)
            if (m_departments.contains(p.dept))
                within.insert(p.number);
    }
    // Skipped rows stay in m_rows, so the positions returned still fit the grid, but the rewrite
    // leaves them out of the table. Of rows 0 to 3 with row 2 incomplete, skipped is {2} and keep
    // has three rows.
    QList<DataRow> keep;
    for (int r = 0; r < m_rows.size(); ++r) {
        if (incomplete(r)) {
            saved.skipped << r;
        } else if (checkRights && !within.contains(m_rows[r][0].toString())) {
            saved.skipped << r;
            saved.outsideRights << r;
        } else {
            keep << m_rows[r];
        }
    }
    const wj::Result<db::BoundSql> w = where(m_filter);
    if (!w.ok())
        return w.error();
    // Unedited since an import or a replace: the working table already holds it all.
    const bool rewrite = m_changed || !saved.skipped.isEmpty();
    // The delete uses the filter the grid was read with, so rows hidden by it are not touched.
    // Delete, insert and store share one transaction, since a failed insert would otherwise lose
    // the deleted rows.
    const Status written = db::withTransaction(m_store.database(), [&]() -> Status {
        if (rewrite) {
            if (Status d = m_store.deleteWorking(*w); !d.ok())
                return d;
            if (Status in = m_store.insertWorking(m_columns, keep); !in.ok())
                return in;
        }
        return m_store.storeWorking(m_def.id, m_columns);
    });
    if (!written.ok())
        return written.error();
    m_changed = false;
    m_unstored = false;
    return saved;
}

wj::Result<QList<InterfaceData::DuplicateRun>> InterfaceData::duplicateRuns()
{
    // Reads the working table afresh, without the filter and without unsaved grid edits. Comparing
    // neighbours is enough because the rows come ordered by key: A1, a1, B2 in turn make one run,
    // shown as A1 with count 2, as matchKey() ignores case.
    const wj::Result<db::BoundSql> w = where({});
    if (!w.ok())
        return w.error();
    const wj::Result<QList<DataRow>> rows = m_store.workingRows(m_columns, *w, keyColumn());
    if (!rows.ok())
        return rows.error();
    const int key = keyIndex();
    const bool number = m_columns.value(key).number;
    QList<DuplicateRun> runs;
    QString last;
    int count = 0;
    QString shown;
    const auto close = [&] {
        if (count > 1)
            runs << DuplicateRun{shown, count};
    };
    for (const DataRow& r : *rows) {
        const QString k = r[key].isNull() ? QString() : matchKey(r[key], number);
        // last starts empty, so without the count test a first row with an empty key would join a
        // run that does not exist.
        if (count > 0 && k == last) {
            ++count;
            continue;
        }
        close();
        last = k;
        count = 1;
        shown = r[key].toString();
    }
    // A run is closed when the next key differs, so the last one needs this call.
    close();
    return runs;
}

QString InterfaceData::duplicateMessage(const DuplicateRun& run) const
{
    return m_def.name + u"中关联项目"_s + run.key + u"\n重复有"_s + QString::number(run.count) + u"条"_s;
}

QList<int> InterfaceData::replaceableColumns() const
{
    QList<int> out;
    const int key = keyIndex();
    for (int c : m_shown)
        if (c >= 2 && c != key)
            out << c;
    return out;
}

InterfaceData::Replaced InterfaceData::replace(int column, const QString& typed, const db::Condition& condition,
                                               Error* error)
{
    if (!replaceableColumns().contains(column))
        return Replaced::BadValue;
    const DataColumn& c = m_columns[column];
    // An empty number is no number here: the value is written as typed.
    const std::optional<QVariant> typedValue = columnValue(typed, ColumnKind{c.number, c.length});
    if (!typedValue || (c.number && typedValue->isNull()))
        return Replaced::BadValue;
    const QVariant& value = *typedValue;
    const wj::Result<db::BoundSql> w = where(condition);
    if (!w.ok()) {
        if (error)
            *error = w.error();
        return Replaced::BadCondition;
    }
    // The UPDATE goes to the working table and past m_rows: the grid has the new values after
    // show() or applyFilter(), and unsaved cell edits play no part in it.
    const wj::Result<qint64> changed = m_store.updateWorking(c, value, *w);
    if (!changed.ok()) {
        if (error)
            *error = changed.error();
        return Replaced::Failed;
    }
    if (*changed == 0)
        return Replaced::NothingFound;
    m_unstored = true;
    return Replaced::Done;
}

QString InterfaceData::displayText(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size())
        return {};
    const QVariant& v = m_rows[row].value(column);
    if (v.isNull())
        return {};
    const DataColumn& c = m_columns[column];
    if (!c.number)
        return v.toString();
    // Fixed-width definitions show the column's own decimals, the others the item's.
    int decimals = c.decimals;
    if (m_def.kind == SourceKind::FixedWidth)
        for (const InterfaceColumn& d : m_def.columns)
            if (d.itemId == c.itemId)
                decimals = d.decimals.value_or(0);
    const std::optional<money::Decimal> d = money::Decimal::fromText(v.toString());
    if (!d)
        return v.toString();
    // In a column of 2 decimals, 12.345 has scale 3 and is shown in full, so no digit is hidden; a
    // value with fewer gets the column's decimals, at most 6.
    if (decimals > 0) {
        // A value with more decimals than the column shows keeps them.
        if (d->scale() > decimals)
            return d->toString();
        return d->toString(std::min(decimals, 6));
    }
    return text::ansiLeft(d->toString(), std::max(1, c.length));
}

} // namespace wj::closing
