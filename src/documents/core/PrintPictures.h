#pragma once
// Pictures of a report made ready for printing: each decoded once, at the size the page needs, so that
// a photograph of any size prints (Qt's image reader refuses to decode pictures past its allocation
// limit, which would leave a blank where the photograph stands).
#include <QString>

class QTextDocument;

namespace PrintPictures {

// Largest picture decoded in full for printing, in bytes of decoded pixels; pictures past it that
// cannot be decoded at a smaller size are refused.
constexpr qint64 kMaxDecodedBytes = 512LL * 1024 * 1024;
// Resolution pictures are printed at, in dots per inch of their place on the paper.
constexpr double kPrintDpi = 300;

// Replaces, in a copy of a document laid out for printing, every picture kept as file bytes by the
// decoded picture, no larger than its place on the paper needs at kPrintDpi; the layout is unchanged.
// "" when every picture is ready, else the message for the user about one that cannot be printed.
QString Prepare(QTextDocument *copy);

} // namespace PrintPictures
