#pragma once
// The question asked before one image is deleted: its JPEG copy beside the question, Yes or No (No the
// default); its caller reads DeleteImageConfirmed afterwards.
#include <QDialog>

class QLabel;
class QPushButton;

class frmDeleteImage : public QDialog
{
    Q_OBJECT
public:
    // jpegPath: the JPEG copy of the image about to be deleted, shown beside the question.
    explicit frmDeleteImage(const QString &jpegPath, QWidget *parent = nullptr);
    const QString &DeleteImageJpegPath() const { return m_jpegPath; }
    // The user confirmed the deletion (Yes); False for No, Esc or closing the window.
    bool DeleteImageConfirmed() const { return m_confirmed; }

    QLabel *Picture = nullptr;
    QLabel *Question = nullptr;
    QPushButton *Yes = nullptr;
    QPushButton *No = nullptr;

private:
    QString m_jpegPath;
    bool m_confirmed = false;
};
