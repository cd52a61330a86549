#pragma once

#include "payout/denominationchoice.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace wj::shell {
struct PeriodCalendar;
struct PrnHead;
}

namespace wj::payout {

class frmfq_x;

// "票面额设置": which denominations the cash list uses and for which month.
class frmfqpme_x : public QDialog
{
    Q_OBJECT

public:
    struct Services
    {
        CashStore* store = nullptr;
        CashState* state = nullptr;
        DenominationContext context;
        const shell::PeriodCalendar* calendar = nullptr;
        shell::PrnHead* printHead = nullptr; // gets the date line when the dialog goes
        frmfq_x* cashWindow = nullptr;       // the open cash list, if any
    };

    explicit frmfqpme_x(Services services, QWidget* parent = nullptr);

    // Loading: the month, the rounding rule and the boxes. False when the
    // category's rows could not be read (the reason was shown).
    bool load();

    DenominationChoice& choice() { return m_choice; }
    QCheckBox* Check(int index) const { return m_checks.value(index); }
    QLineEdit* TextMonth() const { return m_month; }
    QPushButton* cmdok(int index) const { return index == 0 ? m_ok : m_cancel; }

    void monthDown();
    void monthUp();
    void confirm(); // 确 定
    void cancel();  // 取 消

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showMonth();

    Services m_services;
    DenominationChoice m_choice;
    QPointer<frmfq_x> m_cash;
    QList<QCheckBox*> m_checks;
    QLineEdit* m_month = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_unloaded = false;
};

} // namespace wj::payout
