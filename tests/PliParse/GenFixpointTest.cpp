// Semantic fixpoint of plain regeneration on the sample application and the
// statement fixture: parse, generate, parse the output, generate again. The
// two texts must be byte-identical and the trees' dumps must agree apart from
// positions and ids.
//
// It runs over every top statement (every node class has its generator).
// Statements holding a construct that a generator drops on purpose keep the
// text fixpoint but are left out of the dump comparison.
#include "GenShapeSupport.h"
#include "ParseTestSupport.h"

#include "VAZ/DeclareAttributes/AttributeTable.h"
#include "VAZ/Generation/FileText.h"
#include "VAZ/Generation/GenSink.h"
#include "VAZ/Nodes/NodeClassInfo.h"
#include "sqllib/SQLModel.h"

#include <functional>
#include <regex>
#include <unordered_set>

namespace {

// Constructs the generators drop on purpose, with the reason.
struct ExpectedLoss {
    const char* what;
    const char* reason;
    bool (*holds)(CNode& node);
};

bool AttributeItemWithoutText(CNode& node) {
    auto* attrs = NodeIf<CpliAttrBase>(&node);
    if (!attrs) return false;
    for (const AttrItem& item : attrs->GetItems())
        if (item.attr == aGENERIC || item.attr == aWHEN || item.attr == aDATE || item.attr == aIN ||
            item.attr == aSET)
            return true;
    return false;
}

const ExpectedLoss kExpectedLosses[] = {
    {"CALL with EVENT, TASK or PRIORITY", "the CALL statement writes CALL and the call only",
     [](CNode& n) {
         auto* call = NodeIf<CpliCallStatement>(&n);
         return call && (call->Event.Get() || call->Task.Get() || call->Priority.Get());
     }},
    {"SIGNED or UNSIGNED", "arithmetic types never write their sign",
     [](CNode& n) {
         auto* type = NodeIf<CpliArithmetic>(&n);
         return type && type->GetSign().Present();
     }},
    {"operands of GENERIC, WHEN, DATE, IN and SET attributes", "the attribute list writes their keyword only",
     AttributeItemWithoutText},
    {"a class recorded as a placeholder", "it has no PL/I text: the placeholder comment stands for it",
     [](CNode& n) {
         return n.Family() == CpliNode::iFamily && n.LocalMark() < kNodeClassCount &&
                GenClasses()[n.LocalMark()].state == GenState::Placeholder;
     }},
};

// EXEC SQL INCLUDE writes nothing: the member's statements, expanded in the
// tree, stand for it.
bool IsExpandedInclude(CNode* statement) {
    auto* exec = NodeIf<CpliExec>(statement);
    CSequence* body = exec ? AsSequence(exec->Body.Get()) : nullptr;
    if (!body) return false;
    for (NodeRef* entry = body->First(); entry; entry = entry->Next())
        if (dynamic_cast<CSQLFileName*>(entry->Get())) return true;
    return false;
}

// Every node of the subtree once (sons may be shared).
void Walk(CNode* root, const std::function<void(CNode&)>& visit) {
    std::unordered_set<const CNode*> seen{root};
    std::vector<CNode*> pending{root};
    while (!pending.empty()) {
        CNode* node = pending.back();
        pending.pop_back();
        visit(*node);
        for (NodeRef* slot = node->FirstSon(); slot; slot = slot->Next())
            if (CNode* son = slot->Get(); son && seen.insert(son).second) pending.push_back(son);
    }
}

const ExpectedLoss* LossIn(CNode* root) {
    const ExpectedLoss* found = nullptr;
    Walk(root, [&](CNode& node) {
        for (const ExpectedLoss& loss : kExpectedLosses)
            if (!found && loss.holds(node)) found = &loss;
    });
    return found;
}

struct Pass {
    std::string text;
    std::vector<std::string> shapes;  // per statement; empty for a loss
    std::size_t count = 0;
};

class GenFixpointTest : public ParseTest {
protected:
    static constexpr const char* kOutput = "regenerated.pli";

    void Copy(const std::string& from, const std::string& name) {
        std::ifstream in(from, std::ios::binary);
        ASSERT_TRUE(in) << from;
        std::ofstream out(project_ / name, std::ios::binary);
        out << in.rdbuf();
    }
    std::string ReadProjectFile(const std::string& name) {
        std::ifstream in(project_ / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Writes the statements as loose statements into kOutput.
    Pass Write(const std::vector<CNode*>& statements) {
        Pass pass;
        {
            FileText out{String(kOutput)};
            EXPECT_TRUE(out.Open());
            for (CNode* statement : statements) GenerateText(*statement, out);
            out.Close();
        }
        pass.text = ReadProjectFile(kOutput);
        pass.count = statements.size();
        for (CNode* statement : statements) pass.shapes.push_back(LossIn(statement) ? "" : Shape(statement));
        return pass;
    }

    // The statements of the first procedure's body (or of the program block);
    // groups and nested procedures are covered with their statements.
    std::vector<CNode*> TopStatements() {
        std::vector<CNode*> statements;
        if (CSequence* body = Statements())
            for (NodeRef* entry = body->First(); entry; entry = entry->Next())
                if (CNode* node = entry->Get(); node && node->IsKindOf(CpliStatement::ClassMark()))
                    statements.push_back(node);
        // The procedure's own entry and END close the frame the parser adds
        // around loose statements; neither is a loose statement itself (the
        // PROCEDURE statement writes its entry).
        const bool procedure = program_->GetProgramBlock() && Statements() != program_->GetProgramBlock()->GetBody();
        if (procedure && !statements.empty() && statements.front()->IsKindOf(CpliEntry::ClassMark()))
            statements.erase(statements.begin());
        if (procedure && !statements.empty() && statements.back()->IsKindOf(CpliEnd::ClassMark()))
            statements.pop_back();
        return statements;
    }

    void CheckFixpoint(const std::string& source) {
        SCOPED_TRACE(source);
        const std::string name = std::filesystem::path(source).filename().string();
        Copy(source, name);
        ASSERT_NE(ParseFile(name), nullptr);

        std::vector<CNode*> covered;
        for (CNode* statement : TopStatements())
            if (!IsExpandedInclude(statement)) covered.push_back(statement);
        RecordProperty("covered_statements_" + name, int(covered.size()));
        if (covered.empty()) return;

        const Pass first = Write(covered);
        ASSERT_NE(ParseFile(kOutput), nullptr);
        // The output is loose statements: leave out the main procedure's
        // entry and END that the parser adds around them.
        const std::vector<CNode*> again = Written();
        const Pass second = Write(again);
        EXPECT_EQ(first.text, second.text);
        ASSERT_EQ(first.count, second.count) << second.text;
        for (std::size_t k = 0; k < first.count; ++k) {
            if (first.shapes[k].empty()) continue;  // an expected loss
            EXPECT_EQ(first.shapes[k], second.shapes[k]) << "statement " << k;
        }
    }
};

TEST_F(GenFixpointTest, SampleApplication) {
    const std::filesystem::path samples = std::filesystem::path(ZIVO_FIXTURES_DIR) / ".." / ".." / "samples";
    int sources = 0;
    for (const auto& entry : std::filesystem::directory_iterator(samples)) {
        if (entry.path().extension() != ".pli") continue;
        ++sources;
        CheckFixpoint(entry.path().string());
    }
    EXPECT_GT(sources, 0);
}

TEST_F(GenFixpointTest, StatementFixture) {
    CheckFixpoint(std::string(ZIVO_FIXTURES_DIR) + "/host/parse/STATEMENTS.pli");
}

// The helpers the fixpoint relies on: losses are found anywhere in a
// statement, and dumps compare without positions and ids.
TEST_F(GenFixpointTest, ExpectedLossesAndShapes) {
    std::ofstream(project_ / "E.pli") << " X = 1;\n";
    ASSERT_NE(ParseFile("E.pli"), nullptr);
    auto* call = new CpliCallStatement();
    call->SetCall(new CpliCall(new CpliCompExpr(), nullptr));
    EXPECT_STREQ(LossIn(call)->what, "a class recorded as a placeholder");
    call->SetTask(new CpliAsterisk());
    EXPECT_STREQ(LossIn(call)->what, "CALL with EVENT, TASK or PRIORITY");
    auto* plain = new CpliCallStatement();
    plain->SetCall(new CpliAsterisk());
    EXPECT_EQ(LossIn(plain), nullptr);

    auto* moved = new CpliCallStatement();
    moved->SetCall(new CpliAsterisk());
    moved->SetNodeStart(FileCoordinate(1, 7, 9));
    EXPECT_EQ(Shape(plain), Shape(moved));
    EXPECT_NE(Shape(plain), Shape(call));
}

}  // namespace
