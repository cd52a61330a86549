#include "reports/tables/ui/payrolltablewindow.h"

#include "platform/core/log.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/gridprinter.h"
#include "platform/ui/messageservice.h"
#include "reports/manager/worktable.h"
#include "reports/tables/ui/deptprintdialog.h"
#include "reports/tables/ui/sheetmodel.h"
#include "shell/printrun.h"
#include "shell/session.h"
#include "shell/ui/frmsetrowcol.h"
#include "shell/ui/frmwait.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/printkeys.h"
#include "shell/ui/windowhelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QShortcut>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

// Switches the grid's redraw back on and closes the progress window on every way out of a fill.
class FillGuard
{
public:
    FillGuard(QWidget* grid, std::unique_ptr<shell::frmProgress> progress)
        : m_grid(grid)
        , m_progress(std::move(progress))
    {
        m_grid->setUpdatesEnabled(false);
    }
    ~FillGuard()
    {
        m_grid->setUpdatesEnabled(true);
        if (m_progress)
            m_progress->close();
    }
    FillGuard(const FillGuard&) = delete;
    FillGuard& operator=(const FillGuard&) = delete;
    void progress(int percent)
    {
        if (m_progress)
            m_progress->setValue(percent);
    }

private:
    QWidget* m_grid;
    std::unique_ptr<shell::frmProgress> m_progress;
};

PayrollTableServices withStore(PayrollTableServices services)
{
    if (!services.store)
        services.store = std::make_shared<SheetStore>(*services.db);
    return services;
}

} // namespace

void toolbarPress(QObject* watched, QEvent* event, shell::MDIMain* main, shell::TbrWindow& form, QWidget& window,
                  QToolBar* toolbar, QWidget* grid)
{
    const QMouseEvent* mouse = shell::toolbarMouse(watched, event, QEvent::MouseButtonPress, toolbar);
    if (!main || !mouse)
        return;
    if (mouse->button() == Qt::RightButton) {
        main->showToolbarPopup(form, &window, toolbar, grid, nullptr, mouse->globalPosition().toPoint());
    } else {
        shell::ClsChangeTbr& tbr = main->toolbarCaptions();
        tbr.MnuInit(toolbar);
        tbr.ChangTbr(form, toolbar, grid, nullptr, true);
    }
    toolbar->updateGeometry();
    if (window.layout())
        window.layout()->activate();
}

QString TableWindowPrint::windowName() const
{
    return m_printWindow->objectName();
}

QString TableWindowPrint::caption() const
{
    return m_printWindow->windowTitle();
}

bool TableWindowPrint::isMdiChild() const
{
    return qobject_cast<QMdiSubWindow*>(m_printWindow->parentWidget()) != nullptr;
}

QObject* TableWindowPrint::previewOwner()
{
    return m_printMain ? static_cast<QObject*>(m_printMain) : m_printWindow;
}

print::PrintControl& TableWindowPrint::RTPrn1()
{
    return *m_printControl;
}

print::GridAccess* TableWindowPrint::printGrid()
{
    return m_printGrid;
}

void TableWindowPrint::setPrintParts(QWidget* window, shell::MDIMain* main, print::PrintControl* control,
                                     print::GridAccess* grid)
{
    m_printWindow = window;
    m_printMain = main;
    m_printControl = control;
    m_printGrid = grid;
}

void applyTableLayout(shell::PrintRun* print, int layout, const QString& category, print::GridAccess& grid,
                      bool keptWidths)
{
    if (!print)
        return;
    if (const Status applied = print->layouts.RowColInit(layout, category, grid, keptWidths); !applied.ok())
        logged(lcReports(), applied.error(), u"reading the grid's layout"_s);
}

void keepTableWidths(shell::PrintRun* print, const print::GridAccess& grid)
{
    if (print)
        shell::GridLayouts::ColWidthKeep(grid, print->layouts.gColWidths);
}

void saveTableLayout(shell::PrintRun* print, int layout, const QString& category, int iSetCount,
                     const print::GridAccess& grid, print::PrintControl& control, int printTable)
{
    if (!print)
        return;
    if (const Status saved = print->layouts.RowColClose(grid, iSetCount, layout, category); !saved.ok())
        logged(lcReports(), saved.error(), u"saving the grid's layout"_s);
    if (const Status margins = print->margins.MarginSave(control, printTable); !margins.ok())
        logged(lcReports(), margins.error(), u"saving the print margins"_s);
}

void toolbarResized(shell::MDIMain* main, QToolBar* toolbar)
{
    if (main)
        main->toolbarCaptions().ResizeInit(toolbar);
}

void DropDownList::showPopup()
{
    Q_EMIT droppedDown();
    QComboBox::showPopup();
}

PayrollTableWindow::PayrollTableWindow(PayrollTableServices services, SheetKind kind, TableWindowRequest request,
                                       Numbers numbers, QList<Key> keys, QWidget* parent)
    : QWidget(parent)
    , m_services(withStore(std::move(services)))
    , m_sheet(SheetEnv{m_services.db, m_services.store.get(), m_services.run, m_services.state->gGrade.cWjGradeNum,
                       m_services.session->giAccYear, m_services.calendar, m_services.notifier},
              kind, std::move(request))
    , m_numbers(numbers)
    , m_keys(std::move(keys))
{
    setObjectName(QString::fromUtf16(m_numbers.name));
    buildWindow(m_keys);
}

PayrollTableWindow::~PayrollTableWindow()
{
    // The dialog reads the window's services and print run as it goes: it goes first.
    delete m_initGrid;
}

void PayrollTableWindow::buildWindow(const QList<Key>& keys)
{
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(u"Toolbar1"_s);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolbar->installEventFilter(this);
    for (const Key& k : keys) {
        if (!k.key) {
            m_toolbar->addSeparator();
            continue;
        }
        QAction* a = m_toolbar->addAction(style()->standardIcon(static_cast<QStyle::StandardPixmap>(k.icon)),
                                          QString::fromUtf16(k.caption));
        a->setObjectName(QString::fromUtf16(k.key));
        a->setToolTip(QString::fromUtf16(k.caption));
    }
    for (QWidget* w : m_toolbar->findChildren<QWidget*>())
        w->installEventFilter(this);
    connect(button(u"Print"_s), &QAction::triggered, this, [this] { print(shell::PrintService::Print); });
    connect(button(u"Preview"_s), &QAction::triggered, this, [this] { print(shell::PrintService::Preview); });
    connect(button(u"Export"_s), &QAction::triggered, this, [this] { print(shell::PrintService::Export); });
    connect(button(u"PPrint"_s), &QAction::triggered, this, [this] {
        beforePrint(0);
        if (m_initGrid)
            m_initGrid->showRun();
    });
    connect(button(u"Set"_s), &QAction::triggered, this, [this] {
        if (!m_services.print)
            return;
        shell::GridLayouts& layouts = m_services.print->layouts;
        layouts.RowColSet(*m_access, shell::frmSetRowCol::asker(this));
        ++m_iSetCount;
        if (const Status saved = layouts.RowColSave(m_numbers.layout, m_services.state->gGrade.cWjGradeNum, *m_access,
                                                    layouts.isSaveColWidth());
            !saved.ok())
            logged(lcReports(), saved.error(), u"saving the grid's layout"_s);
    });
    connect(button(u"Help"_s), &QAction::triggered, this, &PayrollTableWindow::showHelp);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(f1, &QShortcut::activated, this, &PayrollTableWindow::showHelp);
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
    m_lblDept = new QLabel(u"部门："_s, m_picture1);
    m_lblDept->setObjectName(u"lblDept"_s);
    m_cmbDept = new DropDownList(m_picture1);
    m_cmbDept->setObjectName(u"cmbDept"_s);
    m_cmbDept->setMinimumContentsLength(10);
    auto* monthLabel = new QLabel(u"会计月份："_s, m_picture1);
    monthLabel->setObjectName(u"Label1"_s);
    m_cmbMonth = new DropDownList(m_picture1);
    m_cmbMonth->setObjectName(u"cmbMonth"_s);
    m_check1 = new QCheckBox(u"实发合计为0不显示"_s, m_picture1);
    m_check1->setObjectName(u"Check1"_s);
    m_lblPsnAmt = new QLabel(m_picture1);
    m_lblPsnAmt->setObjectName(u"lblPsnAmt"_s);
    m_lblPsnAmt->setMinimumWidth(80);
    auto* line = new QHBoxLayout;
    line->addWidget(m_lblDept);
    line->addWidget(m_cmbDept);
    line->addSpacing(16);
    line->addWidget(monthLabel);
    line->addWidget(m_cmbMonth);
    line->addSpacing(16);
    line->addWidget(m_check1);
    line->addStretch(1);
    line->addWidget(m_lblPsnAmt);
    band->addWidget(m_lblTable);
    band->addWidget(m_lblDate);
    band->addLayout(line);

    m_grid = new ui::FlexGrid(this);
    m_grid->setObjectName(u"dbgd"_s);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setHighLight(ui::FlexGrid::HighLight::Never);
    m_grid->setFixedCols(0);

    m_picture2 = new QWidget(this);
    m_picture2->setObjectName(u"Picture2"_s);
    auto* foot = new QHBoxLayout(m_picture2);
    foot->setContentsMargins(6, 2, 6, 2);
    foot->addWidget(new QLabel(u"制表："_s, m_picture2));
    foot->addStretch(1);
    foot->addWidget(new QLabel(u"审核："_s, m_picture2));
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

    connect(m_cmbDept, &DropDownList::droppedDown, this, &PayrollTableWindow::keepWidths);
    connect(m_cmbMonth, &DropDownList::droppedDown, this, &PayrollTableWindow::keepWidths);
    connect(m_cmbDept, &QComboBox::activated, this, [this] { listClicked(m_cmbDept, m_deptPosition); });
    connect(m_cmbMonth, &QComboBox::activated, this, [this] { listClicked(m_cmbMonth, m_monthPosition); });
    connect(m_check1, &QCheckBox::clicked, this, [this] {
        if (m_bLoading)
            return;
        shell::WaitBegin(this);
        fillFromOption();
        shell::WaitEnd();
        // The widths are those kept last.
        applyLayout(true);
    });
}

QList<PayrollTableWindow::Key> PayrollTableWindow::toolbarKeys(bool columnDialog)
{
    QList<Key> keys{
        {u"Print", u"打印", QStyle::SP_FileDialogDetailedView},
        {u"Preview", u"预览", QStyle::SP_FileDialogContentsView},
        {u"Export", u"输出", QStyle::SP_DialogSaveButton},
        {nullptr, nullptr, 0},
        {u"PPrint", u"连打", QStyle::SP_FileDialogListView},
        {u"Set", u"设置", QStyle::SP_FileDialogInfoView},
        {u"TableSet", u"格式", QStyle::SP_FileDialogNewFolder},
        {nullptr, nullptr, 0},
        {u"Help", u"帮助", QStyle::SP_DialogHelpButton},
        {u"Exit", u"退出", QStyle::SP_DialogCloseButton},
    };
    if (!columnDialog)
        keys.removeAt(6);
    return keys;
}

QAction* PayrollTableWindow::button(const QString& key) const
{
    return m_toolbar->findChild<QAction*>(key);
}

void PayrollTableWindow::load()
{
    const shell::Session& s = *m_services.session;
    const shell::RunState& state = *m_services.state;
    m_bLoading = true;
    keepWidths();
    m_lblTable->setText(m_sheet.request().name);
    setWindowTitle(m_sheet.request().name);

    // The lists carry what they stand for: the department's code, the month's number.
    m_entries = m_sheet.entries();
    for (const SheetEntry& e : m_entries)
        m_cmbDept->addItem(e.name, e.code);
    m_cmbDept->setCurrentIndex(0);
    m_initGrid = makeContinuousDialog();
    for (int m = 1; m <= s.giMonth; ++m)
        m_cmbMonth->addItem(GetMonthName(m), m);
    m_cmbMonth->setCurrentIndex(s.giMonth - 1);

    if (const Status read = m_sheet.load(); !read.ok())
        ui::MessageService::current().error(read.error().text());
    if (m_services.print)
        m_services.print->service.giPrnTableNum = m_numbers.printTable;

    fillFromLists();
    m_deptPosition = m_cmbDept->currentIndex();
    m_monthPosition = m_cmbMonth->currentIndex();
    m_bLoading = false;
    shell::WaitEnd();

    if (m_services.main)
        m_services.main->toolbarCaptions().ChangTbr(*this, m_toolbar, m_grid);
    if (m_services.print) {
        if (const Status margins = m_services.print->margins.MarginInit(*m_printer, m_numbers.printTable);
            !margins.ok())
            logged(lcReports(), margins.error(), u"reading the print margins"_s);
        applyLayout(false);
    }
    m_iSetCount = 0;
    setWindowTitle(windowTitle() + u"-(工资类别："_s + state.gGrade.cWjGradeName + u')');
}

int PayrollTableWindow::month() const
{
    return m_cmbMonth->currentData().toInt();
}

SheetEntry PayrollTableWindow::listEntry() const
{
    return m_entries.value(std::max(0, m_cmbDept->currentIndex()));
}

SheetEntry PayrollTableWindow::runEntry(int iNum) const
{
    return PayrollSheet::entryOf(gSelDeptLevels().value(iNum));
}

QList<shell::SelDept> PayrollTableWindow::gSelDeptLevels() const
{
    return m_initGrid ? m_initGrid->gSelDeptLevels() : QList<shell::SelDept>();
}

bool PayrollTableWindow::continuousRunning() const
{
    return m_initGrid && (m_initGrid->bPPrn() || m_initGrid->bFormexist());
}

QString PayrollTableWindow::deptOfLabel() const
{
    return m_lblDept->text().mid(3);
}

void PayrollTableWindow::fillGrid(const SheetEntry& entry, bool progress, bool readAll)
{
    std::unique_ptr<shell::frmProgress> bar;
    if (progress) {
        bar = std::make_unique<shell::frmProgress>(1, m_services.session->gcAppPath, this);
        bar->show();
    }
    FillGuard guard(m_grid, std::move(bar));
    const SheetFill f = m_sheet.fill(entry, month(), m_check1->isChecked(), [&guard](int p) { guard.progress(p); });
    m_columns = m_sheet.columns();
    m_lblDate->setText(f.lblDate);
    m_lblDept->setText(f.lblDept);
    m_lblPsnAmt->setText(f.lblPsnAmt);

    // The main window's sort reads what each column holds.
    WjbRun& run = *m_services.run;
    run.gColTypes.clear();
    run.gColDecimals.clear();
    const int cols = int(m_columns.size());
    for (const SheetColumn& col : m_columns) {
        run.gColTypes << col.type;
        run.gColDecimals << col.decimals;
    }
    setSheetModel(m_grid->gridModel(), m_columns, f, readAll);
    // Person number and name stay in place while the items scroll.
    m_grid->setFrozenCols(std::min(cols, cols > 2 ? 2 : 1));
    // The stored widths of the table's columns, 1500 twips where none is stored.
    for (int c = 0; c < cols; ++c) {
        const int stored = m_columns[c].colWidth.toInt();
        m_grid->setColWidth(c, stored > 0 ? stored : kDefaultColWidth);
    }
    setRowHeights();
    // The row-height dialog works on the current row.
    if (f.count > 0) {
        m_grid->setRow(1);
        m_grid->setCol(0);
    }
    afterRows(entry, f);
}

void PayrollTableWindow::setRowHeights()
{
    const shell::Layout& layout = m_services.state->gLayout;
    m_access->setRowHeight(0, layout.iTitleRowHeight);
    m_access->setRowHeight(1, layout.iRowHeight);
}

void PayrollTableWindow::applyLayout(bool keptWidths)
{
    if (!m_services.print)
        return;
    applyTableLayout(m_services.print, m_numbers.layout, m_services.state->gGrade.cWjGradeNum, *m_access, keptWidths);
    afterLayout();
}

void PayrollTableWindow::keepWidths()
{
    keepTableWidths(m_services.print, *m_access);
}

void PayrollTableWindow::listClicked(QComboBox* list, int& remembered)
{
    if (m_bLoading || list->currentIndex() == remembered)
        return;
    shell::WaitBegin(this);
    remembered = list->currentIndex();
    fillFromLists();
    shell::WaitEnd();
    applyLayout(true);
}

void PayrollTableWindow::print(int mode)
{
    if (!m_services.print)
        return;
    beforePrint(mode);
    shell::runPrintKey(m_services.print->service, *this, m_numbers.printTable, mode,
                       [this, mode](shell::PrnHead& head) {
                           fillPrintHead(head);
                           if (mode == shell::PrintService::Print) {
                               m_printer->property1 = true;
                               m_bPPrn = true;
                           }
                           return true;
                       });
}

void PayrollTableWindow::showHelp()
{
    shell::ShowHelpPage(m_services.session->gcAppPath, QString::number(m_numbers.helpContext));
}

void PayrollTableWindow::LoadTbrCap()
{
    for (const Key& k : m_keys)
        if (k.key)
            if (QAction* a = button(QString::fromUtf16(k.key)))
                a->setText(QString::fromUtf16(k.caption));
}

shell::ContinuousPrintWindow* PayrollTableWindow::InitGrid()
{
    return m_initGrid;
}

bool PayrollTableWindow::eventFilter(QObject* watched, QEvent* event)
{
    toolbarPress(watched, event, m_services.main, *this, *this, m_toolbar, m_grid);
    return QWidget::eventFilter(watched, event);
}

void PayrollTableWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    toolbarResized(m_services.main, m_toolbar);
}

void PayrollTableWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    toolbarResized(m_services.main, m_toolbar);
}

void PayrollTableWindow::storeWidths()
{
    // Each width goes to its own column row: columns the operator does not see keep theirs.
    TableDefinitions definitions(*m_services.db);
    for (int c = 0; c < m_columns.size() && c < m_grid->cols(); ++c)
        if (const Status stored = definitions.storeColumnWidth(m_columns[c].key, m_grid->colWidth(c)); !stored.ok())
            logged(lcReports(), stored.error(), u"storing a column's width"_s);
}

void PayrollTableWindow::closeEvent(QCloseEvent* event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    m_closed = true;
    shell::WaitEnd();
    if (m_initGrid)
        m_initGrid->close();
    if (m_services.endReportTask)
        m_services.endReportTask();
    storeWidths();
    saveTableLayout(m_services.print, m_numbers.layout, m_services.state->gGrade.cWjGradeNum, m_iSetCount, *m_access,
                    *m_printer, m_numbers.printTable);
    closing();
    event->accept();
}

// The rest as any FlexGrid's.
int SheetGridAccess::rows() const
{
    return m_plain.rows();
}

int SheetGridAccess::cols() const
{
    return m_plain.cols();
}

QString SheetGridAccess::textMatrix(int row, int col) const
{
    return m_plain.textMatrix(row, col);
}

int SheetGridAccess::colWidth(int col) const
{
    return m_plain.colWidth(col);
}

void SheetGridAccess::setColWidth(int col, int twips)
{
    m_plain.setColWidth(col, twips);
}

int SheetGridAccess::rowHeight(int row) const
{
    return m_plain.rowHeight(row);
}

int SheetGridAccess::row() const
{
    return m_plain.row();
}

void SheetGridAccess::setRowHeight(int row, int twips)
{
    if (row <= 0) {
        m_plain.setRowHeight(row, twips);
        return;
    }
    QHeaderView* rowsHeader = m_grid.verticalHeader();
    const int pixels = ui::FlexGrid::twipsToPixels(twips, m_grid.logicalDpiY());
    if (rowsHeader->defaultSectionSize() != pixels)
        rowsHeader->setDefaultSectionSize(pixels);
}

} // namespace wj::reports
