#pragma once
// Name resolution through whole parses, and a compact text of resolved
// references for tables of cases:
//   Var(A)  Slice(A;3)  Call(E;1)  Builtin(SUBSTR#78;S,1,2)  Sub(PLIRETC#0;4)
//   Of(C,Of(B,A))  Id(X) (unresolved)  Const(1)
#include "PliParse/ParseTestSupport.h"
#include "RAROrer/ContextStack.h"
#include "RAROrer/Passes.h"
#include "VAZ/DeclareAttributes/BuiltinNames.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

inline std::string Utf8(const String& s) { return s.ToConstChar(); }

inline std::string Shape(CNode* node);

inline std::string ArgumentsShape(CSequence* arguments) {
    std::string text;
    for (CSeqIterator it(arguments); it; ++it) {
        if (!text.empty()) text += ",";
        text += Shape(*it);
    }
    return text;
}

inline std::string Shape(CNode* node) {
    if (!node) return "null";
    if (auto* var = NodeIf<CpliVar>(node)) return "Var(" + (var->GetDeclare() ? Utf8(var->GetDeclare()->Repr) : "?") + ")";
    if (auto* var = NodeIf<CpliVarNode>(node))
        return "VarNode(" + (var->GetDeclare() ? Utf8(var->GetDeclare()->Repr) : "null") + ")";
    if (auto* id = NodeIf<CpliIdentifier>(node)) return "Id(" + Utf8(id->Repr) + ")";
    if (auto* c = NodeIf<CpliConst>(node)) return Utf8(c->Value);
    if (auto* b = NodeIf<CpliBuiltinCall>(node))
        return "Builtin(" + Utf8(b->Repr) + "#" + std::to_string(int(b->description)) + ";" +
               ArgumentsShape(b->GetArguments()) + ")";
    if (auto* s = NodeIf<CpliBuiltinSubroutine>(node))
        return "Sub(" + Utf8(BuiltinSubroutineName(s->description)) + "#" + std::to_string(int(s->description)) +
               ";" + ArgumentsShape(s->GetArguments()) + ")";
    if (auto* c = NodeIf<CpliCall>(node)) return "Call(" + Shape(c->Value.Get()) + ";" + ArgumentsShape(c->GetArguments()) + ")";
    if (auto* s = NodeIf<CpliSlice>(node))
        return "Slice(" + Shape(s->Value.Get()) + ";" + ArgumentsShape(s->GetArguments()) + ")";
    if (auto* c = NodeIf<CpliCallOrSlice>(node))
        return "CallOrSlice(" + Shape(c->Value.Get()) + ";" + ArgumentsShape(c->GetArguments()) + ")";
    if (auto* of = NodeIf<CpliOf>(node)) return "Of(" + Shape(of->Field.Get()) + "," + Shape(of->Struct.Get()) + ")";
    if (auto* r = NodeIf<CpliRoughOf>(node)) return "Rough(" + Shape(r->LeftPart.Get()) + "," + Shape(r->RightPart.Get()) + ")";
    if (auto* op = NodeIf<CpliBinaryOp>(node)) return "Op(" + Shape(op->Left.Get()) + "," + Shape(op->Right.Get()) + ")";
    return node->Name();
}

// Parses with name resolution on (and typing off).
class IdentificationTest : public ParseTest {
protected:
    void SetUp() override {
        ParseTest::SetUp();
        PLICfg->SetskipRoda(false);
        previous_ = SetSemanticPasses({RunIdentification, nullptr, nullptr});
    }
    void TearDown() override {
        SetSemanticPasses(previous_);
        ParseTest::TearDown();
    }

    // The written statements of a main procedure around `body`.
    // One statement a line, so that no statement reaches the right margin.
    std::vector<CNode*> Resolve(const std::string& body) {
        std::string lines;
        for (char c : body) {
            lines += c;
            if (c == ';') lines += '\n';
        }
        Parse("T: PROC;\n" + lines + "\nEND T;");
        return Written();
    }

    // The shape of the source (or the target) of the last assignment.
    std::string LastSource() { return LastAssignmentPart(false); }
    std::string LastTarget() { return LastAssignmentPart(true); }
    std::string LastAssignmentPart(bool target) {
        CpliAssignment* last = nullptr;
        InOrder(program_, [&](CNode* node) {
            if (auto* a = NodeIf<CpliAssignment>(node)) last = a;
        });
        if (!last) return "no assignment";
        return Shape(target ? last->Dest.Get() : last->Src.Get());
    }

    // Every node reachable through son chains, in source order (preorder).
    static void InOrder(CNode* node, const std::function<void(CNode*)>& visit) {
        if (!node) return;
        visit(node);
        for (NodeRef* r = node->FirstSon(); r; r = r->Next()) InOrder(r->Get(), visit);
    }

    // Every node reachable through son chains, once.
    static void ForEachNode(CNode* root, const std::function<void(CNode*)>& visit) {
        std::set<CNode*> seen;
        std::vector<CNode*> stack{root};
        while (!stack.empty()) {
            CNode* node = stack.back();
            stack.pop_back();
            if (!node || !seen.insert(node).second) continue;
            visit(node);
            for (NodeRef* r = node->FirstSon(); r; r = r->Next()) stack.push_back(r->Get());
        }
    }

    SemanticPasses previous_;
};
