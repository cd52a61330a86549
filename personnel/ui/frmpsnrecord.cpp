/*
 * Runs the personnel list window: a toolbar, a title band with the person count, and a grid of
 * persons. The constructor only builds the controls; load() must follow, because it opens the list
 * and fills the grid. The rows and the current position live in m_list, and showList() copies them
 * into m_model, which the grid displays. Add, batch add, edit and replace each take the task
 * WA03013, run a modal dialog, refresh the grid through MFPsnGridlist() and give the task back.
 * Services such as main, tasks and print may be absent, so their use is guarded.
 */
#include "personnel/ui/frmpsnrecord.h"
#include "personnel/batchadd.h"
#include "personnel/ui/frmpsnfilter.h"
#include "personnel/ui/frmpsnmultisel.h"
#include "personnel/ui/frmpsnreplace.h"
#include "platform/core/log.h"
#include "setup/personcategorystore.h"

#include "platform/core/log.h"
#include "platform/ui/columnfit.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgridaccess.h"
#include "platform/ui/gridprinter.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/windowmessages.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/ui/captionedtoolbar.h"
#include "shell/menumodel.h"
#include "shell/menustates.h"
#include "shell/portalports.h"
#include "shell/printrun.h"
#include "shell/ui/frmpersonlocate_c.h"
#include "shell/ui/frmwait.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/printkeys.h"
#include "shell/ui/windowhelpers.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>
#include <QMouseEvent>
#include <QStyle>
#include <QToolBar>

namespace wj::personnel {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

// The person categories for the filter and the replace; the reason shown, and logged, when unreadable.
QList<setup::PersonCategory> personCategories(db::SuiteDatabase& db, QString* error)
{
    // *error is written only when the read fails, so callers detect a failure by testing that
    // string, not by an empty list.
    const Result<QList<setup::PersonCategory>> grades = setup::PersonCategoryStore(db).read();
    if (!grades.ok())
        *error = logged(lcPersonnel(), grades.error(), u"reading the person categories"_s).text();
    return grades.valueOr();
}

// The seventeen entries; separators at 4, 7 and 15.
const shell::ToolbarKey kButtons[] = {
    {u"print", u"打印", QStyle::SP_FileDialogDetailedView},
    {u"preview", u"预览", QStyle::SP_FileDialogContentsView, u"打印预览"},
    {u"Export", u"输出", QStyle::SP_DialogSaveButton, u"数据输出"},
    {},
    {u"In", u"导入", QStyle::SP_ArrowDown, u"数据导入"},
    {u"out", u"导出", QStyle::SP_ArrowUp, u"数据导出"},
    {},
    {u"add", u"增加", QStyle::SP_FileIcon, u"增加人员"},
    {u"batchadd", u"批增", QStyle::SP_FileDialogNewFolder, u"批量从职员档案中引入人员"},
    {u"edit", u"修改", QStyle::SP_FileDialogListView, u"人员信息修改"},
    {u"del", u"删除", QStyle::SP_TrashIcon, u"删除人员"},
    {u"replace", u"替换", QStyle::SP_BrowserReload, u"数据替换"},
    {u"filter", u"筛选", QStyle::SP_FileDialogInfoView, u"数据筛选"},
    {u"locate", u"定位", QStyle::SP_FileDialogToParent, u"人员/部门定位"},
    {},
    {u"help", u"帮助", QStyle::SP_DialogHelpButton},
    {u"exit", u"退出", QStyle::SP_DialogCloseButton},
};

} // namespace

// The order matters: the list is built on the store, and buildWindow() hands m_model to the grid,
// so all three must exist before it runs. The rows are not opened here; load() does that and can
// report a failure.
frmPsnrecord::frmPsnrecord(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setObjectName(u"frmPsnrecord"_s);
    // Closing the window deletes it, so it must be created with new, and a pointer kept elsewhere
    // dangles after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    m_store = std::make_unique<PersonStore>(*m_services.db);
    ListContext c = ListContext::of(*m_services.login, *m_services.grade);
    // Without an authList callback there is no restriction by department.
    c.depts = m_services.authList ? m_services.authList(true) : shell::AuthList::all();
    m_list = std::make_unique<PersonList>(*m_store, c);
    m_model = new PersonListModel(this);
    buildWindow();
}

frmPsnrecord::~frmPsnrecord() = default;

// Creates the controls and connects them, but places nothing: the toolbar, band and grid get their
// geometry in layoutControls(). The loop has to fill m_buttons before the connects below, since
// looking up an unknown key with [] would insert a null action.
void frmPsnrecord::buildWindow()
{
    setWindowTitle(u"人员档案"_s);
    m_toolbar = shell::captionedToolbar(this, kButtons);
    m_toolbar->installEventFilter(this);
    for (QAction* a : shell::toolbarKeyActions(m_toolbar, kButtons)) {
        if (!a)
            continue;
        // Actions are filed under their object name, the same keys as in kButtons; the later
        // lookups in this class depend on those strings.
        m_buttons.insert(a->objectName(), a);
        // Every press first closes an open locate dialog.
        connect(a, &QAction::triggered, this, [] { shell::UnloadPsnLocate(); });
    }
    // Qt runs the slots of one signal in the order they were connected. Because these connects
    // come after the loop, the locate dialog is already closed when the button's own work starts.
    connect(m_buttons[u"print"_s], &QAction::triggered, this, [this] { printList(shell::PrintService::Print); });
    connect(m_buttons[u"preview"_s], &QAction::triggered, this, [this] { printList(shell::PrintService::Preview); });
    connect(m_buttons[u"Export"_s], &QAction::triggered, this, [this] { printList(shell::PrintService::Export); });
    connect(m_buttons[u"In"_s], &QAction::triggered, this, &frmPsnrecord::DataIn);
    connect(m_buttons[u"out"_s], &QAction::triggered, this, &frmPsnrecord::DataOut);
    connect(m_buttons[u"add"_s], &QAction::triggered, this, &frmPsnrecord::Addpsn);
    connect(m_buttons[u"batchadd"_s], &QAction::triggered, this, &frmPsnrecord::BathchAddpsn);
    connect(m_buttons[u"edit"_s], &QAction::triggered, this, &frmPsnrecord::Editpsn);
    connect(m_buttons[u"del"_s], &QAction::triggered, this, [this] {
        QAction* del = m_buttons[u"del"_s];
        // Delpsn() opens modal messages, so the button is off until it returns. It comes back
        // according to readOnly(), not simply on, so a read-only list never regains its delete
        // button here.
        del->setEnabled(false);
        Delpsn();
        del->setEnabled(!m_list->readOnly());
    });
    connect(m_buttons[u"locate"_s], &QAction::triggered, this, &frmPsnrecord::locate);
    connect(m_buttons[u"replace"_s], &QAction::triggered, this, &frmPsnrecord::replaceData);
    connect(m_buttons[u"filter"_s], &QAction::triggered, this, &frmPsnrecord::filterList);
    connect(m_buttons[u"help"_s], &QAction::triggered, this,
            [this] { shell::ShowHelpPage(m_services.login->gcAppPath, u"36020100"_s); });
    // The shortcut works only while the focus is in this window or one of its children, so other
    // open windows can have their own F1. It triggers the help action itself and thus also closes
    // the locate dialog.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(f1, &QShortcut::activated, m_buttons[u"help"_s], &QAction::trigger);
    connect(m_buttons[u"exit"_s], &QAction::triggered, this, [this] { shell::closeWindow(this); });

    m_picture1 = new QWidget(this);
    m_picture1->setObjectName(u"Picture1"_s);
    m_picture1->setAutoFillBackground(true);
    m_picture1->installEventFilter(this);
    auto* band = new QHBoxLayout(m_picture1);
    band->setContentsMargins(6, 2, 6, 2);
    m_title = new QLabel(u"人  员  档  案"_s, m_picture1);
    m_title->setObjectName(u"Label1"_s);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(14.25);
    titleFont.setBold(true);
    titleFont.setUnderline(true);
    m_title->setFont(titleFont);
    m_title->setStyleSheet(u"color: blue;"_s);
    m_count = new QLabel(m_picture1);
    m_count->setObjectName(u"Label2"_s);
    band->addStretch(1);
    band->addWidget(m_title);
    band->addStretch(1);
    band->addWidget(m_count);

    m_grid = new ui::FlexGrid(this);
    m_grid->setObjectName(u"MFPsnGrid"_s);
    m_grid->setDataModel(m_model);
    // Mouse presses in a scroll area arrive at its viewport, not at the grid widget, so the filter
    // has to sit there for eventFilter() to see right clicks on the rows.
    m_grid->viewport()->installEventFilter(this);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->setDefaultSectionSize(
        ui::FlexGrid::twipsToPixels(m_services.login->gLayout.iRowHeight, logicalDpiY()));
    connect(m_grid, &QAbstractItemView::clicked, this, [this] {
        m_grid->setHighLight(ui::FlexGrid::HighLight::Never);
        m_grid->setFocusRect(true);
    });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &frmPsnrecord::Editpsn);
    m_access = std::make_unique<ui::FlexGridAccess>(*m_grid);

    m_picture2 = new QWidget(this);
    m_picture2->setObjectName(u"Picture2"_s);
    m_picture2->hide();
    m_printer = new ui::GridPrinter(this);
}

// Puts the captions from kButtons back on the buttons. Entries without a key are separators and
// are skipped. "edit" needs its own case, otherwise a read-only list would show 修改 for a card that
// only views.
void frmPsnrecord::LoadTbrCap()
{
    for (const shell::ToolbarKey& b : kButtons)
        if (b.key) {
            // The result is used without a null test, which holds as long as buildWindow() has
            // filed an action for each key of kButtons.
            QAction* a = m_buttons.value(QString::fromUtf16(b.key));
            // "edit" views the persons of a month that may not change.
            if (a->objectName() == u"edit"_s && m_list->readOnly())
                a->setText(u"查看"_s);
            else
                a->setText(QString::fromUtf16(b.caption));
        }
}

// Returns false in all cases so that load() can report and leave in one statement. Clearing
// m_taskHeld keeps closeEvent() from ending WA0301 a second time.
bool frmPsnrecord::fail(const QString& reason)
{
    ui::WindowMessages(this).message(reason, MessageService::Icon::Critical, u"人员档案"_s);
    if (m_taskHeld && m_services.tasks)
        m_services.tasks->TaskEnd(u"WA0301"_s);
    m_taskHeld = false;
    return false;
}

// Returns false, after a message, when the list cannot be opened; FrmVisible is then not set here.
// Meant to run once per window: the category is appended to the existing title, so a second call
// would repeat the suffix.
bool frmPsnrecord::load()
{
    // 1
    shell::CenterForm(this);
    LoadTbrCap();
    // 2
    const bool mayChange = !m_list->readOnly();
    // Only the commands that change data go off in a read-only list. "edit" stays usable and is
    // relabelled below, because the card also serves for viewing.
    for (const QString& key : {u"add"_s, u"batchadd"_s, u"del"_s, u"replace"_s, u"In"_s})
        m_buttons[key]->setEnabled(mayChange);
    QAction* edit = m_buttons[u"edit"_s];
    edit->setText(mayChange ? u"修改"_s : u"查看"_s);
    edit->setToolTip(mayChange ? u"人员信息修改"_s : u"人员信息查看"_s);
    if (m_services.main) {
        shell::MenuModel& menus = m_services.main->menuModel();
        for (const QString& item : {u"mnuAddPsn"_s, u"mnuDelPsn"_s}) {
            menus.setEnabled(item, mayChange);
            m_services.main->menus().SyncPortalMenu(item, mayChange);
        }
        if (QAction* item = m_services.main->menuAction(u"mnuPsnEdit"_s))
            item->setText(mayChange ? u"修改(&E)"_s : u"查看(&E)"_s);
        // 3
        m_services.main->toolbarCaptions().ChangTbr(*this, m_toolbar, m_grid, nullptr, false);
    }
    // 4
    Status opened = m_list->prepare();
    // open() runs only after a successful prepare(), and opened keeps whichever error came first
    // for the message below.
    if (opened.ok())
        opened = m_list->open();
    if (!opened.ok())
        return fail(logged(lcPersonnel(), opened.error(), u"opening the personnel list"_s).text());
    // 5, 7
    layoutGrid();
    // The rows were just read by open(), so false avoids reading them a second time.
    MFPsnGridlist(false);
    // 8
    FrmVisible = true;
    // Margins that cannot be read are logged and no more; the window stays usable without them.
    if (m_services.print)
        if (const Status margins = m_services.print->margins.MarginInit(RTPrn1(), kPrintTable); !margins.ok())
            logged(lcPersonnel(), margins.error(), u"reading the print margins"_s);
    // 9
    setWindowTitle(windowTitle() + u"-(工资类别："_s + m_services.grade->cWjGradeNum + u' '
                   + m_services.grade->cWjGradeName + u')');
    return true;
}

// Fits the grid to the list's current fields. The fields go into the model first, since the loop
// over columnCount() must already cover the extra columns. Call it again whenever the fields were
// re-read, as RefreshPsnGrid() does.
void frmPsnrecord::layoutGrid()
{
    QStringList names;
    for (const setup::ExtraField& f : m_list->fields())
        names << f.name;
    m_model->setFields(names);
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_grid->setColWidth(c, PersonListModel::columnWidth(c));
    m_grid->horizontalHeader()->setFixedHeight(
        ui::FlexGrid::twipsToPixels(m_services.login->gLayout.iTitleRowHeight, logicalDpiY()));
}

// halfWidth only chooses between the ASCII and the full-width colon. The label's text is also
// handed to the print head by printList(), so a change of wording here shows on paper too.
void frmPsnrecord::setCount(int count, bool halfWidth)
{
    m_count->setText((halfWidth ? u"总人数:"_s : u"总人数："_s) + QString::number(count));
}

// Shows the list again and keeps the current position. With requery the rows are first read from
// the database; without it, the rows m_list already holds are shown. If the read fails, the method
// returns early and the grid keeps its old contents.
void frmPsnrecord::MFPsnGridlist(bool requery)
{
    // Reading the rows again steps the progress window per chunk, never per row.
    std::unique_ptr<shell::frmProgress> progress;
    // The progress window is created at the first step, so a read that reports no step shows none.
    // It closes when the unique_ptr goes out of scope at the end of the method.
    const auto step = [&](int done, int total) {
        if (!progress) {
            progress = std::make_unique<shell::frmProgress>(2, m_services.login->gcAppPath, this);
            progress->show();
        }
        // Starting from 100.0 keeps the division in floating point: 2000 of 8000 gives 0.0125 *
        // 2000 = 25, where integer division of 100 by 8000 would give 0.
        progress->setValue(static_cast<int>(100.0 / total * done));
    };
    // Taken before open(), which may move the position, and put back once the rows are read.
    const int keep = m_list->position();
    if (requery) {
        // The choice rests on the count from before this read: 5000 rows get an empty callback and
        // no progress window, 5001 get one.
        if (const Status opened = m_list->open(m_list->count() > 5000 ? step : std::function<void(int, int)>{});
            !opened.ok()) {
            ui::WindowMessages(this).message(logged(lcPersonnel(), opened.error(), u"reading the list"_s).text(),
                                              MessageService::Icon::Critical, u"人员档案"_s);
            return;
        }
    }
    m_list->setPosition(keep);
    showList();
}

// Copies m_list into the model without touching the database. Delpsn() calls it directly, since
// m_list is already up to date after a deletion.
void frmPsnrecord::showList()
{
    if (m_list->isEmpty()) {
        m_model->setRows({});
        setCount(0);
        return;
    }
    m_model->setRows(m_list->rows());
    // 人员编号: a long person number is shown whole.
    ui::widenToContents(*m_grid, 1);
    setCount(m_list->count());
}

// Does nothing unless FrmVisible is set, which load() does on success and closeEvent() undoes. The
// fields are refreshed before the rows, so the columns are laid out when the new rows arrive.
void frmPsnrecord::RefreshPsnGrid()
{
    if (!FrmVisible)
        return;
    if (const Status fields = m_list->refreshFields(); !fields.ok()) {
        ui::WindowMessages(this).message(logged(lcPersonnel(), fields.error(), u"reading the fields"_s).text(),
                                          MessageService::Icon::Critical, u"人员档案"_s);
        return;
    }
    layoutGrid();
    MFPsnGridlist();
}

bool frmPsnrecord::addEnabled() const
{
    return m_buttons.value(u"add"_s)->isEnabled();
}

// The row goes into the model only, not into m_list, so it lasts until the next showList()
// replaces the model's rows. For the same reason the count is taken from the model here.
void frmPsnrecord::showNewPerson(const PersonRow& row)
{
    m_model->appendProvisional(row);
    m_grid->verticalHeader()->setDefaultSectionSize(
        ui::FlexGrid::twipsToPixels(m_services.login->gLayout.iRowHeight, logicalDpiY()));
    setCount(m_model->personCount(), true);
}

// The card borrows the store owned by this window, so it must not outlive it. Its departments are
// copied from the list's context instead of being asked for again, which keeps card and list on
// the same rights.
frmpersonitem::Services frmPsnrecord::cardServices() const
{
    frmpersonitem::Services s;
    s.store = m_store.get();
    s.context = CardContext::of(*m_services.login, *m_services.grade);
    s.context.depts = m_list->context().depts;
    s.tasks = m_services.tasks;
    s.lock = m_services.lock;
    s.authList = m_services.authList;
    s.pageEdit = m_services.pageEdit;
    s.appPath = m_services.login->gcAppPath;
    return s;
}

// Sets the list's position to match the grid before showing the card. Returns Rejected when the
// card cannot be initialised; the callers ignore the result and refresh the list either way.
int frmPsnrecord::runCard(CardMode mode)
{
    frmpersonitem card(cardServices(), *this, mode, this);
    if (!card.PsnitemInit())
        return QDialog::Rejected;
    if (mode == CardMode::Add) {
        if (!m_list->isEmpty())
            m_list->moveLast();
    } else {
        // Grid rows count from 1 below the header, list positions from 0. With three persons
        // rows() is 4 and last is 3: row 2 becomes position 1 with all four buttons on, and row 3
        // goes to the last person with next and last off. With one person, row 1 is both first and
        // last, so all four go off.
        const int row = m_grid->row();
        const int last = m_grid->rows() - 1;
        if (row <= 1) {
            m_list->moveFirst();
            card.firstButton()->setEnabled(false);
            card.previousButton()->setEnabled(false);
        } else {
            m_list->setPosition(row - 1);
        }
        if (row >= last) {
            if (row > 1)
                m_list->moveLast();
            card.lastButton()->setEnabled(false);
            card.nextButton()->setEnabled(false);
        }
        card.Loadpsnmsg();
    }
    // When a showCard callback is supplied, it shows the card in place of the modal run and
    // provides the result.
    if (m_services.showCard)
        return m_services.showCard(card);
    return ui::WindowMessages(this).exec(card);
}

// A refused task ends the method before anything changes. Psnaddmode stays set through the card
// and the reload, and the task is given back only after both.
void frmPsnrecord::Addpsn()
{
    if (m_services.tasks && !m_services.tasks->TaskBegin(u"WA03013"_s))
        return;
    Psnaddmode = true;
    runCard(CardMode::Add);
    MFPsnGridlist();
    Psnaddmode = false;
    if (m_services.tasks)
        m_services.tasks->TaskEnd(u"WA03013"_s);
}

// Reads the choices, lets the operator tick persons, then inserts them. After TaskBegin() there is
// no early return: a failed read or insert shows its message and still reaches the reload and the
// TaskEnd() at the bottom.
void frmPsnrecord::BathchAddpsn()
{
    if (m_services.tasks && !m_services.tasks->TaskBegin(u"WA03013"_s))
        return;
    Psnaddmode = true;
    BatchContext context;
    context.category = m_services.grade->cWjGradeNum;
    context.accYear = m_services.login->giAccYear;
    context.month = m_services.login->giMonth;
    context.psnLen = m_services.grade->iPsn_len;
    context.depts = m_services.authList ? m_services.authList(true) : shell::AuthList::all();
    BatchStore store(*m_services.db);
    BatchAdd batch(store, context);
    const Result<QList<Department>> deptsRead = m_store->departments(context.category, context.depts);
    QString error = deptsRead.ok() ? QString() : deptsRead.error().text();
    const QList<Department> depts = deptsRead.valueOr();
    const Result<QStringList> grades = store.gradeNames();
    const Result<QString> phone = store.cellPhoneColumn();
    // One message is shown even if several reads failed, in the order departments, grades, phone
    // column.
    if (!error.isEmpty() || !grades.ok() || !phone.ok()) {
        if (error.isEmpty())
            error = (!grades.ok() ? grades.error() : phone.error()).text();
        ui::WindowMessages(this).error(error, u"人员档案"_s);
    } else {
        frmPsnMultiSel dialog(batch, depts, grades.value(), phone.value(), context.psnLen, m_services.tasks, this);
        ui::WindowMessages(this).exec(dialog);
        // The dialog only collects lines; nothing is inserted unless it set IsSel, whatever its
        // exec() returned.
        if (dialog.IsSel) {
            const BatchAdd::Outcome outcome = batch.addChosen(dialog.rows(), dialog.CellPhone);
            if (outcome.kind != BatchAdd::Outcome::Kind::Added)
                ui::WindowMessages(this).error(outcome.message(), u"人员档案"_s);
        }
    }
    MFPsnGridlist();
    Psnaddmode = false;
    if (m_services.tasks)
        m_services.tasks->TaskEnd(u"WA03013"_s);
}

// An empty list is turned away before the task is taken, so there is nothing to give back. Double
// clicks in the grid and the edit button both arrive here, also for a read-only list.
void frmPsnrecord::Editpsn()
{
    if (m_list->isEmpty())
        return;
    if (m_services.tasks && !m_services.tasks->TaskBegin(u"WA03013"_s))
        return;
    PsnEditmode = true;
    runCard(CardMode::Edit);
    MFPsnGridlist();
    PsnEditmode = false;
    if (m_services.tasks)
        m_services.tasks->TaskEnd(u"WA03013"_s);
}

void frmPsnrecord::Delpsn()
{
    if (m_list->isEmpty())
        return;
    const int line = std::max(1, m_grid->row());
    m_grid->setRow(line);
    m_grid->scrollTo(m_model->index(line - 1, 0));
    // The question is passed on as a callback, which leaves it to deletePerson() when, or whether,
    // it is asked. The tasks are passed along too, as this method takes none itself.
    const auto ask = [this] {
        return ui::WindowMessages(this).message(u"   是否删除当前人员信息？   "_s, MessageService::Icon::Question,
                                                 u"人员档案"_s, MessageService::Buttons::YesNo)
               == MessageService::Answer::Yes;
    };
    switch (m_list->deletePerson(line, ask, m_services.tasks)) {
    case PersonList::DeleteOutcome::HasData:
        ui::WindowMessages(this).message(PersonStore::hasPayrollDataText(), MessageService::Icon::Critical,
                                          u"人员档案"_s);
        return;
    case PersonList::DeleteOutcome::Failed:
        ui::WindowMessages(this).message(m_list->lastError(), MessageService::Icon::Critical, u"人员档案"_s);
        return;
    case PersonList::DeleteOutcome::MonthClosed:
        ui::WindowMessages(this).message(m_list->lastError(), MessageService::Icon::Information, u"人员档案"_s);
        return;
    case PersonList::DeleteOutcome::Deleted:
        showList();
        if (!m_list->isEmpty())
            m_grid->setRow(std::min(line, m_list->count()));
        return;
    // The operator gets no further message from this window for these outcomes, and the grid is
    // left as it was.
    case PersonList::DeleteOutcome::NotAsked:
    case PersonList::DeleteOutcome::Declined:
    case PersonList::DeleteOutcome::TaskRefused:
        return;
    }
}

// Fills the field, department and category choices shared by filter and replace. On a failure it
// shows the message itself and returns false, so callers just stop; *sources may then be partly
// filled.
bool frmPsnrecord::builderSources(BuilderSources* sources)
{
    sources->fields = builderFields(m_list->fields());
    const Result<QList<Department>> deptsRead = m_store->departments(m_list->context().category, m_list->context().depts);
    QString error = deptsRead.ok() ? QString() : deptsRead.error().text();
    const QList<Department> depts = deptsRead.valueOr();
    QList<setup::PersonCategory> grades;
    // Skipped after a failed department read, so the first error is not overwritten.
    if (error.isEmpty())
        grades = personCategories(*m_services.db, &error);
    if (!error.isEmpty()) {
        ui::WindowMessages(this).message(error, MessageService::Icon::Critical, u"人员档案"_s);
        return false;
    }
    for (const Department& d : depts)
        sources->departments << d.name;
    for (const setup::PersonCategory& g : grades)
        sources->grades << g.name;
    return true;
}

void frmPsnrecord::filterList()
{
    BuilderSources sources;
    if (!builderSources(&sources))
        return;
    frmPsnfilter dialog(*m_list, sources, m_services.login->gcAppPath, this);
    if (ui::WindowMessages(this).exec(dialog) != QDialog::Accepted)
        return;
    // The dialog worked on m_list itself, so only the display needs renewing.
    MFPsnGridlist(false);
    activateWindow();
    m_grid->setFocus();
}

// Failures show a message and fall through to the TaskEnd() at the bottom instead of returning, so
// the task is not left held.
void frmPsnrecord::replaceData()
{
    if (m_services.tasks && !m_services.tasks->TaskBegin(u"WA03013"_s))
        return;
    frmPsnreplace::Services s;
    if (builderSources(&s.sources)) {
        // builderSources() keeps only the names; the replace dialog needs the whole Department and
        // PersonCategory records, hence the second read.
        const Result<QList<Department>> deptsRead =
            m_store->departments(m_list->context().category, m_list->context().depts);
        QString error = deptsRead.ok() ? QString() : deptsRead.error().text();
        s.departments = deptsRead.valueOr();
        if (error.isEmpty())
            s.grades = personCategories(*m_services.db, &error);
        if (!error.isEmpty()) {
            ui::WindowMessages(this).message(error, MessageService::Icon::Critical, u"人员档案"_s);
        } else {
            PsnReplaceStore store(*m_services.db);
            ReplaceContext context;
            context.category = m_list->context().category;
            context.month = m_list->context().month;
            context.accYear = m_list->context().accYear;
            context.bizDate = m_services.login->bizDate();
            context.depts = m_list->context().depts;
            PsnReplace replace(store, context);
            // The dialog gets a bare pointer to a local object. It is declared after store and
            // replace, so it is destroyed before them and the pointer stays valid for its whole
            // life.
            s.replace = &replace;
            s.entries = replaceEntries(m_list->fields());
            s.accountName = m_services.login->gcAccName;
            s.tasks = m_services.tasks;
            s.appPath = m_services.login->gcAppPath;
            frmPsnreplace dialog(std::move(s), this);
            ui::WindowMessages(this).exec(dialog);
            if (dialog.replaced()) {
                // The replace may have moved persons out of any filter: everyone again.
                if (const Status all = m_list->clearFilter(); !all.ok())
                    ui::WindowMessages(this).message(
                        logged(lcPersonnel(), all.error(), u"reading the list after the replace"_s).text(),
                        MessageService::Icon::Critical, u"人员档案"_s);
                // clearFilter() has already read the list, so no further query is made.
                MFPsnGridlist(false);
                activateWindow();
                m_grid->setFocus();
            }
        }
    }
    if (m_services.tasks)
        m_services.tasks->TaskEnd(u"WA03013"_s);
}

void frmPsnrecord::printList(int mode)
{
    if (!m_services.print)
        return;
    // The callback fills the head when the print run asks for it, using the count exactly as the
    // label shows it.
    shell::runPrintKey(m_services.print->service, *this, kPrintTable, mode, [this](shell::PrnHead& head) {
        m_list->fillPrintHead(head, m_count->text());
        return true;
    });
}

void frmPsnrecord::locate()
{
    shell::UnloadPsnLocate();
    shell::LocateSource source;
    source.db = m_services.db;
    source.category = m_services.grade->cWjGradeNum;
    source.month = m_services.login->giMonth;
    const shell::AuthList& depts = m_list->context().depts;
    // Codes are passed only for a restricted operator; with rights to all departments,
    // source.rights is left as constructed.
    if (!depts.isAll())
        source.rights = depts.codes();
    shell::ShowPsnLocate(*m_grid, u"1324"_s, source, true, this);
}

QObject* frmPsnrecord::previewOwner()
{
    return m_services.main ? static_cast<QObject*>(m_services.main) : this;
}

print::PrintControl& frmPsnrecord::RTPrn1()
{
    return *m_printer;
}

print::GridAccess* frmPsnrecord::printGrid()
{
    return m_access.get();
}

// Serves the toolbar, the title band and the grid's viewport. A right click opens a popup, and any
// other button on the toolbar refreshes its captions through ClsChangeTbr. Only the popup on the
// grid or band swallows the event; the rest passes on, so toolbar buttons still work.
bool frmPsnrecord::eventFilter(QObject* watched, QEvent* event)
{
    // Captions switched on or off (文本标识) change the buttons' height: the
    // toolbar takes it and what lies below moves with it.
    if (shell::toolbarWantsOtherHeight(watched, event, m_toolbar))
        layoutControls();
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton && m_services.main) {
            if (watched == m_toolbar) {
                m_services.main->showToolbarPopup(*this, this, m_toolbar, m_grid, nullptr,
                                                  mouse->globalPosition().toPoint());
            } else if (watched == m_grid->viewport() || watched == m_picture1) {
                m_services.main->showPopup(u"popper"_s, this, mouse->globalPosition().toPoint());
                return true;
            }
        } else if (watched == m_toolbar && m_services.main) {
            shell::ClsChangeTbr& tbr = m_services.main->toolbarCaptions();
            tbr.MnuInit(m_toolbar);
            tbr.ChangTbr(*this, m_toolbar, m_grid, nullptr, true);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmPsnrecord::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

// Places the children by hand, as the window has no layout manager. The sizes in gLayout are
// twips, 1440 to the inch, so at 96 dpi x(315) is 21 pixels and x(60) is 4.
void frmPsnrecord::layoutControls()
{
    if (m_services.main)
        m_services.main->toolbarCaptions().ResizeInit(m_toolbar);
    const shell::Layout& l = m_services.login->gLayout;
    const auto x = [this](int twips) { return ui::FlexGrid::twipsToPixels(twips, logicalDpiX()); };
    const int toolbarHeight = m_toolbar->sizeHint().height();
    m_toolbar->setGeometry(0, 0, width(), toolbarHeight);
    const int bandHeight = std::max(m_picture1->sizeHint().height(), x(l.iHeaderHeight) / 2);
    const int top = toolbarHeight + bandHeight;
    // While Picture2 is hidden, the grid gets its height.
    const int strip = m_picture2->isVisible() ? x(315) : 0;
    // The present size is the fallback: below the minimum width or height the grid stops shrinking
    // and is cut off by the window edge.
    int gridWidth = m_grid->width();
    int gridHeight = m_grid->height();
    if (width() > x(l.iMinWidth))
        gridWidth = width() - x(l.iMargin);
    // At 96 dpi, with a height of 600, a top of 80 and no strip, the grid gets 600 - 80 - 0 - 4 =
    // 516 pixels.
    if (height() > x(l.iMinHeight))
        gridHeight = height() - top - strip - x(60);
    m_grid->setGeometry(x(l.iMargin) / 2, top, gridWidth, gridHeight);
    m_picture1->setGeometry(m_grid->x(), toolbarHeight, gridWidth, bandHeight);
    m_picture2->setGeometry(m_grid->x(), top + gridHeight - x(20), gridWidth, x(315));
}

// Undoes what the open window holds: the locate dialog, the menu states, the task WA0301 if still
// held, and FrmVisible, so a later RefreshPsnGrid() does nothing. A failure to save the margins is
// logged and does not stop the close.
void frmPsnrecord::closeEvent(QCloseEvent* event)
{
    shell::UnloadPsnLocate();
    if (m_services.main)
        m_services.main->menus().SetGradeMenus();
    if (m_taskHeld && m_services.tasks)
        m_services.tasks->TaskEnd(u"WA0301"_s);
    m_taskHeld = false;
    FrmVisible = false;
    if (m_services.print)
        if (const Status margins = m_services.print->margins.MarginSave(RTPrn1(), kPrintTable); !margins.ok())
            logged(lcPersonnel(), margins.error(), u"saving the print margins"_s);
    QWidget::closeEvent(event);
}

} // namespace wj::personnel
