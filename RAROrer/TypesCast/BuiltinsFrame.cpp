// The frame every builtin typing rule runs, the dispatcher over builtin ids
// and the argument accessors.
#include "RAROrer/TypesCast/BuiltinsFrame.h"

#include "PliEval/Evaluate.h"
#include "RAROrer/ContextStack.h"
#include "RAROrer/TypesCast/Type.h"
#include "RAROrer/TypesCast/TypesCast.h"
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "baselib/Check.h"
#include "baselib/ErrorTable.h"

#include <algorithm>
#include <cmath>

namespace {

// Types builtin calls from a table of rules. TypesCastBuiltin finds the row for the call; RunRule
// types the arguments, passes error types on, checks the argument count and then runs the row's
// own step or StandardStep. A step works on a BuiltinRun, which joins the call, its rule and the
// arguments as they stood before conversion. Rejections travel as exceptions: Reject throws from
// within a step and RunRule turns that into an error type on the call, so the code after a
// rejecting check can rely on what was checked.
const char kCallPath[] = "RAROrer\\TypesCast\\BuiltinCall";

// A builtin id that no rule types: the call keeps an empty error type.
constexpr int msgBuiltinWithoutRule = 5104;

// The condition comes back to the caller, which must handle the failure itself, as no assertion is
// raised while DoDebug() is on.
bool Require(bool condition, int line) {
    if (!condition && !DoDebug()) _Zv_ASSERT(kCallPath, line);
    return condition;
}

// Arguments are counted from 1, so i = 3 moves two slots on from the first. A list that is too
// short is asserted and gives null.
NodeRef* ArgumentSlot(CpliBuiltinCall* call, int i) {
    if (!Require(call != nullptr && i >= 1, 30)) return nullptr;
    CSequence* arguments = call->GetArguments();
    NodeRef* slot = arguments ? arguments->First() : nullptr;
    for (int k = 1; slot && k < i; ++k) slot = slot->Next();
    Require(slot != nullptr, 35);
    return slot;
}

int ArgumentCount(CpliBuiltinCall* call) {
    CSequence* arguments = call->GetArguments();
    return arguments ? arguments->Count() : 0;
}

// The unit path of the rule goes into the error type, so it shows which rule produced it.
CpliErrorType* ErrorTypeOf(const BuiltinRule& rule, CpliErrorType::ErrorTypeTag tag, CNode* where) {
    return new CpliErrorType(BuiltinUnitPath(rule), tag, where);
}

// The first argument whose type is an error type (or missing) gives the call
// an error type at that argument, without a message: its fault was reported
// where it arose.
bool HandOnErrorType(CpliBuiltinCall* call, const BuiltinRule& rule, int count) {
    // Relies on the arguments having been typed already. Only the first fault counts; the call
    // gets one error type, however many arguments are faulty.
    for (int i = 1; i <= count; ++i) {
        CpliExpr* argument = GetBuiltinArgument(call, i);
        if (argument && !IsErrorType(GetExprType(argument))) continue;
        SetExprType(call, ErrorTypeOf(rule, CpliErrorType::builtin_with_operand_of_error_type,
                                      argument ? static_cast<CNode*>(argument) : call));
        return true;
    }
    return false;
}

// Rows without byDialect have one set of counts. For the others, counts itself serves the
// VisualAge20 dialect.
const BuiltinCounts& CountsFor(const BuiltinRule& rule, BuiltinDialect dialect) {
    if (!rule.byDialect) return rule.counts;
    if (dialect == BuiltinDialect::OsDos60) return rule.dos60;
    if (dialect == BuiltinDialect::Other) return rule.others;
    return rule.counts;
}

bool Passes(BuiltinClassCheck::Test test, CType* type) {
    switch (test) {
        case BuiltinClassCheck::File: return IsFileType(type);
        case BuiltinClassCheck::Event: return IsEventType(type);
        case BuiltinClassCheck::Task: return IsTaskType(type);
        case BuiltinClassCheck::Offset: return IsOffsetType(type);
        case BuiltinClassCheck::Area: return IsAreaType(type);
        case BuiltinClassCheck::Pointer: return NodeIf<CpliPointer>(type) != nullptr;
        case BuiltinClassCheck::None: break;
    }
    // Reached for None, so a row without a test lets the type pass.
    return true;
}

// Warns when a constant first argument lies outside the builtin's domain; the typing goes on. For
// 0 the NotPositive domain warns, while the other domains warn only below 0.
void RunDomainCheck(BuiltinRun& run) {
    const BuiltinRule& rule = run.rule;
    double value = 0;
    // The count is tested before Constant, which would otherwise ask for an argument that is not
    // there. An argument that does not evaluate to a constant is not checked.
    if (rule.domain == BuiltinDomain::None || run.count < 1 || !run.Constant(1, value)) return;
    const bool outside = rule.domain == BuiltinDomain::NotPositive ? value <= 0.0 : value < 0.0;
    if (outside) run.Warning(run.Original(1), rule.domainMessage, rule.domain != BuiltinDomain::NegativeUnnamed);
}

CpliArithmetic* NewArithmetic(bool fixed) {
    auto* t = new CpliArithmetic();
    t->fixed = fixed;
    return t;
}

// The results that come from argument 1's arithmetic type t.
CType* ArithmeticResult(BuiltinRun& run, CpliArithmetic* t) {
    // Each case builds a new type or changes a copy, because t can be the type node of the operand
    // itself. Null means that the result does not depend on t, and StandardStep then turns to
    // FixedResult.
    switch (run.rule.result) {
        case BuiltinResult::Abs: {
            auto* r = new CpliArithmetic();
            r->fixed = t->fixed;
            r->decimal = t->decimal;
            r->scale = t->scale;
            // A complex fixed operand gets one more digit, up to the maximum of its base: decimal
            // precision 5 gives 6, and 15 stays 15.
            r->precision = t->fixed && !t->real ? std::min(FixedMaximum(t), t->precision + 1) : t->precision;
            return r;
        }
        case BuiltinResult::FloatReal: {
            auto* r = NewArithmetic(false);
            r->decimal = t->decimal;
            r->precision = t->precision;
            return r;
        }
        case BuiltinResult::FloatOf: {
            CpliArithmetic* r = CopyArithmetic(t);
            r->fixed = false;
            return r;
        }
        case BuiltinResult::RealFloatOf: {
            CpliArithmetic* r = CopyArithmetic(t);
            r->fixed = false;
            r->real = true;
            return r;
        }
        case BuiltinResult::Integral: {
            auto* r = NewArithmetic(t->fixed);
            r->decimal = t->decimal;
            if (t->fixed) {
                // The digits before the point plus one, kept between 1 and the maximum. Decimal
                // (7,2) gives 7 - 2 + 1 = 6, (3,5) gives -1 and so 1, and binary (31,0) gives 32
                // and so 31. The cast to int keeps the subtraction signed.
                r->precision = std::min(FixedMaximum(t), std::max(t->precision - int(t->scale) + 1, 1));
                r->scale = 0;
            } else {
                r->precision = t->precision;
                r->scale = t->scale;
            }
            return r;
        }
        case BuiltinResult::Conjugate: {
            CpliArithmetic* r = CopyArithmetic(t);
            r->real = false;
            // A real argument is converted to complex. The conversion starts from the original, so
            // it replaces a picture conversion made by ArithmeticOperand and does not stack on it.
            if (!t->IsEqualTo(r)) run.ConvertOriginal(1, r);
            return r;
        }
        case BuiltinResult::RealPart: {
            // A real argument is first made complex in the call; the result is nevertheless the
            // real type with the operand's base, scale and precision.
            if (t->real) {
                CpliArithmetic* complex = CopyArithmetic(t);
                complex->real = false;
                run.Convert(1, complex);
            }
            CpliArithmetic* r = CopyArithmetic(t);
            r->real = true;
            return r;
        }
        default: break;
    }
    return nullptr;
}

// Result types that need no arithmetic operand. Most are set by the row alone; Operand takes the
// element type of the first argument as it stands now.
CType* FixedResult(BuiltinRun& run) {
    const BuiltinRule& rule = run.rule;
    switch (rule.result) {
        case BuiltinResult::FixedBin15: return FixedBin15Type();
        case BuiltinResult::FixedBin31: return FixedBin31Type();
        case BuiltinResult::FixedBin0: return CpliArithmetic::CpliBinFixed(0, 0);
        case BuiltinResult::FloatBin53: return CpliArithmetic::CpliBinFloat(53);
        case BuiltinResult::FixedArith: return NewArithmetic(true);
        case BuiltinResult::FloatArith: return NewArithmetic(false);
        case BuiltinResult::Char: return CpliString::CpliChar(rule.length, GetTypeTable());
        case BuiltinResult::CharUnknown: return CpliString::CpliChar(GetTypeTable());
        case BuiltinResult::GraphicUnknown: return CpliString::CpliGraph(GetTypeTable());
        case BuiltinResult::Bit: return CpliString::CpliBit(rule.length, GetTypeTable());
        case BuiltinResult::BitUnknown: return CpliString::CpliBit(GetTypeTable());
        case BuiltinResult::Bit1Shared: return Bit1Type();
        case BuiltinResult::Pointer: return new CpliPointer();
        case BuiltinResult::Offset: return new CpliOffset();
        case BuiltinResult::Area: return new CpliArea();
        case BuiltinResult::NoDataType: return new CpliErrorType();
        case BuiltinResult::Operand: return run.OperandType(1);
        default: break;
    }
    return nullptr;
}

// Step 5 of a row without a step of its own: class checks, the arithmetic
// operand, the constant's domain, the result.
void StandardStep(BuiltinRun& run) {
    RunClassChecks(run);
    CpliArithmetic* t = nullptr;
    if (run.rule.arithmetic) {
        t = run.ArithmeticOperand(1);
        if (run.rule.real) run.RequireReal(1, t);
    }
    // Works even after the operand has been converted, since Constant evaluates the original
    // argument.
    RunDomainCheck(run);
    CType* result = t ? ArithmeticResult(run, t) : nullptr;
    // Covers rows without an arithmetic operand as well as rows that check one but have a fixed
    // result.
    if (!result) result = FixedResult(run);
    SetExprType(run.call, result);
}

// Declared ahead because RunDelegate and RunRule call each other.
void RunRule(CpliBuiltinCall* call, const BuiltinRule& rule);

// The later forms of ACOS, ASIN, ATAN and COS: their own hand-on, then the
// rule they stand for on the same call.
void RunDelegate(CpliBuiltinCall* call, const BuiltinRule& rule, int count) {
    TypesCastList(&call->Arguments);
    // An error type found here carries the path of the delegating rule, and the other rule is not
    // run.
    if (HandOnErrorType(call, rule, count)) return;
    // The delegate must name an existing row, as the pointer is used untested. Chains of delegates
    // have to end in a row with a negative delegate, or the recursion would not stop.
    RunRule(call, *BuiltinRuleOf(rule.delegate));
}

void RunRule(CpliBuiltinCall* call, const BuiltinRule& rule) {
    const int count = ArgumentCount(call);
    // Decided before any typing, because RunDelegate types the arguments under its own rule.
    if (rule.delegate >= 0) return RunDelegate(call, rule, count);
    TypesCastList(&call->Arguments);
    if (HandOnErrorType(call, rule, count)) return;
    BuiltinRun run{call, rule, count, CurrentBuiltinDialect()};
    // Saved after typing, which may replace nodes, and before a step converts anything. Arguments
    // beyond the size of the array are not saved; Original reads those from the call.
    for (int i = 1; i <= std::min(count, int(std::size(run.originals))); ++i) run.originals[i - 1] = run.Argument(i);
    try {
        // The count check stands inside the try block because it reports a failure by throwing,
        // and before the step so that the step can rely on the arguments being there.
        const BuiltinCounts& counts = CountsFor(rule, run.dialect);
        if (!counts.Accepts(count)) {
            run.Message(call, counts.message, counts.named);
            throw InvalidBuiltinOperandNumber{};
        }
        if (rule.own) rule.own(run);
        else StandardStep(run);
    } catch (const InvalidOperandType& e) {
        // The error type stands at the node the rejection named, or at the call if it named none.
        // Conversions already written into the call are not undone.
        SetExprType(call, ErrorTypeOf(rule, CpliErrorType::invalid_builtin_operand_type, e.node ? e.node : call));
    } catch (const InvalidBuiltinOperandNumber&) {
        SetExprType(call, ErrorTypeOf(rule, CpliErrorType::invalid_builtin_operand_number, call));
    }
}

}  // namespace

// ---- Accessors

CpliExpr* GetBuiltinArgument(CpliBuiltinCall* call, int i) {
    // An empty slot gives null without an assertion, while a node that is not an expression is
    // asserted and also gives null.
    NodeRef* slot = ArgumentSlot(call, i);
    if (!slot || !slot->Get()) return nullptr;
    auto* expression = NodeIf<CpliExpr>(slot->Get());
    Require(expression != nullptr, 50);
    return expression;
}

void SetBuiltinArgument(CpliBuiltinCall* call, int i, CpliExpr* expression) {
    // A null expression is refused, so a failed conversion cannot empty the slot.
    if (!Require(expression != nullptr, 60)) return;
    if (NodeRef* slot = ArgumentSlot(call, i)) slot->Set(expression);
}

BuiltinDialect CurrentBuiltinDialect() {
    static const String osDos60("IBM_OS_DOS_60");
    static const String visualAge20("IBM_VISUAL_AGE_20");
    // Without a configuration the VisualAge20 rules hold; a dialect text that matches neither name
    // gives Other.
    if (!PLICfg) return BuiltinDialect::VisualAge20;
    const String& dialect = PLICfg->DialectText();
    if (dialect == osDos60) return BuiltinDialect::OsDos60;
    if (dialect == visualAge20) return BuiltinDialect::VisualAge20;
    return BuiltinDialect::Other;
}

// True if the call may be written without arguments in the current dialect; the builtin may still
// accept some. The row is used as found, without the mapsTo and ruleOf steps of TypesCastBuiltin.
bool BuiltinTakesNoArguments(int id) {
    const BuiltinRule* rule = BuiltinRuleOf(id);
    if (!rule || !rule->HasRule()) return false;
    const BuiltinCounts& counts = CountsFor(*rule, CurrentBuiltinDialect());
    return counts.message != 0 && counts.min == 0;
}

String BuiltinUnitPath(const BuiltinRule& rule) {
    // Indexed by the folder value of the rule, so the order must follow that enumeration.
    static const char* const folders[] = {"RAROrer\\TypesCast\\Builtins\\", "RAROrer\\TypesCast\\BuiltinsVA\\",
                                          "RAROrer\\TypesCast\\BuiltinsVA3.2\\"};
    return String(std::string(folders[int(rule.folder)]) + rule.unit);
}

// ---- The run's services

CpliExpr* BuiltinRun::Original(int i) const {
    // Falls back to the present argument when nothing was saved for i, so after a conversion such
    // an argument is seen converted.
    if (i >= 1 && i <= int(std::size(originals)) && originals[i - 1]) return originals[i - 1];
    return Argument(i);
}

CpliType* BuiltinRun::TypeOf(int i) const {
    CpliExpr* argument = Argument(i);
    CpliType* type = argument ? GetExprType(argument) : nullptr;
    // A missing type is asserted and still returned as null, which OperandType passes on.
    Require(type != nullptr, 120);
    return type;
}

CType* BuiltinRun::OperandType(int i) const {
    CpliType* type = TypeOf(i);
    return type ? GetElementType(type) : nullptr;
}

void BuiltinRun::Convert(int i, CType* target) {
    // Wraps the argument as it stands, so a second call puts a conversion over the first.
    if (CpliExpr* argument = Argument(i)) SetBuiltinArgument(call, i, ConvertExpr(argument, target));
}

void BuiltinRun::ConvertOriginal(int i, CType* target) {
    // Starts again from the saved argument, so an earlier conversion of it drops out of the call.
    if (CpliExpr* argument = Original(i)) SetBuiltinArgument(call, i, ConvertExpr(argument, target));
}

// Records on the call which form of the builtin was used. The rule being run stays the same.
void BuiltinRun::Store(int variant) const { call->description = CpliBuiltinCall::BuiltinDescription(variant); }

// The builtin as the program names it (NULL, not the table's _NULL); the
// rule's name for a call made without a written name.
String BuiltinRun::WrittenName() const {
    return call->Repr.isEmpty() ? String(rule.name) : String(call->Repr);
}

void BuiltinRun::Message(CNode* on, int number, bool named) const {
    if (named) ErrorTable->Error(on, number, WrittenName());
    else ErrorTable->Error(on, number);
}

// A number that is an error where it rejects an argument is a warning where
// the rule goes on; a lower severity in force stays.
void BuiltinRun::Warning(CNode* on, int number, bool named) const {
    const int severity = std::min(ErrorTable->GetSeverity(number), int(sevWarning));
    if (named) ErrorTable->ErrorSev(on, severity, number, WrittenName());
    else ErrorTable->ErrorSev(on, severity, number);
}

// Does not return. The message has to go out before the throw, because RunRule issues none when it
// catches. The holder may differ from the node of the message and is where the error type will
// stand.
void BuiltinRun::Reject(CNode* on, int number, CNode* holder, bool named) const {
    Message(on, number, named);
    throw InvalidOperandType{holder};
}

// Returns the operand's own type node when it is arithmetic, so a caller that wants to change it
// must copy it first. A numeric picture is converted in the call as a side effect; other types are
// rejected.
CpliArithmetic* BuiltinRun::ArithmeticOperand(int i, int message) {
    CType* t = OperandType(i);
    if (auto* arithmetic = NodeIf<CpliArithmetic>(t)) return arithmetic;
    if (t && IsNumericPicture(t)) {
        CpliArithmetic* arithmetic = PictureArithmetic(NodeAs<CpliPicture>(t));
        Convert(i, arithmetic);
        return arithmetic;
    }
    Reject(i, message);
}

void BuiltinRun::RequireReal(int i, CpliArithmetic* type) const {
    if (!type->real) Reject(i, 5024);
}

// The original is evaluated, not its converted form. Callers may use value only when the result is
// true.
bool BuiltinRun::Constant(int i, double& value) const {
    CpliExpr* argument = Original(i);
    return argument && Evaluate(argument, &value);
}

// ---- Shared arithmetic helpers

CpliArithmetic* ArithmeticView(CType* type, bool otherComputational) {
    // Changes nothing in the call; a caller that wants the conversion must write it back. Null
    // says that the type has no arithmetic view, and otherComputational decides whether a string,
    // for instance, is seen as fixed binary.
    if (!type) return nullptr;
    if (auto* arithmetic = NodeIf<CpliArithmetic>(type)) return arithmetic;
    if (IsNumericPicture(type)) return PictureArithmetic(NodeAs<CpliPicture>(type));
    if (otherComputational && IsComputationalType(type)) return FixedBin31Type();
    return nullptr;
}

CpliArithmetic* CopyArithmetic(CpliArithmetic* t) { return new CpliArithmetic(*t); }

// The digit limit by base, used to cap computed precisions.
int FixedMaximum(const CpliArithmetic* t) { return t->decimal ? 15 : 31; }

// Binary wins over decimal and float over fixed, so the order of merging does not matter: fixed
// decimal with float binary gives float binary. Precision and scale stay those of result and are
// the caller's to set.
void MergeBaseAndScale(CpliArithmetic* result, const CpliArithmetic* other) {
    if (other->decimal != result->decimal) result->decimal = false;
    if (other->fixed != result->fixed) result->fixed = false;
}

// Cuts towards zero, so -3.7 gives -3. The limits are tested on the double, because converting a
// value outside the range of int is undefined; 3000000000 gives 2147483647.
int Truncated(double value) {
    const double t = std::trunc(value);
    if (t >= 2147483647.0) return 2147483647;
    if (t <= -2147483648.0) return -2147483647 - 1;
    return int(t);
}

void RunClassChecks(BuiltinRun& run) {
    for (const BuiltinClassCheck& check : run.rule.check) {
        // A check on an optional argument that was not written is skipped, which also keeps the
        // accessor from asserting.
        if (check.test == BuiltinClassCheck::None || check.argument > run.count) continue;
        CType* type = check.stripped ? run.OperandType(check.argument) : run.TypeOf(check.argument);
        if (Passes(check.test, type)) continue;
        // A warning lets the next check run; a rejection throws, so the remaining checks are not
        // reached.
        if (check.warning) run.Warning(run.Argument(check.argument), check.message, check.named);
        else run.Reject(check.argument, check.message, check.named);
    }
}

// ---- The dispatcher

void TypesCastBuiltin(CpliBuiltinCall* call) {
    if (!Require(call != nullptr, 300)) return;
    const BuiltinRule* row = BuiltinRuleOf(int(call->description));
    // mapsTo rewrites the description on the call, so later users of the node see the other
    // builtin. ruleOf below only borrows a row and leaves the description alone. Each is followed
    // once, mapsTo first.
    if (row && row->mapsTo >= 0) {
        call->description = CpliBuiltinCall::BuiltinDescription(row->mapsTo);
        row = BuiltinRuleOf(row->mapsTo);
    }
    if (row && row->ruleOf >= 0) row = BuiltinRuleOf(row->ruleOf);
    if (!row || !row->HasRule()) {
        // The call gets a type even without a rule, so an enclosing expression finds an error type
        // and not a missing one.
        SetExprType(call, new CpliErrorType());
        ErrorTable->Error(call, msgBuiltinWithoutRule, call->Repr);
        return;
    }
    if (row->context) {
        // The scope object must outlive RunRule, so that the context is in force while the
        // arguments are typed as well as during the step.
        ContextScope scope(row->context);
        RunRule(call, *row);
    } else {
        RunRule(call, *row);
    }
}
