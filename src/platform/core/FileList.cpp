/*
 * Refresh() reads the folder at Path through the ";"-separated patterns of Pattern and stores the
 * matching names, which ListCount() and List() then read until the next Refresh().
 */
#include "platform/core/FileList.h"

#include "platform/core/Paths.h"

#include <QDir>
#include <QFileInfo>

FileList::FileList(const QString &pattern)
    : Pattern(pattern)
{
}

bool FileList::Refresh()
{
    // The list is cleared first, so every return, a failure included, leaves either an empty list
    // or a fresh one.
    m_names.clear();
    if (Path.trimmed().isEmpty())
        return true;
    const QFileInfo folder(Paths::ToNative(Path));
    if (!folder.isDir() || !folder.isReadable() || !folder.isExecutable())
        return false;
    QStringList filters;
    for (const QString &part : Pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString filter = part.trimmed();
        if (!filter.isEmpty())
            filters.append(filter == QLatin1String("*.*") ? QStringLiteral("*") : filter);
    }
    if (filters.isEmpty())
        return true;
    // Without QDir::CaseSensitive the name filters ignore letter case.
    m_names = QDir(folder.filePath()).entryList(filters, QDir::Files, QDir::Name | QDir::IgnoreCase);
    return true;
}

int FileList::ListCount() const
{
    return static_cast<int>(m_names.size());
}

QString FileList::List(int index) const
{
    return m_names.value(index);
}
