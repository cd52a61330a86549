/*
 * Shows and edits the rights of one operator in one category: departments in a tree, items in a
 * tick list, and a supervisor box. m_editor holds the rights and the query or edit mode; handlers
 * pass changes to it and redraw the marks from its answers. Changing operator or category, or
 * leaving, first offers to save when editing. m_operatorRow and m_categoryIndex remember the
 * selection on show, so that a failed save can return to it. m_filling silences the handlers while
 * the window sets its own controls.
 */
#include "setup/ui/frmauthority.h"

#include "platform/ui/messageservice.h"
#include "setup/ui/categoryui.h"
#include "shell/ui/windowhelpers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;
using Message = ui::MessageService;

namespace {

const QString kTitle = u"工资管理"_s;
constexpr int kPictureRole = shell::NodeImageRole;
constexpr int kKeyRole = shell::NodeKeyRole;

// Pictures of the tree, by the numbers the window gives them.
QIcon treePicture(int picture)
{
    QStyle* style = QApplication::style();
    switch (picture) {
    case frmAuthority::kGranted:
        return shell::deptTreeImages().value(QString::fromUtf16(shell::kImageChecked));
    case frmAuthority::kRoot:
        return style->standardIcon(QStyle::SP_ComputerIcon);
    default:
        return style->standardIcon(QStyle::SP_DirClosedIcon);
    }
}

// Keeps the handlers silent while the window fills its controls.
class Filling
{
public:
    // Remembers the earlier value so that guards can nest: showRights holds one while refreshMarks
    // opens another, and the end of the inner one restores true, not false.
    explicit Filling(bool& flag)
        : m_flag(flag)
        , m_was(flag)
    {
        m_flag = true;
    }
    ~Filling() { m_flag = m_was; }
    // A copy would restore the flag a second time, at the wrong moment.
    Filling(const Filling&) = delete;
    Filling& operator=(const Filling&) = delete;

private:
    bool& m_flag;
    bool m_was;
};

} // namespace

frmAuthority::frmAuthority(RightsStore& store, OperatorDirectory& directory, const QString& loginUserId,
                           const QString& accountName, const QString& appPath, QWidget* parent)
    : QDialog(parent)
    , m_editor(store, directory, loginUserId)
    , m_accountName(accountName)
    , m_appPath(appPath)
{
    setObjectName(u"frmAuthority"_s);
    setWindowTitle(u"权限设置"_s);
    // A fixed dialog: no minimise, maximise or control box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setProperty("helpContextId", kHelpContextId);
    setFixedTwips(this, 9600, 6600);

    // Creates m_admin, m_grades and m_toolbar, so it has to run before the layout and the
    // connections below use them.
    buildToolbar();

    auto* frame1 = new QGroupBox(u"操作员："_s, this);
    frame1->setObjectName(u"Frame1"_s);
    m_operators = new QTableWidget(0, 3, frame1);
    m_operators->setObjectName(u"grdOperator"_s);
    m_operators->setHorizontalHeaderLabels({QString(), u"操作员ID号"_s, u"操作员姓名"_s});
    // The hidden column is left empty; the operator's id is read from column 1, which is also the
    // one made current.
    m_operators->setColumnHidden(0, true);
    m_operators->verticalHeader()->setVisible(false);
    // 500 twips, which is 33 pixels at 96 dpi.
    m_operators->horizontalHeader()->setFixedHeight(500 * logicalDpiY() / 1440);
    m_operators->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_operators->setSelectionMode(QAbstractItemView::SingleSelection);
    m_operators->setEditTriggers(QAbstractItemView::NoEditTriggers);
    (new QVBoxLayout(frame1))->addWidget(m_operators);

    auto* frame2 = new QGroupBox(u"部门管理权限："_s, this);
    frame2->setObjectName(u"Frame2"_s);
    m_tree = new QTreeWidget(frame2);
    m_tree->setObjectName(u"tvwDept"_s);
    m_tree->setHeaderHidden(true);
    (new QVBoxLayout(frame2))->addWidget(m_tree);

    auto* frame3 = new QGroupBox(u"项目管理权限："_s, this);
    frame3->setObjectName(u"Frame3"_s);
    m_items = new QListWidget(frame3);
    m_items->setObjectName(u"lstItem"_s);
    // A hidden twin of m_items: row n here holds the id of the item in row n there. The two must
    // be filled and cleared together.
    m_itemIds = new QListWidget(frame3);
    m_itemIds->setObjectName(u"lstItemId"_s);
    m_itemIds->setVisible(false);
    (new QVBoxLayout(frame3))->addWidget(m_items);

    auto* status = new QStatusBar(this);
    status->setObjectName(u"StatusBar1"_s);
    status->setSizeGripEnabled(false);
    m_state = new QLabel(status);
    m_state->setObjectName(u"lblState"_s);
    status->addWidget(m_state, 1);

    auto* panes = new QHBoxLayout;
    panes->addWidget(frame1, 5);
    panes->addWidget(frame2, 4);
    panes->addWidget(frame3, 3);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(2);
    main->addWidget(m_toolbar);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(6, 0, 6, 0);
    body->addLayout(panes);
    main->addLayout(body, 1);
    main->addWidget(status);

    connect(m_operators, &QTableWidget::currentCellChanged, this, [this](int row) { operatorChanged(row); });
    connect(m_grades, &QComboBox::currentIndexChanged, this, [this](int index) { categoryChanged(index); });
    connect(m_admin, &QCheckBox::toggled, this, [this](bool checked) { adminToggled(checked); });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { deptClicked(node); });
    connect(m_items, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { itemChanged(item); });

    // The fills below read the editor, so it loads first. They mark the first operator and the
    // first category as shown without telling the editor, so load() has to leave those two as its
    // current ones.
    m_editor.load();
    fillOperators();
    fillCategories();
    showRights();
    // The two shown columns share the grid's width in halves.
    m_operators->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    shell::CenterForm(this);
}

void frmAuthority::buildToolbar()
{
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(u"Toolbar1"_s);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setMovable(false);
    QStyle* style = QApplication::style();
    const auto add = [&](const QString& key, const QString& text, QStyle::StandardPixmap picture) {
        QAction* a = m_toolbar->addAction(style->standardIcon(picture), text);
        a->setObjectName(key);
        a->setToolTip(text);
        return a;
    };
    m_save = add(u"Save"_s, u"保存"_s, QStyle::SP_DialogSaveButton);
    m_update = add(u"Update"_s, u"修改"_s, QStyle::SP_FileDialogDetailedView);
    m_help = add(u"Help"_s, u"帮助"_s, QStyle::SP_DialogHelpButton);
    m_exit = add(u"Exit"_s, u"退出"_s, QStyle::SP_DialogCloseButton);
    m_toolbar->addSeparator();
    m_admin = new QCheckBox(u"工资类别主管"_s, m_toolbar);
    m_admin->setObjectName(u"chkAdmin"_s);
    m_toolbar->addWidget(m_admin);
    m_grades = new QComboBox(m_toolbar);
    m_grades->setObjectName(u"cboGrade"_s);
    m_grades->setMinimumContentsLength(16);
    m_toolbar->addWidget(m_grades);

    connect(m_save, &QAction::triggered, this, &frmAuthority::Save_Click);
    connect(m_update, &QAction::triggered, this, &frmAuthority::Update_Click);
    connect(m_help, &QAction::triggered, this, &frmAuthority::Help_Click);
    connect(m_exit, &QAction::triggered, this, &frmAuthority::Exit_Click);
}

void frmAuthority::fillOperators()
{
    Filling silent(m_filling);
    const auto& list = m_editor.operators();
    m_operators->setRowCount(int(list.size()));
    for (int row = 0; row < list.size(); ++row) {
        const QStringList cells = {QString(), list[row].userId, list[row].userName};
        for (int col = 0; col < cells.size(); ++col) {
            auto* cell = new QTableWidgetItem(cells[col]);
            cell->setTextAlignment(Qt::AlignCenter);
            m_operators->setItem(row, col, cell);
        }
    }
    // -1 stands for no operator. The row is recorded here because the guard keeps operatorChanged
    // from doing it.
    m_operatorRow = list.isEmpty() ? -1 : 0;
    if (m_operatorRow >= 0)
        m_operators->setCurrentCell(0, 1);
}

void frmAuthority::fillCategories()
{
    Filling silent(m_filling);
    m_grades->clear();
    for (const AuthGrade& g : m_editor.categories())
        m_grades->addItem(AuthorityEditor::categoryEntry(g));
    // A combo box selects its first entry by itself when it is filled; the guard hides that
    // signal, so the index is recorded by hand.
    m_categoryIndex = m_grades->count() > 0 ? 0 : -1;
    m_grades->setCurrentIndex(m_categoryIndex);
}

void frmAuthority::showRights()
{
    // Covers all three steps. fillTree and fillItems have no guard of their own for the time they
    // add rows.
    Filling silent(m_filling);
    fillTree();
    fillItems();
    refreshMode();
}

void frmAuthority::fillTree()
{
    m_tree->clear();
    auto* root = new QTreeWidgetItem(m_tree, {m_accountName});
    // The root's key is "A", while a department's is "K" and its code. deptClicked tells them
    // apart by that letter and cuts it off, so "K0102" gives "0102".
    root->setData(0, kKeyRole, u"A"_s);
    root->setData(0, kPictureRole, kRoot);
    root->setIcon(0, treePicture(kRoot));
    QHash<QString, QTreeWidgetItem*> byCode;
    for (const AuthTreeNode& n : m_editor.nodes()) {
        // A department whose parent has not been met yet hangs directly under the root, so the
        // editor has to list parents before their children for the tree to nest.
        QTreeWidgetItem* parent = n.parentCode.isEmpty() ? root : byCode.value(n.parentCode, root);
        auto* node = new QTreeWidgetItem(parent, {n.name});
        node->setData(0, kKeyRole, QString(u"K"_s + n.code));
        byCode.insert(n.code, node);
    }
    m_tree->expandAll();
    refreshMarks();
}

void frmAuthority::fillItems()
{
    m_items->clear();
    m_itemIds->clear();
    for (const AuthItem& item : m_editor.items()) {
        auto* row = new QListWidgetItem(item.name, m_items);
        // Changing the flags raises itemChanged before the id row exists. Without the caller's
        // guard the handler would look up that row and get null.
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        m_itemIds->addItem(QString::number(item.id));
    }
    refreshMarks();
}

void frmAuthority::refreshMarks()
{
    // setCheckState and setChecked raise the same signals as a user's click; unguarded, they would
    // go back to the editor as changes.
    Filling silent(m_filling);
    // Walks the tree level by level, starting below the root, so the root keeps its own picture.
    QList<QTreeWidgetItem*> pending;
    if (QTreeWidgetItem* root = m_tree->topLevelItem(0))
        for (int i = 0; i < root->childCount(); ++i)
            pending << root->child(i);
    while (!pending.isEmpty()) {
        QTreeWidgetItem* node = pending.takeFirst();
        // mid(1) drops the "K" in front of the department code.
        const int picture =
            m_editor.isGranted(node->data(0, kKeyRole).toString().mid(1)) ? kGranted : kNotGranted;
        node->setData(0, kPictureRole, picture);
        node->setIcon(0, treePicture(picture));
        for (int i = 0; i < node->childCount(); ++i)
            pending << node->child(i);
    }
    for (int i = 0; i < m_items->count(); ++i)
        m_items->item(i)->setCheckState(
            m_editor.isTicked(m_itemIds->item(i)->text().toInt()) ? Qt::Checked : Qt::Unchecked);
    m_admin->setChecked(m_editor.adminChecked());
}

void frmAuthority::refreshMode()
{
    // Only the save button and the supervisor box are locked outside edit mode. The tree and the
    // item list stay clickable, and the editor's return values decide whether a click counts.
    const bool edit = m_editor.editMode();
    m_state->setText(edit ? u"当前状态：修改..."_s : u"当前状态：查询..."_s);
    m_save->setEnabled(edit);
    m_admin->setEnabled(edit);
    m_update->setEnabled(m_editor.canEdit());
}

bool frmAuthority::saveNow()
{
    // Only success refreshes the mode; after a failure the marks and the buttons stay as they are,
    // so the user can try again.
    if (m_editor.save()) {
        Message::current().message(AuthorityEditor::savedText(), Message::Icon::Information, kTitle);
        refreshMode();
        return true;
    }
    Message::current().message(m_editor.saveFailureText(), Message::Icon::Information, kTitle);
    return false;
}

bool frmAuthority::leaveEditMode()
{
    // True means the caller may move on: nothing is being edited, the user declined to save, or
    // the save succeeded. False comes only from a failed save.
    if (!m_editor.editMode())
        return true;
    if (!Message::current().ask(AuthorityEditor::saveQuestion(), kTitle))
        return true;
    return saveNow();
}

void frmAuthority::operatorChanged(int row)
{
    // The signal also comes when just the column changes, which leaves the row equal to
    // m_operatorRow, and with -1 when no cell is current.
    if (m_filling || row == m_operatorRow || row < 0)
        return;
    if (!leaveEditMode()) {
        // The failed save keeps the operator and his unsaved marks on screen.
        Filling silent(m_filling);
        m_operators->setCurrentCell(m_operatorRow, 1);
        return;
    }
    // Recorded before the refill, so that it matches the selection on screen. The category stays
    // the same while the operator changes.
    m_operatorRow = row;
    m_editor.show(m_operators->item(row, 1)->text(), m_editor.currentGrade());
    showRights();
}

void frmAuthority::categoryChanged(int index)
{
    // As with operators, the window's own filling, an unchanged choice and an empty box are passed
    // over.
    if (m_filling || index == m_categoryIndex || index < 0)
        return;
    if (!leaveEditMode()) {
        // Without the guard, setting the old entry back would enter this handler again.
        Filling silent(m_filling);
        m_grades->setCurrentIndex(m_categoryIndex);
        return;
    }
    m_categoryIndex = index;
    // The first three characters of the entry serve as the category's code, so categoryEntry() has
    // to begin with it.
    m_editor.show(m_editor.currentUser(), m_grades->itemText(index).left(3));
    showRights();
}

void frmAuthority::adminToggled(bool checked)
{
    if (m_filling)
        return;
    m_editor.setAdmin(checked);
    // All marks are redrawn, since the supervisor setting can bear on departments and items alike.
    refreshMarks();
}

void frmAuthority::deptClicked(QTreeWidgetItem* node)
{
    if (m_filling || !node)
        return;
    const QString key = node->data(0, kKeyRole).toString();
    // The root fails the first test. A false from clickDept means the click was not taken, so
    // there is nothing to redraw.
    if (key.startsWith(u'K') && m_editor.clickDept(key.mid(1)))
        refreshMarks();
}

void frmAuthority::itemChanged(QListWidgetItem* item)
{
    if (m_filling || !item)
        return;
    // The position in the visible list is the only link to the id in the hidden one.
    const int row = m_items->row(item);
    const int id = m_itemIds->item(row)->text().toInt();
    // The box has already changed by the time this signal arrives, so a refused tick has to be put
    // back from the editor's state, under a guard so that the correction does not come here again.
    if (!m_editor.setItemTicked(id, item->checkState() == Qt::Checked)) {
        Filling silent(m_filling);
        item->setCheckState(m_editor.isTicked(id) ? Qt::Checked : Qt::Unchecked);
    }
}

void frmAuthority::Save_Click()
{
    if (m_editor.editMode())
        saveNow();
}

void frmAuthority::Update_Click()
{
    // Only Editing goes on to unlock the controls. InUse explains itself to the user, while
    // NoOperator ends without a word.
    switch (m_editor.update()) {
    case AuthorityEditor::UpdateOutcome::InUse:
        Message::current().message(AuthorityEditor::inUseText(), Message::Icon::Warning, kTitle);
        return;
    case AuthorityEditor::UpdateOutcome::NoOperator:
        return;
    case AuthorityEditor::UpdateOutcome::Editing:
        break;
    }
    refreshMode();
}

void frmAuthority::Help_Click()
{
    shell::ShowHelpPage(m_appPath, QString::number(kHelpContextId));
}

void frmAuthority::Exit_Click()
{
    if (!m_editor.editMode()) {
        // Set before accept(), so that a close event arriving from then on is let through and does
        // not start another round of questions.
        m_closing = true;
        accept();
        return;
    }
    // Answering no skips the save and closes, dropping the changes; answering yes closes only if
    // the save succeeds.
    if (Message::current().ask(AuthorityEditor::saveQuestion(), kTitle) && !saveNow())
        return;
    m_closing = true;
    accept();
}

void frmAuthority::reject()
{
    // Escape goes the way of "Exit", with its question.
    Exit_Click();
}

void frmAuthority::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    // The event is refused first and Exit_Click decides; if it goes through, the dialog closes by
    // accept(), otherwise it simply stays open.
    event->ignore();
    Exit_Click();
}

void frmAuthority::keyPressEvent(QKeyEvent* event)
{
    // Handled before the base class, which keeps its own treatment of the other keys, such as
    // Escape leading to reject().
    if (event->key() == Qt::Key_F1) {
        Help_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace wj::setup
