#pragma once

#include "setup/accountsetup.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;

namespace wj::shell {
class ModuleRun;
struct RunState;
} // namespace wj::shell

namespace wj::setup {

// "建立工资套": four pages (categories and currency, tax withholding, small
// change, person numbers and start), then Finish writes the account. Cancel
// stops the start-up.
class frmbXD_f : public QDialog
{
    Q_OBJECT

public:
    frmbXD_f(AccountSetup& setup, shell::RunState& state, QWidget* parent = nullptr);

    int page() const;
    // Finish wrote the account.
    bool finished() const { return m_finished; }
    // What the pages hold now.
    AccountSetupChoice choice() const;
    QTimer* stepTimer() const { return m_timer; }

    void cmdNext_Click();
    void cmdPrev_Click();
    void cmdCancel_Click();
    void chkInteger_Click();
    void tmrStep_Timer();

    // Cancelling, by the button, Escape or the close box, stops the start-up.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildCategoryPage();
    QWidget* buildTaxPage();
    QWidget* buildSmallChangePage();
    QWidget* buildPersonPage();
    void showPage(int page);
    void showStepPictures();
    void finish();
    void stepPsnLen(int step);

    AccountSetup& m_setup;
    shell::RunState& m_state;
    QStackedWidget* m_pages = nullptr;
    QList<QLabel*> m_steps;
    QRadioButton* m_single = nullptr;
    QRadioButton* m_multi = nullptr;
    QComboBox* m_money = nullptr;
    QCheckBox* m_tax = nullptr;
    QCheckBox* m_integer = nullptr;
    QButtonGroup* m_units = nullptr;
    QLineEdit* m_psnLen = nullptr;
    QComboBox* m_month = nullptr;
    QLineEdit* m_day = nullptr;
    QPushButton* m_prev = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancel = nullptr;
    QTimer* m_timer = nullptr;
    bool m_blink = false;
    bool m_finished = false;
};

// The wizard of the run's start-up, modal; true when it finished.
bool showAccountWizard(shell::ModuleRun& run);

} // namespace wj::setup
