// PICTURE iterations: symbol scan, repetition factors, the numeric-field
// state machine and the CpliPicture type node.
#include "PliParse/Declarations/Picture.h"

#include "PliParse/Declarations/DeclarationMessages.h"
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Nodes/Nodes.h"

namespace {

constexpr int msgBadPicture = 5820;
// No PL/I string is longer; a larger factor would only make the scan loop.
constexpr int kMaxRepeatFactor = 32767;

// Spellings by symbol class; the currency symbol comes from the settings.
constexpr std::u16string_view kSymbols[] = {
    u"A", u"X", u"9", u"V", u"Z", u"*", u".", u",", u"/", u"B", u"I", u"T",
    u"R", u"F", u"Y", u"E", u"K", u"",  u"S", u"+", u"-", u"CR", u"DB",
};
static_assert(std::size(kSymbols) == psInvalid);

// The columns of the numeric-field state machine.
enum Column { cCharacter, cDigit, cV, cSuppress, cInsert, cOverpunch, cEnd, cCurrency, cSign };

Column ColumnOf(PictureSymbol s) {
    switch (s) {
    case psA: case psX: return cCharacter;
    case ps9: return cDigit;
    case psV: return cV;
    case psZ: case psAsterisk: case psY: return cSuppress;
    case psPoint: case psComma: case psSlash: case psB: return cInsert;
    case psI: case psT: case psR: return cOverpunch;
    case psF: case psE: case psK: return cEnd;
    case psCurrency: return cCurrency;
    default: return cSign;
    }
}

// States: 0 start, 1 one drifting symbol, 2 two different drifting symbols,
// 3 drifting field, 4 drifting field after V, 5 zero suppression, 6 zero
// suppression after V, 7 digits, 8 digits after V, 9 trailing sign or
// currency. A cell names the next state without and with a V read so far;
// the drifting cells of states 0 to 4 depend on the last drifting symbol.
constexpr int kError = -1, kStop = -2, kDrift = -3;
struct Cell {
    signed char withoutV, withV;
};
constexpr Cell E{kError, kError}, S{kStop, kStop}, D{kDrift, kDrift};
constexpr Cell To(int state) { return {static_cast<signed char>(state), static_cast<signed char>(state)}; }
constexpr Cell IfV(int without, int with) {
    return {static_cast<signed char>(without), static_cast<signed char>(with)};
}

// Columns: A X | 9 | V | Z * Y | . , / B | I T R | F E K | currency | signs
constexpr Cell kTransitions[10][9] = {
    /*0*/ {E, To(7), To(0), To(5), To(0), To(7), S, D, D},
    /*1*/ {E, To(7), To(1), IfV(5, kError), To(1), To(7), S, D, D},
    /*2*/ {E, To(7), To(1), IfV(5, kError), To(1), To(7), S, D, D},
    /*3*/ {E, To(7), To(3), E, To(3), To(7), S, D, D},
    /*4*/ {E, E, E, E, To(4), E, S, D, D},
    /*5*/ {E, To(7), To(5), IfV(5, 6), To(5), To(7), S, To(7), To(7)},
    /*6*/ {E, E, E, To(6), To(6), E, S, S, To(9)},
    /*7*/ {E, IfV(7, 8), To(7), E, To(7), IfV(7, 8), S, To(9), To(9)},
    /*8*/ {E, To(7), E, E, To(7), To(7), S, To(9), To(9)},
    /*9*/ {E, E, E, E, To(9), E, S, S, E},
};

// The drifting transitions of states 0 to 4 for a currency or sign symbol.
int Drift(int state, PictureSymbol s, PictureSymbol& drifting, bool vRead) {
    switch (state) {
    case 0:
        drifting = s;
        return 1;
    case 1:
        if (s == drifting) return 3;
        drifting = s;
        return 2;
    case 2:
        if (s == drifting) return 3;
        return (s == psCurrency || drifting == psCurrency) ? 5 : kError;
    case 3: return s == drifting ? (vRead ? 4 : 3) : kError;
    default: return s == drifting ? 4 : kError;
    }
}

bool IsDriftingField(int state) { return state == 3 || state == 4; }

bool IsSpace(char16_t c) { return c == u' ' || c == u'\n' || c == u'\t'; }

String CurrencySymbol() { return PLICfg ? PLICfg->GetCurrency() : String("$"); }

}  // namespace

// ---------------------------------------------------------------- scanner

PictureScanner::PictureScanner(const String& text, const FileCoordinate& at)
    : text_(text), currency_(CurrencySymbol()), at_(at) {
    try {
        Parse();
    } catch (const Fault&) {
        failed_ = true;
        const Pos where(at_);
        DeclarationError(&where, msgBadPicture);
    }
}

PictureSymbol PictureScanner::ReadSymbol() {
    if (AtEnd()) return psEnd;
    const std::u16string_view rest = text_.view().substr(std::size_t(position_));
    for (int c = 0; c < psInvalid; ++c) {
        const std::u16string_view symbol = kSymbols[c];
        if (!symbol.empty() && rest.starts_with(symbol)) {
            position_ += int(symbol.size());
            return PictureSymbol(c);
        }
    }
    if (!currency_.isEmpty() && rest.starts_with(currency_.view())) {
        ++position_;
        return psCurrency;
    }
    return psInvalid;
}

int PictureScanner::ReadFactor() {
    String number;
    for (;;) {
        if (AtEnd()) throw Fault{};
        const char16_t c = NextChar();
        if (c == u')') break;
        if (IsSpace(c)) continue;
        if (!IsDigit(c) && c != u'-') throw Fault{};
        number += c;
    }
    if (number.isEmpty()) return 0;
    bool ok = false;
    const int factor = number.toInt(10, &ok);
    if (!ok || factor > kMaxRepeatFactor) throw Fault{};
    return factor;
}

PictureSymbol PictureScanner::NextSymbol() {
    if (repeat_ > 0) {
        --repeat_;
        return current_;
    }
    if (AtEnd()) return psEnd;
    if (NextChar() == u'(') {
        const int factor = ReadFactor();
        current_ = ReadSymbol();
        if (current_ == psEnd || current_ == psInvalid) throw Fault{};
        if (factor == 0) return NextSymbol();
        // A negative factor counts once.
        repeat_ = factor > 0 ? factor - 1 : 0;
        return current_;
    }
    --position_;
    current_ = ReadSymbol();
    if (current_ == psInvalid) throw Fault{};
    repeat_ = 0;
    return current_;
}

void PictureScanner::Parse() {
    if (text_.len() + 2 > kMaxPictureText) throw Fault{};
    ParseField();
    if (kind_ == 0) {
        if (!AtEnd()) throw Fault{};
        return;
    }
    switch (NextSymbol()) {
    case psF:
        if (AtEnd() || NextChar() != u'(') throw Fault{};
        scaleFactor_ = ReadFactor();
        break;
    case psE:
        ++length_;
        ParseExponent();
        break;
    case psK: ParseExponent(); break;
    case psEnd: break;
    default: throw Fault{};
    }
    if (!AtEnd()) throw Fault{};
}

// The exponent field is scanned as a picture of its own (reporting its own
// faults); it must be numeric and without V.
void PictureScanner::ParseExponent() {
    PictureScanner exponent(text_.Substr(position_), at_);
    exponent.ParseField();
    if (exponent.vPosition_ != -1 || exponent.kind_ != 1) throw Fault{};
    position_ += exponent.position_;
    length_ += exponent.length_;
    exponentDigits_ = exponent.digits_;
}

void PictureScanner::ParseField() {
    for (;;) {
        const PictureSymbol s = NextSymbol();
        if (s == psEnd) return;
        if (s == ps9) {
            ++length_;
            ++digits_;
            continue;
        }
        if (s == psA || s == psX) {
            ++length_;
            kind_ = 0;
            ParseCharacterField();
        } else {
            PushBackSymbol();
            ParseNumericField();
        }
        return;
    }
}

void PictureScanner::ParseCharacterField() {
    for (PictureSymbol s = NextSymbol(); s != psEnd; s = NextSymbol()) {
        if (s != psA && s != psX && s != ps9) throw Fault{};
        ++length_;
    }
}

void PictureScanner::ParseNumericField() {
    PictureSymbol drifting = psInvalid, suppression = psInvalid, sign = psInvalid;
    int state = digits_ > 0 ? 7 : 0;
    for (PictureSymbol s = NextSymbol(); s != psEnd; s = NextSymbol()) {
        const bool vRead = vPosition_ != -1;
        const Cell cell = kTransitions[state][ColumnOf(s)];
        int next = vRead ? cell.withV : cell.withoutV;
        if (next == kDrift) next = Drift(state, s, drifting, vRead);
        if (next == kError) throw Fault{};
        if (next == kStop) {
            PushBackSymbol();
            return;
        }
        state = next;
        Count(s, state, suppression, sign);
    }
}

// Every symbol takes one character position (CR and DB too) except V and the
// end symbols. A drifting symbol is a digit position once the field drifts,
// after V as well as before it.
void PictureScanner::Count(PictureSymbol s, int state, PictureSymbol& suppression,
                           PictureSymbol& sign) {
    switch (ColumnOf(s)) {
    case cDigit:
        ++length_;
        ++digits_;
        break;
    case cV:
        if (vPosition_ != -1) throw Fault{};
        vPosition_ = digits_;
        break;
    case cSuppress:
        if (suppression != psInvalid && suppression != s && s != psY) throw Fault{};
        suppression = s;
        ++length_;
        ++digits_;
        break;
    case cInsert: ++length_; break;
    case cOverpunch:
        if (sign != psInvalid) throw Fault{};
        sign = s;
        ++length_;
        ++digits_;
        break;
    case cCurrency:
        ++length_;
        if (IsDriftingField(state)) ++digits_;
        break;
    case cSign:
        if (sign != psInvalid && sign != s) throw Fault{};
        if (IsDriftingField(state)) ++digits_;
        ++length_;
        sign = s;
        break;
    default: break;
    }
}

CpliArithmetic* PictureScanner::MakeArithmeticType() const {
    if (kind_ == 0) return nullptr;
    return CpliArithmetic::CpliDecFixed(unsigned(digits_), Scale());
}

CpliString* PictureScanner::MakeStringType(CTypeTable* table) const {
    return CpliString::CpliChar(length_, table);
}

// ---------------------------------------------------------------- node

CpliPicture* MakePicture(const String& text, const FileCoordinate& at) {
    auto* picture = new CpliPicture(text);
    String body = text;
    body.Upper();
    const PictureScanner scan(body.Substr(1, body.len() - 2), at);
    CTypeTable* table = GetTypeTable();
    // Without a program there is no table to hold the types.
    if (!table) return picture;
    if (CpliArithmetic* arithmetic = scan.MakeArithmeticType())
        picture->ArithmeticType = table->Register(arithmetic);
    picture->StringType = table->Register(scan.MakeStringType(table));
    return picture;
}
