// Macro procedures: definitions, calls from open text and from
// %-expressions, the compiled statements of their bodies, and the limits.
#include "MacroTextTestSupport.h"

#include "DIDAzivo/ForcedMacros.h"
#include "DIDAzivo/MacroCode.h"
#include "servicelib/Tag.h"

namespace {

using namespace macrotext;

class MacroProceduresTest : public MacroTextTest {
public:
    // The text of T, an ANSWER procedure with the locals I, J and K, whose
    // body is `body`, called once.
    static std::u16string Answering(const std::u16string& body) {
        return u"%DCL T ENTRY; %T: PROC; DCL (I, J, K) FIXED; " + body + u" %END; T";
    }
    // Include members are looked for in the folder inc, with the extension .cpy.
    static void LookForMembersInInc() {
        PLICfg->SetIncludeDirectories(String("inc"));
        PLICfg->SetIncludeExtensions(String(".cpy"));
        const char16_t* args[] = {u""};
        DidAzivoConfiguration settings;
        ParseCommandLine(settings, 1, args);
        SetConf(settings);
    }
};

TEST_F(MacroProceduresTest, ReturnsAndAnswersFromOpenTextAndExpressions) {
    RunCases(*this, {
        // RETURNS from a %-expression, positional arguments converted to the declared types.
        {u"%DCL F ENTRY; %F: PROC(A, B) RETURNS(FIXED); DCL (A, B) FIXED; RETURN(A + B); %END;"
         u" %DCL N FIXED; %N = F(2, 3); N %IF F(1, 1) = 2 %THEN %N = 9; N",
         "5 9", ""},
        // ANSWER text from open text: the arguments are source text, nested parentheses kept.
        {u"%DCL G ENTRY; %G: PROC(X, Y); ANSWER('DCL ' || X || ' ' || Y || ';'); %END; G(A(1,2), FIXED) Z",
         "DCL A(1,2) FIXED; Z", ""},
        // A blank and ";" after the call follow the result; an omitted argument is empty.
        {u"%DCL G ENTRY; %G: PROC(X, Y); ANSWER('<' || X || Y || '>'); %END; G(,B) ; G(A)",
         "<B> ; <A>", ""},
        // A RETURNS(CHAR) result replaces the call and is rescanned.
        {u"%DCL (V, H) ENTRY; %DCL W CHAR; %W = 'ok'; %H: PROC RETURNS(CHAR); RETURN('W'); %END; H()",
         "OK", ""},
        // A recursive call is parsed before the parameter types are known: its argument is converted.
        {u"%DCL F ENTRY; %F: PROC(N) RETURNS(FIXED); DCL N FIXED; IF N > 2 THEN RETURN(N); RETURN(F('3'));"
         u" %END; %DCL X FIXED; %X = F(1); X",
         "3", ""},
        // An argument beyond the parameters does not reach the procedure's locals; it is dropped.
        {u"%DCL P ENTRY; %P: PROC(A) RETURNS(CHAR); DCL L CHAR; RETURN(A || L); %END; %DCL X CHAR;"
         u" %X = P('a', 'b'); X",
         "A", "9162:P,1@102"},
        // A procedure without a declaration is inactive until activated or forced by "?".
        {u"%P: PROC; ANSWER('x'); %END; P ?P %ACTIVATE P; P", "P X X", ""},
        // A (*) procedure takes any arguments as text (MACARGS), the empty one too.
        {u"%DCL Q ENTRY; %Q: PROC(*); ANSWER(MACARGS()); %END; Q(, A)", ", A", ""},
        // MACECHO gives the call as written.
        {u"%DCL E ENTRY; %E: PROC(A); ANSWER(QUOTE(MACECHO())); %END; E( 1 )", "'?E( 1 );'", ""},
    });
}

TEST_F(MacroProceduresTest, StatementFormAndKeywordArguments) {
    RunCases(*this, {
        {u"%DCL S ENTRY; %S: PROC(A) STATEMENT; ANSWER('<' || A || '>'); %END; S(1); S A(2); S A; X",
         "<1> <2> <> X", ""},
        {u"%DCL K ENTRY; %K: PROC KEYS(A, B('X')); ANSWER(A || B); %END; K A(1); K B(2); K;", "1X 2 X", ""},
        {u"%DCL S ENTRY; %S: PROC(A) STATEMENT; ANSWER(A); %END; S A(1) A(2); S Q(3); S(4); X", "1 4 X",
         "5614:2@65 5592:Q@71 5632@72"},
        {u"%DCL P ENTRY; %P: PROC(A); ANSWER(A); %END; P X", "X", "5600:P@48"},
    });
}

TEST_F(MacroProceduresTest, KeywordArgumentsInExpressions) {
    const std::u16string pair = u"%DCL (S, K, X) ENTRY; %DCL V CHAR; %S: PROC(A, B) STATEMENT RETURNS(CHAR);"
                                u" RETURN('<' || A || '.' || B || '>'); %END;"
                                u" %K: PROC(A) KEYS(B('9')) RETURNS(CHAR); RETURN('<' || A || '.' || B || '>'); %END; ";
    RunCases(*this, {
        // Positional, then keyword; keyword alone; a KEYS default where no value is given.
        {(pair + u"%V = S('1') B('2'); V %V = S B('3') A; V %V = K('4'); V %V = K('5') B('6'); V").c_str(),
         "<1.2> <.3> <4.9> <5.6>", ""},
        // A value given twice; a parameter that is no key; the call ends at a name that is no parameter.
        {(pair + u"%V = S('1') A('2'); V %V = K A('7'); V %V = S('1') C; V").c_str(), "<1.> <7.9> <1.>",
         "5614:A@215 5905:A@232 5520@254"},
        // The call text (MACECHO) takes the keyword arguments.
        {u"%DCL E ENTRY; %DCL V CHAR; %E: PROC(A) STATEMENT RETURNS(CHAR); RETURN(QUOTE(MACECHO())); %END;"
         u" %V = E A('1'); V",
         "'?E A(''1'');'", ""},
    });
}

TEST_F(MacroProceduresTest, ResultsOfProceduresAndTheirStatements) {
    RunCases(*this, {
        // An ANSWER result is scanned once at the call (ANSWER's own options rescan); a RETURNS one is rescanned.
        {u"%DCL (A, B) CHAR; %A = 'B'; %B = '1'; %DCL (P, R) ENTRY; %P: PROC; ANSWER('A'); %END;"
         u" %R: PROC RETURNS(CHAR); RETURN('A'); %END; P R()",
         "B 1", ""},
        // Variables the result declares stay as written in the arguments of an open-text call.
        {u"%DCL (P, Q) ENTRY; %P: PROC; ANSWER('%DCL V CHAR; %V = ''1'';'); %END;"
         u" %Q: PROC(A); ANSWER(QUOTE(A)); %END; P Q(V) V",
         "'V' 1", ""},
        // A forward %GOTO in a result searches the result only: one message, the text after it stays.
        {u"%DCL P ENTRY; %P: PROC; ANSWER('%GOTO NOPE; A'); %END; P B C", "B C", "5582:NOPE@57"},
        // A backward %GOTO to a label of the result runs on in the result.
        {u"%DCL P ENTRY; %DCL K FIXED; %P: PROC; ANSWER('%L: ; A %K = K + 1; %IF K < 3 %THEN %GOTO L;'); %END;"
         u" P B",
         "A A A B", ""},
        {u"%DCL V CHAR, K FIXED; %V = '%L: ; A %K = K + 1; %IF K < 3 %THEN %GOTO L;'; %ACTIVATE V NORESCAN; V B",
         "A A A B", ""},
        // A procedure called in its own argument.
        {u"%DCL P ENTRY; %P: PROC(A); ANSWER('<' || A || '>'); %END; P(P(P(1)))", "<<<1>>>", ""},
        // An argument not closed before the end of the input: reported at the call.
        {u"%DCL P ENTRY; %P: PROC(A); ANSWER(A); %END; X = P((1); Y = 2;", "X = (1); Y = 2;", "5584@50"},
        // Arguments beyond the parameters are reported once per call.
        {u"%DCL P ENTRY; %P: PROC(A); ANSWER(A); %END; P(1, 2, 3) P(4)", "1 4", "9162:P,1@51"},
    });
}

TEST_F(MacroProceduresTest, QuestionMarkFindsAProcedureDefinedLater) {
    RunCases(*this, {
        {u"A ?P(1) B %P: PROC(X); ANSWER('<' || X || '>'); %END; C ?P(2)", "A <1> B C <2>", ""},
        // A statement label of that name does not end the search.
        {u"?Q %Q: ; %Q: PROC; ANSWER('q'); %END; E", "Q E", ""},
        // A search that met a %PROCEDURE does not stop a later one.
        {u"?U B ?P %P: PROC; ANSWER('p'); %END; C", "U B P C", ""},
    });
    // Every search is a step: many names never defined cannot read the text to its end each.
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxExecutionSteps=50")));
    std::u16string unknown;
    for (int i = 0; i < 60; ++i) unknown += u"?U" + std::u16string(1, char16_t(u'A' + i % 26)) + u" ";
    EXPECT_EQ(EndedRun(unknown).substr(0, 8), "9154:50@");
}

TEST_F(MacroProceduresTest, CompiledDoForms) {
    struct DoCase {
        const char16_t* body;
        const char* produced;
        const char* messages = "";
    };
    const DoCase cases[] = {
        {u"DO I = 1 TO 3; ANSWER(I); END;", "1 2 3"},
        {u"DO I = 3 TO 1 BY -1; ANSWER(I); END;", "3 2 1"},
        {u"DO I = 1 TO 0; ANSWER(I); END; ANSWER('after');", "AFTER"},
        {u"DO I = 1 BY 0 TO 5; ANSWER(I); END; ANSWER('after');", "AFTER"},
        {u"DO I = 1 REPEAT I * 2 UNTIL (I > 8); ANSWER(I); END;", "1 2 4 8"},
        {u"DO WHILE (I < 3); I = I + 1; ANSWER(I); END;", "1 2 3"},
        {u"I = 5; DO UNTIL ('1'B); ANSWER(I); END;", "5"},
        {u"I = 7; DO I = 5; ANSWER(I); END;", "7"},
        {u"DO LOOP; I = I + 1; IF I > 2 THEN LEAVE; ANSWER(I); END;", "1 2"},
        {u"DO I = 1 TO 2 WHILE (I < 2); ANSWER(I); END;", "1"},
        {u"DO; ANSWER('a'); LEAVE; ANSWER('b'); END; ANSWER('c');", "AC"},
        {u"DO I = 1 TO 4; IF I = 2 THEN ITERATE; ANSWER(I); END;", "1 3 4"},
        {u"OUTER: DO I = 1 TO 3; DO J = 1 TO 3; IF J = 2 THEN ITERATE OUTER; IF I = 3 THEN LEAVE OUTER;"
         u" ANSWER(I * 10 + J); END; END;",
         "11 21"},
        {u"BOTH: DO I = 1 TO 2; DO J = 1 TO 2; ANSWER(J); END BOTH; ANSWER('x');", "1 2 1 2X"},
        {u"GOTO L; ANSWER('no'); L: ANSWER('yes');", "YES"},
        // A step out of the FIXED range ends the loop, as in open text; the control keeps its last value.
        {u"DO I = 2147483645 TO 2147483647; ANSWER(I); END; ANSWER(I);",
         "2147483645 2147483646 2147483647 2147483647", "9172:I,2147483647@47"},
        {u"DO I = 1 TO 2147483647 BY 2147483647; ANSWER(I); END; ANSWER(I);", "1 1", "9172:I,1@47"},
        {u"DO I = -2147483646 TO -2147483647 BY -1; ANSWER(I); END; ANSWER('after');",
         "-2147483646-2147483647AFTER", "9172:I,-2147483647@47"},
        {u"DO I = 2147483646 BY 1; ANSWER(I); END; ANSWER('after');", "2147483646 2147483647AFTER",
         "9172:I,2147483647@47"},
        {u"DO J = 2147483646 BY 1 UNTIL (J < 0); ANSWER(J); END; ANSWER(J);", "2147483646 2147483647 2147483647",
         "9172:J,2147483647@47"},
    };
    for (const DoCase& c : cases) {
        RunCases(*this, {{Answering(c.body).c_str(), c.produced, c.messages}});
    }
}

TEST_F(MacroProceduresTest, CompiledSelectAndIf) {
    const char16_t* withSelector =
        u"%DCL SEL ENTRY; %SEL: PROC(K); DCL K FIXED; SELECT (K); WHEN (1, 2) ANSWER('a'); WHEN (3) ANSWER('b');"
        u" OTHERWISE ANSWER('c'); END; %END; SEL(1) SEL(2) SEL(3) SEL(9)";
    const char16_t* withoutSelector =
        u"%DCL SEL ENTRY; %SEL: PROC(K); DCL K FIXED; SELECT; WHEN (K < 0, K > 9) ANSWER('out');"
        u" OTHERWISE IF K = 5 THEN ANSWER('five'); ELSE ANSWER('in'); END; %END; SEL(-1) SEL(5) SEL(6) SEL(10)";
    RunCases(*this, {
        {withSelector, "A A B C", ""},
        {withoutSelector, "OUT FIVE IN OUT", ""},
    });
}

TEST_F(MacroProceduresTest, DefinitionFaults) {
    RunCases(*this, {
        // GOTO to a missing label: reported once; every call yields the default.
        {u"%DCL M ENTRY; %M: PROC RETURNS(FIXED); GOTO NOWHERE; RETURN(1); %END; %DCL X FIXED; %X = M() + M(); X",
         "0", "5582:NOWHERE@41"},
        // A RETURNS procedure whose end is reachable.
        {u"%DCL P ENTRY; %P: PROC(X) RETURNS(FIXED); DCL X FIXED; IF X = 1 THEN RETURN(1); %END;"
         u" %DCL N FIXED; %N = P(2); N",
         "0", "5607@17"},
        {u"%DCL P ENTRY; %P: PROC; RETURN('x'); %END; %DCL Q ENTRY; %Q: PROC RETURNS(CHAR); ANSWER('y'); %END;",
         "", "5880@26 5881@83 5607@60"},
        {u"%X = 1; %X: PROC; %END; A", "A", "5629:X@3 5606:X@11"},
        {u"%P: PROC; END; X = 1; %END; A", "A", "5544@12"},
        {u"%P: PROC(A, A); DO; %END; A", "A", "5543:A@14 5985@18"},
        {u"%P: PROC; FOO; %END Q; A", "A", "5585:FOO@12 5613:Q@22"},
        {u"%P: PROC; X = 1;", "", "9161:P@3"},
    });
}

TEST_F(MacroProceduresTest, NoteCodes) {
    struct NoteCase {
        const char16_t* code;
        const char* messages;
        int severity;
    };
    const NoteCase cases[] = {
        {u"", "5633:hi,0@26", sevInformation}, {u", 4", "5633:hi,4@26", sevWarning},
        {u", 8", "5633:hi,8@26", sevError},    {u", 12", "5633:hi,12@26", sevError},
        {u", 5", "5617@26 5633:hi,0@26", sevInformation},
    };
    for (const NoteCase& c : cases) {
        const std::u16string source = u"%DCL N ENTRY; %N: PROC; NOTE('hi'" + std::u16string(c.code) + u"); %END; N";
        RunCases(*this, {{source.c_str(), "", c.messages}});
        const int severity = ErrorTable->Messages().back().severity;
        EXPECT_EQ(severity, c.severity);
    }
    EXPECT_EQ(EndedRun(u"%DCL N ENTRY; %N: PROC; NOTE('stop', 16); %END; N A"), "5633:stop,16@26");
}

TEST_F(MacroProceduresTest, LimitsStopTheExpansion) {
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxCallDepth=8")));
    // Recursion: one message, the whole expansion yields nothing, the run goes on (through
    // expressions the invocation depth stops it, through rescanned results the replacement depth,
    // where the name stands as written, as the message says).
    RunCases(*this, {
        {u"%DCL R ENTRY; %R: PROC(N) RETURNS(FIXED); DCL N FIXED; RETURN(R(N + 1) + R(N + 1)); %END;"
         u" %DCL X FIXED; %X = R(1); X A",
         "0 A", "9160:R,8@64"},
        {u"%DCL S ENTRY; %S: PROC; ANSWER('S') RESCAN; %END; S B", "S B", "9153:S,8@26"},
        // A result that names its procedure again: the outermost replacement is dropped.
        {u"%DCL S ENTRY; %S: PROC; ANSWER('S'); %END; S B", "S B", "9153:S,8@45"},
    });
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxExecutionSteps=200")));
    EXPECT_EQ(EndedRun(Answering(u"DO I = 5 BY 0 TO 1; END;")), "9154:200@47");
}

// Every kind of nesting that the preprocessor follows by native recursion
// ends the run with its message at the default cap, far below what would
// overflow the stack (each source nests thousands of levels).
TEST_F(MacroProceduresTest, EveryNestingDepthIsBounded) {
    LookForMembersInInc();
    MacroRun run;
    MacroRunScope scope(run);
    constexpr int kDeep = 5000;
    for (int i = 0; i < 300; ++i) WriteFile("inc/M" + std::to_string(i) + ".cpy", " %INCLUDE M" + std::to_string(i + 1) + ";\n");
    auto repeat = [](const std::u16string& part, int times) {
        std::u16string text;
        for (int i = 0; i < times; ++i) text += part;
        return text;
    };
    const std::u16string procedure = u"%DCL P ENTRY; %P: PROC(X) RETURNS(CHAR); ";
    struct DepthCase {
        const char* what;
        std::u16string source;
        const char* message;  // the number and its cap
    };
    const DepthCase cases[] = {
        {"parentheses in an open-text call's argument", procedure + u"RETURN(X); %END; P(" + repeat(u"(", kDeep),
         "9170:256"},
        {"IF units in a procedure body", procedure + repeat(u"IF 1 THEN ", kDeep) + u"RETURN(X); %END;", "9155:256"},
        {"DO groups in a procedure body", procedure + repeat(u"DO; ", kDeep) + u"RETURN(X); %END;", "9155:256"},
        {"SELECT units in a procedure body", procedure + repeat(u"SELECT(X); OTHERWISE ", kDeep) + u"; %END;",
         "9155:256"},
        {"%DO groups of open text", repeat(u"%DO; ", kDeep), "9155:256"},
        {"%IF units of open text", repeat(u"%IF 1 %THEN ", kDeep) + u";", "9155:256"},
        {"a chain of include members", u"%INCLUDE M0;", "9171:256"},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string messages = EndedRun(c.source);
        EXPECT_EQ(messages.substr(0, messages.find('@')), c.message);
        EXPECT_EQ(Macro().statementNesting, 0);
        EXPECT_TRUE(run.includeNames.empty());
    }
    // Recursion through calls ends the expansion, also at the highest cap the setting takes.
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxCallDepth=1000")));
    RunCases(*this, {{u"%DCL R ENTRY; %R: PROC(N) RETURNS(FIXED); DCL N FIXED; RETURN(R(N + 1)); %END;"
                      u" %DCL X FIXED; %X = R(1); X",
                      "0", "9160:R,1000@64"}});
}

// Every member a run reads stays with it (a file, its layout, its trace): an
// include met at every pass of a loop ends the run at the cap of includes
// with its message, at the %INCLUDE, whether the member is there or not.
TEST_F(MacroProceduresTest, TheIncludesOfARunAreBounded) {
    LookForMembersInInc();
    MacroRun run;
    MacroRunScope scope(run);
    WriteFile("inc/C.cpy", " /* one comment */\n");
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxIncludes=1000")));
    for (const char16_t* member : {u"C", u"MISSING"}) {
        SCOPED_TRACE(String(member).ToConstChar());
        const std::string messages =
            EndedRun(u"%DCL I FIXED; %DO I = 1 TO 100000; %INCLUDE " + std::u16string(member) + u"; %END;");
        EXPECT_EQ(messages.substr(messages.rfind(' ') + 1), "9177:1000@46");
        EXPECT_TRUE(run.includeNames.empty());
        run.includesMet = 0;
    }
    EXPECT_FALSE(MacroLimitSettings().SetParameter(String("MaxIncludes=0")));
}

// The depth settings take no value deeper than the stack holds.
TEST_F(MacroProceduresTest, DepthSettingsAreCapped) {
    for (const char* key : {"MaxExpressionDepth", "MaxCallDepth", "MaxStatementNesting", "MaxIncludeDepth"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(MacroLimitSettings().SetParameter(String(key) + String("=1000")));
        EXPECT_FALSE(MacroLimitSettings().SetParameter(String(key) + String("=1001")));
        EXPECT_FALSE(MacroLimitSettings().SetParameter(String(key) + String("=0")));
    }
}

TEST_F(MacroProceduresTest, IncludeCompilesTheMembersIntoTheBody) {
    LookForMembersInInc();
    MacroRun run;  // holds the stack of open members
    MacroRunScope scope(run);
    WriteFile("inc/PART.cpy", " ANSWER('part');\n");
    WriteFile("inc/LOOP.cpy", " INCLUDE LOOP;\n");
    RunCases(*this, {
        {u"%DCL P ENTRY; %P: PROC; ANSWER('a'); INCLUDE PART, NONE; ANSWER('b'); %END; P", "APARTB",
         "5631:NONE,.cpy or as written,inc@53"},
        {u"%DCL P ENTRY; %P: PROC; INCLUDE LOOP; %END; P", "", "5979:LOOP.cpy@10"},
    });
}

TEST_F(MacroProceduresTest, ForcedMacrosMarkAddToAndReplaceTheResult) {
    ASSERT_TRUE(Legacy.LoadFromString(String(
        "<Legacy><VAZ><ForcedMacros>"
        "<M Name='P'><Code Autoinclude='mark'>x</Code></M>"
        "<M Name='Q'><Add Name='R'>y</Add><Other Autoinclude='inc'/></M>"
        "<M Name='S' ReplaceWith='T'/>"
        "</ForcedMacros></VAZ></Legacy>")));
    ReadForcedMacros();
    RunCases(*this, {
        {u"%P: PROC; ANSWER('x'); %END; %Q: PROC(A); ANSWER('y' || A); %END; %R: PROC(A); ANSWER('z' || A);"
         u" %END; %ACTIVATE P, Q; P; Q(1)",
         "MARK/*autoinclude start*/X;MARK/*autoinclude end*/ Y1INC/*autoinclude start*/Z1INC/*autoinclude end*/", ""},
        // A replacement stands for the call: the replacing name with the constant arguments.
        {u"%DCL V CHAR; %S: PROC(A) RETURNS(CHAR); RETURN('s'); %END; %V = S('1'); V", "T(1)", ""},
    });
    ClearForcedMacros();
    Legacy = Tag();  // the shipped document is read again on demand
}

TEST_F(MacroProceduresTest, ProceduresBelongToTheirRun) {
    RunCases(*this, {
        {u"%DCL P ENTRY; %P: PROC; ANSWER('x'); %END; P", "X", ""},
        // An activated builtin stays program text.
        {u"%DCL SUBSTR BUILTIN; X = SUBSTR(A, 1, 2);", "X = SUBSTR(A, 1, 2);", ""},
    });
    ResetMacroState();
    EXPECT_EQ(Preprocess(u"P"), "P");
}

}  // namespace
