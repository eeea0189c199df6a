#include "controls/decisioneditor/HostResolution.h"

#include "workspace/FrontEnd.h"

#include <QCoreApplication>
#include <QProcess>

#include <set>

namespace decisioneditor {

std::optional<ObjectRef> SourceOf(FrontEnd& frontEnd, const std::string& objectId) {
    ObjectModel* objects = frontEnd.Repository();
    const auto object = objects ? objects->Object(objectId) : std::nullopt;
    if (!object) return std::nullopt;
    const auto legacy = [&](const ObjectRef& candidate) {
        const ModelEntityType* type = frontEnd.Model().Entity(candidate.type);
        return type && type->Has(EntityFlagBit("LEGACY"));
    };
    if (legacy(*object)) return object;
    if (const auto sid = objects->Attribute(objectId, "SID"); sid && !sid->empty())
        if (auto source = objects->Object(*sid); source && legacy(*source)) return source;
    for (const ObjectRef& source : objects->Related(objectId, "Source"))
        if (legacy(source)) return source;
    return std::nullopt;
}

QStringList SourcesOfPrograms(FrontEnd& frontEnd, const std::vector<std::string>& programIds) {
    QStringList sources;
    std::set<std::string> held;
    for (const std::string& program : programIds) {
        // The host finds a source's saved model by the source's path in the workspace.
        const auto source = SourceOf(frontEnd, program);
        const ModelEntityType* type = source ? frontEnd.Model().Entity(source->type) : nullptr;
        const auto path = type && !type->sourceAttribute.empty() && frontEnd.Repository()
                              ? frontEnd.Repository()->Attribute(source->id, type->sourceAttribute)
                              : std::nullopt;
        if (path && !path->empty() && held.insert(*path).second) sources << QString::fromStdString(*path);
    }
    return sources;
}

QStringList ResolveArguments(FrontEnd& frontEnd, const QStringList& sources) {
    const QString folder = QString::fromStdString(frontEnd.GetZivoName(FrontEnd::kWorkspaceFolder));
    return QStringList{"--project", folder, "rules", "resolve", "--workspace", folder + "/" + FrontEnd::kRepositoryFile} + sources;
}

bool RunHostResolution(FrontEnd& frontEnd, const QString& hostPath, const std::vector<std::string>& programIds,
                       std::string& error) {
    const QStringList sources = SourcesOfPrograms(frontEnd, programIds);
    if (sources.isEmpty()) return true;
    QProcess host;
    host.setProcessChannelMode(QProcess::MergedChannels);
    host.start(hostPath, ResolveArguments(frontEnd, sources));
    if (!host.waitForStarted()) {
        error = "the analysis host cannot be started: " + host.errorString().toStdString();
        return false;
    }
    while (!host.waitForFinished(100)) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (host.exitStatus() != QProcess::NormalExit || host.exitCode() != 0) {
        error = QString::fromUtf8(host.readAll()).trimmed().toStdString();
        if (error.empty()) error = "the analysis host ended with code " + std::to_string(host.exitCode());
        return false;
    }
    return true;
}

QString DefaultHostPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/zvanalyze"); }

}  // namespace decisioneditor
