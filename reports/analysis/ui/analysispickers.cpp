/*
 * Builds the dialogs in which a user sets up a salary analysis: departments, an ordered item list,
 * one item, a month range, or a department with a month range. Ticks, item lists and the
 * dropped-down department live in plain objects (m_picker, m_lists, m_choice); a click changes the
 * object first and the widgets are then redrawn from it. Confirming stores the result and sets
 * m_confirmed, while cancelling goes through reject() and leaves m_confirmed as it was, so results
 * are to be read only after confirmed() is true. The drop-down tree joins three parts: TreeCombo
 * calls back, dropTreeUnder() places the tree, and the dialog's event filter hides it.
 */
#include "reports/analysis/ui/analysispickers.h"

#include "platform/ui/messageservice.h"
#include "shell/ui/windowhelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using Icon = ui::MessageService::Icon;

namespace {

// Plain pointers handed back to the dialog under construction; the widgets belong to their Qt
// parents, so nothing here is to be deleted.
struct MonthBoxes
{
    QLineEdit* text1;
    QLineEdit* text2;
    QPushButton* ok;
};

// The month range frame (从 text1 月 到 text2 月) and 确认/取消 of both month
// dialogs, appended to layout; 取消 rejects.
MonthBoxes monthBoxes(QDialog* dialog, QVBoxLayout* layout, int beginMonth, int endMonth)
{
    auto* frame = new QGroupBox(dialog);
    auto* text1 = new QLineEdit(QString::number(beginMonth), frame);
    text1->setObjectName(u"text1"_s);
    auto* text2 = new QLineEdit(QString::number(endMonth), frame);
    text2->setObjectName(u"text2"_s);
    auto* months = new QGridLayout(frame);
    months->addWidget(new QLabel(u"请选择分析月份区间"_s, frame), 0, 0, 1, 6);
    months->addWidget(new QLabel(u"从"_s, frame), 1, 0);
    months->addWidget(text1, 1, 1);
    months->addWidget(new QLabel(u"月"_s, frame), 1, 2);
    months->addWidget(new QLabel(u"到"_s, frame), 1, 3);
    months->addWidget(text2, 1, 4);
    months->addWidget(new QLabel(u"月"_s, frame), 1, 5);
    QPushButton* ok = namedButton(u"cmdOK"_s, u"确认"_s, dialog);
    ok->setDefault(true);
    QPushButton* close = namedButton(u"cmdClose"_s, u"取消"_s, dialog);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(close);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    // Only the cancel button is wired here. The confirm button is returned unconnected because the
    // two month dialogs check their input differently in their own accept().
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    return {text1, text2, ok};
}

} // namespace

// Expects an empty tree, since a second call would add a second root. Nodes are hung in one pass,
// so forest.nodes() must give a parent before its children.
void FillGradeDeptTree(QTreeWidget* tree, const setup::DeptForest& forest, const QString& accName)
{
    tree->setHeaderHidden(true);
    shell::setTreeImages(tree, shell::deptTreeImages());
    auto* root = new QTreeWidgetItem(tree, {accName});
    root->setData(0, shell::NodeKeyRole, u"d"_s);
    shell::setNodeImage(root, QString::fromUtf16(shell::kImageOpen));
    QHash<QString, QTreeWidgetItem*> byCode;
    for (const shell::DeptTreeNode& n : forest.nodes()) {
        // A parent not yet in byCode falls back to the root. If 0101 came before its parent 01, it
        // would end up directly under the account's name instead of under 01.
        QTreeWidgetItem* parentNode = byCode.value(shell::codeOfDeptKey(n.parentKey), root);
        auto* node = new QTreeWidgetItem(parentNode, {n.name});
        node->setData(0, shell::NodeKeyRole, n.key);
        node->setData(0, Qt::UserRole, n.code);
        shell::setNodeImage(node, QString::fromUtf16(shell::kImageClosed));
        byCode.insert(n.code, node);
    }
    // Expansion acts on the items present, so it has to follow the loop.
    tree->expandAll();
}

QPushButton* namedButton(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// The returned line has no parent yet; the caller must add it to the dialog's layout, which then
// takes ownership of it.
ConfirmLine confirmLine(QWidget* dialog, const QString& closeName)
{
    ConfirmLine c;
    c.ok = namedButton(u"cmdOK"_s, u"确 认"_s, dialog);
    c.ok->setDefault(true);
    c.close = namedButton(closeName, u"退 出"_s, dialog);
    c.line = new QHBoxLayout;
    c.line->addStretch(1);
    c.line->addWidget(c.ok);
    c.line->addWidget(c.close);
    return c;
}

// drop replaces the base class's popup completely, as showPopup() calls nothing else. It is called
// without a test, so it must hold a real function.
TreeCombo::TreeCombo(std::function<void()> drop, QWidget* parent)
    : QComboBox(parent)
    , m_drop(std::move(drop))
{
}

QTreeWidget* droppedDeptTree(QDialog* dialog, const setup::DeptForest& forest, const QString& accName)
{
    auto* tree = new QTreeWidget(dialog);
    tree->setObjectName(u"TreeView1"_s);
    FillGradeDeptTree(tree, forest, accName);
    // A child made before its dialog is shown would appear together with it; hiding it explicitly
    // keeps it away until dropTreeUnder().
    tree->hide();
    // Lets the dialog's eventFilter() see the tree lose the focus.
    tree->installEventFilter(dialog);
    return tree;
}

void dropTreeUnder(QDialog* dialog, QComboBox* combo, QTreeWidget* tree)
{
    // The tree is a child of the dialog, so the combo's lower left corner is converted to the
    // dialog's coordinates.
    const QPoint below = combo->mapTo(dialog, QPoint(0, combo->height()));
    // The tree reaches down to 8 pixels above the dialog's bottom edge but is never lower than
    // 120. In a dialog 260 high, a start at 40 gives 212; a start at 200 would give 52 and so
    // becomes 120.
    tree->setGeometry(below.x(), below.y(), combo->width(), std::max(120, dialog->height() - below.y() - 8));
    tree->raise();
    tree->show();
    // The tree needs the focus, because losing it is what makes the dialog hide the tree again.
    tree->setFocus();
}

// forest is read twice, first by the picker and later to fill the tree, so it must not be moved
// away in the initialiser list.
frmDepts_Z::frmDepts_Z(setup::DeptForest forest, const QString& accName, bool withLine, bool selSubDepts,
                       QWidget* parent)
    : QDialog(parent)
    , m_picker(analysisDeptPicker(forest, withLine))
    , m_withLine(withLine)
{
    setObjectName(withLine ? u"frmDepts_Z2"_s : u"frmDepts_Z"_s);
    setWindowTitle(u"选择分析部门"_s);
    auto* title = new QLabel(u"请选择若干部门进行分析"_s, this);
    title->setObjectName(u"SelNameTitle"_s);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(u"TreeView1"_s);
    m_chkSel = new QCheckBox(u"选定下级部门"_s, this);
    m_chkSel->setObjectName(u"chkSel"_s);
    m_chkSel->setChecked(selSubDepts);
    m_checkclass = new QCheckBox(u"按分类部门统计表"_s, this);
    m_checkclass->setObjectName(u"Checkclass"_s);
    m_checkclass->hide();
    m_ok = namedButton(u"cmdOK"_s, u"确 认"_s, this);
    m_close = namedButton(u"cmdClose"_s, u"退 出"_s, this);
    // frmDepts_Z2's 确 认 is the default exactly while a department is ticked.
    m_ok->setAutoDefault(!withLine);
    // Qt switches autoDefault on for buttons in a dialog and lets such a button become the default
    // when focused. With it off on both buttons, Enter follows only what refresh() sets.
    m_close->setAutoDefault(!withLine);
    m_ok->setDefault(!withLine);

    FillGradeDeptTree(m_tree, forest, accName);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_chkSel);
    buttons->addWidget(m_checkclass);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(m_tree, 1);
    layout->addLayout(buttons);
    resize(420, 360);

    // The root carries no code, so a click on the account's name changes nothing.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) {
        const QString code = node->data(0, Qt::UserRole).toString();
        if (!code.isEmpty())
            clickNode(code);
    });
    // With withLine the picker keeps sub-departments on whatever the box says.
    connect(m_chkSel, &QCheckBox::toggled, this, [this](bool on) { m_picker.setSubDepts(on || m_withLine); });
    // The choice is copied into m_chosen at this moment. Ticks changed later and then cancelled
    // stay in m_picker but do not alter gSelDepts(), which still gives the last confirmed choice.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        m_confirmed = true;
        m_chosen = m_picker.collectChoice(gbSelSubDepts());
        hide();
        done(QDialog::Accepted);
    });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // The box was set before its toggled signal was connected, so the picker must be told the
    // starting state here.
    m_picker.setSubDepts(selSubDepts || withLine);
    refresh();
}

// To be called before each showing: the dialog is reused, and without the reset confirmed() would
// still report the previous confirmation after a cancel.
void frmDepts_Z::prepare(bool showCheckclass)
{
    m_confirmed = false;
    m_checkclass->setVisible(showCheckclass && !m_withLine);
    if (m_withLine) {
        // If this changes the box, toggled passes it on to the picker; gbSelSubDepts() then
        // returns true as well, even though the box is hidden.
        m_chkSel->setChecked(true);
        m_chkSel->hide();
    }
}

bool frmDepts_Z::gbSelSubDepts() const
{
    return m_chkSel->isChecked();
}

bool frmDepts_Z::Checkclass() const
{
    return m_checkclass->isChecked();
}

void frmDepts_Z::clickNode(const QString& code)
{
    m_picker.click(code);
    refresh();
}

// Repaints the nodes from the picker rather than just the clicked one, since one click may change
// more than one department.
void frmDepts_Z::refresh()
{
    for (QTreeWidgetItem* node : shell::deptNodes(m_tree)) {
        const QString code = node->data(0, Qt::UserRole).toString();
        shell::setNodeImage(node, QString::fromUtf16(m_picker.isSelected(code) ? shell::kImageChecked
                                                                                 : shell::kImageClosed));
    }
    const bool any = !m_picker.selected().isEmpty();
    m_ok->setEnabled(any);
    if (m_withLine)
        m_ok->setDefault(any);
}

frmItemsSel_Z::frmItemsSel_Z(const QList<ItemRec>& all, int kind, QWidget* parent)
    : frmItemsSel_Z(ItemLists(all, kind), kind, u"请从左边项目中选择若干项目进行分析"_s, true, parent)
{
}

// Also the entry for derived dialogs that bring their own lists and title. A row number in either
// list widget is an index into the matching list of m_lists, which the move buttons and dropOn()
// rely on.
frmItemsSel_Z::frmItemsSel_Z(ItemLists lists, int kind, const QString& title, bool okNeedsChosen, QWidget* parent)
    : QDialog(parent)
    , m_lists(std::move(lists))
    , m_kind(kind)
    , m_okNeedsChosen(okNeedsChosen)
{
    setObjectName(u"frmItemsSel_Z"_s);
    setWindowTitle(u"分析表选项"_s);
    m_title = new QLabel(title, this);
    m_title->setObjectName(u"SelNameTitle"_s);
    m_left = new QListWidget(this);
    m_left->setObjectName(u"lstFieldAvailable"_s);
    m_left->setSelectionMode(QAbstractItemView::MultiSelection);
    m_right = new QListWidget(this);
    m_right->setObjectName(u"lstFieldsSelected"_s);
    m_right->setSelectionMode(QAbstractItemView::MultiSelection);
    m_right->setDragDropMode(QAbstractItemView::DragDrop);
    m_right->setDefaultDropAction(Qt::MoveAction);
    // Drop events of an item view arrive at its viewport, not at the list widget itself, so the
    // filter has to sit there.
    m_right->viewport()->installEventFilter(this);
    // The order fixes the meaning of the m_move indexes: 0 and 1 move to the chosen list, 2 and 3
    // move back; 0 and 3 take the whole list.
    const QStringList captions{u">>"_s, u">"_s, u"<"_s, u"<<"_s};
    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    for (int i = 0; i < 4; ++i) {
        m_move[i] = namedButton(u"cmdMoveFields_%1"_s.arg(i), captions[i], this);
        moves->addWidget(m_move[i]);
    }
    moves->addStretch(1);
    const ConfirmLine buttons = confirmLine(this, u"cmdClose"_s);
    m_ok = buttons.ok;
    QPushButton* close = buttons.close;

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(u"项目"_s, this), 0, 0);
    grid->addWidget(new QLabel(u"已选项目"_s, this), 0, 2);
    grid->addWidget(m_left, 1, 0);
    grid->addLayout(moves, 1, 1);
    grid->addWidget(m_right, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons.line);
    resize(460, 340);

    connect(m_move[0], &QPushButton::clicked, this, [this] { m_lists.moveAll(true), fill(); });
    // The rows are read before fill() rebuilds the widgets and drops their selection.
    connect(m_move[1], &QPushButton::clicked, this, [this] {
        if (m_left->currentRow() >= 0)
            m_lists.moveSelected(selectedRows(m_left), true);
        fill();
    });
    connect(m_move[2], &QPushButton::clicked, this, [this] {
        if (m_right->currentRow() >= 0)
            m_lists.moveSelected(selectedRows(m_right), false);
        fill();
    });
    connect(m_move[3], &QPushButton::clicked, this, [this] { m_lists.moveAll(false), fill(); });
    connect(m_left, &QListWidget::itemSelectionChanged, this, &frmItemsSel_Z::refresh);
    connect(m_right, &QListWidget::itemSelectionChanged, this, &frmItemsSel_Z::refresh);
    connect(m_ok, &QPushButton::clicked, this, &frmItemsSel_Z::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    fill();
}

// Rows come out in ascending order: with the first and third entries marked the result is 0, 2.
QList<int> frmItemsSel_Z::selectedRows(const QListWidget* list)
{
    QList<int> rows;
    for (int r = 0; r < list->count(); ++r)
        if (list->item(r)->isSelected())
            rows << r;
    return rows;
}

void frmItemsSel_Z::fill()
{
    const auto put = [](QListWidget* list, const QList<ItemRec>& items) {
        list->clear();
        for (const ItemRec& i : items) {
            auto* entry = new QListWidgetItem(i.name, list);
            entry->setData(Qt::UserRole, i.iWjItem_id);
        }
    };
    put(m_left, m_lists.available());
    put(m_right, m_lists.chosen());
    // Must come last, so that the buttons are judged on both finished lists. The rebuilt lists
    // have no selection, which greys the two single-step buttons.
    refresh();
}

void frmItemsSel_Z::refresh()
{
    m_move[0]->setEnabled(m_left->count() > 0);
    m_move[1]->setEnabled(!selectedRows(m_left).isEmpty());
    m_move[2]->setEnabled(!selectedRows(m_right).isEmpty());
    m_move[3]->setEnabled(m_right->count() > 0);
    m_ok->setEnabled(!m_okNeedsChosen || m_right->count() > 0);
}

// Moves one entry, the current row, even if several are marked. Without a current row nothing
// happens.
void frmItemsSel_Z::dropOn(int target)
{
    const int from = m_right->currentRow();
    if (from < 0)
        return;
    m_lists.drop(from, target);
    fill();
}

bool frmItemsSel_Z::eventFilter(QObject* watched, QEvent* event)
{
    // A drop on the chosen list reorders it by the picker's own rule.
    if (watched == m_right->viewport() && event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QModelIndex at = m_right->indexAt(drop->position().toPoint());
        // A drop on the empty space below the entries hits no index and counts as the end: with
        // three entries the target is 3.
        dropOn(at.isValid() ? at.row() : m_right->count());
        // The list's drag would delete the dragged row after a completed move. fill() has already
        // rebuilt the rows, so reporting IgnoreAction prevents a second removal, and returning
        // true keeps the list's own drop handling out.
        drop->setDropAction(Qt::IgnoreAction);
        drop->accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmItemsSel_Z::accept()
{
    shell::WaitBegin(this);
    // A refused choice leaves the dialog open; only kind 6 explains why. WaitEnd() is called on
    // both paths to match WaitBegin(), and before the message appears.
    if (!m_lists.acceptable()) {
        shell::WaitEnd();
        if (m_kind == 6)
            ui::MessageService::current().message(u"实发合计为必选项。"_s, Icon::Information, u"工资分析表"_s);
        return;
    }
    m_confirmed = true;
    shell::WaitEnd();
    QDialog::accept();
}

frmOneItemSel_Z::frmOneItemSel_Z(const QList<ItemRec>& all, int kind, const QString& appPath, QWidget* parent)
    : QDialog(parent)
    , m_all(all)
    , m_help(oneItemHelpContext(kind))
    , m_appPath(appPath)
{
    setObjectName(u"frmOneItemSel_Z"_s);
    if (m_help != 0)
        setProperty("helpContextId", m_help);
    setWindowTitle(u"分析表选项"_s);
    m_cmb = new QComboBox(this);
    m_cmb->setObjectName(u"cmb"_s);
    // The entries follow the order of m_all, so the combo's index can be used directly by
    // gSelItem().
    for (const ItemRec& i : all)
        m_cmb->addItem(i.name, i.iWjItem_id);
    m_cmb->setCurrentIndex(preselectedItem(all));
    auto* frame = new QGroupBox(u"说 明"_s, this);
    m_text1 = new QTextEdit(frame);
    m_text1->setObjectName(u"Text1"_s);
    m_text1->setReadOnly(true);
    m_text1->setPlainText(u"请选择所要分析的工资项目。"_s);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(m_text1);
    QPushButton* ok = namedButton(u"cmdOK"_s, u"确认"_s, this);
    ok->setDefault(true);
    QPushButton* close = namedButton(u"cmdClose"_s, u"取消"_s, this);
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(u"请选择分析项目"_s, this));
    line->addWidget(m_cmb, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(line);
    layout->addWidget(frame, 1);
    layout->addLayout(buttons);
    resize(360, 220);
    connect(ok, &QPushButton::clicked, this, [this] {
        // With an empty list the index is -1: the dialog still closes as accepted, but confirmed()
        // is false. Test confirmed() rather than the dialog's result code.
        m_confirmed = chosenIndex() >= 0;
        QDialog::accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void frmOneItemSel_Z::keyPressEvent(QKeyEvent* event)
{
    // Without a help number F1 goes to QDialog like any other key.
    if (event->key() == Qt::Key_F1 && m_help != 0) {
        shell::ShowHelpPage(m_appPath, QString::number(m_help));
        return;
    }
    QDialog::keyPressEvent(event);
}

int frmOneItemSel_Z::chosenIndex() const
{
    return m_cmb->currentIndex();
}

frmBEMonth_Z::frmBEMonth_Z(int beginMonth, int endMonth, int giMonth, QWidget* parent)
    : QDialog(parent)
    , m_giMonth(giMonth)
    , m_begin(beginMonth)
    , m_end(endMonth)
{
    setObjectName(u"frmBEMonth_Z"_s);
    setWindowTitle(u"分析月份选择"_s);
    auto* layout = new QVBoxLayout(this);
    const MonthBoxes boxes = monthBoxes(this, layout, beginMonth, endMonth);
    m_text1 = boxes.text1;
    m_text2 = boxes.text2;
    m_ok = boxes.ok;
    connect(m_ok, &QPushButton::clicked, this, &frmBEMonth_Z::accept);
}

void frmBEMonth_Z::accept()
{
    // An error keeps the dialog open with the focus in the box at fault, and m_begin and m_end
    // keep their earlier values.
    if (const std::optional<MonthRangeError> error = checkMonthRange(m_text1->text(), m_text2->text(), m_giMonth)) {
        ui::MessageService::current().message(error->text, Icon::None, u"输入错误"_s);
        (error->box == 1 ? m_text1 : m_text2)->setFocus();
        return;
    }
    // toInt() turns unreadable text into 0, so the conversion must stay behind the check.
    m_begin = m_text1->text().toInt();
    m_end = m_text2->text().toInt();
    m_confirmed = true;
    QDialog::accept();
}

// db is kept by reference and must outlive the dialog, while rights is copied. The department and
// month getters read m_taken, which is filled only by a successful accept().
frmDeptBEMonth_Z::frmDeptBEMonth_Z(db::SuiteDatabase& db, const shell::AuthList& rights,
                                   const setup::DeptForest& forest, const QString& accName,
                                   const shell::SelDept& gSelDept, int beginMonth, int endMonth, int giMonth,
                                   QWidget* parent)
    : QDialog(parent)
    , m_db(db)
    , m_rights(rights)
    , m_choice(gSelDept, giMonth)
{
    setObjectName(u"frmDeptBEMonth_Z"_s);
    setWindowTitle(u"分析月份选择"_s);
    m_cmbDept = new TreeCombo([this] { showTree(); }, this);
    m_cmbDept->setObjectName(u"cmbDept"_s);
    // The combo holds this single entry; choosing another department overwrites it instead of
    // adding one.
    m_cmbDept->addItem(gSelDept.name, gSelDept.code);
    m_cmbDept->setCurrentIndex(0);
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(u"请选择分析部门"_s, this));
    line->addWidget(m_cmbDept, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(line);
    const MonthBoxes boxes = monthBoxes(this, layout, beginMonth, endMonth);
    m_text1 = boxes.text1;
    m_text2 = boxes.text2;
    m_ok = boxes.ok;
    resize(340, 260);

    m_tree = droppedDeptTree(this, forest, accName);
    connect(m_tree, &QTreeWidget::itemClicked, this, &frmDeptBEMonth_Z::clickNode);
    connect(m_ok, &QPushButton::clicked, this, &frmDeptBEMonth_Z::accept);
}

void frmDeptBEMonth_Z::showTree()
{
    dropTreeUnder(this, m_cmbDept, m_tree);
}

// The tree is hidden when the focus leaves it, and the event is still passed on.
bool frmDeptBEMonth_Z::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree && event->type() == QEvent::FocusOut)
        m_tree->hide();
    return QDialog::eventFilter(watched, event);
}

void frmDeptBEMonth_Z::clickNode(QTreeWidgetItem* node)
{
    const QString code = node->data(0, Qt::UserRole).toString();
    if (code.isEmpty())
        return;
    m_choice.clickNode(code, node->text(0));
    m_cmbDept->setItemText(0, m_choice.name());
    m_cmbDept->setItemData(0, code);
    m_cmbDept->setCurrentIndex(0);
    // The focus moves before the tree is hidden; otherwise Qt would hand it to the next widget in
    // the tab order.
    m_cmbDept->setFocus();
    m_tree->hide();
}

void frmDeptBEMonth_Z::accept()
{
    // A month error is reported before a read failure. Either one returns early, so m_taken never
    // receives an unsuccessful result.
    const DeptMonthChoice::Confirmation c = m_choice.confirm(m_db, m_rights, m_text1->text(), m_text2->text());
    if (c.monthError) {
        ui::MessageService::current().message(c.monthError->text, Icon::Information, u"输入错误"_s);
        (c.monthError->box == 1 ? m_text1 : m_text2)->setFocus();
        return;
    }
    if (c.failure) {
        ui::MessageService::current().message(u"工资分析数据读取失败："_s + c.failure->text(), Icon::Critical,
                                              u"工资分析表"_s);
        return;
    }
    m_taken = c;
    m_confirmed = true;
    QDialog::accept();
}

} // namespace wj::reports
