/*
 * Judges from an entry's declaration whether a call leaves the program, and takes the upper-cased
 * program name from it.
 */
#include "PliEval/CallTargets.h"

#include "VAZ/Nodes/Nodes.h"

bool ReachesAnotherProgram(const CpliControlDeclare* entry) {
    CpliNode* implementation = entry ? entry->GetImplementation() : nullptr;
    if (!entry) return false;
    if (!implementation) return true;
    const CpliEntry* written = NodeIf<CpliEntry>(implementation);
    const CpliProcedure* procedure = written ? written->GetProcedure() : nullptr;
    const CpliBlock* parent = procedure ? procedure->GetParent() : nullptr;
    // A procedure is outermost when its parent block has no parent itself; one nested deeper is
    // internal and gives false.
    return parent && !parent->GetParent();
}

String ProgramReachedBy(const CpliCall* call) {
    if (!call || NodeIf<CpliBuiltinCall>(const_cast<CpliCall*>(call))) return String();
    auto* callee = NodeIf<CpliVar>(call->GetValue());
    auto* entry = callee ? NodeIf<CpliControlDeclare>(callee->GetDeclare()) : nullptr;
    // A null entry gives false, so Repr is read only from a real declaration.
    if (!ReachesAnotherProgram(entry)) return String();
    String name(entry->Repr);
    name.Upper();
    return name;
}
