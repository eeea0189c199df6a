#pragma once
// Rules over whole parses: the source is parsed with name resolution and
// typing, then analysed by the data-flow layer as the rules entries expect.
#include "PliParse/ParseTestSupport.h"
#include "VAZ/Common/ContextStacks.h"
#include "pliflow/PliFlow.h"

#include <functional>

class RulesTest : public ParseTest {
protected:
    void SetUp() override {
        ParseTest::SetUp();
        PLICfg->SetskipRoda(false);
    }

    // Parses, makes the program current and runs the data-flow layer.
    CpliProgram* Analyse(const std::string& source) {
        CpliProgram* program = Parse(source);
        EXPECT_NE(program, nullptr);
        EXPECT_EQ(program->ParseStatus, CpliProgram::Good) << output;
        SetProgram(program);
        PliFlow(program);
        return program;
    }

    // The first node (pre-order) that `match` accepts.
    static CNode* Find(CNode* root, const std::function<bool(CNode*)>& match) {
        if (!root) return nullptr;
        if (match(root)) return root;
        for (NodeRef* son = root->FirstSon(); son; son = son->Next())
            if (CNode* found = Find(son->Get(), match)) return found;
        return nullptr;
    }
    // The declaration of `name` made by a DECLARE (or a procedure label).
    CpliDeclare* Declaration(const std::string& name, const std::string& parent = "") const {
        return NodeAs<CpliDeclare>(Find(program_, [&](CNode* n) {
            auto* d = NodeIf<CpliDeclare>(n);
            if (!d || String(d->Repr).ToConstChar() != name) return false;
            return parent.empty() || (d->GetParent() && String(d->GetParent()->Repr).ToConstChar() == parent);
        }));
    }
    CpliProcedure* Procedure(const std::string& name) const {
        return NodeAs<CpliProcedure>(Find(program_, [&](CNode* n) {
            auto* p = NodeIf<CpliProcedure>(n);
            return p && p->GetMainEntry() && p->GetMainEntry()->GetEntryName().ToConstChar() == name;
        }));
    }
    static std::string Names(const std::vector<CpliDeclare*>& declarations) {
        std::string text;
        for (CpliDeclare* d : declarations) text += (text.empty() ? "" : " ") + String(d->Repr).ToConstChar();
        return text;
    }
};
