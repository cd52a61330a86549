/*
 * Shows the computed rows of one allocation type at a time, lets their subjects be edited and
 * hands the grid over for vouchers. Form_Load fills the type list; a choice there runs typeChosen,
 * which has loadType compute the rows into the shared grid model. Edits from the cell editor and
 * the reference button meet in editSubject, which writes to that model. Two flags, the open month
 * and the refused type, decide through vouchersAllowed whether vouchers can be made. Form_Load has
 * to come before closeForVouchers, because it sets the month flag itself.
 */
#include "allocation/ui/frmaft_q.h"

#include "allocation/ui/allocationview.h"

#include "allocation/allocationstore.h"
#include "allocation/clsloaddata.h"
#include "allocation/ui/allocationsite.h"
#include "allocation/ui/frmkmset.h"
#include "allocation/ui/subjecteditor.h"
#include "platform/core/log.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/groupheaderview.h"
#include "platform/ui/messageservice.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/windowhelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

// Edits subject cells, but leaves the check and the write to the window. What is typed therefore
// reaches the model as the checked code and not as raw text.
class SubjectDelegate : public QStyledItemDelegate
{
public:
    explicit SubjectDelegate(FrmaFT_q* window)
        : QStyledItemDelegate(window)
        , m_window(window)
    {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* editor = new SubjectEditor(parent);
        // The index is persistent because the reference dialog runs while the editor is open and
        // rows may change meanwhile; an index that has become invalid skips the lookup.
        const QPersistentModelIndex cell(index);
        connect(editor->reference, &QToolButton::clicked, editor, [this, editor, cell] {
            if (cell.isValid() && m_window->referenceSubject(cell.row(), cell.column(), editor->text->text()))
                editor->text->setText(cell.data().toString());
            // Closes the editor without commitData, since referenceSubject has already written a
            // chosen code. The const_cast is needed because createEditor is const and the signal
            // is not.
            Q_EMIT const_cast<SubjectDelegate*>(this)->closeEditor(editor, QAbstractItemDelegate::NoHint);
        });
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<SubjectEditor*>(editor)->text->setText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        const QString typed = static_cast<SubjectEditor*>(editor)->text->text();
        // Text left as it was is not sent on, so merely opening and leaving a cell runs no check
        // and shows no refusal.
        if (typed != index.data(Qt::EditRole).toString())
            m_window->editSubject(index.row(), index.column(), typed);
    }

private:
    FrmaFT_q* m_window;
};

} // namespace

// Takes over the request and builds the widgets without reading types or rows. Form_Load needs the
// month and the detail flag set here.
FrmaFT_q::FrmaFT_q(AllocationSite& site, const AllocationRequest& request, QWidget* parent)
    : QWidget(parent)
    , AllocationDetailFrame(*this, site, u"36070200"_s)
{
    setObjectName(u"FrmaFT_q"_s);
    iMonth = request.month;
    iFPStyle = request.style;
    iMXtoItem = request.detail;
    buildWindow();
}

FrmaFT_q::~FrmaFT_q() = default;

void FrmaFT_q::buildWindow()
{
    setWindowTitle(u"工资分摊明细"_s);
    setWindowIcon(shell::moduleIcon());
    buildToolbar(Qt::ToolButtonTextUnderIcon);
    setButtonPictures();
    // The batch flag is cleared before the command runs, so a single voucher never inherits it;
    // batchVouchers sets it again for its own run.
    const auto on = [this](int at, auto slot) {
        connect(button(at), &QAction::triggered, this, [this, slot] {
            bBatchZD = false;
            (this->*slot)();
        });
    };
    on(5, &FrmaFT_q::reselect);
    on(8, &FrmaFT_q::makeVoucher);
    on(9, &FrmaFT_q::batchVouchers);
    on(11, &FrmaFT_q::help);
    on(12, &FrmaFT_q::closeWindow);

    buildBand(250);
    paintBand();
    m_mergeLabel->installEventFilter(this);
    // Connected to clicked and not to toggled, because typeChosen sets the box while mvar_iJTid
    // still holds the previous type's id. With toggled, the new type's flag would be written to
    // the old type.
    connect(m_merge, &QCheckBox::clicked, this,
            [this](bool checked) { m_site.types.setMerge(mvar_iJTid, checked ? 1 : 0); });

    buildGrid();
    m_grid->setItemDelegate(new SubjectDelegate(this));
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    // An item view gets its context menu events on the viewport, so the filter sits there and not
    // on the grid itself.
    m_grid->viewport()->installEventFilter(this);
    connect(m_grid, &QAbstractItemView::pressed, this, [this] { gridPressed(false, {}); });

    buildStatus();
    m_legend = new QWidget(this);
    m_legend->setObjectName(u"Picture4"_s);
    auto* legend = new QHBoxLayout(m_legend);
    legend->setContentsMargins(0, 0, 0, 0);
    const auto swatch = [&](const QColor& colour, const QString& text) {
        auto* s = new QLabel(m_legend);
        s->setFixedSize(24, 14);
        // Without this a label does not paint its Window colour, and the swatch would stay blank.
        s->setAutoFillBackground(true);
        s->setFrameShape(QFrame::Box);
        QPalette p = s->palette();
        p.setColor(QPalette::Window, colour);
        s->setPalette(p);
        legend->addWidget(s);
        legend->addWidget(new QLabel(text, m_legend));
    };
    swatch(AllocationGridModel::kMadeColor, u"已经制单"_s);
    // Made of figures the month no longer gives: the voucher's amount stands beside the month's.
    swatch(AllocationGridModel::kChangedColor, u"制单后数据已改变（括号内为制单金额）"_s);

    LoadTbrCap();
    showLoading(false);
}

void FrmaFT_q::LoadTbrCap()
{
    setButtonCaptions();
}

// Call it once per window, since each call adds another connection to the type list.
void FrmaFT_q::Form_Load()
{
    m_types->clear();
    m_buttons.value(9)->setEnabled(iMXtoItem);
    showLoading(true);
    showAccrualMonth();

    ClsLoadData load(*m_site.store, m_site.grade->cWjGradeNum, m_site.types);
    // The names are asked for only when the loader's own status is good; either error ends in the
    // same message, and the window still opens with an empty type list.
    const Result<QStringList> names = load.status().ok() ? load.InitFTName() : Result<QStringList>(load.status().error());
    if (!names.ok()) {
        logged(lcAllocation(), names.error(), u"reading the remembered types"_s);
        MessageService::current().message(names.error().text(), MessageService::Icon::None, u"工资管理"_s);
    } else {
        m_types->addItems(names.value());
    }
    // Connected after the names are in, so filling the list loads nothing. The first type is then
    // loaded by a direct call.
    connect(m_types, &QComboBox::currentIndexChanged, this, [this] { typeChosen(); });
    if (m_types->count() > 0)
        typeChosen();
    showLoading(false);

    // Vouchers only for the category's current business month.
    if (m_site.calendar && m_site.login) {
        const int period = m_site.calendar->periodOfDate(m_site.login->bizDate());
        // With iLastMonth 4, the business date must fall in period 5 and the window must show
        // month 5; either one differing closes vouchers. Without a calendar or login the flag
        // keeps its starting value, true.
        m_monthOpen = period == m_site.grade->iLastMonth + 1 && iMonth == period;
    }
    // The first load set the buttons before the month was decided, so they are set again here.
    updateVoucherButtons();
    finishOpening();
    if (m_site.main)
        m_site.main->toolbarCaptions().ChangTbr(*this, m_toolbar, m_grid);
    relayout();
}

void FrmaFT_q::typeChosen()
{
    const QString name = m_types->currentText();
    m_title->setText(name + u"一览表"_s);
    showRecordCount();
    // For a name the type table does not know, the merge box and the ratio keep the values of the
    // type shown before.
    const FtType* type = m_site.types.byName(name);
    if (type) {
        m_merge->setChecked(type->merge != 0);
        dJTProp = type->ratio;
    }
    showLoading(true);
    // May choose another type in the list, which runs this method again for that type before the
    // call returns. The name is compared afterwards so that the outer call does not set the
    // read-only state from the type that gave way.
    loadType();
    showLoading(false);
    relayout();
    // A type without composition has given way to the first one, set up by now.
    if (m_types->currentText() != name)
        return;
    // Once the type has vouchers in the business month its subjects stay as made.
    const Result<bool> made =
        type ? m_site.store->liveRowsExist(m_site.grade->cWjGradeNum, m_site.login->giMonth, type->id)
             : Result<bool>(false);
    // A failed lookup counts as "vouchers exist", so in doubt the grid is read-only. The view-only
    // flag is included here because this line runs again with later choices.
    m_model.setReadOnly(m_viewOnly || answerOr(made, true, lcAllocation(), u"looking for the type's vouchers"_s));
}

void FrmaFT_q::closeForVouchers()
{
    // Kept as a flag besides the model's own state, because typeChosen sets the model's read-only
    // state anew for the next type.
    m_viewOnly = true;
    m_monthOpen = false;
    updateVoucherButtons();
    m_model.setReadOnly(true);
}

void FrmaFT_q::loadType()
{
    const FtType* t = m_site.types.byName(m_types->currentText());
    // An unknown name gives id 0.
    mvar_iJTid = t ? t->id : 0;
    AllocationRun run(*m_site.store, runContext());
    const AllocationRun::Outcome outcome = run.run(shownRequest(), m_model);
    // Any outcome but Done closes vouchers for this type until another run succeeds. This has to
    // be set before the buttons are updated below.
    m_typeRefused = outcome != AllocationRun::Outcome::Done;
    showRunOutcome(run, outcome);
    showGrid();
    updateVoucherButtons();
    // A type without composition falls back to the first of the list, once.
    if (!run.bWjItset() && m_types->currentIndex() != iPreLstIdx)
        m_types->setCurrentIndex(iPreLstIdx);
}

bool FrmaFT_q::vouchersAllowed() const
{
    return m_monthOpen && !m_typeRefused;
}

void FrmaFT_q::updateVoucherButtons()
{
    m_buttons.value(8)->setEnabled(vouchersAllowed());
    m_buttons.value(9)->setEnabled(vouchersAllowed() && iMXtoItem);
}

// The row is -1 when the grid has no current cell; currentCol follows the same rule.
int FrmaFT_q::currentRow() const
{
    const QModelIndex i = m_grid->currentIndex();
    return i.isValid() ? i.row() : -1;
}

int FrmaFT_q::currentCol() const
{
    const QModelIndex i = m_grid->currentIndex();
    return i.isValid() ? i.column() : -1;
}

bool FrmaFT_q::editSubject(int row, int col, const QString& typed)
{
    const SubjectCheck check = checkCellSubject(typed, m_site.subjects);
    if (!showSubjectRefusal(check.verdict))
        return false;
    // The resolved code goes into the cell, not the typed text, and the result is the model's own
    // answer to the write.
    return m_model.setData(m_model.index(row, col), check.code);
}

bool FrmaFT_q::referenceSubject(int row, int col, const QString& editing)
{
    if (!m_site.subjectRef)
        return false;
    const portal::SubjectRef ref = m_site.subjectRef(editing, this);
    // A cancelled reference stops here, before any check, so it brings up no refusal message.
    return ref.Chosen && editSubject(row, col, ref.Result);
}

void FrmaFT_q::SetSubjectsInTheSameDept(int row, int currentCol, const QString& jfKM, const QString& dfKM, int C,
                                        int s)
{
    shell::WaitBegin(this);
    m_model.setSubjectsInTheSameDept(row, currentCol, jfKM, dfKM, C, s);
    shell::WaitEnd();
}

void FrmaFT_q::gridPressed(bool rightButton, const QPoint& globalPos)
{
    if (!m_site.main)
        return;
    const QString caption = m_model.headerData(currentCol(), Qt::Horizontal).toString().trimmed();
    // Debit and credit columns are recognised by the start of their caption, so their position,
    // which shifts with the number of items, does not matter.
    if (QAction* subjects = m_site.main->menuAction(u"mnuKMSet"_s))
        subjects->setEnabled(caption.startsWith(u"借方"_s) || caption.startsWith(u"贷方"_s));
    if (QAction* voucher = m_site.main->menuAction(u"mnuZD"_s))
        voucher->setEnabled(m_buttons.value(8)->isEnabled());
    // Comes last, so that both menu entries already match the current cell when the popup opens.
    if (rightButton)
        m_site.main->showPopup(u"popper5"_s, this, globalPos);
}

void FrmaFT_q::reselect()
{
    if (m_site.monthVouched)
        m_site.monthVouched();
    showAllocationDialog(m_site, true);
}

void FrmaFT_q::makeVoucher()
{
    if (!vouchersAllowed() || !m_site.makeVouchers)
        return;
    VoucherHandOver h;
    // The maker gets a pointer to this window's model, not a copy of the rows, so it sees subjects
    // edited here.
    h.grid = &m_model;
    h.typeId = mvar_iJTid;
    h.typeName = m_types->currentText();
    h.ratio = dJTProp;
    h.month = iMonth;
    h.style = iFPStyle;
    h.detail = iMXtoItem;
    h.merge = m_merge->isChecked();
    h.batch = bBatchZD;
    h.types = m_site.types.entries();
    h.context = runContext();
    // An empty result, or the type already shown, reloads directly. A different type is selected
    // in the list instead, whose change signal does the loading, so the grid is computed once
    // either way.
    const std::optional<int> shown = m_site.makeVouchers(h);
    // The grid again, now marked as made; after a batch, the last type it wrote.
    if (const FtType* t = shown ? m_site.types.byId(*shown) : nullptr; t && m_types->currentText() != t->name)
        m_types->setCurrentText(t->name);
    else
        typeChosen();
}

void FrmaFT_q::batchVouchers()
{
    // Off while the batch runs, so it cannot be started a second time. The update at the end turns
    // it on again only if vouchers are still allowed.
    m_buttons.value(9)->setEnabled(false);
    bBatchZD = true;
    makeVoucher();
    bBatchZD = false;
    updateVoucherButtons();
}

void FrmaFT_q::showSubjectSettings()
{
    frmKMset dialog(*this, m_site, this);
    MessageService::current().exec(dialog);
}

void FrmaFT_q::closeWindow()
{
    // In an MDI area the frame is closed, and it in turn asks this widget to close, so closeEvent
    // runs on both ways.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

bool FrmaFT_q::isMdiChild() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget()) != nullptr;
}

QObject* FrmaFT_q::previewOwner()
{
    return m_site.main ? static_cast<QObject*>(m_site.main) : this;
}

void FrmaFT_q::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void FrmaFT_q::relayout()
{
    if (!layoutFrame(0))
        return;
    const QSize legend = m_legend->sizeHint();
    // Keeps the legend at the lower right. At 96 dpi 300 twips are 20 pixels, so a legend 200
    // pixels wide in a window of 1000 starts at 780.
    m_legend->setGeometry(width() - legend.width() - twips(300), height() - twips(760), legend.width(),
                          legend.height());
}

bool FrmaFT_q::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_mergeLabel && event->type() == QEvent::MouseButtonRelease) {
        // click() emits clicked as a press on the box does, so the type table gets the new flag
        // too.
        m_merge->click();
        return true;
    }
    if (event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        if (watched == m_toolbar) {
            if (showToolbarMenu(menuEvent->globalPos())) {
                m_site.main->toolbarCaptions().ChangTbr(*this, m_toolbar, m_grid, nullptr, true);
                relayout();
            }
            return true;
        }
        if (watched == m_grid->viewport()) {
            // The cell under the pointer becomes current first, because gridPressed reads the
            // current column. Beyond the cells the current one stays.
            const QModelIndex cell = m_grid->indexAt(menuEvent->pos());
            if (cell.isValid())
                m_grid->setCurrentIndex(cell);
            gridPressed(true, menuEvent->globalPos());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FrmaFT_q::closeEvent(QCloseEvent* event)
{
    // A second close event skips the saving and does not end the task again. The flag is set
    // before that work starts, so it also covers a close arriving in the middle.
    if (m_closed) {
        QWidget::closeEvent(event);
        return;
    }
    m_closed = true;
    saveMergeFlags();
    if (!m_keepTask)
        m_site.endTask();
    saveMargins();
    QWidget::closeEvent(event);
}

} // namespace wj::allocation
