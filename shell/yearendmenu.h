#pragma once

namespace wj::shell {

class MenuStates;
struct Session;

// While no category is open the month-end command is the year-end (年末处理):
// shown, and enabled, with the portal's entry, in the accounting period 12,
// the only one the year-end accepts. The no-category state sets it, and a
// new business date with no category open sets it again.
void showYearEndCommand(MenuStates& menus, const Session& session);

} // namespace wj::shell
