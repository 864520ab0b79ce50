#pragma once
// Units and code pages shared by the RTF reader, the RTF writer and the page layout.
// Lengths inside a QTextDocument are pixels at the default resolution of text layout; RTF counts
// twips (1/1440 inch) and the page set-up millimetres.
#include <QString>
#include <QtGlobal>
#include <cmath>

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

// A length as Qt's text layout keeps it exactly (a whole number of 64ths of a unit, no more than
// the length): page heights given this way put page n at n times the height, for any n, where the
// layout's own rounding would otherwise move every page a little further.
inline double LayoutExact(double length) { return std::floor(length * 64) / 64; }
// The largest coordinate Qt's text layout holds (64ths of a unit in 32 bits).
constexpr double kLayoutRange = 2147483647.0 / 64;

// Windows code page of an RTF font character set (\fcharset); 0 when unknown.
int CodePageOfCharset(int charset);

} // namespace RtfUnits
