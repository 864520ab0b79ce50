#include "viewer/core/Mesures.h"

#include "platform/core/Paths.h"
#include "platform/core/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void GraphicRecord::SetLabel(const QString &text)
{
    LabelText = text.left(kLabelLength).leftJustified(kLabelLength, QLatin1Char(' '));
}

void GraphicRecord::Clear()
{
    const quint16 reserved = Reserved;
    *this = GraphicRecord();
    Reserved = reserved;
    LabelText = QString(kLabelLength, QLatin1Char(' '));
}

qint16 GraphicsArray::FreeGraphicIndex() const
{
    for (int slot = 1; slot <= kSlots; ++slot) {
        if (!(*this)(slot).IsUsed())
            return static_cast<qint16>(slot);
    }
    return -1;
}

QString SidecarPath(const QString &imagePath)
{
    return imagePath + QStringLiteral(".dgr");
}

namespace {
// The sixteen point fields in file order.
std::array<qint16 *, 16> points(GraphicRecord &r)
{
    return {&r.P1X, &r.P1Y, &r.P2X, &r.P2Y, &r.P3X, &r.P3Y, &r.P4X, &r.P4Y,
            &r.P5X, &r.P5Y, &r.P6X, &r.P6Y, &r.P7X, &r.P7Y, &r.P8X, &r.P8Y};
}
} // namespace

QByteArray EncodeGraphicRecord(const GraphicRecord &record)
{
    QByteArray out(GraphicRecord::kRecordSize, '\0');
    auto *data = reinterpret_cast<uchar *>(out.data());
    qToLittleEndian<qint16>(record.Kind, data);
    GraphicRecord copy = record;
    const auto pts = points(copy);
    for (int i = 0; i < 16; ++i)
        qToLittleEndian<qint16>(*pts[i], data + 2 + 2 * i);
    const QByteArray label = TextCodec::ToWindows1252(
        record.LabelText.left(GraphicRecord::kLabelLength).leftJustified(GraphicRecord::kLabelLength, QLatin1Char(' ')));
    std::copy(label.cbegin(), label.cend(), out.begin() + 34);
    qToLittleEndian<quint16>(record.Reserved, data + 162);
    return out;
}

GraphicRecord DecodeGraphicRecord(const QByteArray &bytes)
{
    GraphicRecord r;
    if (bytes.size() < GraphicRecord::kRecordSize)
        return r;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    r.Kind = qFromLittleEndian<qint16>(data);
    const auto pts = points(r);
    for (int i = 0; i < 16; ++i)
        *pts[i] = qFromLittleEndian<qint16>(data + 2 + 2 * i);
    r.LabelText = TextCodec::FromWindows1252(bytes.mid(34, GraphicRecord::kLabelLength));
    r.Reserved = qFromLittleEndian<quint16>(data + 162);
    return r;
}

namespace {
// Where a path really leads once every link on the way is followed: the canonical folder and the last
// name, which need not exist yet. Empty when that cannot be told (a link loop, a missing folder).
QString resolvedPath(const QString &path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(current);
        if (!info.isSymLink()) {
            const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
            return folder.isEmpty() ? QString() : QDir(folder).filePath(info.fileName());
        }
        current = info.symLinkTarget();
        if (current.isEmpty())
            return {};
    }
    return {};
}

// Whether the sidecar of the image, links resolved, lies inside folder (the image's own folder when
// folder is empty, or a lone separator: an image folder left empty in the settings gets one appended,
// and the whole disk is no image folder). Gives the resolved place.
bool placeAllowed(const QString &imagePath, const QString &folder, QString *resolved)
{
    const QString native = Paths::ToNative(SidecarPath(imagePath));
    *resolved = resolvedPath(native);
    const QString given = folder.trimmed();
    const bool unset = given.isEmpty() || given == QLatin1String("\\") || given == QLatin1String("/");
    const QString base = QFileInfo(unset ? QFileInfo(native).absolutePath() : Paths::ToNative(folder)).canonicalFilePath();
    if (resolved->isEmpty() || base.isEmpty())
        return false;
    return resolved->startsWith(base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/'));
}

// Opens a regular file, never blocking on a pipe or a device and never following a last link that
// appeared since the place was checked. Read only, or read and write with the file created when absent.
// The descriptor, or -1 with errno set (EINVAL for anything but a regular file).
int openRegular(const QString &path, bool write)
{
    const QByteArray name = QFile::encodeName(path);
    const int flags = (write ? O_RDWR | O_CREAT : O_RDONLY) | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
    const int fd = ::open(name.constData(), flags, 0666);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}
} // namespace

bool ReadGraphics(GraphicsArray &graphics, QIODevice &device)
{
    constexpr qint64 kWhole = qint64(GraphicsArray::kSlots) * GraphicRecord::kRecordSize;
    QByteArray content(kWhole, '\0');
    qint64 got = 0;
    while (got < kWhole) {
        const qint64 n = device.read(content.data() + got, kWhole - got);
        if (n < 0)
            return false; // a read error is no short file
        if (n == 0)
            break;
        got += n;
    }
    const int complete = static_cast<int>(got / GraphicRecord::kRecordSize);
    for (int slot = 1; slot <= complete; ++slot)
        graphics(slot) = DecodeGraphicRecord(content.mid((slot - 1) * GraphicRecord::kRecordSize, GraphicRecord::kRecordSize));
    return true;
}

bool LoadGraphicsFile(GraphicsArray &graphics, const QString &ImagePath, const QString &Folder)
{
    const QFileInfo sidecar(Paths::ToNative(SidecarPath(ImagePath)));
    if (!sidecar.exists() && !sidecar.isSymLink())
        return true;
    QString place;
    if (!placeAllowed(ImagePath, Folder, &place))
        return false;
    const int fd = openRegular(place, false);
    if (fd < 0)
        return errno == ENOENT; // a link to a file not made yet inside the folder: nothing to read
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return ReadGraphics(graphics, file);
}

bool SaveGraphicsFile(const GraphicsArray &graphics, const QString &ImagePath, const QString &Folder)
{
    QByteArray content;
    content.reserve(GraphicsArray::kSlots * GraphicRecord::kRecordSize);
    for (int slot = 1; slot <= GraphicsArray::kSlots; ++slot)
        content.append(EncodeGraphicRecord(graphics(slot)));
    QString place;
    if (!placeAllowed(ImagePath, Folder, &place))
        return false;
    const int fd = openRegular(place, true);
    if (fd < 0)
        return false;
    // Written in place from the first byte on, never shortened, as record access does.
    QFile file;
    if (!file.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    const bool ok = file.write(content) == content.size() && file.flush();
    file.close();
    return ok && file.error() == QFile::NoError;
}
