#pragma once

#include "allocation/composition.h"
#include "allocation/typewizard.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QModelIndex;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace wj::ui {
class FlexGrid;
}

namespace wj::allocation {

class AllocationTypeList;
class CompositionModel;
struct AllocationSite;

// "部门名称参照": the leaf departments under the account, ticked by a click.
// A department the caller refuses (depSetYN answers true) stays unticked.
class frmDepNameBrow : public QDialog
{
    Q_OBJECT

public:
    frmDepNameBrow(const QList<NamedCode>& departments, const QString& accountName, const QString& sDepCodes,
                   std::function<bool(const QString& sNodeKey)> depSetYN, QWidget* parent = nullptr);

    QTreeWidget* tvwDept() const { return m_tree; }
    QPushButton* cmdOK() const { return m_ok; }
    QPushButton* cmdCancel() const { return m_cancel; }

    // A click on a node: the root does nothing, a ticked department is unticked.
    void nodeClicked(QTreeWidgetItem* node);
    QTreeWidgetItem* departmentNode(const QString& code) const;
    bool isTicked(const QString& code) const;
    void cmdOK_Click();

    QString sDepName;
    QString sDepCode;
    QString sNodeKey;
    bool bReSet = false;

private:
    void tick(QTreeWidgetItem* node, bool on);

    std::function<bool(const QString&)> m_depSetYN;
    QTreeWidget* m_tree = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// "分摊构成设置": the second step of the type wizard, the type's composition.
// "完 成" saves the type with it; "< 上一步" hides the window, lines kept, for
// the way back to step 1; "取 消" leaves without saving.
class frmWjsumCfg : public QDialog
{
    Q_OBJECT

public:
    frmWjsumCfg(AllocationSite& site, const AllocationTypeList& list, QWidget* parent = nullptr);
    ~frmWjsumCfg() override;

    ui::FlexGrid* SPGrid() const { return m_grid; }
    QPushButton* cmdPre() const { return m_pre; }
    QPushButton* cmdfin() const { return m_fin; }
    QPushButton* cmdCancel() const { return m_cancel; }
    QToolButton* cmdRef() const { return m_ref; }
    QLabel* txtLong() const { return m_long; }
    QMenu* popup() const { return m_popup; }
    QAction* mnu_delete() const { return m_delete; }
    const CompositionEditor& editor() const { return m_editor; }
    // The open department picker.
    frmDepNameBrow* DepSet() const { return m_depSet; }
    // "完 成" saved the type.
    bool saved() const { return m_saved; }

    void cmdPre_Click();
    void cmdfin_Click();
    void cmdRef_Click();
    void mnu_delete_Click();
    // The picker's event: whether another line of the current line's person
    // category and item has the department (told, then refused).
    bool DepSet_DepSetYN(const QString& sNodeKey);

    // A subject typed into a cell of column 3 or 4: checked, then taken as its code.
    bool subjectTyped(int line, int column, const QString& typed);
    // The subject reference of a cell; the chosen subject checked as typed.
    bool referenceSubject(int line, int column, const QString& start);
    // The cell editor of a line closed: the line's edit ended.
    void editEnded(int line);

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void currentChanged(const QModelIndex& current);
    void enterCell(const QModelIndex& index);
    // The line made current at the cell, without the checks of moving.
    void backTo(int line, int column);
    void tell(const CompositionEditor::Check& check);
    void removeLine(int line);
    void placeRef(const QModelIndex& index);
    void showLongText(const QModelIndex& index, const QPoint& globalPos);
    void hideLongText();
    int currentLine() const;
    int currentColumn() const;

    AllocationSite& m_site;
    const AllocationTypeList& m_list;
    TypeWizardState& m_state;
    CompositionEditor m_editor;
    CompositionModel* m_model = nullptr;
    bool m_saved = false;
    // Set while the window moves the current cell itself.
    bool m_moving = false;
    QPointer<frmDepNameBrow> m_depSet;

    ui::FlexGrid* m_grid = nullptr;
    QPushButton* m_pre = nullptr;
    QPushButton* m_fin = nullptr;
    QPushButton* m_cancel = nullptr;
    QToolButton* m_ref = nullptr;
    QLabel* m_long = nullptr;
    QFrame* m_shadow = nullptr;
    QMenu* m_popup = nullptr;
    QAction* m_delete = nullptr;
};

// The wizard's second step for the type the state names, modal over parent.
// Going back hides the window and keeps it (site.composition) until the wizard
// shows it again or ends; true when it saved the type.
bool showComposition(AllocationSite& site, TypeWizardState& state, const AllocationTypeList& list, QWidget* parent);

} // namespace wj::allocation
