/*
 * Creates a new category in two steps: a name, then the departments that belong to it. The
 * constructor fills the department tree and gives the binding a picker over the same departments;
 * cmdNext_Click and cmdPrev_Click move between the pages, and showPage keeps the buttons in line
 * with the page. Nothing is written until cmdFinish_Click has a department choice and a confirmed
 * start date and calls CreateGrade. The number of the created category is kept in m_created before
 * the dialog accepts. Cancelling adjusts the menus through m_env and rejects.
 */
#include "setup/ui/frmnew.h"

#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"
#include "setup/categoryenv.h"
#include "setup/categorystore.h"
#include "setup/categorydepts.h"
#include "setup/newgrade.h"
#include "setup/ui/categoryui.h"
#include "setup/ui/depttreebinding.h"
#include "shell/departmentstore.h"
#include "shell/grade.h"
#include "shell/gridtreehelpers.h"
#include "shell/loginstate.h"
#include "shell/menustates.h"
#include "shell/ui/windowhelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

namespace {

using Icon = ui::MessageService::Icon;

// autoDefault is off so that Enter presses the button chosen by setDefault in showPage, not
// whichever button has the focus.
QPushButton* button(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The members of env are pointers that may be null, and each use tests for it. Without a database
// or grade the dialog still opens on the name page, but with an unfilled tree.
frmNew::frmNew(CategoryEnv& env, QWidget* parent)
    : QDialog(parent)
    , m_env(env)
{
    setObjectName(u"frmNew"_s);
    setWindowTitle(u"新建工资类别"_s);
    // 帮助 sends F1, which opens the page of this context.
    setProperty("helpContextId", u"frmNew"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedTwips(this, 5730, 4080);

    auto* picture = new QLabel(this);
    picture->setObjectName(u"Picture1"_s);
    picture->setFrameShape(QFrame::Panel);
    picture->setFrameShadow(QFrame::Sunken);
    picture->setPixmap(categoryPicture(QSize(96, 196)));

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(u"pages"_s);
    auto* namePage = new QWidget(m_pages);
    auto* nameLabel = new QLabel(u"请输入工资类别名称："_s, namePage);
    nameLabel->setObjectName(u"lblName"_s);
    m_name = new QLineEdit(namePage);
    m_name->setObjectName(u"txtName"_s);
    m_name->setMaxLength(40); // what the category name column holds
    auto* nameLayout = new QVBoxLayout(namePage);
    nameLayout->addWidget(nameLabel);
    nameLayout->addWidget(m_name);
    nameLayout->addStretch();

    auto* deptPage = new QWidget(m_pages);
    auto* deptLabel = new QLabel(u"请选择部门："_s, deptPage);
    deptLabel->setObjectName(u"lblDept"_s);
    m_tree = new QTreeWidget(deptPage);
    m_tree->setObjectName(u"TreeView1"_s);
    m_tree->setHeaderHidden(true);
    m_chkSel = new QCheckBox(u"选定下级部门"_s, deptPage);
    m_chkSel->setObjectName(u"chkSel"_s);
    // Hidden, but still in use: it is set from the login state below, and cmdFinish_Click reads it
    // when collecting the departments.
    m_chkSel->setVisible(false);
    auto* deptLayout = new QVBoxLayout(deptPage);
    deptLayout->addWidget(deptLabel);
    deptLayout->addWidget(m_tree, 1);
    deptLayout->addWidget(m_chkSel);
    m_pages->addWidget(namePage);
    m_pages->addWidget(deptPage);

    m_help = button(this, u"cmdHelp"_s, u"帮助"_s);
    m_prev = button(this, u"cmdPrev"_s, u"< 上一步"_s);
    m_next = button(this, u"cmdNext"_s, u"下一步 >"_s);
    m_finish = button(this, u"cmdFinish"_s, u"完成"_s);
    m_cancel = button(this, u"cmdCancel"_s, u"取消"_s);
    m_next->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addWidget(m_pages, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_help);
    buttons->addStretch();
    buttons->addWidget(m_prev);
    buttons->addWidget(m_next);
    buttons->addWidget(m_finish);
    buttons->addWidget(m_cancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addWidget(line);
    main->addLayout(buttons);

    connect(m_help, &QPushButton::clicked, this, &frmNew::cmdHelp_Click);
    connect(m_prev, &QPushButton::clicked, this, &frmNew::cmdPrev_Click);
    connect(m_next, &QPushButton::clicked, this, &frmNew::cmdNext_Click);
    connect(m_finish, &QPushButton::clicked, this, &frmNew::cmdFinish_Click);
    connect(m_cancel, &QPushButton::clicked, this, &frmNew::cmdCancel_Click);

    shell::CenterForm(this);
    shell::setTreeImages(m_tree, shell::deptTreeImages());
    m_chkSel->setChecked(m_env.login && m_env.login->gbSelSubDepts);
    m_binding = new DeptTreeBinding(m_tree, this);
    // Comes before the early returns below, so the buttons match the first page even when no
    // departments can be loaded.
    showPage(0);
    if (!m_env.db || !m_env.grade)
        return;
    // Read before the tree is filled, because both FillDeptTree and deptTreeNodes take the coding
    // rule from here to arrange the departments.
    m_env.grade->cDepLevel = readDeptCodingRule(*m_env.db);
    const db::SuiteRecordset departments = shell::DepartmentStore(*m_env.db).departmentsInCodeOrder();
    // Leaves after the message with the tree unfilled and the binding without its department
    // picker.
    if (departments.RecordCount() == 0) {
        say(noDepartmentsText(), Icon::Critical);
        return;
    }
    shell::FillDeptTree(departments, m_tree, m_env.login ? m_env.login->gcAccName : QString(),
                        m_env.grade->cDepLevel);
    // Built from the same recordset and coding rule as the visible tree, so what the picker knows
    // matches the nodes on screen.
    m_binding->setPicker(DeptPicker(DeptForest(shell::deptTreeNodes(departments, m_env.grade->cDepLevel)),
                                    DeptPicker::Rules::NewGrade));
}

// Page 0 is the name and page 1 the departments. On page 0 下一步 is enabled; on page 1 上一步 and 完成
// are.
void frmNew::showPage(int page)
{
    m_pages->setCurrentIndex(page);
    m_prev->setEnabled(page == 1);
    m_finish->setEnabled(page == 1);
    m_next->setEnabled(page == 0);
    // Enter goes to the step that can be taken.
    m_next->setDefault(page == 0);
    m_finish->setDefault(page == 1);
}

void frmNew::cmdNext_Click()
{
    // Trimming serves the test alone: a name of blanks is refused, while " A " passes and is used
    // with its blanks.
    if (m_name->text().trimmed().isEmpty()) {
        say(emptyNameText(), Icon::Critical);
        shell::TextSelAll(m_name);
        return;
    }
    // The root of the tree carries the name of the category being made. It is set on each pass, so
    // a name changed after 上一步 shows up; a tree without a root is skipped.
    if (QTreeWidgetItem* root = shell::findNode(m_tree, QString::fromUtf16(shell::kDeptRootKey)))
        root->setText(0, m_name->text());
    showPage(1);
}

void frmNew::cmdPrev_Click()
{
    showPage(0);
}

void frmNew::cmdHelp_Click()
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // sendEvent delivers the key before it returns, which is why the event can live on the stack;
    // posting it would need one from the heap.
    QApplication::sendEvent(this, &press);
}

// Sets the menus back to the state without an open category before the dialog closes.
void frmNew::cmdCancel_Click()
{
    if (m_env.menus)
        m_env.menus->SetNoGradeMenus();
    // When no category exists besides the account row there is nothing to open or release, so
    // these two entries are switched off. Without a database they stay as they are.
    if (m_env.db
        && !answerOr(CategoryStore(*m_env.db).hasRowsBesideAccountRow(), false, lcSetup(), u"categories besides the account row"_s)) {
        m_env.setMenu(u"mnuOpen"_s, false);
        m_env.setMenu(u"mnuRelease"_s, false);
    }
    reject();
}

// Checks run before the write: first the departments, then the start date question. Each early
// return leaves the dialog open with its entries, so the user can correct them and press 完成 again.
void frmNew::cmdFinish_Click()
{
    shell::DeptChoice& choice = m_choice;
    choice.gbOptCancel = false;
    choice.gbSelSubDepts = m_chkSel->isChecked();
    // The picker gets the state of the hidden check box, the same value that is stored in
    // gbSelSubDepts.
    choice.gSelDepts = m_binding->picker().collectChoice(m_chkSel->isChecked());
    if (choice.gSelDepts.isEmpty()) {
        say(noDepartmentChosenText(), Icon::Information);
        return;
    }
    // The question is built from the login state, so without one the method stops here and nothing
    // is created.
    if (!m_env.login || !ui::MessageService::current().ask(startDateQuestion(*m_env.login),
                                                           ui::MessageService::defaultTitle()))
        return;
    QStringList codes;
    // CreateGrade takes plain codes, so two chosen departments become a list of two codes in the
    // same order.
    for (const shell::SelDept& d : choice.gSelDepts)
        codes << d.code;
    const NewGradeOutcome outcome = CreateGrade(m_env, m_name->text(), codes);
    // An empty number means no category came out of the call. The dialog stays open and m_created
    // keeps its earlier value.
    if (outcome.number.isEmpty())
        return;
    // Once written, the category must not be created a second time from here.
    m_created = outcome.number;
    accept();
}

} // namespace wj::setup
