#pragma once
// Shared by the tests of the entry points: a current program (with its type
// table) and procedure, and small builders of declarations and variables.
#include "NodeTestSupport.h"

#include "VAZ/Common/ContextStacks.h"

#include <string>

inline std::string Text(const String& s) { return s.ToConstChar(); }

class ProgramTest : public NodeTest {
protected:
    void SetUp() override { SetProgram(program_); }
    void TearDown() override {
        SetProgram(nullptr);
        SetProcedure(nullptr);
        SetProcedureRef(nullptr);
    }

    TypeRef Register(CType* type) { return program_->TypeTable->Register(type); }
    CTypeTable* Types() { return program_->TypeTable; }

    CpliVarDeclare* Declared(const char* name, CType* type = nullptr) {
        auto* declaration = new CpliVarDeclare(String(name));
        if (type) declaration->Type = Register(type);
        return declaration;
    }
    static CpliVar* VarOf(CNode* declaration) { return new CpliVar(declaration); }
    CpliConst* Constant(const char* text, CType* type) { return new CpliConst(String(text), Register(type)); }

    // A procedure whose main entry is labelled `name`, made the current one.
    CpliProcedure* EnterProcedure(const char* name) {
        auto* declaration = new CpliControlDeclare();
        declaration->Repr = String(name);
        auto* label = new CpliLabel();
        label->SetDeclare(declaration);
        auto* entry = new CpliEntry();
        entry->SetLabelMarks(new CSequence(label));
        auto* procedure = new CpliProcedure();
        procedure->GetBody()->AddNext(entry);
        SetProcedure(procedure);
        SetProcedureRef(new NodeRef(procedure));
        return procedure;
    }

    CpliProgram* program_ = new CpliProgram();
};
