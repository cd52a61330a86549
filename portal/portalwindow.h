#pragma once

#include "wj/productfacade.h"

#include <QHash>
#include <QMainWindow>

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

    QTreeWidgetItem* itemOf(const QString& functionId) const { return m_items.value(functionId); }
    // Sends an entry's function id to the module, as a double click does.
    void run(const QString& functionId);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildTree();

    clsProductFacade* m_module = nullptr;
    FormManagerProxy* m_proxy = nullptr;
    QTreeWidget* m_tree = nullptr;
    QHash<QString, QTreeWidgetItem*> m_items;
};

} // namespace wj::portal
