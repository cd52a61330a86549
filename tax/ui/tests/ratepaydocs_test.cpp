/*
 * Tests the declaration window's export and locate commands from the button or menu down to the
 * written documents. The fixture fills a year for three persons and opens the window with the
 * document commands wired in. File, folder and person dialogs are answered by the scripted message
 * service, and the documents are then read back by their bookmarks. Who gets a document depends on
 * the yearly threshold and on the operator's departments.
 */
#include "platform/ui/flexgrid.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "tax/ratepayexport.h"
#include "tax/tests/declarationfixture.h"
#include "tax/ui/frmopendir.h"
#include "tax/ui/frmratepayfind.h"
#include "tax/ui/frmratepaying.h"
#include "tax/ui/ratepaycommands.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/tempdir.h"
#include "testsupport/zipfiles.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <gtest/gtest.h>

namespace wj::tax::test {
namespace {

using wj::test::ScriptedMessageService;
using Answer = ScriptedMessageService::Answer;
using Icon = ui::MessageService::Icon;

// The declaration window with 申报 and 定位 wired: 001 张三 (01) and 002 李四
// (02) reach the threshold over the year, 003 王五 (01) does not.
class DeclarationDocsTest : public DeclarationTest
{
protected:
    void SetUp() override
    {
        DeclarationTest::SetUp();
        // A skipped base has no usable database, and the rows below are written straight into it.
        if (IsSkipped())
            return;
        login.giBizYear = Year;
        login.giBizMonth = Month;
        login.giAccYear = Year;
        login.giMonth = Month;
        login.gcOperator = u"张会计"_s;
        login.gcLocalCurName = u"人民币"_s;
        // The template lies in the module folder.
        login.gcAppPath = QFileInfo(QString::fromUtf8(WJ_DECLARATION_TEMPLATE)).absolutePath();
        grade.cWjGradeNum = u"001"_s;
        grade.cWjGradeName = u"正式工"_s;
        grade.cMoney = u"人民币 RMB"_s;
        const struct
        {
            QString num, name, dept;
            int taxable;
        } persons[] = {{u"001"_s, u"张三"_s, u"01"_s, 120000}, {u"002"_s, u"李四"_s, u"02"_s, 150000},
                       {u"003"_s, u"王五"_s, u"01"_s, 10000}};
        // The whole year's income lies in month 1 and the row for Month is zero, so a person
        // reaches the threshold only if the year is summed. 李四 gets 152000 of income, 150000
        // taxable and 15000 tax.
        for (const auto& p : persons) {
            filePerson(p.num, p.name, p.dept);
            payrollRow(p.num, p.name, 1, p.dept);
            payrollRow(p.num, p.name, Month, p.dept);
            taxRow(p.num, p.name, 1, p.taxable + 2000, p.taxable, 20, p.taxable / 10);
            taxRow(p.num, p.name, Month, 0, 0, 0, 0);
        }
    }

    // The window keeps pointers to the fixture's database, login and grade, so it must go before
    // the fixture does. The document commands are wired before env is moved into the window, since
    // env is spent afterwards.
    std::unique_ptr<frmRatePaying> window(const shell::AuthList& depts = shell::AuthList::all())
    {
        DeclarationEnv env;
        env.db = &db();
        env.login = &login;
        env.grade = &grade;
        env.departments = depts;
        env.userName = u"demo"_s;
        wireDeclarationDocuments(env);
        auto w = std::make_unique<frmRatePaying>(std::move(env));
        w->resize(1000, 420);
        w->Wj_SDS();
        w->show();
        return w;
    }

    // Expects the folder picker, answering folder (empty: cancelled).
    void expectFolder(ScriptedMessageService& messages, const QString& folder)
    {
        // The folder is captured by value because the lambda runs later, when the picker opens,
        // and by then the caller's argument may be gone.
        messages.expectDialog(u"frmOpenDir"_s, [folder](QDialog& dialog) {
            auto& d = static_cast<frmOpenDir&>(dialog);
            EXPECT_TRUE(d.cRefAccPath.isEmpty()); // opened without a start folder
            d.cRefAccPath = folder;
            return int(folder.isEmpty() ? QDialog::Rejected : QDialog::Accepted);
        });
    }

    // Sorted by name, so a test can compare the complete list.
    QStringList files(const QString& folder) const { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    shell::LoginContext login;
    shell::Grade grade;
    wj::test::TempDir dir;
};

TEST_P(DeclarationDocsTest, DeclareWritesTheChosenPersonOrEveryListedPerson)
{
    auto w = window();
    // Makes sure that row 2 is 李四 before the double click below relies on it.
    ASSERT_EQ(w->grdSDS()->textMatrix(2, 2), u"002"_s);
    ScriptedMessageService messages;

    // 申报 before a person was chosen.
    messages.expect(kChoosePersonText, Answer::Ok).withTitle(u"工资管理"_s).withIcon(Icon::Information);
    w->button(u"Declare"_s)->trigger();
    EXPECT_TRUE(messages.verify());

    // The double-clicked person, through the Save dialog with number and name proposed.
    w->cellDoubleClicked(2, 2);
    const QString single = dir.file(u"李四的申报表.docx"_s);
    messages.expectFile(ScriptedMessageService::Kind::SaveFile, single);
    w->button(u"Declare"_s)->trigger();
    EXPECT_TRUE(messages.verify());
    ASSERT_FALSE(messages.records().isEmpty());
    // The record keeps the name the window proposed, number plus name. The script answers with
    // another one, and the document is written under the answer.
    EXPECT_EQ(messages.records().last().text, u"002李四.docx"_s);
    EXPECT_EQ(messages.records().last().filter, kDocFilter);
    const QHash<QString, QString> marks = wj::test::docxBookmarkTexts(single);
    EXPECT_EQ(marks.value(u"txt2"_s), u"李四"_s);
    // The year's sums: 150000 from month 1 plus 0 from Month, with the tax of 15000 formed the
    // same way.
    EXPECT_EQ(marks.value(u"txt14"_s), u"150000.00"_s);
    EXPECT_EQ(marks.value(u"txt15"_s), u"15000.00"_s);

    // 批量申报: the picker cancelled does nothing; a folder gets every listed person.
    QAction* batch = w->declareMenu()->findChild<QAction*>(u"mnuBatch"_s);
    ASSERT_NE(batch, nullptr);
    // Only the picker is queued, so a cancelled run must end without the message that the
    // documents were written.
    expectFolder(messages, {});
    batch->trigger();
    EXPECT_TRUE(messages.verify());
    const QString folder = dir.file(u"batch"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    expectFolder(messages, folder);
    messages.expect(kDocsWrittenText, Answer::Ok).withIcon(Icon::None);
    batch->trigger();
    EXPECT_TRUE(messages.verify());
    // 王五 is missing because his 10000 stay below the threshold.
    EXPECT_EQ(files(folder), (QStringList{u"001张三.docx"_s, u"002李四.docx"_s}));
    EXPECT_EQ(wj::test::docxBookmarkTexts(QDir(folder).filePath(u"001张三.docx"_s)).value(u"txt17"_s),
              u"120000.00"_s);

    // Nobody reaches a threshold raised meanwhile: the message comes before the picker.
    setOption(u"bPayMaxMoney"_s, u"99999999"_s);
    // No picker is queued, so opening one would fail the test. The window was opened before the
    // option changed, which means the threshold is read again for each export.
    messages.expect(kNoExportRecordsText, Answer::Ok).withIcon(Icon::Information).withTitle(u"工资管理"_s);
    batch->trigger();
    EXPECT_TRUE(messages.verify());
}

TEST_P(DeclarationDocsTest, TheDocumentsOfAnOperatorOfDepartment01HoldOnly01sPersons)
{
    // Department 01 holds 张三 and 王五. The threshold drops 王五 and the department right drops 李四,
    // which leaves one document.
    auto w = window(shell::AuthList::departments({u"01"_s}));
    ScriptedMessageService messages;
    const QString folder = dir.file(u"rights"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    expectFolder(messages, folder);
    messages.expect(kDocsWrittenText, Answer::Ok);
    w->declareMenu()->findChild<QAction*>(u"mnuBatch"_s)->trigger();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(files(folder), QStringList{u"001张三.docx"_s});

    // 李四 is not listed for him, even by number.
    w->strFocus = u"002"_s;
    // The number was set directly, past the grid, so the export itself has to apply the department
    // right and finds nobody.
    messages.expect(kNoExportRecordsText, Answer::Ok);
    w->button(u"Declare"_s)->trigger();
    EXPECT_TRUE(messages.verify());
}

TEST_P(DeclarationDocsTest, LocateMovesToThePersonFound)
{
    auto w = window();
    ScriptedMessageService messages;
    messages.expectDialog(u"frmRatePayFind"_s, [](QDialog& dialog) {
        auto& d = static_cast<frmRatePayFind&>(dialog);
        d.txtNum()->setText(u"002"_s);
        d.cmdOK_Click();
        return d.result();
    });
    w->button(u"locate"_s)->trigger();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(w->grdSDS()->row(), 2);
    EXPECT_EQ(w->grdSDS()->col(), 2);
    // The flag is down again once the grid has moved, ready for the next search.
    EXPECT_FALSE(w->bFound);

    // The totals row is never found, and 王五 is below the threshold.
    messages.expectDialog(u"frmRatePayFind"_s, [](QDialog& dialog) {
        auto& d = static_cast<frmRatePayFind&>(dialog);
        d.txtNum()->setText(u"003"_s);
        d.cmdOK_Click(); // refused: the dialog stays, then is cancelled
        return int(QDialog::Rejected);
    });
    // Queued after the dialog because the message is raised by the OK click inside it;
    // expectations are listed in the order they come up.
    messages.expect(u"所得税申报表中未找到编号为 003 的人"_s, Answer::Ok).withTitle(u"个人纳税所得申报"_s);
    w->button(u"locate"_s)->trigger();
    EXPECT_TRUE(messages.verify());
    // Still the row of the first search: a failed and cancelled search must not move the grid.
    EXPECT_EQ(w->grdSDS()->row(), 2);
}

// The TEST_P cases above run only through this instantiation.
WJ_INSTANTIATE_DB_TEST(DeclarationDocsTest);

} // namespace
} // namespace wj::tax::test
