#include "setup/ui/frmbopen_f.h"

#include "setup/categoryenv.h"
#include "setup/categorydelete.h"
#include "setup/categoryopen.h"
#include "setup/ui/categoryui.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/ui/windowhelpers.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

frmbOpen_f::frmbOpen_f(CategoryEnv& env, int mode, QWidget* parent)
    : QDialog(parent)
    , m_env(env)
    , m_mode(mode == OpenMode ? OpenMode : DeleteMode)
{
    const bool opening = m_mode == OpenMode;
    setObjectName(u"frmbOpen_f"_s);
    setWindowTitle(opening ? u"打开工资类别"_s : u"删除工资类别"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setProperty("helpContextId", opening ? 36010300 : 36010200);
    setFixedTwips(this, 6825, 3855);

    m_label = new QLabel(opening ? u"请选择要打开的工资类别："_s : u"请选择要删除的工资类别："_s, this);
    m_label->setObjectName(u"Label1"_s);
    auto* numberHead = new QLabel(u"编号"_s, this);
    numberHead->setObjectName(u"Label2"_s);
    auto* nameHead = new QLabel(u"工资类别名称"_s, this);
    nameHead->setObjectName(u"Label3"_s);
    m_list = new QListWidget(this);
    m_list->setObjectName(u"lstGrade"_s);
    QFont listFont(u"宋体"_s);
    listFont.setPointSizeF(10.5);
    listFont.setBold(true);
    m_list->setFont(listFont);

    m_ok = new QPushButton(u"确认"_s, this);
    m_ok->setObjectName(u"cmdOK"_s);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(u"取消"_s, this);
    m_cancel->setObjectName(u"cmdCancel"_s);

    auto* heads = new QHBoxLayout;
    heads->addSpacing(6);
    heads->addWidget(numberHead);
    heads->addSpacing(24);
    heads->addWidget(nameHead, 1);
    auto* listSide = new QVBoxLayout;
    listSide->addWidget(m_label);
    listSide->addLayout(heads);
    listSide->addWidget(m_list, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addSpacing(40);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    auto* main = new QHBoxLayout(this);
    main->addLayout(listSide, 1);
    main->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &frmbOpen_f::cmdOK_Click);
    connect(m_cancel, &QPushButton::clicked, this, &frmbOpen_f::cmdCancel_Click);

    shell::CenterForm(this);
    FillGradeList(m_list, m_env);
    setTabOrder(m_list, m_ok);
    setTabOrder(m_ok, m_cancel);
    m_list->setFocus();
}

void frmbOpen_f::placeAgain()
{
    setFixedTwips(this, 6825, 3855);
    shell::CenterForm(this);
}

void frmbOpen_f::cmdOK_Click()
{
    const bool done = openOrDelete();
    if (done && m_mode == OpenMode) {
        m_env.setMenu(u"mnuNew"_s, false);
        accept();
    }
    unsetCursor();
}

void frmbOpen_f::cmdCancel_Click()
{
    reject();
}

bool frmbOpen_f::openOrDelete()
{
    setCursor(Qt::WaitCursor);
    const QListWidgetItem* item = m_list->currentItem();
    const QString number = item ? shell::gradeNumberOfItem(item->text()) : QString();
    if (m_env.login)
        m_env.login->giGradeDlgMode = m_mode;
    if (m_mode == OpenMode) {
        const bool opened = openCategory(m_env, number);
        if (!opened && !number.isEmpty())
            placeAgain();
        return opened;
    }
    if (number.isEmpty())
        return false;
    placeAgain();
    const DeleteOutcome outcome = deleteCategory(m_env, number, [](const QString& text, const QString& title) {
        return ui::MessageService::current().ask(text, title);
    });
    if (outcome == DeleteOutcome::Deleted)
        removeCurrentItem();
    return deleteResult(outcome);
}

void frmbOpen_f::removeCurrentItem()
{
    const int row = m_list->currentRow();
    delete m_list->takeItem(row);
    if (m_list->count() > 0)
        m_list->setCurrentRow(row <= 1 ? 0 : row - 1);
    if (m_env.login && m_env.db)
        m_env.login->gbHasGrade = shell::hasCategory(*m_env.db);
    if (m_list->count() > 0)
        return;
    // The last category is gone: nothing to open or delete, and the options may change again.
    m_env.setMenu(u"mnuRelease"_s, false);
    m_env.setMenu(u"mnuOpen"_s, false);
    if (m_env.login)
        m_env.login->gbHasGrade = false;
    m_env.setMenu(u"mnuMainTain"_s, true);
}

} // namespace wj::setup
