/*
 * Collects employees for a batch add: ticking a department in the left grid appends its employees
 * to the right one, and unticking takes them out. The right grid's model is the only store of the
 * employee lines; rows() reads it into BatchRow values and setRows() writes it anew, so additions
 * and removals go through that pair. Cell edits pass from the delegate to endEdit, which corrects
 * them before storing. Confirmation has BatchAdd check the lines and accepts only when there is no
 * objection.
 */
#include "personnel/ui/frmpsnmultisel.h"

#include "platform/ui/columnfit.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageservice.h"
#include "shell/portalports.h"
#include "shell/ui/windowhelpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace wj::personnel {

using namespace Qt::Literals::StringLiterals;

namespace {

// A tick is the cell's text itself, in both grids; toggling and rows() compare against this value,
// so it must be written and tested through this constant.
const QString kTick = u"√"_s;

// The cell lists in setRows and the header labels are written out in this order, so a column moved
// or added here must be changed there too.
enum Col
{
    ColTick = 0,
    ColDept = 1,
    ColCode = 2,
    ColName = 3,
    ColGrade = 4,
    ColDeptCode = 5,
    ColPhone = 6,
    ColCount = 7
};

// Person numbers and phone numbers show whole: their columns give way to the
// longest, as the personnel list's number column does.
void fitNumberColumns(ui::FlexGrid& grid)
{
    for (int c : {int(ColCode), int(ColPhone)})
        ui::widenToContents(grid, c);
}

// MSGrid2's cells are typed into, except the tick and the hidden code.
class EditableGridModel final : public ui::GridModel
{
public:
    using ui::GridModel::GridModel;
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = ui::GridModel::flags(index);
        // The tick changes by clicking, and the hidden code only follows the department name
        // through endEdit, so neither may open an editor.
        if (index.isValid() && index.column() != ColTick && index.column() != ColDeptCode)
            f |= Qt::ItemIsEditable;
        return f;
    }
};

// The per-column editors; every edit ends in frmPsnMultiSel::endEdit with its text.
class EmployeeDelegate final : public QStyledItemDelegate
{
public:
    explicit EmployeeDelegate(frmPsnMultiSel& dialog)
        : QStyledItemDelegate(&dialog)
        , m_dialog(dialog)
    {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        if (index.column() == ColDept || index.column() == ColGrade) {
            auto* box = new QComboBox(parent);
            // The box accepts free text as well as its entries; endEdit decides what happens to a
            // text that is not in the list.
            box->setEditable(true);
            if (index.column() == ColDept)
                for (const Department& d : m_dialog.departments())
                    box->addItem(d.name);
            else
                box->addItems(m_dialog.grades());
            box->lineEdit()->setMaxLength(20);
            return box;
        }
        auto* edit = new QLineEdit(parent);
        // A number length of 0 or less means no limit on typing.
        if (index.column() == ColCode && m_dialog.psnLen() > 0)
            edit->setMaxLength(m_dialog.psnLen());
        else if (index.column() == ColPhone)
            edit->setMaxLength(20);
        return edit;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QString text = index.data().toString();
        if (auto* box = qobject_cast<QComboBox*>(editor))
            box->setCurrentText(text);
        else if (auto* edit = qobject_cast<QLineEdit*>(editor))
            edit->setText(text);
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        QString text;
        if (auto* box = qobject_cast<QComboBox*>(editor))
            text = box->currentText();
        else if (auto* edit = qobject_cast<QLineEdit*>(editor))
            text = edit->text();
        m_dialog.endEdit(index.row() + 1, index.column(), text);
    }

private:
    frmPsnMultiSel& m_dialog;
};

QPushButton* button(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Push buttons in a dialog are autoDefault unless told otherwise, and Enter could then press
    // one while the user is working in the grid.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The dialog keeps BatchAdd by reference and the task gate as a plain pointer, so both must
// outlive it; the gate may be null.
frmPsnMultiSel::frmPsnMultiSel(BatchAdd& logic, QList<Department> departments, QStringList grades,
                               QString cellPhone, int psnLen, shell::TaskGate* tasks, QWidget* parent)
    : QDialog(parent)
    , CellPhone(std::move(cellPhone))
    , m_logic(logic)
    , m_departments(std::move(departments))
    , m_grades(std::move(grades))
    , m_psnLen(psnLen)
    , m_tasks(tasks)
{
    setObjectName(u"frmPsnMultiSel"_s);
    setWindowTitle(u"人员批量增加"_s);
    // Without the close-button hint the title bar offers no close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setProperty("helpContextId", 36020100);

    m_grid1 = new ui::FlexGrid(this);
    m_grid1->setObjectName(u"MSGrid1"_s);
    m_grid1->setFixedCols(0);
    m_grid1->setCols(2);
    m_grid1->setRows(2);
    m_grid1->gridModel().setHeaderLabels({u"选择"_s, u"部门"_s});
    m_grid1->setColWidth(0, 1000);
    m_grid1->setColWidth(1, 1200);
    m_grid1->gridModel().setColumnAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    m_grid1->gridModel().setColumnAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
    m_grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (!m_departments.isEmpty()) {
        m_grid1->setRows(m_departments.size() + 1);
        for (int i = 0; i < m_departments.size(); ++i)
            m_grid1->setTextMatrix(i + 1, 1, m_departments[i].name);
    }
    m_grid1->setRow(1);
    m_grid1->setCol(0);

    m_grid2 = new ui::FlexGrid(this);
    m_grid2->setObjectName(u"MSGrid2"_s);
    m_model2 = new EditableGridModel(m_grid2);
    m_model2->setColumnCount(ColCount);
    m_model2->setHeaderLabels({u"选择"_s, u"薪资部门"_s, u"编码"_s, u"姓名"_s, u"人员类别"_s, QString(), u"手机号"_s});
    m_model2->setColumnAlignment(ColTick, Qt::AlignCenter);
    for (int c = ColDept; c < ColCount; ++c)
        m_model2->setColumnAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
    m_grid2->setDataModel(m_model2);
    m_grid2->setItemDelegate(new EmployeeDelegate(*this));
    m_grid2->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                             | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    for (int c = ColTick; c < ColCount; ++c)
        m_grid2->setColWidth(c, c == ColTick ? 1000 : 1100);
    m_grid2->setColumnHidden(ColDeptCode, true);
    // The phone column is only hidden, not removed: rows() and setRows() still carry its text.
    m_grid2->setColumnHidden(ColPhone, CellPhone.isEmpty());
    // An empty list leaves one blank line in the grid, the placeholder that rows() and
    // placeholderOnly() recognise.
    setRows({});

    connect(m_grid1, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == 0)
            toggleDepartment(index.row() + 1);
    });
    // In the department name column only a double-click toggles; a single click counts in the tick
    // column alone.
    connect(m_grid1, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { toggleDepartment(index.row() + 1); });
    connect(m_grid2, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == ColTick)
            toggleEmployee(index.row() + 1);
    });

    auto* ok = button(u"cmdOK"_s, u"确定"_s, this);
    auto* cancel = button(u"cmdCancel"_s, u"取消"_s, this);
    auto* all = button(u"cmdSelAll"_s, u"全选"_s, this);
    auto* none = button(u"cmdSelNone"_s, u"全消"_s, this);
    connect(ok, &QPushButton::clicked, this, &frmPsnMultiSel::cmdOK_Click);
    connect(cancel, &QPushButton::clicked, this, [this] {
        IsSel = false;
        reject();
    });
    connect(all, &QPushButton::clicked, this, [this] { selectAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { selectAll(false); });

    auto* grids = new QHBoxLayout;
    grids->addWidget(m_grid1, 1);
    grids->addWidget(m_grid2, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grids, 1);
    layout->addLayout(buttons);
    shell::resizeTwips(this, 10800, 6000);
    setFixedSize(size());
    shell::CenterForm(this);
}

// Lines are returned whether ticked or not, with the user's edits in them, since endEdit has
// stored those in the model.
QList<BatchRow> frmPsnMultiSel::rows() const
{
    QList<BatchRow> out;
    for (int r = 0; r < m_model2->rowCount(); ++r) {
        BatchRow row;
        row.ticked = m_model2->text(r, ColTick) == kTick;
        row.deptName = m_model2->text(r, ColDept);
        row.code = m_model2->text(r, ColCode);
        row.name = m_model2->text(r, ColName);
        row.grade = m_model2->text(r, ColGrade);
        row.deptCode = m_model2->text(r, ColDeptCode);
        row.phone = m_model2->text(r, ColPhone);
        // The grid's initial empty line is no employee.
        if (m_model2->rowCount() == 1 && !row.ticked && row.code.isEmpty() && row.name.isEmpty())
            break;
        out << row;
    }
    return out;
}

void frmPsnMultiSel::setRows(const QList<BatchRow>& rows)
{
    QList<QVariantList> cells;
    for (const BatchRow& r : rows)
        cells << QVariantList{r.ticked ? kTick : QString(), r.deptName, r.code, r.name,
                              r.grade, r.deptCode, r.phone};
    // The grid keeps at least one line, so setRow(1) below has a line to stand on.
    if (cells.isEmpty())
        cells << QVariantList{QString(), QString(), QString(), QString(), QString(), QString(), QString()};
    m_model2->setRows(std::move(cells));
    const QColor tick(0xFE, 0xFF, 0xFF); // FFFFFE in the platform's blue-green-red order
    // Runs over rows and not cells, so the blank placeholder line gets no colours.
    for (int r = 0; r < rows.size(); ++r) {
        m_model2->setBackColor(r, ColTick, tick);
        for (int c : {int(ColDept), int(ColCode), int(ColName), int(ColPhone)})
            m_model2->setBackColor(r, c, Qt::white);
    }
    fitNumberColumns(*m_grid2);
    m_grid2->setRow(1);
    m_grid2->setCol(0);
}

void frmPsnMultiSel::toggleDepartment(int row)
{
    // The upper bound is the number of departments, not of grid lines, which rules out the blank
    // line of an empty list.
    if (row < 1 || row > m_departments.size())
        return;
    const QString name = m_grid1->textMatrix(row, 1);
    if (m_grid1->textMatrix(row, 0) == kTick) {
        m_grid1->setTextMatrix(row, 0, QString());
        RemoveDeptEmployees(name);
    } else {
        m_grid1->setTextMatrix(row, 0, kTick);
        AddDeptEmployees(name);
    }
}

bool frmPsnMultiSel::placeholderOnly() const
{
    // The tick is not looked at, so a sole line with neither code nor name counts as empty even if
    // it has other texts.
    return m_model2->rowCount() == 1 && m_model2->text(0, ColCode).isEmpty() && m_model2->text(0, ColName).isEmpty();
}

void frmPsnMultiSel::toggleEmployee(int row)
{
    // The grid's empty line is no employee and takes no tick.
    if (row < 1 || row > m_model2->rowCount() || placeholderOnly())
        return;
    m_model2->setValue(row - 1, ColTick, m_model2->text(row - 1, ColTick) == kTick ? QString() : kTick);
}

void frmPsnMultiSel::AddDeptEmployees(const QString& deptName)
{
    const Result<QList<BatchRow>> employees = m_logic.employees(deptName);
    if (!employees.ok()) {
        ui::MessageService::current().error(employees.error().text(), windowTitle());
        return;
    }
    // Lines already shown come first and keep their edits and ticks. On an empty grid rows()
    // yields nothing, so the placeholder vanishes as the first employees arrive.
    QList<BatchRow> all = rows();
    all += employees.value();
    setRows(all);
}

void frmPsnMultiSel::RemoveDeptEmployees(const QString& deptName)
{
    QList<BatchRow> all = rows();
    BatchAdd::removeDepartment(all, deptName);
    // When the last employees go, setRows puts the blank line back.
    setRows(all);
}

// Takes a grid line counted from 1 and a column from Col. The value is settled by column first and
// written once at the end; name and phone are stored as typed.
void frmPsnMultiSel::endEdit(int row, int col, const QString& text)
{
    if (row < 1 || row > m_model2->rowCount())
        return;
    const int r = row - 1;
    QString value = text;
    switch (col) {
    case ColDept: {
        const auto named = std::find_if(m_departments.cbegin(), m_departments.cend(),
                                        [&](const Department& d) { return d.name == text; });
        if (named != m_departments.cend()) {
            // The hidden code must change together with the name, or the line would show one
            // department and carry the code of another.
            m_model2->setValue(r, ColDeptCode, named->code);
        } else {
            // Not a department of the category: the one the line had stays.
            const QString code = m_model2->text(r, ColDeptCode);
            // The line's hidden code, untouched by the typing, leads back to the name. With code
            // "02" named "Sales", typing "Sal" matches no department and the cell shows "Sales"
            // again. If the code is unknown too, the cell keeps its present text.
            const auto coded = std::find_if(m_departments.cbegin(), m_departments.cend(),
                                            [&](const Department& d) { return d.code == code; });
            value = coded != m_departments.cend() ? coded->name : m_model2->text(r, ColDept);
        }
        break;
    }
    case ColCode:
        value = ConvertPsnCode(text, m_psnLen);
        break;
    case ColGrade:
        // Unlike a department, an unknown category is not restored: the cell becomes empty.
        if (!m_grades.contains(text))
            value.clear();
        break;
    default:
        break;
    }
    m_model2->setValue(r, col, value);
    // A new number may be longer than those before, so the widths are fitted after the value is
    // in.
    fitNumberColumns(*m_grid2);
}

void frmPsnMultiSel::selectAll(bool on)
{
    // Only ticking needs this guard; clearing the tick of the blank line changes nothing.
    if (on && placeholderOnly())
        return;
    for (int r = 0; r < m_model2->rowCount(); ++r)
        m_model2->setValue(r, ColTick, on ? kTick : QString());
}

void frmPsnMultiSel::cmdOK_Click()
{
    // Without a gate the check runs directly; if the gate declines the task, the dialog simply
    // stays open.
    if (m_tasks && !m_tasks->TaskBegin(u"WA03011"_s))
        return;
    const Result<QString> refusal = m_logic.check(rows());
    // Ended before the result is examined, so that the early returns below cannot leave the task
    // open.
    if (m_tasks)
        m_tasks->TaskEnd(u"WA03011"_s);
    // Two kinds of failure are told apart: an error means the check itself could not be done,
    // while a non-empty text is the check's objection to the lines. Only an empty text lets the
    // dialog close.
    if (!refusal.ok()) {
        ui::MessageService::current().error(refusal.error().text(), windowTitle());
        return;
    }
    if (!refusal.value().isEmpty()) {
        ui::MessageService::current().message(refusal.value(), ui::MessageService::Icon::None);
        return;
    }
    IsSel = true;
    accept();
}

} // namespace wj::personnel
