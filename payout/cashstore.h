#pragma once

#include "platform/core/result.h"
#include "platform/money/currency.h"
#include "shell/authlist.h"

#include <QList>
#include <QString>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::payout {

// One person of the month as the cash list splits it.
struct CashPerson
{
    QString num;
    QString name;
    QString deptNum;  // the payroll row's department
    QString deptName; // Department.cDepName
    money::Currency netPay; // 实发合计; an empty value is 0
};

// One of the category's departments (WA_Dept joined to Department).
struct CashDept
{
    QString code;
    QString name;
    int grade = 0; // iDepGrade, 1 = top
};

// One person of the filter's list: the business month's active rows, the
// department taken from the personnel file.
struct FilterPerson
{
    QString num;
    QString name;
    QString account;
    QString deptCode;
    QString deptName;
    QString category; // WA_grade.cPsnGrd, empty when none
};

// All SQL of the cash list, its denominations and its person filter. Every
// value is bound; failures come back with the database's reason.
class CashStore
{
public:
    explicit CashStore(db::SuiteDatabase& db);
    virtual ~CashStore();
    CashStore(const CashStore&) = delete;
    CashStore& operator=(const CashStore&) = delete;

    db::SuiteDatabase& database() { return m_db; }

    // Change_KL: gives a category missing denomination rows its thirteen (bSave
    // 1), then applies the rounding unit (iInteger_DW 0 to 3): the unit's
    // denomination takes part and, with a unit, none below it. One transaction.
    // Answers bSave of the thirteen rows afterwards, by iMoney.
    virtual Result<QList<bool>> Change_KL(const QString& grade, int unit);
    // The iMoney of the denominations taking part, ascending: all thirteen when
    // the business month is closed, else the rows with bSave 1.
    virtual Result<QList<int>> takingPart(const QString& grade, bool monthClosed);
    // Writes bSave of the thirteen rows (choice by iMoney - 1). One transaction.
    virtual Status saveChoice(const QString& grade, const QList<bool>& choice);

    // The month's persons the cash list pays: active payroll row, department of
    // the category (named from Department, empty when its row is gone), personnel
    // row matching in number and name, payroll department within the rights.
    // Ordered by department, then number.
    virtual Result<QList<CashPerson>> persons(const QString& grade, int month, const shell::AuthList& rights);
    // The category's departments in code order (code point order on both backends).
    virtual Result<QList<CashDept>> departments(const QString& grade);
    // The business month's persons for the person filter, department from the
    // personnel file and within the rights, in department then number order.
    virtual Result<QList<FilterPerson>> filterPersons(const QString& grade, int month,
                                                      const shell::AuthList& rights);

private:
    db::SuiteDatabase& m_db;
};

} // namespace wj::payout
