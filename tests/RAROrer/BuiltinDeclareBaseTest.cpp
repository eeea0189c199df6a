// BASED and DEFINED variables whose base names the variable itself (5111),
// and BASED structure members with a locator of their own (5112), on
// programs parsed and resolved.
#include "IdentificationTestSupport.h"

#include "RAROrer/TypesCast/TypesCast.h"

namespace {

class DeclareBase : public IdentificationTest {
protected:
    // The self-reference messages of every declaration of the body, as
    // "5111 X" in source order.
    std::string Check(const std::string& body) {
        Resolve(body);
        ErrorTable->Reset();
        InOrder(program_, [](CNode* node) {
            if (NodeIf<CpliProsynthesis>(node)) return;
            if (auto* declaration = NodeIf<CpliDeclare>(node)) TypesCastDeclareBase(declaration);
        });
        std::string text;
        for (const ReportedMessage& m : ErrorTable->Messages()) {
            if (!text.empty()) text += "; ";
            text += std::to_string(m.number) + " " + Utf8(m.args.empty() ? String() : m.args[0]);
        }
        return text;
    }
};

TEST_F(DeclareBase, SelfReferenceDirectAndThroughAChain) {
    struct {
        const char* body;
        const char* messages;
    } cases[] = {
        {"DCL X PTR BASED(X);", "5111 X"},
        {"DCL X FIXED BIN(31) BASED(ADDR(X));", "5111 X"},
        {"DCL A CHAR(4) DEFINED A;", "5111 A"},
        {"DCL B CHAR(4); DCL A CHAR(4) DEFINED B;", ""},
        // Through a locator, a qualification and a subscript to the name.
        {"DCL P PTR; DCL X PTR BASED(P->X);", "5111 X"},
        {"DCL A(10) CHAR(4) DEFINED A(1);", "5111 A"},
        {"DCL x PTR BASED(X);", "5111 X"},
        // A structure member of the same name is another variable.
        {"DCL 1 S, 2 X PTR; DCL X FIXED BASED(S.X);", ""},
        {"DCL P PTR; DCL 1 S, 2 M FIXED BASED(P);", "5112 M"},
        {"DCL V FIXED; DCL 1 S, 2 M FIXED BASED(ADDR(V));", ""},
        {"DCL X FIXED BASED; DCL Y FIXED STATIC; DCL Z FIXED;", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Check(c.body), c.messages) << c.body;
}

}  // namespace
