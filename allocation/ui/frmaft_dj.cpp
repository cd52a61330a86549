#include "allocation/ui/frmaft_dj.h"

#include "allocation/allocationrun.h"
#include "allocation/allocationstore.h"
#include "allocation/clsloaddata.h"
#include "allocation/ui/allocationsite.h"
#include "allocation/ui/allocationview.h"
#include "platform/core/log.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgridaccess.h"
#include "platform/ui/gridprinter.h"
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
#include <QContextMenuEvent>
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

const QString kHelpPage = u"36332001"_s;
// The band's design width: it keeps it and sits on the window's right edge.
constexpr int kBandTwips = 15360;

// The detail window's buttons; 重选, 计提, 制单 and 批制 stay disabled here.
const ToolbarButton kButtons[] = {
    {1, u"Print", u"打印", 314}, {2, u"Preview", u"预览", 312}, {3, u"Export", u"输出", 307},
    {5, u"CX", u"重选", 1130},   {6, u"JT", u"计提", 1127},     {8, u"ZD", u"制单", 223},
    {9, u"PZD", u"批制", 126},   {11, u"help", u"帮助", 396},    {12, u"exit", u"退出", 1118},
};
constexpr int kDisabled[] = {5, 6, 8, 9};

int twips(const QWidget* w, int t)
{
    return ui::FlexGrid::twipsToPixels(t, w->logicalDpiX());
}

} // namespace

frmaFT_dj::frmaFT_dj(AllocationSite& site, const QueryVoucher& voucher, int month, QWidget* parent)
    : QDialog(parent)
    , m_site(site)
    , m_link(voucher.link)
{
    setObjectName(u"frmaFT_dj"_s);
    setWindowTitle(u"原始单据"_s);
    setWindowIcon(shell::moduleIcon());
    iMonth = month;
    mvar_iJTid = voucher.typeId;
    m_departments = m_site.departmentRights();
    m_items = m_site.itemRights();

    buildToolbar();
    buildBand();
    m_grid = new ui::FlexGrid(this);
    m_grid->setObjectName(u"SgrdFT"_s);
    m_header = new ui::GroupHeaderView(m_grid);
    m_header->setObjectName(u"Header"_s);
    // Its columns can still be resized.
    m_header->setSectionsClickable(true);
    m_grid->setHorizontalHeader(m_header);
    m_grid->setDataModel(&m_model);
    QFont gridFont(u"宋体"_s);
    gridFont.setPointSize(9);
    m_grid->setFont(gridFont);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_model.setReadOnly(true);

    m_count = new QLabel(this);
    m_count->setObjectName(u"Label5"_s);
    m_stop = new QPushButton(u"停止处理"_s, this);
    m_stop->setObjectName(u"CmdCancel"_s);
    m_loading = new QLabel(this);
    m_loading->setObjectName(u"Label7"_s);
    m_loading->setFrameShape(QFrame::Panel);
    m_loading->setFrameShadow(QFrame::Sunken);
    connect(m_stop, &QPushButton::clicked, this, [this] { showLoading(false); });

    m_printer = std::make_unique<ui::GridPrinter>();
    m_access = std::make_unique<ui::FlexGridAccess>(*m_grid);
    showLoading(false);
    resize(twips(this, kBandTwips) + twips(this, 200), twips(this, 8400));
}

frmaFT_dj::~frmaFT_dj() = default;

void frmaFT_dj::buildToolbar()
{
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(u"tbrFT"_s);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolbar->installEventFilter(this);
    int position = 1;
    for (const ToolbarButton& b : kButtons) {
        for (; position < b.position; ++position)
            m_toolbar->addSeparator();
        QAction* a = m_toolbar->addAction(QString());
        a->setObjectName(QString::fromUtf16(b.key));
        a->setToolTip(QString::fromUtf16(b.caption));
        m_buttons.insert(b.position, a);
        ++position;
    }
    connect(m_buttons.value(1), &QAction::triggered, this, [this] { print(shell::PrintService::Print); });
    connect(m_buttons.value(2), &QAction::triggered, this, [this] { print(shell::PrintService::Preview); });
    connect(m_buttons.value(3), &QAction::triggered, this, [this] { print(shell::PrintService::Export); });
    connect(m_buttons.value(11), &QAction::triggered, this, &frmaFT_dj::help);
    connect(m_buttons.value(12), &QAction::triggered, this, &QDialog::reject);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(f1, &QShortcut::activated, this, &frmaFT_dj::help);
}

void frmaFT_dj::buildBand()
{
    m_picture1 = new QWidget(this);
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
    auto* typeLabel = new QLabel(u"类型："_s, m_picture1);
    typeLabel->setObjectName(u"Label2"_s);
    m_types = new QComboBox(m_picture1);
    m_types->setObjectName(u"cboFTName"_s);
    m_types->setMinimumContentsLength(12);
    auto* monthLabel = new QLabel(u"计提会计月份："_s, m_picture1);
    monthLabel->setObjectName(u"Label3"_s);
    m_month = new QLabel(m_picture1);
    m_month->setObjectName(u"Label4"_s);

    auto* rows = new QVBoxLayout(m_picture1);
    rows->setContentsMargins(twips(this, 200), 4, twips(this, 1200), 4);
    rows->addWidget(m_title);
    auto* mergeRow = new QHBoxLayout;
    mergeRow->addWidget(m_merge);
    mergeRow->addSpacing(twips(this, 50));
    mergeRow->addWidget(m_mergeLabel);
    mergeRow->addStretch(1);
    rows->addLayout(mergeRow);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(typeLabel);
    typeRow->addWidget(m_types);
    typeRow->addStretch(1);
    typeRow->addWidget(monthLabel);
    typeRow->addSpacing(twips(this, 20));
    typeRow->addWidget(m_month);
    rows->addLayout(typeRow);
}

void frmaFT_dj::LoadTbrCap()
{
    for (const ToolbarButton& b : kButtons)
        m_buttons.value(b.position)->setIcon(allocationPicture(b.picture));
    QPalette band = m_picture1->palette();
    band.setBrush(QPalette::Window, QBrush(allocationPicture(222).pixmap(8, 40).scaled(8, 80)));
    m_picture1->setPalette(band);
}

void frmaFT_dj::Form_Load()
{
    LoadTbrCap();
    showLoading(true);
    if (m_site.calendar)
        m_month->setText(m_site.calendar->periodText(iMonth) + u'月');

    // Creating the loader refills the type table the name and ratio come from.
    ClsLoadData load(*m_site.store, m_site.grade->cWjGradeNum, m_site.types);
    if (!load.status().ok()) {
        const Error& e = logged(lcAllocation(), load.status().error(), u"reading the allocation types"_s);
        MessageService::current().message(e.detail.isEmpty() ? e.text() : e.detail, MessageService::Icon::None,
                                          u"工资管理"_s);
    }
    m_types->addItems(load.InitFTName1(mvar_iJTid));
    if (m_types->count() > 0)
        m_types->setCurrentIndex(0);
    typeChosen();

    m_types->setEnabled(false);
    m_merge->setEnabled(false);
    m_mergeLabel->setEnabled(false);
    for (int p : kDisabled)
        m_buttons.value(p)->setEnabled(false);
    setWindowTitle(windowTitle() + u"-(工资类别："_s + m_site.grade->cWjGradeName + u')');
    if (m_site.print) {
        if (const Status margins = m_site.print->margins.MarginInit(RTPrn1(), kPrintTable); !margins.ok())
            logged(lcAllocation(), margins.error(), u"reading the print margins"_s);
        m_site.print->service.giPrnTableNum = kPrintTable;
    }
    relayout();
}

void frmaFT_dj::typeChosen()
{
    if (mvar_iJTid != 0) {
        m_title->setText(m_types->currentText() + u"一览表"_s);
        m_count->setText(u"记录数："_s);
    }
    ClsLoadData load(*m_site.store, m_site.grade->cWjGradeNum, m_site.types);
    if (const auto flags = load.LoadFTtypesToLst(true); !flags.ok())
        logged(lcAllocation(), flags.error(), u"reading the merge flags"_s);
    if (const FtType* type = m_site.types.byName(m_types->currentText())) {
        m_merge->setChecked(type->merge != 0);
        dJTProp = type->ratio;
    }
    showLoading(true);
    loadRows();
    showLoading(false);
    relayout();
}

void frmaFT_dj::loadRows()
{
    AllocationRequest request;
    request.typeId = mvar_iJTid;
    request.month = iMonth;
    request.style = iFPStyle;
    request.ratio = dJTProp;
    request.detail = iMXtoItem;
    request.linkId = m_link;
    AllocationRun run(*m_site.store, runContextOf(m_site, m_departments, m_items));
    showRunOutcome(run, run.run(request, m_model));
    m_model.setReadOnly(true);
    showAllocationGrid(*m_grid, *m_header, m_model.grid(), iMXtoItem);
    m_count->setText(u"记录数："_s + u' ' + QString::number(m_model.rowCount()));
}

void frmaFT_dj::showLoading(bool on)
{
    m_stop->setVisible(on);
    m_loading->setVisible(on);
}

void frmaFT_dj::print(int mode)
{
    if (!m_site.print)
        return;
    shell::runPrintKey(m_site.print->service, *this, kPrintTable, mode, [this, mode](shell::PrnHead& head) {
        head.cDate = QString::number(m_site.login->giAccYear) + u'年' + QString::number(m_site.login->giMonth) + u'月';
        head.cTitle = m_title->text();
        head.cStr2 = u"计提会计月份："_s + u' ' + m_month->text();
        head.cFlag = mode == shell::PrintService::Export ? u"工资打印标志"_s : u"工资H标志"_s;
        return true;
    });
}

void frmaFT_dj::help()
{
    shell::ShowHelpPage(m_site.appPath, kHelpPage);
}

print::PrintControl& frmaFT_dj::RTPrn1()
{
    return *m_printer;
}

print::GridAccess* frmaFT_dj::printGrid()
{
    return m_access.get();
}

std::optional<print::HeaderBlock> frmaFT_dj::Header() const
{
    return m_header->headerBlock();
}

void frmaFT_dj::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    relayout();
}

void frmaFT_dj::relayout()
{
    const int w = width();
    const int h = height();
    const int toolbar = m_toolbar->sizeHint().height();
    m_toolbar->setGeometry(0, 0, w, toolbar);
    const int band = m_picture1->sizeHint().height();
    const int bandWidth = twips(this, kBandTwips);
    m_picture1->setGeometry(w - bandWidth, toolbar, bandWidth, band);
    const QSize count = m_count->sizeHint();
    m_count->setGeometry(twips(this, 100), h - twips(this, 500), std::max(count.width(), 200), count.height());
    const QSize stop = m_stop->sizeHint();
    m_stop->setGeometry(0, h - twips(this, 450) - stop.height() / 2, stop.width(), stop.height());
    m_loading->setGeometry(stop.width() + 4, m_stop->y(), std::max(w - stop.width() - 4 - twips(this, 130), 10),
                           stop.height());
    if (h < twips(this, 3000))
        return;
    const int top = toolbar + band + twips(this, 30);
    m_grid->setGeometry(0, top, w - twips(this, 80), std::max(h - top - twips(this, 850), 50));
}

bool frmaFT_dj::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_toolbar && event->type() == QEvent::ContextMenu) {
        if (m_site.main) {
            m_site.main->toolbarCaptions().MnuInit(m_toolbar);
            m_site.main->showPopup(u"popper9"_s, this, static_cast<QContextMenuEvent*>(event)->globalPos());
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmaFT_dj::done(int result)
{
    closing();
    QDialog::done(result);
}

void frmaFT_dj::closing()
{
    if (m_closed)
        return;
    m_closed = true;
    ClsSaveData save(*m_site.store, m_site.grade->cWjGradeNum);
    if (const Status saved = save.SaveKMHBState(m_site.types); !saved.ok()) {
        const Error& e = logged(lcAllocation(), saved.error(), u"saving the merge flags"_s);
        MessageService::current().message(e.detail.isEmpty() ? e.text() : e.detail, MessageService::Icon::Critical,
                                          u"工资分摊"_s);
    }
    m_site.setGradeMenus();
    if (m_site.print)
        if (const Status margins = m_site.print->margins.MarginSave(RTPrn1(), kPrintTable); !margins.ok())
            logged(lcAllocation(), margins.error(), u"saving the print margins"_s);
}

void showSourceDocument(AllocationSite& site, const QueryVoucher& voucher, int month, QWidget* parent)
{
    frmaFT_dj window(site, voucher, month, parent);
    window.Form_Load();
    if (parent)
        window.move(parent->geometry().center() - window.rect().center());
    MessageService::current().exec(window);
}

} // namespace wj::allocation
