/*
 * Asks for the debit and credit subjects of the detail window's current row and for how widely to
 * apply them: by department, by staff category or to all. The constructor takes row, column and
 * column kind from the detail window, so the wanted cell must be current before the dialog is
 * built. On confirmation accept() checks both subjects and hands them, with that position and the
 * scope, back to the detail window, which makes the change.
 */
#include "allocation/ui/frmkmset.h"

#include "allocation/ui/allocationsite.h"
#include "allocation/ui/frmaft_q.h"
#include "platform/ui/messageservice.h"
#include "shell/ui/windowhelpers.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

const QString kTitle = u"工资分摊"_s;

} // namespace

frmKMset::frmKMset(FrmaFT_q& detail, AllocationSite& site, QWidget* parent)
    : QDialog(parent)
    , m_detail(detail)
    , m_site(site)
{
    setObjectName(u"frmKMset"_s);
    setWindowTitle(kTitle);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    const auto box = [this](const QString& name, bool enabled) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setEnabled(enabled);
        return edit;
    };
    // Department and staff category only show which row is being set, so they are disabled.
    m_dept = box(u"txtDept"_s, false);
    m_grade = box(u"txtPsn"_s, false);
    m_debit = box(u"txtJFKM"_s, true);
    m_credit = box(u"txtDFKM"_s, true);
    const auto refButton = [this](const QString& name, int which) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->setIcon(allocationPicture(1230));
        b->setFixedWidth(28);
        // which is captured by value because the click comes long after this helper has returned;
        // 0 is the debit box and 1 the credit box.
        connect(b, &QPushButton::clicked, this, [this, which] { reference(which); });
        return b;
    };
    m_refDebit = refButton(u"CmdRef(0)"_s, 0);
    m_refCredit = refButton(u"CmdRef(1)"_s, 1);

    auto* fields = new QGridLayout;
    const auto label = [this](const QString& text) { return new QLabel(text, this); };
    fields->addWidget(label(u"部门"_s), 0, 0);
    fields->addWidget(m_dept, 0, 1, 1, 2);
    fields->addWidget(label(u"人员类别"_s), 1, 0);
    fields->addWidget(m_grade, 1, 1, 1, 2);
    fields->addWidget(label(u"借方科目"_s), 2, 0);
    fields->addWidget(m_debit, 2, 1);
    fields->addWidget(m_refDebit, 2, 2);
    fields->addWidget(label(u"贷方科目"_s), 3, 0);
    fields->addWidget(m_credit, 3, 1);
    fields->addWidget(m_refCredit, 3, 2);

    auto* scope = new QGroupBox(this);
    auto* scopeRow = new QHBoxLayout(scope);
    const QString scopes[] = {u"按部门"_s, u"按人员类别"_s, u"按全部"_s};
    for (int i = 0; i < 3; ++i) {
        m_scope[i] = new QRadioButton(scopes[i], scope);
        m_scope[i]->setObjectName(u"Opt(%1)"_s.arg(i));
        scopeRow->addWidget(m_scope[i]);
    }
    m_scope[0]->setChecked(true);

    m_ok = new QPushButton(u"确定"_s, this);
    m_ok->setObjectName(u"CmdOK"_s);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(u"取消"_s, this);
    m_cancel->setObjectName(u"CmdCancel"_s);
    connect(m_ok, &QPushButton::clicked, this, &frmKMset::accept);
    connect(m_cancel, &QPushButton::clicked, this, &frmKMset::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(scope);
    layout->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
    shell::CenterForm(this);

    // The current row and the kind of the current column.
    const AllocationGrid& grid = m_detail.gridModel().grid();
    // Row and column are kept from this moment on, and accept() uses them without asking the
    // detail window again.
    m_row = m_detail.currentRow();
    m_col = m_detail.currentCol();
    m_dept->setText(grid.text(m_row, 0));
    m_grade->setText(grid.text(m_row, 1));
    const QString caption = m_detail.gridModel().headerData(m_col, Qt::Horizontal).toString().trimmed();
    // A caption starting with 借方 gives kind 1, and every other caption counts as credit, kind 2.
    // The credit column is taken to stand directly right of its debit column: opened on debit
    // column 5, the credit comes from 6; opened on credit column 6, the debit comes from 5. The
    // dialog must therefore be opened on one of these two columns.
    m_kind = caption.startsWith(u"借方"_s) ? 1 : 2;
    m_debit->setText(grid.text(m_row, m_kind == 1 ? m_col : m_col - 1));
    m_credit->setText(grid.text(m_row, m_kind == 1 ? m_col + 1 : m_col));
}

void frmKMset::reference(int which)
{
    QLineEdit* target = which == 0 ? m_debit : m_credit;
    // Without a subject reference the button only moves the focus. A reference closed without a
    // choice leaves the typed text alone.
    if (m_site.subjectRef) {
        const portal::SubjectRef ref = m_site.subjectRef(target->text(), this);
        if (ref.Chosen)
            target->setText(ref.Result);
    }
    target->setFocus();
}

bool frmKMset::checkBox(QLineEdit* box)
{
    // An empty box passes, because a row may get just one of the two subjects; accept() makes sure
    // that not both are blank.
    if (box->text().isEmpty())
        return true;
    const SubjectCheck check = checkBoxSubject(box->text(), m_site.subjects);
    // The box takes over the code the check returns, even when a refusal follows. A refusal
    // without a code leaves the typed text for correction.
    if (!check.code.isEmpty() || check.verdict == SubjectVerdict::Accepted)
        box->setText(check.code);
    // This is asked for every verdict, and true lets the box stand. Otherwise the box gets the
    // focus with its text selected and accept() stops.
    if (showSubjectRefusal(check.verdict))
        return true;
    box->setFocus();
    box->selectAll();
    return false;
}

void frmKMset::accept()
{
    if (m_debit->text().trimmed().isEmpty() && m_credit->text().trimmed().isEmpty()) {
        MessageService::current().message(u"请设置科目！"_s, MessageService::Icon::Information, kTitle);
        m_debit->setFocus();
        return;
    }
    // The debit is checked first and a failure skips the credit, so the operator deals with one
    // box at a time.
    if (!checkBox(m_debit) || !checkBox(m_credit))
        return;
    int scope = 0;
    for (int i = 0; i < 3; ++i)
        if (m_scope[i]->isChecked())
            scope = i;
    // The texts are read again here because checkBox() may have replaced them with the checked
    // codes.
    m_detail.SetSubjectsInTheSameDept(m_row, m_col, m_debit->text(), m_credit->text(), m_kind, scope);
    // The base class closes the dialog; an unqualified call would run this override again.
    QDialog::accept();
}

} // namespace wj::allocation
