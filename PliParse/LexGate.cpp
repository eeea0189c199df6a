#include "PliParse/LexGate.h"

#include "baselib/Check.h"

#include <boost/context/protected_fixedsize_stack.hpp>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// GCC says __SANITIZE_ADDRESS__, clang __has_feature(address_sanitizer).
#if defined(__SANITIZE_ADDRESS__)
#define ZIVO_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZIVO_FIBER_ASAN 1
#endif
#endif
#ifdef ZIVO_FIBER_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace ctx = boost::context;

namespace {

constexpr const char* kPath = "PliParse\\LexGate";

// Checks of the hand-over protocol: an operation called from the wrong side.
void Check(bool ok, int line) {
    if (!ok && !DoDebug()) _Zv_ASSERT(kPath, line);
}

lex EndOfFile() {
    const Pos zero(0, Coord());
    return lex(ltEOF, String(u"EOF"), zero, zero);
}

// Out of line: the parser's read keeps a small frame.
[[gnu::noinline]] void SetEndOfFile(lex& token) { token = EndOfFile(); }

bool CountsForLines(lextype kind) { return kind != ltComment && kind != ltBlank && kind != ltEOF; }

bool SameStart(const Pos& a, const Pos& b) { return a.file == b.file && a.coord == b.coord; }

// The address sanitizer must know which stack runs: every switch is
// announced before it and completed after it. No-ops in other builds.
void StartSwitch(void** fakeStack, const void* bottom, std::size_t size) {
#ifdef ZIVO_FIBER_ASAN
    __sanitizer_start_switch_fiber(fakeStack, bottom, size);
#else
    (void)fakeStack, (void)bottom, (void)size;
#endif
}
void FinishSwitch(void* fakeStack, const void** bottomOld, std::size_t* sizeOld) {
#ifdef ZIVO_FIBER_ASAN
    __sanitizer_finish_switch_fiber(fakeStack, bottomOld, sizeOld);
#else
    (void)fakeStack, (void)bottomOld, (void)sizeOld;
#endif
}

void UnpoisonStack(void* bottom, std::size_t size) {
#ifdef ZIVO_FIBER_ASAN
    __asan_unpoison_memory_region(bottom, size);
#else
    (void)bottom, (void)size;
#endif
}

}  // namespace

bool LexGate::AnnotatesFiberSwitches() {
#ifdef ZIVO_FIBER_ASAN
    return true;
#else
    return false;
#endif
}

// A guarded stack that records its extent.
namespace {

// Stacks of ended fibers wait here for the next parse: mapping a guarded
// stack and unmapping it again cost more than parsing a small program. A
// parse runs two fibers, so two stacks are kept; the guard pages stay.
class StackCache {
public:
    StackCache() { stacks_.reserve(kKept); }  // giving back never allocates
    bool Take(ctx::stack_context& context) {
        std::lock_guard lock(mutex_);
        if (stacks_.empty()) return false;
        context = stacks_.back();
        stacks_.pop_back();
        return true;
    }
    bool Give(const ctx::stack_context& context) {
        std::lock_guard lock(mutex_);
        if (stacks_.size() >= kKept) return false;
        stacks_.push_back(context);
        return true;
    }

private:
    static constexpr std::size_t kKept = 2;
    std::mutex mutex_;
    std::vector<ctx::stack_context> stacks_;
};

StackCache& Stacks() {
    static StackCache* cache = new StackCache;  // outlives every gate, also at exit
    return *cache;
}

}  // namespace

class LexGate::FiberStack {
public:
    explicit FiberStack(StackBounds& bounds) : bounds_(&bounds) {}
    ctx::stack_context allocate() {
        ctx::stack_context context;
        if (!Stacks().Take(context)) context = inner_.allocate();
        bounds_->bottom = static_cast<const char*>(context.sp) - context.size;
        bounds_->size = context.size;
        return context;
    }
    void deallocate(ctx::stack_context& context) noexcept {
        // Frames left on a released stack (an abandoned run) leave their
        // poisoned locals in the shadow; the next mapping at this address
        // must not inherit them.
        UnpoisonStack(static_cast<char*>(context.sp) - context.size, context.size);
        if (!Stacks().Give(context)) inner_.deallocate(context);
    }

private:
    ctx::protected_fixedsize_stack inner_{kFiberStack};
    StackBounds* bounds_;
};

LexGate::LexGate() : current_(ltIdent, Pos(1, Coord(0, 1, 1, 1)), Pos(1, Coord(0, 1, 1, 1))) {}

LexGate::~LexGate() {
    if (producer_.Alive() || exec_.Alive()) Abandon();
}

// ---------------------------------------------------------------------------
// Fibers

bool LexGate::Start(Producer producer) {
    Check(phase_ == Phase::Idle && running_ == nullptr, 222);
    if (phase_ != Phase::Idle) return true;
    phase_ = Phase::Running;
    producer_.self = MakeFiber(producer_, [this, run = std::move(producer)]() mutable { RunProducer(run); });
    exec_.self = MakeFiber(exec_, [this] { RunExec(); });
    // The EXEC fiber comes up and waits for its first token; the producer
    // starts with the parser's first Get.
    Resume(exec_);
    baton_ = &producer_;
    RethrowFailure();
    return true;
}

ctx::fiber LexGate::MakeFiber(Strand& strand, std::function<void()> body) {
    // The body lives in the fiber's own frame, so it is freed with the stack.
    return ctx::fiber(std::allocator_arg, FiberStack(strand.stack),
                      [&strand, body = std::move(body)](ctx::fiber&& hub) mutable {
                          FinishSwitch(nullptr, &strand.hubStack.bottom, &strand.hubStack.size);
                          strand.hub = std::move(hub);
                          strand.started = true;
                          try {
                              body();
                          } catch (const ctx::detail::forced_unwind&) {
                              // Released while suspended: the unwind leaves
                              // for the releasing side for good.
                              StartSwitch(nullptr, strand.hubStack.bottom, strand.hubStack.size);
                              throw;
                          }
                          // Leaving for good: the fiber's fake stack goes too.
                          StartSwitch(nullptr, strand.hubStack.bottom, strand.hubStack.size);
                          return std::move(strand.hub);
                      });
}

void LexGate::RunProducer(Producer& producer) {
    try {
        if (phase_ != Phase::Abandoning) producer();
    } catch (const ctx::detail::forced_unwind&) {
        throw;
    } catch (const MacroRunAbandoned&) {
    } catch (...) {
        if (!failure_) failure_ = std::current_exception();
    }
    // Ends the EXEC fiber's outer loop.
    try {
        PassToExecThread(lex(ltEndOfStream, Pos(), Pos()));
    } catch (const ctx::detail::forced_unwind&) {
        throw;
    } catch (...) {
    }
    baton_ = nullptr;
}

void LexGate::RunExec() {
    try {
        baton_ = &producer_;  // up: the producer goes on
        Yield();
        ExecLoop();
    } catch (const ctx::detail::forced_unwind&) {
        throw;
    } catch (const MacroRunAbandoned&) {
    } catch (...) {
        if (!failure_) failure_ = std::current_exception();
    }
    // Answers the producer's last PassToExecThread.
    baton_ = &producer_;
}

void LexGate::ExecLoop() {
    while (execToken_.kind != ltEndOfStream) {
        ProcessExec(execToken_);
        result_ = LexPair();
        if (phase_ == Phase::Abandoning) throw MacroRunAbandoned();
        baton_ = &producer_;
        Yield();
    }
}

// Inline: one call fewer on each side of every token's two switches.
[[gnu::always_inline]] inline void LexGate::Resume(Strand& strand) {
    running_ = &strand;
    void* fakeStack = nullptr;
    StartSwitch(&fakeStack, strand.stack.bottom, strand.stack.size);
    strand.self = std::move(strand.self).resume();
    FinishSwitch(fakeStack, nullptr, nullptr);
    running_ = nullptr;
}

[[gnu::always_inline]] inline void LexGate::Yield() {
    Strand* self = running_;
    // Back on this fiber, by a resume or by the forced unwind of a release
    // (which throws out of resume): either way the switch is completed.
    struct Finish {
        Strand* self;
        void* fakeStack = nullptr;
        ~Finish() { FinishSwitch(fakeStack, &self->hubStack.bottom, &self->hubStack.size); }
    } finish{self};
    StartSwitch(&finish.fakeStack, self->hubStack.bottom, self->hubStack.size);
    self->hub = std::move(self->hub).resume();
    if (phase_ == Phase::Abandoning) throw MacroRunAbandoned();
}

template <class Done>
void LexGate::Pump(Done done) {
    while (!done()) {
        Strand* next = baton_ && baton_->Alive() ? baton_ : producer_.Alive() ? &producer_ : &exec_;
        if (!next->Alive()) break;
        Resume(*next);
    }
    if (failure_) RethrowFailure();  // asked once per token: the call only when there is one
}

void LexGate::RethrowFailure() {
    if (failure_ && phase_ != Phase::Abandoning) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void LexGate::Abandon() {
    phase_ = Phase::Abandoning;
    // Each suspended fiber throws MacroRunAbandoned from its waiting
    // hand-over; later hand-overs do not switch, so one resume ends it.
    for (Strand* strand : {&producer_, &exec_}) {
        for (int tries = 0; strand->Alive() && tries < 4; ++tries) Resume(*strand);
    }
    failure_ = nullptr;
    Release(producer_);
    Release(exec_);
    phase_ = Phase::Done;
}

void LexGate::Release(Strand& strand) {
    if (!strand.Alive()) return;
    if (!strand.started) {
        // Never entered: the unwind ends in the library's entry code before
        // the body, which announces nothing, so neither side may.
        strand.self = ctx::fiber();
        return;
    }
    // The fiber's destructor unwinds it on its own stack (forced unwind):
    // a switch like any other for the sanitizer.
    running_ = &strand;
    void* fakeStack = nullptr;
    StartSwitch(&fakeStack, strand.stack.bottom, strand.stack.size);
    strand.self = ctx::fiber();
    FinishSwitch(fakeStack, nullptr, nullptr);
    running_ = nullptr;
}

bool LexGate::HandOverDropped() const { return phase_ == Phase::Abandoning || phase_ == Phase::Done; }

// ---------------------------------------------------------------------------
// Parser side

const lex& LexGate::Get() { return Take(true); }

const lex& LexGate::GetNonBlank() { return Take(false); }

const lex& LexGate::Take(bool blanksWanted) {
    Check(running_ == nullptr, 304);
    if (deliveredKind_ == ltEOF || phase_ != Phase::Running) {
        SetEndOfFile(ended_);
        return ended_;
    }
    tokenReady_ = false;
    blanksWanted_ = blanksWanted;
    Pump([this] { return tokenReady_; });
    // The producer ended without an end of file: the parser gets one anyway.
    if (!tokenReady_) {
        SetEndOfFile(current_);
        delivered_ = &current_;
        deliveredKind_ = ltEOF;
    }
    tokenReady_ = false;
    return *delivered_;
}

void LexGate::Stop() {
    Check(running_ == nullptr, 277);
    if (phase_ != Phase::Running) return;
    // The delivering fiber runs on now: the token it handed over is kept.
    current_ = *delivered_;
    delivered_ = &current_;
    phase_ = Phase::Stopping;
    Pump([this] { return !producer_.Alive() && !exec_.Alive(); });
    phase_ = Phase::Done;
}

// ---------------------------------------------------------------------------
// Producer and EXEC side

void LexGate::Deliver(const lex& token) { HandOver(token); }

[[gnu::always_inline]] inline void LexGate::HandOver(const lex& token) {
    Check(running_ != nullptr, 335);
    if (running_ == nullptr || HandOverDropped() || phase_ == Phase::Stopping) return;
    // The reader would drop the blank and ask again at once, resuming this
    // same fiber (the baton does not move): going on without the two switches
    // changes nothing it can see.
    if (token.kind == ltBlank && !blanksWanted_) return;
    delivered_ = &token;
    deliveredKind_ = token.kind;
    tokenReady_ = true;
    Yield();
}

void LexGate::FlushTokens(VAZ::list<lex>& newestFirst) {
    newestFirst.Reverse();
    for (const lex& token : newestFirst) Deliver(token);
    newestFirst.Clear();
}

LexPair LexGate::Output(const lex& token) {
    // Passing such a blank on would only end in Deliver's own drop.
    if (DropsBlank(token)) return LexPair();
    if (CountsForLines(token.kind) &&
        (int(token.start.Line()) != countedLine_ || token.start.file != countedFile_)) {
        countedLine_ = int(token.start.Line());
        countedFile_ = token.start.file;
        ++lineCounter_;
    }
    if (SameStart(token.start, lastStart_)) return OutputFictive(token);
    lastStart_ = token.start;
    // Most tokens: nothing collected and nothing that starts a collection.
    if (collect_ == Collect::Ordinary && !StartsCollection(token)) {
        PassOrdinary(token);
        return LexPair();
    }
    return CollectExec(token);
}

// A copy of its own, out of line: the copy's frame and clean-up would weigh
// on every token's Output.
LexPair LexGate::OutputFictive(const lex& token) {
    lex fictive = token;
    fictive.MakeFictive();
    return CollectExec(fictive);
}

// ---------------------------------------------------------------------------
// EXEC collection
//
// An EXEC statement (EXEC, a language word, its text up to ";") is held back
// and handed whole to the EXEC fiber as one token. EXEC starts a collection
// only where a statement starts (after ";", a label or condition prefix, THEN,
// ELSE or OTHERWISE, or at the start of input), and only when an identifier
// (the language word) follows it: `X = EXEC + 1;` and `EXEC = SQLCODE;` stay
// PL/I. A statement cut off by the end of input reaches the parser as
// ordinary tokens. The librarian include (`++INCLUDE member`, no blanks
// inside `++INCLUDE`) becomes an include request for the member.

namespace {

bool IsWord(const lex& token, std::u16string_view word) { return token.kind == ltIdent && token.text.view() == word; }

bool IsLayout(lextype kind) { return kind == ltComment || kind == ltBlank; }

bool IsGateControl(lextype kind) { return kind >= ltPreludeStart && kind <= ltAutoIncludeEnd; }

// THEN, ELSE, OTHERWISE or OTHER: asked of every identifier, so by length
// first, inline.
[[gnu::always_inline]] inline bool StartsAStatementAfter(const lex& token) {
    if (token.kind != ltIdent) return false;
    const std::u16string_view text = token.text.view();
    if (text.size() > 9 || ((1u << 4 | 1u << 5 | 1u << 9) >> text.size() & 1) == 0) return false;
    switch (text.size()) {
    case 4: return text == u"THEN" || text == u"ELSE";
    case 5: return text == u"OTHER";
    case 9: return text == u"OTHERWISE";
    default: return false;
    }
}

// The first word of a statement, as far as the unit it may hold goes.
[[gnu::always_inline]] inline LexGate::Lead LeadOf(const lex& token) {
    const std::u16string_view text = token.text.view();
    if (text.size() == 2 && text == u"ON") return LexGate::Lead::On;
    if (text.size() == 4 && text == u"WHEN") return LexGate::Lead::When;
    return LexGate::Lead::Other;
}

bool IsWordChar(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'#' || c == u'@' || c == u'$' || c > 0x7F;
}

}  // namespace

LexPair LexGate::CollectExec(const lex& token) {
    switch (collect_) {
    case Collect::Ordinary:
        if (StartsStatementCollection(token)) {
            StartStatement(token);
            return LexPair();
        }
        if (token.kind == ltPlus) {
            Hold(token);
            collect_ = Collect::Plus;
            return LexPair();
        }
        PassOrdinary(token);
        return LexPair();
    case Collect::InExec:
        return CollectStatement(token);
    case Collect::Plus:
        if (token.kind == ltPlus) {
            Hold(token);
            collect_ = Collect::PlusPlus;
            return LexPair();
        }
        break;
    case Collect::PlusPlus:
        if (IsWord(token, u"INCLUDE")) {
            Hold(token);
            collect_ = Collect::PlusPlusInclude;
            return LexPair();
        }
        break;
    case Collect::PlusPlusInclude:
        if (token.kind == ltBlank) {
            Hold(token);
            return LexPair();
        }
        if (token.kind == ltIdent) {
            DropHeld();
            collect_ = Collect::Ordinary;
            statementStart_ = true;  // the member starts with a statement
            return PassToExecThread(token);
        }
        break;
    }
    // Not a librarian include after all: the held tokens and this one go on.
    FlushHeld();
    collect_ = Collect::Ordinary;
    return CollectExec(token);
}

void LexGate::StartStatement(const lex& exec) {
    Hold(exec);
    lead_ = Lead::Other;  // the unit an ON or WHEN allowed is this statement
    statement_ = exec;
    statement_.kind = ltExecStatement;
    statementText_ = exec.text.u16();
    languageSeen_ = false;
    collect_ = Collect::InExec;
}

LexPair LexGate::CollectStatement(const lex& token) {
    const bool significant = !IsLayout(token.kind) && !IsGateControl(token.kind);
    if (significant && !languageSeen_) {
        languageSeen_ = true;
        if (token.kind != ltIdent) {
            // EXEC used as a name: the tokens go on as PL/I.
            FlushHeld();
            collect_ = Collect::Ordinary;
            return CollectExec(token);
        }
    }
    Hold(token);
    if (token.kind == ltEOF) {
        // Cut off by the end of input: ordinary tokens, the end included.
        FlushHeld();
        collect_ = Collect::Ordinary;
        return LexPair();
    }
    AppendToStatement(token);
    if (token.kind != ltSemicolon) return LexPair();
    DropHeld();
    collect_ = Collect::Ordinary;
    statement_.text = String(std::move(statementText_));
    statementText_.clear();
    // Host expressions lexed for the statement start no statement; the EXEC
    // fiber marks the start again once it has delivered the ";"
    // (MarkStatementStart), before any member its statement includes.
    statementStart_ = false;
    parenDepth_ = 0;
    const LexPair answer = PassToExecThread(statement_);
    if (answer.kind == LexPair::Nothing) statementStart_ = true;
    return answer;
}

// The statement text keeps the source's layout: one line feed per line
// change and blanks up to each token's column, so that a position inside the
// text leads back to its source line and column. Comments are left out.
void LexGate::AppendToStatement(const lex& token) {
    // The column padding stands for blanks and comments.
    if (token.kind == ltBlank || token.kind == ltComment) return;
    std::u16string& text = statementText_;
    Pos& stop = statement_.stop;
    if (token.start.file == stop.file && token.start.Line() > stop.Line()) {
        text.append(token.start.Line() - stop.Line(), u'\n');
        stop.coord.column = 0;
        stop.coord.line = token.start.Line();
    }
    if (stop.Column() + 1 < token.start.Column())
        text.append(token.start.Column() - stop.Column() - 1, u' ');
    else if (!text.empty() && !token.text.isEmpty() && IsWordChar(text.back()) && IsWordChar(token.text.u16()[0]))
        text += u' ';  // tokens of one macro expansion share a position
    text += token.text.view();
    if (!statement_.IsFictive() && !token.IsFictive()) stop = token.stop;
}

void LexGate::FlushHeld() {
    held_.Reverse();
    for (const lex& token : held_) PassOrdinary(token);
    held_.Clear();
}

[[gnu::always_inline]] inline void LexGate::PassOrdinary(const lex& token) {
    NoteStatementBoundary(token);
    HandOver(token);
}

[[gnu::always_inline]] inline void LexGate::NoteStatementBoundary(const lex& token) {
    switch (token.kind) {
    case ltComment:
    case ltBlank:
    case ltPreludeStart:
    case ltPreludeEnd:
    case ltAutoIncludeStart:
    case ltAutoIncludeEnd:
    case ltEndOfStream:
        return;
    case ltIdent:
        if (lead_ == Lead::On && parenDepth_ == 0) {
            // ON condition [(...)] [SNAP] unit: the unit may follow the condition.
            lead_ = Lead::OnCondition;
            statementStart_ = true;
            return;
        }
        if (statementStart_ && lead_ == Lead::OnCondition && token.text.view() == u"SNAP") return;
        if (statementStart_) {
            lead_ = LeadOf(token);
            statementStart_ = StartsAStatementAfter(token);
            return;
        }
        if (parenDepth_ == 0) lead_ = Lead::Other;
        statementStart_ = StartsAStatementAfter(token);
        return;
    case ltSemicolon:
    case ltEOF:
        statementStart_ = true;
        lead_ = Lead::Other;
        parenDepth_ = 0;
        return;
    case ltLParen:
        ++parenDepth_;
        break;
    case ltRParen:
        if (parenDepth_ > 0) --parenDepth_;
        // WHEN (...) unit; ON condition (...) unit.
        if (parenDepth_ == 0 && (lead_ == Lead::When || lead_ == Lead::OnCondition)) {
            if (lead_ == Lead::When) lead_ = Lead::Other;
            statementStart_ = true;
            return;
        }
        break;
    case ltComma:
        // ON condition, condition unit.
        if (parenDepth_ == 0 && lead_ == Lead::OnCondition) {
            lead_ = Lead::On;
            statementStart_ = false;
            return;
        }
        break;
    case ltColon:
        // A label or a condition prefix ends here; bounds are inside parentheses.
        if (parenDepth_ == 0) {
            statementStart_ = true;
            return;
        }
        break;
    default:
        break;
    }
    // Any other token outside parentheses ends what the first word allowed.
    if (parenDepth_ == 0) lead_ = Lead::Other;
    statementStart_ = false;
}

// ---------------------------------------------------------------------------
// EXEC records

bool LexGate::Extent::operator==(const Extent& o) const {
    for (int i = 0; i < 6; ++i)
        if (values[i] != o.values[i]) return false;
    return true;
}

std::size_t LexGate::ExtentHash::operator()(const Extent& e) const {
    std::size_t h = 0;
    for (int v : e.values) h = h * 1000003u + std::size_t(unsigned(v));
    return h;
}

LexGate::Extent LexGate::ExtentOf(const lex& token) {
    return Extent{{token.start.file, int(token.start.Line()), int(token.start.Column()), token.stop.file,
                   int(token.stop.Line()), int(token.stop.Column())}};
}

void LexGate::RegisterExecNode(const lex& marker, NodeRef* record) { execNodes_[ExtentOf(marker)] = record; }

NodeRef* LexGate::FindExecNode(const lex& marker) const {
    auto it = execNodes_.find(ExtentOf(marker));
    return it == execNodes_.end() ? nullptr : it->second;
}

LexPair LexGate::PassToExecThread(const lex& token) {
    Check(running_ == &producer_, 565);
    if (running_ != &producer_ || HandOverDropped() || !exec_.Alive()) return LexPair();
    execToken_ = token;
    baton_ = &exec_;
    Yield();
    return result_;
}

void LexGate::ReturnToMacroThread(const LexPair& pair) {
    Check(running_ == &exec_, 649);
    if (running_ != &exec_) return;
    if (phase_ == Phase::Abandoning) throw MacroRunAbandoned();
    result_ = pair;
    baton_ = &producer_;
    Yield();
    // The producer carries out the request; EXEC statements it meets are
    // served here until the end-of-stream token that closes the request.
    ExecLoop();
}
