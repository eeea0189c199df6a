#pragma once
// What a structure slice takes along, how each global reaches it, and the
// conditions under which the copies of parameter structures mean what the
// program's by-reference call means (SliceConditions.cpp). Shared by the
// files of PLIRules/Slice only.
#include "PLIRules/Slice/SliceNodes.h"
#include "PLIRules/Util/NameSet.h"
#include "baselib/FileTable.h"
#include "servicelib/CrosswebIds.h"

#include <vector>

namespace slicing {

// What the slice procedure needs, each in the order first met.
struct Dependencies {
    NodeOrder<CpliProcedure> procedures;  // the slice procedure and the internal ones it reaches
    NodeOrder<CpliDeclare> promoted;      // top-level declarations of the globals used
    NodeOrder<CpliDeclare> externals;     // entry declarations without an implementation
    NodeOrder<CpliDeclare> overlaid;      // what a DEFINED global lies over or a BASED locator addresses
    NodeOrder<CpliDeclare> builtins;      // BUILTIN and GENERIC declarations of the blocks around them that they use
    NameSet entriesNamed;                 // names of the entries their references resolve to
};

CpliDeclare* TopLevel(CpliDeclare* declaration);
CpliDefined* DefinedOf(CpliDeclare* declaration);
// The declaration a DEFINED base names: the member of a qualified name, the
// array of a subscripted one (not what its subscripts name).
CpliDeclare* BaseDeclaration(CNode* base);
// The declaration of `text` seen from the innermost of `blocks` (the blocks
// around a reference inside the procedure walked, innermost last), and the
// block that holds it.
CpliDeclare* DeclarationSeen(const String& text, const std::vector<CpliBlock*>& blocks, CpliBlock*& declaring);

// How the dependent procedures use a global: the marks of their references
// to it or to any of its members.
struct Access {
    bool read = false;
    bool written = false;
};
Access AccessIn(const Dependencies& deps, const CpliDeclare* global);

// How a global the slice procedure uses reaches it there.
enum class Passing {
    Copied,       // a parameter: a member of a parameter structure when grouped
    ByReference,  // a parameter of its own that each call passes as it is
    Declared,     // declared in the slice as it was, no parameter
};
Passing PassingOf(CpliDeclare* global, const Dependencies& deps);
// Whether every global is declared in the slice as it was (none becomes a
// parameter).
bool PassesNoGlobal(const Dependencies& deps);

// Checks the slice of `procedure` against every condition of the written
// list before anything changes. Where a condition fails whose remedy is the
// by-reference form, parameter structures are switched off (with the
// warning of the first such condition); where one fails that has no sound
// form, its message is given and the result is false.
bool CheckSliceConditions(CpliProgram* program, CpliProcedure* procedure, const Dependencies& deps);

// The saved model of a further source of the slice project, restored into
// the node arena in force; its file table and cross-reference ids become the
// run's. Null when the source has none or it does not restore.
CpliProgram* RestoreProjectProgram(const String& source);

// The file table and the cross-reference ids of the sliced program, put back
// when this goes: a further program's restore replaces both, and the run's
// messages and records are about the sliced program.
class KeptProgramTables {
public:
    KeptProgramTables();
    ~KeptProgramTables() { PutBack(); }
    // The sliced program's tables again (another restore may follow).
    void PutBack() const;
    KeptProgramTables(const KeptProgramTables&) = delete;
    KeptProgramTables& operator=(const KeptProgramTables&) = delete;

private:
    CFileTable files_;
    LNodeIDPList ids_;
};

}  // namespace slicing
