/*
 * Lets the operator choose allocation types, departments, month and style, and turns the choice
 * into a stored setting and an AllocationRequest. The constructor only builds the widgets; load()
 * must then fill them and succeed before the dialog is shown. Each tree node carries its key and
 * its mark as item data, and the marks set by clickNode are what accept() reads back. accept()
 * checks, saves, fills m_request and closes, in that order, so the request is valid only after an
 * accepted dialog.
 */
#include "allocation/ui/frmwjft.h"

#include "allocation/clsloaddata.h"
#include "allocation/ui/allocationsite.h"
#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageservice.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/ui/windowhelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

const QString kTitle = u"工资分摊"_s;
// KeyRole and TypeRole share one number without clashing, as the first is used on tree items and
// the second on list items. ImageRole needs its own, because it sits on the same tree items as the
// key.
constexpr int KeyRole = Qt::UserRole;
constexpr int ImageRole = Qt::UserRole + 1;
constexpr int TypeRole = Qt::UserRole;

} // namespace

frmWjFT::frmWjFT(AllocationSite& site, bool reselect, QWidget* parent)
    : QDialog(parent)
    , m_site(site)
    , m_reselect(reselect)
{
    setObjectName(u"frmWjFT"_s);
    build();
}

void frmWjFT::build()
{
    setWindowTitle(kTitle);
    // A fixed tool window without control box, not in the task bar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    const int dpiX = logicalDpiX();
    const int dpiY = logicalDpiY();
    // Places a widget by twips relative to its parent; a width or height left out comes from the
    // size hint. With 1440 twips to the inch, a left of 165 is 11 pixels at 96 dpi.
    const auto place = [dpiX, dpiY](QWidget* w, int left, int top, int width = -1, int height = -1) {
        const int x = ui::FlexGrid::twipsToPixels(left, dpiX);
        const int y = ui::FlexGrid::twipsToPixels(top, dpiY);
        const QSize hint = w->sizeHint();
        w->setGeometry(x, y, width < 0 ? hint.width() : ui::FlexGrid::twipsToPixels(width, dpiX),
                       height < 0 ? hint.height() : ui::FlexGrid::twipsToPixels(height, dpiY));
    };
    shell::resizeTwips(this, 7215, 4035);
    // Freezes the size just computed from twips, so the absolute positions below keep fitting.
    setFixedSize(size());

    auto* typesLabel = new QLabel(u"计提费用类型"_s, this);
    typesLabel->setObjectName(u"Label1(0)"_s);
    place(typesLabel, 165, 180);
    m_types = new QListWidget(this);
    m_types->setObjectName(u"LstFTLX"_s);
    place(m_types, 165, 495, 2370, 2370);

    auto* deptLabel = new QLabel(u"选择核算部门"_s, this);
    deptLabel->setObjectName(u"Label1(1)"_s);
    place(deptLabel, 2340, 180);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(u"TvwDep"_s);
    m_tree->setHeaderHidden(true);
    m_tree->setIconSize(QSize(16, 16));
    place(m_tree, 2685, 495, 2565, 2580);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { clickNode(item); });

    auto* monthLabel = new QLabel(u"计提会计月份"_s, this);
    monthLabel->setObjectName(u"Label2"_s);
    place(monthLabel, 5430, 180);
    m_months = new QComboBox(this);
    m_months->setObjectName(u"CobMonth"_s);
    place(m_months, 5430, 480, 1500);

    auto* frame = new QGroupBox(u"计提分配方式"_s, this);
    frame->setObjectName(u"Frame1"_s);
    place(frame, 5430, 1245, 1500, 1125);
    // Both radio buttons have the frame as parent, which makes them exclude each other without a
    // button group.
    m_optDep = new QRadioButton(u"分配到部门"_s, frame);
    m_optDep->setObjectName(u"OptDep"_s);
    place(m_optDep, 135, 240);
    m_optPsn = new QRadioButton(u"分配到个人"_s, frame);
    m_optPsn->setObjectName(u"OptPsn"_s);
    place(m_optPsn, 135, 555);

    m_detail = new QCheckBox(u"明细到工资项目"_s, this);
    m_detail->setObjectName(u"ChkMX"_s);
    place(m_detail, 5430, 2535);

    // The two etched lines: under the lists and above the buttons.
    for (int top : {3195, 3255}) {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        place(line, 120, top, 6975, 30);
    }

    m_cmdSet = new QPushButton(u"工资分摊设置..."_s, this);
    m_cmdSet->setObjectName(u"CmdSet"_s);
    place(m_cmdSet, 525, 3525, 1680, 315);
    m_cmdOK = new QPushButton(u"确 定"_s, this);
    m_cmdOK->setObjectName(u"CmdOK"_s);
    m_cmdOK->setDefault(true);
    place(m_cmdOK, 3930, 3525, 1140, 315);
    m_cmdCancel = new QPushButton(u"取 消"_s, this);
    m_cmdCancel->setObjectName(u"CmdCancel"_s);
    place(m_cmdCancel, 5505, 3525, 1140, 315);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmWjFT::accept);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmWjFT::reject);
    connect(m_cmdSet, &QPushButton::clicked, this, &frmWjFT::showTypeList);
}

// Meant to run once on a new dialog: it appends to the lists and the tree without clearing them.
// After a false return they may be partly filled.
bool frmWjFT::load()
{
    shell::CenterForm(this);
    const auto failed = [this](const Error& e) {
        logged(lcAllocation(), e, u"loading the allocation dialog"_s);
        MessageService::current().message(e.text(), MessageService::Icon::Critical, kTitle);
        return false;
    };
    const shell::AuthList departments = m_site.departmentRights();
    // Tested before the store is read, since without a department nothing could be chosen.
    if (departments.isNone()) {
        MessageService::current().message(u"没有访问任何部门的权限！"_s, MessageService::Icon::Warning, kTitle);
        return false;
    }
    const QString grade = m_site.grade->cWjGradeNum;
    ClsLoadData load(*m_site.store, grade, m_site.types);
    if (!load.status().ok())
        return failed(load.status().error());

    const Result<QList<TypeChoice>> types = load.LoadFTtypesToLst();
    if (!types.ok())
        return failed(types.error());
    for (const TypeChoice& t : types.value()) {
        auto* item = new QListWidgetItem(t.name, m_types);
        item->setData(TypeRole, t.id);
        // The checkable flag gives the item its tick box; accept() reads that tick, not the
        // selection.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(t.ticked ? Qt::Checked : Qt::Unchecked);
    }

    const Result<QList<DeptNode>> nodes = load.LoadDepNameToTvw(m_site.grade->cDepLevel, departments);
    if (!nodes.ok())
        return failed(nodes.error());
    auto* root = new QTreeWidgetItem(m_tree, {m_site.accountName()});
    root->setData(0, KeyRole, QString::fromUtf16(kDeptTreeRoot));
    setImage(root, Root);
    // Finds parents by key while the tree grows. A parent has to come before its children in the
    // list; a node whose parent is not known yet hangs under the root.
    QHash<QString, QTreeWidgetItem*> byKey{{QString::fromUtf16(kDeptTreeRoot), root}};
    // Starts at the root, so the scroll below has a target even when there are no departments.
    QTreeWidgetItem* last = root;
    for (const DeptNode& n : nodes.value()) {
        auto* item = new QTreeWidgetItem(byKey.value(n.parentKey, root), {n.name});
        item->setData(0, KeyRole, n.key);
        // The stored mark of each node is taken as it is, without passing it to children or
        // parents as a click does.
        setImage(item, n.marked ? Marked : Unmarked);
        byKey.insert(n.key, item);
        last = item;
    }
    m_tree->expandAll();
    m_tree->scrollToItem(last);

    const Result<std::optional<int>> style = load.InitFPFS();
    if (!style.ok())
        return failed(style.error());
    const Result<std::optional<bool>> detail = load.InitMX();
    if (!detail.ok())
        return failed(detail.error());
    // 0 stands for the department style, and another stored value selects the person style.
    // accept() writes the same coding.
    if (style.value())
        (*style.value() == 0 ? m_optDep : m_optPsn)->setChecked(true);
    if (detail.value())
        m_detail->setChecked(*detail.value());

    // Without an account row or a calendar the month list stays empty and the dialog still opens.
    const std::optional<shell::AccountRow> account = shell::readAccountRow(m_site.store->database(), grade);
    if (account && m_site.calendar) {
        const int start = m_site.calendar->periodOfDate(account->dStart_time);
        for (int month : allocationMonths(start, account->grade.iLastMonth))
            m_months->addItem(m_site.calendar->periodText(month));
        // Preselects the latest month offered; with no months the index is -1, which means no
        // choice.
        m_months->setCurrentIndex(m_months->count() - 1);
    }
    // With no remembered style the department button is set, so one of the two is on.
    if (!style.value())
        m_optDep->setChecked(true);
    return true;
}

// Stores the mark as data and shows its picture. The data is what the other methods read; the icon
// is only for the eye.
void frmWjFT::setImage(QTreeWidgetItem* node, int image)
{
    // Indexed by Image, which starts at 1, so entry 0 only fills the gap: Marked takes 1129,
    // Unmarked 1128 and Root 143. Larger or negative values would read outside the table.
    static const int pictures[] = {0, 1129, 1128, 143};
    node->setData(0, ImageRole, image);
    node->setIcon(0, allocationPicture(pictures[image]));
}

// Gives 0 for a null node or one without a mark, which equals none of the Image values.
int frmWjFT::nodeImage(const QTreeWidgetItem* node)
{
    return node ? node->data(0, ImageRole).toInt() : 0;
}

// Walks the whole tree for an exact key and gives null when no node has it.
QTreeWidgetItem* frmWjFT::node(const QString& key) const
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, KeyRole).toString() == key)
            return *it;
    return nullptr;
}

// Recurses to the leaves, so the whole branch ends with the same mark.
void frmWjFT::SelectNodes(QTreeWidgetItem* node, int image)
{
    setImage(node, image);
    for (int i = 0; i < node->childCount(); ++i)
        SelectNodes(node->child(i), image);
}

// Touches the ancestors only, not the node itself. The root is among them and loses its own
// picture, which clickNode restores.
void frmWjFT::unSelectNodes(QTreeWidgetItem* node)
{
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent())
        setImage(p, Unmarked);
}

void frmWjFT::clickNode(QTreeWidgetItem* node)
{
    QTreeWidgetItem* root = m_tree->topLevelItem(0);
    if (!node || node == root)
        return;
    // Take a marked parent with children A and B, both marked. A click on A unmarks A and the
    // parent, while B stays marked. Clicking A again marks A alone, since marking does not climb
    // to the parent.
    if (nodeImage(node) == Marked) {
        unSelectNodes(node);
        SelectNodes(node, Unmarked);
    } else {
        SelectNodes(node, Marked);
    }
    // Needed after unSelectNodes, which has set the root to Unmarked as well.
    setImage(root, Root);
}

void frmWjFT::showTypeList()
{
    if (!m_site.showTypeList)
        return;
    if (m_site.showTypeList()) {
        // Set before the dialog closes, so the caller can tell this exit from a plain cancel. The
        // choices made so far are not saved.
        m_reopen = true;
        QDialog::reject();
    }
}

// Each failed check or save returns with the dialog still open and the choices untouched.
void frmWjFT::accept()
{
    RememberedChoice choice;
    for (int i = 0; i < m_types->count(); ++i)
        if (m_types->item(i)->checkState() == Qt::Checked)
            choice.types << m_types->item(i)->data(TypeRole).toInt();
    if (choice.types.isEmpty()) {
        MessageService::current().message(u"请选择至少一种分摊类型！"_s, MessageService::Icon::Warning, kTitle);
        return;
    }
    QTreeWidgetItem* root = m_tree->topLevelItem(0);
    // Collects every marked node, parents and children alike. The key goes in without its first
    // character, so a prefix followed by 0101 gives 0101.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (*it != root && nodeImage(*it) == Marked)
            choice.departments << (*it)->data(0, KeyRole).toString().mid(1);
    if (choice.departments.isEmpty()) {
        MessageService::current().message(u"请选择进行分摊的部门！"_s, MessageService::Icon::Information, kTitle);
        return;
    }
    choice.style = m_optDep->isChecked() ? 0 : 1;
    choice.detail = m_detail->isChecked();
    ClsSaveData save(*m_site.store, m_site.grade->cWjGradeNum);
    // Saving comes before the request is filled: if it fails, m_request keeps its former value and
    // the dialog does not close.
    if (const Status saved = save.SaveLastState(choice, m_site.departmentRights()); !saved.ok()) {
        logged(lcAllocation(), saved.error(), u"saving the allocation choice"_s);
        const Error& e = saved.error();
        MessageService::current().message(u"保存分摊设置失败："_s + (e.detail.isEmpty() ? e.text() : e.detail),
                                          MessageService::Icon::Critical, kTitle);
        return;
    }
    // Cleared first, so fields not set below hold their defaults.
    m_request = {};
    // Turns the text that load() made with periodText back into a month; without a calendar the
    // month is 0.
    m_request.month = m_site.calendar ? m_site.calendar->monthOfText(m_months->currentText()) : 0;
    m_request.style = choice.style;
    m_request.detail = choice.detail;
    QDialog::accept();
}

} // namespace wj::allocation
