#include "methods/IncludeSearch.h"

#include "workspace/FrontEnd.h"
#include "workspace/OptionQueries.h"

#include <filesystem>

namespace {

// Adds `value` unless the list holds it already (extensions and folders
// compare without regard to case: the host's look-up does too).
void AddOnce(QStringList& list, const QString& value) {
    if (!value.isEmpty() && !value.contains(',') && !list.contains(value, Qt::CaseInsensitive)) list << value;
}

void AddSetting(QStringList& list, const std::string& setting, bool extension) {
    for (QString item : QString::fromStdString(setting).split(',', Qt::SkipEmptyParts)) {
        item = item.trimmed().replace('\\', '/');
        if (extension && !item.isEmpty() && !item.startsWith('.')) item.prepend('.');
        if (extension) item = item.toLower();
        AddOnce(list, item);
    }
}

// The folders and extensions of the registered sources of `type`.
void AddRegistered(FrontEnd& frontEnd, const std::string& type, IncludeSearch& search) {
    const ModelEntityType* entity = frontEnd.Model().Entity(type);
    if (!entity || entity->sourceAttribute.empty()) return;
    for (const ObjectRef& object : frontEnd.Repository()->ObjectsOfType(type)) {
        const std::string source = frontEnd.Repository()->Attribute(object.id, entity->sourceAttribute).value_or("");
        if (source.empty() || !frontEnd.WorkspacePath(source)) continue;
        const std::filesystem::path path(source);
        const QString folder = QString::fromStdString(path.parent_path().generic_string());
        AddOnce(search.folders, folder.isEmpty() ? QStringLiteral(".") : folder);
        AddOnce(search.extensions, QString::fromStdString(path.extension().string()).toLower());
    }
}

}  // namespace

IncludeSearch RegisteredIncludeSearch(FrontEnd& frontEnd, const MethodAction& verify) {
    IncludeSearch search;
    if (!frontEnd.Repository()) return search;
    const RepositoryModel& model = frontEnd.Model();
    auto legacy = [&](const std::string& type) { return model.Entity(type)->Has(kLegacy); };
    std::vector<std::string> includeTypes;
    for (const std::string& type : model.EntityOrder())
        if (legacy(type) && !verify.AppliesTo(type)) includeTypes.push_back(type);
    for (const std::string& type : includeTypes) AddRegistered(frontEnd, type, search);
    for (const std::string& type : model.EntityOrder())
        if (legacy(type) && verify.AppliesTo(type) && verify.ComponentOf(type).empty()) AddRegistered(frontEnd, type, search);
    if (const OptionsDocument* options = frontEnd.WorkspaceOptions()) {
        AddSetting(search.folders, options->Value(option_queries::kIncludeDirectories), false);
        AddSetting(search.extensions, options->Value(option_queries::kIncludeExtensions), true);
    }
    if (search.extensions.isEmpty()) search.extensions << QStringLiteral(".pli");
    return search;
}
