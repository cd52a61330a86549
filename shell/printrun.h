#pragma once

#include "shell/gridlayout.h"
#include "shell/layoutstore.h"
#include "shell/printservice.h"
#include "shell/printstore.h"
#include "shell/prnmargin.h"

namespace wj::shell {

// The print, margin and layout services of one run, over its account database and
// its temporary database. The run owns one; windows reach it through the run.
struct PrintRun
{
    PrintRun(db::SuiteDatabase& account, db::SuiteDatabase& temp, Notifier& notifier,
             std::function<PrintRunInfo()> info, std::function<QString()> userId)
        : store(account, temp), service(store, notifier, std::move(info)), margins(store), layoutStore(account),
          layouts(layoutStore, notifier, std::move(userId))
    {
    }

    PrintStore store;
    PrintService service;
    PrnMarginCls margins;
    LayoutStore layoutStore;
    GridLayouts layouts;
};

} // namespace wj::shell
