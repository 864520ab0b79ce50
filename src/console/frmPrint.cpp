/*
 * The print dialog lists the DICOM images not yet marked as printed, read from the image table of
 * the database named in the settings, and the picture files of the watched folder. The constructor
 * builds every control inside the framed black window, connects the quit button, the grid's cell
 * button and the name field, then fills both lists once. The DICOM list is queried again on every
 * edit of the name field, through the reload lambda, which also shows or hides its empty-list
 * caption. The folder list is read only here, at construction.
 */
#include "console/frmPrint.h"

#include "console/core/frmMainIcons.h"
#include "console/frmUtils.h"
#include "platform/core/ConsoleColours.h"
#include "platform/DataGrid.h"
#include "platform/core/Database.h"
#include "platform/core/FileList.h"
#include "shared/core/Settings.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A bold label in the console's text colour; the @text name in the style is handed to
// ConsoleColours::StyleSheet like every style in these windows.
QLabel *Caption(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(ConsoleColours::StyleSheet(QLatin1StringView("color: @text; font-weight: bold;")));
    return label;
}

} // namespace

frmPrint::frmPrint(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPrint"));
    QFrame *frame = MakeFramedBlackWindow(this);
    auto *grid = new QGridLayout(frame);

    Label1 = Caption(frame, QStringLiteral(" Impression...."));
    // A new style sheet replaces the one Caption gave, so the colour and bold are repeated along
    // with the larger size and the caption background.
    Label1->setStyleSheet(ConsoleColours::StyleSheet(
        QLatin1StringView("color: @text; font-weight: bold; font-size: 12pt; background: @captionBack;")));
    grid->addWidget(Label1, 0, 0, 1, 2);

    Label2[0] = Caption(frame, QStringLiteral("Fichiers Dicom"));
    grid->addWidget(Label2[0], 1, 0);
    TDBGrid1 = new DataGrid(frame);
    TDBGrid1->setObjectName(QStringLiteral("TDBGrid1"));
    // Each column is bound to a field of the DICOMImages rows. Only Printed is a YesNo column, the
    // one kind TurnYesNoCellOver acts on, so only column 2 answers the cell button.
    TDBGrid1->setColumns({{QStringLiteral("Nom"), QStringLiteral("PatientName"), DataGrid::Kind::Text},
                          {QStringLiteral("Fichier"), QStringLiteral("ObjectFile"), DataGrid::Kind::Text},
                          {QStringLiteral("Déjà Imprimé :"), QStringLiteral("Printed"), DataGrid::Kind::YesNo}});
    TDBGrid1->setDataControl(&Conn);
    // The name column starts at kNameColumnWidth but the user can resize it, the file name
    // stretches over what is left, and the printed mark is sized to its content.
    TDBGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    TDBGrid1->horizontalHeader()->resizeSection(0, kNameColumnWidth);
    TDBGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    TDBGrid1->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    grid->addWidget(TDBGrid1, 2, 0, 1, 2);
    // Shown only while the DICOM query returns no row; reload sets it each time.
    Label2[4] = Caption(frame, QStringLiteral("Aucun fichier Dicom à imprimer"));
    grid->addWidget(Label2[4], 3, 0, 1, 2);

    Label2[1] = Caption(frame, QStringLiteral("Fichiers Images exportés par Kavrel"));
    grid->addWidget(Label2[1], 4, 0);
    // A plain table that is not bound to the database: its "Non" cells are text, with no button,
    // so folder files cannot be marked here.
    TDBGrid2 = new QTableWidget(0, 2, frame);
    TDBGrid2->setObjectName(QStringLiteral("TDBGrid2"));
    TDBGrid2->setHorizontalHeaderLabels({QStringLiteral("Fichier"), QStringLiteral("Déjà Imprimé :")});
    TDBGrid2->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    TDBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->addWidget(TDBGrid2, 5, 0, 1, 2);
    Label2[3] = Caption(frame, QStringLiteral("Aucun fichier Kavrel à imprimer"));
    grid->addWidget(Label2[3], 6, 0, 1, 2);
    grid->setRowStretch(2, 3); // the DICOM images are most of what waits
    grid->setRowStretch(5, 1);

    Label2[5] = Caption(frame, QStringLiteral("Saisir le nom du patient :"));
    grid->addWidget(Label2[5], 7, 0);
    Text1 = new QLineEdit(frame);
    Text1->setObjectName(QStringLiteral("Text1"));
    grid->addWidget(Text1, 7, 1);

    Button2 = new QToolButton(frame);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setIcon(ButtonIcon(ButtonPicture::Quit, kToolWindowIconSide));
    Button2->setIconSize(QSize(kToolWindowIconSide, kToolWindowIconSide));
    Button2->setToolTip(QStringLiteral("Quitter cette fenêtre..."));
    Button2->setAutoRaise(true);
    grid->addWidget(Button2, 8, 1, Qt::AlignRight);
    connect(Button2, &QToolButton::clicked, this, &frmPrint::Button2_Click);
    connect(TDBGrid1, &DataGrid::ButtonClick, this, &frmPrint::TDBGrid1_ButtonClick);

    // The images waiting to be printed, newest first; a name typed narrows them to that patient.
    auto reload = [this] {
        // Trimmed, so a field holding only spaces lists every image. A name is turned into its key
        // by Database::NameKey, escaped for LIKE and followed by %, so it matches as a prefix,
        // against namekey() applied to PatientName in the SQL, so that both sides are compared in
        // the same key form.
        const QString name = Text1->text().trimmed();
        Conn.setDatabaseName(Settings().ConquestDbPath);
        if (name.isEmpty())
            Conn.setRecordSource(QStringLiteral("SELECT * FROM DICOMImages WHERE Printed = 0 ORDER BY Compteur DESC"));
        else
            Conn.setRecordSource(QStringLiteral("SELECT * FROM DICOMImages WHERE Printed = 0 AND namekey(PatientName) "
                                                "LIKE ? ESCAPE '\\' ORDER BY Compteur DESC"),
                                 {Database::EscapeLike(Database::NameKey(name)) + QLatin1Char('%')});
        Conn.Refresh();
        // Runs after every reload, so the caption follows the current filter.
        Label2[4]->setVisible(Conn.RecordCount() == 0);
    };
    // textChanged fires on each keystroke, so the query runs again with each character typed or
    // erased.
    connect(Text1, &QLineEdit::textChanged, this, reload);
    // The first load, since an empty field emits no textChanged at start.
    reload();

    // The file patterns are one string separated by semicolons; the folder is set on Path before
    // Refresh.
    FileList watched{QStringLiteral("*.jpg;*.bmp;*.jpeg")};
    watched.Path = Settings().WatchedImageDir;
    // A blank or whitespace-only folder setting skips the scan, and a failed Refresh fills
    // nothing; in both cases the table keeps zero rows and Label2[3] is shown.
    if (!Settings().WatchedImageDir.trimmed().isEmpty() && watched.Refresh()) {
        TDBGrid2->setRowCount(watched.ListCount());
        for (int i = 0; i < watched.ListCount(); ++i) {
            TDBGrid2->setItem(i, 0, new QTableWidgetItem(watched.List(i)));
            TDBGrid2->setItem(i, 1, new QTableWidgetItem(QStringLiteral("Non")));
        }
    }
    Label2[3]->setVisible(TDBGrid2->rowCount() == 0);

    // A fixed size, placed 40 pixels in from the top-left of the primary screen's free area; with
    // no primary screen the window is not moved.
    resize(760, 560);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().topLeft() + QPoint(40, 40));
}

frmPrint::~frmPrint()
{
    // Conn is a member and is destroyed before QDialog's destructor deletes the child grid, so the
    // grid is detached from it first.
    TDBGrid1->setDataControl(nullptr);
}

void frmPrint::Button2_Click()
{
    // Closes with Rejected; keyPressEvent routes Esc here too.
    done(QDialog::Rejected);
}

void frmPrint::TDBGrid1_ButtonClick(int column)
{
    // The "Déjà Imprimé :" button turns the image's printed mark over, as in the tools window.
    TurnYesNoCellOver(TDBGrid1, Conn, column, this);
}

// Esc closes the dialog the same way as the quit button; every other key goes to QDialog.
void frmPrint::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        Button2_Click();
        return;
    }
    QDialog::keyPressEvent(e);
}
