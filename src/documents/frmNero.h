#pragma once
// The burning window: burns the prepared CD image on a drive, or writes it as a disc image (.iso)
// file, and tells the CD command whether it succeeded (BurnCompleted).
#include "documents/core/DiscBurner.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

class frmNero : public QDialog
{
    Q_OBJECT
public:
    // folder: the CD image to burn (the staging folder).
    explicit frmNero(const QString &folder, QWidget *parent = nullptr);

    // Shows the window modally and returns its BurnCompleted: true only when a burn succeeded and was
    // verified, or when a disc image was written and verified and the user chose to count the
    // examination as burned (asked each time, No unless said otherwise).
    static bool ShowModal(const QString &folder, QWidget *parent = nullptr);
    bool BurnCompleted = false;

    // What tests put in place of the user's answers; a member left empty keeps the real way.
    struct Seams {
        // Where the disc image goes; an empty answer cancels. Unset, a folder dialog asks.
        std::function<QString(QWidget *parent)> ChooseImageFolder;
        // The program the window's burner runs in place of xorriso; empty, xorriso.
        QString BurnProgram;
    };
    // The one set of the burning window's seams (tests reset it whole with TestSeams() = {}).
    static Seams &TestSeams();

    // Looks for the drives again and shows the disc of the chosen one.
    void Refresh();

    QComboBox *Drives = nullptr;
    QLabel *DiscState = nullptr;
    QLabel *Content = nullptr;
    QLabel *Notice = nullptr;
    QLabel *Status = nullptr;
    QProgressBar *Progress = nullptr;
    QPushButton *RefreshButton = nullptr;
    QPushButton *BurnButton = nullptr;
    QPushButton *ImageButton = nullptr;
    QPushButton *CloseButton = nullptr;

protected:
    void reject() override;

private:
    void BurnDisc();       // "Graver le CD"
    void WriteImage();     // "Créer une image disque (.iso)..."
    void CancelOrClose();  // "Annuler" / "Fermer"
    void showMedia();
    void setRunning(bool running);
    void onProgress(DiscBurner::Step step, int percent);
    void onFinished(bool ok, const QString &message);

    DiscBurner m_burner;
    QString m_folder;
    qint64 m_needed = 0;
    bool m_imageRun = false;
    QString m_imagePath;
};
