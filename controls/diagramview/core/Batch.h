#pragma once
// Diagrams drawn into files without a window: the batch run (every object
// of an entity, or of all entities, under a scope named by its NAME), the
// drawing of a list of objects into one file each, and Save Multiple's
// per-object files. Nothing here shows a dialog: a batch reports through
// its result code and message text. File names made from object names are
// confined to their folder (path characters replaced).
#include "controls/diagramview/core/Diagram.h"
#include "controls/diagramview/core/Expansion.h"
#include "controls/diagramview/core/Export.h"
#include "controls/diagramview/core/Scopes.h"

#include <QString>
#include <QStringList>

#include <functional>

class ObjectModel;
class StringTable;

namespace diagram {

// Writes a drawing in the format of the path's extension; the canvas's
// output service for images and print formats, WriteDiagramDocument for
// ".dgm.xml". False with `error` when the file was not written.
class ZVDIAGRAMCORE_API DiagramFileWriter {
public:
    virtual ~DiagramFileWriter();
    // The file-dialog filter of the types written, each pattern in
    // parentheses after its text: "Diagrams (*.dgm.xml)|*.dgm.xml|...".
    virtual QString FileFilter() const = 0;
    virtual bool Write(const Diagram& diagram, const QString& path, QString& error) = 0;
};

// Messages of the batch and of the files it writes.
struct BatchTexts {
    QString failure = QStringLiteral("Failure");
    QString unknownScope = QStringLiteral("Failure [incorrect scope name %1]");
    QString noFolder = QStringLiteral("Failure [unable to create directory %1]");
    QString noExtension = QStringLiteral("Failure [no destination file extension found]");
    QString unknownExtension = QStringLiteral("Failure [unknown file extension %1]");
    QString unknownEntity = QStringLiteral("Failure [unknown entity %1]");
    QString nothingGenerated = QStringLiteral("Warning: Nothing is generated");
    QString success = QStringLiteral("Success");
    QString generated = QStringLiteral("Diagram generated %1");
    QString tooComplex = QStringLiteral("Diagram is too complex.");
};
// The same texts from the component's string table (573-581, 531).
ZVDIAGRAMCORE_API BatchTexts BatchTextsFrom(const StringTable& strings);

enum BatchCode { kBatchGenerated = 0, kBatchRefused = 1, kBatchNothing = -1 };

struct BatchOutcome {
    int code = kBatchRefused;
    QString message;
    QStringList files;   // written, in order
    QStringList trace;   // "Diagram generated ..." lines, one a file
};

struct BatchRequest {
    QString entity;       // an entity name, or "*" for every entity
    QString scopeName;    // the NAME of a scope
    QString destination;  // FOLDER/BASE.EXT: folder, file-name pattern ("*" = the object), type
    QString project;      // folder id of the current project; relations and objects within it
};

// The run: checks (scope, folder made, extension present and in the
// writer's filter, entity), then one diagram an object whose entity leads a
// relation of the scope, named from the pattern, written by `writer`.
ZVDIAGRAMCORE_API BatchOutcome RunBatchDiagrams(const ObjectModel& model, const ScopeDocument& scopes,
                                                const BatchRequest& request, DiagramFileWriter& writer,
                                                ExpansionObserver& observer, const BatchTexts& texts = {});

// The file name of an object's diagram in a batch: the box key without its
// "|" put in place of every "*" of the pattern, or alone when the pattern
// has none; made safe for a file name.
ZVDIAGRAMCORE_API QString BatchFileName(const QString& pattern, const QString& boxKey);
// A text as one file name in its folder: path separators, wildcards,
// quotes and control characters become "_", and "." or ".." (or nothing)
// becomes "_".
ZVDIAGRAMCORE_API QString SafeFileName(const QString& text);

// Drawing a list of objects into files, one build each (the view's
// ZvDisplayDiagram and Save Multiple).
struct FileRunRequest {
    QStringList objectIds;
    QString scopeCaption;
    QString folder, extension;  // extension without its dot
    ExpansionOptions options;   // singleLevel as the caller wants it
    enum class Naming { ById, ByDisplayName, ByPattern } naming = Naming::ById;
    QString pattern;            // for ByPattern
    bool onlyWhereScopeLeads = false;
};
struct FileRunOutcome {
    QStringList files, trace;
    bool cancelled = false;
};
ZVDIAGRAMCORE_API FileRunOutcome DrawObjectsIntoFiles(const ObjectModel& model, const ScopeDocument& scopes,
                                                      const FileRunRequest& request, DiagramFileWriter& writer,
                                                      ExpansionObserver& observer, const BatchTexts& texts = {});

}  // namespace diagram
