/*
 * Carries what the tax report windows have in common: building the parts, taking typed cell texts,
 * printing and closing. The derived window supplies its environment and its cell rules through
 * virtual methods, which the code here calls back while the window is being built and used. A
 * pending cell edit is committed when the user prints, scrolls, clicks the grid, enters the
 * preparer box, exits or closes, so what is printed or left behind holds the typed text. Store and
 * margin failures are logged, and opening or closing goes on regardless.
 */
#include "tax/ui/taxreportwindow.h"

#include "platform/core/log.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgridaccess.h"
#include "platform/ui/gridprinter.h"
#include "platform/ui/messageservice.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/printrun.h"
#include "shell/ui/mdimain.h"
#include "tax/ui/reportparts.h"
#include "tax/withholdingreport.h"
#include "shell/ui/windowhelpers.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

// The toolbar's pictures live in the static library's resources.
static void initReportResources()
{
    // Resources in a static library are not registered by themselves. The macro must be expanded
    // outside any namespace, hence the global function.
    Q_INIT_RESOURCE(tax);
}

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

// reportEnv() is still pure virtual while this constructor runs, so the database comes in as an
// argument instead of being read from the environment.
TaxReportWindow::TaxReportWindow(db::SuiteDatabase& db, int printTable, QWidget* parent)
    : QWidget(parent)
    , m_typedStore(std::make_unique<WithholdingStore>(db))
    , m_printTable(printTable)
{
    initReportResources();
}

TaxReportWindow::~TaxReportWindow() = default;

void TaxReportWindow::buildToolbar(std::span<const ReportButton> buttons)
{
    // The span does not own its buttons; LoadTbrCap needs the captions long after this call, so
    // they are copied.
    m_toolButtons.assign(buttons.begin(), buttons.end());
    m_toolbar = addButtonBar(this, buttons, m_buttons);
    // The keys here must be among the window's buttons: a missing one gives a null action, and Qt
    // then makes no connection.
    connect(m_buttons.value(u"Print"_s), &QAction::triggered, this,
            [this] { print(shell::PrintService::Print); });
    connect(m_buttons.value(u"Preview"_s), &QAction::triggered, this,
            [this] { print(shell::PrintService::Preview); });
    connect(m_buttons.value(u"Export"_s), &QAction::triggered, this,
            [this] { print(shell::PrintService::Export); });
    connect(m_buttons.value(u"help"_s), &QAction::triggered, this, [this] {
        if (reportEnv().openHelp)
            reportEnv().openHelp(this);
    });
    connect(m_buttons.value(u"exit"_s), &QAction::triggered, this, [this] {
        // The result is not looked at, so a refused text does not keep the window open.
        commitEdit();
        shell::closeWindow(this);
    });
}

QHBoxLayout* TaxReportWindow::buildBand(const QString& title)
{
    m_picture1 = new QWidget(this);
    m_picture1->setObjectName(u"Picture1"_s);
    auto* band = new QVBoxLayout(m_picture1);
    band->setContentsMargins(6, 2, 6, 2);
    m_title = new QLabel(title, m_picture1);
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
    // The stretch is item 2, between the department (0, 1) and the head count (3, 4). A window
    // that inserts a widget at 2 therefore gets it beside the department name.
    auto* line = new QHBoxLayout;
    line->addWidget(m_labDept);
    line->addWidget(m_labName);
    line->addStretch(1);
    line->addWidget(new QLabel(u"总人数："_s, m_picture1));
    line->addWidget(m_lblNum);
    band->addWidget(m_title);
    band->addWidget(m_date);
    band->addLayout(line);
    return line;
}

void TaxReportWindow::buildGrid()
{
    m_grid = new ui::FlexGrid(this);
    m_grid->setObjectName(u"grdSDS"_s);
    // Qt's own cell editors stay off; typing goes through ReportCellEditor alone.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Keys arrive at the grid but mouse events at its viewport, so both need the filter.
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
    m_grid->horizontalHeader()->setSectionsMovable(true);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionMoved, this,
            [this](int, int oldVisual, int newVisual) {
                // The header's own move is undone; the columns move in the grid itself.
                QHeaderView* h = m_grid->horizontalHeader();
                // moveSection emits sectionMoved itself and would enter this handler again.
                // Dragging position 3 to 5 puts the header back with moveSection(5, 3), then calls
                // moveColumn(3, 5).
                const QSignalBlocker block(h);
                h->moveSection(newVisual, oldVisual);
                moveColumn(oldVisual, newVisual);
            });
    // The editor is placed over its cell, and scrolling moves the cell away from under it, so the
    // edit ends. A resize places the editor anew instead.
    const auto commitOnScroll = [this] {
        if (isEditing())
            commitEdit();
    };
    connect(m_grid->horizontalScrollBar(), &QAbstractSlider::valueChanged, this, commitOnScroll);
    connect(m_grid->verticalScrollBar(), &QAbstractSlider::valueChanged, this, commitOnScroll);
    QPalette gridPalette = m_grid->palette();
    gridPalette.setColor(QPalette::Base, palette().color(QPalette::Window));
    m_grid->setPalette(gridPalette);

    // The hooks reach the derived window's virtual methods at the time of typing. The check takes
    // the text by reference and may rewrite it, as acceptTypedDate does.
    m_cellEditor = std::make_unique<ReportCellEditor>(
        *m_grid, this,
        ReportCellEditor::Hooks{[this](int row, int col) { return editable(row, col); },
                                [this](int, int col, QString& text) { return acceptTyped(col, text); },
                                [this](int row, int col, const QString& text) {
                                    storeTyped(row, col, text);
                                }});
}

// Has to come last: it dereferences the grid and lays out the toolbar and band made by the earlier
// builders. Only the grid has a stretch factor, so it takes the spare height.
void TaxReportWindow::buildFrame()
{
    m_picture2 = new QWidget(this);
    m_picture2->setObjectName(u"Picture2"_s);
    m_preparer = addPreparerBox(m_picture2, this);

    setPrintGrid(*m_grid);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_picture1);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_picture2);
}

void TaxReportWindow::LoadTbrCap()
{
    // Puts back the captions kept by buildToolbar; entries without a key have no action to look
    // up.
    for (const ReportButton& b : m_toolButtons)
        if (b.key)
            if (QAction* a = m_buttons.value(QString::fromUtf16(b.key)))
                a->setText(QString::fromUtf16(b.caption));
}

bool TaxReportWindow::isMdiChild() const
{
    // QMdiArea wraps each child in a QMdiSubWindow, which becomes its parent; a window shown on
    // its own has another parent or none.
    return qobject_cast<QMdiSubWindow*>(parentWidget()) != nullptr;
}

QObject* TaxReportWindow::previewOwner()
{
    return reportEnv().main ? static_cast<QObject*>(reportEnv().main) : this;
}

void TaxReportWindow::showBusinessMonth()
{
    const shell::LoginContext& login = *reportEnv().login;
    // The month is not padded: year 2024 and month 3 show as 2024年3月.
    m_date->setText(u"%1年%2月"_s.arg(login.giBizYear).arg(login.giBizMonth));
}

// Needs the toolbar and the grid, so it belongs after the builders. Margins that cannot be read
// are only logged.
void TaxReportWindow::finishOpening()
{
    const TaxReportEnv& env = reportEnv();
    if (env.main)
        env.main->toolbarCaptions().ChangTbr(*this, m_toolbar, m_grid);
    if (env.print)
        if (const Status margins = env.print->margins.MarginInit(RTPrn1(), m_printTable); !margins.ok())
            logged(lcTax(), margins.error(), u"reading the print margins"_s);
}

void TaxReportWindow::selectDataRows()
{
    // Row 0 holds the headings. With rows() at 6 the selection runs from cell (1, 1) to (5, 1).
    m_grid->setRow(1);
    m_grid->setCol(1);
    m_grid->setRowSel(m_grid->rows() - 1);
    m_grid->setColSel(1);
}

void TaxReportWindow::applyRowHeights()
{
    const shell::LoginContext& login = *reportEnv().login;
    m_grid->setRowHeight(0, login.gLayout.iTitleRowHeight);
    // The header view wants pixels while the setting is in twips, 1440 to the inch: 300 twips at
    // 96 dpi become 20 pixels.
    m_grid->verticalHeader()->setDefaultSectionSize(
        ui::FlexGrid::twipsToPixels(login.gLayout.iRowHeight, logicalDpiY()));
}

bool TaxReportWindow::commitEdit()
{
    return m_cellEditor->commit();
}

void TaxReportWindow::UnSelect()
{
    m_cellEditor->unselect();
}

bool TaxReportWindow::acceptTypedDate(QString& text, const QDate& fallback) const
{
    const std::optional<QDate> date = WithholdingReport::typedDate(text, fallback, reportEnv().parseDate);
    if (!date) {
        MessageService::current().inform(kBadDateText, kReportTitle);
        return false;
    }
    // Whatever form was typed, the text leaves here as ISO, the one form storeTypedText reads
    // back.
    text = date->toString(u"yyyy-MM-dd"_s);
    return true;
}

std::optional<QVariant> TaxReportWindow::storeTypedText(const QString& person, TypedColumn column,
                                                        const QString& text)
{
    // A date text must have passed acceptTypedDate first; anything but yyyy-MM-dd would become an
    // invalid QDate.
    const QVariant stored = column == TypedColumn::DateTax
                                ? QVariant(QDate::fromString(text, u"yyyy-MM-dd"_s))
                                : QVariant(text.trimmed());
    if (const Status written =
            m_typedStore->updateTyped(reportEnv().grade->cWjGradeNum, iSDMonth, person, column, stored);
        !written.ok()) {
        MessageService::current().error(logged(lcTax(), written.error(), u"storing a typed text"_s).text(),
                                        kReportTitle);
        return std::nullopt;
    }
    return stored;
}

void TaxReportWindow::completePrintHead(shell::PrnHead&) const {}

void TaxReportWindow::print(int mode)
{
    // Comes before the head and grid are read, so a text still in the editor is printed too.
    commitEdit();
    const TaxReportEnv& env = reportEnv();
    if (!env.print)
        return;
    shell::PrintService& service = env.print->service;
    shell::PrnHead& head = service.gPrnHead;
    // The head belongs to the shared print service; a fresh one keeps fields of an earlier print
    // from showing up here.
    head = shell::PrnHead{};
    head.cFlag = u"工资打印标志"_s;
    head.cTitle = m_title->text();
    head.cDept = m_labDept->text() + m_labName->text();
    head.cPsnAmt = u"人数："_s + m_lblNum->text();
    head.cDate = m_date->text();
    // Runs after the common fields are set, so a window can add to them or replace them.
    completePrintHead(head);
    // Must stay a named local: a temporary would be destroyed before PrintGrid runs.
    const PreparerSwap swap(env.login->gcOperator, m_preparer->text().trimmed());
    service.giPrnTableNum = m_printTable;
    service.PrintGrid(*this, *printGrid(), m_printTable, mode);
}

bool TaxReportWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows the event. Refused characters are dropped first, whichever watched
    // control has the focus; keys without text, such as arrows, skip that check.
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
        // The press precedes the double click, so the edit has already ended when
        // gridDoubleClicked is asked.
        if (event->type() == QEvent::MouseButtonPress && isEditing())
            commitEdit();
        if (event->type() == QEvent::MouseButtonDblClick &&
            gridDoubleClicked(*static_cast<const QMouseEvent*>(event)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TaxReportWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (isEditing())
        m_cellEditor->place();
}

void TaxReportWindow::closeEvent(QCloseEvent* event)
{
    // The message boxes below run their own event loop, in which a second close can arrive. The
    // flag is set before them, so the check, the mark and the task end run once.
    if (m_closing) {
        event->accept();
        return;
    }
    commitEdit();
    m_closing = true;
    const TaxReportEnv& env = reportEnv();
    // The preparer must be the operator.
    if (m_preparer->text().trimmed() != env.login->gcOperator) {
        // Blanks around the name are forgiven, so " admin " passes for admin. Another name is
        // replaced by the operator's and the close goes on.
        MessageService::current().inform(kPreparerText, kReportTitle);
        m_preparer->setText(env.login->gcOperator);
    }
    if (const Status marked = m_typedStore->markPreparer(env.grade->cWjGradeNum); !marked.ok())
        MessageService::current().error(logged(lcTax(), marked.error(), u"marking the preparer"_s).text(),
                                        kReportTitle);
    // Both callbacks may be unset, and calling an empty std::function throws.
    if (env.restoreMenus)
        env.restoreMenus();
    if (env.endTask)
        env.endTask();
    // Uses the same printer and print table as MarginInit in finishOpening, so the next opening
    // finds what is saved here.
    if (env.print)
        if (const Status margins = env.print->margins.MarginSave(RTPrn1(), m_printTable); !margins.ok())
            logged(lcTax(), margins.error(), u"saving the print margins"_s);
    // Dialogs opened from the window are modal and gone by now.
    event->accept();
}

} // namespace wj::tax
