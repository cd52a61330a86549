#pragma once

#include "platform/print/printcontrol.h"

#include <QList>
#include <QMarginsF>
#include <QObject>
#include <QPageSize>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

namespace wj::ui {

// Where the control gets its printer. The default one answers the system's default
// printer (nothing when none is installed); tests and headless runs hand in a
// PdfFilePrinter, so printing runs end to end without a printer.
class PrinterProvider
{
public:
    virtual ~PrinterProvider() = default;
    virtual std::unique_ptr<QPrinter> printer() = 0;

    static PrinterProvider& current();
    // nullptr restores the system's provider. The caller keeps ownership.
    static void setCurrent(PrinterProvider* provider);
};

// A "printer" that writes a PDF file.
class PdfFilePrinter final : public PrinterProvider
{
public:
    explicit PdfFilePrinter(QString path) : m_path(std::move(path)) {}
    std::unique_ptr<QPrinter> printer() override;

private:
    QString m_path;
};

// The grid print control of a business or report window (RTPrn1) on Qt PrintSupport.
//
// A printed page: the title block from the title template, the window's multi-level
// header or the caption row when repeated (else on page 1 only), the body rows that fit
// (or lngrtpBodyRows of them), each cell framed, and the tail block from the tail
// template. Rows of zero height and columns of zero width are left out. A grid wider
// than the paper is scaled down to its width. Type 5 prints the pay-slip header before
// every body row.
//
// Templates are text files, one placed text per line: "<line> <left|center|right>
// <font size in points> <text>", where the text may hold {dep}, {psn}, {dw}, {m}, {p_n},
// {p_date}, {sdate}, {str1} ... {str4}, {strtop} (columns of the header row) and {page},
// {pages}; texts with the same line number share a printed line; "#" starts a comment.
// The header row is the last row of the table the template names in strrtpTempBase.
//
// Export (rtpPrintToFile -2) asks for a file: ".csv" writes GBK text with CRLF line
// ends and every field quoted; ".pdf" paints as printing does; anything else an .xlsx
// with typed columns and, with a multi-level header, merged header cells. Files are
// written whole or not at all.
class GridPrinter : public QObject, public print::PrintControl
{
    Q_OBJECT

public:
    explicit GridPrinter(QObject* parent = nullptr);
    ~GridPrinter() override;

    int rtpPageSetup(int& width, int& height, QString& text) override;
    int rtpPrinting() override;
    void rtpPrintPreview() override;
    void rtpSetParent(QObject* owner) override;
    int rtpPrintToFile(int index, const QString& name, int type, int size) override;
    void rtpGetMargin(int& left, int& top, int& right, int& bottom) override;
    void rtpSetMargin(int left, int top, int right, int bottom) override;

    // The paper of a printex code; unknown codes are A4. Own sizes in tenths of a millimetre.
    static QPageSize pageSize(int code, int width, int height);
    // The printex code of a page size: 256 for any size without a code of its own.
    static int paperCode(const QPageSize& size);

    // Writes the export to a file by its suffix; false with the reason on failure.
    bool exportTo(const QString& path, QString* reason);
    // Paints every page on a device that is ready (printer or PDF writer).
    bool paint(QPagedPaintDevice& device, QString* reason = nullptr);

    // Export columns defined since the last -1: name, type, size.
    struct Column
    {
        QString name;
        int type = print::fieldtype::Text;
        int size = 50;
    };
    const QList<Column>& columns() const { return m_columns; }
    // The own paper size (tenths of a millimetre) of paper code 256.
    int customWidth = 2100;
    int customHeight = 2970;

    // The suite control's member 41: the next jobs' name, the text followed by the
    // number, as the printer's document name. An empty text leaves the jobs unnamed.
    void setJobName(const QString& text, int number);
    QString jobName() const { return m_jobName; }
    // The suite control's Boolean property 1, which the payroll tables set before a
    // print; it is kept and changes nothing printed.
    bool property1 = false;

private:
    void applyLayout(QPrinter& printer) const;
    bool writeXlsx(const QString& path, QString* reason);
    bool writeCsv(const QString& path, QString* reason);
    bool writePdf(const QString& path, QString* reason);

    QList<Column> m_columns;
    int m_declaredColumns = 0;
    QMarginsF m_margins{10, 10, 10, 10};
    QPointer<QObject> m_owner;
    QString m_jobName;
};

} // namespace wj::ui
