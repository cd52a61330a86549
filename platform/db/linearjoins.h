#pragma once

namespace wj::db {

class SuiteDatabase;

// While it lives, the connection's statements join whole sets (a month, a
// category's person file, a stage) by hashing or merging their keys, never by
// reading one side again for every row of the other.
//
// PostgreSQL plans a join on what its statistics reckon, and a month is often
// read before they know it: none yet (written since the last analysis, the
// server's upkeep not yet come, or a role that may not analyse), or those of
// a dozen rows gathered when the account was new. Either way the planner
// reckons the month at a row, and a nested loop that reads the whole month or
// the whole file again for each of its rows looks free: minutes at a few
// thousand persons. Without nested loops every join of such a statement costs
// one pass over each side, whatever the statistics say. A join that only a
// nested loop can make still gets one, so a statement under this guard joins
// by equal keys only.
//
// A statement that reads a few keys (a page of the grid, one person) is not
// for this guard: it restricts every side of its joins by those keys instead.
// SQLite's planner has no other join than the nested loop and looks each row
// up by the index its keys name: nothing to set.
//
// Nested guards of one connection keep the setting until the outermost ends.
// Made before a row reader opens and ended after it closes: on PostgreSQL a
// statement run while a read is open ends the read.
class LinearJoins
{
public:
    explicit LinearJoins(SuiteDatabase& db);
    ~LinearJoins();
    LinearJoins(const LinearJoins&) = delete;
    LinearJoins& operator=(const LinearJoins&) = delete;

private:
    SuiteDatabase& m_db;
    bool m_set = false;
};

} // namespace wj::db
