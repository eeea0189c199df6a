#pragma once
// The programs a slice reaches, grouped by the PL/I source that defines
// them, read from the workspace repository (RepositoryLookups.h). Source
// keys are upper-cased, so a source is found however it is spelled, and
// ProgramSources is looked up under such a key; the repository is asked
// with the spelling the source was first added under (file names differ by
// case here).
#include "PLIRules/Export.h"
#include "PLIRules/Util/NameSet.h"
#include "PLIRules/Util/RepositoryLookups.h"

#include <map>

class PLIRULES_API SliceProjectModel {
public:
    // Opens the repository at the run's RepositoryPath (a failure leaves
    // every look-up empty); the destructor closes it.
    SliceProjectModel();
    ~SliceProjectModel();
    SliceProjectModel(const SliceProjectModel&) = delete;
    SliceProjectModel& operator=(const SliceProjectModel&) = delete;

    void AddSource(const String& source);
    void RemoveSource(const String& source);
    void AddProgram(const String& source, const String& program);
    bool HasProgram(const String& source, const String& program) const;
    // The source's programs or entries; null when the source is not there.
    const NameSet* GetPrograms(const String& source) const;
    const NameSet* GetEntries(const String& source) const;
    bool GetProgramSource(const String& source, String& model) const;

    // Adds the program and everything it calls, transitively, each under its
    // source; false when the program has no source or was there already.
    bool AddCallClosure(const String& program);
    // AllPrograms := every program of ProgramsBySource.
    void CollectAllPrograms();
    // EntriesBySource: each source's entries (EntriesOfSource).
    void CollectEntries();
    // ProgramSources: each cleanly parsed source's saved model.
    void CollectProgramSources();
    // CallersByEntry and Entries from the program's entries; the callers'
    // sources join ProgramsBySource and CallerSources.
    void CollectCallers(const String& program);
    // The written complements rename their own procedures: a program of
    // the workspace that calls one of them (an entry of the main source or
    // of a caller's source) goes into ComplementCallers, and its source is
    // written too, as a caller's is (CallerSources), so that its calls go
    // to the renamed entries; and so on for that source's callers. Sources
    // the slice only calls are not written and are passed over.
    void CollectComplementCallers(const String& mainSource);
    // The entries of the main source and of the callers' sources: the
    // procedures of the complements written, whose external declarations
    // take the complement's suffix in every program written.
    NameSet WrittenEntries(const String& mainSource) const;
    // AllPrograms without those of the sources, other than `mainSource`,
    // that hold no caller of the slice and have no saved model: the slice
    // only calls them and nothing of them can be written, so calls of them
    // keep the names as written. The procedures the slice reaches in a
    // source with a model are written with the slice project, suffixed.
    NameSet RenamedPrograms(const String& mainSource) const;
    // Whether the run writes the source's part of the slice project (or its
    // complement): a caller's source, or one with a saved model.
    bool WritesSlicePart(const String& source) const;
    // Whether a program of the source calls into the slice: its complement
    // is to be written.
    bool HoldsCallers(const String& source) const;
    // The source as first added (keys are upper-cased).
    const String& Spelling(const String& key) const;
    // The first entry (in name order) that `caller` calls; false when none.
    bool FindCallingEntry(const String& caller, String& entry) const;

    std::map<String, NameSet> ProgramsBySource;
    std::map<String, NameSet> EntriesBySource;
    std::map<String, String> ProgramSources;
    NameSet AllPrograms;
    std::map<String, NameSet> CallersByEntry;
    NameSet Entries;
    NameSet CallerSources;
    NameSet ComplementCallers;

private:
    std::map<String, String> spellings_;
};
