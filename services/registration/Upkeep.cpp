// Keeping registered objects in step with their sources: invalidation,
// unregistration and the refresh from the originals.
#include "services/registration/DerivedFiles.h"
#include "services/registration/EncodingSettings.h"
#include "services/registration/FileBytes.h"
#include "services/registration/Registration.h"

#include "components/Protocols.h"
#include "components/Registry.h"
#include "workspace/FrontEnd.h"
#include "workspace/OptionQueries.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr const char* kOriginalSource = "OriginalSource";

fs::path WorkspaceFolder(FrontEnd& frontEnd) { return frontEnd.GetZivoName(FrontEnd::kWorkspaceFolder); }

// Derived entries that lead outside the workspace are left alone and said.
void RemoveDerived(FrontEnd& frontEnd, const std::string& operation, const std::vector<DerivedFile>& files) {
    // RemoveAll returns the entries it refused, and each one gets its own log entry; a refusal
    // does not make the calling operation fail.
    for (const std::string& refused : derived_files::RemoveAll(WorkspaceFolder(frontEnd), files))
        frontEnd.Log().Add(operation, 1, {}, "Not removed, it lies outside the workspace folder: " + refused, {});
}

// The language components' say, one component per type's ProgID: an id
// whose hook answers false is kept out. A component that cannot be made, or
// a hook that fails, keeps nothing out.
using Hook = bool (LanguageComponent::*)(FrontEnd&, const QString&);
// The list is rebuilt in its old order and replaces the caller's, which is how callers learn what
// was kept out. The components live until the end of the pass, so all objects of one language are
// put to the same instance.
void HookPass(FrontEnd& frontEnd, std::vector<std::string>& ids, Hook hook) {
    std::map<std::string, std::unique_ptr<QObject>> components;
    std::vector<std::string> kept;
    for (const std::string& id : ids) {
        // An id that is already kept is not taken twice, so the callers do not invalidate or
        // delete an object twice in one go.
        if (std::find(kept.begin(), kept.end(), id) != kept.end()) continue;
        const ModelEntityType* type = frontEnd.Model().Entity(ObjectModel::TypeOfId(id));
        const std::string progId = type ? type->languageComponent : std::string();
        bool accepted = true;
        if (!progId.empty()) {
            // The map entry stays even when Create returned null, so a component that cannot be
            // made is tried once per pass and not once per object.
            auto [found, added] = components.try_emplace(progId);
            if (added) found->second = ComponentRegistry::Instance().Create(QString::fromStdString(progId));
            if (auto* language = found->second ? ProtocolOf<LanguageComponent>(found->second.get()) : nullptr) {
                try {
                    accepted = (language->*hook)(frontEnd, QString::fromStdString(id));
                } catch (const std::exception&) {
                    accepted = true;
                }
            }
        }
        if (accepted) kept.push_back(id);
    }
    ids = std::move(kept);
}

// The objects whose verify read `id`'s text: they go unverified with it.
void AddUsers(ObjectModel& repository, const std::string& id, std::vector<std::string>& ids) {
    // Only direct users are added; the users of those users are not followed. If the query cannot
    // be parsed the list stays as it is. The id is put together as type, "#" and ID, the form in
    // which `ids` holds its entries, so the search for duplicates works.
    std::string error;
    auto users = repository_query::ParseQuery(repository_query::UsersQuery(id), error);
    if (!users) return;
    const repository_query::RecordSet rows = repository.RunQuery(*users);
    for (std::size_t r = 0; r < rows.Size(); ++r) {
        std::string user = rows.Value(r, "Type") + "#" + rows.Value(r, "ID");
        if (std::find(ids.begin(), ids.end(), user) == ids.end()) ids.push_back(std::move(user));
    }
}

bool SameFile(const std::string& a, const std::string& b) {
    // A missing file gives an error and so false. RefreshObjectSource relies on this: a lost
    // workspace copy does not count as the same file and is written again.
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// Works byte by byte, so the length does not change and a position found in the result is valid in
// the original text as well.
std::string Upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool IsFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

constexpr const char* kEncodingPage = "//CASE[@ID='Encoding']";
constexpr const char* kDefaultSourceFolder = ".//FILE[@NAME='DefSourceDir']";

// The option's element below the Encoding page, made when the page lacks it.
pugi::xml_node DefaultSourceFolderElement(OptionsDocument& options, pugi::xml_node page) {
    // Searches below `page` only, so an element of the same name elsewhere in the options is not
    // picked up. The caller sets VALUE, which a new element does not have yet.
    pugi::xml_node element = options.Select(kDefaultSourceFolder, {}, page);
    if (element) return element;
    element = page.append_child("FILE");
    element.append_attribute("NAME") = "DefSourceDir";
    element.append_attribute("CAPTION") = "Default folder of original sources";
    return element;
}

// The extensions the Registration options list for a type, in their order.
std::vector<std::string> TypeExtensions(FrontEnd& frontEnd, const std::string& type) {
    std::vector<std::string> extensions;
    // Missing options, a missing list and a missing entry all give an empty vector, which a
    // refresh reports as a missing source file.
    OptionsDocument* options = frontEnd.WorkspaceOptions();
    const pugi::xml_node list = options ? options->Select(option_queries::kExtensionList) : pugi::xml_node();
    const pugi::xml_node entry = list ? options->Select(option_queries::kExtensionEntry, {{"type", type}}, list) : list;
    if (!entry) return extensions;
    // Empty values are left out: appended to a name they would make SearchSourceFile accept a file
    // without an extension.
    for (const pugi::xml_node& string : options->SelectAll(option_queries::kExtensionStrings, {}, entry))
        if (const char* value = string.attribute("VALUE").value(); *value) extensions.emplace_back(value);
    return extensions;
}

// A failure of one object's refresh: its text in the log.
struct RefreshFailure : std::runtime_error {
    RefreshFailure(unsigned code, const std::string& text) : std::runtime_error(text), code(code) {}
    unsigned code;
};

// What uses an object was verified with its old text: it goes unverified
// too, so a save of a member re-verifies its programs. The derived files of
// them all, for the caller to remove.
std::vector<DerivedFile> InvalidateWithUsers(ObjectModel& repository, const std::vector<std::string>& objectIds) {
    // Works on a copy, because AddUsers appends while the loop walks `objectIds`. All users are
    // collected before the first Invalidate, which drops verify records that the users query may
    // depend on. If P and Q use A, the list becomes A, P, Q, and an object using two of the given
    // ones is still invalidated once.
    std::vector<std::string> ids = objectIds;
    for (const std::string& id : objectIds) AddUsers(repository, id, ids);
    std::vector<DerivedFile> files;
    for (const std::string& id : ids)
        for (DerivedFile& file : repository.Invalidate(id)) files.push_back(std::move(file));
    return files;
}

}  // namespace

// The files are removed only after the repository has accepted the change, so a refusal leaves
// them on disk. The hooks are asked only about the objects passed in, not about their users, and
// the users are not added to `objectIds`.
bool RegistrationService::GroupStrongInvalidate(FrontEnd& frontEnd, std::vector<std::string>& objectIds) {
    ObjectModel* repository = frontEnd.Repository();
    if (!repository) return false;
    HookPass(frontEnd, objectIds, &LanguageComponent::OnObjectInvalidate);
    std::vector<DerivedFile> files;
    try {
        files = InvalidateWithUsers(*repository, objectIds);
    } catch (const RepositoryError& e) {
        // The entry is tied to an object only when exactly one was asked for; a failure of a group
        // cannot be put down to one of them.
        frontEnd.Log().Add(RegistrationText(frontEnd, 505), 2, objectIds.size() == 1 ? objectIds.front() : std::string(),
                           e.what(), {});
        return false;
    }
    RemoveDerived(frontEnd, RegistrationText(frontEnd, 505), files);
    return true;
}

// True means that nothing failed. It is also returned when the language component kept the object
// out, as the list is then empty and there is nothing to do.
bool RegistrationService::Invalidate(FrontEnd& frontEnd, const std::string& objectId) {
    std::vector<std::string> ids{objectId};
    return GroupStrongInvalidate(frontEnd, ids);
}

void RegistrationService::InvalidateObjectFiles(FrontEnd& frontEnd, const std::string& objectId) {
    ObjectModel* repository = frontEnd.Repository();
    if (!repository) throw std::runtime_error("no workspace is open");
    RemoveDerived(frontEnd, RegistrationText(frontEnd, 505), InvalidateWithUsers(*repository, {objectId}));
}

bool RegistrationService::StrongInvalidate(FrontEnd& frontEnd, const std::string& objectId) {
    try {
        ObjectModel* repository = frontEnd.Repository();
        // Looks the object up first, so that an unknown id gives false before anything is
        // invalidated.
        if (!repository || !repository->Object(objectId)) return false;
        InvalidateObjectFiles(frontEnd, objectId);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool RegistrationService::GroupUnregister(FrontEnd& frontEnd, std::vector<std::string>& objectIds) {
    ObjectModel* repository = frontEnd.Repository();
    if (!repository) return false;
    HookPass(frontEnd, objectIds, &LanguageComponent::OnObjectDelete);
    // The workspace keeps one project: the folders nearest the end go first.
    int folders = repository->CountObjects("FOLDER");
    // Walks backwards, because erase returns the element after the removed one, which has been
    // handled already, and the next --it goes on to the one before. With two projects in the
    // workspace and both asked for, the last is let through and lowers the count to 1, and the
    // first is taken off the list.
    for (auto it = objectIds.end(); it != objectIds.begin();) {
        --it;
        if (ObjectModel::TypeOfId(*it) != "FOLDER") continue;
        if (folders > 1) --folders;
        else it = objectIds.erase(it);
    }
    // The workspace copies of the sources go with their objects.
    std::vector<DerivedFile> files;
    // The source paths must be read before DeleteObjects, since the attributes go away with the
    // objects. The files themselves are touched only after the deletion succeeded.
    for (const std::string& id : objectIds) {
        const ModelEntityType* type = frontEnd.Model().Entity(ObjectModel::TypeOfId(id));
        if (!type || type->sourceAttribute.empty()) continue;
        const std::string source = repository->Attribute(id, type->sourceAttribute).value_or("");
        if (!source.empty()) files.push_back({'.', source});
    }
    try {
        for (DerivedFile& file : repository->DeleteObjects(objectIds)) files.push_back(std::move(file));
    } catch (const RepositoryError& e) {
        frontEnd.Log().Add(RegistrationText(frontEnd, 510), 2, {}, e.what(), {});
        // Emptied because the caller reads the list as the ids that were deleted.
        objectIds.clear();
        return false;
    }
    RemoveDerived(frontEnd, RegistrationText(frontEnd, 510), files);
    return true;
}

bool RegistrationService::Unregister(FrontEnd& frontEnd, const std::string& objectId) {
    std::vector<std::string> ids{objectId};
    // The size is tested too, because the group call also succeeds when a hook or the rule of the
    // last project has kept the object.
    return GroupUnregister(frontEnd, ids) && ids.size() == 1;
}

// The default folder of original sources, absolute (a relative one counts
// from the workspace folder). An empty option asks the user once per
// refresh and keeps the choice in the workspace options, so the question
// comes once per workspace; Cancel sets CancelPressed. Empty when the
// options have no Encoding page, or when no folder was chosen.
std::string RegistrationService::DefaultSourceDirectory(FrontEnd& frontEnd) {
    OptionsDocument* options = frontEnd.WorkspaceOptions();
    const pugi::xml_node page = options ? options->Select(kEncodingPage) : pugi::xml_node();
    if (!page) return {};
    std::string folder = options->Select(kDefaultSourceFolder, {}, page).attribute("VALUE").value();
    if (folder.empty()) {
        // The flag is set before anything else is tested, so a project with many members lacking
        // an original brings up one question at most. After Cancel the remaining members find the
        // flag set and get an empty folder.
        if (std::exchange(defaultFolderAsked_, true) || !frontEnd.CanAskForFolder()) return {};
        const std::optional<std::string> chosen = frontEnd.AskForFolder(RegistrationText(frontEnd, 513));
        if (!chosen || chosen->empty()) {
            frontEnd.SetCancelPressed(true);
            return {};
        }
        folder = *chosen;
        pugi::xml_node element = DefaultSourceFolderElement(*options, page);
        (element.attribute("VALUE") ? element.attribute("VALUE") : element.append_attribute("VALUE")) = folder.c_str();
        std::string error;
        // A failed save is only logged; the chosen folder still serves this refresh.
        if (!options->Save(error)) frontEnd.Log().Add(RegistrationText(frontEnd, 504), 2, {}, error, {});
    }
    // Joining with an absolute path replaces the left side. With the workspace in /ws, "orig"
    // becomes /ws/orig, while /data/orig stays as it is.
    return (WorkspaceFolder(frontEnd) / folder).lexically_normal().string();
}

unsigned RegistrationService::RefreshSource(FrontEnd& frontEnd, const std::string& objectId, int& copied,
                                            const std::string& sourceFileName) {
    copied = 0;
    defaultFolderAsked_ = false;
    registeredObjectId_ = objectId;
    ObjectModel* repository = frontEnd.Repository();
    if (!repository) return rUnexpectedRegistrationError;
    std::vector<ObjectRef> objects;
    // A project is replaced by its contained objects, any other id by the object itself. An
    // unknown id leaves the list empty, and the call then returns rOK with `copied` at 0.
    if (ObjectModel::TypeOfId(objectId) == "FOLDER") objects = repository->ContainedObjects(objectId);
    else if (auto object = repository->Object(objectId)) objects.push_back(*object);
    // The rOK bit stays set when failures are or-ed in: one missing source file gives 1 | 2 = 3. A
    // caller therefore has to test for the failure bits, not for a value other than zero.
    unsigned result = rOK;
    for (const ObjectRef& object : objects) {
        // Preset to the unexpected error, so that an exception without a code of its own is
        // counted as one and ends the loop below.
        unsigned code = rUnexpectedRegistrationError;
        std::string text;
        try {
            code = RefreshObjectSource(frontEnd, object, sourceFileName);
        } catch (const RefreshFailure& e) {
            code = e.code;
            text = e.what();
        } catch (const std::exception& e) {
            text = e.what();
        }
        if (code == rOK) ++copied;
        if (code == rOK || code == rNoRefreshNeeded) continue;
        // A text from an exception takes precedence; the switch supplies one only for codes that
        // were returned without it.
        if (text.empty()) {
            switch (code) {
            case rSourceFileIsMissed: text = RegistrationText(frontEnd, 502); break;
            case rErrorOnCreateSourceDirectory:
                text = RegistrationText(frontEnd, 501, {frontEnd.GetZivoName(FrontEnd::kWorkspaceFolder) + "/" +
                                               frontEnd.SourceDirectory(object.type)});
                break;
            case rOriginalSourceUnknown: text = RegistrationText(frontEnd, 512); break;
            default: text = RegistrationText(frontEnd, 503, {std::to_string(code)}); break;
            }
        }
        frontEnd.Log().Add(RegistrationText(frontEnd, 504), 2, object.id, text, {});
        result |= code;
        if (code == rUnexpectedRegistrationError) break;
    }
    return result;
}

unsigned RegistrationService::RefreshObjectSource(FrontEnd& frontEnd, const ObjectRef& object, std::string original) {
    ObjectModel& repository = *frontEnd.Repository();
    const ModelEntityType* entity = frontEnd.Model().Entity(object.type);
    // A type without a source attribute has nothing to copy. This is no failure, so projects with
    // mixed members pass over such objects silently.
    if (!entity || entity->sourceAttribute.empty()) return rNoRefreshNeeded;
    const std::string directory = frontEnd.SourceDirectory(object.type);
    const auto folder = frontEnd.WorkspacePath(directory);
    std::error_code ec;
    if (!folder || !(fs::is_directory(*folder, ec) || fs::create_directories(*folder, ec)))
        return rErrorOnCreateSourceDirectory;
    const std::string source = repository.Attribute(object.id, entity->sourceAttribute).value_or("");
    // An object a verify found before any source was registered for it:
    // the file given, or else the one found in the default folder.
    if (source.empty()) {
        if (original.empty()) {
            const std::string folder = DefaultSourceDirectory(frontEnd);
            if (folder.empty()) return rOriginalSourceUnknown;
            const std::vector<std::string> extensions = TypeExtensions(frontEnd, object.type);
            if (extensions.empty() || !fs::is_directory(folder, ec)) return rSourceFileIsMissed;
            original = SearchSourceFile(SearchedName(object.name), folder, extensions);
            if (original.empty()) return rSourceFileIsMissed;
        }
        // The file name with its extension becomes the object's name. For an object "PAY" and a
        // file PAY.cbl, Register finds "PAY" through the bare name, renames it and gives it the
        // source, so no second object appears. Its result code is handed on unchanged.
        return RegisterEx(frontEnd, object.type, fs::path(original).filename().string(), original, true);
    }
    // A file named by the caller goes before the stored original.
    if (original.empty()) original = repository.Attribute(object.id, kOriginalSource).value_or("");
    if (original.empty()) return rOriginalSourceUnknown;
    const auto copy = frontEnd.WorkspacePath(source);
    if (!copy)
        throw RefreshFailure(rUnexpectedRegistrationError, "The source " + source + " lies outside the workspace folder");
    // Tested before anything is read or written, so that a source registered in place is not
    // converted a second time over itself.
    if (SameFile(original, *copy)) return rNoRefreshNeeded;
    if (!fs::is_regular_file(original, ec)) return rSourceFileIsMissed;
    // The copy is replaced whole or not at all, and from now on the
    // original named here is the one a refresh reads.
    const std::vector<char> fresh = ReadSource(frontEnd, object.type, original);
    const bool same = fs::exists(*copy, ec) && file_bytes::Read(*copy) == fresh;
    if (!same && !file_bytes::WriteWhole(*copy, fresh)) return rUnexpectedRegistrationError;
    // Posted also when the bytes are equal, so that a new original is remembered even though
    // nothing was copied. It comes after the write, so a failed write leaves the old original in
    // place.
    repository.Post(ObjectEdit(object.id).Set(kOriginalSource, original));
    if (same) return rNoRefreshNeeded;
    // Reached only when the text has changed; an unchanged copy keeps its verification and its
    // derived files.
    return Invalidate(frontEnd, object.id) ? rOK : rUnexpectedRegistrationError;
}

// Extensions are tried in the given order within one folder before any subfolder is entered, so a
// match with the last extension here wins over the first extension further down. They are appended
// as they stand and must bring their own dot.
std::string RegistrationService::SearchSourceFile(const std::string& name, const std::string& folder,
                                                  const std::vector<std::string>& extensions) {
    // The name is split at the first "_OF_" in any letter case, and of + 4 skips those four
    // characters. For "CUST_OF_LIB" and ".cpy" the candidates are CUST_OF_LIB.cpy, LIB/CUST.cpy
    // and CUST.cpy, in that order.
    const std::size_t of = Upper(name).find("_OF_");
    const std::string member = of == std::string::npos ? std::string() : name.substr(0, of);
    const std::string library = of == std::string::npos ? std::string() : name.substr(of + 4);
    const bool hasExtension = name.find('.') != std::string::npos;
    const fs::path base(folder);
    for (const std::string& extension : extensions) {
        if (const fs::path file = base / (hasExtension ? name : name + extension); IsFile(file)) return file.string();
        if (!member.empty()) {
            for (const fs::path& file : {base / library / (member + extension), base / (member + extension)})
                if (IsFile(file)) return file.string();
        }
        if (hasExtension) break;
    }
    // Then the subfolders, depth first; links are not followed.
    std::vector<fs::path> subfolders;
    std::error_code ec;
    // symlink_status looks at the link itself, so a link to a folder is not entered and cannot
    // send the recursion round in circles. A folder that cannot be read yields no subfolders and
    // no exception.
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec))
        if (fs::is_directory(it->symlink_status(ec))) subfolders.push_back(it->path());
    // The order in which a directory is iterated is unspecified; sorting makes the same file win
    // each time when several would match.
    std::sort(subfolders.begin(), subfolders.end());
    for (const fs::path& subfolder : subfolders)
        if (std::string found = SearchSourceFile(name, subfolder.string(), extensions); !found.empty()) return found;
    return {};
}
