#pragma once

#include "platform/core/result.h"

namespace wj::db {

class RoundedWrites;
class SuiteDatabase;

// Within the kit: how a connection's transactions and statements keep the
// write marks of a RoundedWrites guard that has its triggers off.
struct SkippedWrites
{
    // The guard now living on db, or none.
    static void live(const SuiteDatabase& db, RoundedWrites* guard);
    // The marks of what the guard let through, set in the transaction about to commit.
    static Status beforeCommit(SuiteDatabase& db);
    static void rolledBack(SuiteDatabase& db);
    // Outside a transaction: the marks of what the statement just run wrote.
    static void afterStatement(SuiteDatabase& db);
};

} // namespace wj::db
