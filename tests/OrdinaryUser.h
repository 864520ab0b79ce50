#pragma once
// Runs one test case again as an ordinary user, for the checks of file permissions that root would
// pass through (root reads and writes whatever the permissions say). The user is made by
// scripts/test-user.sh; as root without it the case fails and says so.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <pwd.h>
#include <unistd.h>

namespace OrdinaryUser {
inline constexpr char kName[] = "velt-test";
constexpr int kCaseWaitMs = 600000;

// Runs the current test function and data row of this program as the ordinary user; fails the
// current case, with the other run's output, when that run fails or cannot start.
inline void RunCurrentCase()
{
    const passwd *user = getpwnam(kName);
    if (!user)
        QFAIL(qPrintable(QStringLiteral("the tests run as root and the user \"%1\" is missing: create it with "
                                        "scripts/test-user.sh (as root)").arg(QLatin1String(kName))));
    QString testCase = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        testCase += QLatin1Char(':') + QString::fromUtf8(QTest::currentDataTag());
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.setWorkingDirectory(QDir::tempPath());
    run.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=%1").arg(user->pw_uid),
                                          QStringLiteral("--regid=%1").arg(user->pw_gid), QStringLiteral("--clear-groups"),
                                          QStringLiteral("--"), QCoreApplication::applicationFilePath(), testCase});
    const bool finished = run.waitForFinished(kCaseWaitMs);
    if (!finished)
        run.kill();
    const QByteArray output = run.readAll();
    // A case that skips there has not shown anything either.
    QVERIFY2(finished && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0 && output.contains(" 0 skipped"),
             qPrintable(QStringLiteral("%1 as %2 failed:\n%3").arg(testCase, QLatin1String(kName), QString::fromLocal8Bit(output))));
}
} // namespace OrdinaryUser

// As root the case runs again as the ordinary user and this run stops here; otherwise it goes on.
#define VELT_RUN_AS_ORDINARY_USER_WHEN_ROOT()                                                      \
    do {                                                                                           \
        if (geteuid() == 0) {                                                                      \
            OrdinaryUser::RunCurrentCase();                                                        \
            return;                                                                                \
        }                                                                                          \
    } while (false)
