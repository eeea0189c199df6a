#pragma once
// The batch entry of the diagram view (ProgID "ZvDiagramView.DVEngine"):
// draws the diagram of every object of an entity (or of every entity, "*")
// under a scope named by its NAME into one file each, named from the
// destination's base name ("*" stands for the object), in the destination's
// folder and format. It shows no dialog: the outcome is a result code (0
// generated, 1 refused before drawing, -1 unknown entity or nothing drawn)
// and a message text.
#include "controls/diagramview/Export.h"

#include <QObject>
#include <QString>
#include <QStringList>

class FrontEnd;

namespace diagramview {

class ZVDIAGRAMVIEW_API DVEngine : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kProgId = "ZvDiagramView.DVEngine";

    int BatchDiagram(FrontEnd& frontEnd, const QString& entity, const QString& scope, const QString& destination,
                     QString& message);
    // The message of the last run.
    const QString& Message() const { return message_; }
    // The files the last run wrote, in order.
    const QStringList& Files() const { return files_; }

private:
    QString message_;
    QStringList files_;
};

}  // namespace diagramview
