/*
 * Exercises the wage table editor from loading a definition to saving it, then the item pickers
 * and the regeneration of whole tables. The fixture seeds the definitions of category 001. A test
 * usually rewrites a table's columns first and opens an editor afterwards, because the editor
 * works on what it read at loading. Edits stay in the editor's grid until save, so results are
 * checked twice, in the grid and in the stored rows. Failures are provoked by triggers that make
 * the database refuse one kind of statement, which shows what a half-finished save or rebuild
 * leaves behind.
 */
#include "platform/text/gbktext.h"
#include "reports/manager/regenerate.h"
#include "reports/manager/tableeditor.h"
#include "reports/manager/tableuse.h"
#include "reports/manager/tests/reportsfixture.h"
#include "shell/layoutstore.h"

namespace wj::reports::test {
namespace {

using Icon = shell::Notifier::Icon;

// The editor's longer messages separate their sentences by an empty line, so expected texts are
// joined with this and compared in full.
const QString kBreak = u"\n\n"_s;

// Database fixture shared by the editor and regeneration tests. Its helpers write rows directly,
// past the editor, so a test can also store definitions the editor would refuse.
class TableEditorTest : public ReportsTest
{
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        // A skip in the base SetUp only returns from that function. Without this test the code
        // below would go on without a usable database.
        if (IsSkipped())
            return;
        for (const db::TableDef& t : shell::LayoutStore::tables())
            ASSERT_TRUE(db().createTable(t));
        // Seeds the tables whose numbers the tests use literally, such as 3 for 工资卡 or 6 for the
        // table grouped by 部门 and 人员类别.
        ASSERT_OK(TableDefinitions(db()).initialise(u"001"_s));
    }

    // An editor over table id, loaded with its stored name.
    std::unique_ptr<TableEditor> editor(int table)
    {
        // Loading takes the name as well as the number, so the name is read from the row first. A
        // test that renames a table must therefore do so before it calls this. The load is only an
        // EXPECT because an ASSERT cannot be used in a function that returns a value.
        auto e = std::make_unique<TableEditor>(db(), u"001"_s, table);
        const QString name =
            db().scalar(u"SELECT cWjBName FROM WA_WjBName WHERE cWjGradeNum = '001' AND iWjBName_id = ?"_s, {table})
                .valueOr()
                .toString();
        EXPECT_OK(e->load(name));
        return e;
    }

    // Replaces the columns of a table by "title=expression" entries (width 8).
    void define(int table, const QStringList& columns)
    {
        // The old rows go first, so the given list is the whole definition; an empty list leaves a
        // table that has a name and no columns. An editor opened earlier does not see the change.
        ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjBItemTitle WHERE cWjGradeNum = '001' AND iWjBName_id = ?"_s,
                                 {table}));
        // Only the first = separates title and expression. "=扣款" gives an empty title, and " =扣款"
        // a title of one blank, which the definition check also has to treat as empty.
        for (const QString& c : columns)
            column(table, c.section(u'=', 0, 0), c.section(u'=', 1));
    }

    static QStringList titles(const TableEditor& e)
    {
        QStringList out;
        for (const EditorColumn& c : e.columns())
            out << c.title;
        return out;
    }

    // A table use of a workstation; runs named "dead" are gone.
    TableUse use(const QString& machine)
    {
        // The run tag is built from the machine name: "pc-2" becomes "pc-2-run", which the
        // callback reports as alive. Only a tag that begins with "dead" counts as gone.
        return TableUse(db(), u"001"_s, machine, machine + u"-run"_s,
                        [](const QString&, const QString& tag) { return !tag.startsWith(u"dead"_s); });
    }

    // From now on the database refuses the statement on the table's rows (those
    // meeting the condition on OLD, when given) with the reason "refused by test".
    void refuse(const QString& table, const QString& statement, const QString& oldCondition = {})
    {
        // The trigger is named after the statement alone. On SQLite, where trigger names are
        // unique in the whole database, a test can refuse each kind of statement once.
        const QString trigger = u"refuse_"_s + statement.toLower();
        if (isSqlite()) {
            // The condition is appended directly to "OLD.", so it must begin with a column name:
            // "ctblNum = 2" becomes WHEN OLD.ctblNum = 2. An INSERT has no OLD row and must be
            // refused without a condition.
            const QString when = oldCondition.isEmpty() ? QString() : u" WHEN OLD."_s + oldCondition;
            ASSERT_TRUE(db().execute(u"CREATE TRIGGER "_s + trigger + u" BEFORE "_s + statement + u" ON "_s + table +
                                     when + u" BEGIN SELECT RAISE(ABORT, 'refused by test'); END"_s));
            return;
        }
        // PostgreSQL wants the WHEN condition in parentheses, and a trigger there calls a function
        // instead of carrying its own statements.
        const QString when = oldCondition.isEmpty() ? QString() : u" WHEN (OLD."_s + oldCondition + u')';
        // The function body is itself a quoted string, hence the doubled quotes around the
        // message. OR REPLACE lets several refusals in one test share the function.
        ASSERT_TRUE(db().execute(u"CREATE OR REPLACE FUNCTION refuse_by_test() RETURNS trigger AS "
                                 "'BEGIN RAISE EXCEPTION ''refused by test''; END' LANGUAGE plpgsql"_s));
        ASSERT_TRUE(db().execute(u"CREATE TRIGGER "_s + trigger + u" BEFORE "_s + statement + u" ON "_s + table +
                                 u" FOR EACH ROW"_s + when + u" EXECUTE FUNCTION refuse_by_test()"_s));
    }
};

// ---- the grid's texts and the split of an expression (no database) ----

TEST(TableEditorTexts, ExpressionsSplitAndJoinAsTheWorkTableReadsThem)
{
    // A term belongs to the sign before it, and a first term without a sign is added. "-Y"
    // therefore has no add term at all, while "X-Y" has one of each.
    struct Case
    {
        QString expression;
        QStringList add, subtract;
    } cases[] = {
        {u"基本工资+奖金-扣款-代扣税"_s, {u"基本工资"_s, u"奖金"_s}, {u"扣款"_s, u"代扣税"_s}},
        {u"人员编号"_s, {u"人员编号"_s}, {}},
        {u"X-Y"_s, {u"X"_s}, {u"Y"_s}},
        {u"-Y"_s, {}, {u"Y"_s}},
        {u""_s, {}, {}},
        {u" "_s, {}, {}}, // the blank an empty column is saved as
    };
    for (const Case& c : cases) {
        const ExpressionTerms t = splitExpression(c.expression);
        EXPECT_EQ(t.add, c.add) << c.expression.toStdString();
        EXPECT_EQ(t.subtract, c.subtract) << c.expression.toStdString();
    }
    // Without add terms the first subtract term is written bare. Joining and splitting are then no
    // round trip: X and Y, both subtracted, become "X-Y" and are read back as X added and Y
    // subtracted.
    EXPECT_EQ(joinExpression({u"A"_s, u"B"_s}, {u"C"_s}), u"A+B-C"_s);
    EXPECT_EQ(joinExpression({}, {u"X"_s, u"Y"_s}), u"X-Y"_s) << "no sign before the first subtract term";

    QString many;
    // Builds a0+a1+...+a104, which is 105 terms. The split keeps 100 add terms and drops the rest
    // without an error.
    for (int i = 0; i < 105; ++i)
        many += (i ? u"+"_s : QString()) + u"a"_s + QString::number(i);
    EXPECT_EQ(splitExpression(many).add.size(), 100);
}

TEST(TableEditorTexts, TitleAndWidthEditorsKeepTheirLimits)
{
    EXPECT_EQ(cleanTitle(u"基本'工资|"_s), u"基本工资"_s) << "' and | never enter a title";
    // The limit counts GBK bytes, not characters. Ten Chinese characters take two bytes each and
    // fill the 20, so the eleventh character is the one cut off.
    const QString twentyOne = u"一二三四五六七八九十a"_s; // 21 bytes
    EXPECT_EQ(text::ansiLen(cleanTitle(twentyOne)), 20);
    EXPECT_EQ(cleanTitle(twentyOne), u"一二三四五六七八九十"_s);

    // A width above 20 is replaced by the limit, written with a leading blank. Exactly 20 is
    // within the limit and comes back as typed, without the blank.
    EXPECT_EQ(limitWidth(u"25"_s), u" 20"_s);
    EXPECT_EQ(limitWidth(u"20"_s), u"20"_s);
    // The first argument is the key pressed, the second the text already in the field. The point
    // is thus accepted after "1" but not after "1.5".
    EXPECT_TRUE(widthAccepts(u'7', u"1"_s));
    EXPECT_TRUE(widthAccepts(u'.', u"1"_s));
    EXPECT_FALSE(widthAccepts(u'.', u"1.5"_s)) << "one point only";
    EXPECT_FALSE(widthAccepts(u'\b', u"12"_s)) << "Backspace is refused";
    EXPECT_FALSE(widthAccepts(u'a', u""_s));
    // A one-digit width is padded with a blank in front. Reading it back ignores the padding, and
    // an empty field counts as 0.
    EXPECT_EQ(widthText(6), u" 6"_s);
    EXPECT_EQ(widthValue(u" 12"_s), 12);
    EXPECT_EQ(widthValue(u""_s), 0);
}

// ---- loading, adding and deleting ----

TEST_P(TableEditorTest, LoadsTheTableWithItsKindColumnsAndFirstColumnContent)
{
    // Loading makes the first column current and fills the add list from its expression, so the
    // list and its caption are right before any setCurrent call.
    const auto e = editor(1);
    EXPECT_EQ(e->name(), u"工资发放签名表"_s);
    EXPECT_TRUE(e->MXBHZB());
    EXPECT_EQ(e->kindText(), u"明细表"_s);
    EXPECT_EQ(e->columns().first().width, u" 6"_s);
    EXPECT_EQ(titles(*e).last(), u"签名"_s);
    EXPECT_EQ(e->current(), 0);
    EXPECT_EQ(e->List1(), QStringList{u"人员编号"_s});
    EXPECT_EQ(e->contentCaption(), u"栏目'人员编号'的内容"_s);
    EXPECT_EQ(e->numofwjitem(), 10);
    // Position 6 is the seventh item: the three totals, the two 扣零 items and 代扣税 come before 基本工资.
    EXPECT_EQ(e->tblitem().at(6).name, u"基本工资"_s) << "items in item order";

    EXPECT_EQ(editor(4)->kindText(), u"汇总表"_s);
}

TEST_P(TableEditorTest, AddingPutsAnEightWideColumnAfterTheCurrentOne)
{
    const auto e = editor(3);
    e->setCurrent(1);
    // The new column goes directly behind the current one and becomes current itself: with row 1
    // current it lands in row 2, and later columns move down by one.
    const int row = e->addColumn();
    EXPECT_EQ(row, 2);
    EXPECT_EQ(e->current(), 2);
    EXPECT_EQ(e->columns()[2].width, u" 8"_s);
    EXPECT_TRUE(e->columns()[2].title.isEmpty());
    // With the last row current, the returned index equals the new size minus one, so nothing is
    // left behind the added column.
    e->setCurrent(int(e->columns().size()) - 1);
    const int last = e->addColumn();
    EXPECT_EQ(last, int(e->columns().size()) - 1) << "after the last row it goes at the end";

    // Without any column there is no current one to insert after. The call then returns -1 and
    // leaves the grid empty, so a caller must test the result before using it as a row.
    define(4, {});
    const auto empty = editor(4);
    EXPECT_EQ(empty->addColumn(), -1) << "a table without columns takes none";
    EXPECT_TRUE(empty->columns().isEmpty());
}

TEST_P(TableEditorTest, DeleteRefusalsAndQuestionsInTheirOrder)
{
    // A case with a refusal text expects no deletion at all. An empty refusal means that deletion
    // is possible and the question must match instead.
    struct Case
    {
        int table;
        QStringList columns;
        int current;
        QString refusal;
        QString question;
    };
    // Table 1 needs 人员编号 in its first column, so deleting that column is allowed but the question
    // warns what the new first column has to contain.
    const QString firstDetail = QStringList{u"您将要删除的是该工资表的有特定意义的第一栏。"_s,
                                            u"您可以删除它，但是为了构成一个有效的工资表，"_s,
                                            u"您必须确保它的第一栏的内容是 '人员编号'。"_s,
                                            u"您确定要删除这一栏目吗？"_s}
                                    .join(kBreak);
    // The same warning for table 6, which names 部门 or 人员类别 as the content the first column must
    // have.
    const QString firstSummary = QStringList{u"您将要删除的是该工资表的有特定意义的第一栏。"_s,
                                             u"您可以删除它，但是为了构成一个有效的工资表，"_s,
                                             u"您必须确保它的第一栏的内容是 '部门' 或 '人员类别'。"_s,
                                             u"您确定要删除这一栏目吗？"_s}
                                     .join(kBreak);
    // The least number of columns depends on the table and on the contents. Table 6 with 部门 and
    // 人员类别 in front must keep three, so deleting 人数 is refused. With 奖金 in second place the same
    // deletion leaves two columns and is only asked about. A first column brings the long warning
    // in tables 1 and 6, but the plain question in tables 4 and 5.
    const Case cases[] = {
        {1, {u"人员编号=人员编号"_s, u"姓名=姓名"_s}, 1, u"您必须确保此工资表至少有两个栏目。"_s, {}},
        {6, {u"部门=部门"_s, u"人员类别=人员类别"_s, u"人数=人数"_s}, 2,
         u"当前两栏目的内容分别为'部门'和'人员类别'时，"_s + kBreak + u"此工资表应至少有三个栏目!"_s, {}},
        {6, {u"部门=部门"_s, u"奖金=奖金"_s, u"人数=人数"_s}, 2, {}, u"您确定要删除'人数'这一栏目吗？"_s},
        {6, {u"部门=部门"_s, u"奖金=奖金"_s}, 1, u"此工资表应至少有两个栏目!"_s, {}},
        {3, {u"奖金=奖金"_s}, 0, u"此工资表应至少有一个栏目!"_s, {}},
        {3, {u"奖金=奖金"_s, u"=扣款"_s}, 1, {}, u"您确定要删除这一未命名的栏目吗？"_s},
        {1, {u"人员编号=人员编号"_s, u"姓名=姓名"_s, u"奖金=奖金"_s}, 0, {}, firstDetail},
        {4, {u"部门=部门"_s, u"奖金=奖金"_s, u"扣款=扣款"_s}, 0, {}, u"您确定要删除'部门'这一栏目吗？"_s},
        {5, {u"人员类别=人员类别"_s, u"奖金=奖金"_s}, 0, {}, u"您确定要删除'人员类别'这一栏目吗？"_s},
        {6, {u"人员类别=人员类别"_s, u"部门=部门"_s, u"人数=人数"_s}, 0, {}, firstSummary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns.join(u',').toStdString());
        define(c.table, c.columns);
        const auto e = editor(c.table);
        e->setCurrent(c.current);
        // The check only answers and leaves the grid alone. Asking the user and calling
        // deleteCurrent are the caller's part.
        const DeleteCheck check = e->checkDelete();
        if (!c.refusal.isEmpty()) {
            ASSERT_TRUE(check.refusal);
            // The ASSERT before this keeps an empty optional from being dereferenced here.
            EXPECT_EQ(*check.refusal, (EditorMessage{c.refusal, Icon::Warning, u"工资表"_s}));
        } else {
            EXPECT_FALSE(check.refusal);
            EXPECT_EQ(check.question, c.question);
        }
    }
}

TEST_P(TableEditorTest, DeletingMakesTheNextOrLastColumnCurrent)
{
    define(3, {u"A=基本工资"_s, u"B=奖金"_s, u"C=扣款"_s});
    const auto e = editor(3);
    // Deleting B at row 1 moves C up into row 1, which stays current, and the add list changes to
    // C's 扣款. Deleting C then leaves nothing at row 1, so the row before it becomes current.
    e->setCurrent(1);
    e->deleteCurrent();
    EXPECT_EQ(titles(*e), (QStringList{u"A"_s, u"C"_s}));
    EXPECT_EQ(e->current(), 1);
    EXPECT_EQ(e->List1(), QStringList{u"扣款"_s});
    e->deleteCurrent();
    EXPECT_EQ(e->current(), 0);
    // One column is left. deleteCurrent was called twice above without a check, so the minimum is
    // enforced here by checkDelete and not by the deletion.
    EXPECT_TRUE(e->checkDelete().refusal) << "工资卡 keeps one column";
}

// ---- the definition check ----

TEST_P(TableEditorTest, EveryDefinitionRuleSaysWhyWithItsIconAndTitle)
{
    // moduleTitle picks the window title of the expected message: 工资管理 when it is set, otherwise
    // 工资表.
    struct Case
    {
        int table;
        QStringList columns;
        QString text;
        bool moduleTitle = false;
    };
    // Composes the two-part message shared by the rules that prescribe the content of the first or
    // second column.
    const auto only = [](const QString& which, const QString& what) -> QString {
        return u"此工资表的"_s + which + kBreak + u"只能是"_s + what + u"!"_s;
    };
    // Names first, on the seeded table 1: empty, 29 bytes and another table's are refused, 28 bytes pass.
    const auto e = editor(1);
    EXPECT_FALSE(e->CheckTableDef()) << "the seeded table passes";
    // Read together with the texts below by position. The blank name shows that blanks do not
    // count as a name, and the fourth name pairs with an empty text, which stands for no message.
    const QStringList names{u" "_s, u"一二三四五六七八九十一二三四a"_s, u"工资卡"_s, u"一二三四五六七八九十一二三四"_s};
    const QStringList texts{u"工资表名字不能为空!"_s, u"工资表名字太长，不能超过14个汉字！"_s, u"工资表名字无效!"_s, {}};
    for (qsizetype i = 0; i < names.size(); ++i) {
        // The name is changed in the editor only. Nothing is saved between the rounds, so each
        // name is checked against the same stored tables.
        e->setName(names[i]);
        const std::optional<EditorMessage> m = e->CheckTableDef();
        EXPECT_EQ(m ? m->text : QString(), texts[i]) << names[i].toStdString();
    }

    // The check reports one message, so the order of the rules shows when a definition breaks
    // several. Table 6 with 人员类别 before 部门 is told about its first column. Titles are compared
    // trimmed: "奖金" and " 奖金 " are duplicates. In table 10, 人员类别 may stand in one of the first two
    // columns but not in a later one. A text item such as 备注 cannot be part of a sum, and a
    // summary table takes no 人员编号.
    const Case cases[] = {
        {3, {u"奖金=奖金"_s, u" 奖金 =扣款"_s}, u"工资表中的栏目'奖金'不能重名!"_s},
        {6, {u"人员类别=人员类别"_s, u"部门=部门"_s, u"人数=人数"_s}, only(u"第一栏的内容"_s, u"'部门'"_s)},
        {6, {u"部门=部门"_s}, u"此工资表应至少有两个栏目!"_s},
        {6, {u"部门=部门"_s, u"奖金=奖金"_s}, only(u"第二栏的内容"_s, u"'人员类别'"_s)},
        {6, {u"部门=部门"_s, u"人员类别=人员类别"_s},
         u"当前两栏目的内容分别为'部门'和'人员类别'时，"_s + kBreak + u"此工资表应至少有三个栏目!"_s},
        {1, {u"姓名=姓名"_s, u"人员编号=人员编号"_s}, only(u"第一栏的内容"_s, u"'人员编号'"_s)},
        {1, {u"人员编号=人员编号"_s}, u"此工资表应至少有两个栏目!"_s},
        {4, {u"奖金=奖金"_s}, u"此工资表应至少有两个栏目!"_s},
        {10, {u"奖金=奖金"_s, u"部门=部门"_s}, only(u"第一栏的内容"_s, u"'部门'或'人员类别'"_s)},
        {10, {u"部门=部门"_s, u"部门2=部门"_s, u"奖金=奖金"_s}, u"此工资表的前两栏的内容"_s + kBreak + u"不能相同!"_s},
        {10, {u"部门=部门"_s, u"类别=人员类别"_s, u"类别2=人员类别"_s},
         u"此工资表的栏目'类别2 '的内容"_s + kBreak + u"不能为'人员类别'!"_s},
        {3, {u"奖金=奖金"_s, u" =扣款"_s}, u"栏目名称不能为空！"_s, true},
        {3, {u"奖金=奖金"_s, u"X=奖金+备注"_s}, u"栏目'X'的加减项选择不正确!"_s, true},
        {4, {u"奖金=奖金"_s, u"X=人员编号"_s}, u"栏目'X'的加减项选择不正确!"_s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::number(c.table).toStdString() + " " + c.columns.join(u',').toStdString());
        // Rewriting the table before each editor is opened keeps the cases independent, although
        // several of them use the same table number.
        define(c.table, c.columns);
        const auto table = editor(c.table);
        const std::optional<EditorMessage> m = table->CheckTableDef();
        ASSERT_TRUE(m);
        EXPECT_EQ(*m, (EditorMessage{c.text, Icon::Information, c.moduleTitle ? u"工资管理"_s : u"工资表"_s}));
    }
}

TEST_P(TableEditorTest, NamesAreFreeWhenOnlyTheTableItselfBearsThem)
{
    // The name is bound as a parameter here, so the apostrophes reach the row unchanged.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjBName SET cWjBName = ? WHERE cWjGradeNum = '001' AND iWjBName_id = 3"_s,
                             {u"O'Brien's 卡"_s}));
    const auto card = editor(3);
    EXPECT_TRUE(card->IsTableNameFree(u"O'Brien's 卡"_s)) << "an apostrophe is an ordinary character";
    // The search leaves out the editor's own table, so a table may keep its name or change only
    // its letter case. For table 1 the same name is taken, again regardless of case.
    EXPECT_TRUE(card->IsTableNameFree(u" o'brien's 卡 "_s)) << "trimmed, any letter case";
    EXPECT_FALSE(editor(1)->IsTableNameFree(u"o'brien's 卡"_s));
    EXPECT_TRUE(editor(1)->IsTableNameFree(u"新名字"_s));
    EXPECT_FALSE(card->CheckTableDef());
}

// ---- saving ----

TEST_P(TableEditorTest, SaveRefusesBeforeWritingAnything)
{
    // 签名 current: no add term.
    auto signature = editor(1);
    // Saving requires an add term in the current column, and the expression of 签名 is Null. Which
    // column is current therefore decides whether a save is refused.
    signature->setCurrent(int(signature->columns().size()) - 1);
    EXPECT_EQ(signature->save(), SaveOutcome::Refused);
    EXPECT_EQ(signature->message(), (EditorMessage{u"没有相加项!"_s, Icon::Information, u"工资表"_s}));
    // The subtract picker has the same precondition and reports it in the same words.
    EXPECT_EQ(signature->checkSubtractPick(), signature->message());

    // A 255-byte expression.
    const auto card = editor(3);
    // 8 bytes for 基本工资, 3 times 9 for "+基本工资" and 44 times 5 for "+奖金" make 8 + 27 + 220 = 255,
    // which is already too long.
    QString long255 = u"基本工资"_s + u"+基本工资"_s.repeated(3) + u"+奖金"_s.repeated(44);
    ASSERT_EQ(text::ansiLen(long255), 255);
    card->setTitle(1, u"长"_s);
    card->setExpression(1, long255);
    // Row 0 is still current and has an add term, so the save gets as far as the lengths. These
    // are checked for other columns than the current one too, and the message names the column by
    // its title.
    EXPECT_EQ(card->save(), SaveOutcome::Refused);
    EXPECT_EQ(card->message(), (EditorMessage{u"[长] 的表达式超长!"_s, Icon::Warning, u"工资管理"_s}));

    // A table without columns.
    define(7, {});
    // With no columns there is no add term either, so the same rule stops the save before it
    // writes. The row with the table's name must survive as well.
    const auto empty = editor(7);
    EXPECT_EQ(empty->save(), SaveOutcome::Refused);
    EXPECT_EQ(empty->message().text, u"没有相加项!"_s);
    EXPECT_EQ(described(7), QStringList{}) << "nothing written";
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjBName WHERE iWjBName_id = 7"_s), 1);
}

TEST_P(TableEditorTest, SaveWritesTheGridInOrderAndDropsEveryWorkstationsChoices)
{
    // Choices of departments and person categories are stored per workstation. Two machines are
    // used so that a save clearing only its own machine's rows would be noticed.
    for (const QString& machine : {u"pc-1"_s, u"pc-2"_s}) {
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjBItemDept (cWjGradeNum, iWjBName_id, cMachine, cDept_Num) "
                                 "VALUES ('001', 3, ?, '01')"_s,
                                 {machine}));
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjBItemGrd (cWjGradeNum, iWjBName_id, cMachine, iPsnGrd_id) "
                                 "VALUES ('001', 3, ?, 1)"_s,
                                 {machine}));
    }
    // A choice for table 1 as a control: saving table 3 must not remove it.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjBItemDept (cWjGradeNum, iWjBName_id, cMachine, cDept_Num) "
                             "VALUES ('001', 1, 'pc-1', '01')"_s));
    define(3, {u"宽=奖金"_s, u"B=扣款"_s});
    // 30 is more than the width field accepts, so it is stored directly. It shows that the limit
    // works on editing and does not cut a stored width on load or save.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjBItemTitle SET iWjItemWidth = 30 WHERE cWjItemTitle = '宽'"_s));

    const auto e = editor(3);
    // First a column is added at the end in row 2, then one after row 0. The second insertion
    // pushes the first down to row 3, where it is looked up after the save.
    e->setCurrent(1);
    ASSERT_EQ(e->addColumn(), 2);
    e->setTitle(2, u"一二三四五六七八九十a"_s); // 21 bytes
    e->setWidth(2, QString());
    e->setCurrent(0);
    ASSERT_EQ(e->addColumn(), 1);
    e->setTitle(1, u"插入"_s);
    e->setExpression(1, u"基本工资"_s);
    // Back to 宽, whose 奖金 is the add term the save asks for in the current column.
    e->setCurrent(0);
    ASSERT_EQ(e->save(), SaveOutcome::Saved) << e->message().text.toStdString();

    EXPECT_EQ(described(3), (QStringList{u"宽=奖金/30"_s, u"插入=基本工资/8"_s, u"B=扣款/8"_s,
                                      u"一二三四五六七八九十= /0"_s}))
        << "grid order; a width above 20 unedited stays, an empty width is 0, an empty expression one blank";
    EXPECT_EQ(e->columns()[3].title, u"一二三四五六七八九十"_s) << "the cut title is back in the grid";
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjBItemDept WHERE iWjBName_id = 3"_s), 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjBItemGrd WHERE iWjBName_id = 3"_s), 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjBItemDept WHERE iWjBName_id = 1"_s), 1) << "other tables keep theirs";
    EXPECT_EQ(db().scalar(u"SELECT cWjBName FROM WA_WjBName WHERE cWjGradeNum = '001' AND iWjBName_id = 3"_s)
                  .valueOr()
                  .toString(),
              u"工资卡"_s);
}

TEST_P(TableEditorTest, SavingTableOneUnchangedRewritesIt)
{
    const QStringList before = described(1);
    const auto e = editor(1);
    ASSERT_EQ(e->save(), SaveOutcome::Saved) << e->message().text.toStdString();
    QStringList expected = before;
    // Loading and saving are not quite neutral: a Null expression returns as one blank. The other
    // columns must come back exactly as they were.
    expected.last() = u"签名= /6"_s; // the Null expression comes back as the blank of an empty column
    EXPECT_EQ(described(1), expected);
    // The query reads the flag itself and not a number of rows. Only zero or not zero matters, so
    // the test does not depend on how a database stores true.
    EXPECT_NE(count(u"SELECT bMXBHZB FROM WA_WjBName WHERE cWjGradeNum = '001' AND iWjBName_id = 1"_s), 0);
}

TEST_P(TableEditorTest, AFailedSaveLeavesTheStoredDefinitionWhole)
{
    const QStringList before = described(3);
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjBItemDept (cWjGradeNum, iWjBName_id, cMachine, cDept_Num) "
                             "VALUES ('001', 3, 'pc-1', '01')"_s));
    // Refusing the INSERT lets the save fail while it writes the new columns. The old columns, the
    // name row and the workstation's choice can only all be there afterwards if the save is undone
    // as a whole.
    refuse(u"WA_WjBItemTitle"_s, u"INSERT"_s);
    const auto e = editor(3);
    e->setTitle(0, u"改了"_s);
    EXPECT_EQ(e->save(), SaveOutcome::Failed);
    EXPECT_TRUE(e->message().text.startsWith(u"工资表保存失败："_s)) << e->message().text.toStdString();
    EXPECT_TRUE(e->message().text.contains(u"refused by test"_s)) << "the database's reason";
    EXPECT_EQ(e->message().icon, Icon::Critical);
    EXPECT_EQ(e->message().title, u"工资表"_s);
    EXPECT_EQ(described(3), before);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjBName WHERE cWjGradeNum = '001' AND iWjBName_id = 3"_s), 1);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjBItemDept WHERE iWjBName_id = 3"_s), 1);
    EXPECT_EQ(e->columns()[0].title, u"改了"_s) << "the dialog keeps its content";
}

TEST_P(TableEditorTest, TablesHeldByAnotherLiveRunAreRefused)
{
    TableUse mine = use(u"me"_s);
    // The TableUse object is gone at the end of this statement, yet its row still blocks below. A
    // registration therefore lasts until it is released or its run is dead, not as long as the
    // object.
    ASSERT_OK(use(u"pc-2"_s).RegisterTableUse(3, Viewing));
    const std::optional<EditorMessage> refused = refuseTablesInUse(db(), mine, u"001"_s, {1, 3});
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, (EditorMessage{u"工资表'工资卡'正在使用，请稍后再试！"_s, Icon::Information, u"工资表"_s}));

    // Gives every registered use a tag that the callback of the fixture reports as gone. The same
    // request for tables 1 and 3 then passes.
    ASSERT_TRUE(db().execute(u"UPDATE WATmp_FFBGNKZB SET cRunTag = 'dead-run'"_s));
    EXPECT_FALSE(refuseTablesInUse(db(), mine, u"001"_s, {1, 3})) << "a dead run's leftover row does not block";
}

// ---- the item pickers ----

TEST_P(TableEditorTest, PickerCandidatesFollowTheTableAndTheEditorsTerms)
{
    // The ten items in item order. 备注 is the only text item, which is why it is taken out of the
    // list for the subtract picker.
    const QStringList items{u"应发合计"_s, u"扣款合计"_s, u"实发合计"_s, u"本月扣零"_s, u"上月扣零"_s,
                            u"代扣税"_s,   u"基本工资"_s, u"奖金"_s,     u"扣款"_s,     u"备注"_s};
    QStringList numbers = items;
    numbers.removeAll(u"备注"_s);

    // A bare confirmation puts the add terms into candidate order.
    define(1, {u"人员编号=人员编号"_s, u"X=奖金+人员类别+基本工资-扣款"_s});
    auto e = editor(1);
    e->setCurrent(1);
    PickerLists add = pickerLists(PickerKind::Add, *e);
    // The terms were stored as 奖金, 人员类别, 基本工资. The picker shows them in the order of its
    // candidates, fixed words before items, and confirming without a change writes that order
    // back.
    EXPECT_EQ(add.chosen, (QStringList{u"人员类别"_s, u"基本工资"_s, u"奖金"_s}));
    EXPECT_EQ(add.available.first(), u"人员编号"_s);
    // Available and chosen entries together are always the full candidate list: five fixed words
    // for table 1 plus the ten items.
    EXPECT_EQ(add.available.size() + add.chosen.size(), 5 + items.size());
    e->applyAddPick(add.chosen);
    EXPECT_EQ(e->columns()[1].expression, u"人员类别+基本工资+奖金-扣款"_s);

    // One item both added and subtracted.
    PickerLists sub = pickerLists(PickerKind::Subtract, *e);
    EXPECT_EQ(sub.chosen, QStringList{u"扣款"_s});
    EXPECT_EQ(sub.available.size() + sub.chosen.size(), numbers.size()) << "number items only, no fixed words";
    // Entries are moved by their position in the list. 奖金 is still offered although it is an add
    // term already, so the expression ends up with it on both sides.
    moveEntries(sub.available, sub.chosen, {int(sub.available.indexOf(u"奖金"_s))});
    e->applySubtractPick(sub.chosen);
    EXPECT_EQ(e->columns()[1].expression, u"人员类别+基本工资+奖金-扣款-奖金"_s);
    EXPECT_EQ(e->List2(), (QStringList{u"扣款"_s, u"奖金"_s}));

    // Every add term removed: X-Y, and X shows as an add term next time.
    add = pickerLists(PickerKind::Add, *e);
    // Moves all three chosen entries back. The subtract terms 扣款 and 奖金 remain, and the first of
    // them is written without a sign.
    moveEntries(add.chosen, add.available, {0, 1, 2});
    EXPECT_TRUE(add.chosen.isEmpty());
    e->applyAddPick(add.chosen);
    EXPECT_EQ(e->columns()[1].expression, u"扣款-奖金"_s);
    // Making the column current splits the expression again, and only now does 扣款 turn from a
    // subtract term into an add term.
    e->setCurrent(1);
    EXPECT_EQ(e->List1(), QStringList{u"扣款"_s});
    EXPECT_EQ(e->List2(), QStringList{u"奖金"_s});

    // 人员编号 is no candidate of 工资卡, a text item none of a summary table.
    define(3, {u"A=人员编号+奖金"_s});
    e = editor(3);
    add = pickerLists(PickerKind::Add, *e);
    // A stored term that is no candidate of the table is left out of the chosen list. Confirming
    // the picker therefore removes it from the expression, even if the user changed nothing.
    EXPECT_EQ(add.chosen, QStringList{u"奖金"_s});
    e->applyAddPick(add.chosen);
    EXPECT_EQ(e->columns()[0].expression, u"奖金"_s);
    define(10, {u"A=部门"_s, u"B=备注"_s});
    e = editor(10);
    e->setCurrent(1);
    add = pickerLists(PickerKind::Add, *e);
    EXPECT_TRUE(add.chosen.isEmpty());
    EXPECT_FALSE(add.available.contains(u"备注"_s));
    EXPECT_EQ(add.available.mid(0, 4), (QStringList{u"部门"_s, u"人员类别"_s, u"日期"_s, u"人数"_s}));
}

TEST_P(TableEditorTest, WithoutNumberItemsTheSubtractPickerOffersNothing)
{
    // Leaves 备注 as the category's only item. It is text, so the subtract picker has neither
    // candidates nor chosen entries and must cope with two empty lists.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjItem WHERE cWjGradeNum = '001' AND iWjItem_id <> ?"_s,
                             {item(u"备注"_s)}));
    define(1, {u"人员编号=人员编号"_s, u"备注=备注"_s});
    const auto e = editor(1);
    e->setCurrent(1);
    const PickerLists sub = pickerLists(PickerKind::Subtract, *e);
    EXPECT_TRUE(sub.available.isEmpty());
    EXPECT_TRUE(sub.chosen.isEmpty());
}

TEST(PickerMoves, SelectedEntriesMoveInListOrderToTheEnd)
{
    QStringList from{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    QStringList to{u"x"_s};
    // The positions are given as 3 and 1, but b is moved before d. They refer to the list as it
    // was before the move, so removing one entry must not shift the other.
    moveEntries(from, to, {3, 1});
    EXPECT_EQ(from, (QStringList{u"a"_s, u"c"_s}));
    EXPECT_EQ(to, (QStringList{u"x"_s, u"b"_s, u"d"_s}));
}

// ---- regeneration ----

class RegenerationTest : public TableEditorTest
{
protected:
    // Regenerates as workstation "me". With tax false 代扣税 is left out of the tables, and with
    // smallChange false the two 扣零 items are.
    RegenerationResult regenerate(QList<int> ids, bool tax = true, bool smallChange = true)
    {
        TableUse mine = use(u"me"_s);
        return regenerateTables(db(), mine, {u"001"_s, tax, smallChange}, ids);
    }
    void widths(int layout, const QString& user, int width)
    {
        // Stores two column widths for one operator and layout. Two operators therefore make four
        // rows per layout, the number expected after a reset.
        for (int c = 0; c < 2; ++c)
            ASSERT_TRUE(db().execute(u"INSERT INTO WA_tblRCsetM (cWjGradeNum, cUserId, ctblNum, cCNum, cCWidth) "
                                     "VALUES ('001', ?, ?, ?, ?)"_s,
                                     {user, layout, c, width}));
    }
    int widthsOf(int layout, int width)
    {
        return count(u"SELECT count(*) FROM WA_tblRCsetM WHERE ctblNum = ? AND cCWidth = ?"_s, {layout, width});
    }
};

TEST_P(RegenerationTest, OnlyTheTickedTablesGetTodaysItemsInItemOrder)
{
    // Table 1 is changed too but not ticked. Its renamed column would disappear if the
    // regeneration touched more than table 3.
    define(1, {u"人员编号=人员编号"_s, u"改名=奖金"_s});
    define(3, {u"改名=奖金"_s});
    // Order 0 puts 备注 in front of the other items, so the result shows that columns follow the
    // item order of today.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjItem SET iOrder = 0 WHERE cWjGradeNum = '001' AND iWjItem_id = ?"_s,
                             {item(u"备注"_s)}));
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjBItemDept (cWjGradeNum, iWjBName_id, cMachine, cDept_Num) "
                             "VALUES ('001', 3, 'pc-1', '01')"_s));
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjBName SET cWjBName = '我的卡' WHERE iWjBName_id = 3"_s));
    // Taken after all the preparations, so any later difference comes from the regeneration alone.
    QList<QStringList> before;
    for (int t = 1; t <= 8; ++t)
        before << described(t);

    const RegenerationResult r = regenerate({3});
    EXPECT_EQ(r.outcome, RegenerationOutcome::Done);
    EXPECT_EQ(r.rebuilt, QList<int>{3});
    // Item columns get new widths, 20 for the text item 备注 and 10 for number items, in place of
    // the 8 that define wrote.
    EXPECT_EQ(described(3), (QStringList{u"备注=备注/20"_s, u"应发合计=应发合计/10"_s, u"扣款合计=扣款合计/10"_s,
                                      u"实发合计=实发合计/10"_s, u"本月扣零=本月扣零/10"_s, u"上月扣零=上月扣零/10"_s,
                                      u"代扣税=代扣税/10"_s, u"基本工资=基本工资/10"_s, u"奖金=奖金/10"_s,
                                      u"扣款=扣款/10"_s}))
        << "a renamed title gets its item name back";
    for (int t = 1; t <= 8; ++t) {
        if (t != 3) {
            EXPECT_EQ(described(t), before[t - 1]) << "table " << t;
        }
    }
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjBItemDept WHERE iWjBName_id = 3"_s), 1) << "choices stay";
    EXPECT_EQ(db().scalar(u"SELECT cWjBName FROM WA_WjBName WHERE iWjBName_id = 3"_s).valueOr().toString(),
              u"我的卡"_s);
    EXPECT_EQ(count(u"SELECT count(*) FROM WATmp_FFBGNKZB"_s), 0) << "released";
}

TEST_P(RegenerationTest, LeftOutItemsTextItemsAndTheFixedColumnsPerTable)
{
    ASSERT_EQ(regenerate({1, 2, 3, 4, 5, 6, 7, 8}, false, false).outcome, RegenerationOutcome::Done);
    for (int t = 1; t <= 8; ++t) {
        const QString all = described(t).join(u',');
        EXPECT_FALSE(all.contains(u"代扣税"_s)) << t;
        EXPECT_FALSE(all.contains(u"本月扣零"_s)) << t;
        EXPECT_FALSE(all.contains(u"上月扣零"_s)) << t;
        // The text item appears only in tables 1, 2, 3 and 8; the others are rebuilt from number
        // items.
        EXPECT_EQ(all.contains(u"备注"_s), t == 1 || t == 2 || t == 3 || t == 8) << t;
    }
    EXPECT_EQ(described(1).first(), u"人员编号=人员编号/6"_s);
    // Regeneration writes the expression of 签名 as Null again, unlike a save from the editor, which
    // stores a blank.
    EXPECT_EQ(described(1).last(), u"签名=<null>/6"_s);
    EXPECT_EQ(described(6).mid(0, 3), (QStringList{u"部门=部门/6"_s, u"人员类别=人员类别/6"_s, u"人数=人数/6"_s}));
    EXPECT_EQ(described(8).mid(0, 2), (QStringList{u"人员编号=人员编号/6"_s, u"姓名=姓名/6"_s}));

    ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjItem WHERE cWjGradeNum = '001'"_s));
    // Having no items is no error. Tables 3, 4, 5 and 7 have no fixed columns and end up empty,
    // while table 1 keeps its three fixed ones.
    ASSERT_EQ(regenerate({1, 2, 3, 4, 5, 6, 7, 8}).outcome, RegenerationOutcome::Done);
    for (int t : {3, 4, 5, 7})
        EXPECT_TRUE(described(t).isEmpty()) << t;
    EXPECT_EQ(described(1), (QStringList{u"人员编号=人员编号/6"_s, u"姓名=姓名/6"_s, u"签名=<null>/6"_s}));
}

TEST_P(RegenerationTest, StoredWidthsResetForTheLayoutThatShowsTheTable)
{
    // The stored widths 900 and 2000 lie on both sides of 1500, so narrower and wider columns must
    // both be reset. Layout 7 is filled as well to show that table and layout numbers are not the
    // same for table 7.
    for (int layout : {1, 7, 8}) {
        widths(layout, u"demo"_s, 900);
        widths(layout, u"other"_s, 2000);
    }
    ASSERT_EQ(regenerate({1}).outcome, RegenerationOutcome::Done);
    EXPECT_EQ(widthsOf(1, 1500), 4) << "every operator's layout-1 widths";
    ASSERT_EQ(regenerate({7}).outcome, RegenerationOutcome::Done);
    EXPECT_EQ(widthsOf(8, 1500), 4) << "table 7 is shown by layout 8";
    EXPECT_EQ(widthsOf(7, 1500), 0) << "layout 7 stays";
}

TEST_P(RegenerationTest, AFailureKeepsTheTablesDoneAndTouchesNoFurther)
{
    define(1, {u"人员编号=人员编号"_s, u"旧=奖金"_s});
    define(2, {u"人员编号=人员编号"_s, u"旧=奖金"_s});
    define(3, {u"旧=奖金"_s});
    // The second table's rebuild fails at its width reset.
    widths(2, u"demo"_s, 900);
    refuse(u"WA_tblRCsetM"_s, u"UPDATE"_s, u"ctblNum = 2"_s);
    // The tables are given as 3, 1, 2 but worked through in ascending order: 1 is finished, 2
    // fails and 3 is never reached.
    const RegenerationResult r = regenerate({3, 1, 2});
    EXPECT_EQ(r.outcome, RegenerationOutcome::Failed);
    EXPECT_EQ(r.rebuilt, QList<int>{1});
    EXPECT_TRUE(r.message.text.startsWith(u"工资表重建失败："_s)) << r.message.text.toStdString();
    EXPECT_TRUE(r.message.text.contains(u"refused by test"_s));
    EXPECT_EQ(r.message.icon, Icon::Critical);
    EXPECT_EQ(r.message.title, u"工资表"_s);
    // Ten items and the three fixed columns 人员编号, 姓名 and 签名 make 13.
    EXPECT_EQ(described(1).size(), 13) << "rebuilt";
    // The failure comes after the columns were due to be replaced, yet the old ones are there.
    // Each table is thus rebuilt as a unit that is undone on its own, without losing table 1.
    EXPECT_EQ(described(2), (QStringList{u"人员编号=人员编号/8"_s, u"旧=奖金/8"_s})) << "whole";
    EXPECT_EQ(described(3), QStringList{u"旧=奖金/8"_s}) << "untouched";
    // The registrations have to be released after a failure too, otherwise the tables would stay
    // blocked for other workstations.
    EXPECT_EQ(count(u"SELECT count(*) FROM WATmp_FFBGNKZB"_s), 0);
}

TEST_P(RegenerationTest, ATableInUseRefusesTheWholeConfirmation)
{
    ASSERT_OK(use(u"pc-2"_s).RegisterTableUse(5, Viewing));
    const QStringList before = described(1);
    define(1, {u"人员编号=人员编号"_s, u"旧=奖金"_s});
    // Table 1 is free and comes first, but it must stay as it is. The use of all ticked tables is
    // settled before the first one is rebuilt.
    const RegenerationResult r = regenerate({1, 5});
    EXPECT_EQ(r.outcome, RegenerationOutcome::InUse);
    EXPECT_EQ(r.message.text, u"工资表'人员类别汇总表'正在使用，请稍后再试！"_s);
    EXPECT_EQ(described(1), (QStringList{u"人员编号=人员编号/8"_s, u"旧=奖金/8"_s}));
    EXPECT_TRUE(regenerate({}).rebuilt.isEmpty()) << "nothing ticked: nothing happens";
}

// A TEST_P suite runs only when it is instantiated. RegenerationTest needs its own line although
// it derives from TableEditorTest, and it inherits the fixture but not the tests.
WJ_INSTANTIATE_DB_TEST(TableEditorTest);
WJ_INSTANTIATE_DB_TEST(RegenerationTest);

} // namespace
} // namespace wj::reports::test
