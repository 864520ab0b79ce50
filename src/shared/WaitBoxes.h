#pragma once
// The small yellow boxes that tell the user the console is busy, or that a worklist send went through.
#include "shared/core/WaitPictures.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QTimer;

// The look the three boxes share: light yellow, thin border, no title bar, an icon and one centred label.
class WaitBox : public QDialog
{
    Q_OBJECT
public:
    using Picture = WaitPicture;

protected:
    WaitBox(const QString &text, int labelTopTwips, int labelHeightTwips, Picture picture, QWidget *parent);

    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

    QLabel *m_label = nullptr;

private:
    Picture m_picture;
};

// One box per kind at a time: Load() creates it when needed (with its original text), Unload() destroys it.
template <class Box>
class SingleBox
{
public:
    static Box *Load(QWidget *parent = nullptr)
    {
        if (!s_instance)
            s_instance = new Box(parent);
        return s_instance;
    }
    static void Unload() { delete s_instance.data(); }
    static bool IsLoaded() { return !s_instance.isNull(); }
    static Box *Instance() { return s_instance.data(); }

private:
    static inline QPointer<Box> s_instance;
};

// Shown during the JPEG export of a series and, with its text changed, during the CD preparation.
class frmWaitLoad : public WaitBox, public SingleBox<frmWaitLoad>
{
    Q_OBJECT
public:
    explicit frmWaitLoad(QWidget *parent = nullptr);
    // Shows "done / total" under the message and paints it at once (no window message is processed).
    void ShowProgress(int done, int total);
    QLabel *Message = nullptr;
    QLabel *Progress = nullptr; // empty until ShowProgress
};

// Shown while the viewer loads one image; the viewer unloads it.
class frmWLOK : public WaitBox, public SingleBox<frmWLOK>
{
    Q_OBJECT
public:
    explicit frmWLOK(QWidget *parent = nullptr);
    QLabel *Label1 = nullptr;
};

// Makes the message boxes and the wait box of the core show as these windows; called when the main
// window is made, before anything can ask for a box. Test handlers set with MsgBox::SetHandler still come first.
void InstallWindowBoxes();

// Confirms a worklist send; unloads itself 4 seconds after it was loaded.
class frmWLOK2 : public WaitBox, public SingleBox<frmWLOK2>
{
    Q_OBJECT
public:
    explicit frmWLOK2(QWidget *parent = nullptr);
    // Shows a new box modally; returns when it has closed itself.
    static void ShowModal(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QTimer *Timer1 = nullptr;
};
