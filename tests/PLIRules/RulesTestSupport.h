#pragma once
// Rules over whole parses: the source is parsed with name resolution and
// typing, then analysed by the data-flow layer as the rules entries expect.
#include "PLIRules/Config/PLIRulesConfiguration.h"
#include "PliFlow/PliFlow.h"
#include "PliParse/ParseTestSupport.h"
#include "VAZ/Common/AnalysisState.h"
#include "VAZ/Common/ContextStacks.h"
#include "baselib/Erd.h"

#include <fstream>
#include <functional>
#include <sstream>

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

// A rules run that writes programs into the project folder: the rules
// settings start from their defaults and come back afterwards, the
// analysis state and the entity store start empty.
class RulesRunTest : public RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        saved_ = *PLIRulesCfg;
        PLIRulesCfg->Reset();
        ResetAnalysisState();
    }
    void TearDown() override {
        *PLIRulesCfg = saved_;
        Erd->Reset();
        RulesTest::TearDown();
    }
    // A file the run wrote, relative to the project folder.
    std::string Read(const std::string& name) const {
        std::ifstream in(project_ / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    PLIRulesConfiguration saved_;
};
