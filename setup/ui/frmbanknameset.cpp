#include "setup/ui/frmbanknameset.h"

#include "platform/ui/messageservice.h"
#include "setup/ui/categoryui.h"
#include "setup/ui/settingsui.h"
#include "shell/ui/windowhelpers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

frmBankNameSet::frmBankNameSet(db::SuiteDatabase& db, QWidget* parent)
    : QDialog(parent)
    , m_logic(db)
{
    setObjectName(u"frmBankNameSet"_s);
    setWindowTitle(u"银行名称设置"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(520, 300);

    m_name = new QLineEdit(this);
    m_name->setObjectName(u"txtBank"_s);
    setNameRules(m_name, BankNameList::refusedCharacters(), BankNameList::kMaxNameBytes);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(u"lstBank"_s);
    m_list->setHeaderLabels({u"银行名称"_s, u"账号长度"_s});
    m_list->setRootIsDecorated(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_fixed = new QCheckBox(u"账号定长"_s, this);
    m_fixed->setObjectName(u"chkAccLen"_s);
    m_length = new QLineEdit(this);
    m_length->setObjectName(u"txtAccLen"_s);
    m_length->setAlignment(Qt::AlignRight);
    m_length->setMaxLength(2);
    m_length->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,2}"_s), m_length));
    m_carry = new QLineEdit(this);
    m_carry->setObjectName(u"txtAutoDisplayLen"_s);
    m_carry->setAlignment(Qt::AlignRight);
    m_carry->setMaxLength(2);
    m_carry->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,2}"_s), m_carry));

    m_add = settingsButton(this, u"cmdAdd"_s, u"增加"_s);
    m_del = settingsButton(this, u"cmdDel"_s, u"删除"_s);
    m_cancel = settingsButton(this, u"cmdCancel"_s, u"返回"_s);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(u"银行名称："_s, this), 0, 0);
    grid->addWidget(m_name, 0, 1, 1, 2);
    grid->addWidget(m_add, 0, 3);
    grid->addWidget(m_list, 1, 0, 3, 3);
    grid->addWidget(m_del, 1, 3);
    grid->addWidget(m_cancel, 2, 3);
    grid->addWidget(m_fixed, 4, 0);
    grid->addWidget(new QLabel(u"账号长度："_s, this), 4, 1);
    grid->addWidget(m_length, 4, 2);
    grid->addWidget(new QLabel(u"录入时需要自动带出的账号长度："_s, this), 5, 0, 1, 2);
    grid->addWidget(m_carry, 5, 2);

    for (QLineEdit* box : {m_name, m_length, m_carry})
        box->installEventFilter(this);

    connect(m_add, &QPushButton::clicked, this, &frmBankNameSet::cmdAdd_Click);
    connect(m_del, &QPushButton::clicked, this, &frmBankNameSet::cmdDel_Click);
    connect(m_cancel, &QPushButton::clicked, this, &frmBankNameSet::cmdCancel_Click);
    connect(m_fixed, &QCheckBox::clicked, this, [this](bool on) { m_logic.setFixedLength(on); });
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_showing)
            return;
        m_logic.nameChanged(text);
        if (QTreeWidgetItem* item = m_list->topLevelItem(m_logic.current())) {
            item->setText(0, text.trimmed());
            item->setText(1, m_logic.entries().at(m_logic.current()).lengthText);
        }
    });
    connect(m_length, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_showing)
            m_logic.lengthChanged(text);
    });
    connect(m_carry, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_showing)
            m_logic.carryChanged(text);
    });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (m_showing || !item)
            return;
        // A box still holding the focus is left first, for the bank it belongs to;
        // a refused entry keeps that bank chosen.
        if (QWidget* box = focusWidget(); box == m_name || box == m_length || box == m_carry) {
            m_list->setFocus();
            if (box->hasFocus()) {
                showState();
                return;
            }
        }
        m_logic.choose(m_list->indexOfTopLevelItem(item));
        showState();
        focus(m_name);
    });

    shell::CenterForm(this);
    m_logic.load();
    showState();
    if (m_logic.nameText().isEmpty())
        m_name->setFocus();
}

void frmBankNameSet::showState()
{
    m_showing = true;
    m_list->clear();
    for (const BankNameList::Entry& e : m_logic.entries())
        new QTreeWidgetItem(m_list, {e.bank.name, e.lengthText});
    if (QTreeWidgetItem* item = m_list->topLevelItem(m_logic.current()))
        m_list->setCurrentItem(item);
    m_name->setText(m_logic.nameText());
    m_length->setText(m_logic.lengthText());
    m_carry->setText(m_logic.carryText());
    m_fixed->setChecked(m_logic.fixedLength());
    m_del->setEnabled(m_logic.deleteEnabled());
    m_showing = false;
}

void frmBankNameSet::focus(QLineEdit* box)
{
    box->selectAll();
    box->setFocus();
}

bool frmBankNameSet::leave(bool passed, QLineEdit* box)
{
    showNotice(m_logic.notice());
    showState();
    if (!passed)
        focus(box);
    return passed;
}

bool frmBankNameSet::txtBank_LostFocus()
{
    return leave(m_logic.nameLeave(), m_name);
}

bool frmBankNameSet::txtAccLen_LostFocus()
{
    const bool kept = m_logic.lengthLeave();
    if (!m_logic.inUseWarning().isEmpty())
        ui::MessageService::current().inform(m_logic.inUseWarning());
    return leave(kept, m_length);
}

bool frmBankNameSet::txtAutoDisplayLen_LostFocus()
{
    return leave(m_logic.carryLeave(), m_carry);
}

void frmBankNameSet::cmdAdd_Click()
{
    const bool added = m_logic.add();
    showNotice(m_logic.notice());
    showState();
    focus(m_name);
    (void)added;
}

void frmBankNameSet::cmdDel_Click()
{
    if (ui::MessageService::current().message(
            u"删除银行将相关文件及设置一并删除。   \n\n是否继续？"_s, ui::MessageService::Icon::Information,
            ui::MessageService::defaultTitle(),
            ui::MessageService::Buttons::YesNo) != ui::MessageService::Answer::Yes)
        return;
    m_logic.remove();
    showNotice(m_logic.notice());
    showState();
}

void frmBankNameSet::cmdCancel_Click()
{
    if (!m_logic.finish()) {
        showNotice(m_logic.notice());
        showState();
        focus(m_name);
        return;
    }
    accept();
}

bool frmBankNameSet::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut && !m_leaving) {
        m_leaving = true;
        if (box == m_name)
            txtBank_LostFocus();
        else if (box == m_length)
            txtAccLen_LostFocus();
        else
            txtAutoDisplayLen_LostFocus();
        m_leaving = false;
    } else if (event->type() == QEvent::FocusIn && box == m_carry) {
        m_carry->selectAll();
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (box == m_name && enter) {
            const bool named = m_logic.nameEnter();
            showNotice(m_logic.notice());
            showState();
            if (named)
                m_add->setFocus();
            else
                focus(m_name);
            return true;
        }
        if (box == m_name && key == Qt::Key_Escape) {
            m_logic.nameEscape();
            showState();
            m_list->setFocus();
            return true;
        }
        if (box == m_length && enter) {
            const bool taken = m_logic.lengthEnter();
            if (!m_logic.inUseWarning().isEmpty())
                ui::MessageService::current().inform(m_logic.inUseWarning());
            showNotice(m_logic.notice());
            showState();
            if (!taken)
                focus(m_length);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace wj::setup
