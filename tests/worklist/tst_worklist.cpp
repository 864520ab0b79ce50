// The worklist send: the line and its file, the prefill from the server's patient row, the form with
// its practitioner list, and the command of page 1 with the confirmation box and the survey after it.
#include "TestStartup.h"
#include "TestSupport.h"
#include "MainWindowAccess.h"
#include "TestConsole.h"
#include "TestDatabase.h"
#include "OrdinaryUser.h"
#include "TestMsgBox.h"

#include "console/frmMain.h"
#include "documents/core/WorkList.h"
#include "documents/frmWorkList.h"
#include "platform/core/DataControl.h"
#include "platform/core/Database.h"
#include "platform/core/MsgBox.h"
#include "shared/core/ConquestDatabaseConnector.h"
#include "shared/core/Settings.h"
#include "shared/WaitBoxes.h"
#include "tools/pacssim/PacsSim.h"

#include <QComboBox>
#include <QPushButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <sys/stat.h>

using Boxes = WorkList::Boxes;
// Registers the send's types with Qt's meta-type system so they can be QTest data columns and be
// read back by QFETCH; without this a row holding Boxes, Outcome or Box does not compile.
Q_DECLARE_METATYPE(WorkList::Boxes)
Q_DECLARE_METATYPE(WorkList::Outcome)
Q_DECLARE_METATYPE(WorkList::Box)

// What a case of practitionerFileWithinBounds puts at the list's place (path), given a list file elsewhere (shared).
using ListSetup = std::function<void(const QString &path, const QString &shared)>;
// Lets a data row carry a callable, so each row of practitionerFileWithinBounds builds its own
// kind of leftover at the list's place.
Q_DECLARE_METATYPE(ListSetup)
// What the form's closing leaves at the list's place.
enum class AtClosing { Unchanged, TheSharedListWritten, AnEmptyFile };
// Registered so a data row can name the closing it expects; the test body switches on it after the
// form is destroyed.
Q_DECLARE_METATYPE(AtClosing)

namespace {
// One fixed send time shared by every send, so each expected line can spell out its hour, minute
// and day literally, as in the "09:07" field.
const QDateTime kSent(QDate(2026, 3, 5), QTime(9, 7, 42));

// The practitioner is passed twice, filling both the requesting and the performing places, which
// is why every expected line repeats it in two neighbouring fields.
Boxes boxesOf(const QString &family, const QString &given, const QString &sex, const QString &id, const QString &birth,
              const QString &practitioner)
{
    Boxes b{family, given, sex, id, birth, practitioner, practitioner};
    return b;
}

// Lists regular files, hidden ones included, sorted by name; a send that left a hidden temporary
// file beside its result would show here. Folders are not listed, so a check that must see folders
// too lists with AllEntries instead.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

// Each test runs on its own settings, a fresh simulated server database, a numbered netpix folder
// and a numbered practitioner file, all under one temporary folder, with every message box
// recorded instead of shown.
class TestWorklist : public QObject
{
    Q_OBJECT

    std::optional<SettingsOwner> m_settings; // each test's own, made in init()
    // Lives as long as the test object, so folders from earlier tests stay beside the current
    // ones; the numbered names keep them apart.
    QTemporaryDir m_dir;
    // Replaced in each init(); its database path is what the sends, the counters and the patient
    // queries all use.
    std::unique_ptr<PacsSim::Server> m_server;
    // Always ends with '/', so a file name can be appended directly, as in m_netpix +
    // "FUJI0001.txt".
    QString m_netpix;
    // Collects every message box raised from the moment init() calls Listen(); tests check its
    // count and each box's title, text and icon, and an empty recorder means no box was raised.
    BoxRecorder m_boxes;
    // Incremented once per init(), giving netpix1/, prog1/, netpix2/ and so on, so a read-only
    // folder or a pipe left by one test never lies in the next one's way.
    int m_serial = 0;

    // A patient as the server stores it (empty texts become NULL).
    void storePatient(const QString &id, const QByteArray &name, const QString &sex, const QString &birth)
    {
        // Only the database row is written (writeFile is false); a QVERIFY failing here returns
        // from this helper alone, though the failure is still recorded against the test.
        PacsSim::ImageSpec spec;
        spec.patientId = id;
        spec.patientName = name;
        spec.sex = sex;
        spec.birthDate = birth;
        spec.writeFile = false;
        QVERIFY(m_server->Store(spec));
    }
    // Gives "Compteur=Numero" for each row, joined with ';': an empty string means the counter
    // table has no row, so nothing was drawn, and "1=1" means one number was drawn.
    QString counterRow(const QString &table)
    {
        RawDb db(m_server->dbPath());
        QStringList out;
        for (const auto &r : db.rows(QStringLiteral("SELECT Compteur, Numero FROM %1").arg(table)))
            out.append(r.value(0).toString() + QLatin1Char('=') + r.value(1).toString());
        return out.join(QLatin1Char(';'));
    }
    // The patient record pointed at one patient identifier, as the command points it.
    DataControl &openPatient(DataControl &patient, const QString &id)
    {
        // Queries by PatientID with LIKE and a bound value, the way the command does; an
        // identifier with no row leaves an empty record, which the form opens as a new patient.
        // The record is returned so a call can be passed straight to Prefill or to the form.
        patient.setDatabaseName(m_server->dbPath());
        patient.setRecordSource(QStringLiteral("SELECT * FROM DICOMPatients WHERE PatientID LIKE ?"), {id});
        if (!patient.Refresh())
            qWarning("patient query failed: %s", qPrintable(patient.lastError()));
        return patient;
    }
    // A sender aimed at this test's database and netpix folder with the prefix "VD", the prefix
    // that begins every drawn identifier and accession number, such as VD000000001.
    WorkList sender() const { return WorkList(m_server->dbPath(), m_netpix, QStringLiteral("VD")); }

private Q_SLOTS:
    // Order matters: the settings object comes first so that the writes below go to this test's
    // own settings, and LoadSettings runs after both writes so that the form and the main window
    // read the netpix folder and the "VD" prefix.
    void init()
    {
        m_settings.emplace();
        m_server = NewServerWithSettings(m_dir.path());
        QVERIFY(m_server);
        QVERIFY(OpenConquestDatabase(m_server->dbPath(), false).ok);
        // The trailing '/' is kept in the path, which is what lets the tests append file names
        // directly.
        m_netpix = m_dir.filePath(QStringLiteral("netpix%1/").arg(++m_serial));
        QVERIFY(QDir().mkpath(m_netpix));
        WriteSetting(QStringLiteral("WorkList"), QStringLiteral("FujiCheminNetpix"), m_netpix);
        WriteSetting(QStringLiteral("WorkList"), QStringLiteral("FujiPraticien"), QStringLiteral("VD"));
        LoadSettings();
        // Points the form's practitioner file at a numbered folder of the temporary tree, so each
        // test starts without a list unless it writes one.
        frmWorkList::TestSeams().PractitionerFile = m_dir.filePath(QStringLiteral("prog%1/Praticien.txt").arg(m_serial));
        QVERIFY(QDir().mkpath(QFileInfo(frmWorkList::PractitionerFile()).path()));
        // Starts recording only once the setup above has run, so each test's count starts at zero.
        m_boxes.Listen();
    }
    // Handlers and seams are static, so they are reset here before the next test's init; the
    // database is closed by path because the next test builds a new server.
    void cleanup()
    {
        MsgBox::SetHandler({});
        MsgBox::SetInputHandler({});
        frmWorkList::TestSeams() = {};
        Database::Close(m_server->dbPath());
    }

    // ---- The line -----------------------------------------------------------------------------------
    void line_data()
    {
        // Each row pairs the boxes with the exact bytes of the line LineBytes must give for them,
        // checked byte for byte.
        QTest::addColumn<Boxes>("boxes");
        QTest::addColumn<QByteArray>("bytes");
        // The fields run: family^given, sex, identifier, birth date, practitioner twice,
        // hour:minute, day, accession, "CR", then an empty field closed by CRLF, which makes ten
        // commas.
        QTest::newRow("plain") << boxesOf("DOE", "JOHN", "M", "P0001", "15/02/1970", "Dr Martin")
                               << QByteArray("DOE^JOHN,M,P0001,15/02/1970,Dr Martin,Dr Martin,09:07,05/03/2026,VD000000042,CR,\r\n");
        // As the row's name says, each accented letter and the euro sign is one Windows-1252 byte
        // in the line, not a UTF-8 sequence.
        QTest::newRow("Windows-1252 letters") << boxesOf(QStringLiteral("LEFÈVRE"), QStringLiteral("CÉLINE"), "F", "P2", "30/09/1981", QStringLiteral("Dr Éloi €"))
                                              << QByteArray("LEF\xC8VRE^C\xC9LINE,F,P2,30/09/1981,Dr \xC9loi \x80,Dr \xC9loi \x80,09:07,05/03/2026,VD000000042,CR,\r\n");
        // Letters the code page lacks go as their Latin base, never as '?'.
        QTest::newRow("letters with a Latin base")
            << boxesOf(QStringLiteral("ŁUKASZ ŻÓŁW"), QStringLiteral("Tarō"), "O", "P3", "01/01/2000", QStringLiteral("Dr Nguyễn Đức"))
            << QByteArray("LUKASZ Z\xD3LW^Taro,O,P3,01/01/2000,Dr Nguyen Duc,Dr Nguyen Duc,09:07,05/03/2026,VD000000042,CR,\r\n");
        // Letters with no code-page byte fall back to their base: "ỄȘĞ" gives "ESG" and "ıħŋ"
        // gives "ihn"; an empty practitioner gives two empty fields.
        QTest::newRow("Ễ, ș, ğ, ı, ħ, ŋ")
            << boxesOf(QStringLiteral("ỄȘĞ"), QStringLiteral("ıħŋ"), "O", "P3", "01/01/2000", "")
            << QByteArray("ESG^ihn,O,P3,01/01/2000,,,09:07,05/03/2026,VD000000042,CR,\r\n");
        // E followed by a combining accent is joined into the one accented letter before encoding,
        // so it becomes a single byte, the same as a precomposed É.
        QTest::newRow("letter typed with its accent apart") << boxesOf("DOE", QStringLiteral("E\u0301LODIE"), "F", "P3", "01/01/2000", "")
                                                            << QByteArray("DOE^\xC9LODIE,F,P3,01/01/2000,,,09:07,05/03/2026,VD000000042,CR,\r\n");
        // Full-width letters become plain ASCII, the full-width comma becomes a blank so it cannot
        // split a field, and the zero-width space and direction mark vanish.
        QTest::newRow("full-width letters and comma, invisible marks")
            << boxesOf(QStringLiteral("ＤＯＥ，ＪＲ"), QStringLiteral("JO\u200BHN\u200E"), "M", "P3", "01/01/2000", "")
            << QByteArray("DOE JR^JOHN,M,P3,01/01/2000,,,09:07,05/03/2026,VD000000042,CR,\r\n");
        // Control characters from a database value never reach the line: NUL dropped, the others blanks.
        QTest::newRow("NUL and control characters")
            << boxesOf(QStringLiteral("DOE") + QChar(0), QStringLiteral("JO\tHN\x1b"), "M", QStringLiteral("P") + QChar(0) + QStringLiteral("9\x7f"),
                       "01/01/2000", QStringLiteral("Dr\x01" "A\u0085"))
            << QByteArray("DOE^JO HN ,M,P9 ,01/01/2000,Dr A ,Dr A ,09:07,05/03/2026,VD000000042,CR,\r\n");
        // The birth date goes out as typed, year first here, and is not rewritten into day-first
        // order.
        QTest::newRow("empty practitioner list") << boxesOf("DOE", "JANE", "F", "VD000000007", "1970-02-15", "")
                                                 << QByteArray("DOE^JANE,F,VD000000007,1970-02-15,,,09:07,05/03/2026,VD000000042,CR,\r\n");
        // The name field is cut at 64 characters: 40 N, the '^', then only 23 of the 30 G, since
        // 40 + 1 + 23 = 64.
        QTest::newRow("64-character cut") << boxesOf(QString(40, QLatin1Char('N')), QString(30, QLatin1Char('G')), "M", "P4", "15/02/1970", "Dr A")
                                          << QByteArray(QByteArray(40, 'N') + '^' + QByteArray(23, 'G') + ",M,P4,15/02/1970,Dr A,Dr A,09:07,05/03/2026,VD000000042,CR,\r\n");
        // Each comma, CR or LF becomes one blank, so "JOHN\r\nPAUL" turns into two blanks between
        // the names and "DOE, JR" into "DOE  JR".
        QTest::newRow("commas and line breaks become blanks")
            << boxesOf("DOE, JR", "JOHN\r\nPAUL", "M", "P,5", "15/02/1970", "Dr A,\nB")
            << QByteArray("DOE  JR^JOHN  PAUL,M,P 5,15/02/1970,Dr A  B,Dr A  B,09:07,05/03/2026,VD000000042,CR,\r\n");
    }
    // Besides the exact bytes, each row must keep the line's shape whatever the input: ten commas,
    // one LF and no '?'. NonLatinBox must also find nothing, so every row is one that Send would
    // accept.
    void line()
    {
        QFETCH(Boxes, boxes);
        QFETCH(QByteArray, bytes);
        // LineBytes is given the accession directly, so no database or counter is involved here.
        const QByteArray line = WorkList::LineBytes(boxes, kSent, QStringLiteral("VD000000042"));
        QCOMPARE(line, bytes);
        QCOMPARE(line.count(','), 10);
        QCOMPARE(line.count('\n'), 1);
        QVERIFY(!line.contains('?'));
        QCOMPARE(WorkList::NonLatinBox(boxes, nullptr), WorkList::Box::None);
    }

    // A name that still holds a character with no Latin spelling is refused before any number is
    // drawn, with a message naming the box and asking for a Latin spelling.
    void nonLatinTextIsRefused_data()
    {
        // Each row names the box that Send must report and the offending characters that its
        // message must show in parentheses, separated by ", ".
        QTest::addColumn<Boxes>("boxes");
        QTest::addColumn<WorkList::Box>("box");
        QTest::addColumn<QString>("shown");
        // The patient has no identifier here, so a number would be drawn on a normal send; the
        // refusal must come first, which the empty counters below confirm.
        QTest::newRow("family name") << boxesOf(QStringLiteral("山田"), "TARO", "M", WorkList::kNoPatientId, "01/01/2000", "Dr A")
                                     << WorkList::Box::FamilyName << QStringLiteral("山, 田");
        QTest::newRow("given name") << boxesOf("IVANOV", QStringLiteral("Иван"), "M", "P1", "01/01/2000", "Dr A")
                                    << WorkList::Box::GivenName << QStringLiteral("И, в, а, н");
        // Ł has a Latin base and passes; only β is listed.
        QTest::newRow("Latin letters around one Greek") << boxesOf(QStringLiteral("ŁAβ"), "X", "M", "P1", "01/01/2000", "")
                                                        << WorkList::Box::FamilyName << QStringLiteral("β");
        // The emoji is shown whole, not as two halves of a surrogate pair.
        QTest::newRow("identifier from the database") << boxesOf("DOE", "JOHN", "M", QStringLiteral("P😀"), "01/01/2000", "")
                                                      << WorkList::Box::PatientId << QStringLiteral("😀");
        QTest::newRow("practitioner") << boxesOf("DOE", "JOHN", "M", "P1", "01/01/2000", QStringLiteral("Dr 王"))
                                      << WorkList::Box::Practitioner << QStringLiteral("王");
    }
    // A refusal must leave no file and neither counter touched: refusing happens before any number
    // is drawn.
    void nonLatinTextIsRefused()
    {
        QFETCH(Boxes, boxes);
        QFETCH(WorkList::Box, box);
        QFETCH(QString, shown);
        const WorkList::SendResult r = sender().Send(boxes, kSent);
        QCOMPARE(r.outcome, WorkList::Outcome::NotLatin);
        QCOMPARE(r.box, box);
        QVERIFY2(r.message.contains(QStringLiteral("(%1)").arg(shown)) && r.message.contains(QStringLiteral("caractères latins")),
                 qPrintable(r.message));
        QVERIFY(filesIn(m_netpix).isEmpty());
        QCOMPARE(counterRow(WorkList::kPatientCounter), QString());
        QCOMPARE(counterRow(WorkList::kAccessionCounter), QString());
    }

    // The file name is FUJI plus the last four digits of the accession number, so it repeats every
    // 10,000 sends: 42 and 10042 both give FUJI0042. Backslashes become '/' and a missing
    // separator is added.
    void fileName_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("accession");
        QTest::addColumn<QString>("path");
        QTest::newRow("trailing separator") << "/srv/netpix/" << "VD000000042" << "/srv/netpix/FUJI0042.txt";
        QTest::newRow("no trailing separator") << "/srv/netpix" << "VD000000042" << "/srv/netpix/FUJI0042.txt";
        QTest::newRow("backslashes") << "\\srv\\netpix\\" << "VD000000042" << "/srv/netpix/FUJI0042.txt";
        QTest::newRow("repeats every 10,000") << "/srv/netpix/" << "VD000010042" << "/srv/netpix/FUJI0042.txt";
        // A ten-digit number keeps its last four digits too: 1000009999 gives FUJI9999.
        QTest::newRow("ten digits") << "/srv/netpix/" << "VD1000009999" << "/srv/netpix/FUJI9999.txt";
    }
    void fileName()
    {
        QFETCH(QString, folder);
        QFETCH(QString, accession);
        QFETCH(QString, path);
        QCOMPARE(WorkList::FilePath(folder, accession), path);
    }

    // By these rows a date needs ten characters: "5/2/1970" fails but the same text padded with
    // blanks to ten passes. Within that length it must also name a real day in some order;
    // day-first, month-first, year-first, dots and a French month name all pass, but commas fail.
    void birthDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("day first") << "15/02/1970" << true;
        QTest::newRow("without leading zeros") << "5/2/1970" << false;
        QTest::newRow("padded to ten with blanks") << "5/2/1970  " << true;
        QTest::newRow("year first") << "1970-02-15" << true;
        QTest::newRow("month first") << "02/15/1970" << true;
        QTest::newRow("dots") << "15.02.1970" << true;
        QTest::newRow("month name") << "5 mai 1970" << true;
        QTest::newRow("no such day") << "31/02/1970" << false;
        QTest::newRow("no such month") << "15/13/1970" << false;
        QTest::newRow("eleven characters") << "15/02/19700" << false;
        QTest::newRow("letters") << "abcdefghij" << false;
        QTest::newRow("commas") << "15,02,1970" << false;
    }
    // Only the check itself is exercised here; sendThatDoesNothing shows a refused date stopping a
    // send.
    void birthDate()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(WorkList::IsBirthDateAccepted(text), accepted);
    }

    // ---- The prefill from the server's patient row ----------------------------------------------------
    void prefill_data()
    {
        // The name column holds raw PatientName bytes, family^given with further parts; the sex
        // and birth (YYYYMMDD) are stored as given, and empty texts become NULL.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("birth");
        QTest::addColumn<Boxes>("boxes");
        // Parts after the given name, such as "^^DR", are dropped; the birth date 19700215 becomes
        // 15/02/1970.
        QTest::newRow("full row") << QByteArray("DOE^JOHN^^DR") << "M" << "19700215"
                                  << boxesOf("DOE", "JOHN", "M", "PX", "15/02/1970", "");
        // Both Latin-1 and UTF-8 name bytes are read into the same letters.
        QTest::newRow("Latin-1 name") << QByteArray("LEF\xC8VRE^C\xC9LINE") << "F" << "19810930"
                                      << boxesOf(QStringLiteral("LEFÈVRE"), QStringLiteral("CÉLINE"), "F", "PX", "30/09/1981", "");
        QTest::newRow("UTF-8 name") << QByteArray("MARTIN^\xC3\x89LODIE") << "F" << "19920105"
                                    << boxesOf("MARTIN", QStringLiteral("ÉLODIE"), "F", "PX", "05/01/1992", "");
        // The sex is upper-cased, so "f" prefills "F".
        QTest::newRow("lower-case sex") << QByteArray("DOE^JANE") << "f" << "19700215"
                                        << boxesOf("DOE", "JANE", "F", "PX", "15/02/1970", "");
        // When the name has no '^', or when the sex is neither M nor F, the row is not taken as
        // the patient: the sex shows "O", the identifier kNoPatientId and the birth date stays
        // empty.
        QTest::newRow("name without ^") << QByteArray("PRINCE") << "M" << "19700215"
                                        << boxesOf("PRINCE", "", "O", WorkList::kNoPatientId, "", "");
        QTest::newRow("no name") << QByteArray() << "M" << "19700215"
                                 << boxesOf("", "", "O", WorkList::kNoPatientId, "", "");
        QTest::newRow("other sex") << QByteArray("DOE^PAT") << "X" << "19700215"
                                   << boxesOf("DOE", "PAT", "O", WorkList::kNoPatientId, "", "");
        QTest::newRow("no sex") << QByteArray("DOE^PAT") << "" << "19700215"
                                << boxesOf("DOE", "PAT", "O", WorkList::kNoPatientId, "", "");
        // A missing birth date leaves its box empty while the identifier is still taken.
        QTest::newRow("no birth date") << QByteArray("DOE^JOHN") << "M" << ""
                                       << boxesOf("DOE", "JOHN", "M", "PX", "", "");
        // A four-character date is still cut by position, and gives the text shown.
        QTest::newRow("short birth date") << QByteArray("DOE^JOHN") << "M" << "1970"
                                          << boxesOf("DOE", "JOHN", "M", "PX", "70//1970", "");
    }
    // Only the five patient boxes are compared; Prefill is given fresh boxes, so the practitioner
    // is not part of this check.
    void prefill()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, sex);
        QFETCH(QString, birth);
        QFETCH(Boxes, boxes);
        storePatient(QStringLiteral("PX"), name, sex, birth);
        DataControl patient;
        Boxes b;
        WorkList::Prefill(openPatient(patient, QStringLiteral("PX")), b);
        QCOMPARE(b.familyName, boxes.familyName);
        QCOMPARE(b.givenName, boxes.givenName);
        QCOMPARE(b.sex, boxes.sex);
        QCOMPARE(b.patientId, boxes.patientId);
        QCOMPARE(b.birthDate, boxes.birthDate);
    }

    // ---- Sends through the widget-free class ------------------------------------------------------------
    void sendWithAndWithoutPatient_data()
    {
        // Each row gives the expected file bytes and the patient counter's row afterwards: empty
        // when the patient already had an identifier.
        QTest::addColumn<Boxes>("boxes");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("patientCounter");
        // The known identifier P0002 is sent as it is; the accession is the first one drawn,
        // VD000000001.
        QTest::newRow("patient from the server") << boxesOf("LEF\u00C8VRE", "C\u00C9LINE", "F", "P0002", "30/09/1981", "Dr A")
                                                 << QByteArray("LEF\xC8VRE^C\xC9LINE,F,P0002,30/09/1981,Dr A,Dr A,09:07,05/03/2026,VD000000001,CR,\r\n")
                                                 << "";
        // kNoPatientId is replaced by a drawn identifier; the two counters are separate, so both
        // draws give VD000000001 and the patient counter ends at "1=1".
        QTest::newRow("new patient") << boxesOf("NOUVEAU", "PATIENT", "O", WorkList::kNoPatientId, "01/01/2000", "")
                                     << QByteArray("NOUVEAU^PATIENT,O,VD000000001,01/01/2000,,,09:07,05/03/2026,VD000000001,CR,\r\n")
                                     << "1=1";
    }
    void sendWithAndWithoutPatient()
    {
        QFETCH(Boxes, boxes);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, patientCounter);
        // The requesting practitioner is emptied so that the comparison below shows Send copying
        // the performing one into it, as the expected line's two equal fields show.
        boxes.requesting.clear();
        const WorkList::SendResult r = sender().Send(boxes, kSent);
        QCOMPARE(r.outcome, WorkList::Outcome::Sent);
        // The first accession gives FUJI0001.txt, and only that name may remain in the folder.
        QCOMPARE(filesIn(m_netpix), QStringList{QStringLiteral("FUJI0001.txt")}); // no temporary file left
        QCOMPARE(readBytes(m_netpix + QStringLiteral("FUJI0001.txt")), bytes);
        QCOMPARE(boxes.requesting, boxes.performing);
        QCOMPARE(counterRow(WorkList::kPatientCounter), patientCounter);
        QCOMPARE(counterRow(WorkList::kAccessionCounter), QStringLiteral("1=1"));
    }

    // Each row must stop the send before any accession is drawn: an empty family name, given name
    // or birth date gives Incomplete, and a short or impossible date gives BadBirthDate.
    void sendThatDoesNothing_data()
    {
        QTest::addColumn<Boxes>("boxes");
        QTest::addColumn<WorkList::Outcome>("outcome");
        QTest::newRow("no family name") << boxesOf("", "JOHN", "M", "P1", "15/02/1970", "") << WorkList::Outcome::Incomplete;
        QTest::newRow("no given name") << boxesOf("DOE", "", "M", "P1", "15/02/1970", "") << WorkList::Outcome::Incomplete;
        QTest::newRow("no birth date") << boxesOf("DOE", "JOHN", "M", "P1", "", "") << WorkList::Outcome::Incomplete;
        QTest::newRow("short birth date") << boxesOf("DOE", "JOHN", "M", "P1", "5/2/1970", "") << WorkList::Outcome::BadBirthDate;
        QTest::newRow("not a date") << boxesOf("DOE", "JOHN", "M", "P1", "15/15/1970", "") << WorkList::Outcome::BadBirthDate;
    }
    void sendThatDoesNothing()
    {
        QFETCH(Boxes, boxes);
        QFETCH(WorkList::Outcome, outcome);
        QCOMPARE(sender().Send(boxes, kSent).outcome, outcome);
        QVERIFY(filesIn(m_netpix).isEmpty());
        QCOMPARE(counterRow(WorkList::kAccessionCounter), QString());
    }

    void laterSendReplacesAFileOfTheSameName()
    {
        // A 500-byte file is put where the next send will write.
        writeBytes(m_netpix + QStringLiteral("FUJI0042.txt"), QByteArray(500, 'x'));
        RawDb db(m_server->dbPath());
        // Seeds the accession counter at 10041, so the next draw is 10042 and its file name,
        // FUJI0042.txt, collides with the one above.
        QCOMPARE(db.exec(QStringLiteral("INSERT INTO DICOMWLCompteur (Compteur, Numero) VALUES (10041, 10041)")), SQLITE_OK);
        Boxes b = boxesOf("DOE", "JOHN", "M", "P1", "15/02/1970", "Dr A");
        const WorkList::SendResult r = sender().Send(b, kSent);
        QCOMPARE(r.outcome, WorkList::Outcome::Sent);
        QCOMPARE(r.accession, QStringLiteral("VD000010042"));
        // The old file is replaced, not appended to, and no second file appears.
        QCOMPARE(filesIn(m_netpix), QStringList{QStringLiteral("FUJI0042.txt")});
        QCOMPARE(readBytes(m_netpix + QStringLiteral("FUJI0042.txt")),
                 QByteArray("DOE^JOHN,M,P1,15/02/1970,Dr A,Dr A,09:07,05/03/2026,VD000010042,CR,\r\n"));
    }

    // Each row puts something at a folder that cannot take the file and gives the French reason
    // the message must state.
    void failedWriteTellsTheFolderAndSpendsTheNumbers_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing folder") << QStringLiteral("Ce dossier n'existe pas.");
        QTest::newRow("a file in the folder's place") << QStringLiteral("Ce chemin n'est pas un dossier.");
        QTest::newRow("a pipe in the folder's place") << QStringLiteral("Ce chemin n'est pas un dossier.");
        QTest::newRow("read-only folder") << QStringLiteral("Ce dossier n'est pas accessible en écriture.");
    }
    // The data tag picks what is built at the folder's place; the read-only row runs as an
    // ordinary user, since root would write through the permissions.
    void failedWriteTellsTheFolderAndSpendsTheNumbers()
    {
        QFETCH(QString, reason);
        if (reason.contains(QStringLiteral("écriture")))
            VELT_RUN_AS_ORDINARY_USER_WHEN_ROOT();
        // The folder sits under the netpix folder and does not exist until a row creates something
        // there.
        QString folder = m_netpix + QStringLiteral("sub");
        if (QByteArray(QTest::currentDataTag()).startsWith("a file"))
            writeBytes(folder, "not a folder");
        if (QByteArray(QTest::currentDataTag()).startsWith("a pipe"))
            QCOMPARE(::mkfifo(QFile::encodeName(folder).constData(), 0644), 0);
        if (reason.contains(QStringLiteral("écriture"))) {
            QVERIFY(QDir().mkpath(folder));
            // Owner read and execute only; the check below makes sure the permission actually
            // holds before relying on it.
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            QVERIFY2(!QFileInfo(folder).isWritable(), "a read-only folder stays writable");
        }
        const WorkList s(m_server->dbPath(), folder, QStringLiteral("VD"));
        Boxes b = boxesOf("NOUVEAU", "PATIENT", "O", WorkList::kNoPatientId, "01/01/2000", "");
        WorkList::SendResult r = s.Send(b, kSent);
        QCOMPARE(r.outcome, WorkList::Outcome::WriteFailed);
        QVERIFY2(r.message.contains(folder) && r.message.contains(reason), qPrintable(r.message));
        // The identifier for the new patient is drawn before the write fails and stays in the
        // boxes, so both counters read "1=1" although nothing was written.
        QCOMPARE(b.patientId, QStringLiteral("VD000000001")); // stays in the box
        QCOMPARE(counterRow(WorkList::kPatientCounter), QStringLiteral("1=1"));
        QCOMPARE(counterRow(WorkList::kAccessionCounter), QStringLiteral("1=1"));
        // A second attempt once the folder is there reuses the identifier and draws a new accession number.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (QFileInfo(folder).exists() && !QFileInfo(folder).isDir())
            QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().mkpath(folder));
        // Reusing the same boxes keeps VD000000001 as the identifier: the patient counter stays at
        // "1=1" while the accession counter moves to 2, giving FUJI0002.txt.
        r = s.Send(b, kSent);
        QCOMPARE(r.outcome, WorkList::Outcome::Sent);
        QCOMPARE(filesIn(folder), QStringList{QStringLiteral("FUJI0002.txt")});
        QCOMPARE(readBytes(folder + QStringLiteral("/FUJI0002.txt")),
                 QByteArray("NOUVEAU^PATIENT,O,VD000000001,01/01/2000,,,09:07,05/03/2026,VD000000002,CR,\r\n"));
        QCOMPARE(counterRow(WorkList::kPatientCounter), QStringLiteral("1=1"));
    }

    // Whatever lies at the file's name is replaced by the new file, never written through nor opened: a
    // link (the file it leads to stays as it was), a read-only file, an empty folder, a pipe.
    void sendReplacesWhatLiesAtTheName_data()
    {
        QTest::addColumn<QString>("leftover");
        QTest::newRow("link to a file elsewhere") << QStringLiteral("link");
        QTest::newRow("link to no file") << QStringLiteral("dangling link");
        QTest::newRow("read-only file") << QStringLiteral("read-only file");
        QTest::newRow("empty folder") << QStringLiteral("empty folder");
        QTest::newRow("pipe") << QStringLiteral("pipe");
    }
    // The leftover lies at FUJI0001.txt, the name the first accession will use.
    void sendReplacesWhatLiesAtTheName()
    {
        QFETCH(QString, leftover);
        const QString name = m_netpix + QStringLiteral("FUJI0001.txt");
        // Numbered per test, so a file from an earlier run is never taken for one this send
        // created.
        const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere%1.txt").arg(m_serial));
        if (leftover == QLatin1String("link")) {
            writeBytes(elsewhere, "another patient's file");
            // QFile::link(target, linkName): FUJI0001.txt becomes a link to the other file.
            QVERIFY(QFile::link(elsewhere, name));
        } else if (leftover == QLatin1String("dangling link")) {
            QVERIFY(QFile::link(elsewhere, name));
        } else if (leftover == QLatin1String("read-only file")) {
            writeBytes(name, "old line");
            // No write permission for the owner; replacing the entry only needs the folder to be
            // writable.
            QVERIFY(QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::ReadOther));
        } else if (leftover == QLatin1String("empty folder")) {
            QVERIFY(QDir().mkdir(name));
        } else {
            QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0644), 0);
        }
        Boxes b = boxesOf("DOE", "JOHN", "M", "P1", "15/02/1970", "");
        const WorkList::SendResult r = sender().Send(b, kSent);
        QVERIFY2(r.outcome == WorkList::Outcome::Sent, qPrintable(r.message));
        const QFileInfo written(name);
        // The result must be a regular file of its own, not the link or the folder it replaced.
        QVERIFY(written.isFile() && !written.isSymLink());
        QCOMPARE(readBytes(name), QByteArray("DOE^JOHN,M,P1,15/02/1970,,,09:07,05/03/2026,VD000000001,CR,\r\n"));
        // No temporary or renamed leftover may remain beside the new file.
        QCOMPARE(filesIn(m_netpix), QStringList{QStringLiteral("FUJI0001.txt")}); // nothing else left behind
        // The linked file keeps its content; for the dangling link, the target must never have
        // been created through it.
        if (leftover == QLatin1String("link"))
            QCOMPARE(readBytes(elsewhere), QByteArray("another patient's file"));
        else
            QVERIFY(!QFileInfo::exists(elsewhere));
    }

    // What cannot be replaced is named with the real reason, and left as it was.
    void leftoverThatStaysIsNamed_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder holding files") << QStringLiteral("Un dossier non vide porte déjà le nom du fichier (FUJI0001.txt)");
        QTest::newRow("read-only file in a read-only folder") << QStringLiteral("Ce dossier n'est pas accessible en écriture");
    }
    // The read-only row makes both the file and its folder unwritable, so it cannot be replaced;
    // the other row puts a folder holding a file at the name.
    void leftoverThatStaysIsNamed()
    {
        QFETCH(QString, reason);
        const bool readOnly = QByteArray(QTest::currentDataTag()).startsWith("read-only");
        if (readOnly)
            VELT_RUN_AS_ORDINARY_USER_WHEN_ROOT();
        const QString name = m_netpix + QStringLiteral("FUJI0001.txt");
        if (readOnly) {
            writeBytes(name, "old line");
            QVERIFY(QFile::setPermissions(name, QFileDevice::ReadOwner));
            QVERIFY(QFile::setPermissions(m_netpix, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        } else {
            QVERIFY(QDir().mkpath(name));
            writeBytes(name + QStringLiteral("/kept.txt"), "kept");
        }
        Boxes b = boxesOf("DOE", "JOHN", "M", "P1", "15/02/1970", "");
        const WorkList::SendResult r = sender().Send(b, kSent);
        // Write permission is given back before any check, since a failing check returns at once
        // and would otherwise leave an unwritable folder behind.
        QFile::setPermissions(m_netpix, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(r.outcome, WorkList::Outcome::WriteFailed);
        // The message must give the real cause, not a full disk.
        QVERIFY2(r.message.contains(reason) && !r.message.contains(QStringLiteral("disque plein")), qPrintable(r.message));
        if (readOnly)
            QCOMPARE(readBytes(name), QByteArray("old line"));
        else
            QCOMPARE(readBytes(name + QStringLiteral("/kept.txt")), QByteArray("kept"));
        // AllEntries also counts folders, links and temporary files, so the only entry left must
        // be the untouched leftover.
        QCOMPARE(QDir(m_netpix).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("FUJI0001.txt")});
    }

    // ---- Practitioner file ---------------------------------------------------------------------------
    void practitionerFileRoundTrip()
    {
        const QString path = frmWorkList::PractitionerFile();
        QStringList names;
        QCOMPARE(WorkList::ReadPractitioners(path, &names), WorkList::ListRead::Missing);
        writeBytes(path, "Dr \xC9lise\r\nDr Zo\xE9\r\n");
        QCOMPARE(WorkList::ReadPractitioners(path, &names), WorkList::ListRead::Read);
        QCOMPARE(names, (QStringList{QStringLiteral("Dr Élise"), QStringLiteral("Dr Zoé")}));
        // Duplicates are written as given; nothing is merged on writing.
        QVERIFY(WorkList::WritePractitioners(path, {QStringLiteral("Dr Ève"), QStringLiteral("Dr Ève")}));
        QCOMPARE(readBytes(path), QByteArray("Dr \xC8ve\r\nDr \xC8ve\r\n"));
    }

    // The practitioner file is read within bounds: a pipe or a device is not read (a pipe froze the form,
    // a link to /dev/zero filled the memory), a file beyond the bounds is read up to them.
    void practitionerFileWithinBounds_data()
    {
        // Each row gives what ReadPractitioners must return (as an int), how many names it yields,
        // and what the form's closing leaves behind.
        QTest::addColumn<ListSetup>("setup"); // puts something at the list's place (path), given a file elsewhere
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("names");
        QTest::addColumn<AtClosing>("closing");
        // The enum is passed as an int since WorkList::ListRead is not declared as a meta-type in
        // this file.
        const auto row = [](const char *name, const ListSetup &setup, WorkList::ListRead read, int names, AtClosing closing) {
            QTest::newRow(name) << setup << int(read) << names << closing;
        };
        // A pipe would block a reader forever, so it is refused and reads no names; at closing it
        // is replaced by an empty regular file.
        row("pipe", [](const QString &path, const QString &) { QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0); },
            WorkList::ListRead::Refused, 0, AtClosing::AnEmptyFile);
        // A device reached through a link is refused too; /dev/zero would never end.
        row("link to /dev/zero", [](const QString &path, const QString &) { QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path)); },
            WorkList::ListRead::Refused, 0, AtClosing::AnEmptyFile);
        row("folder", [](const QString &path, const QString &) { QVERIFY(QDir().mkdir(path)); }, WorkList::ListRead::Refused, 0,
            AtClosing::AnEmptyFile);
        // A link to a real list is followed: two names are read, and at closing the shared file is
        // written, sorted, while the link stays.
        row("link to a list",
            [](const QString &path, const QString &shared) {
                writeBytes(shared, "Dr B\r\nDr A\r\n");
                QVERIFY(QFile::link(shared, path));
            },
            WorkList::ListRead::Read, 2, AtClosing::TheSharedListWritten);
        // The list stops at kMaxPractitioners names and reports Cut; a list cut on reading is left
        // untouched at closing, so no names are lost.
        row("more names than the bound",
            [](const QString &path, const QString &) {
                QByteArray bytes;
                for (int i = 0; i < WorkList::kMaxPractitioners + 100; ++i)
                    bytes += "Dr " + QByteArray::number(i) + "\r\n";
                writeBytes(path, bytes);
            },
            WorkList::ListRead::Cut, WorkList::kMaxPractitioners, AtClosing::Unchanged);
        // One line longer than kPractitionerFileBytes: only the short first line is read and the
        // result is Cut.
        row("one line beyond the size bound",
            [](const QString &path, const QString &) {
                writeBytes(path, "Dr A\r\n" + QByteArray(WorkList::kPractitionerFileBytes, 'x') + "\r\n");
            },
            WorkList::ListRead::Cut, 1, AtClosing::Unchanged);
    }
    void practitionerFileWithinBounds()
    {
        QFETCH(ListSetup, setup);
        QFETCH(int, read);
        QFETCH(int, names);
        QFETCH(AtClosing, closing);
        const QString path = frmWorkList::PractitionerFile();
        const QString shared = m_dir.filePath(QStringLiteral("shared%1.txt").arg(m_serial));
        // A failed check inside the setup lambda returns only from the lambda, so the test stops
        // here explicitly.
        setup(path, shared);
        if (QTest::currentTestFailed())
            return;
        QStringList got;
        QCOMPARE(int(WorkList::ReadPractitioners(path, &got)), read);
        QCOMPARE(got.size(), names);

        // The form opens on what was read; at its closing a list cut at the bounds is left as it was, a
        // pipe, a device link or an empty folder is replaced by a list file, a shared list reached by a link
        // is written there.
        const QByteArray before = closing == AtClosing::Unchanged ? readBytes(path) : QByteArray();
        {
            // Combo1[6] holds the practitioner list; the scope makes the form close and be
            // destroyed before the file is inspected.
            frmWorkList form(nullptr);
            QCOMPARE(form.Combo1[6]->count(), names);
            form.Button2_Click();
        }
        switch (closing) {
        case AtClosing::Unchanged:
            QCOMPARE(readBytes(path), before);
            break;
        case AtClosing::TheSharedListWritten:
            QVERIFY(QFileInfo(path).isSymLink());
            QCOMPARE(readBytes(shared), QByteArray("Dr A\r\nDr B\r\n"));
            break;
        case AtClosing::AnEmptyFile:
            QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
            QCOMPARE(readBytes(path), QByteArray());
            break;
        }
        // The device is still a device: the closing neither wrote through the link nor replaced
        // /dev/zero.
        QVERIFY(QFileInfo(QStringLiteral("/dev/zero")).exists() && !QFileInfo(QStringLiteral("/dev/zero")).isFile());
    }

    // Thousands of names are listed in one sort, in the French order, equal names kept in the file's order.
    void practitionerListSortsOnce()
    {
        // In French order, case and accents do not separate names at first: "Dr ADAM", "Dr Adam"
        // and "dr adam" stay in their input order, Éloi comes before Émile, and Zoé comes last.
        QStringList names{QStringLiteral("dr Émile"), QStringLiteral("Dr ADAM"), QStringLiteral("Dr Zoé"), QStringLiteral("Dr Adam"),
                          QStringLiteral("Dr Éloi"), QStringLiteral("dr adam")};
        WorkList::SortPractitioners(names);
        QCOMPARE(names, (QStringList{QStringLiteral("Dr ADAM"), QStringLiteral("Dr Adam"), QStringLiteral("dr adam"),
                                     QStringLiteral("Dr Éloi"), QStringLiteral("dr Émile"), QStringLiteral("Dr Zoé")}));
        QByteArray bytes;
        // kMaxPractitioners names written from largest to smallest and padded to five digits, so
        // their sorted order equals their numeric order.
        for (int i = WorkList::kMaxPractitioners; i > 0; --i)
            bytes += "Dr " + QByteArray::number(i).rightJustified(5, '0') + "\r\n";
        writeBytes(frmWorkList::PractitionerFile(), bytes);
        frmWorkList form(nullptr);
        QCOMPARE(form.Combo1[6]->count(), WorkList::kMaxPractitioners);
        QCOMPARE(form.Combo1[6]->itemText(0), QStringLiteral("Dr 00001"));
        QCOMPARE(form.Combo1[6]->itemText(WorkList::kMaxPractitioners - 1), QStringLiteral("Dr %1").arg(WorkList::kMaxPractitioners, 5, 10, QLatin1Char('0')));
        // With no remembered practitioner, the form selects the first name in the sorted list.
        QCOMPARE(form.Combo1[6]->currentText(), QStringLiteral("Dr 00001"));
        form.Button2_Click();
    }

    // ---- The form ------------------------------------------------------------------------------------
    void formOpensOnThePatient()
    {
        storePatient(QStringLiteral("P0002"), QByteArray("LEF\xC8VRE^C\xC9LINE"), QStringLiteral("F"), QStringLiteral("19810930"));
        writeBytes(frmWorkList::PractitionerFile(), "Dr Zo\xE9\r\ndr b\xE9rard\r\nDr Adam\r\n");
        DataControl patient;
        // The third argument is the remembered practitioner, which the form selects when it is
        // listed.
        frmWorkList form(&openPatient(patient, QStringLiteral("P0002")), nullptr, QStringLiteral("Dr Zoé"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // With a patient prefilled, the focus goes to the send button.
        QTRY_COMPARE(QApplication::focusWidget(), form.Button3);
        QCOMPARE(form.Label1->text(), QStringLiteral("Envoi vers la WorkList..."));
        QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(form.Text1[0]->text(), QStringLiteral("LEFÈVRE"));
        QCOMPARE(form.Text1[1]->text(), QStringLiteral("CÉLINE"));
        QCOMPARE(form.Combo1[8]->currentText(), QStringLiteral("F"));
        QCOMPARE(form.Text1[4]->text(), QStringLiteral("P0002"));
        // The identifier box is read-only, so an identifier from the server cannot be edited.
        QVERIFY(form.Text1[4]->isReadOnly());
        QCOMPARE(form.Text1[5]->text(), QStringLiteral("30/09/1981"));
        QVERIFY(form.Text1[7]->isHidden());
        QStringList items;
        for (int i = 0; i < form.Combo1[6]->count(); ++i)
            items.append(form.Combo1[6]->itemText(i));
        // The file's order was Zoé, bérard, Adam; the form shows it sorted, with case and accents
        // not deciding the order.
        QCOMPARE(items, (QStringList{QStringLiteral("Dr Adam"), QStringLiteral("dr bérard"), QStringLiteral("Dr Zoé")}));
        QCOMPARE(form.Combo1[6]->currentText(), QStringLiteral("Dr Zoé"));
        QCOMPARE(form.Command1->toolTip(), QStringLiteral("Ajouter un praticien..."));
        QCOMPARE(form.Button3->toolTip(), QStringLiteral("Envoyer vers la WorkList NetPix..."));
        QCOMPARE(form.Button2->toolTip(), QStringLiteral("Quitter ..."));

        // "+" adds a name at its sorted place, also when it is there already; Cancel adds nothing.
        QList<MsgBox::InputRequest> asked;
        QString answer = QStringLiteral("Dr Adam");
        // The handler replaces the input dialog, records each request and returns the current
        // answer; an empty answer stands for Cancel.
        MsgBox::SetInputHandler([&](const MsgBox::InputRequest &r) {
            asked.append(r);
            return answer;
        });
        QTest::mouseClick(form.Command1, Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].prompt, QStringLiteral("Saisir le nom du praticien"));
        QCOMPARE(asked[0].title, QStringLiteral("Nouveau Praticien"));
        QCOMPARE(asked[0].proposed, QString());
        // The duplicate "Dr Adam" is added anyway, and becomes the selection.
        QCOMPARE(form.Combo1[6]->count(), 4);
        QCOMPARE(form.Combo1[6]->currentText(), QStringLiteral("Dr Adam"));
        answer.clear();
        QTest::mouseClick(form.Command1, Qt::LeftButton);
        QCOMPARE(form.Combo1[6]->count(), 4);
        answer = QStringLiteral("Dr Camus");
        QTest::mouseClick(form.Command1, Qt::LeftButton);
        // In the order Adam, Adam, bérard, Camus, Zoé, "Dr Camus" lands at index 3.
        QCOMPARE(form.Combo1[6]->currentIndex(), 3);

        // Quit: the list is written back in its order and the practitioner remembered; nothing is sent.
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected));
        // The file is written back in the list's sorted order, duplicates included, as
        // Windows-1252 with CRLF.
        QCOMPARE(readBytes(frmWorkList::PractitionerFile()), QByteArray("Dr Adam\r\nDr Adam\r\ndr b\xE9rard\r\nDr Camus\r\nDr Zo\xE9\r\n"));
        QCOMPARE(form.LastWorklistPractitioner(), QStringLiteral("Dr Camus"));
        QVERIFY(filesIn(m_netpix).isEmpty());
        // Quitting raises no message box.
        QVERIFY(m_boxes.isEmpty());
    }

    void formOpensEmpty_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("practitioner");
        // The practitioner expected: none without a file; the first sorted name when nothing is
        // remembered; the remembered name when it is listed; empty when it is no longer listed.
        QTest::newRow("no practitioner file") << QByteArray() << "" << "";
        QTest::newRow("first entry") << QByteArray("Dr B\r\nDr A\r\n") << "" << "Dr A";
        QTest::newRow("remembered") << QByteArray("Dr B\r\nDr A\r\n") << "Dr B" << "Dr B";
        QTest::newRow("remembered no longer listed") << QByteArray("Dr B\r\nDr A\r\n") << "Dr C" << "";
    }
    void formOpensEmpty()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, remembered);
        QFETCH(QString, practitioner);
        if (!file.isEmpty())
            writeBytes(frmWorkList::PractitionerFile(), file);
        DataControl patient;
        // "Quenvale" has no row, so the form opens as if for a new patient.
        frmWorkList form(&openPatient(patient, QStringLiteral("Quenvale")), nullptr, remembered);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // With no patient, the focus starts on the family name box.
        QTRY_COMPARE(QApplication::focusWidget(), form.Text1[0]);
        QCOMPARE(form.Text1[0]->text(), QString());
        QCOMPARE(form.Combo1[8]->currentText(), QStringLiteral("O"));
        QCOMPARE(form.Text1[4]->text(), WorkList::kNoPatientId);
        QCOMPARE(form.Combo1[6]->currentText(), practitioner);
        // A send of an incomplete form does nothing; a short birth date puts the focus on its box.
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        QVERIFY(form.isVisible());
        QTest::keyClicks(form.Text1[0], QStringLiteral("NOUVEAU"));
        QTest::keyClicks(form.Text1[1], QStringLiteral("PATIENT"));
        // "1/1/2000" is under ten characters, so the date is refused and the focus moves to its
        // box.
        QTest::keyClicks(form.Text1[5], QStringLiteral("1/1/2000"));
        form.Button3->setFocus();
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        QVERIFY(form.isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), form.Text1[5]);
        QVERIFY(filesIn(m_netpix).isEmpty());
        QCOMPARE(counterRow(WorkList::kAccessionCounter), QString());
        form.Button2_Click();
        // The remembered practitioner is whatever the form showed when it closed, empty included.
        QCOMPARE(form.LastWorklistPractitioner(), practitioner);
        // The closing writes the file, also when there was none.
        QCOMPARE(readBytes(frmWorkList::PractitionerFile()), file.isEmpty() ? QByteArray() : QByteArray("Dr A\r\nDr B\r\n"));
    }

    void formTellsCounterAndWriteFailures()
    {
        // A database never upgraded: a message, nothing drawn, nothing written, the form stays.
        RawDb db(m_server->dbPath());
        // With the counter table renamed away, the accession cannot be drawn; the patient
        // identifier is drawn first and stays in its box.
        QCOMPARE(db.exec(QStringLiteral("ALTER TABLE DICOMWLCompteur RENAME TO Gone")), SQLITE_OK);
        frmWorkList form(nullptr);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.Text1[0]->setText(QStringLiteral("NOUVEAU"));
        form.Text1[1]->setText(QStringLiteral("PATIENT"));
        form.Text1[5]->setText(QStringLiteral("01/01/2000"));
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        // Exactly one critical box, naming the missing table.
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].title, QStringLiteral("Erreur"));
        QCOMPARE(m_boxes[0].icon, MsgBox::Critical);
        QVERIFY2(m_boxes[0].text.contains(QStringLiteral("DICOMWLCompteur")), qPrintable(m_boxes[0].text));
        QVERIFY(form.isVisible());
        QCOMPARE(form.Text1[4]->text(), QStringLiteral("VD000000001")); // drawn before the failure, kept
        QVERIFY(filesIn(m_netpix).isEmpty());

        // The folder gone: its name in the message, the form stays open.
        QCOMPARE(db.exec(QStringLiteral("ALTER TABLE Gone RENAME TO DICOMWLCompteur")), SQLITE_OK);
        // With the table back and the folder gone, the next send fails on writing.
        QVERIFY(QDir(m_netpix).removeRecursively());
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        QCOMPARE(m_boxes.size(), 2);
        // The folder is named cleaned and in native separators, so the trailing '/' is dropped.
        QVERIFY2(m_boxes[1].text.contains(QDir::toNativeSeparators(QDir::cleanPath(m_netpix))), qPrintable(m_boxes[1].text));
        QVERIFY(form.isVisible());
        // The retry reused the identifier in the box, and the failed first attempt drew no
        // accession, so both counters read "1=1".
        QCOMPARE(counterRow(WorkList::kPatientCounter), QStringLiteral("1=1"));
        QCOMPARE(counterRow(WorkList::kAccessionCounter), QStringLiteral("1=1"));
        form.Button2_Click();
    }

    // A name the console would receive as '?' is refused with a message and the box to correct gets the
    // focus; a practitioner typed with "+" is listed as the line will send it, or refused likewise.
    void formAsksForALatinSpelling()
    {
        frmWorkList form(nullptr);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Set directly, since typing key by key cannot produce these characters.
        form.Text1[0]->setText(QStringLiteral("山田")); // typed through an input method
        QTest::keyClicks(form.Text1[1], QStringLiteral("TARO"));
        QTest::keyClicks(form.Text1[5], QStringLiteral("01/01/2000"));
        form.Button3->setFocus();
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].icon, MsgBox::Exclamation);
        QVERIFY2(m_boxes[0].text.contains(QStringLiteral("Veuillez l'écrire en caractères latins")), qPrintable(m_boxes[0].text));
        QVERIFY(form.isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), form.Text1[0]);
        // The identifier still shows kNoPatientId: the refusal came before any draw.
        QCOMPARE(form.Text1[4]->text(), WorkList::kNoPatientId); // no number drawn
        QCOMPARE(counterRow(WorkList::kPatientCounter), QString());
        QVERIFY(filesIn(m_netpix).isEmpty());

        QString answer = QStringLiteral("Dr 王");
        // The "+" answer is refused the same way, naming 王, and nothing is listed.
        MsgBox::SetInputHandler([&](const MsgBox::InputRequest &) { return answer; });
        QTest::mouseClick(form.Command1, Qt::LeftButton);
        QCOMPARE(m_boxes.size(), 2);
        QVERIFY2(m_boxes[1].text.contains(QStringLiteral("(王)")), qPrintable(m_boxes[1].text));
        QCOMPARE(form.Combo1[6]->count(), 0);
        answer = QStringLiteral("Dr Łukasz Żak");
        QTest::mouseClick(form.Command1, Qt::LeftButton);
        QCOMPARE(m_boxes.size(), 2);
        // A name with Latin bases is listed in the spelling the line will send, without any box
        // raised.
        QCOMPARE(form.Combo1[6]->currentText(), QStringLiteral("Dr Lukasz Zak"));
        form.Button2_Click();
        // The only name ever listed, written in that spelling.
        QCOMPARE(readBytes(frmWorkList::PractitionerFile()), QByteArray("Dr Lukasz Zak\r\n"));
    }

    // ---- The command of page 1 -----------------------------------------------------------------------
    void commandWithoutWorklistFolder()
    {
        // An empty folder setting must stop the command before the form opens.
        WriteSetting(QStringLiteral("WorkList"), QStringLiteral("FujiCheminNetpix"), QString());
        frmMain window(false);
        QVERIFY(window.Form_Load());
        window.show();
        // The survey runs at its start-up interval before the click.
        QCOMPARE(inside(window).TimerSurvey.Interval(), Startup().SurveyInterval);
        // The form would open modally inside the click: a guard closes it should it open, so that the
        // click returns either way and tells.
        bool opened = false;
        // Polls every 20 ms for an open form and closes it, so the modal click returns even if the
        // form wrongly opens, and records that it did.
        QTimer guard;
        guard.setInterval(20);
        connect(&guard, &QTimer::timeout, this, [&] {
            if (auto *f = qobject_cast<frmWorkList *>(QApplication::activeModalWidget())) {
                opened = true;
                f->Button2_Click();
            }
        });
        guard.start();
        QTest::mouseClick(inside(window).Button18, Qt::LeftButton);
        guard.stop();
        QVERIFY(!opened);
        QCOMPARE(m_boxes.size(), 1);
        // The refusal is one critical box with this exact text.
        QCOMPARE(m_boxes[0].text, QStringLiteral("La configuration de la WorkList n'est pas correcte. Veuillez vérifier"));
        QCOMPARE(m_boxes[0].title, QStringLiteral("Erreur"));
        QCOMPARE(m_boxes[0].icon, MsgBox::Critical);
        // The survey was never stopped.
        QCOMPARE(inside(window).TimerSurvey.Interval(), Startup().SurveyInterval);
    }

    void commandSendsTheSearchedPatient()
    {
        storePatient(QStringLiteral("P0002"), QByteArray("LEF\xC8VRE^C\xC9LINE"), QStringLiteral("F"), QStringLiteral("19810930"));
        storePatient(QStringLiteral("P0003"), QByteArray("MARTIN^PAUL"), QStringLiteral("M"), QStringLiteral("19700101"));
        writeBytes(frmWorkList::PractitionerFile(), "Dr Martin\r\nDr Dupont\r\n");
        frmMain window(false);
        QVERIFY(window.Form_Load());
        window.show();
        // Two ticks are needed before the names are filled.
        window.TimerSurvey_Timer();
        window.TimerSurvey_Timer(); // names filled
        // Page 1: search a name, the by-name list holds the patient.
        QTest::keyClicks(inside(window).Text1, QStringLiteral("lef"));
        QCOMPARE(inside(window).ConnPatientSeries.RecordCount(), 1);

        // The form exists only inside the modal click, so what it shows is copied here and checked
        // after the click returns.
        struct Seen {
            bool stoppedWhileOpen = false;
            QString family, id, birth;
            qint64 boxMs = -1;
            bool boxClosedBeforeForm = false;
        } seen;
        QElapsedTimer boxClock;
        whenModal<frmWorkList>([&](frmWorkList *f) {
            // The survey is stopped, interval 0, for as long as the form is open.
            seen.stoppedWhileOpen = inside(window).TimerSurvey.Interval() == 0;
            seen.family = f->Text1[0]->text();
            seen.id = f->Text1[4]->text();
            seen.birth = f->Text1[5]->text();
            // A new examination arrives while the form is open; the tick after it announces it.
            PacsSim::ImageSpec spec;
            spec.patientId = QStringLiteral("P0009");
            spec.patientName = "NOUVEL^ARRIVANT";
            spec.writeFile = false;
            m_server->Store(spec);
            f->Combo1[6]->setCurrentIndex(f->Combo1[6]->findText(QStringLiteral("Dr Martin")));
            // The confirmation box appears inside the send click; its finished signal records how
            // long it stayed and whether the form was still open when it closed.
            whenModal<frmWLOK2>([&, f](frmWLOK2 *box) {
                QCOMPARE(box->Label1->text(), QStringLiteral("Envoi vers la Worklist effectué"));
                connect(box, &QDialog::finished, f, [&, f] {
                    seen.boxMs = boxClock.elapsed();
                    seen.boxClosedBeforeForm = f->isVisible();
                });
            });
            boxClock.start(); // the box is made after the click: it cannot close before 4 s from here
            QTest::mouseClick(f->Button3, Qt::LeftButton);
        });
        QElapsedTimer total;
        total.start();
        // The click returns only once the form has closed, the confirmation box having closed
        // before it.
        QTest::mouseClick(inside(window).Button18, Qt::LeftButton);

        QVERIFY(seen.stoppedWhileOpen);
        QCOMPARE(seen.family, QStringLiteral("LEFÈVRE"));
        QCOMPARE(seen.id, QStringLiteral("P0002"));
        QCOMPARE(seen.birth, QStringLiteral("30/09/1981"));
        // The box closes by itself after at least 4000 ms, measured from before the send click.
        QVERIFY2(seen.boxMs >= 4000, qPrintable(QString::number(seen.boxMs))); // closed by itself after its 4 s
        QVERIFY(seen.boxClosedBeforeForm);
        QVERIFY(m_boxes.isEmpty());
        const QByteArray line = readBytes(m_netpix + QStringLiteral("FUJI0001.txt"));
        QVERIFY2(line.startsWith("LEF\xC8VRE^C\xC9LINE,F,P0002,30/09/1981,Dr Martin,Dr Martin,"), line.constData());
        QVERIFY(line.endsWith(",VD000000001,CR,\r\n"));
        // P0002 already had an identifier, so no patient number was drawn.
        QCOMPARE(counterRow(WorkList::kPatientCounter), QString()); // the patient had an identifier
        QCOMPARE(window.LastWorklistPractitioner(), QStringLiteral("Dr Martin"));
        // The survey runs again and has ticked once, at once.
        QCOMPARE(inside(window).TimerSurvey.Interval(), Startup().SurveyInterval);
        QCOMPARE(inside(window).Label1->text(), QStringLiteral("Réception des données en cours..."));

        // The next form opens on the practitioner chosen in this one, not on the list's first name.
        QString chosen = QStringLiteral("<not opened>");
        whenModal<frmWorkList>([&](frmWorkList *f) {
            chosen = f->Combo1[6]->currentText();
            f->Button2_Click();
        });
        // The practitioner chosen in the last form is now the remembered one.
        QTest::mouseClick(inside(window).Button18, Qt::LeftButton);
        QCOMPARE(chosen, QStringLiteral("Dr Martin"));
    }

    void commandWithEmptyListFromAnotherPage()
    {
        frmMain window(false);
        QVERIFY(window.Form_Load());
        inside(window).Text1->setText(QStringLiteral("personne"));
        // "personne" matches no patient, so the by-name list is empty.
        QCOMPARE(inside(window).ConnPatientSeries.RecordCount(), 0);
        // On this page the survey is stopped, interval 0.
        window.SelectTab(3);
        QCOMPARE(inside(window).TimerSurvey.Interval(), 0);
        QString family = QStringLiteral("<not opened>");
        whenModal<frmWorkList>([&](frmWorkList *f) {
            family = f->Text1[0]->text();
            f->Button2_Click();
        });
        // The command is called directly rather than clicked, so it works from this page too.
        window.Button18_Click();
        // With no patient found, the form opens with empty boxes.
        QCOMPARE(family, QString());
        // After the form closes, the survey runs at its interval although it was stopped before
        // the command.
        QCOMPARE(inside(window).TimerSurvey.Interval(), Startup().SurveyInterval);
        QVERIFY(filesIn(m_netpix).isEmpty());
    }
};

VELT_TEST_MAIN(TestWorklist)
#include "tst_worklist.moc"
