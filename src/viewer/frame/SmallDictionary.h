#pragma once
// The DICOM dictionary of the groups rendering reads (file meta, identification, patient, study and image,
// image presentation, pixel data, items), made at build time from DCMTK's own as "dcm2jpeg.dic" beside the
// programs: the converters and velt-render load it in place of the whole dictionary, whose parsing takes longer
// than rendering a small image. No Qt.
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace SmallDictionary {

// Points DCMTK at the small dictionary beside the program, when it is there and no dictionary was chosen. Call it
// before anything reads a DICOM file.
inline void Use()
{
    if (std::getenv("DCMDICTPATH"))
        return;
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return;
    std::string path(self, static_cast<size_t>(length));
    path = path.substr(0, path.rfind('/') + 1) + "dcm2jpeg.dic";
    if (access(path.c_str(), R_OK) == 0)
        setenv("DCMDICTPATH", path.c_str(), 1);
}

} // namespace SmallDictionary
