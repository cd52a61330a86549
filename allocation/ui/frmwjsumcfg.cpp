/*
 * Runs the wizard window where the lines of an allocation type are filled in, and the small
 * department picker it opens. The lines live in the window's m_editor; the model shows them to the
 * grid, and the delegate writes cell edits back through the model or, for subjects, through the
 * window's check. Moving the current cell and closing a cell editor each ask m_editor for a
 * verdict, which can send the user back to a cell or report an overlap. showComposition runs the
 * window modally, and gbFtBack in the shared wizard state tells it whether to keep the window or
 * delete it.
 */
#include "allocation/ui/frmwjsumcfg.h"

#include "allocation/typelist.h"
#include "allocation/ui/allocationsite.h"
#include "allocation/ui/subjecteditor.h"
#include "platform/core/log.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageservice.h"
#include "shell/grade.h"
#include "shell/ui/windowhelpers.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;
using Column = CompositionEditor::Column;

namespace {

// Holds a letter and the code, "K" before a department's and a bare "A" on the root; readers strip
// the letter with mid(1).
constexpr int KeyRole = Qt::UserRole;
// The tick itself is this flag; the icon only mirrors it, so both are changed together in tick().
constexpr int TickedRole = Qt::UserRole + 1;

// A twip is 1/1440 inch, so at 96 dpi 1500 twips come to 100 pixels; the widget's own logical dpi
// is used.
int twips(const QWidget* w, int t)
{
    return ui::FlexGrid::twipsToPixels(t, w->logicalDpiX());
}

bool isSubjectColumn(int column)
{
    return column == Column::Debit || column == Column::Credit;
}

} // namespace

// The grid's rows: the editor's lines, the hidden codes and ids beside them.
class CompositionModel : public QAbstractTableModel
{
public:
    // Only a reference is kept. A change made to the editor without one of the signalling methods
    // below leaves the grid showing old text or a wrong row count.
    CompositionModel(CompositionEditor& editor, QObject* parent)
        : QAbstractTableModel(parent)
        , m_editor(editor)
    {}

    // The count includes the empty last line, so it is larger than bodyCount(). A valid parent
    // gives 0 because the table has no child rows.
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : m_editor.lineCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : CompositionEditor::kColumns;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return m_editor.cell(index.row(), index.column());
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }
    // Captions cover the visible columns only; value() returns an empty string for the hidden ones
    // instead of reading past the list.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const QStringList captions{u"部门名称"_s, u"人员类别"_s, u"项目"_s, u"借方科目"_s, u"贷方科目"_s};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return captions.value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // The range test relies on PersonGrade, Item, Debit and Credit being consecutive in the Column
    // enumeration.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Departments come only from the picker.
        if (index.column() >= Column::PersonGrade && index.column() <= Column::Credit)
            f |= Qt::ItemIsEditable;
        return f;
    }
    // Category and item names can be turned down by the editor, which gives false and no signal.
    // Subjects are stored unchecked here, so they must come through frmWjsumCfg::subjectTyped,
    // which passes the checked code.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole)
            return false;
        const int line = index.row();
        const QString text = value.toString();
        bool taken = true;
        switch (index.column()) {
        case Column::PersonGrade: taken = m_editor.setPersonGrade(line, text); break;
        case Column::Item: taken = m_editor.setItem(line, text); break;
        case Column::Debit:
        case Column::Credit: m_editor.setSubject(line, Column(index.column()), text); break;
        default: return false;
        }
        if (taken)
            lineChanged(line);
        return taken;
    }

    // The whole row is announced, hidden columns included, because a cell's text and the id or
    // code beside it belong together.
    void lineChanged(int line) { Q_EMIT dataChanged(index(line, 0), index(line, CompositionEditor::kColumns - 1)); }
    void allChanged()
    {
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, CompositionEditor::kColumns - 1));
    }
    // Entering the empty last line: it becomes a line and a new one follows.
    void enter(int line)
    {
        // enterCell calls this for each cell entered, so a line that is not the last must pass
        // without effect.
        if (!m_editor.isLast(line))
            return;
        // The new row is announced at the old row count, before the editor grows: with 3 lines,
        // row 3 is inserted and the entered line stays row 2.
        beginInsertRows({}, rowCount(), rowCount());
        m_editor.enter(line);
        endInsertRows();
        lineChanged(line);
    }
    void removeLine(int line)
    {
        // The test comes before beginRemoveRows, since a begin without a real removal would leave
        // the view and the editor with different row counts.
        if (!m_editor.isBody(line))
            return;
        beginRemoveRows({}, line, line);
        m_editor.removeLine(line);
        endRemoveRows();
    }
    // The way in for departments, whose column is not editable and which setData refuses; names
    // and codes arrive as matching comma lists.
    void setDepartments(int line, const QString& names, const QString& codes)
    {
        m_editor.setDepartments(line, names, codes);
        lineChanged(line);
    }

private:
    CompositionEditor& m_editor;
};

namespace {

// Lists for the person category and the item, the subject editor with its
// reference button, nothing for the departments.
class CompositionDelegate : public QStyledItemDelegate
{
public:
    CompositionDelegate(frmWjsumCfg* window, const CompositionEditor& editor)
        : QStyledItemDelegate(window)
        , m_window(window)
        , m_editor(editor)
    {}

    // Returning nullptr for a department or hidden column means that no cell editor opens there.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        if (index.column() == Column::PersonGrade || index.column() == Column::Item) {
            auto* box = new QComboBox(parent);
            box->setObjectName(u"cellList"_s);
            for (const NamedId& entry :
                 index.column() == Column::PersonGrade ? m_editor.personGrades() : m_editor.items())
                box->addItem(entry.name, entry.id);
            return box;
        }
        if (!isSubjectColumn(index.column()))
            return nullptr;
        auto* editor = new SubjectEditor(parent);
        editor->setObjectName(u"cellSubject"_s);
        // The reference runs a dialog while the editor is open; a persistent index follows its row
        // if rows shift and turns invalid if the row goes.
        const QPersistentModelIndex cell(index);
        connect(editor->reference, &QToolButton::clicked, editor, [this, editor, cell] {
            // referenceSubject has already stored the checked code. Copying the cell back into the
            // editor makes a later commit see no difference, so the subject is not checked twice.
            if (cell.isValid() && m_window->referenceSubject(cell.row(), cell.column(), editor->text->text()))
                editor->text->setText(cell.data().toString());
            // createEditor is const but the signal is not, hence the cast. No commit is requested
            // here, as the chosen subject is already in the model.
            Q_EMIT const_cast<CompositionDelegate*>(this)->closeEditor(editor, QAbstractItemDelegate::NoHint);
        });
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QString text = index.data(Qt::EditRole).toString();
        // findText gives -1 for a blank or unknown name, and max turns that into 0, so the list
        // opens on its first entry.
        if (auto* box = qobject_cast<QComboBox*>(editor))
            box->setCurrentIndex(std::max(0, box->findText(text)));
        else
            static_cast<SubjectEditor*>(editor)->text->setText(text);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // Noted before anything is written, so the end of the edit is handled even when the text
        // is unchanged or the subject is refused.
        m_edited = index.row();
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            model->setData(index, box->currentText());
            return;
        }
        const QString typed = static_cast<SubjectEditor*>(editor)->text->text();
        // An unchanged subject is not checked again, so merely opening and leaving a cell raises
        // no message. A changed one goes to the window, which can refuse it and stores the code
        // instead of the typed text.
        if (typed != index.data(Qt::EditRole).toString())
            m_window->subjectTyped(index.row(), index.column(), typed);
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        editor->setGeometry(option.rect);
    }

    // The line whose cell edit was written last.
    int takeEdited() const { return std::exchange(m_edited, -1); }

private:
    frmWjsumCfg* m_window;
    const CompositionEditor& m_editor;
    // Mutable because setModelData and takeEdited are const; -1 means that no edit is waiting to
    // be handled.
    mutable int m_edited = -1;
};

// The editor as the wizard opens it; a failed read is told and leaves empty lists.
CompositionEditor openEditor(AllocationSite& site, int typeId)
{
    // The store and loader live only for this call; the editor is moved out of the result and
    // outlives them.
    CompositionStore store(site.store->database());
    ClsLoadData loader(*site.store, site.grade->cWjGradeNum, site.types);
    Result<CompositionEditor> opened = openComposition(store, loader, typeId);
    if (opened.ok())
        return std::move(opened).value();
    const Error& e = logged(lcAllocation(), opened.error(), u"opening the allocation composition"_s);
    // The error's detail is preferred, with its general text as the fallback when the detail is
    // empty.
    MessageService::current().message(e.detail.isEmpty() ? e.text() : e.detail, MessageService::Icon::Critical,
                                      u"工资分摊"_s);
    return CompositionEditor({}, {}, {});
}

} // namespace

frmDepNameBrow::frmDepNameBrow(const QList<NamedCode>& departments, const QString& accountName,
                               const QString& sDepCodes, std::function<bool(const QString&)> depSetYN, QWidget* parent)
    : QDialog(parent)
    , m_depSetYN(std::move(depSetYN))
{
    setObjectName(u"frmDepNameBrow"_s);
    setWindowTitle(u"部门名称参照"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(u"tvwDept"_s);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_ok = new QPushButton(u"确 定"_s, this);
    m_ok->setObjectName(u"cmdOK"_s);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(u"取 消"_s, this);
    m_cancel->setObjectName(u"cmdCancel"_s);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addLayout(buttons);

    // The root carries the account name and no tick; nodeClicked recognises it by its lack of a
    // parent.
    auto* root = new QTreeWidgetItem(m_tree, {accountName});
    root->setData(0, KeyRole, u"A"_s);
    root->setIcon(0, allocationPicture(143));
    // Skipping empty parts turns an empty string into no codes at all. "01,02" ticks the nodes
    // with keys K01 and K02; a code that is not among the departments is dropped.
    const QStringList chosen = sDepCodes.split(u',', Qt::SkipEmptyParts);
    QTreeWidgetItem* last = nullptr;
    for (const NamedCode& d : departments) {
        last = new QTreeWidgetItem(root, {d.name});
        last->setData(0, KeyRole, QString(u"K"_s + d.code));
        tick(last, chosen.contains(d.code));
    }
    root->setExpanded(true);
    if (last)
        m_tree->scrollToItem(last);
    m_tree->setCurrentItem(root);

    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { nodeClicked(node); });
    connect(m_ok, &QPushButton::clicked, this, &frmDepNameBrow::cmdOK_Click);
    // The caller reads bReSet, not the dialog's result, so cancelling must leave it false.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        bReSet = false;
        reject();
    });

    setFixedSize(QSize(300, 360));
    shell::CenterForm(this);
}

// Icon and flag are set in one place so that the picture cannot disagree with what cmdOK_Click
// collects.
void frmDepNameBrow::tick(QTreeWidgetItem* node, bool on)
{
    node->setData(0, TickedRole, on);
    node->setIcon(0, allocationPicture(on ? 1129 : 1128));
}

bool frmDepNameBrow::isTicked(const QString& code) const
{
    const QTreeWidgetItem* node = departmentNode(code);
    return node && node->data(0, TickedRole).toBool();
}

// Compares the full key, so the code is passed without its "K". Returns null for an unknown code,
// which isTicked reads as not ticked.
QTreeWidgetItem* frmDepNameBrow::departmentNode(const QString& code) const
{
    QTreeWidgetItem* root = m_tree->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i)
        if (root->child(i)->data(0, KeyRole).toString() == u"K"_s + code)
            return root->child(i);
    return nullptr;
}

void frmDepNameBrow::nodeClicked(QTreeWidgetItem* node)
{
    if (!node || !node->parent())
        return;
    const QString code = node->data(0, KeyRole).toString().mid(1);
    // Unticking needs no permission; only a new tick is put to the callback.
    if (isTicked(code)) {
        tick(node, false);
        return;
    }
    sNodeKey = code;
    // Without a callback the tick is accepted. On a refusal the highlight is cleared too, so the
    // refused department does not look chosen.
    if (m_depSetYN && m_depSetYN(sNodeKey)) {
        m_tree->clearSelection();
        m_tree->setCurrentItem(nullptr);
        return;
    }
    tick(node, true);
}

// Names and codes are gathered in the same tree order, so the nth name belongs to the nth code:
// ticking K01 and K03 gives the code list "01,03".
void frmDepNameBrow::cmdOK_Click()
{
    QStringList names;
    QStringList codes;
    QTreeWidgetItem* root = m_tree->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i) {
        const QString code = root->child(i)->data(0, KeyRole).toString().mid(1);
        if (isTicked(code)) {
            names << root->child(i)->text(0);
            codes << code;
        }
    }
    // With nothing ticked the dialog stays open, so an accepted result holds at least one
    // department.
    if (codes.isEmpty())
        return;
    sDepName = names.join(u',');
    sDepCode = codes.join(u',');
    bReSet = true;
    accept();
}

// The editor loads an existing composition only when the wizard is modifying a type; otherwise it
// is opened with type id 0. m_state refers to site.typeWizard, so changes made here are seen by
// the wizard.
frmWjsumCfg::frmWjsumCfg(AllocationSite& site, const AllocationTypeList& list, QWidget* parent)
    : QDialog(parent)
    , m_site(site)
    , m_list(list)
    , m_state(site.typeWizard)
    , m_editor(openEditor(site, site.typeWizard.iCurrentOperation == TypeWizardState::Operation::Modify
                                    ? site.typeWizard.giFtTypeId
                                    : 0))
{
    setObjectName(u"frmWjsumCfg"_s);
    setWindowTitle(u"分摊构成设置"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* heading = new QLabel(u"分摊构成设置"_s, this);
    heading->setObjectName(u"lblTitle"_s);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSize(12);
    heading->setFont(bold);
    heading->setAlignment(Qt::AlignCenter);

    m_grid = new ui::FlexGrid(this);
    m_grid->setObjectName(u"SPGrid"_s);
    m_model = new CompositionModel(m_editor, this);
    m_grid->setDataModel(m_model);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::AnyKeyPressed);
    auto* delegate = new CompositionDelegate(this, m_editor);
    m_grid->setItemDelegate(delegate);
    // Widths in twips, one for each of kColumns; 0 marks a column that is hidden. A new column
    // needs an entry here, and a visible one must also be added to the sum for gridWidth below.
    const int widths[] = {1500, 1500, 1300, 1450, 1450, 0, 0, 0};
    for (int c = 0; c < CompositionEditor::kColumns; ++c) {
        m_grid->setColWidth(c, widths[c]);
        m_grid->setColumnHidden(c, widths[c] == 0);
    }
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);

    // A child of the viewport, so that placeRef can use the cell's visualRect coordinates
    // unchanged.
    m_ref = new QToolButton(m_grid->viewport());
    m_ref->setObjectName(u"cmdRef"_s);
    m_ref->setIcon(allocationPicture(1222));
    // Clicking the button leaves the keyboard focus in the grid, whose FocusOut and F2 handling
    // depend on it.
    m_ref->setFocusPolicy(Qt::NoFocus);
    m_ref->hide();

    // The long-text box over its shadow, both on top of everything else.
    m_shadow = new QFrame(this);
    m_shadow->setObjectName(u"shpShadow"_s);
    m_shadow->setAutoFillBackground(true);
    QPalette black = m_shadow->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_shadow->setPalette(black);
    m_shadow->hide();
    m_long = new QLabel(this);
    m_long->setObjectName(u"txtLong"_s);
    m_long->setWordWrap(true);
    m_long->setAutoFillBackground(true);
    m_long->setFrameShape(QFrame::Box);
    QPalette info = m_long->palette();
    info.setColor(QPalette::Window, info.color(QPalette::ToolTipBase));
    info.setColor(QPalette::WindowText, info.color(QPalette::ToolTipText));
    m_long->setPalette(info);
    m_long->hide();

    m_popup = new QMenu(this);
    m_popup->setObjectName(u"popup"_s);
    m_delete = m_popup->addAction(u"删除当前行(&D)"_s);
    m_delete->setObjectName(u"mnu_delete"_s);

    m_pre = new QPushButton(u"< 上一步"_s, this);
    m_pre->setObjectName(u"cmdPre"_s);
    m_fin = new QPushButton(u"完 成"_s, this);
    m_fin->setObjectName(u"cmdfin"_s);
    m_cancel = new QPushButton(u"取 消"_s, this);
    m_cancel->setObjectName(u"cmdCancel"_s);
    // Push buttons in a dialog are auto-default, so Enter pressed in the grid could otherwise
    // trigger one of them.
    for (QPushButton* b : {m_pre, m_fin, m_cancel})
        b->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pre);
    buttons->addWidget(m_fin);
    buttons->addSpacing(8);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    // A view gets a new selection model when its model is set, so this connection has to come
    // after setDataModel.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { currentChanged(current); });
    // Qt's delegate commits before it closes, so setModelData has noted the line by now; -1 means
    // nothing was committed.
    connect(delegate, &QAbstractItemDelegate::closeEditor, this, [this, delegate] {
        if (const int line = delegate->takeEdited(); line >= 0)
            editEnded(line);
    });
    // The long text is placed at a fixed spot in the window and would stay behind when the cells
    // scroll away.
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, &frmWjsumCfg::hideLongText);
    connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, &frmWjsumCfg::hideLongText);
    connect(m_ref, &QToolButton::clicked, this, &frmWjsumCfg::cmdRef_Click);
    connect(m_delete, &QAction::triggered, this, &frmWjsumCfg::mnu_delete_Click);
    connect(m_pre, &QPushButton::clicked, this, &frmWjsumCfg::cmdPre_Click);
    connect(m_fin, &QPushButton::clicked, this, &frmWjsumCfg::cmdfin_Click);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The grid receives keys and focus changes, its viewport the mouse, so both are watched; the
    // long text is watched so that a click dismisses it.
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
    m_long->installEventFilter(this);

    m_fin->setEnabled(m_editor.bodyCount() > 0);
    // The visible columns add up to 7200 twips, 480 pixels at 96 dpi; the scroll bar, the frame on
    // both sides and 2 spare pixels are added so that the columns fit without sideways scrolling.
    const int gridWidth = twips(this, 1500 + 1500 + 1300 + 1450 + 1450) + m_grid->verticalScrollBar()->sizeHint().width() +
                          2 * m_grid->frameWidth() + 2;
    m_grid->setMinimumSize(gridWidth, twips(this, 3600));
    // Taken after the grid's minimum size is set, because the layout's hint is built from it.
    setFixedSize(sizeHint());
    shell::CenterForm(this);
}

frmWjsumCfg::~frmWjsumCfg()
{
    // The grid's signals would reach a window half gone.
    m_grid->selectionModel()->disconnect(this);
}

int frmWjsumCfg::currentLine() const
{
    const QModelIndex i = m_grid->currentIndex();
    return i.isValid() ? i.row() : -1;
}

int frmWjsumCfg::currentColumn() const
{
    const QModelIndex i = m_grid->currentIndex();
    return i.isValid() ? i.column() : -1;
}

void frmWjsumCfg::currentChanged(const QModelIndex& current)
{
    // backTo and removeLine set the current cell themselves and do the follow-up work; handling it
    // here as well would run the checks again or enter the empty line.
    if (m_moving)
        return;
    hideLongText();
    m_ref->hide();
    if (!current.isValid())
        return;
    // Asked before the new line is entered: if the line being left needs attention, the current
    // cell goes back to it and the new line stays untouched.
    const CompositionEditor::Check moved = m_editor.moving(current.row());
    if (moved.backTo) {
        backTo(m_editor.editLine(), *moved.backTo);
        return;
    }
    tell(moved);
    enterCell(current);
}

// Entering the empty last line makes it a body line, which is why the finish button is refreshed
// at the end. The department button appears only on a department cell.
void frmWjsumCfg::enterCell(const QModelIndex& index)
{
    const int line = index.row();
    m_model->enter(line);
    if (index.column() == Column::Departments)
        placeRef(index);
    if (index.column() == Column::PersonGrade || index.column() == Column::Item)
        m_editor.remember(line);
    m_fin->setEnabled(m_editor.bodyCount() > 0);
}

void frmWjsumCfg::backTo(int line, int column)
{
    {
        // The inner block ends the guard as soon as the cell is set. currentChanged has been
        // skipped, so the button is hidden and enterCell called by hand below.
        const QScopedValueRollback guard(m_moving, true);
        m_grid->setCurrentIndex(m_model->index(line, column));
    }
    m_ref->hide();
    enterCell(m_model->index(line, column));
}

void frmWjsumCfg::tell(const CompositionEditor::Check& check)
{
    // An empty overlap text means there is nothing to report, so callers can pass a check without
    // testing it first.
    if (check.overlap.isEmpty())
        return;
    MessageService::current().message(check.overlap, MessageService::Icon::Warning);
    m_model->allChanged();
}

void frmWjsumCfg::editEnded(int line)
{
    const CompositionEditor::Check check = m_editor.editEnded(line);
    // The cell is pulled back only while the user is still on the edited line and in another
    // column. Once the current cell is on a different line, currentChanged judges the move
    // instead.
    if (check.backTo && currentLine() == line && currentColumn() != *check.backTo) {
        backTo(line, *check.backTo);
        return;
    }
    tell(check);
}

void frmWjsumCfg::placeRef(const QModelIndex& index)
{
    const QRect cell = m_grid->visualRect(index);
    const int side = cell.height();
    // A square at the cell's right edge. QRect::right() is the last pixel inside, hence the +1: a
    // cell from 0 to 99 that is 20 high gives a button from 80 to 99.
    m_ref->setGeometry(cell.right() - side + 1, cell.top(), side, side);
    m_ref->show();
    m_ref->raise();
}

bool frmWjsumCfg::subjectTyped(int line, int column, const QString& typed)
{
    const SubjectCheck check = checkCellSubject(typed, m_site.subjects);
    // A false return stops here and the cell keeps its old value; otherwise the code found by the
    // check is stored, not the text as typed.
    if (!showSubjectRefusal(check.verdict))
        return false;
    return m_model->setData(m_model->index(line, column), check.code, Qt::EditRole);
}

bool frmWjsumCfg::referenceSubject(int line, int column, const QString& start)
{
    if (!m_site.subjectRef)
        return false;
    const portal::SubjectRef ref = m_site.subjectRef(start, this);
    // A cancelled reference short-circuits, so nothing is checked or written; a chosen one passes
    // the same check as typed text.
    return ref.Chosen && subjectTyped(line, column, ref.Result);
}

// Reached from the button and from F2. The line is fixed before the picker opens, and the picker's
// codes replace the line's department list only when it was confirmed.
void frmWjsumCfg::cmdRef_Click()
{
    const int line = currentLine();
    if (!m_editor.isBody(line))
        return;
    frmDepNameBrow picker(m_editor.departments(), m_site.accountName(), m_editor.cell(line, Column::DepartmentCodes),
                          [this](const QString& code) { return DepSet_DepSetYN(code); }, this);
    // Lets DepSet() give the open picker while exec runs; cleared before the local object goes out
    // of scope.
    m_depSet = &picker;
    MessageService::current().exec(picker);
    m_depSet = nullptr;
    if (picker.bReSet)
        m_model->setDepartments(line, picker.sDepName, picker.sDepCode);
    m_ref->hide();
}

bool frmWjsumCfg::DepSet_DepSetYN(const QString& sNodeKey)
{
    // Uses the current line, which stays put while the modal picker is open.
    const bool bDepSet = m_editor.departmentTaken(currentLine(), sNodeKey);
    if (bDepSet)
        MessageService::current().message(u"此部门已做过对于当前人员类别"_s + u'\n' + u"和工资项目的借、贷方设置!"_s,
                                          MessageService::Icon::Warning);
    return bDepSet;
}

void frmWjsumCfg::removeLine(int line)
{
    {
        // Removing the row makes the view choose a new current cell; unguarded, currentChanged
        // could enter the empty line and add a row straight away.
        const QScopedValueRollback guard(m_moving, true);
        m_model->removeLine(line);
        // The current cell stays on a line, never entering the empty one by itself.
        const int column = std::max(0, currentColumn());
        m_grid->setCurrentIndex(m_editor.bodyCount() > 0
                                    ? m_model->index(std::min(line, m_editor.bodyCount() - 1), column)
                                    : QModelIndex());
    }
    m_ref->hide();
    m_fin->setEnabled(m_editor.bodyCount() > 0);
}

void frmWjsumCfg::mnu_delete_Click()
{
    const int line = currentLine();
    if (!m_editor.isBody(line))
        return;
    if (MessageService::current().message(u"确认要删除当前行吗？"_s, MessageService::Icon::Warning,
                                          MessageService::defaultTitle(),
                                          MessageService::Buttons::OkCancel) != MessageService::Answer::Ok)
        return;
    removeLine(line);
}

void frmWjsumCfg::cmdPre_Click()
{
    const int line = currentLine();
    // Only the current line is examined; "yes" keeps the user here to finish it, "no" drops it
    // before going back.
    if (m_editor.isBody(line) && m_editor.firstEmpty(line)) {
        if (MessageService::current().message(u"是否继续未完成的设置？"_s, MessageService::Icon::Question,
                                              MessageService::defaultTitle(),
                                              MessageService::Buttons::YesNo) == MessageService::Answer::Yes)
            return;
        removeLine(line);
    }
    // Must be set before hide(), which ends exec() without passing through done(), so
    // showComposition finds the flag still true and keeps the window.
    m_state.gbFtBack = true;
    // Hidden, not closed: the lines wait for the way back.
    hide();
}

void frmWjsumCfg::cmdfin_Click()
{
    // A subject still being typed is checked first.
    if (isSubjectColumn(currentColumn()))
        m_grid->setCurrentIndex(m_model->index(currentLine(), Column::Item));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the pointer on each way out, including the early returns below.
    const auto normalPointer = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // Each pass either returns or removes the incomplete line, so the loop ends. The cursor is
    // moved to the first empty cell before the question, so the user sees what is unfinished.
    for (int line = m_editor.firstIncomplete(); line >= 0; line = m_editor.firstIncomplete()) {
        backTo(line, *m_editor.firstEmpty(line));
        if (MessageService::current().message(u"是否继续未完成的设置?"_s, MessageService::Icon::Question,
                                              MessageService::defaultTitle(),
                                              MessageService::Buttons::YesNo) == MessageService::Answer::Yes)
            return;
        removeLine(line);
    }
    if (m_editor.bodyCount() > 0)
        tell(m_editor.editEnded(m_editor.bodyCount() - 1));
    // With no lines left there is nothing to save, so the wizard ends as if cancelled and m_saved
    // stays false.
    if (m_editor.bodyCount() == 0) {
        reject();
        return;
    }
    CompositionStore store(m_site.store->database());
    // Runs before accept(), because done() resets the operation in m_state that is passed here. On
    // failure the window stays open with its lines, ready for another try.
    if (const Status s = saveTypeComposition(store, m_site.grade->cWjGradeNum, m_state, m_list, m_editor); !s.ok()) {
        logged(lcAllocation(), s.error(), u"saving an allocation type"_s);
        MessageService::current().message(u"数据错误,未被成功保存!"_s, MessageService::Icon::Critical);
        return;
    }
    m_saved = true;
    accept();
}

void frmWjsumCfg::showLongText(const QModelIndex& index, const QPoint& globalPos)
{
    const QString text = index.data().toString();
    // Text that fits its column needs no box. An invalid index yields empty text and also ends
    // here, hiding a box left from another cell.
    if (!index.isValid() || m_grid->fontMetrics().horizontalAdvance(text) <= m_grid->columnWidth(index.column())) {
        hideLongText();
        return;
    }
    const int width = twips(this, 2400);
    m_long->setText(text);
    // The text must be set first, since the height for 2400 twips of width (160 pixels at 96 dpi)
    // depends on its wrapping.
    const int height = m_long->heightForWidth(width) + twips(this, 200);
    // The box starts 510 twips left of the pointer and 300 below it, 34 and 20 pixels at 96 dpi,
    // converted to window coordinates because the label is a child of the window.
    const QPoint at = mapFromGlobal(globalPos) + QPoint(-twips(this, 510), twips(this, 300));
    m_long->setGeometry(QRect(at, QSize(width, height)));
    m_shadow->setGeometry(m_long->geometry().translated(twips(this, 50), twips(this, 50)));
    m_shadow->show();
    // Raised before the label, so that the label ends up on top of its shadow.
    m_shadow->raise();
    m_long->show();
    m_long->raise();
}

void frmWjsumCfg::hideLongText()
{
    m_long->hide();
    m_shadow->hide();
}

bool frmWjsumCfg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_long && event->type() == QEvent::MouseButtonPress) {
        hideLongText();
        return true;
    }
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex under = m_grid->indexAt(mouse->position().toPoint());
        // Deleting acts on the current line, so the row under the pointer is made current first;
        // currentChanged still runs and may send it back. The press is consumed, so the grid does
        // not handle it too.
        if (mouse->button() == Qt::RightButton) {
            hideLongText();
            if (under.isValid())
                m_grid->setCurrentIndex(under);
            m_popup->popup(mouse->globalPosition().toPoint());
            return true;
        }
    }
    // Handled on release, when the press has already moved the current cell; the event still goes
    // on to the grid.
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::RightButton)
            showLongText(m_grid->currentIndex(), mouse->globalPosition().toPoint());
    }
    // F2 opens the picker only while its button shows, that is, on a department cell; elsewhere
    // the key passes through.
    if (watched == m_grid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2 && m_ref->isVisible()) {
        cmdRef_Click();
        return true;
    }
    if (watched == m_grid && event->type() == QEvent::FocusOut)
        hideLongText();
    return QDialog::eventFilter(watched, event);
}

// accept() and reject() both come through here, while the hide() in cmdPre_Click does not; that
// difference separates ending the wizard from stepping back.
void frmWjsumCfg::done(int result)
{
    // However it closes, the wizard is over.
    m_state.gbFtBack = false;
    m_state.iCurrentOperation = TypeWizardState::Operation::None;
    QDialog::done(result);
}

bool showComposition(AllocationSite& site, TypeWizardState& state, const AllocationTypeList& list, QWidget* parent)
{
    // A window kept by an earlier step back is reused with its lines, and then list and parent are
    // not used.
    auto* window = qobject_cast<frmWjsumCfg*>(site.composition.data());
    if (!window) {
        window = new frmWjsumCfg(site, list, parent);
        site.composition = window;
    }
    MessageService::current().exec(*window);
    // The window writes to site.typeWizard, so state has to be that same object for the step back
    // to be noticed. The hidden window is left alive here.
    if (state.gbFtBack)
        return false;
    // Read before the delete, as the flag lives in the window.
    const bool saved = window->saved();
    delete window;
    return saved;
}

} // namespace wj::allocation
