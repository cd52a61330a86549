#pragma once

#include "platform/print/printcontrol.h"
#include "shell/printstore.h"

#include <QDate>
#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace wj::shell {

class Notifier;

// The header texts a caller fills before PrintGrid (gPrnHead). cFlag picks the variant:
// empty prints nothing; "工资打印标志" and "工资隐藏行标志" print the grid; "工资条标志"
// prints pay slips (type 5 with the window's Header1); "工资H标志" prints the window's
// multi-level Header above the grid; "工资事务打印标志" adds a header row instead of
// replacing it.
struct PrnHead
{
    QString cDept;
    QString cPsnAmt;
    QString cMonth;
    QString cDate;
    QString cTitle;
    QString cStr2;
    QString cStr3;
    QString cStr4;
    QString cFlag;
};

// The continuous-print window of the signature sheet or of the pay slips (their InitGrid).
class ContinuousPrintWindow
{
public:
    virtual ~ContinuousPrintWindow() = default;
    // True from its load until its run ends.
    virtual bool bPPrn() const = 0;
    // The number in its rows-per-page box EdtProws ("每页打印行数").
    virtual int rowsPerPage() const = 0;
    virtual int iStopPrn() const = 0;
    // 1 stops the run after the current department.
    virtual void setIStopPrn(int value) = 0;
};

// Name, type and defined size of a data field behind a grid column (the payroll-change
// window's Data1 recordset: field i belongs to grid column i).
struct ExportField
{
    QString name;
    int type = 0; // the recordset field type FieldTypeCode maps
    int size = 0;
};

// What a business or report window offers the print service, in place of the members
// the service used to find by name. Every window that prints, previews, exports, keeps
// margins or layouts implements it.
class PrintableWindow
{
public:
    virtual ~PrintableWindow() = default;

    // The window's objectName ("frmPsnrecord", "frmWjFFB3", ...): SetPrnRepeatRows and
    // the continuous-print rules go by it.
    virtual QString windowName() const = 0;
    // Title of the messages the service shows for it.
    virtual QString caption() const = 0;
    // An MDI child's preview is owned by the main window.
    virtual bool isMdiChild() const = 0;
    // The window itself (a QWidget), or the main window for an MDI child: the preview's owner.
    virtual QObject* previewOwner() = 0;
    // Its own print control; it keeps its settings between calls.
    virtual print::PrintControl& RTPrn1() = 0;
    // The grid the window shows (what the main window's page setup and Print use).
    virtual print::GridAccess* printGrid() = 0;
    // The multi-level header ("工资H标志"); none by default.
    virtual std::optional<print::HeaderBlock> Header() const { return std::nullopt; }
    // The pay-slip header ("工资条标志"); none by default.
    virtual std::optional<print::HeaderBlock> Header1() const { return std::nullopt; }
    // The print-run flag; windows without one answer nothing.
    virtual std::optional<bool> bPPrn() const { return std::nullopt; }
    // The window's continuous-print window, when it has one open.
    virtual ContinuousPrintWindow* InitGrid() { return nullptr; }
    // Fields behind the grid columns; a window that answers them exports them typed
    // (the payroll-change window).
    virtual std::optional<QList<ExportField>> exportFields() const { return std::nullopt; }
    // The main window's 打印, 预览 and 输出 (mode 1, 2, 3) while this window is in
    // front: what its own print buttons do. A window without them answers false.
    virtual bool printFromMain(int mode)
    {
        Q_UNUSED(mode);
        return false;
    }
};

// Run values the header row and the messages need.
struct PrintRunInfo
{
    QString gcOperator;
    QString gcAccName;
};

// The print, preview, export and page-setup service of one run. Windows fill gPrnHead
// and call PrintGrid with their print-table number; the service reads paper, orientation
// and templates from printex, writes the header row into the run's temporary database,
// and drives the window's print control.
class PrintService
{
public:
    enum Mode
    {
        Print = 1,
        Preview = 2,
        Export = 3,
        PageSetup = 4,
    };

    PrintService(PrintStore& store, Notifier& notifier, PrintRunInfo info);
    // The run's values as they are at each call (a re-login changes the operator).
    PrintService(PrintStore& store, Notifier& notifier, std::function<PrintRunInfo()> info);

    PrnHead gPrnHead;
    // The print-table number of the window in front, for the main window's page setup.
    int giPrnTableNum = 0;

    // Where the templates live ("warep" under the module folder) and the file whose
    // table the templates read; the defaults title.rep / tail.rep serve when printex
    // names none or a missing file.
    void setTemplateFolder(const QString& folder) { m_templateFolder = folder; }
    void setHeaderDatabase(const QString& path)
    {
        m_headerDatabase = [path] { return path; };
    }
    // The run's temporary database may be made after the service.
    void setHeaderDatabase(std::function<QString()> path) { m_headerDatabase = std::move(path); }
    // Today, for the print date; replaced in tests.
    void setClock(std::function<QDate()> today) { m_today = std::move(today); }

    void PrintGrid(PrintableWindow& window, print::GridAccess& grid, int tableNum, int mode);

    // The continuous-print windows of the signature sheet ("frmWjFFB3") and the pay slips
    // ("frmWjFFT3") announce themselves here while open; nullptr withdraws.
    void setContinuousPrint(const QString& ownerName, ContinuousPrintWindow* window);
    ContinuousPrintWindow* continuousPrint(const QString& ownerName) const;

    static void SetPrnRepeatRows(const QString& windowName, print::PrintControl& control);
    static int FieldTypeCode(int adoType);
    static QString StripBlanks(const QString& text);

    // The header row PrintGrid writes for a window.
    PrintHeaderRow headerRow(const QString& windowName) const;
    QString lastError() const { return m_error; }

private:
    void exportGrid(PrintableWindow& window, print::GridAccess& grid, print::PrintControl& rtp);
    void prepareControl(PrintableWindow& window, print::GridAccess& grid, const PrintexRow& row,
                        print::PrintControl& rtp, int& width, int& height);
    void printGrid(PrintableWindow& window, print::PrintControl& rtp, int tableNum, const PrintexRow& row,
                   int& width, int& height);
    void saveSetup(int tableNum, PrintexRow& row, int result, int width, int height);
    void noPrinter(PrintableWindow& window);
    void message(const QString& text, int icon, const QString& title);

    PrintStore& m_store;
    Notifier& m_notifier;
    std::function<PrintRunInfo()> m_info;
    QString m_templateFolder;
    std::function<QString()> m_headerDatabase;
    std::function<QDate()> m_today;
    QHash<QString, ContinuousPrintWindow*> m_continuous;
    QString m_error;
};

} // namespace wj::shell
