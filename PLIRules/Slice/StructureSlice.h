#pragma once
// Structure slicing: one procedure of a program, named by a source position,
// becomes a program of its own. Its global variables become parameters
// (grouped into INPUT/OUTPUT/INOUT structures unless switched off), its
// call sites pass them (as DO groups that copy in and out), and the rest of
// the program stays as the complement. Single-threaded, like the library.
#include "PLIRules/Export.h"
#include "PLIRules/Util/NameSet.h"
#include "baselib/FileCoordinate.h"
#include "baselib/FileTable.h"
#include "baselib/String.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CNode;
class NodeRef;
class CpliBlock;
class CpliControlDeclare;
class CpliProgram;
class CpliProcedure;
class CpliVarDeclare;
class CpliDeclare;
class Invalidator;
class SliceProjectModel;

// The state of the structure slice in progress (SliceState::Current).
struct PLIRULES_API SliceState {
    CpliProgram* SliceProgram = nullptr;       // owned by the state
    CpliProgram* ComplementProgram = nullptr;  // the run's program, not owned
    std::unique_ptr<Invalidator> SliceInvalidator;
    std::unique_ptr<Invalidator> ComplementInvalidator;
    std::unique_ptr<SliceProjectModel> ProjectModel;
    CpliProcedure* SlicedNode = nullptr;
    String SlicedEntryName;
    String MainSourcePath;
    bool SliceIsOutermost = false;
    bool ComplementPending = false;
    // The parameter structures of the procedure last parameterized.
    CpliVarDeclare* InParameters = nullptr;
    CpliVarDeclare* OutParameters = nullptr;
    CpliVarDeclare* InOutParameters = nullptr;
    // Each global the slice procedure uses -> its parameter declaration.
    std::unordered_map<const CpliDeclare*, CpliDeclare*> ParameterCopies;
    // Parameter declarations that no parameter structure may hold (passed
    // as they are); those of the procedure last parameterized, in order.
    std::unordered_set<const CpliDeclare*> PassedByReference;
    std::vector<CpliDeclare*> ByReferenceParameters;
    // The calls rewritten so far: a procedure taken into the slice is one
    // node in both programs, and its calls are rewritten once (mutual
    // recursion reaches them from the slice and from the complement).
    std::unordered_set<const CNode*> RewrittenCalls;
    // The programs whose calls take the slice's suffix (those of the
    // project that are written), set when the results are written.
    NameSet RenamedPrograms;
    // Messages at positions in another program of the project (a call of
    // the sliced entry there): its file joins the run's file table when the
    // run ends, after the writers and the component lists, which read it.
    struct MessageElsewhere {
        FileDescr file;
        FileCoordinate at;
        int number = 0;
        String name, detail;
    };
    std::vector<MessageElsewhere> MessagesElsewhere;

    SliceState();
    ~SliceState();
    // Invalidates through both invalidators (those that exist).
    void InvalidateBoth(CNode* node, int kind) const;

    static SliceState* Current;
};

// Reads the description (root "slice", "definition", "entry" with "file",
// "row", "col"), slices the procedure holding that position and writes the
// slice, the complement and the container list. 1 when written, 0 after a
// message (19202, 19301, 19302, 19304).
PLIRULES_API int SliceByStructure(CpliProgram* program, const String& description);

// Makes `procedure` self-contained and moves it into the slice program
// (false after 19302, 19313 or 19314, with nothing changed).
PLIRULES_API bool GlobalizeProcedure(CpliProgram* program, CpliProcedure* procedure);

// Groups the procedure's parameters into the three parameter structures and
// qualifies the references to them; the new DECLARE statement's slot.
PLIRULES_API NodeRef* ParameterizeProcedure(CpliProcedure* procedure);
// Rewrites every call of `entryName` in `block` into a DO group that copies
// the arguments into local copies of the parameter structures (named with
// `suffix`), calls with them and copies the results back; a function
// reference's group computes its value into a temporary in front of its
// statement (in front of the test, moved into the body, for a loop
// condition).
PLIRULES_API void RewriteCalls(CpliBlock* block, const String& entryName, const String& suffix);

// The first statement under `root` with a call of `entryName` whose value
// cannot be computed in front of the statement (as RewriteCalls does) with
// the program's meaning kept; null when there is none. `writes` holds the
// outermost declarations of the globals the entry writes, and
// `writtenParameters` says by position which of its parameters it writes.
PLIRULES_API const CNode* UnsoundCallStatement(CNode* root, const String& entryName,
                                               const std::unordered_set<const CpliDeclare*>& writes,
                                               const std::vector<bool>& writtenParameters);

// Drops the descriptor list of an external declaration of a sliced entry in
// `block` (a caller's, which described the parameters before the slice).
PLIRULES_API void DropEntryDescriptors(CpliControlDeclare* entry, CpliBlock* block);

// Appends `procedure` (the same node) to the program's program block, with
// copies of its entry declarations.
PLIRULES_API void CopyProcedureToProgram(CpliProcedure* procedure, CpliProgram* program);

// Clears the source positions of a copy and its words: a copy is written out
// in full where it lands. With the positions of its original, the writer
// would take it for the original's text: a copy of what an include member
// declares became an %INCLUDE of it, and a copy of a later declaration moved
// the writer past the statements and comments between (which then vanished
// or landed inside the copy).
PLIRULES_API void ForgetPositions(CNode* copy);

// Writes the slice, the complement, their SLICE entities and the container
// list; 1.
PLIRULES_API int WriteSliceResults();
