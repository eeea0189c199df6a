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

// Range: writes the extracted range. Its statements are written from
// copies without positions; procedures are relocated into their blocks;
// with nothing protected only the top-level procedures are written, each
// as a whole, else the text around the complement's root is cut away.
class VAZ_API RangeMacroGen final : public MacroGen {
public:
    RangeMacroGen(CpliProgram* program, const String& name, FCComparator* comparator, InputReader* reader);

protected:
    void Prepare() override;
    bool IsChangedDecl(CpliDeclare* declaration) override;
    void MarkSlice(CpliProgram* program) override;
    void BeforePair(MacroPair& pair) override;
    void ProcedureRemoved(int file, const MacroPair& pair, CNode* procedure) override;
    String SliceLabel() const override { return u"Range"; }

private:
    struct Found {
        bool root = false;
        bool relocated = false;
        bool kept = false;
    };
    bool AnyProtected();
    Found CutAroundRoot(CNode* node);
    void CutAroundRootProcedure(CpliProcedure* procedure, Found& found);
};

// Complement: the program without its range; the range procedure's place
// says where it went.
class VAZ_API ComplMacroGen final : public MacroGen {
public:
    using MacroGen::MacroGen;

protected:
    void Prepare() override;
    bool IsChangedDecl(CpliDeclare* declaration) override;
    void MarkSlice(CpliProgram* program) override;
    void ProcedureRemoved(int file, const MacroPair& pair, CNode* procedure) override;
    String SliceLabel() const override { return u"Compl"; }
};

// The comment written where a procedure was removed.
VAZ_API String RemovedProcedureComment(const String& name);
