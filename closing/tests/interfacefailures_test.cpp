// Database failures of the data interface's writes: told with the database's
// reason, nothing half-written.

#include "closing/interfacewizard.h"
#include "closing/tests/interfacefixture.h"

#include "platform/db/suitedatabase.h"

#include <gtest/gtest.h>

namespace wj::closing::test {
namespace {

using InterfaceFailuresTest = InterfaceTest;

// The save fails inside the database, so both the stored definition and the data rows beside it
// are checked afterwards.
TEST_P(InterfaceFailuresTest, AWizardSaveRefusedByTheDatabaseSaysWhyAndKeepsTheOldDefinition)
{
    const InterfaceDef old = saved(def(u"分隔"_s, SourceKind::Delimited, gbkFile(u"d.txt"_s, u"h\n0001,1\n"_s),
                                       {delimited(1, u"人员编号"_s, 1), delimited(2, u"奖金"_s, 2)}));
    // A row stored under the old definition; the count at the end shows that the failed save has
    // not cost it.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_JKData"_s + old.id + u" (cPsn_Num, cPsn_Name) VALUES ('0001', '张三')"_s));
    // Installed after saved(), so the old definition is stored before inserts into WA_JKItemSet
    // begin to fail.
    refuse(u"WA_JKItemSet"_s, u"INSERT"_s, u"磁盘已满"_s);

    QList<WizardNotice> said;
    InterfaceWizard w(*store, *program, u"001"_s, u"demo"_s, [&](const WizardNotice& n) {
        said << n;
        return true;
    });
    ASSERT_OK(w.open(old.id));
    ASSERT_TRUE(w.next());
    ASSERT_TRUE(w.next());
    // Without this edit the comparison of columns at the end would hold even if the save had gone
    // through.
    w.setCell(1, 0, u"3"_s);
    EXPECT_EQ(w.finish(), std::nullopt);
    // ASSERT, because the lines below index said[0].
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].text.startsWith(u"保存失败："_s)) << said[0].text.toStdString();
    EXPECT_TRUE(said[0].text.contains(u"磁盘已满"_s)) << said[0].text.toStdString();
    EXPECT_EQ(said[0].tone, WizardNotice::Tone::Critical);
    EXPECT_EQ(w.focus(), InterfaceWizard::Focus::None);

    const InterfaceDef back = store->find(old.id).valueOr();
    EXPECT_EQ(back.columns, old.columns);
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_JKData"_s + old.id).valueOr().toInt(), 1);
}

WJ_INSTANTIATE_DB_TEST(InterfaceFailuresTest);

} // namespace
} // namespace wj::closing::test
