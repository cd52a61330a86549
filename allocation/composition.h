#pragma once

#include "allocation/allocationstore.h"
#include "allocation/clsloaddata.h"
#include "allocation/fttypetable.h"
#include "allocation/typewizard.h"
#include "platform/core/result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::allocation {

class AllocationTypeList;

// A person category or a payroll item of the composition's lists.
struct NamedId
{
    int id = 0;
    QString name;
};

// A leaf department the picker offers.
struct NamedCode
{
    QString code;
    QString name;
};

// A type the wizard saves: a new one goes in at its place in the list.
struct SavedType
{
    FtType type;
    bool adding = false;
    int order = 0;
};

// The SQL of the wizard's second step: what its lists offer and the save.
class CompositionStore
{
public:
    explicit CompositionStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    // Every person category, by id.
    Result<QList<NamedId>> personGrades();
    // Every number item of the account's item list, by id.
    Result<QList<NamedId>> numberItems();
    // The departments at the end of their branch, by code.
    Result<QList<NamedCode>> leafDepartments();

    // The type's composition replaced by the rows, and the type's row inserted
    // (adding) or its name and ratio changed by id, in one transaction: all of
    // it or nothing. A modified type another workstation deleted is a failure.
    Status saveType(const QString& grade, const SavedType& type, const QList<CompositionSubject>& rows);

private:
    db::SuiteDatabase& m_db;
};

// The composition grid of frmWjsumCfg: its lines (the last one always empty,
// for new input), the lists its cells choose from, the line the operator works
// on, and the rules that keep a type's departments from overlapping. It shows
// nothing: the window tells what the answers say.
class CompositionEditor
{
public:
    enum Column
    {
        Departments = 0,
        PersonGrade = 1,
        Item = 2,
        Debit = 3,
        Credit = 4,
        DepartmentCodes = 5,
        PersonGradeId = 6,
        ItemId = 7,
    };
    static constexpr int kVisibleColumns = 5;
    static constexpr int kColumns = 8;

    CompositionEditor(QList<NamedId> personGrades, QList<NamedId> items, QList<NamedCode> departments);

    // The loaded lines; an empty last line is added when they lack one.
    void load(QList<CompositionLine> lines);

    const QList<CompositionLine>& lines() const { return m_lines; }
    int lineCount() const { return int(m_lines.size()); }
    int bodyCount() const { return lineCount() - 1; }
    bool isLast(int line) const { return line == lineCount() - 1; }
    bool isBody(int line) const { return line >= 0 && line < bodyCount(); }
    QString cell(int line, int column) const;
    const QList<NamedId>& personGrades() const { return m_personGrades; }
    const QList<NamedId>& items() const { return m_items; }
    const QList<NamedCode>& departments() const { return m_departments; }

    // Entering the empty last line makes it a line of the first person
    // category and the first item, with a new empty line below; true when it did.
    bool enter(int line);
    // A cell of the person category or item is entered: both are remembered,
    // to be put back when a change makes the line overlap another.
    void remember(int line);

    // A person category or item chosen by name takes the first id of that name;
    // false for a name the list does not hold.
    bool setPersonGrade(int line, const QString& name);
    bool setItem(int line, const QString& name);
    void setSubject(int line, Column column, const QString& code);
    void setDepartments(int line, const QString& names, const QString& codes);
    // A body line removed; the line in its place becomes the edit line.
    void removeLine(int line);

    // The first empty visible cell of a line; nothing when all five are filled.
    std::optional<int> firstEmpty(int line) const;
    // The first body line with an empty visible cell, -1 when none has.
    int firstIncomplete() const;

    // What the grid does after a line's edit ended or the operator moved on.
    struct Check
    {
        // The edit line is incomplete: back to it, at this cell.
        std::optional<int> backTo;
        // DepsBeenSet's message; the remembered person category and item are
        // back in the line.
        QString overlap;
    };
    // The edit of a line ended: it becomes the edit line and is checked.
    Check editEnded(int line);
    // The operator moves to another line: an incomplete edit line keeps him,
    // a complete one is checked and the new line becomes the edit line.
    Check moving(int toLine);
    int editLine() const { return m_editLine; }

    // DepsBeenSet: the codes of the line's departments that another body line
    // of the same person category and item names already.
    QStringList overlapping(int line) const;
    // DepSet_DepSetYN: whether another body line of the line's person category
    // and item names the department.
    bool departmentTaken(int line, const QString& code) const;

    // One row per department of every line that names departments, for the type.
    QList<CompositionSubject> rows(int typeId) const;

private:
    Check check(int line);
    QString overlapMessage(int line, const QStringList& codes) const;
    static int idOf(const QList<NamedId>& list, const QString& name);
    bool choose(int line, const QList<NamedId>& list, const QString& name, QString CompositionLine::*text,
                int CompositionLine::*id);

    QList<NamedId> m_personGrades;
    QList<NamedId> m_items;
    QList<NamedCode> m_departments;
    QList<CompositionLine> m_lines;
    int m_editLine = 0;
    // The person category and item of the line whose cell of them was entered last.
    struct Remembered
    {
        QString gradeName;
        int grade = 0;
        QString itemName;
        int item = 0;
    };
    int m_rememberedLine = -1;
    Remembered m_remembered;
};

// The editor of a type's composition as the wizard opens it: the lists its
// cells choose from and the type's lines; a new type (id 0) has none.
Result<CompositionEditor> openComposition(CompositionStore& store, ClsLoadData& loader, int typeId);

// The wizard's end: the type the state names (a new one under the list's
// lowest free id, after its last entry; a modified one by its id) with the
// editor's lines, in one transaction. A new type sets gbFtTypeAdded.
Status saveTypeComposition(CompositionStore& store, const QString& grade, TypeWizardState& state,
                           const AllocationTypeList& list, const CompositionEditor& editor);

} // namespace wj::allocation
