/*
 * A single help dialog shows the local help pages in a QTextBrowser, with contents, back and
 * forward buttons and a search in the page. ShowPage makes the window on first use and keeps it in
 * a guarded pointer. Each call sets the contents page to the index.html beside the page it shows.
 * The search box, Enter, Shift+Enter and F3 all go through searchFromBox to FindInPage. FindInPage
 * wraps once round the page, and a miss is reported in the status label.
 */
#include "console/HelpWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The one help window; the QPointer turns null if the window is destroyed (for instance with its
// parent), so ShowPage then makes a new one.
QPointer<HelpWindow> g_helpWindow;

// A tool button that shows only its caption, with an object name and a tip; it is parented so the
// dialog owns it.
QToolButton *TextButton(QWidget *parent, const QString &name, const QString &text, const QString &tip)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

} // namespace

HelpWindow::HelpWindow(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Aide de VeltDICOM"));
    // Top-level window flags, with minimize and maximize buttons that the usual dialog frame
    // lacks.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    auto *column = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    column->addLayout(bar);
    Contents = TextButton(this, QStringLiteral("Contents"), QStringLiteral("Sommaire"), QStringLiteral("Revenir au sommaire de l'aide"));
    Back = TextButton(this, QStringLiteral("Back"), QStringLiteral("← Précédent"), QStringLiteral("Page précédente (Alt+Gauche)"));
    Forward = TextButton(this, QStringLiteral("Forward"), QStringLiteral("Suivant →"), QStringLiteral("Page suivante (Alt+Droite)"));
    // Both start disabled; the browser's backwardAvailable and forwardAvailable signals, connected
    // below, enable them once there is history.
    Back->setEnabled(false);
    Forward->setEnabled(false);
    bar->addWidget(Contents);
    bar->addWidget(Back);
    bar->addWidget(Forward);
    bar->addStretch(1);
    auto *searchLabel = new QLabel(QStringLiteral("Rechercher dans la page :"), this);
    bar->addWidget(searchLabel);
    Search = new QLineEdit(this);
    Search->setObjectName(QStringLiteral("Search"));
    Search->setClearButtonEnabled(true);
    Search->setPlaceholderText(QStringLiteral("texte à chercher (Ctrl+F)"));
    searchLabel->setBuddy(Search);
    bar->addWidget(Search);
    SearchPrevious = TextButton(this, QStringLiteral("SearchPrevious"), QStringLiteral("▲"), QStringLiteral("Occurrence précédente (Maj+Entrée)"));
    SearchNext = TextButton(this, QStringLiteral("SearchNext"), QStringLiteral("▼"), QStringLiteral("Occurrence suivante (Entrée, F3)"));
    bar->addWidget(SearchPrevious);
    bar->addWidget(SearchNext);
    SearchStatus = new QLabel(this);
    SearchStatus->setObjectName(QStringLiteral("SearchStatus"));
    bar->addWidget(SearchStatus);

    Browser = new QTextBrowser(this);
    Browser->setObjectName(QStringLiteral("Browser"));
    // Every page is in the help folder; a link to the outside (none is shipped) goes to the desktop.
    Browser->setOpenExternalLinks(true);
    column->addWidget(Browser, 1);

    connect(Contents, &QToolButton::clicked, this, [this] {
        // Until the first ShowPage, m_contents is empty and Sommaire does nothing.
        if (!m_contents.isEmpty())
            Browser->setSource(QUrl::fromLocalFile(m_contents));
    });
    connect(Back, &QToolButton::clicked, Browser, &QTextBrowser::backward);
    connect(Forward, &QToolButton::clicked, Browser, &QTextBrowser::forward);
    connect(Browser, &QTextBrowser::backwardAvailable, Back, &QToolButton::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, Forward, &QToolButton::setEnabled);
    // On each new page the title follows the document's title, falling back to the fixed title,
    // and the previous search note is cleared.
    connect(Browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = Browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Aide de VeltDICOM") : title);
        SearchStatus->clear();
    });
    Search->installEventFilter(this); // Enter finds the next occurrence, Shift+Enter the previous one
    // Editing the search text clears any "not found" note.
    connect(Search, &QLineEdit::textChanged, SearchStatus, &QLabel::clear);
    connect(SearchNext, &QToolButton::clicked, this, [this] { searchFromBox(false); });
    connect(SearchPrevious, &QToolButton::clicked, this, [this] { searchFromBox(true); });
    // The platform's Find key focuses the box and selects its text, so that typing replaces it.
    auto *findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] {
        Search->setFocus();
        Search->selectAll();
    });
    // The platform's standard back and forward keys drive the browser history too.
    auto *backKey = new QShortcut(QKeySequence::Back, this);
    connect(backKey, &QShortcut::activated, Browser, &QTextBrowser::backward);
    auto *forwardKey = new QShortcut(QKeySequence::Forward, this);
    connect(forwardKey, &QShortcut::activated, Browser, &QTextBrowser::forward);

    // Example: with a free area of 1920x1040 the window is min(900, 1728) by 832, that is 900x832,
    // centred in that area; with no screen it is 900x700.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect free = screen->availableGeometry();
        resize(qMin(900, free.width() * 9 / 10), free.height() * 8 / 10);
        move(free.center() - rect().center());
    } else {
        resize(900, 700);
    }
}

HelpWindow *HelpWindow::ShowPage(const QString &page, QWidget *parent)
{
    // It is created with the parent of the first call; later calls reuse it and ignore the parent
    // they pass.
    if (!g_helpWindow)
        g_helpWindow = new HelpWindow(parent);
    HelpWindow *window = g_helpWindow;
    const QString path = QFileInfo(page).absoluteFilePath();
    // The contents page is index.html in the same folder as the page, reset on every call.
    window->m_contents = QFileInfo(path).dir().filePath(QStringLiteral("index.html"));
    // The page is reloaded only when it differs, so asking again for the current page keeps its
    // history and scroll position.
    if (window->Browser->source() != QUrl::fromLocalFile(path))
        window->Browser->setSource(QUrl::fromLocalFile(path));
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

HelpWindow *HelpWindow::Instance()
{
    return g_helpWindow;
}

bool HelpWindow::FindInPage(const QString &text, bool backward)
{
    if (text.isEmpty())
        return false;
    // With no flags the search goes forward and ignores case, starting from the current cursor.
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (Browser->find(text, flags))
        return true;
    // Round the end of the page once.
    QTextCursor cursor = Browser->textCursor();
    // A backward search restarts from the end and a forward one from the start; a second miss
    // means the page does not hold the text.
    cursor.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    Browser->setTextCursor(cursor);
    return Browser->find(text, flags);
}

void HelpWindow::searchFromBox(bool backward)
{
    const bool found = FindInPage(Search->text(), backward);
    // An empty box shows no note, whatever the search returned.
    SearchStatus->setText(found || Search->text().isEmpty() ? QString() : QStringLiteral("Texte introuvable dans cette page"));
}

bool HelpWindow::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == Search && e->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(e);
        // Both Return and keypad Enter search, and the key is consumed so that the line edit does
        // not handle it as well.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            searchFromBox(key->modifiers() & Qt::ShiftModifier);
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void HelpWindow::keyPressEvent(QKeyEvent *e)
{
    // Esc closes the window, and F3 repeats the search, backward when Shift is held.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (e->key() == Qt::Key_F3) {
        searchFromBox(e->modifiers() & Qt::ShiftModifier);
        return;
    }
    QDialog::keyPressEvent(e);
}
