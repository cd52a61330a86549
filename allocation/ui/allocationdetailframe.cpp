/*
 * Builds and runs the parts that allocation windows share, on a QWidget handed in by the derived
 * class. The build functions must run before the rest, because the later functions use the widget
 * pointers without testing them. Public fields such as iMonth and mvar_iJTid say what is shown:
 * shownRequest turns them into a request, and showGrid displays what the model holds. Printing,
 * margins and menus go through the site, whose print run, calendar and main window may be absent.
 * On closing, saveMergeFlags and saveMargins report a failure but do not hold the window open.
 */
#include "allocation/ui/allocationdetailframe.h"

#include "allocation/allocationstore.h"
#include "allocation/clsloaddata.h"
#include "allocation/ui/allocationsite.h"
#include "allocation/ui/allocationview.h"
#include "platform/core/log.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/groupheaderview.h"
#include "platform/ui/messageservice.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/printrun.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/printkeys.h"
#include "shell/ui/windowhelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

// Positions 4, 7 and 10 are the gaps between the groups.
const ToolbarButton kButtons[] = {
    {1, u"Print", u"打印", 314}, {2, u"Preview", u"预览", 312}, {3, u"Export", u"输出", 307},
    {5, u"CX", u"重选", 1130},   {6, u"JT", u"计提", 1127},     {8, u"ZD", u"制单", 223},
    {9, u"PZD", u"批制", 126},   {11, u"help", u"帮助", 396},    {12, u"exit", u"退出", 1118},
};

} // namespace

// The department and item rights are taken from the site once, here, and runContext passes on
// these same lists for as long as the window lives. No widget exists yet; the pointers stay null
// until the build functions run.
AllocationDetailFrame::AllocationDetailFrame(QWidget& window, AllocationSite& site, QString helpPage)
    : m_window(window)
    , m_site(site)
    , m_departments(site.departmentRights())
    , m_items(site.itemRights())
    , m_helpPage(std::move(helpPage))
{}

// The widgets are children of m_window, directly or through the band, so Qt deletes them with
// their parent and nothing is deleted here.
AllocationDetailFrame::~AllocationDetailFrame() = default;

int AllocationDetailFrame::twips(int t) const
{
    // A twip is 1/1440 inch, so at 96 DPI 15 twips make one pixel and 1200 twips make 80.
    return ui::FlexGrid::twipsToPixels(t, m_window.logicalDpiX());
}

void AllocationDetailFrame::buildToolbar(Qt::ToolButtonStyle style)
{
    m_toolbar = new QToolBar(&m_window);
    m_toolbar->setObjectName(u"tbrFT"_s);
    m_toolbar->setToolButtonStyle(style);
    // With this policy Qt sends right-button presses to the toolbar as ordinary mouse events and
    // does not pass a context menu on to the parent. The event filter on the next line lets the
    // window see them.
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolbar->installEventFilter(&m_window);
    int position = 1;
    for (const ToolbarButton& b : kButtons) {
        // Each position without a button becomes a separator. After button 3 the counter stands at
        // 4, the next button is 5, so one separator is added and the button then takes position 5.
        for (; position < b.position; ++position)
            m_toolbar->addSeparator();
        QAction* a = m_toolbar->addAction(QString());
        a->setObjectName(QString::fromUtf16(b.key));
        a->setToolTip(QString::fromUtf16(b.caption));
        // The hash is keyed by toolbar position, not by index in kButtons. The positions of
        // separators have no entry, and button() returns null for them.
        m_buttons.insert(b.position, a);
        ++position;
    }
    // Only positions 1 to 3 get a handler here; the other buttons are created without one. The
    // window is the context object, so these connections end when it is destroyed.
    QObject::connect(m_buttons.value(1), &QAction::triggered, &m_window,
                     [this] { print(shell::PrintService::Print); });
    QObject::connect(m_buttons.value(2), &QAction::triggered, &m_window,
                     [this] { print(shell::PrintService::Preview); });
    QObject::connect(m_buttons.value(3), &QAction::triggered, &m_window,
                     [this] { print(shell::PrintService::Export); });
    // The shortcut answers only while the focus is in this window or one of its children, so
    // several open windows do not compete for F1.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), &m_window, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    QObject::connect(f1, &QShortcut::activated, &m_window, [this] { help(); });
}

// Needs buildToolbar first: for a position not yet inserted value() returns a null action, which
// is dereferenced here. The same holds for setButtonCaptions.
void AllocationDetailFrame::setButtonPictures()
{
    for (const ToolbarButton& b : kButtons)
        m_buttons.value(b.position)->setIcon(allocationPicture(b.picture));
}

void AllocationDetailFrame::setButtonCaptions()
{
    for (const ToolbarButton& b : kButtons)
        m_buttons.value(b.position)->setText(QString::fromUtf16(b.caption));
}

void AllocationDetailFrame::buildBand(int leftTwips)
{
    m_picture1 = new QWidget(&m_window);
    m_picture1->setObjectName(u"Picture1"_s);
    m_picture1->setAutoFillBackground(true);

    m_title = new QLabel(m_picture1);
    m_title->setObjectName(u"Label1"_s);
    QFont titleFont = m_title->font();
    titleFont.setPointSize(15);
    titleFont.setBold(true);
    titleFont.setUnderline(true);
    m_title->setFont(titleFont);
    m_title->setAlignment(Qt::AlignCenter);

    m_merge = new QCheckBox(m_picture1);
    m_merge->setObjectName(u"ChkKMHB"_s);
    m_mergeLabel = new QLabel(u"合并科目相同、辅助项相同的分录"_s, m_picture1);
    m_mergeLabel->setObjectName(u"Label6"_s);
    m_typeLabel = new QLabel(u"类型："_s, m_picture1);
    m_typeLabel->setObjectName(u"Label2"_s);
    m_types = new QComboBox(m_picture1);
    m_types->setObjectName(u"cboFTName"_s);
    m_types->setMinimumContentsLength(12);
    m_monthLabel = new QLabel(u"计提会计月份："_s, m_picture1);
    m_monthLabel->setObjectName(u"Label3"_s);
    m_month = new QLabel(m_picture1);
    m_month->setObjectName(u"Label4"_s);

    // This layout also gives the band its size hint, from which layoutFrame takes the band's
    // height.
    auto* rows = new QVBoxLayout(m_picture1);
    rows->setContentsMargins(twips(leftTwips), 4, twips(1200), 4);
    rows->addWidget(m_title);
    auto* mergeRow = new QHBoxLayout;
    mergeRow->addWidget(m_merge);
    mergeRow->addSpacing(twips(50));
    mergeRow->addWidget(m_mergeLabel);
    mergeRow->addStretch(1);
    rows->addLayout(mergeRow);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(m_typeLabel);
    typeRow->addWidget(m_types);
    typeRow->addStretch(1);
    typeRow->addWidget(m_monthLabel);
    typeRow->addSpacing(twips(20));
    typeRow->addWidget(m_month);
    rows->addLayout(typeRow);
}

void AllocationDetailFrame::paintBand()
{
    QPalette band = m_picture1->palette();
    // The picture is asked for at 8 by 40 pixels and stretched to 8 by 80; as a texture brush it
    // repeats across the band. It shows because buildBand turned on autoFillBackground, which
    // paints the palette's Window brush.
    band.setBrush(QPalette::Window, QBrush(allocationPicture(222).pixmap(8, 40).scaled(8, 80)));
    m_picture1->setPalette(band);
}

void AllocationDetailFrame::buildGrid()
{
    m_grid = new ui::FlexGrid(&m_window);
    m_grid->setObjectName(u"SgrdFT"_s);
    m_header = new ui::GroupHeaderView(m_grid);
    m_header->setObjectName(u"Header"_s);
    m_grid->setHorizontalHeader(m_header);
    // The model is a member of the frame and the grid gets only its address, so new contents are
    // put into m_model, never into the grid itself.
    m_grid->setDataModel(&m_model);
    QFont gridFont(u"宋体"_s);
    gridFont.setPointSize(9);
    m_grid->setFont(gridFont);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
}

void AllocationDetailFrame::buildStatus()
{
    m_count = new QLabel(&m_window);
    m_count->setObjectName(u"Label5"_s);
    m_stop = new QPushButton(u"停止处理"_s, &m_window);
    m_stop->setObjectName(u"CmdCancel"_s);
    m_loading = new QLabel(&m_window);
    m_loading->setObjectName(u"Label7"_s);
    m_loading->setFrameShape(QFrame::Panel);
    m_loading->setFrameShadow(QFrame::Sunken);
    // It hides itself and interrupts nothing: the load runs to its end.
    QObject::connect(m_stop, &QPushButton::clicked, &m_window, [this] { showLoading(false); });

    // Dereferences m_grid, so buildGrid must have run before buildStatus.
    setPrintGrid(*m_grid);
}

void AllocationDetailFrame::showLoading(bool on)
{
    m_stop->setVisible(on);
    m_loading->setVisible(on);
}

void AllocationDetailFrame::showRecordCount()
{
    m_count->setText(u"记录数："_s + u' ' + QString::number(m_model.rowCount()));
}

void AllocationDetailFrame::showAccrualMonth()
{
    // Reads iMonth at the time of the call, so the field has to be set first. Without a calendar
    // the label keeps its present text.
    if (m_site.calendar)
        m_month->setText(m_site.calendar->periodText(iMonth) + u'月');
}

void AllocationDetailFrame::finishOpening()
{
    // The category is appended to the present title, so a second call would append it again.
    m_window.setWindowTitle(m_window.windowTitle() + u"-(工资类别："_s + m_site.grade->cWjGradeName + u')');
    if (m_site.print) {
        // Unreadable margins are only logged, and the window goes on opening.
        if (const Status margins = m_site.print->margins.MarginInit(RTPrn1(), kPrintTable); !margins.ok())
            logged(lcAllocation(), margins.error(), u"reading the print margins"_s);
        m_site.print->service.giPrnTableNum = kPrintTable;
    }
}

void AllocationDetailFrame::showGrid()
{
    // Equal neighbouring departments and person categories show as one cell.
    showAllocationGrid(*m_grid, *m_header, m_model.grid(), iMXtoItem);
    showRecordCount();
}

RunContext AllocationDetailFrame::runContext() const
{
    return runContextOf(m_site, m_departments, m_items);
}

// The fields are read at each call, so a change of type or month shows up in the next request
// without any further step.
AllocationRequest AllocationDetailFrame::shownRequest() const
{
    AllocationRequest request;
    request.typeId = mvar_iJTid;
    request.month = iMonth;
    request.style = iFPStyle;
    request.ratio = dJTProp;
    request.detail = iMXtoItem;
    return request;
}

void AllocationDetailFrame::print(int mode)
{
    if (!m_site.print)
        return;
    shell::runPrintKey(m_site.print->service, *this, kPrintTable, mode, [this, mode](shell::PrnHead& head) {
        // The date in the head is the login's accounting year and month. The month the window
        // works on, iMonth, is printed separately through the text of m_month.
        head.cDate = QString::number(m_site.login->giAccYear) + u'年' + QString::number(m_site.login->giMonth) + u'月';
        head.cTitle = m_title->text();
        head.cStr2 = u"计提会计月份："_s + u' ' + m_month->text();
        head.cFlag = mode == shell::PrintService::Export ? u"工资打印标志"_s : u"工资H标志"_s;
        return true;
    });
}

void AllocationDetailFrame::help()
{
    shell::ShowHelpPage(m_site.helpFolder(), m_helpPage);
}

QString AllocationDetailFrame::windowName() const
{
    return m_window.objectName();
}

QString AllocationDetailFrame::caption() const
{
    return m_window.windowTitle();
}

std::optional<print::HeaderBlock> AllocationDetailFrame::Header() const
{
    return m_header->headerBlock();
}

// Returning false tells the caller that no pop-up was shown. The toolbar is handed to MnuInit
// before the pop-up opens, so that the menu is set up for this window's toolbar.
bool AllocationDetailFrame::showToolbarMenu(const QPoint& globalPos)
{
    if (!m_site.main)
        return false;
    m_site.main->toolbarCaptions().MnuInit(m_toolbar);
    m_site.main->showPopup(u"popper9"_s, &m_window, globalPos);
    return true;
}

bool AllocationDetailFrame::layoutFrame(int bandTwips)
{
    const int w = m_window.width();
    const int h = m_window.height();
    const int toolbar = m_toolbar->sizeHint().height();
    m_toolbar->setGeometry(0, 0, w, toolbar);
    const int band = m_picture1->sizeHint().height();
    const int bandWidth = bandTwips > 0 ? twips(bandTwips) : w;
    // The band is aligned to the right edge: at 96 DPI a design width of 9000 twips is 600 pixels,
    // which in a window 800 wide starts at x = 200.
    m_picture1->setGeometry(w - bandWidth, toolbar, bandWidth, band);
    const QSize count = m_count->sizeHint();
    // At least 200 pixels are reserved because showRecordCount changes the text without a new
    // layout, and a longer number must still fit.
    m_count->setGeometry(twips(100), h - twips(500), std::max(count.width(), 200), count.height());
    const QSize stop = m_stop->sizeHint();
    // The button is centred 450 twips above the bottom edge, on the row of the record count. It
    // was created after the count and so lies over it while loading is shown.
    m_stop->setGeometry(0, h - twips(450) - stop.height() / 2, stop.width(), stop.height());
    m_loading->setGeometry(stop.width() + 4, m_stop->y(), std::max(w - stop.width() - 4 - twips(130), 10),
                           stop.height());
    // At 96 DPI this is 200 pixels. Below that the toolbar, band and status row have already been
    // placed, and only the grid keeps its former geometry.
    if (h < twips(3000))
        return false;
    const int top = toolbar + band + twips(30);
    m_grid->setGeometry(0, top, w - twips(80), std::max(h - top - twips(850), 50));
    return true;
}

void AllocationDetailFrame::saveMergeFlags()
{
    ClsSaveData save(*m_site.store, m_site.grade->cWjGradeNum);
    // What is saved is the site's list of types, not the check box, so a changed tick must have
    // reached that list before this call.
    if (const Status saved = save.SaveKMHBState(m_site.types); !saved.ok()) {
        const Error& e = logged(lcAllocation(), saved.error(), u"saving the merge flags"_s);
        MessageService::current().message(e.detail.isEmpty() ? e.text() : e.detail, MessageService::Icon::Critical,
                                          u"工资分摊"_s);
    }
    // Runs whether or not the flags were saved, so a failed save does not leave the category menus
    // unset.
    m_site.setGradeMenus();
}

void AllocationDetailFrame::saveMargins()
{
    // Saves under the same table number that finishOpening read with. A failure is only logged,
    // since the window is already closing.
    if (m_site.print)
        if (const Status margins = m_site.print->margins.MarginSave(RTPrn1(), kPrintTable); !margins.ok())
            logged(lcAllocation(), margins.error(), u"saving the print margins"_s);
}

} // namespace wj::allocation
