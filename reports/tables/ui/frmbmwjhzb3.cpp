#include "reports/tables/ui/frmbmwjhzb3.h"

#include "platform/core/log.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/gridprinter.h"
#include "platform/ui/messageservice.h"
#include "reports/manager/tabledefinitions.h"
#include "reports/manager/worktable.h"
#include "reports/manager/wjbrun.h"
#include "reports/tables/ui/payrolltablewindow.h"
#include "reports/tables/ui/summarydialogs.h"
#include "shell/grade.h"
#include "shell/printrun.h"
#include "shell/session.h"
#include "shell/ui/frmsetrowcol.h"
#include "shell/ui/frmwait.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/printkeys.h"
#include "shell/ui/windowhelpers.h"
#include "shell/windowregistry.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QShortcut>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using Msg = ui::MessageService;

namespace {

constexpr int kNameWidth = 1620;  // 18 characters
constexpr int kCountWidth = 540;  // 6 characters

SummaryFill makeFill(const SummaryWindowServices& s, SummaryStore& store, TableWindowRequest request)
{
    return SummaryFill(SummaryEnv{s.db, &store, s.run, s.state->gGrade.cWjGradeNum, s.session->gcMachine, s.calendar},
                       std::move(request));
}

} // namespace

frmBMWjHZB3::frmBMWjHZB3(SummaryWindowServices services, TableWindowRequest request, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_store(*m_services.db)
    , m_fill(makeFill(m_services, m_store, std::move(request)))
{
    setObjectName(u"frmBMWjHZB3"_s);
    buildWindow();
}

frmBMWjHZB3::~frmBMWjHZB3() = default;

void frmBMWjHZB3::buildWindow()
{
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(u"Toolbar1"_s);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolbar->installEventFilter(this);
    const struct
    {
        const char16_t* key;
        QStyle::StandardPixmap icon;
    } keys[] = {
        {u"Print", QStyle::SP_FileDialogDetailedView}, {u"Preview", QStyle::SP_FileDialogContentsView},
        {u"Export", QStyle::SP_DialogSaveButton},      {nullptr, QStyle::SP_CustomBase},
        {u"Set", QStyle::SP_FileDialogInfoView},       {nullptr, QStyle::SP_CustomBase},
        {u"Level", QStyle::SP_FileDialogListView},     {nullptr, QStyle::SP_CustomBase},
        {u"Help", QStyle::SP_DialogHelpButton},        {u"Exit", QStyle::SP_DialogCloseButton},
    };
    for (const auto& k : keys) {
        if (!k.key) {
            QAction* separator = m_toolbar->addSeparator();
            // The separator behind 级次 goes with it.
            if (button(u"Level"_s) && !m_levelSeparator)
                m_levelSeparator = separator;
            continue;
        }
        QAction* a = m_toolbar->addAction(style()->standardIcon(k.icon), QString());
        a->setObjectName(QString::fromUtf16(k.key));
    }
    LoadTbrCap();
    for (QWidget* w : m_toolbar->findChildren<QWidget*>())
        w->installEventFilter(this);
    connect(button(u"Print"_s), &QAction::triggered, this, [this] { print(shell::PrintService::Print); });
    connect(button(u"Preview"_s), &QAction::triggered, this, [this] { print(shell::PrintService::Preview); });
    connect(button(u"Export"_s), &QAction::triggered, this, [this] { print(shell::PrintService::Export); });
    connect(button(u"Set"_s), &QAction::triggered, this, &frmBMWjHZB3::setRowHeights);
    connect(button(u"Level"_s), &QAction::triggered, this, &frmBMWjHZB3::chooseLevels);
    connect(button(u"Help"_s), &QAction::triggered, this, &frmBMWjHZB3::showHelp);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(f1, &QShortcut::activated, this, &frmBMWjHZB3::showHelp);
    connect(button(u"Exit"_s), &QAction::triggered, this, [this] { shell::closeWindow(this); });

    m_picture1 = new QWidget(this);
    m_picture1->setObjectName(u"Picture1"_s);
    auto* band = new QVBoxLayout(m_picture1);
    band->setContentsMargins(6, 2, 6, 2);
    m_lblTable = new QLabel(m_picture1);
    m_lblTable->setObjectName(u"lblTable"_s);
    QFont titleFont(u"宋体"_s);
    titleFont.setPointSizeF(14.25);
    titleFont.setBold(true);
    titleFont.setUnderline(true);
    m_lblTable->setFont(titleFont);
    m_lblTable->setStyleSheet(u"color: #000080;"_s);
    m_lblTable->setAlignment(Qt::AlignCenter);
    m_lblDate = new QLabel(m_picture1);
    m_lblDate->setObjectName(u"lblDate"_s);
    m_lblDate->setAlignment(Qt::AlignCenter);
    auto* monthLabel = new QLabel(u"会计月份："_s, m_picture1);
    monthLabel->setObjectName(u"lblMonth"_s);
    m_cmbMonth = new DropDownList(m_picture1);
    m_cmbMonth->setObjectName(u"cmbMonth"_s);
    m_cmbMonth->setMinimumContentsLength(6);
    auto* line = new QHBoxLayout;
    line->addWidget(monthLabel);
    line->addWidget(m_cmbMonth);
    line->addStretch(1);
    band->addWidget(m_lblTable);
    band->addWidget(m_lblDate);
    band->addLayout(line);

    m_grid = new ui::FlexGrid(this);
    m_grid->setObjectName(u"dbgd"_s);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setHighLight(ui::FlexGrid::HighLight::Never);
    m_grid->setFixedRows(1);
    m_grid->setFixedCols(0);

    m_picture2 = new QWidget(this);
    m_picture2->setObjectName(u"Picture2"_s);
    auto* foot = new QHBoxLayout(m_picture2);
    foot->setContentsMargins(6, 2, 6, 2);
    m_label1 = new QLabel(u"制表："_s, m_picture2);
    m_label1->setObjectName(u"Label1"_s);
    foot->addWidget(m_label1);
    foot->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_picture1);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_picture2);

    m_printer = std::make_unique<ui::GridPrinter>();
    m_access = std::make_unique<SheetGridAccess>(*m_grid);
    setPrintParts(this, m_services.main, m_printer.get(), m_access.get());

    connect(m_cmbMonth, &DropDownList::droppedDown, this, &frmBMWjHZB3::keepWidths);
    connect(m_cmbMonth, &QComboBox::activated, this, &frmBMWjHZB3::chooseMonth);
}

QAction* frmBMWjHZB3::button(const QString& key) const
{
    return m_toolbar->findChild<QAction*>(key);
}

void frmBMWjHZB3::LoadTbrCap()
{
    for (const auto& [key, caption] :
         {std::pair{u"Print"_s, u"打印"_s}, std::pair{u"Preview"_s, u"预览"_s}, std::pair{u"Export"_s, u"输出"_s},
          std::pair{u"Set"_s, u"设置"_s}, std::pair{u"Level"_s, u"级次"_s}, std::pair{u"Help"_s, u"帮助"_s},
          std::pair{u"Exit"_s, u"退出"_s}}) {
        if (QAction* a = button(key)) {
            a->setText(caption);
            a->setToolTip(caption);
        }
    }
}

void frmBMWjHZB3::load()
{
    const shell::Session& s = *m_services.session;
    const shell::RunState& state = *m_services.state;
    keepWidths();
    m_bLoading = true;
    const QString name = m_fill.request().name;
    m_lblTable->setText(name);
    setWindowTitle(name);
    for (int m = 1; m <= s.giMonth; ++m)
        m_cmbMonth->addItem(GetMonthName(m), m);
    m_cmbMonth->setCurrentIndex(s.giMonth - 1);

    if (const Status read = m_fill.load(); !read.ok())
        Msg::current().message(read.error().text(), Msg::Icon::Critical, u"工资管理"_s);
    writeCaptions(m_fill.columns());

    const bool department = kind() == SummaryKind::Department;
    button(u"Level"_s)->setVisible(department);
    m_levelSeparator->setVisible(department);
    if (m_services.print)
        m_services.print->service.giPrnTableNum = printTable();
    m_levels.clear();
    fill(m_cmbMonth->currentData().toInt(), false);
    applyLayout(false);

    if (m_services.main)
        m_services.main->registry().call(shell::hooks::UnloadTableList);
    m_bLoading = false;
    shell::WaitEnd();

    if (m_services.main)
        m_services.main->toolbarCaptions().ChangTbr(*this, m_toolbar, m_grid);
    if (m_services.print)
        if (const Status margins = m_services.print->margins.MarginInit(*m_printer, printTable()); !margins.ok())
            logged(lcReports(), margins.error(), u"reading the print margins"_s);
    m_iSetCount = 0;

    // Every level that exists starts ticked.
    const Result<int> max = m_store.maxDeptLevel(state.gGrade.cWjGradeNum);
    m_maxLevel = max.valueOr(0);
    m_levelChecks = SummaryLevelChoice::initialChecks(m_maxLevel);
    m_label1->setText(u"制表："_s + s.gcOperator);
    setWindowTitle(windowTitle() + u"-(工资类别："_s + state.gGrade.cWjGradeName + u')');
}

void frmBMWjHZB3::writeCaptions(const QList<SummaryColumn>& columns)
{
    m_grid->setRows(1);
    m_grid->setCols(int(columns.size()) + 2);
    const bool department = kind() == SummaryKind::Department;
    shell::SetGridHead(this, 0, department ? u"部 门"_s : u"类 别"_s, kNameWidth);
    shell::SetGridHead(this, 1, u"人数"_s, kCountWidth);
    for (qsizetype k = 0; k < columns.size(); ++k)
        shell::SetGridHead(this, int(k) + 2, columns[k].title, CharsToTwips(columns[k].widthChars));

    // The main window's sort reads what each grid column holds.
    WjbRun& run = *m_services.run;
    run.gColTypes = {10, 7};
    run.gColDecimals = {0, 0};
    for (const SummaryColumn& c : columns) {
        run.gColTypes << c.type;
        run.gColDecimals << c.decimals;
    }
}

void frmBMWjHZB3::fill(int month, bool walk)
{
    auto progress = std::make_unique<shell::frmProgress>(1, m_services.session->gcAppPath, this);
    progress->show();
    m_grid->setUpdatesEnabled(false);
    const auto done = qScopeGuard([&] {
        m_grid->setUpdatesEnabled(true);
        progress->close();
    });
    const auto bar = [&progress](int percent) { progress->setValue(percent); };
    Result<SummaryTable> t = kind() == SummaryKind::PersonCategory ? m_fill.FillGradeRows(month, bar)
                             : walk                                ? m_fill.FillDeptLevels(month, m_levels, bar)
                                                                   : m_fill.FillDeptRows(month, m_levels, bar);
    m_month = month;
    if (!t.ok()) {
        // The captions stay, without rows; the reason is said and logged.
        logged(lcReports(), t.error(), u"filling the summary"_s);
        m_table = SummaryTable{};
        m_table.kind = kind();
        m_table.columns = m_fill.columns();
        show(m_table);
        Msg::current().message(t.error().text(), Msg::Icon::Critical, u"工资管理"_s);
        return;
    }
    m_table = std::move(t).value();
    show(m_table);
}

void frmBMWjHZB3::show(const SummaryTable& t)
{
    m_lblDate->setText(t.lblDate);
    m_lblTable->setText(t.lblTable.isEmpty() ? m_fill.request().name : t.lblTable);
    ui::GridModel& model = m_grid->gridModel();
    m_grid->setFixedCols(0);
    m_grid->setRows(1);
    m_grid->setRows(int(t.rows.size()) + 1);
    const bool department = t.leftAlignedNames();
    for (int r = 0; r < t.rows.size(); ++r) {
        for (int c = 0; c < t.columnCount(); ++c)
            if (const QString text = t.text(r, c); !text.isEmpty())
                m_grid->setTextMatrix(r + 1, c, text);
        if (department)
            shell::FitFirstColWidth(this, t.rows[r].name);
    }
    m_grid->setFixedCols(1);
    shell::ClearGridColor(m_grid);
    if (m_services.db) {
        TableDefinitions definitions(*m_services.db);
        SyncColWidths(definitions, m_services.state->gGrade.cWjGradeNum, true, m_fill.request().id, *m_access);
    }
    // The department names are left-aligned, so that the indentation shows;
    // the person categories keep the fixed column's centring.
    const Qt::Alignment names = department ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
    model.setColumnAlignment(0, names);
    for (int r = 0; r < t.rows.size(); ++r)
        model.setAlignment(r, 0, names);
    const shell::Layout& layout = m_services.state->gLayout;
    m_access->setRowHeight(0, layout.iTitleRowHeight);
    m_access->setRowHeight(1, layout.iRowHeight);
    if (!t.rows.isEmpty()) {
        m_grid->setRow(1);
        m_grid->setCol(std::min(1, m_grid->cols() - 1));
    }
}

void frmBMWjHZB3::chooseMonth(int position)
{
    const int month = m_cmbMonth->itemData(position).toInt();
    if (m_bLoading || month == m_month)
        return;
    shell::WaitBegin(this);
    // After a level walk the month shows the flat list of the chosen levels.
    fill(month, false);
    shell::WaitEnd();
    applyLayout(true);
}

void frmBMWjHZB3::chooseLevels()
{
    if (kind() != SummaryKind::Department)
        return;
    keepWidths();
    const auto answer = m_services.levelDialog
                            ? m_services.levelDialog(m_store, m_maxLevel, m_levelChecks)
                            : frmBMWjHZB::choose(m_store, m_services.state->gGrade.cWjGradeNum, m_maxLevel,
                                                 m_levelChecks, m_services.session->gcAppPath, this);
    if (!answer)
        return;
    m_levels = answer->levels;
    m_levelChecks = answer->checks;
    fill(m_cmbMonth->currentData().toInt(), true);
    applyLayout(true);
}

void frmBMWjHZB3::setRowHeights()
{
    if (!m_services.print)
        return;
    shell::GridLayouts& layouts = m_services.print->layouts;
    layouts.RowColSet(*m_access,
                      m_services.rowColDialog ? m_services.rowColDialog : shell::frmSetRowCol::asker(this));
    ++m_iSetCount;
    if (const Status saved = layouts.RowColSave(layoutNumber(), m_services.state->gGrade.cWjGradeNum, *m_access,
                                                layouts.isSaveColWidth());
        !saved.ok())
        logged(lcReports(), saved.error(), u"saving the grid's layout"_s);
}

void frmBMWjHZB3::applyLayout(bool keptWidths)
{
    applyTableLayout(m_services.print, layoutNumber(), m_services.state->gGrade.cWjGradeNum, *m_access, keptWidths);
}

void frmBMWjHZB3::keepWidths()
{
    keepTableWidths(m_services.print, *m_access);
}

void frmBMWjHZB3::print(int mode)
{
    if (!m_services.print)
        return;
    shell::runPrintKey(m_services.print->service, *this, printTable(), mode, [this](shell::PrnHead& head) {
        head.cDate = m_lblDate->text();
        head.cFlag = u"工资打印标志"_s;
        head.cTitle = m_lblTable->text();
        return true;
    });
}

void frmBMWjHZB3::showHelp()
{
    shell::ShowHelpPage(m_services.session->gcAppPath, QString::number(helpContext()));
}

bool frmBMWjHZB3::eventFilter(QObject* watched, QEvent* event)
{
    toolbarPress(watched, event, m_services.main, *this, *this, m_toolbar, m_grid);
    return QWidget::eventFilter(watched, event);
}

void frmBMWjHZB3::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_grid->setFocus();
    toolbarResized(m_services.main, m_toolbar);
}

void frmBMWjHZB3::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    toolbarResized(m_services.main, m_toolbar);
}

void frmBMWjHZB3::closeEvent(QCloseEvent* event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    m_closed = true;
    shell::WaitEnd();
    if (m_services.endReportTask)
        m_services.endReportTask();
    const QString category = m_services.state->gGrade.cWjGradeNum;
    if (m_services.db) {
        TableDefinitions definitions(*m_services.db);
        SyncColWidths(definitions, category, false, m_fill.request().id, *m_access);
    }
    saveTableLayout(m_services.print, layoutNumber(), category, m_iSetCount, *m_access, *m_printer, printTable());
    event->accept();
}

} // namespace wj::reports
