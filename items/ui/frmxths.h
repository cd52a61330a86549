#pragma once

#include "items/historychooser.h"

#include <QDialog>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace wj::items {

// "系统函数": builds an LSSJ call over another account year and writes it into
// the data-replace window's formula box. The account connection it opens stays
// with the HistoryConnection its caller holds and releases.
class FrmXTHS : public QDialog
{
    Q_OBJECT

public:
    FrmXTHS(HistoryChooser& chooser, QPlainTextEdit* formulaBox, QWidget* parent = nullptr);

    // Fills the accounts and refills everything below; "确认" stays disabled
    // when no account uses payroll on the business date.
    void load();
    // Refills the lists below the level (1 account, 2 year, 3 category).
    void InitParameter(int level);
    // 300 twips right of and 800 below the owner's top-left corner.
    void placeBelow(const QWidget& owner);

    void cmdOK_Click();

private:
    // Puts the chooser's lists and choices into the boxes, without their signals.
    void showChoices();
    // A failed login says why, once per choice that caused it.
    void reportLoginFailure();

    HistoryChooser& m_chooser;
    QPlainTextEdit* m_formulaBox = nullptr;
    QComboBox* m_name = nullptr;
    QComboBox* m_account = nullptr;
    QComboBox* m_year = nullptr;
    QComboBox* m_category = nullptr;
    QComboBox* m_firstMonth = nullptr;
    QComboBox* m_lastMonth = nullptr;
    QComboBox* m_item = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace wj::items
