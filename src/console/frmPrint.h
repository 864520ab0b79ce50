#pragma once
// The print window: the images waiting to be printed, from the server's database and from the watched
// folder; the printed mark of an image is turned over with its cell button; it closes on its quit
// button and on Esc.
#include "platform/core/DataControl.h"

#include <QDialog>
#include <array>

class DataGrid;
class QLabel;
class QLineEdit;
class QTableWidget;
class QToolButton;

class frmPrint : public QDialog
{
    Q_OBJECT
public:
    explicit frmPrint(QWidget *parent = nullptr);
    ~frmPrint() override;

    void Button2_Click(); // close
    void TDBGrid1_ButtonClick(int column); // the printed mark turned over

    DataControl Conn;
    DataGrid *TDBGrid1 = nullptr;
    QTableWidget *TDBGrid2 = nullptr;
    QLabel *Label1 = nullptr;
    std::array<QLabel *, 6> Label2{};
    QLineEdit *Text1 = nullptr;
    QToolButton *Button2 = nullptr;
    QToolButton *Button7 = nullptr;

protected:
    void keyPressEvent(QKeyEvent *e) override;
};
