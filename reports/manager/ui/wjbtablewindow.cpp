/*
 * Fills a window with one payroll table read page by page from the work table, and sends that same
 * grid to the print service. The constructor builds the toolbar, labels and grid and reads the
 * print margins, but no rows; load() has to run after it to fill the labels and the grid. The
 * column map load() leaves in m_shown ties grid columns to the build's columns and is used again
 * when the window closes. Closing passes on the column widths, saves the margins and gives up the
 * report task.
 */
#include "reports/manager/ui/wjbtablewindow.h"

#include "platform/core/log.h"
#include "platform/ui/columnfit.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgridaccess.h"
#include "platform/ui/gridprinter.h"
#include "platform/ui/messageservice.h"
#include "reports/manager/tabledefinitions.h"
#include "reports/manager/worktable.h"
#include "reports/manager/worktablereader.h"
#include "shell/printrun.h"
#include "shell/session.h"
#include "shell/texthelpers.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/printkeys.h"
#include "shell/ui/windowhelpers.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kTotals = u" 合 计"_s;

// A number cell as the views show it: two decimals, zero as an empty cell.
QString amountText(const QVariant& value)
{
    if (value.isNull())
        return {};
    // The zero test below looks at the raw value, not the rounded text, so 0.004 is not blanked
    // although it has no digits left at two decimals.
    const QString text = shell::FormatAmount(value, 2).toString();
    return value.toDouble() == 0 ? QString() : text;
}

} // namespace

WjbTableWindow::WjbTableWindow(Services services, TableWindowRequest request, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_request(std::move(request))
{
    setObjectName(u"WjbTableWindow"_s);
    setWindowTitle(m_request.name + u"-(工资类别："_s + m_services.state->gGrade.cWjGradeName + u')');

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(u"Toolbar1"_s);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The keys become object names, and button() finds the actions by them. The match is exact, so
    // "exit" has to stay in lower case.
    for (const auto& [key, text] : {std::pair{u"Print"_s, u"打印"_s}, std::pair{u"Preview"_s, u"预览"_s},
                                    std::pair{u"Export"_s, u"输出"_s}, std::pair{u"Set"_s, u"设置"_s},
                                    std::pair{u"exit"_s, u"退出"_s}}) {
        QAction* a = m_toolbar->addAction(text);
        a->setObjectName(key);
    }
    connect(button(u"Print"_s), &QAction::triggered, this, [this] { print(shell::PrintService::Print); });
    connect(button(u"Preview"_s), &QAction::triggered, this, [this] { print(shell::PrintService::Preview); });
    connect(button(u"Export"_s), &QAction::triggered, this, [this] { print(shell::PrintService::Export); });
    connect(button(u"Set"_s), &QAction::triggered, this, [this] { print(shell::PrintService::PageSetup); });
    connect(button(u"exit"_s), &QAction::triggered, this, [this] { shell::closeWindow(this); });

    m_title = new QLabel(m_request.name, this);
    m_title->setObjectName(u"lblTable"_s);
    QFont titleFont(u"宋体"_s);
    titleFont.setPointSizeF(14.25);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setAlignment(Qt::AlignHCenter);
    m_date = new QLabel(this);
    m_date->setObjectName(u"lblDate"_s);
    m_count = new QLabel(this);
    m_count->setObjectName(u"lblPsnAmt"_s);
    m_grid = new ui::FlexGrid(this);
    m_grid->setObjectName(u"dbgd"_s);
    m_grid->setHighLight(ui::FlexGrid::HighLight::Never);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_title);
    auto* line = new QHBoxLayout;
    line->addWidget(m_date);
    line->addStretch(1);
    line->addWidget(m_count);
    layout->addLayout(line);
    layout->addWidget(m_grid, 1);

    // load() and closeEvent() dereference printGrid(), so the grid is registered here, before
    // either can run.
    setPrintGrid(*m_grid);
    // The print service is optional, and margins that cannot be read are only logged: the window
    // opens either way.
    if (m_services.print)
        if (const Status margins = m_services.print->margins.MarginInit(RTPrn1(), kPrintTable); !margins.ok())
            logged(lcReports(), margins.error(), u"reading the print margins"_s);
}

WjbTableWindow::~WjbTableWindow() = default;

QAction* WjbTableWindow::button(const QString& key) const
{
    // Gives null for a key no action carries.
    return m_toolbar->findChild<QAction*>(key);
}

bool WjbTableWindow::load()
{
    const WjbRun& run = *m_services.run;
    const int month = m_services.session->giMonth;
    m_date->setText(QString::number(m_services.session->giAccYear) + u"年"_s + QString::number(month) + u"月"_s);
    QStringList departments;
    for (const shell::SelDept& d : m_request.departments.gSelDepts)
        departments << d.code;
    // Shared because the page callback below keeps using the reader after load() has returned.
    auto reader = std::make_shared<WorkTableReader>(*m_services.db, run, month, departments);
    const Result<qsizetype> count = reader->count();
    const Result<db::ColumnFigures> figures = reader->figures();
    // Both reads are checked before the grid is touched. If both failed, the count's error is the
    // one shown.
    if (!count.ok() || !figures.ok()) {
        ui::MessageService::current().message((count.ok() ? figures.error() : count.error()).text(),
                                              ui::MessageService::Icon::Critical, u"工资表"_s);
        return false;
    }
    m_rows = PagedRows<QVariantList>(*count, [reader](qsizetype first, qsizetype n) {
        return reader->page(first, n).valueOr();
    });
    m_count->setText((run.facts.summary() ? u"记录数："_s : u"人数："_s) + QString::number(*count));

    const QList<BuildColumn>& columns = run.facts.columns;
    // The grid, and with it the print and the export, holds only the columns shown.
    m_shown = shownColumns(run.facts);
    const QList<int> shown = m_shown;
    const int cols = int(shown.size());
    ui::GridModel& model = m_grid->gridModel();
    m_grid->setFixedRows(1);
    m_grid->setFixedCols(0);
    QStringList titles;
    for (int k : shown)
        titles << columns[k].title;
    model.setHeaderLabels(titles);
    for (int c = 0; c < cols; ++c) {
        if (columns[shown[c]].kind == ColumnKind::Number) {
            model.setColumnFormatter(c, amountText);
            model.setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    // Cuts a full row down to the shown columns, in grid order. value() gives an invalid QVariant
    // past the end, so a row that is too short yields empty cells. The list is captured by value
    // because the grid model keeps this function.
    const auto pick = [shown](const QVariantList& all) {
        QVariantList out;
        out.reserve(shown.size());
        for (int k : shown)
            out << all.value(k);
        return out;
    };
    // The rows as they are scrolled to, then the totals.
    QVariantList sums = pick(figures->sums);
    // The label takes the first cell only if that column holds no figures; a number column there
    // keeps its sum. The test on cols guards the index when no column is shown.
    if (cols > 0 && columns[shown[0]].kind != ColumnKind::Number)
        sums[0] = kTotals;
    const qsizetype body = m_rows.size();
    PagedRows<QVariantList> rows = m_rows;
    // One row more than the body, for the totals: with 120 rows read, rows 0 to 119 come from the
    // pages and row 120 is the sums. The callback holds its own copies and does not reach into the
    // window.
    model.setRows(int(body + 1), cols,
                  [rows, body, sums, pick](int row) { return row < body ? pick(rows.at(row)) : sums; });
    TableDefinitions definitions(*m_services.db);
    // Needs the columns set up above. closeEvent() makes the same call with false in place of
    // true.
    SyncColWidths(definitions, m_services.state->gGrade.cWjGradeNum, true, m_request.id, *printGrid(),
                  m_shown);
    // Uses each column's lowest and highest figure, so no page has to be read to find them. They
    // go through pick to line up with the grid's columns. It follows SyncColWidths, which works on
    // the same columns and could otherwise undo the widening.
    ui::widenFigureColumns(*m_grid, {0, int(body), {pick(figures->lows), pick(figures->highs)}});
    return true;
}

void WjbTableWindow::fillPrintHead(shell::PrnHead& head) const
{
    // The texts come from the labels, so the printed head matches what the window shows, and
    // load() must have set the date and the count.
    head.cFlag = u"工资打印标志"_s;
    head.cTitle = m_title->text();
    head.cDate = m_date->text();
    head.cPsnAmt = m_count->text();
    head.cDept.clear();
}

void WjbTableWindow::print(int mode)
{
    if (!m_services.print)
        return;
    // All four output buttons arrive here and differ only in mode; the head is filled from the
    // labels as they stand at that moment.
    shell::runPrintKey(m_services.print->service, *this, kPrintTable, mode, [this](shell::PrnHead& head) {
        fillPrintHead(head);
        return true;
    });
}

QObject* WjbTableWindow::previewOwner()
{
    // The cast gives both branches a common type, as the main window and this one are unrelated
    // pointer types.
    return m_services.main ? static_cast<QObject*>(m_services.main) : this;
}

void WjbTableWindow::closeEvent(QCloseEvent* event)
{
    // m_shown is still empty here if load() never got as far as setting it.
    if (m_services.db) {
        TableDefinitions definitions(*m_services.db);
        SyncColWidths(definitions, m_services.state->gGrade.cWjGradeNum, false, m_request.id, *printGrid(),
                      m_shown);
    }
    if (m_services.print)
        if (const Status margins = m_services.print->margins.MarginSave(RTPrn1(), kPrintTable); !margins.ok())
            logged(lcReports(), margins.error(), u"saving the print margins"_s);
    // A window can get more than one close event; the flag makes sure the task is ended only at
    // the first.
    if (m_taskHeld && m_services.endReportTask)
        m_services.endReportTask();
    m_taskHeld = false;
    QWidget::closeEvent(event);
}

} // namespace wj::reports
