#pragma once
// What the parts of the cross-reference walk share: the pass, the node tests
// and the operations one part calls in another.
#include "PLIBind/Crossweb/Walk.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/FileTable.h"
#include "baselib/String.h"
#include "servicelib/Crossweb.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>

namespace xref {

// The fixed texts the walk sends (kinds, attribute names) for every node:
// u"PORT"_text is made once, with its UTF-8 form, not at every call.
using Word = crossweb::Word;
template <std::size_t N>
struct FixedText {
    char16_t units[N];
    constexpr FixedText(const char16_t (&text)[N]) { std::copy_n(text, N, units); }
};
template <FixedText text>
const Word& operator""_text() {
    static const Word made(text.units);
    return made;
}

// 0 in the first walk, 1 in the second.
extern int pass;
inline bool FirstWalk() { return pass == 0; }

inline crossweb::CCrossweb& Collector() { return crossweb::Crossweb; }
inline void Relate(RelationKind kind, CNode* first, CNode* second) {
    Collector().GenRelation(relationships[kind], first, second);
}

// Node marks, numbered as CNode::GetAttribute numbers them.
constexpr int kEmbeddedGenerated = 3;
constexpr int kSynthetic = 6;
constexpr int kOmitted = 7;

// The check path of the walk's assertions.
inline constexpr const char* kCheckPath = "PLIBind\\Crossweb\\Crossweb";

// Exactly of class T (a subclass is not).
template <class T>
bool IsExactly(const CNode* node) {
    return node && node->Mark() == T::ClassMark();
}

// A node with usable source coordinates: lines and packed words not
// negative, file numbers inside the file table. Inline: the walks ask it of
// every node and of its parent.
inline bool ValidCoordinate(const FileCoordinate& c, int files) {
    return c.Line() >= 0 && std::int32_t(c.Word()) >= 0 && c.File() < files;
}
inline bool HasValidPosition(const CNode* node) {
    if (!node) return false;
    const int files = FileTable ? FileTable->Count() : 0;
    return ValidCoordinate(node->NodeStart(), files) && ValidCoordinate(node->NodeEnd(), files);
}

// The parent names no node, or one with a valid position.
inline bool ParentAllows(const CNode* parent) { return !parent || HasValidPosition(parent); }
// A node's one-line regenerated text as sent: the blanks at its ends are left
// out of the view, not copied away (the text is narrowed once, when sent).
class Header {
public:
    Header() = default;
    explicit Header(String text);
    std::u16string_view View() const { return text_.view().substr(begin_, length_); }

private:
    String text_;
    std::size_t begin_ = 0, length_ = 0;
};
// The node's header; empty for a node that is not of the PL/I model.
Header HeaderText(CNode* node);
// `units` without the blanks at its ends.
std::u16string_view StrippedHeader(std::u16string_view units);
// The declared name; NameView where the collector takes it as it stands.
inline String NameOf(const CpliDeclare* declaration) { return declaration->Repr.ToString(); }
inline std::u16string_view NameView(const CpliDeclare* declaration) { return declaration->Repr.view(); }
// "Faked" = true on the node's entity when the node is omitted from
// regenerated text (first walk).
void MarkFaked(CNode* node);
// Walks every son of the node's chain with `parent`.
void WalkSons(CNode* node, CNode* parent);

// Reference map of one structure assignment: leaf declaration's UID -> the
// source reference made for it.
using ReferenceMap = std::unordered_map<unsigned, CNode*>;

// Variable usage.
void GenVariableUsage(CpliVar* reference, CNode* parent);
void GenImplicitDeclaration(CpliVar* reference);
// Empties the set of implicit declarations already reported.
void ForgetImplicitDeclarations();
// Declarations and their type attributes.
void GenDeclaration(CpliDeclare* declaration, CNode* parent);
void GenTypeAttributes(CNode* node, CNode* type);
// Forgets which nodes were given their type attributes (an export's start).
void ForgetTypedNodes();
void MarkFromInclude(CNode* node, const String& kind);
// Support operations.
CpliDeclare* FindReferencedDeclare(CNode* reference);
void GenDataPortUses(CNode* data, CNode* expression);
CSequence* ExpandStructureAssignment(CNode* source, CNode* target, ReferenceMap& map, bool byName);
CpliAssignment* MakeFakeAssignment(CpliDeclare* sourceLeaf, CNode* sourceVar, CpliDeclare* targetLeaf,
                                   CNode* targetVar, ReferenceMap& map);
CNode* DelegateEmbedded(CNode* element, CNode* exec, const char* module, const char* procedure);
void WalkForeignTree(CNode* node, CNode* parent);
// Registers a node the walk made for its own records (never linked into the
// tree): EndWalks takes its cross-reference id away again.
CNode* RegisterMade(CNode* node);
template <class T>
T* Made(T* node) {
    RegisterMade(node);
    return node;
}
// Forgets the nodes made for parts of the tree and the condition texts the
// first walk made (EndWalks).
void ForgetMadeParts();
// The first walk of an export starts without anything an earlier export kept.
void StartExport();
// The structure assignments the first walk expanded, by assignment (or
// multiple-assignment) node; kept beside the tree, never linked into it.
CSequence* ExpandedFields(const CNode* assignment);
void KeepExpandedFields(const CNode* assignment, CSequence* fields);
// The name of the decision at `statement` (IndexDecisions), or null.
const String* DecisionAt(const CNode* statement);

}  // namespace xref
