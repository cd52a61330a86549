/*
 * Lets the user tick which items the signature sheet shows and stores the choice. load() hands the
 * captions of the sheet's grid to m_columns and fills the list from its entries; ticks then live
 * only in the list until Command1_Click copies them back and calls confirm(). Success closes both
 * the dialog and the sheet. The dialog holds references to the sheet and its services, so it must
 * not outlive the sheet.
 */
#include "reports/tables/ui/frmsetrows.h"

#include "platform/core/log.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageservice.h"
#include "reports/tables/ui/frmwjffb3.h"
#include "shell/session.h"
#include "shell/ui/windowhelpers.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

// Half the dialog's size: it sits in the middle of its sheet.
constexpr int kHalfWidth = 4275;
// Both halves are in twips, 1440 to the inch: the full 8550 by 7140 twips make 570 by 476 pixels
// at 96 dpi.
constexpr int kHalfHeight = 3570;

} // namespace

// m_columns is built from m_definitions, so m_definitions must stay declared before it in the
// class.
frmSetRows::frmSetRows(const PayrollTableServices& services, frmWjFFB3& frm)
    : QDialog(&frm, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_frm(frm)
    , m_services(services)
    , m_definitions(*services.db)
    , m_columns(*services.store, m_definitions, services.state->gGrade.cWjGradeNum, frm.FieldItem())
{
    setObjectName(u"frmSetRows"_s);
    setWindowTitle(u"设置显示列"_s);
    m_list = new QListWidget(this);
    m_list->setObjectName(u"ShowRows"_s);
    m_ok = new QPushButton(u"确定"_s, this);
    m_ok->setObjectName(u"Command1"_s);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(u"退出"_s, this);
    m_cancel->setObjectName(u"Command2"_s);
    connect(m_ok, &QPushButton::clicked, this, &frmSetRows::Command1_Click);
    connect(m_cancel, &QPushButton::clicked, this, &frmSetRows::Command2_Click);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
}

frmSetRows::~frmSetRows() = default;

void frmSetRows::load()
{
    const int dpiX = logicalDpiX();
    const int dpiY = logicalDpiY();
    resize(ui::FlexGrid::twipsToPixels(2 * kHalfWidth, dpiX), ui::FlexGrid::twipsToPixels(2 * kHalfHeight, dpiY));
    const QPoint middle = m_frm.mapToGlobal(QPoint(m_frm.width() / 2, m_frm.height() / 2));
    move(middle - QPoint(ui::FlexGrid::twipsToPixels(kHalfWidth, dpiX), ui::FlexGrid::twipsToPixels(kHalfHeight, dpiY)));

    QStringList captions;
    const ui::FlexGrid& grid = *m_frm.dbgd();
    for (int c = 0; c < grid.cols(); ++c)
        captions << grid.textMatrix(0, c);
    // A failure is reported but does not stop the filling: the list shows whatever entries
    // m_columns holds.
    if (const Status loaded = m_columns.load(captions); !loaded.ok())
        MessageService::current().message(loaded.error().text(), MessageService::Icon::Critical);
    // load() runs again when the key is pressed while the dialog is open, so the old rows must go
    // first.
    m_list->clear();
    for (const SignatureColumns::Entry& e : m_columns.entries()) {
        auto* row = new QListWidgetItem(e.name, m_list);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(e.ticked ? Qt::Checked : Qt::Unchecked);
    }
}

void frmSetRows::Command1_Click()
{
    QList<SignatureColumns::Entry>& entries = m_columns.entries();
    // Row i stands for entry i because load() adds the rows in entry order; sorting the list would
    // tick the wrong items.
    for (int i = 0; i < entries.size() && i < m_list->count(); ++i)
        entries[i].ticked = m_list->item(i)->checkState() == Qt::Checked;
    if (const Status written = m_columns.confirm(); !written.ok()) {
        const Error& e = logged(lcReports(), written.error(), u"writing the sheet's columns"_s);
        MessageService::current().message(SignatureColumns::failedText(e.detail.isEmpty() ? e.text() : e.detail),
                                          MessageService::Icon::Critical);
        // The dialog stays open with its ticks, so the user can try again.
        return;
    }
    hide();
    MessageService::current().message(kReopenSheetText);
    close();
    // The sheet is opened anew with its new columns.
    shell::closeWindow(&m_frm);
}

void frmSetRows::Command2_Click()
{
    // The ticks are dropped: they have not been copied into the entries.
    close();
}

} // namespace wj::reports
