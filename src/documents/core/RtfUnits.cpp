/*
 * Supplies the resolution that the header's pixel conversions divide by, and maps RTF font
 * character set numbers to Windows code pages, giving 0 for any number not listed.
 */
#include "documents/core/RtfUnits.h"

#include <QGuiApplication>

// The resolution QTextDocument's layout assumes when no paint device is set (QtGui, exported).
Q_GUI_EXPORT int qt_defaultDpiY();

namespace RtfUnits {

double LayoutDpi()
{
    // Without a GUI application, 96 is returned and nothing is cached, so a later call made under
    // a GUI application still reads the real value.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 96.0;
    // Read once, on the first call under a GUI application; a non-positive answer falls back to
    // 96.
    static const double dpi = [] {
        const int d = qt_defaultDpiY();
        return d > 0 ? double(d) : 96.0;
    }();
    return dpi;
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
    default: return 0;
    }
}

} // namespace RtfUnits
