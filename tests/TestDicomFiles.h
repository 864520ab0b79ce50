#pragma once
// DICOM files made for the tests: a server file (PacsSim) loaded into memory, to change its pixels or
// attributes, and copies of a file with attributes, pixel data or fragments changed (damaged copies).
#include "tools/pacssim/PacsSim.h"
#include "viewer/codecs/DicomCodecs.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>

#include <functional>

// Writes a width x height server file beside scratchPath, loads it into file and removes it again.
inline bool LoadServerImage(DcmFileFormat &file, const QString &scratchPath, int width, int height)
{
    PacsSim::ImageSpec spec;
    spec.rows = height;
    spec.columns = width;
    const QString base = scratchPath + QStringLiteral(".base.dcm");
    if (!PacsSim::WriteDicomFile(base, spec, PacsSim::NewUid(), PacsSim::NewUid(), PacsSim::NewUid()))
        return false;
    const bool loaded = file.loadFile(QFile::encodeName(base).constData()).good();
    QFile::remove(base);
    return loaded;
}

// Attributes to change in a dataset: each to its value, or removed when the value is empty.
using DicomChanges = QList<QPair<DcmTagKey, QByteArray>>;

inline void ApplyChanges(DcmDataset *dataset, const DicomChanges &changes)
{
    for (const auto &[tag, value] : changes) {
        if (value.isEmpty())
            dataset->findAndDeleteElement(tag);
        else
            dataset->putAndInsertString(tag, value.constData());
    }
}

// As the transfer syntax of a copy: the source's own, compressed staying compressed.
constexpr E_TransferSyntax kSourceSyntax = EXS_Unknown;

// A copy of a DICOM file with some attributes changed, saved as a Part 10 file in xfer.
inline bool WriteModifiedCopy(const QString &from, const QString &to, const DicomChanges &changes,
                              E_TransferSyntax xfer = EXS_LittleEndianExplicit)
{
    DcmFileFormat file;
    if (file.loadFile(QFile::encodeName(from).constData()).bad())
        return false;
    DcmDataset *dataset = file.getDataset();
    const E_TransferSyntax written = xfer == kSourceSyntax ? dataset->getOriginalXfer() : xfer;
    ApplyChanges(dataset, changes);
    return file.saveFile(QFile::encodeName(to).constData(), written).good();
}

// The items of encapsulated pixel data as bytes: the offset table first, then the fragments.
using PixelItems = QList<QByteArray>;

// A copy of a file of encapsulated pixel data whose items edit changes (the offset table too), with attributes
// changed, in the file's own transfer syntax. False when the file holds no encapsulated pixel data.
inline bool WriteFragmentCopy(const QString &from, const QString &to, const std::function<void(PixelItems &)> &edit,
                              const DicomChanges &changes = {})
{
    DcmFileFormat file;
    if (file.loadFile(QFile::encodeName(from).constData()).bad())
        return false;
    DcmDataset *dataset = file.getDataset();
    const E_TransferSyntax xfer = dataset->getOriginalXfer();
    DcmElement *element = nullptr;
    DcmPixelSequence *sequence = nullptr;
    if (dataset->findAndGetElement(DCM_PixelData, element).bad() || !element
        || static_cast<DcmPixelData *>(element)->getEncapsulatedRepresentation(xfer, nullptr, sequence).bad() || !sequence)
        return false;
    PixelItems items;
    for (unsigned long i = 0; i < sequence->card(); ++i) {
        DcmPixelItem *item = nullptr;
        Uint8 *bytes = nullptr;
        if (sequence->getItem(item, i).bad())
            return false;
        if (item->getLength() > 0 && item->getUint8Array(bytes).bad())
            return false;
        items << QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(item->getLength()));
    }
    edit(items);
    auto *edited = new DcmPixelSequence(DCM_PixelSequenceTag);
    for (const QByteArray &bytes : std::as_const(items)) {
        auto *item = new DcmPixelItem(DCM_PixelItemTag);
        item->putUint8Array(reinterpret_cast<const Uint8 *>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
        edited->insert(item);
    }
    auto *pixels = new DcmPixelData(DCM_PixelData);
    pixels->putOriginalRepresentation(xfer, nullptr, edited);
    dataset->insert(pixels, true);
    ApplyChanges(dataset, changes);
    return file.saveFile(QFile::encodeName(to).constData(), xfer).good();
}

// The offset table of fragments: where the first fragment of each frame starts, frameStarts giving their indexes
// among the fragments (from 0).
inline QByteArray OffsetTable(const PixelItems &items, const QList<int> &frameStarts)
{
    QByteArray table;
    for (int start : frameStarts) {
        Uint32 offset = 0;
        for (int i = 1; i <= start; ++i)
            offset += Uint32(items.at(i).size()) + 8; // each item's header and bytes
        for (int b = 0; b < 4; ++b)
            table.append(static_cast<char>(offset >> (8 * b)));
    }
    return table;
}

// A copy of a file of uncompressed pixel data keeping only its first bytes of pixels (an even number), in explicit
// little endian.
inline bool WriteCutPixelCopy(const QString &from, const QString &to, qint64 bytes)
{
    DcmFileFormat file;
    if (file.loadFile(QFile::encodeName(from).constData()).bad())
        return false;
    DcmDataset *dataset = file.getDataset();
    DcmElement *pixels = nullptr;
    Uint8 *data = nullptr;
    if (dataset->findAndGetElement(DCM_PixelData, pixels).bad() || pixels->getUint8Array(data).bad() || !data
        || bytes > qint64(pixels->getLength()))
        return false;
    const QByteArray kept(reinterpret_cast<const char *>(data), qsizetype(bytes));
    dataset->putAndInsertUint8Array(DCM_PixelData, reinterpret_cast<const Uint8 *>(kept.constData()),
                                    static_cast<unsigned long>(kept.size()));
    return file.saveFile(QFile::encodeName(to).constData(), EXS_LittleEndianExplicit).good();
}

// A copy of a file in explicit little endian cut just before its pixel data element: its header whole, no pixels.
inline bool WriteHeaderOnlyCopy(const QString &from, const QString &to)
{
    if (!WriteModifiedCopy(from, to, {}))
        return false;
    QFile file(to);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf(QByteArray("\xe0\x7f\x10\x00O", 5)); // (7FE0,0010) OB or OW
    return at > 132 && file.resize(at);
}

// The pixel bytes of a DICOM file once decoded to Explicit VR Little Endian; empty when unreadable.
inline QByteArray DecodedPixels(const QString &path)
{
    DicomCodecs::RegisterDecoders();
    DcmFileFormat file;
    if (file.loadFile(QFile::encodeName(path).constData(), EXS_Unknown, EGL_noChange, DCM_MaxReadLength, ERM_autoDetect).bad())
        return {};
    DcmDataset *dataset = file.getDataset();
    if (dataset->chooseRepresentation(EXS_LittleEndianExplicit, nullptr).bad())
        return {};
    DcmElement *pixels = nullptr;
    Uint8 *bytes = nullptr;
    if (dataset->findAndGetElement(DCM_PixelData, pixels).bad() || pixels->getUint8Array(bytes).bad() || !bytes)
        return {};
    return QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(pixels->getLength()));
}
