#pragma once
// The PL/I data-flow layer, first tier: what the rules library asks of a
// program tree before any flow graph is built.
//
// - the tree information: every node's father (son chains, sequences
//   included), built by PliFlow;
// - the procedure table: every procedure, its enclosing procedure, the
//   procedures it calls and the variables it uses from outside itself;
// - the access marks of references: written (assignment targets, DO control
//   variables, READ INTO/KEYTO/SET, GET items, arguments whose callee writes
//   the parameter) or read (every other reference);
// - storage sizes in bytes and pictures.
//
// Everything is computed for the current program by PliFlow and kept until
// the next call: the host makes the program current before each entry.
#include "PliFlow/Export.h"
#include "baselib/String.h"

#include <unordered_map>
#include <vector>

class CNode;
class CpliProgram;
class CpliProcedure;
class CpliDeclare;
class CType;

// Switches of the analysis. The later tiers read the reserved ones; they are
// named rather than numbered so that a caller states what it turns on.
struct PLIFLOW_API PliFlowConfig {
    bool buildControlFlow = false;       // statement control-flow graph
    bool propagateConstants = false;     // constant propagation
    bool reachingDefinitions = false;    // definitions per memory slot
    bool controlDependence = false;      // dominators and control dependence
    bool followExternalCalls = false;    // treat external calls as opaque
    bool dynamicCalls = false;           // dynamic call targets were recorded
    // The largest tree walked; a larger program ends the analysis with a
    // message (no marks, empty tables).
    int nodeLimit = 4'000'000;
    // The most vertices of a control-flow graph (ControlFlow.h); a larger
    // program gets message 19231 and an empty graph.
    int graphNodeLimit = 1'000'000;
    // The most control dependences one program may have; more end the
    // export's dependences with message 19232.
    long controlDependenceLimit = 20'000'000;
};
extern PLIFLOW_API PliFlowConfig PliFlowCfg;

// Analyses `program` and returns the program to use after it (the same).
// A null program clears every table.
PLIFLOW_API CNode* PliFlow(CNode* program);

// The program of the last PliFlow call; null before any.
PLIFLOW_API CNode* GetAnalysedProgram();

namespace TreeInfo {
// The node's father in the analysed tree; null for the root and for a node
// outside it.
PLIFLOW_API CNode* GetParent(const CNode* node);
}  // namespace TreeInfo

// The procedure that encloses `procedure`; null for an outermost one.
PLIFLOW_API CpliProcedure* GetParentProcedure(const CNode* procedure);
// Every procedure of the analysed program, in tree order (pre-order).
PLIFLOW_API const std::vector<CpliProcedure*>& GetProcedures();
// The declarations called from `procedure`'s own statements (not from the
// procedures nested in it), each once, in order of first call: internal
// entries (control declarations) and entry variables or externals alike.
PLIFLOW_API std::vector<CpliDeclare*> GetCalledProcedures(const CNode* procedure);
// Which procedures each procedure names, over the tree under `root` as it
// stands (no analysis needed): a procedure's own statements, ON-units,
// BEGIN blocks and declarations (not those of the procedures nested in it)
// name a procedure when they use one of its entry constants in any way other
// than declaring it: a call, an assignment to an entry variable, an
// argument (a sort exit passed to PLISRTD, say), an INITIAL value. A
// procedure of several ENTRY points is named through any of them. Every
// rule that asks whether a procedure can run (local dead code, the removal
// of unused procedures) reads this one table.
struct PLIFLOW_API ProcedureNames {
    std::vector<CpliProcedure*> procedures;  // in tree order (pre-order)
    std::unordered_map<const CpliProcedure*, CpliProcedure*> enclosing;  // null for an outermost one
    std::unordered_map<const CpliProcedure*, std::vector<CpliProcedure*>> named;  // each once
};
PLIFLOW_API ProcedureNames NameProcedures(CNode* root);
// The procedure whose entry (main or secondary) `declaration` declares; null
// for any other declaration.
PLIFLOW_API CpliProcedure* ProcedureOfEntry(const CpliDeclare* declaration);

// The variables that `procedure` (its nested blocks included) refers to but
// that are declared outside it, each once, in order of first use.
PLIFLOW_API std::vector<CpliDeclare*> GetUsedGlobalVars(const CNode* procedure);

// Access marks of references.
PLIFLOW_API bool isReading(const CNode* node);
PLIFLOW_API bool isWriting(const CNode* node);
// Whether `node` is an option of an EXEC CICS command that the command only
// reads (SEND's FROM, a MAP or FILE name): its operands keep their values.
PLIFLOW_API bool IsReadOnlyCICSOption(const CNode* node);
PLIFLOW_API void setReading(const CNode* node);
PLIFLOW_API void setWriting(const CNode* node);
PLIFLOW_API void setReadingWriting(const CNode* node);
// Whether some reference to the declaration reads (writes) it: a procedure
// reads or writes its parameter.
PLIFLOW_API bool isDeclarationRead(const CNode* declaration);
PLIFLOW_API bool isDeclarationWritten(const CNode* declaration);
// Whether any reference to the declaration is written (a parameter the
// procedure assigns, say).
PLIFLOW_API bool IsWrittenAnywhere(const CpliDeclare* declaration);

// The storage a declaration (or a reference, through its declaration, or a
// constant, by its type) occupies, in bytes; 0 when it has no fixed size.
PLIFLOW_API long GetSize(const CNode* node);
// The storage of a value of `type` (an array's element type, say).
PLIFLOW_API long GetTypeSize(CType* type);
// The picture of a PICTURE declaration or reference; empty for any other.
PLIFLOW_API String GetPicture(const CNode* node);
