// The definition wizard without its window: the start page's checks, the
// grid's rules, the checks of 完成 and what the save writes.

#include "closing/interfacewizard.h"
#include "closing/tests/interfacefixture.h"

#include "platform/db/suitedatabase.h"

#include <gtest/gtest.h>

namespace wj::closing::test {
namespace {

using Wizard = InterfaceWizard;

// Each test drives the wizard object directly: it sets the public fields or grid cells, calls
// next() or finish(), and then compares the returned value, the focus and the noted messages. The
// database parameter comes from the instantiation at the end.
class InterfaceWizardTest : public InterfaceTest
{
protected:
    // A wizard whose operator answers each question from `answers` (Yes/OK
    // when empty) and whose messages are noted.
    std::unique_ptr<Wizard> wizard(const QString& id = {}, Wizard::MayView mayView = {})
    {
        // A notice with Choice::None returns true before the answers are looked at, so `answers`
        // holds one entry per question only. The callback keeps a pointer to the fixture, so the
        // wizard must not outlive the test.
        auto w = std::make_unique<Wizard>(
            *store, *program, u"001"_s, u"demo"_s,
            [this](const WizardNotice& n) {
                said << n.text;
                return n.choice == WizardNotice::Choice::None || answers.isEmpty() || answers.takeFirst();
            },
            std::move(mayView));
        EXPECT_OK(w->open(id));
        return w;
    }

    // Messages pile up over the whole test, which is why it is cleared before each step whose
    // messages are compared.
    QStringList said;
    QList<bool> answers;
};

TEST_P(InterfaceWizardTest, TheStartPageChecksInOrder)
{
    // Supplies the name that the first case collides with.
    saved(def(u"已有"_s, SourceKind::Delimited, u"/tmp/a.txt"_s, {delimited(1, u"人员编号"_s, 1)}));
    // Both files really exist, so the extension cases can fail on nothing but the extension. The
    // content of pay.dbf is no real table, which does not matter because the wizard turns back
    // before reading it.
    const QString text = gbkFile(u"pay.txt"_s, u"0001"_s);
    const QString dbf = writeFile(u"pay.dbf"_s, "x");
    struct Case
    {
        const char* what;
        QString name, path, key;
        Wizard::FileType type;
        QList<bool> answers;
        QString message;
        Wizard::Focus focus;
    };
    using T = Wizard::FileType;
    using F = Wizard::Focus;
    const QString number = u"人员编号"_s;
    // The rows also fix the order of the checks. The first leaves path and key empty too, yet the
    // duplicate name is what gets reported. none.DBF passes the extension check in capitals and
    // stops at the missing file, and since no answer is queued a question would have got Yes, so
    // that refusal is final. For a text file the same gap is a question, and the queued No stops
    // it.
    const QList<Case> cases{
        {"name of another interface", u"已有"_s, u""_s, u""_s, T::Text, {}, u" 接口文件名称不允许重复  ！"_s, F::Name},
        {"empty name", u" "_s, text, number, T::Text, {}, u" 所需信息没有完全输入  ！"_s, F::Name},
        {"empty path", u"新"_s, u""_s, number, T::Text, {}, u" 所需信息没有完全输入  ！"_s, F::Path},
        {"no key", u"新"_s, text, u""_s, T::Text, {}, u" 所需信息没有完全输入  ！"_s, F::Key},
        {"text type, .dbf", u"新"_s, dbf, number, T::Text, {}, u" 文件扩展名输入不正确  ！"_s, F::Path},
        {"dBase type, .txt", u"新"_s, text, number, T::DBase, {}, u" 文件扩展名输入不正确  ！"_s, F::Path},
        {"Access type, .dbf", u"新"_s, dbf, number, T::Access, {}, u" 文件扩展名输入不正确  ！"_s, F::Path},
        {"sheet type, .txt", u"新"_s, text, number, T::Spreadsheet, {}, u" 文件扩展名输入不正确  ！"_s, F::Path},
        {"missing dBase file", u"新"_s, dir.file(u"none.DBF"_s), number, T::DBase, {},
         u" 查找不到所指定的文件  ！"_s, F::Path},
        {"missing text file, No", u"新"_s, dir.file(u"none.dat"_s), number, T::Text, {false},
         u" 查找不到所指定的文件,继续吗？   "_s, F::Path},
    };
    // A new wizard per case keeps the fields and focus of one case out of the next.
    for (const Case& c : cases) {
        const auto w = wizard();
        w->name = c.name;
        w->path = c.path;
        w->key = c.key;
        w->type = c.type;
        said.clear();
        answers = c.answers;
        EXPECT_FALSE(w->next()) << c.what;
        EXPECT_EQ(said, QStringList{c.message}) << c.what;
        EXPECT_EQ(w->focus(), c.focus) << c.what;
        EXPECT_EQ(w->page(), Wizard::Page::Start) << c.what;
    }

    // A missing text file may be defined all the same.
    const auto w = wizard();
    w->name = u"新"_s;
    w->path = dir.file(u"later.TXT"_s);
    w->key = number;
    // The same question as in the last case, now answered Yes: next() goes on to the format page
    // although later.TXT does not exist.
    answers = {true};
    EXPECT_TRUE(w->next());
    EXPECT_EQ(w->page(), Wizard::Page::TextFormat);
}

TEST_P(InterfaceWizardTest, TheListsOfferOnlyWhatMayBeChosen)
{
    const auto all = wizard();
    // The key list is compared in full and in order, so an added or reordered key shows up here. A
    // new definition also starts with a proposed name and path.
    EXPECT_EQ(all->keyList(), (QStringList{u"人员编号"_s, u"人员姓名"_s, u"工号"_s, u"备注"_s}));
    EXPECT_TRUE(all->itemList().contains(u"基本工资"_s));
    EXPECT_EQ(all->name, u"工资管理"_s);
    EXPECT_TRUE(all->path.endsWith(u"衡川软件.TXT"_s));

    // One predicate filters both lists: 备注 disappears from the keys and 奖金 from the items, while
    // 人员姓名, which it lets through, stays.
    const auto limited = wizard({}, [](const QString& item) { return item != u"备注"_s && item != u"奖金"_s; });
    EXPECT_FALSE(limited->keyList().contains(u"备注"_s));
    EXPECT_FALSE(limited->itemList().contains(u"奖金"_s));
    EXPECT_TRUE(limited->itemList().contains(u"人员姓名"_s));
}

TEST_P(InterfaceWizardTest, FormatDefaultsAndTicks)
{
    const auto w = wizard();
    // The state before a format is chosen is the fixed-width one: text fill is ticked and locked,
    // and the separator's list is closed.
    EXPECT_FALSE(w->controls.dot.ticked);
    EXPECT_TRUE(w->controls.textFill.ticked);
    EXPECT_FALSE(w->controls.textFill.enabled);
    EXPECT_FALSE(w->controls.separator.listEnabled);
    // Choosing the separated format swaps the two: separator and dot become ticked, the dot
    // locked, and text fill goes off. The flags in `format` must follow the ticks, because the
    // definition is saved from them.
    w->chooseFormat(true);
    EXPECT_TRUE(w->controls.dot.ticked);
    EXPECT_FALSE(w->controls.dot.enabled);
    EXPECT_TRUE(w->controls.separator.ticked && w->controls.separator.listEnabled);
    EXPECT_FALSE(w->controls.textFill.ticked || w->controls.textFill.listEnabled);
    EXPECT_TRUE(w->format.bFGF && w->format.bKF && w->format.bDot);
    // The control is named by a pointer to member, so one tick() serves them all. Ticking opens
    // the control's list and sets its flag, and restoreDefaults() takes the flag back.
    w->tick(&Wizard::FormatControls::numberFill, true);
    EXPECT_TRUE(w->controls.numberFill.listEnabled);
    EXPECT_TRUE(w->format.biBWF);
    w->restoreDefaults();
    EXPECT_FALSE(w->format.biBWF);
}

TEST_P(InterfaceWizardTest, AFixedWidthDefinitionThroughTheGrid)
{
    const auto w = wizard();
    w->name = u"定长"_s;
    w->path = gbkFile(u"pay.TXT"_s, u"00010012345  500\n"_s);
    w->key = u"人员编号"_s;
    ASSERT_TRUE(w->next());
    // The second next() leaves the format page untouched, so the fixed-width default decides which
    // grid appears.
    ASSERT_TRUE(w->next());
    ASSERT_EQ(w->page(), Wizard::Page::Columns);
    ASSERT_EQ(w->grid(), Wizard::Grid::FixedWidth);
    // The grid opens with the key's row already there. Its cells are start, length, decimals and
    // item, and the decimals are hidden because 人员编号 is not a number item.
    EXPECT_EQ(w->rows(), (QList<QStringList>{{u""_s, u""_s, u"0"_s, u"人员编号"_s}}));
    EXPECT_TRUE(w->decimalsHidden(0));

    w->setCell(0, 0, u"1"_s);
    // A zero length is answered with a message and replaced by 1; the cell does not go back to
    // blank.
    w->setCell(0, 1, u"0"_s);
    EXPECT_EQ(said, QStringList{u"总长度不能为零！！！ "_s});
    EXPECT_EQ(w->rows()[0][1], u"1"_s);
    w->setCell(0, 1, u"4"_s);
    EXPECT_EQ(w->missingCell(0), std::nullopt);

    // addRow() takes the row to insert after and returns the new row's index. missingCell() gives
    // the first blank column, here 0, or nothing once the row is complete, as for row 0 above.
    EXPECT_EQ(w->addRow(0), 1);
    EXPECT_EQ(w->missingCell(1), 0);
    w->setCell(1, 0, u"5"_s);
    w->setCell(1, 2, u"2"_s);
    // Length and decimals keep at least one place between them, and the cell typed last wins.
    // Length 2 pulls the decimals from 2 down to 1; decimals 3 then push the length from 2 up to
    // 4.
    w->setCell(1, 1, u"2"_s);
    EXPECT_EQ(w->rows()[1][2], u"1"_s) << "decimals follow a shorter length";
    w->setCell(1, 2, u"3"_s);
    EXPECT_EQ(w->rows()[1][1], u"4"_s) << "length follows more decimals";
    w->setCell(1, 1, u"7"_s);
    w->setCell(1, 2, u"2"_s);
    // Choosing a text item sets the decimals to 0 and hides them. Going back to 基本工资 shows the
    // cell again, and the 2 is typed once more because the first one was lost.
    w->setCell(1, 3, u"备注"_s);
    EXPECT_EQ(w->rows()[1][2], u"0"_s);
    EXPECT_TRUE(w->decimalsHidden(1));
    w->setCell(1, 3, u"基本工资"_s);
    EXPECT_FALSE(w->decimalsHidden(1));
    w->setCell(1, 2, u"2"_s);

    said.clear();
    // The key's row is refused with a plain notice that uses up no answer. Only the ordinary row
    // asks, and the No keeps it.
    EXPECT_FALSE(w->deleteRow(0));
    answers = {false};
    EXPECT_FALSE(w->deleteRow(1));
    EXPECT_EQ(said, (QStringList{u"不能删除关联项目所在行  ！"_s, u"   是否删除当前行？   "_s}));

    // 完成's checks, each stopping before anything is written.
    w->addRow(1);
    said.clear();
    // A stopped finish() returns nothing and leaves the focus on the offending cell, here the
    // first blank one of the new row 2.
    EXPECT_EQ(w->finish(), std::nullopt);
    EXPECT_EQ(said, QStringList{u" 请输入文件格式表格中信息  ！"_s});
    EXPECT_EQ(std::pair(w->focusRow(), w->focusCol()), std::pair(2, 0));
    // Row 1 covers bytes 5 to 11, so 12 is the next free start. The item repeats row 1's, and that
    // is reported before the excessive length of 9.
    w->setCell(2, 0, u"12"_s);
    w->setCell(2, 1, u"9"_s);
    w->setCell(2, 3, u"基本工资"_s);
    said.clear();
    EXPECT_EQ(w->finish(), std::nullopt);
    EXPECT_EQ(said, QStringList{u" 数据接口不允许工资项目重复  ！"_s});
    EXPECT_EQ(w->focusRow(), 2);
    w->setCell(2, 3, u"扣款"_s);
    said.clear();
    // The length is a question rather than a refusal; the No is what stops the save here.
    answers = {false};
    EXPECT_EQ(w->finish(), std::nullopt);
    EXPECT_EQ(said, QStringList{u" 数据设置超长，可能导致错误  ！"_s}) << "9 bytes into an item of 8";
    EXPECT_EQ(w->focusRow(), 2);
    // None of the stopped attempts may have left a definition behind.
    EXPECT_EQ(store->list(u"001"_s).valueOr().size(), 0);

    w->setCell(2, 1, u"8"_s);
    const std::optional<QString> id = w->finish();
    ASSERT_TRUE(id);
    const InterfaceDef back = store->find(*id).valueOr();
    EXPECT_EQ(back.name, u"定长"_s);
    EXPECT_EQ(back.kind, SourceKind::FixedWidth);
    // 人员编号 as key is stored as 0, whereas 工号 in the next test is stored under its item number.
    EXPECT_EQ(back.keyNum, 0);
    EXPECT_EQ(back.columns, (QList<InterfaceColumn>{fixed(1, u"人员编号"_s, 1, 4, 0),
                                                    fixed(2, u"基本工资"_s, 5, 7, 2), fixed(3, u"扣款"_s, 12, 8)}))
        << "decimals never typed stay empty";
    // Saving also creates the interface's own data table, named after the new id.
    EXPECT_TRUE(db().tableExists(u"WA_JKData"_s + *id));
}

TEST_P(InterfaceWizardTest, RedefiningKeepsTheIdAndStartsFromTheStoredColumns)
{
    const InterfaceDef old = saved(def(u"分隔"_s, SourceKind::Delimited, gbkFile(u"d.txt"_s, u"0001,1"_s),
                                       {delimited(1, u"工号"_s, 2), delimited(2, u"奖金"_s, 3)}));
    // A row of old data, so that the empty table checked at the end is the work of the save.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_JKData"_s + old.id + u" (cPsn_Num, cPsn_Name) VALUES ('0001', '张三')"_s));

    const auto w = wizard(old.id);
    EXPECT_TRUE(w->editing());
    EXPECT_EQ(w->name, u"分隔"_s);
    EXPECT_EQ(w->key, u"工号"_s);
    ASSERT_TRUE(w->next());
    // No format is chosen in this test: the kind and the flags come from the stored definition.
    EXPECT_TRUE(w->delimited);
    EXPECT_EQ(w->format, old.format);
    ASSERT_TRUE(w->next());
    // The delimited grid has two cells per row, the position in the line and the item.
    EXPECT_EQ(w->rows(), (QList<QStringList>{{u"2"_s, u"工号"_s}, {u"3"_s, u"奖金"_s}}));

    // Going back and forth keeps what was typed.
    w->setCell(1, 0, u"4"_s);
    w->back();
    EXPECT_EQ(w->page(), Wizard::Page::TextFormat);
    ASSERT_TRUE(w->next());
    EXPECT_EQ(w->rows()[1][0], u"4"_s);

    const std::optional<QString> id = w->finish();
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, old.id);
    const InterfaceDef back = store->find(old.id).valueOr();
    EXPECT_EQ(back.keyNum, item(u"工号"_s));
    EXPECT_EQ(back.columns[1].strNum, 4);
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_JKData"_s + old.id).valueOr().toInt(), 0)
        << "a redefined interface starts without data";
}

TEST_P(InterfaceWizardTest, AnAccessDefinitionChecksItsTableAndFields)
{
    // The wizard works on a copy in the test's own directory.
    const QString mdb = dir.file(u"src.mdb"_s);
    ASSERT_TRUE(QFile::copy(jkData(u"testV2000.mdb"_s), mdb));
    const auto w = wizard();
    w->name = u"库表"_s;
    w->path = mdb;
    w->key = u"人员编号"_s;
    w->type = Wizard::FileType::Access;
    ASSERT_TRUE(w->next());
    ASSERT_EQ(w->page(), Wizard::Page::AccessTable);
    EXPECT_EQ(w->tables(), (QStringList{u"Table1"_s, u"Table2"_s, u"Table3"_s, u"Table4"_s}));
    said.clear();
    // The table page does not let go while no table is named.
    EXPECT_FALSE(w->next());
    EXPECT_EQ(said, QStringList{u" 必需输入表名    ！"_s});

    w->table = u"Table1"_s;
    ASSERT_TRUE(w->next());
    ASSERT_EQ(w->grid(), Wizard::Grid::Fields);
    EXPECT_EQ(w->fieldNames().mid(0, 3), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    // In this grid cell 0 is the field and cell 1 the item; row 0 already carries the key.
    w->addRow(0);
    w->setCell(1, 1, u"备注"_s);
    struct Case
    {
        QString keyField, field, message;
    };
    // The first two rows spoil the key's field and the third the other one, so both rows are shown
    // to be checked for type. The same wizard is used throughout: a refusal leaves the grid open
    // for correction.
    const QList<Case> cases{{u"Z"_s, u"B"_s, u" 所选字段不存在，请修改  ！"_s},
                            {u"C"_s, u"B"_s, u" 所选字段类型不一致，请修改  ！"_s},
                            {u"A"_s, u"F"_s, u" 所选字段类型不一致，请修改  ！"_s}};
    for (const Case& c : cases) {
        w->setCell(0, 0, c.keyField);
        w->setCell(1, 0, c.field);
        said.clear();
        EXPECT_EQ(w->finish(), std::nullopt) << c.keyField.toStdString() << c.field.toStdString();
        EXPECT_EQ(said, QStringList{c.message});
    }
    w->setCell(0, 0, u"A"_s);
    w->setCell(1, 0, u"B"_s);
    const std::optional<QString> id = w->finish();
    ASSERT_TRUE(id);
    const InterfaceDef back = store->find(*id).valueOr();
    EXPECT_EQ(back.kind, SourceKind::Access);
    EXPECT_EQ(back.tableName(), u"Table1"_s);
    // The chosen table is written into every column, not just the key's.
    EXPECT_EQ(back.columns, (QList<InterfaceColumn>{field(1, u"人员编号"_s, u"A"_s, u"Table1"_s),
                                                    field(2, u"备注"_s, u"B"_s, u"Table1"_s)}));
}

WJ_INSTANTIATE_DB_TEST(InterfaceWizardTest);

} // namespace
} // namespace wj::closing::test
