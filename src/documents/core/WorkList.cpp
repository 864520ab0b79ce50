/*
 * Builds worklist entries and writes each one as a small file of one comma-separated line in an
 * export folder. Send() checks the boxes (required fields, birth date, Latin letters) and copies
 * the performing practitioner into the requesting one. It draws a patient number when the ID is
 * kNoPatientId, and in every case an accession number, from SQLite counter tables under a short
 * write lock. It then writes the Windows-1252 line through a temporary file that is renamed onto
 * the final name. Helpers prefill the boxes from a patient record and read, sort and write the
 * practitioner list file, which uses the same line cleaning and the same file writer.
 */
#include "documents/core/WorkList.h"

#include "platform/core/DataControl.h"
#include "platform/core/Database.h"
#include "platform/core/Paths.h"
#include "platform/core/TextCodec.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QCollator>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Appended to counter and non-Latin failures, telling the user that no file went out.
const QString kNoSend = QStringLiteral("\n\nAucun fichier n'a été envoyé vers la WorkList.");

// The month of a French or English month name, full or short ("févr.", "mars", "Feb"); 0 when none.
int MonthFromName(const QString &word)
{
    // A trailing period is dropped from both the word and each locale name, so "févr." matches
    // "févr".
    QString w = word.toLower();
    if (w.endsWith(QLatin1Char('.')))
        w.chop(1);
    if (w.isEmpty())
        return 0;
    // French names are tried before English ones, in long, short and standalone forms, so "mars"
    // and "Feb" both give 3 and 2.
    for (const QLocale &locale : {QLocale(QLocale::French, QLocale::France), QLocale(QLocale::English)}) {
        for (int m = 1; m <= 12; ++m) {
            for (const QString &name : {locale.monthName(m, QLocale::LongFormat), locale.monthName(m, QLocale::ShortFormat),
                                        locale.standaloneMonthName(m, QLocale::LongFormat),
                                        locale.standaloneMonthName(m, QLocale::ShortFormat)}) {
                QString n = name.toLower();
                if (n.endsWith(QLatin1Char('.')))
                    n.chop(1);
                if (n == w)
                    return m;
            }
        }
    }
    return 0;
}

bool IsDigits(const QString &s)
{
    // An empty part is not taken as a number.
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A two-digit year as the workstations read it: 00-29 in this century, 30-99 in the last.
int FullYear(const QString &digits)
{
    const int y = digits.toInt();
    // "29" gives 2029, "30" gives 1930 and "7" gives 2007; three or more digits are taken as
    // written, e.g. "1985".
    return digits.size() <= 2 ? (y < 30 ? 2000 + y : 1900 + y) : y;
}

bool ValidDate(int y, int m, int d)
{
    // Years under 100 are refused, e.g. "0050" read as 50.
    return y >= 100 && y <= 9999 && QDate::isValid(y, m, d);
}

// Day, month and year in one of the usual orders: day first (the workstations' own), month first
// when that is the only valid reading, year first; or a month written as a name.
bool ReadsAsDate(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[/\\-. ]+"));
    // Any run of slashes, dashes, dots or spaces separates, so "12 févr. 1985" gives three parts:
    // "12", "févr" and "1985".
    const QStringList parts = text.trimmed().split(separators, Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return false;
    const QString &a = parts.at(0), &b = parts.at(1), &c = parts.at(2);
    if (IsDigits(a) && IsDigits(c) && !IsDigits(b)) {
        const int m = MonthFromName(b);
        // With a month name the day has at most two digits and the year two or four, e.g.
        // "12-févr-85" is 12 February 1985.
        return m > 0 && a.size() <= 2 && c.size() != 3 && ValidDate(FullYear(c), m, a.toInt());
    }
    if (!IsDigits(a) || !IsDigits(b) || !IsDigits(c) || b.size() > 2)
        return false;
    if (a.size() == 4)
        return c.size() <= 2 && ValidDate(a.toInt(), b.toInt(), c.toInt());
    // A first part over two digits, or a year of three or more than four digits, is refused.
    if (a.size() > 2 || c.size() == 3 || c.size() > 4)
        return false;
    const int y = FullYear(c);
    // Day first, then month first: "13/02/85" is valid as day 13, and "02/13/1985" fails as month
    // 13 but passes as February 13.
    return ValidDate(y, b.toInt(), a.toInt()) || ValidDate(y, a.toInt(), b.toInt());
}

// A field as the line can hold it: no comma, no line break nor other control character.
QString Field(const QString &text)
{
    QString f;
    f.reserve(text.size());
    for (const QChar ch : text) {
        // NUL characters are dropped outright.
        if (ch.unicode() == 0)
            continue;
        const bool control = ch.unicode() < 0x20 || (ch.unicode() >= 0x7F && ch.unicode() <= 0x9F);
        // C0 controls, DEL, C1 controls and commas become spaces, so a field never adds a field or
        // a line: "Dupont, Jr" becomes "Dupont  Jr".
        f += control || ch == QLatin1Char(',') ? QLatin1Char(' ') : ch;
    }
    return f;
}

// The caption of a box as the form shows it, for the messages.
QString BoxCaption(WorkList::Box box)
{
    switch (box) {
    case WorkList::Box::FamilyName: return QStringLiteral("Nom");
    case WorkList::Box::GivenName: return QStringLiteral("Prénom");
    case WorkList::Box::PatientId: return QStringLiteral("ID Patient");
    case WorkList::Box::BirthDate: return QStringLiteral("Date Naissance");
    case WorkList::Box::Practitioner: return QStringLiteral("Praticien executant");
    case WorkList::Box::None: break;
    }
    return {};
}

// The message asking for a Latin spelling of a box's text, or empty when it has one.
QString NonLatinMessage(WorkList::Box box, const QString &text)
{
    QString missing;
    // Only the characters reported as missing are used here; the converted text is discarded.
    TextCodec::ToWindows1252Letters(text, &missing);
    if (missing.isEmpty())
        return {};
    QStringList shown;
    // One entry per code point, so a character outside the 16-bit range is shown whole.
    for (const char32_t c : missing.toUcs4())
        shown.append(QString::fromUcs4(&c, 1));
    return QStringLiteral("« %1 » : %2\n\nCe texte contient des caractères sans équivalent latin (%3), que la "
                          "console NetPix ne peut pas recevoir.\nVeuillez l'écrire en caractères latins.")
        .arg(BoxCaption(box), text, shown.join(QStringLiteral(", ")));
}

QString EngineText(sqlite3 *handle)
{
    return QString::fromUtf8(sqlite3_errmsg(handle));
}

bool IsLocked(int rc, const QString &engineText)
{
    // Extended result codes are masked to their primary code; the text test also catches a lock
    // reported only in a message, as the open error is.
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED
           || engineText.startsWith(QLatin1String("database is locked"));
}

// While a number is drawn, a lock held by another workstation is polled every millisecond or two
// (with some jitter) rather than with the engine's growing pauses, so that workstations drawing at
// once take turns instead of one of them waiting out the whole busy timeout.
struct BusyWait {
    // Started at the first busy callback of each wait.
    QElapsedTimer clock;
};

int PollBusy(void *data, int count)
{
    auto *wait = static_cast<BusyWait *>(data);
    // SQLite passes 0 on the first callback of a new wait, which restarts the clock.
    if (count == 0)
        wait->clock.start();
    // Returning 0 makes SQLite stop waiting and report the statement as busy.
    if (wait->clock.elapsed() >= Database::kBusyTimeoutMs)
        return 0;
    // Sleeps 500 to 1999 microseconds; returning 1 asks SQLite to try the lock again.
    QThread::usleep(500 + QRandomGenerator::global()->bounded(1500));
    return 1;
}

WorkList::Result CounterFailure(const QString &table, int rc, const QString &engineText)
{
    // A busy or locked database gets a retry message, a missing table gets an update message, and
    // any other error shows the engine's text.
    if (IsLocked(rc, engineText))
        return {false, QStringLiteral("La base de données du PACS est occupée : aucun numéro n'a pu être tiré "
                                      "du compteur %1.\nVeuillez réessayer dans un instant.")
                               .arg(table)
                           + kNoSend};
    if (engineText.startsWith(QLatin1String("no such table")))
        return {false, QStringLiteral("Le compteur %1 est absent de la base de données du PACS : la base n'a pas "
                                      "été mise à jour.\nRelancez VeltDICOM pour la mettre à jour.")
                               .arg(table)
                           + kNoSend};
    return {false, QStringLiteral("Aucun numéro n'a pu être tiré du compteur %1 :\n\n%2").arg(table, engineText)
                       + kNoSend};
}

// Runs one statement with integer values bound in order; the first column of its row goes to
// firstColumn (a null stays -1). Returns the SQLite result code (SQLITE_DONE on success).
int Step(sqlite3 *handle, const char *sql, std::initializer_list<qint64> values = {}, qint64 *firstColumn = nullptr)
{
    Database::Statement statement(handle, QLatin1String(sql));
    QVariantList bound;
    for (const qint64 v : values)
        bound.append(QVariant(qlonglong(v)));
    // The values are bound to the statement's parameters in order.
    statement.bind(bound);
    int rc = SQLITE_ROW;
    // Every row is stepped; the last non-null first column is kept, and the loop ends on
    // SQLITE_DONE or an error code.
    while ((rc = statement.step()) == SQLITE_ROW)
        if (firstColumn && !statement.isNull(0))
            *firstColumn = statement.integer(0);
    return rc;
}

// Why a file could not be made (replacing false) or could not take the place of what lay at its name, for the user.
QString FileErrorText(int error, bool replacing = false)
{
    switch (error) {
    case ENOENT: return QStringLiteral("Ce dossier n'existe pas.");
    case ENOTDIR: return QStringLiteral("Ce chemin n'est pas un dossier.");
    case EACCES:
    case EPERM:
        // EACCES or EPERM at the rename stage means the existing file could not be replaced; at
        // creation it means the folder is not writable.
        return replacing ? QStringLiteral("Le fichier de ce nom déjà présent dans le dossier ne peut pas être remplacé "
                                          "(il appartient à un autre utilisateur).")
                         : QStringLiteral("Ce dossier n'est pas accessible en écriture.");
    case EROFS: return QStringLiteral("Ce dossier est sur un support en lecture seule.");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("Le disque est plein.");
    case EISDIR: return QStringLiteral("Un dossier porte déjà le nom du fichier.");
    default: break;
    }
    // Any other error shows the system's own text for it.
    return QStringLiteral("L'écriture a échoué : %1").arg(QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

void WorkList::Prefill(const DataControl &patient, Boxes &boxes)
{
    // Without a current record, the boxes are left untouched.
    if (patient.RecordCount() == 0 || patient.EOF_() || patient.BOF())
        return;
    const QVariant name = patient.Value(QStringLiteral("PatientNam"));
    // The stored name is split on '^' into family and given name.
    const QStringList parts = name.isNull() || name.toString().isEmpty() ? QStringList() : name.toString().split(QLatin1Char('^'));
    if (parts.isEmpty())
        return;
    boxes.familyName = parts.at(0);
    // Filling stops at the first missing piece and later boxes keep their old values, e.g. a name
    // without '^' fills only the family name.
    if (parts.size() < 2)
        return;
    boxes.givenName = parts.at(1);

    const QVariant sex = patient.Value(QStringLiteral("PatientSex"));
    const auto entry = std::find_if(kSexes.cbegin(), kSexes.cend(), [&](const QString &s) {
        // The sex is matched without regard to case, and the spelling from kSexes is stored.
        return !sex.isNull() && s.compare(sex.toString(), Qt::CaseInsensitive) == 0;
    });
    // A sex not in kSexes stops filling before the ID and the birth date.
    if (entry == kSexes.cend())
        return;
    boxes.sex = *entry;

    const QVariant id = patient.Value(QStringLiteral("PatientID"));
    if (id.isNull())
        return;
    boxes.patientId = id.toString();

    const QVariant birth = patient.Value(QStringLiteral("PatientBir"));
    if (birth.isNull())
        return;
    boxes.birthDate = BirthDateFromDatabase(birth.toString());
}

QString WorkList::BirthDateFromDatabase(const QString &yyyymmdd)
{
    if (yyyymmdd.isEmpty())
        return {};
    // Reorders the stored digits into day/month/year, e.g. "19850212" gives "12/02/1985".
    return yyyymmdd.right(2) + QLatin1Char('/') + yyyymmdd.mid(4, 2) + QLatin1Char('/') + yyyymmdd.left(4);
}

bool WorkList::IsBirthDateAccepted(const QString &text)
{
    // Exactly ten characters are required, so "12/02/85" is refused even though ReadsAsDate()
    // accepts it.
    return text.size() == 10 && ReadsAsDate(text);
}

QString WorkList::FormatNumber(const QString &initials, qint64 n)
{
    // Zero-padded to nine digits: initials "AB" with n = 42 give "AB000000042"; wider numbers keep
    // all their digits.
    return initials + QStringLiteral("%1").arg(n, 9, 10, QLatin1Char('0'));
}

QString WorkList::LineText(const QString &text)
{
    // Letters are first turned into Windows-1252 equivalents, then commas and controls are cleaned
    // as for any field.
    return Field(TextCodec::ToWindows1252Letters(text));
}

WorkList::Box WorkList::NonLatinBox(const Boxes &boxes, QString *message)
{
    // The boxes are checked in this order and the first failing one is returned; the requesting
    // box is not checked, as Send() copies it from the performing one.
    const std::pair<Box, const QString *> checked[] = {
        {Box::FamilyName, &boxes.familyName}, {Box::GivenName, &boxes.givenName}, {Box::PatientId, &boxes.patientId},
        {Box::BirthDate, &boxes.birthDate},   {Box::Practitioner, &boxes.performing},
    };
    for (const auto &[box, text] : checked) {
        const QString why = NonLatinMessage(box, *text);
        if (!why.isEmpty()) {
            if (message)
                *message = why;
            return box;
        }
    }
    return Box::None;
}

QString WorkList::PractitionerEntry(const QString &typed, QString *message)
{
    const QString why = NonLatinMessage(Box::Practitioner, typed);
    if (message)
        *message = why;
    // A non-Latin entry gives an empty result, and the reason is left in message.
    return why.isEmpty() ? LineText(typed) : QString();
}

QString WorkList::BuildLine(const Boxes &boxes, const QDateTime &sent, const QString &accession)
{
    // The joined name, '^' included, is cut to 64 characters after cleaning.
    const QString name = (LineText(boxes.familyName) + QLatin1Char('^') + LineText(boxes.givenName)).left(64);
    // Eleven fields, the last empty, so each line ends with a comma before CRLF.
    const QStringList fields{
        name,
        LineText(boxes.sex),
        LineText(boxes.patientId),
        LineText(boxes.birthDate),
        LineText(boxes.performing),
        LineText(boxes.requesting),
        sent.toString(QStringLiteral("HH:mm")),
        sent.toString(QStringLiteral("dd/MM/yyyy")),
        LineText(accession),
        QStringLiteral("CR"),
        QString(),
    };
    return fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

QByteArray WorkList::LineBytes(const Boxes &boxes, const QDateTime &sent, const QString &accession)
{
    return TextCodec::ToWindows1252(BuildLine(boxes, sent, accession));
}

QString WorkList::FileName(const QString &accession)
{
    // The name keeps only the accession's last four characters, so an accession ending in 0042
    // gives a name ending in 0042.txt.
    return QStringLiteral("FUJI") + accession.right(4) + QStringLiteral(".txt");
}

QString WorkList::FilePath(const QString &folder, const QString &accession)
{
    QString f = Paths::ToNative(folder);
    // A separator is added only when the folder lacks one.
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f + FileName(accession);
}

WorkList::Result WorkList::DrawNumber(const QString &dbPath, const QString &table, qint64 *number)
{
    // Only the two counter tables are ever named in the SQL text.
    const char *insert = nullptr;
    const char *store = nullptr;
    const char *prune = nullptr;
    if (table == kPatientCounter) {
        // Inserting a NULL Numero creates a row and returns its Compteur as the new number; store
        // then writes that number into Numero, and prune deletes every row numbered below it; e.g.
        // n = 42 removes the numbered rows 1 to 41.
        insert = "INSERT INTO DICOMCompteur (Numero) VALUES (NULL) RETURNING Compteur";
        store = "UPDATE DICOMCompteur SET Numero = ?1 WHERE Compteur = ?1";
        prune = "DELETE FROM DICOMCompteur WHERE Numero < ?";
    } else if (table == kAccessionCounter) {
        insert = "INSERT INTO DICOMWLCompteur (Numero) VALUES (NULL) RETURNING Compteur";
        store = "UPDATE DICOMWLCompteur SET Numero = ?1 WHERE Compteur = ?1";
        prune = "DELETE FROM DICOMWLCompteur WHERE Numero < ?";
    } else {
        return {false, QStringLiteral("Compteur inconnu : %1").arg(table) + kNoSend};
    }

    QString openError;
    // An open failure has no engine code, so it is reported as SQLITE_CANTOPEN together with the
    // open error text.
    sqlite3 *handle = Database::Handle(Database::Connection(dbPath, &openError));
    if (!handle)
        return CounterFailure(table, SQLITE_CANTOPEN, openError);

    // The write lock is taken at once (waiting for it up to the busy timeout) and held only for the
    // three statements, so that the server's own writes are never kept waiting for more than a moment.
    BusyWait wait;
    // The handler replaces SQLite's busy timeout; the guard puts the timeout back on every return
    // path, which also removes the handler.
    sqlite3_busy_handler(handle, &PollBusy, &wait);
    const auto restore = qScopeGuard([handle] { Database::SetBusyTimeout(handle, Database::kBusyTimeoutMs); });
    // BEGIN IMMEDIATE takes the write lock at the start, so any waiting happens here rather than
    // in the middle of the transaction.
    int rc = Step(handle, "BEGIN IMMEDIATE");
    if (rc != SQLITE_DONE)
        return CounterFailure(table, rc, EngineText(handle));
    qint64 n = -1;
    rc = Step(handle, insert, {}, &n);
    // The error text is taken right after each statement; the ROLLBACK below would replace the
    // engine's message.
    QString failure = EngineText(handle);
    // No row leaves n at -1, and a number above the 32-bit limit is refused as out of range with
    // its own message.
    if (rc == SQLITE_DONE && (n < 0 || n > std::numeric_limits<qint32>::max())) {
        rc = SQLITE_RANGE;
        failure = QStringLiteral("le compteur a atteint sa limite (%1).").arg(n);
    }
    if (rc == SQLITE_DONE) {
        rc = Step(handle, store, {n});
        failure = EngineText(handle);
    }
    if (rc == SQLITE_DONE) {
        rc = Step(handle, prune, {n});
        failure = EngineText(handle);
    }
    if (rc == SQLITE_DONE) {
        rc = Step(handle, "COMMIT");
        failure = EngineText(handle);
    }
    if (rc != SQLITE_DONE) {
        // sqlite3_get_autocommit returns zero only while a transaction is open, so ROLLBACK is run
        // only when there is one to undo.
        if (!sqlite3_get_autocommit(handle))
            Step(handle, "ROLLBACK");
        return CounterFailure(table, rc, failure);
    }
    *number = n;
    return {true, {}};
}

WorkList::Result WorkList::WriteFile(const QString &path, const QByteArray &bytes)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    // Every failure message names the target folder.
    auto failure = [&folder](const QString &why) {
        return Result{false, QStringLiteral("Le fichier de la WorkList n'a pas pu être écrit dans le dossier :\n%1\n\n%2")
                                 .arg(QDir::toNativeSeparators(folder), why)};
    };
    const QFileInfo place(folder);
    // The folder is checked first, for clearer messages than the open call would give.
    if (!place.exists())
        return failure(QStringLiteral("Ce dossier n'existe pas."));
    if (!place.isDir())
        return failure(QStringLiteral("Ce chemin n'est pas un dossier."));

    // The bytes go to a new file of our own beside the target (never following a link, never opening
    // what is already there), which then takes the target's name in one step.
    const QByteArray finalName = QFile::encodeName(target.absoluteFilePath());
    QByteArray partName;
    int fd = -1;
    // Up to 16 random hidden names are tried; a name already taken (EEXIST) draws another, and any
    // other error stops at once.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        partName = QFile::encodeName(folder + QStringLiteral("/.%1.%2.part")
                                                  .arg(target.fileName())
                                                  .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        // O_EXCL creates only a new file, and O_NOFOLLOW refuses a symbolic link at the temporary
        // name.
        fd = ::open(partName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return failure(FileErrorText(errno));
    qint64 written = 0;
    // Partial writes continue from where they stopped, EINTR retries, and a zero or negative count
    // stops.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    // A short write keeps errno, or EIO when errno is zero.
    int error = written == bytes.size() ? 0 : (errno ? errno : EIO);
    // The data is synced before the rename, so the final name never shows a file whose content has
    // not reached the disk.
    if (!error && ::fdatasync(fd) != 0)
        error = errno;
    // An error at close also counts as a failure.
    if (::close(fd) != 0 && !error)
        error = errno;
    bool replacing = false;
    // rename replaces any file already at the final name in one step.
    if (!error && ::rename(partName.constData(), finalName.constData()) != 0) {
        replacing = true;
        error = errno;
        if (error == EISDIR) { // a folder left at the name: replaced when it is empty, never with what it holds
            // rmdir of a non-empty folder fails with ENOTEMPTY or EEXIST; both are reported as
            // ENOTEMPTY.
            if (::rmdir(finalName.constData()) == 0)
                error = ::rename(partName.constData(), finalName.constData()) == 0 ? 0 : errno;
            else
                error = errno == EEXIST ? ENOTEMPTY : errno;
        }
    }
    // On any error the temporary file is removed.
    if (error) {
        ::unlink(partName.constData());
        if (error == ENOTEMPTY)
            return failure(QStringLiteral("Un dossier non vide porte déjà le nom du fichier (%1) : il n'a pas été remplacé.")
                               .arg(target.fileName()));
        return failure(FileErrorText(error, replacing));
    }
    return {true, {}};
}

WorkList::ListRead WorkList::ReadPractitioners(const QString &path, QStringList *names)
{
    names->clear();
    // Opened without waiting on a pipe; anything but a regular file (a pipe, a device such as a link to
    // /dev/zero) is left unread.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Any failure to open is reported as Missing.
    if (fd < 0)
        return ListRead::Missing;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ListRead::Refused;
    }
    QFile file;
    // With AutoCloseHandle the QFile closes the descriptor; if the QFile cannot take it, the
    // descriptor is closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return ListRead::Missing;
    }
    // One byte over the limit is read to tell whether the file is longer.
    QByteArray bytes = file.read(kPractitionerFileBytes + 1);
    bool cut = bytes.size() > kPractitionerFileBytes;
    if (cut) {
        bytes.truncate(kPractitionerFileBytes);
        // With no line end inside the limit, lastIndexOf gives -1 and the text is cut to nothing.
        bytes.truncate(bytes.lastIndexOf('\n') + 1); // the last whole line
    }
    QString text = TextCodec::FromWindows1252(bytes);
    // CRLF is replaced before lone CR, so it becomes one line end rather than two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // An empty file yields one empty line, which is removed here; blank lines in the middle are
    // kept.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast(); // the final line's own end
    // Lines beyond kMaxPractitioners are dropped, and the result is marked Cut.
    if (lines.size() > kMaxPractitioners) {
        lines.erase(lines.begin() + kMaxPractitioners, lines.end());
        cut = true;
    }
    *names = lines;
    return cut ? ListRead::Cut : ListRead::Read;
}

void WorkList::SortPractitioners(QStringList &names)
{
    // French collation ignoring case; the stable sort keeps names that compare equal in their
    // original order.
    QCollator collator(QLocale(QLocale::French, QLocale::France));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(),
                     [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
}

bool WorkList::WritePractitioners(const QString &path, const QStringList &names)
{
    QString text;
    for (const QString &name : names)
        text += LineText(name) + QStringLiteral("\r\n");
    QString place = path;
    const QFileInfo info(path);
    // A link to a regular file is resolved, so the rename replaces its target rather than the
    // link; otherwise the path itself is written.
    if (info.isSymLink()) {
        const QFileInfo target(info.canonicalFilePath());
        if (!target.filePath().isEmpty() && target.isFile() && !target.isSymLink())
            place = target.filePath();
    }
    // Only success is returned; WriteFile's message is dropped.
    return WriteFile(place, TextCodec::ToWindows1252(text)).ok;
}

WorkList::WorkList(const QString &dbPath, const QString &exportFolder, const QString &initials)
    : m_dbPath(dbPath), m_exportFolder(exportFolder), m_initials(initials)
{
}

WorkList::SendResult WorkList::Send(Boxes &boxes, const QDateTime &sent) const
{
    SendResult result;
    // Without a family name, given name or birth date, the default-constructed result is returned.
    if (boxes.familyName.isEmpty() || boxes.givenName.isEmpty() || boxes.birthDate.isEmpty())
        return result;
    if (!IsBirthDateAccepted(boxes.birthDate)) {
        result.outcome = Outcome::BadBirthDate;
        return result;
    }
    result.box = NonLatinBox(boxes, &result.message);
    if (result.box != Box::None) {
        result.outcome = Outcome::NotLatin;
        result.message += kNoSend;
        return result;
    }
    // Requesting is copied from performing, which has already passed the Latin check.
    boxes.requesting = boxes.performing;

    // Set first, so that each counter failure below returns with this outcome.
    result.outcome = Outcome::CounterFailed;
    qint64 n = 0;
    if (boxes.patientId == kNoPatientId) {
        const Result drawn = DrawNumber(m_dbPath, kPatientCounter, &n);
        if (!drawn.ok) {
            result.message = drawn.message;
            return result;
        }
        // The caller's boxes get the new patient ID even if the accession draw below fails.
        boxes.patientId = FormatNumber(m_initials, n);
    }
    const Result drawn = DrawNumber(m_dbPath, kAccessionCounter, &n);
    if (!drawn.ok) {
        result.message = drawn.message;
        return result;
    }
    result.accession = FormatNumber(m_initials, n);
    result.filePath = FilePath(m_exportFolder, result.accession);

    // The line is written under the accession's file name in the export folder.
    const Result written = WriteFile(result.filePath, LineBytes(boxes, sent, result.accession));
    if (!written.ok) {
        result.outcome = Outcome::WriteFailed;
        result.message = written.message;
        return result;
    }
    result.outcome = Outcome::Sent;
    return result;
}
