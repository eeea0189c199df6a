// Generators of expressions, statements, blocks, types, constructors,
// attribute lists, declarations, DEFAULT and DEFINE: each case a hand-built
// node with what it hands the writer (recorded) and its header.
#include "ProgramTestSupport.h"

#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/DeclareAttributes/AttributeTable.h"
#include "VAZ/Generation/GenSink.h"
#include "VAZ/Generation/RecordingOut.h"

#include <functional>
#include <tuple>

namespace {

// Expected wherever a node has no spelling of its own, such as a compound expression or an area
// type. It is taken from PlaceholderComment() so that the tests don't repeat its wording.
const std::string P = PlaceholderComment().ToConstChar();

// Generates a node into a fresh recorder and returns the log. In the log <n and > enclose a group,
// = marks a word written through an unchanged key and + one through a changed key, though some
// words written without a key carry + as well. The recorder is new each time but the node is not:
// constants rewrite their value and prosyntheses remember that they were written, so the order of
// calls on one node matters.
std::string Text(CNode& node, OutText::GeneratorType type = OutText::Plain) {
    RecordingOut out(type);
    GenerateText(node, out);
    return out.Log();
}
// The header is plain text without groups or key marks, so it can't show whether a key was
// changed.
std::string Header(CNode& node) { return GenerateHeader(node).ToConstChar(); }

// Makes a key that counts as present in the source. Many optional words below are written only
// when such a key is set, whatever their flag says; the coordinates matter less than SetPresent.
// Key() gives =FIXED in the log, Key(true) gives +15.
KeyLex Key(bool changed = false) {
    KeyLex key(FileCoordinate(0, 1, 2), FileCoordinate(0, 1, 5), 1);
    key.SetPresent(true);
    key.SetChanged(changed);
    return key;
}

// One row: a builder and the two results expected of its node. The builder is a function, so the
// node is made when its row runs and may use helpers or locals the test captured.
struct Case {
    const char* what;
    std::function<CNode*()> build;
    std::string text, header;
};

// Fixture with small builders for trees. A leaf passes its text through as <1 text >, so an
// expected string shows exactly where the parent places each operand, comma and bracket.
class GenClassesTest : public ProgramTest {
protected:
    // A leaf expression writing its own text (a constant without a type).
    static CpliConst* Leaf(const char* text) { return new CpliConst(String(text), TypeRef()); }
    // Wraps a node for members that hold a NodeRef, which is how two statements can share one
    // prosynthesis.
    static NodeRef* Ref(CNode* node) { return new NodeRef(node); }
    static CSequence* Seq(std::initializer_list<CNode*> nodes) {
        auto* seq = new CSequence();
        // Null entries are handed on as they are, so that rows can check lists with holes in them.
        for (CNode* node : nodes) seq->AddNext(node);
        return seq;
    }
    // Marks the node and returns it, so that it can stand inline in a Seq list. List generators
    // must skip it together with its comma.
    static CNode* Omitted(CNode* node) {
        node->SetAttribute(kOmittedAttribute);
        return node;
    }
    // Sets the values of the type but none of its keys. A type built this way alone therefore
    // writes no keyword; rows add the keys they want to see.
    CpliArithmetic* Arithmetic(bool fixed, bool decimal, int precision = 5, int scale = 0) {
        auto* type = new CpliArithmetic();
        type->fixed = fixed;
        type->decimal = decimal;
        type->precision = precision;
        // A negative scale is stored as its unsigned wrap, -2 as 4294967294 with 32 bits, and the
        // header must still show ( 7 , -2 ).
        type->scale = unsigned(scale);
        return type;
    }
    // Checks each row's text first and then the header of the same node, so the header is taken
    // from a node that generation has already gone through. The row's name is added to a failure.
    static void Run(const Case* cases, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) {
            const Case& c = cases[k];
            CNode* node = c.build();
            EXPECT_EQ(Text(*node), c.text) << c.what;
            EXPECT_EQ(Header(*node), c.header) << c.what;
        }
    }
    // Deduces the row count from the array, so a table can grow without a number to keep in step.
    template <std::size_t N>
    static void Run(const Case (&cases)[N]) {
        Run(cases, N);
    }
};

// ---------------------------------------------------------------------------
TEST_F(GenClassesTest, Expressions) {
    const Case cases[] = {
        {"binary operator", [] { return new CpliBinaryOp(CpliBinaryOp::Plus, Leaf("1"), Leaf("2")); },
         "<1 <1 1 > + <1 2 > >", " 1 + 2"},
        {"source parentheses kept",
         [] {
             // Each parenthesis and the operator has its own key, so one expression can mix marks:
             // =( and =- are unchanged, +) is changed. The header shows the same parentheses
             // without marks.
             auto* op = new CpliBinaryOp(CpliBinaryOp::Minus, Leaf("1"), Leaf("2"));
             op->SetLp(Key());
             op->SetRp(Key(true));
             op->Op = Key();
             return op;
         },
         "<1 =( <1 1 > =- <1 2 > +) >", " ( 1 - 2 )"},
        {"operator spelled in the source",
         [] {
             // OpName overrides the spelling chosen for the operator code. The right operand is
             // null and simply leaves nothing after the operator.
             auto* op = new CpliBinaryOp(CpliBinaryOp::Pow, Leaf("1"), nullptr);
             op->OpName = u"**";
             return op;
         },
         "<1 <1 1 > ** >", " 1 **"},
        {"call without arguments keeps its parentheses",
         [] { return new CpliCall(Leaf("F"), nullptr); }, "<1 <1 F > ( ) >", " F ( )"},
        {"call arguments: empty and omitted entries skipped",
         [] { return new CpliCall(Leaf("F"), Seq({Leaf("A"), nullptr, Omitted(Leaf("C")), Leaf("D")})); },
         "<1 <1 F > ( <1 A > , <1 D > ) >", " F (  A ,  D )"},
        // F() calls F where F alone names it: the empty brackets stay.
        {"call or slice with an empty list keeps its brackets",
         [] { return new CpliCallOrSlice(Leaf("F"), new CSequence()); }, "<1 <1 F > ( ) >", " F ( )"},
        {"call or slice without a list is its value",
         [] { return new CpliCallOrSlice(Leaf("F"), nullptr); }, "<1 <1 F > >", " F"},
        {"call or slice with arguments",
         [] { return new CpliCallOrSlice(Leaf("F"), Seq({Leaf("I")})); }, "<1 <1 F > ( <1 I > ) >", " F (  I )"},
        {"builtin by its written name, always with parentheses",
         [] {
             // The present EntryName key gives =DATE. The next row has neither key nor written
             // name, so its word comes from the enumerator and carries no mark.
             auto* call = new CpliBuiltinCall(CpliBuiltinCall::DATE, u"DATE");
             call->EntryName = Key();
             return call;
         },
         "<1 =DATE ( ) >", " DATE ( )"},
        {"builtin subroutine",
         [] {
             auto* call = new CpliBuiltinSubroutine(CpliBuiltinSubroutine::PLIRETC);
             call->SetArguments(Seq({Leaf("4")}));
             return call;
         },
         "<1 PLIRETC ( <1 4 > ) >", " PLIRETC (  4 )"},
        {"cast writes its operand", [] { return new CpliCast(Leaf("X")); }, "<1 <1 X > >", " X"},
        {"compound expression", [] { return new CpliCompExpr(); }, P, " " + P},
        {"asterisk", [] { return new CpliAsterisk(); }, "*", " *"},
    };
    Run(cases);
}

TEST_F(GenClassesTest, BinaryOperatorSpellingFollowsTheCharacterSet) {
    // The configuration is shared by the whole test program. The copy is put back at the end, as
    // later tests would otherwise write operators for the wrong character set.
    const PLIConfiguration saved = *PLICfg;
    CpliBinaryOp op(CpliBinaryOp::Concat, Leaf("A"), Leaf("B"));
    // The character set is read at the time of writing, not when the node is built: the same
    // operator gives CAT here and || further down.
    PLICfg->Setcharset(PLIConfiguration::char48);
    EXPECT_EQ(Header(op), " A CAT B");
    // With neither destination nor source, only the operator and its equals sign remain in the
    // header.
    CpliAssignment compound;
    compound.Operation = CpliBinaryOp::Concat;
    EXPECT_EQ(Header(compound), " CAT=");
    PLICfg->Setcharset(PLIConfiguration::char60);
    EXPECT_EQ(Header(op), " A || B");
    *PLICfg = saved;
}

TEST_F(GenClassesTest, ConstantsRewriteTheirText) {
    struct Row {
        const char* value;
        bool decimal;
        const char* written;  // the text afterwards
    };
    // Every digit stays: leading zeros are the constant's precision.
    const Row rows[] = {
        {"101", false, "101B"}, {"101B", false, "101B"}, {"01010", false, "01010B"}, {"007", true, "007"},
        {"0", true, "0"},       {"00.5", true, "00.5"},  {"0E5", true, "0E5"},
    };
    // Each constant is written twice. Binary 101 gains its B, while 101B already has one and must
    // not become 101BB; decimal values such as 007 and 00.5 stay digit for digit.
    for (const Row& r : rows) {
        CpliConst* c = Constant(r.value, Arithmetic(true, r.decimal));
        c->Key = Key();
        EXPECT_EQ(Text(*c), std::string("<1 ") + r.written + " >") << r.value;
        // The rewritten text is stored back in the constant: after the first pass Value holds
        // 101B, so the second pass starts from that and must leave it alone.
        EXPECT_EQ(Text(c->Value), r.written);
        // The same constant: writing it is no change of the program.
        EXPECT_FALSE(c->Key.Changed()) << r.value;
        EXPECT_EQ(Text(*c), std::string("<1 ") + r.written + " >") << "a second pass changes nothing";
    }
    // An imaginary constant gets back its I, after the B of a binary one.
    for (const auto& [value, decimal, written] : {std::tuple{"5", true, "5I"}, std::tuple{"101", false, "101BI"}}) {
        CpliArithmetic* imaginary = Arithmetic(true, decimal);
        imaginary->real = false;
        CpliConst* c = Constant(value, imaginary);
        c->Key = Key();
        EXPECT_EQ(Text(*c), std::string("<1 ") + written + " >") << value;
        EXPECT_EQ(Text(*c), std::string("<1 ") + written + " >") << "a second pass changes nothing";
    }
    // Headers write the same; untyped constants stay.
    EXPECT_EQ(Header(*Constant("0101", Arithmetic(true, false))), " 0101B");
    // A leaf has no type to say whether it is binary or imaginary, so nothing is appended.
    EXPECT_EQ(Text(*Leaf("007")), "<1 007 >");
}

TEST_F(GenClassesTest, PointerConstants) {
    // Two rows share this declaration by capture; only its name X matters to them.
    auto* declaration = new CpliControlDeclare();
    declaration->Repr = u"X";
    const Case cases[] = {
        {"NULL", [] { return new CpliPointerConst(); }, "<1 NULL ( ) >", " NULL ( )"},
        {"ADDR of the declaration",
         [&] {
             // Without an expression of its own, the pointer is written with the name of its
             // declaration. X stands bare here, not in a group as an expression would.
             auto* p = new CpliPointerConst();
             p->SetDeclaration(declaration);
             return p;
         },
         "<1 ADDR ( X ) >", " ADDR ( X )"},
        {"ADDR of an expression",
         [&] {
             auto* p = new CpliPointerConst();
             p->SetDeclaration(declaration);
             // The expression wins over the declaration, which is set as well: ADDR ( Y ), not
             // ADDR ( X ).
             p->PtrExpr.Set(Leaf("Y"));
             return p;
         },
         "<1 ADDR ( <1 Y > ) >", " ADDR (  Y )"},
        {"PCB",
         [] {
             auto* p = new CpliPointerConst();
             // The pointer type switches to the stored value. The double quotes are part of the
             // output and not a mark of the recorder, as the header has them too.
             p->pointer_type = CpliPointerConst::ptPCB;
             p->Value = u"PCB1";
             return p;
         },
         "<1 \"PCB1\" >", " \"PCB1\""},
    };
    Run(cases);
}

// ---------------------------------------------------------------------------
TEST_F(GenClassesTest, Statements) {
    const Case cases[] = {
        {"assignment",
         [] {
             // The statement's text ends with a semicolon inside its group, while its header stops
             // before it.
             auto* a = new CpliAssignment();
             a->SetDest(Leaf("A"));
             a->SetSrc(Leaf("1"));
             return a;
         },
         "<2 <1 A > = <1 1 > ; >", " A = 1"},
        {"compound assignment BY NAME",
         [] {
             auto* a = new CpliAssignment();
             a->SetDest(Leaf("A"));
             a->SetSrc(Leaf("B"));
             // The operator code is joined to the equals sign as +=, and BY NAME follows the
             // source after a comma.
             a->Operation = CpliBinaryOp::Plus;
             a->by_name = true;
             return a;
         },
         "<2 <1 A > += <1 B > , BY   NAME ; >", " A += B , BY   NAME"},
        {"omitted assignment: comments only, full header",
         [] {
             auto* a = new CpliAssignment();
             a->SetDest(Leaf("A"));
             a->SetSrc(Leaf("1"));
             // Omission affects the text only: the comment and its line break survive, the
             // assignment goes, and the header still gives it in full.
             a->SetAttribute(kOmittedAttribute);
             a->AddComment(new CComment(u"c", {}, {}, true));
             return a;
         },
         "\"/*c*/\" nl", " A = 1"},
        {"ATTACH alone",
         [] {
             auto* a = new CpliAttach();
             a->SetEntry(Leaf("E"));
             return a;
         },
         "<2 ATTACH <1 E > ; >", " ATTACH E"},
        {"ATTACH with THREAD and ENVIRONMENT",
         [] {
             auto* a = new CpliAttach();
             a->SetEntry(Leaf("E"));
             a->SetThread(Leaf("T"));
             // The stack size has no clause of its own; it is nested as TSTACK inside ENVIRONMENT.
             a->SetStackSize(Leaf("9"));
             return a;
         },
         "<2 ATTACH <1 E > THREAD ( <1 T > ) ENVIRONMENT ( TSTACK ( <1 9 > ) ) ; >",
         " ATTACH E THREAD ( T ) ENVIRONMENT ( TSTACK ( 9 ) )"},
        {"CALL with its TASK, EVENT and PRIORITY",
         [] {
             auto* c = new CpliCallStatement();
             c->SetCall(Leaf("P"));
             c->SetTask(Leaf("T"));
             c->SetEvent(Leaf("V"));
             c->SetPriority(Leaf("2"));
             return c;
         },
         "<2 CALL <1 P > TASK ( <1 T > ) EVENT ( <1 V > ) PRIORITY ( <1 2 > ) ; >",
         " CALL P TASK ( T ) EVENT ( V ) PRIORITY ( 2 )"},
        // `CALL P;`: name resolution makes a call without brackets or
        // arguments, written as the source wrote it (its header, the
        // cross-reference's text, unchanged); `CALL P();` and a call with
        // arguments keep their parentheses.
        {"CALL of an entry alone",
         [] {
             auto* c = new CpliCallStatement();
             // The argument list is empty and no Bracket key is set, so the text drops both the
             // brackets and the call's own group. The header keeps ( ).
             c->SetCall(new CpliCall(Leaf("P"), new CSequence()));
             return c;
         },
         "<2 CALL <1 P > ; >", " CALL P ( )"},
        {"CALL with empty parentheses",
         [] {
             auto* call = new CpliCall(Leaf("P"), new CSequence());
             // This key is the only difference from the row before. It brings back the brackets
             // and the group around the call, so a pass that lost it would change CALL P() into
             // CALL P.
             call->Bracket = Key();
             auto* c = new CpliCallStatement();
             c->SetCall(call);
             return c;
         },
         "<2 CALL <1 <1 P > =( ) > ; >", " CALL P ( )"},
        {"CALL with an argument",
         [] {
             auto* c = new CpliCallStatement();
             // With a real argument the brackets are written even though no Bracket key is set.
             c->SetCall(new CpliCall(Leaf("P"), Seq({Leaf("1")})));
             return c;
         },
         "<2 CALL <1 <1 P > ( <1 1 > ) > ; >", " CALL P (  1 )"},
        {"CLOSE without a file", [] { return new CpliClose(); }, "<2 CLOSE FILE ( ) ; >", " CLOSE FILE ( )"},
        {"CLOSE with a file",
         [] {
             // The brackets after FILE belong to the statement, so they stand with or without a
             // file; the file only fills them.
             auto* c = new CpliClose();
             c->SetFile(Leaf("F"));
             return c;
         },
         "<2 CLOSE FILE ( <1 F > ) ; >", " CLOSE FILE (  F )"},
    };
    Run(cases);
}

TEST_F(GenClassesTest, AllocateItemsAndLevels) {
    auto item = [](unsigned level, const char* name) {
        auto* node = new CpliAllocateNode();
        node->level = level;
        node->SetVar(Leaf(name));
        return node;
    };
    // Sub-items form a tree, but the text is one flat comma list: S at level 1 with A and B at
    // level 2 gives 1 S , 2 A , 2 B. The level numbers alone carry the nesting.
    CpliAllocateNode* s = item(1, "S");
    s->GetSubAllocates()->AddNext(item(2, "A"));
    s->GetSubAllocates()->AddNext(item(2, "B"));
    CpliAllocate allocate;
    allocate.SetAllocates(Seq({s}));
    EXPECT_EQ(Text(allocate), "<2 ALLOCATE 1 <1 S > , 2 <1 A > , 2 <1 B > ; >");
    EXPECT_EQ(Header(allocate), " ALLOCATE  1 S ,  2 A ,  2 B");

    // Level 0 means no level, so the item starts with its name. The null sub-item added next must
    // not leave a comma behind.
    CpliAllocateNode* bare = item(0, "X");
    bare->GetSubAllocates()->AddNext(nullptr);  // no live item: no ","
    bare->SetArea(Leaf("R"));
    bare->SetLocator(Leaf("P"));
    EXPECT_EQ(Text(*bare), "<1 X > IN ( <1 R > ) SET ( <1 P > )");
    EXPECT_EQ(Header(*bare), " X IN ( R ) SET ( P )");

    CpliAllocateNode* array = item(0, "V");
    // The position is distinctive on purpose of the check below: the bracket is generated text,
    // yet its token has to carry a place taken from the node.
    array->SetNodeStart(FileCoordinate(2, 3, 4));
    array->SetConstructor(new CpliArrayConstructor());  // only its dimensions
    RecordingOut out;
    GenerateText(*array, out);
    EXPECT_EQ(out.Log(), "<1 V > +( )");
    // Counting the logged items from 0, <1, V and > come before the opening bracket at index 3.
    // Its token carries 2, the first number of the node's start.
    EXPECT_EQ(out.Calls()[3].token.id, 2);
}

// ---------------------------------------------------------------------------
TEST_F(GenClassesTest, BeginBlockOptions) {
    // One string serves both checks in this table: the text is compared with it directly and the
    // header with a reduced form of it.
    struct Row {
        const char* what;
        std::function<void(CpliBlock&)> set;
        std::string written;
    };
    const Row rows[] = {
        {"no keys", [](CpliBlock&) {}, "BEGIN ;"},
        {"NOINLINE", [](CpliBlock& b) { b.SetKeyInline(Key()); }, "BEGIN OPTIONS ( =NOINLINE ) ;"},
        {"both options",
         [](CpliBlock& b) {
             // INLINE is set before CHARGRAPHIC, yet CHARGRAPHIC is written first: the generator
             // fixes the order, not the calls. Both words share a single OPTIONS bracket.
             b.SetKeyInline(Key());
             b.Inline = true;
             b.SetKeyChargraphic(Key(true));
             b.Chargraphic = true;
         },
         "BEGIN OPTIONS ( +CHARGRAPHIC =INLINE ) ;"},
        {"REORDER outside OPTIONS",
         [](CpliBlock& b) {
             // The key makes the word appear and the flag picks which: clear gives REORDER. The
             // last row clears the flag without the key and gets plain BEGIN.
             b.SetKeyOrder(Key());
             b.Order = false;
         },
         "BEGIN =REORDER ;"},
        {"a flag without its key", [](CpliBlock& b) { b.Order = false; }, "BEGIN ;"},
    };
    for (const Row& r : rows) {
        CpliBlock block;
        r.set(block);
        EXPECT_EQ(Text(block), "<2 " + r.written + " >") << r.what;
        std::string header;
        // Derives the header from the expected text by cutting the final space and semicolon and
        // dropping the marks: BEGIN =REORDER ; becomes BEGIN REORDER with a leading space.
        for (char c : " " + r.written.substr(0, r.written.size() - 2))
            if (c != '=' && c != '+') header += c;  // the header ignores the keys
        EXPECT_EQ(Header(block), header) << r.what;
    }
}

TEST_F(GenClassesTest, BodiesAndTheDominantColumn) {
    // Makes a CALL that starts in the given column, which is all the layout test needs to vary.
    auto statement = [](int column, const char* name) {
        auto* call = new CpliCallStatement();
        call->SetCall(Leaf(name));
        call->SetNodeStart(FileCoordinate(0, 1, column));
        return call;
    };
    // The body has statements in columns 5, 5 and 9 and one null entry. Column 5 is the most
    // frequent, so off(5) is expected once before the first statement, not one offset for each.
    CpliBlock block;
    block.AddComment(new CComment(u"b", {}, {}, true));
    block.GetBody()->AddNext(statement(5, "P"));
    block.GetBody()->AddNext(nullptr);
    block.GetBody()->AddNext(statement(5, "Q"));
    block.GetBody()->AddNext(statement(9, "R"));
    const std::string body = "<2 CALL <1 P > ; > <2 CALL <1 Q > ; > <2 CALL <1 R > ; >";
    EXPECT_EQ(Text(block), "\"/*b*/\" nl <2 BEGIN ; " + body + " >");  // plain: no offset
    {
        // The pass object is live only inside these braces, around the one text generated with
        // KeepLayout. The plain text above is written without it and records no offset.
        DominantColumnPass pass;
        EXPECT_EQ(Text(block, OutText::KeepLayout), "\"/*b*/\" nl <2 BEGIN ; off(5) " + body + " >");
    }
    // A block's header is its BEGIN line alone; the body statements appear in the text only.
    EXPECT_EQ(Header(block), " BEGIN");

    // A compound has no heading and no group of its own. Its header is therefore made of its
    // statements' headers, and its text is the plain row of statements.
    CpliCompound compound;
    compound.GetBody()->AddNext(statement(1, "P"));
    compound.GetBody()->AddNext(statement(1, "Q"));
    EXPECT_EQ(Header(compound), "  CALL P  CALL Q");
    EXPECT_EQ(Text(compound), "<2 CALL <1 P > ; > <2 CALL <1 Q > ; >");

    CpliCompound holes;
    holes.GetBody()->AddNext(nullptr);
    DominantColumnPass pass;
    EXPECT_EQ(Text(holes, OutText::KeepLayout), "");  // no offset for an empty body

    // A block with a prosynthesis writes only that.
    auto* pros = new CpliDeclareProsynthesis();
    // From here on the prosynthesis stands in for BEGIN, the options and the whole body, though
    // all of them are still in the block. Only the block's comment is still written before it.
    block.Prosynthesis = Ref(pros);
    EXPECT_EQ(Text(block), "\"/*b*/\" nl <2 DECLARE ; >");
    EXPECT_EQ(Header(block), " ");  // the prosynthesis was written in this pass
}

// ---------------------------------------------------------------------------
TEST_F(GenClassesTest, Types) {
    const Case cases[] = {
        // A precision list with no keyword before it would read back as a dimension.
        {"float, no keyword in the source", [&] { return Arithmetic(false, false, 6); }, "<1 >", ""},
        {"fixed binary as written",
         [&] {
             // The change mark lands on the number alone, ( +15 ), while the brackets carry none.
             // The text has no scale because its key is missing; the header adds the scale 0
             // regardless.
             CpliArithmetic* t = Arithmetic(true, false, 15);
             t->Fixed = Key();
             t->Decimal = Key();
             t->Precision = Key(true);
             t->SetSign(Key());  // sign clear: UNSIGNED, after the precision
             return t;
         },
         "<1 =FIXED =BINARY ( +15 ) =UNSIGNED >", " FIXED BINARY ( 15 , 0 ) UNSIGNED"},
        // The scale 0 is written in the text where the source wrote it only.
        {"fixed decimal with the scale 0 written",
         [&] {
             // The decimal flag is set but its key is not, so DECIMAL appears neither in the text
             // nor in the header.
             CpliArithmetic* t = Arithmetic(true, true, 5);
             t->Fixed = Key();
             t->Precision = Key();
             t->Scale = Key();
             return t;
         },
         "<1 =FIXED ( =5 , =0 ) >", " FIXED ( 5 , 0 )"},
        {"negative scale, complex, nonnative, hexadecimal",
         [&] {
             // Each clear flag with a key gives the opposite word: COMPLEX, NONNATIVE and HEXADEC.
             // FIXED and DECIMAL have no keys here and stay away, even from the header.
             CpliArithmetic* t = Arithmetic(true, true, 7, -2);
             t->real = false;
             t->SetReal(Key());
             t->SetKeyNative(Key());
             t->SetKeyIEEE(Key());
             return t;
         },
         // The source wrote no precision: typing's is shown in the header only.
         "<1 =COMPLEX =NONNATIVE =HEXADEC >", " COMPLEX NONNATIVE HEXADEC ( 7 , -2 )"},
        {"BUILTIN always", [] { return new CpliBuiltin(); }, "<1 BUILTIN >", " BUILTIN"},
        {"CONDITION always", [] { return new CpliConditionType(); }, "<1 CONDITION >", " CONDITION"},
        {"DATE with pattern and type",
         [&] {
             auto* d = new CpliDate();
             d->SetPattern(Leaf("'YYMMDD'"));
             // The type follows the pattern in a group of its own. It has no keys, so the group is
             // empty and the header ends with a bare space.
             d->Type = Register(Arithmetic(true, true, 6));
             return d;
         },
         "DATE ( <1 'YYMMDD' > ) <1 >", " DATE ( 'YYMMDD' ) "},
        {"DATE alone", [] { return new CpliDate(); }, "DATE", " DATE"},
        {"area type", [] { return new CpliArea(); }, P, " " + P},
        {"array type", [] { return new CpliArray(); }, P, " " + P},
        {"any type", [] { return new CpliAnyType(); }, "", ""},
        {"condition with operands",
         [] {
             // The condition's word is written without a key and still carries +. The omitted G
             // leaves neither its text nor a comma.
             auto* c = new CpliCondition(CpliCondition::ctENDFILE);
             c->SetParameters(Seq({Leaf("F"), Omitted(Leaf("G"))}));
             return c;
         },
         "<1 +ENDFILE ( <1 F > ) >", " ENDFILE (  F )"},
        {"condition whose operands are all empty",
         [] {
             auto* c = new CpliCondition(CpliCondition::ctENDFILE);
             // A list holding nothing but null drops its brackets altogether, unlike an INITIAL
             // list whose values are all omitted, which keeps them.
             c->SetParameters(Seq({nullptr}));
             return c;
         },
         "<1 +ENDFILE >", " ENDFILE"},
    };
    Run(cases);
}

// ---------------------------------------------------------------------------
TEST_F(GenClassesTest, TypeConstructors) {
    // Either argument may be null and then leaves its side unset. A bound without a value is
    // written as *, and REFER appears only with a second expression.
    auto bound = [](CpliExpr* value, CpliExpr* refer) {
        auto* b = new CpliBound();
        if (value) b->SetBound(value);
        if (refer) b->SetReferTo(refer);
        return b;
    };
    const Case cases[] = {
        {"bare constructor", [] { return new CpliConstructor(); }, "", ""},
        {"INITIAL CALL and INITIAL: the keyword twice",
         [] {
             auto* c = new CpliConstructor();
             // One key serves both forms of INITIAL, which is why =INITIAL appears twice in the
             // text: once before CALL and once before the value list.
             c->SetKeyInitial(Key());
             c->SetInitialCall(new CpliCall(Leaf("F"), nullptr));
             c->SetInitial(Seq({Leaf("1"), Omitted(Leaf("2")), Leaf("3")}));
             return c;
         },
         "=INITIAL CALL <1 <1 F > ( ) > =INITIAL ( <1 1 > , <1 3 > )", " INITIAL CALL F ( ) INITIAL (  1 ,  3 )"},
        {"INITIAL whose values are all omitted",
         [] {
             auto* c = new CpliConstructor();
             // The brackets remain even though no value is left to write in them.
             c->SetInitial(Seq({Omitted(Leaf("1"))}));
             return c;
         },
         "INITIAL ( )", " INITIAL ( )"},
        {"INITIAL TO",
         [] {
             auto* c = new CpliConstructor();
             c->initialto = CpliConstructor::iVARYING;
             c->SetInitial(Seq({Leaf("'A'")}));
             return c;
         },
         "INITIAL TO ( VARYING ) ( <1 'A' > )", " INITIAL TO ( VARYING ) (  'A' )"},
        {"AREA without size", [] { return new CpliAreaConstructor(); }, "<1 AREA >", " AREA"},
        {"AREA with size and NONNATIVE",
         [&] {
             auto* a = new CpliAreaConstructor();
             // The size sits in two groups, the bound's and the leaf's, which is why 100 is
             // enclosed twice.
             a->SetBound(bound(Leaf("100"), nullptr));
             a->SetKeyNative(Key());
             return a;
         },
         "<1 AREA ( <1 <1 100 > > ) =NONNATIVE >", " AREA (  100 ) NONNATIVE"},
        {"array constructor: its element only",
         [] {
             auto* a = new CpliArrayConstructor();
             a->SetItem(new CpliAreaConstructor());
             // The dimension is set but not written here. A declaration writes it next to the
             // name, as the array of structures further down shows.
             a->SetDimensions(Seq({new CpliDimension()}));
             return a;
         },
         "<1 <1 AREA > >", "  AREA"},
        {"bound *", [&] { return bound(nullptr, nullptr); }, "<1 * >", " *"},
        {"bound with REFER", [&] { return bound(Leaf("N"), Leaf("M")); }, "<1 <1 N > REFER ( <1 M > ) >",
         " N REFER ( M )"},
    };
    Run(cases);
}

// ---------------------------------------------------------------------------
// Every row of the attribute case table; the items stand as recorded, keys
// absent unless the row says otherwise.
TEST_F(GenClassesTest, AttributeCaseTable) {
    using Set = std::function<void(CpliAttrBase&)>;
    struct Row {
        // Not every item is a word. Some stand for an operand or close a bracket: OPTIONS,
        // LINKAGE, OPTLINK and the closing item give OPTIONS ( LINKAGE ( OPTLINK ) ), where the
        // linkage value closes the inner bracket and the closing item the outer one.
        std::vector<Attr> items;
        Set set;
        std::string text, header;
    };
    // For rows whose items are enough. They also show which attributes keep empty brackets without
    // an operand, such as KEYLOC ( ), and which stand alone, such as FILE.
    const Set none = [](CpliAttrBase&) {};
    const Row rows[] = {
        {{aAREA}, none, "AREA", " AREA"},
        {{aAREA}, [](CpliAttrBase& a) { a.SetAreaBound(new CpliBound()); }, "AREA ( <1 * > )", " AREA (  * )"},
        {{aBASED}, none, "BASED", " BASED"},
        {{aBASED}, [](CpliAttrBase& a) { a.SetBased(Leaf("P")); }, "BASED ( <1 P > )", " BASED (  P )"},
        {{aCHARACTER, aBOUND}, [](CpliAttrBase& a) { a.SetCharacterBound(new CpliBound()); },
         "CHARACTER ( <1 * > )", " CHARACTER (  * )"},
        {{aBIT, aBOUND}, none, "BIT ( )", " BIT ( )"},
        {{aDEFINED}, none, "DEFINED ( )", " DEFINED"},
        {{aDIMENSION, synm_dimension_attribute}, [](CpliAttrBase& a) { a.SetDims(Seq({Leaf("10"), Leaf("2")})); },
         "DIMENSION ( <1 10 > , <1 2 > )", " DIMENSION (  10 ,  2 )"},
        {{aENTRY}, none, "ENTRY", " ENTRY"},
        {{aENTRY}, [](CpliAttrBase& a) { a.SetParams(Seq({nullptr})); }, "ENTRY ( )", " ENTRY ( )"},
        {{aENTRY}, [](CpliAttrBase& a) { a.SetParams(Seq({Leaf("A"), Leaf("B")})); }, "ENTRY ( <1 A > , <1 B > )",
         " ENTRY (  A ,  B )"},
        {{aENVIRONMENT, aVSAM, aOPTIONSEND}, none, "ENVIRONMENT ( VSAM )", " ENVIRONMENT ( VSAM )"},
        {{aEXTERNAL, aEXTERNAL_NAME}, [](CpliAttrBase& a) { a.Setexternalname(u"'X1'"); }, "EXTERNAL ( 'X1' )",
         " EXTERNAL ( 'X1' )"},
        {{aFILE}, none, "FILE", " FILE"},
        {{aFILE}, [](CpliAttrBase& a) { a.SetFileRef(Leaf("F")); }, "FILE ( <1 F > )", " FILE (  F )"},
        {{aHANDLE}, [](CpliAttrBase& a) { a.SetHandle(Leaf("T")); }, "HANDLE ( <1 T > )", " HANDLE ( T )"},
        {{aRESERVED, aIMPORTED}, none, "RESERVED ( IMPORTED )", " RESERVED ( IMPORTED )"},
        {{aINITIAL}, none, "INITIAL ( )", " INITIAL ( )"},
        {{aINITIAL}, [](CpliAttrBase& a) { a.SetInitial(Seq({Leaf("1"), Omitted(Leaf("2")), Leaf("3")})); },
         "INITIAL ( <1 1 > , <1 3 > )", " INITIAL (  1 ,  3 )"},
        {{aINITIAL_CALL}, [](CpliAttrBase& a) { a.SetInitialCall(new CpliCall(Leaf("F"), nullptr)); },
         "INITIAL CALL <1 <1 F > ( ) >", " INITIAL CALL  F ( )"},
        {{aINITIAL_TO}, [](CpliAttrBase& a) { a.SetInitial(Seq({Leaf("'A'")})); }, "INITIAL TO ( ) ( <1 'A' > )",
         " INITIAL TO ( ) (  'A' )"},
        {{aINITIAL_TO}, [](CpliAttrBase& a) { a.Setinitialto(CpliAttrBase::iVARYINGZ); },
         "INITIAL TO ( VARYINGZ ) ( )", " INITIAL TO ( VARYINGZ ) ( )"},
        {{aKEYLENGTH}, [](CpliAttrBase& a) { a.SetKeylength(Leaf("8")); }, "KEYLENGTH ( <1 8 > )",
         " KEYLENGTH (  8 )"},
        {{aKEYLOC}, none, "KEYLOC ( )", " KEYLOC ( )"},
        {{aLIKE}, [](CpliAttrBase& a) { a.SetLike(Leaf("S")); }, "LIKE <1 S >", " LIKE  S"},
        {{aLINESIZE}, [](CpliAttrBase& a) { a.SetFileLinesize(Leaf("80")); }, "LINESIZE ( <1 80 > )",
         " LINESIZE (  80 )"},
        // As the parser records it: the linkage value closes what LINKAGE opened.
        {{aLINKAGE, aSYSTEM_LINKAGE}, none, "LINKAGE ( SYSTEM )", " LINKAGE ( SYSTEM )"},
        {{aOPTIONS, aLINKAGE, aOPTLINK, aOPTIONSEND}, none, "OPTIONS ( LINKAGE ( OPTLINK ) )",
         " OPTIONS ( LINKAGE ( OPTLINK ) )"},
        {{aNOMAP}, [](CpliAttrBase& a) { a.SetNomap(new CSequence()); }, "NOMAP", " NOMAP"},
        {{aNOMAPIN}, [](CpliAttrBase& a) { a.SetNomapIn(Seq({Leaf("A")})); }, "NOMAPIN ( <1 A > )",
         " NOMAPIN (  A )"},
        {{aNOMAPOUT}, [](CpliAttrBase& a) { a.SetNomapOut(Seq({Leaf("A"), Leaf("B")})); },
         "NOMAPOUT ( <1 A > , <1 B > )", " NOMAPOUT (  A ,  B )"},
        {{aOFFSET}, none, "OFFSET", " OFFSET"},
        {{aOFFSET}, [](CpliAttrBase& a) { a.SetOffsetArea(Leaf("R")); }, "OFFSET ( <1 R > )", " OFFSET (  R )"},
        {{aOPTIONS, aMAIN, aOPTIONSEND}, none, "OPTIONS ( MAIN )", " OPTIONS ( MAIN )"},
        {{aOPTIONS, aBYVALUE_OPTION, aTASK_OPTION, aOPTIONSEND}, none, "OPTIONS ( BYVALUE TASK )",
         " OPTIONS ( BYVALUE TASK )"},
        {{aORDINAL}, [](CpliAttrBase& a) { a.SetOrdinal(Leaf("C")); }, "ORDINAL ( <1 C > )", " ORDINAL ( C )"},
        {{aORGANIZATION}, [](CpliAttrBase& a) { a.Setorganization(CpliAttrBase::oINDEXED); },
         "ORGANIZATION ( INDEXED )", " ORGANIZATION ( INDEXED )"},
        {{aPAGESIZE}, none, "PAGESIZE ( )", " PAGESIZE ( )"},
        {{aPICTURE}, [](CpliAttrBase& a) { a.Setpicture(u"'99V9'"); }, "PICTURE '99V9'", " PICTURE '99V9'"},
        {{aPOSITION}, [](CpliAttrBase& a) { a.SetPosition(Leaf("3")); }, "POSITION ( <1 3 > )",
         " POSITION (  3 )"},
        {{aFIXED, aBINARY, synm_precision_attribute, synm_scale_attribute, aOPTIONSEND},
         [](CpliAttrBase& a) {
             // The precision item opens the bracket with 15, the scale item adds the comma and -2,
             // and the closing item ends it. A scale item with no precision before it opens the
             // bracket itself, as in ( 3 ) below.
             a.precision = 15;
             a.scale = -2;
         },
         "FIXED BINARY ( 15 , -2 )", " FIXED BINARY ( 15 , -2 )"},
        {{aPRECISION, synm_precision_attribute, aOPTIONSEND}, [](CpliAttrBase& a) { a.precision = 5; },
         "PRECISION ( 5 )", " PRECISION ( 5 )"},
        {{synm_scale_attribute, aOPTIONSEND}, [](CpliAttrBase& a) { a.scale = 3; }, "( 3 )", " ( 3 )"},
        // Without its close item the precision group still closes: before
        // the next item, or at the end of the list.
        {{aPRECISION, synm_precision_attribute}, [](CpliAttrBase& a) { a.precision = 8; }, "PRECISION ( 8 )",
         " PRECISION ( 8 )"},
        {{synm_precision_attribute, synm_scale_attribute, aSIGNED},
         [](CpliAttrBase& a) {
             // No closing item follows the scale, so the arrival of SIGNED has to close the group;
             // otherwise the word would end up inside the brackets.
             a.precision = 7;
             a.scale = 1;
         },
         "( 7 , 1 ) SIGNED", " ( 7 , 1 ) SIGNED"},
        {{aRECSIZE}, none, "RECSIZE ( )", " RECSIZE ( )"},
        {{aREGIONAL}, [](CpliAttrBase& a) { a.SetRegional(Leaf("1")); }, "REGIONAL ( <1 1 > )",
         " REGIONAL (  1 )"},
        {{aRETURNS}, none, "RETURNS ( )", " RETURNS ( )"},
        {{aTITLE}, [](CpliAttrBase& a) { a.SetFileTitle(Leaf("'T'")); }, "TITLE ( <1 'T' > )", " TITLE (  'T' )"},
        {{aTYPE}, [](CpliAttrBase& a) { a.SetTypeOf(Leaf("T")); }, "TYPE ( <1 T > )", " TYPE ( T )"},
        {{aVALUE}, [](CpliAttrBase& a) { a.SetValue(Leaf("7")); }, "VALUE ( <1 7 > )", " VALUE ( 7 )"},
        {{aVALUE_OTHER}, [](CpliAttrBase& a) { a.SetValues(Seq({Leaf("1"), Leaf("2")})); },
         "VALUE ( <1 1 > , <1 2 > )", " VALUE (  1 ,  2 )"},
        {{aSTATIC, aALIGNED, aGENERIC}, none, "STATIC ALIGNED GENERIC", " STATIC ALIGNED GENERIC"},
        {{aPROCEDURE, synm_structure_declaration, aNONE}, none, "", ""},
    };
    for (const Row& r : rows) {
        auto* attrs = new CpliAttrBase();
        // Items are pushed in the order of the row with an empty key, so no word gets a mark.
        // ReverseItems must run once after the last push, as the expected strings follow the row's
        // order.
        for (Attr a : r.items) attrs->PushItem(KeyLex(), a);
        attrs->ReverseItems();
        // Operands are set after the items. The items decide which words appear and in what order;
        // the operands only fill the brackets.
        r.set(*attrs);
        // The rows have no names, so the list of items identifies the one that failed.
        EXPECT_EQ(Text(*attrs), r.text) << AttrList(attrs->GetItems()).ToConstChar();
        EXPECT_EQ(Header(*attrs), r.header) << AttrList(attrs->GetItems()).ToConstChar();
    }
}

TEST_F(GenClassesTest, AttributeKeywordsFollowTheKeywordRule) {
    // Here the items have keys, so the marks show: = for STATIC and + for AUTOMATIC. The comment
    // on the list comes before the first word in the text and is left out of the header.
    CpliAttrBase attrs;
    attrs.PushItem(Key(), aSTATIC);
    attrs.PushItem(Key(true), aAUTOMATIC);
    attrs.ReverseItems();
    attrs.AddComment(new CComment(u"a", {}, {}, true));
    EXPECT_EQ(Text(attrs), "\"/*a*/\" nl =STATIC +AUTOMATIC");
    EXPECT_EQ(Header(attrs), " STATIC AUTOMATIC");

    // The base class has no attribute to spell, so both forms give the placeholder.
    CpliAttribute base;
    EXPECT_EQ(Text(base), P);
    EXPECT_EQ(Header(base), " " + P);
}

// ---------------------------------------------------------------------------
class GenDeclarationsTest : public GenClassesTest {
protected:
    // Builds a declaration of the wanted class with a name, a level and a position. Level 0, the
    // default, writes no number; level 1 gives 1 S.
    template <class D>
    static D* Placed(const char* name, unsigned level = 0) {
        auto* d = new D();
        d->Repr = String(name);
        d->LevelValue = level;
        // A real position keeps the declaration in a <1 group. The row with FileCoordinate::None()
        // gets <3 instead.
        d->SetNodeStart(FileCoordinate(0, 2, 3));
        return d;
    }
};

TEST_F(GenDeclarationsTest, DeclarationsAndTheirOptions) {
    const Case cases[] = {
        {"level and name", [] { return Placed<CpliDeclare>("S", 1); }, "<1 1 S >", " 1 S"},
        {"no position: a paragraph of its own",
         [] {
             auto* d = new CpliDeclare();
             d->Repr = u"X";
             d->SetNodeStart(FileCoordinate::None());
             return d;
         },
         "<3 X >", " X"},
        {"empty dimensions",
         [] {
             auto* d = Placed<CpliDeclare>("A");
             // The array constructor has no dimensions, yet the declaration writes +( ) after the
             // name, so the variable still reads as an array.
             d->SetTypeConstructor(new CpliArrayConstructor());
             return d;
         },
         "<1 A +( ) >", " A ( )"},
        {"TYPE and the options by their keys",
         [] {
             auto* d = Placed<CpliDeclare>("P");
             d->SetTypeOf(Leaf("T"));
             d->SetKeyParameter(Key());
             d->SetKeyUnion(Key());
             d->SetKeyOptional(Key());
             d->SetKeyList(Key());
             d->SetKeyByValue(Key());  // byvalue clear: BYADDR
             d->SetKeyImported(Key());  // without RESERVED: nothing
             // reserved is true here, but RESERVED is not written because its key is missing, and
             // IMPORTED goes with it. The key decides, not the flag.
             d->optional = d->reserved = true;
             return d;
         },
         "<1 P TYPE ( <1 T > ) =PARAMETER =UNION =OPTIONAL =LIST =BYADDR >",
         " P TYPE ( T ) PARAMETER UNION OPTIONAL LIST BYADDR"},
        {"RESERVED(IMPORTED)",
         [] {
             // The opposite of the row before: the reserved flag is not set, and the two keys
             // alone bring out RESERVED ( IMPORTED ).
             auto* d = Placed<CpliDeclare>("R");
             d->SetKeyReserved(Key());
             d->SetKeyImported(Key());
             return d;
         },
         "<1 R =RESERVED ( =IMPORTED ) >", " R RESERVED ( IMPORTED )"},
        {"ACT declaration",
         [] {
             // The head has a group of its own and the type follows it, unlike the plain
             // declaration, where name and options share one group.
             auto* d = Placed<CpliACTDeclare>("L");
             d->SetTypeConstructor(new CpliAreaConstructor());
             return d;
         },
         "<1 <1 L > <1 AREA > >", " L  AREA"},
        {"constant without value",
         [] { return Placed<CpliConstantDeclare>("C"); }, "<1 <1 C > VALUE ( ) >", " C VALUE ( )"},
        {"constant with value",
         [] {
             // The value only fills the brackets; the row before shows that VALUE ( ) is written
             // without one.
             auto* d = Placed<CpliConstantDeclare>("C");
             d->SetValue(Leaf("3"));
             return d;
         },
         "<1 <1 C > VALUE ( <1 3 > ) >", " C VALUE ( 3 )"},
        {"control declaration INTERNAL and external name",
         [] {
             // The external flag is left clear, so the key gives INTERNAL, and the external name
             // is still written after it with its own mark.
             auto* d = Placed<CpliControlDeclare>("E");
             d->SetKeyExternal(Key());
             d->SetKeyExternalName(Key(true));
             d->SetExternalName(String(u"'EXT'"));
             return d;
         },
         "<1 <1 E > =INTERNAL ( +'EXT' ) >", " E INTERNAL ( 'EXT' )"},
    };
    Run(cases);
}

TEST_F(GenDeclarationsTest, VariablesWriteOnlyTheirWrittenAttributesInAFixedOrder) {
    auto variable = [](const char* name) { return Placed<CpliVarDeclare>(name, 1); };
    // The storage class and locator are set in both variants; written only controls the key. The
    // text shows BASED ( P ) just with the key, whereas the header shows the locator either way.
    auto based = [](bool written) {
        auto* d = Placed<CpliVarDeclare>("B", 1);
        d->storage = CpliVarDeclare::sBASED;
        if (written) d->SetKeyStorage(Key());
        d->SetBased(Leaf("P"));
        return d;
    };
    auto structure = [&](bool like) {
        auto* d = variable("S");
        auto* s = new CpliStructureConstructor();
        if (like) {
            s->KeyLike = Key();
            s->SetLike(Leaf("T"));
        }
        // The fields are set even in the LIKE variant. There the text and the header give LIKE T
        // alone, so the members must be held back when LIKE is written.
        s->SetFields(Seq({Placed<CpliDeclare>("A", 2), Placed<CpliDeclare>("B", 2)}));
        d->SetTypeConstructor(s);
        return d;
    };
    const Case cases[] = {
        {"implied attributes are never written",
         [&] {
             auto* d = variable("V");
             // All these flags are true, but no key is set, so the text is only the level and the
             // name. Writing them would add words the source never had.
             d->external = d->aligned = d->normal = d->connected = d->assignable = true;
             d->storage = CpliVarDeclare::sSTATIC;
             return d;
         },
         "<1 <1 1 V > >", " 1 V"},
        {"every attribute, in the fixed order",
         [&] {
             auto* d = variable("V");
             // The keys are set in a different order from the one expected, which shows that the
             // output order is fixed. The flags left clear give the negative words: NONASSIGNABLE,
             // ABNORMAL and NONCONNECTED.
             d->SetKeyConnected(Key());
             d->SetKeyStorage(Key());
             d->storage = CpliVarDeclare::sSTATIC;
             d->SetKeyNormal(Key());
             d->SetKeyAssignable(Key());
             d->SetAligned(Key());
             d->aligned = true;
             d->SetKeyExternal(Key());
             d->external = true;
             d->SetKeyExternalName(Key());
             d->SetExternalName(String(u"'X'"));
             d->SetTypeConstructor(new CpliAreaConstructor());
             return d;
         },
         "<1 <1 1 V > <1 AREA > =EXTERNAL ( ='X' ) =ALIGNED =NONASSIGNABLE =ABNORMAL =STATIC =NONCONNECTED >",
         " 1 V  AREA EXTERNAL ( 'X' ) ALIGNED NONASSIGNABLE ABNORMAL STATIC NONCONNECTED"},
        {"BASED(P) written", [&] { return based(true); }, "<1 <1 1 B > =BASED ( <1 P > ) >", " 1 B BASED ( P )"},
        {"BASED(P) implied: the header still shows the locator", [&] { return based(false); }, "<1 <1 1 B > >",
         " 1 B ( P )"},
        {"DEFINED without a base keeps its brackets",
         [&] {
             auto* d = variable("D");
             // The text keeps empty brackets after DEFINED, while the header leaves them out.
             d->storage = CpliVarDeclare::sDEFINED;
             d->SetKeyStorage(Key());
             return d;
         },
         "<1 <1 1 D > =DEFINED ( ) >", " 1 D DEFINED"},
        {"DEFINED with POSITION: the position after the base's brackets",
         [&] {
             auto* d = variable("D");
             d->storage = CpliVarDeclare::sDEFINED;
             d->SetKeyStorage(Key());
             auto* defined = new CpliDefined(Leaf("B"));
             // The position belongs to the node that holds the base, but it is written after the
             // base's brackets have closed.
             defined->SetPosition(Leaf("3"));
             d->SetDefined(defined);
             return d;
         },
         "<1 <1 1 D > =DEFINED ( <1 B > ) POSITION ( <1 3 > ) >", " 1 D DEFINED  B POSITION ( 3 )"},
        {"OFFSET writes no storage class",
         [&] {
             auto* d = variable("O");
             d->storage = CpliVarDeclare::sOFFSET;
             // Even with its key present, this storage class adds nothing to the declaration.
             d->SetKeyStorage(Key());
             return d;
         },
         "<1 <1 1 O > >", " 1 O"},
        {"structure members after a comma", [&] { return structure(false); },
         "<1 <1 1 S > , <2 <1 2 A > , <1 2 B > > >", " 1 S ,   2 A ,  2 B"},
        {"LIKE takes no comma", [&] { return structure(true); }, "<1 <1 1 S > <2 =LIKE <1 T > > >", " 1 S  LIKE T"},
        {"an array of structures: dimensions in the common part, the members last",
         [&] {
             auto* d = structure(false);
             auto* array = new CpliArrayConstructor();
             // The first bound is null, so the dimension is written as 3 alone. It sits in three
             // groups: the dimension's, the bound's and the leaf's.
             array->SetDimensions(Seq({new CpliDimension(nullptr, new CpliBound(Leaf("3"), nullptr))}));
             // The structure is taken from the declaration and made the array's element before the
             // array replaces it there. The order matters: afterwards the declaration would return
             // the array itself.
             array->SetItem(d->TypeConstructor.Get());
             d->SetTypeConstructor(array);
             return d;
         },
         "<1 <1 1 S +( <1 <1 <1 3 > > > ) > , <2 <1 2 A > , <1 2 B > > >", " 1 S (   3 ) ,   2 A ,  2 B"},
        {"DEFINED implied: the header still shows the base",
         [&] {
             auto* d = variable("D");
             d->storage = CpliVarDeclare::sDEFINED;
             // No storage key is set, so the text is silent, but the header still names the base B
             // without the word DEFINED.
             d->SetDefined(new CpliDefined(Leaf("B")));
             return d;
         },
         "<1 <1 1 D > >", " 1 D  B"},
        {"a memory declaration is the common part alone, ALIGNED left out",
         [] {
             auto* d = Placed<CpliMemoryDeclare>("M", 1);
             // The key and the flag are both set, and ALIGNED is still left out. The single group
             // also shows that no variable part follows the head.
             d->SetAligned(Key());
             d->aligned = true;
             return d;
         },
         "<1 1 M >", " 1 M"},
        {"declared through a type: the head and the constructor, not its own TYPE reference",
         [] {
             auto* d = Placed<CpliTypeOfDeclare>("T");
             // The reference to POINT is set but must not be written, since the constructor
             // already gives the type.
             d->SetTypeOf(Leaf("POINT"));
             d->SetTypeConstructor(new CpliAreaConstructor());
             return d;
         },
         "<1 <1 T > <1 AREA > >", " T  AREA"},
    };
    Run(cases);
}

TEST_F(GenDeclarationsTest, OrdinalValues) {
    auto ordinal = [](const char* name, int value, bool written) {
        auto* o = new CpliOrdinal();
        o->Repr = String(name);
        o->Value = value;
        // Only this key decides whether VALUE is written. GREEN holds 4 without it and is written
        // as its name alone, which keeps a computed number out of the text.
        if (written) o->KeyValue = Key();
        return o;
    };
    const Case cases[] = {
        {"VALUE(3)", [&] { return ordinal("RED", 3, true); }, "+RED =VALUE ( 3 )", " RED VALUE ( 3 )"},
        {"a negative value", [&] { return ordinal("LOW", -2, true); }, "+LOW =VALUE ( -2 )", " LOW VALUE ( -2 )"},
        {"no VALUE: the name alone", [&] { return ordinal("GREEN", 4, false); }, "+GREEN", " GREEN"},
    };
    Run(cases);
}

TEST_F(GenDeclarationsTest, DeclareStatements) {
    // Returns a new statement each time, because the cases below mark theirs with different
    // attributes. The null between A and B must not produce a second comma.
    auto statement = [] {
        auto* s = new CpliDeclareStatement();
        s->SetVariables(Seq({Placed<CpliDeclare>("A"), nullptr, Placed<CpliDeclare>("B"), Placed<CpliDeclare>("C")}));
        s->AddComment(new CComment(u"d", {}, {}, true));
        return s;
    };
    CpliDeclareStatement* plain = statement();
    EXPECT_EQ(Text(*plain), "\"/*d*/\" nl <2 DECLARE <1 A > , <1 B > , <1 C > ; >");
    EXPECT_EQ(Header(*plain), " DECLARE  A ,  B ,  C");

    CpliDeclareStatement* synthetic = statement();
    // A synthetic statement has no declaration text and an empty header; its comment is still
    // written.
    synthetic->SetAttribute(kSyntheticAttribute);
    EXPECT_EQ(Text(*synthetic), "\"/*d*/\" nl");
    EXPECT_EQ(Header(*synthetic), "");

    CpliDeclareStatement* omitted = statement();
    // An omitted statement gives the same text as a synthetic one, but its header stays complete.
    // The header is what tells the two apart.
    omitted->SetAttribute(kOmittedAttribute);
    EXPECT_EQ(Text(*omitted), "\"/*d*/\" nl");
    EXPECT_EQ(Header(*omitted), " DECLARE  A ,  B ,  C");
}

TEST_F(GenDeclarationsTest, FactoredStatementsAreWrittenOncePerPass) {
    // One factored declaration shared by two statements. Whichever is generated first writes it in
    // full and marks it as written; the other then gives only the comment.
    auto* pros = new CpliDeclareProsynthesis();
    pros->KeyDcl = Key();
    pros->SetSubDeclares(Seq({Placed<CpliDeclare>("A"), Placed<CpliDeclare>("B")}));
    pros->AddComment(new CComment(u"p", {}, {}, true));
    CpliDeclareStatement first, second;
    first.Prosynthesis = Ref(pros);
    second.Prosynthesis = Ref(pros);
    EXPECT_EQ(Text(first), "\"/*p*/\" nl <2 =DECLARE <1 A > , <1 B > ; >");
    EXPECT_EQ(Text(second), "\"/*p*/\" nl");
    // Clears the written mark through the second statement. As the prosynthesis is shared, this
    // makes it available to both again.
    ResetProsyntheses(&second);
    EXPECT_EQ(Header(second), "  DECLARE  A ,  B");
    // The header of the second statement has just used the prosynthesis up, so the first is left
    // with a single space.
    EXPECT_EQ(Header(first), " ");
    EXPECT_EQ(Text(first), "\"/*p*/\" nl");  // the header used it up

    // The same rule without a referring statement: an empty DEFAULT is still written once, and the
    // second pass gives nothing.
    auto* empty = new CpliDefaultProsynthesis();
    EXPECT_EQ(Text(*empty), "<2 DEFAULT ; >");
    EXPECT_EQ(Text(*empty), "");
}

TEST_F(GenDeclarationsTest, DefaultStatements) {
    auto item = [](const char* attribute) {
        auto* attrs = new CpliAttrBase();
        // The letter S picks STATIC and any other AUTOMATIC, just enough to tell the items apart
        // in the result.
        attrs->PushItem(KeyLex(), attribute[0] == 'S' ? aSTATIC : aAUTOMATIC);
        auto* d = new CpliDefault();
        d->SetAttrs(attrs);
        return d;
    };
    CpliDefaultStatement statement;
    // The null between the two items must leave no extra comma.
    statement.SetDefaults(Seq({item("S"), nullptr, item("A")}));
    EXPECT_EQ(Text(statement), "<2 DEFAULT <1 STATIC > , <1 AUTOMATIC > ; >");
    // Unlike the other statement headers here, this one includes the closing semicolon.
    EXPECT_EQ(Header(statement), " DEFAULT   STATIC ,   AUTOMATIC ;");
}

TEST_F(GenDeclarationsTest, DefineBodies) {
    // Gives a declaration a name and a single attribute, FIXED. DEFINE writes the two apart, with
    // the ordinal list between them, so a test can see where each part lands.
    auto declaration = [](const char* name) {
        auto* d = Placed<CpliElementaryDeclare>(name);
        auto* attrs = new CpliAttrBase();
        attrs->PushItem(KeyLex(), aFIXED);
        d->SetAttrs(attrs);
        return d;
    };
    auto ordinal = [](const char* name) {
        auto* o = new CpliOrdinal();
        o->Repr = String(name);
        return o;
    };
    CpliDefineOrdinal colours;
    colours.SetDeclares(Seq({declaration("COLOUR")}));
    colours.SetOrdinals(Seq({ordinal("RED"), ordinal("GREEN")}));
    // Only the two ends are compared: the first 16 characters, ORDINAL COLOUR and the opening
    // bracket, and the last 7, the closing bracket and FIXED. The layout of the values between
    // them is left open.
    EXPECT_EQ(Text(colours).substr(0, 16), "ORDINAL COLOUR (");
    EXPECT_EQ(Text(colours).substr(Text(colours).size() - 7), ") FIXED");

    CpliDefineOrdinal none;
    // No ordinal list is set at all, and the brackets are still written.
    none.SetDeclares(Seq({declaration("N")}));
    EXPECT_EQ(Text(none), "ORDINAL N ( ) FIXED");
    EXPECT_EQ(Header(none), " ORDINAL N ( )  FIXED");

    CpliDefineAlias alias;
    // An alias has no value list, so the attribute follows the name directly.
    alias.SetDeclares(Seq({declaration("A")}));
    EXPECT_EQ(Text(alias), "ALIAS A FIXED");
    EXPECT_EQ(Header(alias), " ALIAS A  FIXED");

    // The base node knows no kind of definition to write, so it gives the placeholder.
    CpliDefineNode other;
    EXPECT_EQ(Text(other), P);
}

}  // namespace
