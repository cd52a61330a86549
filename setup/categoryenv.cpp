/*
 * Passes calls on to the login, menus and task gate, and gives a fixed answer or does nothing
 * where one is absent.
 */
#include "setup/categoryenv.h"

#include "shell/loginstate.h"
#include "shell/menumodel.h"
#include "shell/menustates.h"
#include "shell/portalports.h"

namespace wj::setup {

int CategoryEnv::accountYear() const
{
    return login ? login->giAccYear : 0;
}

void CategoryEnv::setMenu(const QString& name, bool enabled) const
{
    if (!menus)
        return;
    menus->model().setEnabled(name, enabled);
    menus->SyncPortalMenu(name, enabled);
}

bool CategoryEnv::taskBegin(const QString& functionId) const
{
    return !tasks || tasks->TaskBegin(functionId);
}

// Does nothing without a gate, so a caller can pair it with taskBegin unconditionally.
void CategoryEnv::taskEnd(const QString& functionId) const
{
    if (tasks)
        tasks->TaskEnd(functionId);
}

} // namespace wj::setup
