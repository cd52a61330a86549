#pragma once

#include "setup/options.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace wj::setup {

// "选项": the options of the open category, or of every category when none is open.
class frmbztsz_f : public QDialog
{
    Q_OBJECT
public:
    frmbztsz_f(CategoryEnv& env, Options::Portal portal, Options::Reference reference,
               QWidget* parent = nullptr);

    Options& logic() { return m_logic; }
    // The help context of the tab shown.
    int helpContext() const;

    void cmdOK_Click();
    // The grid asks for a value in a rate cell.
    void rateReference(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showState();
    void takeFields();
    void tabChanged(int to);

    Options m_logic;
    Options::Reference m_reference;
    QTabWidget* m_tabs = nullptr;
    QCheckBox* m_chkInteger = nullptr;
    QRadioButton* m_units[3] = {};
    QCheckBox* m_chkTax = nullptr;
    QRadioButton* m_single = nullptr;
    QRadioButton* m_multi = nullptr;
    QLineEdit* m_psnLen = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    QComboBox* m_currency = nullptr;
    QTableWidget* m_rates = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    int m_tab = 0;
    bool m_showing = false;
};

} // namespace wj::setup
