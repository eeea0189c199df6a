#include "DIDAzivo/MacroLexer.h"

#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"
#include "DIDAzivo/MacroLimits.h"
#include "DIDAzivo/MacroReport.h"
#include "DIDAzivo/TokenText.h"
#include "VAZ/Common/CharClasses.h"
#include "VAZ/Common/ErrDescr.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/MacroTree/SourceStatistic.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr char16_t kBlank = u' ';
constexpr int kCommentSwallowsText = 5621;
constexpr int kCommentEndsTheFile = 5639;

// The character classes, asked several times for every character: ASCII
// (which has no other width) is answered here, the rest by the model library.
constexpr bool IsAscii(char16_t c) { return c < 0x80; }
bool Same(char16_t a, char16_t b) { return a == b || (!(IsAscii(a) && IsAscii(b)) && MBCS::SameChar(a, b)); }
char16_t Upper(char16_t c) {
    if (IsAscii(c)) return c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c;
    return char16_t(MBCS::ToUpper(c));
}
// The half-width form; ASCII is its own.
unsigned Half(char16_t c) { return IsAscii(c) ? c : MBCS::ToSBCSChar(c); }
bool IsDigitChar(char16_t c) {
    const unsigned half = Half(c);
    return half >= u'0' && half <= u'9';
}
// The ASCII name characters, by code.
constexpr std::array<bool, 0x80> kAsciiNameChars = [] {
    std::array<bool, 0x80> table{};
    for (char16_t c = u'A'; c <= u'Z'; ++c) table[c] = table[c + 0x20] = true;
    for (char16_t c : {u'_', u'@', u'#', u'$', String::SO, String::SI}) table[c] = true;
    return table;
}();
inline bool IsNameChar(char16_t c) { return IsAscii(c) ? kAsciiNameChars[c] : MBCS::IsIdentChar(c); }
bool IsChar48() { return PLICfg->Getcharset() == PLIConfiguration::char48; }
// The settings block is one object for the process (SetConf copies into it):
// its address is asked once, not per token. So is the OR and NOT signs' set.
[[gnu::always_inline]] inline const DidAzivoConfiguration& Settings() {
    static const DidAzivoConfiguration& settings = Conf();
    return settings;
}
[[gnu::always_inline]] inline const AsciiSignSet& Signs() {
    static const AsciiSignSet& signs = AsciiSigns();
    return signs;
}
constexpr bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// The ASCII digits in an AsciiSignSet word: while no digit is a sign, a digit
// needs no further question.
constexpr std::uint64_t kDigitSignBits = std::uint64_t(0x3FF) << u'0';
static_assert(u'9' < 64);

// A unit of a name (name character or digit) upper-cased, by code; 0 for any
// other unit. Indexed by a narrow unit as it stands.
constexpr std::array<char16_t, 0x100> kNameUnitUpper = [] {
    std::array<char16_t, 0x100> table{};
    for (char16_t c = 0; c < 0x80; ++c) {
        if (kAsciiNameChars[c] || IsAsciiDigit(c)) table[c] = c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c;
    }
    return table;
}();
template <class Unit>
char16_t NameUnitUpper(Unit c) {
    if constexpr (sizeof(Unit) == 1) return kNameUnitUpper[c];
    else return c < 0x80 ? kNameUnitUpper[c] : char16_t(0);
}

// What a plain ASCII character starts on the fast path; `value` is the token
// kind of a one-character sign, the entry of kOperators for an operator.
enum class Lead : std::uint8_t { Decline, Name, Digit, Blank, Single, Dot, Operator };
struct LeadClass {
    Lead lead = Lead::Decline;
    std::uint8_t value = 0;
};
// An operator that a second character may extend.
struct TwoCharOperator {
    char16_t first, second;
    lextype one, two;
};
constexpr TwoCharOperator kOperators[] = {{u'-', u'>', ltMinus, ltPointer},
                                          {u'>', u'=', ltGreater, ltGreaterEqual},
                                          {u'<', u'=', ltLess, ltLessEqual},
                                          {u'*', u'*', ltStar, ltPower}};

// The single-character tokens of normal text, by their half-width form.
constexpr lextype HalfSingleKind(unsigned c) {
    switch (c) {
    case u'=': return ltEqual;
    case u'+': return ltPlus;
    case u'(': return ltLParen;
    case u')': return ltRParen;
    case u',': return ltComma;
    case u'%': return ltPercent;
    case u';': return ltSemicolon;
    case u':': return ltColon;
    case u'&': return ltAnd;
    case u'?': return ltQuestion;
    default: return lextype(-1);
    }
}
lextype SingleCharKind(char16_t c) { return HalfSingleKind(Half(c)); }

// Quotes, "/" (a comment may start) and the units that are not plain
// decline; so does the NUL of a text's end.
constexpr std::array<LeadClass, 0x80> kLeads = [] {
    std::array<LeadClass, 0x80> table{};
    for (char16_t c = 0; c < 0x80; ++c) {
        if (kAsciiNameChars[c]) table[c].lead = Lead::Name;
        else if (IsAsciiDigit(c)) table[c].lead = Lead::Digit;
    }
    table[u' '].lead = Lead::Blank;
    table[u'.'].lead = Lead::Dot;
    for (char16_t c = 0; c < 0x80; ++c) {
        if (HalfSingleKind(c) != lextype(-1)) table[c] = LeadClass{Lead::Single, std::uint8_t(HalfSingleKind(c))};
    }
    for (std::size_t i = 0; i < std::size(kOperators); ++i)
        table[kOperators[i].first] = LeadClass{Lead::Operator, std::uint8_t(i)};
    return table;
}();

// Makes `token` a `kind` token of `count` units: the first `first`, the rest
// written by `fill` (a lambda left to the compiler was not inlined).
template <class Fill>
[[gnu::always_inline]] inline void CutToken(lex& token, lextype kind, std::size_t count, char16_t first, Fill fill) {
    SetTokenText(token, count, first, fill);
    token.kind = kind;
}

bool InCandidates(const char16_t* table, int count, char16_t c) {
    return std::any_of(table, table + count, [c](char16_t x) { return Same(x, c); });
}

// Appends the plain run at the front of `ahead` that `take` maps to a unit
// (0 ends it); the count of units it took.
template <class Unit, class Take>
std::size_t AppendRun(std::span<const Unit> ahead, Take& take, std::u16string& to) {
    std::size_t n = 0;
    for (; n < ahead.size() && SourceBuffer::IsPlain(ahead[n]); ++n) {
        const char16_t unit = take(char16_t(ahead[n]));
        if (unit == 0) break;
        to.push_back(unit);
    }
    return n;
}

}  // namespace

MacroLexer::MacroLexer(const String& fileName) : buffer_(fileName) {}

MacroLexer::MacroLexer(String text, const Pos& start) : buffer_(std::move(text), start) {}

MacroLexer::MacroLexer(String text, const Pos& fixedStart, const Pos& fixedStop)
    : buffer_(std::move(text), fixedStart, fixedStop) {}

MacroLexer::MacroLexer(const MacroLexer& o)
    : AbsLexer(o), skipping(o.skipping), forcedText(o.forcedText), buffer_(o.buffer_), putBackTop_(o.putBackTop_),
      doubleQuoted_(o.doubleQuoted_), ungot_(o.ungot_), parent_(o.parent_), id_(o.id_), counter_(o.counter_) {
    std::copy(std::begin(o.putBack_), std::end(o.putBack_), std::begin(putBack_));
    buffer_.mode = o.buffer_.mode;
}

void MacroLexer::Restore(const MacroLexer& saved) {
    parent_ = saved.parent_;
    id_ = saved.id_;
    counter_ = saved.counter_;
    buffer_.AssignReadingState(saved.buffer_);
    std::copy(std::begin(saved.putBack_), std::end(saved.putBack_), std::begin(putBack_));
    putBackTop_ = saved.putBackTop_;
    atEnd_ = saved.atEnd_;  // reading again from before the end
    buffer_.mode = saved.buffer_.mode;
    doubleQuoted_ = saved.doubleQuoted_;
    forcedText = saved.forcedText;
    ungot_ = saved.ungot_;
    skipping = saved.skipping;
}

void MacroLexer::ChainTo(MacroLexer& parent) {
    parent_ = &parent;
    counter_ = parent.counter_ + 1;
    id_ = counter_;
    for (MacroLexer* up = &parent; up; up = up->parent_) up->counter_ = counter_;
    skipping = parent.skipping;
    forcedText = parent.forcedText;
}

void MacroLexer::InheritFrom(const MacroLexer& parent) {
    parent_ = const_cast<MacroLexer*>(&parent);
    id_ = parent.id_;
    counter_ = parent.counter_;
    skipping = parent.skipping;
    forcedText = parent.forcedText;
}

// ---------------------------------------------------------------------------
lex MacroLexer::NextRaw() {
    lex token;
    if (!ungot_.empty()) {
        token = std::move(ungot_.back());
        ungot_.pop_back();
    } else {
        token.id = -1;
        // Normal text straight to its paths, without ScanToken's frame.
        if (buffer_.mode != SourceBuffer::Normal) ScanToken(token, true);
        else if (atEnd_ || !ScanPlain(token, true)) ScanNormal(token, true);
    }
    token.id = id_;
    lastStop_ = token.stop;
    if (MBCSInputExpected()) token.text.RemoveSOSI();
    if (buffer_.HasFixedPositions()) buffer_.ApplyFixedPositions(token);
    return token;
}

// Statements read their tokens here: each counts as work of the run.
lex MacroLexer::Next() {
    lex token = NextRaw();
    CountMacroReading(token);
    while (token.kind == ltBlank || token.kind == ltComment) {
        token = NextRaw();
        CountMacroReading(token);
    }
    return token;
}

void MacroLexer::Unget(lex& token) {
    if (int(ungot_.size()) >= std::max(1, PLICfg->GetLookup())) throw new ErrDescr(5638);
    ungot_.push_back(token);
    if (MBCSInputExpected()) ungot_.back().text.RestoreSOSI();
}

// ---------------------------------------------------------------------------
CharRecord MacroLexer::NextChar() {
    if (putBackTop_ >= 0) {
        atEnd_ = false;
        return putBack_[putBackTop_--];
    }
    if (atEnd_) return {0, GetPos(), false};
    CharRecord r = buffer_.GetChar();
    atEnd_ = buffer_.AtEnd();
    return r;
}

template <class Take>
bool MacroLexer::TakeRun(Take take, Pos& stop) {
    if (putBackTop_ >= 0 || atEnd_) return false;
    const std::size_t n = buffer_.NarrowText() ? AppendRun(buffer_.PlainAhead<unsigned char>(), take, text_)
                                               : AppendRun(buffer_.PlainAhead<char16_t>(), take, text_);
    if (n == 0) return false;
    stop = buffer_.TakePlain(n);
    return true;
}

bool MacroLexer::PlainlyNot(char16_t c) const {
    if (putBackTop_ >= 0) return IsAscii(putBack_[putBackTop_].ch) && putBack_[putBackTop_].ch != c;
    if (atEnd_) return false;
    auto firstNot = [c](auto ahead) { return !ahead.empty() && SourceBuffer::IsPlain(ahead[0]) && ahead[0] != c; };
    return buffer_.NarrowText() ? firstNot(buffer_.PlainAhead<unsigned char>())
                                : firstNot(buffer_.PlainAhead<char16_t>());
}

void MacroLexer::PutBack(const CharRecord& r) {
    if (putBackTop_ >= 1) {
        _Zv_ASSERT("DIDAzivo\\lexer", 1);
        return;
    }
    putBack_[++putBackTop_] = r;
    atEnd_ = false;
}

bool MacroLexer::MatchPair(char16_t first, char16_t second, Pos& firstPos, Pos& secondPos) {
    CharRecord a = NextChar();
    if (atEnd_) return false;
    firstPos = a.pos;
    if (Same(a.ch, first)) {
        CharRecord b = NextChar();
        if (!atEnd_) {
            secondPos = b.pos;
            if (Same(b.ch, second)) return true;
            PutBack(b);
        }
    }
    PutBack(a);
    return false;
}

// With double-byte input expected, a token's shift codes must pair up and
// enclose exactly the double-byte characters; the token is made either way.
static bool BalancedShiftCodes(std::u16string_view text) {
    bool inside = false;
    for (char16_t c : text) {
        if (c == String::SO) {
            if (inside) return false;
            inside = true;
        } else if (c == String::SI) {
            if (!inside) return false;
            inside = false;
        } else if (IsDoubleByte(c) != inside) {
            return false;
        }
    }
    return !inside;
}

// Inline: asked for every name and number.
[[gnu::always_inline]] inline void MacroLexer::CheckShiftCodes(const lex& token) {
    if (MBCSInputExpected() && !BalancedShiftCodes(token.text.view())) ErrorTable->ErrorSev(token.start.ToFC(), 2, 8145);
}

void MacroLexer::Finish(lex& token, lextype kind) {
    token.kind = kind;
    SetTokenText(token, text_);  // text_ keeps its buffer
    CheckShiftCodes(token);
    text_.clear();
}

// A mode's scanning was entered after the input ended: reported, and the
// buffer ends.
bool MacroLexer::EnteredAtEnd(int message) {
    if (!atEnd_) return false;
    Report(GetPos(), message);
    buffer_.mode = SourceBuffer::Ended;
    return true;
}

void MacroLexer::EndToken(lex& token) {
    token.kind = ltEOF;
    token.start = token.stop = GetPos();
    text_.clear();
}

void MacroLexer::ScanToken(lex& token, bool takeStart) {
    switch (buffer_.mode) {
    case SourceBuffer::Normal:
        // Most tokens: the fast path, without the general path's frame.
        if (!atEnd_ && ScanPlain(token, takeStart)) return;
        return ScanNormal(token, takeStart);
    case SourceBuffer::InString: return ScanString(token, takeStart);
    case SourceBuffer::InGraphic: return ScanGraphic(token, takeStart);
    case SourceBuffer::InComment: return ScanComment(token, takeStart);
    case SourceBuffer::InCommentGraphic: return ScanCommentGraphic(token, takeStart);
    case SourceBuffer::Ended: return EndToken(token);
    default:
        _Zv_ASSERT("DIDAzivo\\lexer", 2);
        token = lex(ltEOF, Pos(), Pos());
    }
}

// ---------------------------------------------------------------------------
bool MacroLexer::IsOrSymbol(const CharRecord& r) {
    if (atEnd_ || r.ch == kBlank) return false;
    if (CfgOr(r.ch)) return true;
    if (!PLICfg->GetBoolOpAutodetect()) return false;
    const DidAzivoConfiguration& conf = Conf();
    if (InCandidates(conf.orCandidates, conf.orCandidateCount, r.ch)) {
        Report(r.pos, 5980, String(std::u16string(1, r.ch)), String(u"OR"));
        AddToCfgOr(r.ch);
        return true;
    }
    if (IsDBCSLeadingByte(r.ch >> 8) || MBCS::ToSBCSChar(r.ch) <= 127) return false;
    CharRecord r2 = NextChar();
    if (atEnd_) return false;
    const bool doubled = r2.ch == r.ch;
    PutBack(r2);
    if (!doubled) return false;
    Report(r.pos, 5980, String(std::u16string(1, r.ch)), String(u"OR"));
    AddToCfgOr(r.ch);
    return true;
}

bool MacroLexer::IsNotSymbol(const CharRecord& r) {
    if (atEnd_ || r.ch == kBlank) return false;
    if (CfgNot(r.ch)) return true;
    if (!PLICfg->GetBoolOpAutodetect()) return false;
    const DidAzivoConfiguration& conf = Conf();
    auto take = [&] {
        Report(r.pos, 5980, String(std::u16string(1, r.ch)), String(u"NOT"));
        AddToCfgNot(r.ch);
        return true;
    };
    if (InCandidates(conf.notCandidates, conf.notCandidateCount, r.ch)) return take();
    if (IsDBCSLeadingByte(r.ch >> 8) || MBCS::ToSBCSChar(r.ch) <= 127) return false;
    CharRecord r2 = NextChar();
    if (atEnd_) return take();
    const char16_t c2 = char16_t(MBCS::ToSBCSChar(r2.ch));
    const bool operand = IsNameChar(Upper(r2.ch)) || c2 == u'(' || c2 == u'<' || c2 == u'>' || c2 == u'=';
    PutBack(r2);
    return operand ? take() : false;
}

// ---------------------------------------------------------------------------
// The rest of a name or number whose first character is in the text.
void MacroLexer::ScanWordRest(lex& token, bool name) {
    auto plainDigit = [](char16_t c) { return IsDigitChar(c) && !CfgOr(c) && !CfgNot(c); };
    auto part = [&](char16_t c) {
        const char16_t upper = Upper(c);
        return (name ? (IsNameChar(upper) || plainDigit(upper)) : plainDigit(upper)) ? upper : char16_t(0);
    };
    for (;;) {
        TakeRun(part, token.stop);
        const CharRecord r2 = NextChar();
        buffer_.lineBlank = false;
        if (atEnd_) break;
        const char16_t ch2 = Upper(r2.ch);
        if (!(name ? (IsNameChar(ch2) || plainDigit(ch2)) : plainDigit(ch2))) {
            PutBack(r2);
            break;
        }
        Append(ch2);
        token.stop = r2.pos;
    }
    Finish(token, name ? ltIdent : ltNumber);
}

// The rest of a blank run started on `line`: it ends before a line change.
void MacroLexer::ScanBlankRest(lex& token, unsigned line) {
    auto blank = [](char16_t c) { return c == kBlank ? kBlank : char16_t(0); };
    for (;;) {
        if (buffer_.Position().coord.line == line) TakeRun(blank, token.stop);
        const CharRecord r2 = NextChar();
        if (atEnd_) break;
        if (r2.ch != kBlank || r2.pos.coord.line != line) {
            token.lineBreak = r2.pos.coord.line != line;
            PutBack(r2);
            break;
        }
        Append(kBlank);
        token.stop = r2.pos;
    }
    Finish(token, ltBlank);
}

// The next character read through the general path (no plain one stands
// ahead): the blank of a line end starts a blank run, taken here, that ends on
// its line; any other character is put back for the general path, which reads
// it as it would have (it asks the character ahead first, for a comment). True
// when the token is made.
bool MacroLexer::ScanLineEnd(lex& token, bool takeStart) {
    const CharRecord r = NextChar();
    if (atEnd_) {
        buffer_.mode = SourceBuffer::Ended;
        EndToken(token);
        return true;
    }
    const DidAzivoConfiguration& conf = Settings();
    if (!r.lineEnd || r.ch != kBlank || (conf.graphicsEnabled && r.ch == conf.leftGraphic)) {
        PutBack(r);
        return false;
    }
    if (takeStart) token.start = r.pos;
    token.stop = r.pos;
    Append(kBlank);
    ScanBlankRest(token, r.pos.coord.line);
    return true;
}

// The blank of a line end that stands in the plain text ahead, made as
// ScanLineEnd and ScanBlankRest make it from the records of the general path:
// the first character of the next line ends it, with a line change, and is
// put back.
void MacroLexer::ScanPlainLineEnd(lex& token, bool takeStart) {
    const Pos at = buffer_.TakeLineEnd();
    if (takeStart) token.start = at;
    token.stop = at;
    CharRecord next;
    if (putBackTop_ < 0 && !atEnd_ && buffer_.TakePlainLineStart(next))
        atEnd_ = buffer_.AtEnd();  // as NextChar leaves it
    else
        next = NextChar();
    if (!atEnd_) {
        token.lineBreak = true;
        PutBack(next);
    }
    SetTokenText(token, 1, kBlank, [](char16_t*) {});
    token.kind = ltBlank;
}

// The common tokens of a file read with its own positions (names, numbers,
// blank runs, one-character signs, the two-character operators) cut straight
// from the plain text ahead, one pass over the run. The state left is the
// general path's: the character after the token read and put back when that
// path reads it, so either path may cut the next token. False, with nothing
// read, for any other token or when the token's first character is not plain.
template <class Unit>
bool MacroLexer::ScanPlainUnits(lex& token, bool takeStart) {
    if (putBackTop_ > 0) return false;
    const bool fromPutBack = putBackTop_ == 0;
    if (fromPutBack && putBack_[0].lineEnd) return ScanLineEnd(token, takeStart);
    const std::span<const Unit> ahead = buffer_.PlainAhead<Unit>();
    if (!fromPutBack && (ahead.empty() || !SourceBuffer::IsPlain(ahead[0]))) {
        if (!ahead.empty() && (ahead[0] == u'\n' || ahead[0] == u'\r') && text_.empty()) {
            const DidAzivoConfiguration& conf = Settings();
            if (!(conf.graphicsEnabled && conf.leftGraphic == kBlank)) {
                ScanPlainLineEnd(token, takeStart);
                return true;
            }
        }
        return ScanLineEnd(token, takeStart);
    }
    // The token's first character, then the plain text after it.
    const char16_t first = fromPutBack ? putBack_[0].ch : char16_t(ahead[0]);
    const std::span<const Unit> rest = fromPutBack ? ahead : ahead.subspan(1);
    if (first >= 0x80) return false;
    const LeadClass lead = kLeads[first];
    if (lead.lead == Lead::Decline) return false;
    const DidAzivoConfiguration& conf = Settings();
    if (conf.graphicsEnabled && first == conf.leftGraphic) return false;
    // A text begun and not finished (a report thrown halfway) goes on in the general path.
    if (!text_.empty()) return false;

    const Pos firstPos = fromPutBack ? putBack_[0].pos : buffer_.Position();
    // Reads the token's `count` characters; the position of the last one.
    auto take = [&](std::size_t count) {
        if (!fromPutBack) return buffer_.TakePlain(count);
        putBackTop_ = -1;
        atEnd_ = false;
        return count == 1 ? firstPos : buffer_.TakePlain(count - 1);
    };
    // Reads the plain character that follows the token and puts it back
    // (nothing is put back once the token is taken).
    auto readBack = [&](char16_t c) {
        CharRecord& back = putBack_[++putBackTop_];
        back = CharRecord{c, buffer_.Position(), false};
        buffer_.TakePlain(1);
        atEnd_ = false;
    };
    // The token's text is written straight into it: `count` units, the
    // first one `first`, the rest by `fill`.
    auto cut = [&](std::size_t count, lextype kind, auto fill) { CutToken(token, kind, count, first, fill); };
    auto firstOnly = [](char16_t*) {};

    switch (lead.lead) {
    case Lead::Digit:
    case Lead::Name: {
        const AsciiSignSet& signs = Signs();
        const bool name = lead.lead == Lead::Name;
        if (!name && signs.Has(first)) return false;
        std::size_t n = 0;
        if (name && (signs.bits[0] & kDigitSignBits) == 0) {
            while (n < rest.size() && NameUnitUpper(rest[n]) != 0) ++n;  // most names
        } else {
            auto plainDigit = [&](char16_t c) { return IsAsciiDigit(c) && !signs.Has(c); };
            while (n < rest.size() && rest[n] < 0x80 && ((name && kAsciiNameChars[rest[n]]) || plainDigit(rest[n])))
                ++n;
        }
        // Every unit of the run is an ASCII name unit or digit.
        auto write = [&](char16_t* to) {
            to[0] = kNameUnitUpper[first];
            for (std::size_t i = 0; i < n; ++i) to[1 + i] = kNameUnitUpper[rest[i]];
        };
        buffer_.lineBlank = false;
        if (takeStart) token.start = firstPos;
        token.stop = take(1 + n);
        if (n == rest.size() || !SourceBuffer::IsPlain(rest[n])) {
            // The word may go on past the plain run: the general path takes the rest.
            text_.resize(1 + n);
            write(text_.data());
            ScanWordRest(token, name);
        } else {
            readBack(rest[n]);
            cut(1 + n, name ? ltIdent : ltNumber, write);
            CheckShiftCodes(token);
        }
        return true;
    }
    case Lead::Blank: {
        std::size_t n = 0;
        while (n < rest.size() && rest[n] == kBlank) ++n;
        if (takeStart) token.start = firstPos;
        token.stop = take(1 + n);
        if (n == rest.size() || !SourceBuffer::IsPlain(rest[n])) {
            text_.append(n + 1, kBlank);
            ScanBlankRest(token, firstPos.coord.line);
        } else {
            readBack(rest[n]);  // on the same line
            cut(1 + n, ltBlank, firstOnly);
        }
        return true;
    }
    case Lead::Dot:
        if (IsChar48()) return false;  // ".." and ".," spell other signs
        [[fallthrough]];
    case Lead::Single:
        buffer_.lineBlank = false;
        if (takeStart) token.start = firstPos;
        token.stop = take(1);
        cut(1, lead.lead == Lead::Dot ? ltDot : lextype(lead.value), firstOnly);
        return true;
    case Lead::Operator: {
        // Extended only by a plain second character.
        if (rest.empty() || !SourceBuffer::IsPlain(rest[0])) return false;
        const TwoCharOperator& op = kOperators[lead.value];
        buffer_.lineBlank = false;
        if (takeStart) token.start = firstPos;
        if (rest[0] == op.second) {
            token.stop = take(2);
            cut(2, op.two, [second = op.second](char16_t* to) { to[1] = second; });
        } else {
            token.stop = take(1);
            readBack(rest[0]);
            cut(1, op.one, firstOnly);
        }
        return true;
    }
    case Lead::Decline: break;
    }
    return false;
}

// The general path, after the fast one declined (ScanToken).
void MacroLexer::ScanNormal(lex& token, bool takeStart) {
    if (atEnd_) return EndToken(token);
    Pos openPos, starPos;
    if (!PlainlyNot(u'/') && MatchPair(u'/', u'*', openPos, starPos)) {
        if (takeStart) token.start = openPos;
        token.stop = starPos;
        Append(u"/*");
        buffer_.mode = SourceBuffer::InComment;
        buffer_.lineBlank = false;
        if (starPos.coord.line != lastCommentLine_) {
            lastCommentLine_ = starPos.coord.line;
            if (buffer_.statistics && token.start.file > 0)
                SourceStatisticOf(unsigned(token.start.file - 1)).commentLines += 1;
        }
        return ScanToken(token, false);
    }
    const CharRecord r = NextChar();
    if (atEnd_) {
        buffer_.mode = SourceBuffer::Ended;
        return EndToken(token);
    }
    if (takeStart) token.start = r.pos;
    token.stop = r.pos;
    if (r.ch != kBlank) buffer_.lineBlank = false;

    const DidAzivoConfiguration& conf = Conf();
    if (r.ch == u'\'' || r.ch == u'"') {
        Append(r.ch);
        doubleQuoted_ = r.ch == u'"';
        buffer_.mode = SourceBuffer::InString;
        return ScanToken(token, false);
    }
    if (conf.graphicsEnabled && r.ch == conf.leftGraphic) {
        Append(r.ch);
        buffer_.mode = SourceBuffer::InGraphic;
        graphicState_ = 1;
        return ScanToken(token, false);
    }

    const char16_t ch = Upper(r.ch);
    Append(ch);
    const bool name = IsNameChar(ch);
    // The OR and NOT signs are asked of a digit only: most tokens start with a letter or a sign.
    if (name || (IsDigitChar(ch) && ch != 0xB3 && !CfgOr(ch) && !CfgNot(ch))) return ScanWordRest(token, name);

    // A second character that may extend the operator; given back when it does not.
    auto follows = [&](char16_t expected) {
        const CharRecord r2 = NextChar();
        if (atEnd_) return false;
        if (Same(r2.ch, expected)) {
            Append(r2.ch);
            token.stop = r2.pos;
            return true;
        }
        PutBack(r2);
        return false;
    };

    const lextype single = SingleCharKind(ch);
    if (single != lextype(-1)) return Finish(token, single);
    switch (Half(ch)) {
    case u'-': return Finish(token, follows(u'>') ? ltPointer : ltMinus);
    case u'>': return Finish(token, follows(u'=') ? ltGreaterEqual : ltGreater);
    case u'<': return Finish(token, follows(u'=') ? ltLessEqual : ltLess);
    case u'*': return Finish(token, follows(u'*') ? ltPower : ltStar);
    case u'/': return Finish(token, IsChar48() && follows(u'/') ? ltPercent : ltSlash);
    case u'.':
        if (IsChar48()) {
            if (follows(u'.')) return Finish(token, ltColon);
            if (follows(u',')) return Finish(token, ltSemicolon);
        }
        return Finish(token, ltDot);
    default: break;
    }
    if (IsOrSymbol(r)) {
        const CharRecord r2 = NextChar();
        if (!atEnd_ && CfgOr(r2.ch)) {
            Append(r2.ch);
            token.stop = r2.pos;
            return Finish(token, ltConcat);
        }
        if (!atEnd_) PutBack(r2);
        return Finish(token, ltOr);
    }
    if (IsNotSymbol(r)) {
        const CharRecord r2 = NextChar();
        if (atEnd_) return Finish(token, ltNot);
        static constexpr std::pair<char16_t, lextype> kNotPairs[] = {
            {u'<', ltNotLess}, {u'>', ltNotGreater}, {u'=', ltNotEqual}};
        for (auto [second, kind] : kNotPairs) {
            if (Same(r2.ch, second)) {
                Append(r2.ch);
                token.stop = r2.pos;
                return Finish(token, kind);
            }
        }
        PutBack(r2);
        return Finish(token, ltNot);
    }
    if (r.ch == kBlank) return ScanBlankRest(token, r.pos.coord.line);
    if (MBCS::IsTab(r.ch) || (r.ch == u'\n' && forcedText)) return Finish(token, ltBlank);

    Report(r.pos, 5986, String(std::u16string(1, r.ch)));
    text_.assign(1, r.ch);
    return Finish(token, ltIdent);
}

// A file that ends inside a comment was read as comment text from its "/*"
// on: said there, or the text it swallowed passes unseen (an error). Where
// nothing follows on later lines (the file ends on the comment's line, its
// "*/" past the right margin or missing), nothing was swallowed: a warning.
void MacroLexer::ReportCommentLeftOpen(const lex& comment) {
    if (!buffer_.IsFile()) return;
    const std::size_t firstLineEnd = text_.find(u'\n');
    const bool swallowed = firstLineEnd != std::u16string::npos &&
                           text_.find_first_not_of(u" \n", firstLineEnd) != std::u16string::npos;
    Report(comment.start, swallowed ? kCommentSwallowsText : kCommentEndsTheFile);
}

void MacroLexer::ScanComment(lex& token, bool takeStart) {
    if (EnteredAtEnd(5623)) return Finish(token, ltComment);
    const DidAzivoConfiguration& conf = Conf();
    bool marked = false;  // the run took a character other than a blank
    auto commentText = [&](char16_t c) {
        if (c == u'*' || c == 0 || (conf.graphicsEnabled && c == conf.leftGraphic)) return char16_t(0);
        marked |= c != kBlank;
        return c;
    };
    for (bool first = true;; first = false) {
        marked = false;
        if (!(takeStart && first) && TakeRun(commentText, token.stop) && marked) buffer_.lineBlank = false;
        Pos starPos, slashPos;
        if (MatchPair(u'*', u'/', starPos, slashPos)) {
            if (takeStart && first) token.start = starPos;
            token.stop = slashPos;
            buffer_.lineBlank = false;
            Append(u"*/");
            buffer_.mode = SourceBuffer::Normal;
            return Finish(token, ltComment);
        }
        const CharRecord r = NextChar();
        if (takeStart && first) token.start = r.pos;
        token.stop = r.pos;
        if (r.ch != kBlank) buffer_.lineBlank = false;
        if (atEnd_) {
            ReportCommentLeftOpen(token);
            buffer_.mode = SourceBuffer::Ended;
            return Finish(token, ltString);
        }
        // Each line end of the comment becomes one line feed.
        if (r.lineEnd) {
            Append(u'\n');
            continue;
        }
        if (r.lineStart && buffer_.IsFile() && !(takeStart && first)) Append(u'\n');
        if (conf.graphicsEnabled && r.ch == conf.leftGraphic) {
            Append(r.ch);
            buffer_.mode = SourceBuffer::InCommentGraphic;
            return ScanToken(token, false);
        }
        if (r.ch != 0) Append(r.ch);
    }
}

void MacroLexer::ScanCommentGraphic(lex& token, bool takeStart) {
    if (EnteredAtEnd(5625)) return Finish(token, ltComment);
    const DidAzivoConfiguration& conf = Conf();
    for (bool first = true;; first = false) {
        const CharRecord r = NextChar();
        if (atEnd_) {
            ReportCommentLeftOpen(token);
            buffer_.mode = SourceBuffer::Ended;
            return EndToken(token);
        }
        if (r.ch != kBlank) buffer_.lineBlank = false;
        if (takeStart && first) token.start = r.pos;
        token.stop = r.pos;
        Append(r.ch);
        if (r.ch == conf.rightGraphic) {
            buffer_.mode = SourceBuffer::InComment;
            return ScanToken(token, false);
        }
    }
}

void MacroLexer::ScanString(lex& token, bool takeStart) {
    if (EnteredAtEnd(5626)) return Finish(token, ltString);
    const char16_t quote = doubleQuoted_ ? u'"' : u'\'';
    bool marked = false;  // the run took a character other than a blank
    auto stringText = [&](char16_t c) {
        if (c == quote) return char16_t(0);
        marked |= c != kBlank;
        return c;
    };
    for (bool first = true;; first = false) {
        marked = false;
        if (!(takeStart && first) && TakeRun(stringText, token.stop) && marked) buffer_.lineBlank = false;
        Pos a, b;
        if (MatchPair(quote, quote, a, b)) {
            if (takeStart && first) token.start = a;
            token.stop = b;
            Append(quote);
            Append(quote);
            continue;
        }
        const CharRecord r = NextChar();
        if (takeStart && first) token.start = r.pos;
        token.stop = r.pos;
        if (r.ch != kBlank) buffer_.lineBlank = false;
        if (atEnd_) {
            buffer_.mode = SourceBuffer::Ended;
            return EndToken(token);
        }
        Append(r.ch);
        if (Same(r.ch, quote)) {
            buffer_.mode = SourceBuffer::Normal;
            doubleQuoted_ = false;
            return Finish(token, ltString);
        }
    }
}

void MacroLexer::ScanGraphic(lex& token, bool takeStart) {
    if (EnteredAtEnd(5624)) return EndToken(token);
    const DidAzivoConfiguration& conf = Conf();
    auto pairFollows = [&](const char16_t (&pair)[2]) {
        Pos a, b;
        if (!MatchPair(pair[0], pair[1], a, b)) return false;
        if (takeStart && token.start.file < 0) token.start = a;
        token.stop = b;
        Append(pair[0]);
        return true;
    };
    for (;;) {
        switch (graphicState_) {
        case 1:
            if (!pairFollows(conf.quoteGraphic)) Report(GetPos(), 5612);
            graphicState_ = 0;
            break;
        case 0: {
            if (pairFollows(conf.quoteGraphic)) {
                graphicState_ = 2;
                break;
            }
            const CharRecord r = NextChar();
            token.stop = r.pos;
            if (r.ch != kBlank) buffer_.lineBlank = false;
            if (atEnd_) {
                buffer_.mode = SourceBuffer::Ended;
                return EndToken(token);
            }
            Append(r.ch);
            Append(NextChar().ch);
            break;
        }
        case 2:
            if (pairFollows(conf.gGraphic)) graphicState_ = 3;
            else if (pairFollows(conf.quoteGraphic)) graphicState_ = 0;
            else {
                Report(GetPos(), 5611);
                graphicState_ = 3;
            }
            break;
        default: {
            const CharRecord r = NextChar();
            if (atEnd_) {
                buffer_.mode = SourceBuffer::Ended;
                return EndToken(token);
            }
            buffer_.mode = SourceBuffer::Normal;
            if (r.ch == conf.rightGraphic) {
                Append(r.ch);
                token.stop = r.pos;
            } else {
                Report(r.pos, 5615);
                PutBack(r);
            }
            return Finish(token, ltGraphic);
        }
        }
    }
}
