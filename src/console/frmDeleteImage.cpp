/*
 * Builds the modal question shown before one image is deleted: a 256-pixel preview of its JPEG
 * copy, the question, and Yes/No buttons. Yes sets the confirmed flag and accepts. No, Esc or
 * closing the window reject and leave the flag false, which the caller reads once exec returns.
 */
#include "console/frmDeleteImage.h"

#include "platform/core/Paths.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

frmDeleteImage::frmDeleteImage(const QString &jpegPath, QWidget *parent)
    : QDialog(parent)
    , m_jpegPath(jpegPath)
{
    setObjectName(QStringLiteral("frmDeleteImage"));
    setWindowTitle(QStringLiteral("Supprimer l'image sélectionnée..."));
    auto *column = new QVBoxLayout(this);
    Picture = new QLabel(this);
    Picture->setObjectName(QStringLiteral("Picture"));
    Picture->setAlignment(Qt::AlignCenter);
    Picture->setMinimumSize(256, 256);
    Picture->setStyleSheet(QStringLiteral("background: black; color: white;"));
    const QPixmap copy(Paths::ToNative(m_jpegPath));
    // A file that cannot be read gives a null pixmap, so a text stands in the black square
    // instead.
    if (copy.isNull())
        Picture->setText(QStringLiteral("(aperçu indisponible)"));
    else
        Picture->setPixmap(copy.scaled(256, 256, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    column->addWidget(Picture);
    Question = new QLabel(QStringLiteral("Êtes-vous sur de vouloir supprimer définitivement cette image ?"), this);
    Question->setWordWrap(true);
    column->addWidget(Question);
    auto *row = new QHBoxLayout;
    Yes = new QPushButton(QStringLiteral("&Oui"), this);
    No = new QPushButton(QStringLiteral("&Non"), this);
    row->addStretch(1);
    row->addWidget(Yes);
    row->addWidget(No);
    column->addLayout(row);
    // No is both default and focused, so Enter alone never confirms a deletion.
    No->setDefault(true);
    No->setFocus();
    connect(Yes, &QPushButton::clicked, this, [this] {
        m_confirmed = true;
        accept();
    });
    connect(No, &QPushButton::clicked, this, [this] {
        m_confirmed = false;
        reject();
    });
    // Esc and closing the window only emit rejected, so this keeps the flag false on those paths
    // too.
    connect(this, &QDialog::rejected, this, [this] { m_confirmed = false; });
    // The title shows whole on the title bar, beside the icon and the buttons the window system puts
    // there (a title bar's letters are often bold).
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFont.setBold(true);
    const int titleBarButton = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    // Width is the bold title's advance plus four title-bar heights; for example, a 300-pixel
    // title with a 30-pixel bar gives 420.
    setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + 4 * titleBarButton);
}
