/*
 * Drives the window that lists a category's allocation types: reordering, deleting, adding and
 * modifying. The list of names and the list of ratios are two widgets that must stay in step, so
 * the helpers read both and compare ids and rows. Adding and modifying pass through two wizard
 * steps that share site.typeWizard; step 1 is the real dialog answered by a script, step 2 a
 * lambda that writes the type to the database. A new order is stored when the window is left,
 * whereas a deletion is stored at once, and the tests check the stored rows as well as the shown
 * ones.
 */
#include "allocation/ui/frmaddftname.h"
#include "allocation/ui/frmjtbl.h"
#include "allocation/ui/tests/allocationwindowfixture.h"
#include "shell/ui/frmchangetime_q.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

namespace wj::allocation::test {
namespace {

// The category's types 1 工资分摊, 2 福利费 and 4 工会经费 (ids with a gap),
// each with a composition row; another category's type beside them.
class TypeListWindowTest : public AllocationWindowTest
{
protected:
    void SetUp() override
    {
        AllocationWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        type(1, u"工资分摊"_s, "100", 1);
        type(2, u"福利费"_s, "14", 2);
        type(4, u"工会经费"_s, "2.5", 3);
        // Id 3 is used in category 002 only, so it is still the lowest free id for category 001.
        type(3, u"别的类别"_s, "100", 1, u"002"_s);
        for (int t : {1, 2, 4})
            compose(t, u"01"_s, 1, 7, u"660201"_s, u"221102"_s);
        // Step 2 as a stand-in: saves the state's type as the composition window does.
        site.showComposition = [this](TypeWizardState& state, const AllocationTypeList& list, QWidget*) {
            ++compositions;
            // Going back is reported by a false result together with gbFtBack; the window must
            // then open step 1 again with the entries kept in the state.
            if (backFirst && compositions == 1) {
                state.gbFtBack = true;
                return false;
            }
            // Takes the percent sign off: "15%" is stored as 15.
            const QString ratio = typewizard::ratioNumber(state.gcFtRatio);
            if (state.iCurrentOperation == TypeWizardState::Operation::Add) {
                // Order 9 sorts the new type last until the window renumbers the list on closing.
                // The temporary byte array behind constData() lives until the call ends, which is
                // long enough here.
                type(list.findFreeNum(), state.gcFtTypeName, ratio.toLatin1().constData(), 9);
                // Tells the window that there is a new entry to append; the window clears the flag
                // again.
                state.gbFtTypeAdded = true;
            } else {
                // Modifying writes the ratio alone, under the id the window put into the state.
                exec(u"UPDATE WA_FTName SET iJT_Prop = ? WHERE cWjGradeNum = '001' AND iJT_id = ?"_s,
                     {ratio, state.giFtTypeId});
            }
            return true;
        };
    }

    // "id name ratio" of each entry, the id from both lists' row data.
    static QStringList shown(const frmAddFTName& w)
    {
        QStringList out;
        for (int i = 0; i < w.lstMsg()->count(); ++i) {
            const QListWidgetItem* name = w.lstMsg()->item(i);
            const QListWidgetItem* rate = w.lstRate()->item(i);
            // Rows of the two lists belong together by position, so differing ids would mean that
            // a move or deletion reached only one of them.
            EXPECT_EQ(name->data(Qt::UserRole), rate->data(Qt::UserRole));
            out << u"%1 %2 %3"_s.arg(name->data(Qt::UserRole).toString(), name->text(), rate->text());
        }
        return out;
    }
    // The selected row of both lists and the name box.
    static QString selection(const frmAddFTName& w)
    {
        EXPECT_EQ(w.lstMsg()->currentRow(), w.lstRate()->currentRow());
        return u"%1 %2"_s.arg(w.lstMsg()->currentRow()).arg(w.txtMsg()->text());
    }
    // "id name ratio order" of the category's stored types, by order.
    QStringList stored()
    {
        QStringList out;
        // The id breaks ties between equal orders, and the Decimal round trip gives ratios one
        // text form, such as 2.5 or 100.
        for (const auto& r : db().rows(u"SELECT iJT_id, cJT_Name, iJT_Prop, iJTOrder FROM WA_FTName "
                                       "WHERE cWjGradeNum = '001' ORDER BY iJTOrder, iJT_id"_s)
                                 .valueOr())
            out << u"%1 %2 %3 %4"_s.arg(r[0].toString(), r[1].toString(),
                                        money::Decimal::fromVariant(r[2]).value_or(money::Decimal()).toString(),
                                        r[3].toString());
        return out;
    }
    int composed(int typeId)
    {
        // Counts the composition rows of a type, to show whether they went with it.
        return db().scalar(u"SELECT count(*) FROM WA_WjSUMCOMCFG WHERE cWjGradeNum = '001' AND iJT_id = ?"_s,
                           {typeId})
            .valueOr()
            .toInt();
    }

    int compositions = 0;
    bool backFirst = false;
};

// Runs the same reordering once for each way out. The results differ, Accepted for 返回 and Esc but
// Rejected for closing, while the stored order has to be the same.
TEST_P(TypeListWindowTest, ListsMoveTogetherAndEveryWayOutStoresTheOrder)
{
    // How the window is left, and whether the allocation dialog reopens.
    const struct
    {
        const char* way;
        std::function<void(frmAddFTName&)> leave;
        int result;
    } ways[] = {
        {"返回", [](frmAddFTName& w) { w.cmdCancel()->click(); }, QDialog::Accepted},
        {"Esc", [](frmAddFTName& w) { press(&w, Qt::Key_Escape, u"\x1b"_s); }, QDialog::Accepted},
        {"closed", [](frmAddFTName& w) { w.close(); }, QDialog::Rejected},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        // The round before stored its own order on leaving, so the orders are set back to the ids
        // 1, 2 and 4.
        exec(u"UPDATE WA_FTName SET iJTOrder = iJT_id WHERE cWjGradeNum = '001'"_s);
        // No message is expected in any round; verify() at the end confirms that the script was
        // met.
        ScriptedMessageService messages;
        frmAddFTName w(site);
        w.show();
        EXPECT_EQ(w.windowTitle(), u"分摊类型设置"_s);
        EXPECT_TRUE(w.txtMsg()->isReadOnly());
        EXPECT_EQ(shown(w), (QStringList{u"1 工资分摊 100%"_s, u"2 福利费 14%"_s, u"4 工会经费 2.5%"_s}));
        EXPECT_EQ(selection(w), u"0 工资分摊"_s);
        EXPECT_EQ(w.lstMsg()->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(w.lstRate()->focusPolicy(), Qt::NoFocus);

        // A click in the ratio list selects the same entry in the name list.
        w.lstRate()->setCurrentRow(2);
        EXPECT_EQ(selection(w), u"2 工会经费"_s);
        if (std::string_view(way.way) == "返回")
            screenshot(w, u"frmAddFTName"_s);
        // The third to the top; the arrows stop at the ends.
        w.updMsg()->upButton()->click();
        // The order runs 1, 2, 4, then 1, 4, 2, then 4, 1, 2 after the second click; the third
        // click finds the entry on top and changes nothing.
        w.updMsg()->upButton()->click();
        w.updMsg()->upButton()->click();
        EXPECT_EQ(selection(w), u"0 工会经费"_s);
        w.lstMsg()->setCurrentRow(2);
        w.updMsg()->downButton()->click();
        EXPECT_EQ(selection(w), u"2 福利费"_s);
        EXPECT_EQ(shown(w), (QStringList{u"4 工会经费 2.5%"_s, u"1 工资分摊 100%"_s, u"2 福利费 14%"_s}));
        // Nothing written before the window closes.
        EXPECT_EQ(stored().first(), u"1 工资分摊 100 1"_s);

        way.leave(w);
        EXPECT_EQ(w.result(), way.result);
        // Leaving numbers the rows from 1 by position: id 4 gets order 1, id 1 gets 2 and id 2
        // gets 3. The ids themselves stay.
        EXPECT_EQ(stored(), (QStringList{u"4 工会经费 2.5 1"_s, u"1 工资分摊 100 2"_s, u"2 福利费 14 3"_s}));
        EXPECT_TRUE(messages.verify());
    }
}

// The question comes before the checks, so a refusal follows a Yes; a permitted deletion removes
// the type and its composition without waiting for the window to close.
TEST_P(TypeListWindowTest, DeletionAsksAndRefusesAsTheListDemands)
{
    // The voucher is of February while the business month is March: use in an earlier month blocks
    // the deletion too.
    made(u"9"_s, u"01"_s, 2, 2); // 福利费 is used
    ScriptedMessageService messages;
    frmAddFTName w(site);
    // Scripts the question; it has to be called before the click, which runs the question to its
    // end.
    const auto asked = [&](Answer a) {
        messages.expect(u"是否删除？   "_s, a)
            .withIcon(Icon::Information)
            .withTitle(u"工资管理"_s)
            .withButtons(ui::MessageService::Buttons::YesNo);
    };

    asked(Answer::No);
    w.cmdDel()->click();
    EXPECT_EQ(shown(w).size(), 3);

    w.lstMsg()->setCurrentRow(1);
    asked(Answer::Yes);
    // Second in the script because it is raised only after the Yes.
    messages.expect(u"'福利费'已经被使用，不能删除。"_s, Answer::Ok).withIcon(Icon::Critical).withTitle(u"工资分摊"_s);
    w.cmdDel()->click();
    EXPECT_EQ(shown(w).size(), 3);
    // The refusal has to leave the composition alone as well as the type.
    EXPECT_EQ(composed(2), 1);

    // The first of three goes: the new first is selected; type and composition gone at once.
    w.lstMsg()->setCurrentRow(0);
    asked(Answer::Yes);
    w.cmdDel()->click();
    EXPECT_EQ(shown(w), (QStringList{u"2 福利费 14%"_s, u"4 工会经费 2.5%"_s}));
    EXPECT_EQ(selection(w), u"0 福利费"_s);
    EXPECT_EQ(stored().size(), 2);
    EXPECT_EQ(composed(1), 0);

    // The last of them: the one before it is selected.
    w.lstMsg()->setCurrentRow(1);
    asked(Answer::Yes);
    w.cmdDel()->click();
    // Row 1 no longer exists, so the selection falls back to row 0.
    EXPECT_EQ(selection(w), u"0 福利费"_s);

    // Even the sole remaining type is asked about first and then refused, so two messages are
    // scripted for one click.
    asked(Answer::Yes);
    messages.expect(u"必须保留一个分摊类型。 "_s, Answer::Ok).withIcon(Icon::Information).withTitle(u"工资分摊 "_s);
    w.cmdDel()->click();
    EXPECT_EQ(shown(w), QStringList{u"2 福利费 14%"_s});
    EXPECT_TRUE(messages.verify());
}

TEST_P(TypeListWindowTest, AnEmptyListRefusesModifyingAndDeleting)
{
    // The type of category 002 stays in the table and must not fill this list.
    exec(u"DELETE FROM WA_FTName WHERE cWjGradeNum = '001'"_s);
    ScriptedMessageService messages;
    frmAddFTName w(site);
    EXPECT_FALSE(w.txtMsg()->isEnabled());
    messages.expect(u"没有可修改的工资分摊类型！"_s, Answer::Ok).withIcon(Icon::Critical).withTitle(u"工资分摊"_s);
    w.CmdEdit()->click();
    // With nothing selected the refusal comes at once, without the question whether to delete.
    messages.expect(u"没有可删除的工资分摊类型！"_s, Answer::Ok).withIcon(Icon::Critical).withTitle(u"工资分摊"_s);
    w.cmdDel()->click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(compositions, 0);
}

// First abandons step 1, then goes through it twice because step 2 reports going back, and checks
// that the second opening shows the earlier entries.
TEST_P(TypeListWindowTest, AddingThroughBothStepsAppendsUnderTheLowestFreeId)
{
    backFirst = true; // the operator goes back from step 2 once
    ScriptedMessageService messages;
    frmAddFTName w(site);
    // Row 1 and not the default row 0, so that a selection reset by the cancelled dialog would be
    // noticed.
    w.lstMsg()->setCurrentRow(1);

    // Cancelled in step 1: nothing changes, step 2 never opens.
    messages.expectDialog(u"frmJTBL"_s, [](QDialog& d) {
        static_cast<frmJTBL&>(d).cmdCancel()->click();
        return d.result();
    });
    w.cmdAdd()->click();
    EXPECT_EQ(shown(w).size(), 3);
    EXPECT_EQ(selection(w), u"1 福利费"_s);
    EXPECT_EQ(compositions, 0);

    QStringList opened;
    // Both openings of step 1 happen within the single click on the add button below, so both are
    // scripted beforehand.
    for (int round = 0; round < 2; ++round)
        messages.expectDialog(u"frmJTBL"_s, [&, round](QDialog& d) {
            auto& step1 = static_cast<frmJTBL&>(d);
            // The first opening has an empty name and the default 100%, hence the leading space in
            // the expected text.
            opened << step1.txt_typeset()->text() + u' ' + step1.txtJTBL()->text();
            if (round == 0) {
                step1.txt_typeset()->setText(u"教育经费"_s);
                step1.txtJTBL()->setText(u"1.5"_s);
            }
            step1.cmdOK()->click();
            return d.result();
        });
    w.cmdAdd()->click();
    EXPECT_TRUE(messages.verify());
    // Opened fresh, then again with what was entered before going back.
    EXPECT_EQ(opened, (QStringList{u" 100%"_s, u"教育经费 1.5%"_s}));
    EXPECT_EQ(compositions, 2);
    // Appended at the end although id 3 is lower than 4: the list goes by order, not by id.
    EXPECT_EQ(shown(w), (QStringList{u"1 工资分摊 100%"_s, u"2 福利费 14%"_s, u"4 工会经费 2.5%"_s,
                                     u"3 教育经费 1.5%"_s}));
    EXPECT_EQ(selection(w), u"3 教育经费"_s);
    // The state is shared through the site, so a flag left set would be taken for the result of
    // the next wizard run.
    EXPECT_FALSE(site.typeWizard.gbFtTypeAdded);
    EXPECT_EQ(site.typeWizard.iCurrentOperation, TypeWizardState::Operation::None);

    w.cmdCancel()->click();
    // The order 9 given by step 2 has become 4, the entry's position.
    EXPECT_EQ(stored().last(), u"3 教育经费 1.5 4"_s);
}

TEST_P(TypeListWindowTest, ModifyingChangesTheRatioOfTheSelectedTypeInPlace)
{
    ScriptedMessageService messages;
    frmAddFTName w(site);
    w.lstMsg()->setCurrentRow(1);
    messages.expectDialog(u"frmJTBL"_s, [&](QDialog& d) {
        auto& step1 = static_cast<frmJTBL&>(d);
        EXPECT_TRUE(step1.txt_typeset()->isReadOnly());
        EXPECT_EQ(step1.txt_typeset()->text(), u"福利费"_s);
        EXPECT_EQ(step1.txtJTBL()->text(), u"14%"_s);
        // The id is in the state before step 1 opens; step 2 relies on it to find the row to
        // update.
        EXPECT_EQ(site.typeWizard.giFtTypeId, 2);
        // Entered with the percent sign here and without it when adding; both forms must be
        // understood.
        step1.txtJTBL()->setText(u"15%"_s);
        step1.cmdOK()->click();
        return d.result();
    });
    w.CmdEdit()->click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(shown(w), (QStringList{u"1 工资分摊 100%"_s, u"2 福利费 15%"_s, u"4 工会经费 2.5%"_s}));
    EXPECT_EQ(selection(w), u"1 福利费"_s);
    EXPECT_EQ(stored()[1], u"2 福利费 15 2"_s);
}

WJ_INSTANTIATE_DB_TEST(TypeListWindowTest);

} // namespace
} // namespace wj::allocation::test
