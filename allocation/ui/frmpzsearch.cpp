/*
 * Shows the vouchers of a range of months in a grid and runs commands on the current one. The
 * constructor builds toolbar and grid first and only then sets the first month list, whose change
 * signal leads through monthChosen to LoadPZ. LoadPZ refills m_rows and the grid together, so grid
 * row r stands for m_rows[r - 1], and current() relies on this. The commands take their voucher
 * from current(), do nothing without one, and refill the list after a deletion or reversal that
 * calls for it. Login, category, calendar, task service and main window may be absent from the
 * site, so each use needs its test.
 */
#include "allocation/ui/frmpzsearch.h"

#include "allocation/ui/allocationsite.h"
#include "platform/core/log.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/voucherdialog.h"
#include "platform/voucher/voucherservice.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/portalports.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/windowhelpers.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

const QString kHelpPage = u"frmPZSearch"_s;

// Position 1 is the period selector's place; it takes no command.
const ToolbarButton kButtons[] = {
    {1, u"", u"空格", 0},          {2, u"del", u"删除", 326},   {3, u"CX", u"冲销", 161},
    {4, u"bill", u"单据", 1102},   {5, u"vouch", u"凭证", 223}, {6, u"help", u"帮助", 396},
    {7, u"exit", u"退出", 1118},
};

// One grid column: its caption and its width in twips, a twentieth of a point.
struct ColumnSpec
{
    const char16_t* caption;
    int twips;
};

// buildGrid indexes this table by frmPZSearch::Column up to ColumnCount, so it needs one entry per
// column in the order of the enum. The two columns of width 0 still receive their text in LoadPZ.
const ColumnSpec kColumns[] = {
    {u"业务日期", 1200}, {u"业务类型", 2000}, {u"业务号", 1200}, {u"制单人", 1200}, {u"凭证日期", 1200},
    {u"线索号", 0},      {u"月份", 0},        {u"凭证号", 1200}, {u"标志", 1200},
};

// Booked outranks audited: a voucher with both flags reads 记账, and the audit flag counts only
// while it is not booked.
QString stateText(const QueryVoucher& v)
{
    if (v.booked)
        return u"记账"_s;
    return v.audited ? u"审核"_s : u"未审核"_s;
}

} // namespace

frmPZSearch::frmPZSearch(AllocationSite& site, QWidget* parent)
    : QDialog(parent)
    , m_site(site)
    , m_store(site.store->database())
    , m_rights{site.departmentRights(), site.itemRights()}
{
    setObjectName(u"frmPZSearch"_s);
    setWindowTitle(u"凭证查询"_s);
    setWindowIcon(shell::moduleIcon());
    setModal(true);
    // The toolbar and grid must exist before the month is set at the end, because that choice runs
    // LoadPZ, which uses the grid and the buttons.
    buildToolbar();
    buildGrid();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_grid, 1);
    shell::resizeTwips(this, 11400, 6000);
    shell::CenterForm(this);
    LoadTbrCap();
    if (m_site.main)
        m_site.main->toolbarCaptions().ChangTbr(*this, m_toolbar, m_grid, nullptr, false);

    // The business month in both lists: the first's choice moves the second, which fills the list.
    const int month = m_site.login ? std::clamp(m_site.login->giMonth, 1, 12) : 1;
    // In month 5 the first list goes to index 4 while the second is still at -1; monthChosen
    // copies the 4 over, and that second change runs the only fill, for months 5 to 5.
    m_first->setCurrentIndex(month - 1);
}

void frmPZSearch::buildToolbar()
{
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(u"Toolbar1"_s);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolbar->installEventFilter(this);

    auto* selector = new QWidget(m_toolbar);
    auto* row = new QHBoxLayout(selector);
    row->setContentsMargins(6, 0, 12, 0);
    m_first = new QComboBox(selector);
    m_first->setObjectName(u"cboMonth1"_s);
    m_last = new QComboBox(selector);
    m_last->setObjectName(u"cboMonth2"_s);
    for (QComboBox* box : {m_first, m_last})
        for (int m = 1; m <= 12; ++m)
            box->addItem(QStringLiteral("%1月").arg(m, 2, 10, QLatin1Char(' ')));
    // Adding items to an empty combo box selects its first entry. Going back to -1 makes sure that
    // choosing January later is a change too; otherwise no signal would come and the list would
    // stay unfilled.
    m_first->setCurrentIndex(-1);
    m_last->setCurrentIndex(-1);
    row->addWidget(new QLabel(u"查询期间："_s, selector));
    row->addWidget(m_first);
    row->addWidget(new QLabel(u"---"_s, selector));
    row->addWidget(m_last);

    for (const ToolbarButton& b : kButtons) {
        QAction* a = nullptr;
        if (b.position == 1) {
            // The month selector sits in the toolbar as a widget action. It is entered in
            // m_buttons like the real buttons, so LoadTbrCap finds an action at each position of
            // kButtons.
            auto* place = new QWidgetAction(m_toolbar);
            place->setDefaultWidget(selector);
            m_toolbar->addAction(place);
            a = place;
        } else {
            a = m_toolbar->addAction(allocationPicture(b.picture), QString::fromUtf16(b.caption));
            a->setObjectName(QString::fromUtf16(b.key));
        }
        m_buttons.insert(b.position, a);
    }
    // The numbers are the positions in kButtons; renumbering the table means changing them here
    // and in LoadPZ.
    connect(m_buttons.value(2), &QAction::triggered, this, &frmPZSearch::deleteVoucher);
    connect(m_buttons.value(3), &QAction::triggered, this, &frmPZSearch::reverseVoucher);
    connect(m_buttons.value(4), &QAction::triggered, this, &frmPZSearch::showBill);
    connect(m_buttons.value(5), &QAction::triggered, this, &frmPZSearch::showVoucher);
    connect(m_buttons.value(6), &QAction::triggered, this, &frmPZSearch::help);
    connect(m_buttons.value(7), &QAction::triggered, this, &QDialog::close);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(f1, &QShortcut::activated, this, &frmPZSearch::help);
    // Connected only after the lists are filled and reset, so building them triggers no query. The
    // flag tells monthChosen which end the operator moved.
    connect(m_first, &QComboBox::currentIndexChanged, this, [this] { monthChosen(true); });
    connect(m_last, &QComboBox::currentIndexChanged, this, [this] { monthChosen(false); });
}

void frmPZSearch::buildGrid()
{
    m_grid = new ui::FlexGrid(this);
    m_grid->setObjectName(u"grdPZSearch"_s);
    m_grid->setCols(ColumnCount);
    m_grid->setFixedRows(1);
    m_grid->setFixedCols(0);
    // One row is the caption row alone, the state of an empty list.
    m_grid->setRows(1);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int c = 0; c < ColumnCount; ++c) {
        m_grid->setTextMatrix(0, c, QString::fromUtf16(kColumns[c].caption));
        m_grid->setColWidth(c, kColumns[c].twips);
        m_grid->gridModel().setColumnAlignment(c, Qt::AlignCenter);
    }
}

// Puts the captions of kButtons back on the actions. It needs m_buttons filled, so it can run only
// after buildToolbar.
void frmPZSearch::LoadTbrCap()
{
    for (const ToolbarButton& b : kButtons)
        m_buttons.value(b.position)->setText(QString::fromUtf16(b.caption));
}

QWidget* frmPZSearch::Picture1()
{
    return m_grid;
}

// Runs on the change signal of either list and also for the changes it makes itself. Each such
// change leaves both ends equal, so the nested call takes the filling branch and the recursion
// stops there.
void frmPZSearch::monthChosen(bool first)
{
    const int a = m_first->currentIndex();
    const int b = m_last->currentIndex();
    // A range in order, or one with an end not chosen yet. Without a first month nothing is
    // fetched.
    if (a < 0 || b < 0 || a <= b) {
        if (a >= 0 && b < 0)
            m_last->setCurrentIndex(a); // fills through its own choice
        else if (a >= 0)
            LoadPZ();
        return;
    }
    // Backwards: the other end moves to this one, and its choice fills the list.
    if (first)
        m_last->setCurrentIndex(a);
    else
        m_first->setCurrentIndex(b);
}

// Rebuilds the list from the store. Pointers got from current() are invalid afterwards, since
// m_rows is replaced.
void frmPZSearch::LoadPZ()
{
    // Counts the attempts, failed ones included.
    ++m_fills;
    // Emptied before the query, so a failed read leaves no vouchers of the former range on show.
    m_rows.clear();
    m_grid->setRows(1);
    // List indexes start at 0 and months at 1, hence the + 1. Without a category or login the
    // query runs with an empty category or year 0.
    const Result<QList<QueryVoucher>> found =
        m_store.vouchers(m_site.grade ? m_site.grade->cWjGradeNum : QString(), m_site.login ? m_site.login->giAccYear : 0,
                         m_first->currentIndex() + 1, m_last->currentIndex() + 1, m_rights);
    // A failure is logged and shown but does not return: the code below then sizes the grid to its
    // caption row and disables the voucher buttons.
    if (!found.ok()) {
        logged(lcAllocation(), found.error(), u"listing the vouchers"_s);
        MessageService::current().message(found.error().detail.isEmpty() ? found.error().text() : found.error().detail,
                                          MessageService::Icon::Critical, u"凭证查询"_s);
    } else {
        m_rows = found.value();
    }
    ui::GridModel& model = m_grid->gridModel();
    m_grid->setRows(int(m_rows.size()) + 1);
    for (int i = 0; i < m_rows.size(); ++i) {
        const QueryVoucher& v = m_rows[i];
        // The cells stand in the order of Column. The link fills both the business number and the
        // link column, and a voucher with sign A and number 12 shows as A-12.
        const QStringList cells = {v.businessDate.toString(Qt::ISODate),
                                   v.business,
                                   v.link,
                                   v.maker,
                                   v.billDate.toString(Qt::ISODate),
                                   v.link,
                                   QString::number(v.month),
                                   v.number.sign + u'-' + QString::number(v.number.number),
                                   stateText(v)};
        for (int c = 0; c < ColumnCount; ++c) {
            // The text goes to grid row i + 1, below the caption row, while the model is given the
            // plain index i for the colour.
            m_grid->setTextMatrix(i + 1, c, cells[c]);
            if (v.red)
                model.setForeColor(i, c, QColor(255, 0, 0));
        }
    }
    // Makes the first voucher current, so the commands have a target straight after a fill.
    if (!m_rows.isEmpty()) {
        m_grid->setRow(1);
        m_grid->setCol(0);
    }
    // Delete, reverse, bill and voucher need a row; help and exit stay usable on an empty list.
    for (int position : {2, 3, 4, 5})
        m_buttons.value(position)->setEnabled(!m_rows.isEmpty());
}

// The pointer goes into m_rows and holds only until the next LoadPZ, so callers must finish with
// it before they refill.
const QueryVoucher* frmPZSearch::current() const
{
    const int row = m_grid->row();
    return row >= 1 && row <= m_rows.size() ? &m_rows[row - 1] : nullptr;
}

// Dereferences m_site.tasks without a test: each caller has to check it first.
VoucherChangeEnv frmPZSearch::changeEnv()
{
    VoucherChangeEnv env{m_store, *m_site.tasks, m_site.voucherClaim, m_notifier, {},
                         m_site.login ? m_site.login->giAccYear : 0, m_rights};
    // Only an explicit Yes lets the change go on; closing the question in another way counts as a
    // refusal.
    env.confirm = [](const QString& question) {
        return MessageService::current().message(question, MessageService::Icon::Information,
                                                 MessageService::defaultTitle(), MessageService::Buttons::YesNo) ==
               MessageService::Answer::Yes;
    };
    return env;
}

void frmPZSearch::deleteVoucher()
{
    const QueryVoucher* v = current();
    if (!v || !m_site.tasks)
        return;
    // Stale refills the list just as Deleted does; after other outcomes the rows stay as they are.
    const VoucherDeletion::Outcome out = VoucherDeletion(changeEnv()).remove(v->link);
    if (out == VoucherDeletion::Outcome::Deleted || out == VoucherDeletion::Outcome::Stale)
        LoadPZ();
}

void frmPZSearch::reverseVoucher()
{
    const QueryVoucher* v = current();
    // Login and category are dereferenced below without further tests, so both are required here.
    if (!v || !m_site.tasks || !m_site.login || !m_site.grade)
        return;
    // Has to come before the reversal is built, which is given voucherRun.
    if (m_site.identifyRun)
        m_site.identifyRun(m_site.voucherRun);
    const shell::LoginContext& login = *m_site.login;
    ReversalContext context;
    context.grade = m_site.grade->cWjGradeNum;
    context.period = login.giPeriod;
    context.businessDate = login.bizDate();
    // The period comes from the business date through the calendar, and from the login when there
    // is no calendar.
    context.datePeriod = m_site.calendar ? m_site.calendar->periodOfDate(context.businessDate) : login.giPeriod;
    context.operatorName = login.gcOperator;
    context.money = m_site.grade->cMoney;
    context.localCurrency = login.gcLocalCurName;
    // The reversal calls this back with its voucher service; the dialog runs modally and is gone
    // before the callback returns.
    VoucherReversal reversal(changeEnv(), context, m_site.voucherRun, [this](voucher::VoucherService& service) {
        ui::VoucherDialog dialog(service, this);
        MessageService::current().exec(dialog);
    });
    if (reversal.reverse(v->link) == VoucherReversal::Outcome::Reversed)
        LoadPZ();
}

void frmPZSearch::showBill()
{
    const QueryVoucher* v = current();
    if (!v || !m_site.tasks)
        return;
    // Red vouchers are turned away before TaskBegin, so this early return leaves no task open.
    if (v->red) {
        MessageService::current().message(u"无此单据!"_s, MessageService::Icon::Critical, u"联查单据"_s);
        return;
    }
    if (!m_site.tasks->TaskBegin(u"WA04022"_s))
        return;
    // From here to TaskEnd there is no return: the flag is cleared and the task ended even when
    // the site offers no way to show the document.
    bDj = true;
    const int month = m_site.calendar ? m_site.calendar->periodOfDate(v->businessDate) : v->month;
    if (m_site.showSourceDocument)
        m_site.showSourceDocument(*v, month, this);
    bDj = false;
    m_site.tasks->TaskEnd(u"WA04022"_s);
}

void frmPZSearch::showVoucher()
{
    const QueryVoucher* v = current();
    if (!v || !m_site.tasks)
        return;
    // The environment lives only for this check; a refusal ends the command before a voucher
    // service is made.
    if (VoucherChangeEnv env = changeEnv(); !mayTouchVoucher(env, v->link))
        return;
    const int period = m_site.calendar ? m_site.calendar->periodOfDate(v->billDate) : v->number.period;
    // A missing right does not stop the command here; the answer is handed to the voucher dialog.
    const bool mayView = m_site.tasks && m_site.tasks->HasRight(u"WA04021"_s);
    voucher::VoucherService service(m_store.database());
    ui::VoucherDialog::view(service, mayView, u"WA"_s, period, v->business, v->link, this);
    raise();
    activateWindow();
}

void frmPZSearch::help()
{
    shell::ShowHelpPage(m_site.helpFolder(), kHelpPage);
}

bool frmPZSearch::eventFilter(QObject* watched, QEvent* event)
{
    // A right click on the toolbar opens the caption menu, and the toolbar is then updated with
    // the choice. The event is swallowed even without a main window, so no other menu appears.
    if (watched == m_toolbar && event->type() == QEvent::ContextMenu) {
        if (m_site.main) {
            m_site.main->toolbarCaptions().MnuInit(m_toolbar);
            m_site.main->showPopup(u"popper9"_s, this, static_cast<QContextMenuEvent*>(event)->globalPos());
            m_site.main->toolbarCaptions().ChangTbr(*this, m_toolbar, m_grid, nullptr, true);
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace wj::allocation
