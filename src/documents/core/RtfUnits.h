#pragma once
// Units and code pages shared by the RTF reader, the RTF writer and the page layout.
// Lengths inside a QTextDocument are pixels at the default resolution of text layout; RTF counts
// twips (1/1440 inch) and the page set-up millimetres.
#include <QString>
#include <QtGlobal>

namespace RtfUnits {

constexpr double kTwipsPerInch = 1440;
constexpr double kMmPerInch = 25.4;

// Resolution, in dots per inch, at which QTextDocument lengths and fonts are laid out.
double LayoutDpi();

inline double TwipsToPx(double twips) { return twips * LayoutDpi() / kTwipsPerInch; }
inline int PxToTwips(double px) { return qRound(px * kTwipsPerInch / LayoutDpi()); }
inline double MmToPx(double mm) { return mm * LayoutDpi() / kMmPerInch; }
inline int MmToTwips(double mm) { return qRound(mm * kTwipsPerInch / kMmPerInch); }
inline double TwipsToMm(double twips) { return twips * kMmPerInch / kTwipsPerInch; }

// Windows code page of an RTF font character set (\fcharset); 0 when unknown.
int CodePageOfCharset(int charset);

} // namespace RtfUnits
