/*
 * Two dialogs for copying persons from another category: one gathers the source, four filter rows
 * and the overwrite choice, the other asks what to do with a number that already exists. load()
 * has to run first, because it fills the field table, the source list and the grades; departments
 * arrive when a source is chosen. The rows hold displayed text, and returnsql() hands it to
 * copyCondition together with the maps from names to codes. On confirmation PsnCopy does the work
 * and calls back for questions and notices, while a guard pointer tells whether the window still
 * exists.
 */
#include "personnel/ui/frmpsncopy.h"
#include "shell/ui/waitrun.h"

#include "platform/ui/messageservice.h"
#include "platform/ui/windowmessages.h"
#include "platform/ui/windowhold.h"
#include "shell/ui/windowhelpers.h"

#include <QPointer>
#include <QCheckBox>
#include <QFocusEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace wj::personnel {

using namespace Qt::Literals::StringLiterals;
using Icon = ui::MessageService::Icon;

namespace {
const QString kTitle = u"人员信息复制"_s;
const QString kCaption = u"人员表结构复制"_s;
// The wait window shows for more than 2,000 persons; the copy's progress counts each twice.
constexpr int kWaitFrom = 2 * 2000;
} // namespace

// The index into texts and names is also the CopyFormat value of the button, so both arrays have
// to follow the order of that enumeration.
frmpsncopyFM::frmpsncopyFM(const CopyQuestion& q, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"frmpsncopyFM"_s);
    setWindowTitle(kTitle);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(319, 155);
    const auto label = [this](const QString& name, const QString& text, int x, int y, int w) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setGeometry(x, y, w, 18);
        return l;
    };
    label(u"lblTitle"_s, u"人员编号："_s + q.number + u" 已存在！！！"_s, 12, 8, 295);
    label(u"Label1"_s, u"已有姓名："_s, 12, 34, 70);
    label(u"lblOldName"_s, q.existingName, 82, 34, 70);
    label(u"Label2"_s, u"所在部门："_s, 160, 34, 70);
    label(u"lblOldDept"_s, q.existingDept, 230, 34, 85);
    label(u"Label3"_s, u"复制姓名："_s, 12, 60, 70);
    label(u"lblNewName"_s, q.copiedName, 82, 60, 70);
    label(u"Label4"_s, u"所在部门："_s, 160, 60, 70);
    label(u"lblNewDept"_s, q.copiedDept, 230, 60, 85);
    const QString texts[] = {u"确认"_s, u"全部"_s, u"跳过"_s, u"取消"_s};
    const QString names[] = {u"cmdOK"_s, u"cmdAll"_s, u"cmdSkip"_s, u"cmdCancel"_s};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(texts[i], this);
        b->setObjectName(names[i]);
        // Left edges are 12, 87, 162 and 237; the last button ends at 305, inside the width of
        // 319.
        b->setGeometry(12 + i * 75, 112, 68, 26);
        // Push buttons in a QDialog are auto-default unless told otherwise, and a focused one
        // would take over Enter from the default set below.
        b->setAutoDefault(false);
        const auto format = static_cast<personnel::CopyFormat>(i);
        connect(b, &QPushButton::clicked, this, [this, format] { answer(format); });
        m_buttons[i] = b;
    }
    // Enter confirms, except with skipOnly: the first two buttons are then hidden and the third
    // becomes the default.
    m_buttons[0]->setDefault(true);
    // Another name can only be skipped.
    m_buttons[0]->setVisible(!q.skipOnly);
    m_buttons[1]->setVisible(!q.skipOnly);
    if (q.skipOnly)
        m_buttons[2]->setDefault(true);
    shell::CenterForm(this);
}

QPushButton* frmpsncopyFM::button(personnel::CopyFormat format) const
{
    return m_buttons[static_cast<int>(format)];
}

// The answer is stored before the window closes. Every button ends in accept(), the cancel button
// too, so the caller has to read CopyFormat and not the dialog result. Closing by Escape or the
// title bar leaves CopyFormat untouched.
void frmpsncopyFM::answer(personnel::CopyFormat format)
{
    CopyFormat = format;
    accept();
}

frmpsncopy::frmpsncopy(Services services, QWidget* parent)
    : QDialog(parent)
    , m_s(std::move(services))
{
    setObjectName(u"frmpsncopy"_s);
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(408, 253);

    auto* frame = new QGroupBox(u"请输入复制条件"_s, this);
    frame->setObjectName(u"Frame1"_s);
    frame->setGeometry(8, 6, 392, 170);
    const auto label = [frame](const QString& text, int x, int y, int w) {
        auto* l = new QLabel(text, frame);
        l->setGeometry(x, y, w, 20);
        return l;
    };
    label(u"复制内容："_s, 44, 18, 80);
    label(u"值："_s, 230, 18, 60);
    // The top line is a fixed condition: its field and operator are read-only, and just the value,
    // the source category, can be chosen.
    auto* grade = new QLineEdit(u"工资类别"_s, frame);
    grade->setReadOnly(true);
    grade->setGeometry(44, 40, 120, 22);
    auto* eq = new QLineEdit(u"="_s, frame);
    eq->setReadOnly(true);
    eq->setGeometry(166, 40, 60, 22);
    m_combo1 = new QComboBox(frame);
    m_combo1->setObjectName(u"Combo1"_s);
    m_combo1->setGeometry(230, 40, 150, 22);
    // activated is emitted for a choice by the user, not for setCurrentIndex, so filling or
    // clearing the list in code does not start a department read.
    connect(m_combo1, &QComboBox::activated, this, &frmpsncopy::chooseSource);

    for (int i = 0; i < 4; ++i) {
        Row& r = m_rows[i];
        // Rows start at y = 66, 91, 116 and 141. Handlers get the row number from 1, m_rows counts
        // from 0.
        const int y = 66 + i * 25;
        const QString n = QString::number(i + 1);
        r.connector = new QPushButton(u"且"_s, frame);
        r.connector->setObjectName(u"cmdAnd_"_s + n);
        r.connector->setGeometry(8, y, 32, 22);
        r.connector->setAutoDefault(false);
        r.connector->setEnabled(i > 0); // the first row's connector is fixed
        connect(r.connector, &QPushButton::clicked, this, [this, i] { toggleConnector(i + 1); });
        r.field = new QComboBox(frame);
        r.field->setObjectName(u"Combo2_"_s + n);
        r.field->setGeometry(44, y, 120, 22);
        r.field->installEventFilter(this);
        connect(r.field, &QComboBox::activated, this, [this, i](int index) { chooseField(i + 1, index); });
        r.op = new QLineEdit(frame);
        r.op->setObjectName(u"Text3_"_s + n);
        r.op->setReadOnly(true);
        r.op->setGeometry(166, y, 60, 22);
        r.op->installEventFilter(this);
        r.value = new QLineEdit(frame);
        r.value->setObjectName(u"Text4_"_s + n);
        // Typing stays off until activateValue() knows which kind of field the row has.
        r.value->setReadOnly(true);
        r.value->setGeometry(230, y, 150, 22);
        r.value->installEventFilter(this);
    }
    // The four rows share these two lists. Their parent is the same frame as that of the value
    // boxes, so activateValue() can take over a box's geometry unchanged.
    m_deptList = new QComboBox(frame);
    m_deptList->setObjectName(u"cmbDept"_s);
    m_deptList->hide();
    m_gradeList = new QComboBox(frame);
    m_gradeList->setObjectName(u"cmbGrade"_s);
    m_gradeList->hide();
    for (QComboBox* list : {m_deptList, m_gradeList}) {
        list->installEventFilter(this);
        // m_valueRow is read when the choice is made, not when the signal is connected, so the
        // choice goes to the row that opened the list last.
        connect(list, &QComboBox::activated, this, [this](int index) { chooseValue(m_valueRow, index); });
    }

    m_check = new QCheckBox(u"完全覆盖目标人员信息表"_s, this);
    m_check->setObjectName(u"Check1"_s);
    m_check->setGeometry(12, 180, 200, 20);
    auto* note = new QLabel(u"说明：将当前业务日期未作过月末处理的人员信息复制到本类别。"_s, this);
    note->setGeometry(12, 202, 390, 18);
    m_ok = new QPushButton(u"确认"_s, this);
    m_ok->setObjectName(u"cmdOK"_s);
    m_ok->setGeometry(236, 222, 78, 26);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &frmpsncopy::cmdOK_Click);
    m_cancel = new QPushButton(u"取消"_s, this);
    m_cancel->setObjectName(u"cmdCancel"_s);
    m_cancel->setGeometry(320, 222, 78, 26);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    shell::CenterForm(this);
}

bool frmpsncopy::load()
{
    m_check->setChecked(false);
    // Clearing has to come before the addfirstcmb() calls, since it empties m_fields too. The
    // resulting order is 0 for the department, 1 for the grade and 2 onwards for the extra fields.
    initquery();
    addfirstcmb(u"部门"_s, 1, 0);
    addfirstcmb(u"人员类别"_s, 2, 0);
    const Result<QList<CopySource>> sources = m_s.store->sources(m_s.category, m_s.month);
    const Result<QList<QPair<int, QString>>> grades = m_s.store->grades();
    const Result<QList<QPair<int, QString>>> extras = m_s.store->extraFields();
    // All three reads have run by now; the first error in this order is shown and ends the
    // loading.
    for (const Error* e : {sources.ok() ? nullptr : &sources.error(), grades.ok() ? nullptr : &grades.error(),
                           extras.ok() ? nullptr : &extras.error()})
        if (e) {
            ui::WindowMessages(this).message(e->text(), Icon::Critical, kCaption);
            return false;
        }
    for (const CopySource& s : sources.value())
        addtype2(s.entry());
    // If a name occurs twice, both lines appear but the map keeps the first id: with (1, A) and
    // (2, A), either line stands for 1.
    for (const auto& [id, name] : grades.value()) {
        addidx1cmb(name);
        if (!m_gradeIds.contains(name))
            m_gradeIds.insert(name, id);
    }
    for (const auto& [no, name] : extras.value())
        addfirstcmb(name, 0, no);
    return true;
}

// m_fields and the field combos are emptied together because a combo index is used as an index
// into m_fields. The cleared source list has index -1, which blocks the field combos and the
// confirm button until a source is chosen.
void frmpsncopy::initquery()
{
    m_fields.clear();
    for (Row& r : m_rows) {
        r.connector->setText(u"且"_s);
        r.field->clear();
        r.op->clear();
        r.value->clear();
        r.choice = -1;
    }
    m_combo1->clear();
    m_deptList->clear();
    m_gradeList->clear();
    m_deptCodes.clear();
    m_gradeIds.clear();
}

// Appends to m_fields and to all four combos in one step, which keeps their indexes equal. Kind 1
// takes its value from the department list, kind 2 from the grade list, kind 0 is typed; extraNo
// is 0 for the two fixed fields.
void frmpsncopy::addfirstcmb(const QString& caption, int kind, int extraNo)
{
    m_fields << CopyField{caption, kind, extraNo};
    for (Row& r : m_rows) {
        r.field->addItem(caption);
        // A combo box selects the first item added to it when empty; -1 keeps the row unset until
        // the user picks a field.
        r.field->setCurrentIndex(-1);
    }
}

void frmpsncopy::addtype2(const QString& text)
{
    m_combo1->addItem(text);
    m_combo1->setCurrentIndex(-1);
}

void frmpsncopy::addidx0cmb(const QString& text)
{
    m_deptList->addItem(text);
}

void frmpsncopy::addidx1cmb(const QString& text)
{
    m_gradeList->addItem(text);
}

// Unfilled rows are passed on as well, with field index -1 and empty texts. The first row's
// connector cannot be toggled, so its "or" flag stays false.
CopyCondition frmpsncopy::returnsql() const
{
    std::array<CopyRow, 4> rows;
    for (int i = 0; i < 4; ++i) {
        const Row& r = m_rows[i];
        rows[i] = CopyRow{r.connector->text() == u"或"_s, r.field->currentIndex(), r.op->text(), r.value->text()};
    }
    return copyCondition(m_combo1->currentText(), m_fields, rows, m_deptCodes, m_gradeIds);
}

void frmpsncopy::chooseSource(int index)
{
    m_combo1->setCurrentIndex(index);
    // The first three characters of the entry are the category key; cmdOK_Click() cuts the source
    // the same way.
    const Result<QList<QPair<QString, QString>>> depts = m_s.store->leafDepartments(m_combo1->currentText().left(3));
    if (!depts.ok()) {
        ui::WindowMessages(this).message(depts.error().text(), Icon::Critical, kCaption);
        return;
    }
    // Without departments the list keeps what it had.
    if (depts.value().isEmpty())
        return;
    // List and map are replaced together, so the names offered match the codes behind them. For a
    // repeated name the first code is kept.
    m_deptList->clear();
    m_deptCodes.clear();
    for (const auto& [code, name] : depts.value()) {
        m_deptList->addItem(name);
        if (!m_deptCodes.contains(name))
            m_deptCodes.insert(name, code);
    }
}

// Operator and value belong to the previous field, so they are dropped. Picking the same field
// again clears them too, as activated is also emitted for an unchanged choice.
void frmpsncopy::chooseField(int row, int index)
{
    Row& r = m_rows[row - 1];
    r.field->setCurrentIndex(index);
    r.op->clear();
    r.value->clear();
    r.choice = -1;
}

void frmpsncopy::chooseOperator(int row, const QString& op)
{
    Row& r = m_rows[row - 1];
    if (r.field->currentIndex() >= 0)
        r.op->setText(op);
}

// Prepares the value box for its field. Example: row 2 with field index 1 has kind 2, so the grade
// list is laid over the box at 230, 91.
void frmpsncopy::activateValue(int row)
{
    Row& r = m_rows[row - 1];
    const int field = r.field->currentIndex();
    if (field < 0 || field >= m_fields.size())
        return;
    const int kind = m_fields[field].kind;
    if (kind == 0) {
        r.value->setReadOnly(false);
        return;
    }
    r.value->setReadOnly(true);
    QComboBox* list = kind == 1 ? m_deptList : m_gradeList;
    (kind == 1 ? m_gradeList : m_deptList)->hide();
    // Has to be set before the list can be used, because the list's handler reads the row from
    // here.
    m_valueRow = row;
    list->setGeometry(r.value->geometry());
    // Reopens on the row's earlier choice; -1 shows the list without a selection.
    list->setCurrentIndex(r.choice);
    list->show();
    list->raise();
    list->setFocus();
}

// Stores the displayed name, not the code, and remembers the index for the next opening. Rows
// outside 1 to 4 and fields of kind 0, which have no list, are ignored.
void frmpsncopy::chooseValue(int row, int index)
{
    if (row < 1 || row > 4)
        return;
    Row& r = m_rows[row - 1];
    const int field = r.field->currentIndex();
    if (field < 0 || field >= m_fields.size() || m_fields[field].kind == 0)
        return;
    QComboBox* list = m_fields[field].kind == 1 ? m_deptList : m_gradeList;
    r.value->setText(list->itemText(index));
    r.choice = index;
    list->hide();
}

void frmpsncopy::toggleConnector(int row)
{
    // The first row has no row before it to be joined to.
    if (row < 2)
        return;
    QPushButton* c = m_rows[row - 1].connector;
    c->setText(c->text() == u"且"_s ? u"或"_s : u"且"_s);
}

// Returns 1 to 4, or 0 for a widget outside the rows. The connectors and the two value lists also
// give 0.
int frmpsncopy::rowOf(QObject* widget) const
{
    for (int i = 0; i < 4; ++i)
        if (m_rows[i].field == widget || m_rows[i].op == widget || m_rows[i].value == widget)
            return i + 1;
    return 0;
}

bool frmpsncopy::eventFilter(QObject* watched, QEvent* event)
{
    // A value list hides when it loses the focus, but not to its own drop-down.
    if ((watched == m_deptList || watched == m_gradeList) && event->type() == QEvent::FocusOut
        && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        static_cast<QWidget*>(watched)->hide();
    const int row = rowOf(watched);
    if (row == 0)
        return QDialog::eventFilter(watched, event);
    const Row& r = m_rows[row - 1];
    // Without a source the field combo stays shut: returning true swallows the click or focus
    // event, and the focus moves to the source list.
    if (watched == r.field && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn)
        && m_combo1->currentIndex() < 0) {
        ui::WindowMessages(this).message(u" 工资类别不能为空      "_s, Icon::Information, u"工资类别"_s);
        m_combo1->setFocus();
        return true;
    }
    // The menu opens below the operator box with "=" preselected. Dismissing it returns null and
    // leaves the operator as it was.
    if (watched == r.op && event->type() == QEvent::MouseButtonPress && r.field->currentIndex() >= 0) {
        QMenu menu(this);
        QAction* equal = menu.addAction(u"="_s);
        menu.addAction(u"<>"_s);
        menu.setActiveAction(equal);
        if (QAction* chosen = menu.exec(r.op->mapToGlobal(QPoint(0, r.op->height())), equal))
            chooseOperator(row, chosen->text());
        return true;
    }
    if (watched == r.value && event->type() == QEvent::FocusIn)
        activateValue(row);
    return QDialog::eventFilter(watched, event);
}

void frmpsncopy::cmdOK_Click()
{
    if (m_combo1->currentIndex() < 0)
        return;
    // The window may be deleted while a prompt is up: the copy then stops at the
    // next question, and nothing after a prompt touches what is gone.
    const QPointer<frmpsncopy> self(this);
    const ui::WindowMessages messages(this);
    // The prompt runs before self is tested, so a window deleted during the prompt is noticed
    // here.
    if (messages.message(u"   确认当前设置复制条件？   "_s, Icon::Question, kTitle, ui::MessageService::Buttons::YesNo)
            != ui::MessageService::Answer::Yes
        || !self)
        return;
    const QString source = m_combo1->currentText().left(3);
    // The department rights are asked for the source category; without a rightsOf callback the
    // copy gets AuthList::all().
    CopyContext context{m_s.category, m_s.month, m_s.openDepts,
                        m_s.rightsOf ? m_s.rightsOf(source) : shell::AuthList::all(), m_s.accYear};
    PsnCopy copy(*m_s.store, std::move(context));
    CopyFormat = personnel::CopyFormat::Confirm;
    // Starts from Cancel, so a question window that vanished counts as cancelled. CopyFormat is a
    // member and may be written only after self has been checked.
    const auto ask = [this, &self, &messages](const CopyQuestion& q) {
        personnel::CopyFormat format = personnel::CopyFormat::Cancel;
        if (m_s.ask) {
            format = m_s.ask(q);
        } else {
            const ui::StepDialog<frmpsncopyFM> window(q, this);
            messages.exec(*window);
            if (window)
                format = window->CopyFormat;
        }
        if (!self)
            return personnel::CopyFormat::Cancel;
        CopyFormat = format;
        return CopyFormat;
    };
    const auto notify = [&messages](const QString& text) { messages.message(text, Icon::Information, kCaption); };
    // Declared outside the block so that the result outlives the wait object, which is gone before
    // any outcome message appears.
    PsnCopy::Outcome out;
    {
        // A copy of a few persons is over before a window could show.
        shell::WaitRun wait(this, u"正在进行人员信息复制....请等待"_s, kWaitFrom);
        out = copy.run(returnsql(), m_check->isChecked(), ask, notify, wait.progress());
    }
    if (!self)
        return;
    switch (out.kind) {
    case PsnCopy::Outcome::Kind::LengthDiffers:
        messages.message(out.message(), Icon::Critical, kCaption);
        return;
    case PsnCopy::Outcome::Kind::NoPerson:
        messages.message(out.message(), Icon::Information, kTitle);
        return;
    // The user ended the copy, so no message follows. The window stays open with its conditions,
    // as after each outcome but Copied.
    case PsnCopy::Outcome::Kind::Cancelled:
        return;
    case PsnCopy::Outcome::Kind::Failed:
        messages.message(out.message(), Icon::Critical, kTitle);
        return;
    case PsnCopy::Outcome::Kind::MonthClosed:
        messages.message(out.message(), Icon::Information, kTitle);
        return;
    case PsnCopy::Outcome::Kind::Copied:
        // This message is a prompt too, so self is tested again before accept().
        messages.message(out.message(), Icon::Information, kTitle);
        if (self)
            accept();
        return;
    }
}

} // namespace wj::personnel
