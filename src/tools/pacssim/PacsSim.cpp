/*
 * Simulates the image server's side of a PACS: it builds a SQLite database from the server schema,
 * records images as rows in the image, series, study and patient tables, and can write a matching
 * synthetic DICOM file, either Part 10 or a dataset-only ".v2" file. Each Server method opens its
 * own short-lived Connection, so calls share nothing but the database file and the image folder.
 * CreateDatabase deletes and rebuilds the database, so it comes before Store and AddWorklistRow.
 * Store fills in missing dates and UIDs, derives the stored object path, upserts one row per
 * table, then hands the same values to WriteDicomFile.
 */
#include "tools/pacssim/PacsSim.h"
#include "ServerSchema.h"
#include "platform/core/Clock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QUuid>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <algorithm>
#include <cmath>

namespace PacsSim {
namespace {

// A short-lived connection of its own, as the server's own process would hold.
class Connection
{
public:
    // The connection name carries a fresh UUID, so several Connection objects can be alive at once
    // in Qt's connection registry without one replacing another.
    explicit Connection(const QString &path)
        : m_name(QStringLiteral("pacssim-%1").arg(QUuid::createUuid().toString(QUuid::Id128)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        // SQLite then waits up to 30000 ms on a locked database instead of failing at once, which
        // matters while another process holds a write.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
        // The result of open is not checked here; callers test db().isOpen() and read lastError
        // from it.
        db.open();
    }
    ~Connection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    // Passing false keeps Qt from trying to reopen a connection whose open failed.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// An empty string becomes a null QString variant, so it binds as SQL NULL rather than as ''.
QVariant textOrNull(const QString &s)
{
    return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

// Same as textOrNull for byte arrays: an empty name binds as NULL.
QVariant bytesOrNull(const QByteArray &b)
{
    return b.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(b);
}

bool exec(QSqlQuery &q, QString *error)
{
    if (q.exec())
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

// Only CT, MR and CR map to their own storage classes; any other modality, empty included, gets
// Secondary Capture.
QString sopClassFor(const QString &modality)
{
    if (modality == QLatin1String("CT"))
        return QStringLiteral(UID_CTImageStorage);
    if (modality == QLatin1String("MR"))
        return QStringLiteral(UID_MRImageStorage);
    if (modality == QLatin1String("CR"))
        return QStringLiteral(UID_ComputedRadiographyImageStorage);
    return QStringLiteral(UID_SecondaryCaptureImageStorage);
}

// True when the whole byte array decodes as UTF-8 without error; plain ASCII passes too, but the
// caller only asks for non-ASCII names.
bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder dec(QStringDecoder::Utf8);
    (void)dec.decode(bytes);
    return !dec.hasError();
}

} // namespace

QString SchemaSql()
{
    return QString::fromUtf8(kServerSchemaSql);
}

// Each character of the listed set becomes '_'. Trailing underscores are then dropped, and only
// after that is the name cut to 16 characters. Example: "12.345/6 " gives "12_345_6_", then
// "12_345_6".
QString PatientFolderName(const QString &patientId)
{
    QString name = patientId;
    for (QChar &c : name) {
        if (QStringLiteral("/\\;><|,. :?*\"").contains(c))
            c = QLatin1Char('_');
    }
    while (name.endsWith(QLatin1Char('_')))
        name.chop(1);
    return name.left(16);
}

// Builds a UID under the 2.25 root from a random UUID, written as one decimal number.
QString NewUid()
{
    // 2.25 followed by the decimal value of a random 128-bit UUID.
    const QUuid u = QUuid::createUuid();
    const QByteArray raw = u.toRfc4122();
    // Decimal of a 128-bit number through repeated division of its bytes.
    QByteArray num = raw;
    QString digits;
    // Long division of the 16 big-endian bytes by 10: each pass leaves the quotient in num and
    // prepends the remainder as the next lower digit, stopping once the quotient is all zero.
    // Bytes 01 02 (258) give 8, then 5, then 2, so "258". A zero value still yields "0", since the
    // loop runs at least once.
    bool nonZero = true;
    while (nonZero) {
        nonZero = false;
        unsigned rem = 0;
        for (auto &byte : num) {
            // cur is at most 9*256+255 = 2559, so cur/10 never exceeds 255 and fits back into a
            // byte.
            const unsigned cur = (rem << 8) | static_cast<unsigned char>(byte);
            byte = static_cast<char>(cur / 10);
            rem = cur % 10;
            if (byte)
                nonZero = true;
        }
        digits.prepend(QChar(u'0' + rem));
    }
    return QStringLiteral("2.25.") + digits;
}

Server::Server(const QString &dbPath, const QString &imageDir) : m_dbPath(dbPath), m_imageDir(imageDir) {}

bool Server::CreateDatabase(QString *error)
{
    // Any existing database is deleted first, so every run starts from an empty schema; the parent
    // folder and the image folder are created if missing.
    QFile::remove(m_dbPath);
    QDir().mkpath(QFileInfo(m_dbPath).absolutePath());
    QDir().mkpath(m_imageDir);
    Connection c(m_dbPath);
    QSqlDatabase db = c.db();
    if (!db.isOpen()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    // Statements are run one at a time, split at each semicolon; pieces holding only whitespace,
    // such as the one after the last semicolon, are skipped.
    const QStringList statements = SchemaSql().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &st : statements) {
        if (st.trimmed().isEmpty())
            continue;
        QSqlQuery q(db);
        if (!q.exec(st)) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

bool Server::Store(const ImageSpec &specIn, StoredImage *stored, QString *error)
{
    ImageSpec spec = specIn;
    const QString today = Clock::Today().toString(QStringLiteral("yyyyMMdd"));
    // Missing dates cascade: study date from today, series date from study date, image date from
    // series date. An image date of "-" instead leaves it empty, so it is stored as NULL.
    if (spec.studyDate.isEmpty())
        spec.studyDate = today;
    if (spec.seriesDate.isEmpty())
        spec.seriesDate = spec.studyDate;
    if (spec.imageDate.isEmpty())
        spec.imageDate = spec.seriesDate;
    else if (spec.imageDate == QLatin1String("-"))
        spec.imageDate.clear();
    const QString studyUid = spec.studyUid.isEmpty() ? NewUid() : spec.studyUid;
    const QString seriesUid = spec.seriesUid.isEmpty() ? NewUid() : spec.seriesUid;
    const QString sopUid = spec.sopUid.isEmpty() ? NewUid() : spec.sopUid;

    const QString extension = spec.v2File ? QStringLiteral(".v2") : QStringLiteral(".dcm");
    // Name is series UID, series number padded to 4 digits (0 when not numeric), image number
    // padded to 6, epoch seconds immediately followed by 4 random hex digits, then the extension.
    // Example: series "3", image 12 gives "<uid>_0003_000012_<secs>03fa.dcm".
    const QString fileName = QStringLiteral("%1_%2_%3_%4%5%6")
                                 .arg(seriesUid)
                                 .arg(spec.seriesNumber.toInt(), 4, 10, QLatin1Char('0'))
                                 .arg(spec.imageNumber, 6, 10, QLatin1Char('0'))
                                 .arg(QDateTime::currentSecsSinceEpoch())
                                 .arg(QRandomGenerator::global()->bounded(0x10000), 4, 16, QLatin1Char('0'))
                                 .arg(extension);
    const QString folder = PatientFolderName(spec.patientId);
    // The path stored in the database uses the chosen separator, while the path on disk always
    // uses '/'.
    const QString sep = spec.backslashPath ? QStringLiteral("\\") : QStringLiteral("/");
    const QString objectFile = folder + sep + fileName;
    const QString filePath = QDir(m_imageDir).filePath(folder + QLatin1Char('/') + fileName);

    Connection c(m_dbPath);
    QSqlDatabase db = c.db();
    if (!db.isOpen()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    const QString modalityPhoto = QStringLiteral("MONOCHROME2");

    // Each table's row is committed on its own, image first, as the server does. An existing row keeps
    // every column the server does not know (the console's own columns).
    QSqlQuery qi(db);
    // Twelve values follow, bound in the order of the question marks. Image time, samples, bits
    // stored and device name are fixed, and AcqDate repeats the image date.
    qi.prepare(QStringLiteral(
        "INSERT INTO DICOMImages (SOPInstanc, SOPClassUI, ImageNumbe, ImageDate, ImageTime, NumberOfFr, AcqDate, "
        "SamplesPer, PhotoMetri, QRows, QColumns, BitsStored, ImagePat, SeriesInst, ObjectFile, DeviceName) "
        "VALUES (?, ?, ?, ?, ?, NULL, ?, '1', ?, ?, ?, '12', ?, ?, ?, 'MAG0') "
        "ON CONFLICT(SOPInstanc) DO UPDATE SET ImageNumbe = excluded.ImageNumbe, ImageDate = excluded.ImageDate, "
        "ObjectFile = excluded.ObjectFile, SeriesInst = excluded.SeriesInst, ImagePat = excluded.ImagePat"));
    qi.addBindValue(sopUid);
    qi.addBindValue(sopClassFor(spec.modality));
    qi.addBindValue(QString::number(spec.imageNumber));
    qi.addBindValue(textOrNull(spec.imageDate));
    qi.addBindValue(QStringLiteral("093101"));
    qi.addBindValue(textOrNull(spec.imageDate));
    qi.addBindValue(modalityPhoto);
    qi.addBindValue(QString::number(spec.rows));
    qi.addBindValue(QString::number(spec.columns));
    qi.addBindValue(textOrNull(spec.patientId));
    qi.addBindValue(seriesUid);
    qi.addBindValue(objectFile);
    // A failing statement returns at once; rows written by earlier statements stay, since each
    // statement stands alone.
    if (!exec(qi, error))
        return false;

    QSqlQuery qs(db);
    qs.prepare(QStringLiteral(
        "INSERT INTO DICOMSeries (SeriesInst, SeriesNumb, SeriesDate, SeriesTime, SeriesDesc, Modality, SeriesPat, "
        "StudyInsta) VALUES (?, ?, ?, '093100', ?, ?, ?, ?) "
        "ON CONFLICT(SeriesInst) DO UPDATE SET SeriesNumb = excluded.SeriesNumb, SeriesDate = excluded.SeriesDate, "
        "SeriesDesc = excluded.SeriesDesc, Modality = excluded.Modality, SeriesPat = excluded.SeriesPat, "
        "StudyInsta = excluded.StudyInsta"));
    // Seven values in placeholder order; the series time is fixed at 093100.
    for (const QVariant &v : {QVariant(seriesUid), textOrNull(spec.seriesNumber), textOrNull(spec.seriesDate),
                              textOrNull(spec.seriesDescription), textOrNull(spec.modality),
                              textOrNull(spec.patientId), QVariant(studyUid)})
        qs.addBindValue(v);
    if (!exec(qs, error))
        return false;

    // Names are stored as the raw bytes the modality sent: CAST keeps them as text without conversion.
    QSqlQuery qt(db);
    qt.prepare(QStringLiteral(
        "INSERT INTO DICOMStudies (StudyInsta, StudyDate, StudyTime, StudyID, StudyDescr, AccessionN, ReferPhysi, "
        "StudyModal, PatientNam, PatientBir, PatientSex, PatientID) "
        "VALUES (?, ?, '093015', '1001', ?, ?, ?, ?, CAST(? AS TEXT), ?, ?, ?) "
        "ON CONFLICT(StudyInsta) DO UPDATE SET StudyDate = excluded.StudyDate, StudyDescr = excluded.StudyDescr, "
        "AccessionN = excluded.AccessionN, ReferPhysi = excluded.ReferPhysi, PatientNam = excluded.PatientNam, "
        "PatientID = excluded.PatientID"));
    // Ten values in placeholder order; the patient name goes in as bytes so the CAST stores them
    // unchanged.
    for (const QVariant &v : {QVariant(studyUid), textOrNull(spec.studyDate), textOrNull(spec.studyDescription),
                              textOrNull(spec.accession), textOrNull(spec.referringPhysician),
                              textOrNull(spec.modality), bytesOrNull(spec.patientName), textOrNull(spec.birthDate),
                              textOrNull(spec.sex), textOrNull(spec.patientId)})
        qt.addBindValue(v);
    if (!exec(qt, error))
        return false;

    QSqlQuery qp(db);
    qp.prepare(QStringLiteral(
        "INSERT INTO DICOMPatients (PatientID, PatientNam, PatientBir, PatientSex) VALUES (?, CAST(? AS TEXT), ?, ?) "
        "ON CONFLICT(PatientID) DO UPDATE SET PatientNam = excluded.PatientNam, PatientBir = excluded.PatientBir, "
        "PatientSex = excluded.PatientSex"));
    // The patient row is keyed on the patient ID, so a second image of the same patient overwrites
    // name, birth date and sex.
    for (const QVariant &v : {textOrNull(spec.patientId), bytesOrNull(spec.patientName), textOrNull(spec.birthDate),
                              textOrNull(spec.sex)})
        qp.addBindValue(v);
    if (!exec(qp, error))
        return false;

    // The file is written only after all four rows, and only when asked; its folder is created
    // first.
    if (spec.writeFile) {
        QDir().mkpath(QFileInfo(filePath).absolutePath());
        if (!WriteDicomFile(filePath, spec, studyUid, seriesUid, sopUid, error))
            return false;
    }
    // The caller's StoredImage is filled only when every step succeeded.
    if (stored)
        *stored = StoredImage{sopUid, seriesUid, studyUid, objectFile, filePath};
    return true;
}

// The accession number is "WL" followed by the patient ID. The name variant is bound as given, so
// the caller chooses text, bytes or NULL. Only success or failure is reported.
bool Server::AddWorklistRow(const QString &patientId, const QVariant &patientName)
{
    Connection c(m_dbPath);
    QSqlQuery q(c.db());
    q.prepare(QStringLiteral("INSERT INTO DICOMWorkList (AccessionN, PatientID, PatientNam) VALUES (?, ?, ?)"));
    q.addBindValue(QStringLiteral("WL") + patientId);
    q.addBindValue(patientId);
    q.addBindValue(patientName);
    return q.exec();
}

bool WriteDicomFile(const QString &path, const ImageSpec &spec, const QString &studyUid, const QString &seriesUid,
                    const QString &sopUid, QString *error)
{
    DcmFileFormat file;
    DcmDataset *ds = file.getDataset();
    const QByteArray name = spec.patientName;
    // Specific Character Set is added only for a name with a byte of 0x80 or above: ISO_IR 192
    // when the bytes are valid UTF-8, else ISO_IR 100.
    bool ascii = true;
    for (const char ch : name)
        ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
    if (!ascii)
        ds->putAndInsertString(DCM_SpecificCharacterSet, isUtf8(name) ? "ISO_IR 192" : "ISO_IR 100");
    const QByteArray sopClass = sopClassFor(spec.modality).toLatin1();
    // Each text value passes through Latin-1 before it is stored.
    auto put = [ds](const DcmTagKey &tag, const QString &value) {
        ds->putAndInsertString(tag, value.toLatin1().constData());
    };
    ds->putAndInsertString(DCM_SOPClassUID, sopClass.constData());
    put(DCM_SOPInstanceUID, sopUid);
    put(DCM_StudyInstanceUID, studyUid);
    put(DCM_SeriesInstanceUID, seriesUid);
    // The name goes in as its raw bytes, not through put, so UTF-8 bytes reach the file unchanged.
    ds->putAndInsertString(DCM_PatientName, name.constData());
    put(DCM_PatientID, spec.patientId);
    put(DCM_PatientBirthDate, spec.birthDate);
    put(DCM_PatientSex, spec.sex);
    put(DCM_StudyDate, spec.studyDate);
    put(DCM_SeriesDate, spec.seriesDate);
    put(DCM_ContentDate, spec.imageDate);
    put(DCM_StudyTime, QStringLiteral("093015"));
    put(DCM_ReferringPhysicianName, spec.referringPhysician);
    put(DCM_StudyDescription, spec.studyDescription);
    put(DCM_AccessionNumber, spec.accession);
    put(DCM_Modality, spec.modality);
    put(DCM_SeriesDescription, spec.seriesDescription);
    put(DCM_SeriesNumber, spec.seriesNumber);
    put(DCM_InstanceNumber, QString::number(spec.imageNumber));
    put(DCM_PixelSpacing, QStringLiteral("0.5\\0.5"));
    ds->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    ds->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    ds->putAndInsertUint16(DCM_Rows, static_cast<Uint16>(spec.rows));
    ds->putAndInsertUint16(DCM_Columns, static_cast<Uint16>(spec.columns));
    // Twelve unsigned bits stored in 16, high bit 11: pixel values must stay within 0 to 4095.
    ds->putAndInsertUint16(DCM_BitsAllocated, 16);
    ds->putAndInsertUint16(DCM_BitsStored, 12);
    ds->putAndInsertUint16(DCM_HighBit, 11);
    ds->putAndInsertUint16(DCM_PixelRepresentation, 0);
    ds->putAndInsertString(DCM_WindowCenter, "1024");
    ds->putAndInsertString(DCM_WindowWidth, "2048");

    // A round body with a darker core and a bright marker whose place follows the image number.
    std::vector<Uint16> pixels(static_cast<size_t>(spec.rows) * spec.columns);
    // With 100 by 100 pixels: centre (50, 50), radius 42, core below 10.5, and a marker of radius
    // 3.36 placed 25.2 from the centre, turning 0.7 radian per image number.
    const double cx = spec.columns / 2.0, cy = spec.rows / 2.0;
    const double radius = std::min(spec.rows, spec.columns) * 0.42;
    const double angle = spec.imageNumber * 0.7;
    const double mx = cx + radius * 0.6 * std::cos(angle), my = cy + radius * 0.6 * std::sin(angle);
    for (int y = 0; y < spec.rows; ++y) {
        for (int x = 0; x < spec.columns; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            // The background ramps from 80 at the top to 120 at the bottom. Inside the body the
            // value falls from 1400 at the centre to 800 at the edge; the core and the marker
            // override it.
            double v = 80.0 + 40.0 * y / spec.rows;
            if (d < radius)
                v = 1400.0 - 600.0 * (d / radius) * (d / radius);
            if (d < radius * 0.25)
                v = 700.0;
            if (std::hypot(x - mx, y - my) < radius * 0.08)
                v = 3600.0;
            // The clamp keeps every value within the 12 stored bits.
            pixels[static_cast<size_t>(y) * spec.columns + x] = static_cast<Uint16>(std::clamp(v, 0.0, 4095.0));
        }
    }
    ds->putAndInsertUint16Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));

    const QByteArray nativePath = QFile::encodeName(path);
    if (!spec.v2File) {
        // Part 10 file with meta header, in explicit little endian.
        const OFCondition st = file.saveFile(nativePath.constData(), EXS_LittleEndianExplicit);
        if (st.bad()) {
            if (error)
                *error = QString::fromLatin1(st.text());
            return false;
        }
        return true;
    }

    // Dataset-only file: one (0002,0010) element naming implicit little endian, then the dataset.
    const QString tmp = path + QStringLiteral(".part");
    // The dataset is first saved alone in implicit little endian to a temporary file, then read
    // back so the header element can be put in front of it.
    const OFCondition st = ds->saveFile(QFile::encodeName(tmp).constData(), EXS_LittleEndianImplicit);
    if (st.bad()) {
        if (error)
            *error = QString::fromLatin1(st.text());
        return false;
    }
    QFile body(tmp);
    if (!body.open(QIODevice::ReadOnly))
        return false;
    const QByteArray dataset = body.readAll();
    body.close();
    body.remove();
    static const char kTransferSyntax[] = "1.2.840.10008.1.2"; // 17 characters, padded with NUL to 18
    QByteArray out;
    // The tag is written group then element, each little endian, and is followed by a 4-byte
    // length of 0x12, that is 18, without a VR, as implicit little endian encodes it.
    out.append("\x02\x00\x10\x00", 4);
    out.append("\x12\x00\x00\x00", 4);
    out.append(kTransferSyntax, 17);
    out.append('\0');
    out.append(dataset);
    QFile f(path);
    // The target is truncated, so an earlier file at the same path is replaced; a short write
    // counts as failure.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(out) != out.size()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace PacsSim
