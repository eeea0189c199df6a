// Macro expressions: the parser's grouping, typing and conversions (through
// the trace dump), evaluation with its messages, names and calls, builtins,
// the builders, and the bounds on nesting and text size.
#include "DIDAzivoTestSupport.h"

#include "DIDAzivo/ExprParser.h"
#include "DIDAzivo/MacroBuiltinOps.h"
#include "DIDAzivo/MacroCode.h"
#include "DIDAzivo/MacroLimits.h"
#include "VAZ/Common/ErrDescr.h"

#include <memory>

namespace {

std::string Utf8(const String& s) { return s.ToConstChar(); }

// Holds the lexer as a member so that a test can go on reading tokens where the parser stopped.
// The settings it touches are global to the process, so whatever SetUp or a test changes has to be
// put back in TearDown.
class MacroExprTest : public DIDAzivoTest {
public:
    // The base set-up runs first because the lines after it already use PLICfg. The limits are
    // copied before a test can lower them. The fixed clock makes the date builtins predictable: it
    // gives "05 MAR 09 14.07.09" for COMPILETIME and "20090305140709012" for COMPILEDATE, whose
    // last three digits are the 12 milliseconds.
    void SetUp() override {
        DIDAzivoTest::SetUp();
        PLICfg->SetBoolOpAutodetect(false);  // "|" and "^" as configured, without 5980
        inittranslation();
        ResetMacroState();
        MacroDialectLevel = 20;
        savedLimits_ = MacroLimitSettings();
        SetMacroClock([] { return MacroClockTime{2009, 3, 5, 14, 7, 9, 12}; });
    }
    // Resetting the runner matters for memory as well as for isolation: a test may install a
    // lambda that refers to its own local variables, and those are gone once its body returns.
    void TearDown() override {
        SetMacroClock(nullptr);
        SetMacroProcedureRunner(InvokeCompiledProcedure);  // the one the library installs
        MacroLimitSettings() = savedLimits_;
        ResetMacroState();
        MacroDialectLevel = 20;
        DIDAzivoTest::TearDown();
    }

    // Returns null when the text does not start an expression, as for ")". `type` is the type the
    // caller wants, so the root may be a conversion wrapped around the real expression. Each call
    // replaces lexer_, and NextToken then reads from the newest text.
    MacroExpr* Parse(const std::u16string& text, int type = mtChar, bool active = true) {
        lexer_ = std::make_unique<MacroLexer>(String(text), Pos(1, Coord(0, 1, 1, 1)));
        lexer_->Buffer().Open();
        return ParseMacroExpression(*lexer_, MacroType(type), active);
    }
    lex NextToken() { return lexer_->Next(); }
    // Null is turned into the word "null" so that a table row can expect it like an ordinary dump.
    std::string DumpOf(const std::u16string& text, int type) {
        MacroExpr* e = Parse(text, type);
        return e ? Utf8(DumpMacroExpr(*e)) : "null";
    }
    // Uses EXPECT_NE because ASSERT_NE cannot be used in a function that returns a value; a null
    // expression is therefore recorded as a failure and yields a default value instead of being
    // dereferenced.
    MacroValue Eval(const std::u16string& text, int type) {
        MacroExpr* e = Parse(text, type);
        EXPECT_NE(e, nullptr);
        return e ? e->Evaluate() : MacroValue();
    }
    // Gives one bound pair, low then high, per dimension; without bounds the variable is a scalar.
    // The name must be new within the test, since DefineObject is expected to succeed.
    MacroVariable* Declare(const char* name, int type, std::vector<MacroBound> bounds = {}) {
        MacroType t(type);
        if (!bounds.empty()) t.SetBounds(std::move(bounds));
        auto* v = NewMacroNode<MacroVariable>(t, lex(ltIdent, String(name), Pos(1, Coord(0, 1, 1, 1)), Pos()));
        EXPECT_TRUE(DefineObject(v));
        return v;
    }
    // Sets only the name and the parameter lists, with as many parameter names as types. A test
    // that evaluates a call supplies the behaviour through SetMacroProcedureRunner.
    MacroVariable* DeclareProcedure(const char* name, std::vector<MacroType> parameters) {
        auto* routine = NewMacroNode<MacroRoutine>();
        routine->name = String(name);
        routine->parameterTypes = std::move(parameters);
        routine->parameterNames.resize(routine->parameterTypes.size());
        auto* v = NewMacroNode<MacroVariable>(MacroVariable::ProcedureTag{}, lex(ltIdent, String(name), Pos(), Pos()),
                                              routine);
        EXPECT_TRUE(DefineObject(v));
        return v;
    }
    // "number:arg1,arg2" per message, separated by blanks.
    static std::string Messages() {
        std::string out;
        for (const ReportedMessage& m : ErrorTable->Messages()) {
            if (!out.empty()) out += ' ';
            out += std::to_string(m.number);
            // The first argument follows a colon and later ones a comma, so a message without
            // arguments is its bare number: "5588:S 5576" is two messages, the first with one
            // argument.
            for (std::size_t i = 0; i < m.args.size(); ++i) out += (i ? "," : ":") + Utf8(m.args[i]);
        }
        return out;
    }

    std::unique_ptr<MacroLexer> lexer_;

private:
    MacroLimits savedLimits_;
};

// `type` is the type asked of the parser, not that of the expression, which is why some dumps
// begin with CONV.
struct DumpCase {
    const char16_t* text;
    int type;
    const char* dump;
};

TEST_F(MacroExprTest, ParserGroupsTypesAndConverts) {
    // Subtraction groups to the left, (8 - 2) - 1, while || groups to the right. A comparison of
    // CHAR with FIXED is done in FIXED and its result is BIT, so asking for CHAR adds an outer
    // conversion. "^" is dumped as "~". The X in 'C1'X belongs to the constant; after a blank, as
    // in 'AB' X, it does not, and the parser stops before it. An operator without an operand gives
    // SKIP, whereas text that cannot start an expression gives null.
    const DumpCase cases[] = {
        {u"1 + 2 * 3", mtFixed,
         "BINOP(+, FIXED): FIXED\n    CONST(1): FIXED\n    BINOP(*, FIXED): FIXED\n        CONST(2): FIXED\n"
         "        CONST(3): FIXED\n"},
        {u"8 - 2 - 1", mtFixed,
         "BINOP(-, FIXED): FIXED\n    BINOP(-, FIXED): FIXED\n        CONST(8): FIXED\n        CONST(2): FIXED\n"
         "    CONST(1): FIXED\n"},
        {u"'X' || 'Y' || 'Z'", mtChar,
         "BINOP(||, CHAR): CHAR\n    CONST(X): CHAR\n    BINOP(||, CHAR): CHAR\n        CONST(Y): CHAR\n"
         "        CONST(Z): CHAR\n"},
        {u"'A' = 1", mtBit, "BINOP(=, FIXED): BIT\n    CONV(CHAR->FIXED)\n        CONST(A): CHAR\n    CONST(1): FIXED\n"},
        {u"'A' = 'B'", mtChar,
         "CONV(BIT->CHAR)\n    BINOP(=, CHAR): BIT\n        CONST(A): CHAR\n        CONST(B): CHAR\n"},
        {u"'1'B = '0'B", mtBit, "BINOP(=, BIT): BIT\n    CONST(1): BIT\n    CONST(0): BIT\n"},
        {u"- - 3", mtFixed, "UNOP(-): FIXED\n    UNOP(-): FIXED\n        CONST(3): FIXED\n"},
        {u"^ 5", mtBit, "UNOP(~): BIT\n    CONV(FIXED->BIT)\n        CONST(5): FIXED\n"},
        {u"1 & '1'B", mtChar,
         "CONV(BIT->CHAR)\n    BINOP(&, BIT): BIT\n        CONV(FIXED->BIT)\n            CONST(1): FIXED\n"
         "        CONST(1): BIT\n"},
        {u"'C1'X", mtChar, "CONST(C1): CHAR\n"},
        {u"'AB' X", mtChar, "CONST(AB): CHAR\n"},
        {u"(1)", mtChar, "CONV(FIXED->CHAR)\n    CONST(1): FIXED\n"},
        {u"- ;", mtFixed, "SKIP: FIXED\n"},
        {u")", mtFixed, "null"},
    };
    for (const DumpCase& c : cases) {
        SCOPED_TRACE(Utf8(String(c.text)));
        EXPECT_EQ(DumpOf(c.text, c.type), c.dump);
    }
    // The table is not reset between rows, so this one check covers them all, including the broken
    // texts "- ;" and ")".
    EXPECT_EQ(Messages(), "");
}

// The "+" without a right operand is dropped and the left side is returned alone. The token that
// stopped the parser must stay unread, because the caller needs the semicolon to end its
// statement.
TEST_F(MacroExprTest, ParserLeavesTheFirstTokenItCannotUse) {
    Declare("X", mtFixed);
    EXPECT_EQ(DumpOf(u"X + ;", mtFixed), "VAR(__compiled__): FIXED\n");
    EXPECT_EQ(NextToken().kind, ltSemicolon);
    EXPECT_EQ(DumpOf(u")", mtChar), "null");
    EXPECT_EQ(NextToken().kind, ltRParen);
}

// The tree is built by hand, so no procedure has to be declared to obtain a local; slot 3 is
// printed as 00000003.
TEST_F(MacroExprTest, TheDumpWritesLocalsWithEightDigits) {
    const Pos at(1, Coord(0, 1, 1, 1));
    auto* sum = NewMacroNode<BinopExpr>(moAdd, MacroType(mtFixed), MacroType(mtFixed),
                                        NewMacroNode<LocalExpr>(MacroType(mtFixed), 3, at),
                                        NewMacroNode<ConstExpr>(MacroType(mtFixed), lex(ltNumber, String("1"), at, at)), at);
    EXPECT_EQ(Utf8(DumpMacroExpr(*sum)),
              "BINOP(+, FIXED): FIXED\n    LOCAL(00000003): FIXED\n    CONST(1): FIXED\n");
}

// Only one expectation counts per row: `fixed` when the type is mtFixed, otherwise `text_`. The
// other one is a filler.
struct EvalCase {
    const char16_t* text;
    int type;
    const char* text_;
    int fixed;
    const char* messages;
};

TEST_F(MacroExprTest, EvaluationOfOperatorsConversionsAndBuiltins) {
    const EvalCase cases[] = {
        {u"1 + 2 * 3", mtFixed, "", 7, ""},
        {u"8 - 2 - 1", mtFixed, "", 5, ""},
        {u"-7 / 2", mtFixed, "", -3, ""},
        {u"7 / 0", mtFixed, "", 0, "5599"},
        {u"2147483647 + 1", mtFixed, "", -2147483647 - 1, "5599"},
        {u"'12' + 1", mtFixed, "", 13, ""},
        {u"'12a' + 1", mtFixed, "", 13, "5537"},
        {u"'abc' = 'abc  '", mtBit, "1", 0, ""},
        {u"'ab' < 'abc'", mtBit, "1", 0, ""},
        {u"1 = 1", mtChar, "1", 0, ""},
        {u"5 || 'x'", mtChar, "       5x", 0, ""},
        {u"'1'B & '0'B", mtBit, "0", 0, ""},
        {u"'1'B | '0'B", mtBit, "1", 0, ""},
        {u"^'10'B", mtBit, "01", 0, ""},
        {u"'12'B", mtBit, "12", 0, "5537"},
        {u"'G1'X", mtFixed, "", 0, "5838 5537"},
        {u"SUBSTR('ABCDE', 2, 3)", mtChar, "BCD", 0, ""},
        {u"SUBSTR('ABCDE', 0, 2)", mtChar, "AB", 0, "5987"},
        {u"SUBSTR('ABCDE', 2, -1)", mtChar, "", 0, "5988"},
        {u"SUBSTR('ABCDE', 4)", mtChar, "DE", 0, ""},
        {u"INDEX('ABCABC', 'BC', 3)", mtFixed, "", 5, ""},
        {u"INDEX('xxab', 'ab')", mtFixed, "", 3, ""},
        {u"LENGTH('abc')", mtFixed, "", 3, ""},
        {u"QUOTE('it''s')", mtChar, "'it''s'", 0, ""},
        {u"REPEAT('ab', 2)", mtChar, "ababab", 0, ""},
        {u"COPY('ab', 2)", mtChar, "abab", 0, ""},
        {u"COPY('ab', -1)", mtChar, "", 0, "5965"},
        {u"MAX(3, 9, 4)", mtFixed, "", 9, ""},
        {u"MIN(3, 9, -4)", mtFixed, "", -4, ""},
        {u"TRANSLATE('abc', 'xy', 'abc')", mtChar, "xy ", 0, ""},
        {u"VERIFY('aab', 'a')", mtFixed, "", 3, ""},
        {u"COMMENT('a*/b')", mtChar, "/*a</b*/", 0, ""},
        {u"ITEMCOUNT('(a,(b,e),d)')", mtFixed, "", 3, ""},
        {u"ITEM('a,b', 2)", mtChar, "b", 0, ""},
        {u"COMPILETIME", mtChar, "05 MAR 09 14.07.09", 0, ""},
        {u"COMPILEDATE", mtChar, "20090305140709012", 0, ""},
        {u"LENGTH", mtFixed, "", 0, ""},
        {u"MACLMAR", mtFixed, "", 2, ""},
        {u"SYSTEM", mtChar, "LINUX", 0, ""},
    };
    for (const EvalCase& c : cases) {
        SCOPED_TRACE(Utf8(String(c.text)));
        // Must come before Eval, since parsing and evaluating both may report. It also matters
        // because a message repeated at the same place is recorded once, and every row starts at
        // the same position.
        ErrorTable->Reset();
        const MacroValue v = Eval(c.text, c.type);
        if (c.type == mtFixed) EXPECT_EQ(v.fixed, c.fixed);
        else EXPECT_EQ(Utf8(v.text), c.text_);
        EXPECT_EQ(Messages(), c.messages);
    }
}

TEST_F(MacroExprTest, ConstantsAreConvertedOnce) {
    MacroExpr* bad = Parse(u"'12'B", mtBit);
    bad->Evaluate();
    bad->Evaluate();
    EXPECT_EQ(Messages(), "5537");
}

// Each Eval parses a new expression, so the count lives in the macro state and not in the node;
// ResetMacroState is what takes it back to 00001.
TEST_F(MacroExprTest, CounterStartsAgainWithEachRun) {
    EXPECT_EQ(Utf8(Eval(u"COUNTER", mtChar).text), "00001");
    EXPECT_EQ(Utf8(Eval(u"COUNTER", mtChar).text), "00002");
    ResetMacroState();
    EXPECT_EQ(Utf8(Eval(u"COUNTER", mtChar).text), "00001");
}

TEST_F(MacroExprTest, UnknownNamesBecomeImplicitVariablesOrForwardProcedures) {
    MacroExpr* a = Parse(u"A", mtChar);
    ASSERT_EQ(a->kind, mkDeferredRef);
    // Found under a lower-case name although the text had "A": lookup ignores case.
    MacroVariable* v = FindMacroObject("a");
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->implicit);
    EXPECT_FALSE(v->internal);
    // Until something is assigned, the implicit variable reads as empty text.
    EXPECT_EQ(Utf8(a->Evaluate().text), "");
    // A procedure of that name defined before the expression runs is called.
    v->typeCode = mtEntry;
    a->Evaluate();
    a->Evaluate();
    // The same message at the same place is recorded once.
    EXPECT_EQ(Messages(), "5982:A 5609:A");

    ErrorTable->Reset();
    // An argument list after an unknown name makes it a forward procedure instead of a variable:
    // it is entered as mtEntry but stays inactive until it is defined.
    MacroExpr* call = Parse(u"F(1)", mtChar);
    EXPECT_EQ(call->EvalCategory(), 2);
    EXPECT_EQ(FindMacroObject("F")->typeCode, mtEntry);
    EXPECT_FALSE(FindMacroObject("F")->active);

    PLICfg->SetForwards(false);
    ErrorTable->Reset();
    // With forwards off, the call becomes SKIP and no name is declared, but its argument list is
    // still consumed; otherwise "+ 1" would not be parsed as the right operand.
    EXPECT_EQ(DumpOf(u"G(1, 2) + 1", mtFixed), "BINOP(+, FIXED): FIXED\n    SKIP: FIXED\n    CONST(1): FIXED\n");
    EXPECT_EQ(Messages(), "5580:G");
    EXPECT_EQ(FindMacroObject("G"), nullptr);
}

// The grammar is still followed, so the operators keep their shape and argument lists are
// consumed, but names turn into SKIP. Even SUBSTR with a single argument, which is reported in
// active text, stays silent here.
TEST_F(MacroExprTest, InactiveParsingResolvesNothing) {
    EXPECT_EQ(Utf8(DumpMacroExpr(*Parse(u"A(1, 2) + B", mtFixed, false))),
              "BINOP(+, FIXED): FIXED\n    SKIP: FIXED\n    SKIP: FIXED\n");
    Parse(u"SUBSTR(1) || C", mtChar, false);
    EXPECT_EQ(FindMacroObject("A"), nullptr);
    EXPECT_EQ(FindMacroObject("C"), nullptr);
    EXPECT_EQ(Messages(), "");
}

TEST_F(MacroExprTest, ArraysSubscriptsAndBounds) {
    MacroVariable* a = Declare("A", mtFixed, {{1, 3}});
    // Storage counts from 0 while the subscripts start at the lower bound 1, so A(2) reads
    // elements[1] and A(2) + 1 is 21.
    a->value->array->elements[0].fixed = 10;
    a->value->array->elements[1].fixed = 20;
    Declare("M", mtChar, {{1, 2}, {1, 3}});
    Declare("S", mtChar);

    EXPECT_EQ(Eval(u"A(2) + 1", mtFixed).fixed, 21);
    // A subscript below the bound is reported and the first element is read, so evaluation goes on
    // with 10.
    EXPECT_EQ(Eval(u"A(0)", mtFixed).fixed, 10);
    EXPECT_EQ(Messages(), "5896:1,0");

    // Most wrong uses give 0 and a message, so an expression can still be finished. HBOUND(M)
    // without a dimension is milder: it answers for the first dimension, 2, and reports 5926.
    // INDEX with one argument gives 0 without a message.
    struct Case {
        const char16_t* text;
        int fixed;
        const char* messages;
    } cases[] = {
        {u"A(1, 2)", 0, "5853:2,1"},
        {u"S(1)", 0, "5588:S 5576"},
        {u"HBOUND(A)", 3, ""},
        {u"LBOUND(A, 1)", 1, ""},
        {u"HBOUND(M, 2)", 3, ""},
        {u"HBOUND(M)", 2, "5926"},
        {u"HBOUND(A, 2)", 0, "5928:2,1,1"},
        {u"HBOUND(S)", 0, "5927"},
        {u"HBOUND()", 0, "5925"},
        {u"DIMENSION(M, 2)", 3, ""},
        {u"DIMENSION(S)", 0, "5966"},
        {u"DIMENSION(A, 0)", 0, "5969:0,1,1"},
        {u"SUBSTR('A')", 0, "5549:3,1"},
        {u"INDEX('A')", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(String(c.text)));
        ErrorTable->Reset();
        EXPECT_EQ(Eval(c.text, mtFixed).fixed, c.fixed);
        EXPECT_EQ(Messages(), c.messages);
    }

    // Element stores go into the variable's storage.
    auto* ref = static_cast<VarRefExpr*>(Parse(u"A(3)", mtFixed));
    ASSERT_EQ(ref->kind, mkVarRef);
    ref->Store(MacroValue(7));
    EXPECT_EQ(a->value->array->elements[2].fixed, 7);
}

TEST_F(MacroExprTest, TwoDimensionalIndexRunsTheFirstSubscriptFastest) {
    MacroVariable* m = Declare("M", mtFixed, {{1, 2}, {1, 3}});
    // M has 2 * 3 = 6 elements, and M(2, 3) is the last of them, at index 5 counted from 0.
    m->value->array->elements[5].fixed = 99;
    auto* ref = static_cast<VarRefExpr*>(Parse(u"M(2, 3)", mtFixed));
    ASSERT_EQ(ref->kind, mkVarRef);
    EXPECT_EQ(ref->Index(), 5);
    EXPECT_EQ(ref->Evaluate().fixed, 99);
}

// The level decides which names are builtins: at 32 PARMSET goes by MACPARMSET, and the names in
// the loop are not builtins at all. DeclareBuiltin answers null for a name that the current level
// does not have.
TEST_F(MacroExprTest, BuiltinsFollowTheLanguageLevel) {
    MacroDialectLevel = 32;
    EXPECT_EQ(DeclareBuiltin(String("parmset")), nullptr);
    EXPECT_NE(DeclareBuiltin(String("MACPARMSET")), nullptr);
    for (const char* name : {"COMPILEDATE", "ITEM", "ITEMCOUNT", "MACARGS", "MACECHO", "MACINDEX", "COPY", "DIMENSION"})
        EXPECT_EQ(DeclareBuiltin(String(name)), nullptr) << name;
    // A name that is no builtin at this level falls back to the treatment of unknown names, so a
    // program may use COPY as its own variable.
    EXPECT_EQ(Parse(u"COPY", mtChar)->kind, mkDeferredRef);
    MacroDialectLevel = 20;
    // Matching folds full-width letters as well as case.
    EXPECT_EQ(DeclareBuiltin(String(u"\uFF4C\uFF45\uFF4E\uFF47\uFF54\uFF48"))->id, mbLength);  // full-width "length"
}

TEST_F(MacroExprTest, ProcedureCallsKeepTheirTextAndRunThroughTheRunner) {
    DeclareProcedure("P", {MacroType(mtChar)});
    String seen;
    std::size_t arguments = 0;
    // The lambda writes to the locals above by reference, so it may stay installed only as long as
    // this test runs; TearDown replaces it.
    SetMacroProcedureRunner([&](const MacroRoutine&, const MacroExprList&, const MacroExprList& args,
                                const String& text, const Pos&) {
        seen = text;
        arguments = args.size();
        return MacroValue(String("r"));
    });
    MacroExpr* call = Parse(u"p(x, /* c */ 'y') || 'z'", mtChar);
    EXPECT_EQ(Utf8(call->Evaluate().text), "rz");
    // The kept text is upper-cased outside literals and comments, so p and x change but 'y' does
    // not. It is framed by "?" and ";".
    EXPECT_EQ(Utf8(seen), "?P(X, /* c */ 'y');");
    EXPECT_EQ(arguments, 2u);
    EXPECT_EQ(Messages(), "9162:P,1");  // the second argument has no parameter
}

TEST_F(MacroExprTest, ArgumentListsKeepOmittedArguments) {
    DeclareProcedure("P", {MacroType(mtFixed)});
    struct Case {
        const char16_t* text;
        // A comma creates a place for an argument even when nothing follows it, so P(1,) has two.
        // Empty parentheses have no comma and count as none, the same as no list.
        std::size_t count;
    } cases[] = {{u"P(1,,2)", 3}, {u"P(1,)", 2}, {u"P()", 0}, {u"P", 0}};
    for (const Case& c : cases) {
        auto* call = static_cast<MacroProcCallExpr*>(Parse(c.text, mtChar));
        ASSERT_EQ(call->EvalCategory(), 2);
        EXPECT_EQ(call->arguments.size(), c.count) << Utf8(String(c.text));
    }
    // A second argument past the declared one keeps the last type, without a conversion.
    auto* call = static_cast<MacroProcCallExpr*>(Parse(u"P('1', '2')", mtChar));
    EXPECT_EQ(Utf8(DumpMacroExpr(*call->arguments[0])), "CONV(CHAR->FIXED)\n    CONST(1): CHAR\n");
    EXPECT_EQ(Utf8(DumpMacroExpr(*call->arguments[1])), "CONST(2): CHAR\n");
}

TEST_F(MacroExprTest, BuildersInsertTheConversionsTheyNeed) {
    const Pos at(1, Coord(0, 1, 1, 1));
    // The token kind is ltNumber whatever the type, which is enough here because these constants
    // are only dumped and not evaluated.
    auto constant = [&](int type, const char* text) {
        return NewMacroNode<ConstExpr>(MacroType(type), lex(ltNumber, String(text), at, at));
    };
    // mcError also stands for "nothing to convert" between equal scalar types, and then no message
    // is given. A caller therefore cannot take it alone as a reported error; only the two array
    // cases below report.
    EXPECT_EQ(SelectConversion(MacroType(mtChar), MacroType(mtChar), at), mcError);
    EXPECT_EQ(SelectConversion(MacroType(mtEntry), MacroType(mtFixed), at), mcError);
    EXPECT_EQ(SelectConversion(MacroType(mtBit), MacroType(mtFixed), at), mcBitToFixed);
    EXPECT_EQ(Messages(), "");
    MacroType array(mtChar);
    array.SetBounds({{1, 2}});
    EXPECT_EQ(SelectConversion(array, array, at), mcError);
    EXPECT_EQ(SelectConversion(array, MacroType(mtChar), at), mcError);
    EXPECT_EQ(Messages(), "5861 5862");

    EXPECT_EQ(Utf8(DumpMacroExpr(*BuildEquals(constant(mtFixed, "1"), constant(mtChar, "2"), at))),
              "BINOP(=, FIXED): BIT\n    CONST(1): FIXED\n    CONV(CHAR->FIXED)\n        CONST(2): CHAR\n");
    EXPECT_EQ(Utf8(DumpMacroExpr(*BuildEquals(constant(mtBit, "1"), constant(mtBit, "0"), at))),
              "BINOP(=, BIT): BIT\n    CONST(1): BIT\n    CONST(0): BIT\n");
    // Each further condition becomes the left operand of a new root, so a, b, c comes out as c |
    // (b | a).
    EXPECT_EQ(Utf8(DumpMacroExpr(*BuildOrChain({constant(mtBit, "a"), constant(mtBit, "b"), constant(mtBit, "c")}, at))),
              "BINOP(|, BIT): BIT\n    CONST(c): BIT\n    BINOP(|, BIT): BIT\n        CONST(b): BIT\n"
              "        CONST(a): BIT\n");
}

TEST_F(MacroExprTest, BuildCallAppliesDefaultsAndCounts) {
    const Pos at(1, Coord(0, 1, 1, 1));
    auto text = [&](const char* t) {
        return NewMacroNode<ConstExpr>(MacroType(mtChar), lex(ltString, String(t), at, at));
    };
    // INDEX is given two arguments and BuildCall appends the default start position, 1, which
    // CallText then shows as the third.
    auto* index = static_cast<CallExpr*>(
        BuildCall(MacroType(mtChar), DeclareBuiltin(String("INDEX")), {}, {text("xxab"), text("ab")}, at));
    ASSERT_EQ(index->arguments.size(), 3u);
    EXPECT_EQ(index->Evaluate().fixed, 3);
    EXPECT_EQ(Utf8(index->CallText()), "INDEX(xxab,ab,1)");

    // Too many arguments are handled in two ways: LBOUND yields no call and an error, while LENGTH
    // drops the surplus argument and only warns. MAX takes three without a message. The arguments
    // of 5549 are the accepted count and then the given count, so LBOUND reports 2,3.
    EXPECT_EQ(BuildCall(MacroType(mtChar), DeclareBuiltin(String("LBOUND")), {}, {text("a"), text("b"), text("c")}, at),
              nullptr);
    auto* length = static_cast<CallExpr*>(
        BuildCall(MacroType(mtChar), DeclareBuiltin(String("LENGTH")), {}, {text("ab"), text("cd")}, at));
    EXPECT_EQ(length->arguments.size(), 1u);
    BuildCall(MacroType(mtChar), DeclareBuiltin(String("MAX")), {}, {text("1"), text("2"), text("3")}, at);
    EXPECT_EQ(Messages(), "5549:2,3 5549:1,2");
    EXPECT_EQ(ErrorTable->Messages()[0].severity, sevError);
    EXPECT_EQ(ErrorTable->Messages()[1].severity, sevWarning);

    ErrorTable->Reset();
    // PARMSET needs a parameter of the running procedure; a constant is reported and replaced by
    // SKIP.
    MacroExpr* parmset = BuildCall(MacroType(mtChar), DeclareBuiltin(String("PARMSET")), {}, {text("x")}, at);
    EXPECT_EQ(parmset->kind, mkSkip);
    EXPECT_EQ(Messages(), "5570");
}

TEST_F(MacroExprTest, ParmsetReadsTheRunningInvocation) {
    const Pos at(1, Coord(0, 1, 1, 1));
    auto* parameter = NewMacroNode<LocalExpr>(MacroType(mtChar), 1, at, true);
    MacroExpr* call = BuildCall(MacroType(mtChar), DeclareBuiltin(String("PARMSET")), {}, {parameter}, at);
    ASSERT_EQ(call->kind, mkCall);
    EXPECT_EQ(Utf8(call->Evaluate().text), "0");  // no invocation
    MacroInvocation invocation;
    invocation.number = 7;
    invocation.slots.resize(2);
    // The parameter has number 1, so the second flag is the one that answers "1". The flags have
    // one entry per slot.
    invocation.setFlags = {false, true};
    // Points at a variable on this test's stack, so it must be cleared before the test returns. Up
    // to that line use EXPECT and not ASSERT, which would return early and leave the pointer
    // dangling.
    Macro().invocation = &invocation;
    EXPECT_EQ(Utf8(call->Evaluate().text), "1");
    EXPECT_EQ(Utf8(Eval(u"MACINDEX", mtChar).text), "0007");
    Macro().invocation = nullptr;
}

TEST_F(MacroExprTest, DeepNestingIsReportedOnceAndTheStatementGoesOn) {
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxExpressionDepth=20")));
    std::u16string nested(30, u'(');
    nested += u"1";
    nested += std::u16string(30, u')');
    nested += u" + 2; next";
    // Thirty parentheses pass the limit of 20. The whole expression becomes one SKIP, and the rest
    // of its text, "+ 2" included, is consumed up to the semicolon, so that the next statement
    // starts in the right place.
    EXPECT_EQ(DumpOf(nested, mtFixed), "SKIP: FIXED\n");
    EXPECT_EQ(NextToken().kind, ltSemicolon);
    EXPECT_EQ(Messages(), "9150:20");

    ErrorTable->Reset();
    std::u16string chain = u"1";
    // No parentheses here: forty left-grouped additions nest just as deeply on the left side, so
    // the limit has to cover operator chains too.
    for (int i = 0; i < 40; ++i) chain += u" + 1";
    EXPECT_EQ(DumpOf(chain + u";", mtFixed), "SKIP: FIXED\n");
    EXPECT_EQ(Messages(), "9150:20");
    // The depth must return to 0 after a refusal; a leftover count would make later, harmless
    // expressions hit the limit. The next line parses one to prove it.
    EXPECT_EQ(Macro().expressionDepth, 0);
    EXPECT_EQ(Eval(u"(((1)))", mtFixed).fixed, 1);
}

TEST_F(MacroExprTest, OversizedTextsEndTheRun) {
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxTextLength=100")));
    EXPECT_FALSE(MacroLimitSettings().SetParameter(String("MaxTextLength=0")));
    // REPEAT asks for 3 * 2000000001 characters, more than a 32-bit int can hold, so the limit
    // must be applied without overflowing. COPY asks for 102. REPEAT('ab', 49) is exactly 100 and
    // passes; it is the concatenation to 103 that fails.
    for (const char16_t* text : {u"REPEAT('abc', 2000000000)", u"COPY('ab', 51)", u"REPEAT('ab', 49) || 'abc'"}) {
        SCOPED_TRACE(Utf8(String(text)));
        ErrorTable->Reset();
        MacroExpr* e = Parse(text, mtChar);
        try {
            e->Evaluate();
            ADD_FAILURE() << "no limit";
        } catch (ErrDescr* end) {
            delete end;
        }
        EXPECT_EQ(Messages(), "9151:100");
    }
    // The limit is inclusive: 50 copies of two characters make exactly 100 and are accepted.
    EXPECT_EQ(Eval(u"COPY('ab', 50)", mtChar).text.len(), 100);
}

}  // namespace

namespace {

TEST_F(MacroExprTest, ReferencesForAssignments) {
    MacroVariable* x = Declare("X", mtFixed);
    MacroExpr* target = Parse(u"X", mtChar);
    ASSERT_EQ(target->kind, mkConv);  // a reference read as CHAR
    lexer_ = std::make_unique<MacroLexer>(String(u"X = 1;"), Pos(1, Coord(0, 1, 1, 1)));
    lexer_->Buffer().Open();
    // Unlike Parse, this returns the bare reference without a conversion, so Store can write to
    // it. The first flag is the quiet one.
    MacroExpr* ref = ParseMacroReference(*lexer_, false, true);
    ASSERT_EQ(ref->kind, mkCompiledVar);
    static_cast<CompiledVarExpr*>(ref)->Store(MacroValue(5));
    EXPECT_EQ(x->value->fixed, 5);
    EXPECT_FALSE(x->unassigned);
    // The parser stops right after the reference and leaves "=" for the assignment.
    EXPECT_EQ(NextToken().kind, ltEqual);

    // Quiet: nothing is reported or declared.
    lexer_ = std::make_unique<MacroLexer>(String(u"Y(1, 'G1'X)"), Pos(1, Coord(0, 1, 1, 1)));
    lexer_->Buffer().Open();
    // The malformed hex constant is part of the check: outside quiet mode it would be reported.
    EXPECT_EQ(ParseMacroReference(*lexer_, true, true)->kind, mkSkip);
    EXPECT_EQ(FindMacroObject("Y"), nullptr);
    EXPECT_EQ(Messages(), "");
}

}  // namespace
