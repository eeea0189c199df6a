#include "GateScript.h"
#include "PliParse/LexGate.h"
#include "baselib/Check.h"
#include "baselib/ErrorTable.h"

#include "support/CheckRecorder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace gate_test;

namespace {

// Counts failed checks while a test runs.
class PliParseGate : public ::testing::Test {
protected:
    void SetUp() override { ErrorTable->Reset(); }

    CheckRecorder checks_;
};

std::vector<lex> Numbered(int count, bool endOfFile) {
    std::vector<lex> tokens;
    for (int i = 0; i < count; ++i) tokens.push_back(Tok(ltIdent, ("T" + std::to_string(i)).c_str(), unsigned(i + 1)));
    if (endOfFile) tokens.push_back(Tok(ltEOF, "", unsigned(count + 1)));
    return tokens;
}

bool IsZeroEof(const lex& t) {
    return t.kind == ltEOF && t.text == String("EOF") && t.start.file == 0 && t.start.Line() == 0 &&
           t.start.Column() == 0 && t.stop.Line() == 0;
}

}  // namespace

// The producer never runs ahead of the parser: before the k-th Get returns it
// has produced exactly k tokens; the parser sees them in order and then an
// end of file, a synthetic one when the producer stops without it.
TEST_F(PliParseGate, AlternatesStrictlyAndAlwaysEndsWithEndOfFile) {
    struct Case {
        int tokens;
        bool endOfFile;
    };
    for (const Case c : {Case{0, false}, Case{0, true}, Case{1, true}, Case{4, true}, Case{4, false}}) {
        SCOPED_TRACE(std::to_string(c.tokens) + (c.endOfFile ? " with EOF" : " without EOF"));
        TestGate gate;
        ScriptRun run{Numbered(c.tokens, c.endOfFile)};
        gate.Start(run.For(gate));
        EXPECT_EQ(run.produced, 0);
        for (int i = 0; i < c.tokens; ++i) {
            lex t = gate.Get();
            EXPECT_EQ(run.produced, i + 1);
            EXPECT_EQ(t.text, String(("T" + std::to_string(i)).c_str()));
        }
        lex end = gate.Get();
        EXPECT_EQ(end.kind, ltEOF);
        if (!c.endOfFile) {
            EXPECT_TRUE(IsZeroEof(end));
        }
        // Reading past the end neither waits nor resumes the producer.
        const int produced = run.produced;
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(IsZeroEof(gate.Get()));
        EXPECT_EQ(run.produced, produced);
        gate.Stop();
        EXPECT_TRUE(run.finished);
    }
    EXPECT_TRUE(checks_.reports.empty());
}

// Stop lets the producer run to its end but hands nothing more over: tokens
// after the end of file (a second source) or after an early Stop are dropped.
TEST_F(PliParseGate, StopRunsTheProducerToItsEndAndHandsNothingOver) {
    struct Case {
        const char* name;
        int readBeforeStop;
    };
    std::vector<lex> twoSources = Numbered(2, true);
    for (const lex& t : Numbered(3, true)) twoSources.push_back(t);
    for (const Case c : {Case{"after the end of file", 3}, Case{"early, before any token", 0},
                         Case{"early, in the middle", 1}}) {
        SCOPED_TRACE(c.name);
        TestGate gate;
        ScriptRun run{twoSources};
        gate.Start(run.For(gate));
        for (int i = 0; i < c.readBeforeStop; ++i) gate.Get();
        const lex before = gate.CurrentToken();
        gate.Stop();
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.produced, int(twoSources.size()));
        EXPECT_EQ(gate.CurrentToken().text, before.text);
        EXPECT_TRUE(IsZeroEof(gate.Get()));
    }
    EXPECT_TRUE(checks_.reports.empty());
}

// A parse abandoned after any number of tokens unwinds the producer's stack
// (its frame is destroyed without finishing) and reports nothing.
TEST_F(PliParseGate, AbandonAfterEveryTokenCountUnwindsTheProducer) {
    const std::vector<lex> script = Numbered(5, true);
    for (int k = 0; k <= int(script.size()) + 1; ++k) {
        SCOPED_TRACE("abandon after " + std::to_string(k));
        ScriptRun run{script};
        {
            TestGate gate;
            gate.Start(run.For(gate));
            for (int i = 0; i < k; ++i) gate.Get();
        }
        // Before the first Get the producer has not started: nothing to unwind.
        EXPECT_EQ(run.unwound, k > 0);
        EXPECT_FALSE(run.finished);
        EXPECT_EQ(run.produced, std::min(k, int(script.size())));
    }
    // Abandoning without Start, and destroying a stopped gate, are no-ops.
    { TestGate idle; }
    EXPECT_TRUE(checks_.reports.empty());
    EXPECT_TRUE(ErrorTable->Messages().empty());
}

// A producer that swallows the unwinding and keeps producing is not switched
// to again: it runs to its end and the gate goes away.
TEST_F(PliParseGate, AbandonSurvivesAProducerThatSwallowsTheUnwinding) {
    int afterSwallow = 0;
    {
        TestGate gate;
        gate.Start([&gate, &afterSwallow] {
            try {
                gate.Output(Tok(ltIdent, "A"));
                gate.Output(Tok(ltIdent, "B", 2));
            } catch (...) {
            }
            for (int i = 0; i < 3; ++i) {
                gate.Output(Tok(ltIdent, "C", unsigned(3 + i)));
                ++afterSwallow;
            }
        });
        EXPECT_EQ(gate.Get().text, String("A"));
    }
    EXPECT_EQ(afterSwallow, 3);
}

// An exception escaping the producer is handed over to the parser's side.
TEST_F(PliParseGate, ProducerFailureIsRethrownOnTheParserSide) {
    TestGate gate;
    gate.Start([&gate] {
        gate.Output(Tok(ltIdent, "A"));
        throw std::runtime_error("producer failed");
    });
    EXPECT_EQ(gate.Get().text, String("A"));
    EXPECT_THROW(gate.Get(), std::runtime_error);
    EXPECT_TRUE(IsZeroEof(gate.Get()));
}

// Output: a token starting where the previous one started reaches the parser
// fictive; the line counter moves once per new line or file, never for
// comments, blank runs or the end of file.
TEST_F(PliParseGate, OutputMakesRepeatedStartsFictiveAndCountsLines) {
    struct Expect {
        lex token;
        bool fictive;
        int lines;  // line counter after the token
    };
    const std::vector<Expect> table = {
        {Tok(ltIdent, "A", 1, 1), false, 1},
        {Tok(ltIdent, "B", 1, 3), false, 1},   // same line
        {Tok(ltIdent, "C", 1, 3), true, 1},    // same start: fictive
        {Tok(ltComment, "/**/", 2, 1), false, 1},
        {Tok(ltBlank, " ", 3, 1), false, 1},
        {Tok(ltIdent, "D", 4, 2), false, 2},
        {Tok(ltIdent, "E", 4, 2, 2), false, 3},  // another file, same line
        {Tok(ltEOF, "", 9, 1), false, 3},
    };
    TestGate gate;
    std::vector<int> counters;
    gate.Start([&] {
        for (const Expect& e : table) {
            gate.Output(e.token);
            counters.push_back(gate.LineCounter());
        }
    });
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        lex t = gate.Get();
        EXPECT_EQ(t.text, table[i].token.text);
        EXPECT_EQ(t.IsFictive(), table[i].fictive);
        if (table[i].fictive) {
            EXPECT_EQ(t.stop.Column(), t.start.Column() - 1);
        }
    }
    gate.Stop();
    ASSERT_EQ(counters.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(counters[i], table[i].lines) << i;
}

// The EXEC fiber: it may hand tokens to the parser itself while the producer
// waits (one by one or a collected list, oldest first), and answer the producer with a request that the producer serves and
// closes with an end-of-stream token; nested requests close last first.
TEST_F(PliParseGate, ExecFiberDeliversAndServesRequests) {
    TestGate gate;
    std::vector<std::string> producerLog;
    VAZ::list<lex> collected;
    gate.onExec = [&](TestGate& g, const lex& token) {
        collected.Push(Tok(ltIdent, "X0"));
        collected.Push(Tok(ltIdent, "X1"));
        g.FlushTokens(collected);
        g.ReturnToMacroThread(LexPair{LexPair::PreprocessText, Tok(ltIdent, "REQ")});
        g.Deliver(Tok(ltIdent, "X2"));
    };
    gate.Start([&] {
        gate.Output(Tok(ltIdent, "A"));
        LexPair answer = gate.PassToExecThread(Tok(ltExecStart, "EXEC", 2));
        while (answer.kind != LexPair::Nothing) {
            producerLog.push_back("request " + answer.token.text.ToConstChar());
            gate.Output(Tok(ltIdent, "R", 3));
            answer = gate.PassToExecThread(lex(ltEndOfStream, Pos(), Pos()));
        }
        gate.Output(Tok(ltIdent, "B", 4));
        gate.Output(Tok(ltEOF, "", 5));
    });
    std::vector<std::string> seen;
    for (lex t = gate.Get(); t.kind != ltEOF; t = gate.Get()) seen.push_back(t.text.ToConstChar());
    gate.Stop();
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "X0", "X1", "R", "X2", "B"}));
    EXPECT_TRUE(collected.empty());
    EXPECT_EQ(producerLog, (std::vector<std::string>{"request REQ"}));
    EXPECT_TRUE(checks_.reports.empty());
}

// Abandoned while the EXEC fiber holds the baton (the producer waits for its
// answer), after every number of tokens: both fibers unwind.
TEST_F(PliParseGate, AbandonWhileTheExecFiberDeliversUnwindsBothFibers) {
    for (int k = 0; k <= 4; ++k) {
        SCOPED_TRACE(k);
        bool producerUnwound = false;
        bool execUnwound = false;
        bool execFinished = false;
        {
            TestGate gate;
            gate.onExec = [&](TestGate& g, const lex&) {
                UnwindProbe probe{&execUnwound};
                g.Deliver(Tok(ltIdent, "X1"));
                g.Deliver(Tok(ltIdent, "X2", 2));
                execFinished = true;
            };
            gate.Start([&] {
                UnwindProbe probe{&producerUnwound};
                gate.Output(Tok(ltIdent, "A"));
                gate.PassToExecThread(Tok(ltExecStart, "EXEC", 2));
                gate.Output(Tok(ltEOF, "", 3));
            });
            for (int i = 0; i < k; ++i) gate.Get();
        }
        EXPECT_EQ(producerUnwound, k > 0);
        EXPECT_EQ(execUnwound, k >= 2);
        EXPECT_EQ(execFinished, k >= 4);
    }
    EXPECT_TRUE(checks_.reports.empty());
}

// Two parses are independent: their gates can even be read in turns, and a
// new gate starts with nothing of an earlier, abandoned one.
TEST_F(PliParseGate, TwoParsesSeeNothingOfEachOther) {
    ScriptRun first{Numbered(3, true)};
    ScriptRun second{{Tok(ltIdent, "S", 7), Tok(ltEOF, "", 8)}};
    auto a = std::make_unique<TestGate>();
    TestGate b;
    a->Start(first.For(*a));
    b.Start(second.For(b));
    EXPECT_EQ(a->Get().text, String("T0"));
    EXPECT_EQ(b.Get().text, String("S"));
    EXPECT_EQ(a->Get().text, String("T1"));
    EXPECT_EQ(a->LineCounter(), 2);
    EXPECT_EQ(b.LineCounter(), 1);
    a.reset();  // abandoned halfway
    EXPECT_TRUE(first.unwound);
    EXPECT_EQ(b.Get().kind, ltEOF);
    b.Stop();

    TestGate fresh;
    ScriptRun third{{Tok(ltIdent, "T0", 2), Tok(ltEOF, "", 3)}};
    fresh.Start(third.For(fresh));
    EXPECT_EQ(fresh.LineCounter(), 0);
    lex t = fresh.Get();
    EXPECT_FALSE(t.IsFictive());
    EXPECT_EQ(fresh.LineCounter(), 1);
    fresh.Stop();
}

// Hand-overs called from the wrong side are reported and do nothing.
TEST_F(PliParseGate, HandOverFromTheParserSideIsReported) {
    TestGate gate;
    gate.Deliver(Tok(ltIdent, "A"));
    EXPECT_EQ(gate.PassToExecThread(Tok(ltIdent, "A")).kind, LexPair::Nothing);
    EXPECT_EQ(checks_.reports, (std::vector<std::string>{"PliParse\\LexGate:335", "PliParse\\LexGate:565"}));
}

// In a build with the address sanitizer, whichever compiler made it, every
// fiber switch is announced to it (clang used to build without the
// announcements, and reported faults on the fibers' stacks that were none).
TEST(PliParseGateSanitizer, AnnouncesFiberSwitchesWheneverTheSanitizerRuns) {
    const bool sanitizerRuns = dlsym(RTLD_DEFAULT, "__asan_init") != nullptr;
    EXPECT_EQ(LexGate::AnnotatesFiberSwitches(), sanitizerRuns);
}

// A reader that drops blank runs asks with GetNonBlank: the blanks handed over
// meanwhile are skipped within the same read (the producer goes on to the next
// token), while Get still returns a blank; both readers may take turns.
TEST_F(PliParseGate, GetNonBlankSkipsBlankRunsWithinOneRead) {
    struct Case {
        std::string reads;  // 'N' GetNonBlank, 'G' Get
        std::vector<std::string> texts;
        std::vector<int> produced;  // tokens output when each read returns
        std::vector<int> lines;     // the line counter then
    };
    const std::vector<Case> cases = {
        {"NNNN", {"A", "B", "C", ""}, {1, 4, 6, 7}, {1, 2, 2, 2}},
        {"NGNN", {"A", " ", "B", "C"}, {1, 2, 4, 6}, {1, 1, 2, 2}},
        {"GGNG", {"A", " ", "B", " "}, {1, 2, 4, 5}, {1, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reads);
        TestGate gate;
        ScriptRun run{{Tok(ltIdent, "A", 1, 1), Tok(ltBlank, " ", 1, 2), Tok(ltBlank, " ", 2, 1),
                       Tok(ltIdent, "B", 2, 2), Tok(ltBlank, " ", 2, 3), Tok(ltIdent, "C", 2, 4),
                       Tok(ltEOF, "", 3, 1)}};
        gate.Start(run.For(gate));
        for (std::size_t i = 0; i < c.reads.size(); ++i) {
            const lex& t = c.reads[i] == 'N' ? gate.GetNonBlank() : gate.Get();
            EXPECT_EQ(t.text, String(c.texts[i].c_str())) << i;
            EXPECT_EQ(run.produced, c.produced[i]) << i;
            EXPECT_EQ(gate.LineCounter(), c.lines[i]) << i;
        }
        gate.Stop();
    }
    EXPECT_TRUE(checks_.reports.empty());
}

// A blank run dropped for GetNonBlank still moves the start that the next
// token is compared with: a token at the blank's start is fictive for either
// reader, one after it is not.
TEST_F(PliParseGate, DroppedBlankRunsStillMarkTheirStart) {
    struct Case {
        bool nonBlank;
        unsigned column;  // of the token after the blank at column 2
        bool fictive;
    };
    for (const Case c : {Case{true, 2, true}, Case{false, 2, true}, Case{true, 3, false}}) {
        SCOPED_TRACE(testing::Message() << c.nonBlank << " " << c.column);
        TestGate gate;
        ScriptRun run{{Tok(ltIdent, "A", 1, 1), Tok(ltBlank, " ", 1, 2), Tok(ltIdent, "B", 1, c.column),
                       Tok(ltEOF, "", 2, 1)}};
        gate.Start(run.For(gate));
        EXPECT_EQ(gate.GetNonBlank().text, String("A"));
        if (!c.nonBlank) {
            EXPECT_EQ(gate.Get().kind, ltBlank);
        }
        const lex& b = gate.GetNonBlank();
        EXPECT_EQ(b.text, String("B"));
        EXPECT_EQ(b.IsFictive(), c.fictive);
        gate.Stop();
    }
    EXPECT_TRUE(checks_.reports.empty());
}
