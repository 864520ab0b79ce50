#pragma once
// The report templates: the RTF files of the folder "CR" beside the program, named by their file
// name less ".rtf". No widget: the template chooser and the report commands work through it.
#include <QString>
#include <QStringList>

// The program folder where "entete.rtf" and the folder "CR" lie (tests point it elsewhere with
// TemplateFolder::TestSeams().ProgramFolder).
QString ReportProgramFolder();

class TemplateFolder
{
public:
    // folder: the program folder (the folder "CR" lies in it).
    explicit TemplateFolder(const QString &programFolder);

    QString Folder() const; // <program>/CR
    // Creates the folder "CR" when it is missing; false when it cannot be made.
    bool EnsureFolder() const;

    // The names the chooser shows: every "*.rtf" file (any letter case), sorted by name, with every
    // ".rtf" and then every ".RTF" removed (a ".Rtf" stays as it is).
    QStringList Names() const;

    // The file a name stands for: <program>/CR/<name>.rtf; "" when the name is empty.
    QString PathOf(const QString &name) const;

    // True when path names a file directly inside the folder "CR" (callers refuse any other).
    bool Holds(const QString &path) const;

    // Deletes the file of exactly that name at once (not to the trash); false when it could not.
    bool Delete(const QString &name) const;

    // The characters a template name cannot hold: \ / : * ? " < > |
    static bool IsForbidden(QChar c);
    static QString DropForbidden(const QString &text);

    // What tests put in place of the program's own places; a member left empty keeps the real one.
    struct Seams {
        // The program folder of ReportProgramFolder().
        QString ProgramFolder;
    };
    // The one set of the report folders' seams (tests reset it whole with TestSeams() = {}).
    static Seams &TestSeams();

private:
    QString m_program;
};
