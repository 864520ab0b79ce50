// The pages of the main window: their sections, lists, calendars, image buttons and captions.
#include "console/frmMain.h"
#include "console/core/frmMainIcons.h"
#include "platform/core/ConsoleColours.h"
#include "platform/DataGrid.h"
#include "platform/PictureBox.h"
#include "viewer/ezDICOMX.h"

#include "shared/core/Misc.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Builds the main window's stacked pages and their widgets. buildPages must come first: it creates
// the five black page widgets Fond[0..4] and fills pages 1, 2 and 3, then adds a hidden panel.
// Each buildPageN puts a QVBoxLayout on its page. buildSection then appends a title strip and a
// framed row to that layout and returns the frame for the section's controls. Controls go into
// frmMain's indexed arrays under the index passed in, each named Name(index), and style sheets
// with @text, @band or @selection placeholders pass through ConsoleColours::StyleSheet.
QFont arial(int pointSize, bool bold, bool italic)
{
    QFont f(QStringLiteral("Arial"), pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// A yellow caption beside a control.
QLabel *yellowCaption(QWidget *parent, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setFont(arial(10, true, false));
    l->setStyleSheet(ConsoleColours::StyleSheet(QLatin1StringView("color: @text;")));
    return l;
}

// A label that shows a value of the open examination.
QLabel *valueLabel(QWidget *parent, const QString &name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setFont(arial(11, true, false));
    l->setStyleSheet(QStringLiteral("color: white;"));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// Each entry is a header, a field of the row and how the field is shown. Grids 0, 1 and 2 share
// these columns.
const QVector<DataGrid::Column> kSeriesColumns = {
    {QStringLiteral("Nom"), QStringLiteral("PatientName"), DataGrid::Kind::Text},
    {QStringLiteral("Date"), QStringLiteral("ScanDate"), DataGrid::Kind::Date},
    {QStringLiteral("Gravé"), QStringLiteral("Burned"), DataGrid::Kind::YesNo},
};

// The columns of the image list, grid 3.
const QVector<DataGrid::Column> kImageColumns = {
    {QStringLiteral("Fichier :"), QStringLiteral("ObjectFile"), DataGrid::Kind::Text},
    {QStringLiteral("Déjà Imprimé :"), QStringLiteral("Printed"), DataGrid::Kind::YesNo},
    {QStringLiteral("Ne PAS graver"), QStringLiteral("NotToBurn"), DataGrid::Kind::YesNo},
};

// The @ placeholders are filled in by ConsoleColours::StyleSheet. Disabled days, those outside a
// set range, are drawn grey.
const char *const kCalendarStyle =
    "QCalendarWidget QWidget#qt_calendar_navigationbar { background: @band; }"
    "QCalendarWidget QToolButton { color: @text; background: transparent; font-weight: bold; }"
    "QCalendarWidget QToolButton::menu-indicator { image: none; }"
    "QCalendarWidget QMenu { background: @band; color: @text; }"
    "QCalendarWidget QSpinBox { background: black; color: @text; selection-background-color: @selection; }"
    "QCalendarWidget QAbstractItemView:enabled { background: black; color: @text;"
    " selection-background-color: @selection; selection-color: white; }"
    "QCalendarWidget QAbstractItemView:disabled { color: rgb(96,96,96); }";

} // namespace

// Weeks start on Monday, week numbers are hidden, and Saturday and Sunday are drawn in the hot
// colour. The header colours are set through a text format as well as the style sheet.
void SetUpFrenchCalendar(QCalendarWidget *calendar)
{
    calendar->setLocale(QLocale(QLocale::French, QLocale::France));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setGridVisible(false);
    calendar->setStyleSheet(ConsoleColours::StyleSheet(QLatin1StringView(kCalendarStyle)));
    QTextCharFormat header;
    header.setForeground(ConsoleColours::kDimText);
    header.setBackground(ConsoleColours::kBand);
    calendar->setHeaderTextFormat(header);
    QTextCharFormat weekend;
    weekend.setForeground(ConsoleColours::kHot);
    calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
}

void frmMain::buildPages()
{
    Pages = new QStackedWidget(this);
    // Five pages, 0 to 4. They must exist before buildPage1 to buildPage3, which set layouts on
    // them. Fond[0] and Fond[4] stay empty here.
    for (int i = 0; i <= 4; ++i) {
        Fond[i] = new QWidget(Pages);
        Fond[i]->setObjectName(QStringLiteral("Fond(%1)").arg(i));
        Fond[i]->setAutoFillBackground(true);
        QPalette pal = Fond[i]->palette();
        pal.setColor(QPalette::Window, Qt::black);
        pal.setColor(QPalette::WindowText, Qt::white);
        Fond[i]->setPalette(pal);
        Pages->addWidget(Fond[i]);
    }
    Pages->setCurrentWidget(Fond[1]);
    buildPage1();
    buildPage2();
    buildPage3();
    buildHiddenPanel();
}

QWidget *frmMain::buildSection(QWidget *page, int index, const QString &title)
{
    // Precondition: the page already has a box layout, set by its buildPageN. Each call appends
    // exactly two items to it: the title strip, then the frame's row.
    auto *pageLayout = static_cast<QBoxLayout *>(page->layout());
    // Title strip across the whole width, with the section's title on it.
    Image3[index] = new QLabel(page);
    Image3[index]->setObjectName(QStringLiteral("Image3(%1)").arg(index));
    Image3[index]->setFixedHeight(26);
    // The object-name selector needs its parentheses escaped. Without that, the gradient would not
    // reach this strip.
    Image3[index]->setStyleSheet(QStringLiteral(
        "QLabel#Image3\\(%1\\) { background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
        " stop:0 rgb(255,255,192), stop:0.5 rgb(200,200,140), stop:1 rgb(64,64,32)); }").arg(index));
    auto *strip = new QHBoxLayout(Image3[index]);
    strip->setContentsMargins(12, 0, 12, 0);
    Label4[index] = new QLabel(title, Image3[index]);
    Label4[index]->setObjectName(QStringLiteral("Label4(%1)").arg(index));
    Label4[index]->setFont(arial(12, true, true));
    Label4[index]->setStyleSheet(QStringLiteral("color: rgb(0,0,192); background: transparent;"));
    strip->addWidget(Label4[index]);
    strip->addStretch(1);
    pageLayout->addWidget(Image3[index]);

    // The yellow frame around the section's controls, with equal margins on both sides.
    Shape2[index] = new QFrame(page);
    Shape2[index]->setObjectName(QStringLiteral("Shape2(%1)").arg(index));
    Shape2[index]->setStyleSheet(
        ConsoleColours::StyleSheet(QLatin1StringView("QFrame#Shape2\\(%1\\) { border: 1px solid @text; }")).arg(index));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 2, 8, 4);
    row->addWidget(Shape2[index]);
    pageLayout->addLayout(row, 1);
    return Shape2[index];
}

// The icon is side pixels square, and the button is at least 10 px larger each way. With side 32,
// that is 42×42.
QToolButton *frmMain::makeImageButton(QWidget *parent, const QString &name, ButtonPicture picture, int side)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(ButtonIcon(picture, side));
    b->setIconSize(QSize(side, side));
    b->setMinimumSize(side + 10, side + 10);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// The caption is stored as Label2[index]. It is word-wrapped at a fixed 210 px, so long captions
// grow in height, not width.
QLabel *frmMain::makeCaption(QWidget *parent, int index, const QString &text)
{
    Label2[index] = yellowCaption(parent, CaptionLines(text));
    Label2[index]->setObjectName(QStringLiteral("Label2(%1)").arg(index));
    Label2[index]->setWordWrap(true);
    Label2[index]->setFixedWidth(210);
    return Label2[index];
}

void frmMain::buildPage1()
{
    auto *page = new QVBoxLayout(Fond[1]);
    page->setContentsMargins(0, 4, 0, 8);
    page->setSpacing(2);

    // Grid i and its open button Button8[i] share the index i of their section.
    auto makeGrid = [this](QWidget *parent, int index, const QVector<DataGrid::Column> &columns) {
        TDBGrid1[index] = new DataGrid(parent);
        TDBGrid1[index]->setObjectName(QStringLiteral("TDBGrid1(%1)").arg(index));
        TDBGrid1[index]->setColumns(columns);
        return TDBGrid1[index];
    };
    auto makeOpenButton = [this](QWidget *parent, int index) {
        Button8[index] = makeImageButton(parent, QStringLiteral("Button8(%1)").arg(index), ButtonPicture::Open, 32);
        Button8[index]->setText(QStringLiteral("Ouvir l'examen..."));
        Button8[index]->setToolTip(QStringLiteral("Visualiser..."));
        Button8[index]->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        Button8[index]->setFont(arial(10, true, false));
        // The open buttons start hidden.
        Button8[index]->hide();
        return Button8[index];
    };

    // By date.
    {
        // Section 0: a "from" and a "to" calendar, each 270×190, then the grid and its open
        // button.
        QWidget *frame = buildSection(Fond[1], 0, QStringLiteral("Recherche par date..."));
        auto *h = new QHBoxLayout(frame);
        const QString names[2] = {QStringLiteral("Du"), QStringLiteral("Au")};
        for (int i = 0; i < 2; ++i) {
            auto *v = new QVBoxLayout;
            v->addWidget(yellowCaption(frame, names[i]));
            CalendarVB1[i] = new QCalendarWidget(frame);
            CalendarVB1[i]->setObjectName(QStringLiteral("CalendarVB1(%1)").arg(i));
            SetUpFrenchCalendar(CalendarVB1[i]);
            CalendarVB1[i]->setFixedSize(270, 190);
            v->addWidget(CalendarVB1[i]);
            v->addStretch(1);
            h->addLayout(v);
        }
        h->addWidget(makeGrid(frame, 0, kSeriesColumns), 1);
        auto *buttons = new QVBoxLayout;
        buttons->addWidget(makeOpenButton(frame, 0));
        buttons->addStretch(1);
        h->addLayout(buttons);
    }

    // By name.
    {
        QWidget *frame = buildSection(Fond[1], 1, QStringLiteral("Recherche par patient..."));
        auto *h = new QHBoxLayout(frame);
        auto *v = new QVBoxLayout;
        v->addWidget(yellowCaption(frame, QStringLiteral("Nom du Patient :")));
        Text1 = new QLineEdit(frame);
        Text1->setObjectName(QStringLiteral("Text1"));
        Text1->setFont(arial(11, true, false));
        Text1->setStyleSheet(QStringLiteral("background: white; color: black;"));
        Text1->setFixedWidth(250);
        v->addWidget(Text1);
        v->addStretch(1);
        Button18 = makeImageButton(frame, QStringLiteral("Button18"), ButtonPicture::Worklist, 32);
        Button18->setText(QStringLiteral("Envoyer vers Worklist"));
        Button18->setToolTip(QStringLiteral("WorkList..."));
        Button18->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        Button18->setFont(arial(10, true, false));
        v->addWidget(Button18);
        h->addLayout(v);
        // This spacing stands where section 0 puts its second calendar column.
        h->addSpacing(274); // the grids of the first two sections line up
        h->addWidget(makeGrid(frame, 1, kSeriesColumns), 1);
        auto *buttons = new QVBoxLayout;
        buttons->addWidget(makeOpenButton(frame, 1));
        buttons->addStretch(1);
        h->addLayout(buttons);
    }

    // Recent series not burned yet.
    {
        QWidget *frame = buildSection(Fond[1], 2, QStringLiteral("Dossiers récents non gravés"));
        auto *h = new QHBoxLayout(frame);
        h->addWidget(makeGrid(frame, 2, kSeriesColumns), 1);
        TDBGrid1[2]->setFollowNewRows(true); // arrivals come in at its end
        auto *buttons = new QVBoxLayout;
        buttons->addWidget(makeOpenButton(frame, 2));
        buttons->addStretch(1);
        h->addLayout(buttons);
    }

    // Tab goes from the name box into its list, then to the list's open button and the worklist button.
    setTabOrder(Text1, TDBGrid1[1]);
    setTabOrder(TDBGrid1[1], Button8[1]);
    setTabOrder(Button8[1], Button18);
}

void frmMain::buildPage2()
{
    auto *page = new QVBoxLayout(Fond[2]);
    page->setContentsMargins(0, 4, 0, 8);
    page->setSpacing(2);

    // The open examination.
    QWidget *frame = buildSection(Fond[2], 4, QStringLiteral("Examen sélectionné :"));
    auto *h = new QHBoxLayout(frame);
    auto *left = new QVBoxLayout;
    auto *form = new QGridLayout;
    // The text of these three labels is read when printing patient labels and when filling a
    // report's merge fields.
    NomPatient = valueLabel(frame, QStringLiteral("NomPatient"));
    DateExam = valueLabel(frame, QStringLiteral("DateExam"));
    Label6 = valueLabel(frame, QStringLiteral("Label6"));
    form->addWidget(yellowCaption(frame, QStringLiteral("Nom du patient :")), 0, 0);
    form->addWidget(NomPatient, 0, 1);
    form->addWidget(yellowCaption(frame, QStringLiteral("Date de l'examen :")), 1, 0);
    form->addWidget(DateExam, 1, 1);
    form->addWidget(yellowCaption(frame, QStringLiteral("Praticien :")), 2, 0);
    form->addWidget(Label6, 2, 1);
    form->setColumnStretch(1, 1);
    left->addLayout(form);

    auto *list = new QHBoxLayout;
    // Grid 3 is the examination's image list. A double click on it opens the current image in the
    // viewer.
    TDBGrid1[3] = new DataGrid(frame);
    TDBGrid1[3]->setObjectName(QStringLiteral("TDBGrid1(3)"));
    TDBGrid1[3]->setColumns(kImageColumns);
    list->addWidget(TDBGrid1[3], 1);
    VScroll1 = new QScrollBar(Qt::Vertical, frame);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    VScroll1->hide();
    list->addWidget(VScroll1);
    left->addLayout(list, 1);

    auto *under = new QHBoxLayout;
    Button6 = makeImageButton(frame, QStringLiteral("Button6"), ButtonPicture::DeleteImage, 24);
    Button6->setToolTip(QStringLiteral("Supprimer l'image sélectionnée..."));
    under->addWidget(Button6);
    Button9 = makeImageButton(frame, QStringLiteral("Button9"), ButtonPicture::Print, 24);
    Button9->setToolTip(QStringLiteral("Activer l'impression..."));
    Button9->hide();
    under->addWidget(Button9);
    under->addStretch(1);
    left->addLayout(under);
    h->addLayout(left, 1);
    h->addSpacing(12);

    // The action buttons, each with its caption beside it.
    struct Action {
        QToolButton **button;
        const char *name;
        ButtonPicture picture;
        int label;
        const char *caption;
    };
    const Action actions[] = {
        {&Button15, "Button15", ButtonPicture::ViewSeries, 0, "Visualiser, modifier et imprimer les fichiers Dicom manuellement"},
        {&Button14, "Button14", ButtonPicture::PrintAll, 1, "Imprimer l'ensemble des clichés"},
        {&Button12, "Button12", ButtonPicture::Report, 2, "       Visualiser-Editer       un compte-rendu"},
        {&Button3, "Button3", ButtonPicture::CloseExam, 5, "Fermer le dossier"},
        {&Button10, "Button10", ButtonPicture::BurnCd, 3, "Graver l'examen sur CD-ROM"},
        {&Button11, "Button11", ButtonPicture::MarkBurned, 4, "Considérer le dossier comme gravé"},
        {&Button13, "Button13", ButtonPicture::Label, 9, "Imprimer une étiquette"},
        {&Button23, "Button23", ButtonPicture::DeleteExam, 17, "Supprimer le dossier"},
    };
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    int n = 0;
    for (const Action &a : actions) {
        *a.button = makeImageButton(frame, QString::fromLatin1(a.name), a.picture, kImageButtonSide);
        // Two actions per row: the button goes in column (n%2)*2 and its caption just right of it.
        // Button3, at n=3, lands in row 1 with the button in column 2 and the caption in column 3.
        grid->addWidget(*a.button, n / 2, (n % 2) * 2);
        grid->addWidget(makeCaption(frame, a.label, QString::fromUtf8(a.caption)), n / 2, (n % 2) * 2 + 1);
        ++n;
    }
    // With 8 actions, row 4 stays empty and takes the spare height, which keeps the buttons at the
    // top.
    grid->setRowStretch(n / 2, 1);
    h->addLayout(grid);

    // The thumbnails: two rows of seven.
    QWidget *pictures = buildSection(Fond[2], 3, QStringLiteral("Clichés :"));
    auto *thumbs = new QGridLayout(pictures);
    thumbs->setSpacing(6);
    // Fourteen boxes, seven to a row. Box i=9 lands in row 1, column 2. The box count also caps
    // how many thumbnails can be shown.
    for (int i = 0; i < 14; ++i) {
        Thumbnail[i] = new PictureBox(pictures);
        Thumbnail[i]->setObjectName(QStringLiteral("Thumbnail(%1)").arg(i));
        Thumbnail[i]->setMinimumSize(64, 64);
        thumbs->addWidget(Thumbnail[i], i / 7, i % 7);
    }
    for (int c = 0; c < 7; ++c)
        thumbs->setColumnStretch(c, 1);
    thumbs->setRowStretch(0, 1);
    thumbs->setRowStretch(1, 1);
    // The examination's section gets a little more room than the pictures' frame.
    static_cast<QBoxLayout *>(Fond[2]->layout())->setStretch(1, 5);
    static_cast<QBoxLayout *>(Fond[2]->layout())->setStretch(3, 4);
}

void frmMain::buildPage3()
{
    auto *page = new QVBoxLayout(Fond[3]);
    page->setContentsMargins(40, 30, 40, 30);
    // shown=false hides both the button and its caption while keeping their grid cells.
    struct Tool {
        QToolButton **button;
        const char *name;
        ButtonPicture picture;
        int label;
        const char *caption;
        bool shown;
    };
    const Tool tools[] = {
        {&Button21, "Button21", ButtonPicture::Update, 6, "         VeltUpdate         Mise à jour par Internet", true},
        {&Button22, "Button22", ButtonPicture::Help, 8, "Aide", true},
        {&Button19, "Button19", ButtonPicture::ReportHeader, 13, "Définir l'entête des comptes-rendus", true},
        {&Button20, "Button20", ButtonPicture::ReportTemplate, 14, "Créer-modifier un Compte-rendu type", true},
        {&Button5, "Button5", ButtonPicture::MarkAllBurned, 7, "Considérer tous les dossiers comme gravé", true},
        {&Button16, "Button16", ButtonPicture::Dvd, 10, "Archiver sur DVD", false},
        {&Button17, "Button17", ButtonPicture::Save, 11, "Sauvegarder", false},
    };
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(18);
    int n = 0;
    for (const Tool &t : tools) {
        *t.button = makeImageButton(Fond[3], QString::fromLatin1(t.name), t.picture, kImageButtonSide);
        QLabel *caption = makeCaption(Fond[3], t.label, QString::fromUtf8(t.caption));
        // Buttons sit in columns 0 and 3 with captions in 1 and 4, so column 2 separates the two
        // pairs. Button5, at n=4, goes to row 2, column 0.
        grid->addWidget(*t.button, n / 2, (n % 2) * 3);
        grid->addWidget(caption, n / 2, (n % 2) * 3 + 1);
        if (!t.shown) {
            (*t.button)->hide();
            caption->hide();
        }
        ++n;
    }
    grid->setColumnMinimumWidth(2, 60);
    // The empty column 5 takes the spare width, keeping the pairs at the left.
    grid->setColumnStretch(5, 1);
    page->addLayout(grid);
    page->addStretch(1);
}

void frmMain::buildHiddenPanel()
{
    // Never shown: it only carries controls the commands use.
    Picture2 = new QWidget(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->hide();
    Button1 = makeImageButton(Picture2, QStringLiteral("Button1"), ButtonPicture::Tools, 32);
    Button7 = makeImageButton(Picture2, QStringLiteral("Button7"), ButtonPicture::Print, 32);
    Button7->setText(QStringLiteral("Impression..."));
    Button7->setToolTip(QStringLiteral("Il y a des images à imprimer"));
    Button7->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Image1 = new QLabel(Picture2);
    Image1->setObjectName(QStringLiteral("Image1"));
    PicturePrint = new PictureBox(Picture2);
    PicturePrint->setObjectName(QStringLiteral("PicturePrint"));
    // ezDICOMX1 renders the images for PrintAllImages.
    ezDICOMX1 = new ezDICOMX(Picture2);
    ezDICOMX1->setObjectName(QStringLiteral("ezDICOMX1"));
    // Black here; PrintAllImages switches it to white before printing.
    VelPrintPicture1.PrintBackColor = Qt::black;
}
