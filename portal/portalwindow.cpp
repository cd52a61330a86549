/*
 * Shows the payroll functions as a tree and sends an activated entry's id to the module through
 * the functions held in m_module. The module answers through SetMenuVisible, which greys the entry
 * itself and then has follow() work out the entries the module does not report. The login is read
 * through m_login each time the new-year command is offered or run, so no copy of it is kept
 * between the two. A window without a module has empty functions, which are tested before they are
 * called.
 */
#include "portal/portalwindow.h"

#include "platform/core/log.h"
#include "platform/portal/formmanagerproxy.h"
#include "platform/portal/systemadmin.h"
#include "platform/portal/yearaccount.h"
#include "platform/ui/messageservice.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTreeWidget>

namespace wj::portal {

using namespace Qt::Literals::StringLiterals;

namespace {

struct Entry
{
    // Both pointers must be zero-terminated, since buildTree converts them with fromUtf16 without
    // giving a length.
    const char16_t* caption;
    const char16_t* id;
};

struct Group
{
    const char16_t* caption;
    // The list does not own its entries. They last as long as the program because menu is
    // initialised with them directly at namespace scope; a list stored from inside a function
    // would dangle.
    std::initializer_list<Entry> entries;
};

// Groups and entries appear in this order. Each id must be unique: m_items is keyed by it, so a
// second entry with the same id would replace the first there, and the first would no longer be
// greyed.
const Group menu[] = {
    {u"设置",
     {{u"建立工资类别", u"WA01011"},
      {u"打开工资类别", u"WA01012"},
      {u"关闭工资类别", u"WA01014"},
      {u"删除工资类别", u"WA01013"},
      {u"部门设置", u"WA0201"},
      {u"人员类别设置", u"WA0103"},
      {u"人员附加信息设置", u"WA0102"},
      {u"银行名称设置", u"WA0105"},
      {u"工资项目设置", u"WA0104"},
      {u"权限设置", u"WA0106"},
      {u"选项", u"WA011201"}}},
    {u"业务处理",
     {{u"人员档案", u"WA0301"},
      {u"工资变动", u"WA0302"},
      {u"工资分钱清单", u"WA0303"},
      {u"扣缴所得税", u"WA0304"},
      {u"银行代发", u"WA0305"},
      {u"工资分摊", u"WA0306"},
      {u"月末处理", u"WA0111"},
      {u"反结账", u"WA0113"},
      {u"数据接口", u"WA0307"},
      {u"人员信息复制", u"WA0107"},
      {u"工资类别汇总", u"WA0108"}}},
    {u"工资表",
     {{u"工资发放签名表", u"WA00004"},
      {u"工资发放条", u"WA00005"},
      {u"工资卡", u"WA00010"},
      {u"部门工资汇总表", u"WA00001"},
      {u"人员类别汇总表", u"WA00006"},
      {u"条件汇总表", u"WA00007"},
      {u"条件统计表", u"WA00009"},
      {u"条件明细表", u"WA00008"},
      {u"工资变动明细表", u"WA00003"},
      {u"工资变动汇总表", u"WA00002"}}},
    {u"工资分析表",
     {{u"工资项目分析（按部门）", u"WA00016"},
      {u"员工工资汇总表（按部门）", u"WA00018"},
      {u"分部门各月工资构成分析", u"WA00012"},
      {u"工资增长情况", u"WA00017"},
      {u"部门工资项目构成分析表", u"WA00011"},
      {u"员工工资项目统计表", u"WA00019"},
      {u"分类统计表（按项目）", u"WA00014"},
      {u"分类统计表（按部门）", u"WA00013"},
      {u"分类统计表（按月）", u"WA00015"}}},
    {u"统计分析",
     {{u"账表管理", u"WA04018"},
      {u"我的账表", u"WA04011"},
      {u"工资分析", u"WA04012"},
      {u"个人所得税申报", u"WA04013"},
      {u"凭证查询", u"WA05"},
      {u"页面设置", u"WA0202"}}},
};

const QString kNewYearTitle = u"建立年度账"_s;

// Entries the module never mirrors take the state of the main window's menu
// that holds them; the rights setting lives as long as the run.
QString leaderOf(const QString& functionId)
{
    // WA00010 is named here because it also begins with WA0001 and would otherwise fall to the
    // next test. So WA00004 and WA00010 follow WA04011, while WA00016 follows WA04012.
    if (functionId.startsWith(u"WA0000"_s) || functionId == u"WA00010"_s)
        return u"WA04011"_s;
    if (functionId.startsWith(u"WA0001"_s))
        return u"WA04012"_s;
    return {};
}

const QString kRunLives = u"WA0106"_s;

} // namespace

PortalWindow::PortalWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_proxy(new FormManagerProxy(this))
{
    setObjectName(u"PortalWindow"_s);
    setWindowTitle(u"企业门户"_s);
    buildTree();
    buildMenu();
    statusBar()->showMessage(u"双击菜单项运行工资管理的功能"_s);
    resize(360, 640);
    // Passed as a function so that the active window is looked up when asked for, not fixed at
    // construction.
    m_proxy->setActiveFormProvider([] { return QApplication::activeWindow(); });
}

PortalWindow::~PortalWindow() = default;

void PortalWindow::buildTree()
{
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(u"tvwMenu"_s);
    m_tree->setHeaderLabel(u"工资管理"_s);
    m_tree->header()->setVisible(true);
    for (const Group& g : menu) {
        auto* group = new QTreeWidgetItem(m_tree, {QString::fromUtf16(g.caption)});
        for (const Entry& e : g.entries) {
            const QString id = QString::fromUtf16(e.id);
            auto* item = new QTreeWidgetItem(group, {QString::fromUtf16(e.caption)});
            item->setData(0, Qt::UserRole, id);
            item->setToolTip(0, id);
            m_items.insert(id, item);
        }
    }
    m_tree->expandAll();
    // Group rows carry no id under Qt::UserRole, so activating one gives an empty text and runs
    // nothing.
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        const QString id = item->data(0, Qt::UserRole).toString();
        if (!id.isEmpty() && !item->isDisabled())
            run(id);
    });
    setCentralWidget(m_tree);
}

void PortalWindow::buildMenu()
{
    QMenu* system = menuBar()->addMenu(u"系统(&S)"_s);
    // LoginChanged finds the menu by this name; if the two differ, the menu stays hidden.
    system->setObjectName(u"mnuSystem"_s);
    m_newYear = system->addAction(kNewYearTitle);
    m_newYear->setObjectName(u"mnuNewYear"_s);
    connect(m_newYear, &QAction::triggered, this, &PortalWindow::makeNextYear);
    // Nobody is known to administer anything until the login is known.
    system->menuAction()->setVisible(false);
    m_newYear->setVisible(false);
}

// The functions capture the bare pointer, so the module must outlive them or be detached with a
// null pointer first. Null installs empty functions and, through setLoginSource, also hides the
// administration menu.
void PortalWindow::setModule(clsProductFacade* module)
{
    if (!module) {
        setModule(Module{});
        return;
    }
    setModule(Module{[module](const QString& id) { module->CallFunction(id, QString(), id, QString()); },
                     [module] { return module->LogOff(); }, [module] { return module->CurrentLogin(); }});
}

void PortalWindow::setModule(Module module)
{
    m_module = std::move(module);
    setLoginSource(m_module.login);
}

void PortalWindow::setLoginSource(std::function<wj::LoginIdentity()> source)
{
    m_login = std::move(source);
    LoginChanged();
}

// The system database is opened only when somebody is logged on. A database that cannot be opened
// counts as no right, so the command is hidden without a message.
void PortalWindow::LoginChanged()
{
    const wj::LoginIdentity who = m_login ? m_login() : wj::LoginIdentity{};
    SystemAdmin admin;
    const bool administers =
        !who.isEmpty() && admin.open(who.server) && isAdministrator(admin, who.userId, who.accountId);
    m_newYear->setVisible(administers);
    if (auto* menu = findChild<QMenu*>(u"mnuSystem"_s))
        menu->menuAction()->setVisible(administers);
}

// Works from one copy of the login, so the question, the creation and the closing message name the
// same account and year even if the login changes meanwhile. Without a login it only refreshes the
// menu.
void PortalWindow::makeNextYear()
{
    auto& messages = ui::MessageService::current();
    // The login as it is now: another operator may have logged on since the menu was offered.
    const wj::LoginIdentity who = m_login ? m_login() : wj::LoginIdentity{};
    if (who.isEmpty()) {
        LoginChanged();
        return;
    }
    SystemAdmin admin;
    if (!admin.open(who.server)) {
        // The technical reason goes to the log; the operator gets a plain message.
        qCWarning(lcPortal).noquote() << "next year's account: the system database:" << admin.lastError();
        messages.error(u"建立年度账失败：连接不上系统数据库，请检查服务器是否可用。"_s, kNewYearTitle);
        return;
    }
    // The right is asked again here: the menu may have been built before it was taken away.
    if (!isAdministrator(admin, who.userId, who.accountId)) {
        messages.error(u"只有系统管理员或账套主管才能建立年度账。"_s, kNewYearTitle);
        LoginChanged();
        return;
    }
    // Used in the texts only: for 2024 they name 2025, while createNextYear is given the current
    // year, 2024.
    const int next = who.year + 1;
    if (!messages.ask(u"从%1年度建立账套[%2]的%3年度账吗？"_s.arg(who.year).arg(who.accountId).arg(next),
                      kNewYearTitle))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString why;
    const bool made = createNextYear(admin, who.userId, who.accountId, who.year, &why);
    // Each override cursor needs one restore, made here before either message box so that neither
    // shows the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!made) {
        messages.error(u"建立年度账失败：%1"_s.arg(why), kNewYearTitle);
        return;
    }
    statusBar()->showMessage(u"已建立账套[%1]的%2年度账"_s.arg(who.accountId).arg(next));
    messages.inform(u"账套[%1]的%2年度账已建立。"_s.arg(who.accountId).arg(next), kNewYearTitle);
}

// Despite the name, the tree entry is greyed and never hidden. The state is stored before follow()
// runs, because follow() reads it there, and it is stored even for an id that has no entry in the
// tree.
void PortalWindow::SetMenuVisible(const QString& functionId, bool enabled)
{
    m_proxy->SetMenuVisible(functionId, enabled);
    m_mirrored.insert(functionId, enabled);
    if (QTreeWidgetItem* item = m_items.value(functionId))
        item->setDisabled(!enabled);
    follow();
}

// Recomputes the entries the module has not reported, so the order of its reports does not matter.
// With WA04011 reported off, WA00001 goes grey; until WA04011 is reported at all, WA00001 keeps
// its state. WA0106 is enabled while at least one reported id is on.
void PortalWindow::follow()
{
    bool anyOn = false;
    for (auto it = m_mirrored.cbegin(); it != m_mirrored.cend(); ++it)
        anyOn = anyOn || it.value();
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        // The module's own word on an entry wins over anything derived.
        if (m_mirrored.contains(it.key()))
            continue;
        const QString leader = leaderOf(it.key());
        if (!leader.isEmpty() && m_mirrored.contains(leader))
            it.value()->setDisabled(!m_mirrored.value(leader));
        else if (it.key() == kRunLives)
            it.value()->setDisabled(!anyOn);
    }
}

QObject* PortalWindow::getActiveForm()
{
    return m_proxy->getActiveForm();
}

// Does not look at whether the entry is greyed; the tree's handler checks that before calling.
void PortalWindow::run(const QString& functionId)
{
    if (m_module.call)
        m_module.call(functionId);
}

void PortalWindow::closeEvent(QCloseEvent* event)
{
    // The module may refuse: one of its windows did not want to close, or a
    // question of it is still open.
    if (m_module.logOff && !m_module.logOff()) {
        event->ignore();
        return;
    }
    // Emptied after a successful log-off, so a further close is accepted without logging off twice
    // and run() does nothing.
    m_module = {};
    event->accept();
}

} // namespace wj::portal
