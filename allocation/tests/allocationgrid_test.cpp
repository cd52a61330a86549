/*
 * Checks how subjects are written into the model of an allocation grid, in bulk and cell by cell,
 * without a database. The row helper supplies rows with identical figures and subjects. The first
 * test applies one bulk setting per case to a newly loaded model and compares the debit and credit
 * pairs that subjects reads back. The second edits single cells through setData and follows which
 * columns still count as empty.
 */
#include "allocation/allocationgrid.h"

#include <gtest/gtest.h>

namespace wj::allocation {
namespace {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

// Each row starts with the subjects 660201/221102, so a different pair afterwards comes from the
// call under test. Only one group is filled.
GridRow row(const QString& dept, int grade, const QString& name, const QString& gradeName)
{
    GridRow r;
    r.department = dept;
    r.personGrade = grade;
    r.departmentName = name;
    r.personGradeName = gradeName;
    GroupCells g;
    g.present = true;
    g.base = Decimal::fromInt(100);
    g.ratio = Decimal::fromInt(14);
    g.amount = Decimal::fromInt(14);
    g.debit = u"660201"_s;
    g.credit = u"221102"_s;
    r.groups = {g};
    return r;
}

// Columns 5 and 6 are the first group's debit and credit in layout A: two name columns, then base,
// ratio and amount come before them.
QStringList subjects(const AllocationGridModel& m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.grid().text(r, 5) + u'/' + m.grid().text(r, 6);
    return out;
}

TEST(AllocationGridSubjects, SettingForADepartmentGoesByItsCodeNotItsName)
{
    AllocationGrid grid(GridLayout::A, {{7, u"基本工资"_s}});
    // Two departments named alike, and a second person category.
    grid.appendRow(row(u"01"_s, 1, u"办公室"_s, u"管理人员"_s));
    grid.appendRow(row(u"01"_s, 2, u"办公室"_s, u"工人"_s));
    grid.appendRow(row(u"03"_s, 1, u"办公室"_s, u"管理人员"_s));
    grid.appendRow(row(u"04"_s, 2, u"车间"_s, u"工人"_s));

    struct Case
    {
        const char* name;
        int col;
        QString debit;
        QString credit;
        int kind;
        int scope;
        QStringList after;
    };
    // The setting starts from row 0, department 01 and category 1. The first case reaches rows 0
    // and 1 by their code and spares row 2, which has the same name but code 03. The second
    // reaches rows 0 and 2 by category 1, the third all four. In both of these the subject left
    // empty keeps its old value.
    const Case cases[] = {
        {"by department, both",
         5,
         u"660202"_s,
         u"221101"_s,
         1,
         0,
         {u"660202/221101"_s, u"660202/221101"_s, u"660201/221102"_s, u"660201/221102"_s}},
        {"by person category, credit only",
         6,
         {},
         u"221101"_s,
         2,
         1,
         {u"660201/221101"_s, u"660201/221102"_s, u"660201/221101"_s, u"660201/221102"_s}},
        {"from a credit column, debit only: the cell to its left",
         6,
         u"660202"_s,
         {},
         2,
         2,
         {u"660202/221102"_s, u"660202/221102"_s, u"660202/221102"_s, u"660202/221102"_s}},
        {"an unknown kind writes nothing",
         5,
         u"660202"_s,
         u"221101"_s,
         3,
         2,
         {u"660201/221102"_s, u"660201/221102"_s, u"660201/221102"_s, u"660201/221102"_s}},
    };
    for (const Case& c : cases) {
        // A new model per case keeps the subjects written by one case out of the next, as the
        // expected pairs all start from 660201/221102.
        AllocationGridModel model;
        model.setGrid(grid);
        model.setReadOnly(true); // the dialog writes into a read-only grid too
        model.setSubjectsInTheSameDept(0, c.col, c.debit, c.credit, c.kind, c.scope);
        EXPECT_EQ(subjects(model), c.after) << c.name;
    }
}

TEST(AllocationGridSubjects, AnEditedCellChangesOnlyItsSubject)
{
    AllocationGrid grid(GridLayout::B, {{7, u"基本工资"_s}, {8, u"奖金"_s}});
    GridRow r = row(u"01"_s, 1, u"办公室"_s, u"管理人员"_s);
    r.person = u"001"_s;
    r.personName = u"张三"_s;
    // This empty group stands for 奖金 without figures. Layout B has three name columns, so the
    // first group takes columns 3 to 7 and this one 8 to 12.
    r.groups.append(GroupCells());
    grid.appendRow(r);
    EXPECT_EQ(grid.emptyColumns(), (QList<int>{8, 9, 10, 11, 12}));
    AllocationGridModel model;
    model.setGrid(grid);
    EXPECT_TRUE(model.setData(model.index(0, 7), u"221101"_s));
    EXPECT_FALSE(model.setData(model.index(0, 5), u"1"_s)) << "an amount cell takes no text";
    EXPECT_TRUE(model.setData(model.index(0, 12), u"221106"_s)) << "a subject of a group without amounts";
    EXPECT_EQ(model.data(model.index(0, 7)).toString(), u"221101"_s);
    EXPECT_EQ(model.data(model.index(0, 12)).toString(), u"221106"_s);
    // The subject written into the group brings no figures with it: the base still reads as empty,
    // not as 0.00.
    EXPECT_EQ(model.data(model.index(0, 8)).toString(), QString());
    EXPECT_EQ(model.grid().emptyColumns(), (QList<int>{8, 9, 10, 11})) << "the written subject shows";
}

} // namespace
} // namespace wj::allocation
