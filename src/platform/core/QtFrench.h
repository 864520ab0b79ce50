#pragma once
// Qt's own texts (file dialogs, standard buttons, context menus) in French, from the translations
// the system ships (Debian's qt6-translations-l10n), whatever the machine's language.
#include <QString>

namespace QtFrench {

// Loads "qtbase_fr.qm" (Qt's folder of translations first, then the program's "translations"
// folder) into the application; true when it was found. Call once, after the application object
// exists; a second call changes nothing.
bool Install();

} // namespace QtFrench
