/*
 * Draws objects one by one into files and reports the result as codes and texts. RunBatchDiagrams
 * checks its request, turns the destination into folder, pattern and extension, collects the
 * object ids and passes them to DrawObjectsIntoFiles, which can also be called directly. That loop
 * builds a new diagram for each object it draws and gives it to the caller's writer. The observer
 * is asked before each object, so a cancel keeps the files already written.
 */
#include "controls/diagramview/core/Batch.h"

#include "repository/ObjectModel.h"
#include "workspace/Strings.h"

#include <QDir>
#include <QFileInfo>

namespace diagram {

namespace {

QString Fill(const QString& text, const QString& value) { return QString(text).replace(QStringLiteral("%1"), value); }

// An empty table text counts as absent, so the fallback shows instead of a blank message.
QString TextOr(const StringTable& strings, int id, const QString& fallback) {
    const std::string text = strings.Text(id);
    return text.empty() ? fallback : QString::fromStdString(text);
}

// "TABLE|Order" becomes "TABLEOrder".
QString KeyWithoutBar(const QString& boxKey) { return QString(boxKey).remove(u'|'); }

QString FileNameFor(const FileRunRequest& request, const ObjectModel& model, const ObjectRef& object,
                    const QString& boxKey) {
    switch (request.naming) {
        case FileRunRequest::Naming::ById: return SafeFileName(QString::fromStdString(object.id).remove(u'#'));
        case FileRunRequest::Naming::ByDisplayName: return SafeFileName(DisplayNameOf(model, object));
        case FileRunRequest::Naming::ByPattern: return BatchFileName(request.pattern, boxKey);
    }
    // Reached only by a value outside the enumeration.
    return {};
}

// The objects of one entity type, or of every type for "*"; within the
// project when one is given. False when the type is unknown.
bool CollectObjects(const ObjectModel& model, const QString& entity, const QString& project, QStringList& ids) {
    // Ids are gathered type by type, in entity order for "*". A known type without objects still
    // returns true, so the caller ends with nothing generated and not with an unknown entity.
    std::vector<std::string> types;
    if (entity == QStringLiteral("*")) {
        types = model.Model().EntityOrder();
    } else {
        const std::string type = ModelTypeName(model.Model(), entity);
        if (type.empty()) return false;
        types.push_back(type);
    }
    for (const std::string& type : types)
        for (const ObjectRef& object : model.ObjectsOfType(type, project.toStdString()))
            ids << QString::fromStdString(object.id);
    return true;
}

}  // namespace

DiagramFileWriter::~DiagramFileWriter() = default;

BatchTexts BatchTextsFrom(const StringTable& strings) {
    // The built-in defaults serve as the fallback of their own fields.
    BatchTexts texts;
    texts.failure = TextOr(strings, 573, texts.failure);
    texts.unknownScope = TextOr(strings, 574, texts.unknownScope);
    texts.noFolder = TextOr(strings, 575, texts.noFolder);
    texts.noExtension = TextOr(strings, 576, texts.noExtension);
    texts.unknownExtension = TextOr(strings, 577, texts.unknownExtension);
    texts.unknownEntity = TextOr(strings, 578, texts.unknownEntity);
    texts.nothingGenerated = TextOr(strings, 579, texts.nothingGenerated);
    texts.success = TextOr(strings, 580, texts.success);
    texts.generated = TextOr(strings, 581, texts.generated);
    texts.tooComplex = TextOr(strings, 531, texts.tooComplex);
    return texts;
}

// Characters are replaced, not dropped: "a/b:c" becomes "a_b_c" and "../x" becomes ".._x". Only a
// name that is "." or ".." as a whole, or empty, needs the second step, since without separators
// dots inside a longer name cannot leave the folder.
QString SafeFileName(const QString& text) {
    static const QString kMeaningful = QStringLiteral("/\\:*?\"<>|");
    QString name = text;
    for (QChar& c : name)
        if (c.unicode() < 32 || kMeaningful.contains(c)) c = u'_';
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) name = QStringLiteral("_");
    return name;
}

// Pattern "Map-*" with "TABLE|Order" gives "Map-TABLEOrder"; a pattern without a star gives
// "TABLEOrder". The safe pass comes last so that it covers characters from the object's name as
// well.
QString BatchFileName(const QString& pattern, const QString& boxKey) {
    const QString object = KeyWithoutBar(boxKey);
    return SafeFileName(pattern.contains(u'*') ? QString(pattern).replace(u'*', object) : object);
}

FileRunOutcome DrawObjectsIntoFiles(const ObjectModel& model, const ScopeDocument& scopes,
                                    const FileRunRequest& request, DiagramFileWriter& writer,
                                    ExpansionObserver& observer, const BatchTexts& texts) {
    FileRunOutcome outcome;
    Expander expander(model, scopes);
    expander.SetTooComplexText(texts.tooComplex);
    // Looked up once for the whole run. With onlyWhereScopeLeads set, an unknown caption skips
    // every object; otherwise it does not hold up the drawing here.
    const std::optional<Scope> scope = scopes.FindByCaption(request.scopeCaption);
    for (const QString& id : request.objectIds) {
        if (!observer.Yield()) {
            outcome.cancelled = true;
            break;
        }
        const std::optional<ObjectRef> object = model.Object(id.toStdString());
        // An id the model does not know is passed over without a trace line.
        if (!object) continue;
        const QString entity = QString::fromStdString(object->type);
        if (request.onlyWhereScopeLeads && !(scope && ScopeLeadsFrom(model, scopes, *scope, entity))) continue;
        const QString key = BoxKey(entity, QString::fromStdString(object->name));
        // Declared inside the loop so that no boxes carry over from the object before.
        Diagram diagram;
        expander.Build(diagram, {key}, request.scopeCaption, request.options, observer);
        const QString path = QDir(request.folder)
                                 .filePath(FileNameFor(request, model, *object, key) + u'.' + request.extension);
        QString error;
        // A failed write leaves its error in the trace and the run goes on with the next object.
        if (!writer.Write(diagram, path, error)) {
            outcome.trace << error;
            continue;
        }
        outcome.files << path;
        outcome.trace << Fill(texts.generated, QString(key).replace(u'|', u' '));
    }
    return outcome;
}

BatchOutcome RunBatchDiagrams(const ObjectModel& model, const ScopeDocument& scopes, const BatchRequest& request,
                              DiagramFileWriter& writer, ExpansionObserver& observer, const BatchTexts& texts) {
    BatchOutcome outcome;
    // The code starts as kBatchRefused, so the early returns below need to set only their message,
    // except for an unknown entity, which reports kBatchNothing.
    outcome.message = texts.failure;
    const std::optional<Scope> scope = scopes.FindByName(request.scopeName);
    if (!scope) {
        outcome.message = Fill(texts.unknownScope, request.scopeName);
        return outcome;
    }
    // "out/Map-*.dgm.xml" splits into folder "out", suffix "xml" and base name "Map-*.dgm". The
    // second half of the double extension thus stays in the pattern, and the loop's "." and
    // extension put it together again.
    const QFileInfo destination(request.destination);
    const QString folder = destination.path();
    if (!QDir().mkpath(folder)) {
        outcome.message = Fill(texts.noFolder, folder);
        return outcome;
    }
    const QString extension = destination.suffix();
    if (extension.isEmpty()) {
        outcome.message = texts.noExtension;
        return outcome;
    }
    // The dot and the closing parenthesis pin the match to a whole ending: "xml" is found in
    // "(*.dgm.xml)", while "xm" and "ml" are not.
    if (!writer.FileFilter().contains(u'.' + extension + u')', Qt::CaseInsensitive)) {
        outcome.message = Fill(texts.unknownExtension, extension);
        return outcome;
    }
    QStringList ids;
    if (!CollectObjects(model, request.entity, request.project, ids)) {
        outcome.code = kBatchNothing;
        outcome.message = Fill(texts.unknownEntity, request.entity);
        return outcome;
    }
    FileRunRequest run;
    run.objectIds = ids;
    // The request names the scope by its name, but the drawing loop and the expander take its
    // caption.
    run.scopeCaption = scope->caption;
    run.folder = folder;
    run.extension = extension;
    run.options.project = request.project;
    run.naming = FileRunRequest::Naming::ByPattern;
    run.pattern = destination.completeBaseName();
    run.onlyWhereScopeLeads = true;
    const FileRunOutcome drawn = DrawObjectsIntoFiles(model, scopes, run, writer, observer, texts);
    outcome.files = drawn.files;
    outcome.trace = drawn.trace;
    // Judged by the files alone: one written file makes the run a success even if others failed,
    // and their errors remain in the trace.
    outcome.code = drawn.files.isEmpty() ? kBatchNothing : kBatchGenerated;
    outcome.message = drawn.files.isEmpty() ? texts.nothingGenerated : texts.success;
    return outcome;
}

}  // namespace diagram
