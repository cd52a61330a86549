/*
 * Shows a currency's rate for each of the twelve months and returns the one picked. The
 * constructor reads the question from a PortalRefParams and fills the grid from PortalServices;
 * accept writes the answer into that same object. run and choose wrap the showing for callers. The
 * window holds the parameters by reference, so they must outlive it.
 */
#include "platform/portal/ui/portalreference.h"

#include "platform/portal/portalservices.h"
#include "platform/ui/messageservice.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace wj::portal {

using namespace Qt::Literals::StringLiterals;

PortalReference::PortalReference(PortalServices& services, PortalRefParams& params, QWidget* parent)
    : QDialog(parent)
    , m_params(params)
{
    setObjectName(u"PortalReference"_s);
    setWindowTitle(u"汇率参照"_s);
    // Clears what an earlier use of the same parameters may have left, so that cancelling reads as
    // no choice.
    m_params.Isreturn = false;
    m_grid = new QTableWidget(12, 2, this);
    m_grid->setObjectName(u"grdRef"_s);
    m_grid->setHorizontalHeaderLabels({u"月份"_s, u"汇率"_s});
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Both "2024.3" and "2024.03" give year "2024" and month 3. Without a month part the number is
    // 0, which matches no row, so the loop selects none.
    const QString year = params.Viewpara1.section(u'.', 0, 0);
    const int asked = params.Viewpara1.section(u'.', 1, 1).toInt();
    // The currency is the text before the first space, or the whole text when it has none.
    const QString currency = params.Viewpara2.section(u' ', 0, 0);
    for (int month = 1; month <= 12; ++month) {
        // Pads the month to two digits: month 3 of 2024 reads "2024.03".
        const QString text = year + u'.' + u"%1"_s.arg(month, 2, 10, QChar(u'0'));
        m_grid->setItem(month - 1, 0, new QTableWidgetItem(text));
        // Up to 15 significant digits without trailing zeros, so 6.50 shows as "6.5"; accept
        // returns this very text.
        m_grid->setItem(
            month - 1, 1,
            new QTableWidgetItem(QString::number(services.ExchangeRate(currency, 2, month), 'g', 15)));
        if (month == asked)
            m_grid->selectRow(month - 1);
    }
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(u"确定"_s, QDialogButtonBox::AcceptRole)->setObjectName(u"cmdOK"_s);
    buttons->addButton(u"取消"_s, QDialogButtonBox::RejectRole)->setObjectName(u"cmdCancel"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &PortalReference::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &PortalReference::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addWidget(buttons);
}

// With no current row the dialog still closes as accepted, but Isreturn stays false. The flag, not
// the dialog result, tells whether a rate was chosen.
void PortalReference::accept()
{
    const int row = m_grid->currentRow();
    if (row >= 0) {
        m_params.Isreturn = true;
        m_params.Viewreturn1 = m_grid->item(row, 1)->text();
    }
    QDialog::accept();
}

bool PortalReference::run(PortalServices& services, PortalRefParams& params, QWidget* parent)
{
    PortalReference window(services, params, parent);
    // The result of exec can be ignored because the constructor reset Isreturn and only accept
    // sets it.
    ui::MessageService::current().exec(window);
    return params.Isreturn;
}

std::optional<QString> PortalReference::choose(PortalServices& services, const QString& month,
                                               const QString& currency, QWidget* parent)
{
    PortalRefParams params;
    params.Viewpara1 = month;
    params.Viewpara2 = currency;
    // Cancelling and confirming without a row both end here as nothing.
    if (!run(services, params, parent))
        return std::nullopt;
    return params.Viewreturn1;
}

} // namespace wj::portal
