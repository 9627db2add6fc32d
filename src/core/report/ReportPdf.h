#pragma once

// A handover report on paper: an A4 PDF made with Qt's own PDF writer.

#include "core/common/Result.h"
#include "core/report/HandoverReport.h"

#include <QString>

namespace ReportPdf {

// Writes the report to file: a title page (the site's title, the date, the communities and
// blocks included, the totals, a table of the blocks with their door stations and last checks),
// then a section per block (its fields, phones, cards and what its last check found different).
// Every page but the first has the title in its header, and each its number in the footer;
// a table carried over to the next page repeats its heading row. The file appears whole or not
// at all. Needs a QGuiApplication; the offscreen platform will do.
Status write(const HandoverReport::Report &report, const QString &file);

} // namespace ReportPdf
