/*
 * Builds the department dialog of the open category and saves what the operator ticks there. The
 * constructor reads the archive's departments once and gives the same records to the tree and to
 * the picker, which DeptTreeBinding then joins. cmdOK_Click collects the picker's choice, saves
 * its codes and closes the dialog only after the save succeeded; each earlier exit leaves the
 * window open. Callers read the result from choice(), which m_choice backs and which is written
 * only on success or on cancel.
 */
#include "setup/ui/frmseldepts.h"

#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"
#include "setup/categoryenv.h"
#include "setup/categorydepts.h"
#include "setup/ui/categoryui.h"
#include "setup/ui/depttreebinding.h"
#include "shell/departmentstore.h"
#include "shell/grade.h"
#include "shell/gridtreehelpers.h"
#include "shell/loginstate.h"
#include "shell/statustexts.h"
#include "shell/ui/windowhelpers.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

frmSelDepts::frmSelDepts(CategoryEnv& env, QWidget* parent)
    : QDialog(parent)
    , m_env(env)
{
    setObjectName(u"frmSelDepts"_s);
    setWindowTitle(u"部门设置"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // A twip is 1/1440 inch, so at 96 dpi 15 twips make one pixel and the window measures 6015 /
    // 15 = 401 by 4140 / 15 = 276 pixels.
    setFixedTwips(this, 6015, 4140);

    m_label = new QLabel(u"请选择部门："_s, this);
    m_label->setObjectName(u"Label1"_s);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(u"TreeView1"_s);
    m_tree->setHeaderHidden(true);
    m_chkSel = new QCheckBox(u"选定下级部门"_s, this);
    m_chkSel->setObjectName(u"chkSel"_s);
    m_chkSel->setVisible(false);
    m_ok = new QPushButton(u"确认"_s, this);
    m_ok->setObjectName(u"cmdOK"_s);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(u"退出"_s, this);
    m_cancel->setObjectName(u"cmdCancel"_s);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_chkSel);
    auto* left = new QVBoxLayout;
    left->addWidget(m_label);
    left->addWidget(m_tree);
    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &frmSelDepts::cmdOK_Click);
    connect(m_cancel, &QPushButton::clicked, this, &frmSelDepts::cmdCancel_Click);

    shell::CenterForm(this);
    shell::setTreeImages(m_tree, shell::deptTreeImages());
    // The box is hidden, so the operator can't change it here: the login's setting, or false
    // without a login, is what cmdOK_Click later reads back from it.
    m_chkSel->setChecked(m_env.login && m_env.login->gbSelSubDepts);
    m_binding = new DeptTreeBinding(m_tree, this);
    // Without a database or a category the tree stays empty and no picker is set.
    if (m_env.db && m_env.grade) {
        const db::SuiteRecordset departments = shell::DepartmentStore(*m_env.db).departmentsInCodeOrder();
        shell::FillDeptTree(departments, m_tree, m_env.login ? m_env.login->gcAccName : QString(),
                            m_env.grade->cDepLevel);
        // The picker's forest comes from the same records and the same cDepLevel as the tree
        // filled above. Changing one source without the other would leave ticks and tree nodes
        // describing different departments.
        m_binding->setPicker(categoryDeptPicker(*m_env.db, m_env.grade->cWjGradeNum,
                                             DeptForest(shell::deptTreeNodes(departments, m_env.grade->cDepLevel))));
    }
    // The command that opened this showed the hourglass until the tree was ready.
    shell::WaitEnd();
}

void frmSelDepts::cmdOK_Click()
{
    // The choice is handed back once it is saved; until then it stays cancelled.
    shell::DeptChoice choice;
    choice.gbOptCancel = false;
    choice.gbSelSubDepts = m_chkSel->isChecked();
    choice.gSelDepts = m_binding->picker().collectChoice(m_chkSel->isChecked());
    // An empty choice is stopped before the save, so a category's departments can't be replaced
    // with nothing from here.
    if (choice.gSelDepts.isEmpty()) {
        say(u"请选择单位。 "_s, ui::MessageService::Icon::Information);
        return;
    }
    QStringList codes;
    for (const shell::SelDept& d : choice.gSelDepts)
        codes << d.code;
    if (!m_env.db || !m_env.grade)
        return;
    // Bound only after the null check on m_env.grade above; moving it up would dereference a null
    // pointer.
    const QString& grade = m_env.grade->cWjGradeNum;
    if (const Status saved = saveCategoryDepts(*m_env.db, grade, codes); !saved.ok()) {
        if (saved.is(ErrorKind::Refused)) {
            // A row elsewhere took a department this choice leaves out: it is ticked again.
            say(saved.error().text(), ui::MessageService::Icon::Critical);
            // The used departments are read again from the database, because the refusal means
            // they changed since the picker was built. The picker must learn of them before
            // refresh, which brings the tree in line with it.
            m_binding->picker().keepUsed(usedCategoryDepts(*m_env.db, grade));
            m_binding->refresh();
            return;
        }
        say(shell::failureText(lcSetup(), saved.error(), u"category departments"_s), ui::MessageService::Icon::Critical);
        return;
    }
    m_choice = choice;
    accept();
}

void frmSelDepts::cmdCancel_Click()
{
    // Set explicitly although accept has not run, so the caller sees a cancelled choice whatever
    // m_choice held.
    m_choice.gbOptCancel = true;
    reject();
}

} // namespace wj::setup
