#pragma once
// DICOM files made for the tests: a server file (PacsSim) loaded into memory, to change its pixels or
// attributes, and copies of a file with attributes changed.
#include "tools/pacssim/PacsSim.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <dcmtk/dcmdata/dcfilefo.h>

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
