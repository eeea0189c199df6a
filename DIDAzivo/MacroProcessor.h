#pragma once
// The macro preprocessor as its callers see it: how a run is configured and
// started, where its tokens go, and how a consumer answers them.
//
// A run: build the settings with ParseCommandLine (program-name slot, then the
// source name), copy them into a MacroConfiguration, set the callbacks and the
// token sink, then call MacroMain on the thread (fiber) that produces tokens.
// Every token leaves through MacroOutput -> CallLexer::Filter -> the sink's
// Deliver; each input ends with exactly one end-of-input token (ltEOF).
//
// Stopping: a consumer that wants the run to end early throws MacroRunAbandoned
// from Deliver or PassOn; MacroMain then ends silently (no message). After
// that the sink must answer every further call with the empty answer and
// never switch (the run's cleanup still hands over the end-of-input token).
// Boost.Context's forced unwinding passes through MacroMain untouched, so a
// fiber abandoned by its owner unwinds cleanly.
#include "DIDAzivo/Export.h"
#include "VAZ/Common/CharClasses.h"
#include "VAZ/Common/Lex.h"
#include "baselib/String.h"

#include <deque>
#include <functional>

class ItemTree;
class SourceItem;

// The consumer's reply to one delivered token.
struct LexPair {
    enum Kind : int {
        Nothing = 0,         // go on
        IncludeMember = 1,   // include the member named by token.text
        PreprocessText = 2,  // preprocess token.text as open text
    };
    int kind = Nothing;
    lex token{lextype(0), Pos(), Pos()};  // empty text, no position, id -1
};

// The filter between the preprocessor and its consumer: re-joins comments that
// arrive in pieces (a "/" and "*" made by replacement, an include ending
// inside a comment) and delivers everything else unchanged and in order.
class DIDAZIVO_API CallLexer {
public:
    CallLexer() = default;
    CallLexer(const CallLexer&) = delete;
    CallLexer& operator=(const CallLexer&) = delete;
    virtual ~CallLexer();

    // Called by the preprocessor for every produced token.
    LexPair Filter(const lex& token);
    // Records the token in the macro trace, then Deliver.
    LexPair Emit(const lex& token);

    // Implemented by the consumer: takes one token (the gate's Output).
    virtual LexPair Deliver(const lex& token) = 0;
    // Implemented by the consumer: its second channel; the preprocessor sends
    // the end-of-request token (ltEndOfStream) here after serving a request.
    virtual LexPair PassOn(const lex& token) = 0;

    // Drops held pieces; a new run starts clean.
    void ResetFilter();

private:
    friend class MacroOutput;
    // Emit and Filter, inline on the path of every token (MacroOutputInline.h).
    [[gnu::visibility("hidden")]] inline LexPair Pass(const lex& token);
    [[gnu::visibility("hidden")]] inline LexPair FilterInline(const lex& token);
    // Filter once pieces are held or the token may join a comment.
    [[gnu::visibility("hidden"), gnu::noinline]] LexPair FilterJoining(const lex& token);
    LexPair EmitHeld();
    LexPair EmitMerged(const lex& last);

    std::deque<lex> held_;
    bool inside_ = false;
};

// Thrown by a consumer (from Deliver or PassOn) to end the run at once.
struct MacroRunAbandoned {};

// The run's settings block: the preprocessor's settings followed by the
// consumer's callbacks and the token sink.
struct DIDAZIVO_API MacroConfiguration : DidAzivoConfiguration {
    // (left, right, line, file): the input margins changed.
    std::function<void(unsigned, unsigned, unsigned, int)> onChangeMargins;
    std::function<ItemTree*()> currentItemTree;
    std::function<void()> leaveItemTree;
    std::function<void(SourceItem&)> enterSourceItem;
    CallLexer* sink = nullptr;

    MacroConfiguration() = default;
    explicit MacroConfiguration(const DidAzivoConfiguration& settings) : DidAzivoConfiguration(settings) {}
    explicit MacroConfiguration(DidAzivoConfiguration&& settings) : DidAzivoConfiguration(std::move(settings)) {}
};

// Runs the preprocessor over every input of the configuration. Never lets an
// exception out (MacroRunAbandoned ends it silently, other failures are
// reported), except Boost.Context's forced unwinding.
DIDAZIVO_API void MacroMain(MacroConfiguration& configuration);

// Turns an argument vector (argv[0] skipped; "-name=value" options, other
// arguments are input files) and the PL/I settings into the preprocessor's
// settings. Throws ErrDescr* (already reported) on an invalid combination.
DIDAZIVO_API void ParseCommandLine(DidAzivoConfiguration& result, int argc, const char16_t* const* argv);

// 20, or 32 for the dialect "IBM_VISUAL_AGE_32"; set at the start of each run.
extern DIDAZIVO_API int MacroDialectLevel;

// Changes the input margins when 0 < left < right and tells the layout
// through the run's margin callback; false (nothing changed) otherwise.
DIDAZIVO_API bool SetInputMargins(unsigned left, unsigned right, int line, int file);
