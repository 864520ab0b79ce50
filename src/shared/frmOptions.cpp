/*
 * Shows the configuration dialog: a tab strip over four settings pages plus a placement page that
 * no tab shows, filled from the stored settings and written back by Apply or OK. The constructor
 * builds every page and control, places them in pixels derived from twips, connects the controls
 * and installs an application-wide event filter, and only then calls Form_Load, so the values it
 * sets already fire those connections. Pages are switched by moving them on or off the visible
 * area, not by hiding them. SaveSettings writes every field, reloads the settings and asks the
 * main window, through MainWindowLink, to lay itself out again. Form_Unload runs once, from done
 * or the destructor, and clears the modal mark Form_Load set.
 */
#include "shared/frmOptions.h"
#include "shared/core/API.h"
#include "shared/APIWindow.h"
#include "shared/core/Globals.h"
#include "shared/core/StartupConstants.h"
#include "shared/core/Settings.h"
#include "platform/core/Logging.h"
#include "platform/core/MsgBox.h"
#include "platform/FileDialogs.h"
#include "platform/Printers.h"
#include "platform/core/WindowSystem.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace {

using WindowSystem::kTwipsPerPixel;
constexpr int kPageShownLeft = 210 / kTwipsPerPixel;     // pages stand 210 twips from the left
// ShowSelectedPage switches a page's x between these two values; a page moved to the hidden value
// stays in the layout but lies far left of the dialog.
constexpr int kPageHiddenLeft = -21000 / kTwipsPerPixel; // and out of sight when not selected
// Combo2 holds the texts "1" to "5", so the entry for a count n is at index n - 1.
constexpr int kMostLabels = 5;                           // labels per print: 1 to 5

// The stored text, with the default an absent key gives every reader.
QString readForDialog(const StoredSetting &setting)
{
    // Every field Form_Load fills is read through here.
    return ReadSetting(setting);
}

// A check box shows what its Yes/No setting is in effect: ticked for yes (greyed for a stored 2, which
// stays 2 when saved), clear for no.
void setCheckFromStored(QCheckBox *box, const QString &stored)
{
    // A stored 2 shows greyed; the constructor drops the third state on the first click, so a box
    // the user touches saves only 0 or 1.
    if (ToSmallInt(stored) == 2) {
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
    } else {
        // Anything other than 2 is read as a yes or a no by SettingYesNo.
        box->setCheckState(SettingYesNo(stored) ? Qt::Checked : Qt::Unchecked);
    }
}

// The inverse of setCheckFromStored: Unchecked gives "0", PartiallyChecked "2", Checked "1".
QString storedCheck(const QCheckBox *box)
{
    switch (box->checkState()) {
    case Qt::Unchecked: return QStringLiteral("0");
    case Qt::PartiallyChecked: return QStringLiteral("2");
    case Qt::Checked: break;
    }
    return QStringLiteral("1");
}

// The stored index picks one option; an index without an option leaves them all unchosen.
template <std::size_t N>
void chooseOption(const std::array<QRadioButton *, N> &options, const QString &stored)
{
    // With five options, a stored "1" checks the second option; "7" or "-1" checks none.
    const qint16 n = ToSmallInt(stored);
    if (n >= 0 && static_cast<std::size_t>(n) < N)
        options[static_cast<std::size_t>(n)]->setChecked(true);
}

// The index of the first checked option, in decimal.
template <std::size_t N>
QString storedOption(const std::array<QRadioButton *, N> &options)
{
    for (std::size_t i = 0; i < N; ++i)
        if (options[i]->isChecked())
            return QString::number(i);
    // Nothing checked gives N, for example "5" for the five placement options, which chooseOption
    // reads back as no choice.
    return QString::number(N);
}

// A stored printer that is not installed stays in the list, so that saving keeps it. No name (no
// printer was current at start-up, or none was chosen) adds no blank entry: the list chooses
// nothing and asks for a choice, or says that no printer is installed.
void choosePrinter(QComboBox *list, const QString &deviceName)
{
    // With no name the list has no current entry, so currentText is empty and SaveSettings stores
    // an empty printer name.
    if (deviceName.isEmpty()) {
        list->setPlaceholderText(list->count() > 0 ? frmOptions::ChoosePrinterText() : frmOptions::NoPrinterText());
        list->setCurrentIndex(-1);
        return;
    }
    // The match is exact and case-sensitive: a stored "hp" does not choose an installed "HP" and
    // is appended as an entry of its own.
    int index = list->findText(deviceName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        list->addItem(deviceName);
        index = list->count() - 1;
    }
    list->setCurrentIndex(index);
}

QLabel *caption(const QString &text, QWidget *parent)
{
    // The common minimum width lines up the caption column of the different frames.
    auto *label = new QLabel(text, parent);
    label->setMinimumWidth(150);
    return label;
}

QGridLayout *compactGrid(QWidget *parent)
{
    auto *grid = new QGridLayout(parent);
    grid->setContentsMargins(8, 4, 8, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    return grid;
}

// A settings page's column of frames, flush with the page.
QVBoxLayout *pageColumn(QWidget *page)
{
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    return column;
}

// The small "..." button beside a path that opens a file dialog.
QPushButton *browseButton(QWidget *parent)
{
    auto *button = new QPushButton(QStringLiteral("..."), parent);
    button->setFixedWidth(28);
    // Not an auto-default button, so Enter pressed in the path field does not open the file
    // dialog.
    button->setAutoDefault(false);
    return button;
}

// Returns the first selected path, or nullopt when the dialog is cancelled or selects nothing;
// mustExist picks between an existing file and any name typed in.
std::optional<QString> chooseFileWithDialog(QWidget *parent, const frmOptions::FileRequest &request)
{
    QFileDialog dialog(parent, request.title);
    FileDialogs::FitToContent(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(request.filters);
    // The first filter is preselected, so the database dialog opens on the database types rather
    // than on all files.
    if (!request.filters.isEmpty())
        dialog.selectNameFilter(request.filters.first());
    if (!request.proposedFileName.isEmpty())
        dialog.selectFile(request.proposedFileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

} // namespace

// One set of seams is shared by every dialog for the life of the program; when ChooseFile is set,
// chooseFile calls it instead of opening a file dialog.
frmOptions::Seams &frmOptions::TestSeams()
{
    static Seams seams;
    return seams;
}

std::optional<QString> frmOptions::chooseFile(const FileRequest &request)
{
    const Seams &seams = TestSeams();
    return seams.ChooseFile ? seams.ChooseFile(this, request) : chooseFileWithDialog(this, request);
}

// Strips the database file's part from its path, leaving the server's folder:
// "C:\conquest\dbase\conquestpacs_s.mdb" gives "C:\conquest\". The match is case-sensitive, every
// occurrence is removed, and a path holding neither form is returned unchanged.
QString frmOptions::ImageDirFromDbPath(const QString &dbPath)
{
    QString dir = dbPath;
    dir.replace(QStringLiteral("dbase\\conquestpacs_s.mdb"), QString(), Qt::CaseSensitive);
    dir.replace(QStringLiteral("dbase/conquest.db3"), QString(), Qt::CaseSensitive);
    return dir;
}

QString frmOptions::FolderOfChosenFile(const QString &path)
{
    // The last separator of either kind: "D:\export\Choisir le répertoire" keeps "D:\export\";
    // with no separator both searches give -1 and the result is empty.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.left(cut + 1);
}

frmOptions::frmOptions(QWidget *parent, MainWindowLink mainWindow) : QDialog(parent), MainWindow(std::move(mainWindow))
{
    setWindowTitle(QStringLiteral("Configuration..."));
    // A fixed dialog frame with a title and a close button, kept out of the taskbar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    // The fixed size is given in twips and converted, like the other twip constants here.
    setFixedSize(8400 / kTwipsPerPixel, 4920 / kTwipsPerPixel);
    // The dialog is laid out for a small dialog font, so that the four tabs fit side by side.
    QFont dialogFont = font();
    dialogFont.setPointSizeF(8.25);
    setFont(dialogFont);

    tbsOptions = new QTabBar(this);
    tbsOptions->setDrawBase(false);
    tbsOptions->setExpanding(false);
    tbsOptions->setElideMode(Qt::ElideNone);
    tbsOptions->setUsesScrollButtons(false);
    tbsOptions->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 7px; }"));
    tbsOptions->addTab(QStringLiteral("Serveur Conquest"));
    tbsOptions->setTabToolTip(0, QStringLiteral("Configurer les chemins du serveur Conquest à surveiller"));
    tbsOptions->addTab(QStringLiteral("Modalités d'impression..."));
    tbsOptions->setTabToolTip(1, QStringLiteral("Définir les modalités d'impression"));
    tbsOptions->addTab(QStringLiteral("Impression DICOM..."));
    tbsOptions->setTabToolTip(2, QStringLiteral("Définir les modalités d'impression DICOM"));
    tbsOptions->addTab(QStringLiteral("WorkList..."));
    tbsOptions->setTabToolTip(3, QStringLiteral("Configuration de la WorkList"));
    // Every tab shows its whole caption: with a wide system font, the strip's text is made smaller
    // until the four tabs fit side by side.
    for (QFont tabFont = dialogFont; tbsOptions->sizeHint().width() > width() - 14 && tabFont.pointSizeF() > 6.5;) {
        // Each pass shrinks the strip's text by a quarter point; from 8.25 the 6.5 floor is
        // reached after at most seven passes, and the strip is left at that size even if it is
        // still too wide.
        tabFont.setPointSizeF(tabFont.pointSizeF() - 0.25);
        tbsOptions->setFont(tabFont);
    }
    const int tabHeight = tbsOptions->sizeHint().height();
    // The strip spans the dialog with a 7-pixel margin on each side.
    tbsOptions->setGeometry(7, 7, width() - 14, tabHeight);

    m_tabBody = new QFrame(this);
    m_tabBody->setFrameShape(QFrame::StyledPanel);
    // The body starts one pixel above the strip's bottom, so that its frame meets the tabs.
    const int bodyTop = 7 + tabHeight - 1;
    const int bodyBottom = 282;
    m_tabBody->setGeometry(7, bodyTop, width() - 14, bodyBottom - bodyTop);

    // Must run before the geometry and the connections below, which use the pages and controls it
    // creates.
    buildPages();
    // All four tabbed pages start at the shown position; ShowSelectedPage, called from Form_Load,
    // moves every unselected one away.
    const int pageTop = bodyTop + 6;
    for (int i : {0, 1, 2, 3})
        picOptions[i]->setGeometry(kPageShownLeft, pageTop, width() - 2 * kPageShownLeft, bodyBottom - 6 - pageTop);
    // The placement page stays off the visible area and hidden; ShowSelectedPage only walks the
    // pages that have a tab, so it never moves this one.
    picOptions[6]->setGeometry(kPageHiddenLeft, pageTop, width() - 2 * kPageShownLeft, bodyBottom - 6 - pageTop);
    picOptions[6]->hide();

    const int buttonWidth = 1095 / kTwipsPerPixel, buttonHeight = 375 / kTwipsPerPixel;
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdCancel = new QPushButton(QStringLiteral("Annuler"), this);
    cmdApply = new QPushButton(QStringLiteral("Appliquer"), this);
    // The three buttons, 6 pixels apart, end 8 pixels from the right edge, below the body's fixed
    // bottom.
    int x = width() - 8 - 3 * buttonWidth - 2 * 6;
    for (QPushButton *button : {cmdOK, cmdCancel, cmdApply}) {
        button->setAutoDefault(false);
        button->setGeometry(x, 293, buttonWidth, buttonHeight);
        x += buttonWidth + 6;
    }

    connect(tbsOptions, &QTabBar::currentChanged, this, &frmOptions::tbsOptions_Click);
    // Each change of the database path rewrites the image folder, replacing anything typed there;
    // Form_Load sets Text11 before Text2, so the stored image folder is the one shown.
    connect(Text11, &QLineEdit::textChanged, this, [this](const QString &text) { Text2->setText(ImageDirFromDbPath(text)); });
    // Also fires when Form_Load sets Check3 from the store, which enables or disables the label
    // frame to match.
    connect(Check3, &QCheckBox::stateChanged, this, &frmOptions::Check3_StateChanged);
    for (QCheckBox *box : {Check1, Check2, Check3, Check4}) // a greyed box read from the store becomes two-state once clicked
        connect(box, &QCheckBox::clicked, box, [box] { box->setTristate(false); });
    connect(Command1, &QPushButton::clicked, this, &frmOptions::Command1_Click);
    // Only the first of the Command2 buttons is created and connected.
    connect(Command2[0], &QPushButton::clicked, this, [this] { Command2_Click(0); });
    connect(cmdOK, &QPushButton::clicked, this, &frmOptions::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmOptions::cmdCancel_Click);
    connect(cmdApply, &QPushButton::clicked, this, &frmOptions::cmdApply_Click);

    // The window sees key strokes before its controls.
    qApp->installEventFilter(this);

    // Runs last, once the widgets and connections exist.
    Form_Load();
}

frmOptions::~frmOptions()
{
    // Form_Unload's own guard keeps the work to a single run when done has already called it.
    Form_Unload();
}

void frmOptions::ShowModal(QWidget *parent, const MainWindowLink &mainWindow)
{
    // The dialog lives on the stack: exec blocks until it closes, and it is destroyed on return.
    frmOptions dialog(parent, mainWindow);
    dialog.exec();
}

void frmOptions::buildPages()
{
    // The indices of the four tabbed pages match the tab order, as ShowSelectedPage needs.
    picOptions[0] = buildServerPage();
    picOptions[1] = buildPrintingPage();
    picOptions[2] = buildDicomPrintingPage();
    picOptions[3] = buildWorkListPage();
    // Filled and saved like the others, but no tab shows it.
    picOptions[6] = buildPlacementPage();
}

QWidget *frmOptions::buildServerPage()
{
    auto *page = new QWidget(this);
    auto *column = pageColumn(page);
    auto *frame = new QGroupBox(QStringLiteral("Configuration du MicroPACS Serveur CONQUEST"), page);
    auto *grid = compactGrid(frame);
    Text11 = new QLineEdit(frame);
    Command1 = browseButton(frame);
    Text2 = new QLineEdit(frame);
    grid->addWidget(caption(QStringLiteral("Base de données : "), frame), 0, 0);
    grid->addWidget(Text11, 0, 1);
    grid->addWidget(Command1, 0, 2);
    grid->addWidget(caption(QStringLiteral("Répertoire images Dicom : "), frame), 1, 0);
    // The image folder spans the field and browse-button columns, having no button of its own.
    grid->addWidget(Text2, 1, 1, 1, 2);
    column->addWidget(frame);
    column->addStretch();
    return page;
}

QWidget *frmOptions::buildPrintingPage()
{
    auto *page = new QWidget(this);
    auto *column = pageColumn(page);
    column->setSpacing(4);

    auto *images = new QGroupBox(QStringLiteral("Impression des images DICOM "), page);
    auto *grid = compactGrid(images);
    Combo1[0] = new QComboBox(images);
    Text4 = new QLineEdit(images);
    Check1 = new QCheckBox(images);
    grid->addWidget(caption(QStringLiteral("Choix de l'imprimante :"), images), 0, 0);
    grid->addWidget(Combo1[0], 0, 1, 1, 3);
    // The header gets the whole width of the frame, so that a practice's header line shows whole.
    grid->addWidget(caption(QStringLiteral("Entête sur impression : "), images), 1, 0);
    grid->addWidget(Text4, 1, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Inversion des niveaux de gris :"), images), 2, 0);
    grid->addWidget(Check1, 2, 1);
    grid->setColumnStretch(1, 1);
    column->addWidget(images);

    column->addWidget(buildLabelFrame(page));
    // Switches the label frame; it sits on the frame's top edge, right after the title, but is not part of it.
    Check3 = new QCheckBox(page);
    // Check3 is in no layout, so it is given its own size here and its position by placeCheck3.
    Check3->resize(Check3->sizeHint());

    auto *reports = new QGroupBox(QStringLiteral("Comptes-rendus : "), page);
    grid = compactGrid(reports);
    Combo1[2] = new QComboBox(reports);
    grid->addWidget(caption(QStringLiteral("Choix de l'imprimante :"), reports), 0, 0);
    grid->addWidget(Combo1[2], 0, 1);
    grid->setColumnStretch(1, 1);
    column->addWidget(reports);
    column->addStretch();
    return page;
}

QGroupBox *frmOptions::buildLabelFrame(QWidget *page)
{
    Frame2 = new QGroupBox(QStringLiteral("Etiquettes :"), page);
    // Starts disabled; SwitchLabelOptions enables it when Check3 is not clear.
    Frame2->setEnabled(false);
    auto *grid = compactGrid(Frame2);
    Combo1[1] = new QComboBox(Frame2);
    Option2[0] = new QRadioButton(QStringLiteral("Entête, Date, Nom Prénom"), Frame2);
    Option2[1] = new QRadioButton(QStringLiteral("Date, Nom Prénom"), Frame2);
    Combo2 = new QComboBox(Frame2);
    for (int n = 1; n <= kMostLabels; ++n)
        Combo2->addItem(QString::number(n));
    // No count is chosen until Form_Load selects the stored one.
    Combo2->setCurrentIndex(-1);
    Check4 = new QCheckBox(Frame2);
    grid->addWidget(caption(QStringLiteral("Choix de l'imprimante :"), Frame2), 0, 0);
    grid->addWidget(Combo1[1], 0, 1);
    grid->addWidget(caption(QStringLiteral("Type d'étiquette : "), Frame2), 1, 0);
    auto *types = new QHBoxLayout;
    types->addWidget(Option2[0]);
    types->addSpacing(12);
    types->addWidget(Option2[1]);
    types->addStretch();
    grid->addLayout(types, 1, 1);
    auto *count = new QHBoxLayout;
    count->addWidget(caption(QStringLiteral("Nombre d'étiquettes : "), Frame2));
    count->addWidget(Combo2);
    count->addStretch();
    count->addWidget(new QLabel(QStringLiteral("Impression automatique des étiquettes  à la gravure :"), Frame2));
    count->addWidget(Check4);
    grid->addLayout(count, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    return Frame2;
}

QWidget *frmOptions::buildDicomPrintingPage()
{
    auto *page = new QWidget(this);
    auto *column = pageColumn(page);
    auto *frame = new QGroupBox(QStringLiteral("Impression DICOM"), page);
    auto *inner = new QVBoxLayout(frame);
    auto *notice = new QLabel(QStringLiteral("Option non disponible dans catte version "), frame);
    notice->setAlignment(Qt::AlignCenter);
    inner->addWidget(notice);
    column->addWidget(frame);
    return page;
}

QWidget *frmOptions::buildWorkListPage()
{
    auto *page = new QWidget(this);
    auto *column = pageColumn(page);
    auto *frame = new QGroupBox(QStringLiteral("WorkList : "), page);
    auto *grid = compactGrid(frame);
    Combo1[3] = new QComboBox(frame);
    Combo1[3]->addItems({QStringLiteral("-"), QStringLiteral("Fuji NetPix")});
    // The console cannot be changed; Form_Load selects "Fuji NetPix".
    Combo1[3]->setEnabled(false);
    grid->addWidget(new QLabel(QStringLiteral("Console de production d'image DICOM : "), frame), 0, 0);
    grid->addWidget(Combo1[3], 0, 1);

    auto *fuji = new QGroupBox(QStringLiteral("Fuji "), frame);
    auto *fujiGrid = compactGrid(fuji);
    Text1[1] = new QLineEdit(fuji);
    Command2[0] = browseButton(fuji);
    Command2[0]->setToolTip(QStringLiteral("Parcourir..."));
    Text1[10] = new QLineEdit(fuji);
    // The practitioner's initials are limited to two characters.
    Text1[10]->setMaxLength(2);
    Text1[10]->setFixedWidth(40);
    fujiGrid->addWidget(new QLabel(QStringLiteral("Chemin d'exportation (sur la console NetPix) :"), fuji), 0, 0, 1, 2);
    fujiGrid->addWidget(Text1[1], 1, 0);
    fujiGrid->addWidget(Command2[0], 1, 1);
    auto *initials = new QHBoxLayout;
    initials->addWidget(new QLabel(QStringLiteral("Initiales du praticien : "), fuji));
    initials->addWidget(Text1[10]);
    initials->addStretch();
    fujiGrid->addLayout(initials, 2, 0, 1, 2);
    grid->addWidget(fuji, 1, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    column->addWidget(frame);
    column->addStretch();
    return page;
}

QWidget *frmOptions::buildPlacementPage()
{
    auto *page = new QWidget(this);
    auto *frame = new QGroupBox(QStringLiteral("Définir la position de la fenêtre à l'écran : "), page);
    // Unlike the other pages, this one uses fixed positions and no layout.
    frame->setGeometry(0, 0, 360, 200);
    auto *screenPicture = new QFrame(frame);
    screenPicture->setFrameShape(QFrame::Box);
    screenPicture->setGeometry(20, 30, 160, 120);
    screenPicture->setStyleSheet(QStringLiteral("background: #3a6ea5;"));
    for (int i = 0; i < 4; ++i)
        Option1[static_cast<std::size_t>(i)] = new QRadioButton(frame);
    const QPoint corners[4] = {{22, 32}, {162, 32}, {22, 132}, {162, 132}}; // top left, top right, bottom left, bottom right
    for (int i = 0; i < 4; ++i) {
        Option1[static_cast<std::size_t>(i)]->move(corners[i]);
        // Raised so that each corner button sits above the screen picture it marks.
        Option1[static_cast<std::size_t>(i)]->raise();
    }
    Option1[4] = new QRadioButton(QStringLiteral("Position définie par l'utilisateur"), frame);
    Option1[4]->setToolTip(QStringLiteral("La position actuelle sera sauvegardée"));
    Option1[4]->setGeometry(195, 60, 160, 20);
    Check2 = new QCheckBox(QStringLiteral("Toujours visible"), frame);
    Check2->setGeometry(195, 100, 160, 20);
    return page;
}

void frmOptions::Form_Load()
{
    // The strip is on its first tab here, so the server page is the one shown.
    ShowSelectedPage();
    // Cleared again by Form_Unload.
    m_modalMark.Set(true);
    Combo1[3]->setCurrentIndex(Combo1[3]->findText(QStringLiteral("Fuji NetPix")));

    // Centres the dialog on the screen of its parent, or of the primary screen when it has none;
    // with no screen it stays where it is.
    const QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->geometry().center() - rect().center());

    using namespace SettingKeys;
    Text1[1]->setText(readForDialog(FujiCheminNetpix));
    Text1[10]->setText(readForDialog(FujiPraticien));
    Text11->setText(readForDialog(ConquestPath));
    Text2->setText(readForDialog(ConquestImagePath));
    Text4->setText(readForDialog(Entete));
    setCheckFromStored(Check1, readForDialog(Inverse));
    setCheckFromStored(Check2, readForDialog(LetOnTop));
    setCheckFromStored(Check3, readForDialog(IsEtiquette));
    setCheckFromStored(Check4, readForDialog(EtiquetteAutoPrint));
    chooseOption(Option1, readForDialog(Position));

    const QStringList printers = Printers::InstalledNames();
    for (int i : {0, 1, 2})
        Combo1[i]->addItems(printers);

    choosePrinter(Combo1[0], readForDialog(ImagePrinter));
    choosePrinter(Combo1[1], readForDialog(EtiquettePrinter));
    choosePrinter(Combo1[2], readForDialog(CR_Printer));
    // The label count and type as the labels are printed: the entry of the count in effect, and the
    // header option for type 0 only, every other type printing as the second.
    Combo2->setCurrentIndex(SettingNumber(NbEtiquette, readForDialog(NbEtiquette)) - 1);
    // A stored count n selects entry n - 1; the type option checked is the header one for 0 and
    // the second one for any other value.
    Option2[SettingNumber(FormatEtiquette, readForDialog(FormatEtiquette)) == 0 ? 0 : 1]->setChecked(true);

    // In the viewer edition the label options cannot be switched on: the frame is disabled and its
    // switch hidden.
    if (Startup().IsViewerEdition) {
        Frame2->setEnabled(false);
        Check3->hide();
    }
}

void frmOptions::Form_Unload()
{
    // Both done and the destructor call this; the flag limits the work to the first call.
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_modalMark.Set(false);
}

void frmOptions::done(int result)
{
    // Any close (OK, Cancel, the close button) passes through here, so the mark is cleared as soon
    // as the dialog closes.
    QDialog::done(result);
    Form_Unload();
}

void frmOptions::Check3_StateChanged()
{
    SwitchLabelOptions();
}

void frmOptions::SwitchLabelOptions()
{
    // Any state other than clear enables the frame; a partly checked state is turned into a tick.
    if (Check3->checkState() != Qt::Unchecked) {
        if (Check3->checkState() != Qt::Checked)
            Check3->setCheckState(Qt::Checked);
        Frame2->setEnabled(true);
    } else {
        Frame2->setEnabled(false);
    }
}

void frmOptions::tbsOptions_Click()
{
    ShowSelectedPage();
}

void frmOptions::ShowSelectedPage()
{
    const int selected = tbsOptions->currentIndex();
    // Tabs are counted from 1 and page i - 1 belongs to tab i; unselected pages are also disabled,
    // so their controls take no focus while out of sight.
    for (int i = 1; i <= tbsOptions->count(); ++i) {
        QWidget *page = picOptions[static_cast<std::size_t>(i - 1)];
        const bool shown = (i - 1 == selected);
        page->move(shown ? kPageShownLeft : kPageHiddenLeft, page->y());
        page->setEnabled(shown);
    }
}

void frmOptions::Command1_Click()
{
    BrowseForDatabase();
}

void frmOptions::BrowseForDatabase()
{
    FileRequest request;
    request.title = QStringLiteral("Ouvrir");
    request.filters = {QStringLiteral("Base de données (*.mdb *.db3)"), QStringLiteral("Tous les fichiers(*.*)")};
    request.mustExist = true;
    // The chosen path goes into Text11, which also rewrites the image folder through its
    // connection.
    if (const auto chosen = chooseFile(request))
        Text11->setText(*chosen);
}

void frmOptions::Command2_Click(int index)
{
    if (index == 0)
        BrowseForNetPixFolder();
}

// A file dialog is used to pick a folder: it accepts any name, proposes a placeholder name, and
// only the folder part of the chosen path is kept, e.g. "\\console\export\Choisir le répertoire"
// gives "\\console\export\".
void frmOptions::BrowseForNetPixFolder()
{
    FileRequest request;
    request.title = QStringLiteral("Ouvrir");
    request.filters = {QStringLiteral("Tous les fichiers(*.*)")};
    request.proposedFileName = QStringLiteral("Choisir le répertoire");
    request.mustExist = false;
    if (const auto chosen = chooseFile(request))
        Text1[1]->setText(FolderOfChosenFile(*chosen));
}

void frmOptions::cmdApply_Click()
{
    SaveSettings();
}

void frmOptions::SaveSettings()
{
    using namespace SettingKeys;
    WriteSetting(ConquestPath, Text11->text());
    WriteSetting(ConquestImagePath, Text2->text());
    WriteSetting(Entete, Text4->text());
    WriteSetting(Inverse, storedCheck(Check1));
    WriteSetting(IsEtiquette, storedCheck(Check3));
    WriteSetting(EtiquetteAutoPrint, storedCheck(Check4));
    WriteSetting(ImagePrinter, Combo1[0]->currentText());
    WriteSetting(EtiquettePrinter, Combo1[1]->currentText());
    WriteSetting(CR_Printer, Combo1[2]->currentText());
    WriteSetting(NbEtiquette, Combo2->currentText());
    WriteSetting(FujiCheminNetpix, Text1[1]->text());
    WriteSetting(FujiPraticien, Text1[10]->text());
    WriteSetting(FormatEtiquette, storedOption(Option2));
    WriteSetting(Position, storedOption(Option1));
    WriteSetting(LetOnTop, storedCheck(Check2));
    // Either hook may be absent; the window's position is stored in twips, so an x of 100 pixels
    // becomes 100 × kTwipsPerPixel.
    if (MainWindow.NormalGeometry) {
        if (const auto geometry = MainWindow.NormalGeometry()) {
            WriteSetting(PositionLeft, QString::number(geometry->x() * kTwipsPerPixel));
            WriteSetting(PositionTop, QString::number(geometry->y() * kTwipsPerPixel));
        }
    }

    // Runs after every write and before the re-layout.
    ReloadSettings();

    // The settings are saved whatever the re-layout does; its failure is told.
    if (MainWindow.Relayout) {
        QString failure;
        try {
            MainWindow.Relayout();
        } catch (const std::exception &e) {
            failure = QString::fromLocal8Bit(e.what());
        } catch (...) {
            failure = QStringLiteral("erreur inconnue");
        }
        // An exception whose message is empty is not reported.
        if (!failure.isEmpty()) {
            qCWarning(lcShared, "Options: the main window could not be laid out again: %ls", qUtf16Printable(failure));
            MsgBox::Show(QStringLiteral("Les options sont enregistrées, mais la fenêtre principale n'a pas pu être "
                                        "remise en place :\n\n%1").arg(failure),
                         QStringLiteral("VeltDicom"), MsgBox::Exclamation, MsgBox::Ok, this);
        }
    }
}

void frmOptions::cmdOK_Click()
{
    SaveSettingsAndClose();
}

void frmOptions::SaveSettingsAndClose()
{
    // Saving comes first; accept then closes through done, which runs Form_Unload.
    SaveSettings();
    accept();
}

void frmOptions::cmdCancel_Click()
{
    // Closes through done as well, so Form_Unload still runs.
    reject(); // closes without saving
}

void frmOptions::placeCheck3()
{
    QStyleOptionGroupBox option;
    option.initFrom(Frame2);
    option.text = Frame2->title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = Frame2->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    // The title label's rectangle, in Frame2's coordinates, as the current style draws it.
    const QRect label = Frame2->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, Frame2);
    // Check3 is a sibling of Frame2 on the page, so the label's rectangle is moved by Frame2's
    // position: the box lands 4 pixels after the title, centred on its height.
    Check3->move(Frame2->x() + label.right() + 4, Frame2->y() + label.center().y() - Check3->height() / 2);
    // Raised so that the frame's border is not drawn over it.
    Check3->raise();
}

bool frmOptions::event(QEvent *e)
{
    // Runs on every activation, not only the first.
    if (e->type() == QEvent::WindowActivate)
        SetTopmost(this);
    return QDialog::event(e);
}

bool frmOptions::eventFilter(QObject *watched, QEvent *e)
{
    // Installed on the application, the filter sees every object's events; Frame2's moves and
    // resizes, from its layout included, re-place Check3 over its title.
    if (watched == Frame2 && (e->type() == QEvent::Move || e->type() == QEvent::Resize)) {
        placeCheck3();
    } else if (e->type() == QEvent::KeyPress && watched->isWidgetType()
               && static_cast<QWidget *>(watched)->window() == this) {
        const auto *key = static_cast<QKeyEvent *>(e);
        // Ctrl+Tab in any widget of this dialog selects the next tab, wrapping from the fourth to
        // the first; it is consumed so the focused control never receives it. Other modifiers held
        // with Ctrl, Shift included, do not match.
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
            tbsOptions->setCurrentIndex((tbsOptions->currentIndex() + 1) % tbsOptions->count());
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}
