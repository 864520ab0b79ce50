#pragma once
// The worklist send without widgets: the boxes of the form as text, the prefill from a patient row,
// the numbers drawn from the shared counter tables, the line and its file for the Fuji NetPix console,
// and the practitioner list file.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

class DataControl;

class WorkList
{
public:
    // The identifier box's content while the patient has no identifier yet.
    static inline const QString kNoPatientId = QStringLiteral("0000000000");
    // The counter tables: patient identifiers and accession numbers.
    static inline const QString kPatientCounter = QStringLiteral("DICOMCompteur");
    static inline const QString kAccessionCounter = QStringLiteral("DICOMWLCompteur");
    // The sex list's entries.
    static inline const QStringList kSexes{QStringLiteral("O"), QStringLiteral("M"), QStringLiteral("F")};

    // The form's boxes.
    struct Boxes {
        QString familyName;
        QString givenName;
        QString sex = QStringLiteral("O");
        QString patientId = kNoPatientId;
        QString birthDate;
        QString performing; // the practitioner list's current text
        QString requesting; // the hidden box, set to the performing practitioner at each send
    };

    // Fills boxes from the current row of a DICOMPatients query, in the order name, sex, identifier,
    // birth date; the first value that cannot be taken (no row, an empty name, a name without "^", a
    // sex that is not "O", "M" or "F", a missing identifier or birth date) ends the filling there.
    static void Prefill(const DataControl &patient, Boxes &boxes);
    // "YYYYMMDD" as "DD/MM/YYYY" (characters moved as they stand); an empty text stays empty.
    static QString BirthDateFromDatabase(const QString &yyyymmdd);
    // True when the text is exactly ten characters long and reads as a date (day, month and year in
    // any usual order, separated by "/", "-", "." or a blank).
    static bool IsBirthDateAccepted(const QString &text);

    // initials followed by n written with at least nine digits ("VD000000042").
    static QString FormatNumber(const QString &initials, qint64 n);

    // The boxes, in the form's order.
    enum class Box { None, FamilyName, GivenName, PatientId, BirthDate, Practitioner };

    // A box's text as the line holds it: spelt with Windows-1252's characters (a letter with a Latin base
    // as that base: Ł → L, ō → o), a comma or a control character (CR, LF, tab) as a blank, NUL dropped,
    // since the line has no quoting. Characters with no Latin spelling are kept: see NonLatinBox.
    static QString LineText(const QString &text);
    // The first box whose text holds a character with no Latin spelling (山, Ж), which the console would
    // receive as '?', and the message asking for a Latin spelling; Box::None when every box can be sent.
    static Box NonLatinBox(const Boxes &boxes, QString *message);
    // A practitioner's name as typed into the list: its line text, or empty with a message when it holds
    // a character with no Latin spelling.
    static QString PractitionerEntry(const QString &typed, QString *message);

    // The worklist line: eleven comma-separated fields ending with a comma, then CR LF, each box as
    // LineText gives it.
    static QString BuildLine(const Boxes &boxes, const QDateTime &sent, const QString &accession);
    // The line as the console reads it: Windows-1252 bytes.
    static QByteArray LineBytes(const Boxes &boxes, const QDateTime &sent, const QString &accession);
    // "FUJI", the accession number's last four characters, ".txt".
    static QString FileName(const QString &accession);
    // The file in the folder; the folder is taken as a folder with or without its final separator.
    static QString FilePath(const QString &folder, const QString &accession);

    struct Result {
        bool ok = false;
        QString message; // French text for the user when ok is false
    };

    // Draws the next number of a counter table in one write transaction: a row is added, the number
    // the database gives it is stored in its Numero, and the rows below it are deleted. Several
    // processes drawing at once each get a distinct number. A missing table or a database locked
    // beyond the busy timeout gives no number and leaves the table as it was.
    static Result DrawNumber(const QString &dbPath, const QString &table, qint64 *number);

    // Writes the bytes as the whole file, created or replaced, through a temporary name in the same
    // folder and a rename, so that a reader never sees half a file. Whatever lies at the name is
    // replaced, never written through: a link (the file it leads to is left alone), a read-only file, a
    // pipe, an empty folder. When that cannot be done, the message names the folder and the reason.
    static Result WriteFile(const QString &path, const QByteArray &bytes);

    // Bounds of the practitioner file: what lies beyond is not read.
    static constexpr qint64 kPractitionerFileBytes = 512 * 1024;
    static constexpr int kMaxPractitioners = 5000;
    enum class ListRead {
        Missing,    // no file (or one that cannot be opened)
        Refused,    // not a regular file (a pipe, a device): nothing read
        Read,
        Cut,        // beyond the bounds: the names up to them
    };
    // The practitioner file's lines (Windows-1252, CR LF), within the bounds above, never waiting on a
    // pipe nor reading a device.
    static ListRead ReadPractitioners(const QString &path, QStringList *names);
    // The names in the list's order: French order, case ignored, equal names in the order given.
    static void SortPractitioners(QStringList &names);
    // Rewrites the practitioner file with one name a line. A link to a regular file is written through
    // (a list shared between workstations); any other thing at the name is replaced.
    static bool WritePractitioners(const QString &path, const QStringList &names);

    enum class Outcome {
        Incomplete,    // name, given name or birth date empty: nothing happens
        BadBirthDate,  // not a ten-character date: the birth-date box gets the focus
        NotLatin,      // a box holds a character with no Latin spelling (message; box); nothing drawn
        CounterFailed, // no number could be drawn (message)
        WriteFailed,   // the file could not be written (message); the numbers stay spent
        Sent,
    };
    struct SendResult {
        Outcome outcome = Outcome::Incomplete;
        QString message;
        QString filePath;  // the worklist file (when a number was drawn)
        QString accession;
        Box box = Box::None; // the box to correct (NotLatin)
    };

    // Where and with what a send works.
    WorkList(const QString &dbPath, const QString &exportFolder, const QString &initials);

    // The send: checks the boxes (filled, a date, a Latin spelling), copies the practitioner into the
    // requesting box, draws a patient identifier when the box holds none (it stays in the box, also
    // when a later step fails), draws an accession number, and writes the line stamped with sent.
    SendResult Send(Boxes &boxes, const QDateTime &sent) const;

private:
    QString m_dbPath;
    QString m_exportFolder;
    QString m_initials;
};
