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

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

class ObjectStore;
class TextFile;

// A text of the trace: the trace keeps each distinct token text once and
// its tokens point at it. Null is the empty text.
class VAZ_API TraceText {
public:
    TraceText() = default;
    explicit TraceText(const String* text) : text_(text) {}

    const String& Get() const;
    operator const String&() const { return Get(); }
    bool isEmpty() const { return !text_ || text_->isEmpty(); }
    bool isBlank() const { return Get().isBlank(); }
    friend bool operator==(const TraceText& a, const String& b) { return a.Get() == b; }
    friend bool operator==(const TraceText& a, const char* utf8) { return a.Get() == utf8; }

private:
    const String* text_ = nullptr;
};

// A position as the trace keeps it: file, line and column.
struct VAZ_API TracePos {
    std::int32_t file = -1;
    std::uint32_t line = 0;
    std::uint32_t column = 0;

    TracePos() = default;
    TracePos(const Pos& p) : file(p.file), line(p.coord.line), column(p.coord.column) {}
    operator Pos() const { return Pos(file, Coord(0, line, column, 0)); }
};

// A token as the trace keeps it: kind, extent and text, without the
// scanner's bookkeeping.
struct VAZ_API TraceToken {
    TraceText text;
    lextype kind = lextype(0);
    TracePos start;
    TracePos stop;

    TraceToken() = default;
    TraceToken(const lex& token, TraceText text) : text(text), kind(token.kind), start(token.start), stop(token.stop) {}
    lex ToLex() const { return lex(kind, text.Get(), start, stop); }
};

// A list that costs one pointer while it is empty (most trace nodes have no
// children and no produced tokens).
template <class T>
class TraceList {
public:
    std::size_t size() const { return items_ ? items_->size() : 0; }
    bool empty() const { return size() == 0; }
    const T& operator[](std::size_t i) const { return (*items_)[i]; }
    T& operator[](std::size_t i) { return (*items_)[i]; }
    const T* begin() const { return items_ ? items_->data() : nullptr; }
    const T* end() const { return items_ ? items_->data() + items_->size() : nullptr; }
    T* begin() { return items_ ? items_->data() : nullptr; }
    T* end() { return items_ ? items_->data() + items_->size() : nullptr; }
    void push_back(T item) { Items().push_back(std::move(item)); }
    void resize(std::size_t n) { Items().resize(n); }
    void reserve(std::size_t n) { Items().reserve(n); }
    void clear() { items_.reset(); }

private:
    std::vector<T>& Items() {
        if (!items_) items_ = std::make_unique<std::vector<T>>();
        return *items_;
    }
    std::unique_ptr<std::vector<T>> items_;
};

// The tokens a node produced; read as tokens (a copy each).
class VAZ_API TraceTokens {
public:
    class Iterator {
    public:
        explicit Iterator(const TraceToken* at) : at_(at) {}
        lex operator*() const { return at_->ToLex(); }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return at_ != other.at_; }

    private:
        const TraceToken* at_;
    };

    std::size_t size() const { return tokens.size(); }
    bool empty() const { return tokens.empty(); }
    lex operator[](std::size_t i) const { return tokens[i].ToLex(); }
    Iterator begin() const { return Iterator(tokens.begin()); }
    Iterator end() const { return Iterator(tokens.end()); }

    TraceList<TraceToken> tokens;
};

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
    TraceToken lexeme;              // the token that opened the node
    TraceTokens produced;           // tokens produced while this was the innermost open node
    TraceText retVal;               // value returned by a preprocessor procedure
    MacroTreeNode* parent = nullptr;
    TraceList<std::unique_ptr<MacroTreeNode>> children;

    MacroTreeNode() = default;
    MacroTreeNode(int kind, const TraceToken& token) : kind(kind), lexeme(token) {}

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

    // The trace's copy of a token, its text kept once per trace.
    TraceToken Keep(const lex& token);
    TraceText KeepText(const String& text);

    std::vector<MacroTreeNode*> open;  // innermost on top
    std::unordered_set<String> texts;  // every distinct text of the trace, once
};
