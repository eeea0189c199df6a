/*
 * Holds the storage for the hook pointers, which start null, and the one function that puts them
 * all back to null.
 */
#include "servicelib/Hooks.h"

String (*GetValueConstORVar)(CNode*) = nullptr;
bool (*IsVar)(CNode*) = nullptr;
CNode* (*GetVar)(CNode*) = nullptr;
void (*AddDecision)(NodeRef*, NodeRef*, String, String) = nullptr;
void (*CorrectPortNameForMapSet)(String&, CNode*, CNode*) = nullptr;
String (*GeneratePortName)(CNode*, CNode*) = nullptr;
String (*GenerateDecisionName)(CNode*, CNode*) = nullptr;
void (*SetDeclFlag)(CNode*, char) = nullptr;
Tag (*GetHost)() = nullptr;
void (*GetHostNode)(NodeRef*, HostStrings*, HostNodeType, const FileCoordinate&, const FileCoordinate&, bool) = nullptr;

// The hooks are listed by hand: a new one needs its own line here, or it would keep pointing into
// a library being unloaded.
void ResetHooks() {
    GetValueConstORVar = nullptr;
    IsVar = nullptr;
    GetVar = nullptr;
    AddDecision = nullptr;
    CorrectPortNameForMapSet = nullptr;
    GeneratePortName = nullptr;
    GenerateDecisionName = nullptr;
    SetDeclFlag = nullptr;
    GetHost = nullptr;
    GetHostNode = nullptr;
}
