// The settings copies, the settings dialog, the wait boxes and the About box, driven through their widgets.
#include "TestStartup.h"
#include "TestSupport.h"
#include "TestMsgBox.h"

#include "console/frmAbout.h"
#include "platform/core/MsgBox.h"
#include "platform/MsgBoxDialogs.h"
#include "platform/Printers.h"
#include "shared/core/Globals.h"
#include "shared/core/Settings.h"
#include "shared/WaitBoxes.h"
#include "shared/frmOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <stdexcept>

namespace {

// Default that stored() passes to ReadSetting, so a key never written reads as this marker and is
// told apart from a key stored as empty text; dialogShowsWhatIsInEffect_data also uses it to mean
// "write nothing".
const QString kAbsent = QStringLiteral("<absent>");

// One entry of the settings store as the tests write and compare it: the section name, the key
// name and the value as text.
struct Stored {
    QString section, key, value;
};

// Removes every key from the settings file, so each test starts from an empty store; init calls it
// before anything else.
void clearStore()
{
    // Opens the INI store in user scope with kSettingsApplication as both organisation and
    // application name. dialogWritesOnlyKeysTheLoadsRead lists the dialog's keys from this same
    // store, so the keys the dialog writes are the ones cleared here.
    QSettings s(QSettings::IniFormat, QSettings::UserScope, kSettingsApplication, kSettingsApplication);
    s.clear();
    // sync() writes the cleared state to the file at once, so a later reader opening the file
    // finds no keys left from an earlier test.
    s.sync();
}

void store(const QList<Stored> &values)
{
    // Writes the entries in list order through the program's own WriteSetting; an empty list
    // writes nothing, which the rows use to mean an empty store.
    for (const auto &v : values)
        WriteSetting(v.section, v.key, v.value);
}

QString stored(const QString &section, const QString &key)
{
    // Reads through the program's ReadSetting with kAbsent as default, so an absent key is unequal
    // to every expected value except kAbsent itself.
    return ReadSetting(section, key, kAbsent);
}

QVariant copyNamed(const QString &name)
{
    // Maps a row's copy name to a reader of that field in the settings object now in effect.
    // Settings() is called inside each lambda, not once, so the lookup follows whichever
    // SettingsOwner is current, including one re-created by m_settings.emplace(). Integer fields
    // are cast to int so they compare equal to QVariant(int) in the rows, e.g. a qint16 WindowLeft
    // of -60 against QVariant(-60).
    static const QHash<QString, std::function<QVariant()>> copies = {
        {"ConquestDbPath", [] { return QVariant(Settings().ConquestDbPath); }},
        {"ConquestImageDir", [] { return QVariant(Settings().ConquestImageDir); }},
        {"WatchedImageDir", [] { return QVariant(Settings().WatchedImageDir); }},
        {"PrintHeader", [] { return QVariant(Settings().PrintHeader); }},
        {"PrintInverse", [] { return QVariant(Settings().PrintInverse); }},
        {"WindowPosition", [] { return QVariant(int(Settings().WindowPosition)); }},
        {"WindowLeft", [] { return QVariant(int(Settings().WindowLeft)); }},
        {"WindowTop", [] { return QVariant(int(Settings().WindowTop)); }},
        {"AlwaysOnTop", [] { return QVariant(Settings().AlwaysOnTop); }},
        {"PrintLabels", [] { return QVariant(Settings().PrintLabels); }},
        {"ImagePrinterName", [] { return QVariant(Settings().ImagePrinterName); }},
        {"LabelPrinterName", [] { return QVariant(Settings().LabelPrinterName); }},
        {"ReportPrinterName", [] { return QVariant(Settings().ReportPrinterName); }},
        {"LabelFormat", [] { return QVariant(int(Settings().LabelFormat)); }},
        {"LabelCount", [] { return QVariant(int(Settings().LabelCount)); }},
        {"LabelAutoPrint", [] { return QVariant(Settings().LabelAutoPrint); }},
        {"NetPixExportPath", [] { return QVariant(Settings().NetPixExportPath); }},
        {"PractitionerInitials", [] { return QVariant(Settings().PractitionerInitials); }},
    };
    // For a name not in the table, QHash::value returns an empty std::function, and calling it
    // throws std::bad_function_call, so every copy column in the rows must name an entry here.
    return copies.value(name)();
}

// Every key the dialog writes, with what an empty store leads OK to write.
const QList<Stored> kFirstRunSave = {
    {"Conquest", "ConquestPath", ""},
    {"Conquest", "ConquestImagePath", ""},
    {"Print", "Entete", ""},
    {"Print", "Inverse", "0"},
    {"Print", "IsEtiquette", "0"},
    {"Print", "EtiquetteAutoPrint", "0"},
    {"Print", "ImagePrinter", "Imprimante Test"},
    {"Print", "EtiquettePrinter", "Imprimante Test"},
    {"Print", "CR_Printer", "Imprimante Test"},
    {"Print", "NbEtiquette", "1"},
    {"WorkList", "FujiCheminNetpix", ""},
    {"WorkList", "FujiPraticien", "VD"},
    {"Print", "FormatEtiquette", "1"},
    {"Windows", "Position", "0"},
    {"Windows", "LetOnTop", "1"},
};

// A store filled with values other than the defaults, including greyed check boxes and a printer since removed.
const QList<Stored> kCustomStore = {
    {"Conquest", "ConquestPath", "C:\\Conquest\\dbase\\conquestpacs_s.mdb"},
    {"Conquest", "ConquestImagePath", "E:\\images\\"},
    {"Print", "Entete", "Cabinet de radiologie"},
    {"Print", "Inverse", "2"},
    {"Print", "IsEtiquette", "1"},
    {"Print", "EtiquetteAutoPrint", "1"},
    {"Print", "ImagePrinter", "Laser A"},
    {"Print", "EtiquettePrinter", "Ancienne imprimante"},
    {"Print", "CR_Printer", "Etiqueteuse"},
    {"Print", "NbEtiquette", "4"},
    {"WorkList", "FujiCheminNetpix", "\\\\netpix\\wl\\"},
    {"WorkList", "FujiPraticien", "AB"},
    {"Print", "FormatEtiquette", "0"},
    {"Windows", "Position", "4"},
    {"Windows", "LetOnTop", "0"},
};

// What the user does in the settings dialog before OK.
using DialogEdit = std::function<void(frmOptions &)>;

// findText returns -1 for a text the list does not hold, and setCurrentIndex(-1) then selects
// nothing rather than keeping the earlier choice.
void choose(QComboBox *list, const QString &entry)
{
    list->setCurrentIndex(list->findText(entry));
}

} // namespace

// Registers the std::function alias with Qt's meta-type system so that
// QTest::addColumn<DialogEdit> and QFETCH can carry one edit per row; the macro has to stand at
// global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(DialogEdit)

class DialogsTest : public QObject
{
    Q_OBJECT

    BoxRecorder m_boxes;
    // Every request the ChooseFile seam receives, in order; tests check how many there were and
    // the proposed name and filters of the first.
    QList<frmOptions::FileRequest> m_fileRequests;
    // What the ChooseFile seam hands back: a path stands for a file the user picked, an empty
    // optional for a cancelled choice; init empties it before each test.
    std::optional<QString> m_chosenFile;
    std::optional<SettingsOwner> m_settings; // each test's own: empty text, false and 0 until a load

private Q_SLOTS:
    // Runs before every test function and every data row, rebuilding all state that a test may
    // change, so no test depends on the order in which tests run.
    void init()
    {
        // The store is cleared before the new SettingsOwner is made, so no earlier test's keys can
        // reach a load.
        clearStore();
        // emplace destroys the previous test's owner and builds a fresh one, whose copies stay
        // empty text, false and 0 until a load fills them.
        m_settings.emplace();
        // The start-up printer is what the printer lists select and what the copies fall back to
        // when no printer key is stored, as kFirstRunSave and settingsCopies expect.
        TestSupport::ChangeStartup([&](StartupConstants &s) { s.DefaultPrinterName = QStringLiteral("Imprimante Test"); });
        // Tests that switch to the viewer edition do so through ScopedStartup; setting the full
        // edition here again keeps every later test on it.
        TestSupport::ChangeStartup([&](StartupConstants &s) { s.IsViewerEdition = false; });
        m_fileRequests.clear();
        m_chosenFile.reset();
        // Message boxes go to the recorder m_boxes instead of the screen; messageLinesKeptWhole
        // replaces the handler, and this call restores it for the next test.
        m_boxes.Listen();
        // Installed printers as the dialog sees them, in this order; firstOpeningWithEmptyStore
        // checks that each printer list holds exactly these entries in this order.
        Printers::TestSeams().InstalledNames = [] {
            return QStringList{QStringLiteral("Laser A"), QStringLiteral("Imprimante Test"), QStringLiteral("Etiqueteuse")};
        };
        // Replaces the file chooser: the request is recorded and the answer is whatever the test
        // put in m_chosenFile, so browsing never opens a real dialog.
        frmOptions::TestSeams().ChooseFile = [this](QWidget *, const frmOptions::FileRequest &request) {
            m_fileRequests << request;
            return m_chosenFile;
        };
    }

    // ---- Settings copies ----

    void settingsCopies_data()
    {
        // Each row stores some keys, runs one of the two loads and names a copy together with the
        // value it must then hold.
        QTest::addColumn<QList<Stored>>("values");
        QTest::addColumn<bool>("reload");
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QVariant>("expected");

        // Each row in the loop is added once per load, start-up and reload, because both loads
        // must agree on these keys: 16 rows give 32. The count rows expect the leading number
        // after blanks, rounded half to even, so "  2.5 étiquettes" gives 2 and "3.5" gives 4;
        // text with no number such as "oui" reads as no, and a stored 2 reads as yes for all four
        // check-box keys.
        for (bool reload : {false, true}) {
            const char *load = reload ? "reload" : "start-up";
            // addRow returns a reference to the new row; taking its address lets each line below
            // stream its columns as *row(...) << ..., with the load prefixed to the row name, e.g.
            // "reload: 3.5 rounds to 4".
            auto row = [&](const char *name) { return &QTest::addRow("%s: %s", load, name); };
            *row("stored 2 for Inverse reads yes") << QList<Stored>{{"Print", "Inverse", "2"}} << reload << "PrintInverse" << QVariant(true);
            *row("stored 2 for LetOnTop reads yes") << QList<Stored>{{"Windows", "LetOnTop", "2"}} << reload << "AlwaysOnTop" << QVariant(true);
            *row("stored 2 for IsEtiquette reads yes") << QList<Stored>{{"Print", "IsEtiquette", "2"}} << reload << "PrintLabels" << QVariant(true);
            *row("stored 2 for EtiquetteAutoPrint reads yes") << QList<Stored>{{"Print", "EtiquetteAutoPrint", "2"}} << reload << "LabelAutoPrint" << QVariant(true);
            *row("text without a number reads no") << QList<Stored>{{"Print", "Inverse", "oui"}} << reload << "PrintInverse" << QVariant(false);
            *row("empty NbEtiquette gives one label, as the dialog shows") << QList<Stored>{{"Print", "NbEtiquette", ""}} << reload << "LabelCount" << QVariant(1);
            *row("NbEtiquette without an entry gives one label") << QList<Stored>{{"Print", "NbEtiquette", "7"}} << reload << "LabelCount" << QVariant(1);
            *row("absent NbEtiquette gives 1") << QList<Stored>{} << reload << "LabelCount" << QVariant(1);
            *row("leading number after blanks, half to even") << QList<Stored>{{"Print", "NbEtiquette", "  2.5 étiquettes"}} << reload << "LabelCount" << QVariant(2);
            *row("3.5 rounds to 4") << QList<Stored>{{"Print", "NbEtiquette", "3.5"}} << reload << "LabelCount" << QVariant(4);
            *row("empty FujiPraticien stays empty") << QList<Stored>{{"WorkList", "FujiPraticien", ""}} << reload << "PractitionerInitials" << QVariant(QString());
            *row("absent FujiPraticien gives VD") << QList<Stored>{} << reload << "PractitionerInitials" << QVariant(QStringLiteral("VD"));
            *row("absent printer gives the start-up printer") << QList<Stored>{} << reload << "ReportPrinterName" << QVariant(QStringLiteral("Imprimante Test"));
            *row("absent EtiquetteAutoPrint reads no, as the dialog shows") << QList<Stored>{} << reload << "LabelAutoPrint" << QVariant(false);
            *row("absent LetOnTop reads yes") << QList<Stored>{} << reload << "AlwaysOnTop" << QVariant(true);
            *row("ImagePath is read") << QList<Stored>{{"Image", "ImagePath", "D:\\Photos"}} << reload << "WatchedImageDir" << QVariant(QStringLiteral("D:\\Photos"));
        }
        // These rows stay outside the loop because the loads differ on the window edges: only the
        // reload reads them, so after the start-up load WindowLeft and WindowTop keep their
        // initial 0 even with a value stored.
        QTest::newRow("start-up: absent FormatEtiquette gives 1") << QList<Stored>{} << false << "LabelFormat" << QVariant(1);
        QTest::newRow("reload: absent FormatEtiquette gives 1") << QList<Stored>{} << true << "LabelFormat" << QVariant(1);
        QTest::newRow("start-up: PositionLeft not read") << QList<Stored>{{"Windows", "PositionLeft", "-60"}} << false << "WindowLeft" << QVariant(0);
        QTest::newRow("start-up: PositionTop not read") << QList<Stored>{{"Windows", "PositionTop", "450"}} << false << "WindowTop" << QVariant(0);
        QTest::newRow("reload: PositionLeft read") << QList<Stored>{{"Windows", "PositionLeft", "-60"}} << true << "WindowLeft" << QVariant(-60);
        QTest::newRow("reload: PositionTop read") << QList<Stored>{{"Windows", "PositionTop", "450"}} << true << "WindowTop" << QVariant(450);
    }

    // Runs one row on the fresh owner from init, so a copy that the row leaves unstored keeps its
    // empty state unless the chosen load gives it a default.
    void settingsCopies()
    {
        QFETCH(QList<Stored>, values);
        QFETCH(bool, reload);
        QFETCH(QString, copy);
        QFETCH(QVariant, expected);
        // Keys are written before the load, because a load reads the store only as it stands at
        // that moment.
        store(values);
        // ReloadSettings also reads PositionLeft and PositionTop; LoadSettings, the start-up load,
        // leaves them alone.
        if (reload)
            ReloadSettings();
        else
            LoadSettings();
        // Compared through copyNamed, so the QVariant types must agree too: an int row value
        // against an int copy, a QString against a QString.
        QCOMPARE(copyNamed(copy), expected);
    }

    // A load fills the object in effect only; an owner made inside another starts empty, and when it goes
    // the outer object is in effect again with what it held.
    void settingsOwnersNest()
    {
        // Both keys are in the store before the outer reload, so the outer copy holds this
        // database path and a left edge of -60.
        store({{"Windows", "PositionLeft", "-60"}, {"Conquest", "ConquestPath", "/srv/pacs/conquest.db3"}});
        ReloadSettings();
        // A reference to the object in effect now, the one m_settings owns; it is compared by
        // address below to see which object Settings() returns.
        AppSettings &outer = Settings();
        {
            // A second owner makes its own object the one in effect, starting empty while the
            // outer object keeps its values.
            SettingsOwner inner;
            QVERIFY(&Settings() != &outer);
            QCOMPARE(Settings().ConquestDbPath, QString());
            QCOMPARE(Settings().WindowLeft, qint16(0));
            // Overwrites the database path in the store; only the inner object is loaded
            // afterwards, so the outer one keeps the old path, as checked below.
            store({{"Conquest", "ConquestPath", "/mnt/other.db3"}});
            LoadSettings(); // the start-up load does not read PositionLeft: 0 stays
            QCOMPARE(Settings().ConquestDbPath, QStringLiteral("/mnt/other.db3"));
            QCOMPARE(Settings().WindowLeft, qint16(0));
            QCOMPARE(outer.ConquestDbPath, QStringLiteral("/srv/pacs/conquest.db3"));
        }
        // Once inner goes out of scope, the outer object is in effect again, at the same address
        // and with its earlier values, the -60 included.
        QCOMPARE(&Settings(), &outer);
        QCOMPARE(Settings().ConquestDbPath, QStringLiteral("/srv/pacs/conquest.db3"));
        QCOMPARE(Settings().WindowLeft, qint16(-60));
    }

    // ---- Settings dialog ----

    void firstOpeningWithEmptyStore()
    {
        {
            // Built on the empty store from init, with the start-up printer set to "Imprimante
            // Test".
            frmOptions dialog;
            // The dialog counts as an open modal window from its construction onwards, before any
            // show().
            QVERIFY(ModalWindowOpen());
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Configuration..."));
            QCOMPARE(dialog.size(), QSize(560, 328));

            // Text11 is the database path, Text2 the image folder, Text4 the print header and
            // Text1[1] the export path, as the rows of everyControlReachesItsCopy_data show by the
            // keys each one writes; an empty store leaves all four empty.
            for (QLineEdit *box : {dialog.Text11, dialog.Text2, dialog.Text4, dialog.Text1[1]})
                QCOMPARE(box->text(), QString());
            // Text1[10] holds the practitioner initials; an absent key gives "VD", the same
            // default the copies take in settingsCopies.
            QCOMPARE(dialog.Text1[10]->text(), QStringLiteral("VD"));
            QCOMPARE(dialog.Check2->text(), QStringLiteral("Toujours visible"));
            // Always-on-top is ticked with no key stored, matching the copy's default of yes.
            QCOMPARE(dialog.Check2->checkState(), Qt::Checked);
            QCOMPARE(dialog.Check1->checkState(), Qt::Unchecked);
            QCOMPARE(dialog.Check3->checkState(), Qt::Unchecked);
            QCOMPARE(dialog.Check4->checkState(), Qt::Unchecked);
            // isEnabledTo judges Frame2 relative to its page only; the page itself is disabled
            // while its tab is not current, so plain isEnabled would be false whatever the label
            // switch says.
            QVERIFY(!dialog.Frame2->isEnabledTo(dialog.picOptions[1]));
            // Check3, the label switch, is hidden only in the viewer edition, as
            // viewerEditionKeepsLabelSettings shows.
            QVERIFY(!dialog.Check3->isHidden());
            QVERIFY(!dialog.Option2[0]->isChecked());
            // With no FormatEtiquette stored the second label type is selected, matching the copy
            // default of 1.
            QVERIFY(dialog.Option2[1]->isChecked());
            QCOMPARE(dialog.Option2[1]->text(), QStringLiteral("Date, Nom Prénom"));
            QCOMPARE(dialog.Combo2->currentText(), QStringLiteral("1"));
            // With no Position key the first placement option is selected, and OK stores Position
            // 0, as kFirstRunSave expects.
            QVERIFY(dialog.Option1[0]->isChecked());

            const QStringList installed{"Laser A", "Imprimante Test", "Etiqueteuse"};
            // Lists 0 to 2 hold the image, label and report printers; each selects the start-up
            // printer and lists the installed printers in the seam's order with nothing added.
            for (int i : {0, 1, 2}) {
                QCOMPARE(dialog.Combo1[i]->currentText(), QStringLiteral("Imprimante Test"));
                QStringList entries;
                for (int e = 0; e < dialog.Combo1[i]->count(); ++e)
                    entries << dialog.Combo1[i]->itemText(e);
                QCOMPARE(entries, installed);
            }
            // The fourth list shows one fixed entry and is disabled, and no key in kFirstRunSave
            // comes from it.
            QCOMPARE(dialog.Combo1[3]->currentText(), QStringLiteral("Fuji NetPix"));
            QVERIFY(!dialog.Combo1[3]->isEnabled());

            // The first tab's page is in place, the others out of sight and disabled.
            QCOMPARE(dialog.tbsOptions->currentIndex(), 0);
            // Pages are switched by position and enabled state: the current one sits at x 14, the
            // others at x -1400 and disabled; ctrlTab checks the same after each switch.
            QCOMPARE(dialog.picOptions[0]->x(), 14);
            QVERIFY(dialog.picOptions[0]->isEnabled());
            for (int i : {1, 2, 3}) {
                QCOMPARE(dialog.picOptions[i]->x(), -1400);
                QVERIFY(!dialog.picOptions[i]->isEnabled());
            }

            // OK accepts and closes the dialog, so no modal window remains even while the dialog
            // object still exists.
            dialog.cmdOK->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(!ModalWindowOpen());
        }
        QVERIFY(!ModalWindowOpen());

        // Each key is compared with what an empty store leads OK to write; on failure the message
        // shows the key and what was actually stored.
        for (const auto &v : kFirstRunSave)
            QVERIFY2(stored(v.section, v.key) == v.value, qPrintable(v.key + " = " + stored(v.section, v.key)));
        // No main window: its edges are not written.
        QCOMPARE(stored("Windows", "PositionLeft"), kAbsent);
        QCOMPARE(stored("Windows", "PositionTop"), kAbsent);

        // The copies were reloaded: automatic labels off, as the dialog showed them.
        QCOMPARE(Settings().LabelAutoPrint, false);
        // These values come from the reload after OK, not from the fresh owner, whose copies would
        // read 0 and false; a format of 1, a count of 1 and always-on-top true show that the
        // reload ran.
        QCOMPARE(Settings().LabelFormat, qint16(1));
        QCOMPARE(Settings().LabelCount, qint16(1));
        QCOMPARE(Settings().AlwaysOnTop, true);
        QCOMPARE(Settings().PractitionerInitials, QStringLiteral("VD"));
        QCOMPARE(Settings().LabelPrinterName, QStringLiteral("Imprimante Test"));
    }

    // No printer current at start-up: the lists add no blank entry and choose nothing; they ask for
    // a choice, or say that no printer is installed. OK then stores no printer.
    void printerListsWithoutADefaultPrinter_data()
    {
        // installed feeds the printer seam; hint is the placeholder text each printer list must
        // show while nothing is selected.
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("hint");
        QTest::newRow("printers installed") << QStringList{QStringLiteral("Laser A"), QStringLiteral("Etiqueteuse")}
                                            << QStringLiteral("Choisir une imprimante...");
        QTest::newRow("none installed") << QStringList() << QStringLiteral("Aucune imprimante installée");
    }
    void printerListsWithoutADefaultPrinter()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, hint);
        // An empty text: what each list shows with nothing selected, and what OK must store for
        // each printer key.
        const QString shown;
        // Clears the start-up printer name for this test; the next init sets "Imprimante Test"
        // again.
        const TestSupport::ScopedStartup noDefault([](StartupConstants &s) { s.DefaultPrinterName.clear(); });
        // Overrides init's seam with this row's printers, which may be none at all.
        Printers::TestSeams().InstalledNames = [installed] { return installed; };
        frmOptions dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (int i : {0, 1, 2}) {
            QComboBox *list = dialog.Combo1[i];
            // The count equals the installed printers exactly, so no blank entry stands in for "no
            // printer".
            QCOMPARE(list->count(), installed.size()); // no blank entry added
            QCOMPARE(list->currentText(), shown);
            // Index -1 means no entry is selected; the combo box then displays its placeholder
            // text instead of an item.
            QCOMPARE(list->currentIndex(), -1);
            QCOMPARE(list->placeholderText(), hint);
        }
        // With nothing selected, OK writes empty text for the three printer keys rather than
        // leaving them out, since an absent key would read as kAbsent and fail the comparison.
        dialog.cmdOK->click();
        for (const char *key : {"ImagePrinter", "EtiquettePrinter", "CR_Printer"})
            QCOMPARE(stored(QStringLiteral("Print"), QString::fromLatin1(key)), shown);
    }

    void tabCaptionsAndTooltips()
    {
        frmOptions dialog;
        // Caption and tooltip for each tab in index order; the count check below fails if the
        // dialog has any other number of tabs.
        const QList<QPair<QString, QString>> tabs = {
            {"Serveur Conquest", "Configurer les chemins du serveur Conquest à surveiller"},
            {"Modalités d'impression...", "Définir les modalités d'impression"},
            {"Impression DICOM...", "Définir les modalités d'impression DICOM"},
            {"WorkList...", "Configuration de la WorkList"},
        };
        QCOMPARE(dialog.tbsOptions->count(), tabs.size());
        for (int i = 0; i < tabs.size(); ++i) {
            QCOMPARE(dialog.tbsOptions->tabText(i), tabs[i].first);
            QCOMPARE(dialog.tbsOptions->tabToolTip(i), tabs[i].second);
            // The whole caption shows: the tab is as wide as its text needs and inside the strip.
            const QRect tab = dialog.tbsOptions->tabRect(i);
            // The caption's width in the tab bar's font must be strictly less than the tab's
            // width, and the tab's right edge must lie inside the bar, so no caption is cut short
            // or scrolled out of view.
            QVERIFY2(QFontMetrics(dialog.tbsOptions->font()).horizontalAdvance(tabs[i].first) < tab.width(), qPrintable(tabs[i].first));
            QVERIFY2(tab.right() < dialog.tbsOptions->width(), qPrintable(tabs[i].first));
        }
        // The header box holds a header of some length.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Makes the print page current before widths are measured; processEvents handles the
        // events that the switch leaves pending.
        dialog.tbsOptions->setCurrentIndex(1);
        QApplication::processEvents();
        // A practice's header line shows whole in its box, and the page's controls all stay on the page.
        const QString header = QStringLiteral("Cabinet de Radiologie du Parc - Dr MARTIN");
        dialog.Text4->setText(header);
        // The header box must be at least 10 pixels wider than the header text's advance in its
        // own font; the failure message shows the box's actual width.
        QVERIFY2(dialog.Text4->width() - 10 >= QFontMetrics(dialog.Text4->font()).horizontalAdvance(header),
                 qPrintable(QString::number(dialog.Text4->width())));
        // Only children visible relative to the page are checked; each one's rectangle, mapped
        // into page coordinates from its top-left corner, must lie wholly inside the page. The
        // message names the widget and its class.
        for (const QWidget *child : dialog.picOptions[1]->findChildren<QWidget *>()) {
            if (child->isVisibleTo(dialog.picOptions[1]))
                QVERIFY2(dialog.picOptions[1]->rect().contains(
                             QRect(child->mapTo(dialog.picOptions[1], QPoint(0, 0)), child->size())),
                         qPrintable(child->objectName() + QLatin1Char(' ') + child->metaObject()->className()));
        }
        QCOMPARE(dialog.cmdOK->text(), QStringLiteral("OK"));
        QCOMPARE(dialog.cmdCancel->text(), QStringLiteral("Annuler"));
        QCOMPARE(dialog.cmdApply->text(), QStringLiteral("Appliquer"));
        QCOMPARE(dialog.Frame2->title(), QStringLiteral("Etiquettes :"));
        QCOMPARE(dialog.Command2[0]->toolTip(), QStringLiteral("Parcourir..."));
        QCOMPARE(dialog.Option1[4]->text(), QStringLiteral("Position définie par l'utilisateur"));
        QCOMPARE(dialog.Option1[4]->toolTip(), QStringLiteral("La position actuelle sera sauvegardée"));
        // Texts of every label in the dialog, whatever page holds it, so each expected caption
        // below only has to appear somewhere.
        QStringList labels;
        for (const QLabel *label : dialog.findChildren<QLabel *>())
            labels << label->text();
        for (const char *text : {"Base de données : ", "Répertoire images Dicom : ", "Entête sur impression : ",
                                 "Impression automatique des étiquettes  à la gravure :", "Type d'étiquette : ",
                                 "Option non disponible dans catte version ", "Initiales du praticien : ",
                                 "Chemin d'exportation (sur la console NetPix) :"})
            QVERIFY2(labels.contains(QString::fromUtf8(text)), text);
    }

    void storedValuesComeBackUnchanged()
    {
        // kCustomStore differs from the defaults on every key, holds 2 for two check boxes and
        // names a label printer missing from the installed list.
        store(kCustomStore);
        frmOptions dialog;
        // The stored image folder wins over the one derived from the database path.
        QCOMPARE(dialog.Text2->text(), QStringLiteral("E:\\images\\"));
        // Inverse stored as 2 shows as a partially checked box, and Apply writes 2 back, as the
        // loop below expects.
        QCOMPARE(dialog.Check1->checkState(), Qt::PartiallyChecked);
        QVERIFY(dialog.Frame2->isEnabledTo(dialog.picOptions[1]));
        // "Ancienne imprimante" is not among the installed printers, yet the list shows it, so a
        // removed printer survives Apply unchanged.
        QCOMPARE(dialog.Combo1[1]->currentText(), QStringLiteral("Ancienne imprimante"));
        // Position 4 selects the fifth placement option and FormatEtiquette 0 the first label
        // type.
        QVERIFY(dialog.Option1[4]->isChecked());
        QVERIFY(dialog.Option2[0]->isChecked());

        // Apply writes every control and reloads the copies while the dialog stays open.
        dialog.cmdApply->click();
        for (const auto &v : kCustomStore)
            QVERIFY2(stored(v.section, v.key) == v.value, qPrintable(v.key + " = " + stored(v.section, v.key)));
        QVERIFY(dialog.result() != int(QDialog::Accepted)); // Apply leaves the dialog open
        QVERIFY(ModalWindowOpen());
        // The copies in effect were reloaded by Apply: the stored 2 for Inverse reads as true.
        QCOMPARE(Settings().ConquestImageDir, QStringLiteral("E:\\images\\"));
        QCOMPARE(Settings().PrintInverse, true);
        QCOMPARE(Settings().LabelPrinterName, QStringLiteral("Ancienne imprimante"));
    }

    // Each control the dialog saves reaches its key under the stored spelling, and from there the copy
    // that both loads fill (the start-up load leaves the window edges alone). Values differ from the
    // defaults, so that a key written under another spelling shows.
    void everyControlReachesItsCopy_data()
    {
        // before sets up the store, edit is the user's action, then come the key and the text it
        // must hold, the copy with its value, and whether the start-up load also reads that copy.
        QTest::addColumn<QList<Stored>>("before");
        QTest::addColumn<DialogEdit>("edit");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("readAtStartup");

        // The label controls in Frame2 are enabled only while labels are on (see labelSwitch), so
        // rows that change them store IsEtiquette 1 first.
        const QList<Stored> labelsOn = {{"Print", "IsEtiquette", "1"}};
        // Builds an edit that makes the tab current, clears the line edit picked by pointer to
        // member and types the text key by key, as a user would.
        auto type = [](int tab, QLineEdit *frmOptions::*box, const QString &text) {
            return DialogEdit([=](frmOptions &d) {
                d.tbsOptions->setCurrentIndex(tab);
                (d.*box)->clear();
                QTest::keyClicks(d.*box, text);
            });
        };
        // The same for an element of the Text1 array on the fourth tab, picked by index: 1 is the
        // export path, 10 the initials.
        auto typeText1 = [](int index, const QString &text) {
            return DialogEdit([=](frmOptions &d) {
                d.tbsOptions->setCurrentIndex(3);
                d.Text1[index]->clear();
                QTest::keyClicks(d.Text1[index], text);
            });
        };
        // button is a callable that takes the dialog and returns the widget to click, so a row can
        // name a control of a dialog not yet built.
        auto click = [](int tab, auto button) {
            return DialogEdit([=](frmOptions &d) {
                d.tbsOptions->setCurrentIndex(tab);
                button(d)->click();
            });
        };
        // A negative list index picks the label count list Combo2, any other picks Combo1[list];
        // all of them sit on the second tab.
        auto pick = [](int list, const QString &entry) {
            return DialogEdit([=](frmOptions &d) {
                d.tbsOptions->setCurrentIndex(1);
                choose(list < 0 ? d.Combo2 : d.Combo1[list], entry);
            });
        };
        // Only sets the main window's normal geometry, left 30 and top -45 in pixels; OK then
        // stores both edges fifteen times over, 450 and -675, as the last two rows expect.
        const DialogEdit mainWindowAt = [](frmOptions &d) {
            d.MainWindow.NormalGeometry = []() -> std::optional<QRect> { return QRect(30, -45, 800, 600); };
        };

        QTest::newRow("database path") << QList<Stored>{} << type(0, &frmOptions::Text11, "/srv/pacs/dbase/conquest.db3")
                                       << "Conquest" << "ConquestPath" << "/srv/pacs/dbase/conquest.db3"
                                       << "ConquestDbPath" << QVariant("/srv/pacs/dbase/conquest.db3") << true;
        QTest::newRow("image folder") << QList<Stored>{} << type(0, &frmOptions::Text2, "/srv/pacs/images/")
                                      << "Conquest" << "ConquestImagePath" << "/srv/pacs/images/"
                                      << "ConquestImageDir" << QVariant("/srv/pacs/images/") << true;
        QTest::newRow("header") << QList<Stored>{} << type(1, &frmOptions::Text4, "Cabinet du Parc")
                                << "Print" << "Entete" << "Cabinet du Parc" << "PrintHeader" << QVariant("Cabinet du Parc") << true;
        // Clicking the unticked inversion box ticks it, and OK stores "1".
        QTest::newRow("grey inversion") << QList<Stored>{} << click(1, [](frmOptions &d) { return d.Check1; })
                                        << "Print" << "Inverse" << "1" << "PrintInverse" << QVariant(true) << true;
        QTest::newRow("label printing") << QList<Stored>{} << click(1, [](frmOptions &d) { return d.Check3; })
                                        << "Print" << "IsEtiquette" << "1" << "PrintLabels" << QVariant(true) << true;
        // Automatic labels start stored as 1, so the click unticks the box and OK stores "0", a
        // value that differs from what was stored.
        QTest::newRow("automatic labels") << (labelsOn + QList<Stored>{{"Print", "EtiquetteAutoPrint", "1"}})
                                          << click(1, [](frmOptions &d) { return d.Check4; })
                                          << "Print" << "EtiquetteAutoPrint" << "0" << "LabelAutoPrint" << QVariant(false) << true;
        QTest::newRow("image printer") << QList<Stored>{} << pick(0, "Laser A")
                                       << "Print" << "ImagePrinter" << "Laser A" << "ImagePrinterName" << QVariant("Laser A") << true;
        QTest::newRow("label printer") << labelsOn << pick(1, "Etiqueteuse")
                                       << "Print" << "EtiquettePrinter" << "Etiqueteuse" << "LabelPrinterName"
                                       << QVariant("Etiqueteuse") << true;
        QTest::newRow("report printer") << QList<Stored>{} << pick(2, "Laser A")
                                        << "Print" << "CR_Printer" << "Laser A" << "ReportPrinterName" << QVariant("Laser A") << true;
        // "3" must be an entry of the count list; otherwise choose() selects nothing.
        QTest::newRow("label count") << labelsOn << pick(-1, "3")
                                     << "Print" << "NbEtiquette" << "3" << "LabelCount" << QVariant(3) << true;
        // With type 0 stored, clicking the second option changes FormatEtiquette to 1.
        QTest::newRow("label type") << (labelsOn + QList<Stored>{{"Print", "FormatEtiquette", "0"}})
                                    << click(1, [](frmOptions &d) { return d.Option2[1]; })
                                    << "Print" << "FormatEtiquette" << "1" << "LabelFormat" << QVariant(1) << true;
        QTest::newRow("export path") << QList<Stored>{} << typeText1(1, "/mnt/netpix/wl/")
                                     << "WorkList" << "FujiCheminNetpix" << "/mnt/netpix/wl/" << "NetPixExportPath"
                                     << QVariant("/mnt/netpix/wl/") << true;
        QTest::newRow("initials") << QList<Stored>{} << typeText1(10, "JM")
                                  << "WorkList" << "FujiPraticien" << "JM" << "PractitionerInitials" << QVariant("JM") << true;
        // The placement page is never shown; its controls are saved all the same.
        QTest::newRow("window placement") << QList<Stored>{} << click(0, [](frmOptions &d) { return d.Option1[2]; })
                                          << "Windows" << "Position" << "2" << "WindowPosition" << QVariant(2) << true;
        // Always-on-top is ticked by default, so the click unticks it and OK stores "0".
        QTest::newRow("always on top") << QList<Stored>{} << click(0, [](frmOptions &d) { return d.Check2; })
                                       << "Windows" << "LetOnTop" << "0" << "AlwaysOnTop" << QVariant(false) << true;
        // readAtStartup is false for the edges because the start-up load leaves WindowLeft and
        // WindowTop at 0.
        QTest::newRow("window left edge") << QList<Stored>{} << mainWindowAt
                                          << "Windows" << "PositionLeft" << "450" << "WindowLeft" << QVariant(450) << false;
        QTest::newRow("window top edge") << QList<Stored>{} << mainWindowAt
                                         << "Windows" << "PositionTop" << "-675" << "WindowTop" << QVariant(-675) << false;
    }

    // Each row's dialog lives in its own block and is destroyed before the store and the copies
    // are checked.
    void everyControlReachesItsCopy()
    {
        QFETCH(QList<Stored>, before);
        QFETCH(DialogEdit, edit);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, saved);
        QFETCH(QString, copy);
        QFETCH(QVariant, value);
        QFETCH(bool, readAtStartup);
        store(before);
        {
            frmOptions dialog;
            edit(dialog);
            dialog.cmdOK->click();
        }
        // The text must sit under the exact section and key spelling of the row.
        QCOMPARE(stored(section, key), saved);
        QCOMPARE(copyNamed(copy), value); // the reload after OK

        // Swaps in an empty owner, so what follows shows only what LoadSettings reads from the
        // store, not what the reload after OK left behind.
        m_settings.emplace();
        LoadSettings();
        // For the window edges the fresh copy keeps its initial 0.
        QCOMPARE(copyNamed(copy), readAtStartup ? value : QVariant(0));
    }

    // OK writes no key that the loads do not read: the store holds exactly the keys above.
    void dialogWritesOnlyKeysTheLoadsRead()
    {
        {
            frmOptions dialog;
            // The geometry seam makes OK also write the two window-edge keys, the only ones
            // missing from kFirstRunSave.
            dialog.MainWindow.NormalGeometry = []() -> std::optional<QRect> { return QRect(0, 0, 800, 600); };
            dialog.cmdOK->click();
        }
        QSettings s(QSettings::IniFormat, QSettings::UserScope, kSettingsApplication, kSettingsApplication);
        // allKeys returns each key as "section/key"; sorting makes the comparison independent of
        // write order, and any extra or missing key fails it.
        QStringList keys = s.allKeys();
        keys.sort();
        QCOMPARE(keys, (QStringList{"Conquest/ConquestImagePath", "Conquest/ConquestPath", "Print/CR_Printer",
                                    "Print/Entete", "Print/EtiquetteAutoPrint", "Print/EtiquettePrinter",
                                    "Print/FormatEtiquette", "Print/ImagePrinter", "Print/Inverse", "Print/IsEtiquette",
                                    "Print/NbEtiquette", "Windows/LetOnTop", "Windows/Position", "Windows/PositionLeft",
                                    "Windows/PositionTop", "WorkList/FujiCheminNetpix", "WorkList/FujiPraticien"}));
    }

    // What the dialog shows is what is in effect: for every stored text, an absent key included, each
    // control shows the value that the start-up load gives the copy the program acts on.
    void dialogShowsWhatIsInEffect_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // kAbsent: no key
        // Thirteen texts: absent, small integers, a negative, values around one half, 7, empty
        // text, text with no number and text with a leading blank; across six keys this gives 78
        // rows.
        const QStringList values{kAbsent, "0", "1", "2", "-1", "0.4", "0.5", "1.5", "7", "", "oui", " 3", "5"};
        for (const auto &[section, key] : {std::pair{"Print", "Inverse"}, {"Print", "IsEtiquette"}, {"Print", "EtiquetteAutoPrint"},
                                           {"Windows", "LetOnTop"}, {"Print", "NbEtiquette"}, {"Print", "FormatEtiquette"}}) {
            for (const QString &value : values)
                QTest::addRow("%s = \"%s\"", key, qPrintable(value)) << section << key << value;
        }
    }
    void dialogShowsWhatIsInEffect()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        // A kAbsent row writes nothing, so both the load and the dialog see the key missing.
        if (value != kAbsent)
            WriteSetting(section, key, value);
        // The start-up load fills the copies in effect, and the dialog built afterwards must agree
        // with them.
        LoadSettings();
        frmOptions dialog;
        // A partially checked box counts as ticked, since the copies read a stored 2 as true.
        const auto ticked = [](const QCheckBox *box) { return box->checkState() != Qt::Unchecked; };
        // Only the row's own key is compared. The count list's text must be the copy's number
        // written out, e.g. "1"; for FormatEtiquette, -1 stands for neither option selected and
        // matches no expected value, so one of the two options must always be selected.
        if (key == QLatin1String("Inverse"))
            QCOMPARE(ticked(dialog.Check1), Settings().PrintInverse);
        else if (key == QLatin1String("IsEtiquette"))
            QCOMPARE(ticked(dialog.Check3), Settings().PrintLabels);
        else if (key == QLatin1String("EtiquetteAutoPrint"))
            QCOMPARE(ticked(dialog.Check4), Settings().LabelAutoPrint);
        else if (key == QLatin1String("LetOnTop"))
            QCOMPARE(ticked(dialog.Check2), Settings().AlwaysOnTop);
        else if (key == QLatin1String("NbEtiquette"))
            QCOMPARE(dialog.Combo2->currentText(), QString::number(Settings().LabelCount));
        else
            // Type 0 prints the header line; every other type prints as the second option.
            QCOMPARE(dialog.Option2[0]->isChecked() ? 0 : dialog.Option2[1]->isChecked() ? 1 : -1, Settings().LabelFormat == 0 ? 0 : 1);
    }

    void oddStoredValues_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("saved");

        // Rows expect after Apply: a greyed label switch saved as ticked, while greyed automatic
        // labels and always-on-top keep 2; any check-box number above 2 becomes 1; a count of 7 or
        // an empty count becomes 1 and "3.0" becomes "3"; a label type other than 0 or 1 becomes
        // 1; placement 9 becomes 5; printer names, even empty or in another letter case, are
        // written back as stored.
        QTest::newRow("greyed label box is ticked") << "Print" << "IsEtiquette" << "2" << "1";
        QTest::newRow("greyed automatic labels stays greyed") << "Print" << "EtiquetteAutoPrint" << "2" << "2";
        QTest::newRow("greyed always on top stays greyed") << "Windows" << "LetOnTop" << "2" << "2";
        QTest::newRow("check box number above 2 is ticked") << "Print" << "Inverse" << "5" << "1";
        QTest::newRow("label count without entry: one") << "Print" << "NbEtiquette" << "7" << "1";
        QTest::newRow("empty label count: one") << "Print" << "NbEtiquette" << "" << "1";
        QTest::newRow("label count by its number") << "Print" << "NbEtiquette" << "3.0" << "3";
        QTest::newRow("label type without option: the second, as labels print") << "Print" << "FormatEtiquette" << "2" << "1";
        QTest::newRow("negative label type: the second, as labels print") << "Print" << "FormatEtiquette" << "-1" << "1";
        QTest::newRow("placement without option: none") << "Windows" << "Position" << "9" << "5";
        QTest::newRow("empty printer stays") << "Print" << "CR_Printer" << "" << "";
        QTest::newRow("printer of other case kept as stored") << "Print" << "ImagePrinter" << "laser a" << "laser a";
    }

    // Only the one key is written, so every other control starts from its default.
    void oddStoredValues()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, saved);
        WriteSetting(section, key, value);
        frmOptions dialog;
        // Apply writes every control back, so whatever the dialog made of the odd value is what
        // reaches the store.
        dialog.cmdApply->click();
        QCOMPARE(stored(section, key), saved);
    }

    void labelSwitch()
    {
        frmOptions dialog;
        // Frame2 follows Check3: disabled with labels off, enabled after one click, disabled again
        // after the second.
        QVERIFY(!dialog.Frame2->isEnabledTo(dialog.picOptions[1]));
        // QAbstractButton::click() does nothing on a disabled button, and a page whose tab is not
        // current is disabled, so the print page is made current first.
        dialog.tbsOptions->setCurrentIndex(1);
        dialog.Check3->click();
        QVERIFY(dialog.Frame2->isEnabledTo(dialog.picOptions[1]));
        dialog.Check3->click();
        QVERIFY(!dialog.Frame2->isEnabledTo(dialog.picOptions[1]));

        // A stored 2 reads as a fully ticked switch, with the frame enabled along with it.
        WriteSetting("Print", "IsEtiquette", "2");
        frmOptions greyed;
        QCOMPARE(greyed.Check3->checkState(), Qt::Checked);
        QVERIFY(greyed.Frame2->isEnabledTo(greyed.picOptions[1]));
    }

    void databasePathRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("imageDir");
        // Rows expect the folder above dbase only when the path ends in dbase followed by one of
        // the two server database file names, in that exact letter case, on Windows and Linux
        // paths alike; any other absolute path is copied whole and a relative one gives empty
        // text.
        QTest::newRow("server database") << "C:\\Conquest\\dbase\\conquestpacs_s.mdb" << "C:\\Conquest\\";
        QTest::newRow("folder in other case") << "C:\\Conquest\\DBASE\\conquestpacs_s.mdb" << "C:\\Conquest\\DBASE\\conquestpacs_s.mdb";
        QTest::newRow("file in other case") << "C:\\Conquest\\dbase\\ConquestPACS_S.mdb" << "C:\\Conquest\\dbase\\ConquestPACS_S.mdb";
        QTest::newRow("other database") << "D:\\pacs\\base.mdb" << "D:\\pacs\\base.mdb";
        QTest::newRow("Linux server") << "/srv/conquest/dbase/conquest.db3" << "/srv/conquest/";
        QTest::newRow("Linux server, other case") << "/srv/conquest/dbase/Conquest.db3" << "/srv/conquest/dbase/Conquest.db3";
        QTest::newRow("relative") << "dbase\\conquestpacs_s.mdb" << "";
    }

    void databasePathRule()
    {
        QFETCH(QString, typed);
        QFETCH(QString, imageDir);
        // The static rule is checked directly first, then through the dialog.
        QCOMPARE(frmOptions::ImageDirFromDbPath(typed), imageDir);

        frmOptions dialog;
        // A previous image folder, so the row shows that typing the database path replaces it,
        // even with empty text in the relative row.
        dialog.Text2->setText(QStringLiteral("X:\\before"));
        // Typed key by key; only the folder after the last key is compared.
        QTest::keyClicks(dialog.Text11, typed);
        QCOMPARE(dialog.Text2->text(), imageDir);
    }

    void ctrlTab_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("to");
        // Ctrl+Tab moves to the next tab and wraps from the fourth to the first; plain Tab and
        // Ctrl+Shift+Tab leave the tab as it was.
        QTest::newRow("fourth wraps to first") << 3 << int(Qt::ControlModifier) << 0;
        QTest::newRow("first to second") << 0 << int(Qt::ControlModifier) << 1;
        QTest::newRow("Tab alone stays") << 2 << int(Qt::NoModifier) << 2;
        QTest::newRow("Ctrl+Shift+Tab stays") << 1 << int(Qt::ControlModifier | Qt::ShiftModifier) << 1;
    }

    void ctrlTab()
    {
        QFETCH(int, from);
        QFETCH(int, modifiers);
        QFETCH(int, to);
        frmOptions dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.tbsOptions->setCurrentIndex(from);
        // On the first and fourth pages the key goes to a focused line edit, so Ctrl+Tab must work
        // from inside a text box; on the other pages it goes to the dialog itself.
        QLineEdit *focus = from == 3 ? dialog.Text1[1] : dialog.Text11;
        if (from == 0 || from == 3) {
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key_Tab, Qt::KeyboardModifiers(modifiers));
        } else {
            QTest::keyClick(&dialog, Qt::Key_Tab, Qt::KeyboardModifiers(modifiers));
        }
        // After the key the new page must be in place and enabled, and every other page out of
        // sight and disabled.
        QCOMPARE(dialog.tbsOptions->currentIndex(), to);
        QCOMPARE(dialog.picOptions[to]->x(), 14);
        QVERIFY(dialog.picOptions[to]->isEnabled());
        for (int i = 0; i < 4; ++i) {
            if (i != to) {
                QCOMPARE(dialog.picOptions[i]->x(), -1400);
                QVERIFY(!dialog.picOptions[i]->isEnabled());
            }
        }
        // Closes the shown dialog without writing.
        dialog.cmdCancel->click();
    }

    void viewerEditionKeepsLabelSettings()
    {
        // Five label keys set to values other than the defaults, so writing any default would
        // show.
        const QList<Stored> labels = {
            {"Print", "IsEtiquette", "1"},
            {"Print", "EtiquettePrinter", "Etiqueteuse"},
            {"Print", "FormatEtiquette", "0"},
            {"Print", "NbEtiquette", "4"},
            {"Print", "EtiquetteAutoPrint", "1"},
        };
        store(labels);
        const TestSupport::ScopedStartup viewer([&](StartupConstants &s) { s.IsViewerEdition = true; });
        frmOptions dialog;
        // In the viewer edition the label switch is hidden and the label frame stays disabled
        // although IsEtiquette is 1, yet Apply keeps all five keys as stored.
        QVERIFY(dialog.Check3->isHidden());
        QVERIFY(!dialog.Frame2->isEnabledTo(dialog.picOptions[1]));
        dialog.cmdApply->click();
        for (const auto &v : labels)
            QCOMPARE(stored(v.section, v.key), v.value);
    }

    void windowEdges_data()
    {
        QTest::addColumn<int>("state"); // 0 no main window, 1 maximised or minimised, 2 normal
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("top");
        // The store starts with 300 and 450; with no main window, or one with no normal geometry,
        // both stay, while a normal window at left -4 and top 8 pixels stores -60 and 120, fifteen
        // times each.
        QTest::newRow("no main window") << 0 << "300" << "450";
        QTest::newRow("not in normal state") << 1 << "300" << "450";
        QTest::newRow("normal state, in twips") << 2 << "-60" << "120";
    }

    void windowEdges()
    {
        QFETCH(int, state);
        QFETCH(QString, left);
        QFETCH(QString, top);
        store({{"Windows", "PositionLeft", "300"}, {"Windows", "PositionTop", "450"}});
        frmOptions dialog;
        // For state 0 the seam is left unset; for state 1 it returns no rectangle.
        if (state > 0)
            dialog.MainWindow.NormalGeometry = [state]() -> std::optional<QRect> {
                if (state == 2)
                    return QRect(-4, 8, 800, 600);
                return std::nullopt;
            };
        // Apply also reloads, so the copies must hold the same edges as the store.
        dialog.cmdApply->click();
        QCOMPARE(stored("Windows", "PositionLeft"), left);
        QCOMPARE(stored("Windows", "PositionTop"), top);
        QCOMPARE(int(Settings().WindowLeft), left.toInt());
        QCOMPARE(int(Settings().WindowTop), top.toInt());
    }

    void relayoutAfterReloadAndItsErrorTold()
    {
        QString seenDbPath;
        int calls = 0;
        frmOptions dialog;
        // The relayout seam counts its calls, reads the database path in effect and then throws,
        // so the test sees both when it runs and how its failure is handled.
        dialog.MainWindow.Relayout = [&] {
            ++calls;
            seenDbPath = Settings().ConquestDbPath;
            throw std::runtime_error("layout failed");
        };
        // Set with setText, not typed; the stored image path below shows the folder is still
        // derived from it.
        dialog.Text11->setText(QStringLiteral("/srv/conquest/dbase/conquest.db3"));
        dialog.cmdOK->click();
        // Called exactly once, and after the reload, since it saw the new path.
        QCOMPARE(calls, 1);
        QCOMPARE(seenDbPath, QStringLiteral("/srv/conquest/dbase/conquest.db3"));
        // The exception does not undo OK: the dialog is accepted and the options, the derived
        // image folder included, are saved.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(stored("Conquest", "ConquestImagePath"), QStringLiteral("/srv/conquest/"));
        // The failure is reported in one exclamation box whose text ends with the exception's
        // message after a blank line.
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, QStringLiteral("Les options sont enregistrées, mais la fenêtre principale n'a pas pu être "
                                                 "remise en place :\n\nlayout failed"));
        QCOMPARE(m_boxes[0].icon, MsgBox::Exclamation);
    }

    void netPixBrowse_data()
    {
        // chosen is what the file seam returns; path is what the export box must show afterwards.
        QTest::addColumn<std::optional<QString>>("chosen");
        QTest::addColumn<QString>("path");
        // Rows expect the folder part of the chosen path, trailing separator kept, for slash and
        // backslash paths alike, whether the last part is the proposed name or a real file;
        // cancelling keeps the stored text.
        QTest::newRow("proposed name in a folder") << std::optional<QString>("/mnt/netpix/worklist/Choisir le répertoire") << "/mnt/netpix/worklist/";
        QTest::newRow("Windows share") << std::optional<QString>("\\\\netpix\\wl\\Choisir le répertoire") << "\\\\netpix\\wl\\";
        QTest::newRow("a file chosen") << std::optional<QString>("/mnt/netpix/in/old.txt") << "/mnt/netpix/in/";
        QTest::newRow("cancel") << std::optional<QString>() << "X:\\old\\";
    }

    void netPixBrowse()
    {
        QFETCH(std::optional<QString>, chosen);
        QFETCH(QString, path);
        // A stored path, so that the cancel row shows it left alone.
        WriteSetting("WorkList", "FujiCheminNetpix", "X:\\old\\");
        m_chosenFile = chosen;
        frmOptions dialog;
        // Makes the fourth page current so its browse button is enabled and click() takes effect.
        dialog.tbsOptions->setCurrentIndex(3);
        dialog.Command2[0]->click();
        // One request per click, proposing "Choisir le répertoire" with the all-files filter only.
        QCOMPARE(m_fileRequests.size(), 1);
        QCOMPARE(m_fileRequests[0].proposedFileName, QStringLiteral("Choisir le répertoire"));
        QCOMPARE(m_fileRequests[0].filters, QStringList{QStringLiteral("Tous les fichiers(*.*)")});
        QCOMPARE(dialog.Text1[1]->text(), path);
    }

    void databaseBrowse()
    {
        m_chosenFile = QStringLiteral("/srv/conquest/dbase/conquest.db3");
        frmOptions dialog;
        // The database browse button is on the first page, current on opening, so no tab switch is
        // needed.
        dialog.Command1->click();
        QCOMPARE(m_fileRequests.size(), 1);
        // Database files are offered first, all files second.
        QCOMPARE(m_fileRequests[0].filters,
                 (QStringList{QStringLiteral("Base de données (*.mdb *.db3)"), QStringLiteral("Tous les fichiers(*.*)")}));
        QCOMPARE(dialog.Text11->text(), QStringLiteral("/srv/conquest/dbase/conquest.db3"));
        // The chosen path also fills the image folder by the database path rule.
        QCOMPARE(dialog.Text2->text(), QStringLiteral("/srv/conquest/"));

        // An empty optional stands for cancel; the path already shown must stay.
        m_chosenFile.reset();
        dialog.Command1->click();
        QCOMPARE(dialog.Text11->text(), QStringLiteral("/srv/conquest/dbase/conquest.db3"));
    }

    void cancelWritesNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Annuler") << false;
        QTest::newRow("Esc") << true;
    }

    void cancelWritesNothing()
    {
        QFETCH(bool, escape);
        store(kCustomStore);
        frmOptions dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // What Apply wrote stays; what was changed afterwards does not reach the store.
        dialog.Text4->setText(QStringLiteral("Applied header"));
        dialog.cmdApply->click();
        dialog.Text11->setText(QStringLiteral("D:\\other.mdb"));
        dialog.Check1->click();
        dialog.Text1[10]->setText(QStringLiteral("ZZ"));
        // Esc sent to a line edit must still reject the dialog, the same as the Annuler button;
        // both rows end in Rejected.
        if (escape)
            QTest::keyClick(dialog.Text11, Qt::Key_Escape);
        else
            dialog.cmdCancel->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        QVERIFY(!ModalWindowOpen());
        // The applied header stays; the three later changes, to the database path, the inversion
        // box and the initials, leave their stored values untouched.
        QCOMPARE(stored("Print", "Entete"), QStringLiteral("Applied header"));
        QCOMPARE(stored("Conquest", "ConquestPath"), QStringLiteral("C:\\Conquest\\dbase\\conquestpacs_s.mdb"));
        QCOMPARE(stored("Print", "Inverse"), QStringLiteral("2"));
        QCOMPARE(stored("WorkList", "FujiPraticien"), QStringLiteral("AB"));
    }

    void initialsAtMostTwoCharacters()
    {
        frmOptions dialog;
        dialog.tbsOptions->setCurrentIndex(3);
        dialog.Text1[10]->clear();
        // Typing three letters leaves only the first two in the initials box.
        QTest::keyClicks(dialog.Text1[10], QStringLiteral("XYZ"));
        QCOMPARE(dialog.Text1[10]->text(), QStringLiteral("XY"));
    }

    // ---- Wait and confirmation boxes ----

    void waitBoxes_data()
    {
        // kind picks the box class, 0 to 2 in row order.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("labelGeometry");
        // Each row gives the label's text and geometry; the confirmation box's label sits lower
        // and is shorter than those of the two wait boxes.
        QTest::newRow("frmWaitLoad") << 0 << "Veuillez patienter :  Réceptions des images en cours..." << QRect(57, 15, 289, 37);
        QTest::newRow("frmWLOK") << 1 << "Veuillez patienter :  Chargement de l'image en cours..." << QRect(57, 15, 289, 37);
        QTest::newRow("frmWLOK2") << 2 << "Envoi vers la Worklist effectué" << QRect(57, 21, 289, 16);
    }

    void waitBoxes()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QRect, labelGeometry);
        // The box is owned through its common WaitBox base; the label pointer is taken from the
        // concrete type before the reset, because each class names its label differently.
        std::unique_ptr<WaitBox> box;
        QLabel *label = nullptr;
        if (kind == 0) {
            auto *b = new frmWaitLoad;
            label = b->Message;
            box.reset(b);
        } else if (kind == 1) {
            auto *b = new frmWLOK;
            label = b->Label1;
            box.reset(b);
        } else {
            auto *b = new frmWLOK2;
            label = b->Label1;
            box.reset(b);
        }
        QCOMPARE(label->text(), text);
        QCOMPARE(label->geometry(), labelGeometry);
        // The label must be horizontally centred, bold and drawn in the colour RGB 0, 0, 192.
        QCOMPARE(label->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 192));
        QVERIFY(label->font().bold());
        // Every box is 347 by 60, frameless and a tool window.
        QCOMPARE(box->size(), QSize(347, 60));
        QVERIFY(box->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(box->windowFlags().testFlag(Qt::Tool));
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QTest::keyClick(box.get(), Qt::Key_Escape); // nothing but the caller or the box's timer closes it
        QVERIFY(box->isVisible());
        // The grab samples a pixel three in from the top-right corner, away from the centred
        // label, and expects the light yellow background.
        QCOMPARE(box->grab().toImage().pixelColor(box->width() - 3, 3), QColor(255, 255, 128));
    }

    void waitLoadStartsFromItsOwnText()
    {
        // Load makes the shared box when none exists and returns it; a second Load returns the
        // same pointer.
        frmWaitLoad *box = frmWaitLoad::Load();
        QCOMPARE(frmWaitLoad::Load(), box); // one box at a time
        // Text set on the shared box must not survive its Unload: the next Load starts again from
        // the default wait message.
        box->Message->setText(QStringLiteral("Préparation des fichiers pour la gravure. Merci de patienter..."));
        box->show();
        frmWaitLoad::Unload();
        QVERIFY(!frmWaitLoad::IsLoaded());
        QCOMPARE(frmWaitLoad::Load()->Message->text(), QStringLiteral("Veuillez patienter :  Réceptions des images en cours..."));
        // Unloads again so no box stays loaded for later tests.
        frmWaitLoad::Unload();
    }

    void confirmationClosesItself()
    {
        // A box of its own, opened without blocking; the generous wait gives its timer time to
        // hide it, and it ends accepted.
        frmWLOK2 box;
        box.open();
        QVERIFY(box.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!box.isVisible(), TestSupport::kGenerousWaitMs);
        QCOMPARE(box.result(), int(QDialog::Accepted));

        // The shared instance, shown without the modal call, unloads itself by the same timer.
        frmWLOK2::Load()->show();
        QTRY_VERIFY_WITH_TIMEOUT(!frmWLOK2::IsLoaded(), TestSupport::kGenerousWaitMs);

        // The modal call returns on its own.
        frmWLOK2::ShowModal();
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!(qobject_cast<frmWLOK2 *>(w) && w->isVisible()));
    }

    // ---- About box ----

    void aboutBox_data()
    {
        QTest::addColumn<bool>("viewer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        // The edition chooses the title and the first description line; the rest of the box is the
        // same in both.
        QTest::newRow("full edition") << false << "VeltDICOM" << "Système d'impression et de visualisation d'images radiologiques";
        QTest::newRow("viewer edition") << true << "VeltDICOM Viewer" << "Système de visualisation d'images radiologiques";
    }

    void aboutBox()
    {
        QFETCH(bool, viewer);
        QFETCH(QString, title);
        QFETCH(QString, description);
        // The edition is set for this box; init restores the full edition before the next test.
        const TestSupport::ScopedStartup edition([&](StartupConstants &s) { s.IsViewerEdition = viewer; });
        frmAbout box;
        // Like the settings dialog, the About box counts as an open modal window from its
        // construction.
        QVERIFY(ModalWindowOpen());
        QCOMPARE(box.lblTitle->text(), title);
        QCOMPARE(box.lblDescription[0]->text(), description);
        QCOMPARE(box.Label1->text(), QStringLiteral("   A propos...."));
        // The version text is built from the three version macros and must also match a strict
        // pattern: three decimal numbers joined by dots, with no leading zero unless the number is
        // 0.
        QCOMPARE(box.lblVersion->text(), QStringLiteral("Version %1.%2.%3").arg(VELT_VERSION_MAJOR).arg(VELT_VERSION_MINOR).arg(VELT_VERSION_PATCH));
        QVERIFY(QRegularExpression(QStringLiteral("^Version (0|[1-9]\\d*)\\.(0|[1-9]\\d*)\\.(0|[1-9]\\d*)$")).match(box.lblVersion->text()).hasMatch());
        // What is really there: the server's SQLite database, no other product named.
        QCOMPARE(box.lblDescription[1]->text(),
                 QStringLiteral("Ce programme nécessite l'installation préalable du MicroPACS CONQUEST, dont il lit la "
                                "base de données SQLite."));
        // Label2 shows the start-up wait message and the system-information button is hidden, as
        // when the box serves as the splash.
        QCOMPARE(box.Label2->text(), QStringLiteral("Initialisation ... Veuillez patienter"));
        QVERIFY(!box.Label2->isHidden());
        QVERIFY(box.cmdSysInfo->isHidden());
        QCOMPARE(box.cmdSysInfo->text(), QStringLiteral("&Infos système..."));
        QCOMPARE(box.Button2->toolTip(), QStringLiteral("Quitter cette fenêtre..."));
        QCOMPARE(box.lblTitle->font().pointSizeF(), 14.25);
        QVERIFY(box.lblTitle->font().bold() && box.lblTitle->font().italic());

        // Shown as the splash (not modal): Esc leaves it; only the start-up closes it.
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Shown without the modal call, the box ignores Esc; only Button2 closes it, after which
        // no modal window remains.
        QTest::keyClick(&box, Qt::Key_Escape);
        QVERIFY(box.isVisible());
        box.Button2->click();
        QVERIFY(!box.isVisible());
        QVERIFY(!ModalWindowOpen());
    }

    // Opened by the user: the program's information at its foot, not the start-up's message, whole;
    // Esc closes it.
    void aboutBoxOpenedByTheUser()
    {
        bool checked = false;
        // checked shows that the callback, which receives the box that ShowModal below opens,
        // really ran before ShowModal returned.
        whenModal<frmAbout>([&checked](frmAbout *box) {
            QVERIFY(box->Label2->text().startsWith(QStringLiteral("Qt ")));
            QVERIFY(box->Label2->text().contains(QStringLiteral("DCMTK")));
            QVERIFY(box->Label2->text().contains(QStringLiteral("SQLite")));
            QVERIFY(!box->Label2->text().contains(QStringLiteral("Veuillez patienter")));
            // The whole Label2 text fits the label's width on one line in the label's own font.
            QVERIFY(QFontMetrics(box->Label2->font()).horizontalAdvance(box->Label2->text()) <= box->Label2->width());
            // Opened this way, the box closes on Esc, which lets ShowModal return.
            QTest::keyClick(box, Qt::Key_Escape);
            checked = true;
        });
        frmAbout::ShowModal();
        QVERIFY(checked);
        QVERIFY(!ModalWindowOpen());
    }

    // A message's own lines break where the message breaks them, at any font size: the first line of
    // the deletion warning is not wrapped again by the box.
    void messageLinesKeptWhole()
    {
        // Clearing the handler and switching to real dialogs makes MsgBox::Show open a QMessageBox
        // that the test can inspect; Listen at the end puts the recorder back.
        MsgBox::SetHandler({});
        MsgBox::UseDialogs();
        const QString first = QStringLiteral("ATTENTION : vous allez détruire ce dossier, ses images et compte-rendu, de façon");
        // The message breaks its own lines; its first line is the one that must not be wrapped
        // again by the box.
        const QString text = first + QStringLiteral("  \nIRREMEDIABLE et DEFINITIVE.  \n\nÊtes-vous sur de vouloir poursuivre ?");
        const QFont before = QApplication::font();
        // The first line must fit the label at both sizes, so a box that fits one size but wraps
        // at the other fails.
        for (const qreal points : {8.0, 10.0}) {
            QFont font = before;
            font.setPointSizeF(points);
            // Set for the whole application so the box picks it up; the earlier font is restored
            // after the loop.
            QApplication::setFont(font);
            bool checked = false;
            whenModal<QMessageBox>([&](QMessageBox *box) {
                // Qt's message box text label, found by its object name; QVERIFY fails the row if
                // it is not there.
                const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
                QVERIFY(label);
                const int line = QFontMetrics(label->font()).horizontalAdvance(first);
                // The label must be at least as wide as the first line in its own font; the
                // failure message shows both widths.
                QVERIFY2(label->width() >= line, qPrintable(QStringLiteral("%1 < %2").arg(label->width()).arg(line)));
                // Answers No, which Show must return as AnswerNo.
                box->button(QMessageBox::No)->click();
                checked = true;
            });
            QCOMPARE(MsgBox::Show(text, QStringLiteral("Détruire un dossier..."), MsgBox::Exclamation, MsgBox::YesNo),
                     MsgBox::AnswerNo);
            QVERIFY(checked);
        }
        QApplication::setFont(before);
        m_boxes.Listen();
    }

    void aboutBoxAsSplash()
    {
        // As a splash the box is made on the heap and shown without the modal call; it counts as a
        // modal window only until it is deleted.
        auto *splash = new frmAbout;
        splash->show();
        QVERIFY(ModalWindowOpen());
        delete splash;
        QVERIFY(!ModalWindowOpen());

        // Queued with a zero timeout, the lambda runs once ShowModal's event loop is running; it
        // finds the box as the active modal widget and clicks Button2 to close it, which lets
        // ShowModal return.
        QTimer::singleShot(0, [] {
            auto *box = qobject_cast<frmAbout *>(QApplication::activeModalWidget());
            QVERIFY(box);
            QVERIFY(ModalWindowOpen());
            box->Button2->click();
        });
        frmAbout::ShowModal();
        QVERIFY(!ModalWindowOpen());
    }

    void systemInformationUnavailable()
    {
        frmAbout box;
        // cmdSysInfo is hidden but not disabled, so click() still fires it; it reports one message
        // with no icon and only an OK button.
        box.cmdSysInfo->click();
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, QStringLiteral("Les informations système ne sont pas disponibles actuellement"));
        QCOMPARE(m_boxes[0].icon, MsgBox::NoIcon);
        QCOMPARE(m_boxes[0].buttons, MsgBox::Ok);
    }
};

VELT_TEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
