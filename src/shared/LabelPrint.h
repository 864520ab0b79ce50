#pragma once
// Patient labels: their lines of text and the print of one label document on the current printer.
#include <QList>
#include <QString>

// Point sizes of a label's text: most of it, the examination date, the physician's line.
namespace LabelLayout {
constexpr int kTextPoints = 8;
constexpr int kDatePoints = 9;
constexpr int kPhysicianPoints = 7;
} // namespace LabelLayout

// A piece of text printed in one font, on the line after the pieces before it.
struct LabelRun {
    QString text;
    int pointSize = LabelLayout::kTextPoints;
    bool bold = false;
    bool operator==(const LabelRun &) const = default;
};
using LabelLine = QList<LabelRun>;

// The lines of a label: with format 0 the header line (bold, 8) first; then "Examen du : " and the
// examination date; "Patient : " and the name in bold; "Praticien : " and the physician when there is
// one. Any format but 0 leaves the header line out.
QList<LabelLine> LabelLines(int format, const QString &printHeader, const QString &examDate, const QString &patientName,
                            const QString &physician);

// The font family of the labels.
QString LabelFontFamily();

// Prints one label document on the program's current printer: the lines one under the other from the
// top-left of the page. Returns "" when it printed, else the message for the user.
QString PrintLabelDocument(const QList<LabelLine> &lines);
