#pragma once

#include "platform/core/result.h"
#include "platform/db/dialect.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace wj::db {

class SuiteDatabase;

// A client-side row set: every row is read into memory when it opens, moves
// are free, and changes are written back to its table by key with bound values.
// A recordset opened from a SELECT without a table is read-only.
//
// Writing back: with a primary key the row is found by its key; without one
// by all of its original values, so a row that someone else changed in the
// meantime is not overwritten (ErrorClass::RowConflict).
class SuiteRecordset
{
public:
    SuiteRecordset() = default;

    bool isOpen() const { return m_open; }
    QString error() const { return m_error; }
    // The last failure of its kind (a row held elsewhere is Busy), the text its detail.
    Error failure() const;
    void Close();

    // Position. Bof/Eof (BOF/EOF) are true on an empty set.
    int RecordCount() const { return static_cast<int>(m_rows.size()); }
    bool Bof() const { return m_pos < 0 || m_rows.isEmpty(); }
    bool Eof() const { return m_pos >= RecordCount() || m_rows.isEmpty(); }
    void MoveFirst() { m_pos = 0; }
    void MoveLast() { m_pos = RecordCount() - 1; if (m_pos < 0) m_pos = 0; }
    void MoveNext() { if (m_pos < RecordCount()) ++m_pos; }
    void MovePrevious() { if (m_pos >= 0) --m_pos; }
    // Zero-based index of the current row.
    int position() const { return m_pos; }
    void setPosition(int row) { m_pos = row; }

    // Fields, by name without regard to case.
    int fieldCount() const { return static_cast<int>(m_names.size()); }
    const QStringList& fieldNames() const { return m_names; }
    int fieldIndex(const QString& name) const;
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    QVariant value(int field) const;
    QVariant value(const QString& field) const;
    QVariant operator[](const QString& field) const { return value(field); }
    // Value of a field on any row.
    QVariant valueAt(int row, int field) const;
    const QList<QList<QVariant>>& rows() const { return m_rows; }

    // Moves to the first row at or after the current one whose column equals
    // value (text compared without regard to case). Not found: EOF.
    bool find(const QString& column, const QVariant& value);
    // The same, searching from the first row.
    bool findFirst(const QString& column, const QVariant& value);

    // Editing. Setting a field on a current row begins an edit by itself.
    bool AddNew();
    bool Edit();
    bool setValue(const QString& field, const QVariant& value);
    bool Update();
    void CancelUpdate();
    bool Delete();
    bool editable() const { return !m_table.isEmpty(); }

    // Reads the rows again with the same statement.
    bool Requery();

private:
    friend class SuiteDatabase;
    enum class Mode { None, Edit, Add };
    bool prepareWriteBack();
    bool setFailure(const QString& text, ErrorClass cls = ErrorClass::Other);
    QString keyCondition(const QList<QVariant>& original, QVariantList& params) const;

    SuiteDatabase* m_db = nullptr;
    bool m_open = false;
    QString m_sql;
    QVariantList m_params;
    QString m_table;
    QStringList m_names;
    QList<QList<QVariant>> m_rows;
    int m_pos = 0;
    QString m_error;
    ErrorClass m_errorClass = ErrorClass::None;

    Mode m_mode = Mode::None;
    QList<QVariant> m_buffer;
    QList<bool> m_dirty;

    bool m_keysKnown = false;
    QList<int> m_keyFields;         // indexes into m_names of the primary key
    QStringList m_tableColumns;     // columns of m_table that this set carries
    QString m_identityColumn;       // filled by the database on insert
};

} // namespace wj::db
