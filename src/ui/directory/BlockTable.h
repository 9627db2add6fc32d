#pragma once

// A block at a glance: its indoor phones in a table beside the block's fields (room, host name,
// floor, distributor, port, password, ring, cards), sorted by any column with a click on its
// heading. A double click asks for the phone to be edited.

#include "core/common/Result.h"

#include <QTableWidget>

class DirectoryStore;

class BlockTable : public QTableWidget
{
    Q_OBJECT

public:
    explicit BlockTable(QWidget *parent = nullptr);

    // Fills the table with the block's phones; a directory that cannot be read gives the Error.
    Status showBlock(const DirectoryStore &store, const QString &blockId);
    // The Id of the phone on a row (as the table is sorted now).
    QString phoneIdAt(int row) const;

signals:
    // The user double-clicked a phone: edit it.
    void phoneActivated(const QString &phoneId);
};
