#pragma once

#include <QString>

class QCoreApplication;

namespace quenvale::ui {

// Installs the catalogues of `language` on the application: the program's
// own and Qt's (its file dialogs, edit menus, buttons) where the system has
// one. Vietnamese, the language the texts are written in, needs none of the
// program's. Returns false when the program's catalogue could not be loaded.
bool InstallTranslators(QCoreApplication& application, const QString& language);

}  // namespace quenvale::ui
