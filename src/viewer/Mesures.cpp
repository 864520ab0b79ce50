/*
 * Keeps the figure records for slots 1 to kSlots and stores them in a sidecar file named after the
 * image path plus ".dgr". Each record has a fixed size: a little-endian 16-bit kind, sixteen
 * 16-bit point coordinates, a Windows-1252 label of kLabelLength bytes at offset 34, and a 16-bit
 * reserved value at offset 162. Loading decodes whole records into the slots from 1 upward, and
 * saving writes every slot in order.
 */
#include "viewer/Mesures.h"

#include "platform/Paths.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QtEndian>

// Truncates or pads the text with spaces to exactly kLabelLength, so "ab" becomes "ab" followed by
// spaces.
void GraphicRecord::SetLabel(const QString &text)
{
    LabelText = text.left(kLabelLength).leftJustified(kLabelLength, QLatin1Char(' '));
}

// Resets every field except Reserved. The label becomes spaces, not the NUL fill that the viewer
// window treats as a label never set.
void GraphicRecord::Clear()
{
    const quint16 reserved = Reserved;
    *this = GraphicRecord();
    Reserved = reserved;
    LabelText = QString(kLabelLength, QLatin1Char(' '));
}

// Returns the lowest unused slot, or -1 when every slot is in use.
qint16 FreeGraphicIndex()
{
    for (int slot = 1; slot <= GraphicsArray::kSlots; ++slot) {
        if (!Graphics(slot).IsUsed())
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
    // points() needs a non-const record, so it reads from a copy.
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

// Input shorter than one record gives back a default record untouched.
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

bool LoadGraphicsFile(const QString &ImagePath)
{
    QFile file(Paths::ToNative(SidecarPath(ImagePath)));
    // A missing sidecar means the image has no figures, which is not an error.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.read(qint64(GraphicsArray::kSlots) * GraphicRecord::kRecordSize);
    // Only complete records are decoded: 2.5 records' worth of bytes fills slots 1 and 2 and drops
    // the rest. Slots beyond those read keep their current content.
    const int complete = static_cast<int>(content.size() / GraphicRecord::kRecordSize);
    for (int slot = 1; slot <= complete; ++slot)
        Graphics(slot) = DecodeGraphicRecord(content.mid((slot - 1) * GraphicRecord::kRecordSize, GraphicRecord::kRecordSize));
    return true;
}

bool SaveGraphicsFile(const QString &ImagePath)
{
    QByteArray content;
    content.reserve(GraphicsArray::kSlots * GraphicRecord::kRecordSize);
    for (int slot = 1; slot <= GraphicsArray::kSlots; ++slot)
        content.append(EncodeGraphicRecord(Graphics(slot)));
    // Written in place from the first byte on, never shortened, as record access does.
    QFile file(Paths::ToNative(SidecarPath(ImagePath)));
    // ReadWrite opens without truncating, so a longer existing file keeps its tail.
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const bool ok = file.write(content) == content.size();
    file.close();
    // Success needs a full write and no error after close, which flushes the file.
    return ok && file.error() == QFile::NoError;
}
