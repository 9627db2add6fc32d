/*
 * Builds a frameless tool window whose panel centres an animation loaded from picturePath. If the
 * file is missing or is not a valid movie, the reason is kept in m_pictureError, the panel stays
 * empty and the window still shows. animating() reports whether the movie runs.
 */
#include "ui/exchange/Unit_loading.h"

#include <QFileInfo>
#include <QLabel>
#include <QMovie>
#include <QVBoxLayout>

Tfrm_loading::Tfrm_loading(const QString &picturePath, QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
{
    // Owned by the main window so that it stays in front of it.
    setObjectName(QStringLiteral("frm_loading"));
    // Fixed size and position: the panel's layout centres the picture inside this size.
    setFixedSize(219, 83);
    move(425, 239);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    QPalette palette = Panel1->palette();
    // The panel background is the palette's highlight colour made lighter, so it follows the theme
    // instead of using a fixed colour.
    palette.setColor(QPalette::Window, palette.color(QPalette::Highlight).lighter(170));
    Panel1->setPalette(palette);
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);

    auto *panelLayout = new QVBoxLayout(Panel1);
    panelLayout->addWidget(Image1, 0, Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1);

    // Parented to the window, so the movie is deleted with it, even when loading fails and it is
    // never started.
    m_picture = new QMovie(picturePath, QByteArray(), this);
    if (!QFileInfo::exists(picturePath) || !m_picture->isValid()) {
        m_pictureError = QStringLiteral("Cannot load the picture %1").arg(picturePath);
        return;
    }
    Image1->setMovie(m_picture);
    m_picture->start();
}

bool Tfrm_loading::animating() const
{
    // After a failed load the movie was never started, so this stays false.
    return m_picture->state() == QMovie::Running;
}
