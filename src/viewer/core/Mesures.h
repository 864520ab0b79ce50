#pragma once
// The overlay of the image on screen: 50 figure slots and the ".dgr" sidecar file that keeps them.
#include <QString>
#include <array>

class QIODevice;

enum GraphicKind : qint16 {
    GraphicFree = 0,
    GraphicDistance = 1,
    GraphicAngle3Points = 2,
    GraphicAngle2Lines = 3,
    GraphicHeight = 4,
    GraphicText = 5,
};

// One figure: kind, eight points in image pixels, a fixed 128-character label and a reserved word.
struct GraphicRecord {
    static constexpr int kLabelLength = 128;
    static constexpr int kRecordSize = 164;

    qint16 Kind = 0;
    qint16 P1X = 0, P1Y = 0, P2X = 0, P2Y = 0, P3X = 0, P3Y = 0, P4X = 0, P4Y = 0;
    qint16 P5X = 0, P5Y = 0, P6X = 0, P6Y = 0, P7X = 0, P7Y = 0, P8X = 0, P8Y = 0;
    QString LabelText = QString(kLabelLength, QChar(0)); // never assigned: 128 NULs
    quint16 Reserved = 0;

    // Assigns the label as a fixed-width text: padded with spaces, or cut after 128 characters.
    void SetLabel(const QString &text);
    // Frees the slot as a deletion does: kind and points 0, the label all spaces.
    void Clear();
    bool IsUsed() const { return Kind != 0; }
};

// The 50 slots, numbered 1 to 50 (index 0 is unused).
class GraphicsArray
{
public:
    static constexpr int kSlots = 50;
    GraphicRecord &operator()(int slot) { return m_slots.at(slot - 1); }
    const GraphicRecord &operator()(int slot) const { return m_slots.at(slot - 1); }
    // Every slot zero again, as for a newly loaded image.
    void Allocate() { m_slots = {}; }
    // The lowest free slot number, or -1 when all 50 slots are used.
    qint16 FreeGraphicIndex() const;

private:
    std::array<GraphicRecord, kSlots> m_slots{};
};

// The sidecar of an image: its full path with ".dgr" appended.
QString SidecarPath(const QString &imagePath);

// Reads the sidecar of the image into graphics when it exists. A file shorter than 8,200 bytes gives
// its complete records; the other slots stay free. False when an existing sidecar cannot be read: a
// read error, anything but a regular file (a pipe, a folder, a device), or a place outside Folder once
// links are resolved (Folder: the image's own folder when empty).
bool LoadGraphicsFile(GraphicsArray &graphics, const QString &ImagePath, const QString &Folder = {});
// Writes all 50 slots of graphics into the sidecar (created when absent, never shortened). False when it cannot
// be written: a read-only folder, anything but a regular file, a place outside Folder as above.
bool SaveGraphicsFile(const GraphicsArray &graphics, const QString &ImagePath, const QString &Folder = {});
// Reads up to 50 records from device into graphics, complete records only. False on a read error,
// graphics then unchanged.
bool ReadGraphics(GraphicsArray &graphics, QIODevice &device);

// The 164 bytes of a record, and back.
QByteArray EncodeGraphicRecord(const GraphicRecord &record);
GraphicRecord DecodeGraphicRecord(const QByteArray &bytes);
