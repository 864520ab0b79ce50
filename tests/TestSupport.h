#pragma once
// Test main: offscreen widgets and a throw-away home, settings and data folder for every run.
#ifdef VELT_TEST_WIDGETS
#include <QApplication>
#define VELT_TEST_APPLICATION QApplication
#else
// A logic test links the core libraries only: no widgets.
#include <QGuiApplication>
#define VELT_TEST_APPLICATION QGuiApplication
#endif
#include "platform/core/Clock.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <utility>

namespace TestSupport {
// Points HOME and the XDG folders at a temporary folder that lives as long as the test program.
inline QTemporaryDir &IsolateUserFolders()
{
    static QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/runtime")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return home;
}

// The day every test runs on: the clock that the console and the server played for the tests read
// (Clock::Today) gives it for the whole run, so that nothing a test compares changes at midnight. It is
// far from the real day: a date taken from the system clock instead shows at once.
inline QDate TestDay()
{
    return QDate(2031, 5, 14);
}
// Makes TestDay the clock's day; the test main does it before anything runs.
inline void UseTestDay()
{
    Clock::TestSeams().Today = &TestDay;
}
} // namespace TestSupport

namespace TestSupport {
// Gives a variable (a static test hook, a setting) a value for the guard's lifetime and puts the
// previous value back when the guard goes, also when a failed check leaves the test early.
template<typename T>
class ScopedValue
{
public:
    ScopedValue(T &target, T value) : m_target(target), m_saved(std::exchange(target, std::move(value))) {}
    ~ScopedValue() { m_target = std::move(m_saved); }
    ScopedValue(const ScopedValue &) = delete;
    ScopedValue &operator=(const ScopedValue &) = delete;

private:
    T &m_target;
    T m_saved;
};

// How long a test waits at most for something that must happen (a window opening, a timer's box
// closing, a program ending, a lock let go). Only a failing test waits this long, so the bound is
// generous: a machine busy with other work still passes.
constexpr int kGenerousWaitMs = 30000;
// How long a test waits for a window it expects.
constexpr int kModalWaitMs = kGenerousWaitMs;
// The longest wait a server's store may see while the console works through the database: the server
// retries a store for about a minute before the image is lost. The console holds the lock for a
// moment only; the margin up to this bound is for a busy machine, the margin beyond it for the server.
constexpr int kServerStoreWaitBoundMs = 10000;
} // namespace TestSupport

#ifdef VELT_TEST_WIDGETS
// Runs action on the first modal dialog of type T that opens (polls, since the dialog opens later).
// The wait is bounded: when no such dialog has opened within kModalWaitMs the test fails and the
// modal window then open, if any, is closed so that the test does not hang.
template<typename T>
void whenModal(std::function<void(T *)> action, int timeoutMs = TestSupport::kModalWaitMs)
{
    // Owned by the application: a wait still going when the program ends goes with it.
    auto *poll = new QTimer(qApp);
    poll->setInterval(20);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(poll, &QTimer::timeout, [poll, clock, action, timeoutMs] {
        auto *dlg = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dlg && clock.elapsed() < timeoutMs)
            return;
        poll->stop();
        poll->deleteLater();
        if (dlg) {
            action(dlg);
            return;
        }
        QTest::qFail("the expected modal window did not open", __FILE__, __LINE__);
        if (QWidget *other = QApplication::activeModalWidget())
            other->close();
    });
    poll->start();
}
#endif

// A file's whole content, written (its folder made first) and read back byte for byte.
inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

#define VELT_TEST_MAIN(TestClass)                                                                  \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TestSupport::IsolateUserFolders();                                                         \
        TestSupport::UseTestDay();                                                                 \
        VELT_TEST_APPLICATION app(argc, argv);                                                     \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestClass tc;                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
