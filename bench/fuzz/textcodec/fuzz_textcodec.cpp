// Fuzz target: the server's raw name bytes and the workstation code page, both ways.
#include "platform/core/TextCodec.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString text = TextCodec::FromDatabase(bytes);
    const QByteArray back = TextCodec::ToWindows1252(TextCodec::FromWindows1252(bytes));
    if (back != bytes && !bytes.contains('\0'))
        __builtin_trap(); // every Windows-1252 byte string survives the round trip
    (void)text;
    return 0;
}
