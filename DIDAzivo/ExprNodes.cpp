// Expression nodes: construction, the builders other statements use, the
// trace dump and evaluation (operators, conversions, references, builtins).
#include "DIDAzivo/ExprNodes.h"

#include "baselib/Check.h"
#include "baselib/ErrorTable.h"
#include "DIDAzivo/ForcedMacros.h"
#include "DIDAzivo/MacroBuiltinOps.h"
#include "DIDAzivo/MacroLimits.h"
#include "DIDAzivo/MacroProcessor.h"
#include "DIDAzivo/MacroReport.h"
#include "VAZ/Common/ErrDescr.h"
#include "VAZ/Common/PLIConfiguration.h"

#include <algorithm>

namespace {

// Builds macro expression trees and evaluates them to MacroValue results. The builders insert
// conversions, fill in omitted arguments and return nodes; Evaluate then walks the tree, a parent
// evaluating its operands before combining them. Locals and parameters are read from the running
// invocation's slots, other variables from the variable itself. Builtins run through
// BuiltinEvaluation, while procedure calls go to one shared runner, which must be installed before
// such a call can give more than a default value. Most bad input is reported and evaluation goes
// on with a substitute value. Some nodes change their own type while they are evaluated, so type
// checks come after evaluation.
enum MacroExprMessage : int {
    msgWrongOperandType = 5537,
    msgArgumentCount = 5549,
    msgParmsetArgument = 5570,
    msgArithmeticFailed = 5599,
    msgCounterWrapped = 5602,
    msgUndefinedProcedure = 5609,
    msgArraysConverted = 5861,
    msgArrayConverted = 5862,
    msgSubscriptRange = 5896,
    msgBoundDimension = 5928,
    msgSubstrCount = 5942,
    msgSysParmText = 5944,
    msgSystemText = 5945,
    msgCopyCount = 5965,
    msgDimensionNumber = 5969,
    msgArrayDefault = 5906,
    msgNameIsProcedure = 5982,
    msgSubstrStart = 5987,
    msgSubstrLength = 5988,
};

// The static is built on first use and starts empty, so callers test it before calling through it.
MacroProcedureRunner& Runner() {
    static MacroProcedureRunner runner;
    return runner;
}

void Indent(std::u16string& out, int indent) { out.append(std::size_t(std::max(indent, 0)), u' '); }

void Line(std::u16string& out, int indent, const String& text) {
    Indent(out, indent);
    out += text.view();
    out += u'\n';
}

// Null children are skipped and a node without children has height 1. Children of heights 1 and 3
// give 4.
int HeightOf(std::initializer_list<const MacroExpr*> children) {
    int h = 0;
    for (const MacroExpr* c : children)
        if (c) h = std::max(h, c->height);
    return h + 1;
}

// The second list lets a call measure its extra operands and its arguments together; left out, it
// counts as empty.
int HeightOf(const MacroExprList& a, const MacroExprList& b = {}) {
    int h = 0;
    for (const MacroExprList* list : {&a, &b})
        for (const MacroExpr* c : *list)
            if (c) h = std::max(h, c->height);
    return h + 1;
}

// A missing node gives a default-constructed value, not one made for a particular type.
MacroValue EvaluateOrDefault(MacroExpr* node) { return node ? node->Evaluate() : MacroValue(); }

// A stored value read into an expression: a copy, whose characters count as
// work (a long value read in a loop costs as it grows).
MacroValue Read(const MacroValue& stored, const Pos& at) {
    CountMacroValueCharacters(stored.text.len(), at);
    return stored;
}

// A value an expression makes: held to the text-length limit, and its
// characters counted as work.
void Making(long long length, const Pos& at) {
    // The length is a long long so that callers can pass sums and products of int lengths that
    // would not fit an int. Where the length can be worked out beforehand, this is called before
    // the text is built.
    CheckMacroTextLength(length, at);
    CountMacroValueCharacters(length, at);
}

}  // namespace

// Replaces the runner for the whole program. With an empty one, procedure calls evaluate to the
// default value of their type.
void SetMacroProcedureRunner(MacroProcedureRunner runner) { Runner() = std::move(runner); }

// ---------------------------------------------------------------------------
MacroExpr::~MacroExpr() = default;

// Node classes without a Dump of their own are printed in this form too, whatever their kind.
void MacroExpr::Dump(std::u16string& out, int indent) const {
    Line(out, indent, format(u"SKIP: %s", MacroTypeName(type.typeCode)));
}

MacroValue MacroExpr::Evaluate() { return MakeValue(type); }

String DumpMacroExpr(const MacroExpr& node, int indent) {
    std::u16string out;
    node.Dump(out, indent);
    return String(std::move(out));
}

// ---------------------------------------------------------------------------
BinopExpr::BinopExpr(int op, const MacroType& result, const MacroType& operandType, MacroExpr* left,
                     MacroExpr* right, const Pos& pos)
    : MacroExpr(result, mkBinop, pos), op(op), operandType(operandType), left(left), right(right) {
    // The height is taken once, here, so the operands must be finished trees before the node is
    // made.
    height = HeightOf({left, right});
}

void BinopExpr::Dump(std::u16string& out, int indent) const {
    Line(out, indent, format(u"BINOP(%s, %s): %s", MacroOperatorName(op), MacroTypeName(operandType.typeCode),
                             MacroTypeName(type.typeCode)));
    if (left) left->Dump(out, indent + 4);
    if (right) right->Dump(out, indent + 4);
}

namespace {

// Calls whose type is known only when they run take the other side's type.
void SettleFlexibleOperands(BinopExpr& node) {
    // Category 2 marks a call whose type is open until it runs. The casts further down rely on a
    // node of that category being a MacroProcCallExpr.
    const bool l = node.left->EvalCategory() == 2, r = node.right->EvalCategory() == 2;
    if (l && !r) {
        // The node's operandType changes along with the call's type, because Evaluate compares the
        // two operand types and then passes operandType to Compare.
        node.left->type = node.operandType = node.right->type;
    } else if (r && !l) {
        node.right->type = node.operandType = node.left->type;
    } else if (l && r) {
        // Two open calls are compared in their common result type, or as CHAR when they differ:
        // FIXED with FIXED stays FIXED, FIXED with BIT becomes CHAR. A procedure that has no code
        // yet counts as CHAR.
        const MacroType a = static_cast<MacroProcCallExpr*>(node.left)->ResultType();
        const MacroType b = static_cast<MacroProcCallExpr*>(node.right)->ResultType();
        node.operandType = a.Equals(b) ? a : MacroType(mtChar);
        node.left->type = node.right->type = node.operandType;
    }
}

// How a value is read depends on the operand node's type, not on the value: FIXED gives the number
// directly, CHAR is converted, and any other type is reported, after which the number field is
// used as it stands.
MacroValue Arithmetic(BinopExpr& node, const MacroValue& left, const MacroValue& right) {
    auto number = [&node](const MacroExpr* operand, const MacroValue& v) {
        if (operand->type.typeCode == mtFixed) return v.fixed;
        if (operand->type.typeCode == mtChar) {
            bool ok = true;
            return CharToFixed(v, ok).fixed;
        }
        Report(node.pos, msgWrongOperandType);
        return v.fixed;
    };
    const int a = number(node.left, left), b = number(node.right, right);
    bool ok = true;
    const int result = FixedArithmetic(node.op, a, b, ok);
    // The message does not stop the evaluation; the result FixedArithmetic left is still returned.
    if (!ok) Report(node.pos, msgArithmeticFailed);
    return MacroValue(result);
}

// Only reports. The caller goes on with the value it has, so a wrong type does not end the
// evaluation.
void RequireType(const MacroExpr* operand, int code) {
    if (operand->type.typeCode != code) Report(operand->pos, msgWrongOperandType);
}

}  // namespace

// Evaluates both operands, left before right, whatever the operator is. AND and OR do not stop
// early, so a procedure call on the right runs even when the left side already decides the result.
MacroValue BinopExpr::Evaluate() {
    if (!left || !right) return MakeValue(type);
    // This must come before the operands are evaluated: an undefined procedure returns the default
    // value of its node's type, which is settled here.
    if (IsComparisonCode(op)) SettleFlexibleOperands(*this);
    const MacroValue a = left->Evaluate();
    const MacroValue b = right->Evaluate();
    switch (op) {
    case moAnd:
    case moOr:
        RequireType(left, mtBit);
        RequireType(right, mtBit);
        return op == moAnd ? And(a, b) : Or(a, b);
    case moConcat:
        RequireType(left, mtChar);
        RequireType(right, mtChar);
        // The first length is widened before the addition so that the sum cannot overflow an int,
        // and the limit is checked before the joined text is built.
        Making((long long)a.text.len() + b.text.len(), pos);
        return Concatenate(a, b);
    default: break;
    }
    if (IsArithmeticCode(op)) return Arithmetic(*this, a, b);
    if (IsComparisonCode(op)) {
        // The types are compared only now because evaluating a DeferredRefExpr sets its type from
        // the variable's current one.
        if (!left->type.Equals(right->type)) Report(pos, msgWrongOperandType);
        return Compare(op, operandType.typeCode, a, b);
    }
    // Reached only by an operator code that is none of the cases above; the left value is then the
    // result.
    _Zv_ASSERT("DIDAzivo\\ExprInt", 1);
    return a;
}

// ---------------------------------------------------------------------------
UnopExpr::UnopExpr(int op, const MacroType& type, MacroExpr* operand, const Pos& pos)
    : MacroExpr(type, mkUnop, pos), op(op), operand(operand) {
    height = HeightOf({operand});
}

void UnopExpr::Dump(std::u16string& out, int indent) const {
    const char16_t* sign = op == Plus ? u"+" : op == Minus ? u"-" : u"~";
    Line(out, indent, format(u"UNOP(%s): %s", String(sign), MacroTypeName(type.typeCode)));
    if (operand) operand->Dump(out, indent + 4);
}

// The operand is evaluated before its type is checked, since evaluation can change that type. NOT
// needs BIT, plus and minus need FIXED; plus returns the value unchanged.
MacroValue UnopExpr::Evaluate() {
    const MacroValue v = EvaluateOrDefault(operand);
    if (!operand) return v;
    RequireType(operand, op == NotOp ? mtBit : mtFixed);
    if (op == Minus) return MacroValue(Negate(v).fixed);
    if (op == NotOp) return Not(v);
    return v;
}

// ---------------------------------------------------------------------------
ConstExpr::ConstExpr(const MacroType& type, const lex& token) : MacroExpr(type, mkConst, token.start), token(token) {}

void ConstExpr::Dump(std::u16string& out, int indent) const {
    Line(out, indent, format(u"CONST(%s): %s", token.text, MacroTypeName(type.typeCode)));
}

// The token's text is converted on the first evaluation and kept in value. Later evaluations read
// the kept value, so a constant that does not convert is reported once, even inside a loop, while
// each read still counts as work.
MacroValue ConstExpr::Evaluate() {
    if (value) return Read(*value, pos);
    bool ok = true;
    switch (type.typeCode) {
    case mtChar: value = MacroValue(token.text); break;
    case mtFixed: value = CharToFixed(MacroValue(token.text), ok); break;
    case mtBit: value = CharToBit(MacroValue(token.text), ok); break;
    default: _Zv_ASSERT("DIDAzivo\\ExprInt", 2); value = MacroValue();
    }
    if (!ok) Report(pos, msgWrongOperandType);
    return Read(*value, pos);
}

// ---------------------------------------------------------------------------
CompiledVarExpr::CompiledVarExpr(MacroVariable* variable, const Pos& pos)
    : CompiledVarExpr(variable->Type(), variable, pos) {}

// The name is kept because a procedure-local value is looked up by name in the running invocation.
// This form lets the node have another type than the variable.
CompiledVarExpr::CompiledVarExpr(const MacroType& type, MacroVariable* variable, const Pos& pos)
    : MacroExpr(type, mkCompiledVar, pos), variable(variable), name(variable->name.text) {}

void CompiledVarExpr::Dump(std::u16string& out, int indent) const {
    Line(out, indent, format(u"VAR(__compiled__): %s", MacroTypeName(type.typeCode)));
}

// A procedure-local variable is read from the running invocation and any other from the variable
// itself. When there is no invocation or no value yet, the result is the default value of the
// node's type.
MacroValue CompiledVarExpr::Evaluate() {
    if (variable->procedureLocal) {
        MacroInvocation* invocation = CurrentInvocation();
        const MacroValue* local = invocation ? GetLocalValue(*invocation, name) : nullptr;
        return local ? Read(*local, pos) : MakeValue(type);
    }
    return variable->value ? Read(*variable->value, pos) : MakeValue(type);
}

// The new value is complete in a separate copy before the variable is touched, so the argument may
// refer to the variable's own current value.
void CompiledVarExpr::Store(const MacroValue& value) {
    MacroValue copy;
    AssignValue(copy, value);
    if (variable->procedureLocal) {
        // Without a running invocation there is nowhere to keep a procedure-local value, and the
        // store has no effect.
        if (MacroInvocation* invocation = CurrentInvocation()) SetLocalValue(*invocation, name, copy);
        return;
    }
    variable->value = std::move(copy);
    variable->unassigned = false;
}

// ---------------------------------------------------------------------------
LocalExpr::LocalExpr(const MacroType& type, int local, const Pos& pos, bool isParameter)
    : MacroExpr(type, mkLocal, pos), isParameter(isParameter), local(local) {}

void LocalExpr::Dump(std::u16string& out, int indent) const {
    Line(out, indent, format(u"LOCAL(%.8d): %s", local, MacroTypeName(type.typeCode)));
}

// A slot number that is negative or past the end gives the default value of the type, as does
// evaluation outside an invocation. The sign is tested before the cast, which would turn a
// negative number into a huge index.
MacroValue LocalExpr::Evaluate() {
    MacroInvocation* invocation = CurrentInvocation();
    if (!invocation || local < 0 || std::size_t(local) >= invocation->slots.size()) return MakeValue(type);
    return Read(invocation->slots[std::size_t(local)], pos);
}

void LocalExpr::StoreSlot(int local, const MacroValue& value) {
    MacroInvocation* invocation = CurrentInvocation();
    if (!invocation || local < 0) return;
    // Slots are created on demand: storing to local 5 when there are 3 slots grows the list to 6.
    // Growing can move the slots, so pointers and references to them must not be kept across a
    // store.
    if (std::size_t(local) >= invocation->slots.size()) invocation->slots.resize(std::size_t(local) + 1);
    AssignValue(invocation->slots[std::size_t(local)], value);
}

// Tells whether a parameter was given, from a flag kept apart from its value, so an empty or zero
// argument can still count as given. Without an invocation or a flag for this number the answer is
// false.
MacroValue LocalExpr::IsSet() const {
    const MacroInvocation* invocation = CurrentInvocation();
    const bool given = invocation && local >= 0 && std::size_t(local) < invocation->setFlags.size() &&
                       invocation->setFlags[std::size_t(local)];
    return BitValue(given);
}

// ---------------------------------------------------------------------------
CallExpr::CallExpr(const MacroRoutine* callee, MacroExprList extra, MacroExprList arguments, const Pos& pos)
    : MacroExpr(callee->resultType, mkCall, pos), callee(callee), extra(std::move(extra)),
      arguments(std::move(arguments)) {
    // The members need this-> here: the parameters of the same names have already been moved from.
    height = HeightOf(this->extra, this->arguments);
}

// Builtins are evaluated in this file's own code; other routines go to the runner, together with
// the call's text and position.
MacroValue CallExpr::Evaluate() {
    if (callee->IsBuiltin()) return EvaluateBuiltin(*this);
    if (Runner()) return Runner()(*callee, extra, arguments, text, pos);
    return MakeValue(type);
}

// Lists only arguments that are constant nodes themselves; others, including constants wrapped in
// a conversion, leave no gap. For F with the arguments 1, a variable and 2 the result is F(1,2);
// with no constants it is plain F.
String NameWithConstantArguments(const String& name, const MacroExprList& arguments) {
    String constants;
    bool any = false;
    for (const MacroExpr* a : arguments) {
        if (!a || a->kind != mkConst) continue;
        if (any) constants += u',';
        constants += static_cast<const ConstExpr*>(a)->token.text;
        any = true;
    }
    return any ? name + u'(' + constants + u')' : name;
}

String CallExpr::CallText() const { return NameWithConstantArguments(callee->name, arguments); }

// ---------------------------------------------------------------------------
VarRefExpr::VarRefExpr(const MacroType& type, MacroVariable* variable, MacroExprList subscripts, const Pos& pos)
    : MacroExpr(type, mkVarRef, pos), variable(variable), subscripts(std::move(subscripts)),
      isLocal(variable->procedureLocal), localNumber(variable->localNumber) {
    // Measured from the member, since the parameter of the same name has been moved from.
    height = HeightOf(this->subscripts);
}

namespace {
// The value a reference reads: the running invocation's slot of a local
// variable, else the variable's own value; null when there is none.
MacroValue* HolderOf(const VarRefExpr& ref) {
    if (ref.isLocal) {
        MacroInvocation* invocation = CurrentInvocation();
        // The pointer leads into the slot list and is good only until that list grows.
        if (invocation && ref.localNumber >= 0 && std::size_t(ref.localNumber) < invocation->slots.size())
            return &invocation->slots[std::size_t(ref.localNumber)];
        return nullptr;
    }
    return ref.variable->value ? &*ref.variable->value : nullptr;
}

const MacroType& ArrayTypeOf(const MacroValue* holder, const MacroVariable& variable) {
    // An array value brings its own bounds, and these take precedence over the declared ones.
    return holder && holder->array ? holder->array->type : variable.Type();
}
}  // namespace

// Turns the subscripts into a position in the flat element list, the first subscript varying
// fastest. With bounds 1:3 and 0:1, the subscripts (2,1) give (2-1)*1 + (1-0)*3 = 4.
long long VarRefExpr::Index() {
    MacroValue* holder = HolderOf(*this);
    const MacroType& array = ArrayTypeOf(holder, *variable);
    long long index = 0, multiplier = 1;
    for (std::size_t i = 0; i < subscripts.size(); ++i) {
        const MacroBound b = array.Bound(int(i));
        long long v = EvaluateOrDefault(subscripts[i]).fixed;
        if (v < b.lower || v > b.upper) {
            Report(pos, msgSubscriptRange, Whole(int(i + 1)), Whole(int(v)));
            // After the report the lower bound stands in for the bad subscript, so this dimension
            // adds 0 and the reference still names an element.
            v = b.lower;
        }
        index += (v - b.lower) * multiplier;
        // Each dimension's extent scales the next one. The first operand is widened so that a wide
        // range of bounds does not overflow an int.
        multiplier *= (long long)b.upper - b.lower + 1;
    }
    return index;
}

MacroValue* VarRefExpr::Element() {
    // The subscripts are evaluated before the holder is fetched for access, because a procedure
    // call among them may store to variables and leave an earlier pointer stale.
    const long long index = Index();
    MacroValue* holder = HolderOf(*this);
    // The index was worked out from bounds, so it is checked again against the elements that
    // exist. A null result makes Evaluate return a default value and Store do nothing.
    if (!holder || !holder->array || index < 0 || std::size_t(index) >= holder->array->elements.size())
        return nullptr;
    return &holder->array->elements[std::size_t(index)];
}

MacroValue VarRefExpr::Evaluate() {
    const MacroValue* element = Element();
    return element ? Read(*element, pos) : MakeValue(type);
}

void VarRefExpr::Store(const MacroValue& value) {
    if (MacroValue* element = Element()) AssignValue(*element, value);
}

// ---------------------------------------------------------------------------
ConvExpr::ConvExpr(int conversion, MacroExpr* operand, const MacroType& target)
    : MacroExpr(target, mkConv, operand ? operand->pos : Pos()), conversion(conversion), operand(operand) {
    height = HeightOf({operand});
}

void ConvExpr::Dump(std::u16string& out, int indent) const {
    Line(out, indent, format(u"CONV(%s)", MacroConversionName(conversion)));
    if (operand) operand->Dump(out, indent + 4);
}

// A conversion that could not be chosen gives the default value of the target type, and its
// operand is not evaluated at all.
MacroValue ConvExpr::Evaluate() {
    if (conversion == mcError || !operand) return MakeValue(type);
    // A call of open type is told the target type and its result is returned as it comes, with no
    // conversion applied here.
    if (operand->EvalCategory() == 2) {
        operand->type = type;
        return operand->Evaluate();
    }
    const MacroValue v = operand->Evaluate();
    if (operand->kind == mkDeferredRef) {
        // The name was read before its variable got the target's type.
        const int now = static_cast<DeferredRefExpr*>(operand)->variable->typeCode;
        // The conversion was chosen while the name still counted as CHAR. If the variable has
        // since become FIXED, its value is already a number, and converting it from its text would
        // lose that number, so it is passed on as it is. BIT is handled alike.
        if ((conversion == mcCharToFixed && now == mtFixed) || (conversion == mcCharToBit && now == mtBit)) return v;
    }
    bool ok = true;
    MacroValue result = ConvertValue(conversion, v, ok);
    if (!ok) Report(pos, msgWrongOperandType);
    return result;
}

// Stands for an omitted operand or argument and gives the default value of its type.
MacroValue SkipExpr::Evaluate() { return MakeValue(type); }

// ---------------------------------------------------------------------------
MacroProcCallExpr::MacroProcCallExpr(const MacroType& type, MacroVariable* callee, MacroExprList arguments,
                                     const Pos& pos)
    : MacroExpr(type, mkCall, pos), callee(callee), arguments(std::move(arguments)) {
    height = HeightOf(this->arguments);
}

// While the procedure has no code, its result is taken to be CHAR.
MacroType MacroProcCallExpr::ResultType() const {
    return callee->code ? callee->code->resultType : MacroType(mtChar);
}

MacroValue MacroProcCallExpr::Evaluate() {
    // The code is looked up on each evaluation, not when the node is built, so a procedure may be
    // defined after a call to it has been read.
    const MacroRoutine* routine = callee->code;
    if (!routine) {
        Report(pos, msgUndefinedProcedure, callee->name.text);
        return MakeValue(type);
    }
    if (routine->IsBuiltin() || !Runner()) return MakeValue(type);
    return Runner()(*routine, MacroExprList(), arguments, callText, pos);
}

// Holds both readings of a name, as a variable and as a procedure call; Evaluate picks one when it
// runs.
DeferredRefExpr::DeferredRefExpr(MacroVariable* variable, CompiledVarExpr* variableNode, MacroProcCallExpr* callNode,
                                 const Pos& pos)
    : MacroExpr(variable->Type(), mkDeferredRef, pos), variableNode(variableNode), callNode(callNode),
      variable(variable) {}

MacroValue DeferredRefExpr::Evaluate() {
    // A name read as a variable may have become a procedure by now. State 5 selects the call node
    // from here on, and because the state changes, the message appears only once for this node.
    if (state == 3 && variable->typeCode == mtEntry) {
        state = 5;
        Report(pos, msgNameIsProcedure, variable->name.text);
    }
    if (state == 5) return callNode->Evaluate();
    // The variable's type may have changed since the last evaluation, so both nodes take the
    // current one before reading. Parents that check operand types see this updated type.
    variableNode->type = type = MacroType(variable->typeCode);
    return variableNode->Evaluate();
}

// ---------------------------------------------------------------------------
bool IsPrefixOperator(int kind) { return kind == ltPlus || kind == ltMinus || kind == ltNot; }

// Relies on the comparison tokens standing together in the token enumeration, from ltLess to
// ltNotGreater. A token added between them would count as a comparison too.
bool IsComparisonOperator(int kind) { return kind >= ltLess && kind <= ltNotGreater; }

// Expects a token that IsPrefixOperator accepts; another kind asserts and gives 0.
int UnopCodeForToken(int kind) {
    switch (kind) {
    case ltPlus: return UnopExpr::Plus;
    case ltMinus: return UnopExpr::Minus;
    case ltNot: return UnopExpr::NotOp;
    default: _Zv_ASSERT("DIDAzivo\\ExprNodes", 69); return 0;
    }
}

// Plus and minus are taken here in their two-operand sense; UnopCodeForToken handles the prefix
// forms. A token that is no binary operator asserts and counts as addition.
int BinopCodeForToken(int kind) {
    switch (kind) {
    case ltStar: return moMultiply;
    case ltSlash: return moDivide;
    case ltPlus: return moAdd;
    case ltMinus: return moSubtract;
    case ltConcat: return moConcat;
    case ltLess: return moLess;
    case ltNotLess: return moNotLess;
    case ltLessEqual: return moLessEqual;
    case ltEqual: return moEqual;
    case ltNotEqual: return moNotEqual;
    case ltGreaterEqual: return moGreaterEqual;
    case ltGreater: return moGreater;
    case ltNotGreater: return moNotGreater;
    case ltAnd: return moAnd;
    case ltOr: return moOr;
    default: _Zv_ASSERT("DIDAzivo\\ExprNodes", 95); return moAdd;
    }
}

// Arrays cannot be converted, and the message depends on whether one side or both are arrays.
// Equal scalar types also give mcError, without a message, so callers compare the types first, as
// ConvertTo does.
int SelectConversion(const MacroType& from, const MacroType& to, const Pos& pos) {
    if (from.dimensioned && to.dimensioned) {
        Report(pos, msgArraysConverted);
        return mcError;
    }
    if (from.dimensioned || to.dimensioned) {
        Report(pos, msgArrayConverted);
        return mcError;
    }
    // Indexed by type code, so CHAR, FIXED and BIT must keep the codes 0, 1 and 2: from FIXED to
    // BIT reads table[1][2], mcFixedToBit.
    static constexpr int table[3][3] = {
        // to CHAR, FIXED, BIT
        {mcError, mcCharToFixed, mcCharToBit},       // from CHAR
        {mcFixedToChar, mcError, mcFixedToBit},      // from FIXED
        {mcBitToChar, mcBitToFixed, mcError},        // from BIT
    };
    // Other type codes are turned away before they can index outside the table.
    if (from.typeCode < 0 || from.typeCode > 2 || to.typeCode < 0 || to.typeCode > 2) return mcError;
    return table[from.typeCode][to.typeCode];
}

// Returns the node itself when it is null or already has the type. Otherwise the result is a new
// node, even when no conversion exists; that node then evaluates to the target's default value.
MacroExpr* ConvertTo(MacroExpr* node, const MacroType& to) {
    if (!node || node->type.Equals(to)) return node;
    return NewMacroNode<ConvExpr>(SelectConversion(node->type, to, node->pos), node, to);
}

// FIXED takes precedence over CHAR, and CHAR over BIT: FIXED with CHAR compares as numbers, CHAR
// with BIT as text. Both operands must be present, since their types are read at once.
BinopExpr* BuildEquals(MacroExpr* left, MacroExpr* right, const Pos& pos) {
    const MacroType fixed(mtFixed), chars(mtChar);
    const bool anyFixed = left->type.Equals(fixed) || right->type.Equals(fixed);
    const bool anyChar = left->type.Equals(chars) || right->type.Equals(chars);
    const MacroType common(anyFixed ? mtFixed : anyChar ? mtChar : mtBit);
    // With neither FIXED nor CHAR on either side the operands stay as they are and are compared as
    // BIT.
    if (anyFixed || anyChar) {
        left = ConvertTo(left, common);
        right = ConvertTo(right, common);
    }
    return NewMacroNode<BinopExpr>(moEqual, MacroType(mtBit), common, left, right, pos);
}

// Each further element becomes the left operand, so a, b, c gives c | (b | a) and evaluation runs
// from the last element to the first. A single element is returned as it is; an empty list asserts
// and gives a skipped BIT operand.
MacroExpr* BuildOrChain(const MacroExprList& list, const Pos& pos) {
    if (list.empty()) {
        _Zv_ASSERT("DIDAzivo\\ExprNodes", 103);
        return NewMacroNode<SkipExpr>(MacroType(mtBit), pos);
    }
    MacroExpr* result = list.front();
    for (std::size_t i = 1; i < list.size(); ++i)
        result = NewMacroNode<BinopExpr>(moOr, MacroType(mtBit), MacroType(mtBit), list[i], result, pos);
    return result;
}

namespace {

// The number is passed as text, and ConstExpr converts it when it is first evaluated.
MacroExpr* FixedConstant(const char16_t* text, const Pos& pos) {
    return NewMacroNode<ConstExpr>(MacroType(mtFixed), lex(ltString, String(text), pos, pos));
}

// The value text recorded for a saved macro parameter.
String RecordedText(MacroExpr* argument) {
    // Evaluated before its type is read, since evaluation may change the type. This runs while the
    // call is being built, not when it is executed.
    const MacroValue v = argument->Evaluate();
    return argument->type.typeCode == mtFixed ? Whole(v.fixed) : v.text;
}

}  // namespace

// Gives null when the parameter has no default or is an array; a default for an array is reported.
// Defaults are kept as text, so the result is a CHAR constant, wrapped in a conversion when the
// parameter is FIXED.
MacroExpr* KeyDefaultArgument(const MacroRoutine& routine, std::size_t parameter) {
    if (parameter >= routine.defaultFlags.size() || !routine.defaultFlags[parameter]) return nullptr;
    const MacroType& type = routine.parameterTypes[parameter];
    const lex& name = routine.parameterNames[parameter];
    if (type.dimensioned) {
        Report(name.start, msgArrayDefault, name.text);
        return nullptr;
    }
    const lex& value = routine.defaultValues[parameter];
    MacroExpr* text = NewMacroNode<ConstExpr>(MacroType(mtChar), lex(ltString, value.text, value.start, value.stop));
    return type.typeCode == mtFixed ? ConvertTo(text, type) : text;
}

// Fills in omitted arguments, meaning those past the end of the list and those present as skipped
// nodes. With one argument given and a default only for the third parameter, the list grows to
// three: the given one, a skipped one and the default.
void AddKeyDefaults(const MacroRoutine& routine, MacroExprList& arguments, const Pos& pos) {
    for (std::size_t i = 0; i < std::size_t(routine.ParameterCount()); ++i) {
        if (i < arguments.size() && arguments[i]->kind != mkSkip) continue;
        MacroExpr* value = KeyDefaultArgument(routine, i);
        // No padding is added for a parameter without a default, so omitted ones at the end leave
        // the list short.
        if (!value) continue;
        while (arguments.size() <= i) arguments.push_back(NewMacroNode<SkipExpr>(routine.parameterTypes[arguments.size()], pos));
        arguments[i] = value;
    }
}

// Completes the argument list, checks the count, converts each argument to its parameter's type
// and then makes the node. The result is null when HBOUND or LBOUND has a wrong count, so callers
// must test it.
MacroExpr* BuildCall(const MacroType& type, const MacroRoutine* callee, MacroExprList extra, MacroExprList arguments,
                     const Pos& pos) {
    const int id = callee->id;
    // The count as written is kept, since the next lines may add arguments and SUBSTR is later
    // treated by what was actually given.
    const std::size_t given = arguments.size();
    // The omitted last argument is the start position for INDEX and VERIFY, and the dimension
    // number for HBOUND and LBOUND; each defaults to 1.
    if ((id == mbIndex || id == mbVerify) && given == 2) arguments.push_back(FixedConstant(u"1", pos));
    if ((id == mbHbound || id == mbLbound) && given == 1) arguments.push_back(FixedConstant(u"1", pos));
    // With no third argument, TRANSLATE takes the collating sequence as the characters to
    // translate from.
    if (id == mbTranslate && given == 2)
        arguments.push_back(NewMacroNode<ConstExpr>(MacroType(mtChar), lex(ltString, CollateText().text, pos, pos)));

    const int count = int(arguments.size());
    if (id == mbHbound || id == mbLbound) {
        if (count != 2) {
            ErrorTable->ErrorSev(pos.ToFC(), sevError, msgArgumentCount, format(u"%d", 2), format(u"%d", count));
            return nullptr;
        }
    } else if (id != mbMax && count != callee->ParameterCount()) {
        // Only a warning, so the call is still built: surplus arguments are dropped by the loop
        // below and missing ones are padded after it.
        ErrorTable->ErrorSev(pos.ToFC(), sevWarning, msgArgumentCount, Whole(callee->ParameterCount()), Whole(count));
    }

    MacroCallRecord* record = FindOrRecordMacroCall(lex(ltIdent, callee->name, pos, pos));
    const std::size_t pairs = std::min(arguments.size(), callee->parameterTypes.size());
    MacroExprList converted;
    for (std::size_t i = 0; i < pairs; ++i) {
        MacroExpr* a = arguments[i];
        const MacroType& parameter = callee->parameterTypes[i];
        // A conversion already wrapped around the argument is taken off, so the value goes
        // straight from its own type to the parameter's. A FIXED value wrapped to CHAR is passed
        // to a FIXED parameter unchanged instead of going through text.
        if (a->kind == mkConv && static_cast<ConvExpr*>(a)->conversion != mcError) a = static_cast<ConvExpr*>(a)->operand;
        // A skipped array argument is left alone, as converting it would report an array
        // conversion. PARMSET needs the bare parameter node, which a conversion would hide from
        // the check below.
        if (!(a->kind == mkSkip && parameter.dimensioned) && id != mbParmset) a = ConvertTo(a, parameter);
        // Recording evaluates the argument now, so it happens only when there is a record to fill.
        if (record && a->kind != mkSkip) {
            const String name = i < callee->parameterNames.size() ? callee->parameterNames[i].text : String();
            RecordMacroParam(*record, name, RecordedText(a));
        }
        converted.push_back(a);
    }
    // SUBSTR with two arguments is left unpadded, because its evaluation takes a count of two to
    // mean the rest of the text; a padded third argument would be read as a length.
    if (!(id == mbSubstr && given == 2))
        for (std::size_t i = converted.size(); i < callee->parameterTypes.size(); ++i)
            converted.push_back(NewMacroNode<SkipExpr>(callee->parameterTypes[i], pos));

    if (id == mbParmset) {
        const MacroExpr* first = converted.empty() ? nullptr : converted.front();
        // PARMSET asks about a parameter, not about a value, so only a local node marked as a
        // parameter will do. Otherwise a skipped node takes the place of the call.
        if (!first || first->kind != mkLocal || !static_cast<const LocalExpr*>(first)->isParameter) {
            Report(pos, msgParmsetArgument);
            return NewMacroNode<SkipExpr>(type, pos);
        }
    }
    return NewMacroNode<CallExpr>(callee, std::move(extra), std::move(converted), pos);
}

// ---------------------------------------------------------------------------
namespace {

// Evaluates one builtin call. Run picks the builtin by the callee's id and the helpers fetch
// arguments on demand. Fetching an argument evaluates its node again each time, so a case that
// needs a value twice must keep it in a local variable, or calls inside the argument would run
// twice.
class BuiltinEvaluation {
public:
    explicit BuiltinEvaluation(CallExpr& call) : call_(call) {}

    MacroValue Run();

private:
    int Count() const { return int(call_.arguments.size()); }
    // Past the end of the list the result is null, which Arg turns into a default value. A
    // negative position is not expected.
    MacroExpr* Node(int i) const { return i < Count() ? call_.arguments[std::size_t(i)] : nullptr; }
    MacroValue Arg(int i) const { return EvaluateOrDefault(Node(i)); }
    String Text(int i) const { return Arg(i).text; }
    int Number(int i) const { return Arg(i).fixed; }
    const Pos& At() const { return call_.pos; }

    MacroValue Substr();
    MacroValue Counter();
    MacroValue Parmset();
    MacroValue Copy();
    MacroValue Repeat();
    MacroValue Dimension();
    MacroValue Bound(bool upper);
    MacroValue Extreme(bool greatest);
    MacroValue MacArgs();
    // For results whose length is known only once they are made; Copy and Repeat work it out and
    // check it first.
    MacroValue Checked(MacroValue result) const {
        Making(result.text.len(), At());
        return result;
    }
    // The characters a builtin examines one by one (a value it searches, a
    // list it splits, a set it makes its table of, the entries of that table)
    // count as work besides their reading, each as kScanWeight characters: a
    // character examined costs several times one copied, and the step is to
    // cost about the same whatever the statement does.
    static constexpr long long kScanWeight = 4;
    // Searching a text of 100 characters counts as 400.
    void Scanning(long long characters) const { CountMacroValueCharacters(kScanWeight * characters, At()); }

    CallExpr& call_;
};

MacroValue BuiltinEvaluation::Run() {
    // Null outside a procedure invocation; the cases that use it have a fallback of their own.
    MacroInvocation* invocation = CurrentInvocation();
    switch (call_.callee->id) {
    case mbSubstr: return Substr();
    case mbCompileTime: return CompileTimeText();
    case mbCompileDate: return CompileDateText();
    case mbCounter: return Counter();
    case mbParmset: return Parmset();
    case mbLength: return LengthOfText(Text(0));
    case mbIndex: {
        if (Count() < 2) return MacroValue(0);
        const String x = Text(0), y = Text(1);
        // Counted after the arguments have been read and before the search starts.
        Scanning(x.len());
        return IndexOfText(x, y, Count() >= 3 ? Number(2) : 1);
    }
    case mbCopy: return Copy();
    case mbDimension: return Dimension();
    case mbCollate: return CollateText();
    case mbComment: return Checked(CommentText(Text(0)));
    case mbHbound: return Bound(true);
    case mbLbound: return Bound(false);
    case mbItem: {
        const String list = Text(0);
        Scanning(list.len());
        return ItemOf(list, Number(1));
    }
    case mbItemCount: {
        const String list = Text(0);
        Scanning(list.len());
        return ItemCountOf(list);
    }
    case mbMacArgs: return MacArgs();
    // Outside an invocation the column of the token now being processed is used.
    case mbMacCol: return MacroValue(invocation ? invocation->column : Macro().currentTokenColumn);
    case mbMacEcho: return MacroValue(invocation ? invocation->name : String());
    case mbMacIndex: return MacroIndexText(invocation ? invocation->number : 0);
    case mbMacLmar: return MacroValue(PLICfg->GetLeftinmargin());
    case mbMacRmar: return MacroValue(PLICfg->GetRightinmargin());
    case mbMax: return Extreme(true);
    case mbMin: return Extreme(false);
    case mbQuote: return Checked(QuoteText(Text(0)));
    case mbRepeat: return Repeat();
    case mbSysParm: return MacroValue(ErrorTable->GetMessage(msgSysParmText));
    case mbSystem: return MacroValue(ErrorTable->GetMessage(msgSystemText));
    case mbSysVersion: return MacroValue(String());
    case mbTranslate: {
        const String x = Text(0), to = Text(1), from = Text(2);
        long long made = 0;
        MacroValue result = TranslateText(x, to, from, &made);
        // TranslateText sets made while it works, so this count can only follow the call.
        Scanning(made + from.len() + x.len());
        return Checked(std::move(result));
    }
    case mbVerify: {
        const String x = Text(0), y = Text(1);
        long long made = 0;
        MacroValue result = VerifyText(x, y, Count() >= 3 ? Number(2) : 1, &made);
        Scanning(made + x.len() + y.len());
        return result;
    }
    default: _Zv_ASSERT("DIDAzivo\\ExprInt", 3); return MacroValue(0);
    }
}

MacroValue BuiltinEvaluation::Substr() {
    // With the start position missing there is nothing to cut, and the result is an empty text.
    if (Count() < 2) {
        // Once reported as a wrong count, the call is not reported again.
        if (!call_.countReported) Report(At(), msgSubstrCount, Whole(Count()));
        return MacroValue(String());
    }
    const String x = Text(0);
    int start = Number(1);
    // Positions count from 1. A start of 0 or less is reported and then read as 1, and a negative
    // length below is reported and read as 0.
    if (start < 1) {
        Report(At(), msgSubstrStart);
        start = 1;
    }
    if (Count() == 2) return SubstringFrom(x, start);
    int length = Number(2);
    if (length < 0) {
        Report(At(), msgSubstrLength);
        length = 0;
    }
    return SubstringOf(x, start, length);
}

MacroValue BuiltinEvaluation::Counter() {
    bool ok = true;
    // The counter belongs to the shared macro state, so COUNTER calls anywhere draw on the same
    // one. On a wrap the message is given and the result is still returned.
    MacroValue result = NextCounter(Macro().counter, ok);
    if (!ok) Report(At(), msgCounterWrapped);
    return result;
}

MacroValue BuiltinEvaluation::Parmset() {
    // The argument node is inspected, not evaluated, since the answer lies in the parameter's flag
    // and not in its value.
    const MacroExpr* first = Node(0);
    if (!first || first->kind != mkLocal || !static_cast<const LocalExpr*>(first)->isParameter) {
        Report(At(), msgParmsetArgument);
        return BitValue(false);
    }
    return static_cast<const LocalExpr*>(first)->IsSet();
}

MacroValue BuiltinEvaluation::Copy() {
    if (Count() != 2) return MacroValue(String());
    const String x = Text(0);
    int n = Number(1);
    if (n < 0) {
        Report(At(), msgCopyCount);
        n = 0;
    }
    // The product is formed in long long and checked before the copies are made: 3 characters
    // copied 4 times are held to the limit as 12.
    Making((long long)x.len() * n, At());
    return CopyText(x, n);
}

MacroValue BuiltinEvaluation::Repeat() {
    const String x = Text(0);
    const int n = Number(1);
    // The count is of repetitions added to the original: AB with 2 gives 6 characters where COPY
    // gives 4, and a count of 0 or less gives AB once. Widening n first keeps n + 1 from
    // overflowing.
    Making((long long)x.len() * (n <= 0 ? 1 : (long long)n + 1), At());
    return RepeatText(x, n);
}

// Works from the argument node's type and never reads the array's value. Bounds 0:4 give an extent
// of 5; an extent too large for 32 bits keeps only its low 32.
MacroValue BuiltinEvaluation::Dimension() {
    const MacroExpr* array = Node(0);
    if (Count() != 2 || !array || !array->type.dimensioned) return MacroValue(0);
    const int n = Number(1), dimensions = array->type.dimensionCount;
    if (n < 1 || n > dimensions) {
        Report(At(), msgDimensionNumber, Whole(n), String(u"1"), Whole(dimensions));
        return MacroValue(0);
    }
    // Dimension numbers count from 1 in the macro language, while the type's bounds are indexed
    // from 0.
    const MacroBound b = array->type.Bound(n - 1);
    return MacroValue(int(std::uint32_t((long long)b.upper - b.lower + 1)));
}

// Serves both HBOUND and LBOUND from the array's type alone. For bounds 1:3 and 0:1, dimension 2
// gives 1 as the upper bound and 0 as the lower.
MacroValue BuiltinEvaluation::Bound(bool upper) {
    const MacroExpr* array = Node(0);
    if (!array || !array->type.dimensioned) return MacroValue(0);
    const int n = Number(1), dimensions = array->type.dimensionCount;
    if (n < 1 || n > dimensions) {
        Report(At(), msgBoundDimension, Whole(n), String(u"1"), Whole(dimensions));
        return MacroValue(0);
    }
    const MacroBound b = array->type.Bound(n - 1);
    return MacroValue(upper ? b.upper : b.lower);
}

// Compares the arguments as FIXED numbers, evaluating each once from left to right. With no
// arguments the result is 0.
MacroValue BuiltinEvaluation::Extreme(bool greatest) {
    if (Count() == 0) return MacroValue(0);
    int best = Number(0);
    for (int i = 1; i < Count(); ++i) {
        const int v = Number(i);
        if (greatest ? v > best : v < best) best = v;
    }
    return MacroValue(best);
}

MacroValue BuiltinEvaluation::MacArgs() {
    const MacroInvocation* invocation = CurrentInvocation();
    if (!invocation) return MacroValue(String());
    String text;
    for (std::size_t i = 0; i < invocation->argumentTexts.size(); ++i) {
        // The comma depends on the position, not on the text, so empty arguments keep their place:
        // A, an empty one and B give A,,B.
        if (i) text += u',';
        text += invocation->argumentTexts[i];
    }
    return Checked(MacroValue(text));
}

}  // namespace

// The evaluator lives only for this call and holds a reference to it, so it keeps no state from
// one evaluation to the next.
MacroValue EvaluateBuiltin(CallExpr& call) { return BuiltinEvaluation(call).Run(); }
