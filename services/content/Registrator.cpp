/*
 * Turns file lists into registered objects, changes which objects belong to a project, and picks
 * and orders objects for verification. Registering by extension first builds a map from the
 * workspace options, puts extensions with no type or several to the user, then looks each file up
 * in that map. Membership changes resolve list entries to object ids, hand them to the repository
 * in a single call and write one log activity. Verification filters the ids by what the action
 * applies to before the executor runs. The class keeps no state of its own beyond the front end
 * reference.
 */
#include "services/content/Registrator.h"

#include "methods/Executor.h"
#include "services/registration/Registration.h"
#include "workspace/FrontEnd.h"
#include "workspace/OptionQueries.h"

#include <QStringList>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string_view>

namespace {

constexpr const char* kVerifyAll = "VerifyAll";

// Works byte by byte; the cast is needed because toupper is undefined for negative char values.
std::string Upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool EqualNoCase(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

// Strips blanks and tabs only. The early return for all-blank text matters: substr would throw if
// it were given npos as its start.
std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

}  // namespace

// Map building and look-ups both go through this key, so spelling differences in the options do
// not matter: " cbl" is trimmed to "cbl", becomes ".cbl" and ends as "*.CBL".
std::string Registrator::ExtensionKey(const std::string& extension) {
    std::string normalised = Trim(extension);
    if (normalised.empty() || normalised == ".") normalised = ".";
    else if (normalised[0] != '.') normalised = "." + normalised;
    return "*" + Upper(normalised);
}

// Takes the last extension only and keeps its letter case: "a.b.cob" gives ".cob". A name such as
// ".profile" has no extension by the filesystem rules and gives ".".
std::string Registrator::ExtensionOf(const std::string& path) {
    const std::string extension = std::filesystem::path(path).extension().string();
    return extension.empty() ? "." : extension;
}

// The map is cleared first and filled as the types are visited, so after a false return it may be
// partly filled and must not be used.
bool Registrator::BuildExtensionMap(ExtensionMap& map, std::string& error) const {
    map.clear();
    OptionsDocument* options = frontEnd_.WorkspaceOptions();
    if (!options) {
        error = "no workspace is open";
        return false;
    }
    const pugi::xml_node list = options->Select(option_queries::kExtensionList);
    // Options without an extension list are not an error: the map stays empty and every extension
    // counts as unknown.
    if (!list) return true;
    const RepositoryModel& model = frontEnd_.Model();
    for (const std::string& type : model.EntityOrder()) {
        if (!model.Entity(type)->Has(kLegacy)) continue;
        const pugi::xml_node entry = options->Select(option_queries::kExtensionEntry, {{"type", type}}, list);
        if (!entry) continue;
        const pugi::xml_attribute visible = entry.attribute("VISIBLE");
        // A missing VISIBLE counts as visible; only a value other than "true" hides the type.
        if (visible && !EqualNoCase(visible.value(), "true")) continue;
        // Kept per type. If one type lists both "cbl" and ".CBL", the key "*.CBL" gets that type
        // once; a second entry would make the extension look overloaded.
        std::set<std::string> seen;
        for (const pugi::xml_node& string : options->SelectAll(option_queries::kExtensionStrings, {}, entry)) {
            const pugi::xml_attribute checked = string.attribute("CHECKED"), value = string.attribute("VALUE");
            // Tested before the value of CHECKED is read, so even an unticked extension without
            // VALUE fails the whole build.
            if (!checked || !value) {
                error = "the Registration options of " + model.Entity(type)->caption +
                        " hold an extension without CHECKED or VALUE";
                return false;
            }
            if (!EqualNoCase(checked.value(), "true")) continue;
            const std::string key = ExtensionKey(value.value());
            if (seen.insert(key).second) map[key].push_back(type);
        }
    }
    return true;
}

// Each pass rebuilds the map from the options, so changes made while the question was open are
// seen on the next pass. A true return does not mean that every extension has exactly one type:
// the user may have accepted the message, so callers still have to test each look-up.
bool Registrator::CheckExtensions(ExtensionMap& map, const std::vector<std::string>& extensions, bool ignore,
                                  const Ask& ask, std::string* shown) const {
    const StringTable& strings = frontEnd_.Strings();
    for (;;) {
        std::string error;
        if (!BuildExtensionMap(map, error)) throw ExtensionOptionsError(error);
        // Comes after the build because the caller needs the map even when nothing is to be asked.
        if (ignore) return true;
        std::string unknown, overloaded;
        for (const std::string& extension : extensions) {
            auto found = map.find(ExtensionKey(extension));
            if (found == map.end()) {
                unknown += extension + ", ";
            } else if (found->second.size() > 1) {
                overloaded += extension + " - (";
                for (const std::string& type : found->second)
                    if (const ModelEntityType* entity = frontEnd_.Model().Entity(type)) overloaded += entity->caption + ",";
                // Overwrites the comma after the last caption: ".inc - (A,B," becomes ".inc -
                // (A,B)".
                overloaded.back() = ')';
                overloaded += ", ";
            }
        }
        // Cuts the trailing ", " that each entry appended; an empty list has none to cut.
        for (std::string* list : {&unknown, &overloaded})
            if (!list->empty()) list->resize(list->size() - 2);
        if (unknown.empty() && overloaded.empty()) return true;
        const std::string message = !unknown.empty() && !overloaded.empty() ? strings.Fill(549, {unknown, overloaded})
                                    : !unknown.empty()                      ? strings.Fill(550, {unknown})
                                                                            : strings.Fill(551, {overloaded});
        if (shown) *shown = message;
        // Without a callback the answer is text 553 itself, so the check accepts the extensions
        // and goes on.
        const std::string answer = ask ? ask(message) : strings.Text(553);
        if (EqualNoCase(answer, strings.Text(553))) return true;
        if (!EqualNoCase(answer, strings.Text(554))) return false;  // Cancel, or the box closed
        // The options were offered for editing: with unknown extensions, look
        // again at the edited options.
        if (unknown.empty()) return true;
    }
}

// A forced type bypasses the extension map and its question. A cancelled check returns before any
// file is registered. The result can be shorter than the file list, so ids cannot be matched to
// files by position.
std::vector<std::string> Registrator::RegisterFiles(const std::vector<std::string>& files, const std::string& forcedType,
                                                    const Ask& ask) {
    ExtensionMap map;
    if (forcedType.empty()) {
        std::vector<std::string> extensions;
        for (const std::string& file : files)
            if (std::find(extensions.begin(), extensions.end(), ExtensionOf(file)) == extensions.end())
                extensions.push_back(ExtensionOf(file));
        const bool ignore = EqualNoCase(
            frontEnd_.WorkspaceOptions()->Value(option_queries::kIgnoreUnknownExtensions),
            "true");
        if (!CheckExtensions(map, extensions, ignore, ask)) return {};
    }
    std::vector<std::string> ids;
    RegistrationService registration;
    for (const std::string& file : files) {
        std::string type = forcedType;
        if (type.empty()) {
            auto found = map.find(ExtensionKey(ExtensionOf(file)));
            // Needed although the check has passed, since it also passes when unknown extensions
            // are ignored or the user accepted the message.
            if (found == map.end() || found->second.size() != 1) continue;
            type = found->second.front();
        }
        const std::string name = std::filesystem::path(file).filename().string();
        // One service object serves the whole loop, so the id is read directly after the
        // successful call it belongs to.
        if (registration.RegisterEx(frontEnd_, type, name, file, true) == rOK)
            ids.push_back(registration.RegisteredObjectId());
    }
    return ids;
}

// The object a list entry stands for in a project: itself, or the object its
// "Sid" names; null for blanks, unknown ids and objects that are no members
// (not of a SEED type, or `withSource` and without a source).
std::optional<ObjectRef> Registrator::ProjectMember(const std::string& entry, bool withSource) const {
    ObjectModel& repository = *frontEnd_.Repository();
    if (Trim(entry).empty()) return std::nullopt;
    auto object = repository.Object(Trim(entry));
    if (!object) return std::nullopt;
    // A "Sid" that names no existing object is ignored and the entry's own object is kept.
    if (const std::string sid = repository.Attribute(object->id, "Sid").value_or(""); !sid.empty())
        if (auto standIn = repository.Object(sid)) object = standIn;
    // From here on the tests apply to the object after the "Sid" replacement, so it is the
    // replacement's type and source that decide.
    const ModelEntityType& type = *frontEnd_.Model().Entity(object->type);
    if (!type.Has(kSeed)) return std::nullopt;
    // Types that have no source attribute pass even when a source is asked for.
    if (withSource && !type.sourceAttribute.empty() &&
        repository.Attribute(object->id, type.sourceAttribute).value_or("").empty())
        return std::nullopt;
    return object;
}

// The members the entries stand for, each once, stepping the progress by
// entry; stops when the user cancels (`cancelled` set).
std::vector<std::string> Registrator::CollectMembers(const std::vector<std::string>& entries, bool withSource,
                                                     bool& cancelled) const {
    ProgressSink& progress = frontEnd_.Progress();
    std::vector<std::string> members;
    std::set<std::string> seen;
    cancelled = false;
    for (const std::string& entry : entries) {
        // Asked before each entry; the members found so far are still returned.
        if (frontEnd_.CancelPressed()) {
            cancelled = true;
            break;
        }
        // Counts entries rather than members, so blanks and duplicates also step the bar, whose
        // total is the number of entries.
        progress.Increase(1);
        // Duplicates are judged by the resolved id, so two entries whose "Sid" names the same
        // object give one member.
        if (auto member = ProjectMember(entry, withSource); member && seen.insert(member->id).second)
            members.push_back(member->id);
    }
    return members;
}

// A cancel ends the collecting, but the members found by then are still handed to the repository,
// so a false return does not mean that nothing was changed. Repository errors are caught here and
// reach the caller only as false and as a log entry.
bool Registrator::IncludeIntoProject(const std::string& target, const std::vector<std::string>& objectIds, bool move,
                                     const std::string& source) {
    ObjectModel& repository = *frontEnd_.Repository();
    const StringTable& strings = frontEnd_.Strings();
    ActivityLog& log = frontEnd_.Log();
    ProgressSink& progress = frontEnd_.Progress();
    log.Open(strings.Text(522));
    progress.Show(int(objectIds.size()));
    // Judged by the entries handed in, not the members found: 21 entries hold the browsers, 20 do
    // not.
    if (objectIds.size() > kHoldAbove) frontEnd_.HoldBrowsers();
    // Moving within one project would take the objects out of the project they are put into, so it
    // becomes a plain include. This must precede the choice of `from`.
    if (EqualNoCase(target, source)) move = false;
    progress.Status(strings.Text(523), 1);
    bool cancelled = false;
    const std::vector<std::string> members = CollectMembers(objectIds, true, cancelled);
    // An empty `from` means no move.
    const std::string from = !move ? std::string() : EqualNoCase(source, "All") ? ObjectModel::kEveryFolder : source;
    int added = 0, belonged = 0;
    int kind = 0;
    std::string text;
    try {
        // One transaction: the objects move together or not at all.
        added = repository.IncludeInFolder(target, members, from);
        // Members the repository did not add are reported as belonging already: with 5 members and
        // 3 added, 2 belonged, and the entry gets kind 1.
        belonged = int(members.size()) - added;
        text = std::to_string(added) + strings.Text(510);
        if (belonged) text += ", " + std::to_string(belonged) + strings.Text(524);
        kind = belonged ? 1 : 0;
    } catch (const RepositoryError& e) {
        text = e.what();
        kind = 2;
    }
    // Also catches a cancel pressed while the repository call was running.
    cancelled = cancelled || frontEnd_.CancelPressed();
    log.Add(strings.Text(522), cancelled ? -3 : kind, target, text, {});
    // A cancel outranks an error here as in the entry, but kind 1 closes the activity with 0.
    log.Close(cancelled ? -3 : kind == 2 ? 2 : 0);
    progress.Hide();
    progress.Status({}, 1);
    return !cancelled && kind != 2;
}

// Members are collected without the source test, so objects that have no source can be taken out
// too. A cancel shows only in the log: the return value is still the count removed from the
// members collected by then, or -1 if the repository failed.
int Registrator::ExcludeFromProject(const std::string& projectId, const std::vector<std::string>& objectIds) {
    ObjectModel& repository = *frontEnd_.Repository();
    const StringTable& strings = frontEnd_.Strings();
    ActivityLog& log = frontEnd_.Log();
    ProgressSink& progress = frontEnd_.Progress();
    log.Open(strings.Text(669));
    progress.Show(int(objectIds.size()));
    bool cancelled = false;
    const std::vector<std::string> members = CollectMembers(objectIds, false, cancelled);
    int removed = 0;
    std::string text;
    bool failed = false;
    try {
        removed = repository.ExcludeFromFolder(projectId, members);
        text = strings.Fill(668, {std::to_string(removed)});
    } catch (const RepositoryError& e) {
        text = e.what();
        failed = true;
    }
    cancelled = cancelled || frontEnd_.CancelPressed();
    const int kind = cancelled ? -3 : failed ? 2 : 0;
    log.Add(strings.Text(669), kind, projectId, text, {});
    log.Close(kind);
    progress.Hide();
    progress.Status({}, 1);
    return failed ? -1 : removed;
}

// The options' type order comes first, the caller's order second: with types A, B and ids b1, a1,
// b2 the result is a1, b1, b2. Ids whose type the options do not list are dropped, as are those
// the action does not apply to.
std::vector<std::string> Registrator::OrderForVerify(const std::vector<std::string>& objectIds) const {
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    for (const pugi::xml_node& text :
         frontEnd_.GlobalOptions().SelectAll(option_queries::kVerifiedTypes)) {
        const std::string type = text.parent().attribute("NAME").as_string();
        // A type listed twice, in whatever letter case, keeps its first position.
        if (std::none_of(groups.begin(), groups.end(), [&](const auto& g) { return EqualNoCase(g.first, type); }))
            groups.push_back({type, {}});
    }
    const MethodsRegistry* methods = frontEnd_.Methods();
    const MethodAction* action = methods ? methods->Action(kVerifyAll) : nullptr;
    if (!action) return {};
    for (const std::string& id : objectIds) {
        const std::string type = ObjectModel::TypeOfId(id);
        if (!action->AppliesTo(type)) continue;
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return EqualNoCase(g.first, type); });
        if (group != groups.end()) group->second.push_back(id);
    }
    std::vector<std::string> ordered;
    // The views point into the strings held by `groups`, which no longer changes. Views into
    // `ordered` could dangle when that vector grows.
    std::set<std::string_view> seen;  // the first occurrence of an id wins
    for (const auto& [type, ids] : groups)
        for (const std::string& id : ids)
            if (seen.insert(id).second) ordered.push_back(id);
    return ordered;
}

void Registrator::VerifyObjects(MethodExecutor& executor, const std::vector<std::string>& objectIds) {
    QStringList ids;
    for (const std::string& id : OrderForVerify(objectIds)) ids << QString::fromStdString(id);
    executor.Run(kVerifyAll, frontEnd_, ids);
}

// Filters before touching the front end, so the current project is left alone when nothing can be
// verified.
void Registrator::VerifyRegisteredObjects(MethodExecutor& executor, const std::vector<std::string>& objectIds) {
    const MethodsRegistry* methods = frontEnd_.Methods();
    const MethodAction* action = methods ? methods->Action(kVerifyAll) : nullptr;
    if (!action) return;
    std::vector<std::string> kept;
    for (const std::string& id : objectIds)
        if (action->AppliesTo(ObjectModel::TypeOfId(id))) kept.push_back(id);
    if (kept.empty()) return;
    // Has to come before the run, which works through the same front end.
    frontEnd_.SetCurrentProject(frontEnd_.GetZivoName(FrontEnd::kCurrentProject));
    VerifyObjects(executor, kept);
}

// Ids whose type the model does not know are skipped like the non-legacy ones; the rest go to the
// service in one call.
void Registrator::InvalidateSelectedObjects(const std::vector<std::string>& objectIds) {
    std::vector<std::string> legacy;
    for (const std::string& id : objectIds)
        if (const ModelEntityType* type = frontEnd_.Model().Entity(ObjectModel::TypeOfId(id)); type && type->Has(kLegacy))
            legacy.push_back(id);
    RegistrationService().GroupStrongInvalidate(frontEnd_, legacy);
}
