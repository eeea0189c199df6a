/*
 * Parses short PL/I sources and checks the statements, messages, program status and return code
 * that result. Most tests go through the ParseTest fixture, whose Parse call replaces the program,
 * the messages and the output of the call before it. The block tests leave the parser out: they
 * open groups by hand and call CloseBlocks, which tells its caller through a thrown EndInfo which
 * group has ended. The last test replaces the semantic passes with small functions of its own to
 * see when each one runs. Open blocks, passes, configuration and return code are global, so the
 * fixtures set them up and restore what they replaced.
 */
#include "ParseTestSupport.h"

#include "PliParse/Block.h"
#include "PliParse/Diagnostics.h"
#include "baselib/Erd.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// No statements give an empty string, which is how the case tables say that a source leaves
// nothing behind.
std::string ClassesOf(const std::vector<CNode*>& nodes) {
    std::string out;
    for (const CNode* node : nodes) out += std::string(out.empty() ? "" : " ") + node->Name();
    return out;
}

// Anything but an identifier gives "?", so a wrong node shows up as a failed comparison and not as
// a null access.
std::string NameOf(const CNode* expression) {
    const auto* name = NodeIf<CpliIdentifier>(expression);
    return name ? name->Repr.ToConstChar() : "?";
}

using StatementDispatch = ParseTest;

// Keywords are not reserved: a statement that no keyword reading accepts is
// an assignment, and the failed readings leave no messages behind.
TEST_F(StatementDispatch, ReadsStatementsThatNoKeywordAccepts) {
    // A message does not always cost the statement: L(1.5) is reported with 5683 and the empty
    // statement stays, while L(I) is reported with 5704 and nothing is left.
    struct Case {
        const char* source;
        const char* classes;
        std::vector<int> messages;  // beyond the program-level warnings
    } cases[] = {
        {"IF = 1;", "pliAssignment", {}},
        {"CALL = 2;", "pliAssignment", {}},
        {"END = 3;", "pliAssignment", {}},
        {";", "pliEmpty", {}},
        {"L: ;", "pliEmpty", {}},
        {"L(-1): ;", "pliEmpty", {}},
        {"L(+2): L(3): ;", "pliEmpty", {}},
        {"L(1.5): ;", "pliEmpty", {5683}},
        {"L(I): ;", "", {5704}},
        {"A = B Z;", "", {5702}},
        {"A B;", "", {5704}},
        {"A = B, BY NAM;", "", {5703}},
    };
    for (const Case& c : cases) {
        Parse(c.source);
        EXPECT_EQ(ClassesOf(Written()), c.classes) << c.source;
        std::vector<int> errors;
        // Loose statements bring program-level warnings of their own, such as 5827; they are left
        // out so that a case lists only what its statement causes.
        for (int n : Numbers())
            if (n != 5827 && n != 5822) errors.push_back(n);
        EXPECT_EQ(errors, c.messages) << c.source;
    }
}

TEST_F(StatementDispatch, ReadsByNameInBothSpellings) {
    for (const char* source : {"A = B, BY NAME;", "A = B, BYNAME;"}) {
        Parse(source);
        const auto written = Written();
        ASSERT_EQ(written.size(), 1u) << source;
        auto* assignment = NodeIf<CpliAssignment>(written[0]);
        ASSERT_NE(assignment, nullptr) << source;
        EXPECT_TRUE(assignment->by_name) << source;
        // The BY keyword is recorded for the one-word spelling too, so code working on the node
        // need not know which form was written.
        EXPECT_TRUE(assignment->GetBy().Present()) << source;
    }
}

// A multiple assignment shares one written form; a source that may change
// between the assignments goes through a temporary first.
TEST_F(StatementDispatch, SplitsMultipleAssignments) {
    Parse("A, B = 0;");
    auto written = Written();
    ASSERT_EQ(ClassesOf(written), "pliAssignment pliAssignment");
    auto* first = NodeIf<CpliAssignment>(written[0]);
    auto* second = NodeIf<CpliAssignment>(written[1]);
    EXPECT_EQ(NameOf(first->GetDest()), "A");
    EXPECT_EQ(NameOf(second->GetDest()), "B");
    // The constant cannot change between the two assignments, so both refer to the same node
    // instead of a copy.
    EXPECT_EQ(first->GetSrc(), second->GetSrc());
    auto* form = NodeIf<CpliAssnProsynthesis>(first->GetProsynthesis());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form, second->GetProsynthesis());
    EXPECT_EQ(form->GetLefts()->Count(), 2);
    EXPECT_EQ(form->GetRight(), first->GetSrc());

    // A call of EMPTY, with or without parentheses, and a plain variable need no temporary either:
    // exactly two assignments come out, with no DECLARE before them.
    for (const char* stable : {"A, B = EMPTY();", "A, B = EMPTY;", "A, B = X;"}) {
        Parse(stable);
        EXPECT_EQ(ClassesOf(Written()), "pliAssignment pliAssignment") << stable;
    }

    // F(X) could give another value on a second call, so it must run once, into the temporary. The
    // label moves to the first generated statement, so a jump to L passes through the call again.
    Parse("L: A, B = F(X);");
    std::vector<CNode*> all;
    for (CSeqIterator it(Statements()); it; ++it) all.push_back(*it);
    // entry, DECLARE _n, _n = F(X), A = _n, B = _n, END
    ASSERT_EQ(all.size(), 6u);
    auto* declare = NodeIf<CpliDeclareStatement>(all[1]);
    auto* temporary = NodeIf<CpliAssignment>(all[2]);
    ASSERT_NE(declare, nullptr);
    ASSERT_NE(temporary, nullptr);
    const std::string name = NameOf(temporary->GetDest());
    // rfind with position 0 can match only at the start, so this tests that the name begins with
    // an underscore.
    EXPECT_EQ(name.rfind('_', 0), 0u) << name;
    // Attribute 6 is also found on the generated main procedure and the generated END in the tests
    // below.
    EXPECT_TRUE(declare->GetAttribute(6) && declare->GetAttribute(4));
    EXPECT_NE(declare->GetLabelMarks(), nullptr) << "the labels go to the DECLARE";
    for (int i : {3, 4}) {
        auto* assignment = NodeIf<CpliAssignment>(all[std::size_t(i)]);
        ASSERT_NE(assignment, nullptr);
        EXPECT_EQ(NameOf(assignment->GetSrc()), name);
        EXPECT_NE(assignment->GetSrc(), temporary->GetDest()) << "each assignment has its own copy";
        EXPECT_EQ(assignment->GetLabelMarks(), nullptr);
    }

    Parse("A, B = X + 1; C, D = X + 2;");
    // Both statements stand in the same block, so equal names would declare one variable twice.
    std::vector<std::string> temporaries;
    for (CSeqIterator it(Statements()); it; ++it)
        if (auto* d = NodeIf<CpliDeclareStatement>(*it))
            temporaries.push_back(static_cast<CpliDeclare*>(d->GetVariables()->First()->Get())->Repr.ToConstChar());
    ASSERT_EQ(temporaries.size(), 2u);
    EXPECT_NE(temporaries[0], temporaries[1]);
}

TEST_F(StatementDispatch, ReadsLabelAndConditionPrefixesInOrder) {
    // Labels and conditions land in one list in the order written: a pliLabel for each label and a
    // CSequence for each parenthesised condition.
    Parse("L1: L2: (SIZE): (NOFOFL): X = 1;\nL(3): Y = 2;\n(SIZE) Z = 3;");
    const auto written = Written();
    // Only the first two statements are examined, so the count is a lower bound; the third source
    // line has a condition prefix without a colon.
    ASSERT_GE(written.size(), 2u);
    auto* first = NodeIf<CpliStatement>(written[0]);
    ASSERT_NE(first->GetLabelMarks(), nullptr);
    std::string kinds;
    for (CSeqIterator it(first->GetLabelMarks()); it; ++it) kinds += std::string((*it)->Name()) + " ";
    EXPECT_EQ(kinds, "pliLabel pliLabel CSequence CSequence ");
    auto* second = NodeIf<CpliStatement>(written[1]);
    ASSERT_NE(second->GetLabelMarks(), nullptr);
    auto* label = NodeIf<CpliLabel>(second->GetLabelMarks()->First()->Get());
    ASSERT_NE(label, nullptr);
    // The subscript is kept apart from the name, as text: L(3) gives "L" and "3".
    EXPECT_EQ(std::string(label->GetLabelName().ToConstChar()), "L");
    EXPECT_EQ(std::string(label->GetSubscript().ToConstChar()), "3");
}

// Constants of one kind and size share their registered type; another size
// gets its own.
TEST_F(StatementDispatch, ConstantsShareTheirTypes) {
    Parse("X = 1.5 + 2.5;\nY = 12.25 || 'AB' || 'CD' || 'EFG';");
    std::vector<const CpliConst*> constants;
    // A std::function, because the lambda has to call itself by name.
    std::function<void(const CNode*)> collect = [&](const CNode* node) {
        if (!node) return;
        if (node->IsKindOf(CpliConst::ClassMark())) constants.push_back(static_cast<const CpliConst*>(node));
        // Visits the sons in order and in depth, so the constants arrive as they stand in the
        // source: 0 to 2 are the numbers, 3 to 5 the strings.
        for (NodeRef* son = node->FirstSon(); son; son = son->Next()) collect(son->Get());
    };
    for (CNode* statement : Written()) collect(statement);
    ASSERT_EQ(constants.size(), 6u);
    auto type = [&](int k) { return constants[std::size_t(k)]->ExprType.Get(); };
    // Must come before the comparisons: two missing types would compare equal and look shared.
    for (int k = 0; k < 6; ++k) ASSERT_NE(type(k), nullptr) << k;
    EXPECT_EQ(type(0), type(1));  // 1.5 and 2.5
    EXPECT_NE(type(0), type(2));  // 12.25
    EXPECT_EQ(type(3), type(4));  // 'AB' and 'CD'
    EXPECT_NE(type(3), type(5));  // 'EFG'
}

TEST_F(StatementDispatch, ReadsGoToAsTwoWords) {
    Parse("GO X;");
    EXPECT_EQ(CountOf(5736), 1);
}

// Untrusted input cannot exhaust the stack: nesting beyond the bound fails
// the construct with one message; up to the bound it parses.
TEST_F(StatementDispatch, BoundsNesting) {
    // The depths are derived from the parser's own constant, so the cases follow when the bound
    // changes.
    const int bound = NestingGuard::kMaxNesting;
    auto lines = [](const std::string& text) {  // the fixture shifts every line by one column
        std::string out;
        // Cuts the text into lines of 60 characters. No token is split: "X = " lies within the
        // first line, and everything after it consists of one-character tokens.
        for (std::size_t at = 0; at < text.size(); at += 60) out += text.substr(at, 60) + "\n";
        return out;
    };
    auto parens = [&](int depth) { return lines("X = " + std::string(depth, '(') + "1" + std::string(depth, ')') + ";"); };
    auto minus = [&](int depth) { return lines("X = " + std::string(depth, '-') + "1;"); };
    auto groups = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "DO;\n";
        text += "X = 1;\n";
        for (int i = 0; i < depth; ++i) text += "END;\n";
        return text;
    };
    struct Case {
        const char* name;
        std::string source;
        bool bounded;
    } cases[] = {
        {"parentheses within the bound", parens(bound - 8), false},
        {"parentheses beyond it", parens(4 * bound), true},
        {"prefix operators beyond it", minus(4 * bound), true},
        {"groups within the bound", groups(bound / 2), false},
        {"groups beyond it", groups(2 * bound), true},
    };
    for (const Case& c : cases) {
        Parse(c.source);
        EXPECT_EQ(CountOf(5990) > 0, c.bounded) << c.name;
    }
}

// ---------------------------------------------------------------------------
// The program block

using ProgramBlock = ParseTest;

TEST_F(ProgramBlock, WrapsLooseStatementsInAMainProcedure) {
    Parse("");
    // An empty source has no loose statement, so there is neither a wrapping procedure nor the
    // warning about it.
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(program_->GetProgramBlock()->GetBody()->IsEmpty());

    // Said once for the program, at its first loose statement.
    Parse("X = 1;\nY = 2;");
    EXPECT_EQ(CountOf(5827), 1);
    // X is the first character of the source; the fixture's shift by one column puts it in column
    // 2.
    EXPECT_EQ(messages.front(), "5827 1:2");
    CSequence* top = program_->GetProgramBlock()->GetBody();
    ASSERT_EQ(top->Count(), 1);
    auto* main = NodeIf<CpliProcedure>(top->First()->Get());
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->GetAttribute(6));
    std::vector<CNode*> body;
    for (CSeqIterator it(main->GetBody()); it; ++it) body.push_back(*it);
    // The entry and the END are generated around the two written assignments, which both go into
    // the same procedure.
    EXPECT_EQ(ClassesOf(body), "pliEntry pliAssignment pliAssignment pliEnd");
    EXPECT_EQ(main->GetSubEntries()->Count(), 1);
    // A warning alone leaves the program's status good.
    EXPECT_EQ(program_->ParseStatus, CpliProgram::Good);
}

// Bodies hold statements only: a statement that stands for one file group
// (OPEN, CLOSE) is appended itself, also at program level and as a unit.
TEST_F(ProgramBlock, BodiesHoldStatementsOnly) {
    // The second source has CLOSE as the unit of an IF and an OPEN with two files, so both the
    // statement list and the THEN branch are covered.
    for (const char* source : {"OPEN FILE(F);", "IF X THEN CLOSE FILE(F);\nOPEN FILE(F), FILE(G);"}) {
        Parse(source);
        for (CSeqIterator it(Statements()); it; ++it) {
            EXPECT_TRUE((*it)->IsKindOf(CpliStatement::ClassMark())) << source << ": " << (*it)->Name();
            if (auto* decision = NodeIf<CpliIf>(*it)) {
                EXPECT_TRUE(NodeIf<CpliClose>(decision->GetThen())) << source;
            }
        }
    }
}

TEST_F(ProgramBlock, ReportsEndsThatCloseNothing) {
    // The first END closes the program block itself, the second finds no
    // open group at all.
    Parse("END;\nEND;");
    EXPECT_EQ(CountOf(5709), 2);
}

// ---------------------------------------------------------------------------
// Blocks and END matching, driven directly

class BlockStructure : public ::testing::Test {
protected:
    void SetUp() override {
        ResetBlocks();
        ResetDiagnostics();
        ErrorTable->Reset();
    }
    // The open blocks are known by their slots, which lie in the fixture's own sequence; the list
    // is emptied before that sequence is destroyed.
    void TearDown() override { ResetBlocks(); }

    // A DO group labelled `name` appended to `body` and opened.
    NodeRef* OpenGroup(CSequence& body, const char* name) {
        auto* group = new CpliDo();
        // The slot, not the group node, identifies an open block: OpenBlock takes it and EndInfo
        // hands it back as its target.
        NodeRef* slot = body.AddNext(group);
        auto* declaration = new CpliControlDeclare();
        // An END finds its group by this text, so it has to equal the name given to EndNaming.
        declaration->Repr = String(name);
        auto* label = new CpliLabel();
        label->SetDeclare(declaration);
        OpenBlock(slot, new CSequence(label), nullptr);
        return slot;
    }
    // A null name builds a plain END without a label.
    static CpliEnd* EndNaming(const char* name) {
        auto* end = new CpliEnd();
        if (name) {
            auto* label = new CpliIdentNode();
            label->Repr = String(name);
            end->SetLabel(label);
        }
        return end;
    }
    // The cast is unchecked, so pass only slots that came from OpenGroup.
    static const CpliDo* Group(NodeRef* slot) { return static_cast<const CpliDo*>(slot->Get()); }

    CSequence top;
};

TEST_F(BlockStructure, OneEndClosesEveryGroupUpToItsLabel) {
    NodeRef* a = OpenGroup(top, "A");
    NodeRef* b = OpenGroup(*static_cast<CpliDo*>(a->Get())->GetBody(), "B");
    CpliEnd* end = EndNaming("A");
    try {
        // A successful close does not return. It throws EndInfo naming the outermost group it
        // closed, here A, although B was the innermost one open.
        CloseBlocks(end, Pos());
        FAIL() << "no EndInfo";
    } catch (const EndInfo& closing) {
        EXPECT_EQ(closing.target, a);
    }
    // The written END goes to the group it names. B, closed on the way, receives an END of its own
    // that is marked as generated, so each group still ends in one.
    EXPECT_EQ(Group(a)->GetBody()->Last()->Get(), end);
    const CNode* generated = Group(b)->GetBody()->Last()->Get();
    EXPECT_TRUE(generated->IsKindOf(CpliEnd::ClassMark()) && generated != end && generated->GetAttribute(6));
    EXPECT_TRUE(ErrorTable->Messages().empty());
}

TEST_F(BlockStructure, UnknownOrMissingLabelsCloseTheInnermostGroup) {
    NodeRef* outer = OpenGroup(top, "L");
    NodeRef* inner = OpenGroup(*static_cast<CpliDo*>(outer->Get())->GetBody(), "L");
    // Same label twice: the inner group is found first.
    try {
        // Only the inner group is closed by this, and the outer one stays open for the next END.
        CloseBlocks(EndNaming("L"), Pos());
    } catch (const EndInfo& closing) {
        EXPECT_EQ(closing.target, inner);
    }
    try {
        // No open group has this label, so 5709 is reported and the END closes the innermost open
        // group, which by now is the outer one.
        CloseBlocks(EndNaming("NOPE"), Pos());
    } catch (const EndInfo& closing) {
        EXPECT_EQ(closing.target, outer);
    }
    ASSERT_EQ(ErrorTable->Messages().size(), 1u);
    EXPECT_EQ(ErrorTable->Messages()[0].number, 5709);
    // Nothing open any more: reported, not placed, nothing thrown (at an
    // END of its own: one position reports a message once).
    CloseBlocks(EndNaming(nullptr), Pos(1, Coord(0, 9, 2, 2)));
    EXPECT_EQ(ErrorTable->Messages().size(), 2u);
}

TEST_F(BlockStructure, ParametersBelongToTheirOwnGroupOnly) {
    NodeRef* procedure = top.AddNext(new CpliProcedure());
    lex keyword;
    OpenBlock(procedure, nullptr, &keyword);
    auto* parameters = new CSequence();
    auto* x = new CpliIdentifier();
    x->Repr = String("X");
    parameters->AddNext(x);
    // The names attach to the block that is open at this moment, so the procedure must be opened
    // first.
    RegisterParameters(parameters);
    EXPECT_TRUE(IsParameterName(String("X")));
    NodeRef* begin = static_cast<CpliProcedure*>(procedure->Get())->GetBody()->AddNext(new CpliBlock());
    OpenBlock(begin, nullptr, nullptr);
    // The lookup does not go outward: inside the BEGIN block, X is no longer taken for a parameter
    // of the procedure around it.
    EXPECT_FALSE(IsParameterName(String("X")));
    // This search does go outward, past the BEGIN block to the procedure, while CurrentBlock stays
    // with the innermost.
    EXPECT_EQ(CurrentProcedureBlock(), procedure);
    EXPECT_EQ(CurrentBlock(), begin);
}

// ---------------------------------------------------------------------------
// The pipeline's outcome

class PipelineOutcome : public ParseTest {
protected:
    void SetUp() override {
        ParseTest::SetUp();
        PLICfg->SetskipRoda(false);
        // The passes are global; the previous set is kept so that TearDown can put it back for
        // later tests.
        previous_ = SetSemanticPasses({Identify, Cast, Bind});
        bound = 0;
        failInTyping = false;
        Erd->SetReturnCode(0);
    }
    void TearDown() override {
        SetSemanticPasses(previous_);
        ParseTest::TearDown();
    }
    // The passes are handed over as plain functions, so these are static members, and the counter
    // and the fault switch they use have to be static too.
    static CpliProgram* Identify(CpliProgram* program) { return program; }
    static CpliProgram* Cast(CpliProgram* program) {
        // Fails in the second pass, after identification has run, which is how the critical case
        // gets its fault from a source without errors.
        if (failInTyping) throw std::runtime_error("fault");
        return program;
    }
    // Counts its calls and does nothing else; in the table below it is called exactly where the
    // program ends up Bad.
    static void Bind(CpliProgram*, const String&) { ++bound; }

    static inline int bound = 0;
    static inline bool failInTyping = false;
    SemanticPasses previous_;
};

TEST_F(PipelineOutcome, StatusReturnCodeAndBindingFollowTheMessages) {
    // Errors stop the passes unless parsing is relaxed; then they run and the return code is 1. A
    // fault inside a pass makes the program Bad with return code 2, even when relaxed.
    struct Case {
        const char* name;
        const char* source;
        bool relaxed;
        bool fault;
        CpliProgram::Status status;
        int returnCode;
        int bindings;
        bool passesRan;
    } cases[] = {
        {"clean", "X = 1;", false, false, CpliProgram::Good, 0, 0, true},
        {"errors", "A = B Z;", false, false, CpliProgram::Bad, 0, 1, false},
        {"errors, relaxed", "A = B Z;", true, false, CpliProgram::Relaxed, 1, 0, true},
        {"critical", "X = 1;", true, true, CpliProgram::Bad, 2, 1, true},
    };
    for (const Case& c : cases) {
        PLICfg->SetRelaxedParsing(c.relaxed);
        failInTyping = c.fault;
        // The counter and the return code would carry over from the previous case, so both start
        // again at zero.
        bound = 0;
        Erd->SetReturnCode(0);
        CpliProgram* program = Parse(c.source);
        // A program comes back even after errors or a fault; its status tells how it went.
        ASSERT_NE(program, nullptr) << c.name;
        EXPECT_EQ(program->ParseStatus, c.status) << c.name;
        EXPECT_EQ(Erd->GetReturnCode(), c.returnCode) << c.name;
        EXPECT_EQ(bound, c.bindings) << c.name;
        // The passes themselves leave no trace of having started, so the line printed in front of
        // them serves as the sign.
        EXPECT_EQ(output.find("Starting Identification") != std::string::npos, c.passesRan) << c.name;
    }
    // The output is that of the last case, whose pass threw: the exception ends as these two lines
    // and does not leave Parse.
    EXPECT_NE(output.find("internal error in pliparse\nInternal error in rarorer\n"), std::string::npos);
}

}  // namespace
