/*
 * Leads the user through two dialogs to a condition report: first the columns, then up to five
 * condition rows. ConditionStep1 holds its lists in a ConditionColumnChoice and redraws them from
 * it after a move; ConditionStep2 collects the rows, hands them to ConditionReport::confirm and
 * accepts when the outcome is Ready. ConditionWizard::run ties the two together, keeps at most one
 * first step per kind, and turns the confirmed result into a request for showResult. Until that
 * request is handed on, the result tables are run's to drop.
 */
#include "reports/analysis/ui/conditionsteps.h"

#include "platform/core/log.h"
#include "platform/ui/columnfit.h"
#include "platform/ui/messageservice.h"
#include "reports/analysis/ui/conditionresultwindow.h"
#include "shell/portalports.h"
#include "shell/session.h"
#include "reports/manager/ui/reportgrid.h"
#include "shell/ui/windowhelpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

using Kind = ConditionReportKind;

// Sizes are in twips, 1440 to the inch, so 6300 is 4.375 inches. The order matters: setFixedSize
// freezes the size just set, and centring needs the final size. CustomizeWindowHint turns off the
// default title bar hints, so the title and close button are asked for by name.
void fixedDialog(QDialog* dialog, int widthTwips, int heightTwips)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    placeTwips(dialog, 0, 0, widthTwips, heightTwips);
    dialog->setFixedSize(dialog->size());
    shell::CenterForm(dialog);
}

QPushButton* pushButton(const QString& text, const char16_t* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromUtf16(name));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // whichever has the focus. With this off, Enter is left to a button made default explicitly,
    // as the second step does with its confirm button.
    b->setAutoDefault(false);
    return b;
}

QLabel* label(const QString& text, const char16_t* name, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromUtf16(name));
    return l;
}

} // namespace

ConditionStep1::ConditionStep1(ConditionSource source, QWidget* parent)
    : QDialog(parent)
    , m_choice(std::move(source))
{
    const Kind kind = m_choice.source().kind;
    const bool statistics = kind == Kind::Statistics;
    setObjectName(kind == Kind::Summary ? u"frmTJHZB"_s : statistics ? u"frmTJTJB"_s : u"frmTJMXB"_s);
    setWindowTitle(kind == Kind::Summary ? u"条件汇总表"_s : statistics ? u"查看条件统计表"_s : u"条件明细表"_s);
    fixedDialog(this, 6300, 4500);

    placeTwips(label(statistics ? u"请从下列栏目中选定若干栏目进行条件统计"_s : u"请从下列栏目中选定若干栏目进行条件汇总"_s,
                     u"Label1", this),
               240, 120, 5800, 300);
    placeTwips(label(statistics ? u"可选项目："_s : u"可选栏目："_s, u"Label2", this), 240, 480, 2400, 260);
    placeTwips(label(u"已选栏目："_s, u"Label3", this), 3600, 480, 2400, 260);
    m_list1 = new QListWidget(this);
    m_list1->setObjectName(u"List1"_s);
    m_list1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    placeTwips(m_list1, 240, 780, 2400, 3000);
    m_list2 = new QListWidget(this);
    m_list2->setObjectName(u"List2"_s);
    m_list2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    placeTwips(m_list2, 3600, 780, 2400, 3000);
    // These object names are also the keys by which updateButtons finds the buttons. Renaming one
    // here alone would make button() return null there.
    QPushButton* right = pushButton(u">"_s, u"Command1", this);
    QPushButton* allRight = pushButton(u">>"_s, u"cmdLToRAll", this);
    QPushButton* left = pushButton(u"<"_s, u"Command3", this);
    QPushButton* allLeft = pushButton(u"<<"_s, u"cmdRToLAll", this);
    placeTwips(right, 2820, 1200, 600, 360);
    placeTwips(allRight, 2820, 1700, 600, 360);
    placeTwips(left, 2820, 2400, 600, 360);
    placeTwips(allLeft, 2820, 2900, 600, 360);
    QPushButton* ok = pushButton(u"确 认"_s, u"Command5", this);
    QPushButton* cancel = pushButton(u"取 消"_s, u"Command6", this);
    placeTwips(ok, 3600, 3960, 1100, 360);
    placeTwips(cancel, 4900, 3960, 1100, 360);

    // The row numbers from selected are positions in the choice's own list, because refill adds
    // the entries in that order. The choice changes first and the widgets are then redrawn from
    // it; the other three move buttons work the same way.
    connect(right, &QPushButton::clicked, this, [this] {
        m_choice.moveRight(selected(m_list1));
        refill();
    });
    connect(left, &QPushButton::clicked, this, [this] {
        m_choice.moveLeft(selected(m_list2));
        refill();
    });
    connect(allRight, &QPushButton::clicked, this, [this] {
        m_choice.moveAllRight();
        refill();
    });
    connect(allLeft, &QPushButton::clicked, this, [this] {
        m_choice.moveAllLeft();
        refill();
    });
    connect(m_list1, &QListWidget::itemSelectionChanged, this, &ConditionStep1::updateButtons);
    connect(m_list2, &QListWidget::itemSelectionChanged, this, &ConditionStep1::updateButtons);
    // m_confirmed is set before accept, so it is in place when exec returns to the wizard.
    connect(ok, &QPushButton::clicked, this, [this] {
        m_confirmed = m_choice.confirm();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    refill();
}

QPushButton* ConditionStep1::button(const QString& name) const
{
    return findChild<QPushButton*>(name);
}

// Goes by row, so the numbers come out in ascending order whatever order the user clicked in.
QList<int> ConditionStep1::selected(QListWidget* list) const
{
    QList<int> out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            out << i;
    return out;
}

// Clearing a list also drops its selection, so nothing is selected after a move. updateButtons
// comes last because it needs both lists in their final state.
void ConditionStep1::refill()
{
    const auto fill = [](QListWidget* list, const QList<ChoiceEntry>& entries) {
        list->clear();
        for (const ChoiceEntry& e : entries) {
            auto* item = new QListWidgetItem(e.title, list);
            item->setData(Qt::UserRole, e.itemData);
        }
    };
    fill(m_list1, m_choice.list1());
    fill(m_list2, m_choice.list2());
    updateButtons();
}

// The widgets supply just the two facts the choice cannot know, whether something is selected on
// either side; which buttons are enabled is decided by the choice.
void ConditionStep1::updateButtons()
{
    const ConditionColumnChoice::Buttons b =
        m_choice.buttons(!selected(m_list1).isEmpty(), !selected(m_list2).isEmpty());
    button(u"Command1"_s)->setEnabled(b.right);
    button(u"cmdLToRAll"_s)->setEnabled(b.allRight);
    button(u"Command3"_s)->setEnabled(b.left);
    button(u"cmdRToLAll"_s)->setEnabled(b.allLeft);
    button(u"Command5"_s)->setEnabled(b.confirm);
}

namespace {

// Row geometry in twips. Row i starts at 720 + i * 440, so the five rows lie at 720, 1160, 1600,
// 2040 and 2480, with a gap of 140 below a box 300 high.
constexpr int kRowTop = 720;
constexpr int kRowStep = 440;
constexpr int kRowHeight = 300;
struct Column
{
    int left, width;
};
// Neighbouring columns are 60 twips apart: the connector ends at 240 + 420 = 660 and the field
// starts at 720. The value column ends at 5640, inside the dialog's 5900.
constexpr Column kConnector{240, 420};
constexpr Column kField{720, 1900};
constexpr Column kOperator{2680, 700};
constexpr Column kValue{3440, 2200};

} // namespace

// The report is kept by reference and must outlive the dialog. m_fields fills the field boxes in
// order and is also what fieldOf indexes, so the two must not drift apart.
ConditionStep2::ConditionStep2(ConditionReport& report, ConditionColumns columns, QList<ConditionDept> departments,
                               QStringList grades, ConditionReport::Context context, QString appPath,
                               QWidget* parent)
    : QDialog(parent)
    , m_report(report)
    , m_columns(std::move(columns))
    , m_fields(conditionFields(report.source()))
    , m_departments(std::move(departments))
    , m_context(std::move(context))
    , m_appPath(std::move(appPath))
{
    const Kind kind = report.source().kind;
    setObjectName(kind == Kind::Summary ? u"frmTJHZB1"_s : kind == Kind::Statistics ? u"frmTJTJB1"_s : u"frmTJMXB2"_s);
    setWindowTitle(kind == Kind::Summary ? u"条件汇总表"_s : kind == Kind::Statistics ? u"条件统计表"_s : u"条件明细表"_s);
    fixedDialog(this, 5900, 3800);
    placeTwips(label(kind == Kind::Summary      ? u"请输入条件..."_s
                     : kind == Kind::Statistics ? u"请输入条件汇总范围..."_s
                                                : u"请输入条件范围..."_s,
                     u"Label1", this),
               240, 240, 5400, 300);

    for (int i = 0; i < 5; ++i) {
        Row& r = m_rows[i];
        const int top = kRowTop + i * kRowStep;
        // The first row has nothing before it to join, so its connector is empty and hidden; the
        // others start as 且.
        r.connector = new QLineEdit(i == 0 ? QString() : u"且"_s, this);
        r.connector->setObjectName(u"Text1_"_s + QString::number(i));
        r.connector->setReadOnly(true);
        r.connector->setAlignment(Qt::AlignCenter);
        placeTwips(r.connector, kConnector.left, top, kConnector.width, kRowHeight);
        r.connector->setVisible(i != 0);
        r.field = new QComboBox(this);
        r.field->setObjectName(u"Combo1_"_s + QString::number(i));
        for (const ConditionField& f : m_fields)
            r.field->addItem(f.title);
        // No field is preselected; conditionRows gives an untouched row an empty field name.
        r.field->setCurrentIndex(-1);
        placeTwips(r.field, kField.left, top, kField.width, kRowHeight);
        r.op = new QLineEdit(this);
        r.op->setObjectName(u"Text2_"_s + QString::number(i));
        r.op->setReadOnly(true);
        placeTwips(r.op, kOperator.left, top, kOperator.width, kRowHeight);
        r.value = new QLineEdit(this);
        r.value->setObjectName(u"Text3_"_s + QString::number(i));
        placeTwips(r.value, kValue.left, top, kValue.width, kRowHeight);
        // The department and grade lists get no place here: chooseField lays the one it needs over
        // the value box.
        r.depts = new QComboBox(this);
        r.depts->setObjectName(u"Combo2_"_s + QString::number(i));
        r.grades = new QComboBox(this);
        r.grades->setObjectName(u"Combo3_"_s + QString::number(i));
        // With no department found neither list is filled.
        if (!m_departments.isEmpty()) {
            for (const ConditionDept& d : m_departments)
                r.depts->addItem(d.name, d.code);
            r.grades->addItems(grades);
        }
        r.depts->setCurrentIndex(-1);
        r.grades->setCurrentIndex(-1);
        r.depts->hide();
        r.grades->hide();
        r.ops = new QListWidget(this);
        r.ops->setObjectName(u"List1_"_s + QString::number(i));
        r.ops->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        r.ops->hide();

        // The filter makes the read-only connector and operator boxes react to a click, checks
        // typed keys in the value box, and closes open operator lists when the focus moves.
        for (QWidget* w : {static_cast<QWidget*>(r.connector), static_cast<QWidget*>(r.op),
                           static_cast<QWidget*>(r.value), static_cast<QWidget*>(r.field),
                           static_cast<QWidget*>(r.depts), static_cast<QWidget*>(r.grades)})
            w->installEventFilter(this);
        connect(r.field, &QComboBox::activated, this, [this, i](int index) { chooseField(i, index); });
        connect(r.depts, &QComboBox::activated, this, [this, i](int index) { chooseDept(i, index); });
        connect(r.grades, &QComboBox::activated, this, [this, i](int index) { chooseGrade(i, index); });
        connect(r.ops, &QListWidget::itemClicked, this,
                [this, i](QListWidgetItem* item) { chooseOperator(i, m_rows[i].ops->row(item)); });
    }
    // The operator lists lie over the rows below.
    for (Row& r : m_rows)
        r.ops->raise();

    m_ok = pushButton(u"确认"_s, u"Command1", this);
    m_ok->setDefault(true);
    m_cancel = pushButton(u"取消"_s, u"Command2", this);
    placeTwips(m_ok, 3240, 3060, 1100, 360);
    placeTwips(m_cancel, 4540, 3060, 1100, 360);
    connect(m_ok, &QPushButton::clicked, this, &ConditionStep2::confirm);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Set before reject, so that a close event on the way out is not taken for the title bar's
        // close box.
        m_finishing = true;
        reject();
    });
    // The same numbers as the help contexts of the three result windows; a change has to be made
    // in both places.
    const int help = kind == Kind::Summary ? 36160700 : kind == Kind::Statistics ? 36163100 : 36163200;
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this,
            [this, help] { shell::ShowHelpPage(m_appPath, QString::number(help)); });
}

// Null while no field is chosen, so callers must check. The pointer leads into m_fields and holds
// only while that list is unchanged.
const ConditionField* ConditionStep2::fieldOf(int row) const
{
    const int index = m_rows[row].field->currentIndex();
    return index >= 0 && index < m_fields.size() ? &m_fields[index] : nullptr;
}

void ConditionStep2::hideOperatorLists()
{
    for (Row& r : m_rows)
        r.ops->hide();
}

// Row 0 is skipped because its connector has to stay empty.
void ConditionStep2::toggleConnector(int row)
{
    if (row == 0)
        return;
    QLineEdit* c = m_rows[row].connector;
    c->setText(c->text() == u"且"_s ? u"或"_s : u"且"_s);
}

// Operator and stored kind belong to the previous field, so both are dropped; openOperators sets
// the kind again. Setting the index repeats what a user's choice has already done, but is needed
// when the method is called directly.
void ConditionStep2::chooseField(int row, int index)
{
    Row& r = m_rows[row];
    r.field->setCurrentIndex(index);
    r.op->clear();
    r.kind.reset();
    const ConditionField* f = fieldOf(row);
    const bool dept = f && f->kind == ConditionField::Kind::Dept;
    const bool grade = f && f->kind == ConditionField::Kind::Grade;
    // The chosen list covers the value box, which stays underneath and receives the chosen text,
    // as conditionRows reads the value from that box alone.
    for (QComboBox* list : {r.depts, r.grades}) {
        list->setGeometry(r.value->geometry());
        list->raise();
    }
    r.depts->setVisible(dept);
    r.grades->setVisible(grade);
    if (!dept && !grade)
        r.value->clear();
    // conditionRows passes the code on whatever the field is, so a code left from a department
    // would go out with another field's row.
    if (!dept)
        r.deptCode.clear();
    if (m_report.source().kind == Kind::Detail)
        r.op->setFocus();
    else
        r.value->setFocus();
}

// Other rows' lists are closed first, so one list at most is open. Without a field the list stays
// empty and hidden. The field is copied into the row here, and typeKey checks against that copy.
// The list starts 280 twips below the row's top: for row 2 that is 720 + 880 + 280 = 1880, just
// above the box's lower edge at 1900.
void ConditionStep2::openOperators(int row)
{
    hideOperatorLists();
    Row& r = m_rows[row];
    r.ops->clear();
    const ConditionField* f = fieldOf(row);
    if (!f)
        return;
    r.kind = *f;
    const QStringList ops = f->operators();
    r.ops->addItems(ops);
    // Under the operator box: 600 twips high for two operators, 1200 for six,
    // and more where the screen's rows are taller: every operator shows whole.
    placeTwips(r.ops, kOperator.left, kRowTop + row * kRowStep + 280, kOperator.width, ops.size() == 2 ? 600 : 1200);
    // The height in pixels that shows all operators: six rows of 20 with a frame of 1 need 122.
    // The larger of this and the height set above is used.
    const int rows = r.ops->sizeHintForRow(0) * r.ops->count() + 2 * r.ops->frameWidth();
    r.ops->resize(std::max(r.ops->width(), ui::contentsWidth(*r.ops)), std::max(r.ops->height(), rows));
    // Over the box where the window ends below it.
    if (r.ops->geometry().bottom() >= height())
        r.ops->move(r.ops->x(), std::max(0, r.op->y() - r.ops->height()));
    r.ops->raise();
    r.ops->show();
}

// An index outside the list changes nothing. The focus then goes to whichever input currently
// stands in the value column.
void ConditionStep2::chooseOperator(int row, int index)
{
    Row& r = m_rows[row];
    if (index < 0 || index >= r.ops->count())
        return;
    r.op->setText(r.ops->item(index)->text());
    r.ops->hide();
    if (r.depts->isVisible())
        r.depts->setFocus();
    else if (r.grades->isVisible())
        r.grades->setFocus();
    else
        r.value->setFocus();
}

// Name and code are stored side by side: the name becomes the row's value, and the code travels
// with it in conditionRows.
void ConditionStep2::chooseDept(int row, int index)
{
    Row& r = m_rows[row];
    r.depts->setCurrentIndex(index);
    if (index < 0)
        return;
    r.value->setText(r.depts->itemText(index));
    r.deptCode = r.depts->itemData(index).toString();
}

void ConditionStep2::chooseGrade(int row, int index)
{
    Row& r = m_rows[row];
    r.grades->setCurrentIndex(index);
    if (index >= 0)
        r.value->setText(r.grades->itemText(index));
}

// Checks a character against the row's field, the present text and the cursor position before
// editing. A refused key beeps, changes nothing and returns false. Until openOperators has stored
// a field, a default ConditionField is used for the check.
bool ConditionStep2::typeKey(int row, QChar key)
{
    Row& r = m_rows[row];
    ConditionField any;
    const ConditionField& kind = r.kind ? *r.kind : any;
    if (!acceptValueKey(kind, r.value->text(), r.value->cursorPosition(), key)) {
        QApplication::beep();
        return false;
    }
    if (key == QChar(0x08))
        r.value->backspace();
    else
        r.value->insert(QString(key));
    return true;
}

// Finds the row by comparing the watched widget with those of the five rows. Returning true means
// the event is used up; the rest goes to QDialog.
bool ConditionStep2::eventFilter(QObject* watched, QEvent* event)
{
    for (int i = 0; i < 5; ++i) {
        Row& r = m_rows[i];
        if (event->type() == QEvent::MouseButtonPress) {
            if (watched == r.connector) {
                toggleConnector(i);
                return true;
            }
            if (watched == r.op) {
                openOperators(i);
                return true;
            }
        }
        // Moving to another box closes an open operator list. The operator box is excepted because
        // the list belongs to it.
        if (event->type() == QEvent::FocusIn && watched != r.op
            && (watched == r.connector || watched == r.field || watched == r.value || watched == r.depts
                || watched == r.grades))
            hideOperatorLists();
        if (watched == r.value && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            // Backspace is not a printable character, so it needs its own branch to reach the
            // check.
            if (key->key() == Qt::Key_Backspace) {
                typeKey(i, QChar(0x08));
                return true;
            }
            // Consumed even when refused, otherwise the line edit would insert the character
            // itself. Keys without a single printable character, such as the arrows, go on to the
            // line edit.
            if (text.size() == 1 && text[0].isPrint()) {
                typeKey(i, text[0]);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Passes on all five rows, blank ones included; nothing is checked here.
ConditionRows ConditionStep2::conditionRows() const
{
    ConditionRows rows;
    for (int i = 0; i < 5; ++i) {
        const Row& r = m_rows[i];
        ConditionRow& c = rows[i];
        c.connector = i == 0 ? QString() : r.connector->text();
        c.field = r.field->currentIndex() >= 0 ? r.field->currentText() : QString();
        c.op = r.op->text();
        c.value = r.value->text();
        c.deptCode = r.deptCode;
    }
    return rows;
}

// The cursor is restored before the switch, so a message does not appear under the wait cursor.
// Outcomes other than Ready leave the dialog open with its rows, and the user can correct them and
// confirm again.
ConditionReport::Outcome ConditionStep2::confirm()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ConditionReport::Confirmed c = m_report.confirm(m_columns, conditionRows(), m_context);
    QApplication::restoreOverrideCursor();
    switch (c.outcome) {
    case ConditionReport::Outcome::Invalid:
        ui::MessageService::current().message(kInvalidConditionText, ui::MessageService::Icon::Information,
                                              kConditionTitle);
        break;
    case ConditionReport::Outcome::NoMatch:
        ui::MessageService::current().message(kNoMatchText, ui::MessageService::Icon::Information, kConditionTitle);
        break;
    // No message and no closing here; the outcome just goes back to the caller.
    case ConditionReport::Outcome::EmptyWorkTable:
        break;
    case ConditionReport::Outcome::Ready:
        m_confirmed = c;
        m_finishing = true;
        accept();
        break;
    }
    return c.outcome;
}

// A close that neither button announced through m_finishing counts as the title bar's close box.
// ConditionWizard::run uses this to decide whether the first step is kept.
void ConditionStep2::closeEvent(QCloseEvent* event)
{
    if (!m_finishing)
        m_closedByBox = true;
    QDialog::closeEvent(event);
}

ConditionWizard::ConditionWizard(ConditionWizardEnv env)
    : m_env(std::move(env))
{
}

// First steps kept for a later opening may still be alive here. If a parent has already destroyed
// one, its QPointer reads null and the delete does nothing.
ConditionWizard::~ConditionWizard()
{
    for (const QPointer<ConditionStep1>& step : m_step1)
        delete step.data();
}

// The first step is deleted when it is cancelled, when the second step is cancelled, and before
// the result is shown. It is kept when rights are missing, when departments or grades cannot be
// read, and when a summary's or statistics' second step is closed by its box.
void ConditionWizard::run(Kind kind, const WizardRequest& request)
{
    using Icon = ui::MessageService::Icon;
    ui::MessageService& say = ui::MessageService::current();
    if (!m_env.db || !m_env.run || !m_env.session)
        return;
    ConditionReportStore store(*m_env.db, m_env.category);
    // A reference to the kind's slot, so creating or deleting the step below updates m_step1
    // itself. The enum's values must be valid indexes of that array.
    QPointer<ConditionStep1>& step1 = m_step1[std::size_t(kind)];
    if (!step1) {
        // The columns are read just when no first step is kept; a kept one goes on with the source
        // it was made from.
        Result<ConditionSource> source = store.source(kind, *m_env.run, request.strField);
        if (!source.ok()) {
            logged(lcReports(), source.error(), u"reading the condition report's columns"_s);
            say.message(source.error().text(), Icon::Critical, kConditionTitle);
            return;
        }
        step1 = new ConditionStep1(std::move(source).value(), m_env.parent);
    }
    step1->reset();
    say.exec(*step1);
    const std::optional<ConditionColumns> columns = step1->confirmed();
    if (!columns) {
        delete step1.data();
        return;
    }
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // Without a callback all departments count as permitted. A list with none ends the run before
    // anything further is read.
    const shell::AuthList depts = m_env.deptRights ? m_env.deptRights() : shell::AuthList::all();
    if (depts.isNone()) {
        say.message(kNoDeptRightsText, Icon::Warning, ui::MessageService::defaultTitle());
        return;
    }
    const Result<QList<ConditionDept>> deptList = store.departments(depts);
    const Result<QStringList> grades = store.grades();
    if (!deptList.ok() || !grades.ok()) {
        // Where both reads failed, the departments' error is the one reported.
        const Error& e = deptList.ok() ? grades.error() : deptList.error();
        logged(lcReports(), e, u"reading the departments and person categories"_s);
        say.message(e.text(), Icon::Critical, kConditionTitle);
        return;
    }
    // Declared before step2, which holds a reference to it, and therefore destroyed after it.
    ConditionReport report(store, step1->choice().source());
    const ConditionReport::Context context{m_env.session->giMonth, depts, m_env.run->gcWjbTempTable};
    ConditionStep2 step2(report, *columns, *deptList, *grades, context, m_env.session->gcAppPath, m_env.parent);
    say.exec(step2);
    const std::optional<ConditionReport::Confirmed> confirmed = step2.confirmed();
    if (!confirmed) {
        // Cancelling discards the first step. Closing by the box keeps it for the next opening,
        // except for the detail, which discards it either way.
        if (!step2.closedByBox() || kind == Kind::Detail)
            delete step1.data();
        return;
    }
    ConditionResultRequest result;
    // Copied while the first step is alive: its choice owns the source, and the step is deleted
    // below.
    result.source = step1->choice().source();
    result.columns = *columns;
    result.TJstr = confirmed->TJstr;
    result.FieldDept = depts;
    result.tables = confirmed->tables;
    result.condition = confirmed->condition;
    // Deleting also turns the slot's QPointer null, so the next run builds a new first step.
    delete step1.data();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (m_env.hideManager)
        m_env.hideManager();
    // When the task is refused, no result window will open to drop the tables at closing, so they
    // are dropped here. Without a task gate the run goes on.
    if (m_env.tasks && !m_env.tasks->TaskBegin(u"WA04011"_s)) {
        store.dropResultTables(result.tables);
        return;
    }
    if (m_env.reportMenus)
        m_env.reportMenus(true);
    // The result is moved away here, so this has to stay its last use; from now on the receiver is
    // responsible for the tables.
    if (m_env.showResult)
        m_env.showResult(kind, std::move(result));
}

} // namespace wj::reports
