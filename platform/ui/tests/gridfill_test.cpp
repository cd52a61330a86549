/*
 * Fills grids from recordsets through FillGridFromRs, whose last argument is the flex row above
 * the first one filled: 0 keeps a header row, -1 starts at the top. The tests run for the
 * databases that WJ_INSTANTIATE_DB_TEST supplies, on a table made by SetUp.
 */
#include "platform/db/suiterecordset.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/gridhelpers.h"
#include "testsupport/dbfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using wj::ui::FlexGrid;

namespace {

class GridFillTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The base set-up may have skipped or failed; the database is then left alone.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(db().execute(u"CREATE TABLE WA_g (cNum varchar(4), cName varchar(10), yPay numeric(18,2))"_s));
    }
};

TEST_P(GridFillTest, PastesEveryRowBelowTheHeaderOrFromTheTop)
{
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_g VALUES ('01', '张三', 10.5), ('02', NULL, 3), ('03', 'c', NULL)"_s));
    const auto rs = db().openRecordset(u"SELECT cNum, cName, yPay FROM WA_g ORDER BY cNum"_s);

    FlexGrid withHeader;
    withHeader.setFixedCols(0);
    withHeader.setCols(3);
    withHeader.setTextMatrix(0, 0, u"编号"_s);
    wj::ui::FillGridFromRs(rs, withHeader, 0);
    EXPECT_EQ(withHeader.rows(), 4);
    EXPECT_EQ(withHeader.textMatrix(0, 0), u"编号"_s);
    EXPECT_EQ(withHeader.textMatrix(1, 1), u"张三"_s);
    EXPECT_EQ(withHeader.textMatrix(2, 1), QString());
    EXPECT_EQ(withHeader.textMatrix(3, 0), u"03"_s);
    EXPECT_EQ(withHeader.textMatrix(3, 2), QString());
    // The fill ends with the current cell on the first record and the selection collapsed onto it.
    EXPECT_EQ(withHeader.row(), 1);
    EXPECT_EQ(withHeader.rowSel(), 1);

    FlexGrid bare;
    bare.setFixedRows(0);
    bare.setFixedCols(0);
    bare.setCols(3);
    // The recordset was already read once; this fill starts again from its first record.
    wj::ui::FillGridFromRs(rs, bare, -1);
    EXPECT_EQ(bare.rows(), 3);
    EXPECT_EQ(bare.textMatrix(0, 0), u"01"_s);
    EXPECT_EQ(bare.textMatrix(2, 0), u"03"_s);
}

TEST_P(GridFillTest, EmptyRecordsetLeavesTheGridAsItWas)
{
    FlexGrid grid;
    grid.setCols(3);
    grid.setRows(3);
    grid.setTextMatrix(1, 1, u"kept"_s);
    // A query that finds no row and one on a missing table both leave rows and texts alone.
    wj::ui::FillGridFromRs(db().openRecordset(u"SELECT * FROM WA_g"_s), grid, 0);
    wj::ui::FillGridFromRs(db().openRecordset(u"SELECT * FROM no_such_table"_s), grid, 0);
    EXPECT_EQ(grid.rows(), 3);
    EXPECT_EQ(grid.textMatrix(1, 1), u"kept"_s);
}

WJ_INSTANTIATE_DB_TEST(GridFillTest);

} // namespace
