// Fuzz target: the RTF reader on any bytes, then the writer on what it read; our own file (pictures
// in hexadecimal or as they are) must read again, and inserting the bytes at a cursor must hold as well.
#include "documents/core/ReportDocument.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {}); // image decoders' warnings
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    Rtf::Limits limits;
    limits.maxGroupDepth = 64;
    limits.maxPictureBytes = 4096;
    ReportDocument doc;
    const Rtf::ReadResult read = Rtf::Read(bytes, doc, limits);
    if (!read.ok)
        return 0;
    const QByteArray written = Rtf::Write(doc);
    ReportDocument back;
    if (!Rtf::Read(written, back).ok || back.body()->toPlainText() != doc.body()->toPlainText())
        abort(); // our own file reads back as the same text
    ReportDocument binary; // the same with the pictures written as they are
    if (!Rtf::Read(Rtf::Write(doc, true, nullptr), binary).ok || binary.body()->toPlainText() != doc.body()->toPlainText())
        abort();
    QTextCursor cursor(back.body());
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, 3);
    Rtf::Insert(bytes, cursor, limits);
    return 0;
}
