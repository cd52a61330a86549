#pragma once

#include "allocation/allocationrun.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace wj::allocation {

struct AllocationSite;

// "工资分摊": the allocation dialog. The operator ticks the types, marks the
// departments, picks the accrual month, the style and the detail; OK stores the
// choice for the category and answers the request the detail window computes.
class frmWjFT : public QDialog
{
    Q_OBJECT

public:
    // The pictures of the department tree's nodes.
    enum Image
    {
        Marked = 1,
        Unmarked = 2,
        Root = 3
    };

    frmWjFT(AllocationSite& site, bool reselect, QWidget* parent = nullptr);

    // Fills the dialog from the remembered choice; false, with the message shown,
    // when it cannot open (no department right, or a read failed).
    bool load();

    QListWidget* LstFTLX() const { return m_types; }
    QTreeWidget* TvwDep() const { return m_tree; }
    QComboBox* CobMonth() const { return m_months; }
    QRadioButton* OptDep() const { return m_optDep; }
    QRadioButton* OptPsn() const { return m_optPsn; }
    QCheckBox* ChkMX() const { return m_detail; }
    QPushButton* CmdSet() const { return m_cmdSet; }
    QPushButton* CmdOK() const { return m_cmdOK; }
    QPushButton* CmdCancel() const { return m_cmdCancel; }

    // A click on a node: marks it with its descendants, or unmarks it with its
    // descendants and ancestors; the root does nothing.
    void clickNode(QTreeWidgetItem* node);
    static void SelectNodes(QTreeWidgetItem* node, int image);
    static void unSelectNodes(QTreeWidgetItem* node);
    static int nodeImage(const QTreeWidgetItem* node);
    QTreeWidgetItem* node(const QString& key) const;

    // What OK answers: the accrual month, the style and the detail.
    const AllocationRequest& request() const { return m_request; }
    // Left through 工资分摊设置... with 返回: the caller opens the dialog again.
    bool reopen() const { return m_reopen; }

    void accept() override;

private:
    void build();
    static void setImage(QTreeWidgetItem* node, int image);
    void showTypeList();

    AllocationSite& m_site;
    bool m_reselect = false;
    AllocationRequest m_request;
    bool m_reopen = false;

    QListWidget* m_types = nullptr;
    QTreeWidget* m_tree = nullptr;
    QComboBox* m_months = nullptr;
    QRadioButton* m_optDep = nullptr;
    QRadioButton* m_optPsn = nullptr;
    QCheckBox* m_detail = nullptr;
    QPushButton* m_cmdSet = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdCancel = nullptr;
};

} // namespace wj::allocation
