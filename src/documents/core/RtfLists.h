#pragma once
// Numbered and bulleted lists of a report: what a QTextList's format keeps beyond Qt's own
// properties (the first number, a label naming the numbers of outer levels), the label of an item
// as other word processors print it, and the RTF numbering kinds.
#include <QString>
#include <QTextFormat>

class QTextBlock;
class QTextList;

namespace RtfLists {

// First number of a numbered list when it is not 1 (an int property of the list's format).
constexpr int kStartProperty = QTextFormat::UserProperty + 0x101;
// The level's label as the file wrote it when it names the numbers of outer levels too ("1.2."):
// a string where U+E000 + n stands for the number of level n (0 = outermost); for a bullet, its
// character when not the one the style draws.
constexpr int kLevelTextProperty = QTextFormat::UserProperty + 0x102;
// The font of a bullet written in a symbol font (a string property).
constexpr int kBulletFontProperty = QTextFormat::UserProperty + 0x103;
constexpr char16_t kLevelPlaceholder = 0xE000;
constexpr int kMaxLevels = 9;

// The list's first number (1 unless the format says otherwise).
int Start(const QTextListFormat &f);
// The number of an item in its own kind: "3", "c", "III"...; the bullet character for bullets.
QString Number(QTextListFormat::Style style, int n);
// The label printed before the block: prefix, number, suffix ("2.", "b)", "•").
QString Label(const QTextList *list, const QTextBlock &block);
// RTF \levelnfc of a list style, and back (bullet: 23).
int NfcOf(QTextListFormat::Style style);
QTextListFormat::Style StyleOf(int nfc, QChar bullet);

} // namespace RtfLists
