#pragma once
// The token gate: joins the parser with the token producers of one parse.
//
// The preprocessor and the EXEC processing run as fibers (Boost.Context) on
// the parser's thread and take turns with it strictly, one hand-over at a
// time, so nothing they share needs a lock:
//  - the producer fiber runs the preprocessor; every token it produces
//    enters through Output; PassToExecThread hands one token to the EXEC
//    fiber and waits for its answer;
//  - the EXEC fiber runs ExecLoop/ProcessExec; it may hand tokens to the
//    parser itself (Deliver) and answer the producer with a request
//    (ReturnToMacroThread);
//  - the parser reads with Get and ends with Stop.
// The parser is the hub: every fiber switches only to the parser's context,
// which resumes the fiber that holds the baton.
//
// Guarantees:
//  - the parser always receives an end of file: a synthetic one ("EOF" at the
//    zero position) when the producer ends without delivering one, and for
//    every Get after the end of file;
//  - once Stop has begun nothing more is handed over: the producer runs to its
//    end and its further tokens are dropped;
//  - a gate destroyed while its fibers are suspended (an abandoned parse)
//    unwinds them: the waiting hand-over throws MacroRunAbandoned once, the
//    fiber ends quietly and its stack is freed;
//  - an exception that escapes a fiber body is caught there and rethrown on
//    the parser's side (from Get, Start or Stop).
#include "DIDAzivo/MacroProcessor.h"
#include "PliParse/Export.h"
#include "VAZ/Common/Lex.h"

#include <boost/context/fiber.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

class NodeRef;

class PLIPARSE_API LexGate {
public:
    // The first word of the statement under way, where it lets a unit (a
    // statement of its own, an EXEC one too) follow: WHEN (...) unit;
    // ON condition unit, OnCondition once the condition's name is read.
    enum class Lead : std::uint8_t { Other, When, On, OnCondition };

    // The producer's whole run (the preprocessor over one configuration).
    using Producer = std::function<void()>;

    LexGate();
    virtual ~LexGate();
    LexGate(const LexGate&) = delete;
    LexGate& operator=(const LexGate&) = delete;

    // Parser side --------------------------------------------------------
    // Prepares the producer fiber and brings the EXEC fiber up to its first
    // wait. The producer starts with the first Get. Always true.
    bool Start(Producer producer);
    // The next token, held by the gate until the following Get (the caller
    // copies what it keeps). After the end of file: a new "EOF" token at the
    // zero position, without any hand-over.
    const lex& Get();
    // Get for a reader that drops blank runs anyway: the blanks handed over
    // meanwhile are dropped by the producing fiber, without a switch each.
    const lex& GetNonBlank();
    // Lets the fibers run to their end; tokens produced meanwhile are dropped.
    void Stop();

    // Producer side -------------------------------------------------------
    // Accepts one produced token: line counter, repeated positions made
    // fictive, then the EXEC collection (which may keep it) or the parser.
    virtual LexPair Output(const lex& token);
    // True when Output would drop `token` at once: a blank run the reader
    // drops anyway, outside any collection. It counts no line and is not
    // handed over; only its start is kept (for the next token's fictive
    // test). The sink asks first, so such a blank costs no call of Output.
    bool DropsBlank(const lex& token) {
        if (token.kind != ltBlank || blanksWanted_ || collect_ != Collect::Ordinary || running_ == nullptr)
            return false;
        lastStart_ = token.start;
        return true;
    }
    // Hands one token to the EXEC fiber and returns its answer.
    virtual LexPair PassToExecThread(const lex& token);

    // Producer or EXEC side: hands one token to the parser and waits until
    // the parser wants the next one.
    void Deliver(const lex& token);
    // Delivers a collected list, oldest token first (`newestFirst` holds the
    // newest at its front, as tokens are collected); the list is emptied.
    void FlushTokens(VAZ::list<lex>& newestFirst);

    // EXEC side ------------------------------------------------------------
    // Answers the producer's pending PassToExecThread with `pair`, then
    // serves the EXEC statements met while the request is carried out, until
    // the end-of-stream token that closes it.
    void ReturnToMacroThread(const LexPair& pair);
    // One token on the EXEC fiber (EXEC statement processing).
    virtual void ProcessExec(const lex& token) = 0;

    // EXEC records: the EXEC fiber files a record under a marker token's
    // extent (start and stop; kind and text do not count), the parser finds
    // it there. A later record at the same extent replaces the earlier one.
    // The gate holds the pointers only. Null for an extent never filed.
    void RegisterExecNode(const lex& marker, NodeRef* record);
    NodeRef* FindExecNode(const lex& marker) const;
    // The EXEC fiber has delivered the ";" of an EXEC statement: what comes
    // next (an included member) starts a statement.
    void MarkStatementStart() { statementStart_ = true; }

    // State ------------------------------------------------------------------
    // The token last handed to the parser (asked on the parser's side).
    const lex& CurrentToken() const { return *delivered_; }
    // The token last handed to the EXEC fiber.
    const lex& ExecToken() const { return execToken_; }
    // Grows once per new source line among the accepted tokens (comments,
    // blank runs and ends of file do not count). Callers take differences
    // and may restore a saved value around nested work.
    int LineCounter() const { return lineCounter_; }
    void SetLineCounter(int value) { lineCounter_ = value; }
    bool IsStopping() const { return phase_ == Phase::Stopping; }

    // True when fiber switches are told to the address sanitizer (a build
    // with it, under either compiler).
    static bool AnnotatesFiberSwitches();

    // Stack size of each fiber: deep macro recursion must fit.
    static constexpr std::size_t kFiberStack = 8u << 20;

protected:
    // The token face's state, changed as the parser's token source reads.
    bool prelude_ = false;  // between the prelude's control tokens
    int region_ = 0;        // 1 procedure-start region, 2 procedure-end region
    std::function<void(const FileCoordinate&, const FileCoordinate&)> onComment_;
    std::function<void()> onRead_;

private:
    enum class Phase { Idle, Running, Stopping, Abandoning, Done };
    // The per-token helpers below are hidden: not exported, so the compiler
    // may inline them into the hand-over path.

    // A stack's extent, told to the address sanitizer at each switch.
    struct StackBounds {
        const void* bottom = nullptr;
        std::size_t size = 0;
    };
    // One fiber and, while it runs, the way back to the parser.
    struct Strand {
        boost::context::fiber self;  // held by the parser while the fiber waits
        boost::context::fiber hub;   // held by the fiber while it runs
        StackBounds stack;           // the fiber's own stack
        StackBounds hubStack;        // the parser's stack, learnt on entry
        bool started = false;        // its body has been entered
        bool Alive() const { return bool(self); }
    };
    class FiberStack;

    boost::context::fiber MakeFiber(Strand& strand, std::function<void()> body);
    void RunProducer(Producer& producer);
    void RunExec();
    void ExecLoop();
    // Parser side: resumes the baton's fiber until `done` holds or no fiber
    // can run.
    template <class Done>
    void Pump(Done done);
    [[gnu::visibility("hidden")]] void Resume(Strand& strand);
    // Fiber side: back to the parser; returns when resumed. Throws
    // MacroRunAbandoned when resumed to be abandoned.
    [[gnu::visibility("hidden")]] void Yield();
    // Abandoned or done: hand-overs neither switch nor wait.
    [[gnu::visibility("hidden")]] bool HandOverDropped() const;
    [[gnu::visibility("hidden")]] void RethrowFailure();
    [[gnu::visibility("hidden")]] const lex& Take(bool blanksWanted);
    // Deliver, inline on the producer's path.
    [[gnu::visibility("hidden")]] void HandOver(const lex& token);
    void Abandon();
    // Ends a suspended fiber (forced unwind), the switch annotated.
    void Release(Strand& strand);

    // The EXEC collection of Output (see LexGate.cpp).
    enum class Collect { Ordinary, InExec, Plus, PlusPlus, PlusPlusInclude };
    [[gnu::visibility("hidden")]] LexPair CollectExec(const lex& token);
    // Output of a token at the previous token's start (made fictive).
    [[gnu::visibility("hidden"), gnu::noinline]] LexPair OutputFictive(const lex& token);
    // EXEC where a statement starts, or the "+" that may begin "++INCLUDE".
    bool StartsStatementCollection(const lex& token) const {
        return statementStart_ && token.kind == ltIdent && token.text.view() == u"EXEC";
    }
    bool StartsCollection(const lex& token) const { return token.kind == ltPlus || StartsStatementCollection(token); }
    LexPair CollectStatement(const lex& token);
    void StartStatement(const lex& exec);
    void AppendToStatement(const lex& token);
    void Hold(const lex& token) { held_.Push(token); }
    void FlushHeld();
    void DropHeld() { held_.Clear(); }
    // Delivers an ordinary token and follows the statement boundaries.
    [[gnu::visibility("hidden")]] void PassOrdinary(const lex& token);
    [[gnu::visibility("hidden")]] void NoteStatementBoundary(const lex& token);

    Phase phase_ = Phase::Idle;
    Strand producer_;
    Strand exec_;
    Strand* running_ = nullptr;  // the fiber now running, null on the parser
    Strand* baton_ = nullptr;    // the fiber the parser resumes next
    bool tokenReady_ = false;
    bool blanksWanted_ = true;  // set by the Get under way
    std::exception_ptr failure_;

    lex current_;
    // The token handed to the parser: the delivering fiber's own, valid while
    // that fiber waits in Deliver (no copy per token), or current_.
    const lex* delivered_ = &current_;
    lextype deliveredKind_ = ltIdent;
    lex ended_;  // the synthetic end of file Get hands out after the end
    lex execToken_;
    LexPair result_;

    int lineCounter_ = 0;
    int countedLine_ = -1;
    int countedFile_ = -2;
    Pos lastStart_;

    // EXEC collection: per gate, so an abandoned parse leaves nothing behind.
    Collect collect_ = Collect::Ordinary;
    VAZ::list<lex> held_;         // held back since the collection left Ordinary, newest first
    lex statement_;               // the EXEC statement being collected (kind ltExecStatement)
    std::u16string statementText_;  // its text while it grows
    bool languageSeen_ = false;   // a significant token followed EXEC
    bool statementStart_ = true;  // the next significant token starts a statement
    Lead lead_ = Lead::Other;     // the statement's first word, where a unit may follow
    int parenDepth_ = 0;          // parentheses open since the statement began

    // A marker token's extent: start and stop file, line and column.
    struct Extent {
        int values[6];
        bool operator==(const Extent& o) const;
    };
    struct ExtentHash {
        std::size_t operator()(const Extent& e) const;
    };
    static Extent ExtentOf(const lex& token);
    std::unordered_map<Extent, NodeRef*, ExtentHash> execNodes_;
};
