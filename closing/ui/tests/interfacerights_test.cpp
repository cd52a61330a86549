// An operator who may not see an item: the data window leaves its column out
// of the grid (and so of the print), the filter and the replace, and keeps
// its values as they are.

#include "closing/ui/tests/interfacewindowtest.h"

#include "closing/ui/jkdialogs.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "platform/ui/suitegrid.h"
#include "platform/ui/suitequerybuilder.h"

#include <QComboBox>

#include <gtest/gtest.h>

namespace wj::closing::test {
namespace {

using InterfaceRightsTest = InterfaceWindowTest;

// Keeps the box's order, so a caller can compare the whole list and not just look for one item.
QStringList itemsOf(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

TEST_P(InterfaceRightsTest, AnItemTheOperatorMayNotSeeIsLeftOutAndKept)
{
    // The first line splits into 0001, 0012345 as 123.45, and 500 from position 12. 扣款 reads
    // positions 1 and 2, which overlap the number, and gives 0. That lets it be told from the
    // hidden 500 beside it.
    const InterfaceDef d = saved(def(u"工资接口"_s, SourceKind::FixedWidth,
                                     gbkFile(u"pay.txt"_s, u"00010012345  500\n00020000100   20\n"_s),
                                     {fixed(1, u"人员编号"_s, 1, 4), fixed(2, u"基本工资"_s, 5, 7, 2),
                                      fixed(3, u"奖金"_s, 12, 5), fixed(4, u"扣款"_s, 1, 2)}));
    InterfaceSite s = site();
    // The right is set before the window is made from the site, as the checks below look at the
    // columns it opened with.
    s.mayViewItem = [](const QString& item) { return item != u"奖金"_s; };
    frmjkmain w(s, {d}, false);
    ASSERT_EQ(w.data().rowCount(), 2);

    const QAbstractItemModel* grid = w.SgrdMain()->model();
    QStringList headers;
    for (int c = 0; c < grid->columnCount(); ++c)
        headers << grid->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headers, (QStringList{u"序号"_s, u"人员编号"_s, u"人员姓名"_s, u"基本工资"_s, u"扣款"_s}));
    EXPECT_EQ(grid->index(0, 3).data().toString(), u"123.45"_s);
    // In the data 奖金 still stands between the two items, so the grid's column numbers no longer
    // match the data's. A grid that hid just the header would show 500 here.
    EXPECT_EQ(grid->index(0, 4).data().toString(), u"0"_s) << "扣款 follows in the place 奖金 left";
    w.resize(900, 300);
    shoot(w, u"frmjkmain-restricted"_s);

    // Both dialogs are looked at and then rejected, so neither changes a row before the edit
    // below.
    messages.expectDialog(u"Frmjkfilter"_s, [](QDialog& dialog) {
        auto& f = static_cast<Frmjkfilter&>(dialog);
        const QStringList fields = itemsOf(f.Query1()->fieldBox(0));
        EXPECT_TRUE(fields.contains(u"基本工资"_s)) << fields.join(u',').toStdString();
        EXPECT_FALSE(fields.contains(u"奖金"_s)) << fields.join(u',').toStdString();
        return int(QDialog::Rejected);
    });
    w.filter();
    messages.expectDialog(u"frmjkreplace"_s, [](QDialog& dialog) {
        auto& r = static_cast<frmjkreplace&>(dialog);
        // The exact list shows that the person's number and name cannot be replaced either.
        EXPECT_EQ(itemsOf(r.Combo1()), (QStringList{u"基本工资"_s, u"扣款"_s}));
        const QStringList fields = itemsOf(r.Query1()->fieldBox(0));
        EXPECT_FALSE(fields.contains(u"奖金"_s)) << fields.join(u',').toStdString();
        return int(QDialog::Rejected);
    });
    w.replace();

    // An edit through the grid and a save: the hidden values stay as imported.
    ASSERT_TRUE(w.SgrdMain()->model()->setData(grid->index(0, 3), u"200"_s, Qt::EditRole));
    // Writes the window's rows to the interface's data table, where the next two queries look for
    // them.
    ASSERT_TRUE(w.temptojkdata());
    const QString bonus = db::ident::itemColumn(item(u"奖金"_s));
    const QString pay = db::ident::itemColumn(item(u"基本工资"_s));
    // Read from the database because the grid cannot show it. A save built from the visible
    // columns would lose this value or put another item's in its place.
    EXPECT_EQ(db().scalar(u"SELECT "_s + bonus + u" FROM WA_JKData"_s + d.id + u" WHERE cPsn_Num = '0001'"_s)
                  .valueOr()
                  .toDouble(),
              500.0);
    // The edited 200 shows that the save really wrote, so the 500 above is not just a row left
    // untouched.
    EXPECT_EQ(db().scalar(u"SELECT "_s + pay + u" FROM WA_JKData"_s + d.id + u" WHERE cPsn_Num = '0001'"_s)
                  .valueOr()
                  .toDouble(),
              200.0);
    EXPECT_TRUE(messages.verify());
}

WJ_INSTANTIATE_DB_TEST(InterfaceRightsTest);

} // namespace
} // namespace wj::closing::test
