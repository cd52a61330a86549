/*
 * Turns the operator's condition rows into an SQL condition and hands it to the callback given at
 * construction. The departments are cut down to the visible ones once, before the rows are built,
 * and that one list serves both the row choices and BuildDataFilter. A click on 确 认 runs
 * okClicked, where FilterIsOk turns true only after the callback reports success. The dialog keeps
 * a reference to the ChangeWindowData, so that object has to outlive it.
 */
#include "payroll/ui/frmdatafilter_c.h"

#include "payroll/changewindowdata.h"
#include "platform/ui/messageservice.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

QList<DepartmentRow> visibleDepartments(const ChangeWindowData& data)
{
    QList<DepartmentRow> out;
    for (const DepartmentRow& d : data.departments())
        if (data.rights().seesDepartment(d.code))
            out << d;
    return out;
}

frmDataFilter_c::frmDataFilter_c(const ChangeWindowData& data, Apply apply, QWidget* parent)
    : QDialog(parent)
    , m_data(data)
    , m_apply(std::move(apply))
    , m_departments(visibleDepartments(data))
{
    setObjectName(u"frmDataFilter_c"_s);
    setWindowTitle(u"数据筛选"_s);
    auto* frame = new QGroupBox(u"条件"_s, this);
    frame->setObjectName(u"Frame1"_s);
    auto* grid = new QGridLayout(frame);
    auto* itemLabel = new QLabel(u"工资项目:"_s, frame);
    itemLabel->setObjectName(u"Label1"_s);
    auto* valueLabel = new QLabel(u"值:"_s, frame);
    valueLabel->setObjectName(u"Label2"_s);
    grid->addWidget(itemLabel, 0, 1);
    grid->addWidget(valueLabel, 0, 3);

    // This is only told, not enforced: the dialog is still built when there are no departments.
    if (m_data.numofdept() == 0)
        MessageService::current().message(u"没有部门人员"_s);
    QStringList fields{u"部门"_s, u"人员类别"_s, u"人员姓名"_s};
    for (const ChangeItem& item : m_data.gridItems())
        fields << item.name;
    // Row 0 of the grid holds the two captions, so the conditions start at row 1.
    m_conditions = new ConditionRows(frame, grid, 1, fields, m_departments, m_data.personCategories(),
                                     m_data.gridItems());

    auto* note = new QLabel(u"说明：所有选项为空为选择全部人员。"_s, this);
    note->setObjectName(u"Label3"_s);
    auto* ok = new QPushButton(u"确 认"_s, this);
    ok->setObjectName(u"cmdOK"_s);
    auto* cancel = new QPushButton(u"取 消"_s, this);
    cancel->setObjectName(u"cmdCancel"_s);
    auto* side = new QVBoxLayout;
    side->addWidget(ok);
    side->addWidget(cancel);
    side->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(frame, 1);
    body->addLayout(side);
    auto* top = new QVBoxLayout(this);
    top->addLayout(body);
    top->addWidget(note);
    connect(ok, &QPushButton::clicked, this, &frmDataFilter_c::okClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, 260);
}

// Every outcome closes the dialog. A failure is told first and then ends in reject(), so the
// operator has to open the dialog again to correct a condition.
void frmDataFilter_c::okClicked()
{
    if (m_data.numofwj() == 0) {
        MessageService::current().message(u"没有工资数据"_s);
        reject();
        return;
    }
    const shell::CondSql filter = BuildDataFilter(m_conditions->rows(), m_departments, m_data.gridItems(),
                                                  m_data.store().database().dialect());
    // A condition that could not be built must not reach m_apply, so the error is tested first.
    if (!filter.error.isEmpty()) {
        MessageService::current().message(filter.error, MessageService::Icon::Critical);
        reject();
        return;
    }
    if (!m_apply(filter)) {
        MessageService::current().message(u"  无满足条件的数据 ! "_s, MessageService::Icon::Information);
        reject();
        return;
    }
    m_filterIsOk = true;
    accept();
}

} // namespace wj::payroll
