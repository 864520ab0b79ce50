#include "platform/core/QtFrench.h"
#include "platform/core/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace QtFrench {

bool Install()
{
    static QTranslator *installed = nullptr;
    if (installed)
        return true;
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    auto *translator = new QTranslator(app);
    const QLocale french(QLocale::French, QLocale::France);
    for (const QString &folder : {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                  QDir(Paths::ProgramFolder()).filePath(QStringLiteral("translations"))}) {
        if (translator->load(french, QStringLiteral("qtbase"), QStringLiteral("_"), folder)
            && QCoreApplication::installTranslator(translator)) {
            installed = translator;
            return true;
        }
    }
    delete translator;
    return false;
}

} // namespace QtFrench
