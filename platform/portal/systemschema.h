#pragma once

#include "platform/core/result.h"

#include <QList>
#include <QPair>
#include <QString>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::portal {

// The system database ("ZmSystem") keeps the suite's own table names, because
// the module reads several of them directly (UA_Task with UA_TaskLog, UA_Account,
// UA_HoldAuth, UA_User, UA_Account_sub, UA_period):
//   UA_User          operators: id, name, password hash, disabled flag
//   UA_Account       one row per account year: name, supervisor (cAcc_Master) and
//                    where that year's account database lives (cDatabase)
//   UA_AccUser       which operator may enter which account year
//   UA_HoldAuth      rights by function id per account year; the right 'Admin'
//                    makes a further supervisor
//   UA_Task          one row per live login run; UA_TaskLog the functions and
//                    named locks a run holds
//   UA_TaskConflict  pairs of mutually exclusive function ids
//   UA_period        the accounting periods of each account year
//   UA_Account_sub   per subsystem: start date (parameter 200), last closed period (202)
//   UA_Parameter     the other numbered parameters
//   UA_Notebook      the operators' notes
Status migrateSystemDatabase(db::SuiteDatabase& db);
// True when the connection holds a system database of ours (of any version).
bool isSystemDatabase(db::SuiteDatabase& db);

// The function ids that change payroll data, and those that must run alone
// beside them (closing, its reversal, the category summary; the year-end is the
// closing command while no category is open).
QStringList payrollChangingFunctions();
QStringList exclusiveClosingFunctions();

} // namespace wj::portal
