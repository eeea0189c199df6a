#pragma once
// The macro-keeping slice writers. Business-rule extraction leaves a slice's
// result in the analysis-state objects (dce_info, range_info, compl_info);
// each writer turns it into deletions and text stretches and says what is
// written where a procedure was removed. They only read the maps.
#include "VAZ/Generation/MacroGen.h"

// Dead code: removes the procedures of the first map and writes anew the
// statements of the second and third maps and those that refer to their
// declarations.
class VAZ_API DCEMacroGen final : public MacroGen {
public:
    using MacroGen::MacroGen;

protected:
    bool IsChangedDecl(CpliDeclare* declaration) override;
    void MarkSlice(CpliProgram* program) override;
    void ProcedureRemoved(int file, const MacroPair& pair, CNode* procedure) override;
    String SliceLabel() const override { return u"DCE"; }
};

// The comment written where a procedure was removed.
VAZ_API String RemovedProcedureComment(const String& name);
