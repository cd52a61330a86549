/*
 * Drives the window that sets an operator's rights to departments and items within a payroll
 * category, using a test portal for the operators and a demo account for the rows. The window
 * takes the operators from a directory, loads and saves through a rights store and leaves the
 * rules to its editor, so the tests can replace the store or the directory, or use the editor
 * alone. Changes count only in edit mode, which Update starts and a successful save ends. Most
 * checks compare the marks on screen with the rows stored for the operator, because after a failed
 * save the two must differ.
 */
#include "items/schema.h"
#include "platform/db/suiterecordset.h"
#include "platform/portal/portalservices.h"
#include "setup/authority.h"
#include "setup/schema.h"
#include "setup/ui/frmauthority.h"
#include "shell/tests/demoaccount.h"
#include "shell/ui/windowhelpers.h"
#include "testsupport/accountregistries.h"
#include "testsupport/portalfixture.h"
#include "testsupport/resultassert.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::setup;
using Answer = wj::ui::MessageService::Answer;
using Icon = wj::ui::MessageService::Icon;

namespace {

// Writes rows until the given one, then fails from there on, the way a lost connection does.
class FailingStore : public RightsStore
{
public:
    FailingStore(wj::db::SuiteDatabase& db, int failAt)
        : RightsStore(db)
        , m_failAt(failAt)
    {}

protected:
    wj::Status insertRight(const QString& grade, const QString& userId, AuthKind kind, const QString& code) override
    {
        // The count starts at 1 and is never set back: with failAt 2 one row is written and the
        // second insert fails, and in a later save the very first one fails. The error comes from
        // a statement on a table that does not exist, so the save meets a genuine database error.
        if (++m_calls >= m_failAt)
            return database().execute(u"INSERT INTO WA_no_such_table VALUES (1)"_s);
        return RightsStore::insertRight(grade, userId, kind, code);
    }

private:
    int m_failAt;
    int m_calls = 0;
};

// The demo account with four levels of departments (rule "2222"), category '001'
// holding some of them and five items, '998' and '999' beside it; in the portal
// the operators clerk, op1 and op2 hold payroll rights, sup is the master and
// logged in, boss holds 'Admin'.
class AuthorityWindowTest : public wj::test::PortalTest
{
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // ASSERT inside a lambda returns from the lambda only, so a failed step is recorded with
        // the portal's error text while SetUp goes on.
        const auto ok = [this](bool done) {
            ASSERT_TRUE(done) << admin().lastError().toStdString();
        };
        for (const QString& user : {u"op1"_s, u"op2"_s}) {
            ok(admin().createUser(user, u"操作员"_s + user, user + u"-pw"_s));
            ok(admin().grantAccountYear(user, u"001"_s, 2024));
        }
        ok(admin().grantRights(u"op1"_s, u"001"_s, 2024, {u"WA0302"_s}));
        ok(admin().grantRights(u"op2"_s, u"001"_s, 2024, {u"WA0303"_s}));
        m_login = loginAt(u"PC-A"_s, u"sup"_s);
        const wj::shell::ModuleRegistries registries = wj::test::accountRegistries();
        ASSERT_TRUE(wj::test::openDemoAccount(*m_login, m_account, &registries));
        ASSERT_OK(wj::items::createItemTables(m_account));
        // Four levels of two digits each: 03010101 lies below 030101, that below 0301, and that
        // below 03. The nesting checked in the tree depends on this rule.
        run(u"UPDATE AccInformation SET cValue = '2222' WHERE cName = 'cDepLevel'"_s);
        run(u"INSERT INTO Department (cDepCode, cDepName, iDepGrade, bDepEnd) VALUES "
            "('030101', '一车间一组', 3, 0), ('03010101', '一组甲班', 4, 1), ('030102', '一车间二组', 3, 1), "
            "('0601', '外协组', 2, 1)"_s);
        for (const QString& n : {u"000"_s, u"001"_s, u"998"_s, u"999"_s})
            run(u"INSERT INTO WA_account (cWjGradeNum, cWjGradeName) VALUES ('"_s + n + u"', '类别"_s + n +
                u"')"_s);
        for (const QString& code : kGradeDepts)
            run(u"INSERT INTO WA_Dept (cWjGradeNum, cDept_Num) VALUES ('001', '"_s + code + u"')"_s);
        // 999 gets one department and no items, which makes it the case for an empty item list.
        run(u"INSERT INTO WA_Dept (cWjGradeNum, cDept_Num) VALUES ('999', '02')"_s);
        run(u"INSERT INTO WA_WjtblSet (iWjItem_id, cSetWjItemName, iSetWjItemStyle, iSetWjItemLenth, "
            u"iDecimal) "
            "VALUES (7, '基本工资', 0, 8, 2), (8, '奖金', 0, 8, 2)"_s);
        for (int id : kGradeItems)
            run(u"INSERT INTO WA_WjItem (cWjGradeNum, iWjItem_id, iOrder) VALUES ('001', %1, %1)"_s.arg(id));
        ASSERT_TRUE(m_services.Init(*m_login, m_account)) << m_services.ErrText().toStdString();
    }

    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the window uses the store and the directory,
        // the directory uses the services, and the services were started with the login and the
        // account, so users go before what they use.
        m_window.reset();
        m_services.Terminate();
        m_account.close();
        m_login.reset();
        PortalTest::TearDown();
    }

    void run(const QString& sql)
    {
        ASSERT_TRUE(m_account.execute(sql))
            << sql.toStdString() << ": " << m_account.lastError().toStdString();
    }

    // Without a store the fixture's own is used; a test passes another one to make saves fail. A
    // further call replaces the window, and pointers to children of the former one are no longer
    // valid.
    frmAuthority& open(const QString& loginUser = u"sup"_s, RightsStore* store = nullptr)
    {
        m_window = std::make_unique<frmAuthority>(store ? *store : m_store, m_directory, loginUser,
                                                  m_login->AccName(), QString());
        return *m_window;
    }

    template<class T> T* child(const QString& name)
    {
        T* w = m_window->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QAction* action(const QString& key) { return child<QAction>(key); }

    // Searches breadth-first from the single top-level item and compares keys: A is the root, K
    // followed by the code is a department. An unknown key is reported as a failure and gives
    // null.
    QTreeWidgetItem* node(const QString& key)
    {
        QTreeWidget* tree = child<QTreeWidget>(u"tvwDept"_s);
        QList<QTreeWidgetItem*> pending = {tree->topLevelItem(0)};
        while (!pending.isEmpty()) {
            QTreeWidgetItem* n = pending.takeFirst();
            if (n->data(0, wj::shell::NodeKeyRole).toString() == key)
                return n;
            for (int i = 0; i < n->childCount(); ++i)
                pending << n->child(i);
        }
        ADD_FAILURE() << "no node " << key.toStdString();
        return nullptr;
    }
    void click(const QString& code)
    {
        QTreeWidget* tree = child<QTreeWidget>(u"tvwDept"_s);
        Q_EMIT tree->itemClicked(node(u"K"_s + code), 0);
    }
    // The codes whose nodes show the granted picture.
    QStringList granted()
    {
        QStringList out;
        // Follows kGradeDepts and not the tree, so the expected lists in the tests have to be
        // written in the order of that constant.
        for (const QString& code : kGradeDepts)
            if (node(u"K"_s + code)->data(0, wj::shell::NodeImageRole).toInt() == frmAuthority::kGranted)
                out << code;
        return out;
    }
    // The two lists run in parallel: row i of lstItem has its id in row i of lstItemId. With the
    // ids 1, 2, 3, 7 and 8, a tick on row 3 gives 7.
    QList<int> ticked()
    {
        QListWidget* items = child<QListWidget>(u"lstItem"_s);
        QListWidget* ids = child<QListWidget>(u"lstItemId"_s);
        QList<int> out;
        for (int i = 0; i < items->count(); ++i)
            if (items->item(i)->checkState() == Qt::Checked)
                out << ids->item(i)->text().toInt();
        return out;
    }
    QString state() { return child<QLabel>(u"lblState"_s)->text(); }

    QList<QVariantList> rows(const QString& sql) { return m_account.openRecordset(sql).rows(); }
    // Kind 0 is departments and kind 1 is items. Only category 001 is read, so rights saved for
    // 999 do not show up here and need a query of their own.
    QStringList stored(const QString& user, int kind)
    {
        const wj::db::SuiteRecordset rs = m_account.openRecordset(
            u"SELECT Cauth_code FROM WA_Authority WHERE CWjGradeNum = '001' AND Iuserid = ? AND IauthCls = ? "
            "ORDER BY Cauth_code"_s,
            {user, kind});
        QStringList out;
        for (const QVariantList& r : rs.rows())
            out << r.value(0).toString();
        return out;
    }
    QVariant storedAdmin(const QString& user)
    {
        return m_account.scalar(u"SELECT BgrdAdmin FROM WA_Auth WHERE CWjGradeNum = '001' AND Iuserid = ?"_s,
                                {user})
            .valueOr();
    }

    // 0601 is listed without 06, so its node has to hang directly from the root.
    const QStringList kGradeDepts = {u"01"_s,     u"03"_s,   u"0301"_s, u"030101"_s, u"03010101"_s,
                                     u"030102"_s, u"0302"_s, u"04"_s,   u"0401"_s,   u"0601"_s};
    const QList<int> kGradeItems = {1, 2, 3, 7, 8};

    std::unique_ptr<wj::portal::PortalLogin> m_login;
    wj::db::SuiteDatabase m_account;
    wj::portal::PortalServices m_services;
    PortalOperatorDirectory m_directory{m_services};
    RightsStore m_store{m_account};
    wj::test::ScriptedMessageService m_messages;
    std::unique_ptr<frmAuthority> m_window;
};

TEST_P(AuthorityWindowTest, OpensOnTheFirstOperatorAndCategoryInQueryMode)
{
    open();
    EXPECT_EQ(m_window->windowTitle(), u"权限设置"_s);
    for (const QString& frame : {u"Frame1"_s, u"Frame2"_s, u"Frame3"_s})
        child<QWidget>(frame);
    EXPECT_EQ(child<QCheckBox>(u"chkAdmin"_s)->text(), u"工资类别主管"_s);
    EXPECT_EQ(m_window->property("helpContextId").toInt(), 36020207);

    QTableWidget* grid = child<QTableWidget>(u"grdOperator"_s);
    EXPECT_TRUE(grid->isColumnHidden(0));
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), u"操作员ID号"_s);
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), u"操作员姓名"_s);
    QStringList listed;
    for (int r = 0; r < grid->rowCount(); ++r)
        listed << grid->item(r, 1)->text() + u' ' + grid->item(r, 2)->text();
    // Not the master sup, not boss ('Admin' only), not gone (no payroll right).
    EXPECT_EQ(listed, (QStringList{u"clerk 用户clerk"_s, u"op1 操作员op1"_s, u"op2 操作员op2"_s}));
    EXPECT_EQ(grid->currentRow(), 0);

    QComboBox* grades = child<QComboBox>(u"cboGrade"_s);
    QStringList entries;
    for (int i = 0; i < grades->count(); ++i)
        entries << grades->itemText(i);
    // 000 and 998 have rows in WA_account as well, yet are not offered: of the four categories
    // only 001 and 999 are.
    EXPECT_EQ(entries, (QStringList{u"001(类别001)"_s, u"999(类别999)"_s}));

    QTreeWidget* tree = child<QTreeWidget>(u"tvwDept"_s);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), u"测试单位"_s);
    EXPECT_EQ(root->data(0, wj::shell::NodeKeyRole).toString(), u"A"_s);
    EXPECT_EQ(root->data(0, wj::shell::NodeImageRole).toInt(), frmAuthority::kRoot);
    EXPECT_EQ(node(u"K03010101"_s)->parent(), node(u"K030101"_s));
    EXPECT_EQ(node(u"K030101"_s)->parent(), node(u"K0301"_s));
    EXPECT_EQ(node(u"K0301"_s)->parent(), node(u"K03"_s));
    EXPECT_EQ(node(u"K0601"_s)->parent(), root) << "its parent is not in the category";
    EXPECT_EQ(node(u"K0601"_s)->text(0), u"外协组"_s);
    EXPECT_TRUE(granted().isEmpty());
    EXPECT_EQ(child<QListWidget>(u"lstItem"_s)->count(), 5);
    EXPECT_EQ(child<QListWidget>(u"lstItem"_s)->item(3)->text(), u"基本工资"_s);

    EXPECT_EQ(state(), u"当前状态：查询..."_s);
    EXPECT_FALSE(action(u"Save"_s)->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(u"chkAdmin"_s)->isEnabled());
}

TEST_P(AuthorityWindowTest, TheLoggedInOperatorIsListedOnlyAsAnAccountManager)
{
    // With this right boss becomes a payroll operator too. When clerk is logged in, the list
    // leaves clerk out; when boss is logged in, it keeps boss, who is an account manager. The
    // master sup appears in neither case.
    ASSERT_TRUE(admin().grantRights(u"boss"_s, u"001"_s, 2024, {u"WA0106"_s}));
    struct Case
    {
        QString login;
        QStringList listed;
    };
    const QList<Case> cases = {
        {u"clerk"_s, {u"boss"_s, u"op1"_s, u"op2"_s}},
        {u"boss"_s, {u"boss"_s, u"clerk"_s, u"op1"_s, u"op2"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login.toStdString());
        open(c.login);
        QStringList listed;
        for (const auto& o : m_window->editor().operators())
            listed << o.userId;
        EXPECT_EQ(listed, c.listed);
    }
}

TEST_P(AuthorityWindowTest, GrantsDownAndUpAndTakesBackOnlyLeavesOfTheGrant)
{
    open();
    click(u"030101"_s);
    EXPECT_TRUE(granted().isEmpty()) << "query mode";
    QListWidget* items = child<QListWidget>(u"lstItem"_s);
    items->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(ticked().isEmpty()) << "a tick in query mode is undone";

    action(u"Update"_s)->trigger();
    EXPECT_EQ(state(), u"当前状态：修改..."_s);
    EXPECT_TRUE(action(u"Save"_s)->isEnabled());
    // One click grants the department together with those above and below it: 030101 brings 03,
    // 0301 and 03010101, but not its neighbour 030102.
    click(u"030101"_s);
    EXPECT_EQ(granted(), (QStringList{u"03"_s, u"0301"_s, u"030101"_s, u"03010101"_s}));
    click(u"0301"_s);
    EXPECT_EQ(granted().size(), 4) << "a granted child keeps the second level";
    // Taking back works from the bottom up, since a department with a granted child keeps its
    // mark: first 03010101, then 030101, then 0301.
    click(u"03010101"_s);
    click(u"030101"_s);
    EXPECT_EQ(granted(), (QStringList{u"03"_s, u"0301"_s}));
    click(u"0301"_s);
    EXPECT_EQ(granted(), (QStringList{u"03"_s}));
    items->item(3)->setCheckState(Qt::Checked);
    items->item(0)->setCheckState(Qt::Checked);
    items->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(ticked(), (QList<int>{7}));
}

TEST_P(AuthorityWindowTest, TheAdministratorBoxShowsAllAndClearingItRestoresTheStoredMarks)
{
    ASSERT_TRUE(m_store.saveRights(u"001"_s, u"clerk"_s, {false, {u"01"_s, u"04"_s}, {2}}).ok());
    open();
    EXPECT_EQ(granted(), (QStringList{u"01"_s, u"04"_s}));
    action(u"Update"_s)->trigger();
    // An unsaved mark, made to show that clearing the box reloads the stored rights instead of
    // undoing the last step: 01 and 04 come back, 0601 does not.
    click(u"0601"_s);
    QCheckBox* box = child<QCheckBox>(u"chkAdmin"_s);
    box->setChecked(true);
    EXPECT_EQ(granted(), kGradeDepts);
    EXPECT_EQ(ticked(), kGradeItems);
    click(u"01"_s);
    child<QListWidget>(u"lstItem"_s)->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(granted(), kGradeDepts) << "no change under the box";
    EXPECT_EQ(ticked(), kGradeItems);
    box->setChecked(false);
    EXPECT_EQ(granted(), (QStringList{u"01"_s, u"04"_s}));
    EXPECT_EQ(ticked(), (QList<int>{2}));
}

TEST_P(AuthorityWindowTest, SavingAnAdministratorStoresEveryDepartmentAndItem)
{
    open();
    action(u"Update"_s)->trigger();
    child<QCheckBox>(u"chkAdmin"_s)->setChecked(true);
    m_messages.expect(u"已成功保存部门和项目权限！"_s, Answer::Ok)
        .withIcon(Icon::Information)
        .withTitle(u"工资管理"_s);
    action(u"Save"_s)->trigger();
    EXPECT_TRUE(m_messages.verify());
    EXPECT_EQ(storedAdmin(u"clerk"_s).toInt(), 1);
    QStringList depts = kGradeDepts;
    depts.sort();
    EXPECT_EQ(stored(u"clerk"_s, 0), depts);
    EXPECT_EQ(stored(u"clerk"_s, 1), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"7"_s, u"8"_s}));
    EXPECT_EQ(state(), u"当前状态：查询..."_s);
    EXPECT_FALSE(child<QCheckBox>(u"chkAdmin"_s)->isEnabled());
}

TEST_P(AuthorityWindowTest, ChangingOperatorOrCategoryWhileEditingAsksToSave)
{
    struct Case
    {
        const char* what;
        Answer answer;
        bool byCategory;
        QStringList saved;
    };
    const QList<Case> cases = {
        {"operator, yes", Answer::Yes, false, {u"01"_s}},
        {"operator, no", Answer::No, false, {}},
        {"category, yes", Answer::Yes, true, {u"01"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one database, so the rights left by the one before are removed;
        // otherwise the case answered No would find 01 already stored.
        run(u"DELETE FROM WA_Authority"_s);
        open();
        action(u"Update"_s)->trigger();
        click(u"01"_s);
        m_messages.expect(u"保存操作员的部门和项目权限吗？"_s, c.answer)
            .withIcon(Icon::Question)
            .withButtons(wj::ui::MessageService::Buttons::YesNo)
            .withTitle(u"工资管理"_s);
        // The success notice follows only a Yes, and it is registered second because it comes
        // after the question.
        if (c.answer == Answer::Yes)
            m_messages.expect(u"已成功保存部门和项目权限！"_s, Answer::Ok);
        if (c.byCategory)
            child<QComboBox>(u"cboGrade"_s)->setCurrentIndex(1);
        else
            child<QTableWidget>(u"grdOperator"_s)->setCurrentCell(1, 1);
        EXPECT_TRUE(m_messages.verify());
        // The rights belong to the operator and category being left, clerk in 001, although by now
        // the window stands on op1 or on 999.
        EXPECT_EQ(stored(u"clerk"_s, 0), c.saved);
        EXPECT_EQ(m_window->editor().currentUser(), c.byCategory ? u"clerk"_s : u"op1"_s);
        EXPECT_EQ(m_window->editor().currentGrade(), c.byCategory ? u"999"_s : u"001"_s);
        EXPECT_EQ(state(), u"当前状态：查询..."_s);
    }
}

TEST_P(AuthorityWindowTest, AnOperatorWithARunningTaskCannotBeEdited)
{
    // The task runs under a second login from another workstation. Whether one is running is asked
    // again at each Update, so the same window can edit once clerk has logged out.
    auto clerkRun = loginAt(u"PC-B"_s, u"clerk"_s);
    ASSERT_TRUE(clerkRun->Task(wj::portal::PortalLogin::TaskBegin, u"WA0301"_s));
    open();
    m_messages.expect(u"此用户正在使用，请稍后再对其进行修改！"_s, Answer::Ok)
        .withIcon(Icon::Warning)
        .withTitle(u"工资管理"_s);
    action(u"Update"_s)->trigger();
    EXPECT_TRUE(m_messages.verify());
    EXPECT_FALSE(m_window->editor().editMode());
    EXPECT_EQ(state(), u"当前状态：查询..."_s);

    ASSERT_TRUE(clerkRun->ExitLogin());
    action(u"Update"_s)->trigger();
    EXPECT_TRUE(m_window->editor().editMode());
}

TEST_P(AuthorityWindowTest, AFailedSaveWritesNothingAndKeepsEditing)
{
    ASSERT_TRUE(m_store.saveRights(u"001"_s, u"clerk"_s, {false, {u"01"_s}, {7}}).ok());
    // The rights stored above went through m_store and do not count as calls here. The new save
    // has four rows, for 01, 04, 0401 and item 7; one goes in and the second fails. Finding just
    // 01 and item 7 afterwards therefore proves that the whole save was undone, not only its last
    // row.
    FailingStore failing(m_account, 2);
    open(u"sup"_s, &failing);
    action(u"Update"_s)->trigger();
    click(u"04"_s);
    const QString failed = u"保存部门和项目权限没有成功，请稍后再试！\n"_s;
    // Only part of the text is matched, because the reason for the failure is added after it.
    m_messages.expect(wj::test::containsText(failed), Answer::Ok).withTitle(u"工资管理"_s);
    action(u"Save"_s)->trigger();
    EXPECT_TRUE(m_messages.verify());
    EXPECT_TRUE(m_messages.lastText().startsWith(failed));
    EXPECT_GT(m_messages.lastText().size(), u"保存部门和项目权限没有成功，请稍后再试！\n"_s.size())
        << "with the reason";
    EXPECT_EQ(stored(u"clerk"_s, 0), (QStringList{u"01"_s}));
    EXPECT_EQ(stored(u"clerk"_s, 1), (QStringList{u"7"_s}));
    EXPECT_EQ(storedAdmin(u"clerk"_s).toInt(), 0);
    EXPECT_TRUE(m_window->editor().editMode());
    EXPECT_EQ(granted(), (QStringList{u"01"_s, u"04"_s, u"0401"_s}));

    // Exit asks, the save fails again and the window stays; No then closes it.
    m_window->show();
    // A save that fails after Yes stops the exit, so the marks are not lost with the window;
    // answering No gives them up and lets it close.
    m_messages.expect(u"保存操作员的部门和项目权限吗？"_s, Answer::Yes);
    m_messages.expect(wj::test::containsText(failed), Answer::Ok);
    action(u"Exit"_s)->trigger();
    EXPECT_TRUE(m_window->isVisible());
    m_messages.expect(u"保存操作员的部门和项目权限吗？"_s, Answer::No);
    action(u"Exit"_s)->trigger();
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_TRUE(m_messages.verify());
}

TEST_P(AuthorityWindowTest, AFailedSaveOnChangingOperatorKeepsTheOperatorAndHisMarks)
{
    FailingStore failing(m_account, 1);
    open(u"sup"_s, &failing);
    action(u"Update"_s)->trigger();
    click(u"04"_s);
    m_messages.expect(u"保存操作员的部门和项目权限吗？"_s, Answer::Yes);
    m_messages.expect(wj::test::containsText(u"保存部门和项目权限没有成功，请稍后再试！"_s), Answer::Ok);
    // The grid has already moved to row 2 when the question comes up, so after the failed save the
    // current row has to be put back to 0; otherwise the grid and the editor would name different
    // operators.
    child<QTableWidget>(u"grdOperator"_s)->setCurrentCell(2, 1);
    EXPECT_TRUE(m_messages.verify());
    EXPECT_EQ(m_window->editor().currentUser(), u"clerk"_s);
    EXPECT_EQ(child<QTableWidget>(u"grdOperator"_s)->currentRow(), 0);
    EXPECT_TRUE(m_window->editor().editMode());
    EXPECT_EQ(granted(), (QStringList{u"04"_s, u"0401"_s}));
}

TEST_P(AuthorityWindowTest, ACategoryWithoutItemsShowsNoneAndSavesNone)
{
    open();
    EXPECT_EQ(child<QListWidget>(u"lstItem"_s)->count(), 5);
    child<QComboBox>(u"cboGrade"_s)->setCurrentIndex(1);
    EXPECT_EQ(m_window->editor().currentGrade(), u"999"_s);
    EXPECT_EQ(child<QListWidget>(u"lstItem"_s)->count(), 0)
        << "the first category's items are not shown for it";
    action(u"Update"_s)->trigger();
    child<QCheckBox>(u"chkAdmin"_s)->setChecked(true);
    m_messages.expect(u"已成功保存部门和项目权限！"_s, Answer::Ok);
    action(u"Save"_s)->trigger();
    EXPECT_TRUE(m_messages.verify());
    // An administrator gets every department and item of the category, and for 999 that is the one
    // department 02 and no item, hence 0 rows of kind 1 and 1 row of kind 0.
    EXPECT_EQ(
        m_account.scalar(u"SELECT count(*) FROM WA_Authority WHERE CWjGradeNum = '999' AND IauthCls = 1"_s)
            .valueOr().toInt(),
        0);
    EXPECT_EQ(
        m_account.scalar(u"SELECT count(*) FROM WA_Authority WHERE CWjGradeNum = '999' AND IauthCls = 0"_s)
            .valueOr().toInt(),
        1);
}

TEST_P(AuthorityWindowTest, ExitOutsideEditModeClosesWithoutAQuestion)
{
    open();
    m_window->show();
    action(u"Exit"_s)->trigger();
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_TRUE(m_messages.records().isEmpty());
}

TEST_P(AuthorityWindowTest, OfTwoAdministratorsSavingOneOperatorTheLastSaveWins)
{
    AuthorityEditor first(m_store, m_directory, u"sup"_s);
    AuthorityEditor second(m_store, m_directory, u"boss"_s);
    // Both editors have loaded and entered edit mode before either saves, so neither has seen the
    // other's marks.
    for (AuthorityEditor* e : {&first, &second}) {
        e->load();
        ASSERT_EQ(e->currentUser(), u"clerk"_s);
        ASSERT_EQ(e->update(), AuthorityEditor::UpdateOutcome::Editing);
    }
    first.clickDept(u"01"_s);
    first.setItemTicked(7, true);
    second.clickDept(u"04"_s);
    ASSERT_TRUE(first.save());
    // A save replaces the operator's whole set in the category and does not merge: 01 and item 7
    // from the first editor are gone, and the click on 04 has brought 0401 with it.
    ASSERT_TRUE(second.save());
    EXPECT_EQ(stored(u"clerk"_s, 0), (QStringList{u"04"_s, u"0401"_s}));
    EXPECT_TRUE(stored(u"clerk"_s, 1).isEmpty());
}

// Without an operator (or a category) in the lists there is nobody's rights to edit:
// "Update" is off, and the editor refuses it, so no rights are written for an empty id.
TEST_P(AuthorityWindowTest, WithNoOperatorOrNoCategoryNothingCanBeEdited)
{
    // The list of operators is empty, while the other two answers are chosen so that neither a
    // lack of standing nor a running task can be the reason for the refusal.
    struct NoOperators : OperatorDirectory
    {
        bool isAccManager(const QString&) override { return true; }
        QList<Operator> payrollOperators() override { return {}; }
        bool hasRunningTask(const QString&) override { return false; }
    } none;
    const struct
    {
        const char* what;
        OperatorDirectory* directory;
        bool categories;
    } cases[] = {
        {"no operator", &none, true},
        {"no category", &m_directory, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // This case has to come last, because the deleted categories are not put back.
        if (!c.categories)
            run(u"DELETE FROM WA_account"_s);
        // Built directly, since open() always passes the fixture's own directory.
        m_window = std::make_unique<frmAuthority>(m_store, *c.directory, u"sup"_s, m_login->AccName(), QString());
        EXPECT_FALSE(action(u"Update"_s)->isEnabled());
        AuthorityEditor& editor = m_window->editor();
        // The same outcome is returned when it is the category that is lacking, so a caller cannot
        // tell the two cases apart by it.
        EXPECT_EQ(editor.update(), AuthorityEditor::UpdateOutcome::NoOperator);
        EXPECT_FALSE(editor.editMode());
        // The editor refuses to save as well, so even a call that goes around the disabled action
        // writes no row.
        EXPECT_FALSE(editor.save());
        EXPECT_EQ(rows(u"SELECT Iuserid, CWjGradeNum FROM WA_Auth"_s).size(), 0);
        EXPECT_EQ(rows(u"SELECT Iuserid, CWjGradeNum FROM WA_Authority"_s).size(), 0);
        EXPECT_EQ(state(), u"当前状态：查询..."_s);
        if (c.directory == &none) {
            m_window->show();
            wj::test::screenshot(*m_window, u"frmauthority-nooperator"_s);
        }
    }
    EXPECT_TRUE(m_messages.records().isEmpty());
}

TEST_P(AuthorityWindowTest, ScreenshotInEditMode)
{
    // The click on 030101 in edit mode adds 030101 and 03010101 to the stored 03 and 0301, so the
    // picture shows saved and unsaved marks together.
    ASSERT_TRUE(m_store.saveRights(u"001"_s, u"clerk"_s, {false, {u"03"_s, u"0301"_s}, {1, 7}}).ok());
    open();
    action(u"Update"_s)->trigger();
    click(u"030101"_s);
    m_window->show();
    wj::test::screenshot(*m_window, u"frmauthority"_s);
}

// Supplies the parameter values that the TEST_P bodies above are run with; without it they would
// be defined but not executed.
WJ_INSTANTIATE_DB_TEST(AuthorityWindowTest);

} // namespace
