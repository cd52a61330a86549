/*
 * Carries out page setup, print, preview and export for whichever window is in front. A user
 * report designer gets the command as a word, and a window with a print of its own is asked first.
 * For the others, the window's object name picks a row of a table, whose fill function copies the
 * window's labels into the shared header record gPrnHead, and then the grid goes to the print
 * service with a table number and the mode. The header has to be filled before the grid is handed
 * over. Object and control names are therefore part of the contract: renaming one in a window
 * breaks its row here.
 */
#include "reports/manager/ui/reportcommands.h"

#include "platform/core/log.h"
#include "reports/manager/schema.h"
#include "shell/ui/messagenotifier.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <optional>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

// The flag most rows put into the header's cFlag; the rows for frmWjFFT3 and frmDHeader_Z name
// their own.
const QString kPrintFlag = u"工资打印标志"_s;

// The window in front as the rows read it: its controls by name.
class FrontWindow
{
public:
    // The name serves only the log line for a control that is not found.
    FrontWindow(QObject* window, const QString& name)
        : m_window(window)
        , m_name(name)
    {
    }

    // The caption of a label, the text of a box or a combo; empty, and logged, when the
    // window has no such control.
    std::optional<QString> text(const QString& control) const
    {
        // Tries the three control types in turn, searching nested children too. A control of
        // another type counts as missing, even when its name matches.
        if (auto* label = m_window->findChild<QLabel*>(control))
            return label->text();
        if (auto* box = m_window->findChild<QLineEdit*>(control))
            return box->text();
        if (auto* combo = m_window->findChild<QComboBox*>(control))
            return combo->currentText();
        qCInfo(lcReports) << "report command:" << m_name << "has no control" << control;
        return std::nullopt;
    }

    // Tests isHidden() rather than isVisible(), so a control that was not hidden itself still
    // counts when a parent is off the screen. A missing control counts as not visible.
    bool visible(const QString& control) const
    {
        auto* w = m_window->findChild<QWidget*>(control);
        return w && !w->isHidden();
    }

    QTabWidget* tabs(const QString& control) const { return m_window->findChild<QTabWidget*>(control); }

private:
    // Not owned. The object is built for one command and must not outlive the window.
    QObject* m_window;
    QString m_name;
};

// Sets a field from controls joined; a control that cannot be read leaves the field.
void setFrom(QString& field, const FrontWindow& w, std::initializer_list<QString> controls,
             const QString& separator = {})
{
    // Collects the texts first and assigns once at the end, so a field is either replaced whole or
    // left alone. With Label3 "A", Label4 "B" and a space as separator the field becomes "A B"; if
    // Label4 is missing it keeps its old value, not "A".
    QStringList parts;
    for (const QString& c : controls) {
        const std::optional<QString> t = w.text(c);
        if (!t)
            return;
        parts << *t;
    }
    field = parts.join(separator);
}

// One window the commands know: its object name, its print-table number, the flag for the header
// and the function that fills the header from its controls.
struct Row
{
    QString window;
    int table; // -1: giPrnTableNum
    QString flag;
    std::function<void(const FrontWindow&, shell::PrnHead&, const ReportCommandEnv&)> fill;
};

// Months are not padded: 2024 and 3 give "2024年3月".
QString yearMonth(int year, int month)
{
    return QString::number(year) + u"年"_s + QString::number(month) + u"月"_s;
}

// Shared by the three condition reports, which differ only in the labels that hold the title and
// the date. The condition itself is read from Label1 in each of them.
void condition(const FrontWindow& w, shell::PrnHead& h, const QString& title, const QString& date)
{
    setFrom(h.cTitle, w, {title});
    setFrom(h.cDate, w, {date});
    if (const std::optional<QString> l = w.text(u"Label1"_s))
        h.cStr2 = ReportCommands::conditionLine(*l);
}

void taxReport(const FrontWindow& w, shell::PrnHead& h)
{
    setFrom(h.cTitle, w, {u"lblTitle"_s});
    setFrom(h.cDept, w, {u"labDept"_s, u"labName"_s});
    // Skips the first character of Label4 and keeps the next three, then adds the number: "xABCy"
    // with "25" gives "ABC25". Both labels must be present, or cPsnAmt stays as it was.
    if (const std::optional<QString> l4 = w.text(u"Label4"_s))
        if (const std::optional<QString> n = w.text(u"lblNum"_s))
            h.cPsnAmt = l4->mid(1, 3) + *n;
    setFrom(h.cDate, w, {u"lblDate"_s});
}

const QList<Row>& rows()
{
    // Built once, at the first call, and kept for the life of the program. The fill functions
    // therefore capture nothing and get the window, header and environment as arguments.
    static const QList<Row> table = {
        {u"FrmaFT_q"_s, 4, kPrintFlag,
         [](const FrontWindow& w, shell::PrnHead& h, const ReportCommandEnv& e) {
             h.cDate = yearMonth(e.session->giAccYear, e.session->giMonth);
             setFrom(h.cTitle, w, {u"Label1"_s});
             setFrom(h.cStr2, w, {u"Label3"_s, u"Label4"_s}, u" "_s);
         }},
        {u"frmfq_x"_s, 8, kPrintFlag,
         [](const FrontWindow& w, shell::PrnHead& h, const ReportCommandEnv& e) {
             // The title is the caption of the open tab, and the tab also decides how the
             // department line is made. Without the tab control nothing can be filled, so the
             // header is left untouched.
             QTabWidget* tabs = w.tabs(u"SSTab1"_s);
             if (!tabs)
                 return;
             h.cTitle = tabs->tabText(tabs->currentIndex());
             switch (tabs->currentIndex()) {
             case 0:
                 if (const std::optional<QString> l = w.text(u"Label2"_s))
                     if (const std::optional<QString> t = w.text(u"Text1"_s))
                         h.cDept = l->mid(3, 5) + *t;
                 break;
             case 1: {
                 // A blank department, a missing combo or one that shows the account's own name
                 // all mean the whole unit, so the line names the account. Any other text is
                 // printed after the caption in Label1.
                 const QString account = e.gcAccName ? e.gcAccName() : QString();
                 const QString dept = w.text(u"cboDept"_s).value_or(QString());
                 if (dept.trimmed().isEmpty() || dept == account)
                     h.cDept = u"单位名称："_s + account;
                 else
                     setFrom(h.cDept, w, {u"Label1"_s, u"cboDept"_s});
                 break;
             }
             default:
                 // Other tabs have no department line. The field is cleared because the shared
                 // header may still hold one from an earlier print.
                 h.cDept.clear();
                 break;
             }
         }},
        {u"frmSDSDS_f"_s, 15, kPrintFlag,
         [](const FrontWindow& w, shell::PrnHead& h, const ReportCommandEnv&) { taxReport(w, h); }},
        {u"frmSDSDSWB_f"_s, 14, kPrintFlag,
         [](const FrontWindow& w, shell::PrnHead& h, const ReportCommandEnv&) {
             taxReport(w, h);
             setFrom(h.cStr3, w, {u"Label6"_s, u"lblWBm"_s});
         }},
        {u"frmyhmain_q"_s, 12, kPrintFlag,
         [](const FrontWindow& w, shell::PrnHead& h, const ReportCommandEnv&) {
             setFrom(h.cTitle, w, {u"Label1"_s});
         }},
        {u"frmTJTJB3"_s, 13, kPrintFlag,
         [](const FrontWindow& w, shell::PrnHead& h, const ReportCommandEnv&) {
             condition(w, h, u"Label3"_s, u"Label4"_s);
         }},
        {u"frmTJMXB3"_s, 13, kPrintFlag,
         [](const FrontWindow& w, shell::PrnHead& h, const ReportCommandEnv&) {
             condition(w, h, u"Label3"_s, u"Label4"_s);
         }},
        {u"frmTJHZB3"_s, 13, kPrintFlag,
         [](const FrontWindow& w, shell::PrnHead& h, const ReportCommandEnv&) {
             condition(w, h, u"lblTable"_s, u"Label3"_s);
         }},
        {u"frmTable_Z"_s, -1, kPrintFlag,
         [](const FrontWindow& w, shell::PrnHead& h, const ReportCommandEnv& e) {
             setFrom(h.cTitle, w, {u"title"_s});
             setFrom(h.cPsnAmt, w, {u"Head2"_s});
             // The window shows or hides its date label by itself. When it is hidden, the
             // accounting year stands in, such as "2024 年".
             if (w.visible(u"ThisDate"_s))
                 setFrom(h.cDate, w, {u"ThisDate"_s});
             else
                 h.cDate = QString::number(e.session->giAccYear) + u" 年"_s;
             if (w.visible(u"Head1"_s))
                 setFrom(h.cStr2, w, {u"Head1"_s, u"cmb"_s});
             else
                 h.cStr2.clear();
         }},
        // No print of these two carries the previous report's title.
        {u"frmPsnrecord"_s, 1, kPrintFlag,
         [](const FrontWindow& w, shell::PrnHead& h, const ReportCommandEnv& e) {
             // Drops the first four characters of the label and keeps the rest; a shorter caption
             // gives an empty text.
             if (const std::optional<QString> l = w.text(u"Label2"_s))
                 h.cPsnAmt = l->mid(4);
             h.cDate = yearMonth(e.session->giBizYear, e.session->giBizMonth);
             h.cTitle = u"人员档案"_s;
         }},
        {u"frmMainWjBD_c"_s, 3, kPrintFlag,
         [](const FrontWindow&, shell::PrnHead& h, const ReportCommandEnv& e) {
             h.cDate = yearMonth(e.session->giBizYear, e.session->giBizMonth);
             h.cTitle = u"工资变动"_s;
         }},
        {u"frmjkmain"_s, 16, kPrintFlag,
         [](const FrontWindow& w, shell::PrnHead& h, const ReportCommandEnv&) {
             setFrom(h.cTitle, w, {u"Label1"_s});
             setFrom(h.cPsnAmt, w, {u"Label4"_s});
             setFrom(h.cDate, w, {u"Label3"_s});
         }},
        {u"frmWjK3"_s, 17, kPrintFlag,
         [](const FrontWindow& w, shell::PrnHead& h, const ReportCommandEnv&) {
             setFrom(h.cTitle, w, {u"lblTable"_s});
             setFrom(h.cDate, w, {u"lblDate"_s});
             setFrom(h.cStr3, w, {u"lblNum"_s});
             setFrom(h.cStr2, w, {u"lblName"_s});
             setFrom(h.cDept, w, {u"lblDept"_s});
             setFrom(h.cStr4, w, {u"lblGrd"_s});
         }},
        {u"frmWjFFT3"_s, 11, u"工资条标志"_s,
         [](const FrontWindow& w, shell::PrnHead& h, const ReportCommandEnv& e) {
             setFrom(h.cPsnAmt, w, {u"lblPsnAmt"_s});
             h.cDate = yearMonth(e.session->giBizYear, e.session->giBizMonth);
             // Removes the three leading characters of the caption, so "ABC财务" is printed as "财务".
             if (const std::optional<QString> d = w.text(u"lblDept"_s))
                 h.cDept = d->mid(3);
             setFrom(h.cTitle, w, {u"lblTable"_s});
         }},
        {u"frmWjFFB3"_s, 10, kPrintFlag,
         [](const FrontWindow& w, shell::PrnHead& h, const ReportCommandEnv&) {
             setFrom(h.cPsnAmt, w, {u"lblPsnAmt"_s});
             setFrom(h.cDate, w, {u"lblDate"_s});
             if (const std::optional<QString> d = w.text(u"lblDept"_s))
                 h.cDept = d->mid(3);
             setFrom(h.cTitle, w, {u"lblTable"_s});
         }},
        {u"frmDHeader_Z"_s, 5, u"工资H标志"_s,
         [](const FrontWindow& w, shell::PrnHead& h, const ReportCommandEnv& e) {
             h.cDate = yearMonth(e.session->giAccYear, e.session->giMonth);
             setFrom(h.cTitle, w, {u"title"_s});
             setFrom(h.cDept, w, {u"head1"_s});
         }},
        {u"frmBMWjHZB3"_s, -1, kPrintFlag,
         [](const FrontWindow& w, shell::PrnHead& h, const ReportCommandEnv&) {
             setFrom(h.cDate, w, {u"lblDate"_s});
             setFrom(h.cTitle, w, {u"lblTable"_s});
         }},
    };
    return table;
}

} // namespace

ReportCommands::ReportCommands(ReportCommandEnv env)
    : m_env(std::move(env))
{
}

// Looks past the first three characters, and blanks there count as no condition. A text shorter
// than three characters is kept whole before 无 is added, so an empty label gives "无" alone.
QString ReportCommands::conditionLine(const QString& label1)
{
    if (label1.mid(3).trimmed().isEmpty())
        return label1.left(3) + u"无"_s;
    return label1;
}

// The order of the checks matters: the designer first, then the window's own print, then the
// table. The header is touched only after every check has passed, so a refused command leaves it
// as it was.
void ReportCommands::run(int mode)
{
    QObject* window = m_env.activeForm ? m_env.activeForm() : nullptr;
    const QString name = window ? window->objectName() : QString();
    // Only page setup tells the user that there is nothing to print; the other modes end silently.
    const auto noObject = [&] {
        if (mode == shell::PrintService::PageSetup)
            shell::MessageServiceNotifier().notify(u"没有打印对象！"_s, shell::Notifier::Icon::Information,
                                                   u"工资管理"_s);
    };
    if (!window)
        return noObject();
    if (name == u"frmUserEdit"_s) {
        // The designer is a side interface of the window and not a QObject, so dynamic_cast is
        // needed to reach it; it gives null when the window does not implement it.
        auto* designer = dynamic_cast<UserReportDesigner*>(window);
        if (mode == shell::PrintService::PageSetup || !designer)
            return noObject();
        // Page setup has already returned, so whatever is neither print nor preview is sent as an
        // export.
        designer->DoCommand(mode == shell::PrintService::Print     ? u"Print"_s
                            : mode == shell::PrintService::Preview ? u"Preview"_s
                                                                   : u"Export"_s);
        return;
    }
    auto* printable = dynamic_cast<shell::PrintableWindow*>(window);
    // A window with a print of its own prints as its own buttons do; the table
    // below serves page setup and the windows without one.
    if (printable && mode != shell::PrintService::PageSetup && printable->printFromMain(mode))
        return;
    // The name must match exactly, including upper and lower case.
    const auto row = std::find_if(rows().cbegin(), rows().cend(), [&](const Row& r) { return r.window == name; });
    // The fill functions use the session without testing it, and the code below uses the print
    // service, so both must be present from here on.
    if (row == rows().cend() || !printable || !m_env.print || !m_env.session)
        return noObject();
    print::GridAccess* grid = printable->printGrid();
    if (!grid) {
        qCInfo(lcReports) << "report command:" << name << "shows no grid";
        return;
    }
    // A row count of 1 is taken as headings with no records, and this window then gets a message
    // instead of an empty print.
    if (name == u"frmWjFFT3"_s && grid->rows() < 2) {
        shell::MessageServiceNotifier().notify(u"没有记录可以打印！"_s, shell::Notifier::Icon::Information,
                                               u"工资表"_s);
        return;
    }
    // This is the print service's own record, not a copy. A fill changes only the fields it names
    // and the others keep earlier values, so a new row must set or clear each field its print
    // relies on.
    shell::PrnHead& head = m_env.print->gPrnHead;
    head.cFlag = row->flag;
    row->fill(FrontWindow(window, name), head, m_env);
    // A row with -1 takes the number currently held by the print service, read at the time of the
    // command.
    const int table = row->table < 0 ? m_env.print->giPrnTableNum : row->table;
    // A supplied printGrid takes the place of the service's own PrintGrid and gets the same
    // arguments.
    if (m_env.printGrid)
        m_env.printGrid(*printable, *grid, table, mode);
    else
        m_env.print->PrintGrid(*printable, *grid, table, mode);
}

} // namespace wj::reports
