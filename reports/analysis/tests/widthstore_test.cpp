/*
 * Checks that saving column widths is all or nothing, and that the widths of another category
 * survive a failed save. A trigger on WA_WjFXBItemTitle refuses one title, so a save can be made
 * to fail after its first insert; the rows are then read back both directly and through the store.
 */
#include "reports/analysis/analysisstore.h"
#include "reports/analysis/schema.h"
#include "reports/manager/tests/reportsfixture.h"

namespace wj::reports::test {
namespace {

class WidthStoreTest : public ReportsTest
{
protected:
    QStringList stored()
    {
        QStringList out;
        for (const QList<QVariant>& r : db().rows(u"SELECT cWjItemTitle, iColWidth FROM WA_WjFXBItemTitle "
                                                  "WHERE cWjGradeNum = '001' AND iWjBName_id = 5 ORDER BY iKey"_s)
                                            .valueOr())
            out << r[0].toString() + u'/' + r[1].toString();
        return out;
    }
};

TEST_P(WidthStoreTest, ASaveThatFailsHalfWayKeepsTheOldRows)
{
    ASSERT_TRUE(db().createTable(analysisWidthTable()));
    AnalysisStore store(db());
    ASSERT_OK(store.saveColumnWidths(u"001"_s, 5, {{u" 编　号"_s, 1000}, {u"代扣税"_s, 800}}));
    // The title comes back without its leading space; the space inside it stays.
    EXPECT_EQ(stored(), (QStringList{u"编　号/1000"_s, u"代扣税/800"_s}));
    ASSERT_OK(store.saveColumnWidths(u"002"_s, 5, {{u"其他"_s, 600}}));

    // The second insert of the next save fails.
    if (db().isSqlite()) {
        ASSERT_TRUE(db().execute(u"CREATE TRIGGER refuse BEFORE INSERT ON WA_WjFXBItemTitle "
                                 "WHEN NEW.cWjItemTitle = '坏' BEGIN SELECT RAISE(ABORT, 'refused'); END"_s));
    } else {
        // The function has to exist before the trigger that names it.
        ASSERT_TRUE(db().execute(u"CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN IF NEW.cWjItemTitle = '坏' "
                                 "THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"_s));
        ASSERT_TRUE(db().execute(u"CREATE TRIGGER refuse BEFORE INSERT ON WA_WjFXBItemTitle FOR EACH ROW "
                                 "EXECUTE FUNCTION refuse()"_s));
    }
    // 新 gets past the trigger and 坏 does not. The save has to report the trigger's message and
    // take back 新 as well, so that the two rows of the first save remain.
    const Status failed = store.saveColumnWidths(u"001"_s, 5, {{u"新"_s, 900}, {u"坏"_s, 900}});
    EXPECT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().text().contains(u"refused"_s)) << failed.error().text().toStdString();
    EXPECT_EQ(stored(), (QStringList{u"编　号/1000"_s, u"代扣税/800"_s}));

    const Result<QList<std::pair<QString, int>>> read = store.columnWidths(u"002"_s, 5);
    ASSERT_OK(read);
    EXPECT_EQ(read->size(), 1);
    EXPECT_EQ(read->value(0).second, 600);
}

WJ_INSTANTIATE_DB_TEST(WidthStoreTest);

} // namespace
} // namespace wj::reports::test
