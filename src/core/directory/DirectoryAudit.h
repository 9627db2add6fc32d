#pragma once

// The check of a directory against the rules of a valid node: what a database made by an older
// version of the program, restored from a backup or edited by hand holds that a door station
// would refuse or that the Id layout cannot carry.

#include "core/common/Result.h"
#include "core/directory/NodeRules.h"

#include <QList>
#include <QString>

class DirectoryStore;

struct DirectoryAudit
{
    int nodesChecked = 0;
    QList<Violation> violations; // in Id order, the cards after the nodes

    // "N nodes checked, M problems".
    QString summary() const;
};

// Checks every node whose Id begins with underId (the whole directory when it is empty) and the
// cards of the indoor phones below it: the Id layout and kind, a parent of the right kind, a
// block's floor counts, each indoor phone against the rules and against the phones of its block
// that come before it in Id order (so a duplicate is reported once, on the later phone), and
// each card's number, indoor phone and floors.
Result<DirectoryAudit> auditDirectory(const DirectoryStore &store, const QString &underId = {});

// What a window says of a check that found problems: how many, then at most lines of them, one
// per line, and how to see them all.
QString auditReport(const DirectoryAudit &audit, int lines);
