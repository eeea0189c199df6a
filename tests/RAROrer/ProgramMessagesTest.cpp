// Whole programs through parsing, name resolution and typing: valid text
// gives no error and no internal check, a fault gives one clear message at
// its place. Each row is a program as users write it.
#include "IdentificationTestSupport.h"

#include "RAROrer/TypesCast/TypesCast.h"

namespace {

struct ProgramCase {
    const char* name;
    const char* source;                 // the program, one statement a line
    std::vector<std::string> messages;  // "number line:column", in order
    bool good;                          // the parse status
};

class ProgramMessages : public IdentificationTest {
protected:
    void SetUp() override {
        IdentificationTest::SetUp();
        SetSemanticPasses({RunIdentification, RunTypesCast, nullptr});
    }

    void Check(std::initializer_list<ProgramCase> cases) {
        for (const ProgramCase& c : cases) {
            SCOPED_TRACE(c.name);
            Parse(c.source);
            EXPECT_EQ(messages, c.messages);
            ASSERT_NE(program_, nullptr);
            EXPECT_EQ(program_->ParseStatus == CpliProgram::Good, c.good);
        }
    }

    // The text of the first message of `number`, empty when none.
    std::string TextOf(int number) const {
        for (const ReportedMessage& m : ErrorTable->Messages())
            if (m.number == number) return m.text.ToConstChar();
        return "";
    }
};

// Names declared after the statement that uses them: the temporaries a
// statement makes are typed once every written declaration is.
TEST_F(ProgramMessages, NamesDeclaredAfterTheirUse) {
    Check({
        {"multiple assignment from an entry declared later",
         "P: PROC;\n DCL (A, B) FIXED BIN(31);\n A, B = F(1);\n"
         " DCL F ENTRY(FIXED BIN(31)) RETURNS(FIXED BIN(31));\nEND P;",
         {}, true},
        {"SELECT subject calling an entry declared later",
         "P: PROC;\n DCL J FIXED BIN(31);\n SELECT(FOO(J));\n WHEN(1) J = 2;\n OTHERWISE;\n END;\n"
         " DCL FOO ENTRY(FIXED BIN(31)) RETURNS(FIXED BIN(31));\nEND P;",
         {}, true},
        {"multiple assignment from a member of a structure declared later",
         "P: PROC;\n DCL (A, B) FIXED BIN(31);\n A, B = S.I.X(1);\n DCL 1 S, 2 I, 3 X(5) FIXED BIN(31);\nEND P;",
         {}, true},
    });
}

// An undeclared builtin that takes no arguments, written without
// parentheses, is that builtin, said once where it is met; as an assignment
// target it is the program's own variable.
TEST_F(ProgramMessages, ArgumentlessBuiltinsWithoutParentheses) {
    Check({
        {"each such builtin",
         "P: PROC;\n DCL Q POINTER, D CHAR(6), T CHAR(9), A AREA, N FIXED BIN(15);\n Q = NULL;\n D = DATE;\n"
         " T = TIME;\n A = EMPTY;\n Q = SYSNULL;\n N = ONCODE;\nEND P;",
         {"5995 3:7", "5995 4:7", "5995 5:7", "5995 6:7", "5995 7:7", "5995 8:7"}, true},
        {"once for the program, in an INITIAL value too",
         "P: PROC;\n DCL Q POINTER INIT(NULL);\n Q = NULL;\n IF Q = NULL THEN Q = NULL;\nEND P;",
         {"5995 2:22"}, true},
        {"used with parentheses elsewhere", "P: PROC;\n DCL Q POINTER;\n Q = NULL();\n Q = NULL;\nEND P;", {}, true},
        {"first met as an assignment target", "P: PROC;\n DATE = 'X';\nEND P;", {"5822 2:3"}, true},
        {"a builtin that needs arguments", "P: PROC;\n DCL N FIXED BIN(15);\n N = SUBSTR;\nEND P;",
         {"5822 3:7"}, true},
    });
    Parse("P: PROC;\n DCL D CHAR(6);\n D = DATE;\nEND P;");
    EXPECT_EQ(TextOf(5995), "The undeclared name DATE is taken as the builtin function of that name.");
}

// A qualified name with a member no structure has: one 5009 each time,
// never an ambiguity with the structure made up for an earlier one, and an
// error type where the first name is a scalar.
TEST_F(ProgramMessages, MembersNoStructureHas) {
    Check({
        {"twice in a declared structure",
         "P: PROC;\n DCL 1 A, 2 B FIXED BIN(31);\n DCL Z FIXED BIN(31);\n Z = A.NEW;\n Z = A.NEW;\nEND P;",
         {"5009 4:7"}, true},
        {"in an undeclared structure", "P: PROC;\n DCL Z FIXED BIN(31);\n Z = A.NEW;\n Z = A.NEW;\nEND P;",
         {"5822 3:7", "5009 3:7"}, true},
        {"of a scalar", "P: PROC;\n DCL (Z, SC) FIXED BIN(31);\n Z = SC.M;\nEND P;", {"5009 3:7"}, true},
        // A scalar member has no members either: no internal check fails on the way.
        {"of a scalar member", "P: PROC;\n DCL 1 A, 2 B FIXED BIN(31);\n DCL Z FIXED BIN(31);\n Z = A.B.NEW;\nEND P;",
         {"5009 4:7"}, true},
    });
}

// A qualified reference's messages name it as written (upper-cased, with its
// qualifiers); a bare member name is named alone.
TEST_F(ProgramMessages, QualifiedReferenceMessagesNameTheReference) {
    const struct {
        const char* body;
        int number;
        const char* text;
    } cases[] = {
        {" DCL 1 P, 2 X, 3 Y FIXED BIN(31);\n DCL 1 Q, 2 X, 3 Y FIXED BIN(31);\n DCL Z FIXED BIN(31);\n Z = x.y;\n",
         5008, "The reference 'X.Y' is ambiguous; the last candidate is used."},
        {" DCL 1 P, 2 Y FIXED BIN(31);\n DCL 1 Q, 2 Y FIXED BIN(31);\n DCL Z FIXED BIN(31);\n Z = y;\n", 5008,
         "The reference Y is ambiguous; the last candidate is used."},
        {" DCL 1 A, 2 B, 3 C FIXED BIN(31), 2 C FIXED BIN(31);\n DCL Z FIXED BIN(31);\n Z = C;\n", 5008,
         "The reference C is ambiguous; the last candidate is used."},
        {" DCL 1 A, 2 B, 3 C FIXED BIN(31);\n DCL Z FIXED BIN(31);\n Z = A.b.NEW;\n", 5009,
         "No structure member matches 'A.B.NEW'; the member is declared implicitly."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        Parse(std::string("P: PROC;\n") + c.body + "END P;");
        EXPECT_EQ(TextOf(c.number), c.text);
    }
}

// The bounds of an array of any type are ordinary PL/I.
TEST_F(ProgramMessages, BoundsOfArraysOfAnyType) {
    Check({
        {"a POINTER array",
         "P: PROC;\n DCL AR(3:7) POINTER, N FIXED BIN(31);\n N = LBOUND(AR, 1);\n N = HBOUND(AR, 1);\n"
         " N = DIM(AR, 1);\nEND P;",
         {}, true},
    });
}

// Label constants with a constant subscript, signed or not, are the
// elements of one label array of their block; GO TO through it is no call.
TEST_F(ProgramMessages, LabelArraysFromSubscriptedLabels) {
    Check({
        {"signed subscripts and a GO TO chosen at run time",
         "P: PROC;\n DCL I FIXED BIN(31);\n GO TO L(I);\nL(1): I = 1;\nL(-1): I = 2;\nL(+2): GO TO L(1);\nEND P;",
         {}, true},
        {"an array of an enclosing block",
         "P: PROC;\n DCL I FIXED BIN(31);\nL(0): I = 1;\n Q: PROC;\n GO TO L(I);\n END Q;\nEND P;", {}, true},
        {"arrays of two blocks apart",
         "P: PROC;\nL(1): ;\n B: BEGIN;\nL(5): GO TO L(5);\n END B;\n GO TO L(1);\nEND P;", {}, true},
        {"an element labelled twice", "P: PROC;\nL(1): ;\nL(2): ;\nL(1): ;\nEND P;", {"5073 4:2"}, true},
        {"a plain label of the same name", "P: PROC;\nL: ;\nL(1): ;\nEND P;", {"5073 3:2"}, true},
        {"elements of a DECLAREd label array",
         "P: PROC;\n DCL L(40) LABEL;\n DCL I FIXED BIN(31);\n GO TO L(I);\nL(1): I = 1;\nL(2): ;\nEND P;", {}, true},
        {"a procedure named by an element", "P: PROC;\nQ(1): PROC;\nEND Q;\nEND P;", {"5996 2:2"}, false},
    });
}

// Faulty or unusual text: one clear message for each fault, never an
// internal check.
TEST_F(ProgramMessages, FaultsGiveOneMessageEach) {
    Check({
        {"an entry without RETURNS as a bit operand",
         "P: PROC;\n DCL B ENTRY; DCL C BIT(8);\n IF C & B THEN RETURN;\nEND P;", {"5077 3:10"}, true},
        {"a SELECT subject with too few arguments, in a procedure",
         "P: PROC;\n DCL I CHAR(8);\n SELECT (SUBSTR(I));\n OTHERWISE;\n END;\nEND P;", {"5034 3:11"}, false},
        {"a builtin in a procedure beside statements at program level",
         "P: PROC;\n DCL (I, N) FIXED BIN(31);\n DCL AR(3) POINTER;\n N = HBOUND(AR, 1);\nEND P;\nI = 1;",
         {"5827 6:2", "5822 6:2"}, true},
        {"the same at program level", "SELECT (SUBSTR(I));\nOTHERWISE;\nEND;",
         {"5827 1:2", "5822 1:17", "5034 1:10"}, false},
        {"LIKE of an undeclared name at program level", "DCL 1 S LIKE T;", {"5827 1:2", "5010 1:15"}, false},
        {"LIKE of an undeclared name in a procedure", "P: PROC;\n DCL 1 S LIKE T;\nEND P;", {"5010 2:16"}, false},
        {"LIKE of a procedure", "P: PROC;\n Q6: PROC; END Q6;\n DCL 1 H LIKE Q6;\nEND P;", {"5071 3:16"}, false},
        {"LIKE of a builtin", "P: PROC;\n DCL SUBSTR BUILTIN;\n DCL 1 DD LIKE SUBSTR;\nEND P;", {"5010 3:17"}, false},
        {"a member LIKE a builtin", "P: PROC;\n DCL 1 E, 2 F LIKE LENGTH;\n DCL LENGTH BUILTIN;\nEND P;", {"5010 2:21"},
         false},
        {"a locator qualified by an undeclared name",
         "P: PROC;\n DCL C FIXED BIN(31), B FIXED BIN(31) BASED;\n C = T(1).P -> B;\nEND P;",
         {"5934 3:7", "5007 3:7"}, false},
        {"a WHEN value that cannot be compared with the subject",
         "P: PROC;\n DCL Q POINTER, A FIXED BIN(31);\n SELECT (Q);\n WHEN (1) A = 1;\n OTHERWISE;\n END;\nEND P;",
         {"5017 4:9"}, false},
        {"a SELECT subject calling an undeclared entry", "P: PROC;\n SELECT(KEY());\n OTHERWISE;\n END;\nEND P;",
         {"5934 2:10"}, true},
    });
}

// A fault that ends name resolution (5007) is the one message: typing does
// not run on the statements left unresolved after it.
TEST_F(ProgramMessages, NameResolutionEndedEarlyIsNotTyped) {
    Check({
        {"qualifying a function result",
         "P: PROC;\n DCL F ENTRY RETURNS(FIXED); DCL (X, Y) FIXED;\n X = F(1).B;\n Y = X;\nEND P;", {"5007 3:7"},
         false},
    });
}

// A statement longer than the parser's look-ahead stops the parse (5638):
// the cut tree is not resolved, so no check and no false 5079 follow.
TEST_F(ProgramMessages, AParseCutShortIsNotResolved) {
    PLICfg->SetParserLookup(32);
    Check({
        {"past the look-ahead ring",
         "X: PROC;\nY = 1;\nA = B + C + D + E + F + G + H + I + J + K + L\n+ M + N + O + P + Q + R + S + T + U + V X;\n"
         "END X;",
         {"5702 4:42", "5638 3:30"}, false},
    });
}

// Faults of the program as a whole: one message, at a place of the source.
TEST_F(ProgramMessages, ProgramFaultsAreReportedOnceAtTheirPlace) {
    Check({
        {"three loose statements", "DCL A FIXED BIN(31);\nA = 1;\nA = 2;\nA = 3;", {"5827 1:2"}, true},
        {"the source ends inside two groups", "P: PROC;\n DCL A FIXED BIN(31);\n DO;\n A = 1;", {"5743 4:8"},
         true},
        // The whole program read as one comment is no program at all.
        {"a comment whose end lies past the right margin",
         "/* the end of this comment lies past column 72 ............................ */\nP: PROC;\nEND P;",
         {"5621 1:2"}, false},
        // Ending on its line, it swallowed nothing: a warning, the program stays good.
        {"a comment left open after the program", "P: PROC;\nEND P;\n/* the end", {"5639 3:2"}, true},
        {"a member's last comment closed past the right margin",
         "P: PROC;\nEND P;\n/* the end of this comment lies past column 72 ....................... */", {"5639 3:2"},
         true},
    });
}

}  // namespace
