/*
 * Lets the operator find rows of a grid by person or by department, with exact lists or fuzzy
 * text. ShowPsnLocate() closes an open dialog, creates the new one, fills it through Form_Load()
 * and shows it modeless. The confirm button gathers the visible panel into a LocateRequest and
 * passes it to m_locate, whose outcome decides between a message, a jump to one row and stepping
 * through several. The dialog deletes itself on close, and openDialog() holds the single shared
 * pointer that tells other windows whether one is open.
 */
#include "shell/ui/frmpersonlocate_c.h"

#include "platform/core/log.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgridaccess.h"
#include "platform/ui/gridhelpers.h"
#include "platform/ui/messageservice.h"
#include "shell/ui/windowhelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;
using Icon = ui::MessageService::Icon;

namespace {

// The one pointer to the open dialog, shared by the free functions below and closeEvent(). As a
// QPointer it also turns null when the dialog is destroyed without being closed, for example
// together with its parent.
QPointer<frmPersonLocate_c>& openDialog()
{
    static QPointer<frmPersonLocate_c> dialog;
    return dialog;
}

const QString dialogTitle = u"部门/人员定位"_s;

// Returns the widget with its own type, so that creating, naming and assigning fit in one
// expression.
template <class W>
W* named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

QComboBox* list(QWidget* parent, const QString& name, bool editable = false)
{
    auto* box = named(new QComboBox(parent), name);
    box->setEditable(editable);
    box->setMinimumWidth(160);
    return box;
}

void message(const QString& text, const QString& title = ui::MessageService::defaultTitle())
{
    ui::MessageService::current().message(text, Icon::Information, title, ui::MessageService::Buttons::Ok, 0, true);
}

// A list, or nothing when it could not be read (the reason logged).
template<typename T> T listed(const Result<T>& read, const QString& doing)
{
    if (!read.ok())
        logged(lcShell(), read.error(), doing);
    return read.valueOr();
}

} // namespace

frmPersonLocate_c::frmPersonLocate_c(ui::FlexGrid& grid, const QString& option, bool allPersons, LocateSource source,
                                     QWidget* parent)
    : frmPersonLocate_c(grid, LocateColumns::fromOption(option), allPersons, std::move(source), parent)
{
}

// The grid is held by reference and must outlive the dialog. m_locate is built from the member
// m_columns, which works because the class declares m_columns before it. The boxes are still empty
// after construction; Form_Load() fills them.
frmPersonLocate_c::frmPersonLocate_c(ui::FlexGrid& grid, LocateColumns columns, bool allPersons, LocateSource source,
                                     QWidget* parent)
    : QDialog(parent), m_grid(grid), m_columns(columns), m_allPersons(allPersons), m_source(std::move(source)),
      m_locate(m_columns)
{
    setObjectName(u"frmPersonLocate_c"_s);
    setWindowTitle(dialogTitle);
    // Closing deletes the object, so it must be created with new, and callers must not use their
    // pointer after a close.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowIcon(moduleIcon());

    m_byPerson = named(new QRadioButton(u"按人员定位"_s, this), u"optPerson"_s);
    m_byDept = named(new QRadioButton(u"按部门定位"_s, this), u"optDept"_s);
    m_fuzzy = named(new QCheckBox(u"模糊定位"_s, this), u"chkFuzzy"_s);

    m_panels = named(new QStackedWidget(this), u"panels"_s);
    // Each call appends a page to the stack, so the order of the four calls below fixes the page
    // numbers: 0 exact person, 1 fuzzy person, 2 exact department, 3 fuzzy department. showPanel()
    // relies on these numbers.
    const auto panel = [&](const QString& name, const QString& title) {
        auto* box = named(new QGroupBox(title, m_panels), name);
        box->setLayout(new QGridLayout);
        m_panels->addWidget(box);
        return box;
    };
    // The cast holds because panel() gives every box a QGridLayout before any row is added.
    const auto row = [](QGroupBox* box, int at, QLabel* label, QWidget* field) {
        auto* g = static_cast<QGridLayout*>(box->layout());
        g->addWidget(label, at, 0);
        g->addWidget(field, at, 1);
    };

    QGroupBox* psnExact = panel(u"framePsn"_s, u"人员"_s);
    m_psnDept = list(psnExact, u"cboPsnDept"_s);
    m_psnName = list(psnExact, u"cboPsnName"_s);
    m_psnNum = list(psnExact, u"cboPsnNum"_s);
    row(psnExact, 0, new QLabel(u"部门名称："_s, psnExact), m_psnDept);
    row(psnExact, 1, new QLabel(u"人员姓名："_s, psnExact), m_psnName);
    row(psnExact, 2, new QLabel(u"人员编号："_s, psnExact), m_psnNum);

    QGroupBox* psnFuzzy = panel(u"framePsnFuzzy"_s, u"人员"_s);
    m_fuzzyDept = list(psnFuzzy, u"cboFuzzyDept"_s, true);
    m_txtName = named(new QLineEdit(psnFuzzy), u"txtPsnName"_s);
    m_txtNum = named(new QLineEdit(psnFuzzy), u"txtPsnNum"_s);
    m_lblFuzzyDept = new QLabel(u"部门名称："_s, psnFuzzy);
    m_lblName = new QLabel(u"人员姓名："_s, psnFuzzy);
    m_lblNum = new QLabel(u"人员编号："_s, psnFuzzy);
    row(psnFuzzy, 0, m_lblFuzzyDept, m_fuzzyDept);
    row(psnFuzzy, 1, m_lblName, m_txtName);
    row(psnFuzzy, 2, m_lblNum, m_txtNum);

    QGroupBox* deptExact = panel(u"frameDept"_s, u"部门"_s);
    m_deptCode = list(deptExact, u"cboDeptCode"_s);
    m_deptName = list(deptExact, u"cboDeptName"_s);
    m_deptGrade = list(deptExact, u"cboDeptGrade"_s);
    row(deptExact, 0, new QLabel(u"部门编号："_s, deptExact), m_deptCode);
    row(deptExact, 1, new QLabel(u"部门名称："_s, deptExact), m_deptName);
    row(deptExact, 2, new QLabel(u"人员类别："_s, deptExact), m_deptGrade);

    QGroupBox* deptFuzzy = panel(u"frameDeptFuzzy"_s, u"部门"_s);
    m_txtDeptCode = named(new QLineEdit(deptFuzzy), u"txtDeptCode"_s);
    m_txtDeptName = named(new QLineEdit(deptFuzzy), u"txtDeptName"_s);
    m_txtDeptGrade = named(new QLineEdit(deptFuzzy), u"txtDeptGrade"_s);
    m_lblDeptCode = new QLabel(u"部门编号："_s, deptFuzzy);
    row(deptFuzzy, 0, m_lblDeptCode, m_txtDeptCode);
    row(deptFuzzy, 1, new QLabel(u"部门名称："_s, deptFuzzy), m_txtDeptName);
    row(deptFuzzy, 2, new QLabel(u"人员类别："_s, deptFuzzy), m_txtDeptGrade);

    m_ok = named(new QPushButton(u"确 认"_s, this), u"cmdOK"_s);
    m_ok->setDefault(true);
    m_cancel = named(new QPushButton(u"取 消"_s, this), u"cmdCancel"_s);
    const auto arrow = [&](const QString& name, QStyle::StandardPixmap pixmap) {
        auto* b = named(new QPushButton(this), name);
        b->setIcon(style()->standardIcon(pixmap));
        // Without this a focused arrow button would take over the Enter key from the confirm
        // button.
        b->setAutoDefault(false);
        b->hide();
        return b;
    };
    m_first = arrow(u"cmdFirst"_s, QStyle::SP_MediaSkipBackward);
    m_previous = arrow(u"cmdPrevious"_s, QStyle::SP_MediaSeekBackward);
    m_next = arrow(u"cmdNext"_s, QStyle::SP_MediaSeekForward);
    m_last = arrow(u"cmdLast"_s, QStyle::SP_MediaSkipForward);

    auto* options = new QHBoxLayout;
    options->addWidget(m_byPerson);
    options->addWidget(m_byDept);
    options->addWidget(m_fuzzy);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_first, m_previous, m_next, m_last})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(options);
    main->addWidget(m_panels);
    main->addLayout(buttons);

    // One radio button is enough: the two exclude each other as siblings, so choosing the
    // department one also toggles this one.
    connect(m_byPerson, &QRadioButton::toggled, this, &frmPersonLocate_c::showPanel);
    connect(m_fuzzy, &QCheckBox::toggled, this, &frmPersonLocate_c::showPanel);
    connect(m_ok, &QPushButton::clicked, this, &frmPersonLocate_c::cmdOK_Click);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::close);
    connect(m_first, &QPushButton::clicked, this, &frmPersonLocate_c::cmdFirst_Click);
    connect(m_previous, &QPushButton::clicked, this, &frmPersonLocate_c::cmdPrevious_Click);
    connect(m_next, &QPushButton::clicked, this, &frmPersonLocate_c::cmdNext_Click);
    connect(m_last, &QPushButton::clicked, this, &frmPersonLocate_c::cmdLast_Click);
    // Code and name lists keep the same position.
    connect(m_deptCode, &QComboBox::activated, m_deptName, &QComboBox::setCurrentIndex);
    // activated comes only from a choice by the operator, not from setCurrentIndex(), so the
    // two-way connections do not call each other in a loop.
    connect(m_deptName, &QComboBox::activated, m_deptCode, &QComboBox::setCurrentIndex);
    connect(m_psnNum, &QComboBox::activated, m_psnName, &QComboBox::setCurrentIndex);
    connect(m_psnName, &QComboBox::activated, m_psnNum, &QComboBox::setCurrentIndex);
    connect(m_psnDept, &QComboBox::activated, this, &frmPersonLocate_c::refillPersons);

    // The filter watches the input fields for focus, to tell the operator at once when the grid
    // lacks the matching column.
    for (QWidget* w : QList<QWidget*>{m_psnDept, m_psnName, m_psnNum, m_fuzzyDept, m_txtName, m_txtNum, m_deptCode,
                                      m_deptName, m_deptGrade, m_txtDeptCode, m_txtDeptName, m_txtDeptGrade})
        w->installEventFilter(this);
}

frmPersonLocate_c::~frmPersonLocate_c() = default;

// The pointer is cleared here and not left to the deletion, which Qt defers to the event loop, so
// gbLocateOpen() is false as soon as the dialog closes. The comparison keeps a dialog from
// clearing a pointer that belongs to another one.
void frmPersonLocate_c::closeEvent(QCloseEvent* event)
{
    if (openDialog() == this)
        openDialog() = nullptr;
    QDialog::closeEvent(event);
}

// Runs once, after construction and before showing: the lists are appended to without being
// cleared first. It fills the boxes, then switches off what the grid's columns cannot support, and
// last picks the panel.
void frmPersonLocate_c::Form_Load()
{
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().topLeft());

    // A list the database cannot give stays empty, as the dialog has always shown it;
    // the reason goes to the log.
    QStringList categories;
    // Stays false without a database or when the rows cannot be read, and then the lists below
    // stay empty.
    bool anyRows = false;
    m_depts.clear();
    if (m_source.db) {
        db::SuiteDatabase& db = *m_source.db;
        m_depts = listed(locateDepts(db, m_source.category, m_source.rights),
                         u"reading the locate dialog's departments"_s);
        categories = listed(locatePersonCategories(db), u"reading the person categories"_s);
        anyRows = answerOr(locateActiveRows(db, m_source.category, m_source.month), false, lcShell(),
                           u"looking for the month's payroll rows"_s);
    }
    m_byPerson->setChecked(true);
    if (!m_depts.isEmpty() && anyRows) {
        // The four boxes are filled in the same pass, so one position means the same department in
        // each of them. The pairing of the code and name boxes depends on that.
        for (const LocateDept& d : m_depts) {
            m_deptCode->addItem(d.code);
            m_deptName->addItem(d.name);
            m_psnDept->addItem(d.name);
            m_fuzzyDept->addItem(d.name);
        }
        m_deptGrade->addItems(categories);
        // A combo box selects its first item when it is filled. Going back to -1 leaves the
        // current text empty, which cmdOK_Click() reads as nothing chosen.
        for (QComboBox* box : {m_deptCode, m_deptName, m_psnDept, m_deptGrade})
            box->setCurrentIndex(-1);
        m_fuzzyDept->setCurrentIndex(-1);
        m_fuzzyDept->setEditText(QString());
        for (QLineEdit* box : {m_txtName, m_txtNum, m_txtDeptCode, m_txtDeptName, m_txtDeptGrade})
            box->clear();
    }
    // The fuzzy department search takes only the name and the category, so the code field cannot
    // be used.
    m_txtDeptCode->setEnabled(false);
    m_lblDeptCode->setEnabled(false);

    // Without these columns only the fuzzy person search is left, and its department field goes
    // too. Name and number then depend on their own columns: with name = 1 and number = -1 the
    // name field and the confirm button stay usable and the number field is disabled. With both at
    // -1 the confirm button is disabled as well.
    if (!m_columns.hasDeptOrCategory()) {
        m_byPerson->setChecked(true);
        m_byPerson->setEnabled(false);
        m_byDept->setEnabled(false);
        m_fuzzy->setChecked(true);
        m_fuzzy->setEnabled(false);
        m_fuzzyDept->setEnabled(false);
        m_lblFuzzyDept->setEnabled(false);
        if (m_columns.name < 0) {
            m_txtName->setEnabled(false);
            m_lblName->setEnabled(false);
        }
        if (m_columns.number < 0) {
            m_txtNum->setEnabled(false);
            m_lblNum->setEnabled(false);
        }
        if (m_columns.name < 0 && m_columns.number < 0)
            m_ok->setEnabled(false);
    }
    showPanel();
}

// Maps the two switches to the page order set in the constructor: department with fuzzy gives page
// 3, person without it page 0. Reordering the panels there means changing the numbers here.
void frmPersonLocate_c::showPanel()
{
    const bool person = m_byPerson->isChecked();
    const bool fuzzy = m_fuzzy->isChecked();
    m_panels->setCurrentIndex(person ? (fuzzy ? 1 : 0) : (fuzzy ? 3 : 2));
}

// Turns the chosen position into a name and the name into the department code that the query
// needs. With no code found or no database the query is skipped and both lists end up empty.
void frmPersonLocate_c::refillPersons(int deptIndex)
{
    m_psnName->clear();
    m_psnNum->clear();
    const QString name = m_psnDept->itemText(deptIndex);
    QString code;
    for (const LocateDept& d : m_depts)
        if (d.name == name) {
            code = d.code;
            break;
        }
    QList<LocatePerson> persons;
    if (m_source.db && !code.isEmpty())
        persons = listed(locatePersons(*m_source.db, m_source.category, m_source.month, code, m_allPersons,
                                       m_source.rights),
                         u"reading the department's persons"_s);
    // Number and name are added in step, so that choosing in one list can select the same position
    // in the other.
    for (const LocatePerson& p : persons) {
        m_psnNum->addItem(p.number);
        m_psnName->addItem(p.name);
    }
    m_psnName->setCurrentIndex(-1);
    m_psnNum->setCurrentIndex(-1);
}

// Runs from the timer set in eventFilter(). An exact list loses its selection, so it no longer
// counts as a condition, while text fields and the editable list keep their text. Focus moves to
// the cancel button, away from the field that caused the message.
void frmPersonLocate_c::missingColumn(QWidget* field)
{
    message(u"表格没有此类信息  ！"_s, dialogTitle);
    if (auto* box = qobject_cast<QComboBox*>(field))
        if (!box->isEditable())
            box->setCurrentIndex(-1);
    m_cancel->setFocus();
}

// Finds the grid column behind the field that gets the focus; a negative column leads to
// missingColumn(). For example, with category = -1 a click into the category list brings up the
// message. The event itself is still passed on, so the field takes the focus normally first.
bool frmPersonLocate_c::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        auto* w = static_cast<QWidget*>(watched);
        // Zero counts as an existing column, so a widget not named below causes no message.
        int col = 0;
        if (w == m_psnDept || w == m_fuzzyDept || w == m_deptName || w == m_txtDeptName)
            col = m_columns.dept;
        else if (w == m_psnName || w == m_txtName)
            col = m_columns.name;
        else if (w == m_psnNum || w == m_txtNum)
            col = m_columns.number;
        else if (w == m_deptGrade || w == m_txtDeptGrade)
            col = m_columns.category;
        else if (w == m_deptCode || w == m_txtDeptCode)
            col = -1;
        // The dialog is the timer's context object, so the queued call is dropped if the dialog is
        // destroyed first.
        if (col < 0) {
            // After the focus change has settled, so that moving it on holds.
            QTimer::singleShot(0, this, [this, w] { missingColumn(w); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Checks that there is something to search for, builds the request from the visible panel and acts
// on the outcome. Outcomes that leave the dialog open let the operator change the condition or
// step on; the others close it.
void frmPersonLocate_c::cmdOK_Click()
{
    // Ticking fuzzy counts as a choice by itself, so blank fuzzy fields still reach confirm(),
    // which has its own outcome for an empty condition. An exact search needs text in at least one
    // of the six lists, including those on the hidden panel.
    bool chosen = m_fuzzy->isChecked();
    for (QComboBox* box : {m_psnDept, m_psnName, m_psnNum, m_deptCode, m_deptName, m_deptGrade})
        chosen = chosen || !box->currentText().isEmpty();
    // Without a department list nothing is searched, not even by a fuzzy name, and no message
    // appears.
    if (!chosen || m_depts.isEmpty())
        return;

    LocateRequest request;
    request.by = m_byPerson->isChecked() ? LocateRequest::By::Person : LocateRequest::By::Department;
    request.fuzzy = m_fuzzy->isChecked();
    if (request.by == LocateRequest::By::Person) {
        if (request.fuzzy) {
            request.dept = m_fuzzyDept->currentText();
            request.name = m_txtName->text();
            request.number = m_txtNum->text();
        } else {
            request.dept = m_psnDept->currentText();
            request.name = m_psnName->currentText();
            request.number = m_psnNum->currentText();
        }
    } else if (request.fuzzy) {
        request.dept = m_txtDeptName->text();
        request.category = m_txtDeptGrade->text();
    } else {
        // The request carries no code. A department picked by its code is still found, because
        // that choice also selected its name in the paired list.
        request.dept = m_deptName->currentText();
        request.category = m_deptGrade->currentText();
    }

    const ui::FlexGridAccess grid(m_grid);
    // confirm() goes first because currentRow() and matches() below read the result it leaves in
    // m_locate.
    switch (m_locate.confirm(grid, request)) {
    case PersonLocate::Outcome::NoDeptColumn:
        message(u"表格没有部门信息,请用模糊定位！"_s, dialogTitle);
        // Clearing the person lists means that another confirm does nothing until the operator
        // chooses again or ticks fuzzy.
        if (request.by == LocateRequest::By::Person)
            for (QComboBox* box : {m_psnDept, m_psnName, m_psnNum})
                box->setCurrentIndex(-1);
        else
            m_deptName->setCurrentIndex(-1);
        m_cancel->setFocus();
        return;
    case PersonLocate::Outcome::EmptyCondition:
        m_grid.setRow(1);
        m_grid.setRow(2);
        return;
    case PersonLocate::Outcome::NoRows:
    case PersonLocate::Outcome::NoMatch:
        message(u"表格无满足条件的记录！ "_s);
        close();
        return;
    // The grid moves before the dialog closes. close() only schedules the deletion, so the members
    // stay valid until this handler returns.
    case PersonLocate::Outcome::OneMatch:
        ui::LocateGridCell(m_grid, m_locate.currentRow(), 0);
        close();
        return;
    case PersonLocate::Outcome::Stepping:
        ui::LocateGridCell(m_grid, m_locate.currentRow(), 0);
        message(u"表格有满足条件的 "_s + QString::number(m_locate.matches().size()) + u"条记录！"_s);
        enterStepping();
        return;
    }
}

// A one-way change: nothing here enables the search fields again, so a new search needs a new
// dialog. The cancel button is left out of the list and remains the way to leave.
void frmPersonLocate_c::enterStepping()
{
    for (QPushButton* b : {m_first, m_previous, m_next, m_last})
        b->show();
    for (QWidget* w : QList<QWidget*>{m_byPerson, m_byDept, m_fuzzy, m_psnDept, m_psnName, m_psnNum, m_fuzzyDept,
                                      m_txtName, m_txtNum, m_deptCode, m_deptName, m_deptGrade, m_txtDeptCode,
                                      m_txtDeptName, m_txtDeptGrade, m_ok})
        w->setEnabled(false);
    // Stepping begins at the first match, so there is nothing to go back to yet.
    m_first->setEnabled(false);
    m_previous->setEnabled(false);
    m_next->setEnabled(true);
    m_last->setEnabled(true);
}

// The callers move m_locate while evaluating the argument, so canGoBack() and canGoOn() already
// describe the new position here. The dialog is then activated again, ready for the next step from
// the keyboard.
void frmPersonLocate_c::stepTo(int row)
{
    ui::LocateGridCell(m_grid, row, 0);
    m_first->setEnabled(m_locate.canGoBack());
    m_previous->setEnabled(m_locate.canGoBack());
    m_next->setEnabled(m_locate.canGoOn());
    m_last->setEnabled(m_locate.canGoOn());
    activateWindow();
}

void frmPersonLocate_c::cmdFirst_Click()
{
    stepTo(m_locate.first());
}

void frmPersonLocate_c::cmdPrevious_Click()
{
    stepTo(m_locate.previous());
}

void frmPersonLocate_c::cmdNext_Click()
{
    stepTo(m_locate.next());
}

void frmPersonLocate_c::cmdLast_Click()
{
    stepTo(m_locate.last());
}

frmPersonLocate_c* ShowPsnLocate(ui::FlexGrid& grid, const QString& option, LocateSource source, bool allPersons,
                                 QWidget* parent)
{
    return ShowPsnLocate(grid, LocateColumns::fromOption(option), std::move(source), allPersons, parent);
}

// The old dialog goes first, so at most one is registered. The new one is registered before it
// loads, so gbLocateOpen() is already true during the queries. The returned pointer does not pass
// ownership, and the grid has to stay alive until the dialog is closed; windows ensure that
// through UnloadPsnLocate().
frmPersonLocate_c* ShowPsnLocate(ui::FlexGrid& grid, LocateColumns columns, LocateSource source, bool allPersons,
                                 QWidget* parent)
{
    UnloadPsnLocate();
    auto* dialog = new frmPersonLocate_c(grid, columns, allPersons, std::move(source), parent);
    openDialog() = dialog;
    dialog->Form_Load();
    dialog->show();
    return dialog;
}

void UnloadPsnLocate()
{
    // The shared pointer is cleared before close(), so code that runs during the closing already
    // sees no open dialog. The local copy keeps the address for the call.
    if (frmPersonLocate_c* dialog = openDialog()) {
        openDialog() = nullptr;
        dialog->close();
    }
}

bool gbLocateOpen()
{
    return !openDialog().isNull();
}

// Null when no dialog is open. The result should be fetched anew for each use, since a close by
// the operator ends the object's life.
frmPersonLocate_c* openPsnLocate()
{
    return openDialog();
}

} // namespace wj::shell
