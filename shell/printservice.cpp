/*
 * Prints, previews and exports a window's grid through that window's print control, and saves the
 * paper the operator chose. PrintGrid is the way in: it checks the grid, reads the table's stored
 * settings, writes the header row, and then either exports or prepares the control for page setup,
 * printing or preview. The header's texts and the kind of print come from the global gPrnHead,
 * which the caller fills beforehand and which a run partly clears. A signature-sheet or pay-slip
 * run registered through setContinuousPrint is told to stop when a print is cancelled or fails.
 */
#include "shell/printservice.h"

#include "platform/core/log.h"
#include "platform/text/gbktext.h"
#include "shell/notifier.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cmath>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;
namespace code = print::code;

Q_LOGGING_CATEGORY(lcPrint, "wj.shell.print")

namespace {

// cFlag is compared with these texts character for character; a flag that matches none of them
// prints as a plain grid, type 1 without a separate header.
const QString flagSlip = u"工资条标志"_s;
const QString flagHeader = u"工资H标志"_s;
const QString flagAppend = u"工资事务打印标志"_s;
const QString signatureSheet = u"frmWjFFB3"_s;
const QString paySlips = u"frmWjFFT3"_s;
const QString payrollCard = u"frmWjK3"_s;
const QString defaultTitleTemplate = u"title.rep"_s;
const QString defaultTailTemplate = u"tail.rep"_s;

QString cut(const QString& text)
{
    // The limit covers a field's fixed prefix too, so an overlong account name loses its end and
    // the prefix stays.
    return text::ansiLeft(text, 255);
}

// A template named by printex, inside the templates folder only: the name is data, so
// folders in it are dropped. An empty name or a missing file means the default.
QString templateFile(const QString& folder, const QString& stored, const QString& fallback)
{
    QString name = stored.trimmed();
    // Backslashes are turned first because QFileInfo does not take them for separators on every
    // platform. A stored "..\forms\my.rep" thus becomes "my.rep" and is looked for in the
    // templates folder. The fallback is returned without a look whether it exists.
    name.replace(u'\\', u'/');
    name = QFileInfo(name).fileName();
    const QDir dir(folder);
    if (!name.isEmpty() && name != u".."_s && QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    return dir.filePath(fallback);
}

} // namespace

PrintService::PrintService(PrintStore& store, Notifier& notifier, PrintRunInfo info)
    : PrintService(store, notifier, [info] { return info; })
{
}

// The run's info and the date are asked for at each header row, so a service that outlives a
// log-on or midnight still prints the current operator and day.
PrintService::PrintService(PrintStore& store, Notifier& notifier, std::function<PrintRunInfo()> info)
    : m_store(store), m_notifier(notifier), m_info(std::move(info)), m_today([] { return QDate::currentDate(); })
{
}

// icon has to be the number of a Notifier::Icon value, since it is cast without a check.
void PrintService::message(const QString& text, int icon, const QString& title)
{
    m_notifier.notify(text, static_cast<Notifier::Icon>(icon), title);
}

void PrintService::noPrinter(PrintableWindow& window)
{
    message(u"工资管理没有检测到默认打印机！！！"_s, int(Notifier::Icon::Critical), window.caption());
}

// Only the bare pointer is kept, one for each owner name. A window must be taken out again with
// null before it is destroyed, or a later print would call into it.
void PrintService::setContinuousPrint(const QString& ownerName, ContinuousPrintWindow* window)
{
    if (window)
        m_continuous.insert(ownerName, window);
    else
        m_continuous.remove(ownerName);
}

ContinuousPrintWindow* PrintService::continuousPrint(const QString& ownerName) const
{
    return m_continuous.value(ownerName, nullptr);
}

PrintHeaderRow PrintService::headerRow(const QString& windowName) const
{
    const PrnHead& h = gPrnHead;
    const PrintRunInfo info = m_info();
    PrintHeaderRow r;
    r.dep = cut(h.cDept);
    r.psn = cut(h.cPsnAmt);
    r.dw = cut(u"单位："_s + info.gcAccName);
    r.m = cut(u"会计月份："_s + h.cMonth);
    r.p_n = cut(u"制表："_s + info.gcOperator + (windowName == signatureSheet ? u"    审核："_s : QString()));
    r.p_date = cut(u"打印日期："_s + m_today().toString(u"yyyy.MM.dd"_s));
    r.sdate = cut(h.cDate);
    r.str1 = cut(h.cTitle);
    r.str2 = cut(h.cStr2);
    r.str3 = cut(h.cStr3);
    r.str4 = cut(h.cStr4);
    r.strtop = cut(h.cFlag);
    return r;
}

void PrintService::PrintGrid(PrintableWindow& window, print::GridAccess& grid, int tableNum, int mode)
{
    m_error.clear();
    // An empty flag means that no print was asked for: the call ends without a message or an
    // error.
    if (gPrnHead.cFlag.isEmpty())
        return;

    // An empty top left cell counts as no data. Page setup has no text here and goes on, because
    // paper can be chosen without any rows.
    if (grid.rows() < 1 || grid.cols() < 1 || grid.textMatrix(0, 0).isEmpty()) {
        const QString text = mode == Preview ? u"无数据不能预览。"_s
                             : mode == Print ? u"无数据不能打印。"_s
                             : mode == Export ? u"无数据不能数据输出。"_s
                                              : QString();
        if (!text.isEmpty()) {
            message(text, int(Notifier::Icon::Warning), u"工资管理"_s);
            return;
        }
    }

    int width = 2;
    int height = 2;
    const Result<std::optional<PrintexRow>> read = m_store.readPrintex(tableNum);
    // A read that fails is logged and left in m_error for the caller, without a message; a table
    // that has no settings row is told to the operator and leaves m_error empty.
    if (!read.ok()) {
        m_error = logged(lcPrint(), read.error(), u"reading the print settings of table "_s + QString::number(tableNum))
                      .text();
        return;
    }
    const std::optional<PrintexRow>& found = *read;
    if (!found) {
        message(u"打印设置中没有第"_s + QString::number(tableNum) + u"号表！"_s, int(Notifier::Icon::Warning),
                u"工资管理"_s);
        return;
    }
    PrintexRow row = *found;

    if (const Status written = m_store.writeHeaderRow(headerRow(window.windowName()), gPrnHead.cFlag == flagAppend);
        !written.ok()) {
        m_error = logged(lcPrint(), written.error(), u"writing the print header row"_s).text();
        return;
    }
    // The amount serves one header row: the next print shows it only if its caller sets it again.
    // It is gone even when the check below refuses the table.
    gPrnHead.cPsnAmt.clear();

    if (row.ititleres != 2) {
        message(u"第"_s + QString::number(tableNum) + u"号表的打印设置不可用！"_s, int(Notifier::Icon::Warning),
                u"工资管理"_s);
        return;
    }

    print::PrintControl& rtp = window.RTPrn1();
    // Export leaves before prepareControl, so templates, paper and print type stay as the control
    // holds them.
    if (mode == Export) {
        exportGrid(window, grid, rtp);
        return;
    }
    if (mode != Print && mode != Preview && mode != PageSetup)
        return;

    prepareControl(window, grid, row, rtp, width, height);

    if (mode == PageSetup) {
        QString text(64, u' ');
        const int t = rtp.rtpPageSetup(width, height, text);
        if (t == code::NoPrinter)
            noPrinter(window);
        else if (t != code::SetupCancelled)
            saveSetup(tableNum, row, t, width, height);
        return;
    }
    if (mode == Print) {
        printGrid(window, rtp, tableNum, row, width, height);
        return;
    }
    rtp.rtpSetParent(window.previewOwner());
    // Drops a page length that a continuous print may have left on this window's control.
    rtp.lngrtpBodyRows = 0;
    rtp.rtpPrintPreview();
}

void PrintService::prepareControl(PrintableWindow& window, print::GridAccess& grid, const PrintexRow& row,
                                  print::PrintControl& rtp, int& width, int& height)
{
    rtp.strrtpTempBase = m_headerDatabase ? m_headerDatabase() : QString();
    rtp.strrtpTitleTempletFile = templateFile(m_templateFolder, row.crespathhead, defaultTitleTemplate);
    rtp.strrtpTailTempletFile = templateFile(m_templateFolder, row.crespathtail, defaultTailTemplate);
    rtp.strrtpTitleTempTable = u"print"_s;
    rtp.strrtpTailTempTable = u"print"_s;
    rtp.objrtpBodyGrid = &grid;
    // Set on every run, also to nothing, so that a header from an earlier print does not stay on
    // the control. Pay slips replace it with Header1 just below.
    rtp.objrtpHeader = gPrnHead.cFlag == flagHeader ? window.Header() : std::nullopt;
    if (gPrnHead.cFlag == flagSlip) {
        rtp.lngrtpType = 5;
        rtp.objrtpHeader = window.Header1();
    } else {
        rtp.lngrtpType = 1;
    }
    rtp.lngrtpBorderType = 1;
    rtp.lngrtpPaperSize = row.cpapertype.trimmed().toInt();
    rtp.brtpDelRowHeightIs0 = true;
    // Only custom paper has a stored size; for any other code width and height remain as PrintGrid
    // set them.
    if (rtp.lngrtpPaperSize == print::paper::Custom) {
        width = row.iselfdefwidth.toInt();
        height = row.iselfdefheight.toInt();
    }
    rtp.lngrtpPaperOrient = row.landscape() ? 1 : 0;
    SetPrnRepeatRows(window.windowName(), rtp);
}

void PrintService::printGrid(PrintableWindow& window, print::PrintControl& rtp, int tableNum, const PrintexRow& stored,
                             int& width, int& height)
{
    PrintexRow row = stored;
    const QString name = window.windowName();
    // Other windows ask for the page setup at each print. These two ask only while their own bPPrn
    // is true, so the further departments of a continuous print go through without a dialog.
    const bool continuousOwner = name == signatureSheet || name == paySlips;
    QString text(64, u' ');
    if (!continuousOwner) {
        const int t = rtp.rtpPageSetup(width, height, text);
        if (t == code::NoPrinter) {
            noPrinter(window);
            return;
        }
        if (t == code::SetupCancelled)
            return;
    } else if (window.bPPrn().value_or(false)) {
        const int t = rtp.rtpPageSetup(width, height, text);
        if (t == code::NoPrinter) {
            noPrinter(window);
            return;
        }
        if (t == code::SetupCancelled) {
            // Cancelling the setup here ends the whole continuous run, not just this department;
            // InitGrid may give no run, hence the test.
            if (ContinuousPrintWindow* run = window.InitGrid())
                run->setIStopPrn(1);
            return;
        }
    }

    // Pay slips skip this block and keep the page length and dialog setting that the control
    // already has.
    if (gPrnHead.cFlag != flagSlip) {
        const std::optional<bool> own = window.bPPrn();
        ContinuousPrintWindow* sheetRun = continuousPrint(signatureSheet);
        const bool sheetRunning = sheetRun && sheetRun->bPPrn();
        // Reached by a window without a bPPrn of its own and by a signature sheet whose flag is
        // false. While the sheet's run is printing they take its page length and show no dialog;
        // otherwise the length is 0 and the dialog comes up.
        if (!own || (name == signatureSheet && !*own)) {
            if (sheetRunning) {
                rtp.lngrtpBodyRows = sheetRun->rowsPerPage();
                rtp.brtpUseSetupDialog = false;
            } else {
                rtp.lngrtpBodyRows = 0;
                rtp.brtpUseSetupDialog = true;
            }
        } else if (name == signatureSheet && sheetRunning) {
            // The first department of a continuous print, after its page setup: its pages
            // hold P rows as the others' do, or its page subtotals would fall mid-page.
            rtp.lngrtpBodyRows = sheetRun->rowsPerPage();
        }
        // Comes after the choice above and overrides it: the card shows the dialog unless its own
        // bPPrn is true.
        if (name == payrollCard)
            rtp.brtpUseSetupDialog = !own.value_or(false);
    }

    const int r = rtp.rtpPrinting();
    // Chosen by the flag, not by the window: every print that is not a pay slip reports to the
    // signature sheet's run, if one is registered.
    ContinuousPrintWindow* stopTarget = continuousPrint(gPrnHead.cFlag == flagSlip ? paySlips : signatureSheet);
    switch (r) {
    case 6:
    case 7:
    case code::PrintCancelled:
    case 1003:
        if (stopTarget)
            stopTarget->setIStopPrn(1);
        message(u"打印作业被取消。"_s, int(Notifier::Icon::Information), window.caption());
        break;
    case code::PrinterFailed:
        if (stopTarget)
            stopTarget->setIStopPrn(1);
        message(u"打印失败，请检查打印机设置。"_s, int(Notifier::Icon::Critical), window.caption());
        break;
    // Only a print that went through saves its paper; after a cancelled or failed one the stored
    // settings stay as they were. Width and height are zeroed first, and what they hold after the
    // call is what saveSetup gets.
    case 0: {
        width = 0;
        height = 0;
        const int t = rtp.rtpPageSetup(width, height, text);
        if (t == code::NoPrinter)
            noPrinter(window);
        else if (t != code::SetupCancelled)
            saveSetup(tableNum, row, t, width, height);
        break;
    }
    default:
        break;
    }
}

void PrintService::saveSetup(int tableNum, PrintexRow& row, int result, int width, int height)
{
    // The result carries both choices in one number: the remainder by the factor is the paper
    // code, the quotient the orientation.
    const int paperCode = result % code::OrientationFactor;
    const QString paperText = QString::number(paperCode);
    // Custom paper is saved even when its code is unchanged, because its size may be new. Any
    // other paper stores empty sizes, so an old custom size does not linger.
    if (row.cpapertype != paperText || paperCode == print::paper::Custom) {
        const bool custom = paperCode == print::paper::Custom;
        // A save that fails is logged and no more: m_error stays as it is, and the orientation
        // below is still tried.
        if (const Status saved = m_store.savePaper(tableNum, paperText, custom ? QVariant(width) : QVariant(),
                                                   custom ? QVariant(height) : QVariant());
            !saved.ok())
            logged(lcPrint(), saved.error(), u"saving the paper of table "_s + QString::number(tableNum));
        row.cpapertype = paperText;
    }
    // Rounded as the old division of whole numbers did: to the nearest, halves to even.
    const int orientation = int(std::nearbyint(double(result) / code::OrientationFactor));
    if (orientation != (row.landscape() ? 1 : 0)) {
        const QString text = QString::number(orientation);
        if (const Status saved = m_store.saveOrientation(tableNum, text); !saved.ok())
            logged(lcPrint(), saved.error(), u"saving the orientation of table "_s + QString::number(tableNum));
        row.borientation = text;
    }
}

void PrintService::exportGrid(PrintableWindow& window, print::GridAccess& grid, print::PrintControl& rtp)
{
    // The export uses the flag up: until a caller sets it again, the next PrintGrid returns at
    // once. The header flag is kept.
    if (gPrnHead.cFlag != flagHeader)
        gPrnHead.cFlag.clear();
    rtp.objrtpBodyGrid = &grid;
    rtp.brtpDelRowHeightIs0 = true;

    // Columns of width 0 are hidden and left out. Widths 10, 0, 8 give grid columns 0 and 2, which
    // k numbers 0 and 1 in the file.
    QList<int> shown;
    for (int c = 0; c < grid.cols(); ++c)
        if (grid.colWidth(c) != 0)
            shown.append(c);
    // The control is told the number of columns first, then each column in turn, and RunExport
    // comes last; the early return below therefore leaves without running the export.
    rtp.rtpPrintToFile(code::BeginColumns, QString(), 0, int(shown.size()));

    if (const std::optional<QList<ExportField>> fields = window.exportFields()) {
        if (grid.rows() <= 1) {
            message(u"没有工资数据不允许输出！"_s, int(Notifier::Icon::Warning), u"数据输出"_s);
            return;
        }
        rtp.objrtpHeader.reset();
        int k = 0;
        for (int c : shown) {
            // The window's fields are looked up by grid column, not by file column. A column
            // beyond their list takes its heading as name, and type 200, which FieldTypeCode turns
            // into text, with size 50.
            const ExportField f = fields->value(c, ExportField{grid.textMatrix(0, c), 200, 50});
            rtp.rtpPrintToFile(k++, f.name, FieldTypeCode(f.type), f.size);
        }
    } else if (gPrnHead.cFlag != flagHeader) {
        rtp.objrtpHeader.reset();
        int k = 0;
        for (int c : shown) {
            const QString header = grid.textMatrix(0, c);
            // The item is looked up under the heading as shown; only the name written to the file
            // loses its blanks. A grid with nothing but its heading row exports every column as
            // text, blanks included.
            if (grid.rows() > 1 && m_store.isNumericItem(header))
                rtp.rtpPrintToFile(k++, StripBlanks(header), print::fieldtype::Double, 16);
            else if (grid.rows() > 1)
                rtp.rtpPrintToFile(k++, StripBlanks(header), print::fieldtype::Text, 50);
            else
                rtp.rtpPrintToFile(k++, header, print::fieldtype::Text, 50);
        }
    } else {
        // Here the columns are counted but not named one by one; the window's own header goes to
        // the control instead.
        rtp.objrtpHeader = window.Header();
    }
    rtp.rtpPrintToFile(code::RunExport, QString(), 0, 0);
}

void PrintService::SetPrnRepeatRows(const QString& windowName, print::PrintControl& control)
{
    static const QHash<QString, int> ends{
        {u"frmTJMXB3"_s, 1},      {u"frmTJHZB3"_s, 1}, {u"frmTable_Z"_s, 0},  {u"frmPsnrecord"_s, 2},
        {u"frmMainWjBD_c"_s, 2},  {u"frmjkmain"_s, 0}, {u"frmWjFFB3"_s, 1},   {u"frmBMWjHZB3"_s, 0},
        {u"frmBDMX"_s, 1},
    };
    const auto it = ends.constFind(windowName);
    // A window that is not listed leaves the control's repeat range untouched, while a listed one
    // such as frmPsnrecord gets 0 to 2.
    if (it == ends.cend())
        return;
    control.lngrtpBodyRepeatBegin = 0;
    control.lngrtpBodyRepeatEnd = *it;
}

int PrintService::FieldTypeCode(int adoType)
{
    switch (adoType) {
    case 3:
        return print::fieldtype::Long;
    case 11:
        return print::fieldtype::Boolean;
    case 17:
        return print::fieldtype::Byte;
    case 131:
        return print::fieldtype::Double;
    // Every type without a case of its own, dates among them, goes out as text.
    default:
        return print::fieldtype::Text;
    }
}

QString PrintService::StripBlanks(const QString& text)
{
    QString s = text;
    // Only the plain space is removed, wherever it stands; tabs and full-width spaces stay.
    s.remove(u' ');
    return s;
}

} // namespace wj::shell
