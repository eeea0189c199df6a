/*
 * Finds the legacy source behind an object or a decision, and runs the decision resolution in a
 * separate host program. DecisionSourceOf asks the records first and falls back on SourceOf for
 * the program. ResolveThroughHost stands apart from both and waits for the host to end.
 */
#include "controls/decisioneditor/HostResolution.h"

#include "methods/Executor.h"
#include "repository/Repository.h"
#include "workspace/FrontEnd.h"

#include <QCoreApplication>


namespace decisioneditor {

namespace {

bool IsLegacySource(FrontEnd& frontEnd, const ObjectRef& object) {
    const ModelEntityType* type = frontEnd.Model().Entity(object.type);
    return type && type->Has(EntityFlagBit("LEGACY"));
}

}  // namespace

// Tries the object itself, then the one its SID names, then its "Source" relations; the first with
// the LEGACY flag wins. Nullopt without a repository or for an unknown id.
std::optional<ObjectRef> SourceOf(FrontEnd& frontEnd, const std::string& objectId) {
    ObjectModel* objects = frontEnd.Repository();
    const auto object = objects ? objects->Object(objectId) : std::nullopt;
    if (!object) return std::nullopt;
    const auto legacy = [&](const ObjectRef& candidate) { return IsLegacySource(frontEnd, candidate); };
    if (legacy(*object)) return object;
    if (const auto sid = objects->Attribute(objectId, "SID"); sid && !sid->empty())
        if (auto source = objects->Object(*sid); source && legacy(*source)) return source;
    for (const ObjectRef& source : objects->Related(objectId, "Source"))
        if (legacy(source)) return source;
    return std::nullopt;
}

std::optional<ObjectRef> DecisionSourceOf(FrontEnd& frontEnd, const Repository* records, const std::string& decisionId,
                                          const std::string& programId) {
    ObjectModel* objects = frontEnd.Repository();
    if (objects && records && !decisionId.empty()) {
        // Without a colon, find gives npos and substr keeps the whole owner id. Owners that are
        // not legacy sources are passed over.
        for (const std::string& owner : records->OwnersOf(decisionId)) {
            // A rules run's records ("SOURCE:MODE") are its source's too.
            const auto source = objects->Object(owner.substr(0, owner.find(':')));
            if (source && IsLegacySource(frontEnd, *source)) return source;
        }
    }
    return SourceOf(frontEnd, programId);
}

QString DefaultHostPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/zvanalyze"); }

bool ResolveThroughHost(FrontEnd& frontEnd, const std::vector<std::string>& programIds, std::string& error) {
    QStringList ids;
    for (const std::string& id : programIds) ids << QString::fromStdString(id);
    MethodExecutor executor(DefaultHostPath());
    if (!executor.Run(QStringLiteral("ResolveDecision"), frontEnd, ids)) {
        error = "the decision resolution cannot be run";
        return false;
    }
    // Blocks the caller until the host ends.
    const int code = executor.Wait();
    // Codes 0 and 1 both count as a completed run; `error` is written only when false is returned.
    if (code != 0 && code != 1) {
        error = "the decision resolution ended with code " + std::to_string(code);
        return false;
    }
    return true;
}

}  // namespace decisioneditor
