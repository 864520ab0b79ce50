// Builds a demo of the DICOM server's database and image folder, and points the console's settings at it.
#include "platform/core/Clock.h"
#include "platform/core/SettingsStore.h"
#include "shared/core/ConquestDatabaseConnector.h"
#include "shared/core/Settings.h"
#include "tools/pacssim/PacsSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {
// One patient with a single study of `images` images, dated `daysAgo` days before the chosen day;
// `v2` selects the server's ".v2" file form for all of them.
struct DemoPatient {
    const char *id;
    QByteArray name; // raw bytes, as the modality sent them
    const char *birth;
    const char *sex;
    const char *modality;
    const char *description;
    int daysAgo;
    int images;
    bool v2;
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Builds a demo server database and image folder."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Folder that receives dbase/ and data/."));
    parser.addOption({QStringLiteral("write-settings"),
                      QStringLiteral("Point the console's settings at the demo database and image folder.")});
    parser.addOption({QStringLiteral("prepare"),
                      QStringLiteral("Add the console's columns and tables to the database, as the full console does "
                                     "at its first start: the viewer edition needs them.")});
    parser.addOption({QStringLiteral("prepare-only"),
                      QStringLiteral("Prepare the existing demo database in folder, without building anything.")});
    parser.addOption({QStringLiteral("today"),
                      QStringLiteral("Date the examinations from this day (yyyy-MM-dd) instead of the system's."),
                      QStringLiteral("date")});
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    // A --today value that is not an ISO date gives an invalid QDate, which ends the program with
    // code 2 before anything is written.
    const QDate today = parser.isSet(QStringLiteral("today"))
                            ? QDate::fromString(parser.value(QStringLiteral("today")), Qt::ISODate)
                            : Clock::Today();
    if (!today.isValid()) {
        QTextStream(stderr) << "not a date (yyyy-MM-dd): " << parser.value(QStringLiteral("today")) << Qt::endl;
        return 2;
    }

    const QString root = QDir(parser.positionalArguments().constFirst()).absolutePath();
    const QString dbPath = root + QStringLiteral("/dbase/conquest.db3");
    const QString imageDir = root + QStringLiteral("/data/");
    // Opens the database through OpenConquestDatabase and reports whether that succeeded, printing
    // its error otherwise; used both by --prepare and by --prepare-only.
    const auto prepare = [&dbPath] {
        const ConquestDatabaseResult prepared = OpenConquestDatabase(dbPath, false);
        if (!prepared.ok)
            QTextStream(stderr) << "cannot prepare " << dbPath << ": " << prepared.error << Qt::endl;
        return prepared.ok;
    };
    // Nothing is built here: a missing database file exits with 1 without calling prepare.
    if (parser.isSet(QStringLiteral("prepare-only")))
        return QFileInfo::exists(dbPath) && prepare() ? 0 : 1;
    PacsSim::Server server(dbPath, imageDir);
    QString error;
    // The database must exist before any image row can be stored into it.
    if (!server.CreateDatabase(&error)) {
        QTextStream(stderr) << "cannot create " << dbPath << ": " << error << Qt::endl;
        return 1;
    }

    const QList<DemoPatient> patients = {
        {"P0001", "DUPONT^JEAN", "19580412", "M", "CT", "SCANNER THORAX", 0, 6, false},
        // Sent as ISO_IR 100: the server keeps the Latin-1 bytes.
        {"P0002", QByteArray("LEF\xC8VRE^C\xC9LINE"), "19810930", "F", "MR", "IRM GENOU DROIT", 0, 5, true},
        {"P0003", QByteArray("MARTIN^\xC3\x89LODIE"), "19920105", "F", "CR", "THORAX FACE", 1, 2, false},
        {"P0004", "O'BRIEN^PATRICK", "19470722", "M", "CT", "SCANNER CEREBRAL", 3, 8, true},
        {"P0005", "BERNARD^LUC", "20010315", "M", "CR", "POIGNET GAUCHE", 10, 3, false},
    };
    for (const DemoPatient &p : patients) {
        // E.g. a daysAgo of 3 gives the date three days before the chosen day, written yyyyMMdd as
        // DICOM dates are.
        const QString date = today.addDays(-p.daysAgo).toString(QStringLiteral("yyyyMMdd"));
        // One study and one series per patient, shared by all of that patient's images.
        const QString studyUid = PacsSim::NewUid();
        const QString seriesUid = PacsSim::NewUid();
        for (int i = 1; i <= p.images; ++i) {
            PacsSim::ImageSpec spec;
            spec.patientId = QString::fromLatin1(p.id);
            spec.patientName = p.name;
            spec.birthDate = QString::fromLatin1(p.birth);
            spec.sex = QString::fromLatin1(p.sex);
            spec.modality = QString::fromLatin1(p.modality);
            spec.studyDescription = QString::fromLatin1(p.description);
            spec.seriesDescription = QString::fromLatin1(p.description);
            // The identifier without its first character, after "ACC": "P0004" gives "ACC0004".
            spec.accession = QStringLiteral("ACC") + QString::fromLatin1(p.id).mid(1);
            spec.studyUid = studyUid;
            spec.seriesUid = seriesUid;
            spec.studyDate = date;
            spec.imageNumber = i;
            // CR images are 1024 rows by 832 columns, the other modalities 512 by 512.
            spec.rows = spec.modality == QLatin1String("CR") ? 1024 : 512;
            spec.columns = spec.modality == QLatin1String("CR") ? 832 : 512;
            spec.v2File = p.v2;
            // The first failure stops the build with exit code 1; images already stored stay in
            // the database and folder.
            if (!server.Store(spec, nullptr, &error)) {
                QTextStream(stderr) << "cannot store an image of " << p.id << ": " << error << Qt::endl;
                return 1;
            }
        }
    }
    // A worklist row for an identifier none of the stored patients has, with a QVariant of type
    // QString that holds no value.
    server.AddWorklistRow(QStringLiteral("P0099"), QVariant(QMetaType(QMetaType::QString)));
    // Preparation comes after the images are stored, so it works on the fully built database.
    if (parser.isSet(QStringLiteral("prepare")) && !prepare())
        return 1;

    if (parser.isSet(QStringLiteral("write-settings"))) {
        // Each setting is written under the console's application name, at the section and key the
        // setting itself names.
        const auto write = [](const StoredSetting &setting, const QString &value) {
            SettingsStore::Write(kSettingsApplication, setting.Section(), setting.Key(), value);
        };
        write(SettingKeys::ConquestPath, dbPath);
        write(SettingKeys::ConquestImagePath, imageDir);
        write(SettingKeys::Entete, QStringLiteral("Cabinet de radiologie de démonstration"));
        // The CR console's worklist folder, and a few practitioners to choose from when none are listed yet.
        const QString netpix = root + QStringLiteral("/netpix/");
        // Creates the folder and any missing parents; its result is not checked before the path is
        // written to the settings.
        QDir().mkpath(netpix);
        write(SettingKeys::FujiCheminNetpix, netpix);
        // The list sits beside this executable and is written only if absent, so an existing list
        // is never replaced; its lines end with CR LF.
        QFile practitioners(QCoreApplication::applicationDirPath() + QStringLiteral("/Praticien.txt"));
        if (!practitioners.exists() && practitioners.open(QIODevice::WriteOnly))
            practitioners.write("Dr Durand\r\nDr Lef\xE8vre\r\nDr Martin\r\n");
        QTextStream(stdout) << "worklist folder: " << netpix << Qt::endl;
    }
    // Printed whether or not the settings were written.
    QTextStream(stdout) << "demo database: " << dbPath << "\nimage folder: " << imageDir << Qt::endl;
    return 0;
}
