#pragma once

#include "wj/productfacade.h"

#include <QHash>
#include <QMainWindow>
#include <functional>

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

    // What the window asks of the module it shows.
    struct Module
    {
        std::function<void(const QString& functionId)> call;
        // False when the module refused to end (a window of it stays).
        std::function<bool()> logOff;
        std::function<wj::LoginIdentity()> login;
    };
    // The module, and with it the login the window follows.
    void setModule(clsProductFacade* module);
    void setModule(Module module);
    FormManagerProxy& proxy() { return *m_proxy; }

    // FrmProxy
    void SetMenuVisible(const QString& functionId, bool enabled) override;
    QObject* getActiveForm() override;
    // The system administration's commands offered again, by the login now.
    void LoginChanged() override;

    // Where the current login is read, at every decision (the module's, or a
    // test's): the system administration's commands are offered to an
    // administrator of its account and asked for again when they run.
    void setLoginSource(std::function<wj::LoginIdentity()> source);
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

    Module m_module;
    FormManagerProxy* m_proxy = nullptr;
    QTreeWidget* m_tree = nullptr;
    QHash<QString, QTreeWidgetItem*> m_items;
    // What the module mirrored, by function id.
    QHash<QString, bool> m_mirrored;
    QAction* m_newYear = nullptr;
    std::function<wj::LoginIdentity()> m_login;
};

} // namespace wj::portal
