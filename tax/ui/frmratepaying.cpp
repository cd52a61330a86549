#include "tax/ui/frmratepaying.h"

#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgridaccess.h"
#include "platform/ui/gridprinter.h"
#include "platform/ui/messageservice.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/printrun.h"
#include "shell/texthelpers.h"
#include "shell/ui/mdimain.h"
#include "tax/declarationsetup.h"
#include "tax/ui/frmratepayitems.h"
#include "tax/ui/frmratepayset.h"
#include "tax/ui/reportparts.h"
#include "tax/withholdingreport.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

static void initDeclarationResources()
{
    Q_INIT_RESOURCE(tax);
}

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

constexpr int kPrintTable = 15;
constexpr int kHelpContext = 36120003;

struct Button
{
    const char16_t* key; // nullptr: a separator
    const char16_t* caption;
    const char16_t* picture;
};

// By position: 1 打印 … 12 退出, with separators at 4, 7 and 10.
constexpr Button kButtons[] = {
    {u"Print", u"打印", u"314"}, {u"Preview", u"预览", u"312"}, {u"Export", u"输出", u"307"},
    {nullptr, nullptr, nullptr}, {u"Modify", u"栏目", u"108"},  {u"Set", u"设置", u"106"},
    {nullptr, nullptr, nullptr}, {u"locate", u"定位", u"309"},  {u"Declare", u"申报", u"365"},
    {nullptr, nullptr, nullptr}, {u"help", u"帮助", u"396"},    {u"exit", u"退出", u"1118"},
};

const QStringList kTypedTitles = {u"完税证字号"_s, u"纳税日期"_s, u"备注"_s};

Qt::Alignment alignmentOf(const QString& code)
{
    if (code == u"7"_s)
        return Qt::AlignRight | Qt::AlignVCenter;
    if (code == u"4"_s)
        return Qt::AlignCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

MessageService::Icon iconOf(DeclarationMessage::Icon icon)
{
    switch (icon) {
    case DeclarationMessage::Icon::Warning:
        return MessageService::Icon::Warning;
    case DeclarationMessage::Icon::Error:
        return MessageService::Icon::Critical;
    case DeclarationMessage::Icon::Information:
        break;
    }
    return MessageService::Icon::Information;
}

} // namespace

frmRatePaying::frmRatePaying(DeclarationEnv env, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(env))
    , m_store(std::make_unique<DeclarationStore>(*m_env.db))
    , m_typed(std::make_unique<WithholdingStore>(*m_env.db))
{
    m_report = std::make_unique<DeclarationReport>(
        *m_store,
        DeclarationContext{m_env.grade->cWjGradeNum, m_env.login->giMonth, m_env.departments, m_env.items});
    buildWindow();
}

frmRatePaying::~frmRatePaying() = default;

void frmRatePaying::buildWindow()
{
    initDeclarationResources();
    setObjectName(u"frmRatePaying"_s);
    setWindowTitle(u"纳税所得申报表-(工资类别："_s + m_env.grade->cWjGradeName + u')');
    setProperty("helpContextId", kHelpContext);

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(u"Toolbar1"_s);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const Button& b : kButtons) {
        if (!b.key) {
            m_toolbar->addSeparator();
            continue;
        }
        QAction* a = m_toolbar->addAction(taxPicture(QString::fromUtf16(b.picture), style()),
                                          QString::fromUtf16(b.caption));
        a->setObjectName(QString::fromUtf16(b.key));
        m_buttons.insert(a->objectName(), a);
    }
    connect(m_buttons.value(u"Print"_s), &QAction::triggered, this,
            [this] { print(shell::PrintService::Print); });
    connect(m_buttons.value(u"Preview"_s), &QAction::triggered, this,
            [this] { print(shell::PrintService::Preview); });
    connect(m_buttons.value(u"Export"_s), &QAction::triggered, this,
            [this] { print(shell::PrintService::Export); });
    connect(m_buttons.value(u"Modify"_s), &QAction::triggered, this, &frmRatePaying::mnLM_Click);
    connect(m_buttons.value(u"Set"_s), &QAction::triggered, this, &frmRatePaying::mnSLB_Click);
    // 定位 and 申报 call into the declaration documents' windows once they are there.
    connect(m_buttons.value(u"locate"_s), &QAction::triggered, this, [this] {
        commitEdit();
        if (m_env.locate)
            m_env.locate(*this);
    });
    m_declareMenu = new QMenu(this);
    m_declareMenu->setObjectName(u"mnuDeclare"_s);
    QAction* single = m_declareMenu->addAction(u"单个申报"_s);
    single->setObjectName(u"mnuSingle"_s);
    QAction* batch = m_declareMenu->addAction(u"批量申报"_s);
    batch->setObjectName(u"mnuBatch"_s);
    const auto declare = [this](int mode) {
        commitEdit();
        if (m_env.declare)
            m_env.declare(*this, mode);
    };
    connect(single, &QAction::triggered, this, [declare] { declare(0); });
    connect(batch, &QAction::triggered, this, [declare] { declare(1); });
    QAction* declareButton = m_buttons.value(u"Declare"_s);
    declareButton->setMenu(m_declareMenu);
    if (auto* tool = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(declareButton)))
        tool->setPopupMode(QToolButton::MenuButtonPopup);
    connect(declareButton, &QAction::triggered, this, [declare] { declare(0); });
    connect(m_buttons.value(u"help"_s), &QAction::triggered, this, [this] {
        if (m_env.openHelp)
            m_env.openHelp();
    });
    connect(m_buttons.value(u"exit"_s), &QAction::triggered, this, [this] {
        commitEdit();
        close();
    });

    m_picture1 = new QWidget(this);
    m_picture1->setObjectName(u"Picture1"_s);
    auto* band = new QVBoxLayout(m_picture1);
    band->setContentsMargins(6, 2, 6, 2);
    m_title = new QLabel(u"个人纳税所得申报表"_s, m_picture1);
    m_title->setObjectName(u"lblTitle"_s);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(15);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setAlignment(Qt::AlignCenter);
    m_date = new QLabel(m_picture1);
    m_date->setObjectName(u"lblDate"_s);
    m_date->setAlignment(Qt::AlignCenter);
    m_labDept = new QLabel(u"部门名称："_s, m_picture1);
    m_labDept->setObjectName(u"labDept"_s);
    m_labName = new QLabel(m_picture1);
    m_labName->setObjectName(u"labName"_s);
    m_lblNum = new QLabel(m_picture1);
    m_lblNum->setObjectName(u"lblNum"_s);
    m_lblNum->setMinimumWidth(60);
    auto* line = new QHBoxLayout;
    line->addWidget(m_labDept);
    line->addWidget(m_labName);
    line->addStretch(1);
    line->addWidget(new QLabel(u"总人数："_s, m_picture1));
    line->addWidget(m_lblNum);
    band->addWidget(m_title);
    band->addWidget(m_date);
    band->addLayout(line);

    m_grid = new ui::FlexGrid(this);
    m_grid->setObjectName(u"grdSDS"_s);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setRows(1);
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
    m_grid->horizontalHeader()->setSectionsMovable(true);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionMoved, this,
            [this](int, int oldVisual, int newVisual) {
                // The header's own move is undone; the columns move in the grid itself.
                QHeaderView* h = m_grid->horizontalHeader();
                const QSignalBlocker block(h);
                h->moveSection(newVisual, oldVisual);
                moveColumn(oldVisual, newVisual);
            });
    const auto commitOnScroll = [this] {
        if (isEditing())
            commitEdit();
    };
    connect(m_grid->horizontalScrollBar(), &QAbstractSlider::valueChanged, this, commitOnScroll);
    connect(m_grid->verticalScrollBar(), &QAbstractSlider::valueChanged, this, commitOnScroll);
    QPalette gridPalette = m_grid->palette();
    gridPalette.setColor(QPalette::Base, palette().color(QPalette::Window));
    m_grid->setPalette(gridPalette);

    m_cellEditor = std::make_unique<ReportCellEditor>(
        *m_grid, this,
        ReportCellEditor::Hooks{[this](int row, int col) { return editable(row, col); },
                                [this](int, int col, QString& text) { return acceptTyped(col, text); },
                                [this](int row, int col, const QString& text) {
                                    storeTyped(row, col, text);
                                }});

    m_picture2 = new QWidget(this);
    m_picture2->setObjectName(u"Picture2"_s);
    m_preparer = addPreparerBox(m_picture2, this);

    m_printer = std::make_unique<ui::GridPrinter>();
    m_printer->setObjectName(u"RTPrn1"_s);
    m_gridAccess = std::make_unique<ui::FlexGridAccess>(*m_grid);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_picture1);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_picture2);
}

void frmRatePaying::LoadTbrCap()
{
    for (const Button& b : kButtons)
        if (b.key)
            if (QAction* a = m_buttons.value(QString::fromUtf16(b.key)))
                a->setText(QString::fromUtf16(b.caption));
}

bool frmRatePaying::isMdiChild() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget()) != nullptr;
}

QObject* frmRatePaying::previewOwner()
{
    return m_env.main ? static_cast<QObject*>(m_env.main) : this;
}

print::PrintControl& frmRatePaying::RTPrn1()
{
    return *m_printer;
}

print::GridAccess* frmRatePaying::printGrid()
{
    return m_gridAccess.get();
}

void frmRatePaying::Wj_SDS()
{
    LoadTbrCap();
    m_title->setText(u"个人纳税所得申报表"_s);
    m_date->setText(u"%1年%2月"_s.arg(m_env.login->giBizYear).arg(m_env.login->giBizMonth));
    m_labDept->setText(u"部门名称："_s);
    bFound = false;
    Sds_Calc();
    if (m_env.main)
        m_env.main->toolbarCaptions().ChangTbr(*this, m_toolbar, m_grid);
    if (m_env.print)
        m_env.print->margins.MarginInit(*m_printer, kPrintTable);
}

void frmRatePaying::tell(const DeclarationMessage& m)
{
    MessageService::current().message(m.text, iconOf(m.icon), m.title);
}

void frmRatePaying::Sds_Calc()
{
    m_labDept->hide();
    m_labName->clear();
    m_preparer->setText(m_env.userName);
    iSDMonth = m_env.login->giMonth;
    const DeclarationBuild b = m_report->Sds_Calc();
    if (b.message)
        tell(*b.message);
    if (b.outcome == DeclarationBuild::Outcome::NoData) {
        for (const QString& key : {u"Modify"_s, u"Set"_s, u"locate"_s, u"Declare"_s})
            m_buttons.value(key)->setEnabled(false);
        m_grid->setEnabled(false);
        m_grid->setRowHeight(0, m_env.login->gLayout.iTitleRowHeight);
        return;
    }
    if (b.outcome != DeclarationBuild::Outcome::Shown)
        return;
    BeginMonth = b.beginMonth;
    EndMonth = b.endMonth;
    showBuild(b, 2, true);
}

void frmRatePaying::showRefill(const DeclarationBuild& build)
{
    if (build.message)
        tell(*build.message);
    if (build.outcome != DeclarationBuild::Outcome::Shown)
        return;
    // The refill leaves the row heights and the selection as they were.
    showBuild(build, 1, false);
}

void frmRatePaying::showBuild(const DeclarationBuild& b, int fixedCols, bool layout)
{
    if (isEditing())
        m_cellEditor->cancel();
    m_headers = QStringList{u"序号"_s};
    m_aligns = QStringList{QString()};
    for (const DeclarationColumn& c : b.grid.columns) {
        m_headers << c.title;
        m_aligns << c.align;
    }
    m_cells.clear();
    m_cells.reserve(b.grid.persons.size() + 1);
    int n = 0;
    for (const QStringList& r : b.grid.persons)
        m_cells.append(QStringList{QString::number(++n)} + r);
    if (!b.grid.persons.isEmpty())
        m_cells.append(QStringList{QString()} + b.grid.totals);
    m_persons = n;
    m_fixedCols = fixedCols;
    refill();
    m_lblNum->setText(n > 0 ? QString::number(n) : QString());
    if (!layout)
        return;
    if (m_grid->rows() > 2) {
        m_grid->setRow(1);
        m_grid->setCol(1);
        m_grid->setRowSel(m_grid->rows() - 1);
        m_grid->setColSel(1);
    }
    m_grid->setRowHeight(0, m_env.login->gLayout.iTitleRowHeight);
    m_grid->verticalHeader()->setDefaultSectionSize(
        ui::FlexGrid::twipsToPixels(m_env.login->gLayout.iRowHeight, logicalDpiY()));
}

void frmRatePaying::refill()
{
    ui::GridModel& model = m_grid->gridModel();
    const int cols = int(m_headers.size());
    m_grid->setFixedCols(std::min(m_fixedCols, cols));
    // A row's cells are made when the grid first shows it.
    model.setRows(int(m_cells.size()), cols, [this](int row) {
        QVariantList cells;
        for (const QString& t : m_cells.at(row))
            cells << t;
        return cells;
    });
    // A refill may have fewer columns than the build before it.
    model.setColumnCount(cols);
    for (int i = 0; i < cols; ++i)
        SetPayGridColumn(i, m_headers[i], i == 0 ? 900 : 1500, m_aligns.value(i));
}

void frmRatePaying::SetPayGridColumn(int col, const QString& title, int width, const QString& align)
{
    ui::GridModel& model = m_grid->gridModel();
    if (model.columnCount() < col + 1)
        model.setColumnCount(col + 1);
    model.setHeaderLabel(col, title);
    m_grid->setColWidth(col, width);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    if (col != 0)
        model.setColumnAlignment(col, alignmentOf(align));
}

bool frmRatePaying::moveColumn(int from, int to)
{
    const int cols = int(m_headers.size());
    if (from == to || from == 1 || from == 2 || to == 1 || to == 2 || from < 0 || to < 0 || from >= cols ||
        to >= cols)
        return false;
    commitEdit();
    m_headers.move(from, to);
    m_aligns.move(from, to);
    for (QStringList& r : m_cells)
        r.move(from, to);
    m_grid->setUpdatesEnabled(false);
    refill();
    m_grid->setUpdatesEnabled(true);
    return true;
}

void frmRatePaying::cellDoubleClicked(int row, int col)
{
    strFocus = m_grid->textMatrix(row, col);
}

// --- commands ------------------------------------------------------------------

void frmRatePaying::print(int mode)
{
    commitEdit();
    if (!m_env.print)
        return;
    shell::PrintService& service = m_env.print->service;
    shell::PrnHead& head = service.gPrnHead;
    head = shell::PrnHead{};
    head.cFlag = u"工资打印标志"_s;
    head.cTitle = m_title->text();
    head.cDept = m_labDept->text() + m_labName->text();
    head.cPsnAmt = u"人数："_s + m_lblNum->text();
    head.cDate = m_date->text();
    const PreparerSwap swap(m_env.login->gcOperator, m_preparer->text().trimmed());
    service.giPrnTableNum = kPrintTable;
    service.PrintGrid(*this, *m_gridAccess, kPrintTable, mode);
}

void frmRatePaying::mnLM_Click()
{
    commitEdit();
    frmRatePayItems dialog(*this, this);
    MessageService::current().exec(dialog);
}

void frmRatePaying::mnSLB_Click()
{
    commitEdit();
    frmRatePaySet dialog(*this, this);
    MessageService::current().exec(dialog);
}

void frmRatePaying::UnSelect()
{
    m_cellEditor->unselect();
}

// --- in-cell editing -----------------------------------------------------------

bool frmRatePaying::editable(int row, int col) const
{
    return row >= 1 && row < m_grid->rows() && col >= 0 && col < m_headers.size() &&
           kTypedTitles.contains(m_headers[col]);
}

bool frmRatePaying::commitEdit()
{
    return m_cellEditor->commit();
}

bool frmRatePaying::acceptTyped(int col, QString& text)
{
    if (m_headers.value(col) != u"纳税日期"_s)
        return true;
    const std::optional<QDate> date =
        WithholdingReport::typedDate(text, m_env.login->bizDate(), m_env.parseDate);
    if (!date) {
        MessageService::current().inform(kBadDateText, kReportTitle);
        return false;
    }
    text = date->toString(u"yyyy-MM-dd"_s);
    return true;
}

void frmRatePaying::storeTyped(int row, int col, const QString& text)
{
    const QString title = m_headers.value(col);
    const int dataRow = row - 1;
    if (dataRow < 0 || dataRow >= m_cells.size() || !kTypedTitles.contains(title))
        return;
    // The totals row changes on the screen only.
    if (dataRow < m_persons) {
        const bool date = title == u"纳税日期"_s;
        const TypedColumn column = title == u"完税证字号"_s ? TypedColumn::EndTaxNum
                                   : date                   ? TypedColumn::DateTax
                                                            : TypedColumn::Remark;
        const QVariant stored =
            date ? QVariant(QDate::fromString(text, u"yyyy-MM-dd"_s)) : QVariant(text.trimmed());
        // The person of a row is the 人员编号 in column 2.
        if (const QString error = m_typed->updateTyped(m_env.grade->cWjGradeNum, iSDMonth,
                                                       m_cells[dataRow].value(2), column, stored);
            !error.isEmpty()) {
            MessageService::current().error(error, kReportTitle);
            return;
        }
    }
    m_cells[dataRow][col] = text.trimmed();
    m_grid->gridModel().setValue(dataRow, col, text.trimmed());
}

bool frmRatePaying::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The window sees keys before its controls.
        if (!key->text().isEmpty() && refusedCharacters().contains(key->text().at(0)))
            return true;
        if (watched == m_cellEditor->editor())
            return m_cellEditor->editorKey(key);
        if (watched == m_grid)
            return m_cellEditor->gridKey(key);
        if (watched == m_preparer)
            return preparerKeyDropped(m_preparer, key);
    }
    if (watched == m_preparer && event->type() == QEvent::FocusIn)
        commitEdit();
    if (watched == m_grid->viewport()) {
        if (event->type() == QEvent::MouseButtonPress && isEditing())
            commitEdit();
        if (event->type() == QEvent::MouseButtonDblClick) {
            // A double click chooses the person of the single declaration; it starts no edit.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex at = m_grid->indexAt(mouse->position().toPoint());
            if (at.isValid())
                cellDoubleClicked(at.row() + 1, at.column());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmRatePaying::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (isEditing())
        m_cellEditor->place();
}

void frmRatePaying::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    commitEdit();
    m_closing = true;
    if (m_preparer->text().trimmed() != m_env.login->gcOperator) {
        MessageService::current().inform(kPreparerText, kReportTitle);
        m_preparer->setText(m_env.login->gcOperator);
    }
    if (const QString error = m_typed->markPreparer(m_env.grade->cWjGradeNum); !error.isEmpty())
        MessageService::current().error(error, kReportTitle);
    if (m_env.restoreMenus)
        m_env.restoreMenus();
    if (m_env.endTask)
        m_env.endTask();
    if (m_env.print)
        m_env.print->margins.MarginSave(*m_printer, kPrintTable);
    event->accept();
}

} // namespace wj::tax
