#include "allocation/ui/frmaft_q.h"

#include "allocation/ui/allocationview.h"

#include "allocation/allocationstore.h"
#include "allocation/clsloaddata.h"
#include "allocation/ui/allocationsite.h"
#include "allocation/ui/frmkmset.h"
#include "allocation/ui/subjecteditor.h"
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
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

const QString kTitle = u"工资分摊"_s;
const QString kHelpPage = u"36070200"_s;

// Positions 4, 7 and 10 are the gaps between the groups.
const ToolbarButton kButtons[] = {
    {1, u"Print", u"打印", 314}, {2, u"Preview", u"预览", 312}, {3, u"Export", u"输出", 307},
    {5, u"CX", u"重选", 1130},   {6, u"JT", u"计提", 1127},     {8, u"ZD", u"制单", 223},
    {9, u"PZD", u"批制", 126},   {11, u"help", u"帮助", 396},    {12, u"exit", u"退出", 1118},
};

int twips(const QWidget* w, int t)
{
    return ui::FlexGrid::twipsToPixels(t, w->logicalDpiX());
}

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
        const QPersistentModelIndex cell(index);
        connect(editor->reference, &QToolButton::clicked, editor, [this, editor, cell] {
            if (cell.isValid() && m_window->referenceSubject(cell.row(), cell.column(), editor->text->text()))
                editor->text->setText(cell.data().toString());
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
        if (typed != index.data(Qt::EditRole).toString())
            m_window->editSubject(index.row(), index.column(), typed);
    }

private:
    FrmaFT_q* m_window;
};

} // namespace

FrmaFT_q::FrmaFT_q(AllocationSite& site, const AllocationRequest& request, QWidget* parent)
    : QWidget(parent)
    , m_site(site)
{
    setObjectName(u"FrmaFT_q"_s);
    iMonth = request.month;
    iFPStyle = request.style;
    iMXtoItem = request.detail;
    m_departments = m_site.departmentRights();
    m_items = m_site.itemRights();
    buildWindow();
}

FrmaFT_q::~FrmaFT_q() = default;

void FrmaFT_q::buildToolbar()
{
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(u"tbrFT"_s);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolbar->installEventFilter(this);
    int position = 1;
    for (const ToolbarButton& b : kButtons) {
        for (; position < b.position; ++position)
            m_toolbar->addSeparator();
        QAction* a = m_toolbar->addAction(allocationPicture(b.picture), QString::fromUtf16(b.caption));
        a->setObjectName(QString::fromUtf16(b.key));
        a->setToolTip(QString::fromUtf16(b.caption));
        m_buttons.insert(b.position, a);
        ++position;
    }
    const auto on = [this](int at, auto slot) {
        connect(m_buttons.value(at), &QAction::triggered, this, [this, slot] {
            bBatchZD = false;
            (this->*slot)();
        });
    };
    connect(m_buttons.value(1), &QAction::triggered, this, [this] { print(shell::PrintService::Print); });
    connect(m_buttons.value(2), &QAction::triggered, this, [this] { print(shell::PrintService::Preview); });
    connect(m_buttons.value(3), &QAction::triggered, this, [this] { print(shell::PrintService::Export); });
    on(5, &FrmaFT_q::reselect);
    on(8, &FrmaFT_q::makeVoucher);
    on(9, &FrmaFT_q::batchVouchers);
    on(11, &FrmaFT_q::help);
    on(12, &FrmaFT_q::closeWindow);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(f1, &QShortcut::activated, this, &FrmaFT_q::help);
}

void FrmaFT_q::buildBand()
{
    m_picture1 = new QWidget(this);
    m_picture1->setObjectName(u"Picture1"_s);
    m_picture1->setAutoFillBackground(true);
    QPalette band = m_picture1->palette();
    band.setBrush(QPalette::Window, QBrush(allocationPicture(222).pixmap(8, 40).scaled(8, 80)));
    m_picture1->setPalette(band);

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
    m_mergeLabel->installEventFilter(this);
    connect(m_merge, &QCheckBox::clicked, this, [this](bool on) { m_site.types.setMerge(mvar_iJTid, on ? 1 : 0); });

    m_typeLabel = new QLabel(u"类型："_s, m_picture1);
    m_typeLabel->setObjectName(u"Label2"_s);
    m_types = new QComboBox(m_picture1);
    m_types->setObjectName(u"cboFTName"_s);
    m_types->setMinimumContentsLength(12);
    m_monthLabel = new QLabel(u"计提会计月份："_s, m_picture1);
    m_monthLabel->setObjectName(u"Label3"_s);
    m_month = new QLabel(m_picture1);
    m_month->setObjectName(u"Label4"_s);

    auto* rows = new QVBoxLayout(m_picture1);
    rows->setContentsMargins(twips(this, 250), 4, twips(this, 1200), 4);
    rows->addWidget(m_title);
    auto* mergeRow = new QHBoxLayout;
    mergeRow->addWidget(m_merge);
    mergeRow->addSpacing(twips(this, 50));
    mergeRow->addWidget(m_mergeLabel);
    mergeRow->addStretch(1);
    rows->addLayout(mergeRow);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(m_typeLabel);
    typeRow->addWidget(m_types);
    typeRow->addStretch(1);
    typeRow->addWidget(m_monthLabel);
    typeRow->addSpacing(twips(this, 20));
    typeRow->addWidget(m_month);
    rows->addLayout(typeRow);
}

void FrmaFT_q::buildWindow()
{
    setWindowTitle(u"工资分摊明细"_s);
    setWindowIcon(shell::moduleIcon());
    buildToolbar();
    buildBand();

    m_grid = new ui::FlexGrid(this);
    m_grid->setObjectName(u"SgrdFT"_s);
    m_header = new ui::GroupHeaderView(m_grid);
    m_header->setObjectName(u"Header"_s);
    m_grid->setHorizontalHeader(m_header);
    m_grid->setDataModel(&m_model);
    QFont gridFont(u"宋体"_s);
    gridFont.setPointSize(9);
    m_grid->setFont(gridFont);
    m_grid->setItemDelegate(new SubjectDelegate(this));
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->viewport()->installEventFilter(this);
    connect(m_grid, &QAbstractItemView::pressed, this, [this] { gridPressed(false, {}); });

    m_count = new QLabel(this);
    m_count->setObjectName(u"Label5"_s);
    m_stop = new QPushButton(u"停止处理"_s, this);
    m_stop->setObjectName(u"CmdCancel"_s);
    m_loading = new QLabel(this);
    m_loading->setObjectName(u"Label7"_s);
    m_loading->setFrameShape(QFrame::Panel);
    m_loading->setFrameShadow(QFrame::Sunken);
    // It hides itself and interrupts nothing: the load runs to its end.
    connect(m_stop, &QPushButton::clicked, this, [this] { showLoading(false); });

    m_legend = new QWidget(this);
    m_legend->setObjectName(u"Picture4"_s);
    auto* legend = new QHBoxLayout(m_legend);
    legend->setContentsMargins(0, 0, 0, 0);
    auto* swatch = new QLabel(m_legend);
    swatch->setFixedSize(24, 14);
    swatch->setAutoFillBackground(true);
    swatch->setFrameShape(QFrame::Box);
    QPalette green = swatch->palette();
    green.setColor(QPalette::Window, AllocationGridModel::kMadeColor);
    swatch->setPalette(green);
    legend->addWidget(swatch);
    legend->addWidget(new QLabel(u"已经制单"_s, m_legend));

    m_printer = std::make_unique<ui::GridPrinter>();
    m_access = std::make_unique<ui::FlexGridAccess>(*m_grid);
    LoadTbrCap();
    showLoading(false);
}

void FrmaFT_q::LoadTbrCap()
{
    for (const ToolbarButton& b : kButtons)
        m_buttons.value(b.position)->setText(QString::fromUtf16(b.caption));
}

void FrmaFT_q::Form_Load()
{
    m_types->clear();
    m_buttons.value(9)->setEnabled(iMXtoItem);
    showLoading(true);
    if (m_site.calendar)
        m_month->setText(m_site.calendar->periodText(iMonth) + u'月');

    ClsLoadData load(*m_site.store, m_site.grade->cWjGradeNum, m_site.types);
    const Result<QStringList> names = load.status().ok() ? load.InitFTName() : Result<QStringList>(load.status().error());
    if (!names.ok()) {
        logged(lcAllocation(), names.error(), u"reading the remembered types"_s);
        MessageService::current().message(names.error().text(), MessageService::Icon::None, u"工资管理"_s);
    } else {
        m_types->addItems(names.value());
    }
    connect(m_types, &QComboBox::currentIndexChanged, this, [this] { typeChosen(); });
    if (m_types->count() > 0)
        typeChosen();
    showLoading(false);

    // Vouchers only for the category's current business month.
    if (m_site.calendar && m_site.login) {
        const int period = m_site.calendar->periodOfDate(m_site.login->bizDate());
        m_monthOpen = period == m_site.grade->iLastMonth + 1 && iMonth == period;
    }
    updateVoucherButtons();
    setWindowTitle(windowTitle() + u"-(工资类别："_s + m_site.grade->cWjGradeName + u')');
    if (m_site.print) {
        if (const Status margins = m_site.print->margins.MarginInit(RTPrn1(), kPrintTable); !margins.ok())
            logged(lcAllocation(), margins.error(), u"reading the print margins"_s);
        m_site.print->service.giPrnTableNum = kPrintTable;
    }
    if (m_site.main)
        m_site.main->toolbarCaptions().ChangTbr(*this, m_toolbar, m_grid);
    relayout();
}

void FrmaFT_q::showLoading(bool on)
{
    m_stop->setVisible(on);
    m_loading->setVisible(on);
}

void FrmaFT_q::showRecordCount()
{
    m_count->setText(u"记录数："_s + u' ' + QString::number(m_model.rowCount()));
}

void FrmaFT_q::typeChosen()
{
    const QString name = m_types->currentText();
    m_title->setText(name + u"一览表"_s);
    showRecordCount();
    const FtType* type = m_site.types.byName(name);
    if (type) {
        m_merge->setChecked(type->merge != 0);
        dJTProp = type->ratio;
    }
    showLoading(true);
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
    m_model.setReadOnly(m_viewOnly || answerOr(made, true, lcAllocation(), u"looking for the type's vouchers"_s));
}

void FrmaFT_q::closeForVouchers()
{
    m_viewOnly = true;
    m_monthOpen = false;
    updateVoucherButtons();
    m_model.setReadOnly(true);
}

RunContext FrmaFT_q::runContext() const
{
    return runContextOf(m_site, m_departments, m_items);
}

void FrmaFT_q::loadType()
{
    const FtType* t = m_site.types.byName(m_types->currentText());
    mvar_iJTid = t ? t->id : 0;
    const RunContext c = runContext();
    AllocationRequest request;
    request.typeId = mvar_iJTid;
    request.month = iMonth;
    request.style = iFPStyle;
    request.ratio = dJTProp;
    request.detail = iMXtoItem;
    AllocationRun run(*m_site.store, c);
    const AllocationRun::Outcome outcome = run.run(request, m_model);
    m_typeRefused = outcome != AllocationRun::Outcome::Done;
    showRunOutcome(run, outcome);
    applyGrid();
    updateVoucherButtons();
    // A type without composition falls back to the first of the list, once.
    if (!run.bWjItset() && m_types->currentIndex() != iPreLstIdx)
        m_types->setCurrentIndex(iPreLstIdx);
}

void FrmaFT_q::applyGrid()
{
    // Equal neighbouring departments and person categories show as one cell.
    showAllocationGrid(*m_grid, *m_header, m_model.grid(), iMXtoItem);
    showRecordCount();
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
    return m_model.setData(m_model.index(row, col), check.code);
}

bool FrmaFT_q::referenceSubject(int row, int col, const QString& editing)
{
    if (!m_site.subjectRef)
        return false;
    const portal::SubjectRef ref = m_site.subjectRef(editing, this);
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
    if (QAction* subjects = m_site.main->menuAction(u"mnuKMSet"_s))
        subjects->setEnabled(caption.startsWith(u"借方"_s) || caption.startsWith(u"贷方"_s));
    if (QAction* voucher = m_site.main->menuAction(u"mnuZD"_s))
        voucher->setEnabled(m_buttons.value(8)->isEnabled());
    if (rightButton)
        m_site.main->showPopup(u"popper5"_s, this, globalPos);
}

void FrmaFT_q::print(int mode)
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

void FrmaFT_q::reselect()
{
    if (m_site.checkSumDone)
        m_site.checkSumDone();
    showAllocationDialog(m_site, true);
}

void FrmaFT_q::makeVoucher()
{
    if (!vouchersAllowed() || !m_site.makeVouchers)
        return;
    VoucherHandOver h;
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
    const std::optional<int> shown = m_site.makeVouchers(h);
    // The grid again, now marked as made; after a batch, the last type it wrote.
    if (const FtType* t = shown ? m_site.types.byId(*shown) : nullptr; t && m_types->currentText() != t->name)
        m_types->setCurrentText(t->name);
    else
        typeChosen();
}

void FrmaFT_q::batchVouchers()
{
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

void FrmaFT_q::help()
{
    shell::ShowHelpPage(m_site.appPath, kHelpPage);
}

void FrmaFT_q::closeWindow()
{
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

print::PrintControl& FrmaFT_q::RTPrn1()
{
    return *m_printer;
}

print::GridAccess* FrmaFT_q::printGrid()
{
    return m_access.get();
}

std::optional<print::HeaderBlock> FrmaFT_q::Header() const
{
    return m_header->headerBlock();
}

void FrmaFT_q::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void FrmaFT_q::relayout()
{
    const int w = width();
    const int h = height();
    const int toolbar = m_toolbar->sizeHint().height();
    m_toolbar->setGeometry(0, 0, w, toolbar);
    const int band = m_picture1->sizeHint().height();
    m_picture1->setGeometry(0, toolbar, w, band);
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
    const QSize legend = m_legend->sizeHint();
    m_legend->setGeometry(w - twips(this, 1500), h - twips(this, 760), legend.width(), legend.height());
}

bool FrmaFT_q::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_mergeLabel && event->type() == QEvent::MouseButtonRelease) {
        m_merge->click();
        return true;
    }
    if (event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        if (watched == m_toolbar) {
            if (m_site.main) {
                m_site.main->toolbarCaptions().MnuInit(m_toolbar);
                m_site.main->showPopup(u"popper9"_s, this, menuEvent->globalPos());
                m_site.main->toolbarCaptions().ChangTbr(*this, m_toolbar, m_grid, nullptr, true);
                relayout();
            }
            return true;
        }
        if (watched == m_grid->viewport()) {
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
    if (m_closed) {
        QWidget::closeEvent(event);
        return;
    }
    m_closed = true;
    ClsSaveData save(*m_site.store, m_site.grade->cWjGradeNum);
    if (const Status saved = save.SaveKMHBState(m_site.types); !saved.ok()) {
        const Error& e = logged(lcAllocation(), saved.error(), u"saving the merge flags"_s);
        MessageService::current().message(e.detail.isEmpty() ? e.text() : e.detail, MessageService::Icon::Critical,
                                          kTitle);
    }
    m_site.setGradeMenus();
    if (!m_keepTask)
        m_site.endTask();
    if (m_site.print)
        if (const Status margins = m_site.print->margins.MarginSave(RTPrn1(), kPrintTable); !margins.ok())
            logged(lcAllocation(), margins.error(), u"saving the print margins"_s);
    QWidget::closeEvent(event);
}

} // namespace wj::allocation
