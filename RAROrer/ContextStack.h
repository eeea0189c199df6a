#pragma once
// The context stack of the passes: integer codes naming the construct whose
// operands are being resolved or typed. Only the top is ever read. The bottom
// entry, kNoContext, is never popped.
#include "RAROrer/Export.h"

enum ContextCode : int {
    ctxAssignmentTyping = 0,
    ctxAssignmentTarget = 1,  // name resolution of an assignment
    ctxBinaryOp = 2,
    ctxBuiltinCall = 3,
    ctxEntryAddr = 4,
    ctxAddr = 5,
    ctxCall = 6,  // a call's typing; in name resolution, a CALL statement
    ctxCicsConditions = 7,
    ctxDefined = 8,
    ctxEntryConstructor = 9,
    ctxInitial = 10,
    ctxLocator = 11,
    ctxReturn = 12,
    ctxSlice = 13,
    ctxUnaryOperand = 14,
    kNoContext = 15,
};

class RARORER_API ContextStack {
public:
    static void Push(int code);
    // Drops the top entry; the bottom entry stays.
    static void Pop();
    static int Top();
    // Entries on the stack, the bottom one included.
    static int Depth();
    // Back to the bottom entry alone.
    static void Reset();
};

// Pushes a code for the scope's lifetime, so that a step left by an exception
// leaves the stack as it found it.
class ContextScope {
public:
    explicit ContextScope(int code) { ContextStack::Push(code); }
    ~ContextScope() { ContextStack::Pop(); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;
};
