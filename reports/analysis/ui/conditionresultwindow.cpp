#include "reports/analysis/ui/conditionresultwindow.h"

#include "platform/core/log.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgridaccess.h"
#include "platform/ui/gridprinter.h"
#include "platform/ui/messageservice.h"
#include "reports/analysis/conditionreportstore.h"
#include "reports/manager/ui/reportgrid.h"
#include "reports/manager/worktable.h"
#include "shell/grade.h"
#include "shell/printrun.h"
#include "shell/session.h"
#include "shell/ui/frmsetrowcol.h"
#include "shell/ui/frmwait.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/printkeys.h"
#include "shell/ui/windowhelpers.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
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

struct Key
{
    const char16_t* key; // nullptr: a separator
    const char16_t* caption;
    QStyle::StandardPixmap icon;
};

const QList<Key>& keys()
{
    static const QList<Key> list{
        {u"Print", u"打印", QStyle::SP_FileDialogDetailedView},
        {u"Preview", u"预览", QStyle::SP_FileDialogContentsView},
        {u"Export", u"输出", QStyle::SP_DialogSaveButton},
        {nullptr, nullptr, QStyle::SP_CustomBase},
        {u"Set", u"设置", QStyle::SP_FileDialogInfoView},
        {nullptr, nullptr, QStyle::SP_CustomBase},
        {u"Help", u"帮助", QStyle::SP_DialogHelpButton},
        {u"Exit", u"退出", QStyle::SP_DialogCloseButton},
    };
    return list;
}

QLabel* label(const QString& text, const char16_t* name, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromUtf16(name));
    return l;
}

} // namespace

ConditionResultWindow::ConditionResultWindow(ConditionResultServices services, ConditionResultRequest request,
                                             Numbers numbers, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_request(std::move(request))
    , m_store(std::make_unique<ConditionReportStore>(*m_services.db, m_services.state->gGrade.cWjGradeNum))
    , m_report(std::make_unique<ConditionReport>(*m_store, m_request.source))
    , m_numbers(numbers)
{
    setObjectName(QString::fromUtf16(m_numbers.name));
    setWindowIcon(shell::moduleIcon());
    setWindowTitle(QString::fromUtf16(m_numbers.title));

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(u"Toolbar1"_s);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    for (const Key& k : keys()) {
        if (!k.key) {
            m_toolbar->addSeparator();
            continue;
        }
        QAction* a = m_toolbar->addAction(style()->standardIcon(k.icon), QString::fromUtf16(k.caption));
        a->setObjectName(QString::fromUtf16(k.key));
    }
    m_toolbar->installEventFilter(this);
    for (QWidget* w : m_toolbar->findChildren<QWidget*>())
        w->installEventFilter(this);

    m_picture1 = new QWidget(this);
    m_picture1->setObjectName(u"Picture1"_s);
    m_title = label(QString::fromUtf16(m_numbers.title), m_numbers.titleKey, m_picture1);
    QFont titleFont(u"宋体"_s);
    titleFont.setPointSizeF(14.25);
    titleFont.setBold(true);
    titleFont.setUnderline(true);
    m_title->setFont(titleFont);
    m_title->setStyleSheet(u"color: #000080"_s);
    m_title->setAlignment(Qt::AlignCenter);
    m_date = label(QString(), m_numbers.dateKey, m_picture1);
    m_date->setAlignment(Qt::AlignCenter);
    m_condition = label(u"条件："_s, u"Label1", m_picture1);
    m_condition->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_months = new QComboBox(m_picture1);
    m_months->setObjectName(QString::fromUtf16(m_numbers.monthKey));
    m_months->setMinimumContentsLength(6);
    auto* heads = new QGridLayout(m_picture1);
    heads->setContentsMargins(6, 2, 6, 2);
    heads->addWidget(m_title, 0, 0, 1, 4);
    heads->addWidget(m_date, 1, 0, 1, 4);
    heads->addWidget(m_condition, 2, 0);
    heads->setColumnStretch(1, 1);
    heads->addWidget(label(u"会计月份："_s, m_numbers.monthLabelKey, m_picture1), 2, 2);
    heads->addWidget(m_months, 2, 3);

    m_grid = new ui::FlexGrid(this);
    m_grid->setObjectName(QString::fromUtf16(m_numbers.gridKey));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setHighLight(ui::FlexGrid::HighLight::Never);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);

    m_picture2 = new QWidget(this);
    m_picture2->setObjectName(u"Picture2"_s);
    m_picture2->setFixedHeight(8);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_picture1);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_picture2);

    m_printer = std::make_unique<ui::GridPrinter>();
    m_access = std::make_unique<ui::FlexGridAccess>(*m_grid);

    connect(button(u"Print"_s), &QAction::triggered, this, [this] { print(shell::PrintService::Print); });
    connect(button(u"Preview"_s), &QAction::triggered, this, [this] { print(shell::PrintService::Preview); });
    connect(button(u"Export"_s), &QAction::triggered, this, [this] { print(shell::PrintService::Export); });
    connect(button(u"Set"_s), &QAction::triggered, this, [this] {
        if (!m_services.print)
            return;
        shell::GridLayouts& layouts = m_services.print->layouts;
        layouts.RowColSet(*m_access, shell::frmSetRowCol::asker(this));
        ++m_setCount;
        if (const Status saved = layouts.RowColSave(m_numbers.layout, m_services.state->gGrade.cWjGradeNum, *m_access,
                                                    layouts.isSaveColWidth());
            !saved.ok())
            logged(lcReports(), saved.error(), u"saving the grid's layout"_s);
    });
    connect(button(u"Help"_s), &QAction::triggered, this, &ConditionResultWindow::showHelp);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(f1, &QShortcut::activated, this, &ConditionResultWindow::showHelp);
    connect(button(u"Exit"_s), &QAction::triggered, this, [this] { shell::closeWindow(this); });
    connect(m_months, &QComboBox::activated, this, [this](int index) {
        if (!m_loading && index >= 0)
            showMonth(index + 1);
    });
    // The main window's sort menu over the grid.
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (m_services.main)
            m_services.main->showPopup(u"popper10"_s, this, m_grid->viewport()->mapToGlobal(pos));
    });
}

ConditionResultWindow::~ConditionResultWindow() = default;

QAction* ConditionResultWindow::button(const QString& key) const
{
    return m_toolbar->findChild<QAction*>(key);
}

void ConditionResultWindow::LoadTbrCap()
{
    for (const Key& k : keys())
        if (k.key)
            button(QString::fromUtf16(k.key))->setText(QString::fromUtf16(k.caption));
}

void ConditionResultWindow::load()
{
    const shell::Session& s = *m_services.session;
    m_loading = true;
    LoadTbrCap();
    shell::frmProgress progress(1, s.gcAppPath, this);
    progress.show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    int step = 0;
    const auto advance = [&] { progress.setValue(std::min(100, step += 20)); };
    advance();
    for (int m = 1; m <= s.giMonth; ++m)
        m_months->addItem(GetMonthName(m), m);
    advance();
    m_condition->setText(conditionLine(m_request.TJstr));
    m_date->setText(QString::number(s.giBizYear) + u"年"_s + QString::number(s.giBizMonth) + u"月"_s);
    advance();
    m_months->setCurrentIndex(s.giMonth - 1);
    showMonth(s.giMonth);
    advance();
    if (m_services.main)
        m_services.main->toolbarCaptions().ChangTbr(*this, m_toolbar, m_grid);
    if (m_services.print)
        if (const Status margins = m_services.print->margins.MarginInit(*m_printer, m_numbers.marginTable);
            !margins.ok())
            logged(lcReports(), margins.error(), u"reading the print margins"_s);
    advance();
    progress.close();
    applyLayout(false);
    m_loading = false;
    setWindowTitle(QString::fromUtf16(m_numbers.title) + u"-(工资类别："_s + m_services.state->gGrade.cWjGradeName
                   + u')');
}

void ConditionResultWindow::showMonth(int month)
{
    // The widths as they were when another month was chosen.
    if (!m_loading && m_services.print)
        shell::GridLayouts::ColWidthKeep(*m_access, m_services.print->layouts.gColWidths);
    m_month = month;
    shell::WaitBegin(this);
    m_grid->setUpdatesEnabled(false);
    const Result<ConditionGrid> g = monthGrid(month);
    if (g.ok()) {
        showGrid(*g);
    } else {
        logged(lcReports(), g.error(), u"reading the condition report's month"_s);
        ui::MessageService::current().message(g.error().text(), ui::MessageService::Icon::Critical, kConditionTitle);
    }
    const QString period = m_services.calendar ? m_services.calendar->periodText(month) : QString();
    if (period.size() >= 6)
        m_date->setText(period.left(4) + u" 年 "_s + period.right(2) + u" 月"_s);
    m_grid->setUpdatesEnabled(true);
    shell::WaitEnd();
    if (!m_loading)
        applyLayout(true);
}

void ConditionResultWindow::showGrid(const ConditionGrid& g)
{
    ui::GridModel& model = m_grid->gridModel();
    const int cols = int(g.headers.size());
    m_grid->setFixedCols(0);
    m_grid->setFixedRows(1);
    QList<QVariantList> rows;
    for (const QStringList& r : g.cells) {
        QVariantList cells;
        for (const QString& c : r)
            cells << c;
        rows << cells;
    }
    model.setRows(std::move(rows));
    model.setColumnCount(cols);
    model.setHeaderLabels(g.headers);
    for (int c = 0; c < cols; ++c) {
        model.setColumnAlignment(c, g.right.value(c) ? Qt::AlignRight | Qt::AlignVCenter
                                                     : Qt::AlignLeft | Qt::AlignVCenter);
        if (const int w = g.widths.value(c); w > 0)
            m_grid->setColWidth(c, w);
    }
    // The 合计 row's caption is centred in the detail.
    if (g.totalRow && objectName() == u"frmTJMXB3"_s && model.rowCount() > 0)
        model.setAlignment(model.rowCount() - 1, 0, Qt::AlignCenter);
    m_grid->setFixedCols(std::min(g.fixedCols, cols));
    BlankZeroCells(*m_grid);
    shell::ClearGridColor(m_grid);
    if (m_services.db) {
        TableDefinitions definitions(*m_services.db);
        SyncColWidths(definitions, m_services.state->gGrade.cWjGradeNum, true, m_numbers.widthTable, *m_access);
    }
    const shell::Layout& layout = m_services.state->gLayout;
    m_access->setRowHeight(0, layout.iTitleRowHeight);
    for (int r = 1; r < m_grid->rows(); ++r)
        m_access->setRowHeight(r, layout.iRowHeight);
    // What the main window's sort reads of each column.
    if (m_services.run) {
        m_services.run->gColTypes.clear();
        m_services.run->gColDecimals.clear();
        for (int c = 0; c < cols; ++c) {
            m_services.run->gColTypes << (g.right.value(c) ? 7 : 10);
            m_services.run->gColDecimals << g.decimals.value(c, 100);
        }
    }
}

void ConditionResultWindow::applyLayout(bool keptWidths)
{
    if (!m_services.print)
        return;
    if (const Status applied = m_services.print->layouts.RowColInit(
            m_numbers.layout, m_services.state->gGrade.cWjGradeNum, *m_access, keptWidths);
        !applied.ok())
        logged(lcReports(), applied.error(), u"reading the grid's layout"_s);
}

void ConditionResultWindow::fillPrintHead(shell::PrnHead& head) const
{
    head.cFlag = u"工资打印标志"_s;
    head.cTitle = m_title->text();
    head.cDate = m_date->text();
    head.cStr2 = printedConditionLine(m_condition->text());
}

void ConditionResultWindow::print(int mode)
{
    if (!m_services.print)
        return;
    shell::runPrintKey(m_services.print->service, *this, kPrintTable, mode, [this](shell::PrnHead& head) {
        fillPrintHead(head);
        return true;
    });
}

bool ConditionResultWindow::printFromMain(int mode)
{
    print(mode);
    return true;
}

void ConditionResultWindow::showHelp()
{
    shell::ShowHelpPage(m_services.session->gcAppPath, QString::number(m_numbers.helpContext));
}

bool ConditionResultWindow::isMdiChild() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget()) != nullptr;
}

QObject* ConditionResultWindow::previewOwner()
{
    return m_services.main ? static_cast<QObject*>(m_services.main) : this;
}

print::PrintControl& ConditionResultWindow::RTPrn1()
{
    return *m_printer;
}

print::GridAccess* ConditionResultWindow::printGrid()
{
    return m_access.get();
}

void ConditionResultWindow::toolbarPressed(Qt::MouseButton pressed, const QPoint& globalPos)
{
    if (!m_services.main)
        return;
    shell::ClsChangeTbr& tbr = m_services.main->toolbarCaptions();
    tbr.MnuInit(m_toolbar);
    if (pressed == Qt::RightButton)
        m_services.main->showPopup(u"popper9"_s, this, globalPos);
    tbr.ChangTbr(*this, m_toolbar, m_grid, nullptr, true);
}

bool ConditionResultWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (const QMouseEvent* mouse = shell::toolbarMouse(watched, event, QEvent::MouseButtonRelease, m_toolbar))
        if (mouse->button() == Qt::RightButton)
            toolbarPressed(mouse->button(), mouse->globalPosition().toPoint());
    return QWidget::eventFilter(watched, event);
}

void ConditionResultWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_services.main)
        m_services.main->toolbarCaptions().ResizeInit(m_toolbar);
}

void ConditionResultWindow::closeEvent(QCloseEvent* event)
{
    if (!m_closed) {
        m_closed = true;
        // Every step goes on whatever the one before did.
        if (!m_request.tables.isEmpty())
            m_store->dropResultTables(m_request.tables);
        if (m_services.endReportTask)
            m_services.endReportTask();
        if (m_services.db) {
            TableDefinitions definitions(*m_services.db);
            SyncColWidths(definitions, m_services.state->gGrade.cWjGradeNum, false, m_numbers.widthTable, *m_access);
        }
        if (m_services.print) {
            if (const Status saved = m_services.print->layouts.RowColClose(*m_access, m_setCount, m_numbers.layout,
                                                                           m_services.state->gGrade.cWjGradeNum);
                !saved.ok())
                logged(lcReports(), saved.error(), u"saving the grid's layout"_s);
            if (const Status margins = m_services.print->margins.MarginSave(*m_printer, m_numbers.marginTable);
                !margins.ok())
                logged(lcReports(), margins.error(), u"saving the print margins"_s);
        }
    }
    QWidget::closeEvent(event);
}

frmTJHZB3::frmTJHZB3(ConditionResultServices services, ConditionResultRequest request, QWidget* parent)
    : ConditionResultWindow(std::move(services), std::move(request),
                            {u"frmTJHZB3", u"条件汇总表", u"lblTable", u"Label3", u"Label2", u"Combo1", u"MSFlexGrid1",
                             6, 6, 36160700, 21},
                            parent)
{
}

Result<ConditionGrid> frmTJHZB3::monthGrid(int month)
{
    return m_report->summaryGrid(m_request.columns, m_request.tables.second, month);
}

frmTJTJB3::frmTJTJB3(ConditionResultServices services, ConditionResultRequest request, QWidget* parent)
    : ConditionResultWindow(std::move(services), std::move(request),
                            {u"frmTJTJB3", u"条件统计表", u"Label3", u"Label4", u"Label2", u"Combo1", u"flexgrid", 8, 8,
                             36163100, 13},
                            parent)
{
}

Result<ConditionGrid> frmTJTJB3::monthGrid(int month)
{
    return m_report->statisticsGrid(m_request.columns, m_request.tables.second, month);
}

frmTJMXB3::frmTJMXB3(ConditionResultServices services, ConditionResultRequest request, QWidget* parent)
    : ConditionResultWindow(std::move(services), std::move(request),
                            {u"frmTJMXB3", u"条件明细表", u"Label3", u"Label4", u"Label5", u"Combo2", u"MSFlexGrid1", 7,
                             7, 36163200, 20},
                            parent)
{
}

Result<ConditionGrid> frmTJMXB3::monthGrid(int month)
{
    const ConditionReport::Context context{m_services.session->giMonth, m_request.FieldDept,
                                           m_services.run ? m_services.run->gcWjbTempTable : QString()};
    return m_report->detailGrid(m_request.columns, m_request.condition, context,
                                m_services.run ? m_services.run->gbWjbHasPsnNum : -1, month);
}

} // namespace wj::reports
