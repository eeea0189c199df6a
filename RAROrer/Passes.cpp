// Pass entries and their frame.
#include "RAROrer/Passes.h"

#include "RAROrer/ContextStack.h"
#include "RAROrer/Find.h"
#include "RAROrer/Identification/Identification.h"
#include "RAROrer/RodaException.h"
#include "RAROrer/TypesCast/Rules.h"
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Nodes/Nodes.h"

void ThrowRoda() { throw RodaException{}; }

void ResetPassState() {
    ContextStack::Reset();
    ResetDeclarationIndex();
    ResetStructureIndex();
    ResetQualificationState();
    ResetLikeReferences();
    FieldDeclareStart();
}

CpliProgram* RunPassFrame(CpliProgram* program, PassWalk walk) {
    if (!program) return program;
    SetProgram(program);
    ResetPassState();
    try {
        walk(program->FirstSon());
    } catch (const RodaException&) {
        // The step raised its message; what was done stays. The rest is as
        // the parse left it, which a later pass would misread (a written
        // name taken for no variable): none runs.
        program->ParseStatus = CpliProgram::Bad;
    }
    return program;
}

CpliProgram* RunIdentification(CpliProgram* program) { return RunPassFrame(program, IdentificationList); }

namespace {

// The INITIAL target a previous program left points into its freed tree.
void TypesCastPass(NodeRef* first) {
    SetInitialTargetType(nullptr);
    TypesCastList(first);
}

}  // namespace

CpliProgram* RunTypesCast(CpliProgram* program) { return RunPassFrame(program, TypesCastPass); }
