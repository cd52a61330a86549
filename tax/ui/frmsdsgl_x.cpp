/*
 * Lets the user pick a department, a tax rate or both and reruns the withholding report with them.
 * The lists are read once from the report's store, for the grade the report is running with. A
 * tick box enables its list, and OK turns the ticked entries into optional filters for the
 * window's Sds_CalcFiltered. Its result decides whether the dialog closes or stays open for
 * another choice.
 */
#include "tax/ui/frmsdsgl_x.h"

#include "platform/core/log.h"
#include "shell/texthelpers.h"
#include "shell/ui/windowhelpers.h"
#include "tax/ui/frmsdsds_f.h"
#include "tax/ui/reportdialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;

// Keeps a reference to the window, so the window must outlive the dialog.
frmSDSGL_x::frmSDSGL_x(WithholdingWindow& window, QWidget* parent)
    : QDialog(parent)
    , m_window(window)
{
    setObjectName(u"frmSDSGL_x"_s);
    setWindowTitle(u"数据过滤"_s);
    auto* frame = new QGroupBox(u"数据过滤"_s, this);
    auto* grid = new QGridLayout(frame);
    m_chkDept = new QCheckBox(u" 按部门"_s, frame);
    m_chkDept->setObjectName(u"chkDept"_s);
    m_dept = new QComboBox(frame);
    m_dept->setObjectName(u"comDept"_s);
    m_dept->setMinimumWidth(180);
    m_chkTax = new QCheckBox(u" 按税率"_s, frame);
    m_chkTax->setObjectName(u"chkTax"_s);
    m_rate = new QComboBox(frame);
    m_rate->setObjectName(u"comTax"_s);
    grid->addWidget(m_chkDept, 0, 0);
    grid->addWidget(m_dept, 0, 1);
    grid->addWidget(m_chkTax, 1, 0);
    grid->addWidget(m_rate, 1, 1);

    layOutReportDialog(this, u"请选择过滤方式："_s, frame, {u"确 认"_s, u"cmdButton(0)"_s},
                       {u"取 消"_s, u"cmdButton(1)"_s}, [this] { cmdOK_Click(); });

    WithholdingStore& store = m_window.report().store();
    const QString grade = m_window.report().context().grade;
    // A list that cannot be read is offered empty; the reason goes to the log.
    const Result<QList<DepartmentEntry>> departments = store.departments(grade);
    if (!departments.ok())
        logged(lcTax(), departments.error(), u"departments of the filter"_s);
    // Kept in the same order as the combo entries: the list shows names, and cmdOK_Click uses the
    // chosen index to find the code here.
    m_departments = departments.valueOr();
    for (const DepartmentEntry& d : m_departments)
        m_dept->addItem(d.name);
    const Result<QList<money::Decimal>> rates = store.bracketRates(grade);
    if (!rates.ok())
        logged(lcTax(), rates.error(), u"tax rates of the filter"_s);
    m_rate->addItems(rateEntries(rates.valueOr()));
    m_dept->setCurrentIndex(m_departments.isEmpty() ? -1 : 0);
    // With two or more rates the second entry is preselected, otherwise the first.
    m_rate->setCurrentIndex(m_rate->count() > 1 ? 1 : 0);

    // clicked reports user clicks, not setChecked calls, so the filter below also syncs the lists
    // when a tick box loses focus.
    connect(m_chkDept, &QCheckBox::clicked, this, &frmSDSGL_x::syncLists);
    connect(m_chkTax, &QCheckBox::clicked, this, &frmSDSGL_x::syncLists);
    m_chkDept->installEventFilter(this);
    m_chkTax->installEventFilter(this);
    m_dept->installEventFilter(this);
    m_rate->installEventFilter(this);
    // Without tracking, mouse moves arrive only while a button is held, and the tooltip would not
    // follow plain hovering.
    m_dept->setMouseTracking(true);
    syncLists();
    shell::CenterForm(this);
}

void frmSDSGL_x::syncLists()
{
    m_dept->setEnabled(m_chkDept->isChecked());
    m_rate->setEnabled(m_chkTax->isChecked());
}

bool frmSDSGL_x::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_chkDept || watched == m_chkTax) && event->type() == QEvent::FocusOut)
        syncLists();
    if ((watched == m_dept || watched == m_rate) && event->type() == QEvent::KeyPress) {
        // Up and Down move between the controls instead of changing the entry.
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Up leads from a list to its own tick box. Down leads from the departments to the rate's
        // tick box, and from the rates back to the departments.
        if (key == Qt::Key_Up) {
            (watched == m_dept ? static_cast<QWidget*>(m_chkDept) : m_chkTax)->setFocus();
            return true;
        }
        if (key == Qt::Key_Down) {
            (watched == m_dept ? static_cast<QWidget*>(m_chkTax) : m_dept)->setFocus();
            return true;
        }
    }
    if (watched == m_dept && event->type() == QEvent::MouseMove) {
        const QString name = m_dept->currentText().trimmed();
        // A name of up to 18 by AnsiLen gets an empty tooltip, which also clears one left by a
        // longer entry.
        m_dept->setToolTip(shell::AnsiLen(name) > 18 ? name : QString());
    }
    return QDialog::eventFilter(watched, event);
}

void frmSDSGL_x::cmdOK_Click()
{
    // An unticked box leaves its value empty, so with neither ticked the report runs unfiltered.
    std::optional<QString> dept;
    std::optional<money::Decimal> rate;
    if (m_chkDept->isChecked() && m_dept->currentIndex() >= 0 &&
        m_dept->currentIndex() < m_departments.size())
        dept = m_departments[m_dept->currentIndex()].code;
    if (m_chkTax->isChecked() && m_rate->currentIndex() >= 0)
        rate = rateOfEntry(m_rate->currentText());
    // True means nothing was found: the dialog stays open with the focus on a list that can be
    // changed.
    if (m_window.Sds_CalcFiltered(dept, rate)) {
        (dept ? static_cast<QWidget*>(m_dept) : m_rate)->setFocus();
        return;
    }
    accept();
}

} // namespace wj::tax
