#pragma once
// The question asked before one image is deleted: its JPEG copy beside the question, Yes or No (No the
// default); sets DeleteImageConfirmed.
#include <QDialog>

class QLabel;
class QPushButton;

// Set before the window opens: the JPEG copy of the image about to be deleted.
inline QString DeleteImageJpegPath;
// Set by the window: the user confirmed the deletion.
inline bool DeleteImageConfirmed = false;

class frmDeleteImage : public QDialog
{
    Q_OBJECT
public:
    explicit frmDeleteImage(QWidget *parent = nullptr);
    QLabel *Picture = nullptr;
    QLabel *Question = nullptr;
    QPushButton *Yes = nullptr;
    QPushButton *No = nullptr;
};
