#pragma once
// DCMTK's decoders for the compressed transfer syntaxes it reads (JPEG, JPEG-LS, RLE) and ours for
// JPEG 2000, registered once for the life of the process; shared by the viewer and the JPEG converters.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/dcmjpls/djdecode.h>

#include "viewer/codecs/Jpeg2000Decoder.h"

namespace DicomCodecs {

class Registration
{
public:
    Registration()
    {
        DJDecoderRegistration::registerCodecs();
        DJLSDecoderRegistration::registerCodecs();
        DcmRLEDecoderRegistration::registerCodecs();
        Jpeg2000::RegisterDecoder();
    }
    ~Registration()
    {
        Jpeg2000::UnregisterDecoder();
        DcmRLEDecoderRegistration::cleanup();
        DJLSDecoderRegistration::cleanup();
        DJDecoderRegistration::cleanup();
    }
    Registration(const Registration &) = delete;
    Registration &operator=(const Registration &) = delete;
};

// Registers the decoders on first call; later calls do nothing.
inline void RegisterDecoders()
{
    static const Registration registration;
}

} // namespace DicomCodecs
