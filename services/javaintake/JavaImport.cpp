/*
 * Keeps the repository in step when a Java source is registered, invalidated or deleted. The hooks
 * filter by object type and pass the work to RegisterJavaFile and FoldPackage; KeepPackageInStep
 * decides whether a package that lost or changed a source is deleted or folded again. Package
 * links are read before and after a registration, since that call can change them.
 */
#include "services/javaintake/JavaImport.h"

#include "components/Registry.h"
#include "services/javaintake/JavaMetrics.h"
#include "services/javaintake/JavaRegistration.h"
#include "repository/ObjectModel.h"
#include "workspace/FrontEnd.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace javaintake {
namespace {

const bool kRegistered = RegisterComponent<JavaImport>(JavaImport::kProgId);

// The mark a Java verify batch leaves once its run is done.
constexpr const char* kJavaPassed = "JavaPassed";

// The source's new time tells the next run that it changed.
void Touch(FrontEnd& frontEnd, ObjectModel& repository, const std::string& fileId) {
    // Errors end up in ec and are dropped: a source without a file on disk is no reason to stop
    // the invalidation.
    std::error_code ec;
    if (const auto path = frontEnd.WorkspacePath(repository.Attribute(fileId, "Source").value_or("")))
        if (fs::is_regular_file(*path, ec)) fs::last_write_time(*path, fs::file_time_type::clock::now(), ec);
}

// The parse-tree file the last run left for the source.
void RemoveParseTree(FrontEnd& frontEnd, const std::string& name) {
    // The name becomes part of a path, so one with a separator is refused; it could lead out of
    // Temp.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return;
    std::error_code ec;
    if (const auto path = frontEnd.WorkspacePath("Temp/" + name + ".xml")) {
        fs::permissions(*path, fs::perms::owner_write, fs::perm_options::add, ec);
        fs::remove(*path, ec);
    }
}

// A package that no source is in any more goes (out of every project with
// it); otherwise its metrics are folded without `leaveOut`.
void KeepPackageInStep(FrontEnd& frontEnd, ObjectModel& repository, const std::string& packageId,
                       const std::string& leaveOut) {
    if (!repository.Object(packageId)) return;
    // A source that is still linked counts here even when it is `leaveOut`, so its package stays
    // and merely loses its metrics.
    if (repository.RelatedBy(packageId, "IsContainedInJavaPackage", false).empty()) {
        repository.DeleteObjects({packageId});
        return;
    }
    FoldPackage(frontEnd, packageId, leaveOut);
}

void InvalidateJavaFile(FrontEnd& frontEnd, ObjectModel& repository, const std::string& fileId) {
    Touch(frontEnd, repository, fileId);
    const auto file = repository.Object(fileId);
    // Done before the registration, while the object still has the name its parse tree was stored
    // under.
    RemoveParseTree(frontEnd, file ? file->name : std::string());
    const auto oldPackage = LinkedPackage(frontEnd, fileId);
    RegisterJavaFile(frontEnd, fileId, JavaRegistrationMode::kInvalidation);
    const auto newPackage = LinkedPackage(frontEnd, fileId);
    // Both packages need work only after a move. With an unchanged package this line is skipped
    // and the next one folds it once.
    if (oldPackage && oldPackage != newPackage) KeepPackageInStep(frontEnd, repository, *oldPackage, fileId);
    if (newPackage) KeepPackageInStep(frontEnd, repository, *newPackage, fileId);
}

}  // namespace

bool JavaImport::OnObjectDelete(FrontEnd& frontEnd, const QString& objectId) {
    ObjectModel* repository = frontEnd.Repository();
    const std::string id = objectId.toStdString();
    if (!repository || ObjectModel::TypeOfId(id) != "JAVAFILE") return true;
    if (const auto file = repository->Object(id)) RemoveParseTree(frontEnd, file->name);
    if (const auto package = LinkedPackage(frontEnd, id)) {
        // Unlinked first, so that a package whose last source this was is found empty and deleted.
        repository->Unlink(id, "IsContainedInJavaPackage", *package);
        KeepPackageInStep(frontEnd, *repository, *package, id);
    }
    return true;
}

bool JavaImport::OnObjectRegister(FrontEnd& frontEnd, QString& objectId) {
    return RegisterJavaFile(frontEnd, objectId.toStdString(), JavaRegistrationMode::kRegistration).has_value();
}

bool JavaImport::OnObjectInvalidate(FrontEnd& frontEnd, const QString& objectId) {
    ObjectModel* repository = frontEnd.Repository();
    // While the batch mark is set, both the source and the package branch are skipped, and the
    // hook still reports success.
    if (!repository || frontEnd.ToolData() == kJavaPassed) return true;
    const std::string id = objectId.toStdString();
    const std::string type = ObjectModel::TypeOfId(id);
    if (type == "JAVAFILE") InvalidateJavaFile(frontEnd, *repository, id);
    else if (type == "JAVAPACKAGE") FoldPackage(frontEnd, id);
    return true;
}

}  // namespace javaintake
