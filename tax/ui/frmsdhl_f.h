#pragma once

#include "tax/monthrate.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace wj::tax {

// "输入汇率": the exchange rate of the open category's business month. Loading it
// reads the stored rate into miRate (a caller may stop there); shown modally,
// OK stores the typed rate and is the only way out.
class frmSDHL_f : public QDialog
{
    Q_OBJECT

public:
    frmSDHL_f(RateStore& store, RateMonth month, int rateDecimals, RateReference reference,
              money::Decimal& miRate, QWidget* parent = nullptr);

    void cmdOK_Click();
    void cmdCZ_Click();

    // Esc and the title bar's close do nothing: OK is the way out.
    void reject() override {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();

    RateStore& m_store;
    RateMonth m_month;
    int m_rateDecimals;
    RateReference m_reference;
    money::Decimal& m_miRate;
    QLabel* m_title = nullptr;
    QLineEdit* m_rate = nullptr;
    QPushButton* m_reference_button = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace wj::tax
