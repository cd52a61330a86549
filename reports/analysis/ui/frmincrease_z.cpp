/*
 * Lets the user choose what the growth analysis covers: the salary total or one item, and all
 * departments or a chosen one. Three dialogs are nested: frmIncrease_Z takes the choice,
 * frmWjZESet_Z defines the total as items added minus items subtracted, and frmItemsZE_Z picks the
 * items of one side. Each inner dialog runs modally and its caller then asks whether it was
 * confirmed. The two outer dialogs work on the same AnalysisSelection, through a choice or
 * definition object that is confirmed or cancelled as a whole.
 */
#include "reports/analysis/ui/frmincrease_z.h"

#include "platform/ui/messageservice.h"
#include "shell/ui/windowhelpers.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using Icon = ui::MessageService::Icon;

namespace {

QRadioButton* option(const QString& name, const QString& text, QWidget* parent)
{
    auto* o = new QRadioButton(text, parent);
    o->setObjectName(name);
    return o;
}

} // namespace

// The side's present items and the candidates become the two lists of the base dialog. The
// candidates are also kept, because accept() needs them to turn the final lists back into items.
frmItemsZE_Z::frmItemsZE_Z(const QList<ItemRec>& candidates, const QList<ItemRec>& side, bool plus,
                           QWidget* parent)
    : frmItemsSel_Z(totalSideLists(candidates, side, plus), -1, totalSideTitle(plus), false, parent)
    , m_candidates(candidates)
{
    setObjectName(u"frmItemsZE_Z"_s);
    setWindowTitle(u"工资总额设置选项"_s);
    Title()->setObjectName(u"Title"_s);
    // Extended selection lets several items be marked with Shift or Ctrl.
    lstFieldAvailable()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstFieldsSelected()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    shell::CenterForm(this);
}

// The result is worked out and the confirmed flag set before the dialog closes, since chooseSide()
// looks at both once the modal run returns.
void frmItemsZE_Z::accept()
{
    m_taken = totalSideChosen(m_candidates, itemLists());
    setConfirmed();
    QDialog::accept();
}

frmWjZESet_Z::frmWjZESet_Z(AnalysisSelection& sel, const QString& appPath, QWidget* parent)
    : QDialog(parent)
    , m_sel(sel)
    , m_definition(sel)
    , m_appPath(appPath)
{
    setObjectName(u"frmWjZESet_Z"_s);
    setProperty("helpContextId", kHelpContext);
    setWindowTitle(u"工资总额设置"_s);
    auto* frame = new QGroupBox(this);
    auto* grid = new QGridLayout(frame);
    const QStringList captions{u"并减去以下项目："_s, u"以下项目相加:"_s};
    const QStringList lists{u"lstMinus"_s, u"lstPlus"_s};
    const QStringList chooseNames{u"cmdminus"_s, u"cmdplus"_s};
    const QStringList buttonTexts{u"选择相减项"_s, u"选择相加项"_s};
    // Index 1 is the plus side and 0 the minus side, in the texts as in m_lists and m_choose. The
    // plus side is placed on the left: plus gives side 1 but column 0.
    for (const bool plus : {true, false}) {
        const int side = plus ? 1 : 0;
        const int column = plus ? 0 : 1;
        m_lists[side] = new QListWidget(frame);
        m_lists[side]->setObjectName(lists[side]);
        m_choose[side] = namedButton(chooseNames[side], buttonTexts[side], frame);
        grid->addWidget(new QLabel(captions[side], frame), 0, column);
        grid->addWidget(m_lists[side], 1, column);
        grid->addWidget(m_choose[side], 2, column, Qt::AlignHCenter);
        // The side is captured by value, as the loop variable is gone when the button is clicked.
        connect(m_choose[side], &QPushButton::clicked, this, [this, plus] { chooseSide(plus); });
        fillSide(plus);
    }
    const ConfirmLine buttons = confirmLine(this, u"cmdExit"_s);
    m_ok = buttons.ok;
    m_exit = buttons.close;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"工资总额 ="_s, this));
    layout->addWidget(frame, 1);
    layout->addLayout(buttons.line);
    resize(440, 320);
    shell::CenterForm(this);

    connect(m_ok, &QPushButton::clicked, this, [this] {
        m_definition.confirm();
        m_confirmed = true;
        QDialog::accept();
    });
    connect(m_exit, &QPushButton::clicked, this, &frmWjZESet_Z::reject);
}

// Edits one side on a modal dialog. Leaving that dialog without confirming changes nothing;
// otherwise the side is replaced as a whole and its list redrawn. The change can still be undone
// by reject().
void frmWjZESet_Z::chooseSide(bool plus)
{
    frmItemsZE_Z items(m_sel.gAllItems, m_definition.side(plus), plus, this);
    ui::MessageService::current().exec(items);
    if (!items.confirmed())
        return;
    m_definition.setSide(plus, items.gSelItems());
    fillSide(plus);
}

// Rebuilds the list from the definition, so repeated calls leave no duplicates. The list owns its
// entries, and clear() deletes the old ones.
void frmWjZESet_Z::fillSide(bool plus)
{
    QListWidget* list = m_lists[plus ? 1 : 0];
    list->clear();
    for (const ItemRec& i : m_definition.side(plus)) {
        auto* entry = new QListWidgetItem(i.name, list);
        entry->setData(Qt::UserRole, i.iWjItem_id);
    }
}

// QDialog sends Esc and the closing of the frame through this virtual method, so undoing the
// definition here covers those ways out as well as the button.
void frmWjZESet_Z::reject()
{
    // 退 出, Esc and the frame alike: the definition as it was at load.
    m_definition.cancel();
    m_confirmed = false;
    QDialog::reject();
}

// F1 opens the help page and goes no further; other keys reach QDialog, which handles Enter and
// Esc.
void frmWjZESet_Z::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        shell::ShowHelpPage(m_appPath, QString::number(kHelpContext));
        return;
    }
    QDialog::keyPressEvent(event);
}

frmIncrease_Z::frmIncrease_Z(db::SuiteDatabase& db, AnalysisSelection& sel, const setup::DeptForest& forest,
                             const QString& accName, const QString& gradeName, const QString& appPath,
                             QWidget* parent)
    : QDialog(parent)
    , m_db(db)
    , m_sel(sel)
    , m_choice(sel)
    , m_appPath(appPath)
{
    setObjectName(u"frmIncrease_Z"_s);
    setWindowTitle(u"分析表选项"_s + u"-(工资类别："_s + gradeName + u")"_s);

    auto* what = new QGroupBox(u"请选择分析项目"_s, this);
    // The indexes run opposite ways in the two frames: m_option1[1] is the total and [0] a single
    // item, while m_option2[0] is all departments and [1] a chosen one.
    m_option1[1] = option(u"Option1_1"_s, u"工资总额"_s, what);
    m_option1[0] = option(u"Option1_0"_s, u"任选分析项目"_s, what);
    m_command1 = namedButton(u"Command1"_s, u"设 置"_s, what);
    m_cmb1 = new QComboBox(what);
    m_cmb1->setObjectName(u"cmb1"_s);
    for (const ItemRec& i : sel.gAllItems)
        m_cmb1->addItem(i.name, i.iWjItem_id);
    m_cmb1->setCurrentIndex(0);
    m_cmb1->installEventFilter(this);
    auto* whatGrid = new QGridLayout(what);
    whatGrid->addWidget(m_option1[1], 0, 0);
    whatGrid->addWidget(m_command1, 0, 1, Qt::AlignLeft);
    whatGrid->addWidget(m_option1[0], 1, 0);
    whatGrid->addWidget(m_cmb1, 1, 1);
    whatGrid->setColumnStretch(1, 1);

    auto* where = new QGroupBox(u"请选择分析部门"_s, this);
    m_option2[0] = option(u"Option2_0"_s, u"全部部门"_s, where);
    m_option2[1] = option(u"Option2_1"_s, u"任选分析部门"_s, where);
    m_cmbDept = new TreeCombo([this] { showTree(); }, where);
    m_cmbDept->setObjectName(u"cmbDept"_s);
    // The combo holds a single entry, the chosen department; the choosing happens in the tree, and
    // clickNode() rewrites this entry.
    m_cmbDept->addItem(m_choice.deptName(), m_choice.deptCode());
    m_cmbDept->setCurrentIndex(0);
    auto* whereGrid = new QGridLayout(where);
    whereGrid->addWidget(m_option2[0], 0, 0);
    whereGrid->addWidget(m_option2[1], 1, 0);
    whereGrid->addWidget(m_cmbDept, 1, 1);
    whereGrid->setColumnStretch(1, 1);

    // Each frame its own group: the two choices are independent.
    for (QRadioButton* const* pair : {m_option1, m_option2}) {
        auto* group = new QButtonGroup(this);
        group->addButton(pair[0]);
        group->addButton(pair[1]);
    }
    // Checked before the signals are connected, so m_choice is not told of these defaults and has
    // to start out in agreement with them.
    m_option1[1]->setChecked(true);
    m_option2[0]->setChecked(true);

    const ConfirmLine buttons = confirmLine(this, u"cmdClose"_s);
    m_ok = buttons.ok;
    m_close = buttons.close;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(what);
    layout->addWidget(where);
    layout->addStretch(1);
    layout->addLayout(buttons.line);
    resize(400, 300);

    m_tree = droppedDeptTree(this, forest, accName);
    shell::CenterForm(this);

    // One button of each pair is enough: the group is exclusive, so checking the other one
    // unchecks this one and delivers false.
    connect(m_option1[1], &QRadioButton::toggled, this, [this](bool on) { m_choice.setByTotal(on); });
    connect(m_option2[0], &QRadioButton::toggled, this, [this](bool on) { m_choice.setAllDepts(on); });
    // The index is the position in gAllItems, since the combo was filled in that order. Checking
    // the option also unchecks the total, which calls setByTotal(false).
    connect(m_cmb1, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_choice.chooseItem(index);
        m_option1[0]->setChecked(true);
    });
    // The total becomes the chosen option even when its definition was cancelled.
    connect(m_command1, &QPushButton::clicked, this, [this] {
        defineTotal();
        m_option1[1]->setChecked(true);
    });
    connect(m_tree, &QTreeWidget::itemClicked, this, &frmIncrease_Z::clickNode);
    connect(m_ok, &QPushButton::clicked, this, &frmIncrease_Z::accept);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

void frmIncrease_Z::showTree()
{
    m_option2[1]->setChecked(true);
    dropTreeUnder(this, m_cmbDept, m_tree);
}

// The tree behaves like a drop-down and hides when it loses focus. Merely entering the item combo
// selects its option, without a change of item.
bool frmIncrease_Z::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree && event->type() == QEvent::FocusOut)
        m_tree->hide();
    if (watched == m_cmb1 && event->type() == QEvent::FocusIn)
        m_option1[0]->setChecked(true);
    return QDialog::eventFilter(watched, event);
}

// Takes the code from the node's user data, then shows the name that m_choice holds, which keeps
// label and choice the same. Focus returns to the combo before the tree is hidden.
void frmIncrease_Z::clickNode(QTreeWidgetItem* node)
{
    const QString code = node->data(0, Qt::UserRole).toString();
    m_choice.clickNode(code, node->text(0));
    m_option2[1]->setChecked(true);
    m_cmbDept->setItemText(0, m_choice.deptName());
    m_cmbDept->setItemData(0, code);
    m_cmbDept->setCurrentIndex(0);
    m_cmbDept->setFocus();
    m_tree->hide();
}

// The wait state covers only the building of the dialog and must end before the modal run, which
// lasts until the user closes it.
bool frmIncrease_Z::defineTotal()
{
    shell::WaitBegin(this);
    frmWjZESet_Z definition(m_sel, m_appPath, this);
    shell::WaitEnd();
    ui::MessageService::current().exec(definition);
    return definition.confirmed();
}

// Hands defineTotal() to the confirmation so that it can ask for a definition of the total. The
// dialog closes only on Confirmed: Undefined returns to it silently, and Failed shows the error
// first.
void frmIncrease_Z::accept()
{
    const IncreaseChoice::Confirmation c = m_choice.confirm(m_sel, m_db, [this] { return defineTotal(); });
    switch (c.outcome) {
    case IncreaseChoice::Outcome::Undefined:
        return;
    case IncreaseChoice::Outcome::Failed:
        ui::MessageService::current().message(u"工资分析数据读取失败："_s + c.failure->text(), Icon::Critical,
                                              u"工资分析表"_s);
        return;
    case IncreaseChoice::Outcome::Confirmed:
        break;
    }
    m_confirmed = true;
    QDialog::accept();
}

} // namespace wj::reports
