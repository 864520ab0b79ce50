#pragma once
// The real scanner files fetched for the tests, and a check that a render is not blank.
#include <QFile>
#include <QImage>
#include <QString>
#include <QTest>
#include <algorithm>

// The folder scripts/fetch-testdata.sh fills.
inline QString TestDataDir()
{
    return QStringLiteral(VELT_TESTDATA_DIR);
}

inline bool HasTestData()
{
    return QFile::exists(TestDataDir() + QStringLiteral("/MR_small.dcm"))
           && QFile::exists(TestDataDir() + QStringLiteral("/CT_small.dcm"));
}

// Fails the calling test function when the fetched files are missing: a test that needs them never
// passes (nor skips) without them.
#define REQUIRE_TEST_DATA()                                                                                      \
    do {                                                                                                         \
        if (!HasTestData())                                                                                      \
            QFAIL(qPrintable(QStringLiteral("no test data in %1: run scripts/fetch-testdata.sh").arg(TestDataDir()))); \
    } while (false)

// Grey range of a picture: a blank or uniform render has a small one.
inline int GreyRange(const QImage &image)
{
    int low = 255, high = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int g = qGray(image.pixel(x, y));
            low = std::min(low, g);
            high = std::max(high, g);
        }
    }
    return high - low;
}
