#pragma once
// DICOM files made for the tests: a server file (PacsSim) loaded into memory, to change its pixels or attributes.
#include "tools/pacssim/PacsSim.h"

#include <QFile>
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
