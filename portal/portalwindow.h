#pragma once

#include "wj/productfacade.h"

#include <QHash>
#include <QMainWindow>

class QAction;
class QTreeWidget;
class QTreeWidgetItem;

namespace wj::portal {

class FormManagerProxy;

// The portal's window: the payroll menu as a tree whose entries send their
// function ids to the module, greyed while the module disables them.
class PortalWindow : public QMainWindow, public FrmProxy
{
    Q_OBJECT

public:
    explicit PortalWindow(QWidget* parent = nullptr);
    ~PortalWindow() override;

    void setModule(clsProductFacade* module) { m_module = module; }
    FormManagerProxy& proxy() { return *m_proxy; }

    // FrmProxy
    void SetMenuVisible(const QString& functionId, bool enabled) override;
    QObject* getActiveForm() override;

    // Who logged on where, once the module has taken the login: the system
    // administration's commands are offered to an administrator of the account.
    void setOperator(const QString& server, const QString& accountId, int year, const QString& userId);
    QAction* newYearAction() const { return m_newYear; }
    // 建立年度账: next year's account made from the current one.
    void makeNextYear();

    QTreeWidgetItem* itemOf(const QString& functionId) const { return m_items.value(functionId); }
    // Sends an entry's function id to the module, as a double click does.
    void run(const QString& functionId);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildTree();
    void buildMenu();
    void follow();

    clsProductFacade* m_module = nullptr;
    FormManagerProxy* m_proxy = nullptr;
    QTreeWidget* m_tree = nullptr;
    QHash<QString, QTreeWidgetItem*> m_items;
    // What the module mirrored, by function id.
    QHash<QString, bool> m_mirrored;
    QAction* m_newYear = nullptr;
    QString m_server;
    QString m_accountId;
    int m_year = 0;
    QString m_userId;
};

} // namespace wj::portal
