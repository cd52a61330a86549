/*
 * Lays a grid out on paper for a printer, a preview or a PDF, or writes it as CSV or an xlsx
 * workbook. The paper routes all end in paint(), which sorts the grid into visible columns and row
 * lists, cuts the body into pages and only then draws, so the page total is known on page one. The
 * spreadsheet routes work from a plan of visible columns and rows instead. Paper, margins and
 * column definitions stay in the GridPrinter between calls: page setup stores what later jobs
 * apply, and columns must be defined before the export is run.
 */
#include "platform/ui/gridprinter.h"

#include "platform/print/printheaderstore.h"
#include "platform/text/gbktext.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/statusbar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QAction>
#include <QCoreApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QUuid>
#include <QWidget>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>

namespace wj::ui {

using namespace Qt::Literals::StringLiterals;
namespace fieldtype = print::fieldtype;

// --- printers ----------------------------------------------------------------------------

namespace {

// Builds a new QPrinter for the system's default printer on every call. Without a default printer
// the result is null, which callers turn into their own return codes.
class SystemPrinters final : public PrinterProvider
{
public:
    std::unique_ptr<QPrinter> printer() override
    {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            return nullptr;
        return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
};

// Returns a reference to the pointer, so the same slot serves for reading and for replacing the
// provider.
PrinterProvider*& currentProvider()
{
    static PrinterProvider* provider = nullptr;
    return provider;
}

} // namespace

// Falls back to the system printers while no provider is set, so callers can use the reference
// without a check.
PrinterProvider& PrinterProvider::current()
{
    static SystemPrinters system;
    return currentProvider() ? *currentProvider() : system;
}

// Ownership stays with the caller: the provider must live until another one is set. Passing null
// brings the system printers back.
void PrinterProvider::setCurrent(PrinterProvider* provider)
{
    currentProvider() = provider;
}

std::unique_ptr<QPrinter> PdfFilePrinter::printer()
{
    auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Naming the format here gives PDF output whatever suffix the path has.
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setOutputFileName(m_path);
    return p;
}

// --- pages -------------------------------------------------------------------------------

QPageSize GridPrinter::pageSize(int code, int width, int height)
{
    // Must list the same sizes as paperCode(), or a size picked in page setup would not survive
    // the way back. A4 has no case of its own here: it is the default, and also stands in for a
    // custom size without positive dimensions.
    switch (code) {
    case print::paper::Letter:
        return QPageSize(QPageSize::Letter);
    case print::paper::Legal:
        return QPageSize(QPageSize::Legal);
    case print::paper::A3:
        return QPageSize(QPageSize::A3);
    case print::paper::A5:
        return QPageSize(QPageSize::A5);
    case print::paper::B5:
        return QPageSize(QPageSize::B5);
    case print::paper::Custom:
        // Custom sizes are kept in tenths of a millimetre: 2100 by 2970 becomes 210 by 297 mm.
        // ExactMatch keeps Qt from snapping a near fit to a standard size.
        if (width > 0 && height > 0)
            return QPageSize(QSizeF(width / 10.0, height / 10.0), QPageSize::Millimeter, QString(),
                             QPageSize::ExactMatch);
        return QPageSize(QPageSize::A4);
    default:
        return QPageSize(QPageSize::A4);
    }
}

int GridPrinter::paperCode(const QPageSize& size)
{
    switch (size.id()) {
    case QPageSize::Letter:
        return print::paper::Letter;
    case QPageSize::Legal:
        return print::paper::Legal;
    case QPageSize::A3:
        return print::paper::A3;
    case QPageSize::A4:
        return print::paper::A4;
    case QPageSize::A5:
        return print::paper::A5;
    case QPageSize::B5:
        return print::paper::B5;
    // A size without a code is reported as custom; rtpPageSetup() then records its dimensions so
    // that pageSize() can rebuild it.
    default:
        return print::paper::Custom;
    }
}

GridPrinter::GridPrinter(QObject* parent) : QObject(parent)
{
    setObjectName(u"RTPrn1"_s);
}

GridPrinter::~GridPrinter() = default;

void GridPrinter::applyLayout(QPrinter& printer) const
{
    const QPageLayout layout(pageSize(lngrtpPaperSize, customWidth, customHeight),
                             lngrtpPaperOrient == 1 ? QPageLayout::Landscape : QPageLayout::Portrait, m_margins,
                             QPageLayout::Millimeter);
    printer.setPageLayout(layout);
}

// Rounds to whole millimetres. Page setup can leave fractions in m_margins, so 12.7 reads as 13,
// and passing the values back through rtpSetMargin() drops the fraction for good.
void GridPrinter::rtpGetMargin(int& left, int& top, int& right, int& bottom)
{
    left = qRound(m_margins.left());
    top = qRound(m_margins.top());
    right = qRound(m_margins.right());
    bottom = qRound(m_margins.bottom());
}

void GridPrinter::rtpSetMargin(int left, int top, int right, int bottom)
{
    m_margins = QMarginsF(left, top, right, bottom);
}

// Joins text and number without a separator, so "List" and 3 give "List3". An empty text clears
// the name whatever the number is, and rtpPrinting() then leaves the printer's document name
// alone.
void GridPrinter::setJobName(const QString& text, int number)
{
    m_jobName = text.isEmpty() ? QString() : text + QString::number(number);
}

// The owner parents the dialogs and is handed to the status bar notice after an export. One that
// is not a widget is accepted; the casts then yield null and the dialogs open without a parent.
void GridPrinter::rtpSetParent(QObject* owner)
{
    m_owner = owner;
}

// Shows the page setup dialog with the stored settings and takes them over only when it is
// accepted; a cancel returns before paper, orientation and margins are touched. The result packs
// both choices into one number: orientation (1 for landscape, 0 for portrait) times
// OrientationFactor, plus the paper code.
int GridPrinter::rtpPageSetup(int& width, int& height, QString& text)
{
    Q_UNUSED(text)
    std::unique_ptr<QPrinter> printer = PrinterProvider::current().printer();
    if (!printer)
        return print::code::NoPrinter;
    // The caller's dimensions count only while the stored paper is custom, and only when both
    // exceed 2; otherwise the previous custom size stays in force.
    if (lngrtpPaperSize == print::paper::Custom && width > 2 && height > 2) {
        customWidth = width;
        customHeight = height;
    }
    applyLayout(*printer);
    QPageSetupDialog dialog(printer.get(), qobject_cast<QWidget*>(m_owner.data()));
    dialog.setObjectName(u"rtpPageSetup"_s);
    if (MessageService::current().exec(dialog) != QDialog::Accepted)
        return print::code::SetupCancelled;
    const QPageLayout layout = printer->pageLayout();
    const int code = paperCode(layout.pageSize());
    // width and height are written back only for a custom result, in the tenths of a millimetre
    // pageSize() expects. For a standard size the caller's values stay as they were.
    if (code == print::paper::Custom) {
        const QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
        width = qRound(mm.width() * 10);
        height = qRound(mm.height() * 10);
        customWidth = width;
        customHeight = height;
    }
    lngrtpPaperSize = code;
    lngrtpPaperOrient = layout.orientation() == QPageLayout::Landscape ? 1 : 0;
    m_margins = layout.margins(QPageLayout::Millimeter);
    return lngrtpPaperOrient * print::code::OrientationFactor + code;
}

// Applies the stored layout before the dialog opens, so the dialog starts from it and choices made
// there win for this job. Unlike rtpPageSetup(), nothing is copied back into the stored settings.
// A missing printer and a failed paint() both return PrinterFailed; a cancel has its own code.
int GridPrinter::rtpPrinting()
{
    std::unique_ptr<QPrinter> printer = PrinterProvider::current().printer();
    if (!printer)
        return print::code::PrinterFailed;
    applyLayout(*printer);
    if (!m_jobName.isEmpty())
        printer->setDocName(m_jobName);
    if (brtpUseSetupDialog) {
        QPrintDialog dialog(printer.get(), qobject_cast<QWidget*>(m_owner.data()));
        dialog.setObjectName(u"rtpPrinting"_s);
        if (MessageService::current().exec(dialog) != QDialog::Accepted)
            return print::code::PrintCancelled;
    }
    return paint(*printer) ? print::code::Printed : print::code::PrinterFailed;
}

// Previews on a PDF-format printer, so no installed printer is needed. The dialog asks for its
// pages through paintRequested, and each request runs the whole of paint() with the settings as
// they are then.
void GridPrinter::rtpPrintPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    applyLayout(printer);
    QPrintPreviewDialog dialog(&printer, qobject_cast<QWidget*>(m_owner.data()));
    dialog.setObjectName(u"rtpPrintPreview"_s);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { paint(*p); });
    // A whole page in the window is too small to read: the page's width fills it.
    if (auto* preview = dialog.findChild<QPrintPreviewWidget*>())
        preview->fitToWidth();
    // The action is found by its text, so it has to pass through the same translation context as
    // the dialog's own. Checking it makes the toolbar agree with the zoom set above.
    const QString fitWidth = QCoreApplication::translate("QPrintPreviewDialog", "Fit width");
    for (QAction* a : dialog.findChildren<QAction*>())
        if (a->isCheckable() && a->text() == fitWidth)
            a->setChecked(true);
    MessageService::current().exec(dialog);
}

// --- what a page shows ---------------------------------------------------------------------

namespace {

// One text of a title or tail block. Texts with the same line number share one strip across the
// page and differ only in alignment and size.
struct PlacedText
{
    int line = 1;
    Qt::Alignment align = Qt::AlignLeft;
    double size = 10;
    QString text;
};

const char* const defaultTitle = "1 center 16 {str1}\n"
                                 "2 left 10 {dw}\n2 center 10 {sdate}\n2 right 10 {m}\n"
                                 "3 left 10 {dep}\n3 center 10 {str2}\n3 right 10 {psn}\n"
                                 "4 left 10 {str3}\n4 right 10 {str4}\n";
const char* const defaultTail = "1 left 10 {p_n}\n1 center 10 第{page}页 共{pages}页\n1 right 10 {p_date}\n";

// Reads one PlacedText per line and skips blank lines, lines starting with # and those with fewer
// than three fields. An unknown alignment means left, and a size that is not a number becomes 0
// and is raised to 4. A line with no text after its size still takes up height in the block.
QList<PlacedText> parseTemplate(const QString& source)
{
    QList<PlacedText> out;
    for (const QString& raw : source.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
        if (parts.size() < 3)
            continue;
        PlacedText t;
        t.line = parts[0].toInt();
        const QString align = parts[1].toLower();
        t.align = align == u"center"_s ? Qt::AlignHCenter : align == u"right"_s ? Qt::AlignRight : Qt::AlignLeft;
        t.size = std::clamp(parts[2].toDouble(), 4.0, 72.0);
        // The text is everything after the third field, blanks included.
        qsizetype at = 0;
        for (int i = 0; i < 3; ++i) {
            // Searching on from the end of the previous field keeps equal fields apart: in "1 left
            // 10 10 pages" the text found is "10 pages". Spaces inside the text survive, which
            // joining the split parts would not ensure.
            at = line.indexOf(parts[i], at) + parts[i].size();
        }
        t.text = line.mid(at).trimmed();
        out.append(t);
    }
    return out;
}

// An empty path or a file that cannot be opened falls back to the built-in template.
QList<PlacedText> readTemplate(const QString& path, const char* fallback)
{
    QFile f(path);
    if (!path.isEmpty() && f.open(QIODevice::ReadOnly)) {
        // Our templates are UTF-8; one saved by an older editor in GBK reads too.
        const QByteArray bytes = f.readAll();
        // Stateless makes a sequence cut off at the end of the file count as an error instead of
        // waiting for more bytes. decode() works lazily, so the result must be stored as a QString
        // before hasError() means anything.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString text = utf8.decode(bytes);
        return parseTemplate(utf8.hasError() ? wj::text::decodeTextFile(bytes) : text);
    }
    return parseTemplate(QString::fromUtf8(fallback));
}

// Only the table name "print", in any letter case, has values. Any other name gives an empty hash,
// and substitute() then blanks the column placeholders.
QHash<QString, QString> headerValues(const QString& base, const QString& table)
{
    if (table.compare(u"print"_s, Qt::CaseInsensitive) != 0)
        return {};
    return print::latestPrintHeader(base);
}

QString substitute(QString text, const QHash<QString, QString>& values, int page, int pages)
{
    // Columns without a header row print empty.
    static const QStringList columns{u"dep"_s,  u"psn"_s,  u"dw"_s,   u"m"_s,    u"p_n"_s,  u"p_date"_s,
                                     u"sdate"_s, u"str1"_s, u"str2"_s, u"str3"_s, u"str4"_s, u"strtop"_s};
    for (const QString& column : columns)
        text.replace(u'{' + column + u'}', values.value(column));
    // The closing brace is part of the search, so {page} does not touch {pages}. Column values go
    // in first, so a {page} inside such a value is replaced too.
    text.replace(u"{page}"_s, QString::number(page));
    text.replace(u"{pages}"_s, QString::number(pages));
    return text;
}

// Adds up the tallest text of each line at 1.6 times its size. drawBlock in paint() uses the same
// factor and must keep doing so, because the body starts at this height and the tail is placed by
// it.
double blockHeight(const QList<PlacedText>& texts)
{
    QHash<int, double> lines;
    for (const PlacedText& t : texts)
        lines[t.line] = std::max(lines.value(t.line), t.size * 1.6);
    double h = 0;
    for (double v : lines)
        h += v;
    return h;
}

// Decides the right alignment of body cells. Thousands separators are ignored, so "1,234.50"
// counts as a number, and so does a code such as 00123.
bool looksNumeric(const QString& text)
{
    if (text.isEmpty())
        return false;
    bool ok = false;
    QString t = text;
    t.remove(u',');
    t.toDouble(&ok);
    return ok;
}

// The printable rows and columns of a grid, in points.
struct Sheet
{
    // Grid column numbers in ascending order without the zero-width ones; colWidth runs parallel
    // to it, in unscaled points.
    QList<int> cols;
    QList<double> colWidth;
    double totalWidth = 0;
    // Above the body rows of every page, and of the first page only.
    QList<int> topRows;
    QList<int> firstPageRows;
    QList<int> bodyRows;
    double rowHeight(const print::GridAccess& grid, int row) const
    {
        const int h = grid.rowHeight(row);
        // Twips to points at 20 to 1. A negative height means the default of 300 twips, or 15
        // points, while 0 stays 0.
        return (h < 0 ? 300 : h) / 20.0;
    }
    double height(const print::GridAccess& grid, const QList<int>& rows, double scale) const
    {
        double h = 0;
        for (int r : rows)
            h += rowHeight(grid, r) * scale;
        return h;
    }
};

// Whether the window's repeated rows hold the caption row. They are the rows
// from Begin up to, not including, End: Begin 0 and End n are the n leading
// rows, End 1 the caption alone. Row 0 is the only caption row of a grid, and a
// body row (a person) above every page is never meant: a longer range repeats
// the caption. Begin > End, the control's state before a window sets it,
// repeats the caption too.
bool repeatsCaption(const print::PrintControl& c)
{
    if (c.lngrtpBodyRepeatBegin > c.lngrtpBodyRepeatEnd)
        return true;
    // With Begin 0 and End 3 the caption goes on every page; with Begin 1 and End 3 row 0 lies
    // outside the range, so it appears on the first page only.
    return c.lngrtpBodyRepeatBegin <= 0 && c.lngrtpBodyRepeatEnd > 0;
}

// Sorts the grid into what paint() needs. Zero-width columns are always dropped, zero-height rows
// only when brtpDelRowHeightIs0 is set. Row 0 never becomes a body row: it goes to one of the two
// caption lists or, for type 5 or under a multi-level header, to neither.
Sheet sheetOf(const print::PrintControl& c, const print::GridAccess& grid)
{
    Sheet s;
    for (int col = 0; col < grid.cols(); ++col) {
        const int w = grid.colWidth(col);
        if (w == 0)
            continue;
        s.cols.append(col);
        // A negative width means the default of 1000 twips, or 50 points.
        s.colWidth.append((w < 0 ? 1000 : w) / 20.0);
        s.totalWidth += s.colWidth.last();
    }
    const bool header = c.objrtpHeader && !c.objrtpHeader->isEmpty();
    const auto printable = [&](int r) { return !c.brtpDelRowHeightIs0 || grid.rowHeight(r) != 0; };
    // A multi-level header stands for the caption row; pay slips carry theirs above every slip.
    if (c.lngrtpType != 5 && !header && grid.rows() > 0 && printable(0))
        (repeatsCaption(c) ? s.topRows : s.firstPageRows).append(0);
    for (int r = 1; r < grid.rows(); ++r)
        if (printable(r))
            s.bodyRows.append(r);
    return s;
}

} // namespace

// Draws the whole document on any paged device, which is how printer, preview and PDF writer share
// it. Returns false without a grid, when the device cannot be opened or when a page cannot be
// added; reason may be null and is filled only on those failures.
bool GridPrinter::paint(QPagedPaintDevice& device, QString* reason)
{
    if (!objrtpBodyGrid) {
        if (reason)
            *reason = u"no grid"_s;
        return false;
    }
    const print::GridAccess& grid = *objrtpBodyGrid;
    const Sheet sheet = sheetOf(*this, grid);
    const QList<PlacedText> title = readTemplate(strrtpTitleTempletFile, defaultTitle);
    const QList<PlacedText> tail = readTemplate(strrtpTailTempletFile, defaultTail);
    const QHash<QString, QString> values = headerValues(strrtpTempBase, strrtpTitleTempTable);

    const QRectF page = device.pageLayout().paintRect(QPageLayout::Point);
    const double pageWidth = page.width();
    const double pageHeight = page.height();
    // Shrinks a table that is too wide, never enlarges a narrow one: 1000 points on a 500 point
    // page give 0.5. Row heights, header levels and the cell font use the same factor; title and
    // tail keep their size.
    const double scale = sheet.totalWidth > pageWidth ? pageWidth / sheet.totalWidth : 1.0;
    const double titleHeight = blockHeight(title);
    const double tailHeight = blockHeight(tail);
    const bool hasHeader = objrtpHeader && !objrtpHeader->isEmpty();
    const double levelHeight = 300 / 20.0 * scale;
    const double headerHeight = hasHeader ? objrtpHeader->levels * levelHeight : 0;

    // Type 5 prints the header above every body row, so it is charged to each row below and not to
    // the top of the page.
    const double topHeight = (lngrtpType == 5 ? 0 : headerHeight) + sheet.height(grid, sheet.topRows, scale);
    const double room = std::max(1.0, pageHeight - titleHeight - tailHeight - topHeight);

    // Pages as lists of body rows.
    QList<QList<int>> pages;
    QList<int> current;
    // First-page rows use up room on page one only. With 600 points of room and 15 point rows, a
    // caption leaves 39 body rows on page one and 40 on each later page.
    double used = sheet.height(grid, sheet.firstPageRows, scale);
    for (int r : sheet.bodyRows) {
        double h = sheet.rowHeight(grid, r) * scale;
        if (lngrtpType == 5)
            h += headerHeight;
        // A positive lngrtpBodyRows decides the break by count alone; otherwise a row that would
        // pass the room starts a new page. Since an empty page is never closed, a row taller than
        // the room still gets a page and the loop moves on.
        const bool full = lngrtpBodyRows > 0 ? current.size() >= lngrtpBodyRows : used + h > room;
        if (!current.isEmpty() && full) {
            pages.append(current);
            current.clear();
            used = 0;
        }
        current.append(r);
        used += h;
    }
    // A grid without body rows still yields one page, with title, caption and tail.
    if (!current.isEmpty() || pages.isEmpty())
        pages.append(current);

    QPainter p;
    if (!p.begin(&device)) {
        if (reason)
            *reason = u"the printer cannot be opened"_s;
        return false;
    }
    // Points from here on: the paint rectangle's size in device units over its size in points.
    p.scale(device.width() / pageWidth, device.height() / pageHeight);
    QFont font(u"Noto Sans CJK SC"_s);
    // Fonts resolve their points at the device's resolution; the painter already scales
    // points to the device, so a size is given in points of that resolution.
    const double fontUnit = 72.0 / std::max(1, device.logicalDpiY());
    QPen pen(Qt::black);
    pen.setWidthF(0.5);
    p.setPen(pen);

    const auto drawBlock = [&](const QList<PlacedText>& texts, double top, int pageNo) {
        QList<int> lines;
        for (const PlacedText& t : texts)
            if (!lines.contains(t.line))
                lines.append(t.line);
        std::sort(lines.begin(), lines.end());
        double y = top;
        for (int line : lines) {
            double h = 0;
            for (const PlacedText& t : texts)
                if (t.line == line)
                    h = std::max(h, t.size * 1.6);
            for (const PlacedText& t : texts) {
                if (t.line != line)
                    continue;
                QFont f = font;
                f.setPointSizeF(t.size * fontUnit);
                p.setFont(f);
                p.drawText(QRectF(0, y, pageWidth, h), int(t.align | Qt::AlignVCenter),
                           substitute(t.text, values, pageNo, int(pages.size())));
            }
            y += h;
        }
    };
    // Left edge of a grid column, counting visible columns only. The loop may stop early because
    // sheet.cols is ascending.
    const auto columnX = [&](int gridCol) {
        double x = 0;
        for (int i = 0; i < sheet.cols.size() && sheet.cols[i] < gridCol; ++i)
            x += sheet.colWidth[i] * scale;
        return x;
    };
    // Width of the visible columns inside the span. With column 1 hidden, a span of 2 from column
    // 1 is as wide as column 2 alone; a span of hidden columns is 0 and drawHeader skips its cell.
    const auto spanWidth = [&](int firstCol, int span) {
        double w = 0;
        for (int i = 0; i < sheet.cols.size(); ++i)
            if (sheet.cols[i] >= firstCol && sheet.cols[i] < firstCol + span)
                w += sheet.colWidth[i] * scale;
        return w;
    };
    QFont cellFont = font;
    cellFont.setPointSizeF(9 * scale * fontUnit);
    // Returns the y below the header, as drawRow does below its row, so the page loop can chain
    // them.
    const auto drawHeader = [&](const print::HeaderBlock& block, double top) {
        p.setFont(cellFont);
        for (const print::HeaderCell& cell : block.cells) {
            const QRectF r(columnX(cell.col), top + cell.level * levelHeight, spanWidth(cell.col, cell.colSpan),
                           cell.levelSpan * levelHeight);
            if (r.width() <= 0)
                continue;
            if (lngrtpBorderType == 1)
                p.drawRect(r);
            p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, cell.text);
        }
        return top + block.levels * levelHeight;
    };
    const auto drawRow = [&](int row, double top) {
        const double h = sheet.rowHeight(grid, row) * scale;
        p.setFont(cellFont);
        double x = 0;
        for (int i = 0; i < sheet.cols.size(); ++i) {
            const double w = sheet.colWidth[i] * scale;
            const QRectF r(x, top, w, h);
            if (lngrtpBorderType == 1)
                p.drawRect(r);
            const QString t = grid.textMatrix(row, sheet.cols[i]);
            if (!t.isEmpty()) {
                // Row 0, the caption, is centred; in the body, numbers go right and other text
                // left.
                const Qt::Alignment a = row == 0 ? Qt::AlignHCenter : looksNumeric(t) ? Qt::AlignRight : Qt::AlignLeft;
                // A text longer than its cell stays inside it, never over the next one.
                p.save();
                p.setClipRect(r);
                p.drawText(r.adjusted(1.5, 0, -1.5, 0), int(a | Qt::AlignVCenter | Qt::TextWordWrap), t);
                p.restore();
            }
            x += w;
        }
        return top + h;
    };

    for (int i = 0; i < pages.size(); ++i) {
        // begin() has already opened the first page, so a new one is requested only from the
        // second on.
        if (i > 0 && !device.newPage()) {
            p.end();
            if (reason)
                *reason = u"a new page failed"_s;
            return false;
        }
        drawBlock(title, 0, i + 1);
        double y = titleHeight;
        if (hasHeader && lngrtpType != 5)
            y = drawHeader(*objrtpHeader, y);
        for (int r : sheet.topRows)
            y = drawRow(r, y);
        if (i == 0)
            for (int r : sheet.firstPageRows)
                y = drawRow(r, y);
        for (int r : pages[i]) {
            // Pagination counted this header together with its row, so the two stay on the same
            // page.
            if (hasHeader && lngrtpType == 5)
                y = drawHeader(*objrtpHeader, y);
            y = drawRow(r, y);
        }
        drawBlock(tail, pageHeight - tailHeight, i + 1);
    }
    return p.end();
}

// --- export ------------------------------------------------------------------------------

namespace {

// An export without a known suffix becomes a spreadsheet of that name plus ".xlsx".
QString writtenPath(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"csv"_s || suffix == u"pdf"_s || suffix == u"xlsx"_s ? path : path + u".xlsx"_s;
}

// Says in the owner's status bar which file an export wrote.
void tellWritten(QObject* owner, const QString& path)
{
    tellInStatusBar(owner, u"数据已输出到 "_s + QDir::toNativeSeparators(path));
}

} // namespace

// One entry point for a sequence of calls told apart by index: BeginColumns clears the
// definitions, an index from 0 up defines one column, and RunExport asks for a file and writes it.
// Only a failed export returns 1; a cancelled dialog or a refused replacement returns 0 like
// success.
int GridPrinter::rtpPrintToFile(int index, const QString& name, int type, int size)
{
    if (index == print::code::BeginColumns) {
        m_columns.clear();
        m_declaredColumns = size;
        return 0;
    }
    if (index >= 0) {
        // Columns may arrive in any order. Positions skipped by the resize hold default entries,
        // and planOf() replaces those with a null name by the grid's own header.
        if (index >= m_columns.size())
            m_columns.resize(index + 1);
        m_columns[index] = {name, type, size};
        return 0;
    }
    if (index != print::code::RunExport)
        return 0;
    MessageService& ms = MessageService::current();
    const QString path = ms.saveFileName(u"数据输出"_s, QString(),
                                         u"Excel 文件 (*.xlsx);;CSV 文件 (*.csv);;PDF 文件 (*.pdf)"_s);
    // The chosen name and the one really written can differ by the added suffix, so both are
    // passed for the question about replacing.
    if (path.isEmpty() || !ms.mayReplace(path, writtenPath(path), u"数据输出"_s))
        return 0;
    QString reason;
    if (exportTo(path, &reason)) {
        tellWritten(m_owner.data(), writtenPath(path));
        return 0;
    }
    ms.message(u"数据输出失败："_s + u'\n' + reason, MessageService::Icon::Critical, u"数据输出"_s);
    return 1;
}

namespace {

// The columns an export writes: the defined ones over the grid's columns of non-zero
// width, or every such column as text under its header.
struct ExportPlan
{
    // gridCols and columns run parallel: index i is the output column, gridCols[i] its column in
    // the grid.
    QList<int> gridCols;
    QList<GridPrinter::Column> columns;
    QList<int> rows;
};

// The grid must be set; exportTo() checks that before any writer runs.
ExportPlan planOf(const print::PrintControl& c, const QList<GridPrinter::Column>& defined)
{
    ExportPlan plan;
    const print::GridAccess& grid = *c.objrtpBodyGrid;
    for (int col = 0; col < grid.cols(); ++col)
        if (grid.colWidth(col) != 0)
            plan.gridCols.append(col);
    // Definitions match by position among the visible columns, not by grid column. With widths
    // 1000, 0, 1000 the second definition describes grid column 2.
    for (int i = 0; i < plan.gridCols.size(); ++i)
        plan.columns.append(i < defined.size() && !defined[i].name.isNull()
                                ? defined[i]
                                : GridPrinter::Column{grid.textMatrix(0, plan.gridCols[i]), fieldtype::Text, 50});
    for (int r = 1; r < grid.rows(); ++r)
        if (!c.brtpDelRowHeightIs0 || grid.rowHeight(r) != 0)
            plan.rows.append(r);
    return plan;
}

QByteArray utf8(const QString& s)
{
    return s.toUtf8();
}

} // namespace

// Picks the writer by suffix, ignoring case, with xlsx for anything that is neither csv nor pdf.
// Unlike in paint(), reason must not be null here or in the CSV and xlsx writers.
bool GridPrinter::exportTo(const QString& path, QString* reason)
{
    if (!objrtpBodyGrid) {
        *reason = u"没有表格"_s;
        return false;
    }
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"csv"_s)
        return writeCsv(path, reason);
    if (suffix == u"pdf"_s)
        return writePdf(path, reason);
    return writeXlsx(writtenPath(path), reason);
}

bool GridPrinter::writeCsv(const QString& path, QString* reason)
{
    const ExportPlan plan = planOf(*this, m_columns);
    const print::GridAccess& grid = *objrtpBodyGrid;
    QString out;
    // Every field is quoted and inner quotes are doubled, so commas, quotes and line breaks in a
    // cell cannot split it: a "b" c is written as "a ""b"" c".
    const auto field = [&](const QString& t) {
        QString q = t;
        q.replace(u'"', u"\"\""_s);
        out += u'"' + q + u'"';
    };
    const auto line = [&](const QStringList& cells) {
        for (int i = 0; i < cells.size(); ++i) {
            if (i)
                out += u',';
            field(cells[i]);
        }
        out += u"\r\n"_s;
    };
    if (objrtpHeader && !objrtpHeader->isEmpty()) {
        // A multi-level header becomes one line per level. A label stands in the first column of
        // its span and the other spanned fields stay empty, as CSV has no merged cells.
        for (int level = 0; level < objrtpHeader->levels; ++level) {
            QStringList cells(plan.gridCols.size());
            for (const print::HeaderCell& c : objrtpHeader->cells)
                if (c.level == level && plan.gridCols.contains(c.col))
                    cells[plan.gridCols.indexOf(c.col)] = c.text;
            line(cells);
        }
    } else {
        QStringList names;
        for (const Column& c : plan.columns)
            names << c.name;
        line(names);
    }
    for (int r : plan.rows) {
        QStringList cells;
        for (int col : plan.gridCols)
            cells << grid.textMatrix(r, col);
        line(cells);
    }
    QSaveFile file(path);
    // QSaveFile writes beside the target and replaces it only in commit(), so a failed open or
    // write leaves an existing file as it was. The || order keeps commit() from running after a
    // failed write.
    if (!file.open(QIODevice::WriteOnly) || file.write(text::toGbk(out)) < 0 || !file.commit()) {
        *reason = file.errorString();
        return false;
    }
    return true;
}

bool GridPrinter::writePdf(const QString& path, QString* reason)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *reason = file.errorString();
        return false;
    }
    {
        QPdfWriter writer(&file);
        // paint() derives its scale from the device, so this sets the precision of the output, not
        // the size of anything on the page.
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(pageSize(lngrtpPaperSize, customWidth, customHeight),
                                         lngrtpPaperOrient == 1 ? QPageLayout::Landscape : QPageLayout::Portrait,
                                         m_margins, QPageLayout::Millimeter));
        if (!paint(writer, reason)) {
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit()) {
        *reason = file.errorString();
        return false;
    }
    return true;
}

// Writes the workbook in three steps: fill it in memory, let workbook_close() save it under a
// scratch name, then copy that file to the target through QSaveFile. The scratch file is removed
// by its QTemporaryFile on every way out.
bool GridPrinter::writeXlsx(const QString& path, QString* reason)
{
    const ExportPlan plan = planOf(*this, m_columns);
    const print::GridAccess& grid = *objrtpBodyGrid;

    // libxlsxwriter writes a file by name: build it privately in the cache, then copy.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(cache);
    QTemporaryFile scratch(QDir(cache).filePath(u"export-XXXXXX.xlsx"_s));
    if (!scratch.open()) {
        *reason = scratch.errorString();
        return false;
    }
    // Opening created the file under a unique name. Access is narrowed to the owner before any
    // grid data goes in, and our handle is closed because the library opens the file by name.
    scratch.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    scratch.close();
    const QByteArray scratchName = QFile::encodeName(scratch.fileName());
    const QByteArray tmpdir = QFile::encodeName(cache);

    lxw_workbook_options options{};
    // Constant memory mode flushes a row once a later one is begun. Header cells span levels and
    // come in whatever order the block lists them, so rows must stay open.
    options.constant_memory = LXW_FALSE;
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    lxw_workbook* book = workbook_new_opt(scratchName.constData(), &options);
    if (!book) {
        *reason = u"无法创建工作簿"_s;
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* headFormat = workbook_add_format(book);
    format_set_bold(headFormat);
    format_set_align(headFormat, LXW_ALIGN_CENTER);
    format_set_align(headFormat, LXW_ALIGN_VERTICAL_CENTER);

    lxw_row_t row = 0;
    if (objrtpHeader && !objrtpHeader->isEmpty()) {
        for (const print::HeaderCell& c : objrtpHeader->cells) {
            // Translates the span from grid columns to sheet columns, leaving hidden ones out.
            // With grid columns 0, 1, 2 and 4 visible, a span of 3 from column 2 covers sheet
            // columns 2 to 3.
            QList<int> span;
            for (int i = 0; i < plan.gridCols.size(); ++i)
                if (plan.gridCols[i] >= c.col && plan.gridCols[i] < c.col + c.colSpan)
                    span.append(i);
            if (span.isEmpty())
                continue;
            const QByteArray t = utf8(c.text);
            const lxw_row_t top = lxw_row_t(c.level);
            const lxw_row_t bottom = lxw_row_t(c.level + std::max(1, c.levelSpan) - 1);
            // The library refuses to merge a single cell, so such a label is written as a plain
            // string.
            if (span.size() == 1 && top == bottom)
                worksheet_write_string(sheet, top, lxw_col_t(span.first()), t.constData(), headFormat);
            else
                worksheet_merge_range(sheet, top, lxw_col_t(span.first()), bottom, lxw_col_t(span.last()),
                                      t.constData(), headFormat);
        }
        // The body starts below all header levels; with a plain caption it starts at row 1.
        row = lxw_row_t(objrtpHeader->levels);
    } else {
        for (int i = 0; i < plan.columns.size(); ++i)
            worksheet_write_string(sheet, 0, lxw_col_t(i), utf8(plan.columns[i].name).constData(), headFormat);
        row = 1;
    }
    for (int r : plan.rows) {
        for (int i = 0; i < plan.gridCols.size(); ++i) {
            const QString raw = grid.textMatrix(r, plan.gridCols[i]);
            const QString t = raw.trimmed();
            if (t.isEmpty())
                continue;
            const lxw_col_t col = lxw_col_t(i);
            const int type = plan.columns[i].type;
            bool ok = false;
            // Values outside these two lists fall through and are written as text, so an
            // unexpected entry is kept and not turned into false.
            if (type == fieldtype::Boolean) {
                const QString l = t.toLower();
                const bool truth = l == u"true"_s || l == u"-1"_s || l == u"1"_s || l == u"是"_s;
                const bool falsity = l == u"false"_s || l == u"0"_s || l == u"否"_s;
                if (truth || falsity) {
                    worksheet_write_boolean(sheet, row, col, truth, nullptr);
                    continue;
                }
            } else if (type == fieldtype::Long || type == fieldtype::Byte || type == fieldtype::Double) {
                QString n = t;
                n.remove(u',');
                const double v = n.toDouble(&ok);
                if (ok) {
                    // "1,234.5" is stored as 1234.5 in a Double column and as 1235 in a Long or
                    // Byte one. Text that does not parse falls through to the string below.
                    worksheet_write_number(sheet, row, col, type == fieldtype::Double ? v : std::round(v), nullptr);
                    continue;
                }
            }
            // Writes the untrimmed text; the trimmed copy serves only for the blank test and the
            // conversions.
            worksheet_write_string(sheet, row, col, utf8(raw).constData(), nullptr);
        }
        ++row;
    }
    // Saves the file and frees the workbook with its sheet and formats, so none of those pointers
    // may be used after it, and the scratch file is complete only from here on.
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR) {
        *reason = QString::fromUtf8(lxw_strerror(closed));
        return false;
    }
    QFile built(scratch.fileName());
    if (!built.open(QIODevice::ReadOnly)) {
        *reason = built.errorString();
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(built.readAll()) < 0 || !file.commit()) {
        *reason = file.errorString();
        return false;
    }
    return true;
}

} // namespace wj::ui
