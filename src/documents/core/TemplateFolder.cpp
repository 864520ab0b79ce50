/*
 * Maps report template names to RTF files in the "CR" subfolder of a program folder, and lists,
 * locates, checks and deletes them. The constructor normalises the program folder once, and
 * Folder() builds from it the path that every other method derives its result from.
 * ReportProgramFolder() returns the test seam's folder when one is set, else the real program
 * folder. Delete() refuses any name that DropForbidden() would change, so only a plain file name
 * is ever joined to the folder.
 */
#include "documents/core/TemplateFolder.h"

#include "platform/core/FileList.h"
#include "platform/core/Paths.h"
#include "shared/core/Misc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TemplateFolder::Seams &TemplateFolder::TestSeams()
{
    // A function-local static: one Seams object for the whole process, created on first call, so
    // the returned reference stays valid and every caller shares it.
    static Seams seams;
    return seams;
}

QString ReportProgramFolder()
{
    const QString &folder = TemplateFolder::TestSeams().ProgramFolder;
    // An empty seam means no override, so the real program folder is used.
    return folder.isEmpty() ? Paths::ProgramFolder() : folder;
}

TemplateFolder::TemplateFolder(const QString &programFolder)
    : m_program(Paths::ToNative(programFolder))
{
    // Trailing slashes are trimmed but a lone "/" is kept; e.g. "/opt/app//" becomes "/opt/app",
    // and Folder() then gives "/opt/app/CR".
    while (m_program.size() > 1 && m_program.endsWith(QLatin1Char('/')))
        m_program.chop(1);
}

QString TemplateFolder::Folder() const
{
    return m_program + QStringLiteral("/CR");
}

bool TemplateFolder::EnsureFolder() const
{
    // mkpath also creates missing parent folders and returns true when the folder already exists.
    return QDir().mkpath(Folder());
}

QStringList TemplateFolder::Names() const
{
    FileList list(QStringLiteral("*.rtf"));
    list.Path = Folder();
    list.Refresh();
    QStringList names;
    for (int i = 0; i < list.ListCount(); ++i) {
        // The extension is removed in both letter cases one after the other, e.g. "Bilan.rtf"
        // gives "Bilan".
        const QString shown = StrReplace(list.List(i), QStringLiteral(".rtf"), QString());
        names.append(StrReplace(shown, QStringLiteral(".RTF"), QString()));
    }
    return names;
}

QString TemplateFolder::PathOf(const QString &name) const
{
    // An empty name gives no path rather than "<program>/CR/.rtf".
    if (name.isEmpty())
        return {};
    return Folder() + QLatin1Char('/') + name + QStringLiteral(".rtf");
}

bool TemplateFolder::Holds(const QString &path) const
{
    const QFileInfo file(Paths::ToNative(path));
    const QString name = file.fileName();
    // The file name is empty when the path ends in a separator; "." and ".." name folders, not
    // files.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // The cleaned absolute parent folder must equal the CR folder: "<program>/CR/a.rtf" passes,
    // but "<program>/CR/sub/a.rtf" does not.
    return QDir::cleanPath(file.absolutePath()) == QDir::cleanPath(QDir(Folder()).absolutePath());
}

bool TemplateFolder::Delete(const QString &name) const
{
    // A name holding any forbidden character, such as "../x" with its "/", is refused before any
    // path is built.
    if (name.isEmpty() || DropForbidden(name) != name)
        return false;
    return QFile::remove(PathOf(name));
}

bool TemplateFolder::IsForbidden(QChar c)
{
    return QStringLiteral("\\/:*?\"<>|").contains(c);
}

QString TemplateFolder::DropForbidden(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!IsForbidden(c))
            out.append(c);
    return out;
}
