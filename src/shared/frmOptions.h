#pragma once
// The settings dialog "Configuration...": edits every stored setting, writes them back and reloads the copies.
#include "shared/core/Globals.h"

#include <QDialog>
#include <QRect>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;

class frmOptions : public QDialog
{
    Q_OBJECT
public:
    // What the dialog asks of the main window that opens it; a member left empty asks nothing.
    struct MainWindowLink {
        // Lays the main window out again, once the saved settings are reloaded.
        std::function<void()> Relayout;
        // Its outer geometry in pixels (left and top edges of its frame) while it is in its normal
        // state; nothing while it is minimised or maximised.
        std::function<std::optional<QRect>()> NormalGeometry;
    };

    explicit frmOptions(QWidget *parent = nullptr, MainWindowLink mainWindow = {});
    ~frmOptions() override;

    // Opens the dialog modally; returns when OK or Cancel has closed it.
    static void ShowModal(QWidget *parent = nullptr, const MainWindowLink &mainWindow = {});
    // What a printer list without a chosen printer shows: empty, or with printers to choose from.
    static QString NoPrinterText() { return QStringLiteral("Aucune imprimante installée"); }
    static QString ChoosePrinterText() { return QStringLiteral("Choisir une imprimante..."); }

    // The image folder that goes with a database path: the path without the server's database file name.
    static QString ImageDirFromDbPath(const QString &dbPath);
    // The folder part of a chosen file: everything up to and including the last "\" or "/".
    static QString FolderOfChosenFile(const QString &path);

    // What a file dialog is asked for.
    struct FileRequest {
        QString title;
        QStringList filters;      // Qt filter texts, the first one chosen
        QString proposedFileName; // empty: none
        bool mustExist = true;
    };
    // What tests put in place of the user's answers; a member left empty keeps the real way. (The
    // printer lists offer Printers::InstalledNames(), which Printers::TestSeams() stands in for.)
    struct Seams {
        // The file chosen for a request (nothing for Cancel); unset, a file dialog asks.
        std::function<std::optional<QString>(QWidget *parent, const FileRequest &)> ChooseFile;
    };
    // The one set of the dialog's seams (tests reset it whole with TestSeams() = {}).
    static Seams &TestSeams();
    // The main window as the dialog was given it: re-laid out after saving, its place saved.
    MainWindowLink MainWindow;

    // Controls.
    QTabBar *tbsOptions = nullptr;
    std::array<QWidget *, 7> picOptions{}; // 0 to 3 for the tabs, 6 for the window placement
    QLineEdit *Text11 = nullptr;           // database file
    QPushButton *Command1 = nullptr;       // browse for the database
    QLineEdit *Text2 = nullptr;            // image folder
    std::array<QComboBox *, 4> Combo1{};   // image, label and report printers; production console
    QLineEdit *Text4 = nullptr;            // print header
    QCheckBox *Check1 = nullptr;           // grey-level inversion
    QCheckBox *Check3 = nullptr;           // label printing
    QGroupBox *Frame2 = nullptr;           // label options
    std::array<QRadioButton *, 2> Option2{}; // label type
    QComboBox *Combo2 = nullptr;           // labels per print
    QCheckBox *Check4 = nullptr;           // automatic labels on burning
    std::array<QLineEdit *, 11> Text1{};   // 1: NetPix export path, 10: practitioner initials
    std::array<QPushButton *, 1> Command2{}; // browse for the NetPix folder
    std::array<QRadioButton *, 5> Option1{}; // window placement
    QCheckBox *Check2 = nullptr;           // always on top
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdApply = nullptr;

public Q_SLOTS:
    void cmdApply_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void Command1_Click();
    void Command2_Click(int index = 0);
    void tbsOptions_Click();

public:
    void done(int result) override;

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // What the dialog's buttons, tabs and label box do.
    void SaveSettings();          // writes every control to the store, reloads the copies, re-lays out the main window
    void SaveSettingsAndClose();
    void BrowseForDatabase();     // the chosen file becomes the database path
    void BrowseForNetPixFolder(); // the folder of the chosen file becomes the export path
    std::optional<QString> chooseFile(const FileRequest &request); // nothing for Cancel
    void ShowSelectedPage();      // the selected tab's page in place, the others out of sight
    void SwitchLabelOptions();    // the label options follow the label-printing box

    // One builder per page; each makes its page's controls and hands the page back.
    void buildPages();
    QWidget *buildServerPage();
    QWidget *buildPrintingPage(); // images, labels and reports
    QGroupBox *buildLabelFrame(QWidget *page);
    QWidget *buildDicomPrintingPage();
    QWidget *buildWorkListPage();
    QWidget *buildPlacementPage(); // the window's place on screen
    void Form_Load();
    void Form_Unload();
    void Check3_StateChanged();
    void placeCheck3();

    QFrame *m_tabBody = nullptr;
    int m_lastCheck3State = 0;
    bool m_unloaded = false;
    ModalWindowMark m_modalMark; // loaded: the tray menu stays closed
};
