/*
 * Lets the user pick an analysis table from a list, with a description and a sample of the
 * selected one, and runs the choice. Selecting a row fills one sample structure, which is then
 * copied onto the labels and the grid. Confirming hands the row number to a dispatch callback, and
 * a busy flag keeps the dialog open and bars a second start until that returns. The progress row
 * is driven from outside through three calls: begin, set and end. Wj_FX() prepares the dialog and
 * tells the caller whether the analysis may be used.
 */
#include "reports/analysis/ui/frmwjfx_z.h"

#include "platform/ui/flexgrid.h"
#include "platform/ui/groupheaderview.h"
#include "reports/analysis/ui/headmod_z.h"
#include "reports/manager/ui/reportsinstall.h"
#include "shell/session.h"
#include "shell/ui/windowhelpers.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

// Sizes in twips for resizeTwips(). The dialog starts 4305 high, grows to 5100 while the progress
// row shows, and goes to 4600 when it ends.
constexpr int kWidth = 7050;
constexpr int kHeight = 4305;
constexpr int kProgressHeight = 5100;
constexpr int kNoProgressHeight = 4600;

} // namespace

// A header helper handed in by the services is used as it is, and otherwise the dialog makes its
// own. The initialiser reads m_services because the parameter has been moved from by then. The
// state pointer is dereferenced for the caption and must be set.
frmWjFX_Z::frmWjFX_Z(Services services, QWidget* parent)
    : QDialog(parent)
    , m_services(std::move(services))
    , m_headMod(m_services.headMod ? m_services.headMod : new HeadMod_Z(this))
{
    setObjectName(u"frmWjFX_Z"_s);
    setWindowTitle(u"工资分析表-(工资类别："_s + m_services.state->gGrade.cWjGradeName + u')');
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QFont own(u"宋体"_s);
    own.setPointSizeF(9);
    setFont(own);

    auto* label1 = new QLabel(u"请选择分析表"_s, this);
    label1->setObjectName(u"Label1"_s);
    m_list = new QListWidget(this);
    m_list->setObjectName(u"lstTableName"_s);
    m_list->addItems(analysisListTexts());
    auto* frame = new QGroupBox(u"说 明"_s, this);
    m_text1 = new QTextEdit(frame);
    m_text1->setObjectName(u"Text1"_s);
    m_text1->setReadOnly(true);
    m_text1->setFrameShape(QFrame::NoFrame);
    m_text1->setFixedHeight(48);
    // Lets eventFilter() see the focus arriving at the description and pass it on.
    m_text1->installEventFilter(this);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(4, 2, 4, 2);
    frameLayout->addWidget(m_text1);

    auto* label2 = new QLabel(u"表样："_s, this);
    label2->setObjectName(u"Label2"_s);
    m_picture1 = new QWidget(this);
    m_picture1->setObjectName(u"Picture1"_s);
    m_picture1->setAutoFillBackground(true);
    // Gives the sample area the tooltip background colour. It shows only because
    // autoFillBackground is on; a plain child widget would not paint its own palette.
    QPalette tip = m_picture1->palette();
    tip.setColor(QPalette::Window, tip.color(QPalette::ToolTipBase));
    m_picture1->setPalette(tip);
    m_title = new QLabel(m_picture1);
    m_title->setObjectName(u"title"_s);
    QFont titleFont(u"宋体"_s);
    titleFont.setPointSizeF(10.5);
    m_title->setFont(titleFont);
    m_title->setAlignment(Qt::AlignCenter);
    m_thisDate = new QLabel(m_picture1);
    m_thisDate->setObjectName(u"ThisDate"_s);
    m_thisDate->setAlignment(Qt::AlignCenter);
    m_head1 = new QLabel(m_picture1);
    m_head1->setObjectName(u"Head1"_s);
    m_head2 = new QLabel(m_picture1);
    m_head2->setObjectName(u"Head2"_s);
    m_head2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The growth analysis' two-level header, shown for its sample.
    m_header = new ui::GroupHeaderView(m_picture1);
    m_header->setObjectName(u"Header"_s);
    m_header->hide();
    m_grid = new ui::FlexGrid(m_picture1);
    m_grid->setObjectName(u"dbgd"_s);
    m_grid->setHighLight(ui::FlexGrid::HighLight::Never);
    auto* sample = new QVBoxLayout(m_picture1);
    sample->setContentsMargins(4, 2, 4, 4);
    sample->setSpacing(1);
    sample->addWidget(m_title);
    sample->addWidget(m_thisDate);
    auto* heads = new QHBoxLayout;
    heads->addWidget(m_head1);
    heads->addStretch(1);
    heads->addWidget(m_head2);
    sample->addLayout(heads);
    sample->addWidget(m_header);
    sample->addWidget(m_grid, 1);

    m_ok = new QPushButton(u"确 认"_s, this);
    m_ok->setObjectName(u"cmdTableOK"_s);
    m_ok->setDefault(true);
    m_exit = new QPushButton(u"退 出"_s, this);
    m_exit->setObjectName(u"cmdTableExit"_s);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(u"ProgressBar1"_s);
    m_bar->setRange(0, 100);
    m_bar->hide();
    m_lblProgress = new QLabel(u"正在处理数据，请稍侯..."_s, this);
    m_lblProgress->setObjectName(u"lblProgress"_s);
    m_lblProgress->hide();

    auto* left = new QVBoxLayout;
    left->addWidget(label1);
    left->addWidget(m_list, 1);
    left->addWidget(frame);
    auto* right = new QVBoxLayout;
    right->addWidget(label2);
    right->addWidget(m_picture1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_exit);
    right->addLayout(buttons);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 2);
    top->addLayout(right, 3);
    auto* progress = new QHBoxLayout;
    progress->addWidget(m_lblProgress);
    progress->addWidget(m_bar, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addLayout(progress);
    shell::resizeTwips(this, kWidth, kHeight);

    // A row of -1 means no selection and draws nothing, but it is still remembered. Going from row
    // 2 to none and back to 2 therefore draws the sample again, while a repeated 2 does not.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != m_lastSampled)
            ShowSampleHead(row);
        m_lastSampled = row;
    });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { cmdTableOK_Click(); });
    connect(m_ok, &QPushButton::clicked, this, &frmWjFX_Z::cmdTableOK_Click);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::close);
}

frmWjFX_Z::~frmWjFX_Z() = default;

// Returns whether the analysis is ready; a missing check counts as not ready. In that case
// giveBack runs before returning, so the caller need not do it.
bool frmWjFX_Z::Wj_FX()
{
    shell::CenterForm(this);
    Res = m_services.checkAnaReady && m_services.checkAnaReady();
    // On the first call this moves the list from no row to row 0, and the change signal draws the
    // first sample.
    m_list->setCurrentRow(0);
    // The layout must be carried out first, otherwise the grid's position read on the next line
    // could be out of date.
    layout()->activate();
    m_gridTop = m_grid->geometry().top();
    if (!Res && m_services.giveBack)
        m_services.giveBack();
    return Res;
}

// Painting is off while the grid is refilled, so no half-filled sample appears. The selection is
// optional: without it the sample gets an empty item name.
void frmWjFX_Z::ShowSampleHead(int kind)
{
    m_grid->setUpdatesEnabled(false);
    // The qualifier is needed: inside the class the plain name means this method, which hides the
    // namespace's function.
    reports::ShowSampleHead(kind, m_sample, m_services.session->giAccYear, m_services.session->giMonth,
                            m_services.sel ? m_services.sel->gSelItem.name : QString());
    ++m_drawn;
    showSample();
    m_grid->setUpdatesEnabled(true);
}

void frmWjFX_Z::showSample()
{
    const AnalysisHeads& h = m_sample.heads;
    m_text1->setPlainText(m_sample.Text1);
    m_title->setText(h.title);
    const auto apply = [](QLabel* label, const AnaLabel& state) {
        label->setText(state.text);
        label->setVisible(state.visible);
    };
    apply(m_head1, h.head1);
    apply(m_head2, h.head2);
    apply(m_thisDate, h.thisDate);
    m_header->setVisible(m_sample.headerShown);
    // Showing or hiding the labels and the header moves the grid. The layout is brought up to date
    // here because showHeadSample() works from the positions of both.
    m_picture1->layout()->activate();
    // Set before showHeadSample(), so the helper has the new state when it is bound.
    m_headMod->gbHeadModOn = m_sample.gbHeadModOn;
    if (m_sample.headerShown) {
        showHeadSample();
        return;
    }

    const AnalysisGrid& g = m_sample.grid;
    ui::GridModel& model = m_grid->gridModel();
    QList<QVariantList> rows;
    // Starts at 1 because row 0 holds the captions, which go to the header labels below: a sample
    // of 4 rows gives 3 data rows.
    for (int r = 1; r < g.rows(); ++r) {
        QVariantList cells;
        for (int c = 0; c < g.cols(); ++c)
            cells << g.text(c, r);
        rows << cells;
    }
    m_grid->setFixedRows(1);
    model.setRows(rows);
    model.setColumnCount(g.cols());
    QStringList captions;
    for (int c = 0; c < g.cols(); ++c)
        captions << g.caption(c);
    model.setHeaderLabels(captions);
    // Capped so that the grid is never told to fix more columns than the sample has.
    m_grid->setFixedCols(std::min(g.fixedCols(), g.cols()));
    for (int c = 0; c < g.cols(); ++c) {
        model.setColumnAlignment(c, g.alignment(c, 1));
        m_grid->setColWidth(c, g.colWidth(c));
    }
}

void frmWjFX_Z::showHeadSample()
{
    // Bound to the list while its sample shows; the growth window binds it again.
    m_headMod->HeadBind(this, m_grid, m_header);
    const AnalysisGrid& g = m_sample.grid;
    // Unlike the plain sample, row 0 is written as ordinary cell text too, and the cells go in
    // only after HeadBind() has attached the grid.
    for (int r = 0; r < g.rows(); ++r)
        for (int c = 0; c < g.cols(); ++c)
            m_grid->setTextMatrix(r, c, g.text(c, r));
    const double tpp = m_headMod->twipsPerPixel();
    const auto twips = [tpp](int px) { return int(std::lround(px * tpp)); };
    // The helper takes twips while the widgets give pixels. At 15 twips per pixel, a grid at x = 4
    // gives 60 + 10 = 70, and a header at y = 40 with height 30 gives 1050 - 15 - 20 = 1015.
    m_headMod->HeadSampleLayout(twips(m_grid->x()) + 10, twips(m_header->y() + m_header->height()) - twips(1) - 20);
}

// Reached from the button and from a double click on the list. Without a selected row, or while an
// analysis is running, it does nothing.
void frmWjFX_Z::cmdTableOK_Click()
{
    const int kind = m_list->currentRow();
    if (kind < 0 || m_busy)
        return;
    shell::WaitBegin(this);
    m_list->setEnabled(false);
    m_ok->setEnabled(false);
    m_exit->setEnabled(false);
    // Disabling the buttons does not stop Esc or the frame's close button, so reject() and
    // closeEvent() test this flag as well.
    m_busy = true;
    RunAnalysis(kind);
    m_list->setEnabled(true);
    m_ok->setEnabled(true);
    m_exit->setEnabled(true);
    m_busy = false;
}

// The row number in the list is the analysis kind, so the order of the list texts must agree with
// the kinds the dispatcher knows.
void frmWjFX_Z::RunAnalysis(int kind)
{
    if (!m_services.dispatch)
        return;
    // The dispatcher's caller: the hourglass on the list, hidden and shown again.
    WindowCaller caller(this);
    const AnalysisOutcome outcome = m_services.dispatch(kind, caller);
    // Ends the wait begun in cmdTableOK_Click(), whatever the outcome was.
    shell::WaitEnd();
    // The growth window has its own header: the sample grid goes back to its place.
    if (outcome == AnalysisOutcome::Shown && kind == 3) {
        // The flag is cleared together with hiding the header, so that m_sample agrees with what
        // is on the screen.
        m_sample.headerShown = false;
        m_header->hide();
    }
}

// The bar goes back to 0 before it is shown, so the end value of an earlier run does not flash up.
void frmWjFX_Z::AnaProgressBegin()
{
    shell::WaitBegin(this);
    m_bar->setValue(0);
    m_bar->show();
    m_lblProgress->show();
    shell::resizeTwips(this, kWidth, kProgressHeight);
}

void frmWjFX_Z::AnaProgressSet(int value)
{
    // QProgressBar ignores a value outside its range. Without the cap, 120 would leave the bar
    // where it was instead of at 100.
    m_bar->setValue(std::min(value, 100));
}

// Touches only the progress row and the height. The hourglass is left to RunAnalysis(), which ends
// it when the dispatch returns.
void frmWjFX_Z::AnaProgressEnd()
{
    m_bar->hide();
    m_lblProgress->hide();
    shell::resizeTwips(this, kWidth, kNoProgressHeight);
}

bool frmWjFX_Z::eventFilter(QObject* watched, QEvent* event)
{
    // The description never keeps the focus.
    if (watched == m_text1 && event->type() == QEvent::FocusIn)
        m_exit->setFocus();
    // The event is passed on after the focus has moved, so the text box still handles its own
    // focus change.
    return QDialog::eventFilter(watched, event);
}

// Esc comes here directly, without a close event, so the test in closeEvent() alone would let it
// hide the dialog during a run.
void frmWjFX_Z::reject()
{
    if (m_busy)
        return;
    QDialog::reject();
}

void frmWjFX_Z::closeEvent(QCloseEvent* event)
{
    // Never while an analysis is being dispatched.
    if (m_busy) {
        // An ignored close event leaves the window open; QDialog's own handler, which would go on
        // to reject(), is not reached.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace wj::reports
