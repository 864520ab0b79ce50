#pragma once
// Burning the prepared CD image with xorriso: the optical drives, the disc in a drive, writing the
// staging folder as ISO 9660 with Joliet and reading it back to compare. A disc image (.iso) file is
// written through the same steps, on xorriso's "stdio:" pseudo-drive.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <functional>

class QProcess;

class DiscBurner : public QObject
{
    Q_OBJECT
public:
    // An optical drive as xorriso lists it.
    struct Drive {
        QString device;      // "/dev/sr0"
        QString description; // vendor and model
    };

    // The disc in a drive (or the state of an image file), as xorriso tells it.
    struct Media {
        bool present = false;   // a disc (or a pseudo-drive) is there
        bool blank = false;     // nothing written on it yet
        QString kind;           // "CD-R", "DVD+RW", "stdio file, overwriteable" ...
        QString status;         // xorriso's status text ("is blank", "is written , is closed" ...)
        qint64 freeBytes = -1;  // what a new session can hold; -1 when not told
    };

    // The steps of a write, for the progress bar and the messages.
    enum class Step { Writing, Verifying };

    // The program the burner runs unless it is given another (a name looked for on PATH).
    static QString DefaultProgram() { return QStringLiteral("xorriso"); }
    // How long listing the drives or reading a disc's state may take before it is given up.
    static constexpr int kQueryTimeoutMs = 60000;

    // program: xorriso, or a program that answers as it does (a name looked for on PATH, or a path).
    explicit DiscBurner(const QString &program = DefaultProgram(), QObject *parent = nullptr);
    ~DiscBurner() override;

    // Parsers of xorriso's output (public for tests).
    static QVector<Drive> ParseDevices(const QString &output);
    static Media ParseMedia(const QString &output);
    // The percentage of a "Writing:" progress line, or -1.
    static double ParseProgress(const QString &line);
    // What a disc needs for a folder: its files rounded up to whole 2048-byte sectors, plus room for
    // the file system's own tables.
    static qint64 NeededBytes(const QString &folder);

    // Synchronous queries (bounded by kQueryTimeoutMs); error receives the reason when they fail.
    QVector<Drive> ListDrives(QString *error);
    Media QueryMedia(const QString &device, QString *error);

    // Writes folder to device ("/dev/sr0", or "stdio:<file>" for an image file) as ISO 9660 with Joliet
    // and Rock Ridge, the disc closed, then reads it back and compares it with folder. Runs in the
    // background: Progress while it goes, Finished once at the end. A device starting with "stdio:"
    // names a file that must not exist yet.
    void Start(const QString &device, const QString &folder);
    // Writes a disc image file isoPath through the same steps: written beside it under a temporary
    // name, renamed to isoPath once verified; an existing isoPath is replaced only then.
    void StartImage(const QString &isoPath, const QString &folder);
    // Stops the running write (the disc is probably unusable afterwards); Finished follows with ok false.
    void Cancel();
    bool Running() const;

Q_SIGNALS:
    void Progress(DiscBurner::Step step, int percent);
    // ok: written and read back identical. message: what went wrong, in French (empty when ok).
    void Finished(bool ok, const QString &message);

private:
    void startWrite();
    void startVerify();
    void finish(bool ok, const QString &message);
    QProcess *newProcess();

    // Runs the program with these arguments and returns what it wrote (both channels).
    bool runQuery(const QStringList &arguments, QString *output, QString *error) const;

    QString m_program;
    QPointer<QProcess> m_process;
    QString m_device, m_folder, m_isoTarget, m_isoPart;
    QString m_output;
    Step m_step = Step::Writing;
    bool m_cancelled = false;
};
