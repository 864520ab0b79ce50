// Distances, angles and their label texts.
#include "TestSupport.h"

#include "viewer/core/MeasureArithmetic.h"

#include <QLocale>
#include <QScopeGuard>

// Registers Fixed4 with the meta-type system so it can be a QTest data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(Fixed4)

namespace {
// Builds the expected Fixed4 from decimal text, so no float rounding enters the expected values.
Fixed4 F(const char *text)
{
    // "8.1394" → 81394 ten-thousandths, written exactly.
    const QString t = QString::fromLatin1(text);
    const int dot = t.indexOf(QLatin1Char('.'));
    // Without a point, four zeros are appended: "5" becomes "50000", or 50000. With a point, the
    // fraction is padded on the right to four digits: "0.004" gives "0" + "0040", read as 40.
    const QString digits = dot < 0 ? t + QStringLiteral("0000") : t.left(dot) + t.mid(dot + 1).leftJustified(4, QLatin1Char('0'));
    return {digits.toLongLong()};
}
} // namespace

namespace QTest {
// Lets a failed QCOMPARE print Fixed4 values as decimals. The string comes from qstrdup because
// QTest frees what toString returns with delete[].
template<>
char *toString(const Fixed4 &v)
{
    // 81394 ten-thousandths prints as "8.1394".
    return qstrdup(QByteArray::number(v.tenThousandths / 10000.0, 'f', 4).constData());
}
} // namespace QTest

// Each slot ending in _data fills a table, and the slot of the same name without it runs once per
// row of that table.
class TestMeasures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void distance_data()
    {
        QTest::addColumn<QList<float>>("args"); // X1, Y1, X2, Y2, SpacingY, SpacingX
        QTest::addColumn<Fixed4>("expected");
        QTest::newRow("3-4-5") << QList<float>{0, 0, 3, 4, 1, 1} << F("5");
        // The row spacing scales the Y difference and the column spacing scales X: 4×2 = 8 and
        // 3×0.5 = 1.5, and sqrt(64 + 2.25) = sqrt(66.25) = 8.1394.
        QTest::newRow("row spacing scales Y") << QList<float>{0, 0, 3, 4, 2, 0.5f} << F("8.1394");
        // With the spacings swapped, dy = 4×0.5 = 2 and dx = 3×2 = 6, so the result is sqrt(40) =
        // 6.3246.
        QTest::newRow("spacings exchanged") << QList<float>{0, 0, 3, 4, 0.5f, 2} << F("6.3246");
        QTest::newRow("no spacing") << QList<float>{0, 0, 3, 4, 0, 0} << F("0");
        // 100 rows at 0.14 give 14. The float 0.14 is not exact, yet the result is expected to
        // land on exactly 14.0000.
        QTest::newRow("height at 0.14") << QList<float>{10, 10, 10, 110, 0.14f, 0.14f} << F("14");
        // A zero spacing removes that axis, so only dx = 3×1 is left.
        QTest::newRow("one axis without spacing") << QList<float>{0, 0, 3, 4, 0, 1} << F("3");
        QTest::newRow("same point") << QList<float>{7, 7, 7, 7, 1, 1} << F("0");
        // A span of 65535 times 1e30 is far beyond what a qint64 count of ten-thousandths can
        // hold, and the expected result for that case is 0.
        QTest::newRow("overflow gives 0") << QList<float>{-32768, 0, 32767, 0, 1e30f, 1e30f} << F("0");
    }
    void distance()
    {
        QFETCH(QList<float>, args);
        QFETCH(Fixed4, expected);
        // The six values are passed in the column order written above.
        QCOMPARE(MeasureDistance(args[0], args[1], args[2], args[3], args[4], args[5]), expected);
    }

    void angleAtVertex_data()
    {
        QTest::addColumn<QList<float>>("args"); // AX, AY, VX, VY, BX, BY
        QTest::addColumn<Fixed4>("expected");
        QTest::newRow("right angle") << QList<float>{10, 0, 0, 0, 0, 10} << F("90");
        QTest::newRow("straight") << QList<float>{10, 0, 0, 0, -10, 0} << F("180");
        QTest::newRow("45") << QList<float>{10, 0, 0, 0, 10, -10} << F("45");
        QTest::newRow("135") << QList<float>{10, 0, 0, 0, -10, -10} << F("135");
        // The arms (3,4) and (4,3) have a dot product of 24 and lengths of 5, so cos = 24/25 =
        // 0.96 and acos(0.96) = 16.2602°.
        QTest::newRow("3-4 / 4-3") << QList<float>{3, 4, 0, 0, 4, 3} << F("16.2602");
        // The arms from the vertex are (80,20) and (-60,40), with a dot product of -4000, which
        // gives an obtuse 132.2737°.
        QTest::newRow("oblique") << QList<float>{100, 50, 20, 30, -40, 70} << F("132.2737");
        QTest::newRow("one vertical half-line") << QList<float>{0, 10, 0, 0, 0, 20} << F("0");
        QTest::newRow("vertical, upwards") << QList<float>{0, -10, 0, 0, 0, -20} << F("0");
        QTest::newRow("vertical, opposite") << QList<float>{0, -10, 0, 0, 0, 20} << F("180");
        QTest::newRow("horizontal, same side") << QList<float>{5, 0, 0, 0, 9, 0} << F("0");
        QTest::newRow("vertical and horizontal") << QList<float>{0, 10, 0, 0, -3, 0} << F("90");
        // Each arm lies atan(0.1) = 5.7106° off the x axis, on opposite sides. The expected value
        // is the 11.4212° between them and never the 348.5788° reflex side.
        QTest::newRow("reflex side folded") << QList<float>{10, -1, 0, 0, 10, 1} << F("11.4212");
        // A zero-length arm gives 0 and not an undefined value.
        QTest::newRow("zero-length arm") << QList<float>{0, 0, 0, 0, 10, 10} << F("0");
    }
    void angleAtVertex()
    {
        QFETCH(QList<float>, args);
        QFETCH(Fixed4, expected);
        QCOMPARE(AngleAtVertex(args[0], args[1], args[2], args[3], args[4], args[5]), expected);
    }

    void angleBetweenLines_data()
    {
        QTest::addColumn<QList<float>>("args"); // X1..Y4
        QTest::addColumn<Fixed4>("expected");
        QTest::newRow("45") << QList<float>{0, 0, 10, 0, 0, 0, 10, 10} << F("45");
        QTest::newRow("45, second line reversed") << QList<float>{0, 0, 10, 0, 10, 10, 0, 0} << F("45");
        QTest::newRow("first line reversed") << QList<float>{10, 0, 0, 0, 0, 0, 10, 10} << F("45");
        // The expected values match the difference of the two lines' slope angles atan(dy/dx).
        // Here the slopes are 0 and 100/-1, and 0 − atan(−100) = 89.4271°.
        QTest::newRow("steep second line") << QList<float>{0, 0, 10, 0, 1, 0, 0, 100} << F("89.4271");
        // The slopes 10 and −10 have slope angles of ±84.2894°, and their difference is 168.5788°.
        // The ordering of a line's ends does not enter a slope, which is why the reversed rows
        // above still give 45.
        QTest::newRow("steep lines up and down") << QList<float>{0, 0, 1, 10, 0, 0, 1, -10} << F("168.5788");
        QTest::newRow("verticals, opposite senses") << QList<float>{0, 0, 0, 10, 5, 10, 5, 0} << F("180");
        QTest::newRow("verticals, same sense") << QList<float>{0, 0, 0, 10, 5, 0, 5, 10} << F("0");
        QTest::newRow("parallel") << QList<float>{0, 0, 10, 5, 3, 3, 13, 8} << F("0");
        QTest::newRow("zero-length line") << QList<float>{4, 4, 4, 4, 0, 0, 10, 10} << F("0");
    }
    void angleBetweenLines()
    {
        QFETCH(QList<float>, args);
        QFETCH(Fixed4, expected);
        const Fixed4 got = AngleBetweenLines(args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7]);
        QCOMPARE(got, expected);
        // Whatever the input, the result stays between 0 and 180°, that is 0 to 1 800 000
        // ten-thousandths.
        QVERIFY(got.tenThousandths >= 0 && got.tenThousandths <= 1800000);
    }

    void rounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("expected");
        // Exact binary ties: 33/32 and 35/32 are 10312.5 and 10937.5 ten-thousandths.
        QTest::newRow("tie to even, down") << 1.03125 << qint64(10312);
        // 10937.5 goes to the even neighbour, 10938.
        QTest::newRow("tie to even, up") << 1.09375 << qint64(10938);
        // 123456.7 ten-thousandths rounds normally, to 123457.
        QTest::newRow("plain") << 12.34567 << qint64(123457);
    }
    void rounding()
    {
        QFETCH(double, value);
        QFETCH(qint64, expected);
        // The raw count is compared, so the rounding of ToFixed4 is checked without going through
        // F.
        QCOMPARE(ToFixed4(value).tenThousandths, expected);
    }

    void labels_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<Fixed4>("value");
        QTest::addColumn<QString>("distance");
        QTest::addColumn<QString>("angle");
        // fr_FR gives a decimal comma. Both labels have two decimals, and the angle label is
        // wrapped in spaces around the degree sign.
        QTest::newRow("French") << "fr_FR" << F("12.3456") << "12,35 mm" << " 12,35 \u00B0 ";
        QTest::newRow("small") << "fr_FR" << F("0.004") << "0,00 mm" << " 0,00 \u00B0 ";
        // fr_FR normally groups thousands, but the labels are expected without a group separator.
        QTest::newRow("no grouping") << "fr_FR" << F("12345.5") << "12345,50 mm" << " 12345,50 \u00B0 ";
        QTest::newRow("180") << "fr_FR" << F("180") << "180,00 mm" << " 180,00 \u00B0 ";
        QTest::newRow("English point") << "en_US" << F("45.5") << "45.50 mm" << " 45.50 \u00B0 ";
        // 14.005 is exact in Fixed4 (140050). It rounds up to 14,01 even though the even hundredth
        // would be 14,00, unlike the ties-to-even of ToFixed4.
        QTest::newRow("half hundredth") << "fr_FR" << F("14.005") << "14,01 mm" << " 14,01 \u00B0 ";
    }
    void labels()
    {
        QFETCH(QString, locale);
        QFETCH(Fixed4, value);
        QFETCH(QString, distance);
        QFETCH(QString, angle);
        // A failed comparison returns at once: the guard puts the default locale back for the next rows.
        const auto restore = qScopeGuard([saved = QLocale()] { QLocale::setDefault(saved); });
        // The labels follow the application's default locale, so each row sets the default itself.
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(DistanceLabel(value), distance);
        QCOMPARE(AngleLabel(value), angle);
    }

    // A distance or a height on an image without pixel spacing is in pixels, never "0,00 mm".
    void lengthLabels_data()
    {
        QTest::addColumn<QList<float>>("points"); // X1, Y1, X2, Y2
        QTest::addColumn<float>("spacingRow");
        QTest::addColumn<float>("spacingColumn");
        QTest::addColumn<QString>("label");
        // Without spacing the length is shown in pixels with one decimal: 231.4 − 10 = 221.4.
        QTest::newRow("no spacing") << QList<float>{10, 10, 231.4f, 10} << 0.f << 0.f << "221,4 px";
        QTest::newRow("diagonal, no spacing") << QList<float>{0, 0, 30, 40} << 0.f << 0.f << "50,0 px";
        // A single missing spacing is enough to fall back to pixels, giving the plain 40 rows.
        QTest::newRow("one spacing missing") << QList<float>{0, 0, 0, 40} << 0.5f << 0.f << "40,0 px";
        // A negative spacing counts as no spacing: the 3-4-5 triangle gives 5,0 px.
        QTest::newRow("negative spacing") << QList<float>{0, 0, 3, 4} << -1.f << -1.f << "5,0 px";
        QTest::newRow("no grouping") << QList<float>{0, 0, 12345, 0} << 0.f << 0.f << "12345,0 px";
        // 40 rows × 0.5 = 20 mm, with two decimals once both spacings are known.
        QTest::newRow("spacing known") << QList<float>{0, 0, 0, 40} << 0.5f << 0.5f << "20,00 mm";
        // With known spacing a zero length stays in millimetres; only a missing spacing switches
        // to pixels.
        QTest::newRow("same point, spacing known") << QList<float>{7, 7, 7, 7} << 0.5f << 0.5f << "0,00 mm";
    }
    void lengthLabels()
    {
        QFETCH(QList<float>, points);
        QFETCH(float, spacingRow);
        QFETCH(float, spacingColumn);
        QFETCH(QString, label);
        // The default locale is set for the comparison and put back to the C locale after it.
        QLocale::setDefault(QLocale(QStringLiteral("fr_FR")));
        QCOMPARE(LengthLabel(points[0], points[1], points[2], points[3], spacingRow, spacingColumn), label);
        QLocale::setDefault(QLocale::c());
    }
};

VELT_TEST_MAIN(TestMeasures)
#include "tst_measures.moc"
