#pragma once
// The report on paper: its body (title, identity, the settings page by page,
// the changes) laid out as a rich text document, painted page by page onto a
// PDF writer or a printer, with a running head from the second page on and a
// footer with the tool's name and version and the page numbers.
//
// Headings are kept with what follows them (a heading at the foot of a page
// moves to the next one), tables that run over a page repeat their header
// row, and no line or table row is cut by a page break.

#include <QByteArray>
#include <QMarginsF>
#include <QPageSize>
#include <QString>

class QPagedPaintDevice;
struct TReport;

// The paper of a report: Letter where the user's locale prints on it (the
// Americas' Letter countries and the Philippines), A4 everywhere else. The
// locale is the POSIX one (LC_ALL, LC_PAPER, LANG) where it is set, else the
// system's.
QPageSize ReportPageSize();
// The margins of a report's pages, in millimetres.
QMarginsF ReportMargins();

// Lays the report out for the device's page layout (its paper and margins)
// and paints every page. Returns the number of pages; 0 when the device
// cannot be painted on.
int PaintReport(const TReport& report, QPagedPaintDevice& device);

// The report as a PDF document on ReportPageSize() paper; `pages` (when
// given) receives its number of pages.
QByteArray ReportPdf(const TReport& report, int* pages = nullptr);

// Writes the report as a PDF file, whole or not at all: the file appears (or
// replaces an earlier one) only complete, and only a regular file is
// replaced. False with a short reason (English, for the command line).
bool WriteReportPdf(const TReport& report, const QString& fileName, QString* error = nullptr,
                    int* pages = nullptr);
