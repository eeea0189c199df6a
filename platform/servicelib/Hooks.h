#pragma once
// Hook variables: the questions that language-independent services ask the
// language model. Each is a plain function pointer, null until the language
// library installs its answer when it loads (the parse driver refreshes the
// host hooks on every parse). Callers check for null where a hook may be
// missing.
#include "baselib/FileCoordinate.h"
#include "baselib/String.h"
#include "servicelib/ArrayOf.h"
#include "servicelib/Export.h"
#include "servicelib/Tag.h"

class CNode;
class NodeRef;

// What an embedded-language module asks the host language to build from
// the strings it passes.
enum HostNodeType : int {
    hntQualifiedName = 0,   // a possibly qualified variable name, one string per part
    hntIdentifier = 5,      // a simple identifier
    hntExpression = 11,     // a host expression given as one text
};

using HostStrings = ArrayOf<StringEntry, String, DefaultAllocator>;

// Operand questions.
SERVICELIB_API extern String (*GetValueConstORVar)(CNode* node);
SERVICELIB_API extern bool (*IsVar)(CNode* node);
SERVICELIB_API extern CNode* (*GetVar)(CNode* node);
// Records an open decision: statement, variable, decision kind, identifier.
SERVICELIB_API extern void (*AddDecision)(NodeRef* statement, NodeRef* var, String kind, String id);
// Combines a constant map name with its map set: port name, map, map set.
SERVICELIB_API extern void (*CorrectPortNameForMapSet)(String& portName, CNode* map, CNode* mapSet);

// Naming of ports and decisions in the cross-reference export.
SERVICELIB_API extern String (*GeneratePortName)(CNode* site, CNode* operand);
SERVICELIB_API extern String (*GenerateDecisionName)(CNode* site, CNode* operand);
SERVICELIB_API extern void (*SetDeclFlag)(CNode* declaration, char flag);

// Embedded-language modules ask the host language for its configuration tag
// and for the node of a host variable or expression (stored into `ref`).
SERVICELIB_API extern Tag (*GetHost)();
SERVICELIB_API extern void (*GetHostNode)(NodeRef* ref, HostStrings* strings, HostNodeType kind,
                                          const FileCoordinate& from, const FileCoordinate& to, bool flag);

// Clears every hook (for tests and for unloading a language library).
SERVICELIB_API void ResetHooks();

// Asks the host language, through GetHostNode, for the node of the host
// expression `text` written from `from` to `to` (inclusive), stored into
// `slot`. Nothing happens while no host language is installed.
inline void AskHostExpression(NodeRef* slot, const String& text, const FileCoordinate& from,
                              const FileCoordinate& to) {
    if (!GetHostNode) return;
    HostStrings strings{text};
    GetHostNode(slot, &strings, hntExpression, from, to, false);
}
