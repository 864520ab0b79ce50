#pragma once
// The help window: the pages of "Aide/" shown inside the program, so that the help works on any
// desktop and without a network. Contents, links between pages, back and forward, a search in the
// page; Esc closes it.
#include <QDialog>

class QLabel;
class QLineEdit;
class QTextBrowser;
class QToolButton;

class HelpWindow : public QDialog
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    // Shows the page (a file of the help folder) in the one help window, made on first use and
    // brought in front afterwards.
    static HelpWindow *ShowPage(const QString &page, QWidget *parent);
    // The help window when one is open or hidden, else nullptr.
    static HelpWindow *Instance();

    // Looks for the text in the page from the selection on, wrapping round at its end; the text
    // found is selected and shown. False when the page does not hold it.
    bool FindInPage(const QString &text, bool backward = false);

    QTextBrowser *Browser = nullptr;
    QToolButton *Contents = nullptr;
    QToolButton *Back = nullptr;
    QToolButton *Forward = nullptr;
    QLineEdit *Search = nullptr;
    QToolButton *SearchNext = nullptr;
    QToolButton *SearchPrevious = nullptr;
    QLabel *SearchStatus = nullptr;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void searchFromBox(bool backward);
    QString m_contents;
};
