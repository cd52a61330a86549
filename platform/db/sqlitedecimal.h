#pragma once

struct sqlite3;

namespace wj::db {

// wj_cmp(a, b): -1, 0 or 1, comparing two numbers as the formula language
// compares stored amounts, where SQLite's own comparison of binary floating
// point would not: a REAL is read through its 15-digit form (170.99999999999997
// written by another program is 171), an integer or the text of a decimal
// exactly. Null in gives Null out; a text that is no number fails the
// statement.
bool registerDecimalComparison(sqlite3* connection);

} // namespace wj::db
