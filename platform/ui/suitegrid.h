#pragma once

#include "platform/ui/flexgrid.h"

#include <QColor>
#include <QHash>
#include <QStringList>

#include <functional>

namespace wj::ui {

// The suite's editable grid: a flex grid whose columns say what may be typed
// into them (a number of at most so many characters and decimals, a text of
// at most so many bytes, or an entry from a drop-down list), whose cell edit
// ends through a check the window supplies (which can refuse it), and whose
// rows are inserted and removed by position. Over the grid's own model or a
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

    // Answers whether the text may end the edit of the cell (row, column in
    // flex-grid coordinates); false keeps the editor open with the text.
    using EditCheck = std::function<bool(int row, int col, const QString& text)>;

    explicit SuiteGrid(QWidget* parent = nullptr);

    void setColumnEntry(int col, ColumnEntry entry);
    ColumnEntry columnEntry(int col) const { return m_entries.value(col); }
    void setEditCheck(EditCheck check) { m_check = std::move(check); }

    // Whether typed text fits a column's entry.
    static bool accepts(const ColumnEntry& entry, const QString& text);

    // Ends the cell edit in progress; false when the check refused it (the
    // editor stays open).
    bool endEdit();
    bool editing() const;
    // The check refused the last edit that tried to end.
    bool editRefused() const { return m_refused; }

    // Rows of the grid's own model, in flex-grid coordinates.
    void insertRow(int row);
    void removeRow(int row);

    // Per-cell text colour of the grid's own model.
    void setCellTextColor(int row, int col, const QColor& color);

private:
    friend class SuiteGridDelegate;
    bool check(int row, int col, const QString& text);

    QHash<int, ColumnEntry> m_entries;
    EditCheck m_check;
    bool m_refused = false;
};

} // namespace wj::ui
