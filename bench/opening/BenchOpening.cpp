// Times the opening of an examination (ExportSeriesJpeg then LoadSeriesThumbnails) on a 150-image MR
// series (256 x 256) and a 300-image CT series (512 x 512, JPEG lossless), against the same export
// run serially: both converters one after the other per image, then one committed UPDATE per image.
#include "platform/core/DataControl.h"
#include "platform/core/Database.h"
#include "platform/core/Paths.h"
#include "shared/core/ConquestDatabaseConnector.h"
#include "shared/core/Settings.h"
#include "tools/pacssim/PacsSim.h"

#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmjpeg/djencode.h>
#include <dcmtk/dcmjpeg/djrplol.h>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The label is only printed; count is the number of images stored, size is used for both rows and
// columns, and jpegLossless both makes the series CT rather than MR and has each file re-encoded
// after it is stored.
struct Series {
    const char *label;
    int count;
    int size;
    bool jpegLossless;
};

// Stores the series on a fresh server; JPEG lossless files are re-encoded in place with DCMTK.
QString StoreSeries(PacsSim::Server &server, const Series &s, std::vector<QString> &files)
{
    // One new series UID is shared by every image of the series and returned, so both timed
    // exports select exactly these rows.
    const QString uid = PacsSim::NewUid();
    for (int i = 1; i <= s.count; ++i) {
        PacsSim::ImageSpec spec;
        spec.seriesUid = uid;
        spec.imageNumber = i;
        spec.rows = spec.columns = s.size;
        spec.modality = s.jpegLossless ? QStringLiteral("CT") : QStringLiteral("MR");
        PacsSim::StoredImage stored;
        QString error;
        if (!server.Store(spec, &stored, &error))
            qFatal("store: %s", qPrintable(error));
        if (s.jpegLossless) {
            DcmFileFormat file;
            const QByteArray path = QFile::encodeName(stored.filePath);
            if (file.loadFile(path.constData()).bad())
                qFatal("load %s", path.constData());
            // Every element is read into memory before the file is rewritten, because saveFile
            // writes over the same path the dataset was loaded from.
            file.loadAllDataIntoMemory();
            // DCMTK's lossless JPEG parameters: predictor 6 with no point transform. The encoder
            // is only available because main registers the codecs first.
            const DJ_RPLossless lossless(6, 0);
            if (file.getDataset()->chooseRepresentation(EXS_JPEGProcess14SV1, &lossless).bad()
                || file.saveFile(path.constData(), EXS_JPEGProcess14SV1).bad())
                qFatal("encode %s", path.constData());
        }
        // The paths are kept so that the JPEG files written next to each image can be removed
        // before every run.
        files.push_back(stored.filePath);
    }
    return uid;
}

void RemoveCompanions(const std::vector<QString> &files)
{
    for (const QString &f : files) {
        // Both extensions are removed, one for each converter. QFile::remove simply returns false
        // when the file is not there, so the first run needs no special case.
        QFile::remove(f + QStringLiteral(".jpeg"));
        QFile::remove(f + QStringLiteral(".jpg"));
    }
}

void ResetMarks(const QString &db)
{
    // This clears the mark on every image row in the database, not just this series, so each timed
    // export starts from unexported rows.
    Database::Execute(db, QStringLiteral("UPDATE DICOMImages SET JpegExported = 0"));
}

// The export as it was: per image both converters one after the other, then one committed write.
double SerialExport(const QString &db, const QString &seriesUid)
{
    QElapsedTimer timer;
    timer.start();
    // The timer already runs here, so opening the connection and querying the rows are counted as
    // part of the serial export.
    DataControl conn;
    conn.setDatabaseName(db);
    conn.setRecordSource(QStringLiteral("SELECT * FROM DICOMImages WHERE SeriesInst = ? ORDER BY Compteur"), {seriesUid});
    conn.Refresh();
    // The two converters are looked for in the folder of this benchmark's own executable.
    const QString bin = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    for (conn.MoveFirst(); !conn.EOF_(); conn.MoveNext()) {
        // The image path comes from the settings that main fills in, joined with the row's
        // relative ObjectFile.
        const QString image = Settings().ConquestImageDir + QLatin1Char('/') + conn.Value(QStringLiteral("ObjectFile")).toString();
        for (const char *converter : {"dcm2jpeg.sys", "dcm2jpg.sys"}) {
            QProcess p;
            p.start(bin + QLatin1String(converter), {QStringLiteral("-s"), QStringLiteral("y"), image});
            // Each converter is waited for without a time limit before the next one starts; the
            // exit status is not looked at.
            p.waitForFinished(-1);
        }
        conn.Edit();
        conn.SetValue(QStringLiteral("JpegExported"), true);
        // Edit, SetValue and Update happen once per row, giving the one committed write per image
        // that the opening export is compared against.
        conn.Update();
    }
    conn.Close();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double Opening(const QString &seriesUid)
{
    QElapsedTimer timer;
    timer.start();
    if (!ExportSeriesJpeg(seriesUid))
        qFatal("export failed");
    // The main window then reads each thumbnail into its box.
    for (const SeriesThumbnail &thumbnail : LoadSeriesThumbnails(seriesUid, 0)) {
        if (QImage(thumbnail.path).isNull())
            qFatal("thumbnail unreadable: %s", qPrintable(thumbnail.path));
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // With an even count the two middle values are averaged: {4, 1, 3, 2} sorts to 1, 2, 3, 4 and
    // gives (2 + 3) / 2 = 2.5.
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    SettingsOwner settings; // the settings the console's code reads, for the whole run
    // A non-numeric argument makes atoi return 0, which std::max raises to 1 run.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    // This must come before StoreSeries, whose chooseRepresentation needs the JPEG encoders.
    DJEncoderRegistration::registerCodecs();
    QTemporaryDir tmp;
    PacsSim::Server server(tmp.filePath(QStringLiteral("conquest.db")), tmp.filePath(QStringLiteral("images")));
    QString error;
    if (!server.CreateDatabase(&error) || !OpenConquestDatabase(server.dbPath(), false).ok)
        qFatal("database: %s", qPrintable(error));
    // The console code reads both of these settings, so they must be set before any export runs.
    Settings().ConquestDbPath = server.dbPath();
    Settings().ConquestImageDir = server.imageDir();

    std::printf("%d cores; medians of %d runs each, the two ways taking turns\n", QThread::idealThreadCount(), runs);
    const Series all[] = {{"MR, 150 images 256 x 256", 150, 256, false}, {"CT, 300 images 512 x 512, JPEG lossless", 300, 512, true}};
    bool met = true;
    for (const Series &s : all) {
        std::vector<QString> files;
        const QString uid = StoreSeries(server, s, files);
        std::vector<double> serial, opening;
        for (int r = 0; r < runs; ++r) {
            // Both ways start from the same state in every run: no JPEG files on disk and no row
            // marked. They take turns, serial first.
            RemoveCompanions(files);
            ResetMarks(server.dbPath());
            serial.push_back(SerialExport(server.dbPath(), uid));
            RemoveCompanions(files);
            ResetMarks(server.dbPath());
            opening.push_back(Opening(uid));
        }
        // For example, opening at 400 ms against serial at 2000 ms gives 0.20, which is within the
        // 0.25 limit.
        const double ratio = Median(opening) / Median(serial);
        met = met && ratio <= 0.25;
        std::printf("%-42s serial, one commit per image %8.0f ms   opening %7.0f ms   ratio %.2f (limit 0.25: %s)\n",
                    s.label, Median(serial), Median(opening), ratio, ratio <= 0.25 ? "met" : "NOT met");
    }
    return 0;
}
