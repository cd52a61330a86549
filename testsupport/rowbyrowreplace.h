#pragma once

#include "items/historyconnection.h"
#include "payroll/datareplace.h"

namespace wj::db {
class SuiteDatabase;
}
namespace wj::shell {
struct Grade;
struct LoginContext;
} // namespace wj::shell

namespace wj::test {

// 数据替换 one row at a time, the way the set-based replace is measured and
// checked against: the rows the conditions select, each person's formula
// data opened and the expression evaluated by the expression server, every
// value stored by DataReplace::stored and written by an UPDATE of its own,
// inside the month's write. No preview and no question: what comes after them.
payroll::DataReplace::Outcome replaceRowByRow(db::SuiteDatabase& db, const shell::Grade& grade,
                                              const shell::LoginContext& login,
                                              const payroll::ChangeWindowData& data,
                                              const payroll::DataReplace::Request& request,
                                              items::HistoryOpener history = {});

} // namespace wj::test
