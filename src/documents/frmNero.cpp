/*
 * Runs the modal dialog that copies an examination folder onto a blank disc, or into a .iso disc
 * image, through a DiscBurner, and reports whether the examination counts as burned. ShowModal
 * builds the dialog, lists the drives with Refresh before showing it, and returns BurnCompleted
 * once the dialog closes. Refresh fills the drive list and hands over to showMedia, which inspects
 * the selected drive's disc and is the only place that enables the burn button. BurnDisc and
 * WriteImage start a job; the burner's Progress and Finished signals then drive onProgress and
 * onFinished, and reject lets the user cancel a running job. TestSeams holds state shared by every
 * dialog: a burn program and a folder chooser that replace the defaults when set.
 */
#include "documents/frmNero.h"

#include "platform/FileDialogs.h"
#include "platform/core/MsgBox.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStorageInfo>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("Gravure");

// Divides by 1024² and keeps one decimal in French form, so 1572864 bytes gives "1,5 Mo".
QString Megabytes(qint64 bytes)
{
    return QStringLiteral("%1 Mo").arg(QLocale(QLocale::French).toString(double(bytes) / (1024.0 * 1024.0), 'f', 1));
}

} // namespace

// The space the folder needs is measured once, here; showMedia and WriteImage compare free space
// against this value.
frmNero::frmNero(const QString &folder, QWidget *parent)
    : QDialog(parent)
    , m_burner(TestSeams().BurnProgram.isEmpty() ? DiscBurner::DefaultProgram() : TestSeams().BurnProgram)
    , m_folder(folder)
{
    setWindowTitle(QStringLiteral("Gravure du CD de l'examen"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Graveur :"), this), 0, 0);
    Drives = new QComboBox(this);
    Drives->setObjectName(QStringLiteral("Drives"));
    grid->addWidget(Drives, 0, 1);
    RefreshButton = new QPushButton(QStringLiteral("Actualiser"), this);
    grid->addWidget(RefreshButton, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Disque :"), this), 1, 0);
    DiscState = new QLabel(this);
    DiscState->setObjectName(QStringLiteral("DiscState"));
    DiscState->setWordWrap(true);
    grid->addWidget(DiscState, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("À graver :"), this), 2, 0);
    Content = new QLabel(this);
    grid->addWidget(Content, 2, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    Notice = new QLabel(QStringLiteral("L'examen ne sera marqué comme gravé qu'après une gravure réussie sur un disque, "
                                       "vérifiée par relecture. Une image disque (.iso) n'est pas un CD : après son "
                                       "écriture, vous choisirez si l'examen compte comme gravé."),
                        this);
    Notice->setObjectName(QStringLiteral("Notice"));
    Notice->setWordWrap(true);
    QFont bold = Notice->font();
    bold.setBold(true);
    Notice->setFont(bold);
    layout->addWidget(Notice);

    Progress = new QProgressBar(this);
    Progress->setRange(0, 100);
    Progress->setValue(0);
    layout->addWidget(Progress);
    Status = new QLabel(this);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setWordWrap(true);
    layout->addWidget(Status);

    auto *buttons = new QHBoxLayout;
    BurnButton = new QPushButton(QStringLiteral("Graver le CD"), this);
    BurnButton->setObjectName(QStringLiteral("BurnButton"));
    ImageButton = new QPushButton(QStringLiteral("Créer une image disque (.iso)..."), this);
    ImageButton->setObjectName(QStringLiteral("ImageButton"));
    CloseButton = new QPushButton(QStringLiteral("Annuler"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    buttons->addWidget(BurnButton);
    buttons->addWidget(ImageButton);
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);
    layout->addLayout(buttons);
    resize(560, 260);

    connect(RefreshButton, &QPushButton::clicked, this, &frmNero::Refresh);
    connect(BurnButton, &QPushButton::clicked, this, &frmNero::BurnDisc);
    connect(ImageButton, &QPushButton::clicked, this, &frmNero::WriteImage);
    connect(CloseButton, &QPushButton::clicked, this, &frmNero::CancelOrClose);
    // A change of drive queries the new drive's disc again; Refresh blocks this signal while it
    // refills the list.
    connect(Drives, &QComboBox::currentIndexChanged, this, &frmNero::showMedia);
    connect(&m_burner, &DiscBurner::Progress, this, &frmNero::onProgress);
    connect(&m_burner, &DiscBurner::Finished, this, &frmNero::onFinished);

    m_needed = DiscBurner::NeededBytes(m_folder);
    Content->setText(Megabytes(m_needed));
}

// A function-local static shared by every dialog; BurnProgram must be set before construction,
// since the constructor reads it.
frmNero::Seams &frmNero::TestSeams()
{
    static Seams seams;
    return seams;
}

bool frmNero::ShowModal(const QString &folder, QWidget *parent)
{
    frmNero window(folder, parent);
    // The drives are looked for before the window appears: xorriso may take a few seconds, and a
    // window shown meanwhile stays an undrawn black rectangle. The pointer says to wait.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    window.Refresh();
    QApplication::restoreOverrideCursor();
    window.exec();
    // Only onFinished sets this to true; a failure or a cancel leaves it false.
    return window.BurnCompleted;
}

void frmNero::Refresh()
{
    Status->setText(QStringLiteral("Recherche des graveurs..."));
    // repaint draws the text at once, because the drive listing below runs before control returns
    // to the event loop.
    Status->repaint();
    QString error;
    const QVector<DiscBurner::Drive> drives = m_burner.ListDrives(&error);
    // Without the blocker, each addItem would trigger showMedia and query a disc; showMedia runs a
    // single time at the end instead.
    const QSignalBlocker block(Drives);
    Drives->clear();
    for (const DiscBurner::Drive &drive : drives)
        Drives->addItem(drive.description.isEmpty() ? drive.device : drive.device + QStringLiteral(" — ") + drive.description,
                        drive.device);
    Status->clear();
    // An error that starts with "Le graveur" is not treated as fatal: it falls through to
    // showMedia, which reports that no drive was found and keeps image writing available.
    if (!error.isEmpty() && drives.isEmpty() && !error.startsWith(QStringLiteral("Le graveur"))) {
        // xorriso itself is missing: nothing can be written, not even an image.
        DiscState->setText(error);
        BurnButton->setEnabled(false);
        ImageButton->setEnabled(false);
        return;
    }
    showMedia();
}

void frmNero::showMedia()
{
    // Burning starts out disabled and is enabled only on the last path below, where the disc is
    // blank and large enough; image writing stays enabled on every path.
    BurnButton->setEnabled(false);
    ImageButton->setEnabled(true);
    if (Drives->count() == 0) {
        DiscState->setText(QStringLiteral("Aucun graveur trouvé sur ce poste. Vous pouvez écrire une image disque (.iso) "
                                          "dans le dossier de votre choix."));
        return;
    }
    QString error;
    const DiscBurner::Media media = m_burner.QueryMedia(Drives->currentData().toString(), &error);
    if (!media.present) {
        DiscState->setText(QStringLiteral("Aucun disque dans le graveur. Insérez un disque vierge puis cliquez sur "
                                          "« Actualiser », ou écrivez une image disque (.iso).")
                           + (error.isEmpty() ? QString() : QStringLiteral("\n") + error));
        return;
    }
    if (!media.blank) {
        DiscState->setText(QStringLiteral("%1 : le disque n'est pas vierge (%2). Insérez un disque vierge puis cliquez sur "
                                          "« Actualiser », ou écrivez une image disque (.iso).")
                               .arg(media.kind, media.status));
        return;
    }
    // A negative freeBytes means the size is unknown: the check is skipped, burning is allowed and
    // "?" is shown. A known free size of 650 Mo against 700 Mo needed stops here.
    if (media.freeBytes >= 0 && media.freeBytes < m_needed) {
        DiscState->setText(QStringLiteral("%1 vierge, %2 libres : le disque est trop petit pour l'examen (%3).")
                               .arg(media.kind, Megabytes(media.freeBytes), Megabytes(m_needed)));
        return;
    }
    DiscState->setText(QStringLiteral("%1 vierge, %2 libres.")
                           .arg(media.kind, media.freeBytes >= 0 ? Megabytes(media.freeBytes) : QStringLiteral("?")));
    BurnButton->setEnabled(true);
}

// The burn button can only lose its enabled state here, never regain it, so after a failed run
// showMedia has to decide again; the close button reads "Annuler" in both states.
void frmNero::setRunning(bool running)
{
    Drives->setEnabled(!running);
    RefreshButton->setEnabled(!running);
    BurnButton->setEnabled(!running && BurnButton->isEnabled());
    ImageButton->setEnabled(!running);
    CloseButton->setText(QStringLiteral("Annuler"));
}

void frmNero::BurnDisc()
{
    // Does nothing when no drive is listed or a job is already running.
    if (Drives->count() == 0 || m_burner.Running())
        return;
    // Tells onFinished whether the run that ends was a disc or an image.
    m_imageRun = false;
    setRunning(true);
    BurnButton->setEnabled(false);
    Status->setText(QStringLiteral("Gravure en cours..."));
    m_burner.Start(Drives->currentData().toString(), m_folder);
}

void frmNero::WriteImage()
{
    if (m_burner.Running())
        return;
    // Asks where the disc image goes; an empty answer cancels.
    const Seams &seams = TestSeams();
    QString folder;
    if (seams.ChooseImageFolder) {
        folder = seams.ChooseImageFolder(this);
    } else {
        QFileDialog dialog(this, QStringLiteral("Dossier de l'image disque"), QDir::homePath());
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        FileDialogs::FitToContent(dialog);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            folder = dialog.selectedFiles().first();
    }
    // An empty folder means the choice was cancelled.
    if (folder.isEmpty())
        return;
    const QStorageInfo storage(folder);
    // The space check applies only when the storage is valid and reports a non-negative amount;
    // otherwise the write goes ahead.
    if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < m_needed) {
        MsgBox::Show(QStringLiteral("Le dossier \"%1\" n'a pas assez de place pour l'image disque (%2 nécessaires, %3 libres).")
                         .arg(QDir::toNativeSeparators(folder), Megabytes(m_needed), Megabytes(storage.bytesAvailable())),
                     kTitle, MsgBox::Exclamation, MsgBox::Ok, this);
        return;
    }
    // The name carries the current time to the second, so two images in the same folder differ
    // unless they start within the same second.
    m_imagePath = QDir(folder).filePath(
        QStringLiteral("VELTDICOM_%1.iso").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"))));
    m_imageRun = true;
    setRunning(true);
    BurnButton->setEnabled(false);
    Status->setText(QStringLiteral("Écriture de l'image disque %1...").arg(QDir::toNativeSeparators(m_imagePath)));
    m_burner.StartImage(m_imagePath, m_folder);
}

void frmNero::onProgress(DiscBurner::Step step, int percent)
{
    // Verification turns the bar into a busy indicator; the next step with a percentage restores
    // the 0–100 range.
    if (step == DiscBurner::Step::Verifying) {
        Status->setText(QStringLiteral("Vérification : relecture et comparaison des fichiers..."));
        Progress->setRange(0, 0); // busy: the comparison tells no percentage
        return;
    }
    Progress->setRange(0, 100);
    Progress->setValue(std::clamp(percent, 0, 100));
}

void frmNero::onFinished(bool ok, const QString &message)
{
    // Restores the range, since a run that ends during verification leaves the bar busy.
    Progress->setRange(0, 100);
    Progress->setValue(ok ? 100 : 0);
    setRunning(false);
    if (!ok) {
        Status->setText(message);
        // Examines the disc again, so the burn button comes back only if the disc is still usable.
        showMedia();
        MsgBox::Show(message + QStringLiteral("\nL'examen n'est pas marqué comme gravé."), kTitle, MsgBox::Exclamation,
                     MsgBox::Ok, this);
        return;
    }
    if (m_imageRun) {
        // A disc image is not a CD: the user says whether the examination counts as burned (it will
        // be burned from the image elsewhere, say); unless told so, it stays among those to burn.
        const QString done =
            QStringLiteral("L'image disque a été écrite et vérifiée :\n%1").arg(QDir::toNativeSeparators(m_imagePath));
        Status->setText(done);
        // The question defaults to No, so only an explicit Yes counts the image as a burned
        // examination.
        BurnCompleted = MsgBox::Show(done + QStringLiteral("\n\nAucun CD n'a été gravé. Faut-il tout de même compter "
                                                           "l'examen comme gravé ?"),
                                     kTitle, MsgBox::Question, MsgBox::YesNo, this, false, MsgBox::AnswerNo)
                        == MsgBox::AnswerYes;
        accept();
        return;
    }
    BurnCompleted = true;
    const QString done = QStringLiteral("Le CD a été gravé et vérifié.");
    Status->setText(done);
    MsgBox::Show(done, kTitle, MsgBox::Information, MsgBox::Ok, this);
    accept();
}

void frmNero::CancelOrClose()
{
    // Sends the button through reject, so it and closing the window share the confirmation of a
    // running job.
    reject();
}

void frmNero::reject()
{
    // A running job needs confirmation; answering No keeps the dialog open and lets the job
    // continue.
    if (m_burner.Running()) {
        const auto answer = MsgBox::Show(QStringLiteral("Interrompre l'écriture en cours ? Le disque sera probablement "
                                                        "inutilisable."),
                                         kTitle, MsgBox::Question, MsgBox::YesNo, this);
        if (answer != MsgBox::AnswerYes)
            return;
        // Disconnecting before Cancel keeps any Progress or Finished signal from the cancelled run
        // out of this closing dialog's slots, so no failure message appears.
        disconnect(&m_burner, nullptr, this, nullptr);
        m_burner.Cancel();
    }
    // Any reject reports the examination as not burned.
    BurnCompleted = false;
    QDialog::reject();
}
