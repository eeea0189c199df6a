/*
 * Works out which programs a slice touches, source by source, from what the workspace repository
 * answers. AddCallClosure follows calls outwards into ProgramsBySource, while CollectCallers and
 * CollectComplementCallers follow them backwards and mark the sources they find in CallerSources.
 * CollectAllPrograms, CollectEntries and CollectProgramSources read ProgramsBySource as it is when
 * they run, so a source added later is absent from their results until they run again. The queries
 * on what is written or renamed only combine these collections.
 */
#include "PLIRules/Util/SliceProjectModel.h"

#include "PLIRules/Config/RunSettings.h"

namespace {

String Key(const String& source) {
    String key = source;
    return key.Upper();
}

const NameSet* SetOf(const std::map<String, NameSet>& map, const String& source) {
    const auto found = map.find(Key(source));
    return found == map.end() ? nullptr : &found->second;
}

// Whether the source of that key is written: the main source or a caller's.
bool IsWritten(const String& key, const String& mainKey, const NameSet& callerSources) {
    return key == mainKey || callerSources.contains(key);
}

}  // namespace

SliceProjectModel::SliceProjectModel() {
    if (RunCfg) OpenRepository(RunCfg->RepositoryPath);
}

SliceProjectModel::~SliceProjectModel() { CloseRepository(); }

void SliceProjectModel::AddSource(const String& source) {
    const String key = Key(source);
    // The bare subscript creates an empty program set for a new source and leaves an existing one
    // alone. The spelling behaves alike: after "Abc.pli" and "ABC.PLI" there is one key, ABC.PLI,
    // spelled Abc.pli.
    ProgramsBySource[key];
    spellings_.try_emplace(key, source);
}

// For an unknown key the result refers to the argument itself, so it must not be kept longer than
// that string lives.
const String& SliceProjectModel::Spelling(const String& key) const {
    const auto found = spellings_.find(key);
    return found == spellings_.end() ? key : found->second;
}

void SliceProjectModel::RemoveSource(const String& source) { ProgramsBySource.erase(Key(source)); }

void SliceProjectModel::AddProgram(const String& source, const String& program) {
    AddSource(source);
    ProgramsBySource[Key(source)].insert(program);
}

bool SliceProjectModel::HasProgram(const String& source, const String& program) const {
    const NameSet* programs = GetPrograms(source);
    return programs && programs->contains(program);
}

const NameSet* SliceProjectModel::GetPrograms(const String& source) const { return SetOf(ProgramsBySource, source); }

const NameSet* SliceProjectModel::GetEntries(const String& source) const { return SetOf(EntriesBySource, source); }

bool SliceProjectModel::GetProgramSource(const String& source, String& model) const {
    const auto found = ProgramSources.find(source);
    if (found == ProgramSources.end()) return false;
    model = found->second;
    return true;
}

bool SliceProjectModel::AddCallClosure(const String& program) {
    // A work list rather than recursion: a long call chain in the workspace
    // cannot exhaust the stack.
    std::vector<String> pending{program};
    bool added = false;
    for (bool first = true; !pending.empty(); first = false) {
        const String name = std::move(pending.back());
        pending.pop_back();
        String source;
        // Passing over a program that is already recorded ends the walk when programs call each
        // other in a circle. One without a source is dropped, and its calls are not followed.
        if (!SourceOfProgram(name, source) || HasProgram(source, name)) continue;
        AddProgram(source, name);
        // Only the first round concerns `program` itself; programs found further down do not
        // influence the result.
        added |= first;
        const NameSet called = CalledPrograms(name);
        // Pushed in reverse because the list is popped from the back: of the called A and B, A is
        // handled with everything below it before B.
        pending.insert(pending.end(), called.rbegin(), called.rend());
    }
    return added;
}

void SliceProjectModel::CollectAllPrograms() {
    for (const auto& [source, programs] : ProgramsBySource) AllPrograms.insert(programs.begin(), programs.end());
}

void SliceProjectModel::CollectEntries() {
    for (const auto& [source, programs] : ProgramsBySource) EntriesBySource[source] = EntriesOfSource(Spelling(source));
}

void SliceProjectModel::CollectProgramSources() {
    for (const auto& [source, programs] : ProgramsBySource) {
        String model;
        if (DefinedProgramSource(Spelling(source), model)) ProgramSources[source] = model;
    }
}

void SliceProjectModel::CollectCallers(const String& program) {
    NameSet callerSources;
    CallersByEntry = CallersOfEntries(program, callerSources, Entries);
    for (const String& source : callerSources) {
        AddSource(source);
        CallerSources.insert(Key(source));
    }
}

void SliceProjectModel::CollectComplementCallers(const String& mainSource) {
    const String mainKey = Key(mainSource);
    std::vector<String> pending{mainSource};
    // Copied into the work list up front, since CallerSources grows inside the loop below.
    for (const String& key : CallerSources) pending.push_back(Spelling(key));
    NameSet done;
    while (!pending.empty()) {
        const String source = std::move(pending.back());
        pending.pop_back();
        if (!done.insert(Key(source)).second) continue;
        for (const String& program : ProgramsOfSource(source)) {
            NameSet sources;
            NameSet entries;
            for (const auto& [entry, callers] : CallersOfEntries(program, sources, entries)) {
                for (const String& caller : callers) {
                    String callerSource;
                    if (!SourceOfProgram(caller, callerSource)) continue;
                    const String key = Key(callerSource);
                    // A source in ProgramsBySource but not in CallerSources counts as merely
                    // called. A source first found here enters both sets, so a second caller in it
                    // passes this test and is still recorded, though the source is not queued
                    // again.
                    const bool onlyCalled = ProgramsBySource.contains(key) && !CallerSources.contains(key);
                    if (key == mainKey || onlyCalled) continue;
                    ComplementCallers.insert(caller);
                    if (!CallerSources.insert(key).second) continue;
                    AddSource(callerSource);
                    pending.push_back(callerSource);
                }
            }
        }
    }
}

NameSet SliceProjectModel::WrittenEntries(const String& mainSource) const {
    const String mainKey = Key(mainSource);
    NameSet written;
    for (const auto& [source, entries] : EntriesBySource)
        if (IsWritten(source, mainKey, CallerSources)) written.insert(entries.begin(), entries.end());
    return written;
}

// Needs AllPrograms, ProgramSources and CallerSources filled beforehand. It subtracts by name, so
// a name defined both in a written source and in a passed-over one is dropped as well.
NameSet SliceProjectModel::RenamedPrograms(const String& mainSource) const {
    const String mainKey = Key(mainSource);
    NameSet renamed = AllPrograms;
    for (const auto& [source, programs] : ProgramsBySource)
        if (!IsWritten(source, mainKey, CallerSources) && !ProgramSources.contains(source))
            for (const String& program : programs) renamed.erase(program);
    return renamed;
}

bool SliceProjectModel::WritesSlicePart(const String& source) const {
    return HoldsCallers(source) || ProgramSources.contains(Key(source));
}

bool SliceProjectModel::HoldsCallers(const String& source) const { return CallerSources.contains(Key(source)); }

// `entry` is left as it was when the answer is false.
bool SliceProjectModel::FindCallingEntry(const String& caller, String& entry) const {
    for (const auto& [name, callers] : CallersByEntry) {
        if (!callers.contains(caller)) continue;
        entry = name;
        return true;
    }
    return false;
}
