/*
 * Lets the operator pick which of the eight payroll tables to rebuild, hands the choice to
 * regenerateTables and acts on the outcome. The dialog only collects the ticks and reports
 * messages; the rebuilding happens in that one call from cmdOK_Click. Done and Failed both end the
 * dialog, while InUse leaves it open.
 */
#include "reports/manager/ui/frmregentbl.h"

#include "reports/manager/ui/confirmbuttons.h"

#include "shell/ui/messagenotifier.h"
#include "shell/ui/windowhelpers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

frmReGenTbl_c::frmReGenTbl_c(db::SuiteDatabase& db, TableUse& use, RegenerationGrade grade, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
    , m_use(use)
    , m_grade(std::move(grade))
{
    setObjectName(u"frmReGenTbl_c"_s);
    setWindowTitle(u"重新生成工资表"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    auto* boxes = new QGridLayout;
    for (int i = 0; i < 8; ++i) {
        auto* box = new QCheckBox(fixedTables().at(i).name, this);
        box->setObjectName(u"Check1(%1)"_s.arg(i));
        m_boxes << box;
        // Fills column by column, four rows each: index 5 lands in row 1, column 1. fixedTables()
        // must hold at least eight entries.
        boxes->addWidget(box, i % 4, i / 4);
    }
    const ConfirmButtons buttons = confirmButtons(this, u"cmdOK"_s, u"cmdCancel"_s);
    auto* all = new QVBoxLayout(this);
    all->addWidget(new QLabel(u"请选择重新生成的表..."_s, this));
    all->addLayout(boxes);
    all->addLayout(buttons.row);
    shell::resizeTwips(this, 4800, 2600);
    shell::CenterForm(this);
    connect(buttons.ok, &QPushButton::clicked, this, &frmReGenTbl_c::cmdOK_Click);
    connect(buttons.cancel, &QPushButton::clicked, this, &frmReGenTbl_c::cmdCancel_Click);
}

void frmReGenTbl_c::cmdOK_Click()
{
    // Table numbers are one above the box index, so ticking the first and fourth boxes gives 1 and
    // 4. With nothing ticked an empty list still goes to regenerateTables.
    QList<int> ticked;
    for (int i = 0; i < m_boxes.size(); ++i)
        if (m_boxes[i]->isChecked())
            ticked << i + 1;
    const RegenerationResult result = regenerateTables(m_db, m_use, m_grade, ticked);
    switch (result.outcome) {
    case RegenerationOutcome::Done:
        accept();
        return;
    case RegenerationOutcome::InUse:
        // Nothing was written: the operator may try again or cancel.
        shell::MessageServiceNotifier().notify(result.message.text, result.message.icon, result.message.title);
        return;
    case RegenerationOutcome::Failed:
        shell::MessageServiceNotifier().notify(result.message.text, result.message.icon, result.message.title);
        // Accepted here too, so an accepted dialog does not tell the caller that the rebuild
        // succeeded.
        accept();
        return;
    }
}

void frmReGenTbl_c::cmdCancel_Click()
{
    reject();
}

} // namespace wj::reports
