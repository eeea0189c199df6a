// The builtin functions the run knows, one function each, found by name.
#include "zvrun/Interpreter.h"

#include "VAZ/Nodes/Nodes.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace zvrun {

namespace {

using Arguments = std::vector<const CNode*>;

// The arguments stay unevaluated syntax nodes, because some builtins need a value (Arg) and others
// need the place itself (Resolve in Bound and Addr). The members are references, so an Operands
// lives no longer than the call it serves.
struct Operands {
    Interpreter& run;
    Frame& frame;
    const Arguments& args;

    // Nothing is cached: each call evaluates the argument again in the caller's frame. A function
    // that needs a value more than once should hold on to it.
    Value Arg(std::size_t k) const {
        if (k >= args.size()) throw Unsupported("a builtin with too few arguments");
        return run.Eval(args[k], frame);
    }
    long Integer(std::size_t k) const { return long(Arg(k).AsInteger()); }
    // Bits become characters here as well, so builtins that must keep a bit string test the kind
    // before they call this.
    std::string Text(std::size_t k) const { return Convert(Arg(k), Scalar{Scalar::Char}).text; }
    bool Has(std::size_t k) const { return k < args.size(); }
    // The dimension the second argument names (from 1, default 1) of the
    // array the first names.
    Dimension Bound() const {
        if (args.empty()) throw Unsupported("a bound of nothing");
        // Resolved, not evaluated, since an array has a shape but no single value. A reference to
        // one element is refused below.
        const Ref ref = run.Resolve(args[0], frame);
        // A negative number wraps to a huge unsigned one, so the check against the dimension count
        // catches it; zero is caught by n < 1.
        const std::size_t n = std::size_t(Has(1) ? Integer(1) : 1);
        if (ref.element || n < 1 || n > ref.shape->dims.size()) throw Unsupported("a bound of no dimension");
        return ref.shape->dims[n - 1];
    }
};

using Function = Value (*)(const Operands&);

// Every kind but Bit gives a character string, so a piece cut from a number is characters.
Value SameKind(const Value& like, std::string text) {
    return like.kind == Scalar::Bit ? Value::OfBit(std::move(text)) : Value::OfChar(std::move(text));
}

// Positions count from 1. For SUBSTR('ABCDE', 2, 3), 1 + 3 is within 5 and the result is 'BCD';
// without the length it is 5 - 2 + 1 = 4, giving 'BCDE'. A start of 6 still gives an empty string,
// while 7 makes the length -1 and is refused.
Value Substr(const Operands& c) {
    const Value string = c.Arg(0);
    const std::string text = string.kind == Scalar::Bit ? string.text : Convert(string, Scalar{Scalar::Char}).text;
    const long from = c.Integer(1);
    const long length = c.Has(2) ? c.Integer(2) : long(text.size()) - from + 1;
    if (from < 1 || length < 0 || from - 1 + length > long(text.size()))
        throw Unsupported("SUBSTR out of its string (STRINGRANGE)");
    return SameKind(string, text.substr(std::size_t(from - 1), std::size_t(length)));
}

// A bit string counts its bits; any other value counts the characters of its character form,
// numbers included.
Value Length(const Operands& c) {
    const Value v = c.Arg(0);
    return Value::OfFixed(__int128(v.kind == Scalar::Bit ? v.text.size() : Convert(v, Scalar{Scalar::Char}).text.size()));
}

// The result takes the divisor's sign, unlike Rem. One floating operand makes the whole
// computation floating.
Value Mod(const Operands& c) {
    const Value a = c.Arg(0), b = c.Arg(1);
    if (a.kind == Scalar::Float || b.kind == Scalar::Float) {
        const double y = b.AsDouble();
        if (y == 0) throw Unsupported("ZERODIVIDE");
        return Value::OfFloat(a.AsDouble() - y * std::floor(a.AsDouble() / y));
    }
    // Both operands are brought to the larger scale, so that their raw integers can be divided
    // directly and the remainder carries that same scale.
    const int scale = std::max(a.scale, b.scale);
    const Scalar common{Scalar::Fixed, true, 0, scale};
    const __int128 x = Convert(a, common).fixed, y = Convert(b, common).fixed;
    if (y == 0) throw Unsupported("ZERODIVIDE");
    __int128 r = x % y;
    // C++ gives the remainder the dividend's sign, so it is moved over when the signs differ:
    // MOD(-7, 3) starts as -1 and becomes 2, MOD(7, -3) goes from 1 to -2. A zero remainder must
    // stay zero.
    if (r != 0 && ((r < 0) != (y < 0))) r += y;
    return Value::OfFixed(r, scale);
}

// The C++ remainder is kept as it comes, with the dividend's sign: REM(-7, 3) is -1 where MOD
// gives 2.
Value Rem(const Operands& c) {
    const Value a = c.Arg(0), b = c.Arg(1);
    const int scale = std::max(a.scale, b.scale);
    const Scalar common{Scalar::Fixed, true, 0, scale};
    const __int128 y = Convert(b, common).fixed;
    if (y == 0) throw Unsupported("ZERODIVIDE");
    return Value::OfFixed(Convert(a, common).fixed % y, scale);
}

Value Abs(const Operands& c) {
    const Value v = c.Arg(0);
    return Compare(v, Value::OfFixed(0)) < 0 ? Unary(CpliUnaryOp::Minus, v) : v;
}

// The sign turns the comparison round: with -1, MIN(3, 1, 2) replaces 3 by 1 and then keeps 1
// against 2. On a tie the earlier argument stays, with its own kind and scale.
Value Extreme(const Operands& c, int sign) {
    Value best = c.Arg(0);
    for (std::size_t k = 1; k < c.args.size(); ++k) {
        const Value v = c.Arg(k);
        if (Compare(v, best) * sign > 0) best = v;
    }
    return best;
}
Value Max(const Operands& c) { return Extreme(c, 1); }
Value Min(const Operands& c) { return Extreme(c, -1); }

// Compare's result is the answer itself, so a change to the numbers it returns would show in
// programs.
Value Sign(const Operands& c) { return Value::OfFixed(Compare(c.Arg(0), Value::OfFixed(0))); }

// The optional third argument is where the search starts, and anything below 1 counts as 1. The
// answer still counts from the start of the whole text: INDEX('ABCAB', 'AB', 2) searches from
// offset 1, finds offset 3 and gives 4.
Value Index(const Operands& c) {
    const std::string text = c.Text(0), part = c.Text(1);
    const std::size_t from = c.Has(2) ? std::size_t(std::max(c.Integer(2), 1L) - 1) : 0;
    // find would report an empty part as found at the starting offset, so this case is settled
    // first.
    if (part.empty()) return Value::OfFixed(0);
    const std::size_t at = text.find(part, from);
    return Value::OfFixed(at == std::string::npos ? 0 : __int128(at + 1));
}

// Gives the position of the first character outside the set, or 0 when there is none, as for an
// empty text: VERIFY('12A4', '0123456789') is 3.
Value Verify(const Operands& c) {
    const std::string text = c.Text(0), set = c.Text(1);
    const std::size_t at = text.find_first_not_of(set);
    return Value::OfFixed(at == std::string::npos ? 0 : __int128(at + 1));
}

Value Translate(const Operands& c) {
    std::string text = c.Text(0);
    const std::string to = c.Text(1);
    std::string from;
    if (c.Has(2)) {
        from = c.Text(2);
    } else {
        // Without a third argument each byte's place in the list is its own value, so the second
        // argument acts as a table indexed by byte.
        for (int k = 0; k < 256; ++k) from.push_back(char(k));
    }
    // A character missing from the list stays, and one whose place lies past the end of the
    // replacements becomes a blank. TRANSLATE('CAB', 'x', 'AB') gives 'Cx '. If the list repeats a
    // character, its first place counts.
    for (char& ch : text) {
        const std::size_t at = from.find(ch);
        if (at != std::string::npos) ch = at < to.size() ? to[at] : ' ';
    }
    return Value::OfChar(text);
}

Value Trim(const Operands& c) {
    const std::string text = c.Text(0);
    const std::size_t first = text.find_first_not_of(' ');
    // An empty or all-blank text must leave here, since substr would throw on a start of npos.
    if (first == std::string::npos) return Value::OfChar("");
    return Value::OfChar(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// REPEAT counts the copies added to the first and COPY counts them all, hence the extra:
// REPEAT('AB', 2) is 'ABABAB', COPY('AB', 2) is 'ABAB'.
Value Repeat(const Operands& c, long extra) {
    const Value v = c.Arg(0);
    const std::string unit = v.kind == Scalar::Bit ? v.text : c.Text(0);
    const long times = c.Integer(1) + extra;
    // Tested after the extra is added, so REPEAT with -1 gives an empty string and -2 is refused.
    // The cap limits the copies, not the length of the text.
    if (times < 0 || times > 100000) throw Unsupported("REPEAT or COPY of an unreasonable count");
    std::string text;
    for (long k = 0; k < times; ++k) text += unit;
    return SameKind(v, text);
}
Value RepeatOnce(const Operands& c) { return Repeat(c, 1); }
Value Copy(const Operands& c) { return Repeat(c, 0); }

// A floating value stays floating; any other becomes a fixed number of scale 0. For -2.5, TRUNC
// and CEIL give -2 and FLOOR gives -3.
Value Rounded(const Operands& c, double (*round)(double)) {
    const Value v = c.Arg(0);
    if (v.kind == Scalar::Float) return Value::OfFloat(round(v.flt));
    return Value::OfFixed(__int128(round(v.AsDouble())));
}
Value Trunc(const Operands& c) { return Rounded(c, std::trunc); }
Value Floor(const Operands& c) { return Rounded(c, std::floor); }
Value Ceil(const Operands& c) { return Rounded(c, std::ceil); }

// Conversions: the model's type of the call is what the value becomes.
Value AsTyped(const Operands& c) { return c.Arg(0); }

// Only the place is wanted, so the argument is resolved and its contents are not loaded.
Value Addr(const Operands& c) {
    if (c.args.empty()) throw Unsupported("ADDR of nothing");
    return Value::OfPointer(c.run.Resolve(c.args[0], c.frame).address);
}
Value Null(const Operands&) { return Value::OfPointer(Address{}); }

Value Hbound(const Operands& c) { return Value::OfFixed(c.Bound().upper); }
Value Lbound(const Operands& c) { return Value::OfFixed(c.Bound().lower); }
Value Dim(const Operands& c) { return Value::OfFixed(c.Bound().Extent()); }

// Cuts or pads on the right: LEFT('ABC', 2) is 'AB', and a width of 5 adds two blanks. A negative
// width counts as 0.
Value Left(const Operands& c) {
    std::string text = c.Text(0);
    text.resize(std::size_t(std::max(c.Integer(1), 0L)), ' ');
    return Value::OfChar(text);
}
// Keeps the end of the text and pads in front: RIGHT('ABC', 2) is 'BC'.
Value Right(const Operands& c) {
    const std::string text = c.Text(0);
    const std::size_t width = std::size_t(std::max(c.Integer(1), 0L));
    return Value::OfChar(text.size() >= width ? text.substr(text.size() - width) : std::string(width - text.size(), ' ') + text);
}
Value Cased(const Operands& c, int (*to)(int)) {
    std::string text = c.Text(0);
    // The cast matters: a plain char may be negative, and the C case functions are undefined for
    // such values other than EOF.
    for (char& ch : text) ch = char(to((unsigned char)ch));
    return Value::OfChar(text);
}
Value Upper(const Operands& c) { return Cased(c, ::toupper); }
Value Lower(const Operands& c) { return Cased(c, ::tolower); }
Value Reverse(const Operands& c) {
    const Value v = c.Arg(0);
    std::string text = v.kind == Scalar::Bit ? v.text : c.Text(0);
    std::reverse(text.begin(), text.end());
    return SameKind(v, text);
}
Value Filled(const Operands& c, char fill) { return Value::OfChar(std::string(std::size_t(std::max(c.Integer(0), 0L)), fill)); }
Value High(const Operands& c) { return Filled(c, char(0xFF)); }
Value Low(const Operands& c) { return Filled(c, char(0)); }

// Built on the first call and shared afterwards. Keys must be in capitals, because Narrow
// capitalises each name before it is looked up.
const std::map<std::string, Function>& Table() {
    static const std::map<std::string, Function> table = {
        {"ABS", Abs},       {"ADDR", Addr},         {"BINARY", AsTyped},  {"BIT", AsTyped},
        {"CEIL", Ceil},     {"CHAR", AsTyped},  {"CHARACTER", AsTyped},      {"COPY", Copy},       {"DECIMAL", AsTyped},
        {"DIM", Dim},       {"DIMENSION", Dim},  {"FIXED", AsTyped},     {"FLOAT", AsTyped},   {"FLOOR", Floor},
        {"HBOUND", Hbound}, {"HIGH", High},         {"INDEX", Index},     {"LBOUND", Lbound},
        {"LEFT", Left},     {"LENGTH", Length},     {"LOW", Low},         {"LOWERCASE", Lower},
        {"MAX", Max},       {"MIN", Min},           {"MOD", Mod},         {"NULL", Null},
        {"REM", Rem},       {"REPEAT", RepeatOnce}, {"REVERSE", Reverse}, {"RIGHT", Right},
        {"SIGN", Sign},     {"SUBSTR", Substr},     {"SYSNULL", Null},    {"TRANSLATE", Translate},
        {"TRIM", Trim},     {"TRUNC", Trunc},       {"UPPERCASE", Upper}, {"VERIFY", Verify},
    };
    return table;
}

std::string Narrow(std::u16string_view text) {
    std::string narrow;
    // Characters beyond ASCII become '?', which no key in the table contains, so such a name ends
    // as an unknown builtin.
    for (char16_t c : text) narrow.push_back(char(c < 0x80 ? std::toupper(int(c)) : '?'));
    return narrow;
}

// The builtin's name in the table, else as the program writes it.
std::string BuiltinName(const CpliBuiltinCall& call) {
    // The comparison also guards the array: only a description below NOT_BUILTIN is used as an
    // index into Names.
    return call.description < CpliBuiltinCall::NOT_BUILTIN ? Narrow(CpliBuiltinCall::Names[call.description])
                                                           : Narrow(call.Repr.view());
}

}  // namespace

// SUBSTR(S, I, J) = V: the characters (bits) I to I+J-1 of S become V,
// padded or cut to their J; S keeps its length, a VARYING one its current
// length. Any other pseudovariable is outside the run's subset.
bool Interpreter::AssignPseudovariable(const CNode* target, const CNode* source, Frame& frame) {
    auto* call = NodeIf<CpliBuiltinCall>(const_cast<CNode*>(target));
    // False tells the caller that the target is no builtin call and nothing was done; a builtin
    // call that cannot be assigned throws instead.
    if (!call) return false;
    const std::string name = BuiltinName(*call);
    if (name != "SUBSTR") throw Unsupported("the pseudovariable " + name);
    Arguments args;
    for (CSeqIterator it(call->GetArguments()); it; ++it) args.push_back(*it);
    if (args.size() < 2) throw Unsupported("SUBSTR with too few arguments");
    const Ref whole = Resolve(args[0], frame);
    if (!whole.element || !whole.shape->scalar.IsString()) throw Unsupported("SUBSTR of no string variable");
    const Scalar& scalar = whole.shape->scalar;
    std::string text = memory_.Load(whole.address, scalar).text;
    const Operands operands{*this, frame, args};
    const long from = operands.Integer(1);
    const long length = operands.Has(2) ? operands.Integer(2) : long(text.size()) - from + 1;
    // The range is checked before the source is evaluated, so a bad range stops the assignment
    // with the string unchanged.
    if (from < 1 || length < 0 || from - 1 + length > long(text.size()))
        throw Unsupported("SUBSTR out of its string (STRINGRANGE)");
    // Converting to exactly the replaced length keeps the whole string's length. With S =
    // 'ABCDEF', SUBSTR(S, 2, 3) = 'XY' makes the part 'XY ' and the string 'AXY EF'.
    const Value part = Convert(Eval(source, frame), Scalar{scalar.kind, false, 0, 0, int(length), false});
    text.replace(std::size_t(from - 1), std::size_t(length), part.text);
    memory_.Store(whole.address, scalar, SameKind(part, text));
    return true;
}

// A builtin arrives either as a call or as a plain variable node, as NULL without parentheses may;
// the second form runs with no arguments.
Value Interpreter::Builtin(const CNode* node, Frame& frame) {
    Arguments args;
    std::string name;
    CType* type = nullptr;
    if (auto* call = NodeIf<CpliBuiltinCall>(const_cast<CNode*>(node))) {
        name = BuiltinName(*call);
        for (CSeqIterator it(call->GetArguments()); it; ++it) args.push_back(*it);
        type = call->ExprType.Get();
    } else if (auto* var = NodeIf<CpliVar>(const_cast<CNode*>(node))) {
        name = Narrow(var->GetDeclare()->Repr.view());
        type = var->ExprType.Get();
    }
    const auto found = Table().find(name);
    // A node of neither form leaves the name empty and stops here too, before its missing type is
    // used.
    if (found == Table().end()) throw Unsupported("the builtin " + name);
    const Value value = found->second(Operands{*this, frame, args});
    const Scalar result = ScalarOf(type);
    // This is where CHAR, FIXED and the other AsTyped entries get their effect: the value is
    // converted to the call's type. With no scalar type, or a string type of negative length, the
    // computed value is returned as it is.
    return result.kind == Scalar::None || (result.IsString() && result.length < 0) ? value : Convert(value, result);
}

}  // namespace zvrun
