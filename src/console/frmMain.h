#pragma once
// The console's main window: start-up, pages, timers and the lists of examinations.
#include <QWidget>

class frmMain : public QWidget
{
    Q_OBJECT
public:
    explicit frmMain(bool viewerEdition, QWidget *parent = nullptr);
    // Start-up sequence; false when the program must end without showing the window.
    bool Form_Load();
};
