#pragma once
// What the host language and the embedded-language modules (SQL, CICS, ...)
// share: the module protocol, the input a module parses, the base of the
// statement nodes the modules build, and a small scanner over statement text.
//
// Module protocol (procedures found with GetProc under the names of the
// legacy configuration's Embedments):
//   Init()                          once, when the module is first used;
//   Entry(input, result)            parses one statement and appends its
//                                   nodes to `result`; the result is ignored;
//   PostProcess(node) -> node       sees the host language's EXEC node.
// While Entry runs, a module asks the host for the nodes of host variables
// through the services library's GetHostNode hook.
#include "baselib/Export.h"
#include "baselib/FileCoordinate.h"
#include "baselib/Node.h"
#include "baselib/NodeCopier.h"
#include "baselib/ObjectStore.h"
#include "baselib/String.h"

#include <string_view>
#include <utility>
#include <vector>

// One statement for a module: its text after the language word (ending with
// ";" when the statement was complete) and where that text stands. The text
// keeps the source's layout: a line feed per source line change, and on each
// later line the first character's index is its source column less one.
struct BASELIB_API EmbeddedInput {
    String text;
    FileCoordinate start;  // zero-based position of text[0]
    int line = 0;          // the statement's last line (zero-based), for the module
    // Leftinmargin - 2 of the host language: modules report positions on
    // later lines, and host positions everywhere, this many columns to the
    // left (the host shifts them back).
    int marginShift = 0;

    // The zero-based source position of text[index].
    FileCoordinate SourceAt(int index) const;
    // A position for the module's own nodes: exact on the first line, moved
    // left by marginShift on later lines.
    FileCoordinate NodeAt(int index) const;
    // A position handed to GetHostNode: moved left by marginShift.
    FileCoordinate HostAt(int index) const;
};

using EmbeddedInitProc = void (*)();
using EmbeddedEntryProc = int (*)(EmbeddedInput* input, CSequence* result);
using EmbeddedPostProcessProc = CNode* (*)(CNode* node);

// A node of an embedded-language module. The model dump writes it as an
// element named ElementName with the node header, the attributes below and
// one element per son slot, named by SonName.
class BASELIB_API CEmbeddedNode : public CNode {
public:
    using AttributeList = std::vector<std::pair<const char16_t*, String>>;
    virtual const char16_t* ElementName() const = 0;
    virtual void ListAttributes(AttributeList& out) const = 0;
    virtual const char16_t* SonName(const NodeRef* slot) const = 0;
    // Positions of the node from text indexes of its statement.
    void SetExtent(const EmbeddedInput& input, int first, int last) {
        SetNodeStart(input.NodeAt(first));
        SetNodeEnd(input.NodeAt(last));
    }

protected:
    // For a node whose son chain is a list (a statement's host variables, a
    // command's options): the chain as a count and its slots; restoring and
    // copying build new slots.
    void SerializeSonList(ObjectStore& store);
    void AssignSonList(CNode* source, NodeCopier* copier);
    // Restored trees are outside input: every son must be of class `mark`
    // (or empty), else the load fails.
    void CheckSonsAre(int mark, const char* what) const;
};

// Family, marks and copy of an embedded node class, registered by its
// module as one family (FamilyFn gives its first tag; Index is the class's
// place in the module's table).
#define EMBEDDED_NODE_CLASS(Class, Base, FamilyFn, Index)                               \
    static int ClassMark() { return FamilyFn() + Index; }                               \
    int Family() const override { return FamilyFn(); }                                  \
    int LocalMark() const override { return Index; }                                    \
    bool IsKindOf(int m) const override { return m == ClassMark() || Base::IsKindOf(m); } \
    using CNode::Copy;                                                                   \
    CNode* Copy(NodeCopier* c) override { return CopyAs(this, c); }

// A cursor over statement text: words, quoted strings, parentheses. Indexes
// are into the text; nothing is copied until a piece is asked for.
class BASELIB_API EmbeddedScanner {
public:
    explicit EmbeddedScanner(const String& text) : text_(text.view()) {}

    int Index() const { return index_; }
    void SetIndex(int index) { index_ = index; }
    bool AtEnd() const { return index_ >= int(text_.size()) || text_[std::size_t(index_)] == u';'; }
    char16_t Peek() const { return index_ < int(text_.size()) ? text_[std::size_t(index_)] : u'\0'; }
    void SkipBlanks();
    // The next word, upper-cased (empty when none stands here); blanks first.
    String Word();
    // Like Word, but the index stays.
    String PeekWord();
    // At "(": the index of its matching ")" (strings skipped), or -1.
    int MatchingParen(int open) const;
    // Skips one item: a string, a parenthesised group, a word or one character.
    void SkipItem();
    // The text from `first` to before `end`, blanks trimmed at both ends;
    // `first` and `end` move onto the first and past the last kept character.
    String Piece(int& first, int& end) const;

    static bool IsWordChar(char16_t c);
    std::u16string_view Text() const { return text_; }

private:
    int SkipString(int at) const;  // past the closing quote
    std::u16string_view text_;
    int index_ = 0;
};
