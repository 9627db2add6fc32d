#pragma once

// Collects the cells that a reader finds, in any order, into rows of texts, within the limits
// of a sheet (SheetLimits): only filled cells are kept, by row, so that no coordinate written
// in a file decides how much is allocated.

#include "core/exchange/SheetReader.h"

#include <QMap>

class SheetGrid
{
public:
    // Row and column from 0. An empty text adds nothing; a cell beyond the last column kept is
    // passed over; a filled cell below the last row makes the sheet too large.
    void set(qint64 row, qint64 column, const QString &text);
    // The rows up to the last one with a filled cell; an Error when the sheet is too large.
    Result<Worksheet> take();

private:
    QMap<qint64, QStringList> m_rows;
    qint64 m_beyond = -1; // the first filled row below the limit, if any
};
