/*
 * Builds, links and runs the flat instruction list of a compiled macro procedure. The Emit methods
 * append records whose operands are indexes into side pools; jumps to labels not yet placed wait
 * until Link fills in their targets, so Link must succeed before Run. InvokeCompiledProcedure
 * fills the slots of a new invocation from arguments evaluated in the caller's, makes it current
 * and lets Run step through the list. Nested and recursive calls share one body: the data of a
 * call lives in its invocation, reached through the Macro() state, while the execution counters
 * add up over the calls.
 */
#include "DIDAzivo/MacroCode.h"

#include "baselib/Check.h"
#include "baselib/ErrorTable.h"
#include "DIDAzivo/ForcedMacros.h"
#include "DIDAzivo/MacroLimits.h"
#include "DIDAzivo/MacroReport.h"
#include "DIDAzivo/MacroRun.h"
#include "DIDAzivo/MacroState.h"
#include "DIDAzivo/OpenText.h"
#include "DIDAzivo/StatementInterpreter.h"
#include "VAZ/MacroTree/MacroTree.h"

#include <algorithm>
#include <limits>

namespace {

enum MacroCodeMessage : int {
    msgConversionFailed = 5537,
    msgEntrySourceNoBody = 5550,
    msgLabelMissing = 5582,
    msgEndWithoutReturn = 5607,
    msgNoteCode = 5617,
    msgNote = 5633,
    msgInstructionCount = 5983,
};

// Thrown when an invocation would nest too deep: the outermost invocation
// takes it, so the whole expansion stops after one message.
struct ExpansionStopped {};

// Calls of compiled procedures in expressions run here.
__attribute__((constructor)) void InstallProcedureRunner() { SetMacroProcedureRunner(InvokeCompiledProcedure); }

}  // namespace

// Any code but 0 and 4 gives an error, so 8, 12 and 16 differ only in what RunNote does
// afterwards.
int NoteSeverity(int code) { return code == 0 ? sevInformation : code == 4 ? sevWarning : sevError; }

// ---------------------------------------------------------------------------
// Emitters.
int MacroCode::Append(int opcode, const Pos& at, int a, int b, bool flag) {
    MacroInstruction instruction;
    instruction.opcode = opcode;
    // Taken before the push below, so it is the index that `at` is about to get. Both vectors grow
    // by one per instruction.
    instruction.position = int(positions_.size());
    instruction.a = a;
    instruction.b = b;
    instruction.flag = flag;
    positions_.push_back(at);
    instructions_.push_back(instruction);
    return Size() - 1;
}

// A null node is stored like any other; Value turns it into a default MacroValue at run time. The
// pool keeps the plain pointer, so the node must live as long as the code is run.
int MacroCode::AddExpression(MacroExpr* node) {
    expressions_.push_back(node);
    return int(expressions_.size()) - 1;
}

int MacroCode::AddObject(MacroVariable* object) {
    objects_.push_back(object);
    return int(objects_.size()) - 1;
}

int MacroCode::EmitStoreVariable(CompiledVarExpr* target, MacroExpr* value, const Pos& at) {
    // C++ leaves open which of the two is added first, so the pool order may vary; the instruction
    // records both indexes, and nothing else relies on their order.
    return Append(opStoreVariable, at, AddExpression(target), AddExpression(value));
}

int MacroCode::EmitStoreLocal(int slot, MacroExpr* value, const Pos& at) {
    return Append(opStoreLocal, at, slot, AddExpression(value));
}

int MacroCode::EmitSetEntryFromProcedure(MacroVariable* entry, const MacroRoutine* routine, const Pos& at) {
    procedures_.push_back(routine);
    return Append(opEntryFromProcedure, at, AddObject(entry), int(procedures_.size()) - 1);
}

int MacroCode::EmitSetEntryFromEntry(MacroVariable* target, MacroVariable* source, const Pos& at) {
    const int a = AddObject(target);
    return Append(opEntryFromEntry, at, a, AddObject(source));
}

int MacroCode::EmitStoreThrough(VarRefExpr* target, MacroExpr* value, const Pos& at) {
    const int a = AddExpression(target);
    return Append(opStoreThrough, at, a, AddExpression(value));
}

// For a label not yet placed the target is provisional: the returned index goes to AddPendingJump,
// and Link overwrites the target.
int MacroCode::EmitGoto(int target, const Pos& at) { return Append(opGoto, at, target); }

int MacroCode::EmitJumpIfFalse(MacroExpr* condition, int target, const Pos& at) {
    return Append(opJumpIfFalse, at, AddExpression(condition), target);
}

int MacroCode::EmitReturn(MacroExpr* value, const Pos& at) { return Append(opReturn, at, AddExpression(value)); }

int MacroCode::EmitNote(MacroExpr* message, MacroExpr* code, const Pos& at) {
    const int a = AddExpression(message);
    // The flag is needed because b = 0 is a valid expression index and can't stand for "no code
    // given".
    return code ? Append(opNote, at, a, AddExpression(code), true) : Append(opNote, at, a);
}

int MacroCode::EmitEnd(const Pos& at) { return Append(opEnd, at); }

int MacroCode::EmitAnswer(MacroExpr* value, int scanMode, const Pos& at) {
    return Append(opAnswer, at, AddExpression(value), scanMode);
}

int MacroCode::EmitActivate(std::vector<MacroActivation> list, const Pos& at) {
    activations_.push_back(std::move(list));
    return Append(opActivate, at, int(activations_.size()) - 1);
}

int MacroCode::EmitDeactivate(std::vector<MacroVariable*> list, const Pos& at) {
    deactivations_.push_back(std::move(list));
    return Append(opDeactivate, at, int(deactivations_.size()) - 1);
}

// A goto keeps its target in a, a conditional jump in b, since its a already holds the condition.
// Any other opcode is asserted, as writing there would overwrite an unrelated operand.
void MacroCode::SetTarget(int instruction, int target) {
    MacroInstruction& jump = instructions_[std::size_t(instruction)];
    if (jump.opcode == opGoto) jump.a = target;
    else if (jump.opcode == opJumpIfFalse) jump.b = target;
    else _Zv_ASSERT("DIDAzivo\\stmts", 1);
}

void MacroCode::AddPendingJump(int instruction, const lex& label) { pendingJumps_.push_back({instruction, label}); }

// ---------------------------------------------------------------------------
// Linking.
bool MacroCode::Link() {
    for (const PendingJump& jump : pendingJumps_) {
        const Label* label = FindLabel(jump.label.text);
        // The first missing label stops the linking, so later jumps keep their provisional
        // targets; this is why the code must not run after a false result.
        if (!label || !label->defined) {
            Report(PositionOf(instructions_[std::size_t(jump.instruction)]), msgLabelMissing, jump.label.text);
            return false;
        }
        SetTarget(jump.instruction, label->codeOffset);
    }
    pendingJumps_.clear();
    // Must follow the loop above, because ReachesEnd walks the resolved targets. For an empty body
    // it returns false, so back() is not called on an empty vector.
    if (!noReturns_ && ReachesEnd()) Report(PositionOf(instructions_.back()), msgEndWithoutReturn);
    return true;
}

// Follows every path from the first instruction; each instruction is walked once.
bool MacroCode::ReachesEnd() const {
    // Arriving at the last index counts as reaching the end, before its opcode is looked at; that
    // instruction is opEnd when EmitEnd was the last call.
    const int last = Size() - 1;
    std::vector<bool> visited(instructions_.size(), false);
    // Holds the jump targets still to be walked. With 0: jump if false to 2, 1: return, 2: end,
    // the walk queues 2 at instruction 0, stops at the return, then takes up 2, which is the last
    // index, and answers true.
    std::vector<int> work{0};
    while (!work.empty()) {
        int at = work.back();
        work.pop_back();
        while (at >= 0 && at <= last && !visited[std::size_t(at)]) {
            if (at == last) return true;
            visited[std::size_t(at)] = true;
            const MacroInstruction& instruction = instructions_[std::size_t(at)];
            if (instruction.opcode == opReturn || instruction.opcode == opEnd) break;
            if (instruction.opcode == opGoto) {
                at = instruction.a;
                continue;
            }
            // The condition is not evaluated, so both ways count as possible: the target is queued
            // and the walk goes on with the next instruction.
            if (instruction.opcode == opJumpIfFalse) work.push_back(instruction.b);
            ++at;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Running.
MacroValue MacroCode::Value(int expression) const {
    MacroExpr* node = expressions_[std::size_t(expression)];
    return node ? node->Evaluate() : MacroValue();
}

// The invocation must already be current, since locals and the answer are found through it. The
// place in the list is a local variable, so a body can call itself while it runs.
MacroValue MacroCode::Run(const MacroRoutine& routine) {
    // The range test also catches a jump target outside the list: the loop then ends and the
    // default of the result type is returned.
    for (int at = 0; at >= 0 && at < Size();) {
        MacroInstruction& instruction = instructions_[std::size_t(at)];
        const Pos& where = PositionOf(instruction);
        // The counter belongs to the instruction and is not reset between calls. The test catches
        // 4294967295, the last value before it would wrap to 0.
        if (++instruction.executions == std::numeric_limits<std::uint32_t>::max())
            EndMacroRun(where, msgInstructionCount, routine.name);
        // Counted before the instruction is carried out, so a loop made of nothing but gotos adds
        // steps too.
        CountMacroStep(where);
        const int next = at + 1;
        switch (instruction.opcode) {
        case opStoreVariable:
            // The cast holds because EmitStoreVariable accepts only a CompiledVarExpr as target;
            // opStoreThrough relies on EmitStoreThrough in the same way.
            static_cast<CompiledVarExpr*>(expressions_[std::size_t(instruction.a)])->Store(Value(instruction.b));
            break;
        case opStoreLocal: LocalExpr::StoreSlot(instruction.a, Value(instruction.b)); break;
        case opEntryFromProcedure:
            objects_[std::size_t(instruction.a)]->code = procedures_[std::size_t(instruction.b)];
            break;
        case opEntryFromEntry: SetEntryFromEntry(instruction); break;
        case opStoreThrough:
            static_cast<VarRefExpr*>(expressions_[std::size_t(instruction.a)])->Store(Value(instruction.b));
            break;
        case opGoto: at = instruction.a; continue;
        // Both jumps set `at` themselves and continue, which skips the step to `next` below the
        // switch.
        case opJumpIfFalse: at = IsTrue(Value(instruction.a)) ? next : instruction.b; continue;
        case opReturn: return Value(instruction.a);
        case opNote: RunNote(instruction); break;
        case opEnd: return EndValue(routine, instruction);
        case opAnswer: RunAnswer(instruction); break;
        case opActivate:
            for (const MacroActivation& item : activations_[std::size_t(instruction.a)]) {
                if (!item.object) continue;
                item.object->active = true;
                item.object->rescan = item.rescan;
            }
            break;
        case opDeactivate:
            // Only the active flag is cleared; the code and rescan setting of the object stay. The
            // pointers are used without a null test, unlike those of an activation, so the list
            // must hold no null.
            for (MacroVariable* object : deactivations_[std::size_t(instruction.a)]) object->active = false;
            break;
        default: _Zv_ASSERT("DIDAzivo\\stmts", 2); return MakeValue(routine.resultType);
        }
        at = next;
    }
    return MakeValue(routine.resultType);
}

void MacroCode::SetEntryFromEntry(const MacroInstruction& instruction) {
    MacroVariable* source = objects_[std::size_t(instruction.b)];
    // When the source has no body the target keeps the one it had, and the run goes on after the
    // message.
    if (source->code) objects_[std::size_t(instruction.a)]->code = source->code;
    else Report(PositionOf(instruction), msgEntrySourceNoBody, source->name.text);
}

// A NOTE with code 16 ends the run; a code outside 0, 4, 8, 12, 16 counts as 0.
void MacroCode::RunNote(const MacroInstruction& instruction) {
    const Pos& where = PositionOf(instruction);
    const String text = Value(instruction.a).text;
    // Without the flag b is 0, which is the index of some real expression, so it must not be
    // evaluated.
    int code = instruction.flag ? Value(instruction.b).fixed : 0;
    if (code != 0 && code != 4 && code != 8 && code != 12 && code != 16) {
        Report(where, msgNoteCode);
        code = 0;
    }
    // Uses the corrected code: a NOTE with code 5 is first reported as 5617 and then issued as
    // information with code 0.
    ErrorTable->ErrorSev(where.ToFC(), NoteSeverity(code), msgNote, text, Whole(code));
    if (code == 16) EndMacroRunReported(msgNote);
}

// The answer text is slot 0; RESCAN and SCAN replace names in the value first.
void MacroCode::RunAnswer(const MacroInstruction& instruction) {
    MacroInvocation* invocation = CurrentInvocation();
    // Leaves before the value is evaluated, so an answer with nowhere to go has no side effects
    // either.
    if (!invocation || invocation->slots.empty()) return;
    const Pos& where = PositionOf(instruction);
    String text = Value(instruction.a).text;
    if (instruction.b != 2) {
        MacroLexer* caller = Macro().callSiteLexer;
        // RescanMacroText takes a lexer by reference, so an empty one stands in when there is no
        // call site.
        MacroLexer none(String(), where, where);
        text = RescanMacroText(text, where, where, caller ? *caller : none, instruction.b);
    }
    MacroValue& answer = invocation->slots.front();
    // Checked before the text grows, and added as long long so that the sum of two int lengths
    // can't overflow.
    CheckMacroTextLength((long long)answer.text.len() + text.len(), where);
    answer.text += text;
}

// A fixed result is 0 whether or not the procedure has RETURNS. Otherwise a procedure without
// RETURNS yields the text its ANSWER statements gathered in slot 0, and one with RETURNS yields an
// empty string after the message.
MacroValue MacroCode::EndValue(const MacroRoutine& routine, const MacroInstruction& instruction) const {
    if (!noReturns_) Report(PositionOf(instruction), msgEndWithoutReturn);
    if (routine.resultType.typeCode == mtFixed) return MacroValue(0);
    MacroInvocation* invocation = CurrentInvocation();
    if (noReturns_ && invocation && !invocation->slots.empty()) return MacroValue(invocation->slots.front().text);
    return MacroValue(String());
}

// ---------------------------------------------------------------------------
// Invocation.
namespace {

// Makes the invocation current for its lifetime.
class CurrentInvocationScope {
public:
    explicit CurrentInvocationScope(MacroInvocation& invocation) : previous_(Macro().invocation) {
        invocation.previous = previous_;
        Macro().invocation = &invocation;
        ++Macro().invocationDepth;
    }
    // Runs during exception unwinding as well, so ExpansionStopped leaves the current invocation
    // and the depth as they were before the call.
    ~CurrentInvocationScope() {
        Macro().invocation = previous_;
        --Macro().invocationDepth;
    }
    // A copy would restore the previous invocation and lower the depth a second time.
    CurrentInvocationScope(const CurrentInvocationScope&) = delete;
    CurrentInvocationScope& operator=(const CurrentInvocationScope&) = delete;

private:
    MacroInvocation* previous_;
};

// Whether the caller gave the argument: an omitted one, or a parameter of
// the caller that its own caller omitted, is not given.
bool ArgumentGiven(const MacroExpr* argument) {
    if (argument->kind == mkSkip) return false;
    if (argument->kind != mkLocal) return true;
    return IsTrue(static_cast<const LocalExpr*>(argument)->IsSet());
}

// The argument's value as the parameter's type (a call parsed before the
// procedure was compiled, a recursive one, did not know that type).
MacroValue ArgumentValue(MacroExpr& argument, const MacroType& parameter) {
    MacroValue value = argument.Evaluate();
    const int from = argument.type.typeCode, to = parameter.typeCode;
    // Arrays, equal types and type codes above mtBit pass through unconverted.
    if (argument.type.dimensioned || parameter.dimensioned || from == to || from > mtBit || to > mtBit) return value;
    bool ok = true;
    MacroValue converted = ConvertValue(SelectConversion(argument.type, parameter, argument.pos), value, ok);
    // A failed conversion is reported, but its result is still handed on as the argument's value.
    if (!ok) ErrorTable->Error(argument.pos.ToFC(), msgConversionFailed);
    return converted;
}

void FillSlots(MacroInvocation& invocation, const MacroRoutine& routine, const MacroExprList& arguments,
               const Pos& at) {
    // Without RETURNS slot 0 holds the answer, so the parameters start at 1. With two parameters
    // and a slotCount of 2, count is max(2, 1 + 2) = 3. A negative slotCount is raised to 0 before
    // the cast, which would otherwise make it huge.
    const std::size_t first = routine.noReturns ? 1 : 0;
    const std::size_t parameters = std::size_t(routine.ParameterCount());
    const std::size_t count = std::max(std::size_t(std::max(routine.slotCount, 0)), first + parameters);
    invocation.slots.assign(count, MacroValue());
    invocation.setFlags.assign(count, true);
    for (const auto& [slot, declared] : routine.arrayLocals) {
        // A copy, so bounds worked out for this call are not written into the routine's
        // declaration.
        MacroType type = declared;
        if (type.boundsUnknown) type.MaterialiseBounds();
        // The size is checked before storage is created, and the storage exists before any
        // argument is assigned below.
        CheckMacroArraySize(type.ElementCount(), at);
        if (slot >= 0 && std::size_t(slot) < count) CreateArrayStorage(invocation.slots[std::size_t(slot)], type);
    }
    // Arguments beyond the parameters have no slot of their own and are dropped.
    for (std::size_t i = 0; i < std::min(arguments.size(), parameters); ++i) {
        MacroExpr* argument = arguments[i];
        if (!argument) continue;
        const std::size_t slot = first + i;
        // Only the flag tells an omitted argument apart; it is still evaluated and assigned like
        // the others.
        invocation.setFlags[slot] = ArgumentGiven(argument);
        AssignValue(invocation.slots[slot], ArgumentValue(*argument, routine.parameterTypes[i]));
    }
}

MacroValue RunInvocation(const MacroRoutine& routine, const MacroExprList& extra, const MacroExprList& arguments,
                         const String& callText, const Pos& at) {
    MacroState& state = Macro();
    // The depth counts the invocations already running: with a limit of 3, depths 0, 1 and 2 pass
    // and the fourth nested call stops. No argument of the refused call is evaluated.
    if (state.invocationDepth >= MacroLimitSettings().MaxCallDepth) {
        Report(at, msgMacroCallsTooDeep, routine.name, Whole(MacroLimitSettings().MaxCallDepth));
        throw ExpansionStopped{};
    }
    MacroInvocation invocation;
    // Taken before the arguments are evaluated, so a procedure called inside an argument gets a
    // higher number than the call it belongs to.
    invocation.number = state.nextInvocationNumber++;
    invocation.name = callText;
    invocation.column = state.currentTokenColumn;
    // Evaluated in the caller's invocation, before the new one is current.
    FillSlots(invocation, routine, arguments, at);
    // A (*) procedure called in an expression has all its arguments as extra ones.
    const MacroExprList& extras = routine.anyArguments && extra.empty() ? arguments : extra;
    // Also evaluated while the caller's invocation is current. A null entry adds an empty text,
    // which keeps the later ones at their places.
    for (MacroExpr* e : extras) invocation.argumentTexts.push_back(e ? e->Evaluate().text : String());
    CurrentInvocationScope current(invocation);
    return routine.code ? routine.code->Run(routine) : MakeValue(routine.resultType);
}


}  // namespace

MacroValue InvokeCompiledProcedure(const MacroRoutine& routine, const MacroExprList& extra,
                                   const MacroExprList& arguments, const String& callText, const Pos& at) {
    MacroTreeInfo* trace = CurrentMacroTrace();
    if (trace) trace->StartProcCall(lex(ltString, routine.name, at, at));
    MacroValue result = MakeValue(routine.resultType);
    // The destructor closes the trace entry on every way out, the rethrow included, so each
    // StartProcCall gets its EndProcCall.
    struct EndTrace {
        MacroTreeInfo* trace;
        const MacroValue& result;
        ~EndTrace() {
            if (!trace) return;
            trace->AddRetVal(result.text);
            trace->EndProcCall();
        }
    } end{trace, result};
    String replacement;
    // A forced replacement takes the place of the whole call: no invocation is made, and neither
    // the body nor the depth check runs.
    if (FindForcedReplacement(routine.name, replacement)) {
        result = MacroValue(NameWithConstantArguments(replacement, arguments));
        return result;
    }
    const bool outermost = Macro().invocationDepth == 0;
    try {
        result = RunInvocation(routine, extra, arguments, callText, at);
    } catch (const ExpansionStopped&) {
        // Inner calls pass the exception on. The outermost one swallows it, and `result` still
        // holds the default of the result type set above.
        if (!outermost) throw;
    }
    return result;
}
