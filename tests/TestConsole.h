#pragma once
// A console's working ground for tests: a fresh server database with its image folder, and the
// settings pointing at them.
#include "platform/core/SettingsStore.h"
#include "shared/core/ConquestDatabaseConnector.h"
#include "shared/core/Settings.h"
#include "TestDatabase.h"
#include "tools/pacssim/PacsSim.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <memory>

// The server as installed under root: its database in dbase/, its images in data/.
inline std::unique_ptr<PacsSim::Server> ServerUnder(const QString &root)
{
    return std::make_unique<PacsSim::Server>(root + QStringLiteral("/dbase/conquest.db3"), root + QStringLiteral("/data/"));
}

// A new server database under root holding one image, the settings left as they are; its path.
inline QString NewServerDatabase(const QString &root)
{
    const auto server = ServerUnder(root);
    server->CreateDatabase();
    server->Store(PacsSim::ImageSpec());
    return server->dbPath();
}

// A new server database under parent (a fresh subfolder each call); nullptr when it cannot be made.
inline std::unique_ptr<PacsSim::Server> NewServerWithSettings(const QString &parent)
{
    static int serial = 0;
    auto server = ServerUnder(parent + QStringLiteral("/server-%1-%2").arg(QDateTime::currentMSecsSinceEpoch()).arg(++serial));
    if (!server->CreateDatabase())
        return nullptr;
    QFile::remove(SettingsStore::FilePath(kSettingsApplication));
    WriteSetting(QStringLiteral("Conquest"), QStringLiteral("ConquestPath"), server->dbPath());
    WriteSetting(QStringLiteral("Conquest"), QStringLiteral("ConquestImagePath"), server->imageDir());
    return server;
}

// How the server writes the files of a series: each as its ImageSpec says, or every second one (images
// 2, 4...) dataset-only as a ".v2" file.
enum class SeriesFiles { AsSpec, EverySecondV2 };

// Stores count images of one series (image numbers 1 to count, a new series UID when spec has none)
// and appends what was stored to stored; the series UID, or "" when a store failed.
inline QString StoreSeries(PacsSim::Server &server, PacsSim::ImageSpec spec, int count, QList<PacsSim::StoredImage> *stored,
                           SeriesFiles files = SeriesFiles::AsSpec)
{
    if (spec.seriesUid.isEmpty())
        spec.seriesUid = PacsSim::NewUid();
    for (int i = 1; i <= count; ++i) {
        spec.imageNumber = i;
        if (files == SeriesFiles::EverySecondV2)
            spec.v2File = i % 2 == 0;
        PacsSim::StoredImage image;
        if (!server.Store(spec, &image))
            return {};
        if (stored)
            stored->append(image);
    }
    return spec.seriesUid;
}

// A new server database at folder/conquest.db with its images in folder/images, upgraded as the
// console does at start-up, and made ConquestDbPath; nullptr with the reason in error when it fails.
inline std::unique_ptr<PacsSim::Server> NewUpgradedServer(const QString &folder, QString *error)
{
    auto server = std::make_unique<PacsSim::Server>(folder + QStringLiteral("/conquest.db"), folder + QStringLiteral("/images"));
    if (!server->CreateDatabase(error))
        return nullptr;
    const ConquestDatabaseResult upgrade = OpenConquestDatabase(server->dbPath(), false);
    if (!upgrade.ok) {
        *error = upgrade.error;
        return nullptr;
    }
    Settings().ConquestDbPath = server->dbPath();
    return server;
}

// The server rebuilds its database as its "regenerate" does: every table of its own dropped and made
// again from its schema (the console's columns, indexes and triggers go with them; tables it does not
// know stay). With replaceFile, a new file is put in place of the old one instead.
inline bool RegenerateServerDatabase(const QString &path, bool replaceFile)
{
    if (replaceFile) {
        const QString fresh = path + QStringLiteral(".new");
        PacsSim::Server server(fresh, QFileInfo(path).absolutePath() + QStringLiteral("/regenerated"));
        return server.CreateDatabase() && std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0;
    }
    RawDb db(path, 5000);
    for (const char *table : {"DICOMWorkList", "DICOMPatients", "DICOMStudies", "DICOMSeries", "DICOMImages", "UIDMODS"}) {
        if (db.exec(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table))) != SQLITE_OK)
            return false;
    }
    for (const QString &statement : PacsSim::SchemaSql().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!statement.trimmed().isEmpty() && db.exec(statement) != SQLITE_OK)
            return false;
    }
    return true;
}
