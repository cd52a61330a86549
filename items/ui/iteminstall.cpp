/*
 * Adds the item set-up hook once the main window is ready; calling the hook builds a fresh modal
 * window.
 */
#include "items/ui/iteminstall.h"

#include "items/ui/frmitemset.h"
#include "platform/ui/messageservice.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"

namespace wj::items {

void installItemWindows(shell::ModuleRegistries& registries)
{
    registries.startUp().whenMainWindowReady(QStringLiteral("items"), [](shell::ModuleRun& run) {
        shell::ModuleRun* r = &run;
        run.mainWindow()->registry().add(shell::hooks::ItemSetup, [r] {
            // Lives on the stack for one call; when load() fails, nothing is shown.
            frmItemSet window(r->model(), r->grade(), r->login(), r->mainWindow());
            if (window.load())
                ui::MessageService::current().exec(window);
        });
    });
}

} // namespace wj::items
