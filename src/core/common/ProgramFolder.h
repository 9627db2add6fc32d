#pragma once

#include <QString>

// The folder below which the program keeps its files (database, settings, logs): the
// program's own folder, or the folder given with --home (for read-only installs and tests).
// Ends in a separator. The files that come with the program (the manual, the progress picture)
// are found beside the program, or where an installation puts them, whatever the home.
class ProgramFolder
{
public:
    // home empty: the folder of the running program.
    explicit ProgramFolder(const QString &home = {});

    const QString &path() const { return m_path; }
    QString portSettingsFile() const; // portset.ini
    QString databaseFolder() const;   // database/
    QString databaseFile() const;     // database/indoorphone.mdb
    QString helpFile() const;         // help/help.pdf beside the program
    QString loadingPicture() const;   // image/loading.gif beside the program
    QString logFolder() const;        // logs/: a file per run against a door station

private:
    QString m_path;
};
