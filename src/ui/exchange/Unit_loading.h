#pragma once

// The borderless window with a moving picture shown while a long import runs.

#include <QWidget>

class QLabel;
class QMovie;

class Tfrm_loading : public QWidget
{
    Q_OBJECT

public:
    // picturePath: image/loading.gif of the program folder.
    explicit Tfrm_loading(const QString &picturePath, QWidget *owner = nullptr);

    QWidget *Panel1 = nullptr;
    QLabel *Image1 = nullptr;

    // Empty when the picture was loaded; otherwise why not (the window still shows).
    const QString &pictureError() const { return m_pictureError; }
    bool animating() const;

private:
    QMovie *m_picture = nullptr;
    QString m_pictureError;
};
