/*
 * Renders a result list as one HTML page and stores that page twice, as HTML and as PDF.
 * WriteReport makes the folder, derives the base name from the title, builds the page once and
 * hands the same string to both writers. The HTML file goes first: if it fails the PDF is not
 * attempted, and if the PDF fails the HTML file stays.
 */
#include "controls/queryviewer/QueryReport.h"

#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

namespace queryviewer {

namespace {

// The text starts with a space because it is placed straight after "<td"; left, being the default,
// adds nothing.
const char* AlignAttribute(Alignment alignment) {
    switch (alignment) {
    case Alignment::Right: return " align=\"right\"";
    case Alignment::Centre: return " align=\"center\"";
    case Alignment::Left: break;
    }
    return "";
}

// QSaveFile writes to a temporary file and puts it in place on commit, so a failed write leaves an
// earlier report of that name as it was.
bool WriteHtml(const QString& path, const QString& html, QString& error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(html.toUtf8()) < 0 || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

bool WritePdf(const QString& path, const QString& html, QString& error) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setTitle(QStringLiteral("Query Report"));
    QTextDocument document;
    document.setHtml(html);
    document.print(&writer);
    if (!QFileInfo(path).isFile()) {
        error = QStringLiteral("the PDF file could not be written");
        return false;
    }
    return true;
}

}  // namespace

// One pass over the input, so the "&" of an entity just written is not escaped again: a<b&c
// becomes a&lt;b&amp;c.
QString EscapeXML(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': escaped += QLatin1String("&amp;"); break;
        case u'<': escaped += QLatin1String("&lt;"); break;
        case u'>': escaped += QLatin1String("&gt;"); break;
        case u'"': escaped += QLatin1String("&quot;"); break;
        case u'\'': escaped += QLatin1String("&apos;"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

QString ReportTitle(const QString& queryName) { return QStringLiteral("%1 Query Report").arg(queryName); }

QString ReportHtml(const ResultList& result, const QString& title) {
    // Holds list column indexes, not positions in the table, so headers and cells both look up the
    // right column after key columns are skipped.
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < result.ColumnCount(); ++i)
        if (!IsKeyCaption(result.Columns()[i].caption)) shown.push_back(i);
    QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>\n"
                                  "<body>\n<h1>%1</h1>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n<tr>")
                       .arg(EscapeXML(title));
    for (std::size_t column : shown) html += "<th>" + EscapeXML(result.Columns()[column].caption) + "</th>";
    html += "</tr>\n";
    for (std::size_t row = 0; row < result.RowCount(); ++row) {
        html += "<tr>";
        // Both arguments go into one arg() call, which fills the places in a single pass; with
        // chained calls a cell holding "%1" or "%2" would be taken for a place marker.
        for (std::size_t column : shown)
            html += QStringLiteral("<td%1>%2</td>")
                        .arg(QLatin1String(AlignAttribute(result.Columns()[column].alignment)),
                             EscapeXML(result.Cell(row, column)));
        html += "</tr>\n";
    }
    return html + "</table>\n</body></html>\n";
}

QString ReportFileName(const QString& title) {
    QString name;
    name.reserve(title.size());
    for (const QChar c : title)
        name += (c.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(c)) ? QChar(u'_') : c;
    // Trimming comes before the dot loop so that a dot behind leading spaces is caught as well.
    // The title A/B: "x" gives A_B_ _x_, and "..x" gives "__x". The cut at 150 leaves out the
    // extension, which WriteReport adds.
    name = name.trimmed();
    // Leading dots would hide the file or name the folder itself.
    for (qsizetype i = 0; i < name.size() && name[i] == u'.'; ++i) name[i] = u'_';
    return name.isEmpty() ? QStringLiteral("Query Report") : name.left(150);
}

bool WriteReport(const ResultList& result, const QString& title, const QString& folder, ReportFiles& files,
                 QString& error) {
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("the folder %1 could not be made").arg(folder);
        return false;
    }
    const QString base = QDir(folder).filePath(ReportFileName(title));
    const QString html = ReportHtml(result, title);
    // Set before writing, so the caller gets both names even when a write fails; if the folder
    // cannot be made, `files` is left untouched.
    files = {base + ".html", base + ".pdf"};
    return WriteHtml(files.html, html, error) && WritePdf(files.pdf, html, error);
}

}  // namespace queryviewer
