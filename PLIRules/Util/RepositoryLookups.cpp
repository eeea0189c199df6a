/*
 * Answers questions about programs, their source files and their entries by walking from object to
 * object in the repository. A look-up typically finds an object by kind and attribute, follows a
 * relation to its neighbours and reads an attribute of what it reaches. An empty id stands for
 * "nothing found" and passes harmlessly through the helpers, so a chain of steps needs no check
 * after each one. Everything goes through one shared access pointer, which the host sets before it
 * opens the repository. Look-ups with a try block turn a RepositoryAccessError into an empty,
 * partial or false result; elsewhere an error from reading attributes, relations or collections
 * reaches the caller.
 */
#include "PLIRules/Util/RepositoryLookups.h"

#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"

namespace {

constexpr int msgProgramNotParsed = 19253;

RepositoryAccess* Access = nullptr;

// The result of Attribute is dropped, so a caller cannot tell a missing attribute from an empty
// one; both read as an empty string.
String AttributeOf(const String& object, const char* name) {
    String value;
    if (!object.isEmpty() && Access) Access->Attribute(object, String(name), value);
    return value;
}

// The match is exact: "TRUE" or "yes" counts as false, and so does the empty string of a missing
// flag.
bool IsTrue(const String& value) { return value == "true" || value == "1"; }

// Takes the id of a source object, not a file path. An object without a parse status counts as not
// cleanly parsed.
bool ParsedCleanly(const String& source) { return AttributeOf(source, "ParseStatus") == "1"; }

// The "VAZ" object whose "Source" is `source`.
String SourceObject(const String& source) { return FindObjectByAttribute(String("VAZ"), String("Source"), source); }

// An empty id gives an empty list, so a loop over the relations of an unknown program simply runs
// zero times.
std::vector<String> RelatedObjects(const String& object, const char* relation) {
    if (object.isEmpty() || !Access) return {};
    return Access->Related(object, String(relation));
}

}  // namespace

void SetRepositoryAccess(RepositoryAccess* access) { Access = access; }
RepositoryAccess* GetRepositoryAccess() { return Access; }

bool OpenRepository(const String& path) {
    try {
        return Access && Access->Open(path);
    } catch (const RepositoryAccessError&) {
        return false;
    }
}

void CloseRepository() {
    if (Access) Access->Close();
}

String FindObjectByName(const String& kind, const String& name) {
    return FindObjectByAttribute(kind, String("Name"), name);
}

String FindObjectByAttribute(const String& kind, const String& attribute, const String& value) {
    try {
        return Access ? Access->FindObject(kind, attribute, value) : String();
    } catch (const RepositoryAccessError&) {
        // A failed search looks the same to the caller as a search without a match.
        return String();
    }
}

String FirstRelated(const String& object, const String& relation) {
    if (object.isEmpty() || !Access) return String();
    std::vector<String> related = Access->Related(object, relation);
    // When several objects are related, the first in the repository's order wins and the rest are
    // ignored.
    return related.empty() ? String() : related.front();
}

bool SourceOfProgram(const String& program, String& source) {
    // Two steps in one: program name to program object, then to the source object that defines it.
    // An unknown name gives an empty id, which FirstRelated hands on as empty.
    const String defining = FirstRelated(FindObjectByName(String("Program"), program), String("IsDefinedInPli"));
    if (defining.isEmpty() || !Access) return false;
    return Access->Attribute(defining, String("Source"), source);
}

bool IsMainProgram(const String& program) {
    return IsTrue(AttributeOf(FindObjectByName(String("Program"), program), "MainProgram"));
}

bool DefinedProgramSource(const String& source, String& model) {
    try {
        const String object = SourceObject(source);
        if (object.isEmpty() || !ParsedCleanly(object)) return false;
        const String program = FirstRelated(object, String("DefinesProgram"));
        // Access needs no null check here: FirstRelated returns an empty id without it, so a
        // non-empty program proves that it is set.
        return !program.isEmpty() && Access->Attribute(program, String("Source"), model);
    } catch (const RepositoryAccessError&) {
        return false;
    }
}

bool DefinedProgramName(const String& source, String& program) {
    const String defined = FirstRelated(SourceObject(source), String("DefinesProgram"));
    return !defined.isEmpty() && Access->Attribute(defined, String("Name"), program);
}

NameSet CalledPrograms(const String& program) {
    NameSet called;
    // "Calls" leads to entries, not programs, hence the second step to the owner. The set merges
    // repeats: calls of two entries of one program give its name once.
    for (const String& entry : RelatedObjects(FindObjectByName(String("Program"), program), "Calls")) {
        const String owner = FirstRelated(entry, String("BelongsTo"));
        if (!owner.isEmpty()) called.insert(AttributeOf(owner, "Name"));
    }
    return called;
}

String ProgramOfEntry(const String& entry) {
    const String owner = FirstRelated(FindObjectByName(String("PROGRAMENTRY"), entry), String("BelongsTo"));
    return owner.isEmpty() ? String() : AttributeOf(owner, "Name");
}

NameSet ProgramsOfSource(const String& source) {
    NameSet programs;
    // The set is declared outside the try block so that names inserted before a failure are still
    // returned.
    try {
        for (const String& program : RelatedObjects(SourceObject(source), "DefinesProgram"))
            programs.insert(AttributeOf(program, "Name"));
    } catch (const RepositoryAccessError&) {
    }
    return programs;
}

NameSet EntriesOfSource(const String& source) {
    NameSet entries;
    try {
        const String object = SourceObject(source);
        if (object.isEmpty() || !ParsedCleanly(object)) return entries;
        for (const String& program : RelatedObjects(object, "DefinesProgram"))
            for (const String& entry : RelatedObjects(program, "Has")) entries.insert(AttributeOf(entry, "Name"));
    } catch (const RepositoryAccessError&) {
    }
    return entries;
}

std::vector<String> ProgramsInFolder(const String& folder) {
    std::vector<String> programs;
    if (!Access) return programs;
    const String folderId = folder.isEmpty() ? String() : FindObjectByName(String("FOLDER"), folder);
    for (const String& object : Access->Collection(String("Program"), folderId)) {
        const String name = AttributeOf(object, "Name");
        // Programs in other languages are passed over without a message.
        if (!AttributeOf(object, "Language").isSame(String("VAZ"))) continue;
        const String source = FirstRelated(object, String("IsDefinedInPli"));
        if (!source.isEmpty() && ParsedCleanly(source)) {
            programs.push_back(name);
            continue;
        }
        // A program without a source object is still reported, with an empty file name.
        const String file = source.isEmpty() ? String() : CSplitedSpec(AttributeOf(source, "Source")).NameExt();
        ErrorTable->Error(FileCoordinate(), msgProgramNotParsed, name, file);
    }
    return programs;
}

std::map<String, NameSet> CallersOfEntries(const String& program, NameSet& callerSources, NameSet& entries) {
    std::map<String, NameSet> callers;
    for (const String& entry : RelatedObjects(FindObjectByName(String("Program"), program), "Has")) {
        const String entryName = AttributeOf(entry, "Name");
        entries.insert(entryName);
        // Indexing creates the key before any caller is read, so an entry that nobody calls still
        // appears in the result, with an empty set.
        NameSet& calling = callers[entryName];
        for (const String& caller : RelatedObjects(entry, "IsCalledIn")) {
            const String callerName = AttributeOf(caller, "Name");
            calling.insert(callerName);
            String source;
            // A caller whose source cannot be found still counts as a caller; it only adds nothing
            // to callerSources. That set and `entries` are added to and not cleared, so one pair
            // can gather the results for several programs.
            if (SourceOfProgram(callerName, source)) callerSources.insert(source);
        }
    }
    return callers;
}
