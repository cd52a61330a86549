#include "tax/ui/frmsdsds_f.h"
#include "tax/ui/reportparts.h"

#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgridaccess.h"
#include "platform/ui/gridhelpers.h"
#include "platform/ui/gridprinter.h"
#include "platform/ui/messageservice.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/printrun.h"
#include "shell/texthelpers.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/windowhelpers.h"
#include "tax/ratetable.h"
#include "tax/ui/frmsdlm_f.h"
#include "tax/ui/frmsdry_f.h"
#include "tax/ui/frmsdsgl_x.h"
#include "tax/ui/frmsdslb_f.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

// The toolbar's pictures live in the static library's resources.
static void initReportResources()
{
    Q_INIT_RESOURCE(tax);
}

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;
using ui::MessageService;

namespace {

constexpr int kLocalPrintTable = 15;
constexpr int kForeignPrintTable = 14;

struct Button
{
    const char16_t* key; // nullptr: a separator
    const char16_t* caption;
    const char16_t* picture; // the resource picture's number
    bool localOnly = false;
};

// By position; the foreign window has no 导出.
constexpr Button kButtons[] = {
    {u"Print", u"打印", u"314"},         {u"Preview", u"预览", u"312"}, {u"Export", u"输出", u"307"},
    {nullptr, nullptr, nullptr},         {u"Modify", u"栏目", u"108"},  {u"Rate", u"税率", u"106"},
    {nullptr, nullptr, nullptr},         {u"locate", u"定位", u"309"},  {u"filter", u"过滤", u"1120"},
    {u"Export1", u"导出", u"365", true}, {nullptr, nullptr, nullptr},   {u"help", u"帮助", u"396"},
    {u"exit", u"退出", u"1118"},
};

int printTable(bool foreign)
{
    return foreign ? kForeignPrintTable : kLocalPrintTable;
}

bool isTypedField(ReportField f)
{
    return f == ReportField::EndTaxNum || f == ReportField::DateTax || f == ReportField::Remark;
}

} // namespace

WithholdingWindow::WithholdingWindow(WithholdingEnv env, bool foreign, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(env))
    , m_foreign(foreign)
    , m_store(std::make_unique<WithholdingStore>(*m_env.db))
    , m_taxStore(std::make_unique<TaxStore>(*m_env.db))
{
    ReportContext c;
    c.grade = m_env.grade->cWjGradeNum;
    c.currencyText = m_env.grade->cMoney;
    c.localCurName = m_env.login->gcLocalCurName;
    c.rateMultiply = m_env.login->gbRateMultiply;
    c.accYear = m_env.login->giAccYear;
    c.month = m_env.login->giMonth;
    c.period = m_env.login->giPeriod;
    c.withholds = m_env.grade->bMinus_tax;
    c.smallChange = m_env.grade->bInteger;
    c.rights = m_env.rights;
    m_report = std::make_unique<WithholdingReport>(*m_store, *m_taxStore, std::move(c), foreign);
    buildWindow();
}

WithholdingWindow::~WithholdingWindow() = default;

void WithholdingWindow::buildWindow()
{
    initReportResources();
    setObjectName(m_foreign ? u"frmSDSDSWB_f"_s : u"frmSDSDS_f"_s);
    setWindowTitle((m_foreign ? u"扣缴个人所得税——外币"_s : u"个人所得税"_s) + u"-(工资类别："_s +
                   m_env.grade->cWjGradeName + u')');

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(u"Toolbar1"_s);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const Button& b : kButtons) {
        if (b.localOnly && m_foreign)
            continue;
        if (!b.key) {
            m_toolbar->addSeparator();
            continue;
        }
        QAction* a = m_toolbar->addAction(taxPicture(QString::fromUtf16(b.picture), style()), QString::fromUtf16(b.caption));
        a->setObjectName(QString::fromUtf16(b.key));
        m_buttons.insert(a->objectName(), a);
    }
    connect(m_buttons.value(u"Print"_s), &QAction::triggered, this,
            [this] { print(shell::PrintService::Print); });
    connect(m_buttons.value(u"Preview"_s), &QAction::triggered, this,
            [this] { print(shell::PrintService::Preview); });
    connect(m_buttons.value(u"Export"_s), &QAction::triggered, this,
            [this] { print(shell::PrintService::Export); });
    connect(m_buttons.value(u"Modify"_s), &QAction::triggered, this, &WithholdingWindow::mnLM_Click);
    connect(m_buttons.value(u"Rate"_s), &QAction::triggered, this, &WithholdingWindow::mnSLB_Click);
    connect(m_buttons.value(u"locate"_s), &QAction::triggered, this, &WithholdingWindow::locate);
    connect(m_buttons.value(u"filter"_s), &QAction::triggered, this, &WithholdingWindow::filter);
    if (QAction* exp = m_buttons.value(u"Export1"_s))
        connect(exp, &QAction::triggered, this, [this] {
            commitEdit();
            if (m_env.openExport)
                m_env.openExport();
        });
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
    m_title = new QLabel(m_foreign ? u"外币个人所得税扣缴申报表"_s : u"个人所得税扣缴申报表"_s, m_picture1);
    m_title->setObjectName(u"lblTitle"_s);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(15);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setAlignment(Qt::AlignCenter);
    m_date = new QLabel(m_picture1);
    m_date->setObjectName(u"lblDate"_s);
    m_date->setAlignment(Qt::AlignCenter);
    auto* line = new QHBoxLayout;
    m_checkOnly = new QCheckBox(u"只显示需要纳税人员"_s, m_picture1);
    m_checkOnly->setObjectName(u"CheckOnly"_s);
    m_labDept = new QLabel(u"部门名称："_s, m_picture1);
    m_labDept->setObjectName(u"labDept"_s);
    m_labName = new QLabel(m_picture1);
    m_labName->setObjectName(u"labName"_s);
    m_lblNum = new QLabel(m_picture1);
    m_lblNum->setObjectName(u"lblNum"_s);
    m_lblNum->setMinimumWidth(60);
    line->addWidget(m_checkOnly);
    line->addSpacing(20);
    line->addWidget(m_labDept);
    line->addWidget(m_labName);
    line->addStretch(1);
    if (m_foreign) {
        line->addWidget(new QLabel(u"外币名称："_s, m_picture1));
        m_lblWBm = new QLabel(m_picture1);
        m_lblWBm->setObjectName(u"lblWBm"_s);
        line->addWidget(m_lblWBm);
        line->addSpacing(20);
    }
    line->addWidget(new QLabel(u"总人数："_s, m_picture1));
    line->addWidget(m_lblNum);
    band->addWidget(m_title);
    band->addWidget(m_date);
    band->addLayout(line);
    connect(m_checkOnly, &QCheckBox::clicked, this, &WithholdingWindow::CheckOnly_Click);

    m_grid = new ui::FlexGrid(this);
    m_grid->setObjectName(u"grdSDS"_s);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
    m_grid->horizontalHeader()->setSectionsMovable(true);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionMoved, this,
            [this](int logical, int oldVisual, int newVisual) {
                // Undo the header's own move; the columns move in the grid itself.
                QHeaderView* h = m_grid->horizontalHeader();
                const QSignalBlocker block(h);
                h->moveSection(newVisual, oldVisual);
                Q_UNUSED(logical);
                moveColumn(oldVisual, newVisual);
            });
    auto cancelOnScroll = [this] {
        if (isEditing())
            commitEdit();
    };
    connect(m_grid->horizontalScrollBar(), &QAbstractSlider::valueChanged, this, cancelOnScroll);
    connect(m_grid->verticalScrollBar(), &QAbstractSlider::valueChanged, this, cancelOnScroll);
    QPalette gridPalette = m_grid->palette();
    gridPalette.setColor(QPalette::Base, palette().color(QPalette::Window));
    if (!m_foreign)
        gridPalette.setColor(QPalette::HighlightedText, palette().color(QPalette::Window));
    m_grid->setPalette(gridPalette);

    m_cellEditor = std::make_unique<ReportCellEditor>(
        *m_grid, this,
        ReportCellEditor::Hooks{[this](int row, int col) { return editable(row, col); },
                                [this](int, int col, QString& text) { return acceptTyped(col, text); },
                                [this](int row, int col, const QString& text) { storeTyped(row, col, text); }});

    m_picture2 = new QWidget(this);
    m_picture2->setObjectName(u"Picture2"_s);
    m_preparer = addPreparerBox(m_picture2, this);

    m_timer = new QTimer(this);
    m_timer->setObjectName(u"TimerSD"_s);
    m_timer->setSingleShot(true);
    m_timer->setInterval(2);
    connect(m_timer, &QTimer::timeout, this, &WithholdingWindow::TimerSD_Timer);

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

void WithholdingWindow::LoadTbrCap()
{
    for (const Button& b : kButtons)
        if (b.key)
            if (QAction* a = m_buttons.value(QString::fromUtf16(b.key)))
                a->setText(QString::fromUtf16(b.caption));
}

bool WithholdingWindow::isMdiChild() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget()) != nullptr;
}

QObject* WithholdingWindow::previewOwner()
{
    return m_env.main ? static_cast<QObject*>(m_env.main) : this;
}

print::PrintControl& WithholdingWindow::RTPrn1()
{
    return *m_printer;
}

print::GridAccess* WithholdingWindow::printGrid()
{
    return m_gridAccess.get();
}

void WithholdingWindow::Wj_SDS()
{
    LoadTbrCap();
    m_date->setText(u"%1年%2月"_s.arg(m_env.login->giBizYear).arg(m_env.login->giBizMonth));
    bFound = false;
    m_timer->stop();
    m_preparer->setText(m_env.params ? m_env.params->mcUserName : QString());
    Sds_Calc();
    if (m_env.main)
        m_env.main->toolbarCaptions().ChangTbr(*this, m_toolbar, m_grid);
    if (m_env.print)
        m_env.print->margins.MarginInit(*m_printer, printTable(m_foreign));
}

CalcRequest WithholdingWindow::request() const
{
    CalcRequest r;
    r.checkOnly = m_checkOnly->isChecked();
    r.askRate = m_env.askRate;
    r.filterOpen = m_filterOpen;
    return r;
}

bool WithholdingWindow::Sds_Calc(std::optional<QString> dept, std::optional<Decimal> rate)
{
    m_labDept->hide();
    m_labName->clear();
    iSDMonth = m_env.login->giMonth;
    CalcRequest r = request();
    r.dept = std::move(dept);
    r.rate = std::move(rate);
    static const TaxReportParams none;
    const CalcResult result = m_report->calc(m_env.params ? *m_env.params : none, r);
    applyResult(result);
    return result.result;
}

bool WithholdingWindow::Sds_CalcFiltered(std::optional<QString> dept, std::optional<Decimal> rate)
{
    m_filterOpen = true;
    const bool answer = Sds_Calc(std::move(dept), std::move(rate));
    m_filterOpen = false;
    return answer;
}

void WithholdingWindow::recompute()
{
    iSDMonth = m_env.login->giMonth;
    resetGrid();
    static const TaxReportParams none;
    applyResult(m_report->recompute(m_env.params ? *m_env.params : none, request()));
}

void WithholdingWindow::showMessage(const ReportMessage& m)
{
    if (m.icon == ReportMessage::Icon::Error)
        MessageService::current().error(m.text, m.title);
    else
        MessageService::current().inform(m.text, m.title);
}

void WithholdingWindow::applyResult(const CalcResult& result)
{
    if (result.message)
        showMessage(*result.message);
    if (result.disableLocate) {
        m_buttons.value(u"locate"_s)->setEnabled(false);
        m_buttons.value(u"filter"_s)->setEnabled(false);
    }
    if (m_lblWBm)
        m_lblWBm->setText(m_env.grade->cMoney);
    switch (result.grid) {
    case CalcResult::Grid::Keep:
        if (result.clearCount)
            m_lblNum->clear();
        return;
    case CalcResult::Grid::Reset:
        resetGrid();
        return;
    case CalcResult::Grid::Show:
        showRows(result.rows);
        if (result.deptName) {
            m_labDept->show();
            m_labName->setText(*result.deptName);
        }
        return;
    }
}

void WithholdingWindow::resetGrid()
{
    m_columns = m_report->columns(m_env.params ? m_env.params->mcTitleStr : QString());
    m_rows = ReportRows();
    m_totals.clear();
    refill();
    setCount(0);
}

void WithholdingWindow::showRows(ReportRows rows)
{
    m_columns = m_report->columns(m_env.params ? m_env.params->mcTitleStr : QString());
    m_rows = std::move(rows);
    m_totals = m_report->totals(m_rows, m_columns);
    refill();
    setCount(static_cast<int>(m_rows.size()));
    if (!m_rows.isEmpty()) {
        m_grid->setRow(1);
        m_grid->setCol(1);
        m_grid->setRowSel(m_grid->rows() - 1);
        m_grid->setColSel(1);
    }
}

void WithholdingWindow::setCount(int n)
{
    m_lblNum->setText(n > 0 ? QString::number(n) : QString());
}

void WithholdingWindow::refill()
{
    ui::GridModel& model = m_grid->gridModel();
    // A row's values are made when the grid first needs them: opening a month of
    // many persons costs its first screen, not every row.
    QVariantList totals;
    if (!m_rows.isEmpty())
        for (const QString& t : m_totals)
            totals << t;
    const int dataRows = static_cast<int>(m_rows.size());
    m_grid->setFixedCols(1);
    // The rows and columns are read when a row is made: every change of them
    // fills the grid again, and a typed value goes into both.
    model.setRows(dataRows + (m_rows.isEmpty() ? 0 : 1), static_cast<int>(m_columns.size()),
                  [this, totals](int row) {
                      return row < m_rows.size() ? m_report->values(m_rows.at(row), m_columns) : totals;
                  });
    model.setColumnCount(static_cast<int>(m_columns.size()));
    QStringList headers;
    for (const ReportColumn& c : m_columns)
        headers << c.header;
    model.setHeaderLabels(headers);
    const WithholdingReport* report = m_report.get();
    for (int i = 0; i < m_columns.size(); ++i) {
        const ReportField field = m_columns[i].field;
        model.setColumnFormatter(i, [report, field](const QVariant& v) { return report->format(field, v); });
        model.setColumnAlignment(i, (m_columns[i].rightAligned ? Qt::AlignRight : Qt::AlignLeft) |
                                        Qt::AlignVCenter);
        m_grid->setColWidth(i, m_columns[i].width);
    }
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    if (!m_rows.isEmpty())
        for (int i = 0; i < m_columns.size(); ++i)
            if (m_columns[i].field == ReportField::Name)
                model.setAlignment(static_cast<int>(m_rows.size()), i, Qt::AlignCenter);
    m_grid->setRowHeight(0, m_env.login->gLayout.iTitleRowHeight);
    m_grid->verticalHeader()->setDefaultSectionSize(
        ui::FlexGrid::twipsToPixels(m_env.login->gLayout.iRowHeight, logicalDpiY()));
}

void WithholdingWindow::rebuildColumns()
{
    m_columns = m_report->columns(m_env.params ? m_env.params->mcTitleStr : QString());
    m_rows = m_report->monthRows();
    m_totals = m_report->totals(m_rows, m_columns);
    refill();
    setCount(static_cast<int>(m_rows.size()));
    if (!m_rows.isEmpty()) {
        m_grid->setRow(1);
        m_grid->setCol(1);
        m_grid->setRowSel(m_grid->rows() - 1);
        m_grid->setColSel(1);
    }
}

bool WithholdingWindow::moveColumn(int from, int to)
{
    if (from <= 1 || to <= 1 || from == to || from >= m_columns.size() || to >= m_columns.size())
        return false;
    commitEdit();
    m_columns.move(from, to);
    if (from < m_totals.size() && to < m_totals.size())
        m_totals.move(from, to);
    m_grid->setUpdatesEnabled(false);
    refill();
    m_grid->setUpdatesEnabled(true);
    return true;
}

void WithholdingWindow::CheckOnly_Click()
{
    commitEdit();
    Sds_Calc();
}

// --- commands ----------------------------------------------------------------

void WithholdingWindow::print(int mode)
{
    commitEdit();
    if (!m_env.print)
        return;
    shell::PrintService& service = m_env.print->service;
    shell::PrnHead& head = service.gPrnHead;
    head = shell::PrnHead{};
    head.cFlag = u"工资打印标志"_s;
    head.cTitle = m_title->text();
    head.cDept = m_labDept->isVisible() ? m_labDept->text() + m_labName->text() : QString();
    head.cPsnAmt = u"人数："_s + m_lblNum->text();
    head.cDate = m_date->text();
    if (m_foreign)
        head.cStr3 = u"外币名称："_s + (m_lblWBm ? m_lblWBm->text() : QString());
    const PreparerSwap swap(m_env.login->gcOperator, m_preparer->text().trimmed());
    service.giPrnTableNum = printTable(m_foreign);
    service.PrintGrid(*this, *m_gridAccess, printTable(m_foreign), mode);
}

void WithholdingWindow::mnLM_Click()
{
    commitEdit();
    frmSDLM_f dialog(*this, this);
    MessageService::current().exec(dialog);
}

void WithholdingWindow::mnSLB_Click()
{
    commitEdit();
    m_env.login->gbLocalCur = !m_foreign;
    RateTableStore store(*m_env.db);
    RateTableEnv env;
    env.store = &store;
    env.grade = m_env.grade->cWjGradeNum;
    env.month = m_env.login->giMonth;
    env.lastMonth = m_env.grade->iLastMonth;
    env.params = m_env.params;
    env.recompute = [this] {
        recompute();
    };
    if (m_env.openRateTable) {
        m_env.openRateTable(env);
        return;
    }
    frmSDSLB_f dialog(std::move(env), this);
    MessageService::current().exec(dialog);
}

void WithholdingWindow::filter()
{
    commitEdit();
    frmSDSGL_x dialog(*this, this);
    MessageService::current().exec(dialog);
    m_grid->setUpdatesEnabled(true);
}

void WithholdingWindow::locate()
{
    commitEdit();
    frmSDRY_f dialog(*this, this);
    MessageService::current().exec(dialog);
    if (bFound)
        showLocated(*m_grid, gLocateRows, 2, m_locatePos, *m_timer);
    bFound = false;
}

void WithholdingWindow::TimerSD_Timer()
{
    stepLocated(*m_grid, gLocateRows, 2, m_locatePos, *m_timer);
}

void WithholdingWindow::UnSelect()
{
    m_cellEditor->unselect();
}

// --- in-cell editing -----------------------------------------------------------

bool WithholdingWindow::editable(int row, int col) const
{
    return row >= 1 && row < m_grid->rows() && col >= 0 && col < m_columns.size() &&
           isTypedField(m_columns[col].field);
}

bool WithholdingWindow::commitEdit()
{
    return m_cellEditor->commit();
}

bool WithholdingWindow::acceptTyped(int col, QString& text)
{
    if (m_columns.value(col).field != ReportField::DateTax)
        return true;
    // An empty date is the business date here, today in the foreign window.
    const QDate fallback = m_foreign ? m_env.today() : m_env.login->bizDate();
    const std::optional<QDate> date = WithholdingReport::typedDate(text, fallback, m_env.parseDate);
    if (!date) {
        MessageService::current().inform(kBadDateText, kReportTitle);
        return false;
    }
    text = date->toString(u"yyyy-MM-dd"_s);
    return true;
}

void WithholdingWindow::storeTyped(int row, int col, const QString& text)
{
    const ReportField field = m_columns.value(col).field;
    const QVariant stored =
        field == ReportField::DateTax ? QVariant(QDate::fromString(text, u"yyyy-MM-dd"_s)) : QVariant(text.trimmed());
    const int dataRow = row - 1;
    if (dataRow >= 0 && dataRow < m_rows.size() && isTypedField(field)) {
        WithholdingRow& w = m_rows.edit(dataRow);
        const TypedColumn column = field == ReportField::EndTaxNum ? TypedColumn::EndTaxNum
                                   : field == ReportField::DateTax ? TypedColumn::DateTax
                                                                   : TypedColumn::Remark;
        if (const QString error =
                m_store->updateTyped(m_env.grade->cWjGradeNum, iSDMonth, w.person, column, stored);
            !error.isEmpty()) {
            MessageService::current().error(error, kReportTitle);
        } else if (field == ReportField::EndTaxNum) {
            w.endTaxNum = stored.toString();
        } else if (field == ReportField::Remark) {
            w.remark = stored.toString();
        } else {
            w.dateTax = stored.toDate();
        }
        m_grid->gridModel().setValue(
            dataRow, col, field == ReportField::DateTax ? QVariant(w.dateTax) : QVariant(text.trimmed()));
    } else if (dataRow == m_rows.size() && col < m_totals.size()) {
        // The totals row changes on the screen only.
        m_totals[col] = text;
        m_grid->gridModel().setValue(dataRow, col, text);
    }
}

bool WithholdingWindow::eventFilter(QObject* watched, QEvent* event)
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
            if (editable(m_grid->row(), m_grid->col())) {
                m_cellEditor->start(m_grid->textMatrix(m_grid->row(), m_grid->col()));
                return true;
            }
        }
        if (event->type() == QEvent::ContextMenu) {
            contextMenuEvent(static_cast<QContextMenuEvent*>(event));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void WithholdingWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (isEditing())
        m_cellEditor->place();
}

void WithholdingWindow::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_env.main)
        m_env.main->showPopup(u"popper3"_s, this, event->globalPos());
}

void WithholdingWindow::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    commitEdit();
    m_closing = true;
    // 1: the preparer must be the operator.
    if (m_preparer->text().trimmed() != m_env.login->gcOperator) {
        MessageService::current().inform(kPreparerText, kReportTitle);
        m_preparer->setText(m_env.login->gcOperator);
    }
    // 2-4
    if (const QString error = m_store->markPreparer(m_env.grade->cWjGradeNum); !error.isEmpty())
        MessageService::current().error(error, kReportTitle);
    if (m_env.restoreMenus)
        m_env.restoreMenus();
    if (m_env.endTask)
        m_env.endTask();
    if (m_env.print)
        m_env.print->margins.MarginSave(*m_printer, printTable(m_foreign));
    // 5: the parameters dialog is modal and gone by now; its members live on in the run.
    event->accept();
}

} // namespace wj::tax
