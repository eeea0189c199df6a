#pragma once
// What the rules runs read of the workspace repository: which programs exist,
// where each is defined, what it calls and who calls its entries. The rules
// library never opens the database itself: the host hands it a
// `RepositoryAccess` over the repository (its interface and vocabulary belong
// to the repository layer), and these look-ups are built on it.
#include "PLIRules/Export.h"
#include "PLIRules/Util/NameSet.h"
#include "baselib/String.h"
#include "repository/RepositoryAccess.h"

#include <map>
#include <vector>

// The access the look-ups use (not owned); null until the host sets one, and
// then every look-up finds nothing.
PLIRULES_API void SetRepositoryAccess(RepositoryAccess* access);
PLIRULES_API RepositoryAccess* GetRepositoryAccess();

// Opens the repository at `path`; false on any failure.
PLIRULES_API bool OpenRepository(const String& path);
PLIRULES_API void CloseRepository();

// The object of `kind` named `name` (empty id when none or on a failure).
PLIRULES_API String FindObjectByName(const String& kind, const String& name);
PLIRULES_API String FindObjectByAttribute(const String& kind, const String& attribute, const String& value);
// The first object reached through `relation`; empty when none.
PLIRULES_API String FirstRelated(const String& object, const String& relation);

// The PL/I source file that defines the program; false when the program, its
// source or the source's file name is missing.
PLIRULES_API bool SourceOfProgram(const String& program, String& source);
// The program's "MainProgram" flag; false for an unknown program.
PLIRULES_API bool IsMainProgram(const String& program);
// For a source that parsed cleanly, the "Source" of the program it defines:
// the saved model of that program. False otherwise or on a failure.
PLIRULES_API bool DefinedProgramSource(const String& source, String& model);
// The name of the program the source defines, whatever its parse status.
PLIRULES_API bool DefinedProgramName(const String& source, String& program);
// The programs whose entries the program calls (entries no program has are
// left out).
PLIRULES_API NameSet CalledPrograms(const String& program);
// The program that has the entry of that name; empty when no program has it.
PLIRULES_API String ProgramOfEntry(const String& entry);
// The names of the programs the source defines; what was read before a
// failure.
PLIRULES_API NameSet ProgramsOfSource(const String& source);
// The entries of the programs that a cleanly parsed source defines; what was
// read before a failure.
PLIRULES_API NameSet EntriesOfSource(const String& source);
// The PL/I programs of the folder (empty: the whole workspace) whose source
// parsed cleanly, in the repository's order; each other PL/I program is
// reported with message 19253 (program, source file name).
PLIRULES_API std::vector<String> ProgramsInFolder(const String& folder);
// For each entry the program has: its name into `entries` and the names of
// the programs that call it; the source file of each caller goes into
// `callerSources`.
PLIRULES_API std::map<String, NameSet> CallersOfEntries(const String& program, NameSet& callerSources,
                                                        NameSet& entries);
