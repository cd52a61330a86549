#pragma once

#include "reports/analysis/increaseoptions.h"
#include "reports/analysis/ui/analysispickers.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace wj::reports {

// frmItemsZE_Z (工资总额设置选项): the items of one side of the 工资总额
// definition, moved and dragged as in frmItemsSel_Z; 确 认 takes an empty side too.
class frmItemsZE_Z : public frmItemsSel_Z
{
    Q_OBJECT

public:
    // candidates: the category's permitted number items, in item order.
    frmItemsZE_Z(const QList<ItemRec>& candidates, const QList<ItemRec>& side, bool plus, QWidget* parent = nullptr);

    QList<ItemRec> gSelItems() const { return m_taken; }
    QLabel* Title() const { return SelNameTitle(); }

private:
    void accept() override;

    QList<ItemRec> m_candidates;
    QList<ItemRec> m_taken;
};

// frmWjZESet_Z (工资总额设置): 工资总额 as the items added less the items
// subtracted, over the selection's definition; 退 出 puts both sides back.
class frmWjZESet_Z : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kHelpContext = 36070102;

    frmWjZESet_Z(AnalysisSelection& sel, const QString& appPath = {}, QWidget* parent = nullptr);

    bool confirmed() const { return m_confirmed; }
    QListWidget* lstPlus() const { return m_lists[1]; }
    QListWidget* lstMinus() const { return m_lists[0]; }
    QPushButton* cmdplus() const { return m_choose[1]; }
    QPushButton* cmdminus() const { return m_choose[0]; }
    QPushButton* cmdOK() const { return m_ok; }
    QPushButton* cmdExit() const { return m_exit; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void chooseSide(bool plus);
    void fillSide(bool plus);
    void reject() override;

    AnalysisSelection& m_sel;
    TotalDefinition m_definition;
    QString m_appPath;
    bool m_confirmed = false;
    QListWidget* m_lists[2] = {};
    QPushButton* m_choose[2] = {};
    QPushButton* m_ok = nullptr;
    QPushButton* m_exit = nullptr;
};

// frmIncrease_Z (分析表选项): what the growth analysis compares and where. It
// is kept hidden between uses, so a later showing starts from the earlier choices.
class frmIncrease_Z : public QDialog
{
    Q_OBJECT

public:
    frmIncrease_Z(db::SuiteDatabase& db, AnalysisSelection& sel, const setup::DeptForest& forest,
                  const QString& accName, const QString& gradeName, const QString& appPath = {},
                  QWidget* parent = nullptr);

    // Before a showing.
    void prepare() { m_confirmed = false; }
    // Hidden on 确 认 and 退 出 (and on the frame's close, which is 退 出).
    bool confirmed() const { return m_confirmed; }

    QRadioButton* Option1(int index) const { return m_option1[index]; }
    QRadioButton* Option2(int index) const { return m_option2[index]; }
    QPushButton* Command1() const { return m_command1; }
    QComboBox* cmb1() const { return m_cmb1; }
    QComboBox* cmbDept() const { return m_cmbDept; }
    QTreeWidget* TreeView1() const { return m_tree; }
    QPushButton* cmdOK() const { return m_ok; }
    QPushButton* cmdClose() const { return m_close; }
    // Dropping cmbDept down: the tree under it, with the focus, and 任选分析部门.
    void showTree();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool defineTotal();
    void clickNode(QTreeWidgetItem* node);
    void accept() override;

    db::SuiteDatabase& m_db;
    AnalysisSelection& m_sel;
    IncreaseChoice m_choice;
    QString m_appPath;
    bool m_confirmed = false;
    QRadioButton* m_option1[2] = {};
    QRadioButton* m_option2[2] = {};
    QPushButton* m_command1 = nullptr;
    QComboBox* m_cmb1 = nullptr;
    QComboBox* m_cmbDept = nullptr;
    QTreeWidget* m_tree = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace wj::reports
