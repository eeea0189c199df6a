#pragma once
// The compiled body of a macro procedure: a flat list of instruction records
// and the pools they index, built once when the %PROCEDURE statement is read
// and run for every invocation. A jump holds the index of the instruction it
// continues at, so taking it is one assignment.
#include "DIDAzivo/ExprNodes.h"
#include "DIDAzivo/Export.h"

#include <cstdint>
#include <vector>

enum MacroOpcode : int {
    opStoreVariable = 0,       // a: expression index of a CompiledVarExpr, b: value
    opStoreLocal = 1,          // a: slot, b: value
    opEntryFromProcedure = 2,  // a: object index, b: procedure index
    opEntryFromEntry = 3,      // a: object index (target), b: object index (source)
    opStoreThrough = 4,        // a: expression index of a VarRefExpr, b: value
    opGoto = 5,                // a: target
    opJumpIfFalse = 6,         // a: condition, b: target
    opReturn = 7,              // a: value
    opNote = 8,                // a: message, b: code (when flag)
    opEnd = 9,                 // the end of the body
    opAnswer = 10,             // a: value, b: scan mode (0 RESCAN, 1 SCAN, 2 none)
    opActivate = 11,           // a: activation list index
    opDeactivate = 12,         // a: deactivation list index
};

struct MacroInstruction {
    int opcode = opEnd;
    int position = 0;              // index into the position pool
    std::uint32_t executions = 0;  // counted over every invocation
    int a = 0;
    int b = 0;
    bool flag = false;  // NOTE: a code expression is given
};

struct MacroActivation {
    MacroVariable* object = nullptr;  // none: the name was reported
    bool rescan = true;
};

class DIDAZIVO_API MacroCode {
public:
    explicit MacroCode(bool noReturns) : noReturns_(noReturns) {}

    // The index the next instruction gets (the target of a label placed now).
    int Size() const { return int(instructions_.size()); }
    bool NoReturns() const { return noReturns_; }

    // Each appends one instruction and returns its index.
    int EmitStoreVariable(CompiledVarExpr* target, MacroExpr* value, const Pos& at);
    int EmitStoreLocal(int slot, MacroExpr* value, const Pos& at);
    int EmitSetEntryFromProcedure(MacroVariable* entry, const MacroRoutine* routine, const Pos& at);
    int EmitSetEntryFromEntry(MacroVariable* target, MacroVariable* source, const Pos& at);
    int EmitStoreThrough(VarRefExpr* target, MacroExpr* value, const Pos& at);
    int EmitGoto(int target, const Pos& at);
    int EmitJumpIfFalse(MacroExpr* condition, int target, const Pos& at);
    int EmitReturn(MacroExpr* value, const Pos& at);
    int EmitNote(MacroExpr* message, MacroExpr* code, const Pos& at);
    int EmitEnd(const Pos& at);
    int EmitAnswer(MacroExpr* value, int scanMode, const Pos& at);
    int EmitActivate(std::vector<MacroActivation> list, const Pos& at);
    int EmitDeactivate(std::vector<MacroVariable*> list, const Pos& at);

    // The jump at `instruction` continues at `target`.
    void SetTarget(int instruction, int target);
    // A jump to a label met later: Link sets its target.
    void AddPendingJump(int instruction, const lex& label);

    // Resolves the pending jumps by the labels' places (a missing label:
    // 5582, false, and the code must not run); with RETURNS, reports 5607
    // once when the end of the body can be reached without a RETURN.
    bool Link();

    // Runs the body in the current invocation and returns its result.
    MacroValue Run(const MacroRoutine& routine);

    const std::vector<MacroInstruction>& Instructions() const { return instructions_; }

private:
    struct PendingJump {
        int instruction;
        lex label;
    };

    int Append(int opcode, const Pos& at, int a = 0, int b = 0, bool flag = false);
    int AddExpression(MacroExpr* node);
    int AddObject(MacroVariable* object);
    bool ReachesEnd() const;
    const Pos& PositionOf(const MacroInstruction& instruction) const {
        return positions_[std::size_t(instruction.position)];
    }
    MacroValue Value(int expression) const;
    void RunNote(const MacroInstruction& instruction);
    void RunAnswer(const MacroInstruction& instruction);
    void SetEntryFromEntry(const MacroInstruction& instruction);
    MacroValue EndValue(const MacroRoutine& routine, const MacroInstruction& instruction) const;

    bool noReturns_;
    std::vector<MacroInstruction> instructions_;
    std::vector<PendingJump> pendingJumps_;
    std::vector<MacroExpr*> expressions_;
    std::vector<MacroVariable*> objects_;
    std::vector<const MacroRoutine*> procedures_;
    std::vector<std::vector<MacroActivation>> activations_;
    std::vector<std::vector<MacroVariable*>> deactivations_;
    std::vector<Pos> positions_;
};

// Invokes a compiled macro procedure: a new invocation with the arguments
// (evaluated in the caller's) in its slots runs the body; its result, or the
// default of the result type when the body cannot run. Invocations nest up
// to MaxCallDepth; a deeper one stops the whole outermost expansion (9160,
// once), whose result is then the default of its type.
DIDAZIVO_API MacroValue InvokeCompiledProcedure(const MacroRoutine& routine, const MacroExprList& extra,
                                                const MacroExprList& arguments, const String& callText,
                                                const Pos& at);
// The code of a %NOTE: 0 information, 4 warning, 8 and above error.
DIDAZIVO_API int NoteSeverity(int code);
