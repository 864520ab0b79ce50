// Merge values of a patient read from the server's database, and the codes of template mode.
#include "TestSupport.h"
#include "TestConsole.h"

#include "platform/core/DataControl.h"
#include "shared/core/MergeFields.h"

// Each test runs FillMergeFields against a fresh simulated server. Every slot first reads "old",
// so any slot the fill writes, even to an empty string, shows up as changed. In template mode,
// slot 0 is the one slot that keeps what it held.
class TestMergeFields : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Made anew in init(), so every test, and every data row, gets its own database.
    std::unique_ptr<PacsSim::Server> m_server;

    // The patient's row as the report command reads it.
    void storePatient(DataControl &control, const QByteArray &name, const QString &sex, const QString &birth)
    {
        // Stores one image record for patient "P1". Exactly one matching row must come back;
        // otherwise the QVERIFY and QCOMPARE stop the test before the fill runs.
        PacsSim::ImageSpec spec;
        spec.patientId = QStringLiteral("P1");
        spec.patientName = name;
        spec.sex = sex;
        spec.birthDate = birth;
        spec.rows = spec.columns = 16;
        // No image file is asked for here; the fill only reads the patient row.
        spec.writeFile = false;
        QVERIFY(m_server->Store(spec));
        control.setDatabaseName(m_server->dbPath());
        // The patient ID is passed as a bound value, and the same query text is reused by
        // patientMissingStillFillsTheExamination with another ID.
        control.setRecordSource(QStringLiteral("SELECT * FROM DICOMPatients WHERE PatientID = ?"), {QStringLiteral("P1")});
        QVERIFY(control.Refresh());
        QCOMPARE(control.RecordCount(), 1);
    }

    MergeSlots MergeValues; // what the fills under test write into

    // Returns the slots from one index to another, both ends included; for example slots(1, 5)
    // gives five strings and slots(9, 15) gives seven.
    QStringList slots(int from, int to) const
    {
        QStringList out;
        for (int i = from; i <= to; ++i)
            out.append(MergeValues[i]);
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_server = NewServerWithSettings(m_dir.path());
        QVERIFY(m_server);
        // Every slot is set to a non-empty marker so that each later comparison with an empty
        // string proves the fill wrote that slot.
        for (QString &v : MergeValues)
            v = QStringLiteral("old");
    }

    void reportValuesFromThePatientRow_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("birth");
        QTest::addColumn<QStringList>("expected"); // slots 1 to 5

        // The birth date is taken as the last two characters for the day, characters 5 and 6 for
        // the month and the first four for the year: "19650304" gives 04/03/1965.
        QTest::newRow("three parts, woman") << QByteArray("DURAND^MARIE^LOUISE") << "F" << "19650304"
                                            << QStringList{"DURAND", "MARIE", "04/03/1965", "Md", "Féminin"};
        // The name bytes are Latin-1, not UTF-8, and must still read back as the accented text.
        // The sex letter is matched without regard to letter case.
        QTest::newRow("Latin-1 name from the server, lower-case sex")
            << QByteArray("M\xdcLLER^J\xc9R\xd4ME") << "f" << "19650304"
            << QStringList{"MÜLLER", "JÉRÔME", "04/03/1965", "Md", "Féminin"};
        // The same accented letters as UTF-8 bytes give the same kind of result, so the fill
        // accepts either encoding of the name.
        QTest::newRow("UTF-8 name, man") << QByteArray("H\xc3\x89MON^L\xc3\x89O") << "M" << "20011231"
                                         << QStringList{"HÉMON", "LÉO", "31/12/2001", "Mr", "Masculin"};
        // With no "^", the whole name is the family name and the given name is empty. A sex other
        // than F or M leaves both the title and the sex word empty.
        QTest::newRow("family name alone, other sex") << QByteArray("SEUL") << "O" << "19650304"
                                                      << QStringList{"SEUL", "", "04/03/1965", "", ""};
        // An empty birth date gives an empty slot, not two bare slashes.
        QTest::newRow("empty values") << QByteArray() << "" << "" << QStringList{"", "", "", "", ""};
        // With six digits the day comes from the last two ("03") and the month from characters 5
        // and 6 (also "03"), so "196503" gives 03/03/1965.
        QTest::newRow("six digits of the birth date") << QByteArray("A^B") << "m" << "196503"
                                                      << QStringList{"A", "B", "03/03/1965", "Mr", "Masculin"};
        // With only "19" the month part is empty while day and year both take "19", giving
        // "19//19".
        QTest::newRow("short birth date") << QByteArray("A^B") << "F" << "19"
                                          << QStringList{"A", "B", "19//19", "Md", "Féminin"};
    }
    void reportValuesFromThePatientRow()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, sex);
        QFETCH(QString, birth);
        QFETCH(QStringList, expected);
        DataControl patient;
        storePatient(patient, name, sex, birth);
        // The examination date is passed through as given and "^" in the physician's name becomes
        // a blank. The QDate is written as dd/MM/yyyy into slot 8.
        FillMergeFields(MergeValues, false, &patient, QStringLiteral("02/01/2026"), QStringLiteral("DR^HOUSE"), QDate(2026, 1, 7));
        QCOMPARE(slots(1, 5), expected);
        QCOMPARE(slots(6, 8), (QStringList{"02/01/2026", "DR HOUSE", "07/01/2026"}));
        // In report mode slot 0 and slots 9 to 15 are cleared to empty, not left at "old".
        QCOMPARE(MergeValues[0], QString());
        QCOMPARE(slots(9, 15), QStringList(7, QString()));
    }

    void patientMissingStillFillsTheExamination()
    {
        // The query matches no row, yet Refresh succeeds, so this is the empty-result case rather
        // than the failed-query case below.
        DataControl patient;
        patient.setDatabaseName(m_server->dbPath());
        patient.setRecordSource(QStringLiteral("SELECT * FROM DICOMPatients WHERE PatientID = ?"), {QStringLiteral("none")});
        QVERIFY(patient.Refresh());
        FillMergeFields(MergeValues, false, &patient, QStringLiteral("02/01/2026"), QString(), QDate(2026, 1, 7));
        // Without a patient row, slots 1 to 5 are empty. The examination date and the day are
        // still filled, and an empty physician gives an empty slot 7.
        QCOMPARE(slots(1, 8), (QStringList{"", "", "", "", "", "02/01/2026", "", "07/01/2026"}));
        // No control at all, and a control whose query failed: the same.
        FillMergeFields(MergeValues, false, nullptr, QStringLiteral("x"), QStringLiteral("y"), QDate(2026, 1, 7));
        QCOMPARE(slots(1, 8), (QStringList{"", "", "", "", "", "x", "y", "07/01/2026"}));
        // A query on a table that does not exist makes Refresh fail. The fill must still write the
        // day into slot 8.
        patient.setRecordSource(QStringLiteral("SELECT nothing FROM nowhere"));
        QVERIFY(!patient.Refresh());
        FillMergeFields(MergeValues, false, &patient, QString(), QString(), QDate(2026, 1, 7));
        QCOMPARE(MergeValues[8], QStringLiteral("07/01/2026"));
    }

    void templateModeGivesTheCodes()
    {
        DataControl patient;
        storePatient(patient, "DURAND^MARIE", QStringLiteral("F"), QStringLiteral("19650304"));
        // Template mode must not touch slot 0, so a marker is put there to check it.
        MergeValues[0] = QStringLiteral("kept");
        FillMergeFields(MergeValues, true, &patient, QStringLiteral("02/01/2026"), QStringLiteral("DR"));
        // Some codes carry a trailing blank and "#pp" does not; the comparison checks each
        // exactly. Slots 9 to 15 are cleared here too.
        QCOMPARE(slots(0, 8), (QStringList{"kept", "#pn ", "#pp", "#pd ", "#pg ", "#ps ", "#de ", "#me ", "#dj "}));
        QCOMPARE(slots(9, 15), QStringList(7, QString()));
        // Template mode needs no patient control at all: with nullptr the codes are still written.
        FillMergeFields(MergeValues, true, nullptr, QString(), QString());
        QCOMPARE(MergeValues[2], QStringLiteral("#pp"));
    }
};

VELT_TEST_MAIN(TestMergeFields)
#include "tst_mergefields.moc"
