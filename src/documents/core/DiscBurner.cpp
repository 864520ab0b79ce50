/*
 * Runs an external disc-writing program through QProcess. Blocking queries list the drives and
 * read the media state, and an asynchronous burn writes a folder to a drive or to an image file,
 * then compares it back. Start and StartImage lead to startWrite, a successful write to
 * startVerify, and every outcome to finish, which emits Finished. Progress is emitted from output
 * lines. Each run's output collects in m_output, where success phrases and the last problem line
 * are looked for. Cancel kills the process in m_process, and the finished handler then reports the
 * interruption.
 */
#include "documents/core/DiscBurner.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace {

// Media space and file sizes are counted in sectors of this size.
constexpr qint64 kSector = 2048;
const QString kVolumeId = QStringLiteral("VELTDICOM");

QString LastProblem(const QString &output)
{
    // Keeps the trimmed text of the last matching line, or "" when none matches.
    static const QRegularExpression problem(QStringLiteral("^xorriso : (?:FAILURE|SORRY|FATAL|ABORT) : (.*)$"),
                                            QRegularExpression::MultilineOption);
    QString last;
    for (auto it = problem.globalMatch(output); it.hasNext();)
        last = it.next().captured(1).trimmed();
    return last;
}

} // namespace

DiscBurner::DiscBurner(const QString &program, QObject *parent) : QObject(parent), m_program(program) {}

DiscBurner::~DiscBurner()
{
    // The process's signals are cut from this object before it is killed, so no handler runs
    // during destruction. It then waits up to 5 s for the process to end.
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

QVector<DiscBurner::Drive> DiscBurner::ParseDevices(const QString &output)
{
    // "0  -dev '/dev/sr0' rwrwr- :  'HL-DT-ST' 'DVDRAM GH24NSD1'"
    static const QRegularExpression line(QStringLiteral("-dev '([^']+)'\\s+\\S+\\s*:\\s*(.*)$"),
                                         QRegularExpression::MultilineOption);
    // Each matching line gives the quoted device path and the text after the colon, with quotes
    // removed and spaces collapsed. Lines of another shape are skipped.
    QVector<Drive> drives;
    for (auto it = line.globalMatch(output); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString description = m.captured(2).trimmed();
        description.remove(QLatin1Char('\''));
        drives.append({m.captured(1), description.simplified()});
    }
    return drives;
}

DiscBurner::Media DiscBurner::ParseMedia(const QString &output)
{
    Media media;
    static const QRegularExpression kind(QStringLiteral("^Media current:\\s*(.*)$"), QRegularExpression::MultilineOption);
    static const QRegularExpression status(QStringLiteral("^Media status :\\s*(.*)$"), QRegularExpression::MultilineOption);
    static const QRegularExpression space(QStringLiteral("^Media space  :\\s*(\\d+)s"), QRegularExpression::MultilineOption);
    if (const auto m = kind.match(output); m.hasMatch())
        media.kind = m.captured(1).trimmed();
    if (const auto m = status.match(output); m.hasMatch())
        media.status = m.captured(1).trimmed();
    // Space is reported in sectors, so "1000s" gives 2,048,000 bytes.
    if (const auto m = space.match(output); m.hasMatch())
        media.freeBytes = m.captured(1).toLongLong() * kSector;
    // Present needs a status line that does not say "not present". Output with no status line
    // counts as no medium. Blank requires present and a status starting with "is blank".
    media.present = !media.status.isEmpty() && !media.status.contains(QStringLiteral("not present"))
                    && !media.kind.contains(QStringLiteral("is not present"));
    media.blank = media.present && media.status.startsWith(QStringLiteral("is blank"));
    return media;
}

double DiscBurner::ParseProgress(const QString &line)
{
    // "xorriso : UPDATE : Writing:      1664s  42.3%   fifo 100%  buf  50%   4.5xC"
    static const QRegularExpression writing(QStringLiteral("Writing:\\s+\\d+s\\s+([0-9.]+)%"));
    const QRegularExpressionMatch m = writing.match(line);
    // "42.3%" gives 42.3; a line with no writing percentage gives -1.
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

qint64 DiscBurner::NeededBytes(const QString &folder)
{
    // Example: one 3000-byte file plus one subfolder gives 1,048,576 + 2 × 4096 + 4096 (3000
    // rounded up to two sectors) = 1,060,864 bytes.
    qint64 bytes = 1 << 20; // volume descriptors, path tables, the Joliet tree
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        bytes += 2 * kSector; // its records in both trees, at worst
        if (info.isFile())
            bytes += (info.size() + kSector - 1) / kSector * kSector;
    }
    return bytes;
}

// False when the program could not be started or did not end in time, with the reason in error. Its
// exit code is left to the parser: it is not 0 when, for example, no drive is found.
bool DiscBurner::runQuery(const QStringList &arguments, QString *output, QString *error) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Standard input comes from the null device, so the program cannot wait for input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(m_program, arguments);
    if (!process.waitForStarted(kQueryTimeoutMs)) {
        *error = QStringLiteral("Le programme de gravure \"%1\" ne peut pas être lancé (%2).").arg(m_program, process.errorString());
        return false;
    }
    if (!process.waitForFinished(kQueryTimeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        *error = QStringLiteral("Le graveur ne répond pas.");
        return false;
    }
    *output = QString::fromLocal8Bit(process.readAll());
    return true;
}

QVector<DiscBurner::Drive> DiscBurner::ListDrives(QString *error)
{
    QString output;
    if (!runQuery({QStringLiteral("-devices")}, &output, error))
        return {};
    // The error is cleared on success, so error must never be null.
    error->clear();
    return ParseDevices(output);
}

DiscBurner::Media DiscBurner::QueryMedia(const QString &device, QString *error)
{
    QString output;
    if (!runQuery({QStringLiteral("-outdev"), device, QStringLiteral("-tell_media_space")}, &output, error))
        return {};
    const Media media = ParseMedia(output);
    error->clear();
    // A missing medium reports the program's last problem line. Otherwise error stays empty, even
    // when the medium is absent.
    if (!media.present && !LastProblem(output).isEmpty())
        *error = LastProblem(output);
    return media;
}

bool DiscBurner::Running() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

QProcess *DiscBurner::newProcess()
{
    auto *process = new QProcess(this);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    // Cleared for each new process, so the verify step's checks see only its own output.
    m_output.clear();
    connect(process, &QProcess::readyRead, this, [this, process] {
        // Only complete lines are handled. A partial line waits for its end, and the finished
        // handlers append whatever remains.
        while (process->canReadLine()) {
            const QString line = QString::fromLocal8Bit(process->readLine());
            m_output += line;
            const double percent = ParseProgress(line);
            if (percent >= 0)
                Q_EMIT Progress(m_step, int(percent));
        }
    });
    m_process = process;
    return process;
}

void DiscBurner::Start(const QString &device, const QString &folder)
{
    m_device = device;
    m_folder = QDir::cleanPath(folder);
    m_cancelled = false;
    startWrite();
}

void DiscBurner::StartImage(const QString &isoPath, const QString &folder)
{
    m_isoTarget = isoPath;
    // The image is written to "<path>.part" and replaces the target only in finish, after
    // verification succeeds.
    m_isoPart = isoPath + QStringLiteral(".part");
    QFile::remove(m_isoPart); // a pseudo-drive on an existing image would add a session to it
    Start(QStringLiteral("stdio:") + m_isoPart, folder);
}

void DiscBurner::startWrite()
{
    m_step = Step::Writing;
    // Writing starts at 0 percent. Verifying sends -1, as it has no percentage.
    Q_EMIT Progress(m_step, 0);
    QProcess *process = newProcess();
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        m_output += QString::fromLocal8Bit(process->readAll());
        process->deleteLater();
        if (m_cancelled)
            return finish(false, QStringLiteral("Gravure interrompue."));
        // Success needs a normal exit, code 0 and the success phrase. Otherwise the last problem
        // line, if any, is added to the message.
        if (status != QProcess::NormalExit || exitCode != 0 || !m_output.contains(QStringLiteral("completed successfully"))) {
            const QString problem = LastProblem(m_output);
            return finish(false, QStringLiteral("L'écriture du disque a échoué.") + (problem.isEmpty() ? QString()
                                                                                  : QStringLiteral("\n") + problem));
        }
        // Verification follows only a successful write.
        startVerify();
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // Only a failure to start ends the burn here. Other outcomes arrive through the finished
        // handler.
        if (error == QProcess::FailedToStart) {
            process->deleteLater();
            finish(false, QStringLiteral("Le programme de gravure \"%1\" ne peut pas être lancé.").arg(m_program));
        }
    });
    // The folder's content is mapped to the disc's root under the fixed volume id kVolumeId.
    process->start(m_program, {QStringLiteral("-report_about"), QStringLiteral("UPDATE"), QStringLiteral("-abort_on"),
                             QStringLiteral("FAILURE"), QStringLiteral("-joliet"), QStringLiteral("on"),
                             QStringLiteral("-compliance"), QStringLiteral("no_force_dots"), QStringLiteral("-volid"),
                             kVolumeId, QStringLiteral("-outdev"), m_device, QStringLiteral("-close"), QStringLiteral("on"),
                             QStringLiteral("-map"), m_folder, QStringLiteral("/"), QStringLiteral("-commit")});
}

void DiscBurner::startVerify()
{
    m_step = Step::Verifying;
    Q_EMIT Progress(m_step, -1);
    QProcess *process = newProcess();
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        m_output += QString::fromLocal8Bit(process->readAll());
        process->deleteLater();
        if (m_cancelled)
            return finish(false, QStringLiteral("Vérification interrompue."));
        // A match needs exit code 0, the matching phrase and no "Differences detected".
        const bool same = status == QProcess::NormalExit && exitCode == 0
                          && m_output.contains(QStringLiteral("Both file objects match as far as expectable"))
                          && !m_output.contains(QStringLiteral("Differences detected"));
        if (!same)
            return finish(false, QStringLiteral("La relecture du disque ne donne pas les fichiers préparés : "
                                                "le disque n'est pas fiable."));
        finish(true, QString());
    });
    process->start(m_program, {QStringLiteral("-indev"), m_device, QStringLiteral("-compare_r"), m_folder, QStringLiteral("/")});
}

void DiscBurner::finish(bool ok, const QString &message)
{
    QString text = message;
    // Only image burns set m_isoPart. On success the old image is removed and the .part file
    // renamed over it, and a failed rename turns the result into a failure. On any failure the
    // .part file is deleted. The field is cleared so that a later drive burn is not treated as an
    // image.
    if (!m_isoPart.isEmpty()) {
        if (ok) {
            QFile::remove(m_isoTarget);
            if (!QFile::rename(m_isoPart, m_isoTarget)) {
                ok = false;
                text = QStringLiteral("L'image disque \"%1\" ne peut pas être écrite.").arg(QDir::toNativeSeparators(m_isoTarget));
            }
        }
        if (!ok)
            QFile::remove(m_isoPart);
        m_isoPart.clear();
    }
    Q_EMIT Finished(ok, text);
}

void DiscBurner::Cancel()
{
    if (!Running())
        return;
    // m_cancelled makes the finished handler report an interruption instead of a failed write or
    // verification.
    m_cancelled = true;
    m_process->kill();
}
