// %-statements in open text and the replacement of preprocessor variables:
// the produced text and the messages of each case.
#include "MacroTextTestSupport.h"

#include "DIDAzivo/MacroNames.h"
#include "DIDAzivo/MacroValue.h"
#include "support/ProcessTime.h"

#include <algorithm>

namespace {

using namespace macrotext;
using MacroStatementsTest = MacroTextTest;

TEST_F(MacroStatementsTest, AssignmentsAndReplacement) {
    RunCases(*this, {
        {u"%DCL A CHAR; %A = 'x'; A B;", "X B;", ""},  // the lexer upper-cases names
        {u"%DCL N FIXED; %N = 1 + 2 * 3; N;", "7;", ""},
        {u"%Y = 'A' || 'B'; Y;", "AB;", "5629:Y@3"},
        {u"%Z = 1 + 2; Z;", "3;", "5629:Z@3"},
        {u"%DCL K(3) FIXED; %K(2) = 5; %X = K(2) + 1; X K;", "6 K;", "5629:X@31"},
        {u"%X(2) = 'A';", "", "5871@3"},
        {u"%DCL A CHAR; A;", ";", ""},  // a declared variable starts empty
        {u"%DCL (A, B) CHAR; %B = 'c'; %A = 'B'; A;", "C;", ""},
        {u"%DCL (A, B) CHAR; %B = 'c'; %A = 'B'; %ACTIVATE A NORESCAN; A;", "B;", ""},
        {u"%DCL A CHAR; %A = 'v' %B;", "", "5520@24"},
        {u"%DCL P ENTRY; %P = LENGTH; %P = Q; %P = 1; %P = ;", "", "5502:Q@34 5547@42 5548@50"},
    });
}

TEST_F(MacroStatementsTest, Declarations) {
    RunCases(*this, {
        {u"%DCL A FIXED EXTERNAL NOSCAN; %A = 1; A;", "A;", ""},
        {u"%DCL A NOSCAN FIXED; A;", "A;", "5516@16"},
        {u"%DCL B; %B = 'v'; B;", "V;", ""},
        {u"%DCL D(2:1), E(0);", "", "5667@9 5667@17"},
        {u"%DCL F(*, 3) EXT;", "", "5850@12"},
        {u"%DCL G(*) INTERNAL;", "", "5851:G@7"},
        {u"%DCL X FIXED; %DCL X FIXED;", "", "5605:X@21"},
        {u"%DCL (A, B) FIXED; %DCL (A, B) FIXED;", "", "5605:B@30 5605:A@27"},
        {u"%DCL E FIXED EXT; %DCL E CHAR EXT;", "", "5895:E@25"},
        {u"%DCL LENGTH BUILTIN, M BUILTIN;", "", "5556:M@23"},
        {u"%DCL A, ;", "", "5567@10"},
    });
}

TEST_F(MacroStatementsTest, ActivationAndReplace) {
    RunCases(*this, {
        {u"%DCL A CHAR; %A = 'v'; %DEACTIVATE A; A %ACTIVATE A; A;", "A V;", ""},
        {u"%ACTIVATE U; U;", ";", "5627:U@12"},
        {u"%DCL A CHAR; %A = 'v'; %ACTIVATE A NOSCAN; A;", "V;", "5574@37"},
        {u"%DEACTIVATE 5; X", "; X", "5566@14"},  // the ";" stays in the text
        {u"%DEACTIVATE W;", "", "5618:W@14"},
        {u"%DCL K(2) CHAR; %ACTIVATE K; %DEACT K;", "", "5909:K@28 5910:K@38"},
        {u"%REPLACE R BY 42; R;", "42;", ""},
        {u"%REPLACE S WITH 'x'; S;", "'x';", ""},
        {u"%REPLACE 5 BY 1; %REPLACE T AS 1; %REPLACE T BY X;", "", "5841:5@11 5840:AS@30 5839:X@50"},
        {u"%DCL E ENTRY; %REPLACE E BY 1;", "", "5843@25"},
    });
}

TEST_F(MacroStatementsTest, StatementsLabelsAndUnknownWords) {
    RunCases(*this, {
        {u"%; A", "A", ""},
        {u"%FOO; A", "A", "5586:FOO@3"},
        {u"%ITERATE; A", "A", "5586:ITERATE@3"},
        {u"%5; A", "A", "5586:5@3"},
        {u"%L: ; %L: ;", "", "5604:L@9"},
        {u"%PROC = 3; PROC", "3", "5629:PROC@3"},
        {u"%SKIP(2); A", "A", ""},
        {u"%PROC; %END; A", "A", "5569@3"},
    });
}

TEST_F(MacroStatementsTest, ListingStatementsAndNotes) {
    RunCases(*this, {
        {u"%control(format); A", "%CONTROL (FORMAT); A", ""},
        {u"%CONTROL(NOFORMAT; A", "%CONTROL (NOFORMAT); A", "5596@19"},
        {u"%CONTROL FORMAT; %CONTROL(X); %CONTROL(FORMAT) X; A", "A", "5503@11 5553@28 5522@49"},
        {u"%SKIP; %SKIP(1000); %SKIP(5; %SKIP X; %SKIP(X); A", "A", "5601@15 5597@29 5531@37 5536@45"},
        {u"%PAGE; %PRINT; %NOPRINT X; A", "A", "5521:NOPRINT@26"},
        {u"%NOTE('X', 16);", "", "5633:X,16@2"},
        {u"%NOTE('X', 5);", "", "5616@2 5633:X,0@2"},
        {u"%NOTE('A' || 'B');", "", "5633:AB,0@2"},
        {u"%NOTE 'X'; %NOTE('X' 'Y'); A", "A", "5504@8 5513@23 5633:X,0@13"},  // issued all the same
    });
    // The code chooses the severity.
    std::vector<int> severities;
    for (const char16_t* note : {u"%NOTE('a', 0);", u"%NOTE('a', 4);", u"%NOTE('a', 8);", u"%NOTE('a', 12);"}) {
        ErrorTable->Reset();
        Preprocess(note);
        ASSERT_EQ(ErrorTable->Messages().size(), 1u);
        severities.push_back(ErrorTable->Messages()[0].severity);
    }
    EXPECT_EQ(severities, (std::vector<int>{sevInformation, sevWarning, sevError, sevError}));
}

TEST_F(MacroStatementsTest, SelfReplacementIsBounded) {
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxCallDepth=8")));
    EXPECT_EQ(Preprocess(u"%DCL A CHAR; %A = 'A+1'; A;"), "A+1+1+1+1+1+1+1+1;");
    EXPECT_EQ(Messages(), "9153:A,8@27");
    // A value naming itself twice doubles at every level: one message for the whole replacement.
    ResetMacroState();
    ErrorTable->Reset();
    EXPECT_EQ(Preprocess(u"%DCL A CHAR; %A = 'A+A'; A;").size(), 256 * 2 - 1 + 1);
    EXPECT_EQ(Messages(), "9153:A,8@27");
    // At the default depth it would never end: its text is bounded, and each replacement is a step.
    MacroLimitSettings().Reset();
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxTextLength=10000")));
    EXPECT_EQ(EndedRun(u"%DCL A CHAR; %A = 'A+A'; A;"), "9153:A,256@27 9151:10000@27");
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxExecutionSteps=100")));
    EXPECT_EQ(EndedRun(u"%DCL A CHAR; %A = 'A+A'; A;"), "9154:100@27");  // before the depth is reached
}

// A replacement that grows at every rescan level is sized before it is made:
// the run ends with the messages that making it would give, at the same place
// and in the same order, after a few hundred steps at most instead of millions.
TEST_F(MacroStatementsTest, GrowingReplacementsEndBeforeTheyAreMade) {
    struct Runaway {
        const char16_t* source;
        std::vector<const char*> settings;
        const char* messages;
    };
    const Runaway cases[] = {
        {u"%DCL A CHAR; %A = 'A+A'; A;", {}, "9153:A,256@27 9151:16777216@27"},
        {u"%DCL (A, B) CHAR; %B = 'A+A'; %A = 'B B'; A;", {}, "9153:A,256@44 9151:16777216@44"},
        {u"%DCL (A, B) CHAR; %B = 'x'; %A = 'B /* c */ ''q'' A A'; A;", {}, "9153:B,256@58 9151:16777216@58"},
        {u"%DCL (A, K) CHAR; %A = 'K A K A'; %DEACTIVATE K; A;", {"MaxTextLength=100000"},
         "9153:A,256@51 9151:100000@51"},
        {u"%DCL A CHAR; %A = 'A+A'; A;", {"MaxCallDepth=8", "MaxTextLength=3840"}, "9153:A,8@27 9151:3840@27"},
        // The step limit comes first: no level reaches the nesting cap.
        {u"%DCL A CHAR; %A = 'A+A'; A;", {"MaxCallDepth=200", "MaxExecutionSteps=50"}, "9154:50@27"},
    };
    for (const Runaway& c : cases) {
        SCOPED_TRACE(Utf8(String(c.source)));
        MacroLimitSettings().Reset();
        for (const char* setting : c.settings) ASSERT_TRUE(MacroLimitSettings().SetParameter(String(setting)));
        EXPECT_EQ(EndedRun(c.source), c.messages);
        if (MacroLimitSettings().MaxExecutionSteps > 1000) {
            EXPECT_LT(Macro().executedSteps, 1000);
        }
    }
    // Every level's text counts, as when it is made: 3,841 characters in all
    // at depth 8 (511 in the result), which fits a limit of 3,841.
    MacroLimitSettings().Reset();
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxCallDepth=8")));
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxTextLength=3841")));
    ResetMacroState();
    ErrorTable->Reset();
    EXPECT_EQ(Preprocess(u"%DCL A CHAR; %A = 'A+A'; A;").size(), 511u + 1);
    EXPECT_EQ(Messages(), "9153:A,8@27");
}

// A value that runs a statement at every level cannot be sized in advance:
// it is made, and ends at the same limit.
TEST_F(MacroStatementsTest, GrowingReplacementsThatRunStatementsEndAtTheTextLimit) {
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxCallDepth=10")));
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxTextLength=2000")));
    EXPECT_EQ(EndedRun(u"%DCL A CHAR; %DCL N FIXED; %A = 'A %N = N + 1; A'; A;"), "9153:A,10@53 9151:2000@53");
    EXPECT_GT(Macro().executedSteps, 100);
}

}  // namespace

namespace {

TEST_F(MacroStatementsTest, IfRunsOneUnitAndPassesOverTheOther) {
    RunCases(*this, {
        {u"%DCL X FIXED; %IF 1 = 1 %THEN %X = 1; %ELSE %X = 2; X;", "1;", ""},
        {u"%DCL X FIXED; %IF 1 = 2 %THEN %X = 1; %ELSE %X = 2; X;", "2;", ""},
        {u"%DCL X FIXED; %X = 5; %IF 1 = 2 %THEN %X = 1; X;", "5;", ""},
        {u"%DCL X FIXED; %IF '1'B %THEN %IF '0'B %THEN %X = 1; %ELSE %X = 3; X;", "3;", ""},
        {u"%IF 0 %THEN %NOTE('no'); %ELSE %NOTE('yes');", "", "5633:yes,0@33"},
        {u"%IF 0 %THEN %Y = 1; Y;", "Y;", ""},  // a passed-over unit declares nothing implicitly
        {u"%IF 0 %THEN %CONTROL(FORMAT); A", "A", ""},
        {u"%DCL X FIXED; %IF 1 THEN %X = 1; X", "THEN 1", "5533:THEN@22"},  // the rest is read as open text
        {u"%IF 1 %THEN X; A", "X; A", "5572:THEN@14"},
        {u"%IF ; A", "; A", ""},
    });
}

}  // namespace

namespace {

TEST_F(MacroStatementsTest, IncludeSearchesDirectoriesAndExtensionsInOrder) {
    PLICfg->SetIncludeDirectories(String("inc,lib"));
    PLICfg->SetIncludeExtensions(String(".cpy"));
    const char16_t* args[] = {u""};
    DidAzivoConfiguration settings;
    ParseCommandLine(settings, 1, args);
    SetConf(settings);
    MacroRun run;  // holds the stack of open members
    MacroRunScope scope(run);
    WriteFile("inc/A.cpy", " %DCL V CHAR; %V = 'va'; a1\n");  // sources keep their margins
    WriteFile("lib/B", " b1\n");
    WriteFile("lib/B.txt", " wrong");
    WriteFile("lib/C.cpy", " c1");
    WriteFile("lib/SELF.cpy", " s %INCLUDE SELF;");
    RunCases(*this, {
        {u"%INCLUDE A, 'B'; V %INCLUDE SYSLIB(SELF); %INCLUDE NOPE; %INCLUDE (C) X; end",
         "A1 B1 VA S C1 END", "5603@36 5979:SELF.cpy@13 5631:NOPE,.cpy or as written,inc, lib@53 5558@72"},
        {u"%IF 0 %THEN %INCLUDE A; %INCLUDE 5; end", "END", "5557@35"},
        {u"%INCLUDE ../A; end", "END", "5557@11"},
    });
}

}  // namespace

namespace {

TEST_F(MacroStatementsTest, GotoSearchesForwardAndJumpsBack) {
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxExecutionSteps=1000")));
    RunCases(*this, {
        {u"A %GOTO L; B C %L: ; D", "A D", ""},
        {u"%DCL I FIXED; %I = 0; %L: I = I + 1; X %IF I < 3 %THEN %GOTO L; END", "X X X END", ""},
        {u"%DCL N FIXED; %GOTO L; A %IF 0 %THEN %L: N = 1; %ELSE %N = 2; N", "1", ""},
        {u"%GO X; A %X: ; B", "B", "5587:X@6"},
        {u"%GOTO NOWHERE; A B", "", "5582:NOWHERE@8"},
        {u"%GOTO 5; %GOTO L X; A", "A", "5563@8 5518@19"},
    });
}

TEST_F(MacroStatementsTest, EndlessSourceLoopsStopAtTheStepLimit) {
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxExecutionSteps=50")));
    EXPECT_EQ(EndedRun(u"%L: ; %GOTO L;"), "9154:50@6");
}

}  // namespace

namespace {

TEST_F(MacroStatementsTest, DoGroupsAndCountedLoops) {
    RunCases(*this, {
        {u"%DO; A %END; B", "A B", ""},
        {u"%DCL I FIXED; %DO I = 1 TO 3; I %END; I", "1 2 3 4", ""},
        {u"%DCL I FIXED; %DO I = 3 TO 1 BY -1; I %END; I", "3 2 1 0", ""},
        {u"%DCL I FIXED; %DO I = 1 BY 2 TO 6; I %END;", "1 3 5", ""},
        {u"%DCL I FIXED; %DO I = 5 TO 3; I %END; I", "6", ""},  // the body is passed over once
        {u"%DCL I FIXED; %DO I = 7; I %END; I", "7 7", ""},       // no TO: one pass
        {u"%DCL I FIXED; %DO I = 1 TO 2 BY 0; I %END; I", "1", ""},
        // A step out of the FIXED range ends the loop; the control keeps its last value.
        {u"%DCL I FIXED; %DO I = 2147483645 TO 2147483647; I %END; I", "2147483645 2147483646 2147483647 2147483647",
         "9172:I,2147483647@17"},
        {u"%DCL I FIXED; %DO I = 1 TO 2147483647 BY 2147483647; I %END; I", "1 1", "9172:I,1@17"},
        {u"%DCL I FIXED; %DO I = -2147483646 TO -2147483647 BY -1; I %END; I",
         "-2147483646 -2147483647 -2147483647", "9172:I,-2147483647@17"},
        {u"%DO J = 1 TO 2; J %END;", "1 2", "5628:J@6"},
        {u"%DCL (I, J) FIXED; %DO I = 1 TO 2; %DO J = 1 TO 2; I J, %END; %END;", "1 1, 1 2, 2 1, 2 2,", ""},
        // An %END naming the outer group ends both; the inner loop steps first.
        {u"%DCL (I, J) FIXED; %A: DO I = 1 TO 2; %DO J = 1 TO 2; I J, %END A; I J", "1 1, 1 2, 2 1, 2 2, 3 3",
         ""},
        {u"%DCL I FIXED; %DO I = 1 TO 2 WHILE('1'B); A %END;", "A A", "5917@17"},
        {u"%DO LOOP; A %END;", "A", "5917@3"},
        // Labels and declarations of the body belong to one pass.
        {u"%DCL I FIXED; %DO I = 1 TO 2; %L: ; I %END;", "1 2", ""},
        {u"%DO I 1; A %END; %DO 1; %END; %DCL I FIXED; %DO I = 1 TO 1 X; B %END;", "A B",
         "5532@8 5591@23 5523@61"},
        {u"%DO; %END X; A", "A", "5619:X@12"},
        {u"%DCL I FIXED; %DO; A", "A", "5538@17"},
    });
}

TEST_F(MacroStatementsTest, GroupsPassedOverAndLeftByGoto) {
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxExecutionSteps=1000")));
    RunCases(*this, {
        {u"%IF 0 %THEN %DO; A %DO; B %END; %END; %ELSE %DO; C %END; D", "C D", ""},
        {u"%IF 1 %THEN %DO; A %END; %ELSE %DO; B %END; D", "A D", ""},
        // A forward %GOTO out of the group: no unended group, the search goes on after it.
        {u"%DO; %GOTO L; A %END; B %L: ; C", "C", ""},
        {u"%GOTO L; %DO; A %L: ; B %END; C", "B C", "5535@26"},
        {u"%DCL I FIXED; %I = 0; %DO; %L: I = I + 1; %IF I < 3 %THEN %GOTO L; I %END; B", "3 B", ""},
        {u"%END; A", "A", "5535@2"},
    });
}

TEST_F(MacroStatementsTest, IterateAndLeave) {
    MacroDialectLevel = 32;
    RunCases(*this, {
        {u"%DCL I FIXED; %DO I = 1 TO 5; %IF I = 2 %THEN %ITERATE; %IF I = 4 %THEN %LEAVE; I %END; I", "1 3 4", ""},
        {u"%DCL (I, J) FIXED; %O: DO I = 1 TO 3; %DO J = 1 TO 3; %IF J = 2 %THEN %LEAVE O; I J, %END; %END; I J",
         "1 1, 1 2", ""},
        {u"%DCL (I, J) FIXED; %O: DO I = 1 TO 2; %DO J = 1 TO 3; %IF J = 2 %THEN %ITERATE O; I J, %END; %END; I J",
         "1 1, 2 1, 3 2", ""},
        {u"%DCL I FIXED; %DO I = 1 TO 2; %ITERATE; A %END; I", "3", ""},
        {u"%LEAVE; %ITERATE X; A", "A", "5535@2 5957:X@19 5535@10"},
        {u"%L: ; %DO; %LEAVE L; A %END; %DO; %ITERATE 5; B %END; C", "C", "5960:L@20 5963@45"},
        {u"%DO; %X: DO; %END; %LEAVE X; A %END; B", "B", "5960:X@28"},
    });
    MacroDialectLevel = 20;
    RunCases(*this, {{u"%ITERATE; A", "A", "5586:ITERATE@3"}});
}

TEST_F(MacroStatementsTest, SelectRunsTheFirstMatchingClause) {
    MacroDialectLevel = 32;
    const char16_t* select =
        u"%SELECT(I); %WHEN(1) %DO; A %END; %WHEN(2) %DO; B %END; %WHEN(2) %DO; C %END; "
        u"%OTHERWISE %DO; D %END; %END; E";
    RunCases(*this, {
        {(std::u16string(u"%DCL I FIXED; %I = 2; ") + select).c_str(), "B E", ""},
        {(std::u16string(u"%DCL I FIXED; %I = 5; ") + select).c_str(), "D E", ""},
        {u"%DCL C CHAR; %C = 'x'; %SELECT(C); %WHEN('y') %DO; Y %END; %WHEN('x') %C = 'z'; %END; C", "Z", ""},
        {u"%SELECT(1); %OTHERWISE %DO; D %END; %WHEN(1) %DO; X %END; %END;", "D", "5973@39"},
        {u"%SELECT 1; A", "A", "5976@10"},
        {u"%SELECT(1) A; B", "B", "5974@13"},
        {u"%SELECT(1); %FOO; B", "B", "5972@15 5977@18"},
        {u"%SELECT(1); %WHEN 1 %A = 1; %WHEN(1) X; %END; B", "B", "5971@20 5572:WHEN@39"},
        {u"%SELECT(1); %WHEN(1) %DO; A %END;", "A", "5978@35"},
        {u"%DCL N FIXED; %GOTO L; %SELECT(1); %WHEN(2) %L: N = 1; %OTHERWISE %N = 2; %END; N", "1", ""},
    });
}

// A loop pass keeps nothing of the statements it ran: the run's objects do
// not grow with the passes (a million passes used to hold 1.3 GB of nodes,
// each labelled statement of a body made a label at every pass, and each
// declaration, %REPLACE or undeclared name a variable).
TEST_F(MacroStatementsTest, LoopPassesKeepNoObjects) {
    const std::pair<const char16_t*, const char*> bodies[] = {
        {u"%X = I + 1;", ""},
        {u"%IF I > 1 %THEN %X = I; %ELSE %X = 0;", ""},
        {u"%A(2) = I; %X = A(2) + LENGTH('ab');", ""},
        {u"P(I)", ""},  // an open-text call
        {u"%DO X = 1 TO 2; %END;", ""},
        // The labels of the body are defined again in the objects of the last pass.
        {u"%X = 0; %L: X = X + 1; %IF X < 3 %THEN %GOTO L;", ""},
        {u"%M: DO X = 1 TO 2; %END M;", ""},
        // A declaration run again is a redeclaration: its records are freed.
        {u"%DCL T CHAR, W(10) FIXED; %T = 'x' || SUBSTR('yz', 2);", "5605:T@122 5605:W@130"},
        {u"%DCL X FIXED;", "5605:X@122"},
        // The variables made for undeclared names are made again in the objects of the last pass.
        {u"%REPLACE Z BY 5; %X = Z;", ""},
        {u"%Y = I;", "5629:Y@118"},
        {u"%DO J = 1 TO 1; %END;", "5628:J@121"},
    };
    struct Kept {
        std::size_t objects;
        long long arrayElements;
        bool operator==(const Kept&) const = default;
    };
    // The pass count is written with three digits: the messages keep their columns.
    auto keptAfter = [](const std::u16string& body, const char16_t* passes, const char* messages) {
        ResetMacroState();
        ErrorTable->Reset();
        Preprocess(u"%DCL (I, X) FIXED, A(3) FIXED, P ENTRY; %P: PROC(N) RETURNS(CHAR); DCL N FIXED; RETURN(N);"
                   u" %END; %DO I = 1 TO " + std::u16string(passes) + u"; " + body + u" %END;");
        EXPECT_EQ(Messages(), messages);
        return Kept{Macro().pool.Size(), LiveMacroArrayElements()};
    };
    for (const auto& [body, messages] : bodies) {
        SCOPED_TRACE(Utf8(String(body)));
        EXPECT_EQ(keptAfter(body, u"003", messages), keptAfter(body, u"300", messages));
    }
}

TEST_F(MacroStatementsTest, LoopsStopAtTheStepLimitAndNeedAFixedControl) {
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxExecutionSteps=50")));
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"%DCL I FIXED; %DO I = 3 TO 1 BY 0; %END;", "9154:50@37"},
        {u"%DCL C CHAR; %DO C = 1 TO 2; %END;", "5589:C@19"},
    };
    for (const auto& [source, messages] : cases) {
        EXPECT_EQ(EndedRun(source), messages);
        EXPECT_EQ(Macro().groupDepth, 0);
    }
}

// A step's work is bounded whatever its statement holds: the tokens a
// statement reads or passes over and the characters of the values it reads
// or makes count toward the step cap. Each shape's loop would otherwise run
// a pass for every few steps, each pass costing as much as its text or values
// are long (an 861-byte source took 75 s to reach the default cap).
TEST_F(MacroStatementsTest, EveryStepsWorkCountsTowardTheStepCap) {
    auto repeated = [](std::u16string_view piece, int times) {
        std::u16string text;
        for (int i = 0; i < times; ++i) text += piece;
        return text;
    };
    // S holds 65,536 characters before the loop.
    const std::u16string longValue = u"%DCL (I, N) FIXED; %DCL (S, T) CHAR; %S = 'ABCDEFGHIJKLMNOP'; "
                                     u"%DO I = 1 TO 12; %S = S || S; %END; ";
    const std::u16string loop = u"%DCL (I, N) FIXED; %DCL (S, T) CHAR; %DO I = 1 TO 1000000; ";
    const struct {
        const char* shape;
        std::u16string source;
    } shapes[] = {
        {"a long statement", loop + u"%N = " + repeated(u"I+", 60) + u"I; %END;"},
        {"a unit passed over", loop + u"%IF I > 0 %THEN %N = 0; %ELSE %DO; " + repeated(u"%N = I + 1; ", 20) + u"%END; %END;"},
        {"text passed over", loop + u"%IF I = 0 %THEN %DO; " + repeated(u"A = B + C; ", 20) + u"%END; %END;"},
        {"a forward %GOTO's search", loop + u"%GOTO L; " + repeated(u"A = B + C; ", 20) + u"%L: ; %END;"},
        {"LENGTH of a long value", longValue + u"%DO I = 1 TO 1000000; %N = LENGTH(S); %END;"},
        {"INDEX in a long value", longValue + u"%DO I = 1 TO 1000000; %N = INDEX(S, 'Z'); %END;"},
        {"SUBSTR of a long value", longValue + u"%DO I = 1 TO 1000000; %T = SUBSTR(S, 2); %END;"},
        {"a long value copied", longValue + u"%DO I = 1 TO 1000000; %T = S; %END;"},
        {"a value growing", u"%DCL I FIXED; %DCL S CHAR; %DO I = 1 TO 1000000; %S = S || 'ABCDEFGH'; %END;"},
    };
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxExecutionSteps=20000")));
    for (const auto& [shape, source] : shapes) {
        SCOPED_TRACE(shape);
        EXPECT_EQ(EndedRun(source).substr(0, 11), "9154:20000@");
        const MacroVariable* control = FindMacroObject(String(u"I"));
        ASSERT_TRUE(control && control->value);
        EXPECT_LT(control->value->fixed, 1500) << "passes run before the cap";
    }
    // Met while a group's body is read again quietly after %LEAVE, the cap
    // still says why the run ends.
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxExecutionSteps=20")));
    MacroDialectLevel = 32;
    const std::string left = EndedRun(u"%DCL I FIXED; %DO I = 1 TO 2; %LEAVE; " + repeated(u"A = B + C; ", 40) + u"%END;");
    MacroDialectLevel = 20;
    EXPECT_EQ(left.substr(0, 8), "9154:20@");
}


// A builtin costs a bounded time per counted step, whatever its arguments:
// each costly shape run to one step cap takes CPU time within a small factor
// of the cheap shape's (a long value copied at every pass). A set of 16
// characters searched for each character of a long value (VERIFY,
// TRANSLATE), a text of 16 compared at each place (INDEX), a long list split
// (ITEM, ITEMCOUNT) cost 15 to 95 times a counted step (a 165-byte source ran
// 10 minutes to the default cap).
TEST_F(MacroStatementsTest, EveryBuiltinCostsABoundedTimeAStep) {
    // S holds 65,536 characters before the loop (`piece` doubled 12 times).
    const auto loop = [](std::u16string_view piece, std::u16string_view body) {
        return u"%DCL (I, N) FIXED; %DCL (S, T) CHAR; %S = '" + std::u16string(piece) +
               u"'; %DO I = 1 TO 12; %S = S || S; %END; %DO I = 1 TO 1000000; " + std::u16string(body) + u" %END;";
    };
    const std::u16string letters = u"ABCDEFGHIJKLMNOP", list = u"A,B,C,D,E,F,G,H,";
    const std::u16string cheap = loop(letters, u"%T = S;");
    const struct {
        const char* shape;
        std::u16string source;
    } shapes[] = {
        {"VERIFY with a set of 16, every character in it", loop(letters, u"%N = VERIFY(S, 'PONMLKJIHGFEDCBA');")},
        {"TRANSLATE with a set of 16, no character in it", loop(letters, u"%T = TRANSLATE(S, 'abcdefghijklmnop', "
                                                                         u"'QRSTUVWXYZ123456');")},
        {"INDEX of a text of 16 found nowhere", loop(u"AAAAAAAAAAAAAAAA", u"%N = INDEX(S, 'AAAAAAAAAAAAAAAB');")},
        {"ITEMCOUNT of a long list", loop(list, u"%N = ITEMCOUNT(S);")},
        {"ITEM far into a long list", loop(list, u"%T = ITEM(S, 30000);")},
    };
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxExecutionSteps=200000")));
    // The least of a few runs: what the shape costs, without the machine's noise.
    const auto seconds = [this](const std::u16string& source) {
        double least = 1e9;
        for (int run = 0; run < 3; ++run) {
            const double start = zv_test::ProcessSeconds();
            EXPECT_EQ(EndedRun(source).substr(0, 12), "9154:200000@");
            least = std::min(least, zv_test::ProcessSeconds() - start);
        }
        return least;
    };
    const double base = seconds(cheap);
    constexpr double kFactor = 8;
    for (const auto& [shape, source] : shapes) {
        SCOPED_TRACE(shape);
        const double cost = seconds(source);
        EXPECT_LT(cost, kFactor * base) << cost << " s against " << base << " s for a long value copied";
    }
}

// Arrays are bounded one by one and all together while they live: the
// arrays of an invocation are given back when it ends.
TEST_F(MacroStatementsTest, ArraysAreBoundedTogether) {
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxArrayElements=100")));
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxTotalArrayElements=150")));
    EXPECT_EQ(EndedRun(u"%DCL A(100) FIXED; %DCL B(60) FIXED;"), "9173:150@26");
    ResetMacroState();
    EXPECT_EQ(LiveMacroArrayElements(), 0);
    RunCases(*this, {{u"%DCL A(100) FIXED; %DCL B(50) FIXED; X", "X", ""}});
    // The body's declaration (100) and the array of each call (100) besides A (50).
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxTotalArrayElements=250")));
    RunCases(*this, {
        {u"%DCL P ENTRY; %P: PROC; DCL L(100) FIXED; ANSWER('x'); %END; %DCL A(50) FIXED; P P P", "X X X", ""},
    });
}

TEST_F(MacroStatementsTest, QuestionMarkForcesTheReplacement) {
    const char16_t* source = u"%DCL A CHAR; %A = 'x'; %DEACTIVATE A; A ?A ? 5";
    RunCases(*this, {{source, "A X 5", "5907:5@47"}});
    MacroDialectLevel = 32;  // there "?" is ordinary text
    RunCases(*this, {{source, "A ?A ? 5", ""}});
}

TEST_F(MacroStatementsTest, StatementNestingIsBounded) {
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxStatementNesting=20")));
    for (const char16_t* level : {u"%DO; ", u"%IF 1 %THEN "}) {
        std::u16string source;
        for (int i = 0; i < 21; ++i) source += level;
        source += u"%END;";
        EXPECT_EQ(EndedRun(source).substr(0, 8), "9155:20@");
        EXPECT_EQ(Macro().statementNesting, 0);
    }
}

}  // namespace
