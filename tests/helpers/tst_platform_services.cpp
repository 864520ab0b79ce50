// The platform stand-ins under the helpers: shell file operations, INI files, the registry store,
// programs, the single-instance lock.
#include "TestSupport.h"

#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "platform/core/Process.h"
#include "platform/core/QtFrench.h"
#include "platform/core/SqlFailureText.h"
#include "platform/core/Registry.h"
#include "platform/core/ShellFileOps.h"
#include "platform/core/SingleInstance.h"
#include "shared/core/API.h"
#include "platform/core/ConsoleColours.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QAbstractFileIconProvider>
#include <QFileInfo>
#include <QPushButton>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {


// True only when the folder exists and holds no entry at all, hidden and system ones included. A
// missing folder does not count as empty, so a test cannot pass just because the folder itself was
// removed.
bool isEmptyFolder(const QString &path)
{
    return QDir(path).exists() && QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Marker argument that turns this test binary into the lock-holding child. startChild passes it
// first, and main compares argv[1] with it before any test setup runs.
const char *const kHoldLock = "--hold-lock";

// Child mode: try the named lock, say what happened, keep it until stdin closes or the process is killed.
int holdLock(const QString &name)
{
    // In these tests a false answer means this process now holds the named lock. The rest of the
    // function only reports that answer and keeps the process alive.
    const bool other = SingleInstance::AnotherInstanceRunning(name);
    // The one-line answer is what startChild reads. It is flushed at once because stdout into a
    // pipe is buffered, and the parent is blocked in waitForReadyRead until the line arrives.
    std::fputs(other ? "refused\n" : "held\n", stdout);
    std::fflush(stdout);
    // A refused child ends at once with 1, so the parent can wait for it to finish.
    if (other)
        return 1;
    // Reads and throws away stdin until end of file. The parent never writes to it, so the child
    // sits here, lock held, until the parent kills it.
    char buffer[16];
    while (std::fgets(buffer, sizeof buffer, stdin)) {
    }
    return 0;
}

} // namespace

// Qt Test case: each private slot is one test, and each slot ending in _data supplies the rows for
// the slot of the same name without the suffix.
class TestPlatformServices : public QObject
{
    Q_OBJECT

    QString startChild(QProcess &child, const QString &lockName)
    {
        // Relaunches this same executable with the marker and the lock name, so the child goes
        // through main's child branch instead of running the tests. It returns the child's first
        // printed line, or a bracketed marker that makes a failing QCOMPARE show which wait ran
        // out.
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kHoldLock), lockName});
        if (!child.waitForStarted(TestSupport::kGenerousWaitMs))
            return QStringLiteral("<not started>");
        // Waits for the child's answer line, not merely for the process to start.
        if (!child.waitForReadyRead(TestSupport::kGenerousWaitMs))
            return QStringLiteral("<no answer>");
        // readLine takes one line and trimmed drops its newline, so "held\n" compares equal to
        // "held".
        return QString::fromLatin1(child.readLine()).trimmed();
    }

private Q_SLOTS:
    // ---- wildcards ------------------------------------------------------------------------------
    void wildcard_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("matches");
        // "*.*" also matches a name with no dot at all, such as DICOMDIR.
        QTest::newRow("*.* matches all") << "DICOMDIR" << "*.*" << true;
        QTest::newRow("*.* matches dotted") << "a.jpeg" << "*.*" << true;
        QTest::newRow("* matches all") << "x" << "*" << true;
        QTest::newRow("extension") << "00000001.jpeg" << "*.jpeg" << true;
        // Letter case is ignored on both sides.
        QTest::newRow("case ignored") << "A.JPEG" << "*.jpeg" << true;
        QTest::newRow("other extension") << "00000001.jpg" << "*.jpeg" << false;
        // The mask must cover the whole name: "a.jpeg.bak" ends in ".bak", so "*.jpeg" fails.
        QTest::newRow("longer extension") << "a.jpeg.bak" << "*.jpeg" << false;
        QTest::newRow("question mark") << "a1.v2" << "a?.v2" << true;
        // '?' stands for exactly one character, never for none: "a.v2" has nothing between 'a' and
        // '.'.
        QTest::newRow("question mark needs one") << "a.v2" << "a?.v2" << false;
        // Square brackets are literal characters, not a character set as in some glob syntaxes.
        // The next row shows "[1]" does not match "1".
        QTest::newRow("brackets are plain") << "[1].txt" << "[1].txt" << true;
        QTest::newRow("brackets are not a set") << "1.txt" << "[1].txt" << false;
        // The dot in a mask is a literal dot, not "any character", so "abjpeg" fails.
        QTest::newRow("dot is plain") << "abjpeg" << "*.jpeg" << false;
        // A mask ending in ".*" also matches the bare name with no extension.
        QTest::newRow("name.* matches name") << "README" << "README.*" << true;
        QTest::newRow("exact") << "Blank.jpg" << "Blank.jpg" << true;
    }
    void wildcard()
    {
        QFETCH(QString, name);
        QFETCH(QString, mask);
        QFETCH(bool, matches);
        // MatchesWildcard takes the name first and the mask second.
        QCOMPARE(ShellFileOps::MatchesWildcard(name, mask), matches);
    }

    // ---- shell file operations ------------------------------------------------------------------
    void copySingleFile()
    {
        // Each test gets a fresh temporary folder, deleted with its contents when the object goes
        // out of scope.
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("img.v2.jpeg"));
        writeBytes(src, "one");
        // Into an existing folder, keeping the name.
        QDir().mkpath(dir.filePath(QStringLiteral("JPG")));
        // The destination is an existing folder, so the file lands inside it under its own name.
        QVERIFY(ShellFileOps::Copy(src, dir.filePath(QStringLiteral("JPG"))));
        QCOMPARE(readBytes(dir.filePath(QStringLiteral("JPG/img.v2.jpeg"))), QByteArray("one"));
        // To a new name.
        QVERIFY(ShellFileOps::Copy(src, dir.filePath(QStringLiteral("JPG\\00000001.jpeg"))));
        // The destination was written with a backslash separator, and the check reads it back with
        // '/'. Both separators are accepted.
        QCOMPARE(readBytes(dir.filePath(QStringLiteral("JPG/00000001.jpeg"))), QByteArray("one"));
        // Into a folder to be made (final separator).
        QVERIFY(ShellFileOps::Copy(src, dir.filePath(QStringLiteral("New\\Sub\\"))));
        // A final separator marks the destination as a folder. Both missing levels, New and Sub,
        // are created, and the file keeps its name inside them.
        QCOMPARE(readBytes(dir.filePath(QStringLiteral("New/Sub/img.v2.jpeg"))), QByteArray("one"));
        // Replacing an existing file, even a read-only one.
        writeBytes(src, "two");
        // The destination is left readable by its owner only. Copy must still replace it with the
        // new content.
        QFile::setPermissions(dir.filePath(QStringLiteral("JPG/00000001.jpeg")), QFileDevice::ReadOwner);
        QVERIFY(ShellFileOps::Copy(src, dir.filePath(QStringLiteral("JPG/00000001.jpeg"))));
        QCOMPARE(readBytes(dir.filePath(QStringLiteral("JPG/00000001.jpeg"))), QByteArray("two"));
        // Not onto itself, not from nothing.
        QVERIFY(!ShellFileOps::Copy(src, src));
        // A source that does not exist fails rather than creating anything.
        QVERIFY(!ShellFileOps::Copy(dir.filePath(QStringLiteral("missing.jpeg")), dir.filePath(QStringLiteral("JPG"))));
        // An empty source path fails too.
        QVERIFY(!ShellFileOps::Copy(QString(), dir.filePath(QStringLiteral("JPG"))));
        // None of the failed copies above touched the source, including the copy onto itself.
        QVERIFY(QFile::exists(src));
    }
    void copyWildcard()
    {
        QTemporaryDir dir;
        writeBytes(dir.filePath(QStringLiteral("src/a.jpeg")), "a");
        writeBytes(dir.filePath(QStringLiteral("src/b.jpg")), "b");
        writeBytes(dir.filePath(QStringLiteral("src/.hidden")), "h");
        writeBytes(dir.filePath(QStringLiteral("src/sub/c.jpeg")), "c");
        // "*.jpeg" copies only matching entries at the top level of src. b.jpg, .hidden and the
        // sub folder stay behind, so "only" holds exactly one entry.
        QVERIFY(ShellFileOps::Copy(dir.filePath(QStringLiteral("src/*.jpeg")), dir.filePath(QStringLiteral("only"))));
        QCOMPARE(QDir(dir.filePath(QStringLiteral("only"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"a.jpeg"}));
        // "*.*" copies everything, hidden files and subfolders with their contents included.
        QVERIFY(ShellFileOps::Copy(dir.filePath(QStringLiteral("src\\*.*")), dir.filePath(QStringLiteral("all"))));
        QCOMPARE(readBytes(dir.filePath(QStringLiteral("all/.hidden"))), QByteArray("h"));
        QCOMPARE(readBytes(dir.filePath(QStringLiteral("all/sub/c.jpeg"))), QByteArray("c"));
        // A wildcard without match in an existing folder: nothing to do.
        QVERIFY(ShellFileOps::Copy(dir.filePath(QStringLiteral("src/*.dcm")), dir.filePath(QStringLiteral("none"))));
        // A missing source folder: failure.
        QVERIFY(!ShellFileOps::Copy(dir.filePath(QStringLiteral("nosrc/*.*")), dir.filePath(QStringLiteral("none"))));
        // A folder copied into itself is refused.
        QVERIFY(!ShellFileOps::Copy(dir.filePath(QStringLiteral("src")), dir.filePath(QStringLiteral("src/sub/"))));
    }
    void moveMergesFolders()
    {
        QTemporaryDir dir;
        // Two trees that collide: both have a DICOMDIR file and a DICOM subfolder, each with a
        // different file inside it.
        writeBytes(dir.filePath(QStringLiteral("DCM/DICOMDIR")), "new dir");
        writeBytes(dir.filePath(QStringLiteral("DCM/DICOM/00000002")), "2");
        writeBytes(dir.filePath(QStringLiteral("Burn/DICOMDIR")), "old dir");
        writeBytes(dir.filePath(QStringLiteral("Burn/DICOM/00000001")), "1");
        // Moving "*.*" merges folders. The same-named file is replaced by the moved one ("new
        // dir"), while the DICOM subfolders combine, keeping 00000001 and adding 00000002.
        QVERIFY(ShellFileOps::Move(dir.filePath(QStringLiteral("DCM\\*.*")), dir.filePath(QStringLiteral("Burn"))));
        QCOMPARE(readBytes(dir.filePath(QStringLiteral("Burn/DICOMDIR"))), QByteArray("new dir"));
        QCOMPARE(readBytes(dir.filePath(QStringLiteral("Burn/DICOM/00000001"))), QByteArray("1"));
        QCOMPARE(readBytes(dir.filePath(QStringLiteral("Burn/DICOM/00000002"))), QByteArray("2"));
        // The source folder itself remains but is empty after the move.
        QVERIFY(isEmptyFolder(dir.filePath(QStringLiteral("DCM"))));
        // One file to a new name.
        QVERIFY(ShellFileOps::Move(dir.filePath(QStringLiteral("Burn/DICOMDIR")), dir.filePath(QStringLiteral("x/renamed"))));
        // A single file moved to a path in a folder that did not exist yet.
        QCOMPARE(readBytes(dir.filePath(QStringLiteral("x/renamed"))), QByteArray("new dir"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Burn/DICOMDIR"))));
        // Moving a file that has already gone fails.
        QVERIFY(!ShellFileOps::Move(dir.filePath(QStringLiteral("Burn/DICOMDIR")), dir.filePath(QStringLiteral("x"))));
    }
    void deleteGoesToTheTrash()
    {
        QTemporaryDir dir;
        writeBytes(dir.filePath(QStringLiteral("Burn/Index.htm")), "page");
        writeBytes(dir.filePath(QStringLiteral("Burn/JPG/00000001.jpeg")), "j");
        writeBytes(dir.filePath(QStringLiteral("Burn/.hidden")), "h");
        // Deleting "*.*" removes the folder's contents, hidden entries included, but leaves the
        // folder itself.
        QVERIFY(ShellFileOps::Delete(dir.filePath(QStringLiteral("Burn\\*.*"))));
        QVERIFY(isEmptyFolder(dir.filePath(QStringLiteral("Burn"))));
        // Where the user's trash is on the same volume, the entries are in it (else deleted for good).
        const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files");
        // The trash check runs only where that folder exists. This assumes XDG_DATA_HOME points
        // into the isolated user folders.
        if (QDir(trash).exists())
            QVERIFY(QDir(trash).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).contains(QStringLiteral("Index.htm")));
        // An empty folder's "*.*": nothing to delete, no failure. A single file.
        QVERIFY(ShellFileOps::Delete(dir.filePath(QStringLiteral("Burn/*.*"))));
        writeBytes(dir.filePath(QStringLiteral("one.txt")), "1");
        QVERIFY(ShellFileOps::Delete(dir.filePath(QStringLiteral("one.txt"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("one.txt"))));
        // Deleting the same file a second time fails because it no longer exists.
        QVERIFY(!ShellFileOps::Delete(dir.filePath(QStringLiteral("one.txt"))));
        // "*.*" inside a folder that does not exist fails, unlike the empty-folder case above.
        QVERIFY(!ShellFileOps::Delete(dir.filePath(QStringLiteral("nofolder/*.*"))));
    }

    // ---- INI files ------------------------------------------------------------------------------
    void readIniString()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("veltreg.reg"));
        // The file mixes CRLF and LF line endings, and has a comment, a key before any section,
        // blanks around a key, a quoted value, bytes outside UTF-8, an empty value, a
        // 300-character value, a repeated key, and a second section whose name differs only in
        // case.
        writeBytes(ini, "; comment\r\n"
                        "orphan=before any section\r\n"
                        "[VeltUpdate]\r\n"
                        "  ShortPath = C:\\update.vel\\  \r\n"
                        "Quoted=\"  padded  \"\r\n"
                        "Accent=Syst\xE8me \xB0\r\n"
                        "Empty=\r\n"
                        "Long=" + QByteArray(300, 'L') + "\r\n"
                        "ShortPath=second one is ignored\r\n"
                        "[Other]\n"
                        "Key=other\n"
                        "[veltupdate]\n"
                        "Late=in a second section of the same name\n");
        // Blanks around the key and around the value are dropped, including the two after the
        // final backslash. The first ShortPath wins over the later repeat.
        QCOMPARE(ReadIniString(QStringLiteral("VeltUpdate"), QStringLiteral("ShortPath"), QStringLiteral("D"), ini),
                 QStringLiteral("C:\\update.vel\\"));
        // Section and key names are compared without regard to letter case.
        QCOMPARE(ReadIniString(QStringLiteral("VELTUPDATE"), QStringLiteral("shortpath"), QStringLiteral("D"), ini),
                 QStringLiteral("C:\\update.vel\\"));
        // Surrounding double quotes are removed and the blanks inside them are kept.
        QCOMPARE(ReadIniString(QStringLiteral("VeltUpdate"), QStringLiteral("Quoted"), QString(), ini), QStringLiteral("  padded  "));
        // The single-byte accent bytes must come back as the accented text, so a file that is not
        // UTF-8 is read in a single-byte encoding.
        QCOMPARE(ReadIniString(QStringLiteral("VeltUpdate"), QStringLiteral("Accent"), QString(), ini), QStringLiteral("Système °"));
        // A key that is present but empty gives the empty text, not the default.
        QCOMPARE(ReadIniString(QStringLiteral("VeltUpdate"), QStringLiteral("Empty"), QStringLiteral("D"), ini), QString());
        // Values are cut to 254 characters: 300 'L' in, 254 out.
        QCOMPARE(ReadIniString(QStringLiteral("VeltUpdate"), QStringLiteral("Long"), QString(), ini), QString(254, QLatin1Char('L')));
        QCOMPARE(ReadIniString(QStringLiteral("Other"), QStringLiteral("Key"), QString(), ini), QStringLiteral("other"));
        // Only the first section of a given name is searched. "Late" sits in the later
        // [veltupdate], so the default "D" comes back.
        QCOMPARE(ReadIniString(QStringLiteral("VeltUpdate"), QStringLiteral("Late"), QStringLiteral("D"), ini), QStringLiteral("D"));
        QCOMPARE(ReadIniString(QStringLiteral("VeltUpdate"), QStringLiteral("Missing"), QStringLiteral("C:\\update.vel\\"), ini),
                 QStringLiteral("C:\\update.vel\\"));
        QCOMPARE(ReadIniString(QStringLiteral("Nope"), QStringLiteral("ShortPath"), QStringLiteral("D"), ini), QStringLiteral("D"));
        // With no file at all the default is returned with its trailing blanks trimmed: "D  "
        // becomes "D".
        QCOMPARE(ReadIniString(QStringLiteral("VeltUpdate"), QStringLiteral("ShortPath"), QStringLiteral("D  "),
                               dir.filePath(QStringLiteral("missing.ini"))),
                 QStringLiteral("D"));
        // The default is cut to the same 254-character limit: 300 'd' in, 254 out.
        QCOMPARE(ReadIniString(QStringLiteral("VeltUpdate"), QStringLiteral("Missing"), QString(300, QLatin1Char('d')), ini),
                 QString(254, QLatin1Char('d')));
    }
    void readIniStringFindsABareNameInTheWindowsFolder()
    {
        // A bare file name with no folder is looked up in Paths::WindowsFolder().
        const QString ini = Paths::WindowsFolder() + QStringLiteral("/veltreg.reg");
        writeBytes(ini, "[VeltUpdate]\r\nShortPath=/opt/update.vel/\r\n");
        QCOMPARE(ReadIniString(QStringLiteral("VeltUpdate"), QStringLiteral("ShortPath"), QStringLiteral("C:\\update.vel\\"),
                               QStringLiteral("veltreg.reg")),
                 QStringLiteral("/opt/update.vel/"));
        // Once that file is gone the same call falls back to the default.
        QFile::remove(ini);
        QCOMPARE(ReadIniString(QStringLiteral("VeltUpdate"), QStringLiteral("ShortPath"), QStringLiteral("C:\\update.vel\\"),
                               QStringLiteral("veltreg.reg")),
                 QStringLiteral("C:\\update.vel\\"));
    }
    void iniFileEncodingsAndSetValue()
    {
        // With a UTF-8 byte order mark, the mark is dropped and the rest is read as UTF-8. Without
        // it, the next row's single byte must decode to the same text.
        QCOMPARE(IniFile::Decode(QByteArray("\xEF\xBB\xBF[a]\nk=\xC3\xA9")), QStringLiteral("[a]\nk=é"));
        QCOMPARE(IniFile::Decode(QByteArray("[a]\nk=\xE9")), QStringLiteral("[a]\nk=é"));
        // Building from empty text works as follows. A new section is appended after a blank line.
        // A key set again under "s1"/"K" updates the existing S1 entry and takes the new spelling,
        // so "k" becomes "K". A new key goes to the end of its own section.
        QString text = IniFile::SetValue(QString(), QStringLiteral("S1"), QStringLiteral("k"), QStringLiteral("1"));
        text = IniFile::SetValue(text, QStringLiteral("S2"), QStringLiteral("k"), QStringLiteral("2"));
        text = IniFile::SetValue(text, QStringLiteral("s1"), QStringLiteral("K"), QStringLiteral("one"));
        text = IniFile::SetValue(text, QStringLiteral("S1"), QStringLiteral("j"), QStringLiteral("j1"));
        QCOMPARE(text, QStringLiteral("[S1]\nK=one\nj=j1\n\n[S2]\nk=2\n"));
        // Parse then Find also ignores letter case. Find returns an optional that is empty for an
        // absent section.
        const IniFile::Content content = IniFile::Parse(text);
        QCOMPARE(IniFile::Find(content, QStringLiteral("s2"), QStringLiteral("K")).value_or(QString()), QStringLiteral("2"));
        QVERIFY(!IniFile::Find(content, QStringLiteral("S3"), QStringLiteral("k")));
    }

    // ---- registry store (GetKeyValue) -----------------------------------------------------------
    void registryRead()
    {
        // Starting with no store file, so the first read below fails.
        QFile::remove(Registry::FilePath());
        const QString key = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
        QString value = QStringLiteral("unchanged");
        // A failed read clears the caller's text rather than leaving "unchanged".
        QVERIFY(!Registry::Read(Registry::LocalMachine, key, QStringLiteral("PATH"), value));
        QCOMPARE(value, QString());

        // Text stored with its terminating NUL: the text without it.
        QVERIFY(Registry::WriteText(Registry::LocalMachine, key, QStringLiteral("PATH"), QStringLiteral("/usr/bin/hardinfo -x")));
        QVERIFY(Registry::Read(Registry::LocalMachine, key, QStringLiteral("PATH"), value));
        QCOMPARE(value, QStringLiteral("/usr/bin/hardinfo -x"));
        Registry::Value raw;
        QVERIFY(Registry::Query(Registry::LocalMachine, key, QStringLiteral("PATH"), raw));
        QCOMPARE(raw.type, Registry::TypeText);
        // WriteText stores the terminating NUL: 20 characters plus one gives 21 bytes.
        QCOMPARE(raw.data, QByteArray("/usr/bin/hardinfo -x\0", 21));
        // Names without regard to letter case, "/" or "\" in the key path.
        QVERIFY(Registry::Read(Registry::LocalMachine, QStringLiteral("software/microsoft/shared tools/msinfo"),
                               QStringLiteral("path"), value));
        // Key paths and value names match regardless of letter case and of '/' versus '\'.
        QCOMPARE(value, QStringLiteral("/usr/bin/hardinfo -x"));

        // A 32-bit number of 261.
        QVERIFY(Registry::WriteNumber(Registry::LocalMachine, key, QStringLiteral("Count"), 261));
        QVERIFY(Registry::Read(Registry::LocalMachine, key, QStringLiteral("Count"), value));
        // A number is returned as decimal text.
        QCOMPARE(value, QStringLiteral("261"));
        QVERIFY(Registry::WriteNumber(Registry::LocalMachine, key, QStringLiteral("Big"), 0xFFFFFFFFu));
        QVERIFY(Registry::Read(Registry::LocalMachine, key, QStringLiteral("Big"), value));
        // The full unsigned 32-bit range is kept: 0xFFFFFFFF reads as 4294967295, not as -1.
        QCOMPARE(value, QStringLiteral("4294967295"));

        // Text without NUL keeps its last character; another type leaves the caller's text.
        QVERIFY(Registry::WriteRaw(Registry::LocalMachine, key, QStringLiteral("NoNul"), {Registry::TypeText, QByteArray("abc")}));
        QVERIFY(Registry::Read(Registry::LocalMachine, key, QStringLiteral("NoNul"), value));
        // Without a terminating NUL nothing is cut, so "abc" stays whole.
        QCOMPARE(value, QStringLiteral("abc"));
        QVERIFY(Registry::WriteRaw(Registry::LocalMachine, key, QStringLiteral("Bin"), {Registry::TypeBinary, QByteArray("\x01\x02", 2)}));
        value = QStringLiteral("as passed");
        // A binary value still reports success but leaves the caller's text exactly as passed.
        QVERIFY(Registry::Read(Registry::LocalMachine, key, QStringLiteral("Bin"), value));
        QCOMPARE(value, QStringLiteral("as passed"));
        // Text of the Windows code page.
        QVERIFY(Registry::WriteText(Registry::LocalMachine, key, QStringLiteral("Accent"), QStringLiteral("Système °")));
        QVERIFY(Registry::Read(Registry::LocalMachine, key, QStringLiteral("Accent"), value));
        QCOMPARE(value, QStringLiteral("Système °"));
        // Text with blanks at the ends survives the file.
        QVERIFY(Registry::WriteText(Registry::LocalMachine, key, QStringLiteral("Blanks"), QStringLiteral(" x ")));
        QVERIFY(Registry::Read(Registry::LocalMachine, key, QStringLiteral("Blanks"), value));
        QCOMPARE(value, QStringLiteral(" x "));
        // More than the 1024-character buffer: not read.
        QVERIFY(Registry::WriteText(Registry::LocalMachine, key, QStringLiteral("Huge"), QString(1100, QLatin1Char('h'))));
        value = QStringLiteral("x");
        // 1100 characters exceed the 1024-character buffer. The read fails and clears the text.
        QVERIFY(!Registry::Read(Registry::LocalMachine, key, QStringLiteral("Huge"), value));
        QCOMPARE(value, QString());

        // Missing value, missing key, other root, unknown root.
        value = QStringLiteral("x");
        // A missing value name fails and clears the text.
        QVERIFY(!Registry::Read(Registry::LocalMachine, key, QStringLiteral("Nothing"), value));
        QCOMPARE(value, QString());
        value = QStringLiteral("x");
        // The key "Shared Tools Location" has not been written yet, so this fails.
        QVERIFY(!Registry::Read(Registry::LocalMachine, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                                QStringLiteral("MSINFO"), value));
        QCOMPARE(value, QString());
        // The same key path under CurrentUser is not found: each root has its own keys.
        QVERIFY(!Registry::Read(Registry::CurrentUser, key, QStringLiteral("PATH"), value));
        // An unknown root number fails.
        QVERIFY(!Registry::Read(42, key, QStringLiteral("PATH"), value));

        // A hand-written file.
        writeBytes(Registry::FilePath(), "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools Location]\n"
                                         "MSINFO=sz:/opt/msinfo\n"
                                         "Plain=plain text\n"
                                         "Hex=hex(1):41,42,00\n"
                                         "Word=dword:00000105\n");
        // Hand-written form of the store. Each section is the root name plus the key path, and
        // each line is name=type:data. Supported here are sz text, untyped text, hex(1)
        // comma-separated bytes and dword in hex.
        QVERIFY(Registry::Read(Registry::LocalMachine, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                               QStringLiteral("MSINFO"), value));
        // The "sz:" prefix is dropped.
        QCOMPARE(value, QStringLiteral("/opt/msinfo"));
        QVERIFY(Registry::Read(Registry::LocalMachine, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                               QStringLiteral("Plain"), value));
        // A value with no type prefix is plain text.
        QCOMPARE(value, QStringLiteral("plain text"));
        QVERIFY(Registry::Read(Registry::LocalMachine, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                               QStringLiteral("Hex"), value));
        // hex(1) bytes are read as text with the final zero byte dropped.
        QCOMPARE(value, QStringLiteral("AB"));
        QVERIFY(Registry::Read(Registry::LocalMachine, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                               QStringLiteral("Word"), value));
        // dword data is hexadecimal: 0x105 = 1·256 + 0·16 + 5 = 261.
        QCOMPARE(value, QStringLiteral("261"));
        // Removing the store keeps its contents from reaching later tests.
        QFile::remove(Registry::FilePath());
    }

    // ---- French texts ---------------------------------------------------------------------------
    // The engine's reasons for a failure and the data control's own, in French for the cases a user meets.
    void sqlFailureInFrench_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("french");
        QTest::newRow("missing file") << QStringLiteral("unable to open database file")
                                      << QStringLiteral("Le fichier de la base de données est introuvable ou ne peut pas être ouvert.");
        // The reason is also found inside a longer message, such as one with Qt's own words before
        // it.
        QTest::newRow("after Qt's words") << QStringLiteral("Error opening database unable to open database file")
                                          << QStringLiteral("Le fichier de la base de données est introuvable ou ne peut pas être ouvert.");
        QTest::newRow("locked") << QStringLiteral("database is locked")
                                << QStringLiteral("La base de données est verrouillée par un autre programme.");
        QTest::newRow("not a database") << QStringLiteral("file is not a database")
                                        << QStringLiteral("Ce fichier n'est pas une base de données.");
        QTest::newRow("damaged") << QStringLiteral("database disk image is malformed")
                                 << QStringLiteral("La base de données est endommagée.");
        QTest::newRow("read-only") << QStringLiteral("attempt to write a readonly database")
                                   << QStringLiteral("La base de données est en lecture seule.");
        // The data control's own reasons.
        QTest::newRow("no current row") << QStringLiteral("no current row")
                                        << QStringLiteral("Aucun enregistrement de la base de données n'est sélectionné.");
        QTest::newRow("read-only rows") << QStringLiteral("the rows of this query cannot be updated")
                                        << QStringLiteral("Ces enregistrements de la base de données ne peuvent pas être modifiés.");
        QTest::newRow("row gone") << QStringLiteral("the row no longer exists")
                                  << QStringLiteral("L'enregistrement n'existe plus dans la base de données : un autre programme l'a supprimé.");
        // The column name taken from the engine's text is carried into the French sentence.
        QTest::newRow("column missing") << QStringLiteral("no such column: Burned")
                                        << QStringLiteral("La colonne \"Burned\" manque dans la base de données.");
        // A reason with no French text is returned unchanged.
        QTest::newRow("unknown: the engine's words") << QStringLiteral("no such table: DICOMSeries")
                                                     << QStringLiteral("no such table: DICOMSeries");
    }
    void sqlFailureInFrench()
    {
        QFETCH(QString, engine);
        QFETCH(QString, french);
        QCOMPARE(SqlFailureText::InFrench(engine), french);
    }

    // Qt's own dialogs and buttons in French, from the translations the system ships.
    void qtTextsInFrench()
    {
        // Install is expected to succeed, so the system's French Qt translations must be present.
        QVERIFY(QtFrench::Install());
        // A second call also returns true and changes nothing.
        QVERIFY(QtFrench::Install()); // once is enough
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No);
        // Cancel is compared as is. Yes and No have their '&' mnemonic markers removed before
        // comparing, so where the marker sits does not matter.
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Annuler"));
        QCOMPARE(buttons.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Oui"));
        QCOMPARE(buttons.button(QDialogButtonBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Non"));
        // A lookup through the QFileDialog context shows the dialog translations are loaded, not
        // only the button ones.
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Voir dans :"));
        // The file dialog's "Type" column too, which the system's translations leave in English.
        QAbstractFileIconProvider provider;
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Images")));
        // A folder's type text comes out in French, which needs a translation beyond the system's
        // own.
        QCOMPARE(provider.type(QFileInfo(QDir(dir.path()).filePath(QStringLiteral("Images")))), QStringLiteral("Dossier"));
        // The "%1 File" pattern is translated with the placeholder kept, so the extension lands in
        // the French word order.
        QCOMPARE(QCoreApplication::translate("QAbstractFileIconProvider", "%1 File").arg(QStringLiteral("dcm")),
                 QStringLiteral("Fichier dcm"));
        // Text with no translation comes back as given.
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Other text"), QStringLiteral("Other text"));
    }

    // The console's style sheets name their colours; what Qt receives is the plain sheet.
    void consoleStyleSheet()
    {
        // Each @name known to ConsoleColours becomes an rgb() value, wherever it appears. "@y"
        // inside the selector "#x@y" is not one of them and stays as written.
        QCOMPARE(ConsoleColours::StyleSheet(QLatin1StringView(
                     "QTabBar::tab { background: @band; color: @dimText; } QTabBar::tab:hover { color: @hot; }"
                     " QTableView { color: @text; gridline-color: @gridLine; selection-background-color: @selection; }"
                     " QLabel { background: @captionBack; border: 1px solid @text; } #x@y { color: white; }")),
                 QStringLiteral("QTabBar::tab { background: rgb(32,32,32); color: rgb(192,192,0); } QTabBar::tab:hover "
                                "{ color: rgb(255,128,0); } QTableView { color: rgb(255,255,0); gridline-color: rgb(96,96,0);"
                                " selection-background-color: rgb(0,0,128); } QLabel { background: rgb(64,64,0); border: "
                                "1px solid rgb(255,255,0); } #x@y { color: white; }"));
    }

    // ---- programs -------------------------------------------------------------------------------
    void runAndWait()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out.txt"));
        // The sh script writes each argument after $0, followed by '|', into the file named by $0.
        // That shows how the arguments arrive: one with a space, one with double quotes, one with
        // backslashes.
        const Process::RunResult ok = Process::RunAndWait(
            QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("printf '%s|' \"$@\" > \"$0\""), out, QStringLiteral("a b"),
                                   QStringLiteral("\"q\""), QStringLiteral("c:\\x\\")});
        QVERIFY(ok.started);
        QCOMPARE(readBytes(out), QByteArray("a b|\"q\"|c:\\x\\|")); // each argument exactly as given
        // An absolute path to a missing file reports both not started and programMissing.
        const Process::RunResult missing = Process::RunAndWait(dir.filePath(QStringLiteral("nothing")), {});
        QVERIFY(!missing.started);
        QVERIFY(missing.programMissing);
        // A bare name not found on PATH is treated the same way.
        const Process::RunResult notOnPath = Process::RunAndWait(QStringLiteral("no-such-program-velt"), {});
        QVERIFY(!notOnPath.started);
        QVERIFY(notOnPath.programMissing);
    }
    void startDetached()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("detached.txt"));
        // StartDetached writes the new process id through the last argument.
        qint64 pid = 0;
        QVERIFY(Process::StartDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo hi > \"$0\""), out},
                                       dir.path(), &pid));
        QVERIFY(pid > 0);
        // The detached process runs on its own, so the file is polled until it appears or the wait
        // runs out.
        QTRY_VERIFY_WITH_TIMEOUT(readBytes(out) == QByteArray("hi\n"), TestSupport::kGenerousWaitMs);
        // A missing program fails, here without asking for the process id.
        QVERIFY(!Process::StartDetached(dir.filePath(QStringLiteral("nothing")), {}));
    }

    // ---- single instance ------------------------------------------------------------------------
    void singleInstance()
    {
        const QString name = QStringLiteral("velt-test-instance");
        // Removes a lock file left by an earlier run so the first child can take the lock.
        QFile::remove(SingleInstance::LockFilePath(name));

        // A first child takes the lock: this process is refused while the child holds it.
        QProcess first;
        // The first child must take the lock and stay alive holding it.
        QCOMPARE(startChild(first, name), QStringLiteral("held"));
        QVERIFY(QFile::exists(SingleInstance::LockFilePath(name)));
        // While the child lives, this process is refused too.
        QVERIFY(SingleInstance::AnotherInstanceRunning(name));
        QVERIFY(SingleInstance::AnotherInstanceRunning(name)); // still refused, nothing changed

        // A second child is refused too.
        QProcess second;
        // The lock refuses any second holder, child or parent.
        QCOMPARE(startChild(second, name), QStringLiteral("refused"));
        // A refused child exits on its own with 1.
        QVERIFY(second.waitForFinished(TestSupport::kGenerousWaitMs));

        // The first child is killed: its lock stays on disk but no longer blocks a start.
        first.kill();
        // After the kill, the lock file is still on disk.
        QVERIFY(first.waitForFinished(TestSupport::kGenerousWaitMs));
        QVERIFY(QFile::exists(SingleInstance::LockFilePath(name)));
        // A leftover file alone does not block a start: the lock counts only while its holder
        // lives. This call also makes this process the holder.
        QVERIFY(!SingleInstance::AnotherInstanceRunning(name));
        QVERIFY(!SingleInstance::AnotherInstanceRunning(name)); // this process is the instance now

        // Now a child is refused, whatever the lock's age.
        QProcess third;
        // The parent now holds the lock, so a fresh child is refused.
        QCOMPARE(startChild(third, name), QStringLiteral("refused"));
        QVERIFY(third.waitForFinished(TestSupport::kGenerousWaitMs));
    }
    void singleInstanceOfThisProgram()
    {
        // The no-argument form uses this program's file name as the lock name, as the next check
        // shows.
        QVERIFY(!SingleInstance::AnotherInstanceRunning());
        QVERIFY(QFile::exists(SingleInstance::LockFilePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName())));
        // Asked again by the process that holds the lock, the answer stays false.
        QVERIFY(!SingleInstance::AnotherInstanceRunning());
    }
};

int main(int argc, char **argv)
{
    // Child branch: exactly two arguments, the first being the marker. A QCoreApplication is
    // enough here, since no widgets are made.
    if (argc == 3 && qstrcmp(argv[1], kHoldLock) == 0) {
        // Child of the single-instance test: same user folders as the parent (inherited environment).
        QCoreApplication app(argc, argv);
        // The lock name comes back in the local 8-bit encoding it was passed in.
        return holdLock(QString::fromLocal8Bit(argv[2]));
    }
    // Called before the application object is made, so the tests and any children inherit the
    // isolated folders through the environment.
    TestSupport::IsolateUserFolders();
    // A full QApplication is needed because qtTextsInFrench builds a QDialogButtonBox.
    QApplication app(argc, argv);
    TestPlatformServices tc;
    // Sets the source folder Qt Test uses to find test data relative to this file.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_platform_services.moc"
