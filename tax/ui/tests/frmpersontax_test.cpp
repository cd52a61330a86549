/*
 * Drives the personal tax export window on a database fixture, with scripted answers instead of
 * real message boxes. The fixture stores an unticked option and two mapping rows, and each window
 * it opens works on that same store, so a test acts through the widgets and reads the effect back
 * from the store. A message must be queued before the action that raises it, because the window
 * reacts at once.
 */
#include "tax/tests/persontaxfixture.h"
#include "tax/ui/frmpersontax.h"
#include "testsupport/resultassert.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/tempdir.h"
#include "testsupport/xlsxread.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QFileInfo>
#include <QMenu>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using wj::test::ScriptedMessageService;
using Answer = ScriptedMessageService::Answer;
using Kind = ScriptedMessageService::Kind;

namespace wj::tax::test {
namespace {

class PersonTaxWindowTest : public PersonTaxTest
{
protected:
    void SetUp() override
    {
        PersonTaxTest::SetUp();
        // A skip in the base SetUp only returns from that function, so this one has to stop itself
        // before it uses the store.
        if (IsSkipped())
            return;
        ASSERT_OK(store->storeCheckTax(false));
        // The two rows become grid rows 0 and 1; the second one's box shows the field with its
        // caption, 代扣税,F_6.
        ASSERT_TRUE(db().execute(u"INSERT INTO wa_PersonTaxSet VALUES (1, '纳税人', 'cpsn_name'), (2, '代扣税', 'F_6')"_s));
    }

    std::unique_ptr<frmPersonTax> window(const QString& allowList = {})
    {
        PersonTaxEnv env;
        env.store = store.get();
        env.context = {u"001"_s, Month, shell::AuthList::all(), shell::AuthList::all()};
        env.programs = wj::AllowList::fromText(allowList);
        // Replaces the popup, which would wait for a user. It keeps the title for the test, and
        // with one program listed the answer 0 lets the export go on.
        env.popMenu = [this](QMenu& menu, const QPoint&) {
            menuTitle = menu.title();
            return 0;
        };
        auto w = std::make_unique<frmPersonTax>(std::move(env));
        w->show();
        return w;
    }

    ScriptedMessageService messages;
    QString menuTitle;
};

TEST_P(PersonTaxWindowTest, ShowsTheStoredMappingAndKeepsTheTick)
{
    auto w = window();
    EXPECT_EQ(w->windowTitle(), u"个人所得税申报项目导出"_s);
    EXPECT_FALSE(w->button(u"Export"_s)->isVisible()) << "no program allowed";
    QTableWidget* grid = w->GridTax();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, 0)->text(), u"纳税人"_s);
    auto* box = qobject_cast<QComboBox*>(grid->cellWidget(1, 1));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->currentText(), u"代扣税,F_6"_s);
    EXPECT_FALSE(w->CheckTax()->isChecked());

    // A choice fills the item; an illegal character empties it.
    w->addRow();
    auto* added = qobject_cast<QComboBox*>(grid->cellWidget(2, 1));
    added->setCurrentIndex(added->findText(u"扣缴所得税额,yTax"_s));
    // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so the test
    // emits it.
    Q_EMIT added->activated(added->currentIndex());
    EXPECT_EQ(grid->item(2, 0)->text(), u"扣缴所得税额"_s);
    messages.expect(u"有非法字符."_s, Answer::Ok);
    grid->item(2, 0)->setText(u"收入.合计"_s);
    // The full stop is what gets refused, and the whole text goes, not just that character.
    EXPECT_EQ(grid->item(2, 0)->text(), QString());
    grid->item(2, 0)->setText(u"税额"_s);

    grid->setCurrentCell(2, 0);
    w->findChild<QPushButton*>(u"cmdUp"_s)->click();
    EXPECT_EQ(grid->item(1, 0)->text(), u"税额"_s);
    EXPECT_EQ(grid->currentRow(), 1);
    messages.expect(u"保存成功！"_s, Answer::Ok);
    w->save();
    // Row 1 now holds the added row: the typed caption with the field from its box, so moving a
    // row keeps the pair together.
    EXPECT_EQ(store->loadMapping()->at(1), (TaxMappingRow{u"税额"_s, u"yTax"_s}));

    w->CheckTax()->click();
    // The fallback is the opposite of the expected value, so a failed read fails the test too.
    EXPECT_TRUE(store->checkTax().valueOr(false));
    EXPECT_TRUE(w->CheckTax()->isChecked());
    wj::test::screenshot(*w, u"frmPersonTax"_s);
    w->CheckTax()->setChecked(false);
    w->close();
    EXPECT_FALSE(store->checkTax().valueOr(true)) << "closing stores the tick";

    while (!w->logic().rows().isEmpty())
        w->logic().deleteRow(0);
    auto again = window();
    // Both the grid and the rows behind it are emptied, leaving deleteRow nothing to remove.
    again->GridTax()->setRowCount(0);
    while (!again->logic().rows().isEmpty())
        again->logic().deleteRow(0);
    messages.expect(u"没有可删除的记录！"_s, Answer::Ok).withTitle(u"提示信息"_s);
    again->deleteRow();
    EXPECT_TRUE(messages.verify());
}

TEST_P(PersonTaxWindowTest, SheetOfTheReportPersonsWithTheQuestions)
{
    wj::test::TempDir dir;
    auto w = window();
    // Unticked: only persons with withheld tax.
    messages.expectFile(Kind::SaveFile, dir.file(u"个税"_s));
    // The chosen name has no extension; the export adds .xlsx.
    w->exportSheet();
    const wj::test::Sheet sheet = wj::test::readXlsx(dir.file(u"个税.xlsx"_s));
    EXPECT_EQ(sheet.name, u"ZmPrn"_s);
    EXPECT_EQ(sheet.cells.value(u"B1"_s), u"s:纳税人"_s);
    EXPECT_EQ(sheet.cells.value(u"B2"_s), u"s:张三"_s);
    EXPECT_EQ(sheet.cells.value(u"C2"_s), u"s:30.00"_s);
    // No third row means that just one person was exported.
    EXPECT_FALSE(sheet.cells.contains(u"A3"_s));

    // The same name again: No keeps the file as it was.
    messages.expectFile(Kind::SaveFile, dir.file(u"个税"_s));
    messages.expect(u"有文件重名，是否替换"_s, Answer::No);
    // Taken before the second export, so an equal time afterwards shows that the file was not
    // rewritten.
    const QDateTime before = QFileInfo(dir.file(u"个税.xlsx"_s)).lastModified();
    w->exportSheet();
    EXPECT_EQ(QFileInfo(dir.file(u"个税.xlsx"_s)).lastModified(), before);

    // 51 characters are too many, and the refusal comes before a file is written.
    messages.expectFile(Kind::SaveFile, dir.file(QString(51, u'表')));
    messages.expect(u"文件名超长！"_s, Answer::Ok);
    w->exportSheet();
    EXPECT_FALSE(QFileInfo::exists(dir.file(QString(51, u'表') + u".xlsx"_s)));
    EXPECT_TRUE(messages.verify());
}

TEST_P(PersonTaxWindowTest, HandOverFailureShowsOnlyTheFailure)
{
    wj::test::TempDir dir;
    const QString program = dir.file(u"fails.sh"_s);
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexit 2\n");
    // Closing flushes the script, so the hash below covers its full content.
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString hash = sha256Of(program);
    // An allow list line is name, program path and hash, separated by tabs.
    auto w = window(u"个税A\t"_s + program + u'\t' + hash + u'\n');
    EXPECT_TRUE(w->button(u"Export"_s)->isVisible());
    // The script's exit code 2 counts as failure, and this is the one message queued for the
    // export.
    messages.expect(u"由于第三方软件提供服务出错， 导致导出失败！"_s, Answer::Ok);
    w->exportXml();
    EXPECT_EQ(menuTitle, u"个税申报单位"_s);
    EXPECT_TRUE(messages.verify());
}

WJ_INSTANTIATE_DB_TEST(PersonTaxWindowTest);

} // namespace
} // namespace wj::tax::test
