/*
 * Shows the table of one analysis kind in a window, with its toolbar, heading labels, department
 * box and printing. Data goes one way: the analysis table is filled from the shared selection,
 * then its heads and cells are copied onto the controls. The constructor only builds the controls,
 * so load() has to follow it, and a later request for an open window goes through the same loading
 * again. A new query or a department choice refills the table and redraws without the other
 * loading steps. Print margins and, for one kind, column widths are read while loading and written
 * back at the first close.
 */
#include "reports/analysis/ui/frmtable_z.h"

#include "platform/core/log.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgridaccess.h"
#include "platform/ui/gridprinter.h"
#include "platform/ui/messageservice.h"
#include "reports/analysis/analysisstore.h"
#include "reports/analysis/ui/analysiswindow.h"
#include "reports/manager/reporthooks.h"
#include "shell/printrun.h"
#include "shell/session.h"
#include "shell/ui/frmwait.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/printkeys.h"
#include "shell/ui/windowhelpers.h"
#include "shell/windowregistry.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

// The same list builds the toolbar and later sets its captions, so both work from one order. The
// first string of an entry is also the name button() looks up, so changing it here means changing
// the connections in the constructor.
const QList<AnalysisKey>& keys()
{
    static const QList<AnalysisKey> list{
        {u"Print", u"打印", QStyle::SP_FileDialogDetailedView},
        {u"Preview", u"预览", QStyle::SP_FileDialogContentsView},
        {u"Export", u"输出", QStyle::SP_DialogSaveButton},
        {nullptr, nullptr, QStyle::SP_CustomBase},
        {u"Reselect", u"查询", QStyle::SP_FileDialogStart},
        {u"Reset", u"重置", QStyle::SP_BrowserReload},
        {nullptr, nullptr, QStyle::SP_CustomBase},
        {u"Help", u"帮助", QStyle::SP_DialogHelpButton},
        {u"Exit", u"退出", QStyle::SP_DialogCloseButton},
    };
    return list;
}

// The width reset() gives to every column, in the unit the grid's setColWidth takes.
constexpr int kResetWidth = 1200;
// The kind whose column widths are kept per category.
constexpr int kWidthKind = 5;

} // namespace

// The table's category, month and year are read from m_services, not from the parameter, which has
// been moved from by then. This relies on m_services being declared before m_table. The state and
// session pointers are dereferenced here and must be set, while print, main and windows are tested
// before use.
frmTable_Z::frmTable_Z(Services services, const AnalysisTableRequest& request, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_table({m_services.db, m_services.state->gGrade.cWjGradeNum, m_services.session->giMonth,
               m_services.session->giAccYear},
              m_services.kinds)
    , m_kind(request.kind)
    , m_help(request.helpContext)
{
    IsCheck = request.IsCheck;
    setObjectName(u"frmTable_Z"_s);
    setWindowIcon(shell::moduleIcon());

    m_toolbar = makeAnalysisToolbar(this, keys());
    m_picture1 = new QWidget(this);
    m_picture1->setObjectName(u"Picture1"_s);
    m_title = makeAnalysisTitle(u"分部门各月工资构成分析"_s, m_picture1);
    m_thisDate = new QLabel(u"年度"_s, m_picture1);
    m_thisDate->setObjectName(u"ThisDate"_s);
    m_thisDate->setAlignment(Qt::AlignCenter);
    m_head1 = new QLabel(u"分析项目为："_s, m_picture1);
    m_head1->setObjectName(u"Head1"_s);
    m_head2 = new QLabel(m_picture1);
    m_head2->setObjectName(u"Head2"_s);
    m_head2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_cmb = new QComboBox(m_picture1);
    m_cmb->setObjectName(u"cmb"_s);
    m_cmb->setMinimumContentsLength(12);
    m_cmb->hide();

    // Three rows: title and date span all four columns, and the third holds Head1, the box and
    // Head2. The stretch in the empty column 2 pushes Head2 to the right edge.
    auto* heads = new QGridLayout(m_picture1);
    heads->setContentsMargins(4, 2, 4, 2);
    heads->addWidget(m_title, 0, 0, 1, 4);
    heads->addWidget(m_thisDate, 1, 0, 1, 4);
    heads->addWidget(m_head1, 2, 0);
    heads->addWidget(m_cmb, 2, 1);
    heads->setColumnStretch(2, 1);
    heads->addWidget(m_head2, 2, 3);

    m_grid = new ui::FlexGrid(this);
    m_grid->setObjectName(u"dbgd"_s);
    m_grid->setHighLight(ui::FlexGrid::HighLight::Never);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_picture1);
    layout->addWidget(m_grid, 1);

    setPrintGrid(*m_grid);

    connect(button(u"Print"_s), &QAction::triggered, this, [this] { print(shell::PrintService::Print); });
    connect(button(u"Preview"_s), &QAction::triggered, this, [this] { print(shell::PrintService::Preview); });
    connect(button(u"Export"_s), &QAction::triggered, this, [this] { print(shell::PrintService::Export); });
    connect(button(u"Reselect"_s), &QAction::triggered, this, &frmTable_Z::reselect);
    connect(button(u"Reset"_s), &QAction::triggered, this, &frmTable_Z::reset);
    connect(button(u"Help"_s), &QAction::triggered, this, [this] {
        shell::ShowHelpPage(m_services.session->gcAppPath, QString::number(m_help));
    });
    connect(button(u"Exit"_s), &QAction::triggered, this, [this] { shell::closeWindow(this); });
    connect(m_cmb, &QComboBox::activated, this, &frmTable_Z::cmbChosen);
}

frmTable_Z::~frmTable_Z() = default;

// Finds the action by its object name, so the result is null for a key the toolbar does not have.
// The constructor and load() use the result unchecked, which ties their keys to the list in
// keys().
QAction* frmTable_Z::button(const QString& key) const
{
    return m_toolbar->findChild<QAction*>(key);
}

void frmTable_Z::LoadTbrCap()
{
    setAnalysisCaptions(m_toolbar, keys());
}

// Runs for the first opening and again from reopen(), so each step must also suit a window that
// already shows another kind.
void frmTable_Z::load()
{
    LoadTbrCap();
    // Set on each load, not once, because reopen() may change the kind: going from 5 to 2 hides
    // the key, and going back shows it again.
    button(u"Reset"_s)->setVisible(m_kind == 5);
    shell::frmProgress progress(1, m_services.session->gcAppPath, this);
    progress.show();
    // Lets the progress window paint before the long build. User input is held back, so no click
    // or key can reach a half-loaded window.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    build();
    // Has to come after build(), since showHeads() puts the kind's title into m_title.
    setWindowTitle(m_title->text() + u"-(工资类别："_s + m_services.state->gGrade.cWjGradeName + u')');
    shell::WaitEnd();
    if (m_services.main)
        m_services.main->toolbarCaptions().ChangTbr(*this, m_toolbar, m_grid);
    if (m_services.print)
        if (const Status margins = m_services.print->margins.MarginInit(RTPrn1(), m_table.giPrnTableNum());
            !margins.ok())
            logged(lcReports(), margins.error(), u"reading the print margins"_s);
    // Has to come after build(): showTable() sets every column to the table's own width and would
    // overwrite the stored ones.
    if (m_kind == kWidthKind)
        loadWidths();
    progress.setValue(50);
}

// Columns are matched by caption, not by position, so a stored width follows its column when the
// order changes. A column without a match keeps the width showTable() gave it, and a failed read
// is only logged, leaving all of them so.
void frmTable_Z::loadWidths()
{
    const Result<QList<std::pair<QString, int>>> stored =
        AnalysisStore(*m_services.db).columnWidths(m_services.state->gGrade.cWjGradeNum, m_kind);
    if (!stored.ok()) {
        logged(lcReports(), stored.error(), u"reading the analysis table's column widths"_s);
        return;
    }
    for (int c = 0; c < m_grid->cols(); ++c) {
        const QString caption = m_table.grid().caption(c).trimmed();
        // The first match ends the search: with two stored entries of one caption, 900 and then
        // 1500, the column gets 900.
        for (const auto& [title, width] : *stored) {
            if (title == caption) {
                m_grid->setColWidth(c, width);
                break;
            }
        }
    }
}

// Takes the widths as they stand in the grid, including those dragged by the user or set by
// reset(), and pairs each with the caption from the table. A failure is logged without a message,
// as the window is already closing.
void frmTable_Z::saveWidths()
{
    QList<std::pair<QString, int>> widths;
    for (int c = 0; c < m_grid->cols(); ++c)
        widths.append({m_table.grid().caption(c), m_grid->colWidth(c)});
    if (const Status saved =
            AnalysisStore(*m_services.db).saveColumnWidths(m_services.state->gGrade.cWjGradeNum, m_kind, widths);
        !saved.ok())
        logged(lcReports(), saved.error(), u"saving the analysis table's column widths"_s);
}

// The request's values must be in place before load(), which reads the kind for the reset key, the
// table and the widths.
void frmTable_Z::reopen(const AnalysisTableRequest& request)
{
    m_kind = request.kind;
    m_help = request.helpContext;
    IsCheck = request.IsCheck;
    load();
}

// A failed fill is reported, but the controls are still refreshed, so they show what m_table holds
// after the attempt rather than the previous display. Without a progress callback the fill gets a
// null pointer.
void frmTable_Z::build()
{
    const Status built = m_table.FillAnalysisTable(m_kind, *m_services.sel, IsCheck,
                                                   m_services.progress ? m_services.progress() : nullptr);
    if (!built.ok())
        ui::MessageService::current().message(u"工资分析数据读取失败："_s + built.error().text(),
                                              ui::MessageService::Icon::Critical, u"工资分析表"_s);
    showHeads();
    showTable();
}

void frmTable_Z::showHeads()
{
    const AnalysisHeads& h = m_table.heads();
    m_title->setText(h.title);
    const auto apply = [](QLabel* label, const AnaLabel& state) {
        label->setText(state.text);
        label->setVisible(state.visible);
    };
    apply(m_head1, h.head1);
    apply(m_head2, h.head2);
    apply(m_thisDate, h.thisDate);
    // While this is set cmbChosen() returns at once, so a choice signalled during the refill
    // cannot rebuild the table being shown.
    m_filling = true;
    m_cmb->clear();
    m_cmb->addItems(h.cmb);
    m_cmb->setCurrentIndex(h.cmbIndex);
    m_cmb->setVisible(h.cmbVisible);
    m_filling = false;
}

// Must be called after every change to m_table, because row count, captions, alignments and widths
// are copied here. Row 0 of the table holds the captions, so 41 table rows give 40 data rows, and
// an empty table gives 0 instead of -1.
void frmTable_Z::showTable()
{
    const AnalysisGrid& g = m_table.grid();
    ui::GridModel& model = m_grid->gridModel();
    const int cols = g.cols();
    QStringList captions;
    for (int c = 0; c < cols; ++c)
        captions << g.caption(c);
    m_grid->setFixedRows(1);
    // The rows are made as they are scrolled to: a table of many persons opens at once.
    model.setRows(std::max(g.rows() - 1, 0), cols, [this, cols](int row) {
        // Runs whenever the model asks for a row and reads m_table at that moment, not a copy.
        // Model row 0 is table row 1, hence the + 1.
        QVariantList cells;
        cells.reserve(cols);
        for (int c = 0; c < cols; ++c)
            cells << m_table.grid().text(c, row + 1);
        return cells;
    });
    model.setHeaderLabels(captions);
    // The fixed columns are capped at the column count: 2 fixed columns in a table with none
    // become 0.
    m_grid->setFixedCols(std::min(g.fixedCols(), cols));
    for (int c = 0; c < cols; ++c) {
        model.setColumnAlignment(c, g.alignment(c, 1));
        m_grid->setColWidth(c, g.colWidth(c));
    }
}

void frmTable_Z::cmbChosen(int index)
{
    if (m_filling || index < 0)
        return;
    shell::WaitBegin(this);
    const Status built = m_table.chooseDept(index);
    if (!built.ok())
        ui::MessageService::current().message(u"工资分析数据读取失败："_s + built.error().text(),
                                              ui::MessageService::Icon::Critical, u"工资分析表"_s);
    // Only Head2's text is taken over. Going through showHeads() would also refill the box the
    // user has just chosen from.
    m_head2->setText(m_table.heads().head2.text);
    showTable();
    shell::WaitEnd();
}

// The window is hidden while the kind's dialogs run and shown again however they end. The table is
// rebuilt only if reselectChain() returns true, and without a window registry no dialog is asked
// and the old table stays.
void frmTable_Z::reselect()
{
    hide();
    shell::WaitEnd();
    const shell::WindowRegistry* windows = m_services.windows;
    const bool rebuild = windows && reselectChain(m_kind, [&](AnalysisDialog dialog) {
        // A hook that gives no value counts as a dialog that was not confirmed.
        const bool confirmed = windows->call(hooks::AnalysisOptions, dialog, *m_services.sel).value_or(false);
        if (confirmed && m_kind == 0 && dialog == AnalysisDialog::Items)
            shell::WaitBegin(this);
        return confirmed;
    });
    if (rebuild) {
        // Taken over only once the chain has succeeded, and before build(), which passes IsCheck
        // to the fill.
        if (m_kind == 7)
            IsCheck = m_services.sel->Checkclass;
        build();
    }
    shell::WaitEnd();
    if (m_services.hideAnalysisList)
        m_services.hideAnalysisList();
    show();
}

// Changes only the grid. For kind 5 the new widths reach the store through saveWidths() when the
// window closes.
void frmTable_Z::reset()
{
    m_grid->setRow(0);
    for (int c = 0; c < m_grid->cols(); ++c)
        m_grid->setColWidth(c, kResetWidth);
}

void frmTable_Z::fillPrintHead(shell::PrnHead& head) const
{
    m_table.fillPrintHead(head);
}

void frmTable_Z::print(int mode)
{
    if (!m_services.print)
        return;
    shell::runPrintKey(m_services.print->service, *this, m_table.giPrnTableNum(), mode,
                       [this](shell::PrnHead& head) {
                           fillPrintHead(head);
                           return true;
                       });
}

// The cast gives both branches one type, as the two window classes do not convert to each other.
QObject* frmTable_Z::previewOwner()
{
    return m_services.main ? static_cast<QObject*>(m_services.main) : this;
}

// The helper only gets to see the event; the base class decides, so the toolbar still receives its
// mouse presses.
bool frmTable_Z::eventFilter(QObject* watched, QEvent* event)
{
    analysisToolbarPressed(m_services.main, *this, m_toolbar, m_grid, nullptr, watched, event);
    return QWidget::eventFilter(watched, event);
}

void frmTable_Z::closeEvent(QCloseEvent* event)
{
    // A widget can get more than one close event. The flag makes sure that the task is given back
    // and the settings are saved just once.
    if (!m_closed) {
        m_closed = true;
        if (m_services.endReportTask)
            m_services.endReportTask();
        if (m_services.windows)
            m_services.windows->call(hooks::CloseUserEdit);
        if (m_services.print)
            if (const Status margins = m_services.print->margins.MarginSave(RTPrn1(), m_table.giPrnTableNum());
                !margins.ok())
                logged(lcReports(), margins.error(), u"saving the print margins"_s);
        // Goes by the kind shown at the close, which reopen() may have changed since the window
        // was opened.
        if (m_kind == kWidthKind && m_services.db)
            saveWidths();
    }
    QWidget::closeEvent(event);
}

} // namespace wj::reports
