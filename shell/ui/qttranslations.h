#pragma once

namespace wj::shell {

// Qt's own dialogs (file dialogs, print preview, standard buttons) speak the
// module's language: Qt's Chinese translations are loaded once per program.
// False when they are not installed; the dialogs then stay in English.
bool installQtTranslations();

} // namespace wj::shell
