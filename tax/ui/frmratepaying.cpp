/*
 * Shows a computed tax declaration in a grid and lets three of its columns be typed over. The
 * constructor makes the store, then the report, then the widgets; Wj_SDS later fills the header
 * and calls Sds_Calc, which asks the report for a build and hands it to showBuild. The texts live
 * in m_headers, m_aligns and m_cells, and refill passes them to the grid, so a column move
 * rearranges these lists and refills. Typed text goes through storeTyped, which saves it before
 * changing the list and the grid model.
 */
#include "tax/ui/frmratepaying.h"

#include "platform/ui/flexgrid.h"
#include "platform/ui/messageservice.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "tax/declarationsetup.h"
#include "tax/ui/frmratepayitems.h"
#include "tax/ui/frmratepayset.h"
#include "tax/withholdingreport.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

constexpr int kPrintTable = 15;
constexpr int kHelpContext = 36120003;

// By position: 1 打印 … 12 退出, with separators at 4, 7 and 10.
constexpr ReportButton kButtons[] = {
    {u"Print", u"打印", u"314"}, {u"Preview", u"预览", u"312"}, {u"Export", u"输出", u"307"},
    {nullptr, nullptr, nullptr}, {u"Modify", u"栏目", u"108"},  {u"Set", u"设置", u"106"},
    {nullptr, nullptr, nullptr}, {u"locate", u"定位", u"309"},  {u"Declare", u"申报", u"365"},
    {nullptr, nullptr, nullptr}, {u"help", u"帮助", u"396"},    {u"exit", u"退出", u"1118"},
};

// Editing goes by title and not by position, so these columns stay editable wherever moveColumn
// puts them.
const QStringList kTypedTitles = {u"完税证字号"_s, u"纳税日期"_s, u"备注"_s};

Qt::Alignment alignmentOf(const QString& code)
{
    if (code == u"7"_s)
        return Qt::AlignRight | Qt::AlignVCenter;
    if (code == u"4"_s)
        return Qt::AlignCenter;
    // Any other code, the empty one included, aligns left.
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

// The base reads env.db before env is moved into m_env; after that only m_env may be used.
// m_report is declared after m_store and is therefore destroyed before it.
frmRatePaying::frmRatePaying(DeclarationEnv env, QWidget* parent)
    : TaxReportWindow(*env.db, kPrintTable, parent)
    , m_env(std::move(env))
    , m_store(std::make_unique<DeclarationStore>(*m_env.db))
{
    m_report = std::make_unique<DeclarationReport>(
        *m_store,
        DeclarationContext{m_env.grade->cWjGradeNum, m_env.login->giMonth, m_env.departments, m_env.items});
    buildWindow();
}

frmRatePaying::~frmRatePaying() = default;

void frmRatePaying::buildWindow()
{
    setObjectName(u"frmRatePaying"_s);
    setWindowTitle(u"纳税所得申报表-(工资类别："_s + m_env.grade->cWjGradeName + u')');
    setProperty("helpContextId", kHelpContext);

    buildToolbar(kButtons);
    connect(m_buttons.value(u"Modify"_s), &QAction::triggered, this, &frmRatePaying::mnLM_Click);
    connect(m_buttons.value(u"Set"_s), &QAction::triggered, this, &frmRatePaying::mnSLB_Click);
    // 定位 and 申报 call into the declaration documents' windows once they are there.
    connect(m_buttons.value(u"locate"_s), &QAction::triggered, this, [this] {
        // An open cell edit is settled before another window works with the grid. Without a locate
        // callback nothing more happens.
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
    // The lambda captures only this and is copied into each of the three connections, so it may go
    // out of scope when buildWindow returns.
    const auto declare = [this](int mode) {
        commitEdit();
        if (m_env.declare)
            m_env.declare(*this, mode);
    };
    connect(single, &QAction::triggered, this, [declare] { declare(0); });
    connect(batch, &QAction::triggered, this, [declare] { declare(1); });
    QAction* declareButton = m_buttons.value(u"Declare"_s);
    declareButton->setMenu(m_declareMenu);
    // MenuButtonPopup splits the button: its body triggers the action and so mode 0, while the
    // arrow opens the menu with both modes.
    if (auto* tool = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(declareButton)))
        tool->setPopupMode(QToolButton::MenuButtonPopup);
    connect(declareButton, &QAction::triggered, this, [declare] { declare(0); });

    buildBand(u"个人纳税所得申报表"_s);
    buildGrid();
    // The count includes the header, so 1 means a grid without data rows.
    m_grid->setRows(1);
    buildFrame();
}

void frmRatePaying::Wj_SDS()
{
    LoadTbrCap();
    m_title->setText(u"个人纳税所得申报表"_s);
    showBusinessMonth();
    m_labDept->setText(u"部门名称："_s);
    bFound = false;
    Sds_Calc();
    finishOpening();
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
    // A message has been shown by now whatever the outcome. NoData also locks the grid and the
    // four commands that need rows; any other outcome but Shown leaves the earlier grid standing.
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
    // Two fixed columns hold 序号 and the first report column; showRefill passes 1 and so fixes 序号
    // alone.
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

// Replaces the lists behind the grid. Each person gets a running number in front and the totals
// row an empty text: with 3 persons, m_cells has 4 rows, m_persons is 3 and index 3 is the totals
// row.
void frmRatePaying::showBuild(const DeclarationBuild& b, int fixedCols, bool layout)
{
    // The edit is cancelled and not committed, because the row and column it belongs to are about
    // to be replaced.
    if (isEditing())
        m_cellEditor->cancel();
    // Titles, alignments and rows all get a leading entry for 序号, so that one column index serves
    // all three lists.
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
    // rows() counts the header: one person and the totals row give 3, while an empty build gives 1
    // and has nothing to select.
    if (m_grid->rows() > 2)
        selectDataRows();
    applyRowHeights();
}

void frmRatePaying::refill()
{
    ui::GridModel& model = m_grid->gridModel();
    const int cols = int(m_headers.size());
    // A build without columns leaves only 序号, so a fixed count of 2 is cut to 1.
    m_grid->setFixedCols(std::min(m_fixedCols, cols));
    // A row's cells are made when the grid first shows it.
    model.setRows(int(m_cells.size()), cols, [this](int row) {
        // m_cells is read when the callback runs, not copied beforehand, so it must not be
        // shortened without a new refill; at() needs a valid row.
        QVariantList cells;
        for (const QString& t : m_cells.at(row))
            cells << t;
        return cells;
    });
    // A refill may have fewer columns than the build before it.
    model.setColumnCount(cols);
    // Each refill sets the widths again, so a width changed by hand does not outlive a column
    // move.
    for (int i = 0; i < cols; ++i)
        SetPayGridColumn(i, m_headers[i], i == 0 ? 900 : 1500, m_aligns.value(i));
}

void frmRatePaying::SetPayGridColumn(int col, const QString& title, int width, const QString& align)
{
    ui::GridModel& model = m_grid->gridModel();
    // The model only grows here: column 5 on a model of three columns makes it six wide, while a
    // lower column cuts nothing off.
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
    // The edit is committed while its column index still points to the title it was typed under.
    commitEdit();
    // The columns in between shift by one: moving 5 to 3 turns 3 and 4 into 4 and 5. Titles,
    // alignments and each row take the same move, or texts would end up under the wrong title.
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

// --- in-cell editing -----------------------------------------------------------

bool frmRatePaying::editable(int row, int col) const
{
    // Row 0 is the header. The totals row passes this test too; storeTyped keeps its text out of
    // the saved data.
    return row >= 1 && row < m_grid->rows() && col >= 0 && col < m_headers.size() &&
           kTypedTitles.contains(m_headers[col]);
}

bool frmRatePaying::acceptTyped(int col, QString& text)
{
    // Only the date is checked; the other two columns accept any text.
    if (m_headers.value(col) != u"纳税日期"_s)
        return true;
    return acceptTypedDate(text, m_env.login->bizDate());
}

void frmRatePaying::storeTyped(int row, int col, const QString& text)
{
    const QString title = m_headers.value(col);
    // Grid rows count the header and m_cells does not, so grid row 1 is index 0.
    const int dataRow = row - 1;
    if (dataRow < 0 || dataRow >= m_cells.size() || !kTypedTitles.contains(title))
        return;
    // The totals row changes on the screen only.
    if (dataRow < m_persons) {
        // The title was checked against kTypedTitles above, so the last branch can only mean 备注.
        const TypedColumn column = title == u"完税证字号"_s ? TypedColumn::EndTaxNum
                                   : title == u"纳税日期"_s ? TypedColumn::DateTax
                                                            : TypedColumn::Remark;
        // The person of a row is the 人员编号 in column 2.
        if (!storeTypedText(m_cells[dataRow].value(2), column, text))
            return;
    }
    // Reached after a successful save or for the totals row; a failed save has returned and left
    // the old text in m_cells. List and model must change together, since a later refill draws
    // from the list.
    m_cells[dataRow][col] = text.trimmed();
    m_grid->gridModel().setValue(dataRow, col, text.trimmed());
}

bool frmRatePaying::gridDoubleClicked(const QMouseEvent& event)
{
    const QModelIndex at = m_grid->indexAt(event.position().toPoint());
    // indexAt counts data rows from 0, hence the + 1 for the header: the first data row is passed
    // as 1. A double click beside the cells leaves strFocus as it was.
    if (at.isValid())
        cellDoubleClicked(at.row() + 1, at.column());
    return true;
}

} // namespace wj::tax
