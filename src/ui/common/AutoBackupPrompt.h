#pragma once

// The windows' side of the automatic backups: a copy kept before a command removes or replaces
// data, or the reason shown and the command not run.

#include <QString>

class DirectoryStore;
class Prompt;
class QWidget;

// True when the copy was made; otherwise the user is told why, and nothing may be changed.
// about: the node the command changes, whose content the copy's list entry names.
bool keptBefore(QWidget *window, Prompt &prompt, const DirectoryStore &store,
                const QString &command, const QString &about);
