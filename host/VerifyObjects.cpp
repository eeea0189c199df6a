/*
 * Lets verify work on registered objects instead of named source files, in steps that share one
 * VerifyRequest. ParseObjectOperands turns object ids into project-relative sources and fills the
 * lookup maps. AdoptRecords then uses those maps to rewrite the path names in an outcome's records
 * into registered types and names, without opening the repository. KeepDiagnostics opens it again,
 * turns the printed report into an error file beside the source, and records that file and the
 * saved model as derived files of the object. The request's sources and objects run in parallel,
 * so one index picks the same entry in both.
 */
#include "VerifyObjects.h"

#include "ModelPath.h"

#include "baselib/ConfinedFiles.h"
#include "baselib/Configuration.h"
#include "baselib/DataPath.h"
#include "baselib/Files.h"
#include "repository/ObjectModel.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Appended to the whole source path, extension included, so A.pli and A.inc in one folder keep
// separate error files.
constexpr const char* kErrorsSuffix = ".errors";

// A bare "workspace.db" has no parent path; "." stands in for it, so callers never get an empty
// folder.
std::string FolderOf(const std::string& database) {
    const std::string folder = fs::path(database).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

// Null means that `error` says why. The existence of the database is tested before Open, so a
// mistyped path is reported as a missing workspace.
std::unique_ptr<ObjectModel> OpenObjects(const std::string& database, std::string& error) {
    RepositoryModel model;
    if (!model.Load(DataFilePath("repository.model"), error)) return nullptr;
    if (access(database.c_str(), F_OK) != 0) {
        error = "no workspace " + database;
        return nullptr;
    }
    return ObjectModel::Open(database, model, error, ObjectModel::OpenFor::Writing, cfg->GetProjectPath().ToConstChar());
}

// Severity words of an ".errors" line by the report's severity names.
const char* SeverityWord(const std::string& reported) {
    // Every word but these two becomes "error", so an unknown severity is never played down.
    if (reported == "information") return "note";
    if (reported == "warning") return "warning";
    return "error";
}

// Keys of the registered members and the names looked up among them both pass through here, which
// makes the match ignore case. The cast matters: toupper is undefined for a negative char.
std::string UpperPath(const std::string& path) {
    std::string key = path;
    for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

// The registered sources by their source path: a verify names an include
// member by its path relative to the project (the workspace) folder, which is
// the member's "Source". A member may be any registered source: a program
// included by another is found among them as well.
std::map<std::string, std::pair<std::string, std::string>> RegisteredMembers(const ObjectModel& objects) {
    // When two objects share a source path, emplace keeps the first, so the order of the model's
    // types decides which one a member resolves to.
    std::map<std::string, std::pair<std::string, std::string>> members;
    for (const std::string& type : objects.Model().EntityOrder()) {
        const ModelEntityType& entity = *objects.Model().Entity(type);
        if (!entity.Has(kLegacy) || entity.sourceAttribute.empty()) continue;
        for (const ObjectRef& object : objects.ObjectsOfType(type)) {
            const std::string source = objects.Attribute(object.id, entity.sourceAttribute).value_or("");
            if (!source.empty()) members.emplace(UpperPath(source), std::make_pair(type, object.name));
        }
    }
    return members;
}

// The tab keeps the three parts apart, so that different triples do not run together into one key.
// Building and looking up must both use this function.
std::string RelationKey(const std::string& relation, const std::string& from, const std::string& to) {
    return relation + '\t' + from + '\t' + to;
}

// For every relation, the relations with the same end names between other
// types (the model's "Includes" of an include member and of a program).
std::map<std::string, std::string> RelationsByTypes(const RepositoryModel& model) {
    // With relation R joining A to B and S joining C to D under the same end names, "R\tC\tD"
    // leads to S. No entry is made when R itself accepts both C and D, nor when S has a "*" end,
    // since the key needs concrete types. The first match for a key stays.
    std::map<std::string, std::string> byTypes;
    for (const auto& [name, relation] : model.Relations())
        for (const auto& [otherName, other] : model.Relations())
            if (other.from.role == relation.from.role && other.to.role == relation.to.role && other.from.type != "*" &&
                other.to.type != "*" && !(relation.from.Accepts(other.from.type) && relation.to.Accepts(other.to.type)))
                byTypes.emplace(RelationKey(name, other.from.type, other.to.type), otherName);
    return byTypes;
}

bool MemberFileExists(const std::string& projectFolder, const std::string& name) {
    // With the error code, a path that cannot be examined counts as not existing instead of
    // throwing.
    std::error_code ec;
    return fs::is_regular_file(fs::path(projectFolder) / name, ec);
}

// A member that was found nowhere: its name as written, and that it was not
// found ("TXNSTR (not found)"), instead of the first path it was looked for
// at ("Sources/PLIINCLUDE/TXNSTR.inc").
std::string MissingMemberName(const std::string& path) { return NotFoundName(fs::path(path).stem().string()); }

// The whole text must be a number: "12" passes, "12a", " 12" and an empty text fail. `value` may
// have been changed even then ("12a" leaves 12).
bool ParseNumber(const std::string& text, int& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool HasObjectsOption(const std::vector<std::string>& operands) {
    for (const std::string& operand : operands)
        if (operand == "--objects") return true;
    return false;
}

// Once this returns false the request may be partly filled and must not be used; `error` holds the
// reason.
bool ParseObjectOperands(const std::vector<std::string>& operands, const std::string& project, VerifyRequest& request,
                         std::string& error) {
    // Ids run up to the next operand that starts with "--": "--objects A B --jobs 4" gives the ids
    // A and B and leaves "--jobs 4". A source named after the ids is therefore taken as an id,
    // while one named before the option lands in `rest`.
    std::vector<std::string> ids, rest;
    for (std::size_t i = 0; i < operands.size(); ++i) {
        if (operands[i] == "--objects") {
            while (i + 1 < operands.size() && operands[i + 1].rfind("--", 0) != 0) ids.push_back(operands[++i]);
        } else {
            rest.push_back(operands[i]);
        }
    }
    if (ids.empty()) {
        error = "--objects needs at least one object id";
        return false;
    }
    // The options besides the objects are read as for sources; a dummy
    // source stands for the objects until they are resolved.
    rest.push_back("-");
    if (!ParseVerifyOperands(rest, project, request, error)) return false;
    // The dummy alone makes one source; "x.pli --objects A" makes two and is refused here.
    if (request.sources.size() != 1) {
        error = "give either sources or --objects, not both";
        return false;
    }
    // The parser has already filled in a default workspace, so whether one was given can only be
    // seen from the operands themselves.
    if (std::find(rest.begin(), rest.end(), "--workspace") == rest.end()) {
        error = "--objects needs --workspace";
        return false;
    }
    auto objects = OpenObjects(request.workspace, error);
    if (!objects) return false;
    // Both folders are resolved to real paths because they are compared below with real source
    // paths, and a link in either would spoil the comparison.
    const std::string folder = RealPath(FolderOf(request.workspace));
    const std::string projectFolder = RealPath(project.empty() ? std::string(".") : project);
    request.sources.clear();
    for (const std::string& id : ids) {
        const auto object = objects->Object(id);
        if (!object) {
            error = "no object " + id + " in " + request.workspace;
            return false;
        }
        const std::string& attribute = objects->Model().Entity(object->type)->sourceAttribute;
        const std::string relative = attribute.empty() ? std::string() : objects->Attribute(id, attribute).value_or("");
        if (relative.empty()) {
            error = "the object " + id + " has no source";
            return false;
        }
        std::string path;
        // The path is checked twice: as registered, and again after resolving it, since a link
        // inside the workspace may lead out of it.
        if (!ConfinePath(folder, String(relative), path) || !PathInside(folder, RealPath(path))) {
            error = "the source of " + id + " (" + relative + ") is missing or lies outside the workspace";
            return false;
        }
        const std::string real = RealPath(path);
        // The project folder may differ from the workspace folder, and a source outside it would
        // have no usable relative name.
        if (!PathInside(projectFolder, real)) {
            error = "the source of " + id + " lies outside the project folder (give the workspace folder as --project)";
            return false;
        }
        // With the project folder /w, the source /w/Sources/A.pli becomes "Sources/A.pli", the
        // name AdoptRecords later looks for in the records. Both lists grow together here to keep
        // their indexes equal.
        request.sources.push_back(fs::path(real).lexically_relative(projectFolder).generic_string());
        request.objects.push_back({object->id, object->type, object->name, relative, real});
        request.projectFolder = projectFolder;
    }
    request.registeredMembers = RegisteredMembers(*objects);
    request.relationsByTypes = RelationsByTypes(objects->Model());
    for (const auto& [type, entity] : objects->Model().Entities())
        if (entity.Has(kLegacy) && !entity.sourceAttribute.empty()) request.fileTypes.insert(type);
    return true;
}

// Expects a request filled by ParseObjectOperands and an outcome whose records still name the
// source by its project-relative path.
void AdoptRecords(const VerifyRequest& request, std::size_t index, VerifyOutcome& outcome) {
    const RegisteredSource& object = request.objects[index];
    const std::string& path = request.sources[index];
    ProgramRecords& records = outcome.records;
    records.source = object.id;
    bool statusSet = false;
    for (RecordEntity& entity : records.entities) {
        if (entity.name != path) continue;
        entity.kind = object.type;
        entity.name = object.name;
        entity.attrs.push_back({"ParseStatus", std::to_string(outcome.status), 1});
        statusSet = true;
    }
    // When the records hold no entity for the source, one is added, so the parse status is
    // recorded in either case.
    if (!statusSet) records.entities.push_back({object.type, object.name, {{"ParseStatus", std::to_string(outcome.status), 1}}, {}});
    // A member the verify names by its source path is its registered object,
    // whatever its type.
    auto registered = [&](std::string& kind, std::string& name) {
        // The registered path is tried first; only an unregistered name of a file type that is
        // also absent from disk is marked as not found. Other names stay as they are.
        auto found = request.registeredMembers.find(UpperPath(name));
        if (found != request.registeredMembers.end()) {
            kind = found->second.first;
            name = found->second.second;
        } else if (request.fileTypes.count(kind) && !MemberFileExists(request.projectFolder, name)) {
            name = MissingMemberName(name);
        }
    };
    // The object's own entity already has its registered name, which is no path. Looked up again,
    // "ORDMAP.pli" could match no file in the project folder and be marked as not found.
    for (RecordEntity& entity : records.entities)
        if (entity.name != object.name) registered(entity.kind, entity.name);
    // The ends are renamed by the same rules as the entities, so that relations and entities keep
    // naming the same things.
    for (RecordRelation& relation : records.relations) {
        if (relation.fromName == path) relation.fromKind = object.type, relation.fromName = object.name;
        else registered(relation.fromKind, relation.fromName);
        if (relation.toName == path) relation.toKind = object.type, relation.toName = object.name;
        else registered(relation.toKind, relation.toName);
        // Must come after both ends are renamed, because the key is built from their final types.
        auto other = request.relationsByTypes.find(RelationKey(relation.relation, relation.fromKind, relation.toKind));
        if (other != request.relationsByTypes.end()) relation.relation = other->second;
    }
}

// On false, `d` may already be partly overwritten, so it is valid only after true.
bool ParseReportLine(const std::string& line, ReportedDiagnostic& d) {
    // NUMBER SEVERITY FILE:LINE:COL TEXT; the file may hold blanks and colons.
    const std::size_t first = line.find(' ');
    const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    int number = 0;
    // The message number only serves to recognise a message line; it is not stored.
    if (second == std::string::npos || !ParseNumber(line.substr(0, first), number)) return false;
    d.severity = line.substr(first + 1, second - first - 1);
    for (std::size_t space = line.find(' ', second + 1); space != std::string::npos; space = line.find(' ', space + 1)) {
        const std::string location = line.substr(second + 1, space - second - 1);
        const std::size_t c2 = location.rfind(':');
        // With the last colon at position 0, c2 - 1 would wrap around and the search would find
        // that same colon again.
        const std::size_t c1 = c2 == std::string::npos || c2 == 0 ? std::string::npos : location.rfind(':', c2 - 1);
        if (c1 == std::string::npos) continue;
        if (!ParseNumber(location.substr(c1 + 1, c2 - c1 - 1), d.line) || !ParseNumber(location.substr(c2 + 1), d.column))
            continue;
        d.file = location.substr(0, c1);
        d.text = line.substr(space + 1);
        return !d.text.empty();
    }
    return false;
}

std::string ErrorFileLine(const std::string& type, const std::string& name, const ReportedDiagnostic& d) {
    return "\"" + type + "\" \"" + name + "\" " + std::to_string(d.line) + " " + std::to_string(d.column) + " " +
           SeverityWord(d.severity) + " Verify " + d.text + "\r\n";
}

// The source's saved model is a derived file of its object as well, so that
// invalidating or deleting the object takes the model along.
void KeepModelRecord(ObjectModel& objects, const VerifyRequest& request, std::size_t index, const std::string& root) {
    // The model's place follows from the project-relative source, but it is recorded relative to
    // the workspace folder; a model outside that folder is not recorded.
    const fs::path model = fs::path(request.projectFolder) / ModelPath(request.sources[index]);
    const std::string relative = model.lexically_relative(root).generic_string();
    if (relative.empty() || relative.starts_with("..")) return;
    std::error_code ec;
    // The record follows what is on disk at this moment, so the model must have reached its final
    // place before this runs.
    if (fs::is_regular_file(model, ec)) objects.AddDerivedFile(request.objects[index].id, {'.', relative});
    else objects.RemoveDerivedFile(request.objects[index].id, relative);
}

// Repository exceptions are caught and returned as false with `error` set. The model's record is
// handled first, before any failure in writing the error file can end the function.
bool KeepDiagnostics(const VerifyRequest& request, std::size_t index, const std::string& report, std::string& error) {
    const RegisteredSource& object = request.objects[index];
    auto objects = OpenObjects(request.workspace, error);
    if (!objects) return false;
    const std::string folder = FolderOf(request.workspace);
    const std::string root = RealPath(folder);
    try {
        KeepModelRecord(*objects, request, index, root);
    } catch (const RepositoryError& e) {
        error = e.what();
        return false;
    }
    // The member holding a message: the source itself, else the registered
    // object whose source is that file, else the file by its name.
    auto holder = [&](const std::string& file) -> std::pair<std::string, std::string> {
        // A reported file is resolved as it stands first, then below the project folder.
        std::string real = RealPath(file);
        if (real.empty()) real = RealPath(request.projectFolder + "/" + file);
        // Real paths are compared, so a different spelling or a link still leads to the verified
        // source.
        if (real == object.realPath) return {object.type, object.name};
        if (PathInside(root, real)) {
            const std::string relative = fs::path(real).lexically_relative(root).generic_string();
            if (auto member = objects->FindByAttribute(objects->Model().Entity(object.type)->sourceAttribute, relative))
                return {member->type, member->name};
        }
        // The fallback pairs the bare file name with the verified object's type, so the message is
        // kept even when its file is not registered.
        return {object.type, fs::path(file).filename().string()};
    };
    std::string text;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        ReportedDiagnostic diagnostic;
        // Lines that are not messages, such as the status and return code, are skipped.
        if (!ParseReportLine(line, diagnostic)) continue;
        const auto [type, name] = holder(diagnostic.file);
        text += ErrorFileLine(type, name, diagnostic);
    }
    const std::string relative = object.relativePath + kErrorsSuffix;
    std::string path;
    // Checked before either branch below, since the removal works directly on the resulting path.
    if (!ConfinePath(folder, String(relative), path)) {
        error = "the error file " + relative + " lies outside the workspace";
        return false;
    }
    try {
        // No messages means that an error file of an earlier run is stale: both the file and its
        // record go. A failed removal of the file is ignored.
        if (text.empty()) {
            std::error_code ec;
            fs::remove(path, ec);
            objects->RemoveDerivedFile(object.id, relative);
            return true;
        }
        OutputFile out;
        if (!out.Open(folder, String(relative))) {
            error = "the error file " + path + " cannot be written";
            return false;
        }
        out.Write(text.data(), text.size());
        if (!out.Commit()) {
            error = "the error file " + path + " was not written";
            return false;
        }
        // Recorded only after the commit, so a failed write does not add a record for the file.
        objects->AddDerivedFile(object.id, {'.', relative});
    } catch (const RepositoryError& e) {
        error = e.what();
        return false;
    }
    return true;
}
