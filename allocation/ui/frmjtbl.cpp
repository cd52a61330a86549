/*
 * Runs the type wizard and its first step, which asks for a type's name and ratio. Both steps
 * share the wizard state in the site: the constructor fills the boxes from it or from the selected
 * type, and cmdOK_Click() writes the accepted values back for step two. Input is filtered twice,
 * key by key in the event filter and as a whole on leaving the ratio box or going on.
 * runTypeWizard() loops over the two steps for as long as the second one asks to go back.
 */
#include "allocation/ui/frmjtbl.h"

#include "allocation/typelist.h"
#include "allocation/ui/allocationsite.h"
#include "platform/core/log.h"
#include "platform/ui/messageservice.h"
#include "shell/grade.h"
#include "shell/texthelpers.h"
#include "shell/ui/frmchangetime_q.h"
#include "shell/ui/messagenotifier.h"
#include "shell/ui/windowhelpers.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

const QString kTitle = u"工资分摊"_s;

} // namespace

frmJTBL::frmJTBL(AllocationSite& site, const FtType* selected, QWidget* parent)
    : QDialog(parent)
    , m_site(site)
    , m_state(site.typeWizard)
{
    setObjectName(u"frmJTBL"_s);
    setWindowTitle(u"分摊计提比例设置"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    m_name = new QLineEdit(this);
    m_name->setObjectName(u"txt_typeset"_s);
    m_ratio = new QLineEdit(this);
    m_ratio->setObjectName(u"txtJTBL"_s);
    m_upDown = new shell::UpDown(this);
    m_upDown->setObjectName(u"UpDownGH"_s);
    m_ok = new QPushButton(u"下一步 >"_s, this);
    m_ok->setObjectName(u"cmdOK"_s);
    m_cancel = new QPushButton(u"取消"_s, this);
    m_cancel->setObjectName(u"cmdCancel"_s);
    // Enter belongs to the name box's own rule, not to a default button.
    for (QPushButton* b : {m_ok, m_cancel})
        b->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(u"计提类型名称："_s, this), 0, 0);
    grid->addWidget(m_name, 0, 1, 1, 2);
    grid->addWidget(new QLabel(u"分摊计提比例："_s, this), 1, 0);
    grid->addWidget(m_ratio, 1, 1);
    grid->addWidget(m_upDown, 1, 2);
    grid->setHorizontalSpacing(2);
    grid->setColumnMinimumWidth(1, 180);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(12);
    layout->addLayout(buttons);

    m_name->installEventFilter(this);
    m_ratio->installEventFilter(this);
    // Pasted or composed text passes no key filter: the same rules, on the result.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Drops the characters a name may not hold, then cuts the rest to the byte limit. The
        // cursor moves back by the number of characters lost: at 6 with 2 removed it lands on 4.
        // setText() does not emit textEdited, so this does not call itself.
        const QString kept = shell::AnsiLeft(typewizard::keptName(text), typewizard::kNameBytes);
        if (kept != text) {
            const int cursor = m_name->cursorPosition() - int(text.size() - kept.size());
            m_name->setText(kept);
            m_name->setCursorPosition(qMax(0, cursor));
        }
    });
    connect(m_upDown, &shell::UpDown::stepped, this, &frmJTBL::UpDownGH_Change);
    connect(m_ok, &QPushButton::clicked, this, &frmJTBL::cmdOK_Click);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // 0 stands for a type not stored yet. A modification puts its own id here, and cmdOK_Click()
    // passes it to the name lookup.
    m_state.giFtTypeId = 0;
    const bool modify = m_state.iCurrentOperation == TypeWizardState::Operation::Modify;
    if (modify && selected)
        m_state.giFtTypeId = selected->id;
    // Coming back from step two wins over the selected type, so the operator finds the earlier
    // input again instead of the stored values. Otherwise a modification shows the stored ratio
    // with a percent sign, 14 as 14%, and a new type starts with 100%.
    if (m_state.gbFtBack) {
        m_name->setText(m_state.gcFtTypeName);
        m_ratio->setText(m_state.gcFtRatio);
    } else if (modify && selected) {
        m_name->setText(selected->name);
        m_ratio->setText(selected->ratio.toString() + u'%');
    } else {
        m_ratio->setText(u"100%"_s);
    }
    // A type's name is its identity in the lists the operator knows.
    m_name->setReadOnly(modify);

    setFixedSize(sizeHint().expandedTo(QSize(340, 0)));
    shell::CenterForm(this);
}

// Returning true swallows the event before the box sees it.
bool frmJTBL::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_name && event->type() == QEvent::KeyPress)
        return nameKey(static_cast<QKeyEvent*>(event));
    if (watched == m_ratio && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // Only a single printable character or a backspace is put to the ratio rule. Arrows, Tab
        // and shortcuts carry no such text and go through to the box.
        if (typed.size() == 1 && (typed[0].isPrint() || typed[0] == u'\b'))
            return !typewizard::ratioKeyPasses(m_ratio->text(), typed[0]);
        return false;
    }
    if (watched == m_ratio && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A message box taking the focus is no leaving; 下一步 repeats the
        // checks itself, and 取消 needs none.
        const QWidget* next = QApplication::focusWidget();
        // Only leaving by Tab or mouse starts the check. The focus has already moved when this
        // event arrives, so focusWidget() names the box that receives it.
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason) &&
            next != m_ok && next != m_cancel)
            txtJTBL_LostFocus();
    }
    return QDialog::eventFilter(watched, event);
}

// Decides one key press in the name box; true means the key is used up here.
bool frmJTBL::nameKey(QKeyEvent* key)
{
    if (m_name->isReadOnly())
        return false;
    // With a selection the key would replace text, so the rule is not asked. A refused key is
    // dropped and the name, cut to the byte limit, is selected whole, so the next character typed
    // starts the name over. Keys without text, such as arrows, are let through.
    if (!m_name->hasSelectedText() && !typewizard::nameKeyPasses(m_name->text(), key->key()) &&
        !key->text().isEmpty()) {
        m_name->setText(shell::AnsiLeft(m_name->text(), typewizard::kNameBytes));
        m_name->selectAll();
        return true;
    }
    // Enter is used up whether the name is empty or not, so it neither reaches the dialog nor
    // moves the wizard on.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (m_name->text().isEmpty()) {
            MessageService::current().message(u"分摊类型名称不能为空！"_s, MessageService::Icon::Critical, kTitle);
            m_name->setFocus();
            m_name->setCursorPosition(0);
        }
        return true;
    }
    // Swallows a printable character that keptName() would drop. The isPrint() test lets control
    // characters such as backspace through.
    const QString typed = key->text();
    return typed.size() == 1 && typewizard::keptName(typed).isEmpty() && typed[0].isPrint();
}

void frmJTBL::backToRatio()
{
    m_ratio->setFocus();
    m_ratio->selectAll();
}

void frmJTBL::txtJTBL_LostFocus()
{
    // The percent sign is completed first, so the refusals are judged on the text that stays in
    // the box. Each refusal gets its own message before the focus goes back once.
    m_ratio->setText(typewizard::withPercent(m_ratio->text()));
    const QStringList refusals = typewizard::ratioRefusals(m_ratio->text());
    for (const QString& refusal : refusals)
        MessageService::current().message(refusal, MessageService::Icon::Critical, kTitle);
    if (!refusals.isEmpty())
        backToRatio();
}

void frmJTBL::UpDownGH_Change(int step)
{
    // Only the sign of the step counts, not its size.
    m_ratio->setText(typewizard::stepRatio(m_ratio->text(), step > 0));
    m_ratio->setFocus();
}

void frmJTBL::cmdOK_Click()
{
    const QString name = m_name->text();
    const QString ratio = m_ratio->text();
    AllocationTypeStore store(m_site.store->database());
    bool failed = false;
    // nextRefusal() asks this whether a name is in use. A failed lookup answers true after showing
    // its own error, and the flag then makes the caller return without a second, misleading
    // message about a taken name.
    const auto taken = [&](const QString& candidate) {
        const Result<bool> found = store.nameTaken(m_site.grade->cWjGradeNum, candidate, m_state.giFtTypeId);
        if (found.ok())
            return found.value();
        logged(lcAllocation(), found.error(), u"looking for the type's name"_s);
        const Error& e = found.error();
        MessageService::current().message(e.detail.isEmpty() ? e.text() : e.detail, MessageService::Icon::Critical,
                                          kTitle);
        failed = true;
        return true;
    };
    const std::optional<typewizard::Refusal> refusal = typewizard::nextRefusal(name, ratio, taken);
    if (failed)
        return;
    // One refusal is shown at a time, and the box it names gets the focus with its text selected
    // for retyping.
    if (refusal) {
        shell::MessageServiceNotifier().notify(refusal->text, refusal->icon, kTitle);
        if (refusal->box == typewizard::Box::Ratio) {
            backToRatio();
        } else {
            m_name->setFocus();
            m_name->selectAll();
        }
        return;
    }
    // The state is written only once nothing is refused, so a refused or cancelled step leaves the
    // earlier name and ratio in it.
    m_state.gcFtTypeName = name;
    m_state.gcFtRatio = typewizard::withPercent(ratio);
    accept();
}

bool runTypeWizard(AllocationSite& site, const AllocationTypeList& list, QWidget* parent)
{
    TypeWizardState& state = site.typeWizard;
    // Cleared so that the first pass fills step one from the selected type and not from an earlier
    // run's input.
    state.gbFtBack = false;
    for (;;) {
        frmJTBL step1(site, list.currentType(), parent);
        // Without a second step to show, the wizard ends here just as on a cancel.
        if (MessageService::current().exec(step1) != QDialog::Accepted || !site.showComposition) {
            // 取消 ends the wizard: a second step waiting for the way back closes too.
            if (QDialog* waiting = site.composition) {
                waiting->reject();
                delete waiting;
            }
            return false;
        }
        // Step one has read the flag in its constructor by now. Clearing it here means that a true
        // value after the next call can only come from step two.
        state.gbFtBack = false;
        const bool saved = site.showComposition(state, list, parent);
        if (state.gbFtBack)
            continue;
        // Reset only after the last pass: step one reads the operation each time it is built, and
        // a modification would otherwise come back as a new type.
        state.iCurrentOperation = TypeWizardState::Operation::None;
        return saved;
    }
}

} // namespace wj::allocation
