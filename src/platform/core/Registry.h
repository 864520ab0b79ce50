#pragma once
// A small stand-in for the Windows registry: typed values under "root\key path" in one INI file,
// Paths::AppDataFolder() + "/registry.ini", for the few registry reads the console makes (the About
// box's GetKeyValue). The file is written by the setup or by hand, UTF-8:
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Shared Tools\MSINFO]
//   PATH=sz:/usr/bin/hardinfo            ; text, stored with its terminating NUL (as regedit stores it)
//   Count=dword:00000105                 ; 32-bit number, 8 hexadecimal digits (261)
//   Raw=hex(1):41,42,00                  ; any type number and its bytes, like a .reg file
//   Plain=some text                      ; no prefix: text without a NUL
//
// Root and key names are compared without regard to letter case, value names too. Text values
// are held as the 8-bit bytes of the Windows code page, as the ANSI registry functions return them.
#include <QByteArray>
#include <QString>

namespace Registry {

// The roots, with the values of the Windows handles (as the program's 32-bit integers).
constexpr qint32 ClassesRoot = qint32(0x80000000u);
constexpr qint32 CurrentUser = qint32(0x80000001u);
constexpr qint32 LocalMachine = qint32(0x80000002u);
constexpr qint32 Users = qint32(0x80000003u);
constexpr qint32 CurrentConfig = qint32(0x80000005u);

// Value types, as Windows numbers them.
constexpr int TypeText = 1;         // REG_SZ
constexpr int TypeExpandText = 2;   // REG_EXPAND_SZ
constexpr int TypeBinary = 3;       // REG_BINARY
constexpr int TypeNumber = 4;       // REG_DWORD (little-endian)

struct Value {
    int type = 0;
    QByteArray data; // the bytes as stored (a text's terminating NUL included when stored)
};

QString FilePath();
// "HKEY_LOCAL_MACHINE" and so on; "" for a value that is not a root.
QString RootName(qint32 root);

// The raw value; false when the root, the key or the value does not exist.
bool Query(qint32 root, const QString &keyName, const QString &valueName, Value &value);

// The read of the About box's GetKeyValue, step for step:
//  - a missing root, key or value, or data longer than the 1024-character buffer: value = "", false;
//  - otherwise the data's characters, one fewer when the last is the NUL character;
//    type 1 (text): value = that text; type 4 (32-bit number): value = the number in decimal
//    (unsigned, as REG_DWORD is); any other type leaves value as the caller passed it; true.
bool Read(qint32 root, const QString &keyName, const QString &valueName, QString &value);

// Writers, for the setup and the tests. WriteText stores the text with its terminating NUL.
bool WriteText(qint32 root, const QString &keyName, const QString &valueName, const QString &text);
bool WriteNumber(qint32 root, const QString &keyName, const QString &valueName, quint32 number);
bool WriteRaw(qint32 root, const QString &keyName, const QString &valueName, const Value &value);

} // namespace Registry
