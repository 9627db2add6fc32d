/*
 * Builds the About dialog. The application icon sits beside the title, the release and version
 * labels and the data folder in use, with a single OK button that accepts the dialog.
 */
#include "ui/app/Unit_about.h"

#include "ui/common/Icons.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

Tfrm_about::Tfrm_about(const QString &dataFolder, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_about"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    auto *picture = new QLabel(this);
    picture->setPixmap(Icons::application().pixmap(48, 48));
    auto *title = new QLabel(QStringLiteral("<b>Intercom Tools</b>"), this);
    Label1 = new QLabel(QStringLiteral("Data : 2009-09-27"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // The version comes from the INTERCOM_VERSION macro, which must expand to a string literal for
    // QStringLiteral to compile.
    Label2 = new QLabel(QStringLiteral("Version: v") + QStringLiteral(INTERCOM_VERSION), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    // Where this copy keeps its directory, settings and logs: beside it, or the user's folder.
    DataFolder = new QLabel(
        QStringLiteral("Data folder: %1").arg(QDir::toNativeSeparators(dataFolder)), this);
    DataFolder->setObjectName(QStringLiteral("DataFolder"));
    // Selectable so that the path can be copied.
    DataFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *texts = new QVBoxLayout;
    texts->addWidget(title);
    texts->addWidget(Label1);
    texts->addWidget(Label2);
    texts->addWidget(DataFolder);
    auto *row = new QHBoxLayout;
    row->addWidget(picture, 0, Qt::AlignTop);
    row->addSpacing(12);
    row->addLayout(texts, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // The dialog cannot be resized: it is as large as its contents need, and at least 260 pixels
    // wide.
    setFixedSize(sizeHint().expandedTo(QSize(260, 0)));
}
