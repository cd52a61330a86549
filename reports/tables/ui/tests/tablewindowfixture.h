#pragma once

#include "platform/db/suitedatabase.h"
#include "platform/portal/portalservices.h"
#include "platform/suite/suiteschema.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/gridprinter.h"
#include "reports/tables/tests/sheetfixture.h"
#include "reports/tables/ui/payrolltablewindow.h"
#include "shell/layoutstore.h"
#include "shell/printrun.h"
#include "shell/session.h"
#include "testsupport/pdftext.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/tempdir.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QProcess>

namespace wj::reports::test {

// A printer per job: every print writes a PDF file of its own (job1.pdf, …);
// the jobs listed in failing get no printer and fail.
class JobPrinters final : public ui::PrinterProvider
{
public:
    explicit JobPrinters(QString folder)
        : m_folder(std::move(folder))
    {
        ui::PrinterProvider::setCurrent(this);
    }
    ~JobPrinters() override { ui::PrinterProvider::setCurrent(nullptr); }
    std::unique_ptr<QPrinter> printer() override
    {
        ++asked;
        if (failing.contains(asked))
            return nullptr;
        return ui::PdfFilePrinter(file(asked)).printer();
    }
    QString file(int job) const { return QDir(m_folder).filePath(u"job%1.pdf"_s.arg(job)); }
    // The files printed so far, in order.
    QStringList printed() const
    {
        QStringList out;
        for (int job = 1; job <= asked; ++job)
            if (QFile::exists(file(job)))
                out << file(job);
        return out;
    }
    int asked = 0;
    QList<int> failing;

private:
    QString m_folder;
};

// The pages of a PDF as pdftotext reads them, with the compatibility forms folded.
inline QStringList pdfPages(const QString& path)
{
    QStringList pages = wj::test::pdfText(path).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The document name of a PDF (its Title).
inline QString pdfTitle(const QString& path)
{
    QProcess p;
    p.start(u"pdfinfo"_s, {path});
    p.waitForFinished(60000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(u"Title:"_s))
            return line.mid(6).trimmed();
    return {};
}

using wj::test::screenshot;

// What the table windows print with: the print settings and the layout tables
// of the account, and a print run of 张会计 at 演示单位 whose header rows go to
// the file the printer reads.
inline void preparePrinting(db::SuiteDatabase& account, db::SuiteDatabase& temp, const QString& headerFile,
                            shell::Notifier& notes, std::unique_ptr<shell::PrintRun>& print)
{
    for (const db::TableDef& t : suite::accountTables()) {
        if (t.name == u"printex"_s) {
            ASSERT_TRUE(account.createTable(t));
        }
    }
    for (const db::TableDef& t : shell::LayoutStore::tables())
        ASSERT_TRUE(account.createTable(t));
    ASSERT_OK(shell::PrintStore::seedPrintex(account));
    ASSERT_TRUE(temp.open(headerFile));
    print = std::make_unique<shell::PrintRun>(
        account, temp, notes, [] { return shell::PrintRunInfo{u"张会计"_s, u"演示单位"_s}; },
        [] { return u"demo"_s; });
    print->service.setHeaderDatabase(headerFile);
}

// The grid's rows as "cell|cell|…".
inline QStringList gridLines(const ui::FlexGrid* g)
{
    QStringList out;
    for (int r = 0; r < g->rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < g->cols(); ++c)
            cells << g->textMatrix(r, c);
        out << cells.join(u'|');
    }
    return out;
}

// What a table window's test has around the window, beside the fixture of its
// data: the print settings and layouts, a print run, the login and the open
// category 001 (工资类别一).
class WindowSurroundings
{
protected:
    // From SetUp, after the data fixture's: printing with the account's
    // settings, and the login of the month of the year on its 15th.
    void prepareWindows(db::SuiteDatabase& account, shell::Notifier& notes, int year, int month)
    {
        headerFile = dir.path() + u"/header.db"_s;
        preparePrinting(account, temp, headerFile, notes, print);
        session.giAccYear = year;
        session.giMonth = month;
        session.giPeriod = month;
        session.giBizYear = year;
        session.giBizMonth = month;
        session.giBizDay = 15;
        state.gGrade.cWjGradeNum = u"001"_s;
        state.gGrade.cWjGradeName = u"工资类别一"_s;
    }

    // A window's services over the account and the login; ended counts the
    // report task's ends.
    template <typename Services>
    Services windowServices(db::SuiteDatabase& account, WjbRun& run, const shell::PeriodCalendar* calendar)
    {
        Services s;
        s.db = &account;
        s.session = &session;
        s.state = &state;
        s.run = &run;
        s.calendar = calendar;
        s.print = print.get();
        s.endReportTask = [this] { ++ended; };
        return s;
    }

    wj::test::TempDir dir;
    QString headerFile;
    db::SuiteDatabase temp;
    std::unique_ptr<shell::PrintRun> print;
    shell::Session session;
    shell::RunState state;
    int ended = 0;
    wj::test::ScriptedMessageService messages;
};

// The sheet fixture with what the windows need around them, the login of
// March 2005 at workstation WS1.
class TableWindowTest : public SheetTest, public WindowSurroundings
{
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        if (IsSkipped())
            return;
        prepareWindows(db(), notes, 2005, 3);
        if (HasFatalFailure())
            return;
        session.gcMachine = u"WS1"_s;
        session.gcOperator = u"张会计"_s;
        state.gGrade.cDepLevel = u"22   "_s;
        state.gcAccName = u"工资类别一"_s;
    }

    PayrollTableServices services()
    {
        auto s = windowServices<PayrollTableServices>(db(), run, &calendar);
        s.notifier = &notes;
        s.printJobNo = [this](QString& text) -> std::optional<int> {
            if (failJobNumbers)
                return std::nullopt;
            return portal.PrintJobNo(text);
        };
        return s;
    }

    template <typename Window>
    std::unique_ptr<Window> open(TableWindowRequest request, std::shared_ptr<SheetStore> store = {})
    {
        PayrollTableServices s = services();
        s.store = std::move(store);
        auto w = std::make_unique<Window>(std::move(s), std::move(request));
        w->resize(1000, 600);
        w->load();
        return w;
    }

    // This workstation's last choice of departments for a table.
    void remember(int table, const QStringList& codes)
    {
        for (const QString& code : codes)
            ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjBItemDept (cWjGradeNum, iWjBName_id, cMachine, cDept_Num) "
                                     "VALUES ('001', ?, 'WS1', ?)"_s,
                                     {table, code}));
    }

    portal::PortalServices portal;
    bool failJobNumbers = false;
};

} // namespace wj::reports::test
