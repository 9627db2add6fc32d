#pragma once

// The indoor phones of one block as the rules see them: a phone is checked against its own
// values and against the other phones of its block (host name, room and distributor port each
// once, forty host names per initial, 250 phones), in memory, so that a sheet of many rows or
// a matrix of 250 rooms costs no query per row.

#include "core/common/Result.h"
#include "core/directory/NodeRules.h"

#include <QHash>
#include <QList>

class DirectoryStore;

class BlockRoster
{
public:
    // A block and its indoor phones. A row that is not a block's stands for a block that does
    // not exist: its phones' floors are then not checked.
    explicit BlockRoster(const NodeRow &block = {}, const QList<NodeRow> &phones = {});

    // The block's row and its indoor phones as stored; an Error when the store cannot be read
    // or there is no block with this Id.
    static Result<BlockRoster> load(const DirectoryStore &store, const QString &blockId);

    const NodeRow &block() const { return m_block; }
    BlockFloors floors() const { return m_floors; }
    int size() const { return int(m_phones.size()); }
    const QList<NodeRow> &phones() const { return m_phones; }

    // Every rule the phone breaks as a phone of this block, in the order the single-input
    // dialog checks them: host name, its use in the block and its initial; room number and its
    // use; distributor and port and their use; password, ring type, floor; the block's count.
    // The phone's EquipNum is its room number as typed (one to four digits) or stored.
    // replacing is the Id of the phone it takes the place of (the phone being edited, or read
    // back over); that phone is not counted against it. Empty for a new phone.
    QList<Violation> violations(const NodeRow &phone, const QString &replacing = {}) const;
    Refusal firstViolation(const NodeRow &phone, const QString &replacing = {}) const;

    // Takes the phone in, in place of the phone whose Id is replacing (if it is here).
    void put(const NodeRow &phone, const QString &replacing = {});

private:
    // The phone's key in each of the block's lists; empty when the value does not count.
    struct Keys
    {
        QString id;
        QString hostName;
        QString initial;
        QString port;
    };
    static Keys keysOf(const NodeRow &phone, const QString &id);
    // How many phones other than the one at skip hold this key.
    static int others(const QHash<QString, int> &counts, const QString &key, const QString &skip);
    QString roomHolding(const QString &key, QString Keys::*which, const QString &skip) const;
    int indexOf(const QString &id) const;
    void add(const NodeRow &phone, int delta);
    QString idOf(const NodeRow &phone) const;

    NodeRow m_block;
    BlockFloors m_floors;
    bool m_blockKnown = false;
    QList<NodeRow> m_phones;
    QHash<QString, int> m_ids;
    QHash<QString, int> m_hostNames;
    QHash<QString, int> m_initials;
    QHash<QString, int> m_ports;
};
