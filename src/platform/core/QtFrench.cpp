/*
 * Puts Qt's own dialog texts in French by installing two translators on the application. One is a
 * fixed table for the file-dialog type names. The other is qtbase loaded from the first of two
 * folders that holds a French file for it. Qt asks the translator installed last first, so qtbase
 * answers whenever it has an entry, and the table fills in only the texts it leaves out.
 */
#include "platform/core/QtFrench.h"
#include "platform/core/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace QtFrench {
namespace {

// The texts of Qt 6 that the system's translations (made for an earlier naming) leave in English:
// the kinds of entries in the file dialogs' "Type" column ("Folder" ...).
class MissingTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;
    // No file is ever loaded into this translator, so it reports itself as not empty to be
    // consulted at all.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // An empty result means "not translated here", and Qt then asks the other translators.
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        static const QHash<QByteArray, QString> texts = {
            {"Folder", QStringLiteral("Dossier")},     {"File Folder", QStringLiteral("Dossier")},
            {"Drive", QStringLiteral("Lecteur")},      {"File", QStringLiteral("Fichier")},
            {"%1 File", QStringLiteral("Fichier %1")}, {"Shortcut", QStringLiteral("Raccourci")},
            {"Alias", QStringLiteral("Alias")},        {"Unknown", QStringLiteral("Inconnu")},
        };
        // Any source text outside the table also returns empty.
        return texts.value(QByteArray(sourceText));
    }
};

} // namespace

bool Install()
{
    // Set only after qtbase is loaded and installed, so later calls return true at once.
    static QTranslator *installed = nullptr;
    if (installed)
        return true;
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    QCoreApplication::installTranslator(new MissingTexts(app));
    auto *translator = new QTranslator(app);
    const QLocale french(QLocale::French, QLocale::France);
    // Qt's installation folder is searched before the program's own "translations" folder.
    for (const QString &folder : {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                  QDir(Paths::ProgramFolder()).filePath(QStringLiteral("translations"))}) {
        // Tries the file names that the French (France) locale gives with prefix "qtbase" and
        // separator "_", such as qtbase_fr.qm.
        if (translator->load(french, QStringLiteral("qtbase"), QStringLiteral("_"), folder)
            && QCoreApplication::installTranslator(translator)) {
            installed = translator;
            return true;
        }
    }
    // Neither folder held the file; the table translator stays installed.
    delete translator;
    return false;
}

} // namespace QtFrench
