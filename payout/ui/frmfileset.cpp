/*
 * Lets the user choose the output format of the payout file for the bank a category uses. The
 * edited state lives in m_form, not in the widgets: a user action changes m_form, and after a
 * change of type, tick or defaults show() copies the whole form back to the controls. load() has
 * to succeed before the dialog is run, since it sets the bank id that confirm() saves under. The
 * store is written in confirm() alone, so leaving by 取消 drops the edits.
 */
#include "payout/ui/frmfileset.h"

#include "payout/bankstore.h"
#include "platform/ui/messageservice.h"
#include "shell/statustexts.h"
#include "shell/ui/windowhelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace wj::payout {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

const QString kTitle = u"银行代发"_s;
const QString kNote = u"选择银行代发文件的输出格式。“高级”可对输出格式进行查看、修改。                          "
                      "注意：首末行标志位对DBF文件无效。"_s;
// Index i stands for file type i + 1, here and in kMirrors, so the order of the entries must
// follow the type numbers that m_form uses.
const QString kTypes[] = {u"TXT(定长文件)"_s, u"DAT(不定长文件)"_s, u"DBF(数据库文件）"_s};
const QString kMirrors[] = {u"定长文件(固定宽度)"_s, u"不定长文件(带分隔符)"_s, u"DBF(数据库文件）"_s};

} // namespace

frmfileset::frmfileset(BankStore& store, QString grade, QWidget* parent)
    : QDialog(parent), m_store(store), m_grade(std::move(grade))
{
    setObjectName(u"frmfileset"_s);
    setWindowTitle(u"文件方式设置"_s);
    build();
}

void frmfileset::build()
{
    auto* main = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"SSTab1"_s);
    main->addWidget(m_tabs);

    auto* basic = new QWidget(m_tabs);
    auto* basicLayout = new QVBoxLayout(basic);
    auto* typeGroup = new QButtonGroup(this);
    // The button ids start at 1 so that idClicked hands chooseType() the file type itself: the
    // second button, i = 1, gives type 2.
    for (int i = 0; i < 3; ++i) {
        m_types[i] = new QRadioButton(kTypes[i], basic);
        m_types[i]->setObjectName(u"Option1_%1"_s.arg(i));
        typeGroup->addButton(m_types[i], i + 1);
        basicLayout->addWidget(m_types[i]);
    }
    auto* noteBox = new QGroupBox(u"说明"_s, basic);
    auto* noteLayout = new QVBoxLayout(noteBox);
    auto* note = new QLabel(kNote, noteBox);
    note->setObjectName(u"Label1"_s);
    note->setWordWrap(true);
    noteLayout->addWidget(note);
    basicLayout->addWidget(noteBox);
    basicLayout->addStretch(1);
    m_tabs->addTab(basic, u"基本"_s);

    auto* advanced = new QWidget(m_tabs);
    auto* advancedLayout = new QVBoxLayout(advanced);
    auto* frame = new QGroupBox(u"设置"_s, advanced);
    frame->setObjectName(u"Frame1"_s);
    auto* grid = new QGridLayout(frame);
    // b is both the grid row and the FileMethodForm::Box value, so rows 0 to 5 hold the boxes and
    // row 6 is free for the padding direction. A box without combo entries leaves m_combos[b]
    // null, which show() tests for.
    for (int b = 0; b < 6; ++b) {
        m_checks[b] = new QCheckBox(FileMethodForm::caption(FileMethodForm::Box(b)), frame);
        m_checks[b]->setObjectName(u"Check%1"_s.arg(b + 1));
        grid->addWidget(m_checks[b], b, 0);
        const QStringList entries = FileMethodForm::comboEntries(FileMethodForm::Box(b));
        if (!entries.isEmpty()) {
            m_combos[b] = new QComboBox(frame);
            m_combos[b]->setObjectName(u"Combo%1"_s.arg(b + 1));
            m_combos[b]->addItems(entries);
            grid->addWidget(m_combos[b], b, 1);
            // Qt sends activated and clicked for user actions, not for setCurrentIndex() or
            // setChecked(), so show() can fill the controls without writing back into m_form.
            connect(m_combos[b], &QComboBox::activated, this, [this, b](int i) {
                m_form.setCombo(FileMethodForm::Box(b), i);
            });
        }
        connect(m_checks[b], &QCheckBox::clicked, this, [this, b](bool on) {
            m_form.setTicked(FileMethodForm::Box(b), on);
            show(m_form);
        });
    }
    grid->addWidget(new QLabel(u"银行账号补位方向"_s, frame), 6, 0);
    m_pad = new QComboBox(frame);
    m_pad->setObjectName(u"cmbBwfx"_s);
    m_pad->addItems({u"左补位"_s, u"右补位"_s});
    connect(m_pad, &QComboBox::activated, this, [this](int i) { m_form.setPadDirection(i); });
    grid->addWidget(m_pad, 6, 1);
    advancedLayout->addWidget(frame);
    auto* restore = new QPushButton(u"恢复默认值"_s, advanced);
    restore->setObjectName(u"cmdDefault"_s);
    connect(restore, &QPushButton::clicked, this, [this] {
        m_form.restoreDefaults();
        show(m_form);
    });
    auto* mirrorRow = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        m_mirrors[i] = new QRadioButton(kMirrors[i], advanced);
        m_mirrors[i]->setObjectName(u"Option2_%1"_s.arg(i));
        // These buttons only display the type chosen on the first tab; disabled, they take no
        // clicks and need no handler.
        m_mirrors[i]->setEnabled(false);
        mirrorRow->addWidget(m_mirrors[i]);
    }
    advancedLayout->addLayout(mirrorRow);
    advancedLayout->addWidget(restore, 0, Qt::AlignRight);
    advancedLayout->addStretch(1);
    m_tabs->addTab(advanced, u"高级"_s);

    connect(typeGroup, &QButtonGroup::idClicked, this, [this](int type) {
        if (m_showing)
            return;
        m_form.chooseType(type);
        show(m_form);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(u"确认"_s, this);
    ok->setObjectName(u"cmdOK"_s);
    ok->setDefault(true);
    auto* cancel = new QPushButton(u"取消"_s, this);
    cancel->setObjectName(u"cmdCancel"_s);
    connect(ok, &QPushButton::clicked, this, &frmfileset::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    main->addLayout(buttons);
}

bool frmfileset::load()
{
    shell::CenterForm(this);
    const Result<std::optional<BankRow>> bank = m_store.bankInUse(m_grade);
    // A failed read and a category without a bank end alike: false, with m_bankId and the form
    // untouched.
    if (!bank.ok() || !bank.value())
        return false;
    m_bankId = (*bank)->id;
    const Result<QList<BankName>> names = m_store.bankNames();
    // The name in the bank row is the fallback. An entry with the same id in the name list
    // replaces it; if that list cannot be read, the row's name stays.
    QString name = (*bank)->name;
    if (names.ok())
        for (const BankName& n : names.value())
            if (n.id == m_bankId)
                name = n.name;
    setWindowTitle(u"文件方式设置"_s + u"—"_s + name);
    const Result<std::optional<BankMethod>> stored = m_store.method(m_grade, m_bankId);
    // No stored method and an unreadable one both reach the form as nullopt. iBw comes from the
    // bank row, not from the method, and confirm() likewise passes it beside the method.
    m_form.load(stored.ok() ? stored.value() : std::nullopt, (*bank)->iBw);
    show(m_form);
    return true;
}

// This overload hides QWidget::show() for calls made through a frmfileset, so open the dialog with
// exec() or through a base class pointer.
void frmfileset::show(const FileMethodForm& f)
{
    m_showing = true;
    const int type = f.fileType();
    for (int i = 0; i < 3; ++i) {
        // Qt ignores setChecked(false) on the checked button of an exclusive group; it is
        // setChecked(true) on the new button that clears the old one. Type 2, for example, checks
        // index 1 in both rows.
        m_types[i]->setChecked(type == i + 1);
        m_mirrors[i]->setChecked(type == i + 1);
    }
    for (int b = 0; b < 6; ++b) {
        const FileMethodForm::BoxState& s = f.box(FileMethodForm::Box(b));
        m_checks[b]->setChecked(s.ticked);
        m_checks[b]->setEnabled(s.enabled);
        if (m_combos[b]) {
            m_combos[b]->setCurrentIndex(s.combo);
            m_combos[b]->setEnabled(s.comboEnabled);
        }
    }
    m_pad->setCurrentIndex(f.padDirection());
    m_pad->setEnabled(f.padEnabled());
    m_showing = false;
}

void frmfileset::confirm()
{
    // Any answer but Yes, including a closed message box, leaves the dialog open with the edits
    // intact.
    if (MessageService::current().message(u"   确认当前设置文件格式？   "_s, MessageService::Icon::Question, kTitle,
                                          MessageService::Buttons::YesNo) != MessageService::Answer::Yes)
        return;
    const Status saved = m_store.saveMethod(m_grade, m_bankId, m_form.iBw(), m_form.toMethod());
    if (!saved.ok()) {
        MessageService::current().message(
            shell::heldElsewhereOr(saved.error(), u"银行格式保存失败："_s + saved.error().detail),
            MessageService::Icon::Critical, kTitle);
        return;
    }
    accept();
}

} // namespace wj::payout
