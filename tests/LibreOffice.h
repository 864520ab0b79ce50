#pragma once
// LibreOffice as the reader of the files we write: converts them headless with a profile of its own.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace LibreOffice {

// Converts files in one run into outDir ("txt:Text (encoded):UTF8", "pdf" ...); false when soffice
// cannot be started or fails.
inline bool Convert(const QStringList &files, const QString &format, const QString &outDir, const QString &profile)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("soffice"), QStringList{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                                                   QStringLiteral("--headless"), QStringLiteral("--convert-to"), format,
                                                   QStringLiteral("--outdir"), outDir} + files);
    if (!p.waitForStarted(30000)) {
        qWarning("soffice cannot be started: install libreoffice-writer-nogui");
        return false;
    }
    if (!p.waitForFinished(240000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The lines of a text that hold something, trimmed (object and byte-order marks left out).
inline QStringList NonEmptyLines(const QString &text)
{
    QStringList out;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        QString l = line;
        l.remove(QChar(QChar::ObjectReplacementCharacter));
        l.remove(QChar(0xFEFF));
        l = l.trimmed();
        if (!l.isEmpty())
            out.append(l);
    }
    return out;
}

} // namespace LibreOffice
