#pragma once

#include <QString>

// The folder below which the program keeps its files (database, settings, logs): the folder
// given with --home; else the program's own folder when it holds database/ (a portable copy,
// as on a USB stick); else the user's data folder (~/.local/share/intercom-tools), which both
// programs share. Ends in a separator. The files that come with the program (the manual, the
// progress picture) are found beside the program, or where an installation puts them, whatever
// the home.
class ProgramFolder
{
public:
    // home empty: the portable folder or the user's, as above.
    explicit ProgramFolder(const QString &home = {});

    // The home used without --home, by the rule above.
    static QString defaultHome();

    const QString &path() const { return m_path; }
    QString portSettingsFile() const; // portset.ini
    QString databaseFolder() const;   // database/
    QString databaseFile() const;     // database/indoorphone.mdb
    QString helpFile() const;         // help/help.pdf beside the program
    QString loadingPicture() const;   // image/loading.gif beside the program
    QString logFolder() const;        // logs/: a file per run against a door station
    QString windowsFile() const;      // windows.ini: where the windows stood and how large

private:
    QString m_path;
};
