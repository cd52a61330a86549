// The data window's rows: save, duplicate check, filter and replace, and the
// operator's departments.

#include "closing/interfacedata.h"
#include "closing/tests/interfacefixture.h"

#include "platform/db/suitedatabase.h"

#include <gtest/gtest.h>

namespace wj::closing::test {
namespace {

using Rows = QList<QStringList>;
using db::CompareOp;
using db::Condition;

// Most tests here import a small file into an InterfaceData, change rows through it, save, and
// then compare two views: shown() gives the window's formatted cells, stored() the data table
// behind it. With fixedDef the columns are 0 number, 1 name, 2 基本工资 and 3 备注.
class InterfaceDataTest : public InterfaceTest
{
protected:
    // Fixed width, key 人员编号 1–4, 基本工资 5–11 with implied 2 decimals, 备注 12–17.
    InterfaceDef fixedDef(const QString& text, const QString& key = u"人员编号"_s)
    {
        // Positions count bytes of the GBK file, not characters: 甲 takes two bytes, so four blanks
        // fill it up to the six of 备注.
        return saved(def(u"数据"_s, SourceKind::FixedWidth, gbkFile(u"data.txt"_s, text),
                         {fixed(1, key, 1, 4), fixed(2, u"基本工资"_s, 5, 7, 2), fixed(3, u"备注"_s, 12, 6)}));
    }

    Rows shown(const InterfaceData& data)
    {
        // Takes the text as the window formats it, so an amount of 1 reads "1.00" here and "1" in
        // stored().
        Rows out;
        for (int r = 0; r < data.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < data.columns().size(); ++c)
                cells << data.displayText(r, c);
            out << cells;
        }
        return out;
    }

    Rows stored(const InterfaceDef& d)
    {
        // Goes through the store and not through an InterfaceData, so it sees what a save really
        // wrote, whatever filter or departments a window has. Null cells come out as empty
        // strings.
        const Result<QList<DataRow>> rows = store->storedRows(d.id, store->dataColumns(d).valueOr(), {});
        EXPECT_TRUE(rows.ok());
        Rows out;
        for (const DataRow& r : rows.valueOr()) {
            QStringList cells;
            for (const QVariant& v : r)
                cells << v.toString();
            out << cells;
        }
        return out;
    }

    InterfaceData opened(const InterfaceDef& d, shell::AuthList departments = shell::AuthList::all())
    {
        InterfaceData data(*store, u"001"_s, 5, std::move(departments));
        // EXPECT and not ASSERT, since ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_OK(data.open(d));
        return data;
    }
};

TEST_P(InterfaceDataTest, ImpliedDecimalsAreAppliedOnceWhateverShowsTheRowsAgain)
{
    // The amount 0012345 with two implied decimals is 123.45, and 0000100 is 1.00. Applying the
    // decimals a second time would turn 123.45 into 1.23.
    const InterfaceDef d = fixedDef(u"00010012345甲    \n00020000100乙    \n"_s);
    InterfaceData data = opened(d);
    ASSERT_TRUE(data.importFile(*program, QDateTime::currentDateTime()).ok);
    // The names are not in the file; the import adds them for the person numbers.
    const Rows expected{{u"0001"_s, u"张三"_s, u"123.45"_s, u"甲"_s}, {u"0002"_s, u"李四"_s, u"1.00"_s, u"乙"_s}};
    EXPECT_EQ(shown(data), expected) << "after the import";
    // Saved, this makes the second row differ from expected, which is why only row 0 is compared
    // after the view below.
    ASSERT_TRUE(data.setCell(1, 3, u"乙二"_s));
    ASSERT_TRUE(data.save().ok());

    InterfaceData again = opened(d);
    ASSERT_OK(again.view());
    EXPECT_EQ(shown(again)[0], expected[0]) << "after 查看";
    ASSERT_OK(again.applyFilter(Condition::compare(u"cPsn_Num"_s, CompareOp::Equal, u"0001"_s)));
    EXPECT_EQ(shown(again), Rows{expected[0]}) << "under a filter";
    ASSERT_OK(again.applyFilter({}));
    EXPECT_EQ(shown(again).size(), 2) << "an emptied filter shows every row";
    // An empty condition replaces in every row shown.
    EXPECT_EQ(again.replace(3, u"丙"_s, {}), InterfaceData::Replaced::Done);
    ASSERT_OK(again.show());
    EXPECT_EQ(shown(again)[0], (QStringList{u"0001"_s, u"张三"_s, u"123.45"_s, u"丙"_s})) << "after 替换";
    ASSERT_TRUE(again.importFile(*program, QDateTime::currentDateTime()).ok);
    // The import starts again from the file, so neither 乙二 nor 丙 survives.
    EXPECT_EQ(shown(again), expected) << "after 重新导入";
}

TEST_P(InterfaceDataTest, AmountsKeepSixDecimalsWhetherOrNotTheFileCarriesMore)
{
    // Key 1–4, 基本工资 5–13 with implied 8 decimals.
    const auto imported = [&](const QString& name, const QString& text) {
        // Each call takes its own definition name and file, since a name may be used only once
        // within a category.
        const InterfaceDef d = saved(def(name, SourceKind::FixedWidth, gbkFile(name + u".txt"_s, text),
                                         {fixed(1, u"人员编号"_s, 1, 4), fixed(2, u"基本工资"_s, 5, 9, 8)}));
        InterfaceData data = opened(d);
        // Nine digits with eight implied decimals: 012345600 is 0.123456, and 123456789 is
        // 1.23456789.
        EXPECT_TRUE(data.importFile(*program, QDateTime::currentDateTime()).ok);
        // What the working table holds, not what a read of six decimals makes of it.
        const QString amount = store->dataColumns(d).valueOr().value(2).name;
        Rows out;
        // Scaling by 100000000 gives whole numbers that compare exactly. ROUND comes before the
        // CAST so that a product a hair below a whole number is not cut down by one.
        for (const QVariantList& r : db().rows(u"SELECT cPsn_Num, CAST(ROUND("_s + amount + u" * 100000000) AS INTEGER) FROM "_s +
                                               workingTableName() + u" ORDER BY cPsn_Num"_s)
                                         .valueOr())
            out << QStringList{r[0].toString(), r[1].toString()};
        return out;
    };
    EXPECT_EQ(imported(u"exact"_s, u"0001012345600\n0002200000000\n"_s),
              (Rows{{u"0001"_s, u"12345600"_s}, {u"0002"_s, u"200000000"_s}}))
        << "as they stand";
    // 1.23456789 is kept as 1.234568, hence 123456800, while the exact 2 beside it stays as it is.
    EXPECT_EQ(imported(u"rounded"_s, u"0001123456789\n0002200000000\n"_s),
              (Rows{{u"0001"_s, u"123456800"_s}, {u"0002"_s, u"200000000"_s}}))
        << "rounded by the column";
}

TEST_P(InterfaceDataTest, ASaveSkipsRowsWithoutNumberOrNameAndKeepsEmptyAmounts)
{
    const InterfaceDef d = fixedDef(u"00010012345甲    \n00020000100乙    \n"_s);
    InterfaceData data = opened(d);
    ASSERT_TRUE(data.importFile(*program, QDateTime::currentDateTime()).ok);
    ASSERT_TRUE(data.setCell(0, 2, QString()));   // an empty amount is kept
    ASSERT_TRUE(data.setCell(1, 3, u"."_s));      // "." is stored empty
    data.insertRow(2);
    ASSERT_TRUE(data.setCell(2, 0, u"0003"_s));  // no name: skipped
    // A refused value leaves the cell alone: the amount emptied above is still empty in the stored
    // row.
    EXPECT_FALSE(data.setCell(0, 2, u"abc"_s));  // not a number
    const Result<InterfaceData::Saved> saved = data.save();
    ASSERT_TRUE(saved.ok()) << saved.error().text().toStdString();
    // Row positions count from 0, so 2 is the inserted row.
    EXPECT_EQ(saved->skipped, QList<int>{2});
    EXPECT_EQ(stored(d), (Rows{{u"0001"_s, u"张三"_s, QString(), u"甲"_s}, {u"0002"_s, u"李四"_s, u"1"_s, QString()}}));
}

TEST_P(InterfaceDataTest, ASingleRowWithoutItsNumberEmptiesTheInterfaceUnlessFiltered)
{
    const InterfaceDef d = fixedDef(u"00010012345甲    \n00020000100乙    \n"_s);
    InterfaceData data = opened(d);
    ASSERT_TRUE(data.importFile(*program, QDateTime::currentDateTime()).ok);
    ASSERT_TRUE(data.save().ok());

    // Under a filter a single row missing its number changes nothing.
    ASSERT_OK(data.applyFilter(Condition::compare(u"cPsn_Num"_s, CompareOp::Equal, u"0001"_s)));
    // The one visible row now lacks its number. Without a filter this would empty the interface,
    // as the end of this test shows; here both stored rows must remain.
    ASSERT_TRUE(data.setCell(0, 0, QString()));
    ASSERT_TRUE(data.save().ok());
    EXPECT_EQ(stored(d).size(), 2);

    // A single row with only an empty amount is kept.
    ASSERT_OK(data.applyFilter(Condition::compare(u"cPsn_Num"_s, CompareOp::Equal, u"0002"_s)));
    // Number and name are still there, so the row counts as complete and the save is not taken as
    // emptying.
    ASSERT_TRUE(data.setCell(0, 2, QString()));
    const Result<InterfaceData::Saved> kept = data.save();
    ASSERT_TRUE(kept.ok());
    EXPECT_FALSE(kept->emptied);
    EXPECT_EQ(stored(d).size(), 2) << "saving with a filter replaces only the filtered rows";

    // Lists the whole working table again without the filter, so that removing the second row
    // leaves one unfiltered row.
    ASSERT_OK(data.show());
    data.removeRow(1);
    ASSERT_TRUE(data.setCell(0, 0, QString()));
    const Result<InterfaceData::Saved> emptied = data.save();
    ASSERT_TRUE(emptied.ok());
    EXPECT_TRUE(emptied->emptied);
    EXPECT_TRUE(stored(d).isEmpty());
}

TEST_P(InterfaceDataTest, EqualKeysAreReportedOncePerRun)
{
    const InterfaceDef d = fixedDef(u"0001"_s);
    const QList<DataColumn> columns = store->dataColumns(d).valueOr();
    // The working table is filled directly, without an import, to get repeated keys in a known
    // order.
    ASSERT_OK(store->makeWorkingTable(columns));
    QList<DataRow> rows;
    // Three rows of 0001, one of 0002 and two of 0003 must give two runs, since a key that occurs
    // once is no duplicate.
    for (const QString& n : {u"0001"_s, u"0001"_s, u"0001"_s, u"0002"_s, u"0003"_s, u"0003"_s})
        rows << DataRow{n, u"某"_s, QVariant(), QVariant()};
    ASSERT_OK(store->insertWorking(columns, rows));
    InterfaceData data = opened(d);
    ASSERT_OK(data.show());
    const Result<QList<InterfaceData::DuplicateRun>> runs = data.duplicateRuns();
    ASSERT_TRUE(runs.ok());
    ASSERT_EQ(runs->size(), 2);
    EXPECT_EQ(data.duplicateMessage((*runs)[0]), u"数据中关联项目0001\n重复有3条"_s);
    EXPECT_EQ(data.duplicateMessage((*runs)[1]), u"数据中关联项目0003\n重复有2条"_s);
}

TEST_P(InterfaceDataTest, FilterAndReplaceTakeValuesAsPlainText)
{
    // O'Hara is exactly six bytes, filling 备注 without blanks. Its quote would break a filter or
    // replace that pasted the value into SQL text.
    const InterfaceDef d = fixedDef(u"00010012345O'Hara\n00020000100乙    \n"_s);
    InterfaceData data = opened(d);
    ASSERT_TRUE(data.importFile(*program, QDateTime::currentDateTime()).ok);
    const int note = 3;
    const QString noteColumn = data.columns()[note].name;

    ASSERT_OK(data.applyFilter(Condition::compare(noteColumn, CompareOp::Equal, u"O'Hara"_s)));
    EXPECT_EQ(data.rowCount(), 1);
    ASSERT_OK(data.applyFilter(Condition::compare(u"cPsn_Name"_s, CompareOp::Equal, u"李四"_s)));
    EXPECT_EQ(shown(data).value(0).value(0), u"0002"_s);
    ASSERT_OK(data.applyFilter(Condition::compare(u"cPsn_Name"_s, CompareOp::Equal, u"没有"_s)));
    EXPECT_EQ(data.rowCount(), 0);
    // An unknown column has to come back as an error, unlike the filter above, which succeeds with
    // no rows.
    EXPECT_FALSE(data.applyFilter(Condition::compare(u"cDept_Num"_s, CompareOp::Equal, u"01"_s)).ok())
        << "a column the working table lacks";

    const int pay = 2;
    // The value is judged before any row is changed: the notes and amounts checked further down
    // show no trace of the refused ones.
    EXPECT_EQ(data.replace(pay, u"abc"_s, {}), InterfaceData::Replaced::BadValue);
    EXPECT_EQ(data.replace(note, u"一二三四五六七八九十甲"_s, {}), InterfaceData::Replaced::BadValue);
    // A good value whose condition matches no row is told apart from a bad value.
    EXPECT_EQ(data.replace(pay, u"1"_s, Condition::compare(noteColumn, CompareOp::Equal, u"无"_s)),
              InterfaceData::Replaced::NothingFound);
    EXPECT_EQ(data.replace(note, u"it's"_s, Condition::compare(noteColumn, CompareOp::Equal, u"O'Hara"_s)),
              InterfaceData::Replaced::Done);
    // The comma is accepted as a thousands separator, and with no condition both rows get 1000.5.
    EXPECT_EQ(data.replace(pay, u"1,000.5"_s, {}), InterfaceData::Replaced::Done);
    ASSERT_OK(data.show());
    EXPECT_EQ(shown(data), (Rows{{u"0001"_s, u"张三"_s, u"1000.50"_s, u"it's"_s},
                                {u"0002"_s, u"李四"_s, u"1000.50"_s, u"乙"_s}}));

    // What was replaced reaches the data table with the next save.
    ASSERT_TRUE(data.save().ok());
    EXPECT_EQ(stored(d), (Rows{{u"0001"_s, u"张三"_s, u"1000.5"_s, u"it's"_s}, {u"0002"_s, u"李四"_s, u"1000.5"_s, u"乙"_s}}));
}

TEST_P(InterfaceDataTest, AnItemKeyCannotBeReplaced)
{
    const InterfaceDef d = saved(def(u"工号键"_s, SourceKind::Delimited, gbkFile(u"k.csv"_s, u"h\n101,7,x\n"_s),
                                     {delimited(1, u"工号"_s, 1), delimited(2, u"奖金"_s, 2), delimited(3, u"备注"_s, 3)}));
    InterfaceData data = opened(d);
    // An item key takes a column of its own after number and name, so the order is 0 number, 1
    // name, 2 工号, 3 奖金, 4 备注. The first three identify the row and are left out.
    EXPECT_EQ(data.replaceableColumns(), (QList<int>{3, 4}));
    EXPECT_EQ(data.keyColumn(), u"F_%1"_s.arg(item(u"工号"_s)));
    // With an item key the message names 关联项 as a third value a row must have.
    EXPECT_EQ(data.incompleteMessage(), u"人员编号、人员姓名、关联项为空被滤掉！"_s);
}

TEST_P(InterfaceDataTest, RowsOfOtherDepartmentsAreNeitherShownNorTouched)
{
    const InterfaceDef d = fixedDef(u"00010012345甲    \n00020000100乙    \n"_s);
    InterfaceData all = opened(d);
    ASSERT_TRUE(all.importFile(*program, QDateTime::currentDateTime()).ok);
    ASSERT_TRUE(all.setCell(0, 3, u"改"_s));
    ASSERT_TRUE(all.save().ok());

    // 0002 works in department 02.
    InterfaceData mine = opened(d, shell::AuthList::departments({u"01"_s}));
    // Loads the stored rows, of which this operator sees only 0001, the person in department 01.
    ASSERT_OK(mine.view());
    EXPECT_EQ(shown(mine), (Rows{{u"0001"_s, u"张三"_s, u"123.45"_s, u"改"_s}}));
    ASSERT_TRUE(mine.setCell(0, 3, u"再改"_s));
    ASSERT_TRUE(mine.save().ok());
    // The save replaces only the rows within the operator's departments; 0002 keeps its stored
    // values although it was not in the window.
    EXPECT_EQ(stored(d), (Rows{{u"0001"_s, u"张三"_s, u"123.45"_s, u"再改"_s}, {u"0002"_s, u"李四"_s, u"1"_s, u"乙"_s}}));
    EXPECT_EQ(mine.replace(3, u"替"_s, {}), InterfaceData::Replaced::Done);
    ASSERT_OK(all.view());
    EXPECT_EQ(shown(all)[1][3], u"乙"_s) << "the replace reaches only rows the operator sees";
    EXPECT_TRUE(mine.duplicateRuns().ok());
}

TEST_P(InterfaceDataTest, TypedRowsOfPersonsOutsideTheDepartmentsAreSkippedAtSave)
{
    const InterfaceDef d = fixedDef(u"00010012345甲    \n00020000100乙    \n"_s);
    InterfaceData all = opened(d);
    ASSERT_TRUE(all.importFile(*program, QDateTime::currentDateTime()).ok);
    ASSERT_TRUE(all.save().ok());

    InterfaceData mine = opened(d, shell::AuthList::departments({u"01"_s}));
    ASSERT_OK(mine.view());
    // Types a row as a user would: insert it, then fill number, name and note. The amount stays
    // empty, which does not make the row incomplete.
    const auto typed = [&](int at, const QString& number, const QString& name) {
        mine.insertRow(at);
        ASSERT_TRUE(mine.setCell(at, 0, number));
        ASSERT_TRUE(mine.setCell(at, 1, name));
        ASSERT_TRUE(mine.setCell(at, 3, u"新"_s));
    };
    typed(1, u"0002"_s, u"李四"_s); // department 02
    typed(2, u"0004"_s, u"王五"_s); // department 01, stopped: his
    typed(3, u"0009"_s, u"外人"_s); // not in the month
    mine.insertRow(4);               // incomplete
    const Result<InterfaceData::Saved> saved = mine.save();
    ASSERT_TRUE(saved.ok()) << saved.error().text().toStdString();
    // Skipped holds every row left out, for whichever reason; outsideRights is the part of it that
    // concerns departments. Row 4 has no number or name, so it is only in the first list.
    EXPECT_EQ(saved->skipped, (QList<int>{1, 3, 4}));
    EXPECT_EQ(saved->outsideRights, (QList<int>{1, 3}));
    // 0002 keeps the note 乙 and not the typed 新, while 0004 is added with an empty amount.
    EXPECT_EQ(stored(d), (Rows{{u"0001"_s, u"张三"_s, u"123.45"_s, u"甲"_s},
                               {u"0002"_s, u"李四"_s, u"1"_s, u"乙"_s},
                               {u"0004"_s, u"王五"_s, QString(), u"新"_s}}));
}

WJ_INSTANTIATE_DB_TEST(InterfaceDataTest);

} // namespace
} // namespace wj::closing::test
