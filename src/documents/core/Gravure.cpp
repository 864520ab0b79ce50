#include "documents/core/Gravure.h"

#include "platform/core/DataControl.h"
#include "platform/core/Paths.h"
#include "platform/core/Process.h"
#include "platform/core/ProcessPool.h"
#include "platform/core/TextCodec.h"
#include "platform/core/WaitNotice.h"
#include "shared/core/API.h"
#include "shared/core/ConquestDatabaseConnector.h"
#include "shared/core/Misc.h"
#include "shared/core/OperationFichier.h"
#include "shared/core/VbError.h"
#include "shared/core/clsFindFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include <fcntl.h>
#include <unistd.h>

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

// programFolder: the folder the program was looked for in.
QString MissingProgramMessage(const QString &name, const QString &programFolder)
{
    return QStringLiteral("Le fichier \"%1\" est introuvable dans le dossier du programme (%2).\n"
                          "La préparation du CD est impossible.")
        .arg(name, QDir::toNativeSeparators(Paths::ToNative(programFolder)));
}

QString UnwritableMessage(const QString &folder)
{
    return QStringLiteral("Le dossier de préparation du CD \"%1\" ne peut pas être vidé ou écrit.\n"
                          "La préparation du CD est impossible.")
        .arg(QDir::toNativeSeparators(folder));
}

// A JPEG companion larger than this stays off the CD (a full-size export of the largest radiograph
// takes a few megabytes).
constexpr qint64 kMaxCompanionBytes = 64LL * 1024 * 1024;
// What the DICOMDIR builder may say on its error output that is kept to name its refusals.
constexpr qint64 kMaxBuilderOutput = 256 * 1024;

const QString kReasonOutside = QStringLiteral("son fichier se trouve hors du dossier des images du serveur");
const QString kReasonMissing = QStringLiteral("son fichier est introuvable");
const QString kReasonNotAFile = QStringLiteral("son chemin ne désigne pas un fichier ordinaire");
const QString kReasonUnreadable = QStringLiteral("le fichier est illisible ou endommagé (conversion impossible)");
// An image the converter refused, with its reason.
const QString kReasonDamaged = QStringLiteral("le fichier est illisible ou endommagé : %1");
const QString kReasonTimedOut = QStringLiteral("sa conversion a dépassé le temps permis");
const QString kReasonFull = QStringLiteral("un CD contient au plus %1 images").arg(kMaxImagesOnDisc);

// The converter's reason for an image it did not write, from its standard error: the text after "<image> : " on
// its line; empty when it gave none.
QString ConverterReason(const QByteArray &errors, const QString &serverFile)
{
    const QString prefix = kConverter + QStringLiteral(": ");
    const QString key = serverFile + QStringLiteral(" : ");
    for (const QString &line : QString::fromLocal8Bit(errors).split(QLatin1Char('\n'))) {
        const qsizetype at = line.indexOf(key);
        if (at >= 0 && line.startsWith(prefix))
            return line.mid(at + key.size()).trimmed();
    }
    return {};
}

bool IsEightDigits(const QString &name)
{
    return name.size() == 8 && std::all_of(name.begin(), name.end(), [](QChar c) { return c.isDigit(); });
}

// Deletes for good everything a staging folder holds and makes sure it exists and can be written.
// These are the console's own copies of a previous disc: nothing goes to the trash. Links found there
// are removed themselves, never followed, and a staging folder that is itself a link is refused, so
// nothing outside the folder is ever deleted.
bool EmptyStagingFolder(const QString &folder)
{
    if (QFileInfo(folder).isSymLink() || !QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return false;
    bool ok = true;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            ok = QDir(entry.filePath()).removeRecursively() && ok; // removes links inside, never follows them
        else
            ok = QFile::remove(entry.filePath()) && ok;
    }
    QFile probe(folder + QStringLiteral("/.velt-write-probe"));
    const bool writable = probe.open(QIODevice::WriteOnly);
    probe.remove();
    return ok && writable && QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Replaces a file by a copy of source; nothing when source is missing.
void CopyOver(const QString &source, const QString &target)
{
    if (!QFileInfo(source).isFile())
        return;
    QFile::remove(target);
    QFile::copy(source, target);
}

// Puts source at target: a hard link when both lie on one file system (nothing is copied), else a
// copy of at most kMaxCompanionBytes. Nothing is made durable here: the whole CD image is, once, at
// the end. False when nothing was put there.
bool LinkOrCopy(const QString &source, const QString &target)
{
    const QByteArray from = QFile::encodeName(source), to = QFile::encodeName(target);
    ::unlink(to.constData());
    if (::link(from.constData(), to.constData()) == 0)
        return true;
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return false;
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    static constexpr size_t kChunk = 256 * 1024;
    std::vector<char> buffer(kChunk);
    qint64 copied = 0;
    bool ok = true;
    while (ok) {
        const ssize_t got = ::read(in, buffer.data(), kChunk);
        if (got == 0)
            break;
        if (got < 0) {
            ok = errno == EINTR;
            continue;
        }
        copied += got;
        if (copied > kMaxCompanionBytes) {
            ok = false;
            break;
        }
        for (ssize_t written = 0; ok && written < got;) {
            const ssize_t put = ::write(out, buffer.data() + written, size_t(got - written));
            if (put < 0)
                ok = errno == EINTR;
            else
                written += put;
        }
    }
    ::close(in);
    ok = ::close(out) == 0 && ok;
    if (!ok)
        ::unlink(to.constData());
    return ok;
}

// Starts writing a new file to disk without waiting, so that little is left for the one pass that
// makes the CD image durable at the end.
void StartWriteBack(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(fd);
}

// Writes to disk everything of the file system that holds folder (one pass for the whole CD image).
void MakeDurable(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::syncfs(fd);
    ::close(fd);
}

// Where a path really lies (links resolved), or empty when it does not exist.
QString RealPath(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

bool RealInside(const QString &realFolder, const QString &realPath)
{
    return !realFolder.isEmpty() && !realPath.isEmpty()
           && (realPath == realFolder || realPath.startsWith(realFolder + QLatin1Char('/')));
}

// Runs a program with a time bound and keeps at most kMaxBuilderOutput of its error output.
struct CapturedRun {
    bool started = false;
    bool finished = false;
    int exitCode = -1;
    QString errors;
};

CapturedRun RunCapturingErrors(const QString &program, const QStringList &arguments)
{
    CapturedRun run;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted())
        return run;
    run.started = true;
    QByteArray errors;
    const QDeadlineTimer deadline(Process::TimeLimitMs());
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        process.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 200)));
        const QByteArray chunk = process.readAllStandardError();
        if (errors.size() < kMaxBuilderOutput)
            errors += chunk.left(kMaxBuilderOutput - errors.size());
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    const QByteArray rest = process.readAllStandardError();
    errors += rest.left(std::max<qint64>(0, kMaxBuilderOutput - errors.size()));
    run.finished = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.errors = QString::fromLocal8Bit(errors);
    return run;
}

// The file names (last component) that the records of a DICOMDIR reference, upper case.
QSet<QString> ReferencedFiles(const QString &dicomDir)
{
    QSet<QString> names;
    DcmFileFormat file;
    if (file.loadFile(QFile::encodeName(dicomDir).constData()).bad())
        return names;
    DcmSequenceOfItems *records = nullptr;
    if (file.getDataset()->findAndGetSequence(DCM_DirectoryRecordSequence, records).bad() || !records)
        return names;
    for (unsigned long i = 0; i < records->card(); ++i) {
        OFString id;
        if (records->getItem(i)->findAndGetOFStringArray(DCM_ReferencedFileID, id).good() && !id.empty()) {
            const QString path = QString::fromLatin1(id.c_str()).trimmed();
            names.insert(path.section(QLatin1Char('\\'), -1).toUpper());
        }
    }
    return names;
}

// Characters a page must not hold (NUL and the other control characters, but for tab and line ends).
QString WithoutControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || (u >= 0x7F && u < 0xA0))
            continue;
        out += c;
    }
    return out;
}

// A value as the page shows it: made safe for HTML.
QString PageValue(const QString &text)
{
    return WithoutControls(text).toHtmlEscaped();
}

} // namespace

QByteArray BurnFolderBuilder::IndexPageBytes(const QString &page)
{
    QByteArray bytes;
    bytes.reserve(page.size());
    const QList<uint> codePoints = page.toUcs4();
    for (const uint cp : codePoints) {
        const int byte = cp < 0x10000 ? TextCodec::Windows1252Byte(char16_t(cp)) : -1;
        if (cp == 0)
            continue;
        if (byte >= 0)
            bytes += char(byte);
        else
            bytes += "&#" + QByteArray::number(cp) + ';';
    }
    return bytes;
}

QString BurnFileNumber(int k)
{
    return QStringLiteral("0%1").arg(k, 7, 10, QLatin1Char('0'));
}

QString LeftOutMessage(const BurnResult &result)
{
    if (result.leftOut.isEmpty() && result.notes.isEmpty())
        return {};
    QString text = QStringLiteral("Le CD contiendra %1 image(s) sur les %2 de l'examen à graver.")
                       .arg(result.imagesOnDisc)
                       .arg(result.imagesAsked);
    if (!result.leftOut.isEmpty()) {
        text += QStringLiteral("\n\nImages laissées hors du CD :");
        // Those past the CD's room are told in one line; every other one by itself.
        QVector<const BurnLeftOut *> full;
        for (const BurnLeftOut &image : result.leftOut) {
            if (image.reason == kReasonFull)
                full << &image;
            else
                text += QStringLiteral("\n- image n° %1 (%2) : %3").arg(image.position).arg(image.objectFile, image.reason);
        }
        if (full.size() == 1)
            text += QStringLiteral("\n- image n° %1 (%2) : %3").arg(full[0]->position).arg(full[0]->objectFile, kReasonFull);
        else if (full.size() > 1)
            text += QStringLiteral("\n- les %1 images de l'image n° %2 à l'image n° %3 : %4")
                        .arg(full.size())
                        .arg(full.first()->position)
                        .arg(full.last()->position)
                        .arg(kReasonFull);
    }
    if (!result.notes.isEmpty())
        text += QStringLiteral("\n\nCopies JPEG laissées hors du CD :\n- ") + result.notes.join(QStringLiteral("\n- "));
    return text;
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

bool BurnFolderBuilder::resolve(int row, const QString &serverFile, Candidate *candidate, QString *reason,
                                QStringList *notes) const
{
    // The file and its companions are checked where they really lie: a link inside the image folder
    // that leads elsewhere (another patient's folder, any file of the machine) puts nothing on the CD.
    const QString realFolder = m_request.imageDir.trimmed().isEmpty() ? QString() : RealPath(Paths::ToNative(m_request.imageDir));
    const QString real = RealPath(serverFile);
    if (realFolder.isEmpty() || !Paths::IsInside(m_request.imageDir, serverFile)
        || (!real.isEmpty() && !RealInside(realFolder, real))) {
        *reason = kReasonOutside;
        return false;
    }
    if (real.isEmpty()) {
        *reason = kReasonMissing;
        return false;
    }
    if (!QFileInfo(real).isFile()) {
        *reason = kReasonNotAFile;
        return false;
    }
    candidate->row = row;
    candidate->serverFile = real;
    const QString image = row >= 0 ? QStringLiteral("image n° %1 (%2)").arg(row + 1).arg(m_request.images.at(row).objectFile)
                                   : QDir::toNativeSeparators(serverFile);
    auto companion = [&](const QString &suffix) -> QString {
        const QString path = JpegCompanionPath(serverFile, suffix);
        const QFileInfo link(path);
        if (!link.exists() && !link.isSymLink())
            return {}; // not exported yet: nothing to tell
        const QString realCompanion = RealPath(path);
        QString why;
        if (!Paths::IsInside(m_request.imageDir, path) || realCompanion.isEmpty() || !RealInside(realFolder, realCompanion))
            why = QStringLiteral("elle se trouve hors du dossier des images du serveur");
        else if (!QFileInfo(realCompanion).isFile())
            why = QStringLiteral("ce n'est pas un fichier ordinaire");
        else if (QFileInfo(realCompanion).size() > kMaxCompanionBytes)
            why = QStringLiteral("elle dépasse %1 Mo").arg(kMaxCompanionBytes / (1024 * 1024));
        if (why.isEmpty())
            return realCompanion;
        if (notes)
            *notes << QStringLiteral("%1, \"%2\" : %3").arg(image, QFileInfo(path).fileName(), why);
        return {};
    };
    candidate->thumbnail = companion(QStringLiteral(".jpeg"));
    candidate->full = companion(QStringLiteral(".jpg"));
    return true;
}

void BurnFolderBuilder::placeCompanions(const Candidate &candidate, const QString &stem) const
{
    const QString burn = burnFolder();
    if (!candidate.thumbnail.isEmpty())
        LinkOrCopy(candidate.thumbnail, burn + QStringLiteral("/JPG/") + stem + QStringLiteral(".jpeg"));
    if (!candidate.full.isEmpty()) {
        const QString inJpg = burn + QStringLiteral("/JPG/") + stem + QStringLiteral(".jpg");
        const QString atRoot = burn + QLatin1Char('/') + stem + QStringLiteral(".jpg");
        // The root's copy is the same file again: linked to the first where it could be made.
        if (!(LinkOrCopy(candidate.full, inJpg) && LinkOrCopy(inJpg, atRoot)))
            LinkOrCopy(candidate.full, atRoot);
    }
}

void BurnFolderBuilder::renameCompanions(const QString &from, const QString &to) const
{
    const QString burn = burnFolder();
    for (const auto &[folder, suffix] : {std::pair{QStringLiteral("/JPG/"), QStringLiteral(".jpeg")},
                                         std::pair{QStringLiteral("/JPG/"), QStringLiteral(".jpg")},
                                         std::pair{QStringLiteral("/"), QStringLiteral(".jpg")}}) {
        const QByteArray source = QFile::encodeName(burn + folder + from + suffix);
        const QByteArray target = QFile::encodeName(burn + folder + to + suffix);
        if (::rename(source.constData(), target.constData()) != 0)
            ::unlink(target.constData()); // no companion under the old name: none under the new one
    }
}

void BurnFolderBuilder::removeCompanions(const QString &stem) const
{
    const QString burn = burnFolder();
    for (const QString &path : {burn + QStringLiteral("/JPG/") + stem + QStringLiteral(".jpeg"),
                                burn + QStringLiteral("/JPG/") + stem + QStringLiteral(".jpg"),
                                burn + QLatin1Char('/') + stem + QStringLiteral(".jpg")})
        ::unlink(QFile::encodeName(path).constData());
}

bool BurnFolderBuilder::AddImageToBurn(const QString &serverFile)
{
    Candidate candidate;
    QString reason;
    if (!resolve(-1, Paths::ToNative(serverFile), &candidate, &reason, nullptr))
        return false;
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
                                              candidate.serverFile, QStringLiteral("-D"), target});
    if (!FileExists(target))
        return false;
    placeCompanions(candidate, number);
    return true;
}

// Conversions run at once on the processor cores (Process::RunAll), each run of the converter taking
// several images in turn: its start-up (loading the DICOM dictionary) costs about as much as converting
// ten images, so a run takes at least kMinImagesPerRun of them, on a small disc as on a large one, and a
// large disc is cut into about three runs per core, so that the cores finish together. The worker that
// ran it then puts the JPEG companions of the images it wrote on the CD, under the conversion's name.
// Rounds go on while the CD has room: each converts as many new images, in order, as the CD can still
// take, so the CD gets the first images that convert. An image that a run which failed as a whole did
// not write is tried once more alone in the next round, so that one image that stops a run does not take
// the others of its run with it.
struct BurnFolderBuilder::Conversions {
    Conversions(const QString &conversionFolder, int candidateCount, int jobCount)
        : folder(conversionFolder), total(candidateCount), jobs(jobCount),
          chunk(std::clamp(std::min(candidateCount, kMaxImagesOnDisc) / (jobCount * 3), kMinImagesPerRun, kMaxImagesPerRun)),
          ok(size_t(candidateCount), 0), timedOut(size_t(candidateCount), 0), reasons(size_t(candidateCount))
    {
    }

    static constexpr int kMinImagesPerRun = 10;
    static constexpr int kMaxImagesPerRun = 16; // a run's time bound grows with its images
    const QString folder; // where the conversions write, each under its ConversionName()
    const int total;      // candidates
    const int jobs;       // runs of the converter at once
    const int chunk;      // images per run
    int next = 0;         // the first candidate no round has taken yet
    int converted = 0;    // candidates converted so far
    int done = 0;         // candidates handled, for the progress
    QList<int> retry;     // candidates a failed run did not write, to try alone in the next round
    std::vector<char> ok, timedOut;
    std::vector<QString> reasons; // what the converter said of a candidate it did not write

    QString target(int index) const { return folder + QLatin1Char('/') + ConversionName(index); }
    bool roundsLeft() const { return converted < kMaxImagesOnDisc && (next < total || !retry.isEmpty()); }

    // The next round, one list of candidates per run: each candidate to try again, alone, then the new
    // ones the CD can still take, in runs of at most chunk images that differ by one image at most (25
    // images in runs of 9, 8 and 8, not 10, 10 and 5: the round ends with its longest run).
    QList<QList<int>> planRound()
    {
        QList<QList<int>> runs;
        for (int index : std::as_const(retry))
            runs.append(QList<int>{index});
        const int fresh = std::max(0, std::min(total - next, kMaxImagesOnDisc - converted - int(retry.size())));
        retry.clear();
        const int count = (fresh + chunk - 1) / chunk;
        for (int run = 0, first = next; run < count; ++run) {
            const int size = fresh / count + (run < fresh % count ? 1 : 0);
            QList<int> indices;
            for (int index = first; index < first + size; ++index)
                indices << index;
            runs.append(indices);
            first += size;
        }
        next += fresh;
        return runs;
    }

    // What one run over indices wrote; an image a failed run of several did not write waits for a retry,
    // unless the converter said why it refused it.
    void note(const QList<int> &indices, const Process::Outcome &outcome, const QVector<Candidate> &candidates)
    {
        for (int index : indices) {
            timedOut[size_t(index)] = outcome.timedOut;
            if (QFileInfo(target(index)).isFile()) {
                ok[size_t(index)] = 1;
                ++converted;
                continue;
            }
            reasons[size_t(index)] = ConverterReason(outcome.errors, candidates.at(index).serverFile);
            if (!outcome.succeeded() && indices.size() > 1 && reasons[size_t(index)].isEmpty()) {
                retry << index;
                --done;
            }
        }
    }

    // Why a candidate that got no number is not on the CD. One still waiting to be tried when the CD
    // filled up was never really tried.
    QString leftOutReason(int index) const
    {
        const bool untried = index >= next || retry.contains(index);
        if (untried || ok[size_t(index)])
            return kReasonFull;
        if (timedOut[size_t(index)])
            return kReasonTimedOut;
        return reasons[size_t(index)].isEmpty() ? kReasonUnreadable : kReasonDamaged.arg(reasons[size_t(index)]);
    }
};

bool BurnFolderBuilder::convertAll(const QVector<Candidate> &candidates, BurnResult *result)
{
    m_rowOfNumber.clear();
    result->imagesOnDisc = 0;
    if (candidates.isEmpty())
        return true;
    const QString folder = dicomFolder() + QStringLiteral("/DICOM");
    if (!QDir().mkpath(folder)) {
        result->error = UnwritableMessage(dicomFolder());
        return false;
    }
    Conversions conversions(folder, int(candidates.size()),
                            m_request.jobs > 0 ? m_request.jobs : Process::DefaultParallelism());
    while (conversions.roundsLeft()) {
        const QList<QList<int>> runs = conversions.planRound();
        if (!runRound(candidates, runs, conversions, result))
            return false;
    }
    return numberConverted(candidates, conversions, result);
}

bool BurnFolderBuilder::runRound(const QVector<Candidate> &candidates, const QList<QList<int>> &runs,
                                 Conversions &conversions, BurnResult *result)
{
    std::vector<Process::Job> round;
    int imagesInRound = 0;
    for (const QList<int> &indices : runs) {
        Process::Job job{program(kConverter), {QStringLiteral("-s"), QStringLiteral("y")}};
        job.captureErrors = true; // its reasons for the images it refuses
        for (int index : indices)
            job.arguments << QStringLiteral("-I") << candidates.at(index).serverFile << QStringLiteral("-D")
                          << conversions.target(index);
        job.afterwards = [this, &candidates, &conversions, indices](const Process::Outcome &) {
            for (int index : indices) {
                if (!QFileInfo(conversions.target(index)).isFile())
                    continue;
                StartWriteBack(conversions.target(index));
                placeCompanions(candidates.at(index), ConversionName(index));
            }
        };
        round.push_back(std::move(job));
        imagesInRound += int(indices.size());
    }
    const int total = conversions.total, done = conversions.done;
    const std::vector<Process::Outcome> outcomes = Process::RunAll(
        round, conversions.jobs, Process::kDefaultTimeLimitMs * conversions.chunk, [&](int finished, int count) {
            if (OnProgress)
                OnProgress(std::min(total, done + imagesInRound * finished / std::max(count, 1)), total);
        });
    conversions.done += imagesInRound;
    for (size_t j = 0; j < outcomes.size(); ++j) {
        if (!outcomes[j].started) {
            result->error = MissingProgramMessage(kConverter, m_request.programFolder);
            return false;
        }
        conversions.note(runs.at(qsizetype(j)), outcomes[j], candidates);
    }
    return true;
}

bool BurnFolderBuilder::numberConverted(const QVector<Candidate> &candidates, const Conversions &conversions,
                                        BurnResult *result)
{
    // The images converted take their numbers in order, with their companions; whatever a failed or
    // stopped conversion left behind goes, so the DICOMDIR builder reads only images.
    const QString &folder = conversions.folder;
    int k = 0;
    for (int index = 0; index < conversions.total; ++index) {
        const Candidate &candidate = candidates.at(index);
        if (conversions.ok[size_t(index)] && k < kMaxImagesOnDisc) {
            const QString number = BurnFileNumber(++k);
            if (!QFile::rename(conversions.target(index), folder + QLatin1Char('/') + number)) {
                result->error = UnwritableMessage(dicomFolder());
                return false;
            }
            renameCompanions(ConversionName(index), number);
            m_rowOfNumber << candidate.row;
            continue;
        }
        removeCompanions(ConversionName(index));
        result->leftOut.append(
            {candidate.row + 1, m_request.images.at(candidate.row).objectFile, conversions.leftOutReason(index)});
    }
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        if (!IsEightDigits(name))
            QFile::remove(folder + QLatin1Char('/') + name);
    result->imagesOnDisc = k;
    return true;
}

bool BurnFolderBuilder::MakeDicomDir(QHash<QString, QString> *refused)
{
    const QString folder = dicomFolder();
    const QString dicomDir = folder + QStringLiteral("/DICOMDIR");
    QFile::remove(dicomDir); // written anew, never kept from an earlier run nor backed up beside it
    const CapturedRun run = RunCapturingErrors(
        program(kDicomDirBuilder), {QStringLiteral("-q"), QStringLiteral("+D"), dicomDir, QStringLiteral("+F"), kFileSetId,
                                    QStringLiteral("+r"), QStringLiteral("+id"), folder});
    if (!run.started || !run.finished || run.exitCode == 1 || !QFileInfo(dicomDir).isFile())
        return false;
    if (!refused)
        return true;
    // The builder names each file it leaves out on its error output (exit code 2); the DICOMDIR
    // itself says which files it references, whatever the builder said.
    QHash<QString, QString> reasons;
    static const QRegularExpression told(QStringLiteral("^\\S+: (\\S+) laissé hors du DICOMDIR : (.*)$"),
                                         QRegularExpression::MultilineOption);
    for (auto it = told.globalMatch(run.errors); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        reasons.insert(QFileInfo(m.captured(1)).fileName().toUpper(), m.captured(2).trimmed());
    }
    const QSet<QString> referenced = ReferencedFiles(dicomDir);
    const QStringList names = QDir(folder + QStringLiteral("/DICOM")).entryList(QDir::Files, QDir::Name);
    for (const QString &name : names) {
        if (referenced.contains(name.toUpper()))
            continue;
        const QString why = reasons.value(name.toUpper());
        refused->insert(name, why.isEmpty() ? QStringLiteral("le DICOMDIR du CD la refuse")
                                            : QStringLiteral("le DICOMDIR du CD la refuse (%1)").arg(why));
    }
    return true;
}

bool BurnFolderBuilder::makeDicomDirWithoutRefused(BurnResult *result)
{
    const QString folder = dicomFolder() + QStringLiteral("/DICOM");
    while (true) {
        QHash<QString, QString> refused;
        if (!MakeDicomDir(&refused))
            return false;
        if (refused.isEmpty())
            return true;
        // A refused image would stay on the CD without a record: it leaves the CD, and the others
        // take their numbers again without a gap before the DICOMDIR is made once more.
        const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
        QVector<int> rows;
        int k = 0;
        for (const QString &name : names) {
            if (!IsEightDigits(name))
                continue;
            const int number = name.toInt();
            const int row = number >= 1 && number <= m_rowOfNumber.size() ? m_rowOfNumber.at(number - 1) : -1;
            if (refused.contains(name) || row < 0) {
                QFile::remove(folder + QLatin1Char('/') + name);
                removeCompanions(name);
                if (row >= 0)
                    result->leftOut.append({row + 1, m_request.images.at(row).objectFile, refused.value(name)});
                continue;
            }
            const QString renumbered = BurnFileNumber(++k);
            if (renumbered != name) {
                if (!QFile::rename(folder + QLatin1Char('/') + name, folder + QLatin1Char('/') + renumbered))
                    return false;
                renameCompanions(name, renumbered);
            }
            rows << row;
        }
        m_rowOfNumber = rows;
        result->imagesOnDisc = k;
    }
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
    // One pass over the template, from left to right: what a value brings in ("**Patient**" in a
    // patient's name, say) is never replaced again. Placeholders in any letter case, markers exactly.
    static const QRegularExpression pattern(
        QStringLiteral("(?i:\\*\\*(structure|patient|date)\\*\\*)|<!--Image([1-9][0-9]{0,8}) -->"));
    const QString values[] = {PageValue(structure), PageValue(QStringLiteral("Patient: ") + patient),
                              PageValue(QStringLiteral("Date de l'examen: ") + date)};
    QString text;
    text.reserve(templateText.size() + thumbnails.size() * kThumbnailTemplate.size());
    qsizetype from = 0;
    for (auto it = pattern.globalMatch(templateText); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        text += QStringView(templateText).mid(from, m.capturedStart() - from);
        from = m.capturedEnd();
        if (m.hasCaptured(1)) {
            const QString name = m.captured(1).toLower();
            text += values[name == QLatin1String("structure") ? 0 : name == QLatin1String("patient") ? 1 : 2];
            continue;
        }
        const int slot = m.captured(2).toInt();
        text += slot <= thumbnails.size() ? ThumbnailLine(thumbnails.at(slot - 1)) : m.captured(0);
    }
    text += QStringView(templateText).mid(from);
    return text;
}

BurnResult BurnFolderBuilder::PrepareBurnFolder()
{
    BurnResult result;
    if (m_request.images.isEmpty())
        return result;
    for (const QString &name : {kTemplate, kConverter, kDicomDirBuilder}) {
        if (!QFileInfo(program(name)).isFile()) {
            result.error = MissingProgramMessage(name, m_request.programFolder);
            return result;
        }
    }
    const QString burn = burnFolder();
    const QString dicom = dicomFolder();
    for (const QString &folder : {burn, dicom}) {
        if (!EmptyStagingFolder(folder)) {
            result.error = UnwritableMessage(folder);
            return result;
        }
    }

    QString templateText;
    try {
        templateText = ReadTextFile(program(kTemplate));
    } catch (const VbError &) {
        result.error = MissingProgramMessage(kTemplate, m_request.programFolder);
        return result;
    }
    QDir().mkpath(burn + QStringLiteral("/JPG"));
    CopyOver(program(QStringLiteral("Blank.jpg")), burn + QStringLiteral("/JPG/Blank.jpg"));

    // The rows to burn; a file that does not really lie in the server's image folder is never read.
    QVector<Candidate> candidates;
    QString imageDir = m_request.imageDir;
    AddBackslash(imageDir);
    for (int row = 0; row < m_request.images.size(); ++row) {
        const BurnImageRow &image = m_request.images.at(row);
        if (image.notToBurn)
            continue;
        ++result.imagesAsked;
        Candidate candidate;
        QString reason;
        if (resolve(row, QDir::cleanPath(Paths::ToNative(imageDir + image.objectFile)), &candidate, &reason, &result.notes))
            candidates << candidate;
        else
            result.leftOut.append({row + 1, image.objectFile, reason});
    }
    if (!convertAll(candidates, &result))
        return result;

    if (OnPause)
        OnPause();
    if (!makeDicomDirWithoutRefused(&result)) {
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
    if (!index.open(QIODevice::WriteOnly) || index.write(IndexPageBytes(page)) < 0 || !index.commit()) {
        result.error = UnwritableMessage(burn);
        return result;
    }
    const QString cdFolder = program(QStringLiteral("CD"));
    if (QFileInfo(cdFolder).isDir())
        CopyFiles(cdFolder + QStringLiteral("/*.*"), burn, true);
    // The CD image is made durable once, as a whole, rather than file by file.
    MakeDurable(burn);
    std::stable_sort(result.leftOut.begin(), result.leftOut.end(),
                     [](const BurnLeftOut &a, const BurnLeftOut &b) { return a.position < b.position; });
    result.prepared = true;
    return result;
}

BurnResult PrepareBurnFolder(DataControl &ConnExamen, BurnRequest request)
{
    request.images.clear();
    for (int row = 0; row < ConnExamen.RecordCount(); ++row)
        request.images.append({ConnExamen.ValueAt(row, QStringLiteral("ObjectFile")).toString(),
                               ConnExamen.ValueAt(row, QStringLiteral("NotToBurn")).toLongLong() != 0});
    ConnExamen.MoveFirst();
    if (request.images.isEmpty())
        return {};
    // The disc's title: a title of its own when the print header is empty.
    if (request.structure.trimmed().isEmpty())
        request.structure = QStringLiteral("Examen radiologique");

    WaitNotice::Show(QStringLiteral("Préparation des fichiers pour la gravure. Merci de patienter..."));
    BurnFolderBuilder builder(request);
    // The wait box is painted at once; no other window message runs while the images are converted.
    builder.OnProgress = [](int done, int total) { WaitNotice::Progress(done, total); };
    builder.OnPause = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    const BurnResult result = builder.PrepareBurnFolder();
    WaitNotice::Hide();
    return result;
}
