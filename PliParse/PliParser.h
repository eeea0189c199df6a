#pragma once
// The parser object: the token gate plus the token face through which the
// statement parsers read.
//
// Tokens read from the gate are kept in a look-ahead ring of N slots
// (PLICfg ParserLookup; TokenRing), numbered in reading order; token k lives
// in slot k mod N. The read position can move back (Unget, SetPosition) by at
// most N - 1 tokens; tokens behind the write count are read again from the ring
// without asking the gate. The raw-token step (ReadToken) joins the
// scanner's pieces of constants ("=" ">" into "=>", a string with its radix
// suffix, a number with fraction, exponent and suffixes) and checks digits.
// Comments, blank runs and the preprocessor's control tokens never reach the
// parser.
#include "PliParse/Export.h"
#include "PliParse/LexGate.h"
#include "PliParse/TokenRing.h"
#include "VAZ/Common/Lex.h"

#include <array>
#include <memory>
#include <string_view>
#include <vector>

class PLIPARSE_API PliParser : public LexGate, public AbsLexer {
public:
    // The ring holds PLICfg's ParserLookup tokens (65536 without a
    // configuration); at least 1.
    PliParser();
    explicit PliParser(int lookahead);
    ~PliParser() override;

    // AbsLexer: the next token for the parser / put the last one back.
    lex Next() override;
    // Moves the read position back by one; throws ErrDescr* 5638 when the
    // ring no longer holds the token. The token given is only checked.
    void Unget(lex& token) override;
    void Unget(const lex& token);

    // The last token read; throws ErrDescr* 5638 when the ring lost it.
    virtual lex Previous();
    bool NextIs(lextype kind);
    // The next token's kind, not consumed; copies nothing once the token is
    // in the ring (the expression parser's operator tests).
    lextype PeekKind();
    // The next token's text, not consumed and not copied; valid until the
    // next read from the gate.
    std::u16string_view PeekText();
    void SkipToken();
    // Next, with the token's text left in the ring: `text` views it until
    // the next read from the gate (a node that keeps the text copies it once,
    // into its own memory).
    lex NextInPlace(std::u16string_view& text);
    int GetPosition() const { return readPos_; }
    // Back (or forward, up to the write count) to a position from GetPosition.
    void SetPosition(int position);

    // The raw-token step: the next joined token from the push-back stack or
    // the gate.
    virtual lex ReadToken();

    // Callbacks of the token face: every comment's range, and every Next.
    void SetCommentCallback(std::function<void(const FileCoordinate&, const FileCoordinate&)> cb) {
        onComment_ = std::move(cb);
    }
    void SetReadCallback(std::function<void()> cb) { onRead_ = std::move(cb); }
    // Called by the first read after comments went to the comment callback,
    // not by every read: for a hook that has nothing to do until a comment
    // came (the layout marks its newest comment as read).
    void SetCommentReadCallback(void (*cb)()) { onCommentRead_ = cb; }

    // Region and prelude state as the first reading of the stream left them.
    bool InPrelude() const { return prelude_; }
    int Region() const { return region_; }
    int Lookahead() const { return ring_.Size(); }

    // EXEC fiber (ExecStatement.cpp): a whole EXEC statement gives the
    // parser EXEC, the language word, the embedded text and ";", has the
    // text parsed by its language's module (filed under the embedded text's
    // extent) and asks for the members its SQL INCLUDEs name; an identifier
    // (the member of `++INCLUDE`) becomes an include request.
    void ProcessExec(const lex& token) override;

    // Digit checks of a string constant (text with both quotes): the first
    // character between the quotes that is not allowed raises the check's
    // message at the token's start. Underscores are ignored.
    static void CheckBinaryDigits(const lex& token);
    static void CheckOctalDigits(const lex& token);
    static void CheckHexDigits(const lex& token);
    // Splits an identifier after its first `head` characters: leading digits
    // of the rest become a digit string, anything after them an identifier;
    // both are pushed back (the digits read first). Returns the head.
    lex SplitNumberSuffix(const lex& token, int head);

private:
    // The per-token helpers are hidden (not exported), so the compiler may
    // inline them into the token read.
    // Reads a token into the ring when the read position has caught up,
    // then moves past it: Next without the copy for the callers that only
    // look at the slot.
    [[gnu::visibility("hidden")]] void Advance();
    // Reads one token from the gate (or the push-back stack): to the ring,
    // or taken by the token face.
    [[gnu::visibility("hidden"), gnu::noinline]] void ReadIntoRing();
    // A joined token: to the ring, or taken by the token face (comments,
    // blank runs, control tokens).
    [[gnu::visibility("hidden")]] void Accept(lex token);
    [[gnu::visibility("hidden"), gnu::always_inline]] static inline bool StoresAsDelivered(const lex& token);
    // True when the text holds a shift code (SO or SI).
    [[gnu::visibility("hidden"), gnu::always_inline]] static inline bool HasShiftCode(std::u16string_view text);
    // Writes the next token into the ring.
    [[gnu::visibility("hidden"), gnu::always_inline]] inline void Store(const lex& token);
    // Unget of a token of `kind` that started at `start`.
    [[gnu::visibility("hidden"), gnu::always_inline]] inline void StepBack(lextype kind, const Pos& start);
    // The gate's next token; `blanksWanted` false when the caller drops a
    // blank run anyway (a pushed-back blank is still returned).
    [[gnu::visibility("hidden")]] lex NextRaw(bool blanksWanted = true);
    [[gnu::visibility("hidden")]] lex Join(lex cur);
    [[gnu::visibility("hidden")]] void PushBack(lex token);
    lex JoinString(lex cur);
    lex JoinNumber(lex cur, lex n);

    void (*onCommentRead_)() = nullptr;
    bool commentGiven_ = false;  // a comment went to the callback since the last read

    static constexpr int kPushBack = 10;
    std::array<lex, kPushBack> pushed_;
    int pushedTop_ = -1;

    TokenRing ring_;
    int writeCount_ = 0;
    int readPos_ = 0;
    // The kind PeekKind found at peekPos_; -1 when none is kept (every
    // write to the ring drops it).
    int peekPos_ = -1;
    lextype peekKind_ = ltEOF;
};
