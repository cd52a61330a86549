#pragma once

#include "allocation/allocationstore.h"
#include "allocation/fttypetable.h"
#include "platform/core/result.h"
#include "shell/authlist.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace wj::allocation {

// An entry of the dialog's type list: the type's name and whether it is remembered as ticked.
struct TypeChoice
{
    int id = 0;
    QString name;
    bool ticked = false;
};

// A node of the dialog's department tree: key "K" + code under its parent's key
// (the root is "A"), marked when the department is remembered.
struct DeptNode
{
    QString key;
    QString parentKey;
    QString code;
    QString name;
    bool marked = false;
};
inline constexpr char16_t kDeptTreeRoot[] = u"A";

// One line of the composition grid: the neighbouring composition rows of equal
// person category, item and subjects, their departments joined by ",".
struct CompositionLine
{
    QString departmentNames;
    QString personGradeName;
    QString itemName;
    QString debit;
    QString credit;
    QString departmentCodes;
    int personGrade = 0;
    int item = 0;
};

// The allocation windows' loader: creating one refills the run's type table
// from the category's types (emptied when it has none); its operations fill
// the dialog, the type boxes and the composition grid from the database. It
// shows nothing: failures come back with the driver's reason.
class ClsLoadData
{
public:
    ClsLoadData(AllocationStore& store, QString grade, FtTypeTable& types);

    // Whether the type table could be read at creation.
    const Status& status() const { return m_status; }
    const FtTypeTable& types() const { return m_types; }

    // The category's types with the remembered ticks, in list order, the type
    // table's merge flags set to the database's as read at creation. noList
    // only sets the flags.
    Result<QList<TypeChoice>> LoadFTtypesToLst(bool noList = false);
    // The departments the operator may see, by the coding rule, the remembered
    // ones marked; a department whose parent is not listed hangs under the root.
    Result<QList<DeptNode>> LoadDepNameToTvw(const QString& codingRule, const shell::AuthList& visible);
    // The remembered style (0 to departments, 1 to persons); nothing when none is remembered.
    Result<std::optional<int>> InitFPFS();
    // The remembered detail choice; nothing when none is remembered.
    Result<std::optional<bool>> InitMX();

    // The names of the remembered types in remembered order (the detail window's type box).
    Result<QStringList> InitFTName();
    // The name of one type (the source-document window's type box).
    QStringList InitFTName1(int typeId) const;
    // The composition grid of a type: its rows in key order, neighbours of equal
    // person category, item and subjects joined into one line, then the empty
    // line the grid keeps for new input.
    Result<QList<CompositionLine>> LoadingData(int typeId);
    // Whether another system controls the subject.
    Result<bool> KMIsStrict(const QString& code);
    // Whether the type has a composition item in the category.
    Result<bool> ItemSetAlready(int typeId);

private:
    AllocationStore& m_store;
    QString m_grade;
    FtTypeTable& m_types;
    Status m_status;
    // The types as the database held them at creation.
    QList<FtType> m_read;
};

// Stores the dialog's choices and the merge flags.
class ClsSaveData
{
public:
    ClsSaveData(AllocationStore& store, QString grade)
        : m_store(store)
        , m_grade(std::move(grade))
    {}

    // Replaces the remembered choice in one transaction; "BM" rows only for the
    // departments the operator may see. On failure nothing has changed.
    Status SaveLastState(const RememberedChoice& choice, const shell::AuthList& visible);
    // Writes the type table's merge flags into WA_FTName, in one transaction.
    Status SaveKMHBState(const FtTypeTable& types);

private:
    AllocationStore& m_store;
    QString m_grade;
};

// The accrual months the dialog offers: from the period of the category's start
// (1 when it started in an earlier year, period 0) to the month after the last
// closed one, 12 at most.
QList<int> allocationMonths(int startPeriod, int lastMonth);

} // namespace wj::allocation
