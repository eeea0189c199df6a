/*
 * Decides after a save which verified objects the change touches, whether to verify them again,
 * and in which project. The affected objects are collected while their status is still set, the
 * saved object is then invalidated, and only after that are the chosen items grouped and verified,
 * because grouping passes over objects that still count as verified. The verify option steers this
 * and is written back along the way. The window's part, such as the dialog and the verifying
 * itself, is reached through the steps interface.
 */
#include "services/content/Reverify.h"

#include "repository/ObjectModel.h"
#include "workspace/Options.h"

#include <QString>

#include <algorithm>

namespace reverify {
namespace {

constexpr const char* kVerifyOptionPath = "//CASE[@ID='Editor']//LIST[@NAME='Verify']";
constexpr const char* kParseStatus = "ParseStatus";
// Indexed by the VerifyOption codes, so the order must match the enum; the empty first entry
// stands for the unknown value and is never compared or written.
constexpr const char* kOptionWords[] = {"", "Yes", "No", "Ask"};

// Verified: a status that is set and not 0.
bool IsVerified(const std::optional<std::string>& status) { return status && !status->empty() && *status != "0"; }

void AddOnce(std::vector<std::string>& keys, std::string key) {
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
}

bool HasStatus(ObjectModel& repository, const std::string& id) {
    const ModelEntityType* type = repository.Model().Entity(ObjectModel::TypeOfId(id));
    // The model is consulted first, so the repository is not asked for a status the type does not
    // have.
    return type && type->attributes.count(kParseStatus) && IsVerified(repository.Attribute(id, kParseStatus));
}

// The programs that use the object and are verified.
void AddVerifiedUsers(ObjectModel& repository, const std::string& key, std::vector<std::string>& affected) {
    std::string error;
    const auto query = repository_query::ParseQuery(repository_query::CopybookUsedInQuery(key), error);
    // A query that does not parse adds no users; its error text is dropped.
    if (!query) return;
    const repository_query::RecordSet rows = repository.RunQuery(*query);
    for (std::size_t r = 0; r < rows.Size(); ++r)
        if (IsVerified(rows.Value(r, kParseStatus))) AddOnce(affected, rows.Value(r, "Type") + "#" + rows.Value(r, "ID"));
}

// Compares as Unicode text, so letters outside ASCII also match without regard to case.
bool SameName(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

// A missing option means No, but an option without VALUE reads as an empty string and gives
// kVerifyOther, which a save treats as Yes.
int ReadVerifyOption(const OptionsDocument& userOptions) {
    const pugi::xml_node option = userOptions.Select(kVerifyOptionPath);
    if (!option) return kVerifyNo;
    const std::string value = option.attribute("VALUE").value();
    for (int code : {kVerifyYes, kVerifyNo, kVerifyAsk})
        if (value == kOptionWords[code]) return code;
    return kVerifyOther;
}

bool WriteVerifyOption(OptionsDocument& userOptions, int code, std::string& error) {
    // Guards the index into kOptionWords and keeps kVerifyOther from being written.
    if (code < kVerifyYes || code > kVerifyAsk) {
        error = "no verify option " + std::to_string(code);
        return false;
    }
    pugi::xml_node option = userOptions.Select(kVerifyOptionPath);
    if (!option) {
        error = "the user options have no verify option";
        return false;
    }
    pugi::xml_attribute value = option.attribute("VALUE");
    if (!value) value = option.append_attribute("VALUE");
    value = kOptionWords[code];
    // The document in memory is already changed here, so a failed save leaves the new value in it.
    return userOptions.Save(error);
}

// The status is read from the edited object, but the key that is added is the window's. If the
// look-up of users fails, a key added just before stays in the result.
std::vector<std::string> AffectedObjects(ObjectModel& repository, const std::vector<EditedObject>& windows) {
    std::vector<std::string> affected;
    for (const EditedObject& window : windows) {
        // A failing look-up adds nothing; the next window is still asked.
        try {
            if (HasStatus(repository, window.editedId)) AddOnce(affected, window.windowKey);
            AddVerifiedUsers(repository, window.windowKey, affected);
        } catch (const RepositoryError&) {
        }
    }
    return affected;
}

// Each folder takes its items out of the shared list, so an item lands in one group at most.
// Without any folder the list is left untouched, unchecked items included.
std::vector<VerifyGroup> GroupForVerification(ObjectModel& repository, std::vector<VerifyItem>& items,
                                              const std::string& currentProjectName,
                                              const std::string& currentProjectId) {
    std::vector<ObjectRef> folders = repository.ObjectsOfType("FOLDER");
    std::stable_sort(folders.begin(), folders.end(), [](const ObjectRef& a, const ObjectRef& b) {
        return QString::fromStdString(a.name).compare(QString::fromStdString(b.name), Qt::CaseInsensitive) < 0;
    });
    std::vector<VerifyGroup> groups;
    for (const ObjectRef& folder : folders) {
        VerifyGroup group{folder.name, {}};
        // Bottom to top, each taken one in front: the group keeps the list's order.
        for (std::size_t i = items.size(); i-- > 0;) {
            VerifyItem& item = items[i];
            if (!item.checked) {
                items.erase(items.begin() + std::ptrdiff_t(i));
                continue;
            }
            // Settled at the first folder visited and then kept, since the field is no longer
            // empty. The current project wins, then the folder at hand, then the first related
            // project. An item without any project stays in the list.
            if (item.project.empty()) {
                const std::vector<ObjectRef> projects = repository.Related(item.key, "BelongsTo");
                const auto in = [&](const std::string& id) {
                    return std::any_of(projects.begin(), projects.end(), [&](const ObjectRef& p) { return p.id == id; });
                };
                if (!currentProjectId.empty() && in(currentProjectId)) item.project = currentProjectName;
                else if (in(folder.id)) item.project = folder.name;
                else if (!projects.empty()) item.project = projects.front().name;
            }
            if (!SameName(item.project, folder.name)) continue;
            // Verified items are left out of the group but still leave the list below.
            if (!IsVerified(repository.Attribute(item.key, kParseStatus)))
                group.ids.insert(group.ids.begin(), item.key);
            items.erase(items.begin() + std::ptrdiff_t(i));
        }
        if (!group.ids.empty()) groups.push_back(std::move(group));
    }
    return groups;
}

// A failed look-up counts as belonging to no project, so that item comes back unchecked.
std::vector<VerifyItem> DetailItems(ObjectModel& repository, const std::vector<std::string>& keys) {
    std::vector<VerifyItem> items;
    for (const std::string& key : keys) {
        bool inProject = false;
        try {
            inProject = !repository.Related(key, "BelongsTo").empty();
        } catch (const RepositoryError&) {
        }
        items.push_back({key, inProject, {}});
    }
    return items;
}

std::vector<std::string> AfterSave(ObjectModel& repository, OptionsDocument* userOptions,
                                   const std::vector<EditedObject>& windows, const std::string& editedId,
                                   const std::string& currentProjectName, const std::string& currentProjectId,
                                   SaveSteps& steps) {
    // Without user options the save acts as under No: nothing is collected or asked, but the saved
    // object is still invalidated.
    const int option = userOptions ? ReadVerifyOption(*userOptions) : int(kVerifyNo);
    std::vector<std::string> affected;
    std::vector<VerifyItem> items;
    bool verify = false;
    if (option != kVerifyNo) {
        // Must run before the invalidation, because it finds objects by the status they still
        // have.
        affected = AffectedObjects(repository, windows);
        if (!affected.empty()) {
            bool doNotAsk = false;
            if (option == kVerifyAsk) {
                verify = steps.AskVerify(affected, items, doNotAsk);
            } else {
                verify = true;
                items = DetailItems(repository, affected);
            }
            // A run under Yes (or an unknown value) leaves the option at Ask.
            std::string ignored;
            // With doNotAsk set, the user's answer becomes the option: Yes if verifying, No if
            // not. Otherwise Ask is written. A failed write does not stop the steps that follow.
            WriteVerifyOption(*userOptions, doNotAsk ? (verify ? kVerifyYes : kVerifyNo) : kVerifyAsk, ignored);
        }
    }
    // Happens whatever the user answered, and before the grouping reads the statuses.
    if (!editedId.empty()) steps.Invalidate(editedId);
    if (verify) {
        // The groups are complete before the first Verify call, so statuses changed by verifying
        // one group do not alter the next.
        for (const VerifyGroup& group : GroupForVerification(repository, items, currentProjectName, currentProjectId))
            steps.Verify(group.project, group.ids);
        steps.RestoreScope(currentProjectName);
    }
    return affected;
}

}  // namespace reverify
