#pragma once

// The check of a directory against the rules of a valid node: what a database made by an older
// version of the program, restored from a backup or edited by hand holds that a door station
// would refuse or that the Id layout cannot carry.
//
// The problems are handed on one at a time as the check finds them, never gathered: a
// directory of a million rows, each of them broken, is checked in the memory of one block.

#include "core/common/Result.h"
#include "core/directory/NodeRules.h"

#include <QString>
#include <QStringList>

#include <functional>

class DirectoryStore;

// Takes each problem as the check finds it.
using AuditSink = std::function<void(const Violation &)>;

struct DirectoryAudit
{
    int nodesChecked = 0;
    qint64 problems = 0;

    // "N nodes checked, M problems".
    QString summary() const;
};

// Checks every node whose Id begins with underId (the whole directory when it is empty) and the
// cards of the indoor phones below it: the Id layout and kind, a parent of the right kind, a
// block's floor counts, each indoor phone against the rules and against the phones of its block
// that come before it in Id order (so a duplicate is reported once, on the later phone), and
// each card's number, indoor phone and floors. problem takes them in Id order, the cards after
// the nodes.
Result<DirectoryAudit> auditDirectory(const DirectoryStore &store, const QString &underId,
                                      const AuditSink &problem);

// What a window says of a check that found problems: how many, then the first lines of them,
// one per line, and how many more there are. Takes the problems as a sink.
class AuditExcerpt
{
public:
    explicit AuditExcerpt(int lines) : m_lines(lines) {}

    void add(const Violation &violation);
    AuditSink sink();
    // Empty when the check found nothing.
    QString report(const DirectoryAudit &audit) const;

private:
    int m_lines;
    QStringList m_first;
};
