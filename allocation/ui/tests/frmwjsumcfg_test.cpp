/*
 * Checks the window that sets which departments, staff category and wage item of an allocation
 * type go to which debit and credit subject, and the wizard around it. The window edits lines in a
 * grid with an empty line last; entering that line creates a new one, and leaving a line
 * incomplete leads back to its first empty cell. One line may hold several departments and is
 * stored as one row for each. Wizard state and the open window are shared through the site, so the
 * steps can go back and forth. Dialogs and messages are answered from a script in the order they
 * appear, nested ones included.
 */
#include "allocation/typelist.h"
#include "allocation/ui/frmaddftname.h"
#include "allocation/ui/frmjtbl.h"
#include "allocation/ui/frmwjsumcfg.h"
#include "allocation/ui/subjecteditor.h"
#include "allocation/ui/tests/allocationwindowfixture.h"
#include "shell/ui/messagenotifier.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace wj::allocation::test {
namespace {

using Operation = TypeWizardState::Operation;
using Buttons = ui::MessageService::Buttons;

// Types 1 工资分摊 and 2 福利费; 福利费 sends 基本工资 of 工人 in 办公室 and
// 一车间 to 660201/221102 and 奖金 of 工人 in 二车间 to 500101/221102.
class CompositionWindowTest : public AllocationWindowTest
{
protected:
    // Writes three stored rows for type 2. The first two differ only in department and therefore
    // come up as one line, which is why the grid starts with two lines and the empty one.
    void SetUp() override
    {
        AllocationWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        type(1, u"工资分摊"_s, "100", 1);
        type(2, u"福利费"_s, "14", 2);
        compose(2, u"01"_s, 2, 7, u"660201"_s, u"221102"_s);
        compose(2, u"0201"_s, 2, 7, u"660201"_s, u"221102"_s);
        compose(2, u"0202"_s, 2, 8, u"500101"_s, u"221102"_s);
        // Connects the type list's second wizard step to the real window. The tests that start
        // from frmAddFTName reach the composition window through this hook.
        site.showComposition = [this](TypeWizardState& state, const AllocationTypeList& l, QWidget* parent) {
            return showComposition(site, state, l, parent);
        };
        list = std::make_unique<AllocationTypeList>(store, typeStore, u"001"_s, notifier, nullptr);
        ASSERT_TRUE(list->load());
    }

    // Builds the window as step 1 of the wizard would hand over to it, but without showing it. The
    // state is reset first, so a window opened later in the same test inherits nothing from an
    // earlier one.
    std::unique_ptr<frmWjsumCfg> open(Operation op)
    {
        site.typeWizard = {};
        site.typeWizard.iCurrentOperation = op;
        if (op == Operation::Modify) {
            // Index 1 in the list is type 2, 福利费; the list position and the type id below have to
            // name the same type.
            list->select(1);
            site.typeWizard.giFtTypeId = 2;
            site.typeWizard.gcFtTypeName = u"福利费"_s;
            site.typeWizard.gcFtRatio = u"14%"_s;
        } else {
            site.typeWizard.gcFtTypeName = u"教育经费"_s;
            site.typeWizard.gcFtRatio = u"1.5%"_s;
        }
        auto w = std::make_unique<frmWjsumCfg>(site, *list);
        w->resize(w->sizeHint());
        return w;
    }

    static QModelIndex cell(const frmWjsumCfg& w, int line, int column)
    {
        return w.SPGrid()->model()->index(line, column);
    }
    // Moves the current cell as the operator would. This is more than a selection: it can create a
    // line on the empty row, or be sent back if the line being left is incomplete.
    static void go(frmWjsumCfg& w, int line, int column) { w.SPGrid()->setCurrentIndex(cell(w, line, column)); }
    static QString at(const frmWjsumCfg& w) { return u"%1,%2"_s.arg(w.SPGrid()->currentIndex().row()).arg(
                                                  w.SPGrid()->currentIndex().column()); }
    // The five visible cells of every line, then the hidden codes and ids.
    static QStringList lines(const frmWjsumCfg& w, bool hidden = false)
    {
        QStringList out;
        const QAbstractItemModel* m = w.SPGrid()->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            // Columns 0 to 4 are the visible ones. 5 holds the department codes, 6 the category id
            // and 7 the item id.
            for (int c = 0; c < (hidden ? 8 : 5); ++c)
                cells << m->index(r, c).data().toString();
            out << cells.join(u'|');
        }
        return out;
    }

    // An edit of a cell ended with Enter, as the grid ends it.
    static void commit(QWidget* editor)
    {
        press(editor, Qt::Key_Return, u"\r"_s);
        QCoreApplication::processEvents();
        // processEvents() does not deliver deferred deletions. Without this the closed editor
        // would still be a child of the grid, and the next findChild() could return it in place of
        // the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Enters a subject through the cell's real editor, so the checks on ending the edit run. If
    // the editor is missing, the assertion leaves only this helper and not the test.
    static void typeSubject(frmWjsumCfg& w, int line, int column, const QString& text)
    {
        go(w, line, column);
        w.SPGrid()->edit(cell(w, line, column));
        auto* editor = w.SPGrid()->findChild<SubjectEditor*>(u"cellSubject"_s);
        ASSERT_NE(editor, nullptr);
        editor->text->setText(text);
        commit(editor->text);
    }
    // Picks a category or item by its shown name. Since Enter ends the edit, the window may refuse
    // the value and put the old one back, or move the current cell.
    static void choose(frmWjsumCfg& w, int line, int column, const QString& name)
    {
        go(w, line, column);
        w.SPGrid()->edit(cell(w, line, column));
        auto* box = w.SPGrid()->findChild<QComboBox*>(u"cellList"_s);
        ASSERT_NE(box, nullptr);
        box->setCurrentText(name);
        commit(box);
    }
    // The picker for the current line: the departments clicked, then 确 定.
    void expectPicker(ScriptedMessageService& messages, const QStringList& clicks, const QString& shot = {})
    {
        // The handler runs long after this function has returned, so the clicks and the picture
        // name are captured by value.
        messages.expectDialog(u"frmDepNameBrow"_s, [this, clicks, shot](QDialog& d) {
            auto& picker = static_cast<frmDepNameBrow&>(d);
            // A click toggles, so a department already ticked for the line would be unticked here.
            for (const QString& code : clicks)
                picker.nodeClicked(picker.departmentNode(code));
            if (!shot.isEmpty()) {
                picker.resize(picker.sizeHint());
                screenshot(picker, shot);
            }
            picker.cmdOK()->click();
            return d.result();
        });
    }
    // A new line of the first category and item, its departments from the
    // picker the caller expects, with its subjects.
    void newLine(frmWjsumCfg& w, const QString& debit, const QString& credit)
    {
        // bodyCount() leaves out the empty line, so it is also the index of that line: 0 in a new
        // window. Going there creates the line.
        const int line = w.editor().bodyCount();
        go(w, line, 0);
        // Opens the picker and returns once it is closed. The caller must have queued
        // expectPicker() by then, and departments come first because an incomplete line pulls the
        // current cell back to column 0.
        w.cmdRef()->click();
        typeSubject(w, line, 3, debit);
        typeSubject(w, line, 4, credit);
    }
    // A question of the window, under the module's title.
    static void expectQuestion(ScriptedMessageService& messages, const QString& text, Answer answer, Icon icon,
                               Buttons buttons)
    {
        messages.expect(text, answer).withIcon(icon).withTitle(u"工资管理"_s).withButtons(buttons);
    }
    QStringList stored(int typeId)
    {
        // One text for each stored row: department, category id, item id, debit, credit. Sorted by
        // iId, so the order of writing is checked too.
        QStringList out;
        for (const auto& r : db().rows(u"SELECT cDepCode, iPsnGrd_id, iWjItem_id, cDebit, cCreditSide FROM "
                                       "WA_WjSUMCOMCFG WHERE cWjGradeNum = '001' AND iJT_id = ? ORDER BY iId"_s,
                                       {typeId})
                                 .valueOr())
            out << u"%1 %2 %3 %4 %5"_s.arg(r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString(),
                                           r[4].toString());
        return out;
    }
    QString typeRow(int typeId)
    {
        // Name, ratio and position of a type, as in "福利费 14 2". The ratio is turned into a Decimal
        // first, to compare its value rather than the form in which the database returns it. A
        // type that does not exist gives an empty string.
        const db::Rows rows = db().rows(u"SELECT cJT_Name, iJT_Prop, iJTOrder FROM WA_FTName WHERE "
                                        "cWjGradeNum = '001' AND iJT_id = ?"_s,
                                        {typeId})
                                  .valueOr();
        if (rows.isEmpty())
            return {};
        return u"%1 %2 %3"_s.arg(rows[0][0].toString(),
                                 money::Decimal::fromVariant(rows[0][1]).value_or(money::Decimal()).toString(),
                                 rows[0][2].toString());
    }

    AllocationTypeStore typeStore{db()};
    shell::MessageServiceNotifier notifier;
    // Declared after the store and the notifier it is given, so it is destroyed before them.
    std::unique_ptr<AllocationTypeList> list;
};

TEST_P(CompositionWindowTest, OpensOnTheTypesLinesWithTheEmptyLineLast)
{
    ScriptedMessageService messages;
    const auto w = open(Operation::Modify);
    EXPECT_EQ(w->windowTitle(), u"分摊构成设置"_s);
    QStringList captions;
    for (int c = 0; c < 5; ++c)
        captions << w->SPGrid()->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(captions, (QStringList{u"部门名称"_s, u"人员类别"_s, u"项目"_s, u"借方科目"_s, u"贷方科目"_s}));
    for (int c = 5; c < 8; ++c)
        EXPECT_TRUE(w->SPGrid()->isColumnHidden(c)) << c;
    // Rows 01 and 0201 share category, item and both subjects and are merged into one line with
    // the codes "01,0201". Row 0202 has another item and debit subject and stays on its own.
    EXPECT_EQ(lines(*w, true), (QStringList{u"办公室,一车间|工人|基本工资|660201|221102|01,0201|2|7"_s,
                                            u"二车间|工人|奖金|500101|221102|0202|2|8"_s, u"|||||||"_s}));
    EXPECT_TRUE(w->cmdfin()->isEnabled());
    EXPECT_FALSE(w->cmdRef()->isVisible());
    // A child widget counts as visible only when its window is shown, so the button can be checked
    // only from here on.
    w->show();
    go(*w, 0, 0);
    EXPECT_TRUE(w->cmdRef()->isVisible()) << "the department cell's button";
    screenshot(*w, u"frmWjsumCfg"_s);

    // A new type has just the empty line, and with nothing to store 完 成 is disabled.
    const auto added = open(Operation::Add);
    EXPECT_EQ(lines(*added), QStringList{u"||||"_s});
    EXPECT_FALSE(added->cmdfin()->isEnabled());
    EXPECT_TRUE(messages.verify());
}

// Follows one new line from its creation to its departments, then opens the picker again to see
// that cancelling leaves them alone.
TEST_P(CompositionWindowTest, ANewLineGetsItsDepartmentsFromThePicker)
{
    ScriptedMessageService messages;
    const auto w = open(Operation::Add);
    w->show();
    // Entering the empty line makes a line of the first category and item.
    go(*w, 0, 2);
    EXPECT_EQ(lines(*w), (QStringList{u"|管理人员|应发合计||"_s, u"||||"_s}));
    EXPECT_TRUE(w->cmdfin()->isEnabled());
    // Leaving it incomplete brings the operator back to its first empty cell.
    go(*w, 1, 3);
    EXPECT_EQ(at(*w), u"0,0"_s);
    EXPECT_EQ(lines(*w).size(), 2);

    // The picker: the account over the leaf departments; 确 定 wants a tick.
    messages.expectDialog(u"frmDepNameBrow"_s, [&](QDialog& d) {
        auto& picker = static_cast<frmDepNameBrow&>(d);
        EXPECT_EQ(picker.windowTitle(), u"部门名称参照"_s);
        QTreeWidgetItem* root = picker.tvwDept()->topLevelItem(0);
        EXPECT_EQ(root->text(0), u"演示单位"_s);
        QStringList offered;
        for (int i = 0; i < root->childCount(); ++i)
            offered << root->child(i)->text(0);
        // Only leaf departments are offered, so 生产部, the parent of the two workshops, is not among
        // them.
        EXPECT_EQ(offered, (QStringList{u"办公室"_s, u"一车间"_s, u"二车间"_s}));
        picker.cmdOK()->click();
        EXPECT_EQ(picker.result(), QDialog::Rejected) << "nothing ticked: it stays open";
        // The root stands for the account and not for a department, so this click must leave no
        // trace in the chosen codes.
        picker.nodeClicked(root);
        // Ticked in the order 0202, 0201, 01, with 0201 taken off again. The result is "01,0202":
        // tree order, not click order.
        picker.nodeClicked(picker.departmentNode(u"0202"_s));
        picker.nodeClicked(picker.departmentNode(u"0201"_s));
        picker.nodeClicked(picker.departmentNode(u"01"_s));
        picker.nodeClicked(picker.departmentNode(u"0201"_s)); // ticked: unticked again
        picker.cmdOK()->click();
        EXPECT_EQ(picker.sDepCode, u"01,0202"_s) << "in tree order";
        return d.result();
    });
    // F2 on the department cell does the same as its button. The current cell is already 0,0,
    // where the refused move left it.
    press(w->SPGrid(), Qt::Key_F2);
    EXPECT_TRUE(messages.verify());
    // The hidden codes change together with the names, and these codes are what the line is stored
    // by.
    EXPECT_EQ(lines(*w, true)[0], u"办公室,二车间|管理人员|应发合计|||01,0202|1|1"_s);

    // The picker opens on the line's departments; 取 消 changes nothing.
    messages.expectDialog(u"frmDepNameBrow"_s, [&](QDialog& d) {
        auto& picker = static_cast<frmDepNameBrow&>(d);
        EXPECT_TRUE(picker.isTicked(u"01"_s));
        EXPECT_FALSE(picker.isTicked(u"0201"_s));
        EXPECT_TRUE(picker.isTicked(u"0202"_s));
        picker.nodeClicked(picker.departmentNode(u"0201"_s));
        picker.cmdCancel()->click();
        return d.result();
    });
    w->cmdRef()->click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(lines(*w)[0], u"办公室,二车间|管理人员|应发合计||"_s);
}

// A subject may be typed as a code or a name. It is resolved to a code first and the checks apply
// to that, so the name 工行存款 is refused just like the code 100201.
TEST_P(CompositionWindowTest, TypedSubjectsAreCheckedOnTheirResolvedCode)
{
    const auto w = open(Operation::Modify);
    w->show();
    const struct
    {
        const char16_t* typed;
        const char16_t* message; // none: silent
        const char16_t* title;
        const char16_t* kept;
    } cases[] = {
        {u"6602", u"所输科目必须是明细科目", u"工资分摊提示信息", u"660201"},
        {u"100201", u"此科目为受控科目！", u"工资分摊", u"660201"},
        {u"工行存款", u"此科目为受控科目！", u"工资分摊", u"660201"}, // named, and controlled
        {u"工资", nullptr, nullptr, u"660201"},                       // two subjects of that name
        {u"  ", nullptr, nullptr, u"660201"},
        {u"999999", nullptr, nullptr, u"660201"},
        {u"职工福利", nullptr, nullptr, u"221102"}, // taken as its code
        {u"660202", nullptr, nullptr, u"660202"},
    };
    // One cell serves for all cases, so each first puts 660201 back. Otherwise the 221102 left by
    // 职工福利 would carry over, and a kept 660201 would prove nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.typed).toStdString());
        // A script for each case, so that an expectation left over from one cannot be met by the
        // next.
        ScriptedMessageService messages;
        if (c.message)
            messages.expect(QString::fromUtf16(c.message), Answer::Ok)
                .withIcon(Icon::Warning)
                .withTitle(QString::fromUtf16(c.title));
        // Reset to the loaded subject first.
        typeSubject(*w, 0, 3, u"660201"_s);
        typeSubject(*w, 0, 3, QString::fromUtf16(c.typed));
        EXPECT_TRUE(messages.verify());
        EXPECT_EQ(cell(*w, 0, 3).data().toString(), QString::fromUtf16(c.kept));
    }

    // The reference button: the chosen subject, checked as typed.
    const struct
    {
        const char16_t* chosen;
        bool controlled;
        const char16_t* kept;
    } picks[] = {{u"100201", true, u"221102"}, {u"221106", false, u"221106"}};
    // The order counts: the second round expects the picker to open on 221102, which holds only
    // because the controlled 100201 was refused in the first.
    for (const auto& p : picks) {
        SCOPED_TRACE(QString::fromUtf16(p.chosen).toStdString());
        ScriptedMessageService messages;
        messages.expectDialog(u"SubjectPickerDialog"_s, [&](QDialog& d) {
            auto& picker = static_cast<portal::SubjectPickerDialog&>(d);
            EXPECT_EQ(picker.currentCode(), u"221102"_s) << "opened on the cell's subject";
            picker.select(QString::fromUtf16(p.chosen));
            picker.accept();
            return d.result();
        });
        // Queued after the dialog because the subject is checked once the picker has closed.
        if (p.controlled)
            messages.expect(u"此科目为受控科目！"_s, Answer::Ok).withIcon(Icon::Warning);
        go(*w, 0, 4);
        w->SPGrid()->edit(cell(*w, 0, 4));
        auto* editor = w->SPGrid()->findChild<SubjectEditor*>(u"cellSubject"_s);
        ASSERT_NE(editor, nullptr);
        editor->reference->click();
        // No Enter is sent here, since the choice in the picker ends the edit. Only the deferred
        // deletion of the editor has to be carried out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(messages.verify());
        EXPECT_EQ(cell(*w, 0, 4).data().toString(), QString::fromUtf16(p.kept));
    }
}

// Department, category and item together may occur in one line only. The test tries to break this
// both ways, by changing the item of a line and by picking a department that is taken.
TEST_P(CompositionWindowTest, OverlappingDepartmentsAreRefused)
{
    ScriptedMessageService messages;
    const auto w = open(Operation::Modify);
    w->show();
    // Line 1 (二车间, 奖金) to 基本工资 would give 二车间 nothing new; add 一车间 first.
    expectPicker(messages, {u"0201"_s});
    go(*w, 1, 0);
    w->cmdRef()->click();
    EXPECT_EQ(lines(*w)[1], u"一车间,二车间|工人|奖金|500101|221102"_s);

    // A change of item that makes 一车间 overlap line 0: told, and 奖金 back.
    messages.expect(u"下列部门:一车间已做过人员类别为:工人、工资项目为:基本工资的借、贷方科目设置!"_s, Answer::Ok)
        .withIcon(Icon::Warning)
        .withTitle(u"工资管理"_s);
    choose(*w, 1, 2, u"基本工资"_s);
    EXPECT_TRUE(messages.verify());
    // The hidden item id must go back to 8 with the name; a line showing 奖金 but holding 7 would be
    // stored wrongly.
    EXPECT_EQ(lines(*w, true)[1], u"一车间,二车间|工人|奖金|500101|221102|0201,0202|2|8"_s);

    // In the picker, a department of line 0 is free for line 1 of another item.
    messages.expectDialog(u"frmDepNameBrow"_s, [&](QDialog& d) {
        auto& picker = static_cast<frmDepNameBrow&>(d);
        picker.nodeClicked(picker.departmentNode(u"01"_s));
        EXPECT_TRUE(picker.isTicked(u"01"_s));
        picker.cmdCancel()->click();
        return d.result();
    });
    go(*w, 1, 0);
    w->cmdRef()->click();
    EXPECT_TRUE(messages.verify());

    // A new line of line 0's category and item cannot take line 0's departments.
    go(*w, 2, 1);
    choose(*w, 2, 1, u"工人"_s);
    EXPECT_EQ(at(*w), u"2,0"_s) << "its departments are still missing";
    choose(*w, 2, 2, u"基本工资"_s);
    EXPECT_EQ(at(*w), u"2,0"_s);
    messages.expectDialog(u"frmDepNameBrow"_s, [&](QDialog& d) {
        auto& picker = static_cast<frmDepNameBrow&>(d);
        picker.nodeClicked(picker.departmentNode(u"0201"_s));
        EXPECT_FALSE(picker.isTicked(u"0201"_s));
        EXPECT_EQ(picker.sNodeKey, u"0201"_s);
        picker.nodeClicked(picker.departmentNode(u"0202"_s));
        EXPECT_TRUE(picker.isTicked(u"0202"_s));
        picker.cmdOK()->click();
        return d.result();
    });
    // Raised by the click on 0201 inside the picker, so it follows the dialog in the script
    // although the dialog has not yet closed.
    messages.expect(u"此部门已做过对于当前人员类别\n和工资项目的借、贷方设置!"_s, Answer::Ok)
        .withIcon(Icon::Warning)
        .withTitle(u"工资管理"_s);
    w->cmdRef()->click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(lines(*w)[2], u"二车间|工人|基本工资||"_s);
}

// Deletes through the menu action until only the empty line is left. The action works on the
// current line, so each step depends on where the previous one left the current cell.
TEST_P(CompositionWindowTest, ThePopupDeletesALineButNotTheEmptyOne)
{
    ScriptedMessageService messages;
    const auto w = open(Operation::Modify);
    w->show();
    // A right click makes the cell under the mouse current.
    const QRect second = w->SPGrid()->visualRect(cell(*w, 1, 2));
    // The event goes to the viewport, where an item view receives its mouse input, with a position
    // in viewport coordinates.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(second.center()), w->SPGrid()->viewport()->mapToGlobal(QPointF(second.center())),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(w->SPGrid()->viewport(), &right);
    EXPECT_EQ(at(*w), u"1,2"_s);
    EXPECT_EQ(w->mnu_delete()->text(), u"删除当前行(&D)"_s);
    // The right click has opened the menu; it is closed here and the action is triggered directly.
    w->popup()->hide();

    const auto question = [&](Answer answer) {
        expectQuestion(messages, u"确认要删除当前行吗？"_s, answer, Icon::Warning, Buttons::OkCancel);
    };
    // Cancel comes first, to show that the answer decides: the two lines and the empty one are
    // still there.
    question(Answer::Cancel);
    w->mnu_delete()->trigger();
    EXPECT_EQ(lines(*w).size(), 3);
    question(Answer::Ok);
    w->mnu_delete()->trigger();
    EXPECT_EQ(lines(*w), (QStringList{u"办公室,一车间|工人|基本工资|660201|221102"_s, u"||||"_s}));
    EXPECT_TRUE(messages.verify());

    // The last line goes too, and 完 成 with it.
    go(*w, 0, 0);
    question(Answer::Ok);
    w->mnu_delete()->trigger();
    EXPECT_EQ(lines(*w), QStringList{u"||||"_s});
    EXPECT_FALSE(w->cmdfin()->isEnabled());
    EXPECT_TRUE(messages.verify());
    // No line is current now: nothing is asked.
    w->mnu_delete()->trigger();
    EXPECT_TRUE(messages.verify());
}

TEST_P(CompositionWindowTest, ALongCellTextShowsInItsOwnBox)
{
    // Lengthens a department name until the cell can no longer show it. This comes before the
    // window is opened, as the window takes the names when it loads.
    exec(u"UPDATE Department SET cDepName = '第一生产车间装配工段' WHERE cDepCode = '0201'"_s);
    ScriptedMessageService messages;
    const auto w = open(Operation::Modify);
    w->show();
    // The box reacts to the release of the mouse button, so the cell is made current and only a
    // release is sent.
    const auto click = [&](const QModelIndex& index) {
        const QPoint p = w->SPGrid()->visualRect(index).center();
        go(*w, index.row(), index.column());
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(p), w->SPGrid()->viewport()->mapToGlobal(QPointF(p)),
                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w->SPGrid()->viewport(), &up);
    };
    click(cell(*w, 0, 0));
    EXPECT_TRUE(w->txtLong()->isVisible());
    EXPECT_EQ(w->txtLong()->text(), u"办公室,第一生产车间装配工段"_s);
    screenshot(*w, u"frmWjsumCfg_longtext"_s);
    // Moving to a cell whose text fits hides the box again.
    click(cell(*w, 0, 3));
    EXPECT_FALSE(w->txtLong()->isVisible()) << "a subject fits its column";
    EXPECT_TRUE(messages.verify());
}

// The wizard from the type list: 增加 through both steps, back once with a new ratio.
TEST_P(CompositionWindowTest, AddingGoesBackAndForthAndSavesTheLinesWithTheLastRatio)
{
    ScriptedMessageService messages;
    frmAddFTName typeList(site);
    // Queues one visit to step 1 and checks the ratio it opens with. The arguments are captured by
    // value because the handler runs after this lambda has returned.
    const auto step1 = [&](const QString& ratio, const QString& shownRatio, const QString& name = u"教育经费"_s) {
        messages.expectDialog(u"frmJTBL"_s, [&, ratio, shownRatio, name](QDialog& d) {
            auto& s = static_cast<frmJTBL&>(d);
            EXPECT_EQ(s.txtJTBL()->text(), shownRatio);
            s.txt_typeset()->setText(name);
            s.txtJTBL()->setText(ratio);
            s.cmdOK()->click();
            return d.result();
        });
    };
    // The whole script is queued first and then runs inside one click on 增加: step 1, step 2, the
    // picker, step 1 again, step 2 again. The second step 1 opens with the 10% entered before, not
    // with the initial 100%.
    step1(u"10%"_s, u"100%"_s);
    messages.expectDialog(u"frmWjsumCfg"_s, [&](QDialog& d) {
        auto& w = static_cast<frmWjsumCfg&>(d);
        newLine(w, u"660202"_s, u"221106"_s);
        w.cmdPre()->click();
        return d.result();
    });
    // The picker opens while the handler above is running, from newLine(), so its place in the
    // script is after step 2 and before the return to step 1.
    expectPicker(messages, {u"01"_s, u"0201"_s, u"0202"_s}, u"frmDepNameBrow"_s);
    step1(u"12.5%"_s, u"10%"_s);
    messages.expectDialog(u"frmWjsumCfg"_s, [&](QDialog& d) {
        auto& w = static_cast<frmWjsumCfg&>(d);
        // The line entered before going back is still there, so 上一步 keeps the composition window
        // waiting instead of discarding it.
        EXPECT_EQ(lines(w), (QStringList{u"办公室,一车间,二车间|管理人员|应发合计|660202|221106"_s, u"||||"_s}));
        w.cmdfin()->click();
        return d.result();
    });
    typeList.cmdAdd()->click();
    EXPECT_TRUE(messages.verify());
    // One line with three departments is stored as three rows with the same category, item and
    // subjects. The new type has taken id 3, the next after the two present.
    EXPECT_EQ(stored(3), (QStringList{u"01 1 1 660202 221106"_s, u"0201 1 1 660202 221106"_s,
                                      u"0202 1 1 660202 221106"_s}))
        << "the first category and the first number item";
    EXPECT_EQ(typeRow(3), u"教育经费 12.5 3"_s);
    EXPECT_EQ(typeList.lstMsg()->currentItem()->text(), u"教育经费"_s);
    EXPECT_EQ(typeList.lstMsg()->currentItem()->data(Qt::UserRole).toInt(), 3);
    EXPECT_EQ(typeList.lstRate()->currentItem()->text(), u"12.5%"_s);
    // The shared state has to be empty after finishing, or the next 增加 would start as if coming
    // back from step 2.
    EXPECT_EQ(site.typeWizard.iCurrentOperation, Operation::None);
    EXPECT_FALSE(site.typeWizard.gbFtBack);
    EXPECT_TRUE(site.composition.isNull());

    // Back, then 取消 in step 1: the waiting step 2 closes and nothing is saved.
    step1(u"5%"_s, u"100%"_s, u"工会经费"_s);
    messages.expectDialog(u"frmWjsumCfg"_s, [&](QDialog& d) {
        auto& w = static_cast<frmWjsumCfg&>(d);
        newLine(w, u"660202"_s, u"221106"_s);
        w.cmdPre()->click();
        return d.result();
    });
    expectPicker(messages, {u"01"_s});
    messages.expectDialog(u"frmJTBL"_s, [](QDialog& d) {
        static_cast<frmJTBL&>(d).cmdCancel()->click();
        return d.result();
    });
    typeList.cmdAdd()->click();
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(site.composition.isNull());
    EXPECT_EQ(site.typeWizard.iCurrentOperation, Operation::None);
    // Still the two types of the fixture and the one added above; the cancelled type left neither
    // a name nor rows.
    EXPECT_EQ(typeList.lstMsg()->count(), 3);
    EXPECT_EQ(stored(4), QStringList());
}

// Changes both parts of a type in one pass, its ratio in step 1 and its lines in step 2, and
// checks that the old rows are replaced and not added to.
TEST_P(CompositionWindowTest, ModifyingReplacesTheTypesRowsAndRatio)
{
    ScriptedMessageService messages;
    frmAddFTName typeList(site);
    typeList.lstMsg()->setCurrentRow(1);
    messages.expectDialog(u"frmJTBL"_s, [](QDialog& d) {
        auto& s = static_cast<frmJTBL&>(d);
        s.txtJTBL()->setText(u"15%"_s);
        s.cmdOK()->click();
        return d.result();
    });
    messages.expectDialog(u"frmWjsumCfg"_s, [&](QDialog& d) {
        auto& w = static_cast<frmWjsumCfg&>(d);
        // Queued inside the handler, so it is in the script just before the deletion asks for it.
        messages.expect(u"确认要删除当前行吗？"_s, Answer::Ok);
        go(w, 0, 1);
        w.mnu_delete()->trigger();
        // After the deletion the 二车间 line has moved up to index 0. The change to 基本工资 is accepted,
        // as the line now holds 二车间 alone and no other line is left to overlap with.
        choose(w, 0, 2, u"基本工资"_s);
        w.cmdfin()->click();
        return d.result();
    });
    typeList.CmdEdit()->click();
    EXPECT_TRUE(messages.verify());
    // The three rows of the fixture have given way to one, which keeps its subjects and has item 7
    // instead of 8.
    EXPECT_EQ(stored(2), QStringList{u"0202 2 7 500101 221102"_s});
    EXPECT_EQ(typeRow(2), u"福利费 15 2"_s);
    EXPECT_EQ(typeList.lstRate()->item(1)->text(), u"15%"_s);
}

// An incomplete line can be continued or dropped. The answer is tried for 完 成 with other lines
// present, for 完 成 with none, and for 上一步.
TEST_P(CompositionWindowTest, FinishingAsksAboutAnIncompleteLine)
{
    const auto w = open(Operation::Modify);
    w->show();
    go(*w, 2, 0); // a new line, no departments
    ScriptedMessageService messages;
    const auto question = [&](Answer answer) {
        expectQuestion(messages, u"是否继续未完成的设置?"_s, answer, Icon::Question, Buttons::YesNo);
    };
    question(Answer::Yes);
    w->cmdfin()->click();
    EXPECT_TRUE(w->isVisible());
    // Yes returns to the first missing cell. The three stored rows are as before, so nothing was
    // saved on the way.
    EXPECT_EQ(at(*w), u"2,0"_s);
    EXPECT_EQ(stored(2).size(), 3);

    // No: the line goes and the rest is saved.
    question(Answer::No);
    w->cmdfin()->click();
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(w->saved());
    EXPECT_EQ(stored(2), (QStringList{u"01 2 7 660201 221102"_s, u"0201 2 7 660201 221102"_s,
                                      u"0202 2 8 500101 221102"_s}));

    // With no line left, 完 成 closes without saving; so does 取 消.
    const auto added = open(Operation::Add);
    added->show();
    go(*added, 0, 0);
    question(Answer::No);
    // Dropping the only line leaves nothing to store, so the window closes as if cancelled: no
    // type 3 is created and the wizard state is cleared.
    added->cmdfin()->click();
    EXPECT_TRUE(messages.verify());
    EXPECT_FALSE(added->saved());
    EXPECT_FALSE(added->isVisible());
    EXPECT_EQ(typeRow(3), QString());
    EXPECT_EQ(site.typeWizard.iCurrentOperation, Operation::None);

    // 上一步 on an incomplete line asks in the full-width question form.
    const auto back = open(Operation::Add);
    back->show();
    go(*back, 0, 0);
    // This text ends in the full-width ？ where 完 成 uses ?. The script compares the text, so the
    // two questions cannot share one string.
    expectQuestion(messages, u"是否继续未完成的设置？"_s, Answer::Yes, Icon::Question, Buttons::YesNo);
    back->cmdPre()->click();
    // While the operator chooses to continue, the wizard must not yet be marked as going back, or
    // step 1 would open over an unfinished line.
    EXPECT_FALSE(site.typeWizard.gbFtBack);
    EXPECT_TRUE(back->isVisible());
    messages.expect(u"是否继续未完成的设置？"_s, Answer::No);
    back->cmdPre()->click();
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(site.typeWizard.gbFtBack);
    EXPECT_FALSE(back->isVisible());
    // The incomplete line is dropped before going back, so it will not reappear when step 2 is
    // shown again.
    EXPECT_EQ(back->editor().bodyCount(), 0);
}

// Lets the database refuse the update of the type row and checks that the composition rows are
// unchanged too, so the two are stored together or not at all.
TEST_P(CompositionWindowTest, AFailingSaveIsToldAndWritesNothing)
{
    // Both databases get a trigger that fails with the same text. SQLite can raise the error in
    // the trigger body; PostgreSQL needs a trigger function for it.
    if (isSqlite()) {
        exec(u"CREATE TRIGGER refuse_type BEFORE UPDATE ON WA_FTName BEGIN SELECT RAISE(ABORT, '被锁'); END"_s);
    } else {
        exec(u"CREATE FUNCTION refuse_type() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION '被锁'; END $$ "
             "LANGUAGE plpgsql"_s);
        exec(u"CREATE TRIGGER refuse_type BEFORE UPDATE ON WA_FTName FOR EACH ROW EXECUTE FUNCTION refuse_type()"_s);
    }
    const auto w = open(Operation::Modify);
    // A new ratio and, below, a deleted line, so that a partial save would show in either table.
    site.typeWizard.gcFtRatio = u"20%"_s;
    w->show();
    ScriptedMessageService messages;
    messages.expect(u"确认要删除当前行吗？"_s, Answer::Ok);
    go(*w, 0, 1);
    w->mnu_delete()->trigger();
    messages.expect(u"数据错误,未被成功保存!"_s, Answer::Ok).withIcon(Icon::Critical).withTitle(u"工资管理"_s);
    w->cmdfin()->click();
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->saved());
    // The three rows and the ratio 14 are the fixture's own values. The window stays open with the
    // edit, so the operator can try again or cancel.
    EXPECT_EQ(stored(2).size(), 3);
    EXPECT_EQ(typeRow(2), u"福利费 14 2"_s);
}

WJ_INSTANTIATE_DB_TEST(CompositionWindowTest);

} // namespace
} // namespace wj::allocation::test
