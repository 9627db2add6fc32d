#pragma once

// The program's own spreadsheet file writer: one worksheet as a bare BIFF record stream
// (begin of sheet, cells, end of sheet), without workbook globals, fonts, formats or a sheet
// name. Spreadsheet applications open it as a one-sheet workbook.

#include "core/common/Result.h"
#include "core/store/NodeRow.h"

#include <QString>

class QIODevice;

// Writes the rows of a table as one worksheet: optionally a title row with the column titles,
// then one row of cells per table row. The cell record follows the value: integers as RK
// cells (those beyond the 30 bits of an RK as NUMBER cells), floating-point numbers as NUMBER
// cells, a null as a BLANK cell, anything else as a LABEL with its text in Latin-1 (characters
// beyond it become "?": writeSheetFile refuses such a table before it comes here).
class ExportXls
{
public:
    explicit ExportXls(const ExportTable &dataSet) : DataSet(dataSet) {}

    // Replaces the file by the sheet. The file is closed however writing ends; a failure
    // midway leaves what was written.
    Status WriteToFile(const QString &fileName, bool withTitle);
    // Writes the sheet to an open stream, starting at row 0, column 0.
    Status WriteToStream(QIODevice *stream);

    // Record numbers of the format.
    static constexpr quint16 BofRecord = 0x0809;
    static constexpr quint16 EofRecord = 0x000A;
    static constexpr quint16 LabelRecord = 0x0204;
    static constexpr quint16 NumberRecord = 0x0203;
    static constexpr quint16 RkRecord = 0x027E;
    static constexpr quint16 BlankRecord = 0x0201;

private:
    void PutRows();
    void PutTitleRow();
    void BeginSheet();
    void EndSheet();
    void PutLabel(const QString &text);
    void PutInteger(qint32 value);
    void PutNumber(double value);
    void PutBlank();
    void PutCell(const QVariant &value);
    void AdvanceCell();
    void writeRecord(quint16 record, const QByteArray &data);
    QByteArray cellHeader(quint16 format) const;

    quint16 Col = 0; // column of the next cell
    quint16 Row = 0; // row of the next cell
    const ExportTable &DataSet;
    QIODevice *Stream = nullptr;
    bool WithTitle = false;
    QString m_writeError;
};

// Writes the table with its title row to the file.
Status ExportDatasetToXls(const QString &fileName, const ExportTable &dataSet);
