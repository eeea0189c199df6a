/*
 * Flattens a diagram into a table with one row for each edge and renders it as text.
 * MakeDiagramReport gathers the rows, taking the type captions from the model; other functions
 * turn captions and rows into XML records or a whole HTML page, which WriteDiagramReport saves.
 * Texts stay raw in the report and are escaped while rendering, so they must not be escaped
 * beforehand.
 */
#include "controls/diagramview/core/DiagramReport.h"

#include "repository/Model.h"

#include <QDir>
#include <QSaveFile>

namespace diagram {

namespace {

// Text for an attribute value or element content of the record format and
// the page: markup characters and both quotes as entities.
QString Escaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Each source character is looked at once, so the "&" of an entity just added is not
        // escaped again.
        switch (c.unicode()) {
            case u'&': out += QStringLiteral("&amp;"); break;
            case u'<': out += QStringLiteral("&lt;"); break;
            case u'>': out += QStringLiteral("&gt;"); break;
            case u'"': out += QStringLiteral("&quot;"); break;
            case u'\'': out += QStringLiteral("&apos;"); break;
            default: out += c;
        }
    }
    return out;
}

QString EntityCaption(const RepositoryModel& model, const QString& boxTag) {
    // The entity is the part of the tag before the first "|": "A|B" gives "A". An entity the model
    // does not know stands as its own caption.
    const QString entity = boxTag.section(u'|', 0, 0);
    const ModelEntityType* type = model.Entity(entity.toStdString());
    return type ? QString::fromStdString(type->caption) : entity;
}

// The report's file name: characters a path gives a meaning to become "_".
QString FileNameOf(const QString& title) {
    QString name = title;
    // "A/B report" becomes "A_B report". Different titles can thus end up with the same file name.
    for (QChar& c : name)
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c)) c = u'_';
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) name = QStringLiteral("_");
    return name;
}

}  // namespace

DiagramReport MakeDiagramReport(const Diagram& diagram, const RepositoryModel& model, const QString& currentScope,
                                const ReportTexts& texts) {
    DiagramReport report;
    // Works on a copy, because replace changes the string in place. A template without "%1" is
    // used as it stands.
    report.title = QString(texts.titleTemplate).replace(QStringLiteral("%1"), currentScope);
    report.captions = texts.captions;
    for (const Edge& edge : diagram.Edges()) {
        // Neither result is tested for null: both boxes of an edge must be in the diagram.
        const Box* left = diagram.FindBox(edge.from);
        const Box* right = diagram.FindBox(edge.to);
        report.rows.push_back({EntityCaption(model, left->tag), left->text, edge.Caption(),
                               EntityCaption(model, right->tag), right->text});
    }
    return report;
}

QString ReportRecordFormat(const QStringList& captions) {
    QString format = QStringLiteral("<LumivexRecordFormat>");
    // The number is filled in before the caption, so a "%1" inside a caption is not taken for a
    // placeholder. Columns count from 1.
    for (qsizetype i = 0; i < captions.size(); ++i)
        format += QStringLiteral("<Col%1 CAPTION='%2'/>").arg(i + 1).arg(Escaped(captions[i]));
    return format + QStringLiteral("</LumivexRecordFormat>");
}

QString ReportRecord(const ReportRow& row) {
    // The order must match that of the captions, and of the cells in ReportHtml.
    const QString values[] = {row.leftType, row.leftName, row.relationship, row.rightType, row.rightName};
    QString record = QStringLiteral("<Row>");
    for (int i = 0; i < 5; ++i) record += QStringLiteral("<Col%1>%2</Col%1>").arg(i + 1).arg(Escaped(values[i]));
    return record + QStringLiteral("</Row>");
}

QString ReportHtml(const DiagramReport& report) {
    QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head><body>\n"
                                  "<h1>%1</h1>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n<tr>")
                       .arg(Escaped(report.title));
    for (const QString& caption : report.captions) html += QStringLiteral("<th>%1</th>").arg(Escaped(caption));
    html += QStringLiteral("</tr>\n");
    for (const ReportRow& row : report.rows) {
        html += QStringLiteral("<tr>");
        for (const QString* value : {&row.leftType, &row.leftName, &row.relationship, &row.rightType, &row.rightName})
            html += QStringLiteral("<td>%1</td>").arg(Escaped(*value));
        html += QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</table>\n</body></html>\n");
}

bool WriteDiagramReport(const DiagramReport& report, const QString& folder, QString& htmlPath, QString& error) {
    // Also succeeds when the folder is already there.
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("the folder %1 cannot be made").arg(folder);
        return false;
    }
    // Set before writing, so the caller has the path even after a failure.
    htmlPath = QDir(folder).filePath(FileNameOf(report.title) + QStringLiteral(".html"));
    QSaveFile file(htmlPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(ReportHtml(report).toUtf8()) < 0 || !file.commit()) {
        error = QStringLiteral("%1 cannot be written: %2").arg(htmlPath, file.errorString());
        return false;
    }
    return true;
}

}  // namespace diagram
