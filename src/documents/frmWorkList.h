#pragma once
// The worklist form: sends one patient to the Fuji NetPix console's worklist. A thin window over
// WorkList, which draws the numbers and writes the file.
#include "documents/core/WorkList.h"

#include <QDialog>
#include <array>

class DataControl;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class frmWorkList : public QDialog
{
    Q_OBJECT
public:
    // patient: the caller's patient record (DataIdentities), read once while the form opens.
    // lastPractitioner: the practitioner chosen when the form last closed during this run (not stored),
    // chosen again when the list holds it.
    explicit frmWorkList(const DataControl *patient, QWidget *parent = nullptr, const QString &lastPractitioner = {});
    // The practitioner last shown: the one given until the form closes, then the one chosen at closing.
    const QString &LastWorklistPractitioner() const { return m_lastPractitioner; }

    // The practitioner list file: "Praticien.txt" in the program folder.
    static QString PractitionerFile();

    // What tests put in place of the program's own places; a member left empty keeps the real one.
    struct Seams {
        // The practitioner list file of PractitionerFile().
        QString PractitionerFile;
    };
    // The one set of the worklist form's seams (tests reset it whole with TestSeams() = {}).
    static Seams &TestSeams();

    void Form_Load();
    void Form_Activate();
    void Command1_Click(); // "+": adds a practitioner
    void Button3_Click();  // send
    void Button2_Click();  // quit
    void Form_Unload();

    // The boxes as the send reads them, and back.
    WorkList::Boxes boxes() const;
    void setBoxes(const WorkList::Boxes &b);

    QLabel *Label1 = nullptr;              // heading
    std::array<QLineEdit *, 8> Text1{};    // 0 name, 1 given name, 4 identifier, 5 birth date, 7 requesting
    std::array<QComboBox *, 9> Combo1{};   // 6 practitioners, 8 sex
    QPushButton *Command1 = nullptr;       // "+"
    QToolButton *Button3 = nullptr;        // send
    QToolButton *Button2 = nullptr;        // quit

public Q_SLOTS:
    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void AskNewPractitioner(); // asks a name and adds it to the list, chosen
    void SendPatient();        // the worklist line, then the confirmation; closes once sent
    // Adds a name at its sorted place (after equal names) and returns its index.
    int addPractitioner(const QString &name);
    void loadPractitioners();

    const DataControl *m_patient;
    QString m_lastPractitioner;
    bool m_unloaded = false;
    bool m_listCut = false; // the practitioner file held more than the form reads
};
