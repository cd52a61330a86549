#pragma once

#include <QList>
#include <QString>

#include <optional>

class QObject;

// What the module's print, preview, export and layout services need of a grid and of
// the print control, without linking any widget. The windows hand in adapters over
// their FlexGrid (platform/ui/flexgridaccess.h) and a GridPrinter (platform/ui/gridprinter.h);
// tests hand in doubles.
namespace wj::print {

// A grid in the flex-grid vocabulary: row 0 is the header row, widths and heights are
// in twips. Reading never touches widgets' painting, so a grid over a large model
// answers from every row the model holds.
class GridAccess
{
public:
    virtual ~GridAccess() = default;

    virtual int rows() const = 0;
    virtual int cols() const = 0;
    // The cell's text as the grid shows it.
    virtual QString textMatrix(int row, int col) const = 0;
    // -1 is the grid's default width.
    virtual int colWidth(int col) const = 0;
    virtual void setColWidth(int col, int twips) = 0;
    virtual int rowHeight(int row) const = 0;
    virtual void setRowHeight(int row, int twips) = 0;
    // The current row; 0 when there is no valid current row.
    virtual int row() const = 0;
};

// One cell of a multi-level header: level 0 is the top line; a cell spans levels
// downwards and grid columns to the right.
struct HeaderCell
{
    int level = 0;
    int col = 0;
    int levelSpan = 1;
    int colSpan = 1;
    QString text;
};

// A multi-level grid header ("工资H标志") or the pay-slip header printed before every
// row (print type 5). Columns are the grid's columns.
struct HeaderBlock
{
    int levels = 0;
    QList<HeaderCell> cells;
    bool isEmpty() const { return levels <= 0 || cells.isEmpty(); }
};

// Field types of an export column, as FieldTypeCode gives them.
namespace fieldtype {
inline constexpr int Boolean = 1;
inline constexpr int Byte = 2;
inline constexpr int Long = 4;
inline constexpr int Double = 7;
inline constexpr int Text = 10;
} // namespace fieldtype

// Codes of the control's page setup and print calls.
namespace code {
inline constexpr int NoPrinter = -1;
inline constexpr int SetupCancelled = 1002;
inline constexpr int Printed = 1;
inline constexpr int PrintCancelled = 1000;
inline constexpr int PrinterFailed = 5;
// rtpPageSetup: orientation * OrientationFactor + paper code.
inline constexpr int OrientationFactor = 65536;
// rtpPrintToFile indexes.
inline constexpr int BeginColumns = -1;
inline constexpr int RunExport = -2;
} // namespace code

// Paper codes of printex.cpapertype that the control knows.
namespace paper {
inline constexpr int Letter = 1;
inline constexpr int Legal = 5;
inline constexpr int A3 = 8;
inline constexpr int A4 = 9;
inline constexpr int A5 = 11;
inline constexpr int B5 = 13;
// Own size: width and height in tenths of a millimetre.
inline constexpr int Custom = 256;
} // namespace paper

// The grid print control of a business or report window (its RTPrn1). Its settings
// stay between calls, which the continuous print relies on. Property names are the
// suite control's; the service sets them before every call.
class PrintControl
{
public:
    virtual ~PrintControl() = default;

    // The grid to print or export; not owned.
    const GridAccess* objrtpBodyGrid = nullptr;
    // Printed above the grid (multi-level header), or before every row for type 5.
    std::optional<HeaderBlock> objrtpHeader;
    // Rows of zero height are left out of print, preview and export.
    bool brtpDelRowHeightIs0 = true;
    // The database file whose table holds the header row the templates read.
    QString strrtpTempBase;
    // Template files; empty or missing means the default pair.
    QString strrtpTitleTempletFile;
    QString strrtpTailTempletFile;
    QString strrtpTitleTempTable = QStringLiteral("print");
    QString strrtpTailTempTable = QStringLiteral("print");
    // 1 ordinary, 5 pay slips.
    int lngrtpType = 1;
    // 1: every cell framed.
    int lngrtpBorderType = 1;
    // A printex paper code; unknown codes print on A4 and are kept.
    int lngrtpPaperSize = paper::A4;
    // 0 portrait, 1 landscape.
    int lngrtpPaperOrient = 0;
    // Grid rows repeated at the top of every page: Begin up to, not including, End (0 and 1:
    // the caption row, the only row repeated). Begin > End repeats the caption row too.
    int lngrtpBodyRepeatBegin = 0;
    int lngrtpBodyRepeatEnd = -1;
    // Body rows per page; 0: as many as fit.
    int lngrtpBodyRows = 0;
    // Whether rtpPrinting shows the print dialog first.
    bool brtpUseSetupDialog = true;

    // Page setup. width and height carry the own paper size (tenths of a millimetre)
    // in and out. Returns code::NoPrinter, code::SetupCancelled, or
    // orientation * code::OrientationFactor + paper code.
    virtual int rtpPageSetup(int& width, int& height, QString& text) = 0;
    // Prints; code::Printed, code::PrintCancelled or code::PrinterFailed.
    virtual int rtpPrinting() = 0;
    virtual void rtpPrintPreview() = 0;
    // The owner of the preview window (a widget).
    virtual void rtpSetParent(QObject* owner) = 0;
    // index code::BeginColumns starts a column list of size columns; 0, 1, ... define
    // output columns (name, FieldTypeCode type, size); code::RunExport asks for a file
    // and writes it. Returns 0 on success or when the operator cancelled, else non-zero
    // after the control has shown the failure.
    virtual int rtpPrintToFile(int index, const QString& name, int type, int size) = 0;
    // Margins, left, top, right, bottom, in millimetres.
    virtual void rtpGetMargin(int& left, int& top, int& right, int& bottom) = 0;
    virtual void rtpSetMargin(int left, int top, int right, int bottom) = 0;
};

} // namespace wj::print
