#pragma once

#include "platform/ui/flexgrid.h"

#include <QColor>
#include <QHash>
#include <QStringList>

namespace wj::ui {

// The suite's editable grid: a flex grid whose columns say what may be typed
// into them (a number of at most so many characters and decimals, a text of
// at most so many bytes, or an entry from a drop-down list), whose cell edit
// ends only with a text its column takes, and whose rows are inserted and
// removed by position. Over the grid's own model or a
// lazy model of the window's.
class SuiteGrid : public FlexGrid
{
    Q_OBJECT

public:
    struct ColumnEntry
    {
        enum class Kind
        {
            ReadOnly,
            Text,   // at most `length` GBK bytes
            Number, // digits, one point, a leading minus; at most `length` characters, `decimals` after the point
            List,   // one of `choices`, or text of at most `length` bytes typed
        };
        Kind kind = Kind::Text;
        int length = 0;
        int decimals = 0;
        QStringList choices;
    };

    explicit SuiteGrid(QWidget* parent = nullptr);

    // Also makes the column of the grid's own model editable, or read-only.
    void setColumnEntry(int col, ColumnEntry entry);
    ColumnEntry columnEntry(int col) const { return m_entries.value(col); }

    // Whether typed text fits a column's entry.
    static bool accepts(const ColumnEntry& entry, const QString& text);

    // Ends the cell edit in progress; false when its column refused the text
    // (the editor stays open).
    bool endEdit();
    bool editing() const;
    // The column refused the last edit that tried to end.
    bool editRefused() const { return m_refused; }

    // Rows of the grid's own model, in flex-grid coordinates.
    void insertRow(int row);
    void removeRow(int row);

    // Per-cell text colour of the grid's own model.
    void setCellTextColor(int row, int col, const QColor& color);

private:
    friend class SuiteGridDelegate;
    bool check(int col, const QString& text);

    QHash<int, ColumnEntry> m_entries;
    bool m_refused = false;
};

} // namespace wj::ui
