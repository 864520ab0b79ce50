// velt-rtf <in.rtf> <out>: reads a report with the RTF reader and writes it again with the RTF
// writer (out ending in .rtf), as UTF-8 text (.txt: page header, body, then page footer; fields
// left out), or as the printed pages with the page header and footer (.pdf). Exit code 1 and a message on stderr when it cannot.
#include "documents/core/ReportDocument.h"

#include <QFile>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextStream>
#include <cstdio>

namespace {

int Fail(const QString &message)
{
    std::fprintf(stderr, "velt-rtf: %s\n", message.toLocal8Bit().constData());
    return 1;
}

bool WriteAll(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return Fail(QStringLiteral("usage: velt-rtf <in.rtf> <out.rtf|out.txt|out.pdf>"));
    const QString in = args.at(1);
    const QString out = args.at(2);
    QFile file(in);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("cannot read %1: %2").arg(in, file.errorString()));
    const QByteArray rtf = file.read(Rtf::Limits{}.maxInputBytes + 1);
    ReportDocument doc;
    const Rtf::ReadResult read = Rtf::Read(rtf, doc);
    if (!read.ok)
        return Fail(QStringLiteral("%1: %2").arg(in, read.error));

    const QString suffix = out.section(QLatin1Char('.'), -1).toLower();
    if (suffix == QLatin1String("rtf")) {
        if (!WriteAll(out, Rtf::Write(doc)))
            return Fail(QStringLiteral("cannot write %1").arg(out));
    } else if (suffix == QLatin1String("txt")) {
        QString text;
        if (!doc.header()->isEmpty())
            text = doc.header()->toPlainText() + QLatin1Char('\n');
        text += doc.body()->toPlainText() + QLatin1Char('\n');
        if (!doc.footer()->isEmpty())
            text += doc.footer()->toPlainText() + QLatin1Char('\n');
        text.remove(QChar(QChar::ObjectReplacementCharacter)); // pictures
        if (!WriteAll(out, text.toUtf8()))
            return Fail(QStringLiteral("cannot write %1").arg(out));
    } else if (suffix == QLatin1String("pdf")) {
        // Written under a temporary name and renamed once complete: a failed or killed print
        // leaves no truncated PDF, and a previous file stays as it was.
        QSaveFile pdfFile(out);
        pdfFile.setDirectWriteFallback(false);
        if (!pdfFile.open(QIODevice::WriteOnly))
            return Fail(QStringLiteral("cannot write %1: %2").arg(out, pdfFile.errorString()));
        QString why;
        bool printed = false;
        {
            QPdfWriter pdf(&pdfFile);
            pdf.setResolution(300);
            pdf.setCreator(QStringLiteral("velt-rtf"));
            printed = ReportLayout::Print(doc, &pdf, &why);
        }
        if (!printed) {
            pdfFile.cancelWriting();
            return Fail(QStringLiteral("cannot print %1%2").arg(out, why.isEmpty() ? QString() : QStringLiteral(": ") + why));
        }
        if (!pdfFile.commit())
            return Fail(QStringLiteral("cannot write %1: %2").arg(out, pdfFile.errorString()));
    } else {
        return Fail(QStringLiteral("unknown output kind: %1").arg(out));
    }
    return 0;
}
