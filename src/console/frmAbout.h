#pragma once
// The About box: product title, version and description; also the start-up splash.
#include "shared/core/Globals.h"

#include <QDialog>
#include <array>

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;

class frmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);
    ~frmAbout() override;

    // Opens a new box modally; returns when Button2 has closed it.
    static void ShowModal(QWidget *parent = nullptr);

    // Starts the system-information tool named in the registry; tells the user when there is none.
    void StartSysInfo();
    // Reads the value SubKeyRef of the registry key KeyName under the root KeyRoot into KeyVal;
    // true when it was read (a missing key or value gives "" and false).
    static bool GetKeyValue(qint32 KeyRoot, const QString &KeyName, const QString &SubKeyRef, QString &KeyVal);

    // Version text of this build: "Version " and major, minor and revision as plain numbers.
    static QString VersionText();
    // What the box opened by the user shows at its foot: the versions of Qt, DCMTK and SQLite.
    static QString ProgramInformation();

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *picIcon = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    std::array<QLabel *, 2> lblDescription{};
    std::array<QFrame *, 2> Line1{};
    QLabel *Label2 = nullptr;
    QPushButton *cmdSysInfo = nullptr;
    QToolButton *Button2 = nullptr;

public Q_SLOTS:
    void Button2_Click();
    void cmdSysInfo_Click();

public:
    void done(int result) override;

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void Form_Load();
    void Form_Unload();
    bool m_unloaded = false;
    ModalWindowMark m_modalMark; // loaded: the tray menu stays closed
};
