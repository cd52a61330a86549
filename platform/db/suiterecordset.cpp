/*
 * Keeps a query's rows in memory, lets callers move over them and writes changes back to one table
 * a row at a time. AddNew() or Edit() opens a buffer with a dirty flag for each field; setValue()
 * fills it, value() reads from it while it is open, and Update() turns the dirty fields into an
 * INSERT or UPDATE. prepareWriteBack() works out the key columns once, and keyCondition() uses
 * them to find the row in the database. CancelUpdate() drops the buffer and leaves the stored rows
 * alone.
 */
#include "platform/db/suiterecordset.h"

#include "platform/db/suitedatabase.h"

namespace wj::db {

using namespace Qt::Literals::StringLiterals;

namespace {

// Null equals only null. Two texts are compared without regard to case, so "12.0" and "12" differ,
// while the text "12.0" and the number 12 are equal because both convert to double. Values that do
// not both convert are compared as text.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    const auto isText = [](const QVariant& v) { return v.typeId() == QMetaType::QString; };
    if (isText(a) && isText(b))
        return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA);
    const double y = b.toDouble(&okB);
    if (okA && okB && !(isText(a) && isText(b)))
        return x == y;
    return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
}

} // namespace

void SuiteRecordset::Close()
{
    m_open = false;
    m_rows.clear();
    m_names.clear();
    m_mode = Mode::None;
    m_pos = 0;
}

int SuiteRecordset::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant SuiteRecordset::value(int field) const
{
    if (m_mode != Mode::None && field >= 0 && field < m_buffer.size())
        return m_buffer[field];
    if (m_pos < 0 || m_pos >= RecordCount() || field < 0 || field >= fieldCount())
        return {};
    return m_rows[m_pos][field];
}

QVariant SuiteRecordset::value(const QString& field) const
{
    return value(fieldIndex(field));
}

QVariant SuiteRecordset::valueAt(int row, int field) const
{
    if (row < 0 || row >= RecordCount() || field < 0 || field >= fieldCount())
        return {};
    return m_rows[row][field];
}

// Begins with the current row itself: to get the next match, the caller moves on one row first.
// Without a match the position ends past the last row, at 3 for three rows. A missing field also
// gives false, but sets the error and leaves the position.
bool SuiteRecordset::find(const QString& column, const QVariant& value)
{
    const int f = fieldIndex(column);
    if (f < 0)
        return setFailure(u"no such field: "_s + column);
    for (int r = qMax(0, m_pos); r < RecordCount(); ++r) {
        if (sameValue(m_rows[r][f], value)) {
            m_pos = r;
            return true;
        }
    }
    m_pos = RecordCount();
    return false;
}

bool SuiteRecordset::findFirst(const QString& column, const QVariant& value)
{
    m_pos = 0;
    return find(column, value);
}

bool SuiteRecordset::setFailure(const QString& text, ErrorClass cls)
{
    m_error = text;
    m_errorClass = cls;
    return false;
}

Error SuiteRecordset::failure() const
{
    ExecResult r;
    r.error = m_error;
    r.errorClass = m_errorClass == ErrorClass::None ? ErrorClass::Other : m_errorClass;
    return r.failure();
}

bool SuiteRecordset::prepareWriteBack()
{
    if (m_table.isEmpty() || !m_db)
        return setFailure(u"recordset is read-only"_s);
    if (m_keysKnown)
        return true;
    const QList<ColumnInfo> cols = m_db->columns(m_table);
    if (cols.isEmpty())
        return setFailure(u"no such table: "_s + m_table);
    m_keyFields.clear();
    m_tableColumns.clear();
    m_identityColumn.clear();
    // A key column the SELECT left out makes the others unusable: with a key of year and person, a
    // condition on year alone would reach every person of that year. The key is then dropped, and
    // keyCondition() compares all the table's selected columns.
    bool keyComplete = true;
    for (const ColumnInfo& c : cols) {
        const int f = fieldIndex(c.name);
        if (f >= 0)
            m_tableColumns << m_names[f];
        if (c.identity)
            m_identityColumn = c.name;
        if (c.primaryKey) {
            if (f >= 0)
                m_keyFields << f;
            else
                keyComplete = false;
        }
    }
    if (!keyComplete)
        m_keyFields.clear();
    m_keysKnown = true;
    return true;
}

// Without a primary key a row is known by all its original values.
QString SuiteRecordset::keyCondition(const QList<QVariant>& original, QVariantList& params) const
{
    const bool sqlite = m_db->isSqlite();
    QStringList parts;
    auto add = [&](int f) {
        const QVariant& v = original[f];
        // "= NULL" is never true in SQL, so a null takes IS NULL and adds no value, which keeps
        // placeholders and params in step.
        if (v.isNull()) {
            parts << m_names[f] + u" IS NULL"_s;
        } else {
            parts << m_names[f] + u" = ?"_s;
            params << v;
        }
    };
    if (!m_keyFields.isEmpty()) {
        for (int f : m_keyFields)
            add(f);
    } else {
        for (const QString& c : m_tableColumns)
            add(fieldIndex(c));
    }
    Q_UNUSED(sqlite);
    return parts.join(u" AND "_s);
}

// No field is dirty at first, and Update() leaves such fields out of the INSERT so that the
// database's defaults fill them. An edit still open is discarded.
bool SuiteRecordset::AddNew()
{
    if (!m_open || !prepareWriteBack())
        return false;
    m_mode = Mode::Add;
    m_buffer = QList<QVariant>(fieldCount());
    m_dirty = QList<bool>(fieldCount(), false);
    return true;
}

bool SuiteRecordset::Edit()
{
    if (!m_open || !prepareWriteBack())
        return false;
    if (Bof() || Eof())
        return setFailure(u"no current row"_s);
    if (m_mode == Mode::None) {
        m_mode = Mode::Edit;
        m_buffer = m_rows[m_pos];
        m_dirty = QList<bool>(fieldCount(), false);
    }
    return true;
}

bool SuiteRecordset::setValue(const QString& field, const QVariant& value)
{
    const int f = fieldIndex(field);
    if (f < 0)
        return setFailure(u"no such field: "_s + field);
    if (m_mode == Mode::None && !Edit())
        return false;
    m_buffer[f] = value;
    m_dirty[f] = true;
    return true;
}

void SuiteRecordset::CancelUpdate()
{
    m_mode = Mode::None;
    m_buffer.clear();
    m_dirty.clear();
}

// After a failed statement the mode and buffer stay, so the caller can correct a value and try
// again, or call CancelUpdate().
bool SuiteRecordset::Update()
{
    if (m_mode == Mode::None)
        return true;
    QStringList cols;
    QVariantList params;
    for (int f = 0; f < fieldCount(); ++f) {
        if (!m_dirty[f] || !m_tableColumns.contains(m_names[f]))
            continue;
        cols << m_names[f];
        params << m_buffer[f];
    }

    if (m_mode == Mode::Edit) {
        if (cols.isEmpty()) {
            CancelUpdate();
            return true;
        }
        QStringList sets;
        for (const QString& c : cols)
            sets << c + u" = ?"_s;
        // Built from the stored row, not the buffer, so that a changed key column still finds the
        // old row. Its values are appended behind those of SET, in the order of the placeholders.
        const QString where = keyCondition(m_rows[m_pos], params);
        const ExecResult r =
            m_db->execute(u"UPDATE "_s + m_table + u" SET "_s + sets.join(u", "_s) + u" WHERE "_s + where, params);
        if (!r.ok)
            return setFailure(r.error, r.errorClass);
        // An UPDATE that matches nothing is a success to the database, so the conflict is put into
        // its last error by hand.
        if (r.rowsAffected == 0) {
            m_db->fail(u"the row was changed or removed by another user"_s, ErrorClass::RowConflict);
            return setFailure(m_db->lastError(), m_db->lastErrorClass());
        }
        m_rows[m_pos] = m_buffer;
        CancelUpdate();
        return true;
    }

    // A new row.
    QString sql;
    if (cols.isEmpty()) {
        sql = u"INSERT INTO "_s + m_table + u" DEFAULT VALUES"_s;
    } else {
        QStringList marks;
        for (qsizetype i = 0; i < cols.size(); ++i)
            marks << u"?"_s;
        sql = u"INSERT INTO "_s + m_table + u" ("_s + cols.join(u", "_s) + u") VALUES ("_s + marks.join(u", "_s)
              + u')';
    }
    QVariant newId;
    if (!m_identityColumn.isEmpty()) {
        const Result<QVariant> key = m_db->insertReturningKey(sql, params, m_identityColumn);
        if (!key.ok())
            return setFailure(key.error().detail, m_db->lastErrorClass());
        newId = key.value();
    } else {
        const ExecResult r = m_db->execute(sql, params);
        if (!r.ok)
            return setFailure(r.error, r.errorClass);
    }
    QList<QVariant> row = m_buffer;
    // A key the caller set stays; otherwise the generated one goes into the row, where the
    // read-back below needs it.
    if (!m_identityColumn.isEmpty()) {
        const int f = fieldIndex(m_identityColumn);
        if (f >= 0 && !m_dirty[f])
            row[f] = newId;
    }
    // Read the row back so that defaults and the rounding of amounts show.
    if (!m_keyFields.isEmpty()) {
        // Exactly one row must come back. If the read fails, the new row keeps the buffer's values
        // and Update() still succeeds, the insert being done.
        QVariantList keyParams;
        const QString where = keyCondition(row, keyParams);
        QList<QList<QVariant>> fresh;
        QStringList names;
        if (m_db->run(u"SELECT "_s + m_tableColumns.join(u", "_s) + u" FROM "_s + m_table + u" WHERE "_s + where,
                      keyParams, &fresh, &names)
                .ok
            && fresh.size() == 1) {
            for (int i = 0; i < names.size(); ++i) {
                const int f = fieldIndex(names[i]);
                if (f >= 0)
                    row[f] = fresh.first()[i];
            }
        }
    }
    m_rows.append(row);
    m_pos = RecordCount() - 1;
    CancelUpdate();
    return true;
}

bool SuiteRecordset::Delete()
{
    if (!m_open || !prepareWriteBack())
        return false;
    if (Bof() || Eof())
        return setFailure(u"no current row"_s);
    CancelUpdate();
    QVariantList params;
    const QString where = keyCondition(m_rows[m_pos], params);
    const ExecResult r = m_db->execute(u"DELETE FROM "_s + m_table + u" WHERE "_s + where, params);
    if (!r.ok)
        return setFailure(r.error, r.errorClass);
    if (r.rowsAffected == 0) {
        m_db->fail(u"the row was changed or removed by another user"_s, ErrorClass::RowConflict);
        return setFailure(m_db->lastError(), m_db->lastErrorClass());
    }
    // The position is not moved: after deleting row 1 of rows 0 to 2 it points at the former row
    // 2, and after deleting the last row it stands past the end.
    m_rows.removeAt(m_pos);
    return true;
}

// Replaces the whole object, so the position and an unsaved buffer are lost. It works after
// Close() too, which leaves the query, its values and the table in place.
bool SuiteRecordset::Requery()
{
    if (!m_db)
        return setFailure(u"recordset is not open"_s);
    *this = m_db->openRecordset(m_sql, m_params, m_table);
    return m_open;
}

} // namespace wj::db
