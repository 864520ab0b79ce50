/*
 * Conversions the RTF code needs: the vertical resolution the text layout works with, single bytes
 * of code page 1252 to UTF-16 and back, and a font charset number to its code page.
 */
#include "documents/RtfUnits.h"

#include <QGuiApplication>
#include <array>

// The resolution QTextDocument's layout assumes when no paint device is set (QtGui, exported).
Q_GUI_EXPORT int qt_defaultDpiY();

namespace {
// Bytes 0x80 to 0x9F map through this table by index (byte minus 0x80). ToCp1252 searches it the
// other way.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace

namespace RtfUnits {

double LayoutDpi()
{
    // Without a QGuiApplication 96 is returned. The cached value is computed only on the first
    // call made while a GUI application exists, and 96 is also used when that value is not
    // positive.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 96.0;
    static const double dpi = [] {
        const int d = qt_defaultDpiY();
        return d > 0 ? double(d) : 96.0;
    }();
    return dpi;
}

char16_t FromCp1252(unsigned char b)
{
    return (b >= 0x80 && b <= 0x9F) ? kHigh[b - 0x80] : char16_t(b);
}

int ToCp1252(char16_t c)
{
    // Characters below 0x80 and from 0xA0 to 0xFF are their own byte. Only other characters go
    // through the 32-entry search, and -1 means no byte exists, so callers must check for it.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c)
            return 0x80 + i;
    return -1;
}

int CodePageOfCharset(int charset)
{
    switch (charset) {
    case 0: case 1: case 2: return 1252;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    // Charset numbers not listed give 0.
    default: return 0;
    }
}

} // namespace RtfUnits
