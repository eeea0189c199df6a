#pragma once
// The query report: the whole result (every row, in the list's current
// order) as an HTML page and a PDF file named after the query, written into
// the workspace's Output folder. Every caption and value is escaped, so a
// value that looks like markup is shown as text.
#include "controls/queryviewer/Export.h"
#include "controls/queryviewer/ResultList.h"

#include <QString>

namespace queryviewer {

// `text` with "&", "<", ">", the double quote and the apostrophe as
// entities; an entity already in the text is escaped again.
ZVQUERYREP_API QString EscapeXML(const QString& text);

// "NAME Query Report".
ZVQUERYREP_API QString ReportTitle(const QString& queryName);
// The report page: the title, then a table of the columns a user sees
// (key columns left out) and every row.
ZVQUERYREP_API QString ReportHtml(const ResultList& result, const QString& title);
// A file name for the title: characters a path gives a meaning to (folder
// separators, wildcards, quotes, control characters) become "_", so the
// file stays in its folder.
ZVQUERYREP_API QString ReportFileName(const QString& title);

struct ReportFiles {
    QString html, pdf;
};
// Writes NAME.html and NAME.pdf into `folder` (made when missing); false
// with `error` set when a file could not be written.
ZVQUERYREP_API bool WriteReport(const ResultList& result, const QString& title, const QString& folder,
                                ReportFiles& files, QString& error);

}  // namespace queryviewer
