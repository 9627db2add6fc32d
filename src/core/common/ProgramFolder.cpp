#include "core/common/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

ProgramFolder::ProgramFolder(const QString &home)
{
    const QString folder = home.isEmpty() ? defaultHome() : home;
    m_path = QDir::cleanPath(QDir(folder).absolutePath()) + QLatin1Char('/');
}

QString ProgramFolder::defaultHome()
{
    // A copy that carries its directory with it keeps using it.
    const QDir program(QCoreApplication::applicationDirPath());
    if (QFileInfo(program.filePath(QStringLiteral("database"))).isDir())
        return program.absolutePath();
    // Both programs share one folder, whatever each is called.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("intercom-tools"));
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

namespace {

// A file that comes with the program: beside it (a build, a portable copy), or in the shared
// data folder of an installation (bin/../share/intercom-tools/). The first of them that
// exists; beside the program when none does.
QString programFile(const QString &relative)
{
    const QDir program(QCoreApplication::applicationDirPath());
    const QStringList places = {program.filePath(relative),
                                program.filePath(QStringLiteral("../share/intercom-tools/") +
                                                 QFileInfo(relative).fileName())};
    for (const QString &place : places) {
        if (QFileInfo::exists(place))
            return QDir::cleanPath(place);
    }
    return QDir::cleanPath(places.first());
}

} // namespace

QString ProgramFolder::helpFile() const
{
    return programFile(QStringLiteral("help/help.pdf"));
}

QString ProgramFolder::loadingPicture() const
{
    return programFile(QStringLiteral("image/loading.gif"));
}

QString ProgramFolder::logFolder() const
{
    return m_path + QStringLiteral("logs/");
}

QString ProgramFolder::windowsFile() const
{
    return m_path + QStringLiteral("windows.ini");
}
