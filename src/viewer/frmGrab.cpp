/*
 * Holds a captured picture in Image and paints it below its menu bar, and offers a Fichier menu
 * that saves the picture as a bitmap through the file dialog or prints it. A caller sizes the
 * canvas with SizeTo before filling it with CopyToCanvas, because a null canvas makes the copy do
 * nothing.
 */
#include "viewer/frmGrab.h"

#include "platform/FileDialogs.h"
#include "platform/PicturePrinter.h"
#include "platform/core/WindowSystem.h"
#include "shared/PrintStep.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>

#include <algorithm>

frmGrab::frmGrab(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmGrab"));
    setWindowTitle(QStringLiteral("Copie d'écran"));
    setAttribute(Qt::WA_StyledBackground);
    // Closed by the user, it is unloaded.
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(QStringLiteral("frmGrab { background: black; }"));
    // The first size is given in twips and divided down to pixels; SizeTo replaces it later.
    resize(4680 / WindowSystem::kTwipsPerPixel, 3090 / WindowSystem::kTwipsPerPixel);

    MenuBar = new QMenuBar(this);
    mnuFichier = MenuBar->addMenu(QStringLiteral("Fichier"));
    mnuPrint = mnuFichier->addAction(QStringLiteral("Imprimer"), this, &frmGrab::Print_Click);
    // Print stays in the menu but hidden, so only a direct call to Print_Click reaches it.
    mnuPrint->setVisible(false);
    mnuSave = mnuFichier->addAction(QStringLiteral("Sauvegarder l'image"), this, &frmGrab::save_Click);

    CommonDialog1 = new QFileDialog(this);
    CommonDialog1->setObjectName(QStringLiteral("CommonDialog1"));
    CommonDialog1->setAcceptMode(QFileDialog::AcceptSave);
    FileDialogs::FitToContent(*CommonDialog1);
}

void frmGrab::SizeTo(int width, int height)
{
    // Negative sizes are clamped to 0, which gives a null image; CopyToCanvas and save_Click then
    // do nothing.
    Image = QImage(std::max(0, width), std::max(0, height), QImage::Format_RGB32);
    Image.fill(Qt::black);
    MenuBar->setGeometry(0, 0, std::max(0, width) + 8, MenuBar->sizeHint().height());
    resize(std::max(0, width) + 8, std::max(0, height) + 54);
    update();
}

void frmGrab::CopyToCanvas(const QImage &picture)
{
    if (Image.isNull() || picture.isNull())
        return;
    QPainter painter(&Image);
    // Source mode puts the picture's pixels in place of the canvas's instead of blending them over
    // the black fill.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), picture);
    painter.end();
    update();
}

void frmGrab::save_Click()
{
    if (CommonDialog1->exec() != QDialog::Accepted)
        return;
    const QStringList files = CommonDialog1->selectedFiles();
    if (files.isEmpty() || Image.isNull())
        return;
    // The file is written as BMP whatever extension the chosen name has, and a failed save is
    // ignored.
    Image.save(files.first(), "BMP");
}

void frmGrab::Print_Click()
{
    PicturePrinter printer;
    PrintPictureStep(printer, Image, QString(), QString(), this);
}

void frmGrab::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    // The canvas starts below the menu bar, which is why SizeTo adds height beyond the picture.
    painter.drawImage(QPoint(0, MenuBar->height()), Image);
}

void frmGrab::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on the screen.
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}
