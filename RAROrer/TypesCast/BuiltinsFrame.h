#pragma once
// The builtin typing rules: one row per builtin id (BuiltinsTable.cpp) drives
// one frame (BuiltinsFrame.cpp). The frame types the arguments, hands an
// argument's error type on, checks the count, runs the row's checks, math and
// result (or the row's own step for an irregular builtin) and turns a
// rejected count or argument into an error type on the call.
#include "RAROrer/Export.h"
#include "VAZ/Nodes/Nodes.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

// The i-th argument of a builtin call, counted from 1; null (after the
// precondition report) when the call has fewer arguments.
RARORER_API CpliExpr* GetBuiltinArgument(CpliBuiltinCall* call, int i);
// Puts `expression` in the i-th argument's place; nothing else of the list
// changes. Without an i-th argument it reports the precondition and does
// nothing.
RARORER_API void SetBuiltinArgument(CpliBuiltinCall* call, int i, CpliExpr* expression);

// ---- The rule table

// The dialects the counts depend on.
enum class BuiltinDialect : std::uint8_t { OsDos60, VisualAge20, Other };

// Accepted argument counts, min..max, and the message for any other count.
struct BuiltinCounts {
    std::uint8_t min = 0;
    std::uint8_t max = 0;
    std::uint16_t message = 0;  // 0: the count is not checked
    bool named = true;          // the message names the builtin

    bool Accepts(int n) const { return message == 0 || (n >= min && n <= max); }
};
inline constexpr std::uint8_t kAnyCount = 255;

// Where the rule's unit lives; its error types carry folder and unit.
enum class BuiltinFolder : std::uint8_t { Builtins, BuiltinsVA, BuiltinsVA32 };

// What the frame records on an accepted call when the row has no step of its
// own, after the operand checks. The arithmetic kinds derive the result
// from argument 1's arithmetic type t (after the picture conversion).
enum class BuiltinResult : std::uint8_t {
    None,           // no rule (see `noRule`, `mapsTo`, `ruleOf`)
    Own,            // the row's step records the result
    FixedBin15,     // the shared REAL FIXED BINARY(15,0)
    FixedBin31,     // the shared REAL FIXED BINARY(31,0)
    FixedBin0,      // a new REAL FIXED BINARY(0,0)
    FloatBin53,     // a new REAL FLOAT BINARY(53)
    FixedArith,     // a new arithmetic type, FIXED (others as made)
    FloatArith,     // a new arithmetic type, FLOAT (others as made)
    Char,           // CHARACTER(length)
    CharUnknown,    // CHARACTER without a length
    GraphicUnknown, // GRAPHIC without a length
    Bit,            // a new BIT(length)
    BitUnknown,     // BIT without a length
    Bit1Shared,     // the shared BIT(1)
    Pointer,
    Offset,
    Area,
    NoDataType,     // an accepted call whose value has no data type
    Operand,        // argument 1's operand type itself
    Abs,            // REAL; fixed, decimal, scale of t; p+1 (at most N) for COMPLEX FIXED
    FloatReal,      // REAL FLOAT with t's decimal and precision
    FloatOf,        // a copy of t made FLOAT
    RealFloatOf,    // a copy of t made REAL FLOAT
    Integral,       // REAL; FIXED: precision min(N, max(p-q+1, 1)), scale 0
    Conjugate,      // a copy of t made COMPLEX; argument 1 written back as it
    RealPart,       // a copy of t made REAL; a REAL argument written back COMPLEX
};

// A test of one argument's type with the message of a failure.
struct BuiltinClassCheck {
    enum Test : std::uint8_t { None, File, Event, Task, Offset, Area, Pointer };
    Test test = None;
    std::uint8_t argument = 1;
    bool stripped = false;   // judged by the element type (arrays by their elements)
    bool named = true;       // the message names the builtin
    bool warning = false;    // the rule goes on after the message
    std::uint16_t message = 0;
};

// A warning on a constant value of argument 1 as written.
enum class BuiltinDomain : std::uint8_t {
    None,
    Negative,         // below 0: the row's message, naming the builtin
    NegativeUnnamed,  // below 0: the row's message without further argument
    NotPositive,      // 0 or below: the row's message, naming the builtin
};

struct BuiltinRun;
using BuiltinStep = void (*)(BuiltinRun& run);

// The rows hold no pointers (texts in place, steps and reasons by number), so
// the table is read-only data the loader neither relocates nor touches.

namespace builtin_step_numbers {
enum BuiltinStepNumber : std::int8_t;
}

// A row's own step: its place in kBuiltinSteps (below); false for none.
struct BuiltinStepRef {
    std::int8_t at = -1;
    constexpr BuiltinStepRef() = default;
    constexpr BuiltinStepRef(builtin_step_numbers::BuiltinStepNumber number);
    explicit operator bool() const { return at >= 0; }
    void operator()(BuiltinRun& run) const;
};

// Why an id has no rule; converts to the reason's text, null for none.
struct BuiltinNoRule {
    std::uint8_t reason = 0;
    constexpr BuiltinNoRule() = default;
    constexpr explicit BuiltinNoRule(std::uint8_t number) : reason(number) {}
    RARORER_API operator const char*() const;
};

struct BuiltinRule {
    int id = -1;
    char name[16] = "";  // the message argument
    BuiltinFolder folder = BuiltinFolder::Builtins;
    char unit[16] = "";
    BuiltinCounts counts{}; // under IBM_VISUAL_AGE_20 and for every rule without dialect counts
    BuiltinResult result = BuiltinResult::None;
    int length = 0;         // of Char and Bit results
    bool arithmetic = false;  // argument 1: arithmetic or numeric picture (5029), picture converted
    bool real = false;        // argument 1 REAL (5024)
    BuiltinDomain domain = BuiltinDomain::None;
    std::uint16_t domainMessage = 0;
    BuiltinClassCheck check[2] = {};
    int variant = 0;        // the id the rule stores for its longer form
    int variant3 = 0;       // the id of the three-argument form
    BuiltinStepRef own{};   // the row's own step 5 (checks, conversions, result)
    int delegate = -1;      // hands the call to that id's rule after its own hand-on
    int context = 0;        // context code the rule runs under (0: none of its own)
    bool byDialect = false; // the counts depend on the dialect
    BuiltinCounts dos60{};  // under IBM_OS_DOS_60
    BuiltinCounts others{}; // under any other dialect
    int mapsTo = -1;        // a variant id: the base id the dispatcher stores first
    int ruleOf = -1;        // typed by that id's rule
    BuiltinNoRule noRule{}; // why the id has no rule

    bool HasRule() const { return result != BuiltinResult::None || delegate >= 0; }
};

// The row of an id (0..255); null outside.
RARORER_API const BuiltinRule* BuiltinRuleOf(int id);
// The unit path a rule's error types carry, as "RAROrer\TypesCast\Builtins\Abs".
RARORER_API String BuiltinUnitPath(const BuiltinRule& rule);
// The dialect in force (the PL/I configuration's Dialect, read on each call).
RARORER_API BuiltinDialect CurrentBuiltinDialect();
// The builtin function `id` may be invoked without arguments under the
// dialect in force (DATE, NULL, ONCODE, RANDOM, ...); false for a builtin
// whose count is not checked and for ids without a rule.
RARORER_API bool BuiltinTakesNoArguments(int id);

// ---- What the rules' own steps use

// Thrown inside a rule and turned into an error type by its frame.
struct InvalidOperandType {
    CNode* node;  // the rejected argument: the error type takes its position
};
struct InvalidBuiltinOperandNumber {};

// One run of a rule on a call.
struct BuiltinRun {
    CpliBuiltinCall* call;
    const BuiltinRule& rule;
    int count;                 // the number of arguments
    BuiltinDialect dialect;

    CpliExpr* Argument(int i) const { return GetBuiltinArgument(call, i); }
    // The argument as the call had it when the rule began.
    CpliExpr* Original(int i) const;
    CpliType* TypeOf(int i) const;         // unstripped
    CType* OperandType(int i) const;       // arrays by their elements

    // Argument i replaced by its conversion to `target`: the argument as it
    // stands, or as the call had it when the rule began (a later conversion
    // of the same rule replaces an earlier one).
    void Convert(int i, CType* target);
    void ConvertOriginal(int i, CType* target);
    void Store(int variant) const;

    // Messages: naming the builtin (as written) or without further argument.
    String WrittenName() const;
    void Message(CNode* on, int number, bool named = true) const;
    void Warning(CNode* on, int number, bool named = true) const;
    [[noreturn]] void Reject(CNode* on, int number, CNode* holder, bool named = true) const;
    [[noreturn]] void Reject(int i, int number, bool named = true) const { Reject(Argument(i), number, Argument(i), named); }

    // The arithmetic type of argument i: arithmetic as it is, a numeric
    // picture as its arithmetic type (argument converted to it), else
    // `message` on the argument and a rejection.
    CpliArithmetic* ArithmeticOperand(int i, int message = 5029);
    // Argument i REAL, else 5024 on it and a rejection.
    void RequireReal(int i, CpliArithmetic* type) const;
    // The value of argument i as written, when it is a constant.
    bool Constant(int i, double& value) const;

    CpliExpr* originals[8] = {};  // the first arguments as they came
};

// The arithmetic view of a type: itself, a numeric picture's arithmetic type,
// REAL FIXED BINARY(31,0) for another computational type when allowed; null
// otherwise.
CpliArithmetic* ArithmeticView(CType* type, bool otherComputational);
// A new arithmetic type with every member of `t`.
CpliArithmetic* CopyArithmetic(CpliArithmetic* t);
// The largest FIXED precision of the type's base: 15 DECIMAL, 31 BINARY.
int FixedMaximum(const CpliArithmetic* t);
// Merges a further operand's base and scale into a result: BINARY unless
// both are DECIMAL, FLOAT unless both are FIXED.
void MergeBaseAndScale(CpliArithmetic* result, const CpliArithmetic* other);
// Truncation toward zero of a constant's value, within int.
int Truncated(double value);
// The row's argument class checks (messages, and rejections unless warnings).
void RunClassChecks(BuiltinRun& run);

// The irregular rules' steps (BuiltinsArithmetic.cpp, BuiltinsStrings.cpp),
// listed once: declared, numbered for the rows, and put in kBuiltinSteps in
// the same order.
#define RARORER_BUILTIN_STEPS(X) \
    X(Add) X(Divide) X(Atan) X(Atand) X(Binary) X(Decimal) X(Complex) X(Fixed) \
    X(Float) X(MaxMin) X(Mod) X(Rem) X(Multiply) X(Precision) X(Round) X(All) \
    X(Bit) X(Bool) X(Character) X(Dimension) X(HBound) X(LBound) X(HighLow) X(Index) \
    X(Length) X(NotBuiltin) X(Repeat) X(Status) X(StringOf) X(Substr) X(Translate) X(Verify)

#define RARORER_STEP_DECLARATION(name) void name(BuiltinRun&);
#define RARORER_STEP_NUMBER(name) name,
#define RARORER_STEP_FUNCTION(name) builtin_steps::name,

namespace builtin_steps {
RARORER_BUILTIN_STEPS(RARORER_STEP_DECLARATION)
}  // namespace builtin_steps

// A row names its own step by number.
namespace builtin_step_numbers {
enum BuiltinStepNumber : std::int8_t { RARORER_BUILTIN_STEPS(RARORER_STEP_NUMBER) };
}  // namespace builtin_step_numbers

inline constexpr BuiltinStep kBuiltinSteps[] = {RARORER_BUILTIN_STEPS(RARORER_STEP_FUNCTION)};

#undef RARORER_STEP_DECLARATION
#undef RARORER_STEP_NUMBER
#undef RARORER_STEP_FUNCTION

constexpr BuiltinStepRef::BuiltinStepRef(builtin_step_numbers::BuiltinStepNumber number) : at(number) {}
