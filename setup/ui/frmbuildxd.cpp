#include "setup/ui/frmbuildxd.h"

#include "setup/categoryenv.h"
#include "setup/categoryopen.h"
#include "setup/newgrade.h"
#include "setup/ui/categoryui.h"
#include "setup/ui/frmnew.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/menustates.h"
#include "shell/ui/loadformtexts.h"
#include "shell/ui/windowhelpers.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

frmBuildXD::frmBuildXD(CategoryEnv& env, QWidget* parent)
    : QDialog(parent)
    , m_env(env)
{
    setObjectName(u"frmBuildXD"_s);
    setWindowTitle(u"工资管理"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedTwips(this, 4725, 4065);

    auto* fraNew = new QGroupBox(u"新建工资类别"_s, this);
    fraNew->setObjectName(u"Frame1"_s);
    m_optNew = new QRadioButton(u"工资类别向导."_s, fraNew);
    m_optNew->setObjectName(u"optNew"_s);
    auto* picture = new QLabel(fraNew);
    picture->setObjectName(u"Picture1"_s);
    picture->setPixmap(categoryPicture(QSize(40, 40)));
    auto* newLayout = new QHBoxLayout(fraNew);
    newLayout->addWidget(picture);
    newLayout->addWidget(m_optNew, 1);

    auto* fraOpen = new QGroupBox(u"打开工资类别"_s, this);
    fraOpen->setObjectName(u"Frame2"_s);
    m_optOpen = new QRadioButton(u"已建工资类别"_s, fraOpen);
    m_optOpen->setObjectName(u"optOpen"_s);
    m_optOpen->setChecked(true);
    m_list = new QListWidget(fraOpen);
    m_list->setObjectName(u"lstGrade"_s);
    auto* openLayout = new QVBoxLayout(fraOpen);
    openLayout->addWidget(m_optOpen);
    openLayout->addWidget(m_list, 1);

    m_ok = new QPushButton(u"确定"_s, this);
    m_ok->setObjectName(u"cmdOK"_s);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(u"取消"_s, this);
    m_cancel->setObjectName(u"cmdCancel"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(fraNew);
    main->addWidget(fraOpen, 1);
    main->addLayout(buttons);

    connect(m_optNew, &QRadioButton::toggled, m_list, [this](bool on) { m_list->setEnabled(!on); });
    connect(m_list, &QListWidget::itemClicked, this, [this] { m_optOpen->setEnabled(true); });
    connect(m_ok, &QPushButton::clicked, this, &frmBuildXD::cmdOK_Click);
    connect(m_cancel, &QPushButton::clicked, this, &frmBuildXD::cmdCancel_Click);

    shell::CenterForm(this);
    if (m_env.menus)
        m_env.menus->SetNoGradeMenus();
    // The string table holds none of these texts, so they keep the designed ones.
    shell::LoadFormTexts(this);
    if (!FillGradeList(m_list, m_env)) {
        m_optNew->setChecked(true);
        m_optOpen->setEnabled(false);
    }
}

void frmBuildXD::cmdOK_Click()
{
    if (m_optNew->isChecked()) {
        if (m_env.db && m_env.login && payrollClosedInLedger(*m_env.db, m_env.login->giPeriod)) {
            say(monthClosedText(), ui::MessageService::Icon::Critical);
            return;
        }
        finish(Choice::Wizard);
        return;
    }
    finish(Choice::Open);
}

void frmBuildXD::cmdCancel_Click()
{
    reject();
}

void frmBuildXD::reject()
{
    if (m_finished)
        QDialog::reject();
    else
        finish(Choice::Cancelled);
}

bool frmBuildXD::finish(Choice choice)
{
    switch (choice) {
    case Choice::Cancelled:
        ReturnToAccountRow(m_env);
        break;
    case Choice::Wizard:
        if (!m_env.db || !hasDepartments(*m_env.db)) {
            ReturnToAccountRow(m_env);
            if (!departmentsAfterOffer(
                    m_env, [this](const QString& text) { say(text, ui::MessageService::Icon::Critical); }))
                break;
        }
        if (m_env.taskBegin(u"WA01011"_s)) {
            frmNew wizard(m_env, parentWidget());
            ui::MessageService::current().exec(wizard);
            m_env.taskEnd(u"WA01011"_s);
        }
        break;
    case Choice::Open: {
        shell::LoginContext* login = m_env.login;
        if (!login)
            break;
        const QListWidgetItem* item = m_list->currentItem();
        const QString text = item ? item->text() : QString();
        login->gbGradeOpen = true;
        login->giGradeDlgMode = 1;
        if (openCategory(m_env, shell::gradeNumberOfItem(text))) {
            if (m_env.taskBegin(u"WA01012"_s)) {
                if (m_env.menus)
                    m_env.menus->SetGradeMenus();
                m_env.setMenu(u"mnuNew"_s, false);
                m_env.taskEnd(u"WA01012"_s);
            }
            break;
        }
        login->gbGradeOpen = false;
        if (login->gbGradeChosen) {
            // The date does not fit the category: the operator may move the date and choose again.
            if (m_env.grade)
                m_env.grade->cWjGradeNum = text.mid(1, 3);
            if (m_env.changeBusinessDate)
                m_env.changeBusinessDate();
            return false;
        }
        break;
    }
    }
    m_finished = true;
    if (choice == Choice::Cancelled)
        QDialog::reject();
    else
        accept();
    return true;
}

} // namespace wj::setup
