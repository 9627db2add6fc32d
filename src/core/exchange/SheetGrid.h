#pragma once

// Collects cells that a reader finds in any order into rows of texts.

#include "exchange/SheetReader.h"

class SheetGrid
{
public:
    // Row and column from 0. Rows before it that hold nothing become empty rows.
    void set(qsizetype row, qsizetype column, const QString &text);
    Worksheet take();

private:
    QList<QStringList> m_rows;
};
