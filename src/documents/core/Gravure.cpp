#include "documents/core/Gravure.h"

#include "platform/core/DataControl.h"
#include "platform/core/Paths.h"
#include "platform/core/Process.h"
#include "platform/core/ProcessPool.h"
#include "platform/core/TextCodec.h"
#include "platform/core/WaitNotice.h"
#include "shared/core/API.h"
#include "shared/core/ConquestDatabaseConnector.h"
#include "shared/core/Globals.h"
#include "shared/core/Misc.h"
#include "shared/core/OperationFichier.h"
#include "shared/core/Settings.h"
#include "shared/core/VbError.h"
#include "shared/core/clsFindFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <vector>

namespace {

const QString kConverter = QStringLiteral("fuji2dcm.sys");
const QString kDicomDirBuilder = QStringLiteral("dcmgpdir.sys");
const QString kTemplate = QStringLiteral("Visu.htm");
const QString kFileSetId = QStringLiteral("VELTDICOM");
const QString kThumbnailTemplate =
    QStringLiteral("<a href=\"javascript:changeImage('XXX')\"><img border=\"0\" src=\"YYY\" width=\"151\" height=\"114\"></a>");

// The name a conversion writes before the image gets its number on the CD ("C" and the candidate's
// index): never one of the eight-digit names.
QString ConversionName(int index)
{
    return QStringLiteral("C%1").arg(index, 7, 10, QLatin1Char('0'));
}

QString MissingProgramMessage(const QString &name)
{
    return QStringLiteral("Le fichier \"%1\" est introuvable dans le dossier du programme (%2).\n"
                          "La préparation du CD est impossible.")
        .arg(name, QDir::toNativeSeparators(Paths::ProgramFolder()));
}

QString UnwritableMessage(const QString &folder)
{
    return QStringLiteral("Le dossier de préparation du CD \"%1\" ne peut pas être vidé ou écrit.\n"
                          "La préparation du CD est impossible.")
        .arg(QDir::toNativeSeparators(folder));
}

// Empties a staging folder (its entries go to the trash) and makes sure it exists and can be written.
bool ResetFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    if (!QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
        && !DeleteFiles(folder + QStringLiteral("/*.*"), true))
        return false;
    QFile probe(folder + QStringLiteral("/.velt-write-probe"));
    const bool writable = probe.open(QIODevice::WriteOnly);
    probe.remove();
    return writable && QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Replaces a file by a copy of source; nothing when source is missing.
void CopyOver(const QString &source, const QString &target)
{
    if (!QFileInfo(source).isFile())
        return;
    QFile::remove(target);
    QFile::copy(source, target);
}

} // namespace

QString BurnFileNumber(int k)
{
    return QStringLiteral("0%1").arg(k, 7, 10, QLatin1Char('0'));
}

BurnFolderBuilder::BurnFolderBuilder(BurnRequest request) : m_request(std::move(request)) {}

QString BurnFolderBuilder::program(const QString &name) const
{
    return QDir(Paths::ToNative(m_request.programFolder)).filePath(name);
}

QString BurnFolderBuilder::dicomFolder() const
{
    return QDir::cleanPath(Paths::ToNative(m_request.dicomFolder));
}

QString BurnFolderBuilder::burnFolder() const
{
    return QDir::cleanPath(Paths::ToNative(m_request.burnFolder));
}

void BurnFolderBuilder::copyCompanions(const QString &serverFile, const QString &number) const
{
    // The companions as the JPEG export names them; one that would lie outside the image folder is not read.
    const QString thumbnail = JpegCompanionPath(serverFile, QStringLiteral(".jpeg"));
    const QString full = JpegCompanionPath(serverFile, QStringLiteral(".jpg"));
    const QString burn = burnFolder();
    if (Paths::IsInside(m_request.imageDir, thumbnail))
        CopyOver(thumbnail, burn + QStringLiteral("/JPG/") + number + QStringLiteral(".jpeg"));
    if (Paths::IsInside(m_request.imageDir, full)) {
        CopyOver(full, burn + QStringLiteral("/JPG/") + number + QStringLiteral(".jpg"));
        CopyOver(full, burn + QLatin1Char('/') + number + QStringLiteral(".jpg"));
    }
}

bool BurnFolderBuilder::AddImageToBurn(const QString &serverFile)
{
    const QString folder = dicomFolder() + QStringLiteral("/DICOM");
    QDir().mkpath(folder);
    int k = 1;
    while (k <= kMaxImagesOnDisc && FileExists(folder + QLatin1Char('/') + BurnFileNumber(k)))
        ++k;
    if (k > kMaxImagesOnDisc)
        return false;
    const QString number = BurnFileNumber(k);
    const QString target = folder + QLatin1Char('/') + number;
    Process::RunAndWait(program(kConverter), {QStringLiteral("-s"), QStringLiteral("y"), QStringLiteral("-I"),
                                              Paths::ToNative(serverFile), QStringLiteral("-D"), target});
    if (!FileExists(target))
        return false;
    copyCompanions(Paths::ToNative(serverFile), number);
    return true;
}

bool BurnFolderBuilder::convertAll(const QStringList &serverFiles, int *onDisc, QString *error)
{
    const QString folder = dicomFolder() + QStringLiteral("/DICOM");
    const int total = int(serverFiles.size());
    *onDisc = 0;
    if (total == 0)
        return true;
    if (!QDir().mkpath(folder)) {
        *error = UnwritableMessage(dicomFolder());
        return false;
    }

    // Conversions run at once on the processor cores (Process::RunAll), each run of the converter taking
    // a few images in turn (its start-up costs more than converting a small image). Rounds go on while
    // the CD has room: each converts as many new images, in order, as the CD can still take, so the
    // CD gets the first images that convert. An image that a run which failed as a whole did not
    // write is tried once more alone in the next round, so that one image that stops a run does not
    // take the others of its run with it.
    std::vector<char> ok(size_t(total), 0);
    auto targetOf = [&](int index) { return folder + QLatin1Char('/') + ConversionName(index); };
    const int jobs = m_request.jobs > 0 ? m_request.jobs : Process::DefaultParallelism();
    const int chunk = std::clamp(std::min(total, kMaxImagesOnDisc) / (jobs * 3), 1, 16);
    int next = 0, converted = 0, done = 0;
    QList<int> retry;
    while (converted < kMaxImagesOnDisc && (next < total || !retry.isEmpty())) {
        std::vector<Process::Job> round;
        QList<QList<int>> members;
        auto addJob = [&](const QList<int> &indices) {
            Process::Job job{program(kConverter), {QStringLiteral("-s"), QStringLiteral("y")}};
            for (int index : indices)
                job.arguments << QStringLiteral("-I") << serverFiles.at(index) << QStringLiteral("-D") << targetOf(index);
            round.push_back(job);
            members.append(indices);
        };
        for (int index : std::as_const(retry))
            addJob({index});
        const int fresh = std::min(total - next, kMaxImagesOnDisc - converted - int(retry.size()));
        retry.clear();
        for (int first = next; first < next + fresh; first += chunk) {
            QList<int> indices;
            for (int index = first; index < std::min(next + fresh, first + chunk); ++index)
                indices << index;
            addJob(indices);
        }
        next += std::max(fresh, 0);
        int imagesInRound = 0;
        for (const QList<int> &indices : std::as_const(members))
            imagesInRound += int(indices.size());
        const std::vector<Process::Outcome> outcomes = Process::RunAll(
            round, jobs, Process::kDefaultTimeLimitMs * chunk, [&](int finished, int count) {
                if (OnProgress)
                    OnProgress(std::min(total, done + imagesInRound * finished / std::max(count, 1)), total);
            });
        done += imagesInRound;
        for (size_t j = 0; j < outcomes.size(); ++j) {
            if (!outcomes[j].started) {
                *error = MissingProgramMessage(kConverter);
                return false;
            }
            for (int index : std::as_const(members[qsizetype(j)])) {
                if (QFileInfo(targetOf(index)).isFile()) {
                    ok[size_t(index)] = 1;
                    ++converted;
                } else if (!outcomes[j].succeeded() && members[qsizetype(j)].size() > 1) {
                    retry << index;
                    --done;
                }
            }
        }
    }

    // Whatever a failed or stopped conversion left behind goes, so the DICOMDIR builder reads only images.
    int k = 0;
    for (int index = 0; index < total; ++index) {
        const QString converted = folder + QLatin1Char('/') + ConversionName(index);
        if (ok[size_t(index)] && k < kMaxImagesOnDisc) {
            const QString number = BurnFileNumber(++k);
            if (!QFile::rename(converted, folder + QLatin1Char('/') + number)) {
                *error = UnwritableMessage(dicomFolder());
                return false;
            }
            copyCompanions(serverFiles.at(index), number);
        }
    }
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        if (name.size() != 8 || !std::all_of(name.begin(), name.end(), [](QChar c) { return c.isDigit(); }))
            QFile::remove(folder + QLatin1Char('/') + name);
    *onDisc = k;
    return true;
}

bool BurnFolderBuilder::MakeDicomDir()
{
    const QString folder = dicomFolder();
    const QString dicomDir = folder + QStringLiteral("/DICOMDIR");
    const Process::RunResult run = Process::RunAndWait(
        program(kDicomDirBuilder), {QStringLiteral("-q"), QStringLiteral("+D"), dicomDir, QStringLiteral("+F"), kFileSetId,
                                    QStringLiteral("+r"), QStringLiteral("+id"), folder});
    return run.started && QFileInfo(dicomDir).isFile();
}

QString BurnFolderBuilder::ThumbnailLine(const QString &thumbnailName)
{
    // The large picture is the image's copy at the root of the CD, named as it is there: a disc read on
    // a system where letter case counts finds it. "/" separates the folder, as every browser reads it.
    QString rootCopy = thumbnailName;
    if (rootCopy.endsWith(QStringLiteral(".jpeg"), Qt::CaseInsensitive))
        rootCopy = rootCopy.left(rootCopy.size() - 5) + QStringLiteral(".jpg");
    QString line = kThumbnailTemplate;
    line = StrReplace(line, QStringLiteral("YYY"), QStringLiteral("JPG/") + thumbnailName, 1, kReplaceAll, 0);
    line = StrReplace(line, QStringLiteral("XXX"), rootCopy, 1, kReplaceAll, 0);
    return line;
}

QString BurnFolderBuilder::BuildIndexPage(const QString &templateText, const QString &structure, const QString &patient,
                                          const QString &date, const QStringList &thumbnails)
{
    QString text = templateText;
    text = StrReplace(text, QStringLiteral("**Structure**"), structure.toHtmlEscaped(), 1, kReplaceAll, 1);
    text = StrReplace(text, QStringLiteral("**Patient**"), (QStringLiteral("Patient: ") + patient).toHtmlEscaped(), 1,
                      kReplaceAll, 1);
    text = StrReplace(text, QStringLiteral("**Date**"), (QStringLiteral("Date de l'examen: ") + date).toHtmlEscaped(), 1,
                      kReplaceAll, 1);
    for (int i = 1; i <= thumbnails.size(); ++i)
        text = StrReplace(text, QStringLiteral("<!--Image%1 -->").arg(i), ThumbnailLine(thumbnails.at(i - 1)), 1,
                          kReplaceAll, 0);
    return text;
}

BurnResult BurnFolderBuilder::PrepareBurnFolder()
{
    BurnResult result;
    if (m_request.images.isEmpty())
        return result;
    for (const QString &name : {kTemplate, kConverter, kDicomDirBuilder}) {
        if (!QFileInfo(program(name)).isFile()) {
            result.error = MissingProgramMessage(name);
            return result;
        }
    }
    const QString burn = burnFolder();
    const QString dicom = dicomFolder();
    for (const QString &folder : {burn, dicom}) {
        if (!ResetFolder(folder)) {
            result.error = UnwritableMessage(folder);
            return result;
        }
    }

    QString templateText;
    try {
        templateText = ReadTextFile(program(kTemplate));
    } catch (const VbError &) {
        result.error = MissingProgramMessage(kTemplate);
        return result;
    }
    QDir().mkpath(burn + QStringLiteral("/JPG"));
    CopyOver(program(QStringLiteral("Blank.jpg")), burn + QStringLiteral("/JPG/Blank.jpg"));

    // The rows to burn; a path that leads out of the server's image folder is never read.
    QStringList serverFiles;
    QString imageDir = m_request.imageDir;
    AddBackslash(imageDir);
    for (const BurnImageRow &row : std::as_const(m_request.images)) {
        if (row.notToBurn)
            continue;
        ++result.imagesAsked;
        const QString serverFile = Paths::ToNative(imageDir + row.objectFile);
        if (!m_request.imageDir.trimmed().isEmpty() && Paths::IsInside(m_request.imageDir, serverFile)
            && QFileInfo(serverFile).isFile())
            serverFiles << QDir::cleanPath(serverFile);
    }
    if (!convertAll(serverFiles, &result.imagesOnDisc, &result.error))
        return result;

    if (OnPause)
        OnPause();
    if (!MakeDicomDir()) {
        result.error = QStringLiteral("Le DICOMDIR du CD n'a pas pu être créé (programme \"%1\").").arg(kDicomDirBuilder);
        return result;
    }
    if (!MoveFiles(dicom + QStringLiteral("/*.*"), burn, true)) {
        result.error = UnwritableMessage(burn);
        return result;
    }

    // Thumbnails in slot order: the search lists the folder as the file system does, so its names are
    // put in order (image i in slot i).
    clsFindFile finder;
    QString jpgFolder = burn + QStringLiteral("/JPG/");
    QStringList found = finder.Search(jpgFolder, QStringLiteral("*.jpeg"));
    found.removeFirst();
    QStringList thumbnails;
    for (const QString &path : std::as_const(found))
        thumbnails << QFileInfo(path).fileName();
    std::sort(thumbnails.begin(), thumbnails.end());
    const QString page = BuildIndexPage(templateText, m_request.structure, m_request.patientCaption,
                                        m_request.dateCaption, thumbnails);
    QSaveFile index(burn + QStringLiteral("/Index.htm"));
    if (!index.open(QIODevice::WriteOnly) || index.write(TextCodec::ToWindows1252(page)) < 0 || !index.commit()) {
        result.error = UnwritableMessage(burn);
        return result;
    }
    const QString cdFolder = program(QStringLiteral("CD"));
    if (QFileInfo(cdFolder).isDir())
        CopyFiles(cdFolder + QStringLiteral("/*.*"), burn, true);
    result.prepared = true;
    return result;
}

BurnResult PrepareBurnFolder(DataControl &ConnExamen, const QString &patientCaption, const QString &dateCaption)
{
    BurnRequest request;
    for (int row = 0; row < ConnExamen.RecordCount(); ++row)
        request.images.append({ConnExamen.ValueAt(row, QStringLiteral("ObjectFile")).toString(),
                               ConnExamen.ValueAt(row, QStringLiteral("NotToBurn")).toLongLong() != 0});
    ConnExamen.MoveFirst();
    if (request.images.isEmpty())
        return {};
    request.imageDir = ConquestImageDir;
    // The disc's title: the print header as the settings dialog shows it; a title of its own when empty.
    request.structure = ReadSetting(SettingKeys::Entete);
    if (request.structure.trimmed().isEmpty())
        request.structure = QStringLiteral("Examen radiologique");
    request.patientCaption = patientCaption;
    request.dateCaption = dateCaption;
    request.programFolder = Paths::ProgramFolder();
    request.burnFolder = BurnStagingPath;
    request.dicomFolder = DicomStagingPath;

    WaitNotice::Show(QStringLiteral("Préparation des fichiers pour la gravure. Merci de patienter..."));
    BurnFolderBuilder builder(request);
    // The wait box is painted at once; no other window message runs while the images are converted.
    builder.OnProgress = [](int done, int total) { WaitNotice::Progress(done, total); };
    builder.OnPause = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    const BurnResult result = builder.PrepareBurnFolder();
    WaitNotice::Hide();
    return result;
}
