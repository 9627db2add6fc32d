/*
 * Walks the application's top-level windows, compares each class name without regard to case, and
 * returns the first match that implements PayloadReceiver, or null when none does.
 */
#include "ui/link/WindowRouter.h"

#include <QApplication>
#include <QWidget>

PayloadReceiver *WindowRouter::findReceiver(const QString &className) const
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        const QString name = QString::fromLatin1(window->metaObject()->className());
        if (name.compare(className, Qt::CaseInsensitive) != 0)
            continue;
        if (auto *receiver = dynamic_cast<PayloadReceiver *>(window))
            return receiver;
    }
    return nullptr;
}
