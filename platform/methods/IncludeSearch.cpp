/*
 * Works out which folders and extensions the analysis host searches for included members, and
 * checks a user's include folders before they are accepted. The search is gathered in order, first
 * from registered sources of the model's legacy types, then from the workspace options. One helper
 * adds to both lists and drops repeats, so the first place a value gets is the one it keeps. The
 * refusal check is separate: it works on the setting's text and the file system and does not touch
 * the repository.
 */
#include "methods/IncludeSearch.h"

#include "workspace/FrontEnd.h"
#include "workspace/OptionQueries.h"

#include <algorithm>
#include <filesystem>

namespace {

// Adds `value` unless the list holds it already (extensions and folders
// compare without regard to case: the host's look-up does too).
void AddOnce(QStringList& list, const QString& value) {
    // A value with a comma would fall apart into two entries in the host's comma-separated list.
    if (!value.isEmpty() && !value.contains(',') && !list.contains(value, Qt::CaseInsensitive)) list << value;
}

// With `extension` set, "INC, .Pli" becomes ".inc" and ".pli".
void AddSetting(QStringList& list, const std::string& setting, bool extension) {
    for (QString item : QString::fromStdString(setting).split(',', Qt::SkipEmptyParts)) {
        item = item.trimmed().replace('\\', '/');
        // An item of blanks is empty after trimming and must stay so for AddOnce to drop it; a dot
        // put before it would make it an extension.
        if (extension && !item.isEmpty() && !item.startsWith('.')) item.prepend('.');
        if (extension) item = item.toLower();
        AddOnce(list, item);
    }
}

// The folders and extensions of the registered sources of `type`.
// `withFolders` false: the extensions alone (a program included by another
// is found in its includer's folder, by its own extension).
void AddRegistered(FrontEnd& frontEnd, const std::string& type, IncludeSearch& search, bool withFolders) {
    const ModelEntityType* entity = frontEnd.Model().Entity(type);
    if (!entity || entity->sourceAttribute.empty()) return;
    for (const ObjectRef& object : frontEnd.Repository()->ObjectsOfType(type)) {
        const std::string source = frontEnd.Repository()->Attribute(object.id, entity->sourceAttribute).value_or("");
        // A source without a workspace path adds neither folder nor extension.
        if (source.empty() || !frontEnd.WorkspacePath(source)) continue;
        const std::filesystem::path path(source);
        const QString folder = QString::fromStdString(path.parent_path().generic_string());
        // "PAY.PLI" has no parent path, so its folder becomes ".", while "inc/A.INC" gives "inc".
        if (withFolders) AddOnce(search.folders, folder.isEmpty() ? QStringLiteral(".") : folder);
        AddOnce(search.extensions, QString::fromStdString(path.extension().string()).toLower());
    }
}

}  // namespace

IncludeSearch RegisteredIncludeSearch(FrontEnd& frontEnd, const MethodAction& verify) {
    IncludeSearch search;
    if (!frontEnd.Repository()) return search;
    const RepositoryModel& model = frontEnd.Model();
    auto legacy = [&](const std::string& type) { return model.Entity(type)->Has(kLegacy); };
    for (const std::string& type : model.EntityOrder())
        if (legacy(type) && !verify.AppliesTo(type)) AddRegistered(frontEnd, type, search, true);
    // Types that a component verifies add nothing here, because the host does not run them.
    for (const std::string& type : model.EntityOrder())
        if (legacy(type) && verify.AppliesTo(type) && verify.ComponentOf(type).empty()) AddRegistered(frontEnd, type, search, false);
    // Must be taken before the options add theirs. With "inc" and "copy" registered and the
    // setting "INC,lib", the folders are inc, copy, lib and the count stays 2.
    search.registeredFolders = int(search.folders.size());
    if (const OptionsDocument* options = frontEnd.WorkspaceOptions()) {
        AddSetting(search.folders, options->Value(option_queries::kIncludeDirectories), false);
        AddSetting(search.extensions, options->Value(option_queries::kIncludeExtensions), true);
    }
    if (search.extensions.isEmpty()) search.extensions << QStringLiteral(".pli");
    return search;
}

QString IncludeFolderRefusal(const QString& setting, const std::string& workspaceFolder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path workspace = fs::weakly_canonical(workspaceFolder, ec);
    const auto inside = [&](const fs::path& real) {
        // Compares whole path components: for the workspace "/w/app", the folder "/w/app2/inc"
        // differs at "app2" and is outside, though its text begins the same.
        const auto [end, at] = std::mismatch(workspace.begin(), workspace.end(), real.begin(), real.end());
        return end == workspace.end();
    };
    const QString rule = QStringLiteral(
        "Include folders are read only inside the workspace folder %1, by their path relative to it. "
        "Copy the members into a folder of the workspace, or add them with File > Add Files to Workspace... "
        "as PL/I Include.")
                             .arg(QString::fromStdString(workspace.string()));
    for (QString folder : setting.split(',', Qt::SkipEmptyParts)) {
        folder = folder.trimmed().replace('\\', '/');
        if (folder.isEmpty()) continue;
        const fs::path given(folder.toStdString());
        QString why;
        // The order matters: joining an absolute path to the workspace would discard the
        // workspace, and canonical needs a path that exists. It resolves links, so a link inside
        // the workspace is judged by where it leads.
        if (given.is_absolute()) why = QStringLiteral("it is an absolute path");
        else if (std::find(given.begin(), given.end(), fs::path("..")) != given.end()) why = QStringLiteral("it climbs out with \"..\"");
        else if (!fs::is_directory(workspace / given, ec)) why = QStringLiteral("there is no such folder in the workspace folder");
        else if (!inside(fs::canonical(workspace / given, ec))) why = QStringLiteral("it leads out of the workspace folder");
        // The first refused folder ends the check. The three texts are filled in by one call, so a
        // "%1" within a folder's name is not replaced.
        if (!why.isEmpty()) return QStringLiteral("The include folder \"%1\" cannot be searched: %2.\n\n%3").arg(folder, why, rule);
    }
    return {};
}
