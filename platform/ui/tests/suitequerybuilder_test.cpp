/*
 * Checks how SuiteQueryBuilder turns its rows of connector, field, operator and value into a
 * condition tree, and what its boxes offer. The fixture registers three shown fields and a hidden
 * one, together with the lists that two of them pick from. One test sets rows and compares the
 * built condition with an expected tree; the other reads the combo boxes after a row's field has
 * changed.
 */
#include "platform/ui/suitequerybuilder.h"

#include <QComboBox>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using wj::db::CompareOp;
using wj::db::Condition;
using wj::ui::SuiteQueryBuilder;

namespace {

// One row as setRow takes it; a default QString leaves that part unset.
struct RowSetting
{
    QString connector, field, op, value;
};

// Fields of every kind, a hidden one, and the two picked lists.
class QueryBuilderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        b.registerField(u"部门"_s, true, SuiteQueryBuilder::Department, u"cDepName"_s);
        b.registerField(u"人员姓名"_s, true, SuiteQueryBuilder::Typed, u"WA_Psn.cpsn_name"_s);
        b.registerField(u"人员类别"_s, true, SuiteQueryBuilder::PersonCategory, u"cPsnGrd"_s);
        b.registerField(u"隐藏"_s, false, SuiteQueryBuilder::Typed, u"WA_Psn.M9"_s);
        b.addDepartment(u"办公室"_s);
        b.addDepartment(u"销售部"_s);
        b.addPersonCategory(u"工人"_s);
    }
    Condition built(const QList<RowSetting>& rows)
    {
        // The cases share one builder and differ in their number of rows, so rows left from the
        // case before would join the next condition.
        b.clearRows();
        for (int i = 0; i < rows.size(); ++i)
            b.setRow(i, rows[i].connector, rows[i].field, rows[i].op, rows[i].value);
        return b.condition();
    }
    static Condition cmp(const QString& column, CompareOp op, const QString& value)
    {
        return Condition::compare(column, op, value, true);
    }
    SuiteQueryBuilder b;
};

TEST_F(QueryBuilderTest, RowsBecomeATreeWithAndBeforeOr)
{
    const Condition office = cmp(u"cDepName"_s, CompareOp::Equal, u"办公室"_s);
    const Condition name = cmp(u"WA_Psn.cpsn_name"_s, CompareOp::Contains, u"O'%"_s);
    const Condition worker = cmp(u"cPsnGrd"_s, CompareOp::NotEqual, u"工人"_s);
    // 且 binds tighter than 或. Office 且 name 或 worker gives any(all(office, name), worker), while
    // office 或 name 且 worker gives any(office, all(name, worker)). A group of one stands as the
    // bare comparison, without an all() around it.
    struct Case
    {
        const char* what;
        QList<RowSetting> rows;
        Condition expected;
    } cases[] = {
        {"all rows empty: no condition", {}, Condition{}},
        {"one row; the first connector joins nothing", {{u"或"_s, u"部门"_s, u"="_s, u"办公室"_s}}, office},
        {"a row without value or field counts for nothing",
         {{{}, u"人员姓名"_s, u"="_s, {}},
          {u"且"_s, {}, u"="_s, u"x"_s},
          {u"或"_s, u"部门"_s, u"="_s, u"办公室"_s}},
         office},
        {"且 joins, 或 opens a new group",
         {{{}, u"部门"_s, u"="_s, u"办公室"_s},
          {u"且"_s, u"人员姓名"_s, u"包含"_s, u"O'%"_s},
          {u"或"_s, u"人员类别"_s, u"<>"_s, u"工人"_s}},
         Condition::any({Condition::all({office, name}), worker})},
        {"或 then 且",
         {{{}, u"部门"_s, u"="_s, u"办公室"_s},
          {u"或"_s, u"人员姓名"_s, u"包含"_s, u"O'%"_s},
          {u"且"_s, u"人员类别"_s, u"<>"_s, u"工人"_s}},
         Condition::any({office, Condition::all({name, worker})})},
        {"a picked value not in its list is no value",
         {{{}, u"部门"_s, u"="_s, u"财务部"_s}, {u"且"_s, u"人员类别"_s, u"="_s, u"干部"_s}},
         Condition{}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(built(c.rows), c.expected) << c.what;
}

TEST_F(QueryBuilderTest, OffersShownFieldsTheirOperatorsAndPickedValues)
{
    QStringList fields;
    for (int i = 0; i < b.fieldBox(0)->count(); ++i)
        fields << b.fieldBox(0)->itemText(i);
    // The empty first entry stands for a row with no field; 隐藏 was registered as not shown and
    // must be missing.
    EXPECT_EQ(fields, (QStringList{QString(), u"部门"_s, u"人员姓名"_s, u"人员类别"_s}));

    const auto items = [](const QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    };
    b.setRow(0, {}, u"部门"_s, {}, {});
    // A picked field can be compared for equality alone, while the typed field further down offers
    // eight operators.
    EXPECT_EQ(items(b.operatorBox(0)), (QStringList{u"="_s, u"<>"_s}));
    EXPECT_EQ(items(b.valueBox(0)), (QStringList{u"办公室"_s, u"销售部"_s}));
    EXPECT_FALSE(b.valueBox(0)->isEditable());
    b.setRow(0, {}, u"人员类别"_s, {}, {});
    EXPECT_EQ(items(b.valueBox(0)), QStringList{u"工人"_s});
    b.setRow(0, {}, u"人员姓名"_s, {}, {});
    EXPECT_EQ(items(b.operatorBox(0)),
              (QStringList{u"="_s, u"<>"_s, u">"_s, u">="_s, u"<"_s, u"<="_s, u"包含"_s, u"不包含"_s}));
    EXPECT_TRUE(b.valueBox(0)->isEditable());
    // The row held a picked field just before, so a count of 0 also shows that its old values were
    // taken out.
    EXPECT_EQ(b.valueBox(0)->count(), 0);
    // The builder is not shown here, so isVisible() would be false for both boxes; isVisibleTo
    // asks whether they would appear along with it. The first row has nothing before it to be
    // joined to.
    EXPECT_FALSE(b.connectorBox(0)->isVisibleTo(&b));
    EXPECT_TRUE(b.connectorBox(1)->isVisibleTo(&b));
}

} // namespace
