#pragma once
// Stand-in for a file list box: the names of the files of one folder that match a pattern.
#include <QString>
#include <QStringList>

class FileList
{
public:
    explicit FileList(const QString &pattern = QStringLiteral("*.*"));

    // Name patterns separated by ";" (for example "*.jpg;*.bmp;*.jpeg"), matched without regard to
    // case; "*.*" matches every file.
    QString Pattern;
    // The folder listed; "\" and "/" are both accepted. An empty Path lists nothing.
    QString Path;

    // Lists the files (no folders, no hidden files) of Path that match Pattern, sorted by name.
    // False when the folder is missing or cannot be read: the list is then empty.
    bool Refresh();
    int ListCount() const;
    // The name (without folder) of entry index, from 0; empty outside the list.
    QString List(int index) const;

private:
    QStringList m_names;
};
