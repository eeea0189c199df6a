#pragma once
// The macro trace: what the %-preprocessor did, as a tree. Each procedure or
// variable substitution, procedure call and include is a node whose children
// are what happened while it was open; each node keeps the token that opened
// it and the tokens it produced. *PROCESS lines and preprocessor statements
// are recorded too. Macro-preserving regeneration walks the top-level nodes;
// the trace is stored with the program's text layout.
#include "VAZ/Common/Export.h"
#include "VAZ/Common/Lex.h"
#include "baselib/String.h"

#include <memory>
#include <vector>

class ObjectStore;
class TextFile;

class VAZ_API MacroTreeNode {
public:
    enum Kind : int {
        mkNone = -1,
        mkProcSubst = 0,  // substitution of a preprocessor procedure
        mkProcCall = 1,   // call of a preprocessor procedure
        mkVarSubst = 2,   // substitution of a preprocessor variable
        mkInclude = 3,    // an include
        mkProduced = 4,   // not made by the preprocessor
        mkLexem = 5,      // a token produced with nothing open
        mkProcess = 6,    // a *PROCESS line
        mkMacroStmt = 7,  // a preprocessor statement
    };

    int kind = mkNone;
    lex lexeme;                     // the token that opened the node
    std::vector<lex> produced;      // tokens produced while this was the innermost open node
    String retVal;                  // value returned by a preprocessor procedure
    MacroTreeNode* parent = nullptr;
    std::vector<std::unique_ptr<MacroTreeNode>> children;

    MacroTreeNode() = default;
    MacroTreeNode(int kind, const lex& token) : kind(kind), lexeme(token) {}

    // A trace holds a node per produced token: nodes come from a pool of
    // large blocks instead of one heap allocation each.
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;
    // A node owns its children: not copied.
    MacroTreeNode(const MacroTreeNode&) = delete;
    MacroTreeNode& operator=(const MacroTreeNode&) = delete;

    // Label, token, produced tokens (blank ones left out) and children at
    // indent + 2, then the return value.
    void Dump(TextFile& out, int indent) const;
    // Kind, token, produced tokens and children; nesting deeper than
    // `depthLeft` rejects a container being read.
    void Serialize(ObjectStore& store, int depthLeft);
};

class VAZ_API MacroTreeInfo {
public:
    // Set by the preprocessor from the StoreMacroTree setting; while false only
    // *PROCESS lines are recorded.
    bool recording = false;
    std::vector<std::unique_ptr<MacroTreeNode>> topNodes;

    MacroTreeInfo() = default;
    MacroTreeInfo(const MacroTreeInfo&) = delete;
    MacroTreeInfo& operator=(const MacroTreeInfo&) = delete;

    void StartProcSubst(const lex& token) { Start(MacroTreeNode::mkProcSubst, token); }
    void StartProcCall(const lex& token) { Start(MacroTreeNode::mkProcCall, token); }
    void StartVarSubst(const lex& token) { Start(MacroTreeNode::mkVarSubst, token); }
    void StartInclude(const lex& token) { Start(MacroTreeNode::mkInclude, token); }
    // Each End closes the innermost open node; the preprocessor pairs them.
    void EndProcSubst() { End(); }
    void EndProcCall() { End(); }
    void EndVarSubst() { End(); }
    void EndInclude() { End(); }

    // Appends the token to the innermost open node, or adds a lexeme node at
    // top level when nothing is open.
    void AddProduced(const lex& token);
    // The innermost open node's return value (reported when nothing is open).
    void AddRetVal(const String& text);
    // A statement node under the innermost open node (top level when none).
    void AddMacroStmt(const lex& token);
    // Always records, whatever `recording` says: a top-level node holding a
    // string token of the line's text at (file, line, column 1).
    void AddProcess(unsigned line, int file, const String& text);

    // Open substitutions and calls (open includes do not count).
    unsigned SubstLvl() const;
    // The innermost open node, or null.
    MacroTreeNode* Current() const { return open.empty() ? nullptr : open.back(); }

    // Writes "dump._MacroTree.txt" in the project folder while recording and
    // while the DumpMacroTree setting is on.
    void Dump() const;
    // The top-level nodes; restoring appends them (recording off, nothing open).
    void Serialize(ObjectStore& store);

private:
    void Start(int kind, const lex& token);
    void End();
    // Adds the node under the innermost open node, or at top level.
    MacroTreeNode* Attach(std::unique_ptr<MacroTreeNode> node);

    std::vector<MacroTreeNode*> open;  // innermost on top
};
