/*
 * Collects a target item, an expression and the condition rows, and runs them through DataReplace.
 * okClicked does the run: DataReplace calls back once to ask its question and repeatedly to report
 * progress, and its outcome sets SelState and iReplCount for the caller. Both callbacks can run
 * while the window system is being served, so the dialog's own life is watched with a QPointer.
 * The wizard is an optional second source for the expression and locks the box against typing.
 */
#include "payroll/ui/frmdatareplace_c.h"

#include "payroll/changewindowdata.h"
#include "payroll/ui/frmdatafilter_c.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/windowmessages.h"
#include "shell/ui/waitrun.h"

#include <QApplication>
#include <QPointer>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

frmDataReplace_c::frmDataReplace_c(DataReplace& replace, const ChangeWindowData& data, std::function<QString()> wizard,
                                   QWidget* parent)
    : QDialog(parent)
    , m_replace(replace)
    , m_wizard(std::move(wizard))
{
    setObjectName(u"frmDataReplace_c"_s);
    setWindowTitle(u"工资项数据替换"_s);
    if (data.numofdept() == 0)
        ui::WindowMessages(this).message(u"没有部门人员 !"_s, MessageService::Icon::Information);

    auto* targetLabel = new QLabel(u"将工资项目："_s, this);
    m_target = new QComboBox(this);
    m_target->setObjectName(u"Combo4"_s);
    m_target->addItems(m_replace.targets());
    m_target->setCurrentIndex(m_target->count() > 0 ? 0 : -1);
    auto* exprLabel = new QLabel(u"替换成："_s, this);
    m_expression = new QPlainTextEdit(this);
    m_expression->setObjectName(u"Text4"_s);
    m_expression->setFixedHeight(48);
    connect(m_expression, &QPlainTextEdit::textChanged, this, [this] {
        // At most 255 characters.
        const QString text = m_expression->toPlainText();
        if (text.size() > 255) {
            // setPlainText would raise textChanged again from inside its own handler, so the
            // signal is held back while the text is cut.
            const QSignalBlocker quiet(m_expression);
            m_expression->setPlainText(text.left(255));
        }
    });
    auto* hs = new QPushButton(u"函 数"_s, this);
    hs->setObjectName(u"cmdHS"_s);
    hs->setEnabled(bool(m_wizard));
    auto* head = new QGridLayout;
    head->addWidget(targetLabel, 0, 0);
    head->addWidget(m_target, 0, 1);
    head->addWidget(exprLabel, 1, 0);
    head->addWidget(m_expression, 1, 1);
    head->addWidget(hs, 1, 2);

    auto* noteFrame = new QGroupBox(u"说明"_s, this);
    noteFrame->setObjectName(u"Frame2"_s);
    // The example starts a line of its own, whatever the font's widths.
    auto* note = new QLabel(u"用户可在“替换成”框中直接输入表达式。\n如：将“奖金”替换成“基本工资*0.25”。"_s, noteFrame);
    note->setObjectName(u"lblNote"_s);
    (new QVBoxLayout(noteFrame))->addWidget(note);

    auto* frame = new QGroupBox(u"替换条件"_s, this);
    frame->setObjectName(u"Frame1"_s);
    auto* grid = new QGridLayout(frame);
    QStringList fields{u"部门"_s, u"人员类别"_s};
    for (const ChangeItem& item : data.gridItems())
        fields << item.name;
    // There is no caption row here, so the conditions start at grid row 0. The field list leaves
    // out the person's name, which the data filter does offer.
    m_conditions = new ConditionRows(frame, grid, 0, fields, visibleDepartments(data), data.personCategories(),
                                     data.gridItems());

    m_ok = new QPushButton(u"确 认"_s, this);
    m_ok->setObjectName(u"Command1"_s);
    m_ok->setDefault(true);
    m_ok->setEnabled(!data.context().isSummaryCategory());
    auto* cancel = new QPushButton(u"取 消"_s, this);
    cancel->setObjectName(u"Command2"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto* top = new QVBoxLayout(this);
    top->addLayout(head);
    top->addWidget(noteFrame);
    top->addWidget(frame);
    top->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &frmDataReplace_c::okClicked);
    connect(cancel, &QPushButton::clicked, this, &frmDataReplace_c::reject);
    connect(hs, &QPushButton::clicked, this, &frmDataReplace_c::wizardClicked);
    resize(540, 420);
}

// An empty answer keeps the present expression. A call from the wizard replaces it and ends typing
// in the box, though the wizard may be run again to put in another call.
void frmDataReplace_c::wizardClicked()
{
    if (!m_wizard)
        return;
    const QString call = m_wizard();
    if (call.isEmpty())
        return;
    m_expression->setPlainText(call);
    m_expression->setReadOnly(true);
    m_wizardLocked = true;
}

void frmDataReplace_c::okClicked()
{
    // The count is cleared first so that a run that changes nothing does not leave the former one
    // standing. Disabling the dialog keeps out edits and a second OK during the run.
    iReplCount = 0;
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The dialog goes with its window if that is deleted under the question: the
    // replace then stops at the question and nothing here is touched again.
    const QPointer<frmDataReplace_c> self(this);
    const ui::WindowMessages messages(this);
    // A long replace shows the module's wait window over this dialog from the
    // answer to its question on; it goes before the outcome is told.
    std::unique_ptr<shell::WaitRun> wait;
    std::function<void(int, int)> step;
    // The wait window is made at the first progress report, so a replace that reports none never
    // shows it.
    m_replace.setProgress([this, &wait, &step](int percent) {
        if (!wait) {
            wait = std::make_unique<shell::WaitRun>(this, u"正在进行数据替换....请等待"_s);
            step = wait->progress();
        }
        step(percent, 100);
    });
    const DataReplace::Outcome out = m_replace.replace(
        {m_target->currentText(), m_expression->toPlainText(), m_conditions->rows(), m_wizardLocked},
        [&messages, &self](const QString& question) {
            // Override cursors stack, so the wait cursor set before the run is taken off for the
            // question and set again after it, which keeps the final restore balanced.
            QApplication::restoreOverrideCursor();
            // self is tested after the message returns, so a Yes counts as No when the dialog was
            // deleted meanwhile.
            const bool yes = messages.message(question, MessageService::Icon::Question,
                                              MessageService::defaultTitle(), MessageService::Buttons::YesNo, 1)
                    == MessageService::Answer::Yes
                && self;
            // What the question covered is painted before the month is held.
            if (yes)
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            QApplication::setOverrideCursor(Qt::WaitCursor);
            return yes;
        });
    // step came from the wait window and is emptied before that window goes.
    step = {};
    wait.reset();
    QApplication::restoreOverrideCursor();
    // m_replace is reached through this dialog, so even taking off the progress callback needs it
    // alive.
    if (!self)
        return;
    // The callback refers to wait and step, which end with this call.
    m_replace.setProgress({});
    setEnabled(true);
    if (!out.message.isEmpty())
        messages.message(out.message, out.errorIcon ? MessageService::Icon::Critical : MessageService::Icon::None);
    // The outcome message can also outlast the dialog, hence a second test before the members are
    // written.
    if (!self)
        return;
    // An outcome of 0 leaves the earlier SelState in place.
    if (out.SelState != 0)
        SelState = out.SelState;
    iReplCount = out.iReplCount;
    // done() closes without passing through reject(), so SelState stays as the outcome set it.
    if (out.hide)
        done(SelState == 1 ? QDialog::Accepted : QDialog::Rejected);
}

// Cancel, Esc and closing the window all come through here. SelState becomes 2 only if no run has
// set it, so an earlier result is kept.
void frmDataReplace_c::reject()
{
    if (SelState == 0)
        SelState = 2;
    QDialog::reject();
}

} // namespace wj::payroll
