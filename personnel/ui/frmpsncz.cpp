/*
 * Lets the user narrow a list of names by department and pick one. The constructor copies both
 * lists, builds the controls and fills the names once; each later department change runs fillNames
 * again. Confirming, by button or by a click on a name, ends in cmdOK_Click, which stores the
 * result before it closes the dialog.
 */
#include "personnel/ui/frmpsncz.h"

#include "shell/ui/windowhelpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace wj::personnel {

using namespace Qt::Literals::StringLiterals;

frmPsnCZ::frmPsnCZ(QList<Department> departments, QList<Employee> employees, QWidget* parent)
    : QDialog(parent)
    , m_departments(std::move(departments))
    , m_employees(std::move(employees))
{
    setObjectName(u"frmPsnCZ"_s);
    setWindowTitle(u"人员参照"_s);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_depts = new QComboBox(this);
    m_depts->setObjectName(u"cboDept"_s);
    m_names = new QListWidget(this);
    m_names->setObjectName(u"lstName"_s);
    auto* ok = new QPushButton(u"确认"_s, this);
    ok->setObjectName(u"cmdOK"_s);
    ok->setDefault(true);
    auto* cancel = new QPushButton(u"取消"_s, this);
    cancel->setObjectName(u"cmdCancel"_s);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_depts);
    layout->addWidget(m_names, 1);
    layout->addLayout(buttons);
    shell::resizeTwips(this, 3600, 4200);
    setFixedSize(size());

    m_depts->addItem(u"全部"_s);
    for (const Department& d : m_departments)
        m_depts->addItem(d.name);
    // Connected only after the departments are in, so filling the box does not rebuild the names
    // for each one.
    connect(m_depts, &QComboBox::currentIndexChanged, this, &frmPsnCZ::fillNames);
    connect(m_names, &QListWidget::itemClicked, this, &frmPsnCZ::cmdOK_Click);
    connect(ok, &QPushButton::clicked, this, &frmPsnCZ::cmdOK_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_depts->setCurrentIndex(0);
    // The box already stands on entry 0 after the first addItem, so setCurrentIndex(0) signals no
    // change and the names need this explicit first fill.
    fillNames();
    shell::CenterForm(this);
}

void frmPsnCZ::fillNames()
{
    m_names->clear();
    const int index = m_depts->currentIndex();
    // Entry 0 is "全部", so department i sits at entry i + 1: entry 3 reads m_departments[2].
    const QString code = index >= 1 ? m_departments.value(index - 1).code : QString();
    for (const Employee& e : m_employees)
        if (index <= 0 || e.deptCode == code)
            m_names->addItem(e.name);
    if (m_names->count() > 0)
        m_names->setCurrentRow(0);
}

void frmPsnCZ::cmdOK_Click()
{
    // A department without employees leaves no current item; the dialog then still accepts, with
    // an empty name.
    const QListWidgetItem* item = m_names->currentItem();
    m_name = item ? item->text() : QString();
    m_dept = m_depts->currentIndex() - 1;
    accept();
}

} // namespace wj::personnel
