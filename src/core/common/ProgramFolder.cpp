#include "core/common/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

ProgramFolder::ProgramFolder(const QString &home)
{
    const QString folder = home.isEmpty() ? QCoreApplication::applicationDirPath() : home;
    m_path = QDir::cleanPath(QDir(folder).absolutePath()) + QLatin1Char('/');
}

QString ProgramFolder::portSettingsFile() const
{
    return m_path + QStringLiteral("portset.ini");
}

QString ProgramFolder::databaseFolder() const
{
    return m_path + QStringLiteral("database/");
}

QString ProgramFolder::databaseFile() const
{
    return databaseFolder() + QStringLiteral("indoorphone.mdb");
}

QString ProgramFolder::helpFile() const
{
    return m_path + QStringLiteral("help/help.pdf");
}

QString ProgramFolder::loadingPicture() const
{
    return m_path + QStringLiteral("image/loading.gif");
}

QString ProgramFolder::logFolder() const
{
    return m_path + QStringLiteral("logs/");
}
