// Plays the DICOM server on the demo database: stores a new examination every few seconds, image by
// image, rows first and then the file, as the server does.
#include "tools/pacssim/PacsSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>

namespace {
// A patient the demo can pick: the name's bytes go into the image's patient name as they stand,
// while the sex is turned into a QString with fromLatin1.
struct Name {
    QByteArray raw;
    const char *sex;
};
const QList<Name> kNames = {
    {"GARNIER^SOPHIE", "F"},      {QByteArray("H\xC9RAULT^FRAN\xC7OIS"), "M"}, {"PETIT^LOUISE", "F"},
    {"ROUSSEAU^MARC", "M"},       {QByteArray("LEGRAND^\xC8VE"), "F"},        {"FONTAINE^HUGO", "M"},
    {"N'DIAYE^AWA", "F"},         {"MOREL^THOMAS^^DR", "M"},
};
// Each entry is "modality|description", split at the '|' for every examination: the first part
// becomes the modality, the second both the study and the series description.
const QStringList kExams = {QStringLiteral("CR|THORAX FACE"), QStringLiteral("CT|SCANNER ABDOMINAL"),
                            QStringLiteral("MR|IRM LOMBAIRE"), QStringLiteral("CR|GENOU PROFIL")};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Adds examinations to a demo server database, as the server would."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Demo folder made by velt-make-demo."));
    parser.addOption({QStringLiteral("interval"), QStringLiteral("Seconds between two examinations."), QStringLiteral("s"),
                      QStringLiteral("20")});
    parser.addOption({QStringLiteral("count"), QStringLiteral("Examinations to add (0: no end)."), QStringLiteral("n"),
                      QStringLiteral("0")});
    parser.addOption({QStringLiteral("image-pause"), QStringLiteral("Milliseconds between two images of one examination."),
                      QStringLiteral("ms"), QStringLiteral("1500")});
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    const QString root = QDir(parser.positionalArguments().constFirst()).absolutePath();
    PacsSim::Server server(root + QStringLiteral("/dbase/conquest.db3"), root + QStringLiteral("/data/"));
    // A missing, zero, negative or non-numeric value (toInt gives 0) still waits at least 1
    // second, and the image pause is clamped at 0 so no negative number reaches the unsigned
    // sleep.
    const int interval = qMax(1, parser.value(QStringLiteral("interval")).toInt());
    // Zero, which a non-numeric value also gives, makes the loop below run until the process is
    // stopped.
    const int count = parser.value(QStringLiteral("count")).toInt();
    const int imagePause = qMax(0, parser.value(QStringLiteral("image-pause")).toInt());
    auto *rng = QRandomGenerator::global();
    QTextStream out(stdout);

    for (int exam = 0; count == 0 || exam < count; ++exam) {
        const Name &name = kNames.at(rng->bounded(kNames.size()));
        const QStringList kind = kExams.at(rng->bounded(kExams.size())).split(QLatin1Char('|'));
        PacsSim::ImageSpec spec;
        // "D" followed by five zero-padded digits, e.g. 42 gives "D00042"; drawn at random, so two
        // examinations may share an identifier.
        spec.patientId = QStringLiteral("D%1").arg(rng->bounded(100000), 5, 10, QLatin1Char('0'));
        spec.patientName = name.raw;
        spec.sex = QString::fromLatin1(name.sex);
        // Day 1 to 28 keeps every month valid; years run from 1940 to 2009.
        spec.birthDate = QDate(1940 + rng->bounded(70), 1 + rng->bounded(12), 1 + rng->bounded(28)).toString(QStringLiteral("yyyyMMdd"));
        spec.modality = kind.at(0);
        spec.studyDescription = spec.seriesDescription = kind.at(1);
        // New UIDs for each examination, shared by all of its images, which differ only by image
        // number.
        spec.studyUid = PacsSim::NewUid();
        spec.seriesUid = PacsSim::NewUid();
        // About half of the examinations are stored as ".v2" files.
        spec.v2File = rng->bounded(2) == 1;
        spec.rows = spec.columns = 512;
        // Between 2 and 6 images per examination.
        const int images = 2 + rng->bounded(5);
        for (int i = 1; i <= images; ++i) {
            spec.imageNumber = i;
            QString error;
            // A failed store is reported and the loop goes on with the next image, so an
            // examination may end up with fewer images than the count printed below.
            if (!server.Store(spec, nullptr, &error))
                QTextStream(stderr) << "store failed: " << error << Qt::endl;
            // The pause also follows the last image, so the interval starts only after it.
            QThread::msleep(static_cast<unsigned long>(imagePause));
        }
        out << "examination " << spec.patientId << " (" << images << " images) stored" << Qt::endl;
        QThread::sleep(static_cast<unsigned long>(interval));
    }
    return 0;
}
