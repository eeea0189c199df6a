#include "PliParse/PliParser.h"

#include "VAZ/Common/ErrDescr.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "baselib/Check.h"
#include "baselib/ErrorTable.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

constexpr const char* kPath = "PliParse\\LexGate";

enum TokenMessage : int {
    msgRingLost = 5638,
    msgBadBinaryDigit = 5669,
    msgExponentDigits = 5670,
    msgBadBinaryNumber = 5671,
    msgStringTooLong = 5692,
    msgBadOctalDigit = 5833,
    msgBadHexDigit = 5834,
};

constexpr int kMaxStringLength = 32767;

// A numbered syntax message at a token position, zero-based in the error
// table like every other message.
template <class... A>
void SyntaxError(const Pos& at, int number, const A&... args) {
    ErrorTable->Error(at.ToFC(), number, args...);
}

// A token without a position (none read yet) gives a message without one.
[[noreturn]] void RingLost(const Pos& at) {
    throw new ErrDescr(at.file < 0 ? FileCoordinate() : at.ToFC(), msgRingLost);
}

int RingSizeFromSettings() {
    return PLICfg ? PLICfg->GetParserLookup() : 65536;
}

bool SameStart(const Pos& a, const Pos& b) { return a.file == b.file && a.coord == b.coord; }

bool IsDecimalDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Letters of suffixes and exponents in either case.
bool StartsWithLetter(const lex& token, char16_t upper) {
    return token.kind == ltIdent && !token.text.isEmpty() && ToUpper(token.text[0]) == upper;
}
bool IsWord(const lex& token, std::u16string_view upper) {
    if (token.kind != ltIdent || token.text.len() != int(upper.size())) return false;
    for (int i = 0; i < token.text.len(); ++i)
        if (ToUpper(token.text[i]) != upper[std::size_t(i)]) return false;
    return true;
}

Pos Shifted(Pos p, int columns) {
    p.coord.column = unsigned(int(p.coord.column) + columns);
    return p;
}

using DigitTest = bool (*)(char16_t);
void CheckDigits(const lex& token, DigitTest allowed, int message) {
    // The characters strictly between the quotes, underscores ignored.
    const std::u16string_view text = token.text.view();
    if (text.size() < 2) return;
    for (char16_t c : text.substr(1, text.size() - 2)) {
        if (c == u'_' || allowed(c)) continue;
        SyntaxError(token.start, message);
        return;
    }
}

struct StringSuffix {
    std::u16string_view text;
    void (*check)(const lex&);
    lextype kind;
};
const StringSuffix kStringSuffixes[] = {
    {u"B4", PliParser::CheckHexDigits, ltRadixString},   {u"BX", PliParser::CheckHexDigits, ltRadixString},
    {u"B3", PliParser::CheckOctalDigits, ltRadixString}, {u"B", PliParser::CheckBinaryDigits, ltRadixString},
    {u"X", PliParser::CheckHexDigits, ltRadixString},    {u"G", nullptr, ltGraphic},
    {u"GX", PliParser::CheckHexDigits, ltRadixString},   {u"M", nullptr, ltRadixString},
};

}  // namespace

PliParser::PliParser() : PliParser(RingSizeFromSettings()) {}

PliParser::PliParser(int lookahead)
    : ring_(lookahead) {}

PliParser::~PliParser() = default;

// ---------------------------------------------------------------------------
// Token face

lex PliParser::Next() {
    Advance();
    return ring_.Load(readPos_ - 1);
}

[[gnu::always_inline]] inline void PliParser::Advance() {
    // Re-reads from the ring (after Unget, PeekKind or SetPosition) need
    // only the position: the reading of new tokens stays out of their way.
    while (readPos_ == writeCount_) ReadIntoRing();
    if (onRead_) onRead_();
    if (commentGiven_) {
        commentGiven_ = false;
        if (onCommentRead_) onCommentRead_();
    }
    ++readPos_;
}

void PliParser::Store(const lex& token) {
    peekPos_ = -1;  // a slot changes: the kind kept may be a lost token's
    ring_.Store(writeCount_++, token);
}

void PliParser::ReadIntoRing() {
    // A blank at the start of a token is dropped below: the gate need not
    // hand it over.
    if (pushedTop_ < 0) {
        const lex& next = GetNonBlank();
        if (StoresAsDelivered(next))
            Store(next);
        else
            Accept(Join(lex(next)));
    } else
        Accept(Join(NextRaw(false)));
}

// Most tokens join nothing, carry no shift codes and go to the ring: they are
// stored from the gate's token without a copy of their own.
bool PliParser::StoresAsDelivered(const lex& token) {
    constexpr std::uint64_t kTaken = 1ull << ltEqual | 1ull << ltString | 1ull << ltDot | 1ull << ltNumber |
                                     1ull << ltComment | 1ull << ltBlank | 1ull << ltPreludeStart |
                                     1ull << ltPreludeEnd | 1ull << ltAutoIncludeStart | 1ull << ltAutoIncludeEnd;
    if (unsigned(token.kind) >= 64 || (kTaken >> token.kind & 1) != 0) return false;
    return !HasShiftCode(token.text.view());
}

// Four units a word: a unit is a shift code when it becomes SI with its low
// bit set, so a lane of the word less SI is zero then (the test for a zero
// lane is exact for the word as a whole). The last word may overlap the one
// before it, and a text of two or three units makes one word of two
// overlapping halves: testing a unit twice changes nothing.
bool PliParser::HasShiftCode(std::u16string_view text) {
    static_assert((String::SO | 1) == String::SI, "one test finds both shift codes");
    constexpr std::uint64_t kOnes = 0x0001000100010001ull;
    constexpr std::uint64_t kHigh = 0x8000800080008000ull;
    auto anyCode = [](std::uint64_t word) {
        const std::uint64_t v = (word | kOnes) ^ (kOnes * String::SI);
        return ((v - kOnes) & ~v & kHigh) != 0;
    };
    const char16_t* p = text.data();
    const std::size_t n = text.size();
    if (n >= 4) {
        std::uint64_t word;
        for (std::size_t at = 0; at + 4 < n; at += 4) {
            std::memcpy(&word, p + at, sizeof word);
            if (anyCode(word)) return true;
        }
        std::memcpy(&word, p + n - 4, sizeof word);
        return anyCode(word);
    }
    if (n >= 2) {
        std::uint32_t head, tail;
        std::memcpy(&head, p, sizeof head);
        std::memcpy(&tail, p + n - 2, sizeof tail);
        return anyCode(head | std::uint64_t(tail) << 32);
    }
    return n == 1 && (p[0] | 1) == String::SI;
}

void PliParser::Accept(lex token) {
    if (HasShiftCode(token.text.view())) token.text.RemoveSOSI();
    switch (token.kind) {
    case ltComment:
        if (onComment_) {
            lex following = ReadToken();
            if (SameStart(following.start, token.start)) token.MakeFictive();
            PushBack(std::move(following));
            onComment_(token.start.ToFC(), token.stop.ToFC());
            commentGiven_ = true;
        }
        return;
    case ltBlank:
        return;
    case ltPreludeStart:
        prelude_ = true;
        return;
    case ltPreludeEnd:
        prelude_ = false;
        return;
    case ltAutoIncludeStart:
        region_ = token.text == String(u"PROCSTART") ? 1 : 2;
        return;
    case ltAutoIncludeEnd:
        region_ = 0;
        return;
    default:
        Store(token);
    }
}

void PliParser::StepBack(lextype kind, const Pos& start) {
    if (readPos_ <= 0) RingLost(start);
    --readPos_;
    if (ring_.SameSlot(readPos_, writeCount_)) RingLost(start);
    if (ring_.Kind(readPos_) != kind && !DoDebug()) _Zv_ASSERT(kPath, 1312);
}

void PliParser::Unget(lex& token) { StepBack(token.kind, token.start); }

void PliParser::Unget(const lex& token) { StepBack(token.kind, token.start); }

lex PliParser::Previous() {
    if (readPos_ <= 0) RingLost(Pos());
    const int last = readPos_ - 1;
    if (ring_.SameSlot(last, writeCount_)) RingLost(ring_.Start(last));
    return ring_.Load(last);
}

bool PliParser::NextIs(lextype kind) {
    Advance();
    const lextype next = ring_.Kind(readPos_ - 1);
    StepBack(next, ring_.Start(readPos_ - 1));
    return next == kind;
}

lextype PliParser::PeekKind() {
    // The operator tests of the expression levels ask one position many times.
    if (readPos_ == peekPos_) return peekKind_;
    if (readPos_ == writeCount_) {
        Advance();
        --readPos_;
    }
    peekKind_ = ring_.Kind(readPos_);
    peekPos_ = readPos_;
    return peekKind_;
}

std::u16string_view PliParser::PeekText() {
    PeekKind();
    return ring_.Text(readPos_);
}

void PliParser::SkipToken() { Advance(); }

lex PliParser::NextInPlace(std::u16string_view& text) {
    Advance();
    text = ring_.Text(readPos_ - 1);
    return ring_.LoadWithoutText(readPos_ - 1);
}

void PliParser::SetPosition(int position) {
    // Going back is putting tokens back: a position the ring no longer holds
    // (a statement longer than the look-ahead, read again) is lost, as for
    // Unget. A position never read is the caller's fault, clamped.
    const int lowest = std::max(0, writeCount_ - ring_.Size() + 1);
    if (position < lowest) RingLost(ring_.Start(lowest));
    if (position > writeCount_) {
        if (!DoDebug()) _Zv_ASSERT(kPath, 1390);
        position = writeCount_;
    }
    readPos_ = position;
}

// ---------------------------------------------------------------------------
// Raw tokens

lex PliParser::NextRaw(bool blanksWanted) {
    if (pushedTop_ >= 0) return std::move(pushed_[std::size_t(pushedTop_--)]);
    return blanksWanted ? Get() : GetNonBlank();
}

void PliParser::PushBack(lex token) {
    if (pushedTop_ + 1 >= kPushBack) {
        if (!DoDebug()) _Zv_ASSERT(kPath, 1270);
        return;
    }
    pushed_[std::size_t(++pushedTop_)] = std::move(token);
}

lex PliParser::ReadToken() { return Join(NextRaw()); }

lex PliParser::Join(lex cur) {
    switch (cur.kind) {
    case ltEqual: {
        lex n = NextRaw();
        if (n.kind != ltGreater) {
            PushBack(std::move(n));
            return cur;
        }
        // The joined token keeps the ">" alone as its text.
        cur.kind = ltHandle;
        cur.text = std::move(n.text);
        cur.stop = n.stop;
        return cur;
    }
    case ltString:
        return JoinString(std::move(cur));
    case ltDot: {
        lex n = NextRaw();
        if (n.kind != ltNumber) {
            PushBack(std::move(n));
            return cur;
        }
        cur.text += n.text;
        cur.stop = n.stop;
        return JoinNumber(std::move(cur), NextRaw());
    }
    case ltNumber: {
        lex n = NextRaw();
        if (n.kind == ltDot) {
            lex m = NextRaw();
            cur.text += u'.';
            if (m.kind == ltNumber) {
                cur.text += m.text;
                cur.stop = m.stop;
            } else {
                cur.stop = n.stop;
                PushBack(std::move(m));
            }
            n = NextRaw();
        }
        return JoinNumber(std::move(cur), std::move(n));
    }
    default:
        return cur;
    }
}

lex PliParser::JoinString(lex cur) {
    if (cur.text.len() > 2 && cur.text.len() - 2 > kMaxStringLength) SyntaxError(cur.start, msgStringTooLong);
    lex n = NextRaw();
    if (n.kind == ltIdent) {
        for (const StringSuffix& suffix : kStringSuffixes) {
            if (!IsWord(n, suffix.text)) continue;
            if (suffix.check) suffix.check(cur);
            cur.text += n.text;
            cur.stop = n.stop;
            cur.kind = suffix.kind;
            return cur;
        }
    }
    if (n.kind != ltBlank) PushBack(std::move(n));
    return cur;
}

// `cur` holds the number so far (kind 20, or 34 when it began with the point);
// `n` is the token after it.
lex PliParser::JoinNumber(lex cur, lex n) {
    bool exponent = false;
    if (StartsWithLetter(n, u'E')) {
        n = SplitNumberSuffix(n, 1);
        lex e = NextRaw();
        String sign;
        if (e.kind == ltPlus || e.kind == ltMinus) {
            sign = std::move(e.text);
            e = NextRaw();
        }
        if (e.kind != ltNumber) {
            SyntaxError(e.start, msgExponentDigits, e.text);
            PushBack(std::move(e));
            return cur;
        }
        exponent = true;
        cur.text += u'E';
        cur.text += sign;
        cur.text += e.text;
        cur.stop = e.stop;
        n = NextRaw();
    }
    cur.kind = exponent ? ltDecFloat : ltDecFixed;

    // The token ends with the letters that say its base and its kind: a
    // writer copying the constant's text copies them with it.
    bool binary = false;
    if (StartsWithLetter(n, u'B')) {
        n = SplitNumberSuffix(n, 1);
        cur.stop = n.start;
        for (char16_t c : cur.text.view()) {
            if (c == u'E') break;
            if (c == u'+' || c == u'-' || c == u'.' || c == u'0' || c == u'1') continue;
            SyntaxError(cur.start, msgBadBinaryNumber);
            break;
        }
        binary = true;
        cur.kind = exponent ? ltBinFloat : ltBinFixed;
        n = NextRaw();
    }

    if (IsWord(n, u"I")) {
        cur.kind = lextype(ltDecFixedImag + (exponent ? 1 : 0) + (binary ? 2 : 0));
        cur.stop = n.stop;
    } else
        PushBack(std::move(n));
    return cur;
}

lex PliParser::SplitNumberSuffix(const lex& t, int head) {
    const int length = t.text.len();
    if (length <= 1) return t;
    lex first(ltIdent, t.text.Substr(0, head), t.start, Shifted(t.start, 1));
    int i = head;
    while (i < length && IsDecimalDigit(t.text[i])) ++i;
    if (i < length) PushBack(lex(ltIdent, t.text.Substr(i), Shifted(t.start, i), t.stop));
    if (i > 1) PushBack(lex(ltNumber, t.text.Substr(1, i - 1), Shifted(t.start, 1), Shifted(t.stop, -(length - i))));
    return first;
}

// ---------------------------------------------------------------------------
// Digit checks

void PliParser::CheckBinaryDigits(const lex& token) {
    CheckDigits(token, [](char16_t c) { return c == u'0' || c == u'1'; }, msgBadBinaryDigit);
}

void PliParser::CheckOctalDigits(const lex& token) {
    CheckDigits(token, [](char16_t c) { return c >= u'0' && c <= u'7'; }, msgBadOctalDigit);
}

void PliParser::CheckHexDigits(const lex& token) {
    CheckDigits(token,
                [](char16_t c) { return IsDecimalDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); },
                msgBadHexDigit);
}
