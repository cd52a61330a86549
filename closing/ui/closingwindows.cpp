/*
 * Puts the month-end, year-end, reversal and category-summary dialogs on screen and hooks them
 * into the shell. installClosingWindows waits for the main window, fills a ClosingSite with
 * pointers into the run, and registers hooks that build a dialog on the stack and execute it
 * modally. The dialogs hold little logic: they collect a choice, pass it to a closing class built
 * from the site, and stay open when that class reports no success. Those classes talk back to the
 * user through the prompt objects given to them. The reversal and summary dialogs also end a shell
 * task when they close, so the task id has to stay with the dialog that finishes the work.
 */
#include "closing/ui/closingwindows.h"

#include "closing/categorysummary.h"
#include "closing/clearzero.h"
#include "closing/closingperiod.h"
#include "closing/monthend.h"
#include "closing/monthreversal.h"
#include "closing/yearend.h"
#include "closing/ui/interfacewindows.h"
#include "platform/core/log.h"
#include "platform/portal/portallogin.h"
#include "platform/ui/messageservice.h"
#include "setup/categorycommands.h"
#include "setup/ui/categoryui.h"
#include "shell/loginstate.h"
#include "shell/menumodel.h"
#include "shell/menustates.h"
#include "shell/moduleregistries.h"
#include "shell/portalports.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "shell/ui/windowhelpers.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QFont>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

namespace wj::closing {

using namespace Qt::Literals::StringLiterals;
using Service = ui::MessageService;

namespace {

constexpr int kMonthEndHelp = 36310100;
constexpr int kYearEndHelp = 36310200;
constexpr int kReSettleHelp = 36310106;
// Ended in done() of frmSelGrd or frmReSettle, whichever of the two closes last.
const QString kReverseTask = u"WA0113"_s;
const QString kSummaryTask = u"WA0108"_s;

// The return after the switch covers a value outside the enumerators. The switch has no default,
// so compilers that check enum switches can point out a newly added icon.
Service::Icon serviceIcon(Message::Icon icon)
{
    switch (icon) {
    case Message::Icon::None: return Service::Icon::None;
    case Message::Icon::Information: return Service::Icon::Information;
    case Message::Icon::Warning: return Service::Icon::Warning;
    case Message::Icon::Critical: return Service::Icon::Critical;
    }
    return Service::Icon::None;
}

QPushButton* button(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// Word wrap is switched on here, and notes() depends on it: without wrapping, the fixed width it
// sets would cut a note off instead of breaking it.
QLabel* label(const QString& name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    return l;
}

// A frame of four notes. The blanks inside a note break its line where they
// stand: each note is as wide as its widest run of text between them, so what
// follows the blanks starts the next line, and no gap shows.
QGroupBox* notes(const QString& name, const QString& caption, const QStringList& lines, QWidget* parent)
{
    // Two or more blanks mark a break; a single blank stays inside its run and counts towards its
    // width.
    static const QRegularExpression blanks(u" {2,}"_s);
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(name);
    auto* column = new QVBoxLayout(frame);
    int n = 0;
    for (const QString& line : lines) {
        QLabel* note = label(u"%1Line%2"_s.arg(name).arg(++n), line, frame);
        const QFontMetricsF metrics(note->font());
        qreal widest = 0;
        for (const QString& run : line.split(blanks))
            widest = std::max(widest, metrics.horizontalAdvance(run));
        // Rounded up plus one pixel, because a label even a fraction narrower than its widest run
        // would wrap inside that run. A widest run of 83.2 gives 84 + 1 = 85.
        note->setFixedWidth(int(std::ceil(widest)) + 1);
        column->addWidget(note);
    }
    column->addStretch();
    return frame;
}

// Built afresh for each use, so nothing is carried from one call to the next. The db, login and
// calendar pointers are dereferenced and must be set; portal and registry are passed on as
// pointers.
MonthReversal reversalOf(const ClosingSite& site)
{
    return MonthReversal(*site.db, *site.login, *site.login, *site.calendar, site.portal, site.registry);
}

// The portal's period through the run's login object, asked at each use: a
// new start-up brings a new one.
class RunPortalPeriod final : public PortalPeriod
{
public:
    explicit RunPortalPeriod(shell::ModuleRun& run)
        : m_run(run)
    {}
    std::optional<int> stored() override
    {
        // The login object is fetched on every call instead of being kept, since a pointer held
        // across a new start-up would refer to the old one. With no login the answer is nullopt,
        // which callers must tell apart from a stored period.
        portal::PortalLogin* login = m_run.portalLogin();
        return login ? LoginPortalPeriod(*login).stored() : std::nullopt;
    }
    Status store(int period) override
    {
        portal::PortalLogin* login = m_run.portalLogin();
        // Unlike stored(), a missing login is an error here, so a caller cannot take an unwritten
        // period for a written one.
        if (!login)
            return Error{ErrorKind::Other, u"no portal login"_s, {}};
        return LoginPortalPeriod(*login).store(period);
    }

private:
    shell::ModuleRun& m_run;
};

// The run's task gate, made after the main window: asked at each use.
class RunTasks final : public shell::TaskGate
{
public:
    explicit RunTasks(shell::ModuleRun& run)
        : m_run(run)
    {}
    // Without a gate the answer is false, so a task is refused and a right denied until the run
    // has one.
    bool TaskBegin(const QString& id) override { return m_run.taskGate() && m_run.taskGate()->TaskBegin(id); }
    bool TaskEnd(const QString& id) override { return m_run.taskGate() && m_run.taskGate()->TaskEnd(id); }
    bool HasRight(const QString& id) override { return m_run.taskGate() && m_run.taskGate()->HasRight(id); }

private:
    shell::ModuleRun& m_run;
};

// Lives as a child of the main window, with the site its windows use.
class ClosingHolder : public QObject
{
public:
    // The site handed to the windows points at this object's own portal and tasks members, so the
    // holder must live as long as the registered hooks can run. The object name is what
    // installClosingWindows looks for to avoid installing twice.
    ClosingHolder(shell::ModuleRun& run, QObject* parent)
        : QObject(parent)
        , portal(run)
        , tasks(run)
    {
        setObjectName(u"wjClosingWindows"_s);
    }
    RunPortalPeriod portal;
    RunTasks tasks;
    ClosingSite site;
};

} // namespace

bool MessagePrompts::ask(const QString& text)
{
    // Closing the question or answering anything but Yes counts as no.
    return Service::current().message(text, Service::Icon::Question, Service::defaultTitle(),
                                      Service::Buttons::YesNo)
        == Service::Answer::Yes;
}

void MessagePrompts::tell(const Message& message)
{
    // An empty title is replaced by the service's default, so closing classes may leave it out.
    Service::current().message(message.text, serviceIcon(message.icon),
                               message.title.isEmpty() ? Service::defaultTitle() : message.title);
}

// ---- frmEndOfMonthProcess

frmEndOfMonthProcess::frmEndOfMonthProcess(ClosingSite site, QWidget* parent)
    : QDialog(parent)
    , m_site(site)
{
    const shell::LoginContext& login = *m_site.login;
    setObjectName(u"frmEndOfMonthProcess"_s);
    setWindowTitle(u"月末处理"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setup::setFixedTwips(this, 5850, 3900);

    auto* frame3 = new QGroupBox(u"当前会计期间："_s, this);
    frame3->setObjectName(u"Frame3"_s);
    auto* label9 = label(u"Label9"_s,
                         QString::number(login.giAccYear) + u"年度"_s + QString::number(login.giMonth) + u"月"_s,
                         frame3);
    QFont bold = label9->font();
    bold.setPointSizeF(10.5);
    bold.setBold(true);
    label9->setFont(bold);
    label9->setAlignment(Qt::AlignCenter);
    // Both radio buttons have frame3 as parent, which is what makes them exclude each other;
    // moving one to another parent would let both be checked.
    m_option1 = new QRadioButton(u"月末处理"_s, frame3);
    m_option1->setObjectName(u"Option1"_s);
    m_option2 = new QRadioButton(u"年末处理"_s, frame3);
    m_option2->setObjectName(u"Option2"_s);
    auto* periodColumn = new QVBoxLayout(frame3);
    periodColumn->addWidget(label9);
    periodColumn->addSpacing(8);
    periodColumn->addWidget(m_option1);
    periodColumn->addWidget(m_option2);
    periodColumn->addStretch();

    m_frame1 = notes(u"Frame1"_s, u"月末处理"_s,
                     {u"1、将本月工资明细表置为不可    修改状态。"_s, u"2、自动生成下月工资明细表。"_s,
                      u"3、新增或删除人员不会对本月     数据产生影响。"_s, u"4、不影响系统其它功能的执行。"_s},
                     this);
    m_frame2 = notes(u"Frame2"_s, u"年末处理"_s,
                     {u"1、将本年工资明细表置为不可     修改状态。"_s, u"2、自动生成下年工资数据库。"_s,
                      u"3、新增或删除人员不会对本年     数据产生影响。"_s, u"4、不影响系统其它功能的执行。"_s},
                     this);
    // Both frames lie on the same spot.
    auto* spot = new QGridLayout;
    // The grid cell is shared, so the click handlers must show one frame and hide the other; with
    // both visible they would be drawn over each other.
    spot->addWidget(m_frame1, 0, 0);
    spot->addWidget(m_frame2, 0, 0);

    m_confirm = button(u"Command1"_s, u"确 认"_s, this);
    auto* cancel = button(u"Command2"_s, u"取 消"_s, this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_confirm);
    buttons->addWidget(cancel);
    auto* top = new QHBoxLayout;
    top->addWidget(frame3, 2);
    top->addLayout(spot, 3);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addLayout(buttons);

    connect(m_option1, &QRadioButton::clicked, this, &frmEndOfMonthProcess::Option1_Click);
    connect(m_option2, &QRadioButton::clicked, this, &frmEndOfMonthProcess::Option2_Click);
    connect(m_confirm, &QPushButton::clicked, this, &frmEndOfMonthProcess::Command1_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    shell::CenterForm(this);
    // The open state picks the starting choice: month-end with a category open, year-end with
    // none. The other button is hidden, and the gbOnlyGrade tests below may bring it back. These
    // tests must therefore follow this block.
    if (login.gbGradeOpen) {
        m_option1->setChecked(true);
        m_option2->hide();
        // setChecked() does not emit clicked(), so the handler is called by hand to bring the
        // frame and the help id in line with the button.
        Option1_Click();
    } else {
        m_option2->setChecked(true);
        m_option1->hide();
        Option2_Click();
    }
    if (login.gbOnlyGrade)
        m_option1->show();
    // A single category is always open: its year-end is offered in period 12.
    if (login.gbOnlyGrade && login.giPeriod == 12)
        m_option2->show();
    // Month-end is blocked once iLastMonth has reached the current month. With iLastMonth 4 and
    // giMonth 5 the dialog stays usable; with 5 and 5 the month-end notes are shown, but the
    // option and the confirm button are disabled. Neither click handler enables the confirm button
    // again.
    if (login.gGrade.iLastMonth >= login.giMonth) {
        m_option1->setChecked(true);
        Option1_Click();
        m_option1->setEnabled(false);
        m_confirm->setEnabled(false);
    }
}

void frmEndOfMonthProcess::Option1_Click()
{
    m_frame1->show();
    m_frame2->hide();
    setProperty("helpContextId", kMonthEndHelp);
}

void frmEndOfMonthProcess::Option2_Click()
{
    m_frame2->show();
    m_frame1->hide();
    setProperty("helpContextId", kYearEndHelp);
}

// Passed as a callback to the month-end and the year-end. nullopt means the user cancelled, which
// differs from a confirmed choice with nothing in it. The chooser edits the lists in place, so its
// moves remain in them after a cancel and the return value is what tells the caller.
std::optional<ClearChoice> frmEndOfMonthProcess::chooseClear(ClearZeroLists& lists)
{
    frmClearZero_c chooser(lists, this);
    if (Service::current().exec(chooser) != QDialog::Accepted)
        return std::nullopt;
    return lists.choice();
}

void frmEndOfMonthProcess::yearEnd()
{
    shell::LoginContext& login = *m_site.login;
    YearEndCarry carry(*m_site.db, login, login, {m_site.parameter10, m_site.migrate, m_site.portal});
    MessagePrompts prompts;
    // confirm() runs the whole dialogue with the user, calling back for the items to clear. False
    // leaves this dialog open so the user can try again or cancel.
    const bool close = carry.confirm(prompts, [this](ClearZeroLists& lists) { return chooseClear(lists); });
    if (!close)
        return;
    // This year is closed for good: no more options.
    if (m_site.menus && login.giLastYear == login.giAccYear + 1) {
        // Reached with, for example, giAccYear 2023 and giLastYear 2024. The comparison has to
        // follow confirm(), and the menu is disabled both in the window's own model and in the
        // portal so the two agree.
        m_site.menus->model().setEnabled(u"mnuMainTain"_s, false);
        m_site.menus->SyncPortalMenu(u"mnuMainTain"_s, false);
    }
    accept();
}

void frmEndOfMonthProcess::Command1_Click()
{
    // One button serves both jobs. The radio state decides, which is why the constructor checks a
    // button before the dialog can be confirmed.
    if (m_option2->isChecked()) {
        yearEnd();
        return;
    }
    shell::LoginContext& login = *m_site.login;
    MonthEnd monthEnd(*m_site.db, login, login, *m_site.calendar, m_site.portal);
    MessagePrompts prompts;
    const bool close = monthEnd.confirm(prompts, [this](ClearZeroLists& lists) { return chooseClear(lists); });
    if (!close)
        return;
    // Menus are refreshed after a successful close and before the dialog goes away; a site without
    // menus skips this step.
    if (m_site.menus)
        m_site.menus->SetGradeMenus();
    accept();
}

// ---- frmClearZero_c

frmClearZero_c::frmClearZero_c(ClearZeroLists& lists, QWidget* parent)
    : QDialog(parent)
    , m_lists(lists)
{
    setObjectName(u"frmClearZero_c"_s);
    setWindowTitle(u"选择清零项目"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setup::setFixedTwips(this, 6300, 4200);

    auto* heading = label(u"Label1"_s, u"请选择清零项目..."_s, this);
    m_list1 = new QListWidget(this);
    m_list1->setObjectName(u"List1"_s);
    // Extended selection lets several rows move in one click; selectedRows() gathers them.
    m_list1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list2 = new QListWidget(this);
    m_list2->setObjectName(u"List2"_s);
    m_list2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* all = button(u"Command1"_s, u">>"_s, this);
    auto* some = button(u"Command2"_s, u">"_s, this);
    auto* back = button(u"Command3"_s, u"<"_s, this);
    auto* none = button(u"Command4"_s, u"<<"_s, this);
    m_keep = new QCheckBox(u"保存本次选择结果"_s, this);
    m_keep->setObjectName(u"ChkSaveSel"_s);
    auto* confirm = button(u"Command5"_s, u"确认"_s, this);
    confirm->setDefault(true);
    auto* cancel = button(u"Command6"_s, u"取消"_s, this);

    auto* moves = new QVBoxLayout;
    moves->addStretch();
    for (QPushButton* b : {all, some, back, none})
        moves->addWidget(b);
    moves->addStretch();
    auto* listsRow = new QHBoxLayout;
    listsRow->addWidget(m_list1, 1);
    listsRow->addLayout(moves);
    listsRow->addWidget(m_list2, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_keep);
    bottom->addStretch();
    bottom->addWidget(confirm);
    bottom->addWidget(cancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(heading);
    main->addLayout(listsRow, 1);
    main->addLayout(bottom);

    connect(all, &QPushButton::clicked, this, &frmClearZero_c::Command1_Click);
    connect(some, &QPushButton::clicked, this, &frmClearZero_c::Command2_Click);
    connect(back, &QPushButton::clicked, this, &frmClearZero_c::Command3_Click);
    connect(none, &QPushButton::clicked, this, &frmClearZero_c::Command4_Click);
    connect(confirm, &QPushButton::clicked, this, &frmClearZero_c::Command5_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    shell::CenterForm(this);
    // The box starts from the state held in the lists and is written back in Command5_Click, so a
    // cancel leaves the stored setting as it was.
    m_keep->setChecked(m_lists.keep());
    refill();
}

// Rebuilds both widgets from the lists after every move. Row i of a widget must be entry i of
// notChosen() or chosen(), because the move handlers pass bare row numbers back; sorting a widget
// on its own would move the wrong items. Clearing also drops the selection.
void frmClearZero_c::refill()
{
    const auto fill = [](QListWidget* list, const QList<ClearItem>& items) {
        list->clear();
        for (const ClearItem& item : items) {
            auto* entry = new QListWidgetItem(item.name, list);
            entry->setData(Qt::UserRole, item.id);
        }
    };
    fill(m_list1, m_lists.notChosen());
    fill(m_list2, m_lists.chosen());
}

namespace {

// Rows come out in ascending order whatever order they were clicked in: clicking row 3 and then
// row 1 gives 1, 3. No selection gives an empty list.
QList<int> selectedRows(const QListWidget* list)
{
    QList<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            rows << i;
    return rows;
}

} // namespace

void frmClearZero_c::Command1_Click()
{
    m_lists.chooseAll();
    refill();
}

void frmClearZero_c::Command2_Click()
{
    // The rows refer to the lists as they stand before the move, so they are read first and the
    // widgets refilled afterwards.
    m_lists.choose(selectedRows(m_list1));
    refill();
}

void frmClearZero_c::Command3_Click()
{
    m_lists.unchoose(selectedRows(m_list2));
    refill();
}

void frmClearZero_c::Command4_Click()
{
    m_lists.unchooseAll();
    refill();
}

void frmClearZero_c::Command5_Click()
{
    // Only the keep flag is left to store: the moves were applied to the shared lists as they were
    // made.
    m_lists.setKeep(m_keep->isChecked());
    accept();
}

// ---- frmSelGrd

frmSelGrd::frmSelGrd(ClosingSite site, QWidget* parent)
    : QDialog(parent)
    , m_site(site)
{
    setObjectName(u"frmSelGrd"_s);
    setWindowTitle(u"反结账"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setup::setFixedTwips(this, 5400, 3600);

    auto* frame = new QGroupBox(u"请选择反结账工资类别："_s, this);
    frame->setObjectName(u"Frame1"_s);
    m_list = new QListWidget(frame);
    m_list->setObjectName(u"lstGrd"_s);
    auto* inFrame = new QVBoxLayout(frame);
    inFrame->addWidget(m_list);
    m_ok = button(u"cmdOK"_s, u"确 定"_s, this);
    m_ok->setDefault(true);
    auto* cancel = button(u"cmdCancel"_s, u"取 消"_s, this);
    auto* buttons = new QVBoxLayout;
    buttons->addSpacing(16);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* main = new QHBoxLayout(this);
    main->addWidget(frame, 1);
    main->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &frmSelGrd::cmdOK_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    shell::CenterForm(this);
    // Read while the dialog is being built, so with no entries the message appears before the
    // dialog does. OK is then disabled and cancelling is the way out.
    const Result<QList<MonthReversal::Entry>> entries = reversalOf(m_site).categories();
    for (const MonthReversal::Entry& e : entries.valueOr()) {
        auto* item = new QListWidgetItem(e.text, m_list);
        // The row shows the entry's text, while the category number travels in the user data;
        // cmdOK_Click reads the number from there and does not parse the text.
        item->setData(Qt::UserRole, e.number);
    }
    if (m_list->count() > 0) {
        m_list->setCurrentRow(0);
    } else {
        MessagePrompts().tell(MonthReversal::noCategoryMessage());
        m_ok->setEnabled(false);
    }
}

void frmSelGrd::cmdOK_Click()
{
    const QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    const QString number = item->data(Qt::UserRole).toString();
    // Checked again for the chosen category on OK. A refusal names the category and keeps the
    // dialog open so another can be picked.
    if (!reversalOf(m_site).WjGRADEDEAL(number)) {
        MessagePrompts().tell(MonthReversal::notReversibleMessage(number));
        return;
    }
    m_chosen = number;
    // Must be set before accept(), because accept() runs done(), which reads the flag. Set later,
    // the reversal task would be ended here although frmReSettle still needs it.
    m_handedOver = true;
    accept();
}

// QDialog sends accept, reject and closing the window through done(), so one place covers them. A
// category handed over leaves the task running for frmReSettle to end; otherwise it ends here.
void frmSelGrd::done(int result)
{
    if (!m_handedOver && m_site.tasks)
        m_site.tasks->TaskEnd(kReverseTask);
    QDialog::done(result);
}

// ---- frmReSettle

frmReSettle::frmReSettle(ClosingSite site, const QString& cWjGrade, QWidget* parent)
    : QDialog(parent)
    , m_site(site)
    , m_category(cWjGrade)
{
    setObjectName(u"frmReSettle"_s);
    setWindowTitle(u"反结账"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setProperty("helpContextId", kReSettleHelp);
    setup::setFixedTwips(this, 5400, 2700);

    auto* frame = new QGroupBox(this);
    frame->setObjectName(u"Frame1"_s);
    auto* month = label(u"Lblmon"_s, reversalOf(m_site).monthLabel(m_category), frame);
    auto* warning = label(u"Label1"_s, u"执行本功能,系统将自动清空该月已完成的工资变动数据!"_s, frame);
    auto* inFrame = new QVBoxLayout(frame);
    inFrame->addWidget(month);
    inFrame->addWidget(warning);
    auto* ok = button(u"cmdOK"_s, u"确 定"_s, this);
    ok->setDefault(true);
    auto* cancel = button(u"cmdCancel"_s, u"取 消"_s, this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(frame, 1);
    main->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &frmReSettle::cmdOK_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    shell::CenterForm(this);
}

void frmReSettle::cmdOK_Click()
{
    MessagePrompts prompts;
    const MonthReversal::Outcome outcome = reversalOf(m_site).confirm(m_category, prompts);
    // A failure keeps the dialog open for another attempt. The remaining outcomes close it, and
    // the menus are refreshed just for an actual reversal with a category open.
    if (outcome == MonthReversal::Outcome::Failed)
        return;
    // The reopened month's commands, as the month-end sets them after its close.
    if (outcome == MonthReversal::Outcome::Reversed && m_site.menus && m_site.login->gbGradeOpen)
        m_site.menus->SetGradeMenus();
    accept();
}

// Ends the task on OK and on cancel alike, whether the dialog came after the chooser or was opened
// directly for a fixed category.
void frmReSettle::done(int result)
{
    if (m_site.tasks)
        m_site.tasks->TaskEnd(kReverseTask);
    QDialog::done(result);
}

// ---- frmHZwj

namespace {

// The summary's questions and messages through the message service; the Help
// button of a conflict opens its help page.
class SummaryMessages final : public SummaryPrompts
{
public:
    SummaryMessages(QProgressBar* busy, QList<QWidget*> controls, QString appPath)
        : m_busy(busy)
        , m_controls(std::move(controls))
        , m_appPath(std::move(appPath))
    {}
    bool confirm(const QString& text, const QString& title) override
    {
        return Service::current().message(text, Service::Icon::Question, title, Service::Buttons::OkCancel)
            == Service::Answer::Ok;
    }
    void tell(const Message& message) override { MessagePrompts().tell(message); }
    void conflict(const Message& message, int helpContext) override
    {
        // The message is shown once: choosing Help opens the page and then returns to the summary
        // without asking again.
        if (Service::current().message(message.text, serviceIcon(message.icon), message.title,
                                       Service::Buttons::OkHelp, 1)
            == Service::Answer::Help)
            shell::ShowHelpPage(m_appPath, QString::number(helpContext));
    }
    void busy(bool on) override
    {
        // Disabling the controls, Cancel included, keeps the user from changing the ticks or
        // closing the dialog during the rebuild. A call with false restores them and hides the
        // bar.
        for (QWidget* w : m_controls)
            w->setEnabled(!on);
        m_busy->setVisible(on);
        // The rebuild holds the thread: let the indicator show before it starts.
        if (QWidget* window = m_busy->window())
            window->repaint();
    }

private:
    QProgressBar* m_busy;
    QList<QWidget*> m_controls;
    QString m_appPath;
};

CategorySummary summaryOf(const ClosingSite& site)
{
    // Stands in when the site has no registries. It is static so that a reference to it stays
    // valid after this function returns.
    static const shell::ModuleRegistries none;
    return CategorySummary(*site.db, *site.login, *site.login, site.registries ? *site.registries : none,
                           site.registry);
}

} // namespace

frmHZwj::frmHZwj(ClosingSite site, QWidget* parent)
    : QDialog(parent)
    , m_site(site)
{
    setObjectName(u"frmHZwj"_s);
    setWindowTitle(summaryOf(m_site).caption());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setProperty("helpContextId", CategorySummary::helpContext);
    setup::setFixedTwips(this, 4800, 4500);

    m_label = label(u"Label1"_s, u"请选择要汇总的工资类别："_s, this);
    m_list = new QListWidget(this);
    m_list->setObjectName(u"List1"_s);
    m_confirm = button(u"Command1"_s, u"确认"_s, this);
    m_confirm->setDefault(true);
    m_cancel = button(u"Command2"_s, u"取消"_s, this);
    // In place of the animation: a busy bar, hidden until the summary runs.
    m_busy = new QProgressBar(this);
    m_busy->setObjectName(u"Animation1"_s);
    // An equal minimum and maximum makes Qt show a moving busy indicator instead of a percentage.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->hide();

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_confirm);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(m_list, 1);
    row->addLayout(buttons);
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_label);
    main->addLayout(row, 1);
    main->addWidget(m_busy);
    connect(m_confirm, &QPushButton::clicked, this, &frmHZwj::Command1_Click);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    shell::CenterForm(this);
    const Result<QList<SummaryCategory>> categories = summaryOf(m_site).categories();
    // A failed read is logged, not shown.
    if (!categories.ok())
        logged(lcClosing(), categories.error(), u"categories to sum"_s);
    for (const SummaryCategory& c : categories.valueOr()) {
        // Number 001 with the name ABC reads "[001]ABC". The bare number is kept in the user data
        // for Command1_Click.
        auto* item = new QListWidgetItem(u'[' + c.number + u']' + c.name, m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(c.ticked ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, c.number);
    }
}

void frmHZwj::Command1_Click()
{
    // Numbers are collected in list order. An empty selection is passed on as well, leaving the
    // answer to confirm().
    QStringList ticked;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            ticked << m_list->item(i)->data(Qt::UserRole).toString();
    SummaryMessages prompts(m_busy, {m_label, m_list, m_confirm, m_cancel}, m_site.login->gcAppPath);
    const CategorySummary::Outcome out = summaryOf(m_site).confirm(ticked, prompts);
    // Overflow closes the dialog just as a finished summary does; other outcomes leave it open
    // with the ticks intact.
    if (out == CategorySummary::Outcome::Summed || out == CategorySummary::Outcome::Overflow)
        accept();
}

void frmHZwj::done(int result)
{
    if (m_site.tasks)
        m_site.tasks->TaskEnd(kSummaryTask);
    QDialog::done(result);
}

// ---- registration

void registerClosingWindows(shell::WindowRegistry& registry, const ClosingSite& site)
{
    // The hooks capture the site by value, so it must be complete before registration: pointers
    // set later would not reach them. What the pointers refer to has to outlive the hooks.
    registry.add(setup::hooks::EndOfMonthProcess, [site] {
        frmEndOfMonthProcess dialog(site);
        Service::current().exec(dialog);
    });
    registry.add(setup::hooks::ReverseGradeChooser, [site] {
        frmSelGrd chooser(site);
        Service::current().exec(chooser);
        // Without a handover the chooser has already ended the task. With one, frmReSettle takes
        // over both the category and the duty to end it.
        if (!chooser.handedOver())
            return;
        frmReSettle dialog(site, chooser.sGrds());
        Service::current().exec(dialog);
    });
    registry.add(setup::hooks::ReSettle, [site] {
        frmReSettle dialog(site, u"001"_s);
        Service::current().exec(dialog);
    });
    registry.add(shell::hooks::GradeSummary, [site] {
        frmHZwj dialog(site);
        Service::current().exec(dialog);
    });
    // Without a portal there is nothing to reconcile, so the hook is not added. A failure is
    // logged and does not interrupt opening the account.
    if (site.portal)
        registry.add(shell::hooks::AccountOpened, [site] {
            if (const Result<int> told = ClosingPeriod::reconcile(*site.db, *site.portal); !told.ok())
                logged(lcClosing(), told.error(), u"telling the portal the closed period at start-up"_s);
        });
}

void installClosingWindows(shell::ModuleRegistries& registries)
{
    registries.startUp().whenMainWindowReady(u"closing"_s, [](shell::ModuleRun& run) {
        shell::MDIMain* main = run.mainWindow();
        // Finding the named child means the windows are already installed for this main window, so
        // a repeated call does not register the hooks twice.
        if (!main || main->findChild<QObject*>(u"wjClosingWindows"_s, Qt::FindDirectChildrenOnly))
            return;
        // The main window owns the holder through Qt's parent link and deletes it with itself.
        auto* holder = new ClosingHolder(run, main);
        holder->site.db = &run.model();
        holder->site.login = &run.login();
        holder->site.calendar = &run.calendar();
        holder->site.portal = &holder->portal;
        holder->site.menus = &main->menus();
        holder->site.tasks = &holder->tasks;
        holder->site.registry = &main->registry();
        // The run is captured by reference and must outlive this callback. The login is looked up
        // at call time, and without one the result is false.
        holder->site.parameter10 = [&run](QString& text) {
            portal::PortalLogin* login = run.portalLogin();
            return login && login->Parameter(10, &text);
        };
        holder->site.migrate = [&run](db::SuiteDatabase& next) { return run.registries().migrateAccountDatabase(next); };
        holder->site.registries = &run.registries();
        // Comes after the site is filled in, because the hooks take a copy of it here.
        registerClosingWindows(main->registry(), holder->site);
        registerInterfaceWindows(run);
    });
}

} // namespace wj::closing
