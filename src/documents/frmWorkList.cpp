/*
 * A frameless modal form that collects one patient's worklist boxes, lets the user pick or add the
 * performing practitioner, and hands the boxes to WorkList to send. The constructor builds the
 * widgets and runs Form_Load, which prefills the boxes from the patient record and fills the
 * practitioner combo from the list file. showEvent centres the form and queues Form_Activate to
 * place the focus. boxes() and setBoxes() copy values between the widgets and WorkList::Boxes in
 * both directions, so a send can write back what it changed. accept() and reject() both reach
 * done(), whose Form_Unload writes the practitioner list back once, unless the list was cut when
 * it was read.
 */
#include "documents/frmWorkList.h"

#include "documents/core/frmWorkListIcons.h"
#include "platform/core/DataControl.h"
#include "platform/core/Logging.h"
#include "platform/core/MsgBox.h"
#include "platform/core/Paths.h"
#include "shared/core/Settings.h"
#include "shared/WaitBoxes.h"

#include <QCollator>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kYellow(255, 255, 0);

// Builds a flat, auto-raised tool button with a square icon of kWorkListButtonSide pixels and a
// pointing-hand cursor. It is parented to the form, which deletes it.
QToolButton *ImageButton(QWidget *parent, const QString &name, const QIcon &icon, const QString &tip)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(icon);
    b->setIconSize(QSize(kWorkListButtonSide, kWorkListButtonSide));
    b->setToolTip(tip);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoRaise(true);
    return b;
}

} // namespace

// A function-local static, so the whole run shares one Seams, created on the first call; assigning
// {} clears every member at once.
frmWorkList::Seams &frmWorkList::TestSeams()
{
    static Seams seams;
    return seams;
}

// A non-empty seam path always wins. Left empty, it falls back to the file in the program folder.
QString frmWorkList::PractitionerFile()
{
    if (const QString &file = TestSeams().PractitionerFile; !file.isEmpty())
        return file;
    return Paths::ProgramFolder() + QStringLiteral("/Praticien.txt");
}

// Text1 and Combo1 are sparse: only Text1 indices 0, 1, 4, 5 and 7 and Combo1 indices 6 and 8 get
// widgets. Every other slot stays null and must not be used.
frmWorkList::frmWorkList(const DataControl *patient, QWidget *parent, const QString &lastPractitioner)
    : QDialog(parent)
    , m_patient(patient)
    , m_lastPractitioner(lastPractitioner)
{
    setObjectName(QStringLiteral("frmWorkList"));
    // No title bar, no task-bar entry; a fixed single border drawn by the form itself.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    // Without automatic fill, the black Window colour would not be painted behind the children;
    // the yellow WindowText colours the labels.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, kYellow);
    setPalette(pal);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 10, 14, 10);
    Label1 = new QLabel(QStringLiteral("Envoi vers la WorkList..."), this);
    QFont heading = Label1->font();
    heading.setBold(true);
    heading.setItalic(true);
    // The heading is 1.3 times the default size; for example, 10 pt becomes 13 pt.
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    Label1->setFont(heading);
    outer->addWidget(Label1);

    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    auto caption = [this](const QString &text) {
        auto *l = new QLabel(text, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    // Stores the new line edit in Text1 at the given index and names it "Text1(index)", so both
    // the array and the object name reach the same box.
    auto box = [this](int index) {
        Text1[index] = new QLineEdit(this);
        Text1[index]->setObjectName(QStringLiteral("Text1(%1)").arg(index));
        return Text1[index];
    };
    grid->addWidget(caption(QStringLiteral("Nom :")), 0, 0);
    grid->addWidget(box(0), 0, 1, 1, 2);
    grid->addWidget(caption(QStringLiteral("Prénom :")), 1, 0);
    grid->addWidget(box(1), 1, 1, 1, 2);
    grid->addWidget(caption(QStringLiteral("Sexe :")), 2, 0);
    Combo1[8] = new QComboBox(this);
    Combo1[8]->setObjectName(QStringLiteral("Combo1(8)"));
    Combo1[8]->addItems(WorkList::kSexes);
    grid->addWidget(Combo1[8], 2, 1, Qt::AlignLeft);
    grid->addWidget(caption(QStringLiteral("Date Naissance :")), 3, 0);
    grid->addWidget(box(5), 3, 1, 1, 2);
    grid->addWidget(caption(QStringLiteral("ID Patiient : ")), 4, 0);
    grid->addWidget(box(4), 4, 1, 1, 2);
    // The identifier box cannot be typed into; it starts as WorkList::kNoPatientId, and only
    // Prefill or a send changes it through setBoxes.
    Text1[4]->setReadOnly(true);
    Text1[4]->setText(WorkList::kNoPatientId);
    grid->addWidget(caption(QStringLiteral("Praticien executant :")), 5, 0);
    Combo1[6] = new QComboBox(this);
    Combo1[6]->setObjectName(QStringLiteral("Combo1(6)"));
    Combo1[6]->setMinimumWidth(200);
    grid->addWidget(Combo1[6], 5, 1);
    Command1 = new QPushButton(QStringLiteral("+"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setToolTip(QStringLiteral("Ajouter un praticien..."));
    Command1->setFixedWidth(28);
    grid->addWidget(Command1, 5, 2);
    // The requesting box is in no layout and stays hidden; boxes() and setBoxes() still read and
    // write it, so its value travels with the send.
    box(7)->hide();

    auto *buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    buttons->addStretch();
    Button3 = ImageButton(this, QStringLiteral("Button3"), WorkListIcon(WorkListPicture::Send), QStringLiteral("Envoyer vers la WorkList NetPix..."));
    Button2 = ImageButton(this, QStringLiteral("Button2"), WorkListIcon(WorkListPicture::Quit), QStringLiteral("Quitter ..."));
    buttons->addWidget(Button3);
    buttons->addWidget(Button2);

    connect(Command1, &QPushButton::clicked, this, &frmWorkList::Command1_Click);
    connect(Button3, &QToolButton::clicked, this, &frmWorkList::Button3_Click);
    connect(Button2, &QToolButton::clicked, this, &frmWorkList::Button2_Click);

    // The load runs before the size is fixed, so the size hint already counts the practitioner
    // names in the combo.
    Form_Load();
    setFixedSize(sizeHint());
}

void frmWorkList::Form_Load()
{
    // The send button stays black whatever the pointer does.
    Button3->setStyleSheet(QStringLiteral("QToolButton, QToolButton:hover, QToolButton:pressed "
                                          "{ background: black; border: none; }"));
    // Selects the "O" entry as the default sex before the prefill, so a patient record can still
    // replace it.
    Combo1[8]->setCurrentText(QStringLiteral("O"));
    // Prefill edits a copy read from the widgets, which is then written back. setBoxes leaves the
    // practitioner combo alone, so loadPractitioners alone decides it.
    if (m_patient) {
        WorkList::Boxes b = boxes();
        WorkList::Prefill(*m_patient, b);
        setBoxes(b);
    }
    loadPractitioners();
}

void frmWorkList::loadPractitioners()
{
    QStringList names;
    const WorkList::ListRead read = WorkList::ReadPractitioners(PractitionerFile(), &names);
    // A list cut at its bounds is not written back at closing, so that the names beyond them stay in the file.
    m_listCut = read == WorkList::ListRead::Cut;
    if (m_listCut)
        qCWarning(lcShared, "%s: more than %d names or %lld bytes, only those are listed",
                  qPrintable(PractitionerFile()), WorkList::kMaxPractitioners, WorkList::kPractitionerFileBytes);
    // Any other result leaves the combo empty, with no current entry.
    if (read != WorkList::ListRead::Read && read != WorkList::ListRead::Cut)
        return;
    WorkList::SortPractitioners(names);
    Combo1[6]->addItems(names);
    // With a last practitioner given, only an exact, case-sensitive match is selected, and an
    // absent name leaves nothing selected. With none given, the first sorted name is chosen, if
    // there is one.
    Combo1[6]->setCurrentIndex(-1); // no value until one is chosen below
    if (!m_lastPractitioner.isEmpty()) {
        const int at = Combo1[6]->findText(m_lastPractitioner, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (at >= 0)
            Combo1[6]->setCurrentIndex(at);
        return;
    }
    if (Combo1[6]->count() > 0)
        Combo1[6]->setCurrentIndex(0);
}

int frmWorkList::addPractitioner(const QString &name)
{
    // A binary search for the upper bound, using case-insensitive French collation. It assumes the
    // items are already in that order. With [Dupont, Martin] and "dupont": middle 1 (Martin) sorts
    // after, so high becomes 1; middle 0 (Dupont) compares equal, so low becomes 1; the name goes
    // in at index 1.
    QCollator collator(QLocale(QLocale::French, QLocale::France));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // After the equal names: the first entry that sorts after the new one.
    int low = 0, high = Combo1[6]->count();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (collator.compare(name, Combo1[6]->itemText(middle)) < 0)
            high = middle;
        else
            low = middle + 1;
    }
    Combo1[6]->insertItem(low, name);
    return low;
}

// The performing practitioner is the combo's current text, which is empty when no entry is
// selected.
WorkList::Boxes frmWorkList::boxes() const
{
    WorkList::Boxes b;
    b.familyName = Text1[0]->text();
    b.givenName = Text1[1]->text();
    b.sex = Combo1[8]->currentText();
    b.patientId = Text1[4]->text();
    b.birthDate = Text1[5]->text();
    b.performing = Combo1[6]->currentText();
    b.requesting = Text1[7]->text();
    return b;
}

// An unknown sex falls back to the first entry (findText's -1 is raised to 0). The practitioner
// combo is never written here.
void frmWorkList::setBoxes(const WorkList::Boxes &b)
{
    Text1[0]->setText(b.familyName);
    Text1[1]->setText(b.givenName);
    Combo1[8]->setCurrentIndex(std::max(0, Combo1[8]->findText(b.sex)));
    Text1[4]->setText(b.patientId);
    Text1[5]->setText(b.birthDate);
    Text1[7]->setText(b.requesting);
}

// Centres on the parent's top-level window, not on the parent widget itself. The zero-delay timer
// runs Form_Activate once the show event has been handled.
void frmWorkList::showEvent(QShowEvent *e)
{
    if (parentWidget())
        move(parentWidget()->window()->geometry().center() - rect().center());
    QDialog::showEvent(e);
    // Activation: once the window is up, so that the focus lands where the rule says.
    QTimer::singleShot(0, this, &frmWorkList::Form_Activate);
}

// A family name that is already filled, as after a prefill, sends the focus to the send button;
// otherwise it goes to the name box.
void frmWorkList::Form_Activate()
{
    if (!Text1[0]->text().isEmpty())
        Button3->setFocus();
    else
        Text1[0]->setFocus();
}

// Draws a one-pixel grey frame on the widget's edge; shrinking the rectangle by one keeps the
// right and bottom lines inside the widget.
void frmWorkList::paintEvent(QPaintEvent *e)
{
    QDialog::paintEvent(e);
    QPainter p(this);
    p.setPen(QColor(192, 192, 192));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void frmWorkList::Command1_Click()
{
    AskNewPractitioner();
}

void frmWorkList::AskNewPractitioner()
{
    const QString typed = MsgBox::Input(QStringLiteral("Saisir le nom du praticien"), QStringLiteral("Nouveau Praticien"),
                                        QString(), this);
    // A cancelled or empty answer adds nothing.
    if (typed.isEmpty())
        return;
    // The list holds the name as the worklist line sends it and the file keeps it.
    QString refusal;
    // PractitionerEntry gives the form of the name to store and, when it refuses the name, a
    // message; a non-empty message means nothing is added.
    const QString name = WorkList::PractitionerEntry(typed, &refusal);
    if (!refusal.isEmpty()) {
        MsgBox::Show(refusal, QStringLiteral("Nouveau Praticien"), MsgBox::Exclamation, MsgBox::Ok, this);
        return;
    }
    // Names already in the list are not checked here: an equal name is inserted again, right after
    // its match.
    if (name.trimmed().isEmpty())
        return;
    Combo1[6]->setCurrentIndex(addPractitioner(name));
}

void frmWorkList::Button3_Click()
{
    SendPatient();
}

void frmWorkList::SendPatient()
{
    // The boxes are sent as they stand, and the WorkList is built from the current settings on
    // every send.
    WorkList::Boxes b = boxes();
    const WorkList sender(Settings().ConquestDbPath, Settings().NetPixExportPath, Settings().PractitionerInitials);
    const WorkList::SendResult result = sender.Send(b, QDateTime::currentDateTime());
    // A drawn patient identifier stays in its box, so that a second attempt reuses it.
    setBoxes(b);
    // Incomplete returns with no message here, and BadBirthDate only moves the focus to the date
    // box. NotLatin shows its message and focuses the box it names. Counter and write failures
    // show a critical message and leave the form open. Only Sent confirms and closes the form.
    switch (result.outcome) {
    case WorkList::Outcome::Incomplete:
        return;
    case WorkList::Outcome::BadBirthDate:
        Text1[5]->setFocus();
        return;
    case WorkList::Outcome::NotLatin:
        MsgBox::Show(result.message, QStringLiteral("Erreur"), MsgBox::Exclamation, MsgBox::Ok, this);
        switch (result.box) {
        case WorkList::Box::FamilyName: Text1[0]->setFocus(); break;
        case WorkList::Box::GivenName: Text1[1]->setFocus(); break;
        case WorkList::Box::BirthDate: Text1[5]->setFocus(); break;
        case WorkList::Box::Practitioner: Combo1[6]->setFocus(); break;
        case WorkList::Box::PatientId:
        case WorkList::Box::None: break;
        }
        return;
    case WorkList::Outcome::CounterFailed:
    case WorkList::Outcome::WriteFailed:
        MsgBox::Show(result.message, QStringLiteral("Erreur"), MsgBox::Critical, MsgBox::Ok, this);
        return;
    case WorkList::Outcome::Sent:
        frmWLOK2::ShowModal(this);
        accept();
        return;
    }
}

void frmWorkList::Button2_Click()
{
    reject();
}

// Form_Unload runs before the base class closes the form, while the combo still holds its items.
void frmWorkList::done(int r)
{
    Form_Unload();
    QDialog::done(r);
}

void frmWorkList::Form_Unload()
{
    // The flag makes the unload run once, even if done() is called more than once.
    if (m_unloaded)
        return;
    m_unloaded = true;
    // An empty string is kept when no practitioner is selected.
    m_lastPractitioner = Combo1[6]->currentText();
    // The names are written in combo order, including the ones added during this opening.
    QStringList names;
    for (int i = 0; i < Combo1[6]->count(); ++i)
        names.append(Combo1[6]->itemText(i));
    if (!m_listCut)
        WorkList::WritePractitioners(PractitionerFile(), names); // failures are ignored
}
