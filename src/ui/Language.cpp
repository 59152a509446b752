#include "ui/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "config/Settings.h"
#include "ui/Common.h"

namespace quenvale::ui {

bool InstallTranslators(QCoreApplication& application, const QString& language) {
  bool loaded = true;
  if (language != ToQString(config::kLanguageVietnamese)) {
    auto* own = new QTranslator(&application);
    loaded = own->load(QStringLiteral(":/i18n/quenvale_%1.qm").arg(language));
    if (loaded) QCoreApplication::installTranslator(own);
  }
  // Qt's texts are English already; Debian 12 has no Vietnamese ones, but a
  // system that does gets them.
  if (language != ToQString(config::kLanguageEnglish)) {
    auto* qt = new QTranslator(&application);
    if (qt->load(QStringLiteral("qtbase_%1").arg(language), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      QCoreApplication::installTranslator(qt);
    }
  }
  return loaded;
}

}  // namespace quenvale::ui
