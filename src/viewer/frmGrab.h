#pragma once
// The capture window "Copie d'écran": a black canvas that keeps a captured picture, with a "Fichier"
// menu to save or print it. The viewer only uses it off-screen, never showing it.
#include "shared/WaitBoxes.h"

#include <QDialog>
#include <QImage>

class QAction;
class QFileDialog;
class QMenu;
class QMenuBar;

class frmGrab : public QDialog, public SingleBox<frmGrab>
{
    Q_OBJECT
public:
    explicit frmGrab(QWidget *parent = nullptr);

    // Sizes the window to hold a picture of width x height pixels: the canvas becomes that picture,
    // black, and the window is 8 pixels wider and 54 higher for its border and menu.
    void SizeTo(int width, int height);
    // Copies a picture onto the canvas at (0, 0); what falls outside the canvas is left out.
    void CopyToCanvas(const QImage &picture);

    // "Sauvegarder l'image": the canvas as a bitmap under the name chosen in the save dialog; a
    // cancel or any failure ends the command without a message.
    void save_Click();
    // "Imprimer": prints the canvas on the current printer.
    void Print_Click();

    // The window's persistent image: what was drawn on it.
    QImage Image;

    QMenuBar *MenuBar = nullptr;
    QMenu *mnuFichier = nullptr;  // "Fichier"
    QAction *mnuPrint = nullptr;  // "Imprimer" (hidden)
    QAction *mnuSave = nullptr;   // "Sauvegarder l'image"
    QFileDialog *CommonDialog1 = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
};
