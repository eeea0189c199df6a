// The generator frame: comment step, keyword rule, son and list rules,
// header rules, statement prefix, prosyntheses and their written mark, the
// shared tests, recorded through RecordingOut.
#include "NodeTestSupport.h"

#include "VAZ/Generation/GenSink.h"
#include "VAZ/Generation/GenTrace.h"
#include "VAZ/Generation/RecordingOut.h"

#include "baselib/Check.h"

#include <vector>

namespace {

// Drives the generators through a recorder and compares compact logs: "<2" opens a construct of
// level 2 and ">" closes it, a bare word has no source token, "=" marks one with its token and "+"
// a changed one. Text and Header start a new pass on each call, so nothing recorded carries over.
// What does last between calls is the written mark inside a prosynthesis and the hooks for failed
// checks and traces, so the tests reset or restore these themselves. P is the text expected from
// sons that have no generator.
const std::string P = PlaceholderComment().ToConstChar();

// The writer type matters only to generators that treat layout writers differently; the dominant
// column test passes KeepLayout for that.
std::string Text(CNode& node, OutText::GeneratorType type = OutText::Plain) {
    RecordingOut out(type);
    GenerateText(node, out);
    return out.Log();
}
std::string Header(CNode& node) { return GenerateHeader(node).ToConstChar(); }

class GenFrameTest : public NodeTest {
protected:
    static CpliNode* At(int line, int column) {
        auto* node = new CpliDefineNode();  // writes the placeholder
        node->SetNodeStart(FileCoordinate(0, line, column));
        return node;
    }
    // Makes a new reference on each call; two statements share one only when the same NodeRef is
    // handed to both.
    static NodeRef* Ref(CNode* node) { return new NodeRef(node); }
};

TEST_F(GenFrameTest, ClassesWithoutGeneratorWriteThePlaceholder) {
    CpliNode node;
    EXPECT_EQ(Text(node), P);
    EXPECT_EQ(Header(node), " " + P);
    EXPECT_EQ(P, "/* construct not regenerated*/");
}

TEST_F(GenFrameTest, CommentStepWritesFlaggedCommentsOnceBeforeTheNode) {
    CpliNode node;
    node.AddComment(new CComment(u"hidden", {}, {}, false));
    node.AddComment(new CComment(u"shown", {}, {}, true));
    node.AddComment(new CComment(u" also ", {}, {}, true));
    // The unflagged comment is left out, the others keep their order and inner blanks, and each is
    // followed by a forced new line.
    EXPECT_EQ(Text(node), "\"/*shown*/\" nl \"/* also */\" nl " + P);
    EXPECT_EQ(Header(node), " " + P);  // headers carry no comments

    // A statement's comments come before its Begin, once, although its
    // description runs the statement base part too.
    CpliCallStatement call;
    call.AddComment(new CComment(u"c", {}, {}, true));
    EXPECT_EQ(Text(call), "\"/*c*/\" nl <2 CALL ; >");
}

TEST_F(GenFrameTest, KeywordRule) {
    struct Case {
        bool present, changed;
        const char* text;
    };
    // Without a present key the changed flag has no effect: the first case sets it and still
    // expects a bare CALL.
    const Case cases[] = {{false, true, "CALL"}, {true, false, "=CALL"}, {true, true, "+CALL"}};
    for (const Case& c : cases) {
        CpliCallStatement call;
        call.Key = KeyLex(FileCoordinate(2, 4, 6), FileCoordinate(2, 4, 9), 7);
        call.Key.SetPresent(c.present);
        call.Key.SetChanged(c.changed);
        RecordingOut out;
        GenerateText(call, out);
        EXPECT_EQ(out.Log(), std::string("<2 ") + c.text + " ; >");
        // Call 0 is the statement's Begin, so the keyword is call 1.
        const RecordingOut::Call& keyword = out.Calls()[1];
        EXPECT_EQ(keyword.hasToken, c.present);
        if (c.present) {
            EXPECT_EQ(int(keyword.token.kind), 18);
            EXPECT_EQ(keyword.token.text.ToConstChar(), "CALL");
            EXPECT_EQ(keyword.token.id, 7);
            EXPECT_EQ(keyword.token.start.ToFC(), FileCoordinate(2, 4, 6));
            EXPECT_EQ(keyword.token.stop.ToFC(), FileCoordinate(2, 4, 9));
        }
        EXPECT_EQ(Header(call), " CALL");  // whatever the key says
    }
}

TEST_F(GenFrameTest, NodeKeywordCarriesTheNodeRange) {
    CpliNode node;
    node.SetNodeStart(FileCoordinate(3, 1, 2));
    node.SetNodeEnd(FileCoordinate(3, 5, 0));
    const KeyLex key = NodeKeyLex(node);
    // Present and changed together are what make the keyword log as "+END" below.
    EXPECT_TRUE(key.Present());
    EXPECT_TRUE(key.Changed());
    EXPECT_EQ(key.Id(), 3);
    RecordingOut out;
    WithTextSink(out, [&](GenSink& g) { g.NodeKeyword(u"END", node); });
    EXPECT_EQ(out.Log(), "+END");
    // Nothing opened a construct on this sink, so here the keyword is call 0.
    EXPECT_EQ(out.Calls()[0].token.stop.ToFC(), FileCoordinate(3, 5, 0));
}

TEST_F(GenFrameTest, StatementPrefixWritesLabelsAndConditionPrefixesInOrder) {
    CpliCallStatement call;
    auto* marks = new CSequence();
    marks->AddNext(new CpliLabel());
    // A hole in the list must be passed over without leaving a stray blank or separator.
    marks->AddNext(nullptr);
    marks->AddNext(new CpliCondition(CpliCondition::ctZERODIVIDE));
    marks->AddNext(new CpliLabel());
    call.SetLabelMarks(marks);
    // Only the condition gets brackets and a colon around it; its name counts as changed, hence
    // the "+".
    EXPECT_EQ(Text(call), "<2 " + P + " ( <1 +ZERODIVIDE > ): " + P + " CALL ; >");
    const std::string label = "  " + P;  // " " + the label's header " " + P
    EXPECT_EQ(Header(call), label + " (  ZERODIVIDE ):" + label + " CALL");

    CpliCallStatement bare;
    EXPECT_EQ(Header(bare), " CALL");
}

// A loaded tree may hold a link back at an enclosing node: the text and the
// header end, with one failed check per return to the node.
TEST_F(GenFrameTest, ANodeReachedAgainThroughItsSonsIsWrittenOnce) {
    // The statement is an entry of its own label list, so writing its prefix leads straight back
    // to it.
    auto* call = new CpliCallStatement();
    auto* marks = new CSequence();
    marks->AddNext(call);
    call->SetLabelMarks(marks);
    std::vector<std::string> checks;
    // The sink is shared state and this one captures a local vector, so the previous sink must be
    // put back before the test ends.
    const AssertSink previous = SetAssertSink([&](const char* path, int) { checks.emplace_back(path); });
    EXPECT_EQ(Text(*call), "<2 " + P + " CALL ; >");
    EXPECT_EQ(Header(*call), "  " + P + " CALL");
    EXPECT_EQ(Text(*call), "<2 " + P + " CALL ; >");  // nothing left behind by a pass
    SetAssertSink(previous);
    // Three passes with one return each: text, header, text. The header pass reports under the
    // same path as the text.
    EXPECT_EQ(checks, std::vector<std::string>(3, "VAZ\\Generation\\GenText"));
}

TEST_F(GenFrameTest, LayoutWritersAreToldTheLabelsDominantColumn) {
    CpliCallStatement call;
    auto* marks = new CSequence();
    // Column 5 occurs twice and 9 once, so 5 is the column expected once a pass is running.
    for (int column : {5, 9, 5}) marks->AddNext(At(0, column));
    call.SetLabelMarks(marks);
    const std::string labels = P + " " + P + " " + P;
    EXPECT_EQ(Text(call), "<2 " + labels + " CALL ; >");  // plain: never told
    EXPECT_EQ(Text(call, OutText::KeepLayout), "<2 off(-1) " + labels + " CALL ; >");  // no pass running
    // The columns are only worked out while such an object lives: the same call gives off(-1)
    // before this line and off(5) after it.
    DominantColumnPass pass;
    EXPECT_EQ(Text(call, OutText::KeepLayout), "<2 off(5) " + labels + " CALL ; >");

    CpliCallStatement none;
    none.SetLabelMarks(new CSequence());
    EXPECT_EQ(Text(none, OutText::KeepLayout), "<2 CALL ; >");  // an empty list tells nothing
}

TEST_F(GenFrameTest, DominantColumn) {
    struct Case {
        std::vector<int> columns;  // -1: no position
        int expected;
    };
    // The most frequent column wins, as 5 does in 5, 5, 9. The tie of 9 and 5 goes to 5. Entries
    // without a position have no vote, so 7 wins over two of them, and with no votes at all the
    // result is -1.
    const Case cases[] = {
        {{5, 5, 9}, 5}, {{1, 1, 5}, 1}, {{9, 5}, 5}, {{7, -1, -1}, 7}, {{-1, -1}, -1}, {{}, -1},
    };
    DominantColumnPass pass;
    for (const Case& c : cases) {
        auto* list = new CSequence();
        for (int column : c.columns) {
            CpliNode* item = At(3, column);
            // At has already set a start with column -1; it is replaced by the real "no position"
            // value.
            if (column < 0) item->SetNodeStart(FileCoordinate::None());
            list->AddNext(item);
        }
        EXPECT_EQ(DominantColumn(list), c.expected);
    }
    {
        DominantColumnPass inner;  // a nested pass keeps the map
    }
    auto* list = new CSequence(At(0, 4));
    // Asked after the inner pass has ended: an answer of 4 shows that its end did not close the
    // outer one.
    EXPECT_EQ(DominantColumn(list), 4);
}

// A plain TEST has no fixture behind it, so it registers the node classes and opens an arena
// itself before making nodes. The node has column 4, which a running pass would return.
TEST(GenFrameNoPass, DominantColumnOutsideAPassIsMinusOne) {
    RegisterNodeFamily();
    NodeArena arena;
    NodeArena::Scope scope(arena);
    auto* node = new CpliNode();
    node->SetNodeStart(FileCoordinate(0, 1, 4));
    EXPECT_EQ(DominantColumn(new CSequence(node)), -1);
}

TEST_F(GenFrameTest, IsEmptySequence) {
    EXPECT_TRUE(IsEmptySequence(nullptr));
    EXPECT_TRUE(IsEmptySequence(new CSequence()));
    auto* holes = new CSequence();
    holes->AddNext(nullptr);
    // Emptiness is judged through all levels: a list holding only holes and empty lists is empty,
    // while one real node at any depth is enough to make it non-empty.
    holes->AddNext(new CSequence(new CSequence()));
    EXPECT_TRUE(IsEmptySequence(holes));
    EXPECT_FALSE(IsEmptySequence(new CSequence(new CpliNode())));
    EXPECT_FALSE(IsEmptySequence(new CSequence(new CSequence(new CpliNode()))));
    // A node that is not a sequence counts as content.
    EXPECT_FALSE(IsEmptySequence(new CpliNode()));
}

TEST_F(GenFrameTest, ListRuleSkipsEmptyAndOmittedEntriesWithTheirSeparators) {
    auto* list = new CSequence();
    list->AddNext(new CpliNode());
    list->AddNext(nullptr);
    CpliNode* omitted = new CpliNode();
    // The attribute is what the list rule looks at; the node is otherwise like its neighbours.
    omitted->SetAttribute(kOmittedAttribute);
    list->AddNext(omitted);
    list->AddNext(new CpliNode());
    struct Case {
        Omitted omitted;
        std::string text, header;
    };
    // Of the four entries the null one is dropped in both modes. Skipped leaves two items and one
    // comma, Written three items and two commas.
    const Case cases[] = {
        {Omitted::Skipped, P + " , " + P, "  " + P + " ,  " + P},
        {Omitted::Written, P + " , " + P + " , " + P, "  " + P + " ,  " + P + " ,  " + P},
    };
    for (const Case& c : cases) {
        RecordingOut out;
        WithTextSink(out, [&](GenSink& g) { g.List(list, ListItems::Nodes, c.omitted); });
        EXPECT_EQ(out.Log(), c.text);
        EXPECT_EQ(WithHeaderSink([&](GenSink& g) { g.List(list, ListItems::Nodes, c.omitted); }).ToConstChar(),
                  c.header);
    }
    // The ALLOCATE list writes omitted items (its class does not skip them).
    CpliAllocate allocate;
    allocate.SetAllocates(list);
    EXPECT_EQ(Text(allocate), "<2 ALLOCATE " + P + " , " + P + " , " + P + " ; >");
    EXPECT_EQ(Header(allocate), " ALLOCATE  " + P + " ,  " + P + " ,  " + P);
    // A null list writes nothing, an entry of the wrong family is reported.
    ReportRecorder reports;
    RecordingOut out;
    WithTextSink(out, [&](GenSink& g) {
        g.List(nullptr);
        // A CpliNode is not an expression: it costs one report, yet the list goes on and P is
        // written.
        g.List(new CSequence(new CpliNode()), ListItems::Exprs);
    });
    EXPECT_EQ(out.Log(), P);
    EXPECT_EQ(reports.Take().size(), 1u);
}

TEST_F(GenFrameTest, SonRuleAndDirectSons) {
    CpliProgram program;
    // A son of an unexpected class yields the placeholder, so the output shows the gap.
    program.ProgramBlock.Set(new CSequence());  // no PL/I family
    EXPECT_EQ(Text(program), P);
    EXPECT_EQ(Header(program), " " + P);

    CpliCallStatement call;
    call.SetCall(new CpliCompExpr());
    EXPECT_EQ(Text(call), "<2 CALL " + P + " ; >");
    // One space before P, where list entries have two: the list adds a space to the one each
    // header already starts with, a direct son does not.
    EXPECT_EQ(Header(call), " CALL " + P);  // a direct son's header as it is

    RecordingOut out;
    WithTextSink(out, [](GenSink& g) {
        // Null sons write nothing, by either route; the single P in the log comes from the
        // explicit Placeholder call.
        g.Son(nullptr);
        g.Direct(static_cast<CpliExpr*>(nullptr));
        g.Placeholder();
    });
    EXPECT_EQ(out.Log(), P);
}

TEST_F(GenFrameTest, NamedBranchesDifferBetweenTextAndHeader) {
    CpliNode node;
    const auto walk = [&](GenSink& g) {
        // True on a text sink, which ends the walk there with an empty log. A header sink gets
        // false and goes on, but ignores TextOnly, the semicolon, the structure calls and OnText,
        // leaving " A H".
        if (g.TextOmits(true)) return;
        g.Text(u"A");
        g.TextOnly(u"X");
        g.Semicolon(KeyLex());
        g.Begin(ConstrLevel::Phrase, node);
        g.Back();
        g.Drop();
        g.ForceNewLine();
        g.End();
        g.OnHeader([](std::u16string& h) { h += u" H"; });
        g.OnText([](OutText& o) { o.Out(u"T"); });
    };
    RecordingOut out;
    WithTextSink(out, walk);
    EXPECT_EQ(out.Log(), "");
    EXPECT_EQ(WithHeaderSink(walk).ToConstChar(), " A H");
    RecordingOut all;
    WithTextSink(all, [&](GenSink& g) {
        EXPECT_FALSE(g.TextOmits(false));
        g.Semicolon(KeyLex());
        g.Begin(ConstrLevel::Paragraph, node);
        g.Back();
        g.Drop();
        g.ForceNewLine();
        g.End();
        g.OnText([](OutText& o) { o.Out(u"T"); });
        g.TextOnly(u"X");
    });
    // "<drop" is the entry for Drop, not the opening of a construct; the only construct here is
    // "<3" up to ">".
    EXPECT_EQ(all.Log(), "; <3 back <drop nl > T X");
}

// Records what the generators hand the trace hooks.
class RecordingTracer final : public GenTracer {
public:
    // The object installs itself and its destructor sets the hook to null, not to an earlier
    // tracer, so two of them must not be nested.
    RecordingTracer() { SetGenTracer(this); }
    ~RecordingTracer() override { SetGenTracer(nullptr); }
    void Header(const String& text) override { nodes.emplace_back(text.ToConstChar()); }
    void Text(const String& text) override { texts.emplace_back(text.ToConstChar()); }
    std::vector<std::string> nodes, texts;
};

TEST_F(GenFrameTest, TraceHooksSeeEveryGeneratorAndEveryPlainText) {
    CpliCallStatement call;
    call.SetCall(new CpliCompExpr());
    call.AddComment(new CComment(u"c", {}, {}, true));
    // The son's pair lies inside its parent's, and the text and the header pass are both expected
    // to give this same sequence.
    const std::vector<std::string> nesting = {"Begin Node pliCallStatement\n", "Begin Node pliCompExpr\n",
                                              "End   Node pliCompExpr\n", "End   Node pliCallStatement\n"};
    {
        RecordingTracer trace;
        RecordingOut out;
        GenerateText(call, out);
        EXPECT_EQ(out.Log(), "\"/*c*/\" nl <2 CALL " + P + " ; >");
        EXPECT_EQ(trace.nodes, nesting);
        // Plain texts only: not the comment, a lexeme or the structure.
        EXPECT_EQ(trace.texts, (std::vector<std::string>{"CALL", P, ";"}));

        // One recorder serves both passes, so the text pass must be emptied out before the header
        // is traced.
        trace.nodes.clear();
        trace.texts.clear();
        EXPECT_EQ(Header(call), " CALL " + P);
        EXPECT_EQ(trace.nodes, nesting);
        EXPECT_TRUE(trace.texts.empty());
    }
    // The inner block has ended and taken the tracer with it.
    EXPECT_FALSE(GenTraceOn());
    EXPECT_EQ(Text(call), "\"/*c*/\" nl <2 CALL " + P + " ; >");  // the output never changes
}

class GenProsynthesisTest : public GenFrameTest {
protected:
    // A multiple assignment "A, B = C;" as the parser keeps it: one
    // prosynthesis shared by the statements made from it.
    CpliAssnProsynthesis* Shared() {
        auto* pros = new CpliAssnProsynthesis();
        // Two targets and one source, none with a generator, give "P , P = P" in the text.
        for (int k = 0; k < 2; ++k) pros->Lefts->AddToTail(Ref(new CpliCompExpr()));
        pros->SetRight(Ref(new CpliCompExpr()));
        return pros;
    }
    // Takes the reference, not the prosynthesis, so that a caller can give several statements the
    // very same one.
    static CpliCallStatement* StatementFor(NodeRef* slot) {
        auto* statement = new CpliCallStatement();
        statement->SetProsynthesis(slot);
        return statement;
    }
};

TEST_F(GenProsynthesisTest, SharedProsynthesisIsWrittenOncePerPass) {
    NodeRef* slot = Ref(Shared());
    CpliCallStatement* first = StatementFor(slot);
    CpliCallStatement* second = StatementFor(slot);
    auto* program = new CSequence();
    program->AddNext(first);
    // The second statement sits one list deeper, so a reset has to walk into nested lists to serve
    // the whole program.
    program->AddNext(new CSequence(second));

    const std::string written = "<2 " + P + " , " + P + " = " + P + " ; >";
    EXPECT_EQ(Text(*first), written);  // no Begin, labels or CALL of the statement
    // The mark is kept in the shared prosynthesis, not in the statement: writing the first
    // statement silences the second.
    EXPECT_EQ(Text(*second), "");
    // After a reset whichever statement comes first does the writing. The order is turned round
    // here, so now the second has the text and the first is empty.
    ResetProsyntheses(program);
    EXPECT_EQ(Text(*second), written);
    EXPECT_EQ(Text(*first), "");

    // A header uses the prosynthesis up as the text does.
    ResetProsyntheses(program);
    // The leading " " is the statement's own; the rest is the header of the prosynthesis.
    EXPECT_EQ(Header(*first), " " + ("  " + P + " ,  " + P + " =  " + P));
    EXPECT_EQ(Header(*second), " ");
    EXPECT_EQ(Text(*first), "");
}

TEST_F(GenProsynthesisTest, AStatementWithAProsynthesisWritesOnlyIt) {
    auto* plain = new CpliProsynthesis();
    plain->AddComment(new CComment(u"p", {}, {}, true));
    CpliCallStatement* call = StatementFor(Ref(plain));
    // The label would log as P; its absence below shows that the prefix is left out along with the
    // statement.
    call->SetLabelMarks(new CSequence(new CpliLabel()));
    EXPECT_EQ(Text(*call), "\"/*p*/\" nl");
    EXPECT_EQ(Header(*call), " ");

    // An empty reference, or one to a node of another class, is not a prosynthesis.
    CpliCallStatement* empty = StatementFor(Ref(nullptr));
    EXPECT_EQ(Text(*empty), "<2 CALL ; >");
}

TEST_F(GenProsynthesisTest, BySuffixAndMissingTargetsAreHandled) {
    CpliAssnProsynthesis* pros = Shared();
    pros->By = KeyLex(FileCoordinate(0, 1, 1), FileCoordinate(0, 1, 2), 4);
    // The suffix is one lexeme with three blanks inside, written after a comma of its own. Its key
    // is present and unchanged, hence the "=".
    EXPECT_EQ(Text(*pros), "<2 " + P + " , " + P + " = " + P + " , =BY   NAME ; >");
    // Writing a prosynthesis directly marks it too, so without this the header would find it used
    // up.
    pros->genMark = 0;
    EXPECT_EQ(Header(*pros), "  " + P + " ,  " + P + " =  " + P + " , BY   NAME");

    ReportRecorder reports;
    auto* broken = new CpliAssnProsynthesis();
    broken->Lefts = nullptr;
    // With no target list and no source, the equals sign and the semicolon are still written.
    EXPECT_EQ(Text(*broken), "<2 = ; >");
    broken->genMark = 0;
    EXPECT_EQ(Header(*broken), " =");
    // One report from each generator, compared by path and number, so a change to either number
    // there has to be made here as well.
    EXPECT_EQ(reports.Take(), (std::vector<Report>{{"VAZ\\Generation\\GenText", 820}, {"VAZ\\Generation\\GenHeader", 530}}));
}

TEST_F(GenProsynthesisTest, ResetAndDropProsyntheses) {
    // A null root must be accepted by both walks.
    ResetProsyntheses(nullptr);
    DropProsyntheses(nullptr);

    CpliAssnProsynthesis* outer = Shared();
    CpliAssnProsynthesis* deep = Shared();
    CpliCallStatement* direct = StatementFor(Ref(outer));
    CpliCallStatement* nested = StatementFor(Ref(deep));
    auto* root = new CSequence();
    root->AddNext(direct);
    root->AddNext(new CSequence(nested));
    // Marked by hand, as if both had been written already, to let the walk below show which marks
    // it clears.
    outer->genMark = deep->genMark = kWrittenMark;

    DropProsyntheses(root);
    EXPECT_EQ(direct->Prosynthesis->Get(), nullptr);  // a direct son loses it
    EXPECT_EQ(nested->Prosynthesis->Get(), deep);      // deeper ones keep it...
    EXPECT_EQ(deep->genMark, 0);                       // ...with the mark cleared
    // With its prosynthesis gone the statement is written as an ordinary CALL again.
    EXPECT_EQ(Text(*direct), "<2 CALL ; >");

    // Shared sons and cycles are walked once.
    auto* cycle = new CSequence();
    cycle->AddNext(nested);
    // The list contains itself: a walk that did not remember where it had been would not return.
    cycle->AddNext(cycle);
    // Set again because the drop above has cleared it.
    deep->genMark = kWrittenMark;
    ResetProsyntheses(cycle);
    EXPECT_EQ(deep->genMark, 0);
}

TEST_F(GenProsynthesisTest, AProgramPassResetsTheMarks) {
    CpliAssnProsynthesis* pros = Shared();
    pros->genMark = kWrittenMark;
    // The program block writes its procedures only.
    auto* procedure = new CpliProcedure();
    procedure->GetBody()->AddNext(StatementFor(Ref(pros)));
    auto* block = new CpliProgramBlock();
    block->GetBody()->AddNext(procedure);
    CpliProgram program;
    program.SetProgramBlock(block);
    RecordingOut out;
    // The program's own method is called instead of the helper, since it is the start of a program
    // pass that must clear old marks. With the mark left in place the log would hold no " = ".
    program.GenText(out);
    // Marked before the pass, written in it all the same.
    EXPECT_NE(out.Log().find(" = "), std::string::npos) << out.Log();
    pros->genMark = kWrittenMark;
    program.GenHeader();
    // The mark was set just before the call, so a zero shows that the header pass resets as well.
    EXPECT_EQ(pros->genMark, 0);
}

TEST_F(GenFrameTest, SharedTests) {
    CpliNode node;
    // None of the four tests may hold on a new node; once all four attributes are set, each has
    // to.
    EXPECT_FALSE(IsOmittedNode(&node) || IsSyntheticNode(&node) || IsImplicitNode(&node) || IsEmbeddedGenerated(&node));
    for (int bit : {kOmittedAttribute, kSyntheticAttribute, kImplicitAttribute, kEmbeddedGeneratedAttribute})
        node.SetAttribute(bit);
    EXPECT_TRUE(IsOmittedNode(&node) && IsSyntheticNode(&node) && IsImplicitNode(&node) && IsEmbeddedGenerated(&node));

    CpliEntryConstructor entry;
    EXPECT_FALSE(HasEntryOptions(&entry));
    // LIMITED does not count as an entry option, so the answer stays false until LINKAGE is set.
    entry.EditKeyLimited().SetPresent(true);  // not one of the seven
    EXPECT_FALSE(HasEntryOptions(&entry));
    entry.EditKeyLinkage().SetPresent(true);
    EXPECT_TRUE(HasEntryOptions(&entry));

    const lex token = MakeKeywordLex(KeyLex(FileCoordinate(1, 2, 3), FileCoordinate(1, 2, 5), -1), u"DO");
    // An id of -1 is handed on as it is.
    EXPECT_EQ(token.id, -1);
    EXPECT_EQ(token.start.Filenum(), 2);
}

TEST(RecordingOutTest, LogsEveryCallCompactly) {
    RecordingOut out(OutText::KeepLayout);
    lex token(lextype(18), String(u"DO"), Pos(), Pos());
    out.Open();
    out.Begin(ConstrLevel::Paragraph, {}, {});
    out.Out(u"A");
    out.Out(token);
    // Text given along with a token logs as changed, "+B", whereas the token alone gives its own
    // text, "=DO".
    out.Out(u"B", token);
    // The line break is logged as a backslash and an n, which keeps the log on one line.
    out.OutString(u"/*x\ny*/");
    out.GroupBegin(token);
    out.GroupEnd();
    out.SetUnordered();
    out.ResetUnordered();
    out.SetCurrentOffset(3);
    out.ResetCurrentOffset();
    out.Drop();
    out.Back();
    out.ForceNewLine();
    out.End();
    out.Append();
    out.Close();
    EXPECT_EQ(out.Log(),
              "open <3 A =DO +B \"/*x\\ny*/\" group(=DO )group unordered( )unordered off(3) off() <drop back nl > "
              "append close");
    // Open is call 0 and Begin call 1, so the first word is call 2.
    EXPECT_EQ(out.Calls()[2].text.ToConstChar(), "A");
}

}  // namespace
