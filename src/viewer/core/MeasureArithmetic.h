#pragma once
// The values of the measuring figures: distances in millimetres and angles in degrees, as fixed-point
// numbers with four decimals, and the label texts that show them.
#include <QString>
#include <QtGlobal>

// A fixed-point value: a count of ten-thousandths.
struct Fixed4 {
    qint64 tenThousandths = 0;
    double value() const { return tenThousandths / 10000.0; }
    friend bool operator==(Fixed4 a, Fixed4 b) { return a.tenThousandths == b.tenThousandths; }
};

// Rounds to four decimals, a tie going to the even last digit.
Fixed4 ToFixed4(double value);

// Distance between (X1, Y1) and (X2, Y2) in millimetres: SpacingY scales the Y difference, SpacingX the
// X difference. An arithmetic failure gives 0.
Fixed4 MeasureDistance(float X1, float Y1, float X2, float Y2, float SpacingY, float SpacingX);

// The unsigned angle at V between the arms V→A and V→B, 0 to 180 degrees; 0 for an arm of zero length.
Fixed4 AngleAtVertex(float AX, float AY, float VX, float VY, float BX, float BY);

// The angle between the left-to-right directions of the line (X1, Y1)-(X2, Y2) and the line
// (X3, Y3)-(X4, Y4), 0 to 180 degrees.
Fixed4 AngleBetweenLines(float X1, float Y1, float X2, float Y2, float X3, float Y3, float X4, float Y4);

// "#######0.00 mm" and " ##0.00 ° " with the decimal separator of the user's locale.
QString DistanceLabel(Fixed4 value);
QString AngleLabel(Fixed4 value);
// A length in image pixels, one decimal: "221,4 px".
QString PixelLengthLabel(double pixels);
// The label of a distance or a height from (X1, Y1) to (X2, Y2): in millimetres from the pixel spacing,
// or in pixels when the image gives no spacing (0 or less), never a length of "0,00 mm" it cannot know.
QString LengthLabel(float X1, float Y1, float X2, float Y2, float SpacingY, float SpacingX);
