/*
 * Shows the salary growth table, which sets this year against last year, and lets the user print,
 * preview, export or choose again. The constructor only lays out controls; dbHeaderForm_Load()
 * must succeed before there is data, since it opens last year's database and creates the
 * GrowthAnalysis that the later steps read. BuildGrowthHeader() then prepares the header, and
 * FillGrowthTable() reads the figures, copies them to the grid and widens columns that are too
 * narrow. Printing reads the grid through an adapter that adds a caption row on top. Closing
 * releases the database, ends the report task and saves the margins, in that order.
 */
#include "reports/analysis/ui/frmdheader_z.h"

#include "platform/core/log.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgridaccess.h"
#include "platform/ui/gridprinter.h"
#include "platform/ui/groupheaderview.h"
#include "platform/ui/messageservice.h"
#include "reports/analysis/headlayout.h"
#include "reports/analysis/ui/analysiswindow.h"
#include "reports/analysis/ui/headmod_z.h"
#include "reports/manager/otheryeardatabase.h"
#include "shell/printrun.h"
#include "shell/session.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/printkeys.h"
#include "shell/ui/windowhelpers.h"
#include "shell/windowregistry.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

// The first text of an entry is the name by which button() finds its action, so a name changed
// here must also change in the constructor's connects.
const QList<AnalysisKey>& keys()
{
    static const QList<AnalysisKey> list{
        {u"Print", u"打印", QStyle::SP_FileDialogDetailedView},
        {u"Preview", u"预览", QStyle::SP_FileDialogContentsView},
        {u"Export", u"输出", QStyle::SP_DialogSaveButton},
        {nullptr, nullptr, QStyle::SP_CustomBase},
        {u"Reselect", u"重选", QStyle::SP_FileDialogStart},
        {nullptr, nullptr, QStyle::SP_CustomBase},
        {u"Help", u"帮助", QStyle::SP_DialogHelpButton},
        {u"Exit", u"退出", QStyle::SP_DialogCloseButton},
    };
    return list;
}

const QString kTitle = u"工资分析表"_s;

// The print service takes row 0 for the caption row that a multi-level header
// stands for; the growth grid has none, so the header's lower captions make
// row 0 and the grid's rows come one lower.
class UnderHeaderAccess final : public print::GridAccess
{
public:
    UnderHeaderAccess(ui::FlexGrid& grid, const ui::GroupHeaderView& header)
        : m_rows(grid)
        , m_header(header)
    {}
    // One more than the grid has: with 10 grid rows this gives 11, where row 0 is the captions and
    // row 10 is the grid's row 9.
    int rows() const override { return m_rows.rows() + 1; }
    int cols() const override { return m_rows.cols(); }
    // Row 3 here reads the grid's row 2. Row 0 reads the header's lower captions, or an empty text
    // while the header has no model.
    QString textMatrix(int row, int col) const override
    {
        if (row > 0)
            return m_rows.textMatrix(row - 1, col);
        return m_header.model() ? m_header.model()->headerData(col, Qt::Horizontal).toString() : QString();
    }
    int colWidth(int col) const override { return m_rows.colWidth(col); }
    void setColWidth(int col, int twips) override { m_rows.setColWidth(col, twips); }
    // The caption row reports no height of its own, and setRowHeight() ignores row 0, so a change
    // of height reaches only real grid rows.
    int rowHeight(int row) const override { return row > 0 ? m_rows.rowHeight(row - 1) : 0; }
    void setRowHeight(int row, int twips) override
    {
        if (row > 0)
            m_rows.setRowHeight(row - 1, twips);
    }
    int row() const override { return m_rows.row() + 1; }

private:
    ui::FlexGridAccess m_rows;
    const ui::GroupHeaderView& m_header;
};

} // namespace

// m_headMod is initialised from m_services, not from the moved-from parameter, so m_services must
// stay declared before it. A header module made here is a child of the window and goes with it;
// one passed in is not owned. The state pointer must be set, as the window title reads it at once.
frmDHeader_Z::frmDHeader_Z(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_headMod(m_services.headMod ? m_services.headMod : new HeadMod_Z(this))
{
    setObjectName(u"frmDHeader_Z"_s);
    setWindowIcon(shell::moduleIcon());
    setWindowTitle(u"工资增长情况-(工资类别："_s + m_services.state->gGrade.cWjGradeName + u')');

    m_toolbar = makeAnalysisToolbar(this, keys());
    m_picture1 = new QWidget(this);
    m_picture1->setObjectName(u"Picture1"_s);
    m_title = makeAnalysisTitle(u"工资增长情况"_s, m_picture1);
    m_thisDate = new QLabel(m_picture1);
    m_thisDate->setObjectName(u"ThisDate"_s);
    m_thisDate->setAlignment(Qt::AlignCenter);
    m_head1 = new QLabel(m_picture1);
    m_head1->setObjectName(u"Head1"_s);
    auto* heads = new QVBoxLayout(m_picture1);
    heads->setContentsMargins(4, 2, 4, 2);
    heads->addWidget(m_title);
    heads->addWidget(m_thisDate);
    heads->addWidget(m_head1);

    m_header = new ui::GroupHeaderView(this);
    m_header->setObjectName(u"Header"_s);
    m_grid = new ui::FlexGrid(this);
    m_grid->setObjectName(u"dbgd"_s);
    m_grid->setHighLight(ui::FlexGrid::HighLight::Never);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Handed to the header module; never shown.
    m_text1 = new QLineEdit(this);
    m_text1->setObjectName(u"Text1"_s);
    m_text1->setEnabled(false);
    m_text1->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_picture1);
    layout->addWidget(m_header);
    layout->addWidget(m_grid, 1);

    m_printer = std::make_unique<ui::GridPrinter>();
    // The adapter refers to the grid and the header without owning them. That holds because the
    // window's members are destroyed before QWidget deletes its children.
    m_access = std::make_unique<UnderHeaderAccess>(*m_grid, *m_header);

    connect(button(u"Print"_s), &QAction::triggered, this, [this] { print(shell::PrintService::Print); });
    connect(button(u"Preview"_s), &QAction::triggered, this, [this] { print(shell::PrintService::Preview); });
    connect(button(u"Export"_s), &QAction::triggered, this, [this] { print(shell::PrintService::Export); });
    connect(button(u"Reselect"_s), &QAction::triggered, this, &frmDHeader_Z::reselect);
    connect(button(u"Help"_s), &QAction::triggered, this,
            [this] { shell::ShowHelpPage(m_services.session->gcAppPath, shell::helpTopicOf(this)); });
    connect(button(u"Exit"_s), &QAction::triggered, this, [this] { shell::closeWindow(this); });
}

frmDHeader_Z::~frmDHeader_Z() = default;

// Finds the action by object name; an unknown key gives null.
QAction* frmDHeader_Z::button(const QString& key) const
{
    return m_toolbar->findChild<QAction*>(key);
}

void frmDHeader_Z::LoadTbrCap()
{
    setAnalysisCaptions(m_toolbar, keys());
}

bool frmDHeader_Z::holdsLastYear() const
{
    return m_lastYear && m_lastYear->isOpen();
}

// Prepares the window in a fixed order: last year's database, the analysis, the header, the
// figures, then toolbar captions and margins. Only a failed opening of the database gives false;
// unreadable margins are logged and the window still opens.
bool frmDHeader_Z::dbHeaderForm_Load()
{
    LoadTbrCap();
    m_lastYear = std::make_unique<OtherYearDatabase>(m_services.parameter10);
    // The account is the same and the year one lower: an account year of 2024 opens 2023.
    if (const Status opened = m_lastYear->open(m_services.session->gcAccId, m_services.session->giAccYear - 1);
        !opened.ok()) {
        logged(lcReports(), opened.error(), u"opening last year's account database"_s);
        // Dropping the object makes holdsLastYear() false. m_analysis has not been created yet on
        // this path, so the build and fill methods return at once if called.
        m_lastYear.reset();
        ui::MessageService::current().message(u"无法打开上年工资数据库！"_s, ui::MessageService::Icon::Information,
                                              kTitle);
        return false;
    }
    // The analysis keeps a pointer to the database inside m_lastYear, so that object must live as
    // long as the analysis does.
    m_analysis = std::make_unique<GrowthAnalysis>(
        GrowthAnalysis::Env{m_services.db, &m_lastYear->database(), m_services.state->gGrade.cWjGradeNum,
                            m_services.session->giMonth, m_services.session->giAccYear});
    m_headMod->gbHeadModOn = true;
    BuildGrowthHeader();
    FillGrowthTable();
    if (m_services.main)
        m_services.main->toolbarCaptions().ChangTbr(*this, m_toolbar, m_grid, m_header);
    if (m_services.print)
        if (const Status margins = m_services.print->margins.MarginInit(*m_printer, GrowthAnalysis::kMargins);
            !margins.ok())
            logged(lcReports(), margins.error(), u"reading the print margins"_s);
    return true;
}

// Must run before FillGrowthTable(), because it cuts the grid to a single row and the fill then
// sets the real count. Without an analysis it does nothing.
void frmDHeader_Z::BuildGrowthHeader()
{
    if (!m_analysis)
        return;
    m_analysis->BuildGrowthHeader();
    m_headMod->HeadBind(this, m_grid, m_header, m_text1);
    const double tpp = m_headMod->twipsPerPixel();
    const auto twips = [tpp](int px) { return int(std::lround(px * tpp)); };
    // The positions are turned from pixels to twips. At 15 twips per pixel, a header at y 60 with
    // height 40 gives 1500, less 15 for one pixel and less 30, so 1455.
    m_headMod->HeadLayout(twips(m_grid->x()), twips(m_header->y() + m_header->height()) - twips(1) - 30,
                          shell::Layout().iHeaderHeight);
    m_title->setText(m_analysis->heads().title);
    m_thisDate->setText(m_analysis->heads().thisDate.text);
    m_header->show();
    m_grid->setRows(1);
}

// Reads the figures for the current selection and refreshes heads, groups and grid. After a
// failure the message is shown and the refresh still runs, with what the analysis then holds.
void frmDHeader_Z::FillGrowthTable()
{
    if (!m_analysis)
        return;
    const Status filled = m_analysis->FillGrowthTable(*m_services.sel);
    if (!filled.ok()) {
        // The out-of-range text is already a complete message and is shown as it is; any other
        // error gets the "read failed" prefix.
        const bool outOfRange = filled.error().message == GrowthAnalysis::kOutOfRange;
        ui::MessageService::current().message(outOfRange ? GrowthAnalysis::kOutOfRange
                                                         : u"工资分析数据读取失败："_s + filled.error().text(),
                                              ui::MessageService::Icon::Critical, kTitle);
    }
    m_thisDate->setText(m_analysis->heads().thisDate.text);
    m_head1->setText(m_analysis->heads().head1.text);
    // The upper captions depend on the analysed item, so they are rebuilt with each fill and not
    // just once with the header.
    QList<ui::GroupHeaderView::Group> groups;
    for (const HeadGroup& g : headGroups(m_analysis->itemCaption()))
        groups.append({g.first, g.count, g.text});
    m_header->setGroups(groups);
    showTable();
}

// Sets only the number of rows; the columns must already be in the grid. Note the argument order:
// the analysis grid takes column then row, setTextMatrix() takes row then column. The alignment of
// row 0 serves the whole column.
void frmDHeader_Z::showTable()
{
    const AnalysisGrid& g = m_analysis->grid();
    m_grid->setRows(g.rows());
    for (int r = 0; r < g.rows(); ++r)
        for (int c = 0; c < g.cols(); ++c)
            m_grid->setTextMatrix(r, c, g.text(c, r));
    for (int c = 0; c < g.cols(); ++c)
        m_grid->gridModel().setColumnAlignment(c, g.alignment(c, 0));
    fitColumns();
}

// Widens columns and never narrows them. With a widest text of 88 pixels, 12 of padding make 100;
// a section of 80 grows, while one of 120 is left alone.
void frmDHeader_Z::fitColumns()
{
    // The layout's widths are the least a column gets: its caption and every
    // figure shown stay whole ("比上年同期增长率", a rate of "152.00%").
    constexpr int kPadding = 12;
    const QFontMetrics captions(m_header->font());
    const QFontMetrics cells(m_grid->font());
    const double tpp = m_headMod->twipsPerPixel();
    const QAbstractItemModel* model = m_header->model();
    for (int c = 0; c < m_grid->cols(); ++c) {
        int needed = model ? captions.horizontalAdvance(model->headerData(c, Qt::Horizontal).toString()) : 0;
        for (int r = 0; r < m_grid->rows(); ++r)
            needed = std::max(needed, cells.horizontalAdvance(m_grid->textMatrix(r, c)));
        needed += kPadding;
        if (needed <= m_header->sectionSize(c))
            continue;
        // Rounding up keeps the last pixel of the text. Grid and header take their widths from the
        // same result, so that their columns stay in line.
        const HeadWidth width = wholePixels(int(std::ceil(needed * tpp)), tpp);
        m_grid->setColWidth(c, width.twips);
        m_header->resizeSection(c, width.pixels);
    }
}

// Lets the user change the shared selection, then rebuilds header and table if it was confirmed. A
// missing registry or a call without a result counts as not confirmed. The analysis list is hidden
// in either case.
void frmDHeader_Z::reselect()
{
    const shell::WindowRegistry* windows = m_services.windows;
    // Last year's database stays as the preparation opened it.
    const bool confirmed = windows
        && windows->call(hooks::AnalysisOptions, AnalysisDialog::Increase, *m_services.sel).value_or(false);
    if (confirmed) {
        m_headMod->gbHeadModOn = true;
        BuildGrowthHeader();
        FillGrowthTable();
    }
    if (m_services.hideAnalysisList)
        m_services.hideAnalysisList();
}

// The analysis fills the head first; title and department are then overwritten with the labels'
// texts, so the print carries what the window shows.
void frmDHeader_Z::fillPrintHead(shell::PrnHead& head) const
{
    if (m_analysis)
        m_analysis->fillPrintHead(head);
    head.cTitle = m_title->text();
    head.cDept = m_head1->text();
}

void frmDHeader_Z::print(int mode)
{
    if (!m_services.print)
        return;
    shell::runPrintKey(m_services.print->service, *this, GrowthAnalysis::kPrintTable, mode,
                       [this](shell::PrnHead& head) {
                           fillPrintHead(head);
                           return true;
                       });
}

QObject* frmDHeader_Z::previewOwner()
{
    // The cast gives both branches one type, as the main window and this window are different
    // classes.
    return m_services.main ? static_cast<QObject*>(m_services.main) : this;
}

print::PrintControl& frmDHeader_Z::RTPrn1()
{
    return *m_printer;
}

print::GridAccess* frmDHeader_Z::printGrid()
{
    return m_access.get();
}

std::optional<print::HeaderBlock> frmDHeader_Z::Header() const
{
    return m_header->headerBlock();
}

// Lets the toolbar helper see the event, then passes it on to the base class, so nothing is
// swallowed here.
bool frmDHeader_Z::eventFilter(QObject* watched, QEvent* event)
{
    analysisToolbarPressed(m_services.main, *this, m_toolbar, m_grid, m_header, watched, event);
    return QWidget::eventFilter(watched, event);
}

// A window can receive more than one close event; m_closed makes the clean-up run once.
void frmDHeader_Z::closeEvent(QCloseEvent* event)
{
    if (!m_closed) {
        m_closed = true;
        // Last year's connection goes first.
        if (m_lastYear)
            m_lastYear->release();
        if (m_services.endReportTask)
            m_services.endReportTask();
        if (m_services.print)
            if (const Status margins = m_services.print->margins.MarginSave(*m_printer, GrowthAnalysis::kMargins);
                !margins.ok())
                logged(lcReports(), margins.error(), u"saving the print margins"_s);
    }
    QWidget::closeEvent(event);
}

} // namespace wj::reports
