// Deep constructs: the parser refuses a tree deeper than its one nesting
// limit (5990), so every tree it builds can be walked by the passes, dumped,
// copied and stored without exhausting a stack or the store's depth.
#include "ParseTestSupport.h"

#include "baselib/NodeCopier.h"
#include "baselib/ObjectStore.h"

#include <functional>

namespace {

using PliParseTreeDepth = ParseTest;

// `count` repetitions of `part`, wrapped in lines that fit the margins.
std::string Repeated(const std::string& head, const std::function<std::string(int)>& part, int count,
                     const std::string& tail) {
    std::string text = head, line;
    for (int i = 0; i < count; ++i) {
        const std::string piece = part(i);
        if (line.size() + piece.size() > 60) {
            text += line + "\n";
            line.clear();
        }
        line += piece;
    }
    return text + line + "\n" + tail;
}

TEST_F(PliParseTreeDepth, DeepConstructsAreRefusedAndEveryTreeIsStorable) {
    struct Case {
        const char* name;
        std::string source;
        bool refused;  // 5990 expected
    };
    const int deep = 20000;
    const Case cases[] = {
        {"operands", Repeated("A = B", [](int) { return " + B"; }, deep, ";"), true},
        {"concatenations", Repeated("A = 'X'", [](int) { return " || 'X'"; }, deep, ";"), true},
        {"locators", Repeated("A = P", [](int) { return "->P"; }, deep, ";"), true},
        {"qualifiers", Repeated("A = S", [](int) { return ".T"; }, deep, ";"), true},
        {"subscripts", Repeated("A = F", [](int) { return "(1)"; }, deep, ";"), true},
        {"structure levels", Repeated("DCL 1 S0", [](int i) { return ", " + std::to_string(i + 2) + " S"; }, deep,
                                      " FIXED;"),
         true},
        {"operands within the limit", Repeated("A = B", [](int) { return " + B"; }, 400, ";"), false},
        // Each product ends where the next "+" follows: the chain of "*" it
        // opened no longer counts, only the one level per "+".
        {"sums of products within the limit", Repeated("A = B", [](int) { return " + C * D"; }, 400, ";"), false},
        {"structure levels within the limit",
         Repeated("DCL 1 S0", [](int i) { return ", " + std::to_string(i + 2) + " S"; }, 400, " FIXED;"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CpliProgram* program = Parse(c.source + "\nC = 1;");
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(CountOf(5990), c.refused ? 1 : 0);
        NodeXMLText(program);
        NodeCopier copier;
        EXPECT_NE(copier.Copy(program), nullptr);
        ObjectStore store(ObjectStore::Storing);
        EXPECT_NO_THROW({
            store.PutRoot(u"Tree", program);
            store.Finish();
        });
    }
}

}  // namespace
