/*
 * Gathers a field, a value and a condition from the operator and turns them into one replace
 * request. Choosing a field empties the value box and decides whether the picker button shows; the
 * picker writes a name into the box and keeps the matching code or id in a member. OK hands text,
 * picks and condition to PsnReplace::run, and the outcome decides what is shown and where the
 * focus goes. Only a replace that went through closes the dialog from there; after the other
 * outcomes it stays open with the input intact.
 */
#include "personnel/ui/frmpsnreplace.h"

#include "personnel/ui/frmdeppsnref.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/suitequerybuilder.h"
#include "shell/ui/windowhelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

namespace wj::personnel {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

void ReplaceValueEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    // One refused character drops the whole key event. Keys without text, such as the arrows, and
    // shortcuts go on to the base class, so a paste by keyboard still reaches insertFromMimeData.
    if (!typed.isEmpty() && std::any_of(typed.begin(), typed.end(), &ReplaceValueEdit::refused)) {
        QApplication::beep();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ReplaceValueEdit::insertFromMimeData(const QMimeData* source)
{
    QString text = source->text();
    const qsizetype before = text.size();
    // A paste is filtered, not rejected: A"B|C goes in as ABC. The size taken before tells whether
    // anything was cut, so there is one beep however many characters went.
    text.removeIf(&ReplaceValueEdit::refused);
    if (text.size() != before)
        QApplication::beep();
    insertPlainText(text);
}

void ReplaceValueEdit::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    // Selected after the base class has handled the event, so the next key typed replaces the old
    // value. A setFocus() that moves the focus here, as after a bad value, selects the text too.
    selectAll();
}

frmPsnreplace::frmPsnreplace(Services services, QWidget* parent)
    : QDialog(parent)
    , m_services(std::move(services))
{
    setObjectName(u"frmPsnreplace"_s);
    setWindowTitle(u"数据替换"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    auto* itemLabel = new QLabel(u"将项目："_s, this);
    itemLabel->setObjectName(u"Label1"_s);
    m_fields = new QComboBox(this);
    m_fields->setObjectName(u"Combo1"_s);
    // The captions go in unsorted and unfiltered, so an index in the list is also the index into
    // m_services.entries. chooseEntry, cmdRef_Click and cmdOK_Click rely on that.
    for (const ReplaceEntry& e : m_services.entries)
        m_fields->addItem(e.caption);
    auto* valueLabel = new QLabel(u"替换成："_s, this);
    valueLabel->setObjectName(u"Label2"_s);
    m_value = new ReplaceValueEdit(this);
    m_value->setObjectName(u"Text1"_s);
    m_value->setFixedHeight(m_value->fontMetrics().height() * 3);
    top->addWidget(itemLabel, 0, 0);
    top->addWidget(m_fields, 0, 1);
    top->addWidget(valueLabel, 1, 0, Qt::AlignTop);
    top->addWidget(m_value, 1, 1);
    layout->addLayout(top);
    // m_builder is passed by address to be set here; cmdOK_Click reads its condition without a
    // null check.
    layout->addWidget(conditionFrame(this, m_services.sources, &m_builder));
    auto* noteFrame = new QGroupBox(u"说明"_s, this);
    noteFrame->setObjectName(u"Frame2"_s);
    auto* note = new QLabel(
        u"用户可在“替换成”框中直接输入表达式。                    如：将项目“计税”替为“是”或“否”"_s,
        noteFrame);
    note->setObjectName(u"Label3"_s);
    note->setWordWrap(true);
    (new QVBoxLayout(noteFrame))->addWidget(note);
    layout->addWidget(noteFrame);
    addOkCancel(this, layout, &m_ok, &m_cancel);

    // Lies over the value box's right edge; shown for 部门 and 人员类别 only.
    m_picker = new QPushButton(this);
    m_picker->setObjectName(u"cmdRef"_s);
    // Push buttons in a QDialog are auto-default; switched off here so that Enter does not fall to
    // the picker.
    m_picker->setAutoDefault(false);
    m_picker->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    m_picker->setFixedSize(24, 24);
    m_picker->hide();

    // activated comes from the operator's choice only, not from setCurrentIndex(), so chooseEntry
    // can set the index itself without being called again.
    connect(m_fields, &QComboBox::activated, this, &frmPsnreplace::chooseEntry);
    connect(m_picker, &QPushButton::clicked, this, &frmPsnreplace::cmdRef_Click);
    connect(m_ok, &QPushButton::clicked, this, &frmPsnreplace::cmdOK_Click);
    const QString appPath = m_services.appPath;
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [appPath] { shell::ShowHelpPage(appPath, u"36000200"_s); });

    shell::resizeTwips(this, 7200, 5400);
    // The size asked for is a minimum: where the fonts make the layout need more, the size hint
    // wins and nothing is clipped.
    setFixedSize(size().expandedTo(sizeHint()));
    // No activated signal comes for the entry the list starts on, so the first one is chosen by
    // hand to set the picker button. With no entries the button stays hidden.
    if (m_fields->count() > 0)
        chooseEntry(0);
    // Centred on its owner.
    if (parentWidget())
        move(parentWidget()->window()->geometry().center() - rect().center());
    setWindowIcon(shell::moduleIcon());
}

void frmPsnreplace::chooseEntry(int index)
{
    m_fields->setCurrentIndex(index);
    m_value->clear();
    // An index outside the entries, such as -1, counts as not picked and hides the button.
    const bool picked = index >= 0 && index < m_services.entries.size() && m_services.entries[index].picked();
    m_picker->setVisible(picked);
    placePicker();
}

void frmPsnreplace::placePicker()
{
    const QRect box = m_value->geometry();
    // Box and button are both children of the dialog, so their coordinates compare directly. A box
    // at x 80 and 300 wide puts the 24 wide button at 80 + 300 - 24 = 356, flush with the right
    // edge.
    m_picker->move(box.x() + box.width() - m_picker->width(), box.y());
    m_picker->raise();
}

void frmPsnreplace::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The constructor placed the button before the layout had its final geometry, so it is placed
    // again once the dialog shows, and after each resize.
    placePicker();
}

void frmPsnreplace::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placePicker();
}

void frmPsnreplace::cmdRef_Click()
{
    const int index = m_fields->currentIndex();
    if (index < 0 || index >= m_services.entries.size())
        return;
    // Any target other than Dept opens the picker on the person categories; the button is offered
    // only for entries whose picked() is true.
    const bool dept = m_services.entries[index].target == ReplaceTarget::Dept;
    frmDepPsnRef picker(dept, m_services.accountName, m_services.departments, m_services.grades, this);
    MessageService::current().exec(picker);
    // ReturnValue, not the dialog's result code, tells whether something was picked. Without a
    // pick the text and the earlier code or id stay.
    if (!picker.ReturnValue)
        return;
    if (dept) {
        // The box shows the name, while the code travels separately in the request; the category
        // branch does the same with its id.
        m_value->setPlainText(picker.DepName);
        m_pickedDept = picker.DepCode;
    } else {
        m_value->setPlainText(picker.PsnGrdName);
        m_pickedGrade = picker.PsnGrdID;
    }
}

void frmPsnreplace::cmdOK_Click()
{
    using Kind = PsnReplace::Outcome::Kind;
    PsnReplace::Request request;
    request.entries = m_services.entries;
    // This is -1 when the list has no entries, and it is passed on unchecked.
    request.entry = m_fields->currentIndex();
    request.text = m_value->toPlainText();
    // Both picks go along whichever field is chosen. Until something is picked they are an empty
    // code and 0.
    request.pickedDept = m_pickedDept;
    request.pickedGrade = m_pickedGrade;
    request.condition = m_builder->condition();
    // The question is this window's, not the data interface's whose dialog it resembles.
    const auto confirm = [this] {
        // Handed to run() as a callback, so the replace itself decides when, and whether, the
        // question is put. Anything but OK counts as no.
        return MessageService::current().message(u"数据替换后不可恢复，确认吗！"_s, MessageService::Icon::Question,
                                                 windowTitle(), MessageService::Buttons::OkCancel)
               == MessageService::Answer::Ok;
    };
    const PsnReplace::Outcome outcome = m_services.replace->run(request, confirm, m_services.tasks);
    switch (outcome.kind) {
    // Neither outcome brings a message from here; the dialog stays open so the operator can try
    // again.
    case Kind::Cancelled:
    case Kind::TaskRefused:
        return;
    case Kind::BadCondition:
        MessageService::current().message(outcome.message(), MessageService::Icon::Critical, outcome.title(),
                                          MessageService::Buttons::Ok, 0, true);
        return;
    case Kind::NoPerson:
        MessageService::current().message(outcome.message(), MessageService::Icon::Information,
                                          outcome.title());
        return;
    case Kind::BadValue:
        MessageService::current().message(outcome.message(), MessageService::Icon::Critical, outcome.title());
        m_value->setFocus();
        return;
    case Kind::Failed:
        MessageService::current().message(outcome.message(), MessageService::Icon::Critical, outcome.title());
        m_value->setFocus();
        // The box may already have the focus, in which case setFocus() raises no focus event, so
        // the text is selected explicitly.
        m_value->selectAll();
        return;
    case Kind::MonthClosed:
        MessageService::current().message(outcome.message(), MessageService::Icon::Information, outcome.title());
        return;
    case Kind::Replaced:
        // Set before accept(), so whoever ran the dialog finds replaced() true as soon as it
        // returns.
        m_replaced = true;
        accept();
        return;
    }
}

} // namespace wj::personnel
