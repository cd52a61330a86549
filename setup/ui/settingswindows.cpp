/*
 * Connects the main window's settings commands to their dialogs. Each registered callback checks,
 * when the command runs, that what its dialog needs is there, then builds the dialog on the stack
 * and runs it through the message service. Nothing is kept between two openings.
 */
#include "setup/ui/settingswindows.h"

#include "platform/ui/messageservice.h"
#include "setup/categoryenv.h"
#include "setup/ui/frmaddmsg.h"
#include "setup/ui/frmbanknameset.h"
#include "setup/ui/frmbztsz_f.h"
#include "setup/ui/frmgrade_x.h"
#include "shell/windowregistry.h"

namespace wj::setup {

void registerSettingsWindows(shell::WindowRegistry& registry, CategoryEnv& env, QWidget* parent,
                             std::function<Options::Portal()> portal, Options::Reference reference)
{
    namespace hooks = shell::hooks;
    // The callbacks outlive this call, so they copy a pointer to env instead of capturing the
    // reference parameter.
    CategoryEnv* e = &env;
    registry.add(hooks::PersonCategories, [e, parent] {
        if (!e->db)
            return;
        frmgrade_x dialog(*e->db, parent);
        ui::MessageService::current().exec(dialog);
    });
    registry.add(hooks::AdditionalFields, [e, parent] {
        if (!e->db)
            return;
        frmAddMsg dialog(*e->db, parent);
        ui::MessageService::current().exec(dialog);
    });
    registry.add(hooks::BankNames, [e, parent] {
        if (!e->db)
            return;
        frmBankNameSet dialog(*e->db, parent);
        ui::MessageService::current().exec(dialog);
    });
    registry.add(hooks::Options, [e, parent, portal, reference] {
        // The options need the open category and the login as well as the database; without one of
        // them the command does nothing.
        if (!e->db || !e->grade || !e->login)
            return;
        // portal() is called at each opening, so the options get current answers; an empty
        // function yields a default Options::Portal.
        frmbztsz_f dialog(*e, portal ? portal() : Options::Portal{}, reference, parent);
        ui::MessageService::current().exec(dialog);
    });
}

} // namespace wj::setup
