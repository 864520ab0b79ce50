#pragma once
// Plays the DICOM server on Linux: creates its SQLite database, stores images as it does (rows first,
// then the file) in its folder layout, as Part 10 ".dcm" files or dataset-only ".v2" files.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace PacsSim {

// One image to store. Empty texts are stored as NULL, as the server does.
struct ImageSpec {
    QString patientId = QStringLiteral("P0001");
    QByteArray patientName = "DOE^JOHN"; // raw bytes as the modality sent them (Latin-1 or UTF-8)
    QString birthDate = QStringLiteral("19700215");
    QString sex = QStringLiteral("M");
    QString studyUid;                    // generated when empty
    QString studyDate;                   // YYYYMMDD; today (Clock::Today) when empty
    QString referringPhysician = QStringLiteral("SMITH^ANNA^^DR");
    QString studyDescription = QStringLiteral("CT HEAD W/O CONTRAST");
    QString accession = QStringLiteral("ACC1001");
    QString seriesUid;                   // generated when empty
    QString seriesNumber = QStringLiteral("1");
    QString seriesDate;                  // YYYYMMDD; studyDate when empty
    QString modality = QStringLiteral("CT");
    QString seriesDescription = QStringLiteral("AXIAL");
    QString sopUid;                      // generated when empty
    int imageNumber = 1;
    QString imageDate;                   // YYYYMMDD; seriesDate when empty ("-" stores NULL)
    int rows = 256;
    int columns = 256;
    bool v2File = false;                 // dataset-only ".v2" file instead of Part 10 ".dcm"
    bool backslashPath = false;          // ObjectFile written with "\" as the Windows server does
    bool writeFile = true;               // false: rows only, as seen while the server is still writing
};

// What a store produced.
struct StoredImage {
    QString sopUid;
    QString seriesUid;
    QString studyUid;
    QString objectFile; // as stored in DICOMImages.ObjectFile
    QString filePath;   // absolute path of the written file
};

// The server's schema, verbatim.
QString SchemaSql();

// The patient folder name the server derives from a PatientID.
QString PatientFolderName(const QString &patientId);

// A fresh unique identifier under the 2.25 root.
QString NewUid();

class Server
{
public:
    // imageDir is the server's image folder (MAGDevice0); both are created by CreateDatabase.
    Server(const QString &dbPath, const QString &imageDir);

    QString dbPath() const { return m_dbPath; }
    QString imageDir() const { return m_imageDir; }

    // A new database holding the server's schema (an existing file is replaced).
    bool CreateDatabase(QString *error = nullptr);

    // Stores one image as the server does: image, series, study and patient rows, each committed on
    // its own (a row that exists already is replaced), then the file. Returns false on failure.
    bool Store(const ImageSpec &spec, StoredImage *stored = nullptr, QString *error = nullptr);

    // Adds a row to the server's worklist table (name may be null or empty, as real rows are).
    bool AddWorklistRow(const QString &patientId, const QVariant &patientName);

private:
    QString m_dbPath;
    QString m_imageDir;
};

// Writes a synthetic 16-bit greyscale DICOM image with the attributes of spec to path.
bool WriteDicomFile(const QString &path, const ImageSpec &spec, const QString &studyUid,
                    const QString &seriesUid, const QString &sopUid, QString *error = nullptr);

} // namespace PacsSim
