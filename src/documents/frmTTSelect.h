#pragma once
// The template chooser "Choisisser un texte-type....": picks, names or deletes a report template and
// leaves its file in its ReportFile ("" when nothing was chosen) for the caller to read after it closes.
#include "documents/core/TemplateFolder.h"

#include <QDialog>
#include <array>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class frmTTSelect : public QDialog
{
    Q_OBJECT
public:
    explicit frmTTSelect(QWidget *parent = nullptr);

    // Loading: ReportFile = "", the folder "CR" (created when missing) listed into List1.
    void Form_Load();
    void Command1_Click(); // Ok
    void Command2_Click(); // Annuler
    void Command3_Click(); // Supprimer (also Esc)

    // The chosen template's file; "" when nothing was chosen.
    QString ReportFile;

    std::array<QLabel *, 2> Label1{};
    QListWidget *List1 = nullptr;
    QLineEdit *Text1 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command3 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ChooseTemplate();  // the typed name's file becomes ReportFile
    void CancelChoice();    // no template: ReportFile empty
    void DeleteTemplate();  // the typed template, after a question; the list is read again
    TemplateFolder m_folder;
};
