#pragma once
// The diagram report: one row an edge, in edge order: the type and name of
// the box on the relation's left, the relation's caption, the type and name
// of the box on its right. The type is the entity's caption in the model.
// The record format and the page escape every text for their markup.
#include "controls/diagramview/core/Diagram.h"
#include "controls/diagramview/core/Export.h"

#include <QString>
#include <QStringList>

#include <vector>

class RepositoryModel;

namespace diagram {

struct ReportRow {
    QString leftType, leftName, relationship, rightType, rightName;
};

struct DiagramReport {
    QString title;
    QStringList captions;  // the five column captions
    std::vector<ReportRow> rows;
};

// Texts of the report ("Left Type" ... "Right Name", "%1 report").
struct ReportTexts {
    QStringList captions{QStringLiteral("Left Type"), QStringLiteral("Left Name"), QStringLiteral("Relationship"),
                         QStringLiteral("Right Type"), QStringLiteral("Right Name")};
    QString titleTemplate = QStringLiteral("%1 report");
};

ZVDIAGRAMCORE_API DiagramReport MakeDiagramReport(const Diagram& diagram, const RepositoryModel& model,
                                                  const QString& currentScope, const ReportTexts& texts = {});
// "<LumivexRecordFormat><Col1 CAPTION='...'/>...<Col5 .../></LumivexRecordFormat>",
// each caption escaped for an attribute.
ZVDIAGRAMCORE_API QString ReportRecordFormat(const QStringList& captions);
// One row as a record: <Row><Col1>...</Col1>...</Row>, values escaped.
ZVDIAGRAMCORE_API QString ReportRecord(const ReportRow& row);
// The report as an HTML page (title, header row, rows), every text escaped.
ZVDIAGRAMCORE_API QString ReportHtml(const DiagramReport& report);
// Writes NAME.html into `folder` (made when missing), NAME from the title
// with path characters replaced; false with `error`.
ZVDIAGRAMCORE_API bool WriteDiagramReport(const DiagramReport& report, const QString& folder, QString& htmlPath,
                                          QString& error);

}  // namespace diagram
