#pragma once

#include "reports/manager/changereports.h"

#include <QDialog>

#include <optional>

class QLabel;
class QListWidget;
class QPushButton;

namespace wj::reports {

// "选择栏目": the change reports' column choice over ColumnChoice. 确 认 with
// nothing chosen says "请至少选择一个栏目" and stays; 取 消 and the close box
// both answer iSelState 2; each opening starts at 0.
class frmXZLM final : public QDialog
{
    Q_OBJECT

public:
    frmXZLM(QList<ColumnLine> candidates, int iWjB_id, QWidget* parent = nullptr);

    // Load: the instruction for the report, the candidates, the buttons.
    void load();

    QLabel* Label1() const { return m_label1; }
    QListWidget* List1() const { return m_list1; }
    QListWidget* List2() const { return m_list2; }
    QPushButton* cmdLToRAll() const { return m_lToRAll; }
    QPushButton* cmdLToRSel() const { return m_lToRSel; }
    QPushButton* cmdRTolSel() const { return m_rToLSel; }
    QPushButton* cmdRToLAll() const { return m_rToLAll; }
    QPushButton* cmdOK() const { return m_ok; }
    QPushButton* cmdCancel() const { return m_cancel; }

    // A click on a line, as the user makes it.
    void clickLine(bool inChosen, int row);
    void cmdOK_Click();
    void cmdCancel_Click();
    // iSelState with the chosen items once the dialog ended.
    ColumnChoiceAnswer answer() const { return m_choice.answer(); }
    const ColumnChoice& choice() const { return m_choice; }

    // The close box, Esc and 取 消 alike.
    void reject() override;

private:
    void show(QListWidget* list, const QList<ColumnLine>& lines);
    void UpdateMoveButtons();
    void after(void (ColumnChoice::*move)());

    ColumnChoice m_choice;
    int m_iWjB_id;
    QLabel* m_label1 = nullptr;
    QListWidget* m_list1 = nullptr;
    QListWidget* m_list2 = nullptr;
    QPushButton* m_lToRAll = nullptr;
    QPushButton* m_lToRSel = nullptr;
    QPushButton* m_rToLSel = nullptr;
    QPushButton* m_rToLAll = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace wj::reports
