#pragma once
// The parser's attribute set (PliAttr) and the vocabulary that turns source
// words into attribute numbers. A set collects the attributes of one
// declaration, DEFAULT rule or statement: the mask, the keyword tokens as they
// were written and the attribute-valued sons of CpliAttrBase. The operations
// that turn a finished set into declaration, type, file-description and
// constructor nodes are members here; their bodies live beside this file
// (Completion, Merging, TypeNodes, FileDescriptions, DeclarationConstructors).
#include "PliParse/Export.h"
#include "VAZ/Common/Lex.h"
#include "VAZ/DeclareAttributes/AttributeTable.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/String.h"

#include <string_view>
#include <typeinfo>
#include <vector>

class NodeArena;
class NodeCopier;

class PLIPARSE_API PliAttr final : public CpliAttrBase {
public:
    PliAttr() = default;

    // Its marks defaultsApplied and contextual are CpliAttribute's members.

    // A new PliAttr, then Assign: the copy stays a PliAttr with its flag.
    using CNode::Copy;
    CNode* Copy(NodeCopier* copier) override;
    void Assign(CNode* source, NodeCopier* copier) override;
    // Assign from a source known to be a set of this class.
    void AssignSet(const PliAttr& source, NodeCopier* copier);

    // Sets one attribute's bit; adds no keyword item (the caller records the
    // keyword). False when it is present already: message 5685 at `pos` when
    // one is given, the set unchanged.
    bool AddAttribute(Attr a, const Pos* pos);
    // ORs `attrs` into the mask, all or nothing: when any of them is present
    // already, message 5685 naming every member of `attrs` (at `pos` when
    // given) and false.
    bool AddAttributes(const _int256_& attrs, const Pos* pos);

    // Copies the attributes of `source` selected by `mask` (ascending numbers)
    // into this set with their values (shared, not copied) and their keyword
    // items marked as not written here. Unless `force`, an attribute that
    // conflicts with what this set holds by then is skipped (message 5711 at
    // `pos` when given). The items are marked changed too, unless `shared`:
    // the attributes a factored list gives each of its names stand in that
    // declaration's own text, which nobody changed.
    void MergeAttributes(const CpliAttrBase* source, const _int256_& mask, const Pos* pos,
                         bool force, bool shared = false);

    // Applies the DEFAULT rules (not to a TYPE set), classifies the declared
    // item and builds its declaration node with constructor, file description
    // and keywords. Never null; the node is the caller's.
    CpliDeclare* CompleteDeclareAttributes(const String& name, const Pos* pos);

    // The type node of the set's data attributes (wrapped in a DATE node when
    // DATE is present); null for generic, WHEN, LIKE and sets without data
    // attributes.
    CpliType* MakeType() const;
    // The file description from the set's keyword items (not from the mask):
    // attributes without a written keyword leave their field unset.
    CpliFileDescr* MakeFileDescr() const;
    // The type-constructor tree of the set: structure, string, area, entry,
    // generic/WHEN or simple, wrapped for dimensions, with INITIAL. Never null.
    CpliConstructor* MakeConstructor() const;
};

// `node` as a working set; null for null and for any other class (an
// attribute node made elsewhere, or restored). An exact type test, as the
// class is final: cheaper than dynamic_cast, and asked per declared name.
inline PliAttr* AsWorkingSet(CNode* node) {
    return node && typeid(*node) == typeid(PliAttr) ? static_cast<PliAttr*>(node) : nullptr;
}
inline const PliAttr* AsWorkingSet(const CNode* node) { return AsWorkingSet(const_cast<CNode*>(node)); }

// A copy of `set` through `copier` whose own node is made in `arena` (null:
// the current one); its values are made where the copier makes them. For a
// working copy that only lends its values to the nodes made from it.
PLIPARSE_API PliAttr* CopySetIn(NodeArena* arena, PliAttr& set, NodeCopier& copier);

// The two-step keyword look-up: full spellings, then abbreviations; aNONE
// when the word is no attribute keyword. Only the first of two attributes
// sharing a spelling is found ("VALUE" 153, "GRAPHIC" 57, "SYSTEM" 141,
// "BYADDR" 16); the readers that mean the other one map it themselves.
PLIPARSE_API Attr LookupAttributeKeyword(const String& word);
PLIPARSE_API Attr LookupAttributeAbbreviation(const String& word);
// The abbreviated spellings (ASM, BIN, ...), for tools that list keywords.
PLIPARSE_API std::vector<std::u16string_view> AttributeAbbreviations();

// The keyword token of the first item of `set` whose attribute is in `mask`;
// a default KeyLex (not present) when there is none.
PLIPARSE_API KeyLex AttributeKeyLex(const CpliAttribute& set, const _int256_& mask);
// The keyword rule of every node field built from a set: the field becomes
// AttributeKeyLex, and is present when the set holds one of `mask` and the
// token has a source position.
PLIPARSE_API void CopyAttributeKey(KeyLex& field, const CpliAttribute& set, const _int256_& mask);
inline void CopyAttributeKey(KeyLex& field, const CpliAttribute& set, Attr a) {
    CopyAttributeKey(field, set, _int256_::Bit(a));
}
// The field that rule makes, as a value (for a field set through its setter).
PLIPARSE_API KeyLex AttributeKey(const CpliAttribute& set, const _int256_& mask);
inline KeyLex AttributeKey(const CpliAttribute& set, Attr a) { return AttributeKey(set, _int256_::Bit(a)); }

// The attributes of the set's keyword items (which AttributeKey can find).
PLIPARSE_API _int256_ ItemAttributes(const CpliAttribute& set);

// The attributes that make a set describe a variable: alignment, storage
// class, INITIAL, VARIABLE, normality and assignability.
PLIPARSE_API const _int256_& VariableAttributeMask();

// A set of attributes from a list (for masks written in code).
constexpr _int256_ AttrSet(std::initializer_list<Attr> attrs) { return AttrGroups::Of(attrs); }

// Forms of the set operations as the statement parser names them.
inline bool AddAttribute(PliAttr& set, Attr a, const Pos* pos) { return set.AddAttribute(a, pos); }
inline void CheckAttributeConflicts(PliAttr& target, const CpliAttrBase* source,
                                    const _int256_& mask, const Pos* pos, bool force, bool shared = false) {
    target.MergeAttributes(source, mask, pos, force, shared);
}
