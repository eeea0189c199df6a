/*
 * Runs a batch of diagrams without a dialog and keeps the last run's message and file list for
 * later reading. BatchDiagram reloads the shared scopes, packs its arguments and the current
 * project into a request, and leaves the drawing to RunBatchDiagrams.
 */
#include "controls/diagramview/DVEngine.h"

#include "components/Registry.h"
#include "controls/diagramview/DiagramOutput.h"
#include "controls/diagramview/ViewShared.h"
#include "controls/diagramview/core/Batch.h"
#include "repository/ObjectModel.h"
#include "workspace/FrontEnd.h"

namespace diagramview {
namespace {
const bool kRegistered = RegisterComponent<DVEngine>(DVEngine::kProgId);
}  // namespace

int DVEngine::BatchDiagram(FrontEnd& frontEnd, const QString& entity, const QString& scope,
                           const QString& destination, QString& message) {
    const diagram::BatchTexts texts = BatchTexts();
    files_.clear();
    // Set before the first return, so a refused run reports the failure text and no files of an
    // earlier run.
    message = message_ = texts.failure;
    ObjectModel* repository = frontEnd.Repository();
    // The expanding state is shared, so a batch does not start while another expansion is running.
    if (!repository || ViewShared::Instance().Expanding()) return diagram::kBatchRefused;
    ViewShared& shared = ViewShared::Instance();
    shared.ReloadScopes(frontEnd);
    diagram::BatchRequest request;
    request.entity = entity;
    request.scopeName = scope;
    request.destination = destination;
    request.project = QString::fromStdString(frontEnd.CurrentProjectId());
    ViewFileWriter writer;
    diagram::BatchOutcome outcome;
    {
        // Lives only for the run: the block ends it before the trace is logged and the results are
        // stored.
        ExpansionScope running(frontEnd, true, false);
        outcome = diagram::RunBatchDiagrams(*repository, shared.Scopes(), request, writer, running.Observer(), texts);
    }
    for (const QString& line : outcome.trace) frontEnd.Log().Add("Diagram", 0, {}, line.toStdString(), {});
    files_ = outcome.files;
    message = message_ = outcome.message;
    return outcome.code;
}

}  // namespace diagramview
