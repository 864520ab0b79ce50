/*
 * Turns float image coordinates into Fixed4 measurements and label texts. Distances scale the
 * pixel differences by the spacings before the square root. Angles come from atan2 directions,
 * with exact answers for collinear and right-angle cases. AngleBetweenLines reduces two lines to a
 * single vertex for AngleAtVertex. The labels round to hundredths and use the current QLocale's
 * decimal point.
 */
#include "viewer/core/MeasureArithmetic.h"

#include <QLocale>
#include <algorithm>
#include <cfenv>
#include <cmath>

namespace {
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979;

// Direction of the arm from V to P in degrees, from -180 to 180.
double Direction(float VX, float VY, float PX, float PY)
{
    return std::atan2(double(PY) - double(VY), double(PX) - double(VX)) * kDegreesPerRadian;
}

// The value with two decimals (half away from zero) and the locale's separator.
QString TwoDecimals(Fixed4 value)
{
    const qint64 v = value.tenThousandths;
    // Rounds ten-thousandths to hundredths, halves away from zero: 12345 gives (12345+50)/100 =
    // 123, so "1.23"; -12350 gives -(12400/100) = -124, so "-1.24".
    const qint64 hundredths = v >= 0 ? (v + 50) / 100 : -((-v + 50) / 100);
    const qint64 whole = std::llabs(hundredths) / 100;
    const qint64 fraction = std::llabs(hundredths) % 100;
    QString text = QString::number(whole) + QLocale().decimalPoint()
                   + QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
    return hundredths < 0 ? QLatin1Char('-') + text : text;
}
} // namespace

Fixed4 ToFixed4(double value)
{
    if (!std::isfinite(value))
        return {};
    // nearbyint follows the current rounding mode, so the mode is set to nearest (ties to even)
    // and the caller's mode is restored afterwards.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double scaled = std::nearbyint(value * 10000.0);
    std::fesetround(mode);
    return {static_cast<qint64>(scaled)};
}

Fixed4 MeasureDistance(float X1, float Y1, float X2, float Y2, float SpacingY, float SpacingX)
{
    const float dx = (X1 - X2) * SpacingX;
    const float dy = (Y1 - Y2) * SpacingY;
    const double d = std::sqrt(double(dx) * dx + double(dy) * dy);
    // 9.2e14 times 10000 stays below the qint64 limit, so the cast in ToFixed4 cannot overflow.
    if (!std::isfinite(d) || d > 9.2e14)
        return {};
    return ToFixed4(d);
}

Fixed4 AngleAtVertex(float AX, float AY, float VX, float VY, float BX, float BY)
{
    if ((AX == VX && AY == VY) || (BX == VX && BY == VY))
        return {}; // an arm of zero length has no direction
    const bool vertical = AX == VX && BX == VX;
    const bool horizontal = AY == VY && BY == VY;
    // Collinear arms are decided exactly rather than through atan2: both arms on the same side
    // give 0, opposite sides give 180.
    if (vertical && ((AY >= VY && BY >= VY) || (AY <= VY && BY <= VY)))
        return {};
    if (horizontal && ((AX >= VX && BX >= VX) || (AX <= VX && BX <= VX)))
        return {};
    if (vertical || horizontal)
        return ToFixed4(180.0);
    // One arm vertical and the other horizontal gives exactly 90.
    if ((BX == VX && AY == VY) || (AX == VX && BY == VY))
        return ToFixed4(90.0);
    double angle = std::fabs(Direction(VX, VY, AX, AY) - Direction(VX, VY, BX, BY));
    // Folds the reflex difference: directions 170 and -170 differ by 340, which gives 20.
    if (angle > 180.0)
        angle = 360.0 - angle;
    return ToFixed4(angle);
}

Fixed4 AngleBetweenLines(float X1, float Y1, float X2, float Y2, float X3, float Y3, float X4, float Y4)
{
    // Each line's endpoints are ordered left to right; equal x keeps the first given point as the
    // left one.
    const bool firstLeft = X1 <= X2;
    const float L1X = firstLeft ? X1 : X2, L1Y = firstLeft ? Y1 : Y2;
    const float R1X = firstLeft ? X2 : X1, R1Y = firstLeft ? Y2 : Y1;
    const bool secondLeft = X3 <= X4;
    const float L2X = secondLeft ? X3 : X4, L2Y = secondLeft ? Y3 : Y4;
    const float R2X = secondLeft ? X4 : X3, R2Y = secondLeft ? Y4 : Y3;
    // B = L1 + (R2 - L2) moves the second line so that it starts at L1, so the angle is measured
    // at L1 between R1 and B.
    const float BX = R2X - (L2X - L1X);
    const float BY = R2Y - (L2Y - L1Y);
    return AngleAtVertex(R1X, R1Y, L1X, L1Y, BX, BY);
}

QString DistanceLabel(Fixed4 value)
{
    return TwoDecimals(value) + QStringLiteral(" mm");
}

QString PixelLengthLabel(double pixels)
{
    // Drops the sign, maps a non-finite value to 0 and clamps to 1e12 so that llround stays in
    // range.
    const qint64 tenths = std::isfinite(pixels) ? std::llround(std::min(std::fabs(pixels), 1e12) * 10.0) : 0;
    return QString::number(tenths / 10) + QLocale().decimalPoint() + QString::number(tenths % 10) + QStringLiteral(" px");
}

QString LengthLabel(float X1, float Y1, float X2, float Y2, float SpacingY, float SpacingX)
{
    // Written as !(x > 0) so that a NaN spacing also falls back to pixels.
    if (!(SpacingY > 0) || !(SpacingX > 0))
        return PixelLengthLabel(std::hypot(double(X2) - X1, double(Y2) - Y1));
    return DistanceLabel(MeasureDistance(X1, Y1, X2, Y2, SpacingY, SpacingX));
}

QString AngleLabel(Fixed4 value)
{
    return QLatin1Char(' ') + TwoDecimals(value) + QStringLiteral(" \u00B0 ");
}
