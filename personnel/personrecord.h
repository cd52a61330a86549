#pragma once

#include "platform/db/condition.h"
#include "shell/authlist.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace wj::personnel {

// One line of the personnel list (a record of RS_Psn): the person's key and the
// columns the list shows, kept raw; the model formats them when they are drawn.
struct PersonRow
{
    QString number;
    QString name;
    QString deptName; // Department.cDepName of the month row's department
    QString deptCode; // the month row's department (NewDept_Num)
    QString grade;    // WA_grade.cPsnGrd
    QString account;
    bool foreign = false;
    bool taxed = false;
    bool transferred = false; // the month row's bDCBZ
    bool stopped = false;     // the month row's bTFBZ
    QDate inTime;
    QStringList extras; // the additional fields in list order; Null as empty
};

// A whole person as the card shows and saves him: the WA_psn row with the
// business month's WA_WjData row.
struct PersonRecord
{
    QString number;
    QString name;
    QString deptCode; // the month row's department
    int gradeId = 0;
    QString account;
    int bankId = 0;
    QDate inTime;
    QDate outTime;
    QString memo;
    bool foreign = false;
    bool taxed = true;
    bool stopped = false;
    bool transferred = false;
    QVariant psnMove;
    QString preDept; // WA_WjData.cPreDeptNum; empty when Null
    // Additional field number → value; a Null value is absent.
    QHash<int, QString> extras;
};

// One department the card offers (RS_Dept).
struct Department
{
    QString code;
    QString name;
};

// An employee of the suite's list (table person), for the employee picker.
struct Employee
{
    QString code;
    QString name;
    QString deptCode;
};

// What the list shows: the open category's persons of the business month, limited
// to the operator's departments and to a filter. A description, never SQL text:
// the store builds the statement and binds every value.
struct ListQuery
{
    QString category;
    int month = 0;
    shell::AuthList depts = shell::AuthList::all();
    // The filter (frmPsnfilter) over the builder's columns (see PersonStore::
    // filterColumn); empty for the unfiltered list. A filtered list takes the
    // person category from the month row and orders by number (then name and
    // department only to keep its pages in place).
    db::Condition condition;
    // The additional fields' numbers, in list order.
    QList<int> extraFields;
};

} // namespace wj::personnel
