/*
 * Provides test doubles for a grid, a print control, a continuous print window and a printable
 * window, so that print code can run without a printer. A test sets public fields beforehand and
 * reads the recorded calls afterwards. WindowDouble ties them together: it owns its ControlDouble
 * but merely points to a grid and a continuous window, which the test must keep alive.
 */
#pragma once

#include "platform/print/printcontrol.h"
#include "shell/printservice.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>

namespace wj::shell::test {

// A grid of texts with widths and heights, rows[0] the header row.
class TableGrid : public print::GridAccess
{
public:
    TableGrid() = default;
    explicit TableGrid(QList<QStringList> cells) : m_cells(std::move(cells))
    {
        // Sizes come from m_cells because cells has been moved from. The header row decides the
        // column count, and an empty list gives no columns.
        m_heights = QList<int>(m_cells.size(), 300);
        m_widths = QList<int>(m_cells.isEmpty() ? 0 : m_cells[0].size(), 1200);
    }

    int rows() const override { return int(m_cells.size()); }
    int cols() const override { return int(m_widths.size()); }
    // QList::value returns an empty text for a cell outside the grid or past the end of a short
    // row.
    QString textMatrix(int row, int col) const override { return m_cells.value(row).value(col); }
    int colWidth(int col) const override { return m_widths.value(col); }
    void setColWidth(int col, int twips) override
    {
        if (col >= 0 && col < m_widths.size())
            m_widths[col] = twips;
    }
    int rowHeight(int row) const override { return m_heights.value(row); }
    void setRowHeight(int row, int twips) override
    {
        if (row >= 0 && row < m_heights.size())
            m_heights[row] = twips;
    }
    int row() const override { return m_current; }

    int m_current = 1;
    QList<QStringList> m_cells;
    QList<int> m_widths;
    QList<int> m_heights;
};

// A print control that answers from a script and records what it was asked.
class ControlDouble : public print::PrintControl
{
public:
    struct FileCall
    {
        int index;
        QString name;
        int type;
        int size;
        bool operator==(const FileCall&) const = default;
    };

    int rtpPageSetup(int& width, int& height, QString&) override
    {
        // Recorded before a custom result overwrites width and height, so the list shows what the
        // caller passed in.
        setupCalls.append({width, height});
        // Each call uses up one scripted result, and an exhausted script answers as if the dialog
        // was cancelled.
        const int r = setupResults.empty() ? print::code::SetupCancelled : setupResults.front();
        if (!setupResults.empty())
            setupResults.pop_front();
        // The remainder is the paper code with the orientation taken off. Just custom paper
        // changes the sizes; for other results the caller's values stay.
        if (r % print::code::OrientationFactor == print::paper::Custom) {
            width = returnedWidth;
            height = returnedHeight;
        }
        return r;
    }
    int rtpPrinting() override
    {
        // Copied at each print, as the fields may change before the next; the same index in
        // printedRows and printedDialog belongs to the same print.
        printedRows.append(lngrtpBodyRows);
        printedDialog.append(brtpUseSetupDialog);
        return printResult;
    }
    void rtpPrintPreview() override { ++previews; }
    void rtpSetParent(QObject* owner) override { parent = owner; }
    int rtpPrintToFile(int index, const QString& name, int type, int size) override
    {
        fileCalls.append({index, name, type, size});
        return 0;
    }
    void rtpGetMargin(int& l, int& t, int& r, int& b) override
    {
        l = margins[0];
        t = margins[1];
        r = margins[2];
        b = margins[3];
    }
    void rtpSetMargin(int l, int t, int r, int b) override { margins = {l, t, r, b}; }

    std::deque<int> setupResults;
    QList<std::pair<int, int>> setupCalls;
    int returnedWidth = 0;
    int returnedHeight = 0;
    int printResult = print::code::Printed;
    QList<int> printedRows;
    QList<bool> printedDialog;
    int previews = 0;
    QObject* parent = nullptr;
    QList<FileCall> fileCalls;
    // Left, top, right and bottom, with four different defaults so that a swap shows; rtpGetMargin
    // needs all four entries.
    QList<int> margins{7, 8, 9, 10};
};

class ContinuousDouble : public ContinuousPrintWindow
{
public:
    bool bPPrn() const override { return running; }
    int rowsPerPage() const override { return rows; }
    int iStopPrn() const override { return stop; }
    // Just stores the value: bPPrn goes on returning true until the test sets running to false.
    void setIStopPrn(int value) override { stop = value; }
    bool running = true;
    int rows = 25;
    int stop = 0;
};

// The optional fields start empty and the two pointers null, so a test opts in to a header, a grid
// or an export by setting them. The QObject member makes the window impossible to copy.
class WindowDouble : public PrintableWindow
{
public:
    explicit WindowDouble(QString name = QStringLiteral("frmPsnrecord")) : m_name(std::move(name)) {}
    QString windowName() const override { return m_name; }
    QString caption() const override { return m_caption; }
    bool isMdiChild() const override { return true; }
    QObject* previewOwner() override { return &m_owner; }
    print::PrintControl& RTPrn1() override { return control; }
    print::GridAccess* printGrid() override { return grid; }
    std::optional<print::HeaderBlock> Header() const override { return header; }
    std::optional<print::HeaderBlock> Header1() const override { return header1; }
    std::optional<bool> bPPrn() const override { return ownRun; }
    ContinuousPrintWindow* InitGrid() override { return initGrid; }
    std::optional<QList<ExportField>> exportFields() const override { return fields; }

    QString m_name;
    QString m_caption = QStringLiteral("人员档案");
    QObject m_owner;
    ControlDouble control;
    print::GridAccess* grid = nullptr;
    std::optional<print::HeaderBlock> header;
    std::optional<print::HeaderBlock> header1;
    std::optional<bool> ownRun;
    ContinuousPrintWindow* initGrid = nullptr;
    std::optional<QList<ExportField>> fields;
};

} // namespace wj::shell::test
