#pragma once

struct sqlite3;

namespace wj::db {

// The formula language's number arithmetic as SQL functions of an SQLite
// connection, by the evaluator's own rules (formula/numberrules.h): SQLite's
// own arithmetic is binary floating point, where 300 * 0.57 is
// 170.99999999999997 and int() of it 170. Each function takes numbers as
// SQLite holds them (an integer, a REAL read through its 15-digit form as the
// evaluator reads a column, or the text of a decimal) and answers an integer
// when the value is whole, a REAL when its 15-digit form is the value, and the
// decimal as text otherwise, so that a result passed on loses nothing; a value
// that is not exact (a quotient that does not come out …) always goes on as
// its text with an exponent of 0 ("999.999999999999999e0"), which keeps its
// mark for the next function and is the same number to SQL itself.
//
//   wj_add(a, b)  wj_sub(a, b)  wj_mul(a, b)  wj_div(a, b)  wj_neg(a)
//   wj_cmp(a, b): -1, 0 or 1        wj_floor(a)   wj_abs(a)
//   wj_round(a, places)             wj_sqrt(a)    wj_exp(a)
//   wj_str(a): up to 4 decimals, no trailing zeros
//   wj_val(text): the text's leading number, its digits exact
//   wj_whole(a): whole units toward zero, as an integer, held within ±2^40
//   wj_store(a, places[, limit]): the value an item of that many places
//     stores, exact; "data overflow" when a reaches ±limit
//
// A division by zero, a negative root, an overflow or an argument that is no
// number fails the statement; Null in gives Null out.
bool registerDecimalFunctions(sqlite3* connection);

} // namespace wj::db
