#pragma once
// Helpers of the CD tests: running the outside programs, one attribute of a DICOM file, the records of a
// DICOMDIR as DCMTK's dcmdump shows them, and real scanner files stored as server images.
#include "TestImages.h"
#include "tools/pacssim/PacsSim.h"
#include "TestDicomFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>

// What a finished program gave.
struct RunOutput {
    int exitCode = -1;
    QString out; // standard output and error together
};

inline RunOutput RunProgram(const QString &program, const QStringList &arguments, int timeoutMs = 120000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    RunOutput result;
    if (!process.waitForStarted() || !process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.out = QStringLiteral("<did not run: %1>").arg(process.errorString());
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromLocal8Bit(process.readAll());
    return result;
}

// A program built beside the tests.
inline QString BuiltProgram(const QString &name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

// One attribute of a DICOM file (dataset or meta header) as text.
inline QString DicomValue(const QString &path, const DcmTagKey &key)
{
    DcmFileFormat file;
    if (file.loadFile(QFile::encodeName(path).constData()).bad())
        return QStringLiteral("<unreadable>");
    OFString value;
    if (file.getMetaInfo()->findAndGetOFStringArray(key, value).good()
        || file.getDataset()->findAndGetOFStringArray(key, value).good())
        return QString::fromLatin1(value.c_str());
    return QStringLiteral("<missing>");
}

// The directory records of a DICOMDIR as Debian's dcmdump prints them, one text per record, without
// the byte offsets that differ between two writers of the same records, in sorted order (a builder
// reading a folder meets the patients in the order the file system lists the files).
inline QStringList DicomDirRecords(const QString &dicomDir)
{
    const RunOutput dump = RunProgram(QStringLiteral("dcmdump"), {QStringLiteral("-q"), dicomDir});
    if (dump.exitCode != 0)
        return {QStringLiteral("<dcmdump failed: %1>").arg(dump.out)};
    QStringList records;
    bool inRecords = false;
    static const QRegularExpression offsets(QStringLiteral("^\\s*(\\(0004,1400\\)|\\(0004,1420\\)|\\(fffe,e00d\\)|\\(fffe,e0dd\\)|#  offset=)"));
    for (const QString &line : dump.out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("(0004,1220)"))) {
            inRecords = true;
            continue;
        }
        if (!inRecords || offsets.match(line).hasMatch() || line.trimmed().isEmpty())
            continue;
        if (line.trimmed().startsWith(QStringLiteral("(fffe,e000)")) || records.isEmpty())
            records << line.trimmed();
        else
            records.last() += QLatin1Char('\n') + line.trimmed();
    }
    records.sort();
    return records;
}

// Debian's dcmgpdir, run as a judge over the "DICOM" folder of a CD image: its records must be ours.
inline QStringList JudgeRecords(const QString &cdFolder, const QString &scratch)
{
    const QString judged = scratch + QStringLiteral("/JUDGEDIR");
    QFile::remove(judged);
    const RunOutput run = RunProgram(QStringLiteral("dcmgpdir"), {QStringLiteral("-q"), QStringLiteral("+D"), judged,
                                                                  QStringLiteral("+F"), QStringLiteral("VELTDICOM"),
                                                                  QStringLiteral("+r"), QStringLiteral("+id"), cdFolder,
                                                                  QStringLiteral("DICOM")});
    if (run.exitCode != 0 || !QFile::exists(judged))
        return {QStringLiteral("<dcmgpdir failed: %1>").arg(run.out)};
    return DicomDirRecords(judged);
}

// What Debian's dciodvfy (dicom3tools) finds wrong in a DICOM file or a DICOMDIR: the "Error" lines
// of its report.
inline QStringList VerifierErrors(const QString &path)
{
    QProcess verifier;
    verifier.start(QStringLiteral("dciodvfy"), {path});
    if (!verifier.waitForFinished(120000) || verifier.exitStatus() != QProcess::NormalExit)
        return {QStringLiteral("<dciodvfy did not run: %1>").arg(verifier.errorString())};
    QStringList errors;
    for (const QString &line : QString::fromLocal8Bit(verifier.readAllStandardError()).split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Error")))
            errors << line;
    return errors;
}

// The entries below a folder, relative, "/" separated, sorted.
inline QStringList TreeOf(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

// A real scanner file stored by the server: rows as PacsSim writes them, then the file itself at the
// image's place with the identifiers of its rows (one examination), in its own transfer syntax; a
// ".v2" file is written dataset-only, as the server does.
inline bool StoreRealFile(PacsSim::Server &server, PacsSim::ImageSpec spec, const QString &source,
                          PacsSim::StoredImage *stored)
{
    spec.writeFile = false;
    if (!server.Store(spec, stored))
        return false;
    QDir().mkpath(QFileInfo(stored->filePath).absolutePath());
    QFile::remove(stored->filePath);
    DcmFileFormat file;
    if (file.loadFile(QFile::encodeName(source).constData()).bad())
        return false;
    DcmDataset *dataset = file.getDataset();
    dataset->putAndInsertString(DCM_SOPInstanceUID, stored->sopUid.toLatin1().constData());
    dataset->putAndInsertString(DCM_SeriesInstanceUID, stored->seriesUid.toLatin1().constData());
    dataset->putAndInsertString(DCM_StudyInstanceUID, stored->studyUid.toLatin1().constData());
    const QByteArray path = QFile::encodeName(stored->filePath);
    if (spec.v2File)
        return file.saveFile(path.constData(), EXS_LittleEndianImplicit, EET_ExplicitLength, EGL_recalcGL, EPD_noChange, 0, 0,
                             EWM_dataset)
            .good();
    return file.saveFile(path.constData(), dataset->getOriginalXfer(), EET_ExplicitLength, EGL_recalcGL, EPD_noChange, 0, 0,
                         EWM_updateMeta)
        .good();
}
