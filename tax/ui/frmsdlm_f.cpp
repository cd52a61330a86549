/*
 * Lets the user tick the optional report columns and applies the choice to the open report window.
 * The constructor fills both lists from that window; OK turns the ticked positions into a choice
 * string, stores it in the window's TaxReportParams and has the window rebuild its grid. The
 * rebuild reports percentages back to the progress bar here. The window reads the choice from the
 * parameters, so it must be stored before the rebuild starts.
 */
#include "tax/ui/frmsdlm_f.h"

#include "platform/ui/messageservice.h"
#include "shell/ui/windowhelpers.h"
#include "tax/ui/frmsdsds_f.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {
// Sizes are in twips. The busy height is 390 more than the normal one, which makes room for the
// progress bar below the buttons.
constexpr int kWidth = 4800;
constexpr int kHeight = 3420;
constexpr int kBusyHeight = 3810;
} // namespace

// The window is kept as a reference and must outlive the dialog.
frmSDLM_f::frmSDLM_f(WithholdingWindow& window, QWidget* parent)
    : QDialog(parent)
    , m_window(window)
{
    setObjectName(u"frmSDLM_f"_s);
    setWindowTitle(u"栏目选择"_s);
    auto* frame = new QGroupBox(u"栏目"_s, this);
    auto* lists = new QHBoxLayout(frame);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    left->addWidget(new QLabel(u"标准栏目："_s, frame));
    m_standard = new QListWidget(frame);
    m_standard->setObjectName(u"lstBX"_s);
    // The standard columns are for display: nothing here can be selected or ticked.
    m_standard->setSelectionMode(QAbstractItemView::NoSelection);
    left->addWidget(m_standard);
    right->addWidget(new QLabel(u"可选栏目："_s, frame));
    m_optional = new QListWidget(frame);
    m_optional->setObjectName(u"lstKX"_s);
    right->addWidget(m_optional);
    lists->addLayout(left);
    lists->addLayout(right);

    auto* ok = new QPushButton(u"确认"_s, this);
    ok->setObjectName(u"CmdOK"_s);
    ok->setDefault(true);
    auto* cancel = new QPushButton(u"取消"_s, this);
    cancel->setObjectName(u"CmdCancle"_s);
    connect(ok, &QPushButton::clicked, this, &frmSDLM_f::CmdOK_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"pbLM"_s);
    m_progress->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_progress);

    // Load: the standard columns of the report (the rate column named 税率) and
    // the three optional ones, ticked as the choice holds them.
    for (const ReportColumn& c : m_window.report().columns({}))
        m_standard->addItem(c.field == ReportField::Rate ? u"税率"_s : c.header);
    const QStringList optional{u"完税证字号"_s, u"纳税日期"_s, u"备注"_s};
    // An item's position is also its code in mcTitleStr: a string holding 0 and 2 ticks the first
    // and third items. The contains test needs one-digit positions, since "10" would also match 0.
    // Without parameters all three start unticked.
    for (int i = 0; i < optional.size(); ++i) {
        auto* item = new QListWidgetItem(optional[i], m_optional);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const bool ticked = m_window.params() && m_window.params()->mcTitleStr.contains(QString::number(i));
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
    shell::resizeTwips(this, kWidth, kHeight);
    shell::CenterForm(this);
}

void frmSDLM_f::setBusy(bool busy)
{
    m_progress->setVisible(busy);
    shell::resizeTwips(this, kWidth, busy ? kBusyHeight : kHeight);
}

// The grid is rebuilt only when there are data rows, parameters and a changed choice; otherwise
// the dialog just closes.
void frmSDLM_f::CmdOK_Click()
{
    QList<int> ticked;
    for (int i = 0; i < m_optional->count(); ++i)
        if (m_optional->item(i)->checkState() == Qt::Checked)
            ticked << i;
    const QString choice = titleStrOf(ticked);
    // This comes before the choice is stored, so with an empty report the ticks are dropped.
    if (m_window.dataRows() == 0) {
        MessageService::current().inform(kNoDataText, kReportTitle);
        accept();
        return;
    }
    TaxReportParams* params = m_window.params();
    if (!params || choice == params->mcTitleStr) {
        accept();
        return;
    }
    setBusy(true);
    params->mcTitleStr = choice;
    // The call runs to its end before the next line, so the callback's use of this dialog's
    // progress bar stays valid.
    m_window.rebuildColumns([this](int percent) { m_progress->setValue(percent); });
    setBusy(false);
    accept();
}

} // namespace wj::tax
