/*
 * Shows the allocation behind one listed voucher as a read-only document. showSourceDocument
 * builds the window, calls Form_Load to fill it and only then runs it modally. Form_Load puts the
 * voucher's type into the type box and calls typeChosen, which sets title, merge flag and ratio
 * before loadRows runs the allocation for the voucher's link. The frame base class supplies
 * toolbar, band, grid and status line, and the constructor must have built them before Form_Load.
 */
#include "allocation/ui/frmaft_dj.h"

#include "allocation/clsloaddata.h"
#include "allocation/ui/allocationsite.h"
#include "allocation/ui/allocationview.h"
#include "platform/core/log.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/groupheaderview.h"
#include "platform/ui/messageservice.h"
#include "shell/grade.h"
#include "shell/ui/windowhelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QToolBar>

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

// The band's design width: it keeps it and sits on the window's right edge.
constexpr int kBandTwips = 15360;

// 重选, 计提, 制单 and 批制 stay disabled here.
constexpr int kDisabled[] = {5, 6, 8, 9};

} // namespace

// Month and type come from the caller and the voucher. Only the link is kept from the voucher, so
// it need not outlive this call.
frmaFT_dj::frmaFT_dj(AllocationSite& site, const QueryVoucher& voucher, int month, QWidget* parent)
    : QDialog(parent)
    , AllocationDetailFrame(*this, site, u"36332001"_s)
    , m_link(voucher.link)
{
    setObjectName(u"frmaFT_dj"_s);
    setWindowTitle(u"原始单据"_s);
    setWindowIcon(shell::moduleIcon());
    iMonth = month;
    mvar_iJTid = voucher.typeId;
    iMXtoItem = true;

    buildToolbar(Qt::ToolButtonIconOnly);
    connect(button(11), &QAction::triggered, this, [this] { help(); });
    connect(button(12), &QAction::triggered, this, &QDialog::reject);
    buildBand(200);
    buildGrid();
    // Its columns can still be resized.
    m_header->setSectionsClickable(true);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_model.setReadOnly(true);
    buildStatus();
    showLoading(false);
    resize(twips(kBandTwips) + twips(200), twips(8400));
}

frmaFT_dj::~frmaFT_dj() = default;

void frmaFT_dj::LoadTbrCap()
{
    setButtonPictures();
    paintBand();
}

void frmaFT_dj::Form_Load()
{
    LoadTbrCap();
    showLoading(true);
    showAccrualMonth();

    // Creating the loader refills the type table the name and ratio come from.
    ClsLoadData load(*m_site.store, m_site.grade->cWjGradeNum, m_site.types);
    // A failed read is logged and shown, but opening goes on with whatever types the loader
    // offers.
    if (!load.status().ok()) {
        const Error& e = logged(lcAllocation(), load.status().error(), u"reading the allocation types"_s);
        MessageService::current().message(e.detail.isEmpty() ? e.text() : e.detail, MessageService::Icon::None,
                                          u"工资管理"_s);
    }
    m_types->addItems(load.InitFTName1(mvar_iJTid));
    if (m_types->count() > 0)
        m_types->setCurrentIndex(0);
    typeChosen();

    // The document belongs to one voucher, so its type and merging are locked once they have been
    // filled in.
    m_types->setEnabled(false);
    m_merge->setEnabled(false);
    m_mergeLabel->setEnabled(false);
    for (int p : kDisabled)
        button(p)->setEnabled(false);
    finishOpening();
    relayout();
}

// The order matters: the loader refreshes the type table, then the merge flags are read, and only
// then is the type looked up by the name in the box. A name that is not found leaves merge box and
// ratio unchanged.
void frmaFT_dj::typeChosen()
{
    if (mvar_iJTid != 0) {
        m_title->setText(m_types->currentText() + u"一览表"_s);
        m_count->setText(u"记录数："_s);
    }
    ClsLoadData load(*m_site.store, m_site.grade->cWjGradeNum, m_site.types);
    // Only logged: the rows can still be loaded without the flags.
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

// Runs the allocation into m_model and draws it. The link narrows the request the window shows to
// this voucher.
void frmaFT_dj::loadRows()
{
    AllocationRequest request = shownRequest();
    request.linkId = m_link;
    AllocationRun run(*m_site.store, runContext());
    // The run finishes before showRunOutcome is entered, which then reads the reason from the same
    // object. The grid is drawn whatever the outcome was.
    showRunOutcome(run, run.run(request, m_model));
    m_model.setReadOnly(true);
    showGrid();
}

void frmaFT_dj::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    relayout();
}

void frmaFT_dj::relayout()
{
    layoutFrame(kBandTwips);
}

bool frmaFT_dj::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_toolbar && event->type() == QEvent::ContextMenu) {
        showToolbarMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        // Returning true ends the event here, so the toolbar does not handle the same click again.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Both accept and reject arrive here, so the settings are saved while the widgets still exist.
void frmaFT_dj::done(int result)
{
    closing();
    QDialog::done(result);
}

// Saves merge flags and margins once; m_closed turns a repeated call into a no-op and is set
// before the saving starts.
void frmaFT_dj::closing()
{
    if (m_closed)
        return;
    m_closed = true;
    saveMergeFlags();
    saveMargins();
}

void showSourceDocument(AllocationSite& site, const QueryVoucher& voucher, int month, QWidget* parent)
{
    frmaFT_dj window(site, voucher, month, parent);
    window.Form_Load();
    // move sets the top left corner, hence half the window is taken off the parent's centre: a
    // centre of 500, 400 and a half size of 300, 200 give 200, 200.
    if (parent)
        window.move(parent->geometry().center() - window.rect().center());
    MessageService::current().exec(window);
}

} // namespace wj::allocation
