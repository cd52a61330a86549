/*
 * Checks how a type's composition is edited in a grid and then saved as rows. The first tests
 * drive CompositionEditor in memory: lines are entered, filled, left or removed, and the editor
 * sends the operator back to an empty cell or undoes a change that makes departments overlap. The
 * database tests fill an editor from stored rows through ClsLoadData, change it and pass it with
 * the wizard's state to saveTypeComposition. They then read both tables back, to see that a save
 * writes the type and its composition together or not at all.
 */
#include "allocation/composition.h"
#include "allocation/tests/voucherfixture.h"
#include "allocation/typelist.h"

#include <gtest/gtest.h>

namespace wj::allocation::test {
namespace {

using Operation = TypeWizardState::Operation;

// The fixture's lists: 管理人员 and 工人, 基本工资 and 奖金, the leaf departments.
CompositionEditor editor()
{
    return CompositionEditor({{1, u"管理人员"_s}, {2, u"工人"_s}}, {{7, u"基本工资"_s}, {8, u"奖金"_s}},
                             {{u"01"_s, u"办公室"_s}, {u"0201"_s, u"一车间"_s}, {u"0202"_s, u"二车间"_s}});
}

// The names are derived from the ids: grade 1 is 管理人员 and any other 工人, item 7 is 基本工资 and any
// other 奖金. Pass only ids that editor() lists, or name and id will disagree.
CompositionLine line(const QString& names, const QString& codes, int grade, int item, const QString& debit,
                     const QString& credit = u"221102"_s)
{
    CompositionLine l;
    l.departmentNames = names;
    l.departmentCodes = codes;
    l.personGrade = grade;
    l.personGradeName = grade == 1 ? u"管理人员"_s : u"工人"_s;
    l.item = item;
    l.itemName = item == 7 ? u"基本工资"_s : u"奖金"_s;
    l.debit = debit;
    l.credit = credit;
    return l;
}

// One string per line with its eight cells: department names, category, item, debit and credit,
// then the department codes, category id and item id.
QStringList cells(const CompositionEditor& e)
{
    QStringList out;
    for (int l = 0; l < e.lineCount(); ++l) {
        QStringList c;
        for (int col = 0; col < CompositionEditor::kColumns; ++col)
            c << e.cell(l, col);
        out << c.join(u'|');
    }
    return out;
}

TEST(CompositionEditor, EnteringTheEmptyLastLineStartsALineOfTheFirstCategoryAndItem)
{
    CompositionEditor e = editor();
    EXPECT_EQ(cells(e), QStringList{u"|||||||"_s});
    // The empty last line is there for input and does not count as a body line until it is
    // entered.
    EXPECT_FALSE(e.isBody(0));
    // True tells that a line was started. A new empty line is added below it, hence two lines and
    // one body line.
    EXPECT_TRUE(e.enter(0));
    ASSERT_EQ(cells(e).size(), 2);
    EXPECT_EQ(cells(e)[0], u"|管理人员|基本工资||||1|7"_s);
    EXPECT_EQ(e.bodyCount(), 1);
    EXPECT_FALSE(e.enter(0)) << "a body line is entered as it is";
    // Category and item are filled in on entering, which leaves the departments in column 0 as the
    // first gap.
    EXPECT_EQ(e.firstEmpty(0), 0);

    // A name the lists do not hold is not taken.
    EXPECT_FALSE(e.setItem(0, u"实发合计"_s));
    // Name and id must change together: the cell reads 工人 and the hidden id goes from 1 to 2.
    EXPECT_TRUE(e.setPersonGrade(0, u"工人"_s));
    EXPECT_EQ(cells(e)[0], u"|工人|基本工资||||2|7"_s);
}

TEST(CompositionEditor, AnIncompleteLineKeepsTheOperatorUntilFilledOrRemoved)
{
    CompositionEditor e = editor();
    // Loading adds the empty last line after the given ones, so one line becomes two.
    e.load({line(u"办公室"_s, u"01"_s, 1, 7, u"660201"_s)});
    ASSERT_EQ(e.lineCount(), 2);
    // The new line: a move within it is free; leaving it for another line is not.
    EXPECT_EQ(e.moving(1).backTo, std::nullopt);
    // Entering fills columns 1 and 2 and the next call fills column 0, so the first gap is column
    // 3, the debit subject.
    e.enter(1);
    e.setDepartments(1, u"一车间"_s, u"0201"_s);
    const CompositionEditor::Check ended = e.editEnded(1);
    EXPECT_EQ(ended.backTo, 3) << "the debit subject is empty";
    EXPECT_EQ(e.moving(0).backTo, 3);
    // A refused move leaves the edit line where it was; the caller has to put the cursor back into
    // column 3.
    EXPECT_EQ(e.editLine(), 1);
    EXPECT_EQ(e.firstIncomplete(), 1);

    e.setSubject(1, CompositionEditor::Debit, u"500101"_s);
    // With the debit filled the credit in column 4 is the next gap, so the line still cannot be
    // left.
    EXPECT_EQ(e.moving(0).backTo, 4);
    e.setSubject(1, CompositionEditor::Credit, u"221102"_s);
    const CompositionEditor::Check left = e.moving(0);
    EXPECT_EQ(left.backTo, std::nullopt);
    EXPECT_TRUE(left.overlap.isEmpty());
    EXPECT_EQ(e.editLine(), 0);
    EXPECT_EQ(e.firstIncomplete(), -1);

    // Removed, the line in its place becomes the edit line and nothing holds the operator.
    e.enter(2);
    e.removeLine(2);
    EXPECT_EQ(e.bodyCount(), 2);
    EXPECT_EQ(e.editLine(), 2);
    EXPECT_EQ(e.moving(0).backTo, std::nullopt);
    // Removing the empty last line has no effect, as the grid would otherwise have no place for a
    // new line.
    e.removeLine(e.lineCount() - 1);
    EXPECT_EQ(e.lineCount(), 3) << "the empty last line stays";
}

TEST(CompositionEditor, AChangeThatMakesDepartmentsOverlapIsToldAndUndone)
{
    CompositionEditor e = editor();
    // A and B with 基本工资; B and C with 奖金; same person category.
    e.load({line(u"办公室,一车间"_s, u"01,0201"_s, 2, 7, u"500101"_s),
            line(u"一车间,二车间"_s, u"0201,0202"_s, 2, 8, u"500101"_s)});
    // Both lines name 0201, but with different items; departments overlap only when category and
    // item agree as well.
    EXPECT_TRUE(e.overlapping(1).isEmpty());

    // The line has to be remembered before the change, because editEnded goes back to that state
    // when it finds an overlap.
    e.remember(1);
    ASSERT_TRUE(e.setItem(1, u"基本工资"_s));
    EXPECT_EQ(e.overlapping(1), QStringList{u"0201"_s});
    const CompositionEditor::Check c = e.editEnded(1);
    EXPECT_EQ(c.overlap, u"下列部门:一车间已做过人员类别为:工人、工资项目为:基本工资的借、贷方科目设置!"_s);
    // Both the name and the id are restored; a line showing 奖金 with id 7 would be saved under the
    // wrong item.
    EXPECT_EQ(e.cell(1, CompositionEditor::Item), u"奖金"_s);
    EXPECT_EQ(e.cell(1, CompositionEditor::ItemId), u"8"_s);

    // The picker's test: a department another line of the same category and item names.
    const struct
    {
        bool sameItems; // line 0 changed to 奖金 as well
        int line;
        const char16_t* code;
        bool taken;
    } cases[] = {
        {false, 1, u"01", false},  // 01 is with 基本工资, line 1 is 奖金
        {true, 1, u"01", true},
        {true, 0, u"0202", true},
        {true, 0, u"0201", true},
        {true, 2, u"0201", false}, // the empty line names no category
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(QString::fromUtf16(t.code).toStdString());
        ASSERT_TRUE(e.setItem(0, t.sameItems ? u"奖金"_s : u"基本工资"_s));
        EXPECT_EQ(e.departmentTaken(t.line, QString::fromUtf16(t.code)), t.taken);
    }
}

TEST(CompositionEditor, EachDepartmentOfALineIsARow)
{
    CompositionEditor e = editor();
    // The first line names three departments and gives three rows that differ only in the code.
    // The type id is not part of a line and is passed to rows().
    e.load({line(u"办公室,一车间,二车间"_s, u"01,0201,0202"_s, 1, 7, u"660201"_s),
            line(u""_s, u""_s, 2, 8, u"500101"_s)});
    QStringList rows;
    for (const CompositionSubject& r : e.rows(5))
        rows << u"%1 %2 %3 %4 %5 %6"_s.arg(r.typeId).arg(r.department).arg(r.personGrade).arg(r.item).arg(r.debit,
                                                                                                           r.credit);
    EXPECT_EQ(rows, (QStringList{u"5 01 1 7 660201 221102"_s, u"5 0201 1 7 660201 221102"_s,
                                 u"5 0202 1 7 660201 221102"_s}))
        << "a line without departments makes no row";
}

// The save over the category's types 1 工资分摊, 2 福利费 (with two rows) and
// 4 工会经费, and a type of another category.
class CompositionSaveTest : public VoucherTest
{
protected:
    // Stores three types of category 001 whose ids leave 3 free, and a type 2 in category 002 that
    // a save in 001 must not touch.
    void SetUp() override
    {
        VoucherTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        type(1, u"工资分摊"_s, "100", 1);
        type(2, u"福利费"_s, "14", 2);
        type(4, u"工会经费"_s, "2", 3);
        type(2, u"福利费"_s, "10", 1, u"002"_s);
        compose(2, u"01"_s, 1, 7, u"660201"_s, u"221102"_s);
        compose(2, u"0202"_s, 2, 8, u"500101"_s, u"221102"_s);
        compose(2, u"01"_s, 1, 7, u"660201"_s, u"221102"_s, u"002"_s);
        // The list is loaded after the types are stored, since the saves work with what it holds.
        list = std::make_unique<AllocationTypeList>(store, typeStore, u"001"_s, notifier, nullptr);
        ASSERT_TRUE(list->load());
    }
    // Builds the editor from the database: the choices come from the composition store and the
    // lines from LoadingData, which joins neighbouring rows. Type 0 has no rows and gives just the
    // empty line.
    CompositionEditor loaded(int typeId)
    {
        CompositionStore s(db());
        CompositionEditor e(s.personGrades().valueOr(), s.numberItems().valueOr(), s.leafDepartments().valueOr());
        ClsLoadData load(store, u"001"_s, types);
        e.load(load.LoadingData(typeId).valueOr());
        return e;
    }
    // "department grade item debit credit" of a type's rows in stored order.
    QStringList composition(int typeId, const QString& grade = u"001"_s)
    {
        QStringList out;
        for (const auto& r : db().rows(u"SELECT cDepCode, iPsnGrd_id, iWjItem_id, cDebit, cCreditSide FROM "
                                       "WA_WjSUMCOMCFG WHERE cWjGradeNum = ? AND iJT_id = ? ORDER BY iId"_s,
                                       {grade, typeId})
                                 .valueOr())
            out << u"%1 %2 %3 %4 %5"_s.arg(r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString(),
                                           r[4].toString());
        return out;
    }
    // Each type reads as id, name, ratio and order, sorted by id. Passing the ratio through
    // Decimal keeps the expected text apart from the way a database returns numbers.
    QStringList typesStored()
    {
        QStringList out;
        for (const auto& r : db().rows(u"SELECT iJT_id, cJT_Name, iJT_Prop, iJTOrder FROM WA_FTName "
                                       "WHERE cWjGradeNum = '001' ORDER BY iJT_id"_s)
                                 .valueOr())
            out << u"%1 %2 %3 %4"_s.arg(r[0].toString(), r[1].toString(),
                                        Decimal::fromVariant(r[2]).value_or(Decimal()).toString(), r[3].toString());
        return out;
    }
    // The ratio is the text as typed, percent sign included. The id stays 0 for a type being
    // added, as the save chooses it.
    static TypeWizardState wizard(Operation op, const QString& name, const QString& ratio, int id = 0)
    {
        TypeWizardState s;
        s.iCurrentOperation = op;
        s.gcFtTypeName = name;
        s.gcFtRatio = ratio;
        s.giFtTypeId = id;
        return s;
    }

    // The list is built from typeStore and declared after it, so it is destroyed first.
    AllocationTypeStore typeStore{db()};
    CompositionStore compositionStore{db()};
    std::unique_ptr<AllocationTypeList> list;
};

TEST_P(CompositionSaveTest, TheListsOfferCategoriesNumberItemsAndLeafDepartments)
{
    const auto names = [](const QList<NamedId>& l) {
        QStringList out;
        for (const NamedId& n : l)
            out << QString::number(n.id) + u' ' + n.name;
        return out;
    };
    EXPECT_EQ(names(compositionStore.personGrades().valueOr()), (QStringList{u"1 管理人员"_s, u"2 工人"_s}));
    const QStringList items = names(compositionStore.numberItems().valueOr());
    // Only the presence of the two items is asked for, so further number items in the list do not
    // matter.
    EXPECT_TRUE(items.contains(u"7 基本工资"_s) && items.contains(u"8 奖金"_s)) << items.join(u',').toStdString();
    QStringList departments;
    for (const NamedCode& d : compositionStore.leafDepartments().valueOr())
        departments << d.code + u' ' + d.name;
    EXPECT_EQ(departments, (QStringList{u"01 办公室"_s, u"0201 一车间"_s, u"0202 二车间"_s})) << "生产部 has branches";
}

TEST_P(CompositionSaveTest, ANewTypeTakesTheLowestFreeIdAndALineARowPerDepartment)
{
    CompositionEditor e = loaded(0);
    ASSERT_EQ(e.lineCount(), 1);
    e.enter(0);
    // The item is set by name because the first item of the stored list, which entering takes,
    // need not be 基本工资.
    ASSERT_TRUE(e.setItem(0, u"基本工资"_s));
    e.setDepartments(0, u"办公室,一车间,二车间"_s, u"01,0201,0202"_s);
    e.setSubject(0, CompositionEditor::Debit, u"660201"_s);
    e.setSubject(0, CompositionEditor::Credit, u"221106"_s);
    // A ratio typed as .5% is stored as 0.5, without the sign.
    TypeWizardState state = wizard(Operation::Add, u"教育经费"_s, u".5%"_s);
    ASSERT_OK(saveTypeComposition(compositionStore, u"001"_s, state, *list, e));
    EXPECT_TRUE(state.gbFtTypeAdded);
    // Ids 1, 2 and 4 are taken, so the new type gets 3; its order is 4, one after the highest in
    // use.
    EXPECT_EQ(typesStored(), (QStringList{u"1 工资分摊 100 1"_s, u"2 福利费 14 2"_s, u"3 教育经费 0.5 4"_s,
                                          u"4 工会经费 2 3"_s}));
    EXPECT_EQ(composition(3), (QStringList{u"01 1 7 660201 221106"_s, u"0201 1 7 660201 221106"_s,
                                           u"0202 1 7 660201 221106"_s}));
    EXPECT_EQ(composition(2).size(), 2);
}

TEST_P(CompositionSaveTest, AModifiedTypeKeepsOnlyTheGridsLinesAndComesBackJoined)
{
    // The two stored rows differ in category, item and debit, so they come back as two separate
    // lines.
    CompositionEditor e = loaded(2);
    ASSERT_EQ(e.bodyCount(), 2);
    // A and B with one pair of subjects, then A and B of another category with different debits.
    e.removeLine(0);
    e.setDepartments(0, u"办公室,二车间"_s, u"01,0202"_s);
    const struct
    {
        const char16_t* names;
        const char16_t* codes;
        const char16_t* debit;
    } added[] = {{u"办公室", u"01", u"660201"}, {u"二车间", u"0202", u"510101"}};
    for (const auto& a : added) {
        // The body count is also the index of the empty last line, which is the one to enter next.
        const int l = e.bodyCount();
        e.enter(l);
        ASSERT_TRUE(e.setPersonGrade(l, u"工人"_s));
        ASSERT_TRUE(e.setItem(l, u"基本工资"_s));
        e.setDepartments(l, QString::fromUtf16(a.names), QString::fromUtf16(a.codes));
        e.setSubject(l, CompositionEditor::Debit, QString::fromUtf16(a.debit));
        e.setSubject(l, CompositionEditor::Credit, u"221102"_s);
    }
    TypeWizardState state = wizard(Operation::Modify, u"福利费"_s, u"15.5%"_s, 2);
    ASSERT_OK(saveTypeComposition(compositionStore, u"001"_s, state, *list, e));
    EXPECT_FALSE(state.gbFtTypeAdded);
    // The stored rows follow the grid from top to bottom. The removed line's row, 01 with category
    // 1 and item 7, is gone.
    EXPECT_EQ(composition(2), (QStringList{u"01 2 8 500101 221102"_s, u"0202 2 8 500101 221102"_s,
                                           u"01 2 7 660201 221102"_s, u"0202 2 7 510101 221102"_s}));
    // Modifying changes the ratio but leaves the type at its place in the list, order 2.
    EXPECT_EQ(typesStored()[1], u"2 福利费 15.5 2"_s);
    EXPECT_EQ(composition(2, u"002"_s).size(), 1) << "another category's type of the same id";

    const CompositionEditor again = loaded(2);
    QStringList shown;
    for (int l = 0; l < again.lineCount(); ++l)
        shown << again.cell(l, 0) + u'|' + again.cell(l, 1) + u'|' + again.cell(l, 2) + u'|' + again.cell(l, 3);
    // Rows one and two differ only in department and join again; rows three and four have debits
    // 660201 and 510101 and stay apart.
    EXPECT_EQ(shown, (QStringList{u"办公室,二车间|工人|奖金|500101"_s, u"办公室|工人|基本工资|660201"_s,
                                  u"二车间|工人|基本工资|510101"_s, u"|||"_s}));
}

TEST_P(CompositionSaveTest, AFailingSaveWritesNothing)
{
    // Makes every insert into the table fail with a known text. SQLite can raise the error in the
    // trigger itself, while PostgreSQL needs a function for the trigger to call.
    const auto refuseInserting = [this](const QString& table) {
        if (isSqlite()) {
            exec(u"CREATE TRIGGER refuse_insert BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, '不许写'); END"_s.arg(
                table));
            return;
        }
        exec(u"CREATE FUNCTION refuse_insert() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION '不许写'; END $$ "
             "LANGUAGE plpgsql"_s);
        exec(u"CREATE TRIGGER refuse_insert BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION refuse_insert()"_s.arg(
            table));
    };
    // On PostgreSQL the trigger has to go first, because the function cannot be dropped while a
    // trigger depends on it.
    const auto dropRefusal = [this](const QString& table) {
        exec(isSqlite() ? u"DROP TRIGGER refuse_insert"_s : u"DROP TRIGGER refuse_insert ON %1"_s.arg(table));
        if (!isSqlite())
            exec(u"DROP FUNCTION refuse_insert()"_s);
    };
    const QStringList typesBefore = typesStored();
    const QStringList rowsBefore = composition(2);
    // One editor serves all the cases. Its third line is filled completely, so that the refused
    // insert is the reason for the failure and not a gap in the grid.
    CompositionEditor e = loaded(2);
    e.enter(2);
    e.setDepartments(2, u"一车间"_s, u"0201"_s);
    e.setSubject(2, CompositionEditor::Debit, u"500101"_s);
    e.setSubject(2, CompositionEditor::Credit, u"221102"_s);
    const struct
    {
        const char16_t* table;
        Operation op;
    } cases[] = {
        {u"WA_FTName", Operation::Add},       // the type's row, after the composition's
        {u"WA_WjSUMCOMCFG", Operation::Modify}, // a composition row, after the old ones went
        {u"WA_WjSUMCOMCFG", Operation::Add},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.table).toStdString());
        refuseInserting(QString::fromUtf16(c.table));
        TypeWizardState state = wizard(c.op, c.op == Operation::Add ? u"教育经费"_s : u"福利费"_s, u"20%"_s,
                                       c.op == Operation::Add ? 0 : 2);
        const Status saved = saveTypeComposition(compositionStore, u"001"_s, state, *list, e);
        ASSERT_FALSE(saved.ok());
        // The trigger's own text must arrive in the error, which shows that the save got as far as
        // the insert.
        EXPECT_TRUE(saved.error().detail.contains(u"不许写"_s)) << saved.error().text().toStdString();
        // The flag may be set only once the type is really stored; a failed save must not report a
        // new type.
        EXPECT_FALSE(state.gbFtTypeAdded);
        EXPECT_EQ(typesStored(), typesBefore);
        EXPECT_EQ(composition(2), rowsBefore);
        // Type 3 is the id an added type would have taken, so rows left there would show a
        // half-done save.
        EXPECT_EQ(composition(3), QStringList());
        // The next case creates a trigger of the same name, so this one has to be gone by then.
        dropRefusal(QString::fromUtf16(c.table));
    }

    // A modified type that another workstation deleted meanwhile gets no rows.
    exec(u"DELETE FROM WA_FTName WHERE cWjGradeNum = '001' AND iJT_id = 4"_s);
    // The list loaded in SetUp still holds type 4 although its row was deleted, so the save cannot
    // rely on the list to know that the type exists.
    TypeWizardState state = wizard(Operation::Modify, u"工会经费"_s, u"3%"_s, 4);
    EXPECT_FALSE(saveTypeComposition(compositionStore, u"001"_s, state, *list, e).ok());
    EXPECT_EQ(composition(4), QStringList());
}

WJ_INSTANTIATE_DB_TEST(CompositionSaveTest);

} // namespace
} // namespace wj::allocation::test
