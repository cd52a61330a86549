#pragma once

#include "reports/analysis/analysispickers.h"

#include <QComboBox>
#include <QDialog>

#include <functional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace wj::reports {

// A push button under its control name.
QPushButton* namedButton(const QString& name, const QString& text, QWidget* parent);
// 确 认 (the default) and 退 出 (under closeName), right-aligned on one line.
struct ConfirmLine
{
    QPushButton* ok = nullptr;
    QPushButton* close = nullptr;
    QHBoxLayout* line = nullptr;
};
ConfirmLine confirmLine(QWidget* dialog, const QString& closeName);

// FillGradeDeptTree: the root "d" with the account's name over the
// departments; each node carries its code in Qt::UserRole, the root none.
void FillGradeDeptTree(QTreeWidget* tree, const setup::DeptForest& forest, const QString& accName);

// A drop-down list whose drop shows the department tree instead of its own list.
class TreeCombo : public QComboBox
{
public:
    TreeCombo(std::function<void()> drop, QWidget* parent);
    void showPopup() override { m_drop(); }

private:
    std::function<void()> m_drop;
};

// TreeView1 of the dialogs that drop the department tree under a list: laid
// over the dialog, not in its layout, hidden, its focus watched by the dialog.
QTreeWidget* droppedDeptTree(QDialog* dialog, const setup::DeptForest& forest, const QString& accName);
// The tree laid over the dialog under its drop-down list, shown with the focus.
void dropTreeUnder(QDialog* dialog, QComboBox* combo, QTreeWidget* tree);

// frmDepts_Z and frmDepts_Z2 (选择分析部门): kept between uses, so a later
// showing starts from the earlier ticks and 选定下级部门.
class frmDepts_Z : public QDialog
{
    Q_OBJECT

public:
    // withLine: frmDepts_Z2.
    frmDepts_Z(setup::DeptForest forest, const QString& accName, bool withLine, bool selSubDepts,
               QWidget* parent = nullptr);

    // Before a showing: 按分类部门统计表 shown (kind 7) or not; frmDepts_Z2 ticks and hides 选定下级部门.
    void prepare(bool showCheckclass);
    // Hidden on 确 认 and 退 出 (and on the frame's close, which is 退 出).
    bool confirmed() const { return m_confirmed; }
    QList<shell::SelDept> gSelDepts() const { return m_chosen; }
    bool gbSelSubDepts() const;
    bool Checkclass() const;

    QTreeWidget* TreeView1() const { return m_tree; }
    QCheckBox* chkSel() const { return m_chkSel; }
    QCheckBox* checkclass() const { return m_checkclass; }
    QPushButton* cmdOK() const { return m_ok; }
    QPushButton* cmdClose() const { return m_close; }
    // A click on a department's node.
    void clickNode(const QString& code);

private:
    void refresh();

    setup::DeptPicker m_picker;
    QList<shell::SelDept> m_chosen;
    bool m_confirmed = false;
    bool m_withLine;
    QTreeWidget* m_tree = nullptr;
    QCheckBox* m_chkSel = nullptr;
    QCheckBox* m_checkclass = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_close = nullptr;
};

// frmItemsSel_Z (分析表选项): the chosen items in their order.
class frmItemsSel_Z : public QDialog
{
    Q_OBJECT

public:
    frmItemsSel_Z(const QList<ItemRec>& all, int kind, QWidget* parent = nullptr);

    bool confirmed() const { return m_confirmed; }
    QList<ItemRec> gSelItems() const { return m_lists.chosen(); }

    QLabel* SelNameTitle() const { return m_title; }
    QListWidget* lstFieldAvailable() const { return m_left; }
    QListWidget* lstFieldsSelected() const { return m_right; }
    QPushButton* cmdMoveFields(int index) const { return m_move[index]; }
    QPushButton* cmdOK() const { return m_ok; }
    // A chosen entry dropped on a row of the chosen list (its count: after the last).
    void dropOn(int target);

protected:
    // The lists as they stand; okNeedsChosen: 确 认 only while an item is chosen.
    frmItemsSel_Z(ItemLists lists, int kind, const QString& title, bool okNeedsChosen, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;
    const ItemLists& itemLists() const { return m_lists; }
    void setConfirmed() { m_confirmed = true; }

private:
    void fill();
    void refresh();
    void accept() override;
    static QList<int> selectedRows(const QListWidget* list);

    ItemLists m_lists;
    int m_kind;
    bool m_okNeedsChosen = true;
    bool m_confirmed = false;
    QLabel* m_title = nullptr;
    QListWidget* m_left = nullptr;
    QListWidget* m_right = nullptr;
    QPushButton* m_move[4] = {};
    QPushButton* m_ok = nullptr;
};

// frmOneItemSel_Z (分析表选项): one item.
class frmOneItemSel_Z : public QDialog
{
    Q_OBJECT

public:
    // appPath: where F1 finds the kind's help page.
    frmOneItemSel_Z(const QList<ItemRec>& all, int kind, const QString& appPath = {}, QWidget* parent = nullptr);

    bool confirmed() const { return m_confirmed; }
    ItemRec gSelItem() const { return m_all.value(chosenIndex()); }
    int helpContext() const { return m_help; }
    QComboBox* cmb() const { return m_cmb; }
    QTextEdit* Text1() const { return m_text1; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int chosenIndex() const;

    QList<ItemRec> m_all;
    int m_help;
    QString m_appPath;
    bool m_confirmed = false;
    QComboBox* m_cmb = nullptr;
    QTextEdit* m_text1 = nullptr;
};

// frmBEMonth_Z (分析月份选择): the month range, checked before it is taken.
class frmBEMonth_Z : public QDialog
{
    Q_OBJECT

public:
    frmBEMonth_Z(int beginMonth, int endMonth, int giMonth, QWidget* parent = nullptr);

    bool confirmed() const { return m_confirmed; }
    int giAnaBeginMonth() const { return m_begin; }
    int giAnaEndMonth() const { return m_end; }
    QLineEdit* text1() const { return m_text1; }
    QLineEdit* text2() const { return m_text2; }
    QPushButton* cmdOK() const { return m_ok; }

private:
    void accept() override;

    int m_giMonth;
    int m_begin;
    int m_end;
    bool m_confirmed = false;
    QLineEdit* m_text1 = nullptr;
    QLineEdit* m_text2 = nullptr;
    QPushButton* m_ok = nullptr;
};

// frmDeptBEMonth_Z (分析月份选择): one department, dropped down as a tree
// under cmbDept, and the month range; the department is read again on 确认.
class frmDeptBEMonth_Z : public QDialog
{
    Q_OBJECT

public:
    frmDeptBEMonth_Z(db::SuiteDatabase& db, const shell::AuthList& rights, const setup::DeptForest& forest,
                     const QString& accName, const shell::SelDept& gSelDept, int beginMonth, int endMonth,
                     int giMonth, QWidget* parent = nullptr);

    bool confirmed() const { return m_confirmed; }
    const shell::SelDept& gSelDept() const { return m_taken.gSelDept; }
    int giAnaBeginMonth() const { return m_taken.giAnaBeginMonth; }
    int giAnaEndMonth() const { return m_taken.giAnaEndMonth; }
    QComboBox* cmbDept() const { return m_cmbDept; }
    QTreeWidget* TreeView1() const { return m_tree; }
    QLineEdit* text1() const { return m_text1; }
    QLineEdit* text2() const { return m_text2; }
    QPushButton* cmdOK() const { return m_ok; }
    // Dropping cmbDept down: the tree shown under it, with the focus.
    void showTree();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void accept() override;
    void clickNode(QTreeWidgetItem* node);

    db::SuiteDatabase& m_db;
    shell::AuthList m_rights;
    DeptMonthChoice m_choice;
    DeptMonthChoice::Confirmation m_taken;
    bool m_confirmed = false;
    QComboBox* m_cmbDept = nullptr;
    QTreeWidget* m_tree = nullptr;
    QLineEdit* m_text1 = nullptr;
    QLineEdit* m_text2 = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace wj::reports
