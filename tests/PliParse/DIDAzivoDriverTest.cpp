// The preprocessor run as the gate sees it: the delivered token stream of a
// plain source (golden), end-of-input guarantees, the consumer's requests,
// include look-up and its confinement, and runs that see nothing of each other.
#include "DIDAzivoTestSupport.h"

#include "DIDAzivo/ForcedMacros.h"
#include "VAZ/Layout/SourceItem.h"
#include "VAZ/Layout/TextLayout.h"
#include "VAZ/MacroTree/MacroTree.h"
#include "servicelib/Tag.h"

#include <functional>
#include <memory>
#include <sstream>

namespace {

// Records what reaches the consumer; `answer` may ask for requests.
class ScriptedSink : public CallLexer {
public:
    LexPair Deliver(const lex& token) override {
        delivered.push_back(token);
        if (abandonAfter && delivered.size() == abandonAfter) throw MacroRunAbandoned();
        return answer ? answer(token) : LexPair();
    }
    LexPair PassOn(const lex& token) override {
        passed.push_back(token);
        return LexPair();
    }
    std::vector<lex> delivered;
    std::vector<lex> passed;
    std::function<LexPair(const lex&)> answer;
    std::size_t abandonAfter = 0;
};

LexPair Request(int kind, const char* text) {
    LexPair pair;
    pair.kind = kind;
    pair.token = lex(ltIdent, String(text), Pos(), Pos());
    return pair;
}

class DIDAzivoDriver : public DIDAzivoTest {
public:
    // Runs the preprocessor over `source` (empty: no input) into the sink.
    void Run(const std::u16string& source, const std::function<void(MacroConfiguration&)>& setUp = {}) {
        std::vector<const char16_t*> args{u""};
        if (!source.empty()) args.push_back(source.c_str());
        DidAzivoConfiguration settings;
        ParseCommandLine(settings, int(args.size()), args.data());
        MacroConfiguration conf(settings);
        conf.sink = &sink;
        conf.onChangeMargins = [this](unsigned l, unsigned r, unsigned, int) { margins.emplace_back(l, r); };
        if (setUp) setUp(conf);
        MacroMain(conf);
    }
    std::vector<lex> DeliveredBeforeEnd() const {
        std::vector<lex> tokens = sink.delivered;
        EXPECT_FALSE(tokens.empty());
        if (!tokens.empty()) {
            EXPECT_EQ(tokens.back().kind, ltEOF);
            tokens.pop_back();
        }
        return tokens;
    }
    // One line per token: "line.column kind 'text'".
    static std::string Listing(const std::vector<lex>& tokens) {
        std::string out;
        for (const lex& t : tokens) out += Starts({t}) + " " + Dump({t}) + "\n";
        return out;
    }
    static int EndTokens(const std::vector<lex>& tokens) {
        return int(std::count_if(tokens.begin(), tokens.end(), [](const lex& t) { return t.kind == ltEOF; }));
    }

    ScriptedSink sink;
    std::vector<std::pair<unsigned, unsigned>> margins;
};

std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(ZIVO_FIXTURES_DIR) + "/PliParse/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(DIDAzivoDriver, PlainSourceMatchesItsGoldenListingWithAnyLineEnds) {
    const std::string lf = ReadFixture("plain.pli");
    const std::string golden = ReadFixture("plain.tokens");
    ASSERT_FALSE(lf.empty());
    for (const char* end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        std::string source;
        for (char c : lf) source += c == '\n' ? std::string(end) : std::string(1, c);
        WriteFile("plain.pli", source);
        sink.delivered.clear();
        margins.clear();
        ErrorTable->Reset();
        Run(u"plain.pli");
        EXPECT_EQ(Listing(DeliveredBeforeEnd()), golden);
        // NOT and OR autodetected once each; the %SKIP statement runs silently.
        EXPECT_EQ(MessageNumbers(), (std::vector<int>{5980, 5980}));
        EXPECT_EQ(margins, (std::vector<std::pair<unsigned, unsigned>>{{2, 72}, {2, 72}}));
    }
    // The *PROCESS line is in the trace.
    const MacroTreeInfo* trace = layout->MacroTree();
    ASSERT_NE(trace, nullptr);
    ASSERT_FALSE(trace->Top().empty());
    EXPECT_EQ(trace->Top().front().kind, MacroTreeNode::mkProcess);
}

TEST_F(DIDAzivoDriver, EveryInputEndsWithExactlyOneEndToken) {
    struct Case {
        const char* name;
        std::u16string source;
        int message;
        int ends;
    };
    WriteFile("ok.pli", " A;\n");
    const Case cases[] = {
        {"no input", u"", 5645, 0},
        {"a missing source", u"missing.pli", 5647, 1},
        {"a source", u"ok.pli", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.delivered.clear();
        ErrorTable->Reset();
        Run(c.source);
        EXPECT_EQ(EndTokens(sink.delivered), c.ends);
        EXPECT_EQ(MessageNumbers(), c.message ? std::vector<int>{c.message} : std::vector<int>{});
    }
}

TEST_F(DIDAzivoDriver, AnAbandonedRunStopsQuietly) {
    WriteFile("ok.pli", " A B C D E;\n");
    sink.abandonAfter = 3;
    Run(u"ok.pli");
    EXPECT_EQ(sink.delivered.size(), 3u);  // nothing after the consumer gave up, no end token
    EXPECT_TRUE(MessageNumbers().empty());
}

TEST_F(DIDAzivoDriver, RequestsIncludeMembersAndPreprocessTexts) {
    PLICfg->SetIncludeDirectories(String("inc"));
    PLICfg->SetIncludeExtensions(String(".pli"));
    WriteFile("inc/MEMBER.PLI", " M1 SELF\n");
    WriteFile("secret.pli", " HIDDEN\n");
    WriteFile("main.pli", " INCME TEXT ESCAPE MISSING\n");
    sink.answer = [](const lex& t) {
        const std::string text = t.text.ToConstChar();
        if (text == "INCME" || text == "SELF") return Request(LexPair::IncludeMember, "member");
        if (text == "TEXT") return Request(LexPair::PreprocessText, "P Q");
        if (text == "ESCAPE") return Request(LexPair::IncludeMember, "../secret");
        if (text == "MISSING") return Request(LexPair::IncludeMember, "nosuch");
        return LexPair();
    };
    Run(u"main.pli");
    std::vector<std::string> names;
    for (const lex& t : DeliveredBeforeEnd())
        if (t.kind == ltIdent) names.push_back(t.text.ToConstChar());
    // The member is found ignoring case; it cannot include itself again; the
    // name that leaves the include folder and the unknown one find nothing.
    EXPECT_EQ(names, (std::vector<std::string>{"INCME", "M1", "SELF", "TEXT", "P", "Q", "ESCAPE", "MISSING"}));
    EXPECT_EQ(MessageNumbers(), (std::vector<int>{5979, 5631, 5631}));
    // Each served request is closed by an end-of-request token.
    EXPECT_EQ(sink.passed.size(), 5u);
    for (const lex& t : sink.passed) EXPECT_EQ(t.kind, ltEndOfStream);
}

TEST_F(DIDAzivoDriver, PreludeAndIncludesBecomeSourceItems) {
    PLICfg->SetIncludeDirectories(String("inc"));
    PLICfg->SetIncludeExtensions(String(".cpy,.pli"));
    PLICfg->SetPreludeFilename(String("pre"));
    WriteFile("inc/pre.pli", " PRE\n");  // found on the second extension
    WriteFile("inc/m.cpy", " M\n");
    WriteFile("main.pli", " A INC\n");
    sink.answer = [](const lex& t) {
        return t.text == String("INC") ? Request(LexPair::IncludeMember, "M") : LexPair();
    };
    // A stack of item-tree nodes as the parse driver keeps it.
    std::vector<std::unique_ptr<ItemTree>> nodes;
    std::vector<ItemTree*> stack;
    Run(u"main.pli", [&](MacroConfiguration& conf) {
        conf.enterSourceItem = [&](SourceItem& item) {
            nodes.push_back(std::make_unique<ItemTree>(item));
            stack.push_back(nodes.back().get());
        };
        conf.currentItemTree = [&] { return stack.back(); };
        conf.leaveItemTree = [&] { stack.pop_back(); };
    });
    EXPECT_EQ(Dump(DeliveredBeforeEnd()), "50'' 18'PRE' 33' ' 51'' 18'A' 33' ' 18'INC' 18'M' 33' ' 33' '");
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(stack.size(), 1u);  // the main item stays
    auto fileOf = [](const ItemTree& node) { return static_cast<IncludeDescr*>(node.item.descr)->file; };
    EXPECT_EQ(FileTable->NameOf(fileOf(*nodes[1])), String("inc/pre.pli"));
    EXPECT_EQ(FileTable->NameOf(fileOf(*nodes[2])), String("inc/m.cpy"));
    EXPECT_EQ((*FileTable)[fileOf(*nodes[2]) - 1].GetKind(), String("PLIINCLUDE"));
    // Ids: main 0, prelude 1, member 2; the main item spans them all.
    EXPECT_EQ(std::make_pair(nodes[1]->item.firstId, nodes[2]->item.firstId), std::make_pair(1u, 2u));
    EXPECT_EQ(std::make_pair(nodes[0]->item.firstId, nodes[0]->item.lastId), std::make_pair(0u, 2u));
    for (auto& node : nodes) delete node->item.descr;
}

TEST_F(DIDAzivoDriver, ASecondRunSeesNothingOfTheFirst) {
    WriteFile("first.pli", "*PROCESS MARGINS(1,80);\nA!!B\n");
    WriteFile("second.pli", " C!!D\n");
    Run(u"first.pli");
    EXPECT_EQ(MessageNumbers(), std::vector<int>{5980});
    EXPECT_EQ(PLICfg->GetLeftinmargin(), 2);  // the PROCESS margins held for that run only
    ErrorTable->Reset();
    sink.delivered.clear();
    Run(u"second.pli");
    EXPECT_EQ(MessageNumbers(), std::vector<int>{5980});  // "!" is learned again
    EXPECT_EQ(Dump(DeliveredBeforeEnd()), "18'C' 7'!!' 18'D' 33' '");
}

TEST_F(DIDAzivoDriver, ForcedMacroTextsRunBeforeTheProgram) {
    ASSERT_TRUE(Legacy.LoadFromString(String(
        "<Legacy><VAZ><ForcedMacros><M Name='limit'><Code>%DCL LIMIT FIXED;\n%LIMIT = 40;</Code></M>"
        "<M Name='other' ReplaceWith='x'/></ForcedMacros></VAZ></Legacy>")));
    WriteFile("forced.pli", " X = LIMIT;\n");
    Run(u"forced.pli");
    Legacy = Tag();  // the shipped document is read again on demand
    EXPECT_TRUE(MessageNumbers().empty());
    // The text's line end is a blank; the declared value replaces the name.
    EXPECT_EQ(Dump(DeliveredBeforeEnd()), "33'\\n' 18'X' 33' ' 11'=' 33' ' 33'      ' 20'40' 40';' 33' '");
}

}  // namespace
